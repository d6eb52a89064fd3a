// The whole-image and platform-bitmap routines of pixel format conversion:
// a row of any format as 24-bit pixels, the threshold conversion to black
// and white, and the platform-bitmap copies that in-place conversion of a
// platform-bitmap image runs.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/read_access.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/pixel/progress.h"
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The 256 entries of an ie8p image (black past its palette).
std::vector<TRGB> PaletteOf(TIEBitmap* b) {
  std::vector<TRGB> p(256);
  for (int32_t i = 0; i < 256; ++i) p[size_t(i)] = b->GetPalette(i);
  return p;
}

bool IsGrayFormat(TIEPixelFormat f) { return f == ie1g || f == ie8g || f == ie16g || f == ie32f; }

// Channel sums of 24-bit rows, b, g, r. Sixteen pixels (48 bytes) make one
// block whose lanes the compiler sums side by side.
void AddChannelSums(const uint8_t* row, int32_t width, uint64_t sums[3]) {
  const int64_t bytes = int64_t(width) * 3;
  const int64_t blocks = bytes / 48;
  uint32_t lanes[48] = {};
  for (int64_t b = 0; b < blocks; ++b)
    for (int j = 0; j < 48; ++j) lanes[j] += row[48 * b + j];
  for (int j = 0; j < 48; ++j) sums[j % 3] += lanes[j];
  for (int64_t i = blocks * 48; i < bytes; ++i) sums[i % 3] += row[i];
}

uint64_t SumBytes(const uint8_t* row, int32_t width) {
  uint64_t s = 0;
  for (int32_t x = 0; x < width; ++x) s += row[x];
  return s;
}

// The grey level that best splits the histogram by the entropy of the two
// classes (Kapur's method); the lower class ends at the returned level.
int32_t MaxEntropyLevel(const uint64_t hist[256]) {
  double total = 0;
  for (int i = 0; i < 256; ++i) total += double(hist[i]);
  if (total == 0) return 127;
  double p[256];
  for (int i = 0; i < 256; ++i) p[i] = double(hist[i]) / total;
  int32_t best = -1;
  double bestH = 0;
  double low = 0;
  for (int t = 0; t < 255; ++t) {
    low += p[t];
    const double high = 1.0 - low;
    if (low <= 0 || high <= 1e-12) continue;
    double h = 0;
    for (int i = 0; i <= t; ++i)
      if (p[i] > 0) h -= p[i] / low * std::log(p[i] / low);
    for (int i = t + 1; i < 256; ++i)
      if (p[i] > 0) h -= p[i] / high * std::log(p[i] / high);
    if (best < 0 || h > bestH) {
      best = t;
      bestH = h;
    }
  }
  if (best >= 0) return best;
  // A single grey level: the split sits just below it.
  for (int i = 0; i < 256; ++i)
    if (hist[i]) return i - 1;
  return 127;
}

// Calls f(y) for every row, in memory order when Bitmap's rows descend.
template <class F>
void ForEachRow(TIEBitmap* Bitmap, int32_t Height, F&& f) {
  if (IERowsDescendInMemory(Bitmap)) {
    for (int32_t y = Height - 1; y >= 0; --y) f(y);
  } else {
    for (int32_t y = 0; y < Height; ++y) f(y);
  }
}

}  // namespace

bool IERowsDescendInMemory(TIEBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Location() != ieMemory || Bitmap->IsVirtual() || Bitmap->Height() < 2) return false;
  return Bitmap->GetScanline(0) > Bitmap->GetScanline(1);
}

void* IECopyRowTo24Bit(TIEBitmap* Self, int32_t Row, void* Dest, bool Copy) {
  if (!Self || !Dest) return nullptr;
  const TIEPixelFormat format = Self->PixelFormat();
  const int32_t width = Self->Width();
  auto* row = static_cast<const uint8_t*>(Self->GetScanline(Row));
  if (!row) return nullptr;
  if (format == ie24RGB) {
    if (Copy) std::memmove(Dest, row, size_t(width) * 3);
    return const_cast<uint8_t*>(row);
  }
  TIEConvertContext ctx = IEConvertContextFromSettings();
  std::vector<TRGB> palette;
  std::vector<uint8_t> window;
  if (format == ie8p) {
    palette = PaletteOf(Self);
    ctx.Palette = palette.data();
  } else if (format == ie8g || format == ie16g) {
    // The image's own display window, in whole levels.
    const double black = std::trunc(Self->BlackValue()), white = std::trunc(Self->WhiteValue());
    if (white != black) {
      window.resize(format == ie8g ? 256 : 65536);
      IEBuildGrayWindowTable(black, white, int32_t(window.size()), window.data());
      ctx.GrayToRGB = window.data();
    }
  }
  TIERowConversion conversion(format, ie24RGB, ctx);
  if (!conversion.IsValid()) return nullptr;
  conversion.Convert(row, Dest, width);
  return Dest;
}

