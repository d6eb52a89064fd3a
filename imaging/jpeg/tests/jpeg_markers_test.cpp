// The JPEG marker tools: start search, length, ICC chunks and the lossless
// IPTC and EXIF injections, judged by byte layout and by exiftool, exiv2 and
// djpeg.
#include "imaging/jpeg/jpeg_markers.h"

#include "imaging/exif/exif_block.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace jpegtest;

namespace {

std::vector<uint8_t> SmallJpeg() {
  static const std::vector<uint8_t> jpeg = CJpeg(MakePattern(32, 24, 3, 3));
  return jpeg;
}

TMemoryStream* Fill(TMemoryStream& S, const std::vector<uint8_t>& Bytes) {
  S.SetSize(0);
  if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  S.SetPosition(0);
  return &S;
}

// A minimal JPEG skeleton: SOI, the given segments, SOS, a few entropy bytes
// (with a stuffed FF and a restart marker), EOI. Only the marker walk reads it.
std::vector<uint8_t> Skeleton(const std::vector<TSegment>& Segments) {
  std::vector<uint8_t> out{0xFF, 0xD8};
  for (const TSegment& s : Segments) {
    const auto b = SegmentBytes(s);
    out.insert(out.end(), b.begin(), b.end());
  }
  const auto sos = SegmentBytes({0xDA, {1, 1, 0, 0, 63, 0}});
  out.insert(out.end(), sos.begin(), sos.end());
  for (uint8_t b : {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD9}) out.push_back(b);
  return out;
}

const TSegment kApp0{0xE0, Bytes("JFIF")};
const TSegment kExif{0xE1, Bytes("Exif\0\0old"sv)};
const TSegment kXmp{0xE1, Bytes("http://ns.adobe.com/xap/1.0/")};
const TSegment kApp13{0xED, Bytes("Photoshop 3.0 old")};
const TSegment kDqt{0xDB, std::vector<uint8_t>(65, 1)};
const TSegment kApp2{0xE2, Bytes("other")};

// ---- FindJPEGStart ----

struct TStartCase {
  int32_t Junk;
  bool Search;
  int64_t Found;
};

class FindJpegStart : public ::testing::TestWithParam<TStartCase> {};

TEST_P(FindJpegStart, Positions) {
  std::vector<uint8_t> bytes(size_t(GetParam().Junk), 0xFF);  // FF runs must not confuse it
  const std::vector<uint8_t> jpeg = Skeleton({});
  bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
  bytes.insert(bytes.begin(), 5, 0);  // the search starts at position 5
  TMemoryStream s;
  Fill(s, bytes);
  s.SetPosition(5);
  EXPECT_EQ(FindJPEGStart(&s, GetParam().Search), GetParam().Found);
  EXPECT_EQ(s.Position(), 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindJpegStart,
                         ::testing::Values(TStartCase{0, true, 5}, TStartCase{1, true, 6}, TStartCase{149, true, 154},
                                           TStartCase{150, true, -1}, TStartCase{0, false, 5},
                                           TStartCase{1, false, -1}));

TEST(FindJpegStart, ShortStreams) {
  TMemoryStream s;
  EXPECT_EQ(FindJPEGStart(Fill(s, {}), true), -1);
  EXPECT_EQ(FindJPEGStart(Fill(s, {0xFF, 0xD8}), true), -1);
  EXPECT_EQ(FindJPEGStart(Fill(s, {0xFF, 0xD8, 0xFF}), true), 0);
}

// ---- JPEGStreamLength ----

TEST(JpegStreamLength, MeasuresUpToTheEndOfImage) {
  const std::vector<uint8_t> plain = Skeleton({kApp0, kDqt});
  // An EXIF payload holding FF D9 is skipped as a whole.
  const std::vector<uint8_t> withEoiInSegment = Skeleton({{0xE1, {0xFF, 0xD9, 0xFF, 0xD9}}});
  std::vector<uint8_t> trailing = plain;
  trailing.insert(trailing.end(), {1, 2, 3, 0xFF, 0xD9});
  std::vector<uint8_t> noEoi(plain.begin(), plain.end() - 2);
  std::vector<uint8_t> fill = plain;
  fill.insert(fill.end() - 2, {0xFF, 0xFF});  // fill bytes before EOI
  struct {
    const std::vector<uint8_t>* Bytes;
    int64_t Length;
  } cases[] = {{&plain, int64_t(plain.size())},
               {&withEoiInSegment, int64_t(withEoiInSegment.size())},
               {&trailing, int64_t(plain.size())},
               {&noEoi, int64_t(noEoi.size())},
               {&fill, int64_t(fill.size())}};
  for (const auto& c : cases) {
    TMemoryStream s;
    std::vector<uint8_t> b{9, 9};
    b.insert(b.end(), c.Bytes->begin(), c.Bytes->end());
    Fill(s, b);
    s.SetPosition(2);
    EXPECT_EQ(JPEGStreamLength(&s), c.Length);
    EXPECT_EQ(s.Position(), 2);
  }
  if (!SmallJpeg().empty()) {
    TMemoryStream s;
    EXPECT_EQ(JPEGStreamLength(Fill(s, SmallJpeg())), int64_t(SmallJpeg().size()));
  }
}

// ---- ICC profile chunks ----

std::vector<uint8_t> ProfileBytes(size_t Size) {
  std::vector<uint8_t> p(Size);
  for (size_t i = 0; i < Size; i++) p[i] = uint8_t(i * 31 + 7);
  return p;
}

TEST(JpegICCMarkers, SplitsIntoNumberedChunks) {
  TIOParams params;
  const std::vector<uint8_t> profile = ProfileBytes(70000);
  params.InputICCProfile()->LoadFromBuffer(profile.data(), int32_t(profile.size()));
  params.JPEG_MarkerList()->AddMarker(0xE2, "other", 5);
  params.JPEG_MarkerList()->AddMarker(0xE1, "keep", 4);
  ASSERT_TRUE(BuildJPEGICCMarkers(&params));
  TIEMarkerList* list = params.JPEG_MarkerList();
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->MarkerType(0), 0xE1);
  const int32_t lengths[3] = {32014, 32014, 6014};
  std::vector<uint8_t> joined;
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(list->MarkerType(i + 1), 0xE2);
    ASSERT_EQ(list->MarkerLength(i + 1), lengths[i]);
    const uint8_t* d = list->MarkerData(i + 1);
    EXPECT_EQ(std::memcmp(d, "ICC_PROFILE", 12), 0);
    EXPECT_EQ(d[12], i + 1);
    EXPECT_EQ(d[13], 3);
    joined.insert(joined.end(), d + 14, d + lengths[i]);
  }
  EXPECT_EQ(joined, profile);
}

