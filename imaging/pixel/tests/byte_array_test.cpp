#include "imaging/pixel/byte_array.h"

#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteArray, ReservedRoomFollowsTheBlockRule) {
  TIEByteArray a(16);
  EXPECT_EQ(a.Size(), 0);
  EXPECT_EQ(a.RSize(), 16);
  for (int i = 0; i < 17; ++i) a.AddByte(uint8_t(i));
  EXPECT_EQ(a.Size(), 17);
  EXPECT_EQ(a.RSize(), 33);
  for (int i = 0; i < 17; ++i) ASSERT_EQ(a.Data()[i], i);

  struct { int32_t size, room; } steps[] = {
      {30, 33},  // fits: nothing moves
      {20, 33},  // 20 is not below 33 - 16
      {10, 26},  // below 17: V + BlockSize
      {0, 16},
  };
  for (auto s : steps) {
    a.SetSize(s.size);
    EXPECT_EQ(a.Size(), s.size);
    EXPECT_EQ(a.RSize(), s.room) << "size " << s.size;
  }
}

TEST(ByteArray, ShrinkingKeepsTheFirstBytes) {
  TIEByteArray a(4);
  for (int i = 0; i < 40; ++i) a.AddByte(uint8_t(100 + i));
  a.SetSize(3);
  EXPECT_EQ(a.RSize(), 7);
  EXPECT_EQ(a.Data()[0], 100);
  EXPECT_EQ(a.Data()[2], 102);
}

TEST(ByteArray, ClearAndOddSizes) {
  TIEByteArray a(8);
  for (int i = 0; i < 20; ++i) a.AddByte(1);
  a.Clear();
  EXPECT_EQ(a.Size(), 0);
  EXPECT_EQ(a.RSize(), 8);
  a.SetSize(-5);
  EXPECT_EQ(a.Size(), 0);
  a.SetBlockSize(100);
  a.AddByte(9);  // within the room: no growth yet
  EXPECT_EQ(a.RSize(), 8);
  a.SetSize(9);
  EXPECT_EQ(a.RSize(), 109);

  TIEByteArray none(0);
  EXPECT_EQ(none.RSize(), 0);
  none.AddByte(42);
  EXPECT_EQ(none.Size(), 1);
  EXPECT_EQ(none.Data()[0], 42);
}

TEST(ByteArray, AppendFromStreamGrowsByWhatWasRead) {
  TMemoryStream s;
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  s.WriteBuffer(bytes, sizeof bytes);
  s.SetPosition(0);

  TIEByteArray a(2);
  a.AddByte(0xEE);
  EXPECT_EQ(a.AppendFromStream(&s, 3), 3);
  EXPECT_EQ(a.Size(), 4);
  // Asking for more than is left reads what is left.
  EXPECT_EQ(a.AppendFromStream(&s, 1000000), 2);
  EXPECT_EQ(a.Size(), 6);
  const uint8_t expected[] = {0xEE, 1, 2, 3, 4, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.Data()[i], expected[i]) << i;
  // At the end of the stream nothing changes.
  EXPECT_EQ(a.AppendFromStream(&s, 10), 0);
  EXPECT_EQ(a.Size(), 6);
  EXPECT_EQ(a.AppendFromStream(&s, -1), 0);
  EXPECT_EQ(a.AppendFromStream(nullptr, 4), 0);
}

TEST(ByteArray, HugeCountFromAShortStreamReservesLittle) {
  TMemoryStream s;
  const uint8_t b = 7;
  s.WriteBuffer(&b, 1);
  s.SetPosition(0);
  TIEByteArray a(16);
  EXPECT_EQ(a.AppendFromStream(&s, INT32_MAX), 1);
  EXPECT_EQ(a.Size(), 1);
  EXPECT_LE(a.RSize(), 32);
}

}  // namespace
