// After a load the I/O object drops the bitmap's effects chain without
// putting the chain's old base image back over the loaded pixels.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/effects_chain.h"
#include "imaging/container/ie_bitmap.h"

#include <gtest/gtest.h>

namespace {

TEST(IOEffectsChain, UpdateDropsTheChainAndKeepsTheLoadedImage) {
  TIEBitmap bitmap(3, 3, ie8g, 10.0);
  bitmap.SetEffectsChain_Enabled(true);  // base copy: all 10
  bitmap.EffectsChain()->Add(peContrast);
  // A load writes new pixels.
  bitmap.SetPixels_ie8(1, 1, 200);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->Update();
  EXPECT_FALSE(bitmap.EffectsChain_Enabled());
  EXPECT_EQ(bitmap.GetPixels_ie8(1, 1), 200);
  EXPECT_EQ(bitmap.EffectsChain()->Count(), 0);
}

}  // namespace
