// Small helpers of the processing workers for reaching rows: the row
// pointers of an image in memory collected once (so that worker threads
// never call into the container), and overflow-checked sizes of work planes.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace proc_rows {

// Row pointers of every row when the pixels lie in memory (not a file, not
// virtual, not a platform bitmap); empty otherwise.
inline std::vector<uint8_t*> MemoryRows(TIEBitmap* Bitmap) {
  std::vector<uint8_t*> rows;
  if (!Bitmap || Bitmap->Location() != ieMemory || Bitmap->IsVirtual()) return rows;
  rows.resize(size_t(std::max(Bitmap->Height(), 0)));
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    rows[size_t(y)] = static_cast<uint8_t*>(Bitmap->GetScanline(y));
    if (!rows[size_t(y)]) return {};
  }
  return rows;
}

// a * b * c elements, or throws when the product leaves what one block of
// memory may hold.
inline size_t PlaneSize(int64_t a, int64_t b, int64_t c) {
  constexpr int64_t kLimit = int64_t(1) << 40;
  if (a < 0 || b < 0 || c < 0 || (a > 0 && b > kLimit / a) || (a * b > 0 && c > kLimit / (a * b)))
    throw EIEException("Not enough memory for the work image");
  return size_t(a * b * c);
}

// Rows First .. Last (both included) of Bitmap, RowBytes bytes each, one
// after the other: for workers that read rows in any order (a file-backed
// image hands out one row at a time), and for operations that read the
// rows as they were before writing any result.
inline std::vector<uint8_t> ReadBand(TIEBitmap* Bitmap, int32_t First, int32_t Last, size_t RowBytes) {
  std::vector<uint8_t> band(PlaneSize(int64_t(RowBytes), int64_t(Last) - First + 1, 1));
  ForEachRow(Bitmap, First, Last + 1, TRowUse::kRead, [&](const uint8_t* r, int32_t y) {
    std::copy(r, r + RowBytes, band.begin() + ptrdiff_t(size_t(y - First) * RowBytes));
  });
  return band;
}

// Every row of Bitmap so.
inline std::vector<uint8_t> ReadPlane(TIEBitmap* Bitmap, size_t RowBytes) {
  return ReadBand(Bitmap, 0, Bitmap->Height() - 1, RowBytes);
}

// The reverse: Plane's rows into Bitmap (allocated at the plane's size).
inline void WritePlane(TIEBitmap* Bitmap, const std::vector<uint8_t>& Plane, size_t RowBytes) {
  ForEachRow(Bitmap, 0, Bitmap->Height(), TRowUse::kWrite, [&](uint8_t* r, int32_t y) {
    std::copy(Plane.begin() + ptrdiff_t(size_t(y) * RowBytes), Plane.begin() + ptrdiff_t(size_t(y + 1) * RowBytes), r);
  });
}

// Bytes of the pixels of one row (1-bit rows rounded up to whole bytes).
inline size_t PixelBytes(TIEBitmap* Bitmap) {
  const int64_t bits = int64_t(Bitmap->Width()) * Bitmap->BitCount();
  return size_t((bits + 7) / 8);
}

}  // namespace proc_rows
