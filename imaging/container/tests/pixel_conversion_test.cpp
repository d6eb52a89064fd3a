#include "imaging/container/pixel_conversion.h"

#include "container_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/color/gray_threshold.h"
#include "lcms_oracle.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

// ---- Pixel bytes ------------------------------------------------------------------

// The bytes of one pixel, built field by field in storage order.
struct Px {
  std::vector<uint8_t> b;
  Px& U8(std::initializer_list<int> v) {
    for (int x : v) b.push_back(uint8_t(x));
    return *this;
  }
  Px& U16(std::initializer_list<int> v) {
    for (int x : v) {
      const uint16_t w = uint16_t(x);
      b.push_back(uint8_t(w & 0xFF));
      b.push_back(uint8_t(w >> 8));
    }
    return *this;
  }
  Px& F(float f) {
    uint8_t raw[4];
    std::memcpy(raw, &f, 4);
    b.insert(b.end(), raw, raw + 4);
    return *this;
  }
};

std::unique_ptr<TIEBitmap> Make(int32_t w, int32_t h, TIEPixelFormat f) {
  auto b = std::make_unique<TIEBitmap>();
  EXPECT_TRUE(b->Allocate(w, h, f, -1, 255));
  return b;
}

size_t PixelBytes(const TIEBitmap& b) { return size_t((int64_t(b.Width()) * b.BitCount() + 7) / 8); }

void PutRow(TIEBitmap& b, int32_t y, const std::vector<uint8_t>& bytes) {
  auto* row = static_cast<uint8_t*>(b.GetScanline(y));
  ASSERT_NE(row, nullptr);
  std::memcpy(row, bytes.data(), std::min(bytes.size(), size_t(b.RowLen())));
  b.UnmapAllRows();
}

std::vector<uint8_t> GetRow(TIEBitmap& b, int32_t y, size_t n) {
  auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
  std::vector<uint8_t> out(row, row + n);
  b.UnmapAllRows();
  return out;
}

