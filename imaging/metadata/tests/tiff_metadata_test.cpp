// TIFF metadata reading: tags of the main, EXIF, GPS and interoperability
// directories onto TIOParams.
#include "imaging/metadata/tiff_metadata.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/tags_handler.h"
#include "imaging/tiff/tests/tiff_bytes_builder.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Reads a built TIFF's metadata into a fresh record.
class TiffMetadataTest : public ::testing::Test {
 protected:
  std::unique_ptr<TIOParams> Read(const TiffBytesBuilder& B, TTIFFMetadataSource Src = {}) {
    fDirs = std::make_unique<TiffDirectories>(B.Build(), B.LittleEndian());
    Src.MainIFD = &fDirs->main;
    Src.ExifIFD = &fDirs->exif;
    Src.GpsIFD = &fDirs->gps;
    Src.InteropIFD = &fDirs->interop;
    Src.LittleEndian = B.LittleEndian();
    if (Src.ImageWidth == 0) Src.ImageWidth = 10, Src.ImageHeight = 20;
    auto params = std::make_unique<TIOParams>();
    if (fPrepare) fPrepare(*params);
    ReadTIFFMetadata(Src, params.get());
    return params;
  }

  std::function<void(TIOParams&)> fPrepare;
  std::unique_ptr<TiffDirectories> fDirs;
};

TEST_F(TiffMetadataTest, ResolutionInCentimetresIsConvertedOnce) {
  for (bool le : {true, false}) {
    TiffBytesBuilder b(le);
    b.Rational(0, 282, {{11811, 100}});
    b.Rational(0, 283, {{11811, 100}});
    b.Short(0, 296, {3});
    b.Rational(0, 286, {{1, 1}});
    auto p = Read(b);
    EXPECT_NEAR(p->EXIF_XResolution(), 300, 0.01);
    EXPECT_NEAR(p->EXIF_YResolution(), 300, 0.01);
    EXPECT_EQ(p->DpiX(), 300);
    EXPECT_EQ(p->DpiY(), 300);
    EXPECT_EQ(p->EXIF_ResolutionUnit, 3);
    EXPECT_EQ(p->TIFF_XPos, 2) << "1 cm is 2.54 in, truncated";
  }
}

TEST_F(TiffMetadataTest, MissingResolutionGivesTheDefaultDpi) {
  TiffBytesBuilder b;
  b.Ascii(0, 271, "Maker");
  auto p = Read(b);
  const int32_t def = IEGetGlobalSettings()->DefaultDpiX();
  EXPECT_EQ(p->DpiX(), def);
  EXPECT_DOUBLE_EQ(p->EXIF_XResolution(), def);
  EXPECT_EQ(p->EXIF_ResolutionUnit, 2);
}

TEST_F(TiffMetadataTest, GpsVersionText) {
  struct Case {
    std::vector<uint8_t> bytes;  // empty: tag absent
    const char* expected;
  } cases[] = {{{2, 3, 0, 0}, "2.3"}, {{2, 2, 0, 0}, "2.2"}, {{}, "2.2.0.0"}, {{1, 0, 5, 0}, "1"}};
  for (const Case& c : cases) {
    TiffBytesBuilder b;
    const int gps = b.NewDirectory();
    b.Link(0, 34853, gps);
    if (!c.bytes.empty()) b.Byte(gps, 0, c.bytes);
    b.Ascii(gps, 1, "N");
    auto p = Read(b);
    EXPECT_EQ(p->EXIF_GPSVersionID, c.expected);
  }
  EXPECT_EQ(GPSVersionToString({}), "2.2.0.0");
  EXPECT_EQ(GPSVersionToString({2, 2, 0, 0}), "2.2.0.0");
}

TEST_F(TiffMetadataTest, NoGpsDirectoryLeavesGpsAbsent) {
  TiffBytesBuilder b;
  b.Ascii(0, 271, "Maker");
  auto p = Read(b);
  EXPECT_EQ(p->EXIF_GPSVersionID, "");
}

