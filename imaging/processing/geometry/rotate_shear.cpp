// Rotation by whole quarter turns followed by three shears (horizontal,
// vertical, horizontal) with 1/4096 sub-pixel blends, for 24-bit and
// one-byte pixels; and the inverse-mapping turn of 1-bit and one-byte
// images.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/processing_services.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/geometry/quarter_turn.h"
#include "imaging/processing/geometry/rotate.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// Pixels of C bytes in a plain plane.
struct TPlane {
  int32_t W = 0, H = 0;
  std::vector<uint8_t> P;
  uint8_t* At(int32_t x, int32_t y, int C) { return P.data() + (size_t(y) * size_t(W) + size_t(x)) * size_t(C); }
};

TPlane ReadAll(TIEBitmap* B, int C) {
  TPlane p;
  p.W = B->Width();
  p.H = B->Height();
  p.P = proc_rows::ReadPlane(B, size_t(p.W) * size_t(C));
  return p;
}

void WriteAll(TIEBitmap* B, const TPlane& p, int C) {
  TIEBitmap out;
  if (!out.Allocate(p.W, p.H, B->PixelFormat(), -1, 255)) throw EIEException("Not enough memory to rotate the image");
  proc_rows::WritePlane(&out, p.P, size_t(p.W) * size_t(C));
  if (B->PixelFormat() == ie8p) B->CopyPaletteTo(&out);
  B->TakeImage(&out);
}

TPlane QuarterLeft(TPlane& s, int C) {
  TPlane d;
  d.W = s.H;
  d.H = s.W;
  d.P.resize(s.P.size());
  for (int32_t y = 0; y < d.H; ++y)
    for (int32_t x = 0; x < d.W; ++x) std::memcpy(d.At(x, y, C), s.At(s.W - 1 - y, x, C), size_t(C));
  return d;
}

TPlane QuarterRight(TPlane& s, int C) {
  TPlane d;
  d.W = s.H;
  d.H = s.W;
  d.P.resize(s.P.size());
  for (int32_t y = 0; y < d.H; ++y)
    for (int32_t x = 0; x < d.W; ++x) std::memcpy(d.At(x, y, C), s.At(y, s.H - 1 - x, C), size_t(C));
  return d;
}

inline int32_t Rnd(double v) { return int32_t(std::nearbyint(v)); }

// Trunc((J * previous + K * current + 2048) / 4096), clamped.
inline uint8_t Blend(int32_t J, int32_t K, uint8_t Prev, uint8_t Cur) {
  return uint8_t(std::clamp((J * Prev + K * Cur + 2048) / 4096, 0, 255));
}

// Writes the Count pixels of Src (stride Step pixels) to Dst positions
// k .. k+Count-1 (stride DStep), blended when AA, then the trailing blend.
void ShearLine(const uint8_t* Src, ptrdiff_t Step, int32_t Count, uint8_t* Dst, ptrdiff_t DStep, int32_t DCount,
               int32_t k, double Frac, bool AA, const uint8_t* Bg, int C) {
  const int32_t J = AA ? int32_t(std::trunc(Frac * 4096)) : 0, K = 4096 - J;
  uint8_t prev[3];
  std::memcpy(prev, Bg, size_t(C));
  for (int32_t x = 0; x < Count; ++x) {
    const int32_t t = k + x;
    if (t < 0 || t >= DCount) continue;
    const uint8_t* cur = Src + Step * x * C;
    uint8_t* out = Dst + DStep * t * C;
    for (int ch = 0; ch < C; ++ch) out[ch] = AA ? Blend(J, K, prev[ch], cur[ch]) : cur[ch];
    std::memcpy(prev, cur, size_t(C));
  }
  const int32_t t = k + Count;
  if (AA && J > 0 && t >= 0 && t < DCount) {
    const uint8_t* lastPx = Src + Step * (Count - 1) * C;
    uint8_t* out = Dst + DStep * t * C;
    for (int ch = 0; ch < C; ++ch) out[ch] = Blend(J, K, lastPx[ch], Bg[ch]);
  }
}

