// The DICOM reader and pixel decoder on small hand-made files: element
// classification, sequences, palettes, the window and range arithmetic,
// packed and subsampled layouts, the run-length coder, the lossless JPEG
// decoder's refusals, tag injection and the front end's handler.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/zlib_stream.h"
#include "imaging/dicom/dicom_reader.h"
#include "imaging/dicom/dicom_rle.h"
#include "imaging/dicom/dicom_writer.h"
#include "imaging/dicom/lossless_jpeg.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/container/multi_bitmap.h"
#include "testsupport/counting_stream.h"
#include "testsupport/outside_tools.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Explicit VR little endian elements after a preamble and "DICM" (or, with
// Implicit, bare implicit VR elements from offset 0).
class TBuilder {
 public:
  explicit TBuilder(bool Implicit = false) : fImplicit(Implicit) {
    if (!Implicit) {
      b.assign(128, 0);
      Raw("DICM");
    }
  }
  void Raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
  void U16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
  void U32(uint32_t v) { U16(uint16_t(v)), U16(uint16_t(v >> 16)); }
  void Element(uint16_t g, uint16_t e, const char* vr, const std::vector<uint8_t>& v) {
    U16(g), U16(e);
    const std::string r(vr);
    if (fImplicit) {
      U32(uint32_t(v.size()));
    } else if (r == "OB" || r == "OW" || r == "SQ" || r == "UN" || r == "UT") {
      Raw(r), U16(0), U32(uint32_t(v.size()));
    } else {
      Raw(r), U16(uint16_t(v.size()));
    }
    b.insert(b.end(), v.begin(), v.end());
  }
  void Text(uint16_t g, uint16_t e, const char* vr, std::string s) {
    if (s.size() % 2) s += ' ';
    Element(g, e, vr, std::vector<uint8_t>(s.begin(), s.end()));
  }
  void Us(uint16_t g, uint16_t e, uint16_t v) { Element(g, e, "US", {uint8_t(v), uint8_t(v >> 8)}); }
  // A UID, padded with a zero byte as the standard asks.
  void Uid(uint16_t g, uint16_t e, std::string s) {
    if (s.size() % 2) s += '\0';
    Element(g, e, "UI", std::vector<uint8_t>(s.begin(), s.end()));
  }
  void Words(uint16_t g, uint16_t e, const std::vector<uint16_t>& w) {
    std::vector<uint8_t> v;
    for (uint16_t x : w) v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8));
    Element(g, e, "OW", v);
  }
  // Transfer syntax and an image description.
  void Image(const char* TS, int W, int H, int Samples, int Allocated, int Stored, const char* Photometric,
             int Representation = 0) {
    Text(0x0002, 0x0010, "UI", TS);
    Us(0x0028, 0x0002, uint16_t(Samples));
    Text(0x0028, 0x0004, "CS", Photometric);
    Us(0x0028, 0x0010, uint16_t(H));
    Us(0x0028, 0x0011, uint16_t(W));
    Us(0x0028, 0x0100, uint16_t(Allocated));
    Us(0x0028, 0x0101, uint16_t(Stored));
    Us(0x0028, 0x0102, uint16_t(std::max(Stored - 1, 0)));
    Us(0x0028, 0x0103, uint16_t(Representation));
  }
  void Pixels(std::vector<uint8_t> v) {
    if (v.size() % 2) v.push_back(0);
    Element(0x7FE0, 0x0010, "OB", v);
  }
  std::vector<uint8_t> b;

 private:
  bool fImplicit;
};

struct TRead {
  TIEBitmap Bitmap;
  TIOParams Params;
  bool Aborted = false;
  std::string Failure;
};

std::unique_ptr<TRead> Read(const std::vector<uint8_t>& Bytes, TIEDicomRange Range = iedrAdjust) {
  auto r = std::make_unique<TRead>();
  TMemoryStream s;
  s.Bytes() = Bytes;
  r->Params.DICOM_Range = Range;
  TProgressRec progress = ProgressInitAbortOnly(r->Aborted, true);
  ProgressTakeFailure();
  IEReadDicomStream(&s, &r->Bitmap, &r->Params, progress, false);
  r->Failure = ProgressTakeFailure();
  return r;
}

// The tags of Bytes, read as the reader reads them before any frame.
struct TTagRead {
  TMemoryStream Stream;
  TIOParams Params;
  bool Aborting = false;
  std::unique_ptr<TDicomReadContext> Context;
};
std::unique_ptr<TTagRead> ReadTagsOf(const std::vector<uint8_t>& Bytes) {
  auto r = std::make_unique<TTagRead>();
  r->Stream.Bytes() = Bytes;
  r->Context = std::make_unique<TDicomReadContext>(&r->Stream, ProgressInitAbortOnly(r->Aborting, true));
  r->Context->ReadHeader();
  r->Context->ReadTags(&r->Params);
  return r;
}

uint16_t Word(TIEBitmap& B, int x, int y = 0) { return static_cast<const uint16_t*>(B.Scanline(y))[x]; }
uint8_t Byte(TIEBitmap& B, int x, int y = 0) { return static_cast<const uint8_t*>(B.Scanline(y))[x]; }

std::vector<uint8_t> Words(const std::vector<uint16_t>& w) {
  std::vector<uint8_t> v;
  for (uint16_t x : w) v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8));
  return v;
}

// A signed CT image, window 40/400, intercept -1024: stored values for
// -200, -160, 40, 239 and 300 units.
std::vector<uint8_t> CtFile() {
  TBuilder f;
  f.Image("1.2.840.10008.1.2.1", 5, 1, 1, 16, 16, "MONOCHROME2", 1);
  f.Text(0x0028, 0x1050, "DS", "40\\50");
  f.Text(0x0028, 0x1051, "DS", "400");
  f.Text(0x0028, 0x1052, "DS", "-1024");
  f.Text(0x0028, 0x1053, "DS", "1");
  f.Pixels(Words({824, 864, 1064, 1263, 1324}));
  return f.b;
}

TEST(DicomWindow, SignedCtInAdjustRangeClampsToTheWindow) {
  auto r = Read(CtFile(), iedrAdjust);
  ASSERT_FALSE(r->Aborted) << r->Failure;
  ASSERT_EQ(r->Bitmap.PixelFormat(), ie16g);
  const uint16_t expected[] = {0, 0, 32849, 65535, 65535};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(Word(r->Bitmap, x), expected[x]) << x;
  EXPECT_TRUE(r->Params.DICOM_RangeAdjusted);
}

TEST(DicomWindow, SignedCtInBlackWhiteRangeShiftsAndSetsTheLimits) {
  auto r = Read(CtFile(), iedrSetBlackWhite);
  ASSERT_FALSE(r->Aborted) << r->Failure;
  EXPECT_EQ(Word(r->Bitmap, 0), 824 + 32768);
  EXPECT_EQ(r->Params.DICOM_WindowCenterOffset, 33792);
  EXPECT_EQ(r->Bitmap.BlackValue(), 33632);
  EXPECT_EQ(r->Bitmap.WhiteValue(), 34031);
}

TEST(DicomWindow, Monochrome1IsInvertedInBothRanges) {
  for (const TIEDicomRange range : {iedrAdjust, iedrSetBlackWhite}) {
    TBuilder f;
    f.Image("1.2.840.10008.1.2.1", 3, 1, 1, 8, 8, "MONOCHROME1");
    f.Pixels({0, 100, 255});
    auto r = Read(f.b, range);
    ASSERT_FALSE(r->Aborted) << r->Failure;
    EXPECT_EQ(Byte(r->Bitmap, 0), 255) << range;
    EXPECT_EQ(Byte(r->Bitmap, 1), 155) << range;
    EXPECT_EQ(Byte(r->Bitmap, 2), 0) << range;
  }
  TBuilder f;
  f.Image("1.2.840.10008.1.2.1", 2, 1, 1, 16, 16, "MONOCHROME1");
  f.Text(0x0028, 0x1050, "DS", "32768");
  f.Text(0x0028, 0x1051, "DS", "65536");
  f.Pixels(Words({0, 65535}));
  auto r = Read(f.b, iedrAdjust);
  EXPECT_EQ(Word(r->Bitmap, 0), 65535);
  EXPECT_EQ(Word(r->Bitmap, 1), 0);
}