TEST_F(TiffMetadataTest, GpsValuesAndReferencesGoToTheirOwnFields) {
  TiffBytesBuilder b(false);
  const int gps = b.NewDirectory();
  b.Link(0, 34853, gps);
  b.Byte(gps, 0, {2, 2, 0, 0});
  b.Ascii(gps, 1, "S");
  b.Rational(gps, 2, {{40, 1}, {30, 1}, {1530, 100}});
  b.Ascii(gps, 19, "N");
  b.Ascii(gps, 21, "W");
  b.Rational(gps, 22, {{12, 1}, {0, 1}, {0, 1}});
  b.Byte(gps, 5, {1});
  b.Rational(gps, 6, {{1234, 10}});
  b.Ascii(gps, 29, "2021:02:03");
  auto p = Read(b);
  EXPECT_EQ(p->EXIF_GPSLatitudeRef, "S");
  EXPECT_DOUBLE_EQ(p->EXIF_GPSLatitudeDegrees, 40);
  EXPECT_DOUBLE_EQ(p->EXIF_GPSLatitudeMinutes, 30);
  EXPECT_NEAR(p->EXIF_GPSLatitudeSeconds, 15.3, 1e-9) << "seconds pass through the decimal degrees";
  EXPECT_EQ(p->EXIF_GPSDestLatitudeRef, "N");
  EXPECT_EQ(p->EXIF_GPSDestLongitudeRef, "W");
  EXPECT_DOUBLE_EQ(p->EXIF_GPSDestLongitudeDegrees, 12);
  EXPECT_EQ(p->EXIF_GPSAltitudeRef, "1");
  EXPECT_DOUBLE_EQ(p->EXIF_GPSAltitude, 123.4);
  EXPECT_EQ(p->EXIF_GPSDateStamp, "2021:02:03");
}

TEST_F(TiffMetadataTest, UserCommentCodes) {
  struct Case {
    std::string value;
    std::string code;
    QString comment;
  } cases[] = {
      {std::string("ASCII\0\0\0Hello", 13), std::string("ASCII\0\0\0", 8), "Hello"},
      {std::string("ASCII\0", 6), std::string("UNICODE\0", 8), ""},
      {std::string("UNICODE\0H\0i\0!", 13), std::string("UNICODE\0", 8), "Hi!"},
      {std::string("JIS\0\0\0\0\0ab", 10), std::string("JIS\0\0\0\0\0", 8), "ab"},
      {std::string("\0\0\0\0\0\0\0\0xy", 10), std::string(8, '\0'), "xy"},
      {"WHATEVERtext", std::string(8, '\0'), "WHATEVERtext"},
  };
  for (const Case& c : cases) {
    TiffBytesBuilder b;
    const int exif = b.NewDirectory();
    b.Link(0, 34665, exif);
    b.Undefined(exif, 37510, c.value);
    auto p = Read(b);
    EXPECT_EQ(p->EXIF_UserCommentCode, c.code);
    EXPECT_EQ(p->EXIF_UserComment, c.comment);
  }
}

TEST_F(TiffMetadataTest, XmpOnlyFromByteOrUndefined) {
  struct Case {
    uint16_t type;
    const char* expected;
  } cases[] = {{1, "<x:xmpmeta/>"}, {7, "<x:xmpmeta/>"}, {2, ""}};
  for (const Case& c : cases) {
    TiffBytesBuilder b;
    const std::string xmp = "<x:xmpmeta/>";
    b.Raw(0, 700, c.type, uint32_t(xmp.size()), std::vector<uint8_t>(xmp.begin(), xmp.end()));
    auto p = Read(b);
    EXPECT_EQ(p->XMP_Info(), c.expected) << c.type;
  }
}

