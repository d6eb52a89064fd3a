#include "imaging/pixel/ie_types.h"

#include <gtest/gtest.h>

TEST(PixelFormats, SetHoldsOrdinalBits) {
  TIEPixelFormats s{ie1g, ie24RGB};
  EXPECT_EQ(s.Bits, (1u << 1) | (1u << 5));
  EXPECT_TRUE(s.Contains(ie24RGB));
  EXPECT_FALSE(s.Contains(ie8g));
}
