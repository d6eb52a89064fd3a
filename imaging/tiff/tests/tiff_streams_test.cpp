#include "imaging/pixel/buffered_streams.h"

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/tiff/tests/tiff_core_test_support.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using tiffcore_test::TFullDiskStream;

// A source that counts how often it is read, to show what the buffer saves.
class TCountingStream : public TMemoryStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override {
    ++Reads;
    return TMemoryStream::Read(Buffer, Count);
  }
  int Reads = 0;
};

class BufferedReadStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes(1000);
    std::iota(bytes.begin(), bytes.end(), 0);  // byte i holds i mod 256
    Source.Write(bytes.data(), int64_t(bytes.size()));
    Source.SetPosition(0);
  }
  TCountingStream Source;
};

TEST_F(BufferedReadStreamTest, RelativePositionsCountFromCreationPoint) {
  Source.SetPosition(100);
  TIEBufferedReadStream s(&Source, 64, true);
  EXPECT_EQ(s.Seek(0, soBeginning), 0);
  uint8_t b = 0;
  ASSERT_EQ(s.Read(&b, 1), 1);
  EXPECT_EQ(b, 100);
  EXPECT_EQ(s.Size(), 900);
  EXPECT_EQ(s.Position(), 1);
}

TEST_F(BufferedReadStreamTest, ShortReadSetsOverPositionUntilNextSeek) {
  TIEBufferedReadStream s(&Source, 64, false);
  s.Seek(996, soBeginning);
  EXPECT_FALSE(s.OverPosition());
  uint8_t buf[10] = {};
  EXPECT_EQ(s.Read(buf, 10), 4);
  EXPECT_TRUE(s.OverPosition());
  EXPECT_EQ(buf[0], uint8_t(996 % 256));
  EXPECT_EQ(buf[3], uint8_t(999 % 256));
  s.Seek(10, soBeginning);
  EXPECT_FALSE(s.OverPosition());
  s.Seek(0, soEnd);  // exactly the end counts as over
  EXPECT_TRUE(s.OverPosition());
}

TEST_F(BufferedReadStreamTest, SeekFromEndIgnoresSign) {
  TIEBufferedReadStream s(&Source, 64, false);
  EXPECT_EQ(s.Seek(10, soEnd), 990);
  EXPECT_EQ(s.Seek(-10, soEnd), 990);
  EXPECT_EQ(s.Seek(-5, soBeginning), 0);
  EXPECT_EQ(s.Seek(5000, soBeginning), 1000);
  EXPECT_TRUE(s.OverPosition());
}

TEST_F(BufferedReadStreamTest, SeekInsideWindowDoesNotTouchSource) {
  TIEBufferedReadStream s(&Source, 64, false);
  const int before = Source.Reads;
  s.Seek(40, soBeginning);
  uint8_t b = 0;
  s.Read(&b, 1);
  s.Seek(3, soBeginning);
  s.Read(&b, 1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(Source.Reads, before);
  // Byte-wise reading of 64 bytes costs one fill of the source.
  s.Seek(0, soBeginning);
  for (int i = 0; i < 64; ++i) s.Read(&b, 1);
  EXPECT_EQ(Source.Reads, before);
  s.Read(&b, 1);
  EXPECT_EQ(b, 64);
  EXPECT_EQ(Source.Reads, before + 1);
}

TEST_F(BufferedReadStreamTest, FreeingLeavesSourceAfterConsumedBytes) {
  {
    TIEBufferedReadStream s(&Source, 256, false);
    uint8_t buf[5];
    EXPECT_EQ(s.Read(buf, 5), 5);
  }
  EXPECT_EQ(Source.Position(), 5);
}

TEST_F(BufferedReadStreamTest, LongReadsSpanSeveralFills) {
  TIEBufferedReadStream s(&Source, 7, false);
  std::vector<uint8_t> buf(1000);
  EXPECT_EQ(s.Read(buf.data(), 1000), 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(buf[size_t(i)], uint8_t(i)) << i;
  EXPECT_FALSE(s.OverPosition());
}

// Reads of a buffer or more bypass the buffer; reads around them must still
// see every byte in its place, in plain and relative streams.
TEST_F(BufferedReadStreamTest, LargeReadsBetweenSmallOnesKeepEveryByteInPlace) {
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative);
    Source.SetPosition(relative ? 100 : 0);
    const int base = relative ? 100 : 0;
    TIEBufferedReadStream s(&Source, 16, relative);
    std::vector<uint8_t> buf(300);
    int64_t at = 0;
    for (const int64_t count : {int64_t(3), int64_t(40), int64_t(1), int64_t(16), int64_t(5), int64_t(200)}) {
      ASSERT_EQ(s.Read(buf.data(), count), count);
      for (int64_t i = 0; i < count; ++i) ASSERT_EQ(buf[size_t(i)], uint8_t(base + at + i)) << at + i;
      at += count;
      ASSERT_EQ(s.Position(), at);
    }
    s.Seek(10, soBeginning);
    ASSERT_EQ(s.Read(buf.data(), 2), 2);
    EXPECT_EQ(buf[0], uint8_t(base + 10));
  }
}