TEST(DicomLayouts, SubsampledPackedAndBitPackedRowsDecode) {
  {
    TBuilder f;  // two pixels from Y1 Y2 Cb Cr
    f.Image("1.2.840.10008.1.2.1", 2, 1, 3, 8, 8, "YBR_FULL_422");
    f.Pixels({100, 200, 128, 128});
    auto r = Read(f.b, iedrSetBlackWhite);
    ASSERT_FALSE(r->Aborted) << r->Failure;
    const TRGB* p = static_cast<const TRGB*>(r->Bitmap.Scanline(0));
    EXPECT_EQ(p[0], (TRGB{100, 100, 100}));
    EXPECT_EQ(p[1], (TRGB{200, 200, 200}));
  }
  {
    TBuilder f;  // 12 bits packed: 0x12 0x34 0x56
    f.Image("1.2.840.10008.1.2.1", 2, 1, 1, 12, 12, "MONOCHROME2");
    f.Pixels({0x12, 0x34, 0x56});
    auto r = Read(f.b, iedrSetBlackWhite);
    ASSERT_FALSE(r->Aborted) << r->Failure;
    EXPECT_EQ(Word(r->Bitmap, 0), 0x412);
    EXPECT_EQ(Word(r->Bitmap, 1), 0x563);
  }
  {
    TBuilder f;  // one bit, lowest first, running on across rows of 3
    f.Image("1.2.840.10008.1.2.1", 3, 2, 1, 1, 1, "MONOCHROME2");
    f.Pixels({0b00100101});
    auto r = Read(f.b);
    ASSERT_FALSE(r->Aborted) << r->Failure;
    ASSERT_EQ(r->Bitmap.PixelFormat(), ie1g);
    const bool expected[2][3] = {{true, false, true}, {false, false, true}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(r->Bitmap.Pixels_ie1g(x, y), expected[y][x]) << x << "," << y;
  }
}

TEST(DicomFailures, UndecodableAndDamagedFramesSayWhy) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
  };
  auto image = [](const char* TS, std::vector<uint8_t> Pixels) {
    TBuilder f;
    f.Image(TS, 4, 4, 1, 8, 8, "MONOCHROME2");
    f.Pixels(std::move(Pixels));
    return f.b;
  };
  // Encapsulated pixel data whose frame item is missing.
  TBuilder noItem;
  noItem.Image("1.2.840.10008.1.2.5", 4, 4, 1, 8, 8, "MONOCHROME2");
  noItem.U16(0x7FE0), noItem.U16(0x0010), noItem.Raw("OB"), noItem.U16(0), noItem.U32(0xFFFFFFFF);
  noItem.U16(0xFFFE), noItem.U16(0xE000), noItem.U32(0);
  noItem.U16(0x1234), noItem.U16(0x5678), noItem.U32(0);
  // Run-length frame whose only segment is short.
  std::vector<uint8_t> rle(64, 0);
  rle[0] = 1;
  rle[4] = 64;
  rle.insert(rle.end(), {uint8_t(0xFB), 7});  // six bytes of 16
  TBuilder shortRle;
  shortRle.Image("1.2.840.10008.1.2.5", 4, 4, 1, 8, 8, "MONOCHROME2");
  shortRle.U16(0x7FE0), shortRle.U16(0x0010), shortRle.Raw("OB"), shortRle.U16(0), shortRle.U32(0xFFFFFFFF);
  shortRle.U16(0xFFFE), shortRle.U16(0xE000), shortRle.U32(0);
  shortRle.U16(0xFFFE), shortRle.U16(0xE000), shortRle.U32(uint32_t(rle.size()));
  shortRle.b.insert(shortRle.b.end(), rle.begin(), rle.end());
  shortRle.U16(0xFFFE), shortRle.U16(0xE0DD), shortRle.U32(0);
  // A frame far larger than the file: refused before any buffer is made.
  TBuilder huge;
  huge.Image("1.2.840.10008.1.2.1", 65535, 65535, 1, 16, 16, "MONOCHROME2");
  huge.Pixels({1, 2, 3, 4});
  // One coded frame of a 4 x 4 image in encapsulated pixel data.
  auto encapsulated = [](const char* TS, const char* Photometric = "MONOCHROME2") {
    TBuilder f;
    f.Image(TS, 4, 4, 1, 8, 8, Photometric);
    f.U16(0x7FE0), f.U16(0x0010), f.Raw("OB"), f.U16(0), f.U32(0xFFFFFFFF);
    f.U16(0xFFFE), f.U16(0xE000), f.U32(0);
    f.U16(0xFFFE), f.U16(0xE000), f.U32(8);
    f.b.insert(f.b.end(), {0xFF, 0xD8, 0xFF, 0xF7, 0x00, 0x0B, 0x08, 0x00});
    f.U16(0xFFFE), f.U16(0xE0DD), f.U32(0);
    return f.b;
  };
  // A segmented palette whose first mapped value lies past its entries:
  // the entries below it would take their value from past the table. First
  // as the fuzzer found it (2048 of 256 entries, implicit VR, nothing else),
  // then in a palette image.
  const std::vector<uint8_t> paletteCrash = {0x28, 0x00, 0x01, 0x11, 0x55, 0x53, 0x06, 0x00, 0x00, 0x01, 0x00, 0x08,
                                             0x08, 0x00, 0x28, 0x00, 0x21, 0x12, 0x01, 0x00, 0x00, 0x00, 0x00};
  TBuilder pastTable;
  pastTable.Image("1.2.840.10008.1.2.1", 1, 1, 1, 8, 8, "PALETTE COLOR");
  pastTable.Words(0x0028, 0x1101, {256, 256, 16});
  pastTable.Words(0x0028, 0x1221, {0, 1, 500});
  pastTable.Pixels({0, 0});
  // Reports, look-up tables and worklists hold tags only.
  TBuilder report;
  report.Text(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  report.Text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.88.11");
  report.Text(0x0010, 0x0010, "PN", "A^B");
  // Colour of 16 bits a sample: no decoder here takes it.
  TBuilder deepColour;
  deepColour.Image("1.2.840.10008.1.2.1", 2, 1, 3, 16, 16, "RGB");
  deepColour.Pixels(std::vector<uint8_t>(12, 9));
  // A deflated data set that is no deflate stream.
  TBuilder notDeflate;
  notDeflate.Text(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1.99");
  notDeflate.Raw(std::string(16, '\xFF'));
  const TCase cases[] = {
      {"video", image("1.2.840.10008.1.2.4.100", std::vector<uint8_t>(16, 1)), "DICOM video frames cannot be decoded"},
      {"missing item", noItem.b, "DICOM file damaged: a frame item is missing"},
      {"short segment", shortRle.b, "DICOM run-length frame damaged: a segment is short"},
      {"huge native frame", huge.b, "DICOM file truncated: the pixel data stops short"},
      {"no size", image("1.2.840.10008.1.2.1", {}), "DICOM file truncated: the pixel data stops short"},
      {"JPEG-LS", encapsulated("1.2.840.10008.1.2.4.80"),
       "DICOM transfer syntax 1.2.840.10008.1.2.4.80 (JPEG-LS lossless) is not supported"},
      {"JPEG-LS near-lossless", encapsulated("1.2.840.10008.1.2.4.81"),
       "DICOM transfer syntax 1.2.840.10008.1.2.4.81 (JPEG-LS near-lossless) is not supported"},
      {"JPEG-LS palette", encapsulated("1.2.840.10008.1.2.4.80", "PALETTE COLOR"),
       "DICOM transfer syntax 1.2.840.10008.1.2.4.80 (JPEG-LS lossless) is not supported"},
      {"unknown coding", encapsulated("1.2.840.10008.1.2.4.110"),
       "DICOM transfer syntax 1.2.840.10008.1.2.4.110 is not supported"},
      {"palette past its table, fuzzed", paletteCrash,
       "DICOM palette damaged: its first mapped value lies past its table"},
      {"palette past its table", pastTable.b, "DICOM palette damaged: its first mapped value lies past its table"},
      {"tags only", report.b, "The DICOM file holds no image"},
      {"deflated data set damaged", notDeflate.b, "DICOM deflated data set damaged"},
      {"16-bit colour", deepColour.b, "DICOM image layout is not supported: 3 samples of 16 bits (16 stored), RGB"},
  };
  for (const TCase& c : cases) {
    auto r = std::make_unique<TRead>();
    r->Bitmap.Allocate(3, 3, ie24RGB);
    TMemoryStream s;
    s.Bytes() = c.Bytes;
    TProgressRec progress = ProgressInitAbortOnly(r->Aborted, true);
    ProgressTakeFailure();
    IEReadDicomStream(&s, &r->Bitmap, &r->Params, progress, false);
    EXPECT_TRUE(r->Aborted) << c.Name;
    EXPECT_EQ(ProgressTakeFailure(), c.Message) << c.Name;
    if (std::string(c.Name) == "video") {
      EXPECT_EQ(r->Bitmap.Width(), 3);
    }
  }
}

TEST(DicomTags, ValueTextsAndFrameCountsAreRead) {
  struct TNumber {
    const char* Text;
    double Expected;
  };
  for (const TNumber& n : {TNumber{"40\\400", 40}, TNumber{"40,5", 40.5}, TNumber{" 12.25 ", 12.25},
                           TNumber{"abc", -7}, TNumber{"", -7}})
    EXPECT_EQ(IEDicomFirstValueToFloat(n.Text, -7), n.Expected) << n.Text;
  struct TFrames {
    const char* Text;
    int32_t Expected;
  };
  for (const TFrames& c : {TFrames{" 12 ", 12}, TFrames{"x", 1}, TFrames{"3", 3}}) {
    TBuilder f;
    f.Text(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
    f.Text(0x0028, 0x0008, "IS", c.Text);
    EXPECT_EQ(ReadTagsOf(f.b)->Context->FrameCount, c.Expected) << c.Text;
  }
}

// A file claiming far more frames than its pixel data holds counts the ones
// it holds, so that a multi-frame load does not walk phantom frames.
TEST(DicomTags, FrameCountsAreBoundedByThePixelData) {
  struct TCase {
    const char* TS;
    std::vector<uint8_t> Pixels;
    int32_t Expected;
  };
  for (const TCase& c : {TCase{"1.2.840.10008.1.2.1", {1, 2, 3, 4, 5, 6, 7, 8}, 2},
                         TCase{"1.2.840.10008.1.2.5", std::vector<uint8_t>(40, 0), 5}}) {
    TBuilder f;
    f.Image(c.TS, 2, 2, 1, 8, 8, "MONOCHROME2");
    f.Text(0x0028, 0x0008, "IS", "1000000");
    f.Pixels(c.Pixels);
    TMemoryStream s;
    s.Bytes() = f.b;
    EXPECT_EQ(IEDicomStreamImageCount(&s), c.Expected) << c.TS;
  }
}

// A sequence (0040,A730) nested Depth deep around a patient name, written
// with undefined or defined lengths.
std::vector<uint8_t> Nested(int Depth, bool Undefined) {
  TBuilder leaf(true);
  leaf.Text(0x0010, 0x0010, "PN", "A^B");
  std::vector<uint8_t> inner = leaf.b;
  for (int d = 0; d < Depth; ++d) {
    TBuilder s(true);
    s.U16(0x0040), s.U16(0xA730), s.U32(Undefined ? 0xFFFFFFFF : uint32_t(inner.size() + 8 + (Undefined ? 8 : 0)));
    s.U16(0xFFFE), s.U16(0xE000), s.U32(Undefined ? 0xFFFFFFFF : uint32_t(inner.size()));
    s.b.insert(s.b.end(), inner.begin(), inner.end());
    if (Undefined) {
      s.U16(0xFFFE), s.U16(0xE00D), s.U32(0);
      s.U16(0xFFFE), s.U16(0xE0DD), s.U32(0);
    }
    inner = s.b;
  }
  return inner;
}

int SequenceDepth(const TIEDicomTags* Tags) {
  const TIEDicomTagItems* items = Tags->GetTagChildren(0x0040, 0xA730);
  if (items == nullptr || items->empty()) return Tags->GetTagString(0x0010, 0x0010).trimmed() == "A^B" ? 0 : -100;
  return 1 + SequenceDepth((*items)[0].get());
}

TEST(DicomTags, SequencesOfEitherLengthFormGiveTheSameItems) {
  for (const bool undefined : {false, true}) {
    auto r = ReadTagsOf(Nested(3, undefined));
    EXPECT_TRUE(r->Context->Implicit);
    EXPECT_EQ(SequenceDepth(r->Params.DICOM_Tags()), 3) << undefined;
  }
  // Nesting far beyond any real file neither overflows the stack nor hangs.
  TMemoryStream deep;
  deep.Bytes() = Nested(2000, true);
  EXPECT_EQ(IEDicomStreamImageCount(&deep), 0);
}

TEST(DicomTags, AnUnknownElementBeforeAnItemIsASequence) {
  TBuilder f(true);
  f.U16(0x0019), f.U16(0x10FF), f.U32(0xFFFFFFFF);
  f.U16(0xFFFE), f.U16(0xE000), f.U32(0xFFFFFFFF);
  f.Text(0x0010, 0x0010, "PN", "A^B");
  f.U16(0xFFFE), f.U16(0xE00D), f.U32(0);
  f.U16(0xFFFE), f.U16(0xE0DD), f.U32(0);
  auto r = ReadTagsOf(f.b);
  const TIEDicomTag* tag = r->Params.DICOM_Tags()->GetTag(0x0019, 0x10FF);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->DataType, dvSQ);
  ASSERT_NE(tag->Children, nullptr);
  ASSERT_EQ(tag->Children->size(), 1u);
  EXPECT_EQ((*tag->Children)[0]->GetTagString(0x0010, 0x0010).trimmed(), QStringLiteral("A^B"));
}

TEST(DicomTags, SegmentedPalettesExpandAndIndirectLoopsEnd) {
  auto palette = [](const std::vector<uint16_t>& Segments) {
    TBuilder f;
    f.Image("1.2.840.10008.1.2.1", 1, 1, 1, 8, 8, "PALETTE COLOR");
    f.Words(0x0028, 0x1101, {6, 0, 16});
    f.Words(0x0028, 0x1221, Segments);
    return ReadTagsOf(f.b)->Context->RMap;
  };
  EXPECT_EQ(palette({0, 2, 0, 100, 1, 4, 500}), (std::vector<uint16_t>{0, 100, 200, 300, 400, 500}));
  // An indirect segment pointing at itself.
  const std::vector<uint16_t> loop = palette({2, 60000, 0, 0});
  EXPECT_EQ(loop.size(), 6u);
}

TEST(DicomTags, JpegStartedPixelDataIsAThumbnailAndReadingGoesOn) {
  TBuilder f;
  f.Text(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  f.Pixels({0xFF, 0xD8, 0xFF, 0xE0, 0, 0});
  f.Text(0x0010, 0x0010, "PN", "After");
  auto r = ReadTagsOf(f.b);
  EXPECT_EQ(r->Context->ImagePos, -1);
  EXPECT_GT(r->Context->ThumbPos, 0);
  EXPECT_EQ(r->Params.DICOM_Tags()->GetTagString(0x0010, 0x0010).trimmed(), QStringLiteral("After"));
}

TEST(DicomRunLength, RowsEncodeInTheShortestRuns) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> In, Out;
  };
  std::vector<uint8_t> run200(200, 9);
  const TCase cases[] = {
      {"200 equal", run200, {uint8_t(-127), 9, uint8_t(-71), 9}},
      {"ABCABC", {1, 2, 3, 1, 2, 3}, {5, 1, 2, 3, 1, 2, 3}},
      {"AAB", {4, 4, 5}, {2, 4, 4, 5}},
      {"literal then run", {1, 2, 7, 7, 7, 7}, {1, 1, 2, uint8_t(-3), 7}},
      {"one byte", {42}, {0, 42}},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> out;
    IEPackBitsEncodeRow(out, c.In.data(), c.In.size());
    EXPECT_EQ(out, c.Out) << c.Name;
    std::vector<uint8_t> back(c.In.size());
    size_t produced = 0;
    IEDecodeDicomRLESegment(out, back, produced);
    EXPECT_EQ(back, c.In) << c.Name;
  }
  // A run that would go past the buffer is cut there.
  const std::vector<uint8_t> longRun = {uint8_t(-127), 5};
  std::vector<uint8_t> small(10);
  size_t produced = 0;
  IEDecodeDicomRLESegment(longRun, small, produced);
  EXPECT_EQ(produced, 10u);
}