// Every pixel byte of every row; bits past the last pixel of a 1-bit row are
// not pixels and read as 0.
std::vector<uint8_t> AllBytes(TIEBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto row = GetRow(b, y, PixelBytes(b));
    if (b.BitCount() == 1 && (b.Width() & 7)) row.back() = uint8_t(row.back() & (0xFF00u >> (b.Width() & 7)));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Fills every pixel byte with a pseudo-random pattern of a fixed seed.
void FillRandom(TIEBitmap& b, uint32_t seed) {
  std::mt19937 gen(seed);
  for (int32_t y = 0; y < b.Height(); ++y) {
    std::vector<uint8_t> row(PixelBytes(b));
    for (auto& v : row) v = uint8_t(gen());
    PutRow(b, y, row);
  }
}

uint32_t Bit(const std::vector<uint8_t>& row, int x) { return (row[size_t(x) >> 3] >> (7 - (x & 7))) & 1u; }

// A test that sets the grey weights and the CMYK route, restoring them afterwards.
class Conversion : public ContainerSettingsTest {
 protected:
  void SetUp() override {
    ContainerSettingsTest::SetUp();
    auto* s = IEGetGlobalSettings();
    s->SetRedToGrayCoef(21);
    s->SetGreenToGrayCoef(71);
    s->SetBlueToGrayCoef(8);
    s->SetUseCMYKProfile(false);
  }
  ColorSettingsGuard fColorGuard;
};

// ---- One pixel through every pair -------------------------------------------------

const TRGB kPaletteEntry{50, 100, 200};  // b, g, r

struct PixelCase {
  const char* name;
  TIEPixelFormat from;
  std::vector<uint8_t> in;
  TIEPixelFormat to;
  std::vector<uint8_t> out;
};

// R 200, G 100, B 50: grey (200*21 + 100*71 + 50*8) div 100 = 117;
// 16-bit (200*54484 + 100*183241 + 50*19275) div 1000 = 30184.
const float kYf = float((0.2126 * 200 + 0.7152 * 100 + 0.0722 * 50) / 255);

const PixelCase kPixelCases[] = {
    // Values at the edges of each conversion.
    {"8g 255 to 16g", ie8g, Px().U8({255}).b, ie16g, Px().U16({65535}).b},
    {"16g 65535 to 8g", ie16g, Px().U16({65535}).b, ie8g, Px().U8({255}).b},
    {"16g 257 to 8g", ie16g, Px().U16({257}).b, ie8g, Px().U8({1}).b},
    {"24 white to 16g", ie24RGB, Px().U8({255, 255, 255}).b, ie16g, Px().U16({65535}).b},
    {"24 white to 32f", ie24RGB, Px().U8({255, 255, 255}).b, ie32f, Px().F(1.0f).b},
    // White stays 1.0 from 16-bit channels too (scaled by 65535, not 256 x 255).
    {"48 white to 32f", ie48RGB, Px().U16({65535, 65535, 65535}).b, ie32f, Px().F(1.0f).b},
    // White is L* 100, and 100 x 2.55 is just below 255 in doubles: it stores 254.
    {"24 white to Lab", ie24RGB, Px().U8({255, 255, 255}).b, ieCIELab, Px().U8({254, 0, 0}).b},
    {"24 black to Lab", ie24RGB, Px().U8({0, 0, 0}).b, ieCIELab, Px().U8({0, 0, 0}).b},
    // ie1g.
    {"1g to 8g", ie1g, Px().U8({0x80}).b, ie8g, Px().U8({255}).b},
    {"1g black to 8g", ie1g, Px().U8({0x7F}).b, ie8g, Px().U8({0}).b},
    {"1g to 16g", ie1g, Px().U8({0x80}).b, ie16g, Px().U16({65535}).b},
    {"1g to 24", ie1g, Px().U8({0x80}).b, ie24RGB, Px().U8({255, 255, 255}).b},
    {"1g to 32f", ie1g, Px().U8({0x80}).b, ie32f, Px().F(1.0f).b},
    {"1g to 48", ie1g, Px().U8({0x80}).b, ie48RGB, Px().U16({65535, 65535, 65535}).b},
    {"1g to 32RGB", ie1g, Px().U8({0x80}).b, ie32RGB, Px().U8({255, 255, 255, 255}).b},
    {"1g to 8p", ie1g, Px().U8({0x80}).b, ie8p, Px().U8({1}).b},
    // ie8p: index 1 is kPaletteEntry.
    {"8p to 24", ie8p, Px().U8({1}).b, ie24RGB, Px().U8({50, 100, 200}).b},
    {"8p to 8g", ie8p, Px().U8({1}).b, ie8g, Px().U8({117}).b},
    {"8p to 16g", ie8p, Px().U8({1}).b, ie16g, Px().U16({30184}).b},
    {"8p to 32f", ie8p, Px().U8({1}).b, ie32f, Px().F(kYf).b},
    {"8p to 48", ie8p, Px().U8({1}).b, ie48RGB, Px().U16({51400, 25700, 12850}).b},
    {"8p to 32RGB", ie8p, Px().U8({1}).b, ie32RGB, Px().U8({50, 100, 200, 255}).b},
    // ie8g.
    {"8g to 16g", ie8g, Px().U8({100}).b, ie16g, Px().U16({25700}).b},
    {"8g to 24", ie8g, Px().U8({100}).b, ie24RGB, Px().U8({100, 100, 100}).b},
    {"8g to 32f", ie8g, Px().U8({100}).b, ie32f, Px().F(float(100 / 255.0)).b},
    {"8g to 48", ie8g, Px().U8({100}).b, ie48RGB, Px().U16({25700, 25700, 25700}).b},
    {"8g to 32RGB", ie8g, Px().U8({100}).b, ie32RGB, Px().U8({100, 100, 100, 255}).b},
    {"8g to 8p", ie8g, Px().U8({100}).b, ie8p, Px().U8({100}).b},
    // ie16g.
    {"16g to 24", ie16g, Px().U16({0x12FF}).b, ie24RGB, Px().U8({0x12, 0x12, 0x12}).b},
    {"16g to 32f", ie16g, Px().U16({4660}).b, ie32f, Px().F(float(4660 / 65535.0)).b},
    {"16g to 48", ie16g, Px().U16({4660}).b, ie48RGB, Px().U16({4660, 4660, 4660}).b},
    {"16g to 32RGB", ie16g, Px().U16({0x12FF}).b, ie32RGB, Px().U8({0x12, 0x12, 0x12, 255}).b},
    {"16g to 8p", ie16g, Px().U16({0x12FF}).b, ie8p, Px().U8({0x12}).b},
    // ie24RGB.
    {"24 to 8g", ie24RGB, Px().U8({50, 100, 200}).b, ie8g, Px().U8({117}).b},
    {"24 to 16g", ie24RGB, Px().U8({50, 100, 200}).b, ie16g, Px().U16({30184}).b},
    {"24 to 32f", ie24RGB, Px().U8({50, 100, 200}).b, ie32f, Px().F(kYf).b},
    {"24 to 48", ie24RGB, Px().U8({50, 100, 200}).b, ie48RGB, Px().U16({51400, 25700, 12850}).b},
    {"24 to 32RGB", ie24RGB, Px().U8({50, 100, 200}).b, ie32RGB, Px().U8({50, 100, 200, 255}).b},
    {"24 to CMYK", ie24RGB, Px().U8({50, 100, 200}).b, ieCMYK, Px().U8({255, 127, 63, 200}).b},
    // ie32f: Trunc(f x 255); values outside 0..1 and NaN held to the range.
    {"32f half to 8g", ie32f, Px().F(0.5f).b, ie8g, Px().U8({127}).b},
    {"32f one to 8g", ie32f, Px().F(1.0f).b, ie8g, Px().U8({255}).b},
    {"32f above one to 8g", ie32f, Px().F(1.5f).b, ie8g, Px().U8({255}).b},
    {"32f negative to 8g", ie32f, Px().F(-0.25f).b, ie8g, Px().U8({0}).b},
    {"32f NaN to 8g", ie32f, Px().F(std::numeric_limits<float>::quiet_NaN()).b, ie8g, Px().U8({0}).b},
    {"32f to 16g", ie32f, Px().F(0.5f).b, ie16g, Px().U16({32767}).b},
    {"32f above one to 16g", ie32f, Px().F(2.0f).b, ie16g, Px().U16({65535}).b},
    {"32f to 24", ie32f, Px().F(0.5f).b, ie24RGB, Px().U8({127, 127, 127}).b},
    {"32f to 48", ie32f, Px().F(0.5f).b, ie48RGB, Px().U16({32767, 32767, 32767}).b},
    {"32f to 32RGB", ie32f, Px().F(0.5f).b, ie32RGB, Px().U8({127, 127, 127, 255}).b},
    {"32f to 8p", ie32f, Px().F(0.5f).b, ie8p, Px().U8({127}).b},
    // ieCMYK: 255 = no ink.
    {"CMYK no ink to 24", ieCMYK, Px().U8({255, 255, 255, 255}).b, ie24RGB, Px().U8({255, 255, 255}).b},
    {"CMYK black to 24", ieCMYK, Px().U8({255, 255, 255, 0}).b, ie24RGB, Px().U8({0, 0, 0}).b},
    {"CMYK to 32RGB", ieCMYK, Px().U8({128, 64, 255, 200}).b, ie32RGB, Px().U8({200, 50, 100, 255}).b},
    // ie48RGB, words r, g, b: only the high bytes count for 8-bit results.
    {"48 to 8g", ie48RGB, Px().U16({0xC8FF, 0x6401, 0x3280}).b, ie8g, Px().U8({117}).b},
    {"48 to 16g", ie48RGB, Px().U16({51400, 25700, 12850}).b, ie16g, Px().U16({30184}).b},
    {"48 to 24", ie48RGB, Px().U16({0xC8FF, 0x6401, 0x3280}).b, ie24RGB, Px().U8({50, 100, 200}).b},
    {"48 to 32f", ie48RGB, Px().U16({51400, 25700, 12850}).b, ie32f,
     Px().F(float((0.2126 * 51400 + 0.7152 * 25700 + 0.0722 * 12850) / 65535)).b},
    {"48 to 32RGB", ie48RGB, Px().U16({0xC8FF, 0x6401, 0x3280}).b, ie32RGB, Px().U8({50, 100, 200, 255}).b},
    // ieCIELab.
    {"Lab white to 24", ieCIELab, Px().U8({255, 0, 0}).b, ie24RGB, Px().U8({255, 255, 255}).b},
    {"Lab black to 24", ieCIELab, Px().U8({0, 0, 0}).b, ie24RGB, Px().U8({0, 0, 0}).b},
    {"Lab white to 32RGB", ieCIELab, Px().U8({255, 0, 0}).b, ie32RGB, Px().U8({255, 255, 255, 255}).b},
    // ie32RGB: the alpha byte is dropped.
    {"32RGB to 24", ie32RGB, Px().U8({50, 100, 200, 7}).b, ie24RGB, Px().U8({50, 100, 200}).b},
    // Pairs that go through ie24RGB.
    {"1g to Lab", ie1g, Px().U8({0x80}).b, ieCIELab, Px().U8({254, 0, 0}).b},
    {"1g to CMYK", ie1g, Px().U8({0x00}).b, ieCMYK, Px().U8({255, 255, 255, 0}).b},
    {"8g to CMYK", ie8g, Px().U8({255}).b, ieCMYK, Px().U8({255, 255, 255, 255}).b},
    {"16g to Lab", ie16g, Px().U16({65535}).b, ieCIELab, Px().U8({254, 0, 0}).b},
    {"32f to CMYK", ie32f, Px().F(1.0f).b, ieCMYK, Px().U8({255, 255, 255, 255}).b},
    {"8p to Lab", ie8p, Px().U8({0}).b, ieCIELab, Px().U8({254, 0, 0}).b},
    {"CMYK to 8g", ieCMYK, Px().U8({128, 64, 255, 200}).b, ie8g, Px().U8({(100 * 21 + 50 * 71 + 200 * 8) / 100}).b},
    {"CMYK to 48", ieCMYK, Px().U8({255, 255, 255, 255}).b, ie48RGB, Px().U16({65535, 65535, 65535}).b},
    {"CMYK to Lab", ieCMYK, Px().U8({255, 255, 255, 255}).b, ieCIELab, Px().U8({254, 0, 0}).b},
    {"Lab to 8g", ieCIELab, Px().U8({255, 0, 0}).b, ie8g, Px().U8({255}).b},
    {"Lab to 16g", ieCIELab, Px().U8({255, 0, 0}).b, ie16g, Px().U16({65535}).b},
    {"Lab to CMYK", ieCIELab, Px().U8({0, 0, 0}).b, ieCMYK, Px().U8({255, 255, 255, 0}).b},
    {"48 to Lab", ie48RGB, Px().U16({65535, 65535, 65535}).b, ieCIELab, Px().U8({254, 0, 0}).b},
    {"48 to CMYK", ie48RGB, Px().U16({0, 0, 0}).b, ieCMYK, Px().U8({255, 255, 255, 0}).b},
    {"32RGB to 8g", ie32RGB, Px().U8({50, 100, 200, 0}).b, ie8g, Px().U8({117}).b},
    {"32RGB to 16g", ie32RGB, Px().U8({255, 255, 255, 0}).b, ie16g, Px().U16({65535}).b},
    {"32RGB to 32f", ie32RGB, Px().U8({255, 255, 255, 0}).b, ie32f, Px().F(1.0f).b},
    {"32RGB to 48", ie32RGB, Px().U8({50, 100, 200, 0}).b, ie48RGB, Px().U16({51400, 25700, 12850}).b},
    {"32RGB to Lab", ie32RGB, Px().U8({255, 255, 255, 0}).b, ieCIELab, Px().U8({254, 0, 0}).b},
    {"32RGB to CMYK", ie32RGB, Px().U8({50, 100, 200, 0}).b, ieCMYK, Px().U8({255, 127, 63, 200}).b},
};

TEST_F(Conversion, OnePixelThroughEveryPair) {
  for (const PixelCase& c : kPixelCases) {
    SCOPED_TRACE(c.name);
    auto src = Make(1, 1, c.from);
    if (c.from == ie8p) {
      src->SetPalette(0, TRGB{255, 255, 255});
      src->SetPalette(1, kPaletteEntry);
    }
    PutRow(*src, 0, c.in);
    const std::vector<uint8_t> before = AllBytes(*src);
    auto dst = Make(1, 1, c.to);
    dst->CopyAndConvertFormat(src.get());
    EXPECT_EQ(GetRow(*dst, 0, c.out.size()), c.out);
    // The source is only read, even on the pairs that go through ie24RGB.
    EXPECT_EQ(src->PixelFormat(), c.from);
    EXPECT_EQ(AllBytes(*src), before);
  }
}

TEST_F(Conversion, PaletteDestinationsGetTheirPalette) {
  // A grey source gives the grey ramp; ie1g writes black and white and keeps the rest.
  auto gray = Make(2, 1, ie8g);
  PutRow(*gray, 0, {7, 250});
  auto dst = Make(2, 1, ie8p);
  dst->CopyAndConvertFormat(gray.get());
  for (int i : {0, 7, 128, 255}) EXPECT_EQ(dst->GetPalette(i), (TRGB{uint8_t(i), uint8_t(i), uint8_t(i)}));

  auto bw = Make(2, 1, ie1g);
  PutRow(*bw, 0, {0x40});
  auto indexed = Make(2, 1, ie8p);
  indexed->SetPalette(5, TRGB{1, 2, 3});
  indexed->CopyAndConvertFormat(bw.get());
  EXPECT_EQ(GetRow(*indexed, 0, 2), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(indexed->GetPalette(0), (TRGB{0, 0, 0}));
  EXPECT_EQ(indexed->GetPalette(1), (TRGB{255, 255, 255}));
  EXPECT_EQ(indexed->GetPalette(5), (TRGB{1, 2, 3}));
}

TEST_F(Conversion, WholeRowsOfEveryDirectPair) {
  // Wide rows cross the converters' internal chunks and the 1-bit byte edges.
  const int32_t w = 2061;
  const TIEPixelFormat formats[] = {ie1g, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ie48RGB, ieCIELab, ie32RGB};
  for (TIEPixelFormat from : formats) {
    auto src = Make(w, 2, from);
    FillRandom(*src, 7 + from);
    if (from == ie32f) {
      // Samples in range.
      for (int32_t y = 0; y < 2; ++y) {
        Px row;
        for (int32_t x = 0; x < w; ++x) row.F(float((x * 37 + y) % 1000) / 999.0f);
        PutRow(*src, y, row.b);
      }
    }
    for (TIEPixelFormat to : formats) {
      if (to == from || to == ie1g) continue;
      SCOPED_TRACE(testing::Message() << int(from) << " to " << int(to));
      auto dst = Make(w, 2, to);
      dst->CopyAndConvertFormat(src.get());
      // Pixel by pixel through a 1-pixel image must give the same result.
      for (int32_t x : {0, 1, 7, 8, 1023, 1024, 1025, w - 1}) {
        auto one = Make(1, 1, from);
        const int bits = src->BitCount();
        const auto row = GetRow(*src, 1, PixelBytes(*src));
        if (bits == 1) {
          PutRow(*one, 0, {uint8_t(Bit(row, x) << 7)});
        } else {
          const size_t n = size_t(bits / 8);
          PutRow(*one, 0, std::vector<uint8_t>(row.begin() + x * n, row.begin() + (x + 1) * n));
        }
        auto oneDst = Make(1, 1, to);
        oneDst->CopyAndConvertFormat(one.get());
        const size_t n = size_t(dst->BitCount() / 8);
        const auto got = GetRow(*dst, 1, PixelBytes(*dst));
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + x * n, got.begin() + (x + 1) * n), GetRow(*oneDst, 0, n))
            << "x " << x;
      }
    }
  }
}

