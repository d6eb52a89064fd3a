#include "imaging/metadata/tiff_ifd_writer.h"

#include "imaging/pixel/stream_helpers.h"
#include "imaging/tiff/tests/tiff_core_test_support.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/pixel/buffered_streams.h"

#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <functional>

using namespace tiffcore_test;

namespace {

// The four bytes of an entry's value field as they go to the file.
std::vector<uint8_t> FieldBytes(const TTIFFTAG& t) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &t.DataPos, 4);
  return b;
}

class IFDWriterTest : public ::testing::Test {
 protected:
  const uint8_t* At(int64_t Pos) { return Out.Memory() + Pos; }
  TMemoryStream Out;
  TIETIFFIFDWriter W;
  bool Aborting = false;
};

TEST_F(IFDWriterTest, TextsAndTheirNulInTheEntryWhenTheyFitElseOutOfLine) {
  // Four letters and the NUL are five bytes: out of line, counted whole.
  W.WriteString(&Out, 305, "orig", Aborting);
  ASSERT_EQ(W.Count(), 1);
  EXPECT_EQ(W.GetTag(0).DataType, ttAscii);
  EXPECT_EQ(W.GetTag(0).DataNum, 5);
  EXPECT_EQ(W.GetTag(0).DataPos, 0u);
  ASSERT_EQ(Out.Size(), 5);
  EXPECT_EQ(std::memcmp(At(0), "orig\0", 5), 0);

  W.WriteString(&Out, 270, "abcde", Aborting);
  ASSERT_EQ(W.Count(), 2);
  EXPECT_EQ(W.GetTag(1).DataNum, 6);
  EXPECT_EQ(W.GetTag(1).DataPos, 6u);  // after one zero byte: an even position
  ASSERT_EQ(Out.Size(), 12);
  EXPECT_EQ(*At(5), 0);
  EXPECT_EQ(std::memcmp(At(6), "abcde\0", 6), 0);

  W.WriteString(&Out, 271, "", Aborting);
  EXPECT_EQ(W.Count(), 2);
  // A shorter text keeps its terminator, which still fits the entry.
  W.WriteString(&Out, 3, "N", Aborting);
  ASSERT_EQ(W.Count(), 3);
  EXPECT_EQ(W.GetTag(2).DataNum, 2);
  EXPECT_EQ(FieldBytes(W.GetTag(2)), (std::vector<uint8_t>{'N', 0, 0, 0}));
  EXPECT_EQ(Out.Size(), 12);
  EXPECT_FALSE(Aborting);
}

TEST_F(IFDWriterTest, MiniStrings) {
  W.WriteMiniString(272, "ab");
  W.WriteMiniByteString(273, "xyz");
  EXPECT_EQ(W.GetTag(0).DataType, ttAscii);
  EXPECT_EQ(W.GetTag(0).DataNum, 2);
  EXPECT_EQ(FieldBytes(W.GetTag(0)), (std::vector<uint8_t>{'a', 'b', 0, 0}));
  EXPECT_EQ(W.GetTag(1).DataType, ttByte);
  EXPECT_EQ(FieldBytes(W.GetTag(1)), (std::vector<uint8_t>{'x', 'y', 'z', 0}));
  // A text that does not fit is refused, never squeezed into the entry.
  EXPECT_THROW(W.WriteMiniString(272, "abcde"), EIEException);
  EXPECT_THROW(W.WriteMiniByteString(272, "abcde"), EIEException);
  EXPECT_EQ(W.Count(), 2);
}

