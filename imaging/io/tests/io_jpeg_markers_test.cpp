// The marker list a JPEG save writes, brought in line with the record's
// resolution, IPTC records, EXIF fields, XMP packet and annotations.
#include "imaging/exif/exif_block.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/xmp_app1.h"
#include "imaging/metadata/vector_annotations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kAPP0 = 0xE0, kAPP1 = 0xE1, kAPP13 = 0xED;

using TBytes = std::vector<uint8_t>;

TBytes Text(const char* s) { return TBytes(s, s + std::strlen(s)); }

void Append(TBytes& To, const TBytes& What) { To.insert(To.end(), What.begin(), What.end()); }

void AppendBE32(TBytes& To, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) To.push_back(uint8_t(v >> s));
}

// A Photoshop image-resource block: a caption resource (0x0404) that is not
// IPTC, then the resolution resource (0x03ED) named "ab" (the name is
// padded to an even size) holding 72 dpi.
TBytes PhotoshopBlock() {
  TBytes b = Text("Photoshop 3.0");
  b.push_back(0);
  Append(b, Text("8BIM"));
  b.push_back(0x04), b.push_back(0x0C);  // a thumbnail resource, kept as bytes
  b.push_back(0), b.push_back(0);
  AppendBE32(b, 4);
  Append(b, Text("THMB"));
  Append(b, Text("8BIM"));
  b.push_back(0x03), b.push_back(0xED);
  b.push_back(2), b.push_back('a'), b.push_back('b'), b.push_back(0);
  AppendBE32(b, 16);
  AppendBE32(b, 72u << 16);
  b.push_back(0), b.push_back(1), b.push_back(0), b.push_back(2);
  AppendBE32(b, 72u << 16);
  b.push_back(0), b.push_back(1), b.push_back(0), b.push_back(2);
  return b;
}

TBytes OldExifBlock() {
  TIOParams p;
  p.EXIF_HasEXIFData = true;
  p.EXIF_Make = "OldMaker";
  TBytes block;
  IEWriteExifBlock(&p, block, true);
  return block;
}

TBytes XmpPayload(const char* Packet) {
  TIOParams p;
  p.SetXMP_Info(Packet);
  return IEMakeXMPAPP1(&p);
}

TBytes AnnotBlock(const char* Data) {
  TBytes b = Text(TIEVazuzAdAnnot::kLayersTag);
  Append(b, Text(Data));
  return b;
}

const TBytes kApp0 = Text("JFIF");

void AddMarker(TIEMarkerList& List, uint8_t Type, const TBytes& Data) {
  List.AddMarker(Type, Data.data(), uint16_t(Data.size()));
}

TBytes MarkerBytes(const TIEMarkerList& List, int32_t i) {
  const uint8_t* d = List.MarkerData(i);
  return TBytes(d, d + List.MarkerLength(i));
}

bool Contains(const TBytes& Hay, const char* Needle) {
  const size_t n = std::strlen(Needle);
  return std::search(Hay.begin(), Hay.end(), Needle, Needle + n) != Hay.end();
}

// What a marker is, as the table below writes it: the old markers by their
// bytes, the new ones by their content; "*" marks a new one.
std::string Describe(const TIEMarkerList& List, int32_t i) {
  const TBytes b = MarkerBytes(List, i);
  switch (List.MarkerType(i)) {
    case kAPP0: return "APP0";
    case kAPP13:
      if (Contains(b, "THMB")) return "PS";
      return Contains(b, "caption") ? "IPTC*" : "APP13?";
    case kAPP1:
      if (IEIsExifHeader(b.data(), int64_t(b.size()))) return b == OldExifBlock() ? "EXIF" : "EXIF*";
      if (IEFindXMPPacket(b.data(), int64_t(b.size()))) return Contains(b, "old") ? "XMP" : "XMP*";
      if (b == AnnotBlock("old")) return "ANNOT";
      if (b == AnnotBlock("new")) return "ANNOT*";
      return "APP1?";
    default: return "?";
  }
}

std::vector<std::string> DescribeAll(const TIEMarkerList& List) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < List.Count(); ++i) out.push_back(Describe(List, i));
  return out;
}

struct TMarkerCase {
  const char* Name;
  bool App0, OldPhotoshop, OldExif, OldXmp, OldAnnot;
  int IptcRecords;
  bool IptcChanged, HasExif, Xmp, Annot;
  std::vector<std::string> Expected;
};