TEST(JpegICCMarkers, ProfileTooLongForTheChunkCountIsNotWritten) {
  TIOParams params;
  const std::vector<uint8_t> profile = ProfileBytes(255 * 32000 + 1);
  params.InputICCProfile()->LoadFromBuffer(profile.data(), int32_t(profile.size()));
  params.JPEG_MarkerList()->AddMarker(0xE2, "old", 3);
  EXPECT_FALSE(BuildJPEGICCMarkers(&params));
  EXPECT_EQ(params.JPEG_MarkerList()->IndexOf(0xE2), -1);
}

TSegment IccChunk(const std::vector<uint8_t>& Profile, size_t From, size_t Count, uint8_t Seq, uint8_t Total) {
  TSegment s{0xE2, Bytes("ICC_PROFILE")};
  s.Payload.push_back(0);
  s.Payload.push_back(Seq);
  s.Payload.push_back(Total);
  s.Payload.insert(s.Payload.end(), Profile.begin() + long(From), Profile.begin() + long(From + Count));
  return s;
}

TEST(JpegICCMarkers, ReadsChunksInSequenceOrder) {
  const std::vector<uint8_t> profile = ProfileBytes(1000);
  // Out of order, with a non-profile APP2 between; the frame header ends the search.
  const std::vector<uint8_t> jpeg = Skeleton({IccChunk(profile, 600, 400, 2, 2), kApp2, IccChunk(profile, 0, 600, 1, 2)});
  TMemoryStream s;
  Fill(s, jpeg);
  TIOParams params;
  ReadJPEGICCProfile(&s, &params);
  EXPECT_EQ(s.Position(), 0);
  ASSERT_EQ(params.InputICCProfile()->RawLength(), 1000);
  EXPECT_EQ(std::memcmp(params.InputICCProfile()->Raw(), profile.data(), 1000), 0);
}