TEST_F(BufferedReadStreamTest, LargeReadCostsOneSourceRead) {
  TIEBufferedReadStream s(&Source, 64, false);
  std::vector<uint8_t> buf(500);
  const int before = Source.Reads;
  ASSERT_EQ(s.Read(buf.data(), 500), 500);
  EXPECT_EQ(Source.Reads, before + 1);
  EXPECT_EQ(buf[499], uint8_t(499));
}

TEST_F(BufferedReadStreamTest, ZeroBufferPassesThrough) {
  TIEBufferedReadStream s(&Source, 0, true);
  uint8_t buf[3];
  EXPECT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(Source.Position(), 3);
  EXPECT_EQ(s.Seek(0, soEnd), 1000);
}

TEST_F(BufferedReadStreamTest, SourceShrinkingAfterCreationReadsNothingStale) {
  TIEBufferedReadStream s(&Source, 8, false);
  Source.SetSize(10);
  s.Seek(500, soBeginning);
  uint8_t buf[4] = {9, 9, 9, 9};
  EXPECT_EQ(s.Read(buf, 4), 0);
  EXPECT_TRUE(s.OverPosition());
  EXPECT_EQ(s.Read(buf, 1), 0);
}

TEST_F(BufferedReadStreamTest, HugeBufferOverSmallSource) {
  TIEBufferedReadStream s(&Source, 0x7FFFFFFF, true);
  std::vector<uint8_t> buf(1000);
  EXPECT_EQ(s.Read(buf.data(), 1000), 1000);
  EXPECT_EQ(buf[999], uint8_t(999));
  EXPECT_EQ(s.Seek(-1, soEnd), 999);
}

TEST(BufferedStreamDirectionTest, WrongDirectionRaises) {
  TMemoryStream m;
  TIEBufferedReadStream r(&m, 16, false);
  uint8_t b = 0;
  try {
    r.Write(&b, 1);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "TIEBufferedReadStream cannot write!");
  }
  TIEBufferedWriteStream w(&m, 16);
  try {
    w.Read(&b, 1);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "TIEBufferedWriteStream cannot read!");
  }
}

TEST(BufferedWriteStreamTest, WritesWholeBuffersAndKeepsTheRest) {
  TMemoryStream dest;
  std::vector<uint8_t> data(20);
  std::iota(data.begin(), data.end(), 1);
  {
    TIEBufferedWriteStream w(&dest, 8);
    EXPECT_EQ(w.Write(data.data(), 20), 20);
    EXPECT_EQ(dest.Size(), 16);
    EXPECT_EQ(w.Position(), 20);  // a seek flushes
    EXPECT_EQ(dest.Size(), 20);
    EXPECT_EQ(w.Write(data.data(), 3), 3);
    EXPECT_EQ(dest.Size(), 20);
  }
  ASSERT_EQ(dest.Size(), 23);
  EXPECT_EQ(dest.Memory()[19], 20);
  EXPECT_EQ(dest.Memory()[22], 3);
}