// A lossless JPEG stream: frame header, the given tables, scan header.
std::vector<uint8_t> LosslessHeader(int Tables) {
  std::vector<uint8_t> s = {0xFF, 0xD8, 0xFF, 0xC3, 0, 11, 8, 0, 4, 0, 4, 1, 1, 0x11, 0};
  for (int t = 0; t < Tables; ++t) {
    s.insert(s.end(), {0xFF, 0xC4, 0, 20, uint8_t(t % 4), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  s.insert(s.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 1, 0, 0});
  s.insert(s.end(), 16, 0);
  s.insert(s.end(), {0xFF, 0xD9});
  return s;
}

TEST(LosslessJpeg, RefusesWhatItCannotHoldAndDecodesTheRest) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
    bool Ok;
    const char* Error;
  };
  std::vector<uint8_t> badSymbol = LosslessHeader(1);
  badSymbol[15 + 21] = 17;  // the table's one symbol
  const TCase cases[] = {
      {"too many tables", LosslessHeader(5), false, "Lossless JPEG: more Huffman tables than the decoder holds"},
      {"no table", LosslessHeader(0), false, "Lossless JPEG: no Huffman table"},
      {"symbol out of range", badSymbol, false, "Lossless JPEG: Huffman symbol out of range"},
      {"too short", {0xFF, 0xD8, 0xFF, 0xC3}, false, "Lossless JPEG: the frame is too short"},
      {"one table, all zero differences", LosslessHeader(1), true, ""},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> out(16, 99);
    bool aborting = false;
    std::string error;
    const bool ok = IEDecodeLosslessJPEGBuffer(c.Data, {}, out, ProgressInitAbortOnly(aborting, true), error);
    EXPECT_EQ(ok, c.Ok) << c.Name;
    EXPECT_EQ(error, c.Error) << c.Name;
    if (c.Ok) {
      EXPECT_EQ(out, std::vector<uint8_t>(16, 128)) << c.Name;  // P0 everywhere
    }
  }
  // A baseline stream is not this decoder's: nothing decoded, no failure.
  std::vector<uint8_t> baseline = LosslessHeader(1);
  baseline[3] = 0xC0;
  std::vector<uint8_t> out(16, 99);
  bool aborting = false;
  std::string error;
  EXPECT_TRUE(IEDecodeLosslessJPEGBuffer(baseline, {}, out, ProgressInitAbortOnly(aborting, true), error));
  EXPECT_EQ(out, std::vector<uint8_t>(16, 99));
}

