// The resampling front ends: the size rule, the dispatcher that brings a
// bitmap and its alpha channel to the destination's size, the in-place and
// anti-aliasing wrappers, and the plain nearest-neighbour stretch.
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

void IECalcResampleSize(int32_t& NewWidth, int32_t& NewHeight, int32_t OrigWidth, int32_t OrigHeight,
                        bool MaintainAspectRatio) {
  if (NewWidth <= 0 || NewHeight <= 0) MaintainAspectRatio = false;
  if (NewWidth < 0 && NewHeight < 0) return;
  const int32_t reqHeight = NewHeight;
  // Products in 64 bits: a 100000-pixel side times another overflows 32.
  auto ratio = [](int32_t a, int32_t b, int32_t c) -> int32_t {
    if (c == 0) return 1;
    return int32_t(std::clamp<int64_t>(int64_t(a) * b / c, -2147483647, 2147483647));
  };
  if (NewWidth == -1)
    NewWidth = ratio(OrigWidth, reqHeight, OrigHeight);
  else if (NewWidth == 0)
    NewWidth = OrigWidth;
  else if (NewWidth < 0)
    NewWidth = NewWidth == INT32_MIN ? INT32_MAX : -NewWidth;
  if (NewWidth <= 0) NewWidth = 1;
  if (NewHeight == -1)
    NewHeight = ratio(OrigHeight, NewWidth, OrigWidth);
  else if (NewHeight == 0)
    NewHeight = OrigHeight;
  else if (NewHeight < 0)
    NewHeight = NewHeight == INT32_MIN ? INT32_MAX : -NewHeight;
  if (NewHeight <= 0) NewHeight = 1;
  if (MaintainAspectRatio && OrigWidth > 0 && OrigHeight > 0) {
    const double f = double(OrigWidth) / NewWidth > double(OrigHeight) / NewHeight ? double(NewWidth) / OrigWidth
                                                                                    : double(NewHeight) / OrigHeight;
    auto side = [&](int32_t s) { return int32_t(std::clamp(std::nearbyint(s * f), 1.0, 2147483647.0)); };
    NewWidth = side(OrigWidth);
    NewHeight = side(OrigHeight);
  }
}

void IEStretchNearest(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Source || !Dest || Dest->Width() <= 0 || Dest->Height() <= 0) return;
  const int32_t sw = Source->Width(), sh = Source->Height(), dw = Dest->Width(), dh = Dest->Height();
  const TIEPixelFormat f = Source->PixelFormat();
  if (sw <= 0 || sh <= 0 || f == ieNull || Dest->PixelFormat() != f) return;
  std::vector<int32_t> cols(static_cast<size_t>(dw));
  for (int32_t i = 0; i < dw; ++i)
    cols[size_t(i)] = std::min(sw - 1, int32_t(std::trunc(i * (double(sw) / dw))));
  const TIEDataAccess srcAccess = Source->Access(), dstAccess = Dest->Access();
  Source->SetAccess(iedRead);
  // A 1-bit destination keeps the padding bits of its rows as they were.
  Dest->SetAccess(f == ie1g ? TIEDataAccess(iedRead | iedWrite) : TIEDataAccess(iedWrite));
  const int32_t bytes = Source->BitCount() / 8;
  auto copyRow = [&](const uint8_t* s, uint8_t* d) {
    if (f == ie1g) {
      for (int32_t x = 0; x < dw; ++x) {
        const int32_t c = cols[size_t(x)];
        if (s[c >> 3] & (0x80 >> (c & 7)))
          d[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else
          d[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
      }
    } else if (bytes == 3) {
      for (int32_t x = 0; x < dw; ++x) std::memcpy(d + size_t(x) * 3, s + size_t(cols[size_t(x)]) * 3, 3);
    } else {
      for (int32_t x = 0; x < dw; ++x)
        std::memcpy(d + size_t(x) * size_t(bytes), s + size_t(cols[size_t(x)]) * size_t(bytes), size_t(bytes));
    }
  };
  auto sourceRow = [&](int32_t r) { return std::min(sh - 1, int32_t(std::trunc(r * (double(sh) / dh)))); };
  const std::vector<uint8_t*> srcRows = proc_rows::MemoryRows(Source);
  const std::vector<uint8_t*> dstRows = proc_rows::MemoryRows(Dest);
  int32_t last = -1;
  try {
    if (!srcRows.empty() && !dstRows.empty()) {
      // Both in memory: rows are independent and go to the pool.
      std::atomic<int64_t> done{0};
      auto poll = [&] {
        ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(100.0 / (dh + 0.5) * double(done.load()))), last);
      };
      IERunRowQueue(
          dh, IEProcThreadCountFor(int64_t(dw) * dh),
          [&](const TIENextStrip& Next) {
            TIERowStrip strip;
            while (Next(strip))
              for (int32_t r = strip.First; r < strip.First + strip.Count; ++r) {
                copyRow(srcRows[size_t(sourceRow(r))], dstRows[size_t(r)]);
                ++done;
              }
          },
          poll);
    } else {
      std::vector<uint8_t> srcRow(static_cast<size_t>(Source->RowLen()));
      for (int32_t r = 0; r < dh; ++r) {
        const auto* s = static_cast<const uint8_t*>(Source->GetScanline(sourceRow(r)));
        if (!s) throw EIEException("Cannot read a row of the image");
        // Copied before the destination row is mapped: both may be file rows.
        std::memcpy(srcRow.data(), s, srcRow.size());
        auto* d = static_cast<uint8_t*>(Dest->GetScanline(r));
        if (!d) throw EIEException("Cannot write a row of the image");
        copyRow(srcRow.data(), d);
        ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(100.0 / (dh + 0.5) * r)), last);
      }
    }
    Dest->UnmapAllRows();
  } catch (...) {
    Source->SetAccess(srcAccess);
    Dest->SetAccess(dstAccess);
    throw;
  }
  Source->SetAccess(srcAccess);
  Dest->SetAccess(dstAccess);
  if (f == ie8p) Source->CopyPaletteTo(Dest);
}