TEST_F(TiffMetadataTest, CompressionAndPhotometric) {
  struct Case {
    int32_t compression, t4, photometric;
    TIOTIFFCompression c;
    TIOTIFFPhotometInterpret pi;
  } cases[] = {
      {3, 0, 0, ioTIFF_G3FAX1D, ioTIFF_WHITEISZERO}, {3, 1, 1, ioTIFF_G3FAX2D, ioTIFF_BLACKISZERO},
      {4, 0, 7, ioTIFF_G4FAX, ioTIFF_WHITEISZERO},   {32773, 0, 2, ioTIFF_PACKBITS, ioTIFF_RGB},
      {99, 0, 8, ioTIFF_UNKNOWN, ioTIFF_CIELAB},     {32946, 0, 5, ioTIFF_ZIP, ioTIFF_CMYK},
  };
  for (const Case& c : cases) {
    TiffBytesBuilder b;
    TTIFFMetadataSource src;
    src.Compression = c.compression;
    src.T4Options = c.t4;
    src.PhotometricInterpretation = c.photometric;
    auto p = Read(b, src);
    EXPECT_EQ(p->TIFF_Compression, c.c) << c.compression;
    EXPECT_EQ(p->TIFF_PhotometInterpret, c.pi) << c.photometric;
  }
}

TEST_F(TiffMetadataTest, ExifValuesAndAbsentValues) {
  TiffBytesBuilder b;
  b.Ascii(0, 271, "Canon");
  b.Ascii(0, 272, "EOS");
  b.Ascii(0, 306, "2021:02:03 04:05:06");
  b.Rational(0, 318, {{313, 1000}, {329, 1000}});
  const int exif = b.NewDirectory();
  b.Link(0, 34665, exif);
  b.Rational(exif, 33434, {{1, 125}});
  b.Short(exif, 34855, {200});
  b.Short(exif, 37396, {10, 20});
  b.Rational(exif, 37380, {{uint32_t(-1), 3}}, 10);
  b.Undefined(exif, 36864, "0230");
  const int interop = b.NewDirectory();
  b.Link(exif, 40965, interop);
  b.Ascii(interop, 1, "R98");
  b.Undefined(interop, 2, "0100");
  auto p = Read(b);
  EXPECT_EQ(p->EXIF_Make, "Canon");
  EXPECT_EQ(p->EXIF_Model, "EOS");
  EXPECT_EQ(p->EXIF_DateTime, "2021:02:03 04:05:06");
  EXPECT_DOUBLE_EQ(p->EXIF_WhitePoint[1], 0.329);
  EXPECT_DOUBLE_EQ(p->EXIF_ExposureTime(), 1.0 / 125);
  EXPECT_NEAR(p->EXIF_ExposureBiasValue(), -1.0 / 3, 1e-12);
  EXPECT_EQ(p->EXIF_ISOSpeedRatings[0], 200);
  EXPECT_EQ(p->EXIF_ISOSpeedRatings[1], 0);
  EXPECT_EQ(p->EXIF_ExifVersion, "0230");
  EXPECT_EQ(p->EXIF_InteropIndex, "R98");
  EXPECT_EQ(p->EXIF_InteropVersion, "0100");
  // A two-value subject area does not grow values.
  EXPECT_EQ(p->EXIF_SubjectArea[0], 10);
  EXPECT_EQ(p->EXIF_SubjectArea[1], 20);
  EXPECT_EQ(p->EXIF_SubjectArea[2], -1);
  EXPECT_EQ(p->EXIF_SubjectArea[3], -1);
  // Tags the file did not carry keep their absent values.
  EXPECT_EQ(p->EXIF_FNumber(), -1);
  EXPECT_EQ(p->EXIF_BrightnessValue(), -1000);
  EXPECT_EQ(p->EXIF_MeteringMode(), -1);
  EXPECT_EQ(p->EXIF_ExposureMode, -1);
  EXPECT_EQ(p->EXIF_Gamma, -1);
  EXPECT_EQ(p->EXIF_CompressedBitsPerPixel(), 0);
  EXPECT_EQ(p->EXIF_PrimaryChromaticities[0], -1);
  EXPECT_EQ(p->EXIF_YCbCrPositioning, -1);
  EXPECT_EQ(p->EXIF_XPRating, -1);
  EXPECT_EQ(p->EXIF_SubjectLocationX, -1);
  const TIEArrayOfInteger& tags = p->EXIF_Tags;
  EXPECT_NE(std::find(tags.begin(), tags.end(), 33434), tags.end());
  EXPECT_EQ(std::find(tags.begin(), tags.end(), 33437), tags.end());
}