std::vector<uint8_t> SmallImageFile(uint16_t Rows) {
  TIEBitmap b;
  b.Allocate(4, Rows, ie8g);
  for (int y = 0; y < Rows; ++y) std::memset(b.Scanline(y), 10 * y, 4);
  TIOParams params;
  params.DICOM_Tags()->SetTagString(0x0002, 0x0010, "1.2.840.10008.1.2.1", true);
  params.DICOM_Tags()->SetTagString(0x0010, 0x0010, "Old^Name", true);
  params.SetBitDepthFromPixelFormat(ie8g);
  params.SetWidth(4);
  params.SetHeight(Rows);
  TMemoryStream out;
  bool aborting = false;
  IEWriteDicomStream(&out, &b, &params, *std::make_unique<TProgressRec>(ProgressInitAbortOnly(aborting, true)));
  return out.Bytes();
}

TEST(DicomInjection, NewTagsKeepTheImageDescriptionAndPixels) {
  const std::vector<uint8_t> original = SmallImageFile(3);
  TIEDicomTags tags;
  tags.SetTagString(0x0010, 0x0010, "New^Name", true);
  tags.SetTagNumeric(0x0028, 0x0010, 99, true);  // says otherwise: ignored
  TMemoryStream in, out;
  in.Bytes() = original;
  ASSERT_TRUE(IEInjectDicomTags(&in, &tags, &out));
  auto r = Read(out.Bytes(), iedrSetBlackWhite);
  ASSERT_FALSE(r->Aborted) << r->Failure;
  EXPECT_EQ(r->Bitmap.Height(), 3);
  EXPECT_EQ(Byte(r->Bitmap, 0, 2), 20);
  EXPECT_EQ(r->Params.DICOM_Tags()->GetTagString(0x0010, 0x0010).trimmed(), QStringLiteral("New^Name"));

  // A file without pixel data takes new tags only with a content sequence.
  TBuilder tagOnly;
  tagOnly.Text(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  tagOnly.Text(0x0010, 0x0010, "PN", "X");
  TMemoryStream tin, tout;
  tin.Bytes() = tagOnly.b;
  try {
    IEInjectDicomTags(&tin, &tags, &tout);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Tag-only Dicom files require \"Content Sequence\" attribute");
  }
}

TEST(DicomFrontEnd, TheComponentsLoadAndSaveThroughTheHandler) {
  QTemporaryDir dir;
  const QString path = dir.filePath("scan.dcm");
  TIEBitmap bitmap;
  bitmap.Allocate(6, 5, ie16g);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) static_cast<uint16_t*>(bitmap.Scanline(y))[x] = uint16_t(1000 * y + x);
  {
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    io->SaveToFile(path);
    ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
  }
  TIEBitmap loaded;
  auto io = TVazuzAdIO::CreateFromBitmap(&loaded);
  io->Params()->DICOM_Range = iedrSetBlackWhite;
  ASSERT_TRUE(io->LoadFromFile(path)) << io->LastError().toStdString();
  ASSERT_EQ(loaded.Width(), 6);
  EXPECT_EQ(Word(loaded, 5, 4), 4005);
  TVazuzAdMIO mio;
  TIEMultiBitmap frames;
  mio.SetAttachedIEMBitmap(&frames);
  EXPECT_TRUE(mio.LoadFromFileDICOM(path));
  EXPECT_EQ(frames.Count(), 1);
}