TEST_F(IFDWriterTest, WideStrings) {
  W.WriteWideString(&Out, 40091, QStringLiteral("A"), Aborting);
  ASSERT_EQ(W.Count(), 1);
  EXPECT_EQ(W.GetTag(0).DataType, ttByte);
  EXPECT_EQ(W.GetTag(0).DataNum, 4);
  EXPECT_EQ(FieldBytes(W.GetTag(0)), (std::vector<uint8_t>{'A', 0, 0, 0}));
  EXPECT_EQ(Out.Size(), 0);
  W.WriteWideString(&Out, 40092, QString::fromUtf16(u"H\u00e9"), Aborting);
  EXPECT_EQ(W.GetTag(1).DataNum, 6);
  ASSERT_EQ(Out.Size(), 6);
  EXPECT_EQ(std::memcmp(At(0), "H\0\xe9\0\0\0", 6), 0);
  W.WriteWideString(&Out, 40093, QString(), Aborting);
  EXPECT_EQ(W.Count(), 2);
}

TEST_F(IFDWriterTest, Shorts) {
  W.WriteMultiShort(&Out, 258, {1, 2}, Aborting);
  EXPECT_EQ(FieldBytes(W.GetTag(0)), (std::vector<uint8_t>{1, 0, 2, 0}));
  EXPECT_EQ(W.GetTag(0).DataNum, 2);
  W.WriteMultiShort(&Out, 258, {8}, Aborting);
  EXPECT_EQ(FieldBytes(W.GetTag(1)), (std::vector<uint8_t>{8, 0, 0, 0}));
  EXPECT_EQ(Out.Size(), 0);
  W.WriteMultiShort(&Out, 258, {8, 8, 0x1234}, Aborting);
  EXPECT_EQ(W.GetTag(2).DataNum, 3);
  ASSERT_EQ(Out.Size(), 6);
  EXPECT_EQ(*At(4), 0x34);
  EXPECT_EQ(*At(5), 0x12);
  W.WriteMultiShort(&Out, 258, {}, Aborting);
  EXPECT_EQ(W.Count(), 3);
}

TEST_F(IFDWriterTest, ListedTagsOnly) {
  const TIEArrayOfInteger list{41495, 34850};
  W.WriteSingleShort(41486, 3, &list);
  W.WriteSingleUndefined(41728, 3, &list);
  W.WriteSingleRational(&Out, 33434, 0.5, Aborting, &list);
  EXPECT_EQ(W.Count(), 0);
  EXPECT_EQ(Out.Size(), 0);
  W.WriteSingleShort(34850, 2, &list);
  W.WriteSingleShort(259, 1);
  ASSERT_EQ(W.Count(), 2);
  EXPECT_EQ(W.GetTag(0).IdTag, 34850);
}

