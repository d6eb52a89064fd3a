// TIFF pixel layouts: the row handlers' golden values, on hand-built
// one-strip pages.
#include "imaging/tiff/tests/tiff_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tifftest;

namespace {

struct PageSpec {
  uint32_t Width = 2, Height = 1;
  std::vector<uint32_t> Bits = {8};
  uint16_t Photometric = 1;
  std::vector<uint32_t> Extra;
  uint16_t SampleFormat = 1;
  std::string Software;
  std::vector<uint32_t> SubSampling;
  std::vector<uint32_t> ColorMap;
  bool BigEndian = false;
};

std::vector<uint8_t> Build(const PageSpec& s, const std::vector<uint8_t>& Strip) {
  TiffBuilder b(!s.BigEndian);
  const uint32_t at = b.AddData(Strip);
  b.Long(256, {s.Width});
  b.Long(257, {s.Height});
  b.Short(258, s.Bits);
  b.Short(262, {s.Photometric});
  b.Long(273, {at});
  b.Short(277, {uint32_t(s.Bits.size())});
  b.Long(279, {uint32_t(Strip.size())});
  if (!s.Extra.empty()) b.Short(338, s.Extra);
  if (s.SampleFormat != 1) b.Short(339, {s.SampleFormat});
  if (!s.Software.empty()) b.Ascii(305, s.Software);
  if (!s.SubSampling.empty()) b.Short(530, s.SubSampling);
  if (!s.ColorMap.empty()) b.Short(320, s.ColorMap);
  return b.Build();
}

TEST(TiffLayouts, RGBAWithUnassociatedAlphaAndWithout) {
  PageSpec s;
  s.Bits = {8, 8, 8, 8};
  s.Photometric = 2;
  s.Extra = {2};
  auto r = LoadBytes(Build(s, {10, 20, 30, 40, 50, 60, 70, 80}));
  ASSERT_FALSE(r->Aborted);
  ASSERT_NE(r->Mask, nullptr);
  EXPECT_EQ(r->RGB(1, 0), (std::array<int, 3>{50, 60, 70}));
  EXPECT_EQ(r->Alpha(0, 0), 40);
  EXPECT_EQ(r->Alpha(1, 0), 80);
  s.Extra = {0};
  auto u = LoadBytes(Build(s, {10, 20, 30, 40, 50, 60, 70, 80}));
  ASSERT_NE(u->Mask, nullptr);
  EXPECT_EQ(u->Alpha(0, 0), 255);
  EXPECT_EQ(u->Alpha(1, 0), 255);
}

TEST(TiffLayouts, AssociatedAlphaIsDividedOut) {
  PageSpec s;
  s.Bits = {8, 8, 8, 8, 8};
  s.Photometric = 2;
  s.Extra = {1, 0};
  auto r = LoadBytes(Build(s, {100, 50, 25, 128, 9, 0, 0, 0, 0, 9}));
  ASSERT_FALSE(r->Aborted);
  ASSERT_NE(r->Mask, nullptr);
  EXPECT_EQ(r->RGB(0, 0), (std::array<int, 3>{199, 99, 49}));
  EXPECT_EQ(r->Alpha(0, 0), 128);
  EXPECT_EQ(r->RGB(1, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(r->Alpha(1, 0), 0);
}

// Words of a 16-bit page in the page's byte order.
std::vector<uint8_t> Words(const std::vector<uint16_t>& v, bool BigEndian) {
  std::vector<uint8_t> out;
  for (uint16_t w : v) {
    out.push_back(uint8_t(BigEndian ? w >> 8 : w));
    out.push_back(uint8_t(BigEndian ? w : w >> 8));
  }
  return out;
}

TEST(TiffLayouts, AlphaOfFourSamplePagesIsKept) {
  struct Case {
    const char* Name;
    uint32_t Bits;
    uint32_t Extra;
    bool BigEndian;
    std::array<int, 3> Colour;  // of the first pixel in 24 bits
    int Alpha;
  } cases[] = {
      {"rgba8-associated", 8, 1, false, {199, 99, 49}, 128},
      {"rgba16-unassociated", 16, 2, false, {100, 50, 25}, 128},
      {"rgba16-unassociated-be", 16, 2, true, {100, 50, 25}, 128},
      // 0x6400 divided by half of full scale is 0xC7FE, shown by its high byte.
      {"rgba16-associated", 16, 1, false, {199, 99, 49}, 128},
      {"rgba16-without-alpha", 16, 0, false, {100, 50, 25}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PageSpec s;
    s.Bits = std::vector<uint32_t>(4, c.Bits);
    s.Photometric = 2;
    s.Extra = {c.Extra};
    s.BigEndian = c.BigEndian;
    s.Width = 1;
    const std::vector<uint8_t> strip =
        c.Bits == 8 ? std::vector<uint8_t>{100, 50, 25, 128} : Words({0x6400, 0x3200, 0x1900, 0x8000}, c.BigEndian);
    auto r = LoadBytes(Build(s, strip));
    ASSERT_FALSE(r->Aborted);
    ASSERT_NE(r->Mask, nullptr);
    EXPECT_EQ(r->RGB(0, 0), c.Colour);
    EXPECT_EQ(r->Alpha(0, 0), c.Alpha);
  }
}

TEST(TiffLayouts, Grey16WithAlphaFillsTheMask) {
  for (uint32_t extra : {1u, 2u}) {
    SCOPED_TRACE(extra);
    PageSpec s;
    s.Bits = {16, 16};
    s.Extra = {extra};
    s.Width = 1;
    auto r = LoadBytes(Build(s, Words({0x2000, 0x8000}, false)));
    ASSERT_FALSE(r->Aborted);
    ASSERT_NE(r->Mask, nullptr);
    EXPECT_EQ(r->Alpha(0, 0), 128);
    // Associated grey is divided out: 0x2000 of 0x8000 is a quarter.
    EXPECT_EQ(r->RGB(0, 0)[0], extra == 1 ? 0x3F : 0x20);
  }
}

TEST(TiffLayouts, Grey16Variants) {
  struct Case {
    const char* Name;
    std::string Software;
    uint16_t SampleFormat;
    bool Native;
    uint16_t Value;
    int Expected;
  } cases[] = {
      {"Look@Molli 12-bit data", "Look@Molli v1.1", 1, false, 4095, 255},
      {"ordinary 65535", "", 1, false, 65535, 255},
      {"ordinary 4095", "", 1, false, 4095, 15},
      {"signed 0 native", "", 2, true, 0, 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (bool be : {false, true}) {
      PageSpec s;
      s.Width = 1;
      s.Bits = {16};
      s.Software = c.Software;
      s.SampleFormat = c.SampleFormat;
      s.BigEndian = be;
      std::vector<uint8_t> px = be ? std::vector<uint8_t>{uint8_t(c.Value >> 8), uint8_t(c.Value)}
                                   : std::vector<uint8_t>{uint8_t(c.Value), uint8_t(c.Value >> 8)};
      auto r = LoadBytes(Build(s, px), LoadOptions{.Native = c.Native});
      ASSERT_FALSE(r->Aborted);
      if (c.Native) {
        ASSERT_EQ(r->Bitmap->PixelFormat(), ie16g);
        EXPECT_EQ(static_cast<uint16_t*>(r->Bitmap->Scanline(0))[0], c.Expected);
      } else {
        EXPECT_EQ(r->RGB(0, 0)[0], c.Expected);
      }
    }
  }
}

TEST(TiffLayouts, FloatRGB) {
  PageSpec s;
  s.Width = 2;
  s.Bits = {32, 32, 32};
  s.Photometric = 2;
  s.SampleFormat = 3;
  std::vector<uint8_t> px(24);
  const float v[6] = {1.0f, 1.0f, 1.0f, 0.5f, 0.0f, -2.0f};
  std::memcpy(px.data(), v, 24);
  auto native = LoadBytes(Build(s, px), LoadOptions{.Native = true});
  ASSERT_EQ(native->Bitmap->PixelFormat(), ie48RGB);
  auto* w = static_cast<uint16_t*>(native->Bitmap->Scanline(0));
  EXPECT_EQ(w[0], 65535);
  EXPECT_NEAR(w[3] / 65535.0, 0.73, 0.01);
  EXPECT_EQ(w[5], 0);
  auto rgb = LoadBytes(Build(s, px));
  EXPECT_EQ(rgb->RGB(0, 0)[0], 255);
  EXPECT_NEAR(rgb->RGB(1, 0)[0], 186, 1);
}

TEST(TiffLayouts, YCbCr422NeutralChromaIsGrey) {
  PageSpec s;
  s.Bits = {8, 8, 8};
  s.Photometric = 6;
  s.SubSampling = {2, 1};
  auto r = LoadBytes(Build(s, {0x10, 0x20, 0x80, 0x80}));
  ASSERT_FALSE(r->Aborted);
  const auto a = r->RGB(0, 0), b = r->RGB(1, 0);
  EXPECT_EQ(a[0], a[1]);
  EXPECT_EQ(a[1], a[2]);
  EXPECT_EQ(b[0], b[2]);
  EXPECT_LT(a[0], b[0]);
}

TEST(TiffLayouts, PaletteWithAlphaAndPaletteIndices) {
  PageSpec s;
  s.Bits = {8, 8};
  s.Photometric = 3;
  std::vector<uint32_t> map(3 * 256, 0);
  map[1] = 0xFF00;          // red of entry 1
  map[256 + 2] = 0x8000;    // green of entry 2
  s.ColorMap = map;
  auto r = LoadBytes(Build(s, {1, 5, 2, 255}));
  ASSERT_FALSE(r->Aborted);
  EXPECT_EQ(r->RGB(0, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(r->RGB(1, 0), (std::array<int, 3>{0, 128, 0}));
  ASSERT_NE(r->Mask, nullptr);
  EXPECT_EQ(r->Alpha(0, 0), 250);
  EXPECT_EQ(r->Alpha(1, 0), 0);
  // A palette page without a palette reads black, with no overread.
  PageSpec bare;
  bare.Photometric = 3;
  auto b = LoadBytes(Build(bare, {7, 200}));
  EXPECT_FALSE(b->Aborted);
  EXPECT_EQ(b->RGB(1, 0), (std::array<int, 3>{0, 0, 0}));
}

TEST(TiffLayouts, UnsupportedCombinationsStayUndecodedWithoutError) {
  PageSpec rgb2;
  rgb2.Bits = {8, 8};
  rgb2.Photometric = 2;
  PageSpec lab16;
  lab16.Bits = {16, 16, 16};
  lab16.Photometric = 8;
  for (const PageSpec& s : {rgb2, lab16}) {
    auto r = LoadBytes(Build(s, std::vector<uint8_t>(12, 0x55)));
    EXPECT_FALSE(r->Aborted);
    EXPECT_EQ(r->Bitmap->Width(), 2);
  }
}

TEST(TiffLayouts, CMYKNativeAndConverted) {
  PageSpec s;
  s.Width = 1;
  s.Bits = {8, 8, 8, 8};
  s.Photometric = 5;
  auto native = LoadBytes(Build(s, {0, 255, 0, 0}), LoadOptions{.Native = true});
  ASSERT_EQ(native->Bitmap->PixelFormat(), ieCMYK);
  auto* p = static_cast<uint8_t*>(native->Bitmap->Scanline(0));
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  auto rgb = LoadBytes(Build(s, {0, 255, 0, 0}));
  const auto c = rgb->RGB(0, 0);
  EXPECT_GT(c[0], 200);  // full magenta: red and blue stay, green goes
  EXPECT_LT(c[1], 60);
}

}  // namespace