// A 32 x 24 image of 12 bits stored in 16, as explicit VR little endian,
// ready for the outside coders; Samples gets its values.
std::vector<uint8_t> TwelveBitFile(int Seed, std::vector<uint16_t>& Samples) {
  Samples.clear();
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) Samples.push_back(uint16_t((x * (120 + Seed) + y * 50 + (x * y) % 200) % 4096));
  TBuilder f;
  f.Image("1.2.840.10008.1.2.1", 32, 24, 1, 16, 12, "MONOCHROME2");
  f.Text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
  f.Text(0x0008, 0x0018, "UI", "2.25.7");
  f.Pixels(Words(Samples));
  return f.b;
}

bool WriteBytes(const QString& Path, const std::vector<uint8_t>& Bytes) {
  QFile file(Path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(Bytes.data()), qint64(Bytes.size())) == qint64(Bytes.size());
}

std::vector<uint8_t> ReadBytes(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = file.readAll();
  return std::vector<uint8_t>(a.begin(), a.end());
}

// A file without pixel data, and one that ends where its pixel data would
// begin, load as no image through either component: a load that gives
// nothing is a failure that says why.
TEST(DicomFrontEnd, AFileWithoutPixelDataIsRefusedByBothComponents) {
  QTemporaryDir dir;
  TBuilder report;
  report.Text(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  report.Text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.88.11");
  report.Text(0x0010, 0x0010, "PN", "A^B");
  std::vector<uint8_t> cut = SmallImageFile(3);
  cut.resize(size_t(ReadTagsOf(cut)->Context->LastTagPosition()));
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
  };
  for (const TCase& c : {TCase{"report", report.b}, TCase{"cut before the pixel data", cut}}) {
    const QString path = dir.filePath(QString::fromLatin1(c.Name) + ".dcm");
    ASSERT_TRUE(WriteBytes(path, c.Bytes));
    TIEBitmap bitmap;
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    EXPECT_FALSE(io->LoadFromFile(path)) << c.Name;
    EXPECT_TRUE(io->Aborting()) << c.Name;
    EXPECT_EQ(io->LastError().toStdString(), "The DICOM file holds no image") << c.Name;
    // Its parameters describe no image either: the read says so rather
    // than giving a 0 x 0 picture.
    bitmap.Allocate(5, 4, ie24RGB);
    auto paramsIO = TVazuzAdIO::CreateFromBitmap(&bitmap);
    EXPECT_FALSE(paramsIO->ParamsFromFile(path)) << c.Name;
    EXPECT_TRUE(paramsIO->Aborting()) << c.Name;
    EXPECT_EQ(paramsIO->LastError().toStdString(), "The DICOM file holds no image") << c.Name;
    EXPECT_EQ(paramsIO->Params()->FileType, ioUnknown) << c.Name;
    EXPECT_EQ(bitmap.Width(), 5) << c.Name;
    TIEMultiBitmap frames;
    TVazuzAdMIO mio;
    mio.SetAttachedIEMBitmap(&frames);
    EXPECT_FALSE(mio.LoadFromFile(path, true)) << c.Name;
    EXPECT_EQ(mio.LastError().toStdString(), "The DICOM file holds no image") << c.Name;
    EXPECT_EQ(frames.Count(), 0) << c.Name;
    TFileStream file(path, fmOpenRead);
    ProgressTakeFailure();
    EXPECT_EQ(IEDicomStreamImageCount(&file), 0) << c.Name;
    EXPECT_EQ(ProgressTakeFailure(), "") << "a count of frames is no failure: " << c.Name;
  }
}

// The multi-frame component reads a file's tags once and each frame once:
// twelve frames behind 64 KB of tags cost about the file, not twelve times
// the tags. Every frame is windowed from its own samples (the file gives no
// window), and every frame takes the file's frame time.
TEST(DicomFrontEnd, AMultiFrameLoadReadsTheTagsOnceAndEachFrameOnce) {
  constexpr int kFrames = 12, kW = 8, kH = 4;
  TBuilder f;
  f.Image("1.2.840.10008.1.2.1", kW, kH, 1, 8, 8, "MONOCHROME2");
  f.Text(0x0028, 0x0008, "IS", std::to_string(kFrames));
  f.Text(0x0018, 0x1063, "DS", "40");
  f.Text(0x0010, 0x0010, "PN", "A^B");
  f.Element(0x0009, 0x1010, "OB", std::vector<uint8_t>(65536, 7));
  std::vector<uint8_t> pixels;
  for (int k = 0; k < kFrames; ++k)
    for (int i = 0; i < kW * kH; ++i) pixels.push_back(uint8_t(i * (k + 1) * 7 / (kW * kH)));
  f.Pixels(pixels);
  TCountingStream stream;
  stream.Bytes() = f.b;
  TIEMultiBitmap frames;
  TVazuzAdMIO mio;
  mio.SetAttachedIEMBitmap(&frames);
  ASSERT_TRUE(mio.LoadFromStreamDICOM(&stream)) << mio.LastError().toStdString();
  ASSERT_EQ(frames.Count(), kFrames);
  EXPECT_LT(stream.BytesRead, int64_t(f.b.size()) * 2);
  for (int k = 0; k < kFrames; ++k) {
    TIEBitmap frame;
    frames.CopyToIEBitmap(k, &frame);
    ASSERT_EQ(frame.PixelFormat(), ie8g) << k;
    EXPECT_EQ(Byte(frame, 0, 0), 0) << k;
    EXPECT_EQ(Byte(frame, kW - 1, kH - 1), 255) << k;
    EXPECT_EQ(frames.GetImageDelayTime(k), 40) << k;
  }
  EXPECT_EQ(mio.Params(0)->DICOM_Tags()->GetTagString(0x0010, 0x0010).trimmed(), QStringLiteral("A^B"));
}

// The data set of a deflated file inflates to the plain one's, with the
// zlib wrapper some writers put first (the bare form comes from dcmconv in
// the tools' tests); one cut short says so.
TEST(DicomDeflated, ADeflatedDataSetReadsAsThePlainOne) {
  // Two frames, so that the second is found in the inflated data.
  auto file = [](const char* TS) {
    TBuilder f;
    f.Image(TS, 3, 2, 1, 16, 16, "MONOCHROME2");
    f.Text(0x0028, 0x0008, "IS", "2");
    f.Pixels(Words({10, 20, 30, 40, 50, 60, 110, 120, 130, 140, 150, 160}));
    return f.b;
  };
  const std::vector<uint8_t> plain = file("1.2.840.10008.1.2.1");
  const std::vector<uint8_t> source = file("1.2.840.10008.1.2.1.99");
  // The file meta group (the transfer syntax element) stays as it is.
  const size_t metaEnd = 132 + 8 + 22;
  std::vector<uint8_t> deflated(source.begin(), source.begin() + std::ptrdiff_t(metaEnd));
  TMemoryStream packed;
  const TIEZlibMessages messages = {"start", "finish", "", "", "", ""};
  IEZlibDeflate(source.data() + metaEnd, int64_t(source.size() - metaEnd), &packed, messages);
  deflated.insert(deflated.end(), packed.Bytes().begin(), packed.Bytes().end());
  for (int frame = 0; frame < 2; ++frame) {
    auto readFrame = [frame](const std::vector<uint8_t>& Bytes) {
      auto r = std::make_unique<TRead>();
      TMemoryStream s;
      s.Bytes() = Bytes;
      r->Params.DICOM_Range = iedrSetBlackWhite;
      r->Params.SetImageIndex(frame);
      TProgressRec progress = ProgressInitAbortOnly(r->Aborted, true);
      IEReadDicomStream(&s, &r->Bitmap, &r->Params, progress, false);
      r->Failure = ProgressTakeFailure();
      return r;
    };
    auto ours = readFrame(deflated), twin = readFrame(plain);
    ASSERT_FALSE(ours->Aborted) << ours->Failure;
    ASSERT_FALSE(twin->Aborted) << twin->Failure;
    EXPECT_EQ(ours->Params.ImageCount(), 2);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Word(ours->Bitmap, x, 1), Word(twin->Bitmap, x, 1)) << frame << ":" << x;
    EXPECT_EQ(Word(ours->Bitmap, 2, 1), 60 + 100 * frame);
  }
  std::vector<uint8_t> cut(deflated.begin(), deflated.begin() + std::ptrdiff_t(metaEnd + packed.Bytes().size() / 2));
  auto r = Read(cut);
  EXPECT_TRUE(r->Aborted);
  EXPECT_EQ(r->Failure, "DICOM file truncated: the deflated data set stops short");
}