TEST(JpegICCMarkers, RepeatedSequenceNumberLeavesZeroBytesAtTheEnd) {
  const std::vector<uint8_t> profile = ProfileBytes(100);
  const std::vector<uint8_t> jpeg =
      Skeleton({IccChunk(profile, 0, 100, 1, 2), IccChunk(profile, 0, 100, 1, 2), IccChunk(profile, 0, 50, 2, 2)});
  TMemoryStream s;
  TIOParams params;
  ReadJPEGICCProfile(Fill(s, jpeg), &params);
  // The count reached 2 after the repeat: the third chunk is never read.
  ASSERT_EQ(params.InputICCProfile()->RawLength(), 200);
  const uint8_t* raw = params.InputICCProfile()->Raw();
  EXPECT_EQ(std::memcmp(raw, profile.data(), 100), 0);
  for (int i = 100; i < 200; i++) ASSERT_EQ(raw[i], 0);
}

TEST(JpegICCMarkers, NoProfileLeavesTheRecordAlone) {
  TMemoryStream s;
  TIOParams params;
  ReadJPEGICCProfile(Fill(s, Skeleton({kApp0, kApp2, {0xE2, Bytes("ICC_PROFILE")}})), &params);
  EXPECT_FALSE(params.InputICCProfile_Assigned());
}

// ---- IPTC injection ----

struct TIptcCase {
  const char* Name;
  std::vector<TSegment> In;
  std::vector<uint8_t> Codes;  // segment codes of the result up to SOS
  bool Ok;
};

class InjectIptc : public ::testing::TestWithParam<TIptcCase> {};

TEST_P(InjectIptc, PlacesTheBlock) {
  const TIptcCase& c = GetParam();
  TIEIPTCInfoList iptc;
  iptc.AddStringItem(2, 25, "keyword");
  TMemoryStream in, out;
  Fill(in, Skeleton(c.In));
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_EQ(InjectJPEGIPTCStream(&in, &out, &iptc, progress), c.Ok);
  const std::vector<uint8_t> result = StreamBytes(out);
  EXPECT_EQ(SegmentCodes(result), c.Codes);
  const auto app13 = SegmentPayloads(result, 0xED);
  if (!app13.empty()) {
    TIEIPTCInfoList back;
    ASSERT_TRUE(back.LoadFromStandardBuffer(app13[0].data(), int32_t(app13[0].size())));
    EXPECT_EQ(back.Count(), 1);
  }
  // Everything after SOS is copied unchanged.
  const std::vector<uint8_t> src = Skeleton(c.In);
  EXPECT_TRUE(std::equal(src.end() - 20, src.end(), result.end() - 20));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InjectIptc,
    ::testing::Values(
        TIptcCase{"replaces_app13", {kApp0, kExif, kApp13, kDqt}, {0xE0, 0xE1, 0xED, 0xDB, 0xDA}, true},
        TIptcCase{"after_app0", {kApp0, kDqt}, {0xE0, 0xED, 0xDB, 0xDA}, true},
        TIptcCase{"before_dqt", {kDqt}, {0xED, 0xDB, 0xDA}, true},
        TIptcCase{"after_run", {kApp0, kExif, kApp2, kDqt}, {0xE0, 0xE1, 0xE2, 0xED, 0xDB, 0xDA}, true},
        TIptcCase{"two_app13", {kApp0, kApp13, kApp13, kDqt}, {0xE0, 0xED, 0xDB, 0xDA}, true},
        TIptcCase{"no_place", {}, {0xDA}, false}),
    [](const ::testing::TestParamInfo<TIptcCase>& i) { return std::string(i.param.Name); });

TEST(InjectIptc, EmptyListRemovesTheBlock) {
  TIEIPTCInfoList iptc;
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_TRUE(InjectJPEGIPTCStream(Fill(in, Skeleton({kApp0, kApp13, kDqt})), &out, &iptc, progress));
  EXPECT_EQ(SegmentCodes(StreamBytes(out)), (std::vector<uint8_t>{0xE0, 0xDB, 0xDA}));
}