TEST_F(Conversion, GreyOfEveryRowLengthAndWeight) {
  // Rows of every length up to a few vector steps, each tail included, with
  // weights of every kind: the wide kernels must give the plain sums.
  auto* s = IEGetGlobalSettings();
  const int32_t weights[][3] = {{21, 71, 8}, {30, 59, 11}, {127, 64, 64}, {128, 0, 0},
                                {0, 0, 257}, {300, 1, 1},  {-5, 50, 50}};
  std::mt19937 gen(37);
  for (const auto& w : weights) {
    s->SetRedToGrayCoef(w[0]);
    s->SetGreenToGrayCoef(w[1]);
    s->SetBlueToGrayCoef(w[2]);
    for (TIEPixelFormat f : {ie24RGB, ie32RGB}) {
      const int step = f == ie24RGB ? 3 : 4;
      for (int32_t n = 1; n <= 140; ++n) {
        auto src = Make(n, 1, f);
        std::vector<uint8_t> row(size_t(n) * step);
        for (auto& v : row) v = uint8_t(gen());
        PutRow(*src, 0, row);
        auto dst = Make(n, 1, ie8g);
        dst->CopyAndConvertFormat(src.get());
        const auto got = GetRow(*dst, 0, size_t(n));
        for (int32_t x = 0; x < n; ++x) {
          const int64_t sum = int64_t(row[size_t(step * x + 2)]) * w[0] + int64_t(row[size_t(step * x + 1)]) * w[1] +
                              int64_t(row[size_t(step * x)]) * w[2];
          ASSERT_EQ(got[size_t(x)], uint8_t(uint64_t(sum / 100)))
              << w[0] << "," << w[1] << "," << w[2] << " n " << n << " x " << x;
        }
      }
    }
  }
}

// ---- The frame ----------------------------------------------------------------------

TEST_F(Conversion, DifferentSizesLeaveTheDestinationUntouched) {
  auto src = Make(200, 100, ie24RGB);
  FillRandom(*src, 1);
  auto dst = Make(200, 101, ie8g);
  FillRandom(*dst, 2);
  const auto before = AllBytes(*dst);
  dst->SetModified(false);
  dst->CopyAndConvertFormat(src.get());
  EXPECT_EQ(AllBytes(*dst), before);
  EXPECT_FALSE(dst->Modified());
}

TEST_F(Conversion, EqualFormatsCopyTheRows) {
  for (TIEPixelFormat f : {ie1g, ie8p, ie16g, ie24RGB, ie48RGB}) {
    auto src = Make(13, 3, f);
    FillRandom(*src, 3);
    if (f == ie8p) src->SetPalette(9, TRGB{9, 8, 7});
    auto dst = Make(13, 3, f);
    dst->CopyAndConvertFormat(src.get());
    EXPECT_EQ(AllBytes(*dst), AllBytes(*src)) << int(f);
    if (f == ie8p) {
      EXPECT_EQ(dst->GetPalette(9), (TRGB{9, 8, 7}));
    }
  }
}