int32_t IEThresholdTo1Bit(TIEBitmap* Source, TIEBitmap* Dest, int32_t Threshold, TProgressRec& Progress) {
  if (!Source || !Dest || Source == Dest || Dest->PixelFormat() != ie1g) return -1;
  const int32_t width = Source->Width(), height = Source->Height();
  if (width != Dest->Width() || height != Dest->Height() || width <= 0 || height <= 0) return -1;
  const TIEPixelFormat format = Source->PixelFormat();
  TIEReadAccess sourceAccess(Source);

  if (format == ie1g) {
    const int64_t bytes = std::min(Source->RowLen(), Dest->RowLen());
    for (int32_t y = 0; y < height; ++y) {
      const void* s = Source->GetScanline(y);
      void* d = Dest->GetScanline(y);
      if (s && d) std::memcpy(d, s, size_t(bytes));
    }
    Dest->UnmapAllRows();
    return Threshold;
  }

  TIEConvertContext ctx = IEConvertContextFromSettings();
  std::vector<TRGB> palette;
  if (format == ie8p) {
    palette = PaletteOf(Source);
    ctx.Palette = palette.data();
  }
  // Each pixel's grey is its conversion to ie8g (a grey pixel's own level).
  TIERowConversion toGray(format, ie8g, ctx);
  if (format != ie8g && !toGray.IsValid()) return -1;
  std::vector<uint8_t> gray(static_cast<size_t>(width));
  auto grayRow = [&](int32_t y) -> const uint8_t* {
    const auto* s = static_cast<const uint8_t*>(Source->GetScanline(y));
    if (!s) return nullptr;
    if (format == ie8g) return s;
    toGray.Convert(s, gray.data(), width);
    return gray.data();
  };

  if (Threshold == -1 || Threshold == -2) {
    const uint64_t count = uint64_t(width) * uint64_t(height);
    if (Threshold == -2) {
      uint64_t hist[256] = {};
      ForEachRow(Source, height, [&](int32_t y) {
        if (const uint8_t* g = grayRow(y))
          for (int32_t x = 0; x < width; ++x) ++hist[g[x]];
      });
      Threshold = MaxEntropyLevel(hist) + 1;
    } else if (IsGrayFormat(format)) {
      uint64_t sum = 0;
      ForEachRow(Source, height, [&](int32_t y) {
        if (const uint8_t* g = grayRow(y)) sum += SumBytes(g, width);
      });
      Threshold = int32_t(sum / count);
    } else {
      // The grey of the mean colour.
      TIERowConversion toRGB(format, ie24RGB, ctx);
      std::vector<uint8_t> rgb(size_t(width) * 3);
      uint64_t sums[3] = {0, 0, 0};  // b, g, r
      ForEachRow(Source, height, [&](int32_t y) {
        const auto* s = static_cast<const uint8_t*>(Source->GetScanline(y));
        if (!s) return;
        if (format != ie24RGB) {
          toRGB.Convert(s, rgb.data(), width);
          s = rgb.data();
        }
        AddChannelSums(s, width, sums);
      });
      const int64_t r = int64_t(sums[2] / count), g = int64_t(sums[1] / count), b = int64_t(sums[0] / count);
      Threshold = uint8_t(uint64_t((r * ctx.CoefR + g * ctx.CoefG + b * ctx.CoefB) / 100));
    }
    // A threshold of 0 would turn a black image white: whatever the levels,
    // black stays black and white white.
    Threshold = std::clamp(Threshold, 1, 255);
  }

  int32_t last = kProgressNoLast;
  const bool descend = IERowsDescendInMemory(Source);
  for (int32_t i = 0; i < height; ++i) {
    const int32_t y = descend ? height - 1 - i : i;
    const uint8_t* g = grayRow(y);
    auto* d = static_cast<uint8_t*>(Dest->GetScanline(y));
    if (g && d) IEGrayRowToBWThreshold(g, d, width, Threshold);
    if (!ProgressReportChanged(Progress, int32_t(int64_t(i + 1) * 100 / height), last)) break;
  }
  Dest->UnmapAllRows();
  return Threshold;
}

// ---- Platform bitmaps -------------------------------------------------------------

void IESetGrayColorTable(TBitmap* Bitmap) {
  if (!Bitmap) return;
  TRGBQuad table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  Bitmap->SetDIBColorTable(0, 256, table);
}

std::unique_ptr<TBitmap> IEDuplicateTBitmap(TBitmap* Bitmap) {
  auto copy = std::make_unique<TBitmap>();
  if (Bitmap) copy->Assign(Bitmap);
  return copy;
}

void IECopyTBitmapTo24Bit(TBitmap* Source, TBitmap* Dest, TProgressRec& Progress) {
  if (!Source || !Dest || Source == Dest || Source->PixelFormat() != pf1bit) return;
  const int32_t width = Source->Width(), height = Source->Height();
  Dest->SetPixelFormat(pf24bit);
  Dest->SetSize(width, height);
  const TIEConvertContext ctx;
  const TIERowConverter expand = IEGetRowConverter(ie1g, ie24RGB);
  int32_t last = kProgressNoLast;
  for (int32_t y = 0; y < height; ++y) {
    expand(static_cast<const uint8_t*>(Source->ScanLine(y)), static_cast<uint8_t*>(Dest->ScanLine(y)), width, ctx);
    if (!ProgressReportChanged(Progress, int32_t(int64_t(y + 1) * 100 / height), last)) break;
  }
}

void IECopyTBitmapTo8BitGray(TBitmap* Source, TBitmap* Dest) {
  if (!Source || !Dest || Source == Dest) return;
  if (Source->PixelFormat() != pf24bit && Source->PixelFormat() != pfDevice) return;
  const int32_t width = Source->Width(), height = Source->Height();
  Dest->SetSize(1, 1);
  Dest->SetPixelFormat(pf8bit);
  Dest->SetSize(width, height);
  IESetGrayColorTable(Dest);
  const TIEConvertContext ctx = IEConvertContextFromSettings();
  const TIERowConverter gray = IEGetRowConverter(ie24RGB, ie8g);
  for (int32_t y = 0; y < height; ++y)
    gray(static_cast<const uint8_t*>(Source->ScanLine(y)), static_cast<uint8_t*>(Dest->ScanLine(y)), width, ctx);
}
