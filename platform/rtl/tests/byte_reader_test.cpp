#include "platform/rtl/byte_reader.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const std::vector<uint8_t> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteReader, ReadsBothByteOrders) {
  const TByteReader le(kBytes, true), be(kBytes, false);
  EXPECT_EQ(le.U16At(0), 0x0201);
  EXPECT_EQ(be.U16At(0), 0x0102);
  EXPECT_EQ(le.U32At(4), 0x08070605u);
  EXPECT_EQ(be.U32At(4), 0x05060708u);
  EXPECT_EQ(le.U64At(0), 0x0807060504030201ull);
  EXPECT_EQ(be.U64At(0), 0x0102030405060708ull);
  EXPECT_EQ(be.LE32At(0), 0x04030201u);
  EXPECT_EQ(le.BE16At(6), 0x0708);
}

TEST(ByteReader, CursorAdvances) {
  TByteReader r(kBytes, false);
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.U16(), 0x0203);
  r.Skip(1);
  EXPECT_EQ(r.U32(), 0x05060708u);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_THROW(r.U8(), EReadError);
}

TEST(ByteReader, RefusesEveryOverrun) {
  const TByteReader r(kBytes);
  struct Case {
    size_t offset, count;
    bool ok;
  } cases[] = {{0, 8, true}, {8, 0, true}, {7, 2, false}, {9, 0, false},
               {std::numeric_limits<size_t>::max(), 2, false}, {2, std::numeric_limits<size_t>::max(), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(r.Has(c.offset, c.count), c.ok) << c.offset << "+" << c.count;
    if (c.ok) {
      EXPECT_NO_THROW(r.BytesAt(c.offset, c.count));
    } else {
      EXPECT_THROW(r.BytesAt(c.offset, c.count), EReadError);
    }
  }
  EXPECT_THROW(r.U64At(1), EReadError);
  try {
    r.U32At(6);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Read beyond the end of the data"));
  }
  TByteReader empty(nullptr, 5);
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_THROW(empty.Seek(1), EReadError);
}

}  // namespace