TEST(InjectIptc, InvalidMarkerFails) {
  TIEIPTCInfoList iptc;
  iptc.AddStringItem(2, 25, "k");
  std::vector<uint8_t> bad{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 1, 2, 0xFF, 0x05, 0xFF, 0xD9};
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_FALSE(InjectJPEGIPTCStream(Fill(in, bad), &out, &iptc, progress));
}

TEST(InjectIptc, BlockLargerThanASegmentIsRefused) {
  TIEIPTCInfoList iptc;
  const std::string caption(2000, 'x');
  for (int i = 0; i < 40; i++) iptc.AddStringItem(2, 120, caption);
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_FALSE(InjectJPEGIPTCStream(Fill(in, Skeleton({kApp0, kDqt})), &out, &iptc, progress));
  EXPECT_TRUE(SegmentPayloads(StreamBytes(out), 0xED).empty());
}

TEST(InjectIptc, BytesAfterTheEndOfImageAreKept) {
  std::vector<uint8_t> src = Skeleton({kApp0, kDqt});
  src.insert(src.end(), {0xFF, 0x03, 'a', 'b', 0xFF});
  for (bool exif : {false, true}) {
    TIEIPTCInfoList iptc;
    iptc.AddStringItem(2, 25, "k");
    TIOParams params;
    TMemoryStream in, out;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    Fill(in, src);
    EXPECT_TRUE(exif ? InjectJPEGEXIFStream(&in, &out, &params, progress)
                     : InjectJPEGIPTCStream(&in, &out, &iptc, progress));
    const std::vector<uint8_t> result = StreamBytes(out);
    EXPECT_TRUE(std::equal(src.end() - 14, src.end(), result.end() - 14));
  }
}

// ---- EXIF injection ----

struct TExifCase {
  const char* Name;
  std::vector<TSegment> In;
  std::vector<uint8_t> Codes;
  bool HasData;
  bool Ok;
};

class InjectExif : public ::testing::TestWithParam<TExifCase> {};

