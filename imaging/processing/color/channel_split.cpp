#include "imaging/processing/color/channel_split.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "imaging/container/cmyk_conversion.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/engine/row_walk.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

constexpr const char* kNoRoom = "Not enough memory for the channel image";

// Runs Split(pixel, values) on every pixel of the ie24RGB Source and writes
// values[i] as grey into Targets[i] (reallocated at the source's size;
// null ones skipped). A target that is the source itself is filled through
// a temporary so that the source is read whole first.
template <size_t N, class Fn>
void SplitChannels(TIEBitmap* Source, const std::array<TIEBitmap*, N>& Targets, const TProgressRec& Progress,
                   Fn Split) {
  const int32_t w = Source->Width(), h = Source->Height();
  std::array<std::unique_ptr<TIEBitmap>, N> temps;
  std::array<TIEBitmap*, N> out{};
  for (size_t i = 0; i < N; ++i) {
    if (!Targets[i]) continue;
    if (Targets[i] == Source) {
      temps[i] = std::make_unique<TIEBitmap>();
      out[i] = temps[i].get();
    } else {
      out[i] = Targets[i];
    }
    if (!out[i]->Allocate(w, h, ie24RGB, -1, 255)) throw EIEException(kNoRoom);
  }
  uint8_t v[N];
  TRowProgress progress = TRowProgress::Changed(Progress.OnProgress, Progress.Sender, TRowPercent::kBeforeScaled);
  ForEachRow(Source, 0, h, TRowUse::kRead, progress, [&](uint8_t* bytes, int32_t y) {
    auto* s = reinterpret_cast<const TRGB*>(bytes);
    std::array<uint8_t*, N> d{};
    for (size_t i = 0; i < N; ++i)
      if (out[i]) d[i] = static_cast<uint8_t*>(out[i]->GetScanline(y));
    for (int32_t x = 0; x < w; ++x) {
      Split(s[x], v);
      for (size_t i = 0; i < N; ++i)
        if (d[i]) d[i][3 * size_t(x)] = d[i][3 * size_t(x) + 1] = d[i][3 * size_t(x) + 2] = v[i];
    }
  });
  for (size_t i = 0; i < N; ++i) {
    if (!out[i]) continue;
    out[i]->UnmapAllRows();
    if (temps[i]) Targets[i]->TakeImage(temps[i].get());
  }
}

inline bool Is24(TIEBitmap* b) { return b && b->PixelFormat() == ie24RGB; }

inline void HSVGrey(const TRGB& p, uint8_t* v) {
  int32_t h, s, val;
  RGBToHSV99(p, h, s, val);
  v[0] = uint8_t(std::clamp(int32_t(std::trunc(h / 359.0 * 255)), 0, 255));
  v[1] = uint8_t(std::clamp(int32_t(std::trunc(s / 99.0 * 255)), 0, 255));
  v[2] = uint8_t(std::clamp(int32_t(std::trunc(val / 99.0 * 255)), 0, 255));
}

inline void CMYKGrey(const TRGB& p, uint8_t* v) {
  const TCMYK c = IERGBToCMYK(p);
  v[0] = c.c;
  v[1] = c.m;
  v[2] = c.y;
  v[3] = c.k;
}

}  // namespace

std::unique_ptr<TIEBitmap> IEGetRGBChannelBitmap(TIEBitmap* Source, int32_t Position, double* Pct,
                                                 const TProgressRec& Progress) {
  if (!Is24(Source)) return nullptr;
  const int32_t p = std::clamp(Position, 0, 2);
  auto result = std::make_unique<TIEBitmap>();
  int64_t sum = 0;
  SplitChannels<1>(Source, {result.get()}, Progress, [&](const TRGB& px, uint8_t* v) {
    v[0] = reinterpret_cast<const uint8_t*>(&px)[p];
    sum += v[0];
  });
  if (Pct) {
    const double n = double(Source->Width()) * Source->Height();
    *Pct = n > 0 ? double(sum) / n / 2.55 : 0;
  }
  return result;
}

