// The CRW heap reader on files made here: the metadata records, the
// smallest JPEG as EXIF thumbnail and the largest as preview, the maker-note
// block, the 256-record cut, and files that are not CRW or that loop.
#include "imaging/io/crw_heap.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/tags_handler.h"
#include "platform/rtl/streams.h"
#include "testsupport/counting_stream.h"
#include "testsupport/crw_builder.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using crw_builder::TRecord;
using crw_builder::TWriter;

std::vector<uint8_t> Jpeg(int32_t W, int32_t H) {
  TIEBitmap b;
  b.Allocate(W, H, ie24RGB);
  b.Fill(0x404040);
  return jpegtest::WriteOurJpeg(b);
}

void Fill(TMemoryStream& s, const std::vector<uint8_t>& Bytes) {
  if (!Bytes.empty()) s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  s.SetPosition(0);
}

// A camera-like tree: texts in the root, values and previews in sub-heaps.
std::vector<uint8_t> CameraFile(bool BigEndian) {
  TWriter w{BigEndian};
  TRecord make{0x080A, {}};
  make.Data = crw_builder::Text("Canon");
  const std::vector<uint8_t> model = crw_builder::Text("Canon EOS D60");
  make.Data.insert(make.Data.end(), model.begin(), model.end());
  std::vector<TRecord> values = {
      {0x101C, w.U16({400})},
      {0x1029, w.U16({0, 1600})},
      {0x180E, w.U32({1000000000})},
      {0x1810, w.U32({3072, 2048})},
      {0x1818, crw_builder::Floats({1.0f, 7.0f, 5.0f})},
      {0x102A, w.U16({11, 22, 33})},
      {0x102D, w.U16({7})},
  };
  values[1].Inline = true;  // the focal length lives in its record
  std::vector<TRecord> previews = {{0x2008, Jpeg(160, 120)}, {0x2007, Jpeg(320, 240)}};
  std::vector<TRecord> root = {
      {0x0805, crw_builder::Text("A description")},
      {0x300A, {}, {make, {0x080B, crw_builder::Text("Firmware 1.0")}}},
      {0x3004, {}, values},
      {0x2800, {}, previews},
  };
  return w.File(root);
}

TEST(CRWHeap, MetadataOfBothByteOrders) {
  for (bool big : {false, true}) {
    TMemoryStream s;
    Fill(s, CameraFile(big));
    TIOParams p;
    ReadCRWMetadata(&s, &p);
    EXPECT_EQ(p.EXIF_ImageDescription, "A description") << big;
    EXPECT_EQ(p.EXIF_Make, "Canon") << big;
    EXPECT_EQ(p.EXIF_Model, "Canon EOS D60") << big;
    EXPECT_EQ(p.EXIF_Software, "Firmware 1.0") << big;
    EXPECT_EQ(p.EXIF_ISOSpeedRatings[0], 400) << big;
    EXPECT_DOUBLE_EQ(p.EXIF_FocalLength(), 50.0) << big;  // 1600 / 32
    EXPECT_EQ(p.EXIF_DateTime, "2001:09:09 01:46:40") << big;
    EXPECT_EQ(p.EXIF_ExifImageWidth(), 3072) << big;
    EXPECT_EQ(p.EXIF_ExifImageHeight(), 2048) << big;
    EXPECT_DOUBLE_EQ(p.EXIF_ShutterSpeedValue(), 7.0) << big;
    EXPECT_DOUBLE_EQ(p.EXIF_ApertureValue(), 5.0) << big;
    // The smaller preview is the thumbnail.
    ASSERT_NE(p.EXIF_Bitmap(), nullptr);
    EXPECT_EQ(p.EXIF_Bitmap()->Width(), 160) << big;
    EXPECT_EQ(p.EXIF_Bitmap()->Height(), 120) << big;
    EXPECT_EQ(s.Position(), 0) << big;
  }
}

TEST(CRWHeap, MakerNoteBlockHoldsTheEntriesInOrder) {
  TMemoryStream s;
    Fill(s, CameraFile(false));
  TIOParams p;
  ReadCRWMetadata(&s, &p);
  TMemoryStream* d = p.EXIF_MakerNote()->Data();
  ASSERT_NE(d, nullptr);
  const uint8_t* m = d->Memory();
  ASSERT_GE(d->Size(), 2 + 24);
  EXPECT_EQ(m[0] | m[1] << 8, 2);  // two entries
  // First entry: tag 4 (record 0x102A), type 3, count = data length 6, values
  // right after the directory.
  EXPECT_EQ(m[2] | m[3] << 8, 4);
  EXPECT_EQ(m[4] | m[5] << 8, 3);
  EXPECT_EQ(m[6] | m[7] << 8, 6);
  EXPECT_EQ(m[10] | m[11] << 8, 26);
  EXPECT_EQ(m[14] | m[15] << 8, 1);  // second entry's tag
  EXPECT_EQ(m[26] | m[27] << 8, 11);  // first value as stored
  EXPECT_EQ(d->Size(), 26 + 2 * 6 + 2 * 2);
}