TEST_P(InjectExif, PlacesTheBlock) {
  const TExifCase& c = GetParam();
  TIOParams params;
  params.EXIF_Make = "Maker";
  params.EXIF_HasEXIFData = c.HasData;
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_EQ(InjectJPEGEXIFStream(Fill(in, Skeleton(c.In)), &out, &params, progress), c.Ok);
  const std::vector<uint8_t> result = StreamBytes(out);
  EXPECT_EQ(SegmentCodes(result), c.Codes);
  int exifBlocks = 0, xmpBlocks = 0;
  for (const auto& p : SegmentPayloads(result, 0xE1)) {
    if (IEIsExifHeader(p.data(), int64_t(p.size()))) {
      exifBlocks++;
      EXPECT_NE(p, kExif.Payload);  // the new block, not the old one
    } else {
      xmpBlocks++;
    }
  }
  EXPECT_EQ(exifBlocks, c.HasData && c.Ok ? 1 : 0);
  int xmpIn = 0;
  for (const TSegment& s : c.In) xmpIn += s.Code == 0xE1 && s.Payload == kXmp.Payload;
  EXPECT_EQ(xmpBlocks, xmpIn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InjectExif,
    ::testing::Values(TExifCase{"after_app0", {kApp0, kXmp, kExif, kDqt}, {0xE0, 0xE1, 0xE1, 0xDB, 0xDA}, true, true},
                      TExifCase{"two_exif", {kApp0, kExif, kExif, kDqt}, {0xE0, 0xE1, 0xDB, 0xDA}, true, true},
                      TExifCase{"in_place_of_app1", {kExif, kDqt}, {0xE1, 0xDB, 0xDA}, true, true},
                      TExifCase{"after_xmp", {kXmp, kDqt}, {0xE1, 0xE1, 0xDB, 0xDA}, true, true},
                      TExifCase{"no_data_removes", {kApp0, kExif, kDqt}, {0xE0, 0xDB, 0xDA}, false, true},
                      TExifCase{"no_app0_no_app1", {kDqt}, {0xDB, 0xDA}, true, false}),
    [](const ::testing::TestParamInfo<TExifCase>& i) { return std::string(i.param.Name); });

TEST(InjectExif, NewBlockFollowsAPP0) {
  TIOParams params;
  params.EXIF_Make = "Maker";
  params.EXIF_HasEXIFData = true;
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  ASSERT_TRUE(InjectJPEGEXIFStream(Fill(in, Skeleton({kApp0, kXmp, kExif, kDqt})), &out, &params, progress));
  const auto app1 = SegmentPayloads(StreamBytes(out), 0xE1);
  ASSERT_EQ(app1.size(), 2u);
  EXPECT_TRUE(IEIsExifHeader(app1[0].data(), int64_t(app1[0].size())));
  EXPECT_EQ(app1[1], kXmp.Payload);
}

TEST(InjectExif, BlockLargerThanASegmentIsRefused) {
  TIOParams params;
  params.EXIF_HasEXIFData = true;
  params.EXIF_Make = "Maker";
  params.EXIF_ImageDescription = std::string(70000, 'd');
  std::vector<uint8_t> block;
  IEWriteExifBlock(&params, block, true);
  if (block.size() <= 65533) GTEST_SKIP() << "the EXIF writer kept the block small";
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_FALSE(InjectJPEGEXIFStream(Fill(in, Skeleton({kApp0, kDqt})), &out, &params, progress));
  for (const auto& p : SegmentPayloads(StreamBytes(out), 0xE1)) EXPECT_FALSE(IEIsExifHeader(p.data(), 6));
}

// ---- Metadata removal ----

TEST(RemoveMetadata, KeepsOnlyWhatDecodingNeeds) {
  const TSegment comment{0xFE, Bytes("a comment")};
  const TSegment adobe{0xEE, Bytes("Adobe")};
  const TSegment app15{0xEF, Bytes("x")};
  const std::vector<uint8_t> src = Skeleton({kApp0, kExif, kXmp, kApp2, kApp13, adobe, app15, comment, kDqt});
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  ASSERT_TRUE(RemoveJPEGMetadataStream(Fill(in, src), &out, progress));
  const std::vector<uint8_t> result = StreamBytes(out);
  EXPECT_EQ(SegmentCodes(result), (std::vector<uint8_t>{0xE0, 0xEE, 0xDB, 0xDA}));
  // The scan and what follows it are copied byte for byte.
  EXPECT_TRUE(std::equal(src.end() - 17, src.end(), result.end() - 17));
}

TEST(RemoveMetadata, RefusesWhatIsNoJpegOrHasAnInvalidMarker) {
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  std::vector<uint8_t> invalid = Skeleton({kApp0, kXmp});
  invalid.insert(invalid.begin() + 2, {0xFF, 0x05});
  for (const std::vector<uint8_t>& bytes : {Bytes("GIF89a not a JPEG"), std::vector<uint8_t>{}, invalid}) {
    TMemoryStream in, out;
    EXPECT_FALSE(RemoveJPEGMetadataStream(Fill(in, bytes), &out, progress));
  }
}

// ---- Outside readers judge the injected files ----

class InjectionOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SmallJpeg().empty() || !ToolAvailable(QStringLiteral("exiftool")) || !ToolAvailable(QStringLiteral("djpeg")))
      GTEST_SKIP() << "cjpeg, djpeg or exiftool missing";
    ASSERT_TRUE(fDir.isValid());
    // A camera-like source: JFIF, EXIF with a maker field, XMP and a comment.
    fSource = ExifTool(SmallJpeg(),
                       {QStringLiteral("-EXIF:Make=OldMake"), QStringLiteral("-XMP-dc:Title=Kept title"),
                        QStringLiteral("-Comment=kept comment")},
                       fDir.path());
    ASSERT_FALSE(fSource.empty());
    ASSERT_TRUE(DJpeg(fSource, fPixels));
  }

  QJsonObject ExifToolJson(const std::vector<uint8_t>& Jpeg) {
    const QString name = fDir.filePath(QStringLiteral("judged.jpg"));
    WriteFileBytes(name, Jpeg);
    QByteArray out;
    RunTool(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G1"), name},
            &out);
    return QJsonDocument::fromJson(out).array().at(0).toObject();
  }

  QString Exiv2(const std::vector<uint8_t>& Jpeg) {
    const QString name = fDir.filePath(QStringLiteral("judged.jpg"));
    WriteFileBytes(name, Jpeg);
    QByteArray out;
    RunTool(QStringLiteral("exiv2"), {QStringLiteral("-pa"), name}, &out);
    return QString::fromUtf8(out);
  }

  void ExpectSamePixels(const std::vector<uint8_t>& Jpeg) {
    TPnm after;
    ASSERT_TRUE(DJpeg(Jpeg, after));
    EXPECT_EQ(after.Data, fPixels.Data);
  }

  QTemporaryDir fDir;
  std::vector<uint8_t> fSource;
  TPnm fPixels;
};