TEST_F(Conversion, AlphaChannelIsCopied) {
  auto src = Make(3, 2, ie24RGB);
  FillRandom(*src, 4);
  TIEBitmap* alpha = src->AlphaChannel();
  PutRow(*alpha, 0, {0, 128, 255});
  PutRow(*alpha, 1, {1, 2, 3});
  auto dst = Make(3, 2, ie8g);
  dst->CopyAndConvertFormat(src.get());
  ASSERT_TRUE(dst->HasAlphaChannel(false));
  EXPECT_EQ(GetRow(*dst->AlphaChannelOpt(), 0, 3), (std::vector<uint8_t>{0, 128, 255}));
  EXPECT_EQ(GetRow(*dst->AlphaChannelOpt(), 1, 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_NE(dst->AlphaChannelOpt(), alpha);
}

TEST_F(Conversion, AlphaInTheFourthBytes) {
  // Copied: the fourth bytes are not an alpha channel, so none arrives.
  auto src = Make(2, 1, ie32RGB);
  PutRow(*src, 0, {10, 20, 30, 40, 50, 60, 70, 255});
  src->SetAlphaLocation(iaRGBA);
  auto dst = Make(2, 1, ie24RGB);
  dst->CopyAndConvertFormat(src.get());
  EXPECT_FALSE(dst->HasAlphaChannel(false));
  EXPECT_EQ(GetRow(*dst, 0, 6), (std::vector<uint8_t>{10, 20, 30, 50, 60, 70}));
  // Converted in place: the fourth bytes move into the channel first.
  src->SetPixelFormat(ie24RGB);
  ASSERT_TRUE(src->HasAlphaChannel(false));
  EXPECT_EQ(GetRow(*src->AlphaChannelOpt(), 0, 2), (std::vector<uint8_t>{40, 255}));
  EXPECT_EQ(GetRow(*src, 0, 6), (std::vector<uint8_t>{10, 20, 30, 50, 60, 70}));
}

TEST_F(Conversion, GreyWeightsComeFromTheSettings) {
  auto* s = IEGetGlobalSettings();
  struct Case {
    int32_t r, g, b;
    uint8_t gray;
  } cases[] = {
      {30, 59, 11, 124},  // (200*30 + 100*59 + 50*11) div 100 = 124
      {100, 0, 0, 200},
      {-100, 0, 0, uint8_t(-200)},                    // low byte of -200
      {1000000000, 0, 0, uint8_t(200 * 10000000LL)},  // no overflow: 64-bit sum
      {200, 200, 200, uint8_t(350 * 200 / 100)},      // above 255: the low byte
  };
  for (const Case& c : cases) {
    s->SetRedToGrayCoef(c.r);
    s->SetGreenToGrayCoef(c.g);
    s->SetBlueToGrayCoef(c.b);
    auto src = Make(1, 1, ie24RGB);
    PutRow(*src, 0, {50, 100, 200});
    auto gray = Make(1, 1, ie8g);
    gray->CopyAndConvertFormat(src.get());
    EXPECT_EQ(GetRow(*gray, 0, 1)[0], c.gray) << c.r << "," << c.g << "," << c.b;
    // 16-bit and float greys keep their fixed weights.
    auto gray16 = Make(1, 1, ie16g);
    gray16->CopyAndConvertFormat(src.get());
    EXPECT_EQ(GetRow(*gray16, 0, 2), Px().U16({30184}).b);
  }
}

TEST_F(Conversion, FloatExceptionsAreMaskedAndRestored) {
  auto src = Make(4, 1, ie32f);
  PutRow(*src, 0,
         Px().F(std::numeric_limits<float>::quiet_NaN())
             .F(std::numeric_limits<float>::infinity())
             .F(-std::numeric_limits<float>::infinity())
             .F(1e30f)
             .b);
  std::vector<std::unique_ptr<TIEBitmap>> dests;
  for (TIEPixelFormat to : {ie8g, ie16g, ie24RGB, ie48RGB, ie32RGB, ieCIELab, ie1g}) dests.push_back(Make(4, 1, to));
  const int traps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(traps);
  // With the traps on, an unmasked NaN compare or overflow would stop the process here.
  for (auto& dst : dests) dst->CopyAndConvertFormat(src.get());
  const int after = fegetexcept();
  fedisableexcept(traps);
  EXPECT_EQ(after, traps);
  auto dst = Make(4, 1, ie8g);
  dst->CopyAndConvertFormat(src.get());
  EXPECT_EQ(GetRow(*dst, 0, 4), (std::vector<uint8_t>{0, 255, 0, 255}));
}

// ---- The grey window ----------------------------------------------------------------

struct WindowCase {
  uint8_t v, expected;
};
const WindowCase kWindow50To200[] = {{50, 0}, {200, 255}, {125, 128}, {0, 0}, {255, 255}, {51, 2}, {199, 253}};

std::vector<uint8_t> WindowInput() {
  std::vector<uint8_t> in;
  for (const auto& c : kWindow50To200) in.push_back(c.v);
  return in;
}

std::vector<uint8_t> WindowExpected() {
  std::vector<uint8_t> out;
  for (const auto& c : kWindow50To200) out.insert(out.end(), {c.expected, c.expected, c.expected});
  return out;
}

TEST_F(Conversion, DestinationWindowAppliesAndIsCleared) {
  const int32_t w = int32_t(std::size(kWindow50To200));
  auto src = Make(w, 1, ie8g);
  PutRow(*src, 0, WindowInput());
  auto dst = Make(w, 1, ie24RGB);
  dst->SetBlackValue(50);
  dst->SetWhiteValue(200);
  dst->CopyAndConvertFormat(src.get());
  EXPECT_EQ(GetRow(*dst, 0, size_t(w) * 3), WindowExpected());
  EXPECT_EQ(dst->BlackValue(), 0);
  EXPECT_EQ(dst->WhiteValue(), 0);
}

TEST_F(Conversion, SourceWindowInWholeLevels) {
  const int32_t w = int32_t(std::size(kWindow50To200));
  auto src = Make(w, 1, ie8g);
  PutRow(*src, 0, WindowInput());
  src->SetBlackValue(50.9);
  src->SetWhiteValue(200.7);
  auto dst = Make(w, 1, ie24RGB);
  dst->CopyAndConvertFormat(src.get());
  EXPECT_EQ(GetRow(*dst, 0, size_t(w) * 3), WindowExpected());
  EXPECT_EQ(src->BlackValue(), 50.9);
}

TEST_F(Conversion, SixteenBitWindow) {
  auto src = Make(3, 1, ie16g);
  PutRow(*src, 0, Px().U16({0, 65535, 32768}).b);
  auto dst = Make(3, 1, ie24RGB);
  dst->SetBlackValue(0);
  dst->SetWhiteValue(65535);
  dst->CopyAndConvertFormat(src.get());
  EXPECT_EQ(GetRow(*dst, 0, 9), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 128, 128, 128}));
}

TEST_F(Conversion, InPlaceConversionAppliesTheImagesOwnWindow) {
  const int32_t w = int32_t(std::size(kWindow50To200));
  auto img = Make(w, 1, ie8g);
  PutRow(*img, 0, WindowInput());
  img->SetBlackValue(50);
  img->SetWhiteValue(200);
  img->SetPixelFormat(ie24RGB);
  EXPECT_EQ(GetRow(*img, 0, size_t(w) * 3), WindowExpected());
  EXPECT_EQ(img->BlackValue(), 0);
  EXPECT_EQ(img->WhiteValue(), 0);
}

TEST_F(Conversion, WindowedGreyThroughRGB) {
  // The route through ie24RGB shows the source as its window makes it.
  auto src = Make(1, 1, ie8g);
  PutRow(*src, 0, {125});
  src->SetBlackValue(50);
  src->SetWhiteValue(200);
  auto dst = Make(1, 1, ieCIELab);
  dst->CopyAndConvertFormat(src.get());
  const TCIELab lab = IEPixelRGBToLab(TRGB{128, 128, 128});
  EXPECT_EQ(GetRow(*dst, 0, 3), (std::vector<uint8_t>{lab.l, uint8_t(lab.a), uint8_t(lab.b)}));
}

// ---- 1-bit destinations --------------------------------------------------------------

std::unique_ptr<TIEBitmap> Uniform24(int32_t w, int32_t h, uint8_t v) {
  auto b = Make(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y) PutRow(*b, y, std::vector<uint8_t>(size_t(w) * 3, v));
  return b;
}

std::unique_ptr<TIEBitmap> To1Bit(TIEBitmap* src, TIEDitherMethod method, uint8_t prefill = 0xA5) {
  auto dst = Make(src->Width(), src->Height(), ie1g);
  for (int32_t y = 0; y < dst->Height(); ++y) PutRow(*dst, y, std::vector<uint8_t>(size_t(dst->RowLen()), prefill));
  dst->SetDefaultDitherMethod(method);
  dst->CopyAndConvertFormat(src);
  return dst;
}

int CountWhite(TIEBitmap& b) {
  int n = 0;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const auto row = GetRow(b, y, PixelBytes(b));
    for (int32_t x = 0; x < b.Width(); ++x) n += int(Bit(row, x));
  }
  return n;
}

