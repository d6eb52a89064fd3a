// The JPEG preview of CRW files, a member of TVazuzAdIO beside the camera
// raw loads (which go through the camera raw record, camera_raw_format.cpp).
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/crw_heap.h"
#include "imaging/metadata/io_params.h"

bool TVazuzAdIO::LoadJpegFromFileCRW(const String& FileName) {
  if (FileName.isEmpty()) return false;
  fAborting = true;
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  fAborting = false;
  SetLastError(String());
  if (!PrepareBitmap(false, {}, false)) {
    DoFinishWork(ieftAfterLoad);
    return !fAborting;
  }
  bool result = false;
  try {
    DoStartWork(ieftBeforeLoad);
    GetParams()->ResetInfo({});
    IEBitmap()->RemoveAlphaChannel(false, clWhite);
    // The image of an earlier load must not pass for this file's preview.
    IEBitmap()->FreeImage(true);
    LoadCRWEmbeddedJpeg(IEBitmap(), &file);
    // A file without a preview must not look like a loaded one.
    if (IEBitmap()->IsEmpty()) {
      fAborting = true;
      SetLastError(String::fromLatin1(IsCRWStream(&file) ? "CRW file holds no JPEG preview" : "Not a CRW file"));
    }
    GetParams()->Filename = FileName;
    GetParams()->FileType = ioRAW;
    Update();
    result = !fAborting;
  } catch (...) {
    DoFinishWork(ieftAfterLoad);
    throw;
  }
  DoFinishWork(ieftAfterLoad);
  return result;
}
