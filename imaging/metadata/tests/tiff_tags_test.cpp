#include "imaging/metadata/tiff_tags.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TiffTypeSize, TableOfFieldSizes) {
  const int32_t expected[20] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 1, 1, 8, 8, 8, 0};
  for (int32_t type = 0; type < 20; ++type) EXPECT_EQ(IETiffTypeSize(type), expected[type]) << type;
  EXPECT_EQ(IETiffTypeSize(-1), 0);
  EXPECT_EQ(IETiffTypeSize(1000), 0);
}

}  // namespace