void Prepare(TIOParams& P, const TMarkerCase& c) {
  TIEMarkerList& list = *P.JPEG_MarkerList();
  list.Clear();
  if (c.App0) AddMarker(list, kAPP0, kApp0);
  if (c.OldPhotoshop) AddMarker(list, kAPP13, PhotoshopBlock());
  if (c.OldExif) AddMarker(list, kAPP1, OldExifBlock());
  if (c.OldXmp) AddMarker(list, kAPP1, XmpPayload("<x>old</x>"));
  if (c.OldAnnot) AddMarker(list, kAPP1, AnnotBlock("old"));
  P.IPTC_Info()->Clear();
  for (int k = 0; k < c.IptcRecords; ++k) P.IPTC_Info()->AddStringItem(2, 120, "caption");
  P.IPTC_Info()->SetUserChanged(c.IptcChanged);
  P.EXIF_HasEXIFData = c.HasExif;
  P.EXIF_Make = "NewMaker";
  P.SetXMP_Info(c.Xmp ? "<x>fresh</x>" : "");
  const TBytes annot = AnnotBlock("new");
  P.VazuzAdAnnot()->Clear();
  if (c.Annot) P.VazuzAdAnnot()->LoadFromBuffer(annot.data(), int32_t(annot.size()));
}

class JpegSaveMarkers : public ::testing::TestWithParam<TMarkerCase> {};

TEST_P(JpegSaveMarkers, ResultingList) {
  const TMarkerCase& c = GetParam();
  TIOParams params;
  Prepare(params, c);
  IEPrepareJpegSaveMarkers(params);
  EXPECT_EQ(DescribeAll(*params.JPEG_MarkerList()), c.Expected);
  // A second save finds its own markers again.
  IEPrepareJpegSaveMarkers(params);
  EXPECT_EQ(DescribeAll(*params.JPEG_MarkerList()), c.Expected);
}

using V = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegSaveMarkers,
    ::testing::Values(
        // name, APP0, PS, EXIF, XMP, ANNOT | IPTC records, changed, HasExif, Xmp, Annot
        TMarkerCase{"UnchangedIptcKeepsPhotoshop", true, true, false, false, false, 1, false, false, false, false,
                    V{"APP0", "PS"}},
        TMarkerCase{"ChangedIptcReplacesPhotoshopInPlace", true, true, true, false, false, 1, true, false, false, false,
                    V{"APP0", "IPTC*", "EXIF"}},
        TMarkerCase{"IptcIntoAnEmptyList", false, false, false, false, false, 2, false, false, false, false,
                    V{"IPTC*"}},
        TMarkerCase{"ClearedIptcRemovesApp13", true, true, false, false, false, 0, true, false, false, false,
                    V{"APP0"}},
        TMarkerCase{"NoExifDataKeepsTheLoadedExif", true, false, true, false, false, 0, false, false, false, false,
                    V{"APP0", "EXIF"}},
        TMarkerCase{"ExifIsRebuiltAtTheEnd", true, false, true, true, false, 0, false, true, true, false,
                    V{"APP0", "EXIF*", "XMP*"}},
        TMarkerCase{"EmptyXmpDropsTheLoadedPacket", true, false, false, true, false, 0, false, false, false, false,
                    V{"APP0"}},
        TMarkerCase{"AnnotationsReplaced", true, false, false, false, true, 0, false, false, false, true,
                    V{"APP0", "ANNOT*"}},
        TMarkerCase{"NoAnnotationsDropsTheLoadedBlock", true, false, false, false, true, 0, false, false, false, false,
                    V{"APP0"}},
        TMarkerCase{"EverythingAtOnce", true, true, true, true, true, 1, true, true, true, true,
                    V{"APP0", "IPTC*", "EXIF*", "XMP*", "ANNOT*"}},
        TMarkerCase{"NothingToDo", true, false, false, false, false, 0, false, false, false, false, V{"APP0"}}),
    [](const ::testing::TestParamInfo<TMarkerCase>& info) { return std::string(info.param.Name); });

// ---- Resolution resource ----

uint32_t BE32At(const TBytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

TEST(JpegSaveMarkersResolution, PhotoshopResolutionTakesTheCurrentDpi) {
  TVazuzAdIO io;
  TIOParams& p = *io.Params();
  const TBytes block = PhotoshopBlock();
  AddMarker(*p.JPEG_MarkerList(), kAPP13, block);
  p.UpdateDpi(150, 300);
  io.UpdateAPP13Resolution();
  const TBytes after = MarkerBytes(*p.JPEG_MarkerList(), 0);
  ASSERT_EQ(after.size(), block.size());
  const size_t res = block.size() - 16;
  EXPECT_EQ(BE32At(after, res), 150u << 16);
  EXPECT_EQ(BE32At(after, res + 4), 0x00010001u);  // both units now 1
  EXPECT_EQ(BE32At(after, res + 8), 300u << 16);
  EXPECT_EQ(BE32At(after, res + 12), 0x00010001u);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + long(res), after.begin()));
}