void Fill(TPlane& p, const uint8_t* Bg, int C) {
  for (size_t i = 0; i < p.P.size(); i += size_t(C)) std::memcpy(p.P.data() + i, Bg, size_t(C));
}

// The angle in thousandths of a degree, inside one full turn.
double ReducedAngle(double Angle) { return double(int64_t(std::trunc(Angle * 1000)) % 360000) / 1000.0; }

// Counter-clockwise quarter turns that make the whole rotation (1 .. 3),
// or 0 when shears remain or nothing turns.
int32_t WholeQuarterTurns(double Angle) {
  const double e = ReducedAngle(Angle);
  if (e == 0 || std::fmod(e, 90.0) != 0) return 0;
  return ((int32_t(e / 90) % 4) + 4) % 4;
}

// A whole quarter turn straight from the image's rows into the new ones,
// then taken in as the shears' result would be.
void TurnInPlace(TIEBitmap* B, int32_t Turns) {
  TIEBitmap out;
  const bool odd = Turns % 2 == 1;
  if (!out.Allocate(odd ? B->Height() : B->Width(), odd ? B->Width() : B->Height(), B->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory to rotate the image");
  IETurnBitmapPixels(B, &out, Turns);
  if (B->PixelFormat() == ie8p) B->CopyPaletteTo(&out);
  B->TakeImage(&out);
}

// Turns the plane by Angle degrees; returns the result.
TPlane ShearRotate(TPlane T, double Angle, bool AA, const uint8_t* Bg, int C, const TIEProgressEvent& OnProgress,
                   TObject* Sender) {
  double e = ReducedAngle(Angle);
  while (e > 45) {
    e -= 90;
    T = QuarterLeft(T, C);
  }
  while (e < -45) {
    e += 90;
    T = QuarterRight(T, C);
  }
  if (e == 0) return T;
  const double f = e * std::numbers::pi / 180;
  const int32_t w = T.W, h = T.H;
  const double g = std::fabs(std::sin(f / 2) / std::cos(f / 2)), s = std::fabs(std::sin(f));
  const int32_t W1 = Rnd(h * g + w + 1);
  const int32_t L = Rnd((W1 - w) * s);
  const int32_t H2 = Rnd(W1 * s + h + 1);
  const int32_t T2 = Rnd((H2 - h - L) * g);
  const int32_t H = Rnd(H2 - 2.0 * L);
  const int32_t W = Rnd(H * g + W1 + 1 - 2.0 * T2);
  if (W1 <= 0 || H <= 0 || W <= 0) return T;
  const double P = 100.0 / (double(h) + W1 + H);
  int32_t last = -1;

  // Every line of a pass stands alone: the lines are shared out over the
  // worker pool, with progress by finished lines.
  const int32_t workers = IEProcThreadCountFor(int64_t(W1) * std::max(h, H));
  const auto pass = [&](int32_t Count, int32_t Before, const auto& Line) {
    std::atomic<int32_t> done{0};
    std::function<void()> poll;
    if (workers > 1)
      poll = [&] { ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(P * (Before + done))), last); };
    IERunRowQueue(
        Count, workers,
        [&](const TIENextStrip& Next) {
          TIERowStrip strip;
          while (Next(strip))
            for (int32_t i = strip.First; i < strip.First + strip.Count; ++i) {
              Line(i);
              // Line i reports the share of the lines before it, as one
              // thread working through the passes would.
              if (workers == 1) ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(P * (Before + i))), last);
              ++done;
            }
        },
        poll);
  };

  TPlane b1;
  b1.W = W1;
  b1.H = h;
  b1.P.resize(proc_rows::PlaneSize(W1, h, C));
  Fill(b1, Bg, C);
  pass(h, 0, [&](int32_t r) {
    const double D = f > 0 ? r * g : (h - r) * g;
    const int32_t k = int32_t(std::trunc(D));
    ShearLine(T.At(0, r, C), 1, w, b1.At(0, r, C), 1, W1, k, D - k, AA, Bg, C);
  });
  TPlane b2;
  b2.W = W1;
  b2.H = H;
  b2.P.resize(proc_rows::PlaneSize(W1, H, C));
  Fill(b2, Bg, C);
  pass(W1, h, [&](int32_t c) {
    const double D = f > 0 ? (W1 - c) * s : c * s;
    const int32_t k = int32_t(std::trunc(D)) - L;
    ShearLine(b1.At(c, 0, C), W1, h, b2.At(c, 0, C), W1, H, k, D - std::trunc(D), AA, Bg, C);
  });
  TPlane out;
  out.W = W;
  out.H = H;
  out.P.resize(proc_rows::PlaneSize(W, H, C));
  Fill(out, Bg, C);
  pass(H, h + W1, [&](int32_t r) {
    const double D = f > 0 ? r * g : (H - r) * g;
    const int32_t k = int32_t(std::trunc(D)) - T2;
    ShearLine(b2.At(0, r, C), 1, W1, out.At(0, r, C), 1, W, k, D - std::trunc(D), AA, Bg, C);
  });
  return out;
}