TEST(CRWHeap, FileWithoutMakerNoteRecordsGetsAnEmptyBlock) {
  TWriter w;
  TMemoryStream s;
    Fill(s, w.File({{0x0805, crw_builder::Text("x")}}));
  TIOParams p;
  ReadCRWMetadata(&s, &p);
  TMemoryStream* d = p.EXIF_MakerNote()->Data();
  ASSERT_EQ(d->Size(), 2);
  EXPECT_EQ(d->Memory()[0], 0);
  EXPECT_EQ(d->Memory()[1], 0);
}

TEST(CRWHeap, LargestJpegIsThePreview) {
  TMemoryStream s;
    Fill(s, CameraFile(true));
  TIEBitmap b;
  LoadCRWEmbeddedJpeg(&b, &s);
  EXPECT_EQ(b.Width(), 320);
  EXPECT_EQ(b.Height(), 240);
}

TEST(CRWHeap, OnlyTheFirst256RecordsOfAHeapAreRead) {
  TWriter w;
  std::vector<TRecord> root;
  for (int i = 0; i < 300; ++i) root.push_back({0x0805, crw_builder::Text(std::to_string(i))});
  root[255].Tag = 0x080B;  // software is record 256: read
  root[299].Data = crw_builder::Text("last");
  root.push_back({0x101C, w.U16({800})});  // record 301: not read
  TMemoryStream s;
    Fill(s, w.File(root));
  TIOParams p;
  ReadCRWMetadata(&s, &p);
  EXPECT_EQ(p.EXIF_Software, "255");
  EXPECT_EQ(p.EXIF_ImageDescription, "254");
  EXPECT_EQ(p.EXIF_ISOSpeedRatings[0], 0);
}

struct TNotCrwCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

TEST(CRWHeap, OtherFilesAreLeftAlone) {
  const std::vector<TNotCrwCase> cases = {
      {"TIFF", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"short", {'I', 'I', 26, 0, 0, 0, 'H', 'E', 'A', 'P'}},
      {"empty", {}},
  };
  for (const TNotCrwCase& c : cases) {
    TMemoryStream s;
    Fill(s, c.Bytes);
    TIOParams p;
    p.EXIF_Make = "kept";
    ReadCRWMetadata(&s, &p);
    TIEBitmap b;
    LoadCRWEmbeddedJpeg(&b, &s);
    EXPECT_FALSE(IsCRWStream(&s)) << c.Name;
    EXPECT_EQ(p.EXIF_Make, "kept") << c.Name;
    EXPECT_TRUE(b.IsEmpty()) << c.Name;
  }
}

TEST(CRWHeap, SelfReferringHeapsEndQuickly) {
  // A root heap whose one record is a sub-heap covering the root itself.
  TWriter w;
  std::vector<uint8_t> file = w.File({{0x300A, w.U16({0, 0, 0, 0})}, {0x300B, w.U16({0, 0})}});
  // Point both sub-heap records at the root's start with the root's length.
  const size_t table = file.size() - 4 - 2 - 20;
  const uint32_t rootLength = uint32_t(file.size() - 26);
  for (int r = 0; r < 2; ++r) {
    const size_t rec = table + 2 + 10 * size_t(r);
    for (int i = 0; i < 4; ++i) file[rec + 2 + size_t(i)] = uint8_t(rootLength >> (8 * i));
    for (int i = 0; i < 4; ++i) file[rec + 6 + size_t(i)] = 0;
  }
  TMemoryStream s;
    Fill(s, file);
  TIOParams p;
  ReadCRWMetadata(&s, &p);
  TIEBitmap b;
  LoadCRWEmbeddedJpeg(&b, &s);
  EXPECT_TRUE(b.IsEmpty());
}