void IEGetRGBChannelsBitmaps(TIEBitmap* Source, TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB,
                             const TProgressRec& Progress) {
  if (!Is24(Source)) return;
  SplitChannels<3>(Source, {BitmapR, BitmapG, BitmapB}, Progress, [](const TRGB& px, uint8_t* v) {
    v[0] = px.r;
    v[1] = px.g;
    v[2] = px.b;
  });
}

std::unique_ptr<TIEBitmap> IEGetHSVChannelBitmap(TIEBitmap* Source, int32_t Channel, const TProgressRec& Progress) {
  if (!Is24(Source)) return nullptr;
  const size_t c = Channel == 1 || Channel == 2 ? size_t(Channel) : 0;
  auto result = std::make_unique<TIEBitmap>();
  SplitChannels<1>(Source, {result.get()}, Progress, [c](const TRGB& px, uint8_t* v) {
    uint8_t all[3];
    HSVGrey(px, all);
    v[0] = all[c];
  });
  return result;
}

void IEGetHSVChannelsBitmaps(TIEBitmap* Source, TIEBitmap* BitmapH, TIEBitmap* BitmapS, TIEBitmap* BitmapV,
                             const TProgressRec& Progress) {
  if (!Is24(Source)) return;
  SplitChannels<3>(Source, {BitmapH, BitmapS, BitmapV}, Progress, HSVGrey);
}

std::unique_ptr<TIEBitmap> IEGetCMYKChannelBitmap(TIEBitmap* Source, int32_t Channel, const TProgressRec& Progress) {
  if (!Is24(Source)) return nullptr;
  const size_t c = Channel >= 0 && Channel <= 2 ? size_t(Channel) : 3;
  auto result = std::make_unique<TIEBitmap>();
  SplitChannels<1>(Source, {result.get()}, Progress, [c](const TRGB& px, uint8_t* v) {
    uint8_t all[4];
    CMYKGrey(px, all);
    v[0] = all[c];
  });
  return result;
}

void IEGetCMYKChannelsBitmaps(TIEBitmap* Source, TIEBitmap* BitmapC, TIEBitmap* BitmapM, TIEBitmap* BitmapY,
                              TIEBitmap* BitmapK, const TProgressRec& Progress) {
  if (!Is24(Source)) return;
  SplitChannels<4>(Source, {BitmapC, BitmapM, BitmapY, BitmapK}, Progress, CMYKGrey);
}

void IESetFromRGBChannelsBitmap(TIEBitmap* Bitmap, TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB,
                                const TProgressRec& Progress) {
  if (!Is24(BitmapR) || !Is24(BitmapG) || !Is24(BitmapB)) throw EIEException("Bitmaps are not 24bit");
  const int32_t w = BitmapR->Width(), h = BitmapR->Height();
  if (BitmapG->Width() != w || BitmapG->Height() != h || BitmapB->Width() != w || BitmapB->Height() != h)
    throw EIEException("Bitmaps are not same size");
  if (!Bitmap) return;
  // Built aside: a channel image may be the image itself.
  TIEBitmap result;
  if (!result.Allocate(w, h, ie24RGB, -1, 255)) throw EIEException(kNoRoom);
  TRowProgress progress = TRowProgress::Changed(Progress.OnProgress, Progress.Sender, TRowPercent::kBeforeScaled);
  ForEachRow(0, h, progress, [&](int32_t y) {
    TRGB* d = static_cast<TRGB*>(result.GetScanline(y));
    // One row at a time of each source (a file image maps one row only).
    for (int c = 0; c < 3; ++c) {
      TIEBitmap* src = c == 0 ? BitmapR : c == 1 ? BitmapG : BitmapB;
      const auto* s = reinterpret_cast<const TRGB*>(proc_rows::RowOf(src, y, proc_rows::TRowUse::kRead));
      for (int32_t x = 0; x < w; ++x) {
        if (c == 0)
          d[x].r = uint8_t((s[x].r + s[x].g + s[x].b) / 3);
        else if (c == 1)
          d[x].g = uint8_t((2 * s[x].g + s[x].b) / 3);
        else
          d[x].b = uint8_t((2 * s[x].b + s[x].g) / 3);
      }
    }
  });
  BitmapR->UnmapAllRows();
  BitmapG->UnmapAllRows();
  BitmapB->UnmapAllRows();
  Bitmap->TakeImage(&result);
}
