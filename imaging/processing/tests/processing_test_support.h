// Fixtures of the processing tests: small images made by the test, their
// exchange with ImageMagick as PNM, and the PSNR between two images.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace proc_test {

using outside_tools::TPnm;

// A photo-like 24-bit image: smooth gradients with an edge and some texture,
// the same for the same seed.
inline void FillPattern(TIEBitmap& b, int32_t w, int32_t h, uint32_t seed = 1) {
  b.Allocate(w, h, ie24RGB, -1, 255);
  uint32_t r = seed * 2654435761u + 1;
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<TRGB*>(b.GetScanline(y));
    for (int32_t x = 0; x < w; ++x) {
      r = r * 1664525u + 1013904223u;
      const int noise = int((r >> 24) % 17) - 8;
      const int edge = (x * 3 + y * 2 < w * 2) ? 0 : 60;
      const int v0 = int(40 + 150.0 * x / std::max(1, w - 1)) + edge + noise;
      const int v1 = int(30 + 180.0 * y / std::max(1, h - 1)) + noise;
      const int v2 = int(128 + 100 * std::sin((x + y) / 9.0)) + noise / 2;
      row[x] = TRGB{uint8_t(std::clamp(v2, 0, 255)), uint8_t(std::clamp(v1, 0, 255)), uint8_t(std::clamp(v0, 0, 255))};
    }
  }
  b.UnmapAllRows();
}

// A 24-bit platform bitmap of W x H whose byte i of row y is Byte(y, i).
template <class Byte>
void Fill24BitBitmap(TBitmap& bmp, int32_t W, int32_t H, Byte byte) {
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(W, H);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(bmp.ScanLine(y));
    for (int32_t i = 0; i < W * 3; ++i) row[i] = uint8_t(byte(y, i));
  }
}

inline TPnm ToPnm(TIEBitmap& b) {
  TPnm p;
  p.Width = b.Width();
  p.Height = b.Height();
  p.Channels = b.PixelFormat() == ie8g ? 1 : 3;
  p.Data.resize(size_t(p.Width) * size_t(p.Height) * size_t(p.Channels));
  for (int32_t y = 0; y < p.Height; ++y) {
    const auto* s = static_cast<const uint8_t*>(b.GetScanline(y));
    uint8_t* d = p.Row(y);
    for (int32_t x = 0; x < p.Width; ++x) {
      if (p.Channels == 1) {
        d[x] = s[x];
      } else {
        d[x * 3 + 0] = s[x * 3 + 2];
        d[x * 3 + 1] = s[x * 3 + 1];
        d[x * 3 + 2] = s[x * 3 + 0];
      }
    }
  }
  return p;
}

// One channel of a 24-bit image as a one-channel PNM: Pick(pixel, x, y)
// gives each sample.
template <class Pick>
TPnm ChannelPnm(TIEBitmap& b, Pick pick) {
  TPnm p;
  p.Width = b.Width();
  p.Height = b.Height();
  p.Channels = 1;
  p.Data.resize(size_t(p.Width) * size_t(p.Height));
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x) p.Row(y)[x] = pick(b.GetPixels_ie24RGB(x, y), x, y);
  return p;
}

// ImageMagick's convert on a PNM: convert pnm:- Args... pnm:-; false when
// the tool is missing or fails.
inline bool Magick(const TPnm& In, const QStringList& Args, TPnm& Out) {
  QStringList all{QStringLiteral("pnm:-")};
  all << Args << QStringLiteral("-depth") << QStringLiteral("8") << QStringLiteral("pnm:-");
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("convert"), all, outside_tools::EncodePnm(In));
  return r.Ok() && outside_tools::ParsePnm(r.Out, Out);
}

inline bool HaveMagick() { return outside_tools::ToolAvailable(QStringLiteral("convert")); }

// Peak signal-to-noise ratio in dB (infinity for identical images).
inline double Psnr(const TPnm& a, const TPnm& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Channels != b.Channels) return -1;
  double se = 0;
  for (size_t i = 0; i < a.Data.size(); ++i) {
    const double d = double(a.Data[i]) - b.Data[i];
    se += d * d;
  }
  if (se == 0) return std::numeric_limits<double>::infinity();
  const double mse = se / double(a.Data.size());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

// PSNR over the inner part only, Margin pixels off every side (edge
// handling differs between resamplers by design).
inline double PsnrInner(const TPnm& a, const TPnm& b, int32_t Margin) {
  if (a.Width != b.Width || a.Height != b.Height || a.Channels != b.Channels) return -1;
  double se = 0;
  size_t n = 0;
  for (int32_t y = Margin; y < a.Height - Margin; ++y)
    for (int32_t x = Margin * a.Channels; x < (a.Width - Margin) * a.Channels; ++x) {
      const double d = double(a.Row(y)[x]) - b.Row(y)[x];
      se += d * d;
      ++n;
    }
  if (se == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

// The ie24RGB (three channels) or ie8g (one) image of a PNM.
inline void FromPnm(const TPnm& p, TIEBitmap& b) {
  b.Allocate(p.Width, p.Height, p.Channels == 1 ? ie8g : ie24RGB, -1, 255);
  for (int32_t y = 0; y < p.Height; ++y) {
    const uint8_t* s = p.Row(y);
    auto* d = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < p.Width; ++x) {
      if (p.Channels == 1) {
        d[x] = s[x];
      } else {
        d[x * 3 + 0] = s[x * 3 + 2];
        d[x * 3 + 1] = s[x * 3 + 1];
        d[x * 3 + 2] = s[x * 3 + 0];
      }
    }
  }
  b.UnmapAllRows();
}

inline std::vector<uint8_t> RowBytes(TIEBitmap& b, int32_t y) {
  const auto* r = static_cast<const uint8_t*>(b.GetScanline(y));
  const size_t n = size_t((int64_t(b.Width()) * b.BitCount() + 7) / 8);
  return std::vector<uint8_t>(r, r + n);
}

// Every row's pixel bytes, one after the other.
inline std::vector<uint8_t> AllBytes(TIEBitmap& b) {
  std::vector<uint8_t> all;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const std::vector<uint8_t> r = RowBytes(b, y);
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

// The processing loops at Threads threads (1: none) while it lives, for
// images of any size; the settings it changed are put back at the end.
class TThreadCount {
 public:
  explicit TThreadCount(int32_t Threads)
      : fMinSize(IEGetGlobalSettings()->ImageProcThreadsMinSize()),
        fMaxThreads(IEGetGlobalSettings()->ImageProcMaxThreads()) {
    IEGetGlobalSettings()->SetImageProcThreadsMinSize(Threads <= 1 ? INT64_MAX : 1);
    IEGetGlobalSettings()->SetImageProcMaxThreads(Threads);
  }
  ~TThreadCount() {
    IEGetGlobalSettings()->SetImageProcThreadsMinSize(fMinSize);
    IEGetGlobalSettings()->SetImageProcMaxThreads(fMaxThreads);
  }
  TThreadCount(const TThreadCount&) = delete;
  TThreadCount& operator=(const TThreadCount&) = delete;

 private:
  const int64_t fMinSize;
  const int32_t fMaxThreads;
};

}  // namespace proc_test