TEST_F(TiffMetadataTest, WithoutGetMetaDataIptcAndXmpStay) {
  TiffBytesBuilder b;
  const std::string xmp = "<new/>";
  b.Raw(0, 700, 1, uint32_t(xmp.size()), std::vector<uint8_t>(xmp.begin(), xmp.end()));
  b.Ascii(0, 271, "Maker");
  fPrepare = [](TIOParams& p) {
    p.GetMetaData = false;
    p.SetXMP_Info("<old/>");
    p.IPTC_Info()->AddStringItem(2, 5, "title");
  };
  auto p = Read(b);
  EXPECT_EQ(p->XMP_Info(), "<old/>");
  EXPECT_EQ(p->IPTC_Info()->Count(), 1);
  EXPECT_EQ(p->EXIF_Make, "Maker");
}

TEST_F(TiffMetadataTest, MakerNoteFollowsTheHandlingSetting) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEEXIFMakerNotesHandling saved = settings->EXIFMakerNotesHandling();
  // A note of one SHORT entry, offsets absolute.
  std::string raw;
  for (uint8_t v : std::vector<uint8_t>{1, 0, 0x10, 0, 3, 0, 1, 0, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0})
    raw.push_back(char(v));
  struct Case {
    TIEEXIFMakerNotesHandling handling;
    bool decoded, raw;
  } cases[] = {{iemhDiscard, false, false},
               {iemhDecodeOrDiscardRaw, true, true},
               {iemhDecodeAndSaveRaw, true, true},
               {iemhMaintainRawOnly, false, true}};
  for (const Case& c : cases) {
    settings->SetEXIFMakerNotesHandling(c.handling);
    TiffBytesBuilder b;
    const int exif = b.NewDirectory();
    b.Link(0, 34665, exif);
    b.Undefined(exif, 37500, raw);
    auto p = Read(b);
    ASSERT_NE(p->EXIF_MakerNote(), nullptr);
    EXPECT_EQ(p->EXIF_MakerNote()->TagCount() > 0, c.decoded) << int(c.handling);
    EXPECT_EQ(!p->EXIF_MakerNote()->UnparsedData().empty(), c.raw) << int(c.handling);
    if (c.decoded) {
      EXPECT_EQ(p->EXIF_MakerNote()->GetInteger(0x10), 77);
    }
  }
  settings->SetEXIFMakerNotesHandling(saved);
}

TEST_F(TiffMetadataTest, HostileValuesGiveDefaults) {
  TiffBytesBuilder b;
  const int exif = b.NewDirectory();
  b.Link(0, 34665, exif);
  // Counts and offsets beyond the stream.
  b.Raw(exif, 37510, 7, 0x7FFFFFFF, {1, 2, 3, 4, 5, 6});
  b.Raw(exif, 37500, 7, 0x40000000, {1, 2, 3, 4, 5, 6});
  b.Raw(0, 33723, 4, 0x3FFFFFFF, {1, 2, 3, 4, 5});
  b.Raw(0, 40091, 1, 0x7FFFFFFF, {1, 2, 3, 4, 5});
  b.Raw(exif, 36867, 2, 0x7FFFFFFF, {'a', 'b', 'c', 'd', 'e'});
  auto p = Read(b);
  EXPECT_EQ(p->EXIF_DateTimeOriginal, "");
  EXPECT_EQ(p->EXIF_XPTitle, "");
  EXPECT_EQ(p->EXIF_MakerNote()->TagCount(), 0);
}

}  // namespace
