// TWorkBitmap: a 32-bit (b, g, r, x) platform bitmap for frame and overlay
// work, with row pointers as 32-bit pixels and a lock that the thread which
// renders frames and the GUI thread which paints them take in turn.
#pragma once

#include "platform/graphics/bitmap.h"

#include <cstdint>
#include <mutex>

class TWorkBitmap : public TBitmap {
 public:
  TWorkBitmap();
  TWorkBitmap(int32_t AWidth, int32_t AHeight);

  // The bitmap stays 32-bit: other formats are refused with
  // EInvalidGraphicOperation "A work bitmap is 32-bit".
  void SetWorkSize(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }
  uint32_t* Row(int32_t Y) { return static_cast<uint32_t*>(ScanLine(Y)); }
  const uint32_t* Row(int32_t Y) const { return static_cast<const uint32_t*>(ScanLine(Y)); }
  // Every pixel to Color (0x00BBGGRR), the fourth byte 0.
  void Fill(TColor Color);
  // Copies another bitmap of any format, converted to 32 bits.
  void AssignBitmap(const TBitmap& Source);

  // The canvas lock of the platform: held while one thread draws or reads
  // the pixels. Recursive, so a drawing routine may call another.
  void Lock() { fLock.lock(); }
  void Unlock() { fLock.unlock(); }
  bool TryLock() { return fLock.try_lock(); }

 private:
  std::recursive_mutex fLock;
};

// Holds a work bitmap's lock for a scope.
class TWorkBitmapLock {
 public:
  explicit TWorkBitmapLock(TWorkBitmap& Bitmap) : fBitmap(Bitmap) { fBitmap.Lock(); }
  ~TWorkBitmapLock() { fBitmap.Unlock(); }
  TWorkBitmapLock(const TWorkBitmapLock&) = delete;
  TWorkBitmapLock& operator=(const TWorkBitmapLock&) = delete;

 private:
  TWorkBitmap& fBitmap;
};