TEST_F(Conversion, OrderedDitherPatterns) {
  struct Case {
    uint8_t level;
    int whitePerTile;  // of 64
  } cases[] = {{255, 63}, {0, 0}, {128, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.level));
    auto src = Uniform24(16, 16, c.level);
    auto dst = To1Bit(src.get(), ieOrdered);
    EXPECT_EQ(CountWhite(*dst), 4 * c.whitePerTile);
    for (int32_t y = 0; y < 16; ++y) {
      const auto row = GetRow(*dst, y, 2);
      for (int32_t x = 0; x < 16; ++x)
        EXPECT_EQ(Bit(row, x), uint32_t((c.level >> 2) > kIEOrderedDitherMatrix[x & 7][y & 7])) << x << "," << y;
    }
  }
  // White: the one black pixel of each tile sits at column 7, row 0.
  auto dst = To1Bit(Uniform24(16, 16, 255).get(), ieOrdered);
  EXPECT_EQ(Bit(GetRow(*dst, 0, 2), 7), 0u);
  EXPECT_EQ(Bit(GetRow(*dst, 8, 2), 15), 0u);
}

TEST_F(Conversion, OrderedDitherKeepsTheBitsPastTheRow) {
  auto dst = To1Bit(Uniform24(13, 1, 0).get(), ieOrdered, 0xFF);
  EXPECT_EQ(GetRow(*dst, 0, 2), (std::vector<uint8_t>{0x00, 0x07}));
}

TEST_F(Conversion, ThresholdAtTheMeanColour) {
  // Half 40, half 200: the mean grey is 120.
  auto src = Make(8, 2, ie24RGB);
  PutRow(*src, 0, std::vector<uint8_t>(24, 40));
  PutRow(*src, 1, std::vector<uint8_t>(24, 200));
  auto dst = To1Bit(src.get(), ieThreshold);
  EXPECT_EQ(GetRow(*dst, 0, 1)[0], 0x00);
  EXPECT_EQ(GetRow(*dst, 1, 1)[0], 0xFF);
  // Uniform images keep their colour: black is not pushed to white by a
  // threshold of 0.
  EXPECT_EQ(CountWhite(*To1Bit(Uniform24(9, 3, 0).get(), ieThreshold)), 0);
  EXPECT_EQ(CountWhite(*To1Bit(Uniform24(9, 3, 255).get(), ieThreshold)), 27);
}

TEST_F(Conversion, ThresholdOfEverySourceFormat) {
  // A dark row and a white row in each format, through that format's grey.
  const TIEPixelFormat formats[] = {ie8p, ie8g, ie16g, ie32f, ieCMYK, ie48RGB, ieCIELab, ie32RGB};
  for (TIEPixelFormat f : formats) {
    SCOPED_TRACE(int(f));
    auto src = Make(8, 2, f);
    if (f == ie8p) {
      src->SetPalette(0, TRGB{30, 30, 30});
      src->SetPalette(1, TRGB{255, 255, 255});
      PutRow(*src, 0, std::vector<uint8_t>(8, 0));
      PutRow(*src, 1, std::vector<uint8_t>(8, 1));
    } else {
      for (int32_t y = 0; y < 2; ++y) {
        auto one = Make(1, 1, f);
        one->CopyAndConvertFormat(Uniform24(1, 1, y == 0 ? 30 : 255).get());
        const auto px = GetRow(*one, 0, PixelBytes(*one));
        std::vector<uint8_t> row;
        for (int i = 0; i < 8; ++i) row.insert(row.end(), px.begin(), px.end());
        PutRow(*src, y, row);
      }
    }
    const auto before = AllBytes(*src);
    auto dst = To1Bit(src.get(), ieThreshold);
    EXPECT_EQ(GetRow(*dst, 0, 1)[0], 0x00);
    EXPECT_EQ(GetRow(*dst, 1, 1)[0], 0xFF);
    EXPECT_EQ(src->PixelFormat(), f) << "the source stays as it was";
    EXPECT_EQ(AllBytes(*src), before);
  }
}

TEST_F(Conversion, ThresholdRoutine) {
  auto src = Make(256, 1, ie8g);
  std::vector<uint8_t> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = uint8_t(i);
  PutRow(*src, 0, ramp);
  struct Case {
    int32_t threshold, used;
  } cases[] = {{100, 100}, {-1, 127}, {0, 0}, {256, 256}};
  for (const Case& c : cases) {
    auto dst = Make(256, 1, ie1g);
    TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
    EXPECT_EQ(IEThresholdTo1Bit(src.get(), dst.get(), c.threshold, progress), c.used);
    const auto row = GetRow(*dst, 0, 32);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(Bit(row, x), uint32_t(x >= c.used)) << c.threshold << " at " << x;
  }
  // Maximum entropy splits two clusters between them.
  auto two = Make(8, 1, ie8g);
  PutRow(*two, 0, {10, 12, 10, 12, 220, 222, 220, 222});
  auto dst = Make(8, 1, ie1g);
  TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
  const int32_t t = IEThresholdTo1Bit(two.get(), dst.get(), -2, progress);
  EXPECT_GT(t, 12);
  EXPECT_LE(t, 220);
  EXPECT_EQ(GetRow(*dst, 0, 1)[0], 0x0F);
  // Wrong destinations are refused.
  auto gray = Make(8, 1, ie8g);
  EXPECT_EQ(IEThresholdTo1Bit(two.get(), gray.get(), 100, progress), -1);
}

TEST_F(Conversion, ErrorDiffusionWritesAFinishedImage) {
  EXPECT_EQ(CountWhite(*To1Bit(Uniform24(32, 32, 255).get(), ieDithering)), 32 * 32);
  EXPECT_EQ(CountWhite(*To1Bit(Uniform24(32, 32, 0).get(), ieDithering)), 0);
  const int half = CountWhite(*To1Bit(Uniform24(32, 32, 128).get(), ieDithering));
  EXPECT_NEAR(half, 512, 16);
  // A quarter grey gives about a quarter white, spread over the image: every
  // band of four rows holds between an eighth and three eighths white.
  auto quarter = To1Bit(Uniform24(32, 32, 64).get(), ieDithering);
  EXPECT_NEAR(CountWhite(*quarter), 256, 16);
  for (int32_t band = 0; band < 32; band += 4) {
    int n = 0;
    for (int32_t y = band; y < band + 4; ++y) {
      const auto row = GetRow(*quarter, y, 4);
      for (int x = 0; x < 32; ++x) n += int(Bit(row, x));
    }
    EXPECT_GE(n, 16) << "rows " << band;
    EXPECT_LE(n, 48) << "rows " << band;
  }
}

// ---- Palette destinations -----------------------------------------------------------

TEST_F(Conversion, FewColoursKeepTheirOwnPalette) {
  const TRGB colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {10, 20, 30}, {200, 100, 0}};
  auto src = Make(10, 3, ie24RGB);
  for (int32_t y = 0; y < 3; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 10; ++x) {
      const TRGB& c = colours[(x + y) % 5];
      row.insert(row.end(), {c.b, c.g, c.r});
    }
    PutRow(*src, y, row);
  }
  auto dst = Make(10, 3, ie8p);
  dst->SetPaletteUsed(16);
  dst->CopyAndConvertFormat(src.get());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dst->GetPalette(i), colours[i]) << i;
  // Back to 24 bits: every pixel as it was.
  auto back = Make(10, 3, ie24RGB);
  back->CopyAndConvertFormat(dst.get());
  EXPECT_EQ(AllBytes(*back), AllBytes(*src));
}