// A data set written without preamble, marker and file meta group (dcmconv
// -F), in implicit or explicit VR, little- or big-endian, is known by its
// content under a name that says nothing.
TEST(DicomFrontEnd, ADataSetWithoutPreambleIsKnownByItsContent) {
  if (!outside_tools::ToolAvailable("dcmconv")) GTEST_SKIP() << "dcmtk is not installed";
  QTemporaryDir dir;
  const QString full = dir.filePath("scan.dcm");
  TIEBitmap bitmap;
  bitmap.Allocate(6, 5, ie16g);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) static_cast<uint16_t*>(bitmap.Scanline(y))[x] = uint16_t(1000 * y + x);
  {
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    io->SaveToFile(full);
    ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
  }
  for (const char* coding : {"+ti", "+te", "+tb"}) {
    SCOPED_TRACE(coding);
    const QString bare = dir.filePath(QStringLiteral("scan-data-set") + QString::fromLatin1(coding + 1));
    const auto conv = outside_tools::RunTool("dcmconv", {"-F", coding, full, bare});
    ASSERT_TRUE(conv.Ok()) << conv.Err.toStdString();
    const std::vector<uint8_t> bytes = ReadBytes(bare);
    ASSERT_GT(bytes.size(), 132u);
    ASSERT_NE(std::memcmp(bytes.data() + 128, "DICM", 4), 0);
    TIEBitmap loaded;
    auto io = TVazuzAdIO::CreateFromBitmap(&loaded);
    io->Params()->DICOM_Range = iedrSetBlackWhite;
    ASSERT_TRUE(io->LoadFromFile(bare)) << io->LastError().toStdString();
    EXPECT_EQ(io->Params()->FileType, ioDICOM);
    ASSERT_EQ(loaded.Width(), 6);
    ASSERT_EQ(loaded.Height(), 5);
    EXPECT_EQ(Word(loaded, 5, 4), 4005);
    EXPECT_EQ(Word(loaded, 2, 1), 1002);
  }
}

// Bytes that begin as no data set does, in either byte order, under a
// DICOM name, are refused with the reader's message, not read as a picture.
TEST(DicomFrontEnd, AFileThatIsNoDataSetIsRefused) {
  QTemporaryDir dir;
  const QString name = dir.filePath("neither.dcm");
  // Group 8 in neither order: 0x0800 read either way.
  std::vector<uint8_t> bytes = {0x00, 0x08, 0x00, 0x08, 0x04, 0x00, 0x00, 0x00, 'O', 'R', 'I', 'G'};
  bytes.resize(200, 0x55);
  ASSERT_TRUE(WriteBytes(name, bytes));
  TIEBitmap loaded;
  auto io = TVazuzAdIO::CreateFromBitmap(&loaded);
  EXPECT_FALSE(io->LoadFromFile(name));
  EXPECT_EQ(io->LastError().toStdString(),
            "DICOM file could not be read: it is damaged, truncated or of a kind the reader does not know");
}

// 12-bit lossy JPEG (extended process) made by dcmcjpeg decodes to what
// dcmdjpeg decodes it to.
TEST(DicomTwelveBitJpeg, DecodesAsDcmtkDoes) {
  if (!outside_tools::ToolAvailable("dcmcjpeg") || !outside_tools::ToolAvailable("dcmdjpeg"))
    GTEST_SKIP() << "dcmtk is not installed";
  std::vector<uint16_t> samples;
  const std::vector<uint8_t> source = TwelveBitFile(0, samples);
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.dcm"), lossy = dir.filePath("lossy.dcm"), back = dir.filePath("back.dcm");
  ASSERT_TRUE(WriteBytes(plain, source));
  // Full progression too; the extended sequential file is kept for the
  // damage below.
  for (const char* process : {"+ep", "+ee"}) {
    const auto enc = outside_tools::RunTool("dcmcjpeg", {process, plain, lossy});
    ASSERT_TRUE(enc.Ok()) << enc.Err.toStdString();
    const auto dec = outside_tools::RunTool("dcmdjpeg", {lossy, back});
    ASSERT_TRUE(dec.Ok()) << dec.Err.toStdString();
    auto ours = Read(ReadBytes(lossy), iedrSetBlackWhite);
    ASSERT_FALSE(ours->Aborted) << process << ": " << ours->Failure;
    auto theirs = Read(ReadBytes(back), iedrSetBlackWhite);
    ASSERT_FALSE(theirs->Aborted) << theirs->Failure;
    ASSERT_EQ(ours->Bitmap.PixelFormat(), ie16g) << process;
    ASSERT_EQ(ours->Bitmap.Width(), 32);
    ASSERT_EQ(ours->Bitmap.Height(), 24);
    int maxDiff = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        maxDiff = std::max(maxDiff, std::abs(int(Word(ours->Bitmap, x, y)) - int(Word(theirs->Bitmap, x, y))));
    EXPECT_EQ(maxDiff, 0) << process;
  }
  // A frame header that gives no height: the library's own error, as text.
  std::vector<uint8_t> broken = ReadBytes(lossy);
  for (size_t i = 0; i + 8 < broken.size(); ++i)
    if (broken[i] == 0xFF && broken[i + 1] == 0xC1) {
      broken[i + 5] = broken[i + 6] = 0;
      break;
    }
  auto damaged = Read(broken, iedrSetBlackWhite);
  EXPECT_TRUE(damaged->Aborted);
  EXPECT_EQ(damaged->Failure.rfind("12-bit JPEG frame could not be decoded: ", 0), 0u) << damaged->Failure;
}