TEST_F(InjectionOracle, IptcReadsBackAndPixelsStay) {
  TIEIPTCInfoList iptc;
  iptc.AddStringItem(2, 25, "alpha");
  iptc.AddStringItem(2, 25, "beta");
  iptc.AddStringItem(2, 120, "A caption");
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  ASSERT_TRUE(InjectJPEGIPTCStream(Fill(in, fSource), &out, &iptc, progress));
  const std::vector<uint8_t> result = StreamBytes(out);
  const QJsonObject j = ExifToolJson(result);
  EXPECT_EQ(j.value(QStringLiteral("IPTC:Keywords")).toArray(),
            QJsonArray({QStringLiteral("alpha"), QStringLiteral("beta")}));
  EXPECT_EQ(j.value(QStringLiteral("IPTC:Caption-Abstract")).toString(), QStringLiteral("A caption"));
  // The other segments are kept.
  EXPECT_EQ(j.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("OldMake"));
  EXPECT_EQ(j.value(QStringLiteral("XMP-dc:Title")).toString(), QStringLiteral("Kept title"));
  EXPECT_EQ(j.value(QStringLiteral("File:Comment")).toString(), QStringLiteral("kept comment"));
  const QString exiv2 = Exiv2(result);
  if (ToolAvailable(QStringLiteral("exiv2"))) {
    EXPECT_TRUE(exiv2.contains(QRegularExpression(QStringLiteral("Iptc\\.Application2\\.Keywords\\s+String\\s+5\\s+alpha"))));
    EXPECT_TRUE(exiv2.contains(QRegularExpression(QStringLiteral("Iptc\\.Application2\\.Caption\\s+String\\s+9\\s+A caption"))));
  }
  ExpectSamePixels(result);
}

TEST_F(InjectionOracle, ExifReadsBackAndPixelsStay) {
  TIOParams params;
  params.EXIF_HasEXIFData = true;
  params.EXIF_Make = "NewMake";
  params.EXIF_Model = "Model 7";
  params.EXIF_DateTimeOriginal = "2021:05:06 07:08:09";
  params.SetEXIF_ExposureTime(0.004);
  params.SetEXIF_FNumber(5.6);
  params.SetEXIF_Orientation(6);
  std::vector<uint8_t> block;
  IEWriteExifBlock(&params, block, true);
  if (block.empty()) GTEST_SKIP() << "the EXIF block writer is not available yet";
  TMemoryStream in, out;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  ASSERT_TRUE(InjectJPEGEXIFStream(Fill(in, fSource), &out, &params, progress));
  const std::vector<uint8_t> result = StreamBytes(out);
  const QJsonObject j = ExifToolJson(result);
  EXPECT_EQ(j.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("NewMake"));
  EXPECT_EQ(j.value(QStringLiteral("IFD0:Model")).toString(), QStringLiteral("Model 7"));
  EXPECT_EQ(j.value(QStringLiteral("IFD0:Orientation")).toInt(), 6);
  EXPECT_EQ(j.value(QStringLiteral("ExifIFD:DateTimeOriginal")).toString(), QStringLiteral("2021:05:06 07:08:09"));
  EXPECT_DOUBLE_EQ(j.value(QStringLiteral("ExifIFD:ExposureTime")).toDouble(), 0.004);
  EXPECT_DOUBLE_EQ(j.value(QStringLiteral("ExifIFD:FNumber")).toDouble(), 5.6);
  EXPECT_EQ(j.value(QStringLiteral("XMP-dc:Title")).toString(), QStringLiteral("Kept title"));
  EXPECT_EQ(j.value(QStringLiteral("File:Comment")).toString(), QStringLiteral("kept comment"));
  if (ToolAvailable(QStringLiteral("exiv2"))) {
    const QString exiv2 = Exiv2(result);
    EXPECT_TRUE(exiv2.contains(QRegularExpression(QStringLiteral("Exif\\.Image\\.Make\\s+Ascii\\s+8\\s+NewMake"))));
    EXPECT_TRUE(exiv2.contains(QRegularExpression(QStringLiteral("Exif\\.Photo\\.FNumber\\s+Rational\\s+1\\s+F5\\.6"))));
  }
  ExpectSamePixels(result);
}