// The inverse mapping of one-byte (C = 1) or 1-bit (C = 0) pixels.
void GenericRotate(TIEBitmap* Bitmap, double Angle, bool OneBit, uint8_t Background, const TProgressRec* Progress) {
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  if (W <= 0 || H <= 0) return;
  const size_t rowBytes = OneBit ? size_t((W + 7) / 8) : size_t(W);
  std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, rowBytes);
  auto get = [&](int32_t x, int32_t y) -> uint8_t {
    const uint8_t* r = src.data() + size_t(y) * rowBytes;
    return OneBit ? uint8_t((r[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0) : r[x];
  };
  int32_t NW, NH;
  std::vector<uint8_t> dst;
  size_t dRow;
  auto put = [&](int32_t x, int32_t y, uint8_t v) {
    uint8_t* r = dst.data() + size_t(y) * dRow;
    if (OneBit) {
      if (v) r[x >> 3] |= uint8_t(0x80 >> (x & 7));
    } else {
      r[x] = v;
    }
  };
  const bool exact90 = Angle == 90, exactM90 = Angle == -90 || Angle == 270, exact180 = Angle == 180 || Angle == -180;
  if (exact90 || exactM90 || exact180) {
    NW = exact180 ? W : H;
    NH = exact180 ? H : W;
    dRow = OneBit ? size_t((NW + 7) / 8) : size_t(NW);
    dst.assign(proc_rows::PlaneSize(int64_t(dRow), NH, 1), 0);
    for (int32_t y = 0; y < NH; ++y)
      for (int32_t x = 0; x < NW; ++x) {
        const uint8_t v = exact90 ? get(W - 1 - y, x) : exactM90 ? get(y, H - 1 - x) : get(W - 1 - x, H - 1 - y);
        put(x, y, v);
      }
  } else {
    const double a = Angle / -57.29577951308232;
    const double c = std::trunc(std::cos(a) * 10000) / 10000, s = std::trunc(std::sin(a) * 10000) / 10000;
    const double nw = std::trunc(std::fabs(W * c) + std::fabs(H * s)), nh = std::trunc(std::fabs(-W * s) + std::fabs(H * c));
    if (nw < 1 || nh < 1 || nw > 2147483647.0 || nh > 2147483647.0) return;
    NW = int32_t(nw);
    NH = int32_t(nh);
    dRow = OneBit ? size_t((NW + 7) / 8) : size_t(NW);
    dst.assign(proc_rows::PlaneSize(int64_t(dRow), NH, 1), 0);
    std::vector<int32_t> dx(static_cast<size_t>(NW)), dy(static_cast<size_t>(NW));
    for (int32_t k = 0; k < NW; ++k) {
      dx[size_t(k)] = int32_t(std::trunc((k - NW / 2.0 + 0.5) * c));
      dy[size_t(k)] = int32_t(std::trunc(-(k - NW / 2.0 + 0.5) * s));
    }
    TRowProgress progress = Progress ? TRowProgress::Changed(*Progress, TRowPercent::kBeforeScaled) : TRowProgress();
    ForEachRow(0, NH, progress, [&](int32_t l) {
      const int32_t bx = int32_t(std::trunc((l - NH / 2.0 + 0.5) * s + W / 2.0 - 0.5));
      const int32_t by = int32_t(std::trunc((l - NH / 2.0 + 0.5) * c + H / 2.0 - 0.5));
      for (int32_t k = 0; k < NW; ++k) {
        const int32_t sx = bx + dx[size_t(k)], sy = by + dy[size_t(k)];
        if (sx >= 0 && sx < W && sy >= 0 && sy < H)
          put(k, l, get(sx, sy));
        else
          put(k, l, Background);
      }
    });
  }
  TIEBitmap out;
  if (!out.Allocate(NW, NH, Bitmap->PixelFormat(), -1, 255)) throw EIEException("Not enough memory to rotate the image");
  proc_rows::WritePlane(&out, dst, dRow);
  if (Bitmap->PixelFormat() == ie8p) Bitmap->CopyPaletteTo(&out);
  Bitmap->TakeImage(&out);
}

}  // namespace

