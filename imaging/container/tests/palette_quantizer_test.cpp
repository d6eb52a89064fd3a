// The colour quantiser's choice between the box split and NeuQuant, and
// NeuQuant's palette and lookup on an image with many colours.
#include "imaging/container/palette_quantizer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// A photograph-like image: smooth gradients with noise, thousands of colours.
std::unique_ptr<TIEBitmap> Photo(int W, int H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  std::mt19937 gen(3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b->SetPixels(x, y, TRGB{uint8_t((x * 255 / W + int(gen() % 9)) & 0xFF), uint8_t((y * 255 / H + int(gen() % 9)) & 0xFF),
                              uint8_t(((x + y) * 2) & 0xFF)});
  return b;
}

int Distance(const TRGB& a, const TRGB& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Restores the global algorithm setting after a test.
class Quantizer : public ::testing::Test {
 protected:
  void SetUp() override { fSaved = IEGetGlobalSettings()->ColorReductionAlgorithm(); }
  void TearDown() override { IEGetGlobalSettings()->SetColorReductionAlgorithm(fSaved); }
  int32_t fSaved = -1;
};

TEST_F(Quantizer, NeuQuantPaletteFollowsTheImage) {
  IEGetGlobalSettings()->SetColorReductionAlgorithm(-1);
  auto photo = Photo(120, 90);
  std::vector<TRGB> map(256);
  TIEQuantizer q(photo.get(), map.data(), 256, false);
  EXPECT_EQ(q.FoundColors(), 256);
  bool anyOffGrid = false;
  for (const TRGB& c : map) anyOffGrid |= (c.r % 8) != 0 || (c.g % 8) != 0 || (c.b % 8) != 0;
  EXPECT_TRUE(anyOffGrid);  // not the box split's cell means
  // Every pixel maps to a near palette colour, and the lookup finds the
  // nearest entry there is.
  double error = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      const TRGB c = photo->GetPixels(x, y);
      const int i = q.GetRGBIndex(c);
      ASSERT_GE(i, 0);
      ASSERT_LT(i, 256);
      int best = 1 << 30;
      for (const TRGB& e : map) best = std::min(best, Distance(e, c));
      EXPECT_EQ(Distance(map[size_t(i)], c), best);
      error += Distance(map[size_t(i)], c);
    }
  // The network comes as close to the image as the box split's cells do.
  IEGetGlobalSettings()->SetColorReductionAlgorithm(1);
  std::vector<TRGB> boxMap(256);
  TIEQuantizer box(photo.get(), boxMap.data(), 256, false);
  double boxError = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      const TRGB c = photo->GetPixels(x, y);
      boxError += Distance(boxMap[size_t(box.GetRGBIndex(c))], c);
    }
  EXPECT_LT(error, boxError * 1.1);
  EXPECT_LT(error / (120.0 * 90 * 3), 8.0);
}

TEST_F(Quantizer, SettingChoosesTheAlgorithm) {
  auto photo = Photo(60, 40);
  auto onGrid = [](const std::vector<TRGB>& Map, int N) {
    for (int i = 0; i < N; ++i)
      if (Map[size_t(i)].r % 8 || Map[size_t(i)].g % 8 || Map[size_t(i)].b % 8) return false;
    return true;
  };
  struct TCase {
    int32_t Algorithm;
    int32_t NCol;
    bool BoxSplit;
  };
  for (const TCase& c : std::vector<TCase>{{-1, 16, true}, {-1, 256, false}, {1, 256, true}, {0, 16, false}, {7, 64, false}}) {
    SCOPED_TRACE(c.Algorithm * 1000 + c.NCol);
    IEGetGlobalSettings()->SetColorReductionAlgorithm(c.Algorithm);
    std::vector<TRGB> map(256);
    TIEQuantizer q(photo.get(), map.data(), c.NCol, false);
    EXPECT_EQ(onGrid(map, c.NCol), c.BoxSplit);
  }
}

TEST_F(Quantizer, TinyImagesAndFewColoursAreSafe) {
  IEGetGlobalSettings()->SetColorReductionAlgorithm(0);
  // A 1 x 3 image with more colours than asked: NeuQuant on three pixels.
  TIEBitmap b(1, 3, ie24RGB);
  b.SetPixels(0, 0, TRGB{0, 0, 255});
  b.SetPixels(0, 1, TRGB{0, 255, 0});
  b.SetPixels(0, 2, TRGB{255, 0, 0});
  std::vector<TRGB> map(256);
  TIEQuantizer q(&b, map.data(), 2, false);
  for (int y = 0; y < 3; ++y) {
    const int i = q.GetRGBIndex(b.GetPixels(0, y));
    EXPECT_GE(i, 0);
    EXPECT_LT(i, 2);
  }
}

}  // namespace
