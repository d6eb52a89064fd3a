#include "imaging/pixel/integer_map.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct InsertStep {
  int32_t key;
  bool added;
};

// A visited set of directory offsets: the second sight of an offset is the loop.
TEST(IEIntegerMap, InsertAnswersWhetherTheKeyIsNew) {
  const InsertStep steps[] = {
      {8, true},       {0, true},       {8, false},     {-1, true},      {INT_MIN, true},
      {INT_MAX, true}, {0, false},      {-1, false},    {INT_MIN, false}, {INT_MAX, false},
      {16, true},      {16, false},
  };
  TIEIntegerMap map(262144);
  for (const InsertStep& s : steps) EXPECT_EQ(map.Insert(s.key), s.added) << "key " << s.key;
  EXPECT_EQ(map.Count(), 6);
}

// The bucket count is only a hint: tiny, zero or negative hints still hold
// every key, and the set grows well past them.
TEST(IEIntegerMap, HoldsFarMoreKeysThanTheHint) {
  for (int32_t hint : {-5, 0, 1, 3}) {
    TIEIntegerMap map(hint);
    for (int32_t k = 0; k < 5000; ++k) ASSERT_TRUE(map.Insert(k * 4096)) << "hint " << hint << " key " << k;
    for (int32_t k = 0; k < 5000; ++k) ASSERT_FALSE(map.Insert(k * 4096)) << "hint " << hint << " key " << k;
    EXPECT_EQ(map.Count(), 5000);
  }
}

}  // namespace