void IERotateBitmap(TIEBitmap* Bitmap, double Angle, bool AntiAlias, TRGB Background, TIEProgressEvent& OnProgress,
                    TObject* Sender) {
  if (!Bitmap || Angle == 0 || Bitmap->IsEmpty()) return;
  if (Bitmap->PixelFormat() != ie24RGB) {
    const TProgressRec progress = ProgressInit(Sender, OnProgress, nullptr);
    IERotateBitmapGeneric(Bitmap, Angle, Background.r != 0 && Background.g != 0 && Background.b != 0, progress);
    return;
  }
  if (const int32_t turns = WholeQuarterTurns(Angle)) {
    TurnInPlace(Bitmap, turns);
    return;
  }
  const uint8_t bg[3] = {Background.b, Background.g, Background.r};
  const TIEProgressEvent progress = OnProgress;
  WriteAll(Bitmap, ShearRotate(ReadAll(Bitmap, 3), Angle, AntiAlias, bg, 3, progress, Sender), 3);
}

void IERotateBitmap8(TIEBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background, TIEProgressEvent& OnProgress,
                     TObject* Sender) {
  if (!Bitmap || Angle == 0 || Bitmap->IsEmpty()) return;
  if (Bitmap->PixelFormat() != ie8g && Bitmap->PixelFormat() != ie8p) return;
  if (const int32_t turns = WholeQuarterTurns(Angle)) {
    TurnInPlace(Bitmap, turns);
    return;
  }
  const TIEProgressEvent progress = OnProgress;
  WriteAll(Bitmap, ShearRotate(ReadAll(Bitmap, 1), Angle, AntiAlias, &Background, 1, progress, Sender), 1);
}

void IERotateBitmapGeneric(TIEBitmap* Bitmap, double Angle, bool WhiteBackground, const TProgressRec& Progress) {
  if (!Bitmap || Bitmap->PixelFormat() != ie1g) return;
  GenericRotate(Bitmap, Angle, true, WhiteBackground ? 1 : 0, &Progress);
}

void IERotateBitmap8Generic(TIEBitmap* Bitmap, double Angle, uint8_t Background) {
  if (!Bitmap || (Bitmap->PixelFormat() != ie8g && Bitmap->PixelFormat() != ie8p)) return;
  GenericRotate(Bitmap, Angle, false, Background, nullptr);
}