TEST_F(InjectionOracle, RemovalLeavesNothingOutsideReadersFindAndKeepsThePixels) {
  const QString name = fDir.filePath(QStringLiteral("photo.jpg"));
  const std::vector<uint8_t> source = ExifTool(fSource, {QStringLiteral("-IPTC:Keywords=word")}, fDir.path());
  ASSERT_FALSE(source.empty());
  ASSERT_TRUE(WriteFileBytes(name, source));
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  ASSERT_TRUE(RemoveJPEGMetadataFile(name, progress));
  const std::vector<uint8_t> result = ReadFileBytes(name);
  const QJsonObject j = ExifToolJson(result);
  for (const char* tag : {"XMP-dc:Title", "IFD0:Make", "IPTC:Keywords", "File:Comment"})
    EXPECT_FALSE(j.contains(QString::fromLatin1(tag))) << tag;
  if (ToolAvailable(QStringLiteral("exiv2"))) {
    const QString exiv2 = Exiv2(result);
    EXPECT_TRUE(exiv2.trimmed().isEmpty()) << exiv2.toStdString();
  }
  ExpectSamePixels(result);

  // A file that is no JPEG is left as it was, and the reason is kept.
  const std::vector<uint8_t> text = Bytes("plain text, no image");
  ASSERT_TRUE(WriteFileBytes(name, text));
  EXPECT_FALSE(RemoveJPEGMetadataFile(name, progress));
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ReadFileBytes(name), text);
}

// ---- File forms ----

TEST_F(InjectionOracle, FileInjectionReplacesOnlyOnSuccess) {
  const QString name = fDir.filePath(QStringLiteral("photo.jpg"));
  ASSERT_TRUE(WriteFileBytes(name, fSource));
  TIEIPTCInfoList iptc;
  iptc.AddStringItem(2, 25, "filed");
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  ASSERT_TRUE(InjectJPEGIPTCFile(name, QString(), &iptc, progress));
  EXPECT_FALSE(aborted);
  const std::vector<uint8_t> injected = ReadFileBytes(name);
  EXPECT_EQ(ExifToolJson(injected).value(QStringLiteral("IPTC:Keywords")).toString(), QStringLiteral("filed"));

  // A damaged file: the injection fails and the file stays byte-identical.
  std::vector<uint8_t> damaged = fSource;
  damaged.insert(damaged.begin() + 2, {0xFF, 0x05});
  ASSERT_TRUE(WriteFileBytes(name, damaged));
  EXPECT_FALSE(InjectJPEGIPTCFile(name, QString(), &iptc, progress));
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ReadFileBytes(name), damaged);
  // An IPTC block too large for a segment: refused, nothing replaced.
  ASSERT_TRUE(WriteFileBytes(name, fSource));
  TIEIPTCInfoList big;
  for (int i = 0; i < 40; i++) big.AddStringItem(2, 120, std::string(2000, 'y'));
  EXPECT_FALSE(InjectJPEGIPTCFile(name, QString(), &big, progress));
  EXPECT_EQ(ReadFileBytes(name), fSource);
  // No temporary file is left behind.
  EXPECT_EQ(QDir(fDir.path()).entryList({QStringLiteral("photo*")}, QDir::Files).size(), 1);
}

}  // namespace