TEST_F(Conversion, ManyColoursAreReducedToPaletteUsed) {
  auto src = Make(64, 64, ie24RGB);
  for (int32_t y = 0; y < 64; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 64; ++x) row.insert(row.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2)});
    PutRow(*src, y, row);
  }
  auto dst = Make(64, 64, ie8p);
  dst->SetPaletteUsed(16);
  dst->CopyAndConvertFormat(src.get());
  EXPECT_EQ(dst->PaletteUsed(), 16);
  std::set<uint8_t> used;
  double error = 0;
  for (int32_t y = 0; y < 64; ++y) {
    const auto idx = GetRow(*dst, y, 64);
    const auto rgb = GetRow(*src, y, 64 * 3);
    for (int x = 0; x < 64; ++x) {
      used.insert(idx[size_t(x)]);
      const TRGB p = dst->GetPalette(idx[size_t(x)]);
      error += std::abs(p.b - rgb[3 * size_t(x)]) + std::abs(p.g - rgb[3 * size_t(x) + 1]) +
               std::abs(p.r - rgb[3 * size_t(x) + 2]);
    }
  }
  EXPECT_LE(used.size(), 16u);
  EXPECT_GE(used.size(), 8u);
  for (uint8_t i : used) {
    ASSERT_LT(i, 16);
    const TRGB p = dst->GetPalette(i);
    // The box split's colours are cell means in steps of 8.
    EXPECT_EQ(p.r % 8, 0);
    EXPECT_EQ(p.g % 8, 0);
    EXPECT_EQ(p.b % 8, 0);
  }
  // Sixteen colours of a smooth 3-D gradient: a modest mean error per channel.
  EXPECT_LT(error / (64.0 * 64 * 3), 24.0);
  // Places the quantiser left are black.
  EXPECT_EQ(dst->GetPalette(200), (TRGB{0, 0, 0}));
}

TEST(PaletteQuantizer, GreyImageGetsAnEvenRamp) {
  auto src = Make(256, 1, ie24RGB);
  std::vector<uint8_t> row;
  for (int i = 0; i < 256; ++i) row.insert(row.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  PutRow(*src, 0, row);
  std::vector<TRGB> map(256, TRGB{1, 1, 1});
  TIEMedianCutQuantizer q(src.get(), map.data(), 16, false);
  EXPECT_TRUE(q.GrayScale());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(map[size_t(i)], (TRGB{uint8_t(17 * i), uint8_t(17 * i), uint8_t(17 * i)}));
  EXPECT_EQ(map[16], (TRGB{1, 1, 1}));
  EXPECT_EQ(q.GetRGBIndex(TRGB{0, 0, 0}), 0);
  EXPECT_EQ(q.GetRGBIndex(TRGB{255, 255, 255}), 15);
  EXPECT_EQ(q.GetRGBIndex(TRGB{0, 0, 100}), 6);  // Trunc(100 x 16 / 256), red only
}

TEST(PaletteQuantizer, BoxSplitSeparatesClusters) {
  // Two clouds of colour around dark red and light blue.
  auto src = Make(40, 40, ie24RGB);
  std::mt19937 gen(5);
  for (int32_t y = 0; y < 40; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 40; ++x) {
      const int j = int(gen() % 16);
      if (x < 20)
        row.insert(row.end(), {uint8_t(10 + j), uint8_t(10 + j), uint8_t(150 + j)});
      else
        row.insert(row.end(), {uint8_t(220 + j), uint8_t(180 + j), uint8_t(60 + j)});
    }
    PutRow(*src, y, row);
  }
  std::vector<TRGB> map(256);
  TIEMedianCutQuantizer q(src.get(), map.data(), 2, false);
  EXPECT_FALSE(q.GrayScale());
  EXPECT_EQ(q.FoundColors(), 2);
  const int red = q.GetRGBIndex(TRGB{15, 15, 155});
  const int blue = q.GetRGBIndex(TRGB{225, 185, 65});
  EXPECT_NE(red, blue);
  EXPECT_NEAR(map[size_t(red)].r, 157, 8);
  EXPECT_NEAR(map[size_t(blue)].b, 227, 8);
}

// ---- Round trips ----------------------------------------------------------------------

struct RoundTrip {
  TIEPixelFormat a, b;
};

class LosslessRoundTrip : public Conversion, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(LosslessRoundTrip, ComesBackAsItWas) {
  const RoundTrip p = GetParam();
  auto src = Make(37, 5, p.a);
  FillRandom(*src, 11);
  if (p.a == ie32RGB) {
    // Opaque pixels: the way back writes alpha 255.
    for (int32_t y = 0; y < 5; ++y) {
      auto row = GetRow(*src, y, 37 * 4);
      for (int x = 0; x < 37; ++x) row[size_t(4 * x + 3)] = 255;
      PutRow(*src, y, row);
    }
  }
  if (p.a == ie1g) {
    // Both levels present, so the threshold falls between them.
    PutRow(*src, 0, {0xF0, 0x0F, 0xAA, 0x55, 0x00});
  }
  auto mid = Make(37, 5, p.b);
  mid->CopyAndConvertFormat(src.get());
  auto back = Make(37, 5, p.a);
  back->CopyAndConvertFormat(mid.get());
  EXPECT_EQ(AllBytes(*back), AllBytes(*src));
}

INSTANTIATE_TEST_SUITE_P(FormatPairs, LosslessRoundTrip,
                         ::testing::Values(RoundTrip{ie8g, ie16g}, RoundTrip{ie8g, ie24RGB}, RoundTrip{ie8g, ie32f},
                                           RoundTrip{ie8g, ie48RGB}, RoundTrip{ie8g, ie32RGB}, RoundTrip{ie8g, ie8p},
                                           RoundTrip{ie16g, ie48RGB}, RoundTrip{ie24RGB, ie48RGB},
                                           RoundTrip{ie24RGB, ie32RGB}, RoundTrip{ie32RGB, ie24RGB},
                                           RoundTrip{ie1g, ie8g}, RoundTrip{ie1g, ie24RGB}, RoundTrip{ie1g, ie8p},
                                           RoundTrip{ie1g, ie32f}));

TEST_F(Conversion, LabRoundTripIsClose) {
  // Greys come back within a level (one step of the L byte is 100/255 of
  // L*); colours on average within about a level a channel, though near the
  // edge of the gamut a truncated a or b moves a small channel much more.
  auto grays = Make(256, 1, ie24RGB);
  std::vector<uint8_t> ramp;
  for (int v = 0; v < 256; ++v) ramp.insert(ramp.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
  PutRow(*grays, 0, ramp);
  auto colours = Make(256, 64, ie24RGB);
  FillRandom(*colours, 13);
  for (TIEBitmap* src : {grays.get(), colours.get()}) {
    auto lab = Make(src->Width(), src->Height(), ieCIELab);
    lab->CopyAndConvertFormat(src);
    auto back = Make(src->Width(), src->Height(), ie24RGB);
    back->CopyAndConvertFormat(lab.get());
    const auto a = AllBytes(*src), b = AllBytes(*back);
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
      sum += std::abs(int(a[i]) - int(b[i]));
    }
    if (src == grays.get()) {
      EXPECT_LE(worst, 1);
      EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 3), (std::vector<uint8_t>{0, 0, 0}));
      // White stores l = 254 (L* 100 x 2.55 falls just short of 255), which
      // comes back one step below white.
      EXPECT_EQ(std::vector<uint8_t>(b.end() - 3, b.end()), (std::vector<uint8_t>{254, 254, 254}));
    } else {
      EXPECT_LT(sum / double(a.size()), 2.0);
    }
  }
}

// ---- In place -------------------------------------------------------------------------

TEST_F(Conversion, InPlaceInMemoryAndFile) {
  for (bool inFile : {false, true}) {
    SCOPED_TRACE(inFile ? "file" : "memory");
    auto img = std::make_unique<TIEBitmap>();
    if (inFile) img->SetMinFileSize(0);
    ASSERT_TRUE(img->Allocate(41, 7, ie24RGB, -1, 255));
    ASSERT_EQ(img->Location(), inFile ? ieFile : ieMemory);
    FillRandom(*img, 17);
    const auto original = AllBytes(*img);
    img->SetPixelFormat(ie48RGB);
    EXPECT_EQ(img->PixelFormat(), ie48RGB);
    EXPECT_EQ(img->Location(), inFile ? ieFile : ieMemory);
    img->SetPixelFormat(ie32RGB);
    img->SetPixelFormat(ie24RGB);
    EXPECT_EQ(AllBytes(*img), original);
    img->SetPixelFormat(ie8g);
    auto expected = Make(41, 7, ie8g);
    auto copy = Make(41, 7, ie24RGB);
    for (int32_t y = 0; y < 7; ++y)
      PutRow(*copy, y, std::vector<uint8_t>(original.begin() + y * 123, original.begin() + (y + 1) * 123));
    expected->CopyAndConvertFormat(copy.get());
    EXPECT_EQ(AllBytes(*img), AllBytes(*expected));
  }
}

