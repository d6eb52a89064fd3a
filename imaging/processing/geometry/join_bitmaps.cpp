// Joining two images: working copies of both inputs in 24 bits (widened or
// heightened onto the background when a common strip is sought), the search
// for that strip with the image comparison's grey method, and the placement
// of the two copies into the destination. TIEBitmap::JoinBitmaps reaches
// the worker through the container's image geometry; it lives here, beside
// the comparison.
#include "imaging/processing/geometry/join_two_bitmaps.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/analysis/image_compare.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Source's pixels, in 24 bits, centred on a Width x Height ground of
// BGColor; its alpha (channel or RGBA bytes) comes along, opaque around it.
std::unique_ptr<TIEBitmap> WorkingCopy(TIEBitmap* Source, int32_t Width, int32_t Height, TColor BGColor) {
  auto work = std::make_unique<TIEBitmap>();
  if (Width <= 0 || Height <= 0 || !work->Allocate(Width, Height, BGColor, 255)) return work;
  const int32_t w = Source->Width(), h = Source->Height();
  const int32_t ox = (Width - w) / 2, oy = (Height - h) / 2;
  if (w <= 0 || h <= 0) return work;
  if (Source->PixelFormat() == ie24RGB) {
    Source->CopyRectTo(work.get(), 0, 0, ox, oy, w, h, false);
  } else if (Source->PixelFormat() != ieNull) {
    TIEBitmap rgb;
    if (rgb.Allocate(w, h, ie24RGB)) {
      rgb.CopyAndConvertFormat(Source);
      rgb.CopyRectTo(work.get(), 0, 0, ox, oy, w, h, false);
    }
  }
  const bool rgba = Source->PixelFormat() == ie32RGB && Source->AlphaLocation() == iaRGBA;
  if (!rgba && !Source->HasAlphaChannel(false)) return work;
  TIEBitmap* alpha = work->AlphaChannel();
  if (!alpha) return work;
  if (rgba) {
    std::vector<uint8_t> a(size_t(w), 0);
    proc_rows::ForEachRow(Source, 0, h, proc_rows::TRowUse::kRead, [&](const uint8_t* bytes, int32_t y) {
      const auto* src = reinterpret_cast<const TRGBA*>(bytes);
      for (int32_t x = 0; x < w; ++x) a[size_t(x)] = src[x].a;
      auto* dst = static_cast<uint8_t*>(alpha->GetSegment(oy + y, ox, w));
      if (dst) std::memcpy(dst, a.data(), a.size());
    });
    alpha->UnmapAllRows();
  } else {
    TIEBitmap* channel = Source->AlphaChannelOpt();
    if (channel->Width() != w || channel->Height() != h || channel->PixelFormat() != ie8g)
      channel = channel->GetAtSize(w, h, ie8g, true, true);
    channel->CopyRectTo(alpha, 0, 0, ox, oy, w, h, false);
  }
  alpha->SyncFull();
  return work;
}

// Width x Height of Work from its top-left corner onto Dest at (x, y).
void Place(TIEBitmap* Dest, TIEBitmap* Work, int32_t x, int32_t y, int32_t Width, int32_t Height) {
  if (Width <= 0 || Height <= 0 || Work->IsEmpty()) return;
  if (Work->HasAlphaChannel(false))
    Dest->MergeWithAlpha(Work, x, y, Width, Height, 255, rfNone, ielNormal, false, 0, 0, 1.0);
  else
    Work->CopyRectTo(Dest, 0, 0, x, y, Width, Height, false);
}

}  // namespace

int32_t JoinTwoBitmaps(TIEBitmap* Dest, TIEBitmap* Bitmap1, TIEBitmap* Bitmap2, bool JoinVertically, TColor BGColor,
                       bool StripOverlap, double MinEquality, bool Exhaustive, double MinOverlap, double MaxOverlap,
                       double Coverage, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Dest || !Bitmap1 || !Bitmap2) return 0;
  const int32_t w1 = Bitmap1->Width(), h1 = Bitmap1->Height();
  const int32_t w2 = Bitmap2->Width(), h2 = Bitmap2->Height();

  // Copies first: Dest may be one of the inputs, and they stay as they are.
  std::unique_ptr<TIEBitmap> work1, work2;
  if (StripOverlap && JoinVertically) {
    const int32_t w = std::max(w1, w2);
    work1 = WorkingCopy(Bitmap1, w, h1, BGColor);
    work2 = WorkingCopy(Bitmap2, w, h2, BGColor);
  } else if (StripOverlap) {
    const int32_t h = std::max(h1, h2);
    work1 = WorkingCopy(Bitmap1, w1, h, BGColor);
    work2 = WorkingCopy(Bitmap2, w2, h, BGColor);
  } else {
    work1 = WorkingCopy(Bitmap1, w1, h1, BGColor);
    work2 = WorkingCopy(Bitmap2, w2, h2, BGColor);
  }

  int32_t best = 0;
  if (StripOverlap && !work1->IsEmpty() && !work2->IsEmpty()) {
    const int32_t a1 = JoinVertically ? work1->Height() : work1->Width();
    const int32_t a2 = JoinVertically ? work2->Height() : work2->Width();
    const int32_t smaller = std::min(a1, a2);
    // Strips never longer than the shorter image, whatever the fractions.
    auto bound = [smaller](double v) { return int32_t(std::clamp(std::trunc(v), 0.0, double(smaller))); };
    const int32_t lo = bound(std::min(a1 * MinOverlap, a2 * MinOverlap));
    const int32_t hi = bound(std::min(a1 * MaxOverlap, a2 * MaxOverlap));
    int32_t last = -1;
    for (int32_t m = lo + 1; m <= hi; ++m) {
      ProgressFireChanged(OnProgress, Sender, int32_t(std::nearbyint(m * 100.0 / hi)), last);
      const int32_t sw = JoinVertically ? work2->Width() : m, sh = JoinVertically ? m : work2->Height();
      const double similarity =
          JoinVertically ? IECompareBitmapRects(work1.get(), 0, a1 - m, sw, sh, work2.get(), 0, 0, sw, sh, nullptr,
                                                false, Coverage, iecwGrayScale)
                         : IECompareBitmapRects(work1.get(), a1 - m, 0, sw, sh, work2.get(), 0, 0, sw, sh, nullptr,
                                                false, Coverage, iecwGrayScale);
      if (similarity >= MinEquality) {
        best = m;
        if (!Exhaustive) break;
        MinEquality = similarity;
      }
    }
  }

  const int64_t cw1 = work1->Width(), ch1 = work1->Height(), cw2 = work2->Width(), ch2 = work2->Height();
  const int64_t width = JoinVertically ? std::max(cw1, cw2) : cw1 - best + cw2;
  const int64_t height = JoinVertically ? ch1 - best + ch2 : std::max(ch1, ch2);
  if (width > INT32_MAX || height > INT32_MAX) throw EIEException("Invalid size");
  if (!Dest->Allocate(int32_t(width), int32_t(height), BGColor, 255)) return 0;
  if (JoinVertically) {
    Place(Dest, work1.get(), int32_t((width - cw1) / 2), 0, int32_t(cw1), int32_t(ch1 - best));
    Place(Dest, work2.get(), int32_t((width - cw2) / 2), int32_t(ch1 - best), int32_t(cw2), int32_t(ch2));
  } else {
    Place(Dest, work1.get(), 0, int32_t((height - ch1) / 2), int32_t(cw1 - best), int32_t(ch1));
    Place(Dest, work2.get(), int32_t(cw1 - best), int32_t((height - ch2) / 2), int32_t(cw2), int32_t(ch2));
  }
  return best;
}