TEST(JpegSaveMarkersResolution, UnusableResourcesStayAsTheyAre) {
  for (const size_t cut : {size_t(1), size_t(8), size_t(15)}) {
    TIOParams p;
    TBytes block = PhotoshopBlock();
    block.resize(block.size() - cut);  // the resolution data runs past the marker
    AddMarker(*p.JPEG_MarkerList(), kAPP13, block);
    p.IPTC_Info()->SetUserChanged(false);  // as after loading the block
    p.UpdateDpi(150, 300);
    IEPrepareJpegSaveMarkers(p);
    EXPECT_EQ(MarkerBytes(*p.JPEG_MarkerList(), 0), block) << cut;
  }
  TIOParams p;
  TBytes small = PhotoshopBlock();
  small[small.size() - 17] = 15;  // declared size below 16
  AddMarker(*p.JPEG_MarkerList(), kAPP13, small);
  p.IPTC_Info()->SetUserChanged(false);
  IEPrepareJpegSaveMarkers(p);
  EXPECT_EQ(MarkerBytes(*p.JPEG_MarkerList(), 0), small);
}

TEST(JpegSaveMarkersLimits, APacketTooLargeForOneSegmentIsNeverCut) {
  TIOParams p;
  AddMarker(*p.JPEG_MarkerList(), kAPP1, XmpPayload("<x>old</x>"));
  p.SetXMP_Info(AnsiString(70000, 'x'));
  IEPrepareJpegSaveMarkers(p);
  // The loaded packet stays rather than a truncated new one.
  EXPECT_EQ(DescribeAll(*p.JPEG_MarkerList()), V{"XMP"});
}

}  // namespace

// ---- Through a real save and load, read back by exiftool ----

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_support.h"

namespace {

QString ExifToolValue(const QString& FileName, const QString& Tag) {
  QByteArray out;
  if (!jpegtest::RunTool(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-n"), Tag, FileName},
                         &out))
    return QStringLiteral("<exiftool failed>");
  return QString::fromUtf8(out).trimmed();
}

TEST(JpegSaveMarkersFiles, ALoadedPhotoshopBlockIsSavedWithTheCurrentDpi) {
  if (!jpegtest::ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  QTemporaryDir dir;
  const QString first = iotest::PathIn(dir, "first.jpg"), second = iotest::PathIn(dir, "second.jpg");
  TIEBitmap bitmap(16, 16, ie24RGB, 90.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  AddMarker(*io->Params()->JPEG_MarkerList(), kAPP13, PhotoshopBlock());
  io->Params()->IPTC_Info()->SetUserChanged(false);
  io->Params()->UpdateDpi(96, 96);  // every save writes the record's resolution
  io->SaveToFileJpeg(first);
  ASSERT_FALSE(io->Aborting());
  EXPECT_EQ(ExifToolValue(first, QStringLiteral("-Photoshop:XResolution")), QStringLiteral("96"));

  TIEBitmap loaded;
  auto reader = TVazuzAdIO::CreateFromBitmap(&loaded);
  ASSERT_TRUE(reader->LoadFromFileJpeg(first));
  reader->Params()->UpdateDpi(150, 200);
  reader->SaveToFileJpeg(second);
  ASSERT_FALSE(reader->Aborting());
  EXPECT_EQ(ExifToolValue(second, QStringLiteral("-Photoshop:XResolution")), QStringLiteral("150"));
  EXPECT_EQ(ExifToolValue(second, QStringLiteral("-Photoshop:YResolution")), QStringLiteral("200"));
}

TEST(JpegSaveMarkersFiles, ResolutionOfOneByOneTakesTheExifResolution) {
  if (!jpegtest::ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  QTemporaryDir dir;
  const QString name = iotest::PathIn(dir, "cm.jpg");
  ASSERT_TRUE(iotest::MakeJpegFile(name, jpegtest::MakePattern(8, 8, 3)));
  ASSERT_TRUE(jpegtest::RunTool(
      QStringLiteral("exiftool"),
      {QStringLiteral("-overwrite_original"), QStringLiteral("-JFIF:ResolutionUnit=None"),
       QStringLiteral("-JFIF:XResolution=1"), QStringLiteral("-JFIF:YResolution=1"),
       QStringLiteral("-EXIF:XResolution=72"), QStringLiteral("-EXIF:YResolution=72"),
       QStringLiteral("-EXIF:ResolutionUnit=cm"), name}));
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  ASSERT_TRUE(io->LoadFromFileJpeg(name));
  // 72 pixels per centimetre is 182.88 per inch, truncated.
  EXPECT_EQ(io->Params()->DpiX(), 182);
  EXPECT_EQ(io->Params()->DpiY(), 182);
}

}  // namespace