TEST_F(Conversion, InPlaceKeepsTheAlphaChannel) {
  auto img = Make(3, 1, ie24RGB);
  PutRow(*img->AlphaChannel(), 0, {9, 99, 199});
  img->SetPixelFormat(ieCMYK);
  ASSERT_TRUE(img->HasAlphaChannel(false));
  EXPECT_EQ(GetRow(*img->AlphaChannelOpt(), 0, 3), (std::vector<uint8_t>{9, 99, 199}));
}

TEST_F(Conversion, InPlaceThroughRGBTakesOneLevel) {
  // ieCMYK to ie8g, ie1g to ieCIELab: pairs without a rule of their own.
  auto cmyk = Make(1, 1, ieCMYK);
  PutRow(*cmyk, 0, {255, 255, 255, 255});
  cmyk->SetPixelFormat(ie8g);
  EXPECT_EQ(cmyk->PixelFormat(), ie8g);
  EXPECT_EQ(GetRow(*cmyk, 0, 1), (std::vector<uint8_t>{255}));
  auto bw = Make(9, 1, ie1g);
  PutRow(*bw, 0, {0x80, 0x00});
  bw->SetPixelFormat(ieCIELab);
  EXPECT_EQ(bw->PixelFormat(), ieCIELab);
  EXPECT_EQ(GetRow(*bw, 0, 6), (std::vector<uint8_t>{254, 0, 0, 0, 0, 0}));
}

TEST_F(Conversion, InPlaceWithoutRoomKeepsTheImage) {
  auto img = Make(100, 10, ie24RGB);
  FillRandom(*img, 31);
  const auto before = AllBytes(*img);
  auto* s = IEGetGlobalSettings();
  s->SetAutoLocateOnDisk(false);
  s->SetAutoFragmentBitmap(false);
  // Room for the 24-bit pixels, not for 48-bit ones.
  IESetImageBlockLimit(100 * 10 * 3 + 200);
  EXPECT_THROW(img->SetPixelFormat(ie48RGB), EIEException);
  EXPECT_EQ(img->PixelFormat(), ie24RGB);
  EXPECT_EQ(AllBytes(*img), before);
}

TEST_F(Conversion, EmptyImageOnlyRecordsTheFormat) {
  TIEBitmap img;
  img.SetPixelFormat(ie48RGB);
  EXPECT_EQ(img.PixelFormat(), ie48RGB);
  EXPECT_TRUE(img.IsEmpty());
}

// ---- A copy for a writer ----------------------------------------------------------

TEST(BitmapInFormat, ConvertsACopyAndLeavesTheCallersImageAlone) {
  auto src = Make(3, 2, ie24RGB);
  src->SetPixels_ie24RGB(1, 1, TRGB{10, 200, 30});
  std::unique_ptr<TIEBitmap> copy;
  EXPECT_EQ(IEBitmapInFormat(src.get(), ie24RGB, copy), src.get());
  EXPECT_EQ(copy, nullptr);
  TIEBitmap* grey = IEBitmapInFormat(src.get(), ie8g, copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(grey, copy.get());
  EXPECT_EQ(grey->PixelFormat(), ie8g);
  EXPECT_EQ(grey->Width(), 3);
  EXPECT_EQ(grey->Height(), 2);
  EXPECT_EQ(src->PixelFormat(), ie24RGB);
  EXPECT_EQ(src->GetPixels_ie24RGB(1, 1).g, 200);
}

// ---- In place in a platform bitmap ----------------------------------------------------

std::unique_ptr<TIEBitmap> InPlatformBitmap(int32_t w, int32_t h, TIEPixelFormat f) {
  auto b = std::make_unique<TIEBitmap>();
  b->SetLocation(ieTBitmap);
  EXPECT_TRUE(b->Allocate(w, h, f, -1, 255));
  EXPECT_EQ(b->Location(), ieTBitmap);
  return b;
}

TEST_F(Conversion, PlatformBitmapWhiteToOrderedBlackAndWhite) {
  // Pixels above 250 in all three channels are white whatever the matrix says.
  auto img = InPlatformBitmap(16, 16, ie24RGB);
  for (int32_t y = 0; y < 16; ++y) PutRow(*img, y, std::vector<uint8_t>(48, 255));
  TBitmap* platform = img->VclBitmap();
  img->SetDefaultDitherMethod(ieOrdered);
  img->SetPixelFormat(ie1g);
  EXPECT_EQ(img->PixelFormat(), ie1g);
  EXPECT_EQ(img->Location(), ieTBitmap);
  EXPECT_EQ(img->VclBitmap(), platform);
  EXPECT_EQ(platform->PixelFormat(), pf1bit);
  EXPECT_EQ(CountWhite(*img), 256);
}

TEST_F(Conversion, PlatformBitmapTablePairs) {
  struct Case {
    TIEPixelFormat from;
    std::vector<uint8_t> in;
    TIEPixelFormat to;
    TPixelFormat platform;
    std::vector<uint8_t> out;
  } cases[] = {
      {ie24RGB, {50, 100, 200, 255, 255, 255}, ie8g, pf8bit, {117, 255}},
      {ie24RGB, {50, 100, 200, 0, 0, 0}, ie32RGB, pf32bit, {50, 100, 200, 255, 0, 0, 0, 255}},
      {ie32RGB, {50, 100, 200, 9, 0, 0, 0, 255}, ie24RGB, pf24bit, {50, 100, 200, 0, 0, 0}},
      {ie1g, {0x80}, ie24RGB, pf24bit, {255, 255, 255, 0, 0, 0}},
      {ie1g, {0x40}, ie8g, pf8bit, {0, 255}},  // white stays white, not index 1 of a grey table
      {ie8g, {7, 250}, ie24RGB, pf24bit, {7, 7, 7, 250, 250, 250}},
      {ie24RGB, {0, 0, 0, 255, 255, 255}, ie1g, pf1bit, {0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to));
    auto img = InPlatformBitmap(2, 1, c.from);
    PutRow(*img, 0, c.in);
    TBitmap* platform = img->VclBitmap();
    img->SetPixelFormat(c.to);
    EXPECT_EQ(img->PixelFormat(), c.to);
    EXPECT_EQ(img->Location(), ieTBitmap);
    EXPECT_EQ(img->VclBitmap(), platform);
    EXPECT_EQ(platform->PixelFormat(), c.platform);
    EXPECT_EQ(AllBytes(*img), c.out);
  }
}

TEST_F(Conversion, PlatformBitmapOtherPairsStayInStep) {
  // Pairs the platform bitmap holds but has no direct change for: the rows
  // still match the recorded format afterwards.
  struct Case {
    TIEPixelFormat from;
    std::vector<uint8_t> in;
    TIEPixelFormat to;
    std::vector<uint8_t> out;
  } cases[] = {
      {ie8g, {7, 250}, ie32RGB, {7, 7, 7, 255, 250, 250, 250, 255}},
      {ie32RGB, {50, 100, 200, 0, 255, 255, 255, 0}, ie8g, {117, 255}},
      {ie1g, {0x80}, ie32RGB, {255, 255, 255, 255, 0, 0, 0, 255}},
      {ie8g, {0, 255}, ie1g, {0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to));
    auto img = InPlatformBitmap(2, 1, c.from);
    PutRow(*img, 0, c.in);
    TBitmap* platform = img->VclBitmap();
    img->SetPixelFormat(c.to);
    EXPECT_EQ(img->PixelFormat(), c.to);
    EXPECT_EQ(img->Location(), ieTBitmap);
    EXPECT_EQ(img->VclBitmap(), platform);
    EXPECT_EQ(img->RowLen(), platform->BytesPerScanline());
    EXPECT_EQ(AllBytes(*img), c.out);
  }
}

TEST_F(Conversion, PlatformBitmapLeavesForFormatsItCannotHold) {
  for (TIEPixelFormat to : {ieCMYK, ie48RGB, ieCIELab, ie32f, ie16g}) {
    SCOPED_TRACE(int(to));
    auto img = InPlatformBitmap(2, 1, ie24RGB);
    PutRow(*img, 0, {255, 255, 255, 0, 0, 0});
    img->SetPixelFormat(to);
    EXPECT_EQ(img->PixelFormat(), to);
    EXPECT_NE(img->Location(), ieTBitmap);
    auto back = Make(2, 1, ie24RGB);
    back->CopyAndConvertFormat(img.get());
    // Through Lab white comes back one step below (it stores l = 254).
    const uint8_t white = to == ieCIELab ? 254 : 255;
    EXPECT_EQ(GetRow(*back, 0, 6), (std::vector<uint8_t>{white, white, white, 0, 0, 0}));
  }
}

TEST_F(Conversion, PlatformBitmapToBlackAndWhiteByEveryMethod) {
  for (TIEDitherMethod m : {ieOrdered, ieThreshold, ieDithering}) {
    auto img = InPlatformBitmap(8, 2, ie24RGB);
    PutRow(*img, 0, std::vector<uint8_t>(24, 0));
    PutRow(*img, 1, std::vector<uint8_t>(24, 255));
    img->SetDefaultDitherMethod(m);
    img->SetPixelFormat(ie1g);
    EXPECT_EQ(GetRow(*img, 0, 1)[0], 0x00) << int(m);
    EXPECT_EQ(GetRow(*img, 1, 1)[0], 0xFF) << int(m);
  }
}

TEST(PlatformBitmapCopies, GreyAndTwentyFourBit) {
  TBitmap colour;
  colour.SetPixelFormat(pf24bit);
  colour.SetSize(2, 1);
  auto* p = static_cast<uint8_t*>(colour.ScanLine(0));
  const uint8_t px[6] = {50, 100, 200, 255, 255, 255};
  std::memcpy(p, px, 6);
  TBitmap gray;
  IECopyTBitmapTo8BitGray(&colour, &gray);
  ASSERT_EQ(gray.PixelFormat(), pf8bit);
  ASSERT_EQ(gray.Width(), 2);
  const auto* g = static_cast<const uint8_t*>(gray.ScanLine(0));
  EXPECT_EQ(g[0], (200 * IEGetGlobalSettings()->RedToGrayCoef() + 100 * IEGetGlobalSettings()->GreenToGrayCoef() +
                   50 * IEGetGlobalSettings()->BlueToGrayCoef()) /
                      100);
  EXPECT_EQ(g[1], 255);
  TRGBQuad table[256];
  ASSERT_EQ(gray.GetDIBColorTable(0, 256, table), 256);
  EXPECT_EQ(table[77], (TRGBQuad{77, 77, 77, 0}));

  TBitmap mono;
  mono.SetPixelFormat(pf1bit);
  mono.SetSize(10, 1);
  static_cast<uint8_t*>(mono.ScanLine(0))[0] = 0xA0;
  TBitmap wide;
  TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
  IECopyTBitmapTo24Bit(&mono, &wide, progress);
  ASSERT_EQ(wide.PixelFormat(), pf24bit);
  const auto* w = static_cast<const uint8_t*>(wide.ScanLine(0));
  EXPECT_EQ(std::vector<uint8_t>(w, w + 9), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 255, 255, 255}));
}

