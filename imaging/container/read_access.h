// Scoped read-only access to a container's rows: file images then never
// write their mapped rows back; the old access returns on the way out.
#pragma once

#include "imaging/container/ie_bitmap.h"

class TIEReadAccess {
 public:
  explicit TIEReadAccess(TIEBitmap* b) : fBitmap(b), fAccess(b->Access()) { b->SetAccess(iedRead); }
  ~TIEReadAccess() {
    fBitmap->UnmapAllRows();
    fBitmap->SetAccess(fAccess);
  }
  TIEReadAccess(const TIEReadAccess&) = delete;
  TIEReadAccess& operator=(const TIEReadAccess&) = delete;

 private:
  TIEBitmap* fBitmap;
  TIEDataAccess fAccess;
};