TEST(CRWHeap, AJpegNamedByEverySelfReferringHeapIsMeasuredOnce) {
  // The root holds a JPEG and two sub-heaps that both cover the root: the
  // walk meets the same JPEG record thousands of times, 16 heaps deep.
  TWriter w;
  const std::vector<uint8_t> jpeg = Jpeg(64, 48);
  std::vector<uint8_t> file = w.File({{0x2007, jpeg}, {0x300A, w.U16({0, 0, 0, 0})}, {0x300B, w.U16({0, 0})}});
  const size_t table = file.size() - 4 - 2 - 30;
  const uint32_t rootLength = uint32_t(file.size() - 26);
  for (int r = 1; r < 3; ++r) {
    const size_t rec = table + 2 + 10 * size_t(r);
    for (int i = 0; i < 4; ++i) file[rec + 2 + size_t(i)] = uint8_t(rootLength >> (8 * i));
    for (int i = 0; i < 4; ++i) file[rec + 6 + size_t(i)] = 0;
  }
  TCountingStream s;
  Fill(s, file);
  TIEBitmap b;
  LoadCRWEmbeddedJpeg(&b, &s);
  EXPECT_EQ(b.Width(), 64);
  // The tables are read record by record; the JPEG is read twice (measured,
  // then loaded), not once per record that names it.
  const int64_t tables = int64_t(kCRWMaxRecords) * 16;
  EXPECT_LT(s.BytesRead, tables + 4 * int64_t(jpeg.size()) + int64_t(file.size()));
  s.BytesRead = 0;
  s.SetPosition(0);
  TIOParams p;
  ReadCRWMetadata(&s, &p);
  EXPECT_EQ(p.EXIF_Bitmap()->Width(), 64);
  EXPECT_LT(s.BytesRead, tables + 4 * int64_t(jpeg.size()) + int64_t(file.size()));
}

TEST(CRWHeap, OnlyTheFirstJpegCandidatesAreMeasured) {
  // kCRWMaxJpegCandidates small JPEGs, then a large one: it is never looked at.
  TWriter w;
  std::vector<TRecord> root;
  for (int i = 0; i < kCRWMaxJpegCandidates; ++i) root.push_back({0x2007, Jpeg(16 + i, 16 + i)});
  root.push_back({0x2007, Jpeg(200, 100)});
  TMemoryStream s;
  Fill(s, w.File(root));
  TIEBitmap b;
  LoadCRWEmbeddedJpeg(&b, &s);
  EXPECT_EQ(b.Width(), 16 + kCRWMaxJpegCandidates - 1);
}

TEST(CRWHeap, JpegClaimingMorePixelsThanItsBytesHoldIsPassedOver) {
  // A small JPEG whose frame header says 60000 x 60000.
  std::vector<uint8_t> jpeg = Jpeg(16, 16);
  for (size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
      break;
    }
  TWriter w;
  TMemoryStream s;
  Fill(s, w.File({{0x2007, jpeg}, {0x2008, Jpeg(24, 16)}}));
  TIOParams p;
  ReadCRWMetadata(&s, &p);
  EXPECT_EQ(p.EXIF_Bitmap()->Width(), 24);  // the honest one
  TIEBitmap b;
  LoadCRWEmbeddedJpeg(&b, &s);
  EXPECT_EQ(b.Width(), 24);
}

TEST(CRWHeap, JpegRecordClaimingBytesPastTheFileEndIsJudgedByWhatExists) {
  // 3000 x 3000 from about 600 bytes, in a record that claims 256 MiB: only
  // the bytes present may back the pixels, on the thumbnail road and the
  // preview road alike.
  std::vector<uint8_t> jpeg = Jpeg(16, 16);
  for (size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0x0B, jpeg[i + 6] = 0xB8, jpeg[i + 7] = 0x0B, jpeg[i + 8] = 0xB8;
      break;
    }
  TRecord lying{0x2007, jpeg};
  lying.ClaimedSize = 0x10000000;
  TWriter w;
  TMemoryStream s;
  Fill(s, w.File({{0x2800, {}, {lying}}}));
  TIOParams p;
  ReadCRWMetadata(&s, &p);
  ASSERT_NE(p.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(p.EXIF_Bitmap()->Width(), 0);
  TIEBitmap b;
  LoadCRWEmbeddedJpeg(&b, &s);
  EXPECT_EQ(b.Width(), 0);
}

TEST(CRWHeap, LoadJpegFromFileCRWThroughTheComponent) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("shot.crw"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(file, outside_tools::ToByteArray(CameraFile(false))));
  TVazuzAdIO io;
  ASSERT_TRUE(io.LoadJpegFromFileCRW(file)) << io.LastError().toStdString();
  EXPECT_EQ(io.IEBitmap()->Width(), 320);
  EXPECT_EQ(io.GetParams()->FileType, ioRAW);
  EXPECT_EQ(io.GetParams()->Filename, file);
  EXPECT_FALSE(io.LoadJpegFromFileCRW(String()));

  const QString tiff = dir.filePath(QStringLiteral("not.crw"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(tiff, QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16)));
  EXPECT_FALSE(io.LoadJpegFromFileCRW(tiff));
  EXPECT_EQ(io.LastError(), QStringLiteral("Not a CRW file"));
}

}  // namespace