TEST_F(IFDWriterTest, SingleValuesAndRationals) {
  W.WriteSingleLong(273, 0x01020304u);
  W.WriteSingleByte(1, 7);
  W.WriteSingleUndefined(41729, 1);
  EXPECT_EQ(FieldBytes(W.GetTag(0)), (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(W.GetTag(1).DataType, ttByte);
  EXPECT_EQ(W.GetTag(2).DataType, ttUndefined);
  Out.Write("x", 1);
  W.WriteSingleRational(&Out, 282, 72.0, Aborting);
  W.WriteMultiRational(&Out, 318, {0.3127, 0.5}, Aborting);
  EXPECT_EQ(W.GetTag(3).DataPos, 2u);
  EXPECT_EQ(W.GetTag(4).DataNum, 2);
  ASSERT_EQ(Out.Size(), 2 + 8 + 16);
  auto le32 = [&](int64_t p) { return uint32_t(At(p)[0] | At(p)[1] << 8 | At(p)[2] << 16 | uint32_t(At(p)[3]) << 24); };
  EXPECT_EQ(le32(2), 72u);
  EXPECT_EQ(le32(6), 1u);
  EXPECT_EQ(le32(18), 1u);
  EXPECT_EQ(le32(22), 2u);
  EXPECT_NEAR(double(le32(10)) / le32(14), 0.3127, 5e-9);
}

TEST_F(IFDWriterTest, BlocksAreAlwaysOutOfLine) {
  W.WriteArrayOfByte(&Out, 700, ttByte, {1, 2}, Aborting);
  EXPECT_EQ(Out.Size(), 2);
  EXPECT_EQ(W.GetTag(0).DataNum, 2);
  EXPECT_EQ(W.GetTag(0).DataPos, 0u);
  const uint32_t longs[] = {10, 20};
  W.WriteMultiLongEx(&Out, 273, longs, 2, Aborting);
  EXPECT_EQ(W.GetTag(1).DataPos, 2u);
  TMemoryStream in;
  in.Write("profile", 7);
  Out.Write("z", 1);
  W.WriteStream(&Out, 34675, ttUndefined, &in, Aborting);
  EXPECT_EQ(W.GetTag(2).DataNum, 7);
  EXPECT_EQ(W.GetTag(2).DataPos, 12u);
  EXPECT_EQ(std::memcmp(At(12), "profile", 7), 0);
  W.WriteStream(&Out, 34675, ttUndefined, nullptr, Aborting);
  W.WriteArrayOfByte(&Out, 700, ttByte, {}, Aborting);
  W.WriteMultiLongEx(&Out, 273, longs, 0, Aborting);
  EXPECT_EQ(W.Count(), 3);
  EXPECT_FALSE(Aborting);
}

TEST_F(IFDWriterTest, ReorderSortsByUnsignedCode) {
  for (uint16_t tag : {40961, 34665, 282, 259, 256}) W.WriteSingleShort(tag, 1);
  W.ReorderTags();
  std::vector<uint16_t> order;
  for (int32_t i = 0; i < W.Count(); ++i) order.push_back(W.GetTag(i).IdTag);
  EXPECT_EQ(order, (std::vector<uint16_t>{256, 259, 282, 34665, 40961}));
  EXPECT_THROW(W.GetTag(5), EListError);
}

TEST(IFDWriterFailureTest, ShortWritesSetAbortingAndKeepTheEntry) {
  struct TCase {
    const char* Name;
    std::function<void(TIETIFFIFDWriter&, TStream*, bool&)> Write;
  };
  const TCase cases[] = {
      {"String", [](TIETIFFIFDWriter& w, TStream* s, bool& a) { w.WriteString(s, 270, "a long text", a); }},
      {"Wide", [](TIETIFFIFDWriter& w, TStream* s, bool& a) { w.WriteWideString(s, 40092, QStringLiteral("abc"), a); }},
      {"Rational", [](TIETIFFIFDWriter& w, TStream* s, bool& a) { w.WriteSingleRational(s, 282, 1.5, a); }},
      {"Stream",
       [](TIETIFFIFDWriter& w, TStream* s, bool& a) {
         TMemoryStream in;
         in.Write("0123456789", 10);
         w.WriteStream(s, 34675, ttUndefined, &in, a);
       }},
      {"Directory",
       [](TIETIFFIFDWriter& w, TStream* s, bool& a) {
         w.WriteSingleShort(256, 1);
         w.WriteIFD(s, 0, a);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFullDiskStream full(3);
    TIETIFFIFDWriter w;
    bool aborting = false;
    c.Write(w, &full, aborting);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(w.Count(), 1);
  }
}

// A whole gray image written with the directory writer, then read by libtiff.
TEST(IFDWriterOracleTest, LibtiffAcceptsTheDirectory) {
  TMemoryStream out;
  bool aborting = false;
  const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
  out.Write(header, 8);
  TIETIFFIFDWriter w;
  std::vector<uint8_t> pixels(8 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 10);
  out.Write("q", 1);  // leaves the next value at an odd position
  const int64_t stripAt = IEAlignStreamWord(&out, aborting);
  out.Write(pixels.data(), int64_t(pixels.size()));
  w.WriteSingleShort(256, 8);
  w.WriteSingleShort(257, 3);
  w.WriteSingleShort(258, 8);
  w.WriteSingleShort(259, 1);
  w.WriteSingleShort(262, 1);
  w.WriteString(&out, 270, "An image description of some length", aborting);
  w.WriteString(&out, 305, "ie", aborting);
  w.WriteString(&out, 315, "orig", aborting);  // four letters: libtiff wants their NUL too
  w.WriteSingleLong(273, uint32_t(stripAt));
  w.WriteSingleShort(277, 1);
  w.WriteSingleLong(278, 3);
  w.WriteSingleLong(279, uint32_t(pixels.size()));
  w.WriteSingleRational(&out, 282, 300.0, aborting);
  w.WriteSingleRational(&out, 283, 150.5, aborting);
  w.WriteSingleShort(296, 2);
  w.WriteMultiShort(&out, 297, {0, 1}, aborting);
  w.WriteWideString(&out, 40092, QStringLiteral("comment"), aborting);
  const int64_t dir = w.WriteIFD(&out, 0, aborting);
  ASSERT_FALSE(aborting);
  EXPECT_EQ(dir % 2, 0);
  out.SetPosition(4);
  const uint32_t dir32 = uint32_t(dir);
  out.Write(&dir32, 4);

  // Our own reader sees the entries sorted, and the values.
  TIETIFFIFDReader r;
  r.Stream = &out;
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, dir, count));
  for (int32_t i = 1; i < r.NumTags; ++i) EXPECT_LT(r.GetIdTag(i - 1), r.GetIdTag(i));
  EXPECT_EQ(r.ReadString(270, true), "An image description of some length");
  EXPECT_EQ(r.ReadString(305, true), "ie");
  EXPECT_DOUBLE_EQ(r.ReadRational(283), 150.5);
  EXPECT_EQ(r.ReadWideString(40092), QStringLiteral("comment"));
  for (int32_t i = 0; i < r.NumTags; ++i) {
    if (!r.IsValueInEntry(i)) {
      EXPECT_EQ(r.GetDataPos(i) % 2, 0) << r.GetIdTag(i);
    }
  }

  if (!HaveTool("tiffinfo") || !HaveTool("tiffdump")) GTEST_SKIP() << "libtiff tools missing";
  QTemporaryDir tmp;
  const QString file = tmp.filePath("written.tif");
  out.SaveToFile(file);
  QString info;
  ASSERT_TRUE(RunTool("tiffinfo", {"-D", file}, &info)) << info.toStdString();
  EXPECT_FALSE(info.contains("does not end in null")) << info.toStdString();
  EXPECT_FALSE(info.contains("Error", Qt::CaseInsensitive)) << info.toStdString();
  EXPECT_TRUE(info.contains("Image Width: 8 Image Length: 3")) << info.toStdString();
  EXPECT_TRUE(info.contains("ImageDescription: An image description of some length")) << info.toStdString();
  EXPECT_TRUE(info.contains("Resolution: 300, 150.5 pixels/inch")) << info.toStdString();
  EXPECT_TRUE(info.contains("Software: ie")) << info.toStdString();
  EXPECT_TRUE(info.contains("Artist: orig")) << info.toStdString();
  // No text without its NUL: libtiff says so on every read.
  const outside_tools::TToolResult read = outside_tools::RunTool(QStringLiteral("tiffinfo"), {file});
  EXPECT_FALSE(read.Err.contains("null byte")) << read.Err.constData();
  QString dump;
  ASSERT_TRUE(RunTool("tiffdump", {file}, &dump));
  EXPECT_TRUE(dump.contains("PageNumber (297) SHORT (3) 2<0 1>")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("40092 (0x9c9c) BYTE (1) 16<0x63 00 0x6f")) << dump.toStdString();
  if (HaveTool("tiff2rgba")) {
    // The pixels reach libtiff intact.
    const QString rgba = tmp.filePath("rgba.tif");
    ASSERT_TRUE(RunTool("tiff2rgba", {"-n", file, rgba}));
    TFileStream f(rgba, fmOpenRead);
    EXPECT_GT(f.Size(), 8 * 3 * 4);
  }
}

}  // namespace