TEST(BufferedWriteStreamTest, PatchingAnEarlierPositionLandsInTarget) {
  TMemoryStream dest;
  TIEBufferedWriteStream w(&dest, 64);
  const uint32_t zero = 0, v = 0xAABBCCDDu;
  w.Write(&zero, 4);
  w.Write("abcdef", 6);
  w.Seek(0, soBeginning);
  w.Write(&v, 4);
  ASSERT_TRUE(w.Flush());
  ASSERT_EQ(dest.Size(), 10);
  EXPECT_EQ(dest.Memory()[0], 0xDD);
  EXPECT_EQ(dest.Memory()[4], 'a');
}

TEST(BufferedWriteStreamTest, FullDiskIsReported) {
  TFullDiskStream dest(10);
  TIEBufferedWriteStream w(&dest, 8);
  bool aborting = false;
  const uint8_t data[8] = {};
  SafeStreamWrite(&w, aborting, data, 8);  // first flush stores all 8
  EXPECT_FALSE(aborting);
  SafeStreamWrite(&w, aborting, data, 8);  // second flush stores only 2
  EXPECT_TRUE(aborting);
  EXPECT_TRUE(w.WriteFailed());
  EXPECT_FALSE(w.Flush());
  EXPECT_THROW(w.Position(), EWriteError);
}

TEST(BufferedWriteStreamTest, LateFailureSeenByFlush) {
  TFullDiskStream dest(2);
  TIEBufferedWriteStream w(&dest, 8);
  EXPECT_EQ(w.Write("abcd", 4), 4);  // still in the buffer
  EXPECT_FALSE(w.Flush());
}

struct TOrderedReadCase {
  bool Swap;
  uint16_t Word;
  uint32_t DWord;
  int64_t Int64;
};

TEST(StreamHelpersTest, ByteOrderedReads) {
  const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  const TOrderedReadCase cases[] = {
      {false, 0x0201, 0x04030201u, int64_t(0x8807060504030201ull)},
      {true, 0x0102, 0x01020304u, int64_t(0x0102030405060788ull)},
  };
  for (const auto& c : cases) {
    TMemoryStream m;
    m.Write(bytes, 8);
    m.SetPosition(0);
    EXPECT_EQ(IEReadWord(&m, c.Swap), c.Word);
    m.SetPosition(0);
    EXPECT_EQ(IEReadDWord(&m, c.Swap), c.DWord);
    m.SetPosition(0);
    EXPECT_EQ(IEReadInt64(&m, c.Swap), c.Int64);
  }
  TMemoryStream shortStream;
  shortStream.Write(bytes, 1);
  shortStream.SetPosition(0);
  EXPECT_EQ(IEReadDWord(&shortStream, false), 1u);  // missing bytes read as 0
}

TEST(StreamHelpersTest, AlignAndLines) {
  TMemoryStream m;
  bool aborting = false;
  EXPECT_EQ(IEAlignStreamWord(&m, aborting), 0);
  EXPECT_EQ(m.Size(), 0);
  m.Write("x", 1);
  EXPECT_EQ(IEAlignStreamWord(&m, aborting), 2);
  EXPECT_EQ(m.Size(), 2);
  EXPECT_EQ(m.Memory()[1], 0);
  EXPECT_FALSE(aborting);

  TFullDiskStream full(1);
  full.Write("x", 1);
  IEAlignStreamWord(&full, aborting);
  EXPECT_TRUE(aborting);

  TMemoryStream t;
  IEWriteStringLn(&t, "ab");
  IEWriteStringLn(&t, "");
  ASSERT_EQ(t.Size(), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Memory()), 6), "ab\r\n\r\n");
}

}  // namespace