// Baseline JPEG colour frames without a JFIF or Adobe marker are coded as
// the data set's photometric interpretation says: RGB samples stay as they
// are, YBR ones are converted. dcmj2pnm, which converts only what the data
// set calls YBR, judges each file.
TEST(DicomBaselineJpeg, ColourFramesFollowThePhotometricInterpretation) {
  constexpr int kW = 40, kH = 24;
  const jpegtest::TPnm source = jpegtest::MakePattern(kW, kH, 3, 5);
  auto file = [&](const char* Photometric, jpegtest::TStreamCoding Coding) {
    std::vector<uint8_t> jpeg = jpegtest::EncodeStream(source, Coding);
    if (jpeg.size() % 2) jpeg.push_back(0);
    TBuilder f;
    f.Image("1.2.840.10008.1.2.4.50", kW, kH, 3, 8, 8, Photometric);
    f.Us(0x0028, 0x0006, 0);
    f.U16(0x7FE0), f.U16(0x0010), f.Raw("OB"), f.U16(0), f.U32(0xFFFFFFFF);
    f.U16(0xFFFE), f.U16(0xE000), f.U32(0);
    f.U16(0xFFFE), f.U16(0xE000), f.U32(uint32_t(jpeg.size()));
    f.b.insert(f.b.end(), jpeg.begin(), jpeg.end());
    f.U16(0xFFFE), f.U16(0xE0DD), f.U32(0);
    return f.b;
  };
  // Largest and mean distance of the frame (blue first) from an image (red
  // first).
  struct TDistance {
    int Worst = 0;
    double Mean = 0;
  };
  auto distance = [&](TIEBitmap& B, const jpegtest::TPnm& Image) {
    TDistance d;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int k = 0; k < 3; ++k) {
          const int diff = std::abs(int(Byte(B, x * 3 + (2 - k), y)) - int(Image.Row(y)[x * 3 + k]));
          d.Worst = std::max(d.Worst, diff);
          d.Mean += diff;
        }
    d.Mean /= kW * kH * 3;
    return d;
  };
  const bool judge = outside_tools::ToolAvailable("dcmj2pnm");
  QTemporaryDir dir;
  const struct {
    const char* Photometric;
    jpegtest::TStreamCoding Coding;
  } cases[] = {{"RGB", jpegtest::TStreamCoding::RGBBare},
               {"YBR_FULL_422", jpegtest::TStreamCoding::YCbCrBare},
               {"YBR_FULL", jpegtest::TStreamCoding::YCbCrBare}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Photometric);
    const std::vector<uint8_t> bytes = file(c.Photometric, c.Coding);
    auto r = Read(bytes);
    ASSERT_FALSE(r->Aborted) << r->Failure;
    ASSERT_EQ(r->Bitmap.PixelFormat(), ie24RGB);
    // Chroma subsampling of the noisy pattern costs about two levels on
    // average; samples taken for the wrong space lie tens of levels off.
    EXPECT_LT(distance(r->Bitmap, source).Mean, 4.0);
    if (!judge) continue;
    const QString path = dir.filePath(QString::fromLatin1(c.Photometric) + ".dcm");
    ASSERT_TRUE(WriteBytes(path, bytes));
    const auto pnm = outside_tools::RunTool("dcmj2pnm", {"+op", path});
    ASSERT_TRUE(pnm.Ok()) << pnm.Err.toStdString();
    jpegtest::TPnm theirs;
    ASSERT_TRUE(outside_tools::ParsePnm(pnm.Out, theirs));
    ASSERT_EQ(theirs.Width, kW);
    ASSERT_EQ(theirs.Height, kH);
    EXPECT_LE(distance(r->Bitmap, theirs).Worst, 1);
  }
  if (!judge) GTEST_SKIP() << "dcmj2pnm is not installed";
}

// A multi-frame container saves as one file of all its frames, which dcmtk
// reads as such; frames of different sizes are refused with the reason.
TEST(DicomFrontEnd, SeveralFramesSaveAsOneFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("series.dcm");
  TIEMultiBitmap frames;
  for (int f = 0; f < 3; ++f) {
    TIEBitmap b;
    b.Allocate(5, 4, ie16g);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) static_cast<uint16_t*>(b.Scanline(y))[x] = uint16_t(10000 * f + 100 * y + x);
    frames.AppendImage(&b);
  }
  TVazuzAdMIO mio;
  mio.SetAttachedIEMBitmap(&frames);
  mio.SaveToFile(path);
  ASSERT_FALSE(mio.Aborting()) << mio.LastError().toStdString();
  TIEMultiBitmap loaded;
  TVazuzAdMIO reader;
  reader.SetAttachedIEMBitmap(&loaded);
  ASSERT_TRUE(reader.LoadFromFileDICOM(path)) << reader.LastError().toStdString();
  ASSERT_EQ(loaded.Count(), 3);
  // Each frame read back as stored.
  TMemoryStream file;
  file.LoadFromFile(path);
  for (int f = 0; f < 3; ++f) {
    TRead r;
    r.Params.DICOM_Range = iedrSetBlackWhite;
    r.Params.SetImageIndex(f);
    TProgressRec progress = ProgressInitAbortOnly(r.Aborted, true);
    file.SetPosition(0);
    IEReadDicomStream(&file, &r.Bitmap, &r.Params, progress, false);
    ASSERT_FALSE(r.Aborted) << f;
    EXPECT_EQ(r.Params.ImageCount(), 3);
    EXPECT_EQ(Word(r.Bitmap, 4, 3), 10000 * f + 304) << f;
  }
  if (outside_tools::ToolAvailable("dcmdump")) {
    const auto dump = outside_tools::RunTool("dcmdump", {path});
    ASSERT_TRUE(dump.Ok()) << dump.Err.toStdString();
    EXPECT_TRUE(dump.Out.contains("(0028,0008) IS [3]")) << dump.Out.toStdString();
  }
  {
    TIEBitmap other;
    other.Allocate(7, 4, ie16g);
    frames.AppendImage(&other);
    const QString bad = dir.filePath("mixed.dcm");
    try {
      mio.SaveToFile(bad);
      ADD_FAILURE() << "mixed frames were saved";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "The frames of a DICOM file must share their size and pixel format");
    }
    EXPECT_FALSE(QFile::exists(bad));
  }
}

// JPEG 2000 frames of 12 bits stored (made by GDCM) decode to the stored
// values, not to values off by the rounding of a scale to 16 bits and back.
TEST(DicomJpeg2000, TwelveBitFramesKeepTheirStoredValues) {
  if (!outside_tools::ToolAvailable("gdcmconv")) GTEST_SKIP() << "gdcmconv is not installed";
  std::vector<uint16_t> samples;
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.dcm"), coded = dir.filePath("j2k.dcm");
  ASSERT_TRUE(WriteBytes(plain, TwelveBitFile(11, samples)));
  const auto run = outside_tools::RunTool("gdcmconv", {"--j2k", plain, coded});
  ASSERT_TRUE(run.Ok()) << run.Err.toStdString();
  auto r = Read(ReadBytes(coded), iedrSetBlackWhite);
  ASSERT_FALSE(r->Aborted) << r->Failure;
  ASSERT_EQ(r->Bitmap.PixelFormat(), ie16g);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Word(r->Bitmap, x, y), samples[size_t(y) * 32 + size_t(x)]) << x << "," << y;
}

// A JPEG 2000 frame means what the same samples uncoded mean: signed
// values, palette indices, a code stream of fewer bits than the file says
// it stores. gdcmconv codes a file of the samples and decodes its result
// again into the uncoded twin (it may rewrite tags, such as palettes, on
// the way); for a code stream narrower than the file, opj_compress codes
// the samples and the twin is the file we wrote. Both are decoded at the
// file's own window and must agree exactly, and dcm2pnm judges the twin.
struct TJ2kCase {
  const char* Name;
  int Allocated, Stored, Representation;
  const char* Photometric;
  int CodedBits;  // 0: the twin coded by gdcmconv; else opj_compress at these bits
};

class DicomJpeg2000Samples : public ::testing::TestWithParam<TJ2kCase> {};

constexpr int kJ2kW = 40, kJ2kH = 24;

// The case's samples, within what it stores (or codes).
std::vector<int32_t> J2kSamples(const TJ2kCase& C) {
  std::vector<int32_t> v;
  const int bits = C.CodedBits > 0 ? C.CodedBits : C.Stored;
  for (int y = 0; y < kJ2kH; ++y)
    for (int x = 0; x < kJ2kW; ++x) {
      const int32_t ramp = (x * 97 + y * 131 + (x * y) % 17) % (1 << bits);
      v.push_back(C.Representation == 1 ? ramp - (1 << (bits - 1)) : ramp);
    }
  return v;
}