// ---- Qt as an independent reference ----------------------------------------------------

// The same pixels as a Qt image of 8-bit r, g, b.
QImage AsQtRGB888(TIEBitmap& b) {
  QImage q(b.Width(), b.Height(), QImage::Format_RGB888);
  for (int32_t y = 0; y < b.Height(); ++y) {
    const auto row = GetRow(b, y, size_t(b.Width()) * 3);
    uchar* d = q.scanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x) {
      d[3 * x] = row[3 * size_t(x) + 2];
      d[3 * x + 1] = row[3 * size_t(x) + 1];
      d[3 * x + 2] = row[3 * size_t(x)];
    }
  }
  return q;
}

TEST_F(Conversion, AgreesWithQtOn24And32Bit) {
  auto src = Make(61, 9, ie24RGB);
  FillRandom(*src, 19);
  auto ours = Make(61, 9, ie32RGB);
  ours->CopyAndConvertFormat(src.get());
  const QImage qt32 = AsQtRGB888(*src).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < 9; ++y) {
    const auto row = GetRow(*ours, y, 61 * 4);
    ASSERT_EQ(std::memcmp(row.data(), qt32.constScanLine(y), row.size()), 0) << "row " << y;
  }
  // And back: Qt's RGB888 holds r, g, b where ours holds b, g, r.
  auto back = Make(61, 9, ie24RGB);
  back->CopyAndConvertFormat(ours.get());
  const QImage qt24 = qt32.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < 9; ++y) {
    const auto row = GetRow(*back, y, 61 * 3);
    const uchar* q = qt24.constScanLine(y);
    for (int x = 0; x < 61; ++x)
      ASSERT_EQ((std::vector<uint8_t>{row[3 * size_t(x)], row[3 * size_t(x) + 1], row[3 * size_t(x) + 2]}),
                (std::vector<uint8_t>{q[3 * x + 2], q[3 * x + 1], q[3 * x]}))
          << x << "," << y;
  }
}

TEST_F(Conversion, AgreesWithQtOnGrey) {
  // Neutral greys are their own grey in both; with weights close to Qt's
  // (11, 16, 5)/32 coloured pixels agree within a level, which also pins
  // the channel order.
  auto* s = IEGetGlobalSettings();
  s->SetRedToGrayCoef(34);
  s->SetGreenToGrayCoef(50);
  s->SetBlueToGrayCoef(16);
  auto src = Make(97, 13, ie24RGB);
  FillRandom(*src, 23);
  for (int x = 0; x < 97; ++x) {
    auto row = GetRow(*src, 0, 97 * 3);
    row[3 * size_t(x)] = row[3 * size_t(x) + 1] = row[3 * size_t(x) + 2] = uint8_t(x * 2);
    PutRow(*src, 0, row);
  }
  auto ours = Make(97, 13, ie8g);
  ours->CopyAndConvertFormat(src.get());
  const QImage qt = AsQtRGB888(*src).convertToFormat(QImage::Format_Grayscale8);
  const auto neutral = GetRow(*ours, 0, 97);
  for (int x = 0; x < 97; ++x) EXPECT_EQ(neutral[size_t(x)], qt.constScanLine(0)[x]) << x;
  for (int y = 1; y < 13; ++y) {
    const auto row = GetRow(*ours, y, 97);
    for (int x = 0; x < 97; ++x) ASSERT_NEAR(row[size_t(x)], qt.constScanLine(y)[x], 1) << x << "," << y;
  }
}

TEST_F(Conversion, AgreesWithQtOnThresholdBlackAndWhite) {
  // Qt's threshold dither makes grey 128 and up white (its index 0 is white).
  auto src = Make(77, 7, ie24RGB);
  std::mt19937 gen(29);
  for (int32_t y = 0; y < 7; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 77; ++x) {
      const uint8_t v = uint8_t(gen());
      row.insert(row.end(), {v, v, v});
    }
    PutRow(*src, y, row);
  }
  auto ours = Make(77, 7, ie1g);
  TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
  IEThresholdTo1Bit(src.get(), ours.get(), 128, progress);
  const QImage qt = AsQtRGB888(*src).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  ASSERT_EQ(qt.color(0), 0xFFFFFFFFu);
  for (int y = 0; y < 7; ++y) {
    const auto row = GetRow(*ours, y, 10);
    for (int x = 0; x < 77; ++x)
      ASSERT_EQ(Bit(row, x), 1u - ((qt.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1u)) << x << "," << y;
  }
}

}  // namespace
