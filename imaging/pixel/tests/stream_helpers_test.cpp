#include "imaging/pixel/stream_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A medium that takes at most Room bytes in all, as a nearly full disk does.
class LimitedStream : public TStream {
 public:
  explicit LimitedStream(int64_t Room) : fRoom(Room) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    const int64_t n = std::max<int64_t>(0, std::min(Count, fRoom - int64_t(fData.size())));
    const auto* p = static_cast<const uint8_t*>(Buffer);
    fData.insert(fData.end(), p, p + n);
    return n;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return int64_t(fData.size()); }
  std::vector<uint8_t> fData;

 private:
  int64_t fRoom;
};

struct SafeWriteCase {
  const char* name;
  int64_t room;         // bytes the medium takes; -1: no stream at all
  int64_t count;        // bytes asked to write
  bool flagBefore;
  int64_t stored;       // expected result
  bool flagAfter;
};

const SafeWriteCase kSafeWriteCases[] = {
    {"all stored", 100, 10, false, 10, false},
    {"exactly the room", 10, 10, false, 10, false},
    {"short write sets the flag", 4, 10, false, 4, true},
    {"nothing stored sets the flag", 0, 10, false, 0, true},
    {"a full write never clears the flag", 100, 10, true, 10, true},
    {"zero count leaves the flag", 0, 0, false, 0, false},
    {"negative count writes nothing", 100, -5, false, 0, false},
    {"no stream sets the flag", -1, 3, false, 0, true},
};

class SafeStreamWriteTest : public ::testing::TestWithParam<SafeWriteCase> {};

TEST_P(SafeStreamWriteTest, ReportsStoredBytesAndRaisesFlagOnShortWrite) {
  const SafeWriteCase& c = GetParam();
  const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  LimitedStream medium(c.room < 0 ? 0 : c.room);
  bool aborting = c.flagBefore;
  const int64_t stored = SafeStreamWrite(c.room < 0 ? nullptr : &medium, aborting, data, c.count);
  EXPECT_EQ(stored, c.stored);
  EXPECT_EQ(aborting, c.flagAfter);
  ASSERT_EQ(int64_t(medium.fData.size()), c.stored);
  if (c.stored > 0) {
    EXPECT_EQ(std::memcmp(medium.fData.data(), data, size_t(c.stored)), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeStreamWriteTest, ::testing::ValuesIn(kSafeWriteCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           std::replace_if(n.begin(), n.end(), [](char ch) { return !isalnum(uint8_t(ch)); }, '_');
                           return n;
                         });

TEST(IEMemStream, ReadsTheBorrowedBlockWithoutCopying) {
  const uint8_t block[5] = {10, 20, 30, 40, 50};
  TIEMemStream s(block, sizeof block);
  EXPECT_EQ(s.Size(), 5);
  EXPECT_EQ(s.Memory(), block);
  uint8_t buf[8] = {};
  EXPECT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(buf[2], 30);
  // Only what is left comes back; past the end nothing.
  EXPECT_EQ(s.Read(buf, 8), 2);
  EXPECT_EQ(buf[1], 50);
  EXPECT_EQ(s.Read(buf, 8), 0);
  EXPECT_EQ(s.Seek(1, soBeginning), 1);
  EXPECT_EQ(s.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 20);
}

TEST(IEMemStream, RefusesWrites) {
  uint8_t block[4] = {1, 2, 3, 4};
  TIEMemStream s(block, sizeof block);
  const uint8_t junk[2] = {9, 9};
  EXPECT_EQ(s.Write(junk, 2), 0);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(s.Size(), 4);
}

TEST(IEMemStream, NullOrNegativeBlockIsEmpty) {
  const uint8_t block[4] = {};
  for (auto [data, size] : {std::pair<const void*, int64_t>{nullptr, 100}, {block, -1}}) {
    TIEMemStream s(data, size);
    uint8_t buf[4];
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Read(buf, 4), 0);
  }
}

}  // namespace