// The description of the case's file in transfer syntax TS: size, bits,
// window or palette; the pixel data follows.
TBuilder J2kTwin(const TJ2kCase& C, const char* TS) {
  TBuilder f;
  f.Uid(0x0002, 0x0010, TS);
  f.Uid(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7");
  f.Uid(0x0008, 0x0018, "2.25.41");
  f.Us(0x0028, 0x0002, 1);
  f.Text(0x0028, 0x0004, "CS", C.Photometric);
  f.Us(0x0028, 0x0010, uint16_t(kJ2kH));
  f.Us(0x0028, 0x0011, uint16_t(kJ2kW));
  f.Us(0x0028, 0x0100, uint16_t(C.Allocated));
  f.Us(0x0028, 0x0101, uint16_t(C.Stored));
  f.Us(0x0028, 0x0102, uint16_t(C.Stored - 1));
  f.Us(0x0028, 0x0103, uint16_t(C.Representation));
  const bool palette = std::string(C.Photometric) == "PALETTE COLOR";
  if (palette) {
    const int entries = 1 << C.Stored;
    for (uint16_t e = 0x1101; e <= 0x1103; ++e)
      f.Element(0x0028, e, "US", Words({uint16_t(entries == 65536 ? 0 : entries), 0, 16}));
    for (int c = 0; c < 3; ++c) {
      std::vector<uint16_t> table;
      for (int i = 0; i < entries; ++i) table.push_back(uint16_t((i * (c + 3) * 40503u + c * 9000u) & 0xFFFF));
      f.Words(0x0028, uint16_t(0x1201 + c), table);
    }
  } else {
    const int bits = C.CodedBits ? C.CodedBits : C.Stored;
    const int32_t span = C.Representation == 1 ? (1 << C.Stored) * 3 / 4 : (1 << bits);
    f.Text(0x0028, 0x1050, "DS", std::to_string(C.Representation == 1 ? span / 8 : span / 2));
    f.Text(0x0028, 0x1051, "DS", std::to_string(span));
  }
  return f;
}

TEST_P(DicomJpeg2000Samples, DecodeAsTheirUncodedTwin) {
  const TJ2kCase& c = GetParam();
  const char* coder = c.CodedBits ? "opj_compress" : "gdcmconv";
  if (!outside_tools::ToolAvailable(coder) || !outside_tools::ToolAvailable("dcm2pnm"))
    GTEST_SKIP() << coder << " or dcm2pnm is not installed";
  const std::vector<int32_t> samples = J2kSamples(c);
  TBuilder twin = J2kTwin(c, "1.2.840.10008.1.2.1");
  if (c.Allocated == 8) {
    std::vector<uint8_t> bytes;
    for (int32_t v : samples) bytes.push_back(uint8_t(v));
    twin.Pixels(bytes);
  } else {
    std::vector<uint16_t> words;
    for (int32_t v : samples) words.push_back(uint16_t(v));
    twin.Pixels(Words(words));
  }
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.dcm"), coded = dir.filePath("j2k.dcm");
  ASSERT_TRUE(WriteBytes(plain, twin.b));
  if (c.CodedBits == 0) {
    const auto run = outside_tools::RunTool("gdcmconv", {"--j2k", plain, coded});
    ASSERT_TRUE(run.Ok()) << run.Err.toStdString();
    const auto back = outside_tools::RunTool("gdcmconv", {"--raw", coded, plain});
    ASSERT_TRUE(back.Ok()) << back.Err.toStdString();
    twin.b = ReadBytes(plain);
  } else {
    // A code stream of CodedBits bits in a file that stores more.
    std::vector<uint8_t> raw;
    for (int32_t v : samples) raw.push_back(uint8_t(v)), raw.push_back(uint8_t(v >> 8));
    const QString rawPath = dir.filePath("samples.rawl"), stream = dir.filePath("samples.j2k");
    ASSERT_TRUE(WriteBytes(rawPath, raw));
    // Three resolution levels: the default six need a side of 32 or more.
    const QString layout =
        QStringLiteral("%1,%2,1,%3,%4").arg(kJ2kW).arg(kJ2kH).arg(c.CodedBits).arg(c.Representation ? "s" : "u");
    const auto run =
        outside_tools::RunTool("opj_compress", {"-i", rawPath, "-o", stream, "-n", "3", "-F", layout});
    ASSERT_TRUE(run.Ok()) << run.Err.toStdString();
    std::vector<uint8_t> j2k = ReadBytes(stream);
    ASSERT_FALSE(j2k.empty());
    if (j2k.size() % 2) j2k.push_back(0);
    TBuilder f = J2kTwin(c, "1.2.840.10008.1.2.4.90");
    f.U16(0x7FE0), f.U16(0x0010), f.Raw("OB"), f.U16(0), f.U32(0xFFFFFFFF);
    f.U16(0xFFFE), f.U16(0xE000), f.U32(0);
    f.U16(0xFFFE), f.U16(0xE000), f.U32(uint32_t(j2k.size()));
    f.b.insert(f.b.end(), j2k.begin(), j2k.end());
    f.U16(0xFFFE), f.U16(0xE0DD), f.U32(0);
    ASSERT_TRUE(WriteBytes(coded, f.b));
  }
  auto ours = Read(ReadBytes(coded), iedrAdjust);
  ASSERT_FALSE(ours->Aborted) << ours->Failure;
  auto uncoded = Read(twin.b, iedrAdjust);
  ASSERT_FALSE(uncoded->Aborted) << uncoded->Failure;
  ASSERT_EQ(ours->Bitmap.PixelFormat(), uncoded->Bitmap.PixelFormat());
  ASSERT_EQ(ours->Bitmap.Width(), kJ2kW);
  ASSERT_EQ(ours->Bitmap.Height(), kJ2kH);
  const TIEPixelFormat format = ours->Bitmap.PixelFormat();
  const int channels = format == ie24RGB || format == ie48RGB ? 3 : 1;
  const bool words = format == ie16g || format == ie48RGB;
  const size_t rowBytes = size_t(kJ2kW) * size_t(channels) * (words ? 2 : 1);
  for (int y = 0; y < kJ2kH; ++y)
    ASSERT_EQ(std::memcmp(ours->Bitmap.Scanline(y), uncoded->Bitmap.Scanline(y), rowBytes), 0) << "row " << y;
  // dcm2pnm at the file's window (its 16-bit output for grey); the two
  // window formulas round apart by a step of the window.
  QStringList args = {words ? "+opw" : "+opb", plain};
  if (channels == 1) args << "+Wi" << "1";
  const auto pnm = outside_tools::RunTool("dcm2pnm", args);
  ASSERT_TRUE(pnm.Ok()) << pnm.Err.toStdString();
  const QList<QByteArray> tokens = pnm.Out.simplified().split(' ');
  ASSERT_EQ(tokens.size(), 4 + kJ2kW * kJ2kH * channels);
  const double maxValue = tokens[3].toDouble(), ourMax = words ? 65535 : 255;
  const double tolerance = channels == 3 ? 1.5 / 255 : 1.0 / 64;
  for (int y = 0; y < kJ2kH; ++y)
    for (int x = 0; x < kJ2kW; ++x)
      for (int k = 0; k < channels; ++k) {
        const double theirs = tokens[4 + (y * kJ2kW + x) * channels + k].toDouble() / maxValue;
        double mine;
        if (format == ie16g) mine = Word(ours->Bitmap, x, y) / ourMax;
        else if (format == ie8g) mine = Byte(ours->Bitmap, x, y) / ourMax;
        else if (format == ie48RGB) mine = Word(ours->Bitmap, x * 3 + k, y) / ourMax;
        else mine = Byte(ours->Bitmap, x * 3 + (2 - k), y) / ourMax;
        ASSERT_NEAR(mine, theirs, tolerance) << x << "," << y << " channel " << k;
      }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DicomJpeg2000Samples,
                         ::testing::Values(TJ2kCase{"Signed16", 16, 16, 1, "MONOCHROME2", 0},
                                           TJ2kCase{"Signed12of16", 16, 12, 1, "MONOCHROME2", 0},
                                           TJ2kCase{"Palette8", 8, 8, 0, "PALETTE COLOR", 0},
                                           TJ2kCase{"Palette12of16", 16, 12, 0, "PALETTE COLOR", 0},
                                           TJ2kCase{"TenBitStreamIn12Stored", 16, 12, 0, "MONOCHROME2", 10}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
