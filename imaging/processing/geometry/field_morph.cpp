#include "imaging/processing/geometry/field_morph.h"

#include <algorithm>
#include <cmath>

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_walk.h"

namespace {

struct TWorkLine {
  double Px, Py, Qx, Qy, Dx, Dy, Len2, Len;
};

TWorkLine MakeLine(double x1, double y1, double x2, double y2) {
  TWorkLine l{x1, y1, x2, y2, x2 - x1, y2 - y1, 0, 0};
  l.Len2 = l.Dx * l.Dx + l.Dy * l.Dy;
  l.Len = std::sqrt(l.Len2);
  return l;
}

// Trunc(v + 0.5) limited to 0 .. Last; a value that is not a number gives 0.
int32_t SourceIndex(double v, int32_t Last) {
  if (!(v > -1)) return 0;
  return std::clamp(int32_t(std::trunc(std::min(v, double(Last) + 1) + 0.5)), 0, Last);
}

}  // namespace

void IEMorphFrames(TIEBitmap* Source, const std::vector<TRect>& SourceLines, const std::vector<TRect>& DestLines,
                   int32_t Count, int32_t Steps, std::vector<std::unique_ptr<TIEBitmap>>& Frames) {
  if (!Source || Source->PixelFormat() != ie24RGB) throw EIEException("Morphing needs a 24-bit image");
  if (Count < 0 || Count > kIEMaxMorphLines || size_t(Count) > SourceLines.size() ||
      size_t(Count) > DestLines.size())
    throw EIEException("Invalid number of morph lines");
  std::vector<TWorkLine> src;
  for (int32_t i = 0; i < Count; ++i) {
    const TRect& r = SourceLines[size_t(i)];
    src.push_back(MakeLine(r.Left, r.Top, r.Right, r.Bottom));
    if (src.back().Len2 == 0) throw EIEException("A morph line has no length");
  }
  const int32_t W = Source->Width(), H = Source->Height();
  std::vector<TWorkLine> lines(static_cast<size_t>(Count));
  for (int32_t j = 1; j < Steps; ++j) {
    Frames.push_back(std::make_unique<TIEBitmap>());
    TIEBitmap* frame = Frames.back().get();
    if (!frame->Allocate(W, H, ie24RGB)) throw EIEException("Not enough memory for the morph frames");
    const double t = double(j) / Steps;
    for (int32_t i = 0; i < Count; ++i) {
      const TRect& a = SourceLines[size_t(i)];
      const TRect& b = DestLines[size_t(i)];
      lines[size_t(i)] = MakeLine(a.Left + (double(b.Left) - a.Left) * t, a.Top + (double(b.Top) - a.Top) * t,
                                  a.Right + (double(b.Right) - a.Right) * t,
                                  a.Bottom + (double(b.Bottom) - a.Bottom) * t);
    }
    proc_rows::ForEachRow(frame, 0, H, proc_rows::TRowUse::kWrite, [&](uint8_t* bytes, int32_t y) {
      auto* out = reinterpret_cast<TRGB*>(bytes);
      for (int32_t x = 0; x < W; ++x) {
        double sumX = 0, sumY = 0, weights = 0;
        for (int32_t i = 0; i < Count; ++i) {
          const TWorkLine& l = lines[size_t(i)];
          if (l.Len2 == 0) continue;
          const TWorkLine& s = src[size_t(i)];
          const double ex = x - l.Px, ey = y - l.Py;
          const double u = (ex * l.Dx + ey * l.Dy) / l.Len2;
          const double v = (ey * l.Dx - ex * l.Dy) / l.Len;
          const double xs = s.Px + u * s.Dx - v * s.Dy / s.Len;
          const double ys = s.Py + u * s.Dy + v * s.Dx / s.Len;
          double dist;
          if (u <= 0)
            dist = std::hypot(ex, ey);
          else if (u >= 1)
            dist = std::hypot(x - l.Qx, y - l.Qy);
          else
            dist = std::fabs(v);
          const double w = std::pow(std::pow(l.Len, 0.75) / (0.001 + dist), 2);
          sumX += (xs - x) * w;
          sumY += (ys - y) * w;
          weights += w;
        }
        const double dx = weights > 0 ? sumX / weights : 0, dy = weights > 0 ? sumY / weights : 0;
        out[x] = Source->GetPixels_ie24RGB(SourceIndex(x + dx, W - 1), SourceIndex(y + dy, H - 1));
      }
    });
  }
}