void IEFillFromSinglePixel(TIEBitmap* Source, TIEBitmap* Dest) {
  if (!Source || !Dest || Source->IsEmpty() || Dest->IsEmpty()) return;
  const TIEPixelFormat f = Dest->PixelFormat();
  // Grey and index formats take a level, the others a colour.
  if (f == Source->PixelFormat() && (f == ie8g || f == ie8p)) {
    Dest->Fill(double(Source->GetPixels_ie8(0, 0)));
  } else if (f == Source->PixelFormat() && f == ie16g) {
    Dest->Fill(double(Source->GetPixels_ie16g(0, 0)));
  } else if (f == Source->PixelFormat() && f == ie1g) {
    Dest->Fill(Source->GetPixels_ie1g(0, 0) ? 1.0 : 0.0);
  } else {
    const TRGB c = Source->GetPixels(0, 0);
    Dest->Fill(double(RGBToTColor(c)));
  }
}

void IEFillTransparentPixels(TIEBitmap* Bitmap, const TRGB& Color) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || !Bitmap->HasAlphaChannel(false)) return;
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  if (!alpha || alpha->Width() != Bitmap->Width() || alpha->Height() != Bitmap->Height()) return;
  std::vector<uint8_t> a(size_t(Bitmap->Width()));
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    const auto* ar = static_cast<const uint8_t*>(alpha->GetScanline(y));
    if (!ar) continue;
    std::copy(ar, ar + a.size(), a.begin());
    auto* row = static_cast<TRGB*>(Bitmap->GetScanline(y));
    if (!row) continue;
    for (int32_t x = 0; x < Bitmap->Width(); ++x)
      if (a[size_t(x)] == 0) row[x] = Color;
  }
  Bitmap->UnmapAllRows();
}

void IEResampleBitmap(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter, const TIEProgressEvent& OnProgress,
                      TObject* Sender) {
  if (!Source || !Dest || Source->IsEmpty() || Dest->Width() <= 0 || Dest->Height() <= 0) return;
  if (Dest->Width() == Source->Width() && Dest->Height() == Source->Height()) {
    Dest->AssignEx(Source, false);
    return;
  }
  TIEBitmap* sourceAlpha = Source->HasAlphaChannel(false) ? Source->AlphaChannelOpt() : nullptr;
  if (Dest->PixelFormat() != Source->PixelFormat() && Filter == rfNone)
    Dest->Allocate(Dest->Width(), Dest->Height(), Source->PixelFormat(), -1, 255);
  if (Filter == rfNone) {
    IEStretchNearest(Source, Dest, OnProgress, Sender);
  } else if (Source->PixelFormat() == ie1g) {
    Dest->Allocate(Dest->Width(), Dest->Height(),
                   (Filter == rfProjectBW || Filter == rfProjectWB) ? ie1g : ie24RGB, -1, 255);
    IEResample1Bit(Source, Dest, Filter);
  } else {
    IEResampleFiltered(Source, Dest, sourceAlpha, Filter, OnProgress, Sender);
  }
  if (sourceAlpha) {
    TIEBitmap* destAlpha = Dest->EnsureAlphaChannel();
    if (destAlpha) {
      const TIEProgressEvent none;
      // An alpha channel of another size (not yet synchronised) is read at
      // the image's size.
      if (Filter == rfNone)
        IEStretchNearest(sourceAlpha, destAlpha, none, nullptr);
      else
        IEResampleSeparable(sourceAlpha, destAlpha, Filter);
      destAlpha->SetFull(sourceAlpha->Full());
    }
  }
}

void IEResampleInPlace(TIEBitmap* Bitmap, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                       TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  if (Bitmap->Width() == NewWidth && Bitmap->Height() == NewHeight) return;
  if (NewWidth <= 0 || NewHeight <= 0) throw EIEException("Invalid size for resampling");
  TIEBitmap temp;
  if (!temp.Allocate(NewWidth, NewHeight, Bitmap->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory to resample the image");
  // A local copy of the event: the container's own one is replaced below.
  const TIEProgressEvent progress = OnProgress;
  IEResampleBitmap(Bitmap, &temp, Filter, progress, Sender);
  // What the bitmap keeps of itself: its events and its colour profile.
  temp.SetOnChanged(Bitmap->OnChanged());
  temp.SetOnProgress(Bitmap->OnProgress());
  temp.ColorProfile()->Assign(Bitmap->ColorProfile());
  const TIEAlphaLocation alphaLocation = Bitmap->AlphaLocation();
  temp.SwitchTo(Bitmap);
  if (alphaLocation == iaRGBA && Bitmap->PixelFormat() == ie32RGB) Bitmap->SetAlphaLocation(iaRGBA);
}

void IEAntialiasBy2x(TIEBitmap* Bitmap, TResampleFilter Filter) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  const int64_t w2 = int64_t(Bitmap->Width()) * 2, h2 = int64_t(Bitmap->Height()) * 2;
  if (w2 > INT32_MAX || h2 > INT32_MAX) return;
  TIEBitmap temp;
  if (!temp.Allocate(int32_t(w2), int32_t(h2), Bitmap->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory to resample the image");
  const TIEProgressEvent none;
  IEResampleBitmap(Bitmap, &temp, rfNone, none, nullptr);
  IEResampleBitmap(&temp, Bitmap, Filter, none, nullptr);
}
