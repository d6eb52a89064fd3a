// The per-format members: JPEG and TIFF round trips checked by the outside
// tools, the stream header record, the clean refusal of formats without a
// codec, and saves that fail without touching the file already there.
#include "imaging/io/vazuzad_io.h"

#include "imaging/settings/ie_global_settings.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/tests/io_test_support.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using jpegtest::TPnm;

class FormatMethods : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path(const char* Name) const { return iotest::PathIn(fDir, Name); }

  QTemporaryDir fDir;
};

// ---- JPEG ----

TEST_F(FormatMethods, JpegMadeByCjpegLoadsAndSavesWithinTolerance) {
  const TPnm source = jpegtest::MakePattern(61, 37, 3);
  if (!iotest::MakeJpegFile(Path("in.jpg"), source, {QStringLiteral("-quality"), QStringLiteral("95")}))
    GTEST_SKIP() << "cjpeg missing";
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  std::vector<int32_t> progress;
  io->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  ASSERT_TRUE(io->LoadFromFileJpeg(Path("in.jpg")));
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(io->Params()->FileType, ioJPEG);
  EXPECT_EQ(io->Params()->Filename, Path("in.jpg"));
  EXPECT_EQ(io->ProgressTask(), ietUnknown);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  ASSERT_EQ(bitmap.Width(), 61);
  ASSERT_EQ(bitmap.Height(), 37);
  EXPECT_LE(jpegtest::MaxDifference(jpegtest::BitmapToPnm(bitmap), source), 16);

  io->Params()->JPEG_Quality = 95;
  io->SaveToFileJpeg(Path("out.jpg"));
  ASSERT_FALSE(io->Aborting());
  EXPECT_EQ(io->Params()->Filename, Path("out.jpg"));
  TPnm decoded;
  ASSERT_TRUE(jpegtest::DJpeg(jpegtest::ReadFileBytes(Path("out.jpg")), decoded));
  ASSERT_EQ(decoded.Width, 61);
  EXPECT_LE(jpegtest::MaxDifference(decoded, source), 24);
}

// A JPEG without a JFIF density takes its resolution from EXIF, where a
// centimetre unit is converted to inches once.
TEST_F(FormatMethods, JpegWithoutDensityTakesTheExifResolutionInInches) {
  if (!iotest::MakeJpegFile(Path("plain.jpg"), jpegtest::MakePattern(8, 8, 3), {}) ||
      !jpegtest::ToolAvailable(QStringLiteral("exiftool")))
    GTEST_SKIP() << "cjpeg or exiftool missing";
  std::vector<uint8_t> jpeg = jpegtest::ReadFileBytes(Path("plain.jpg"));
  jpegtest::SetJfifDensity(jpeg, 0, 1, 1);
  jpeg = jpegtest::ExifTool(jpeg,
                            {QStringLiteral("-IFD0:XResolution=100"), QStringLiteral("-IFD0:YResolution=50"),
                             QStringLiteral("-IFD0:ResolutionUnit=cm")},
                            fDir.path());
  ASSERT_FALSE(jpeg.empty());
  ASSERT_TRUE(jpegtest::WriteFileBytes(Path("cm.jpg"), jpeg));
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  ASSERT_TRUE(io->LoadFromFileJpeg(Path("cm.jpg")));
  EXPECT_EQ(io->Params()->DpiX(), 254);
  EXPECT_EQ(io->Params()->DpiY(), 127);
}

// A JFIF aspect ratio with no EXIF leaves the reader's 1 to the loader,
// which puts the default resolution in its place; EXIF says nothing here.
TEST_F(FormatMethods, JpegWithOnlyAnAspectRatioTakesTheDefaultResolution) {
  if (!iotest::MakeJpegFile(Path("plain.jpg"), jpegtest::MakePattern(8, 8, 3), {})) GTEST_SKIP() << "cjpeg missing";
  std::vector<uint8_t> jpeg = jpegtest::ReadFileBytes(Path("plain.jpg"));
  jpegtest::SetJfifDensity(jpeg, 0, 1, 1);
  ASSERT_TRUE(jpegtest::WriteFileBytes(Path("aspect.jpg"), jpeg));
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  ASSERT_TRUE(io->LoadFromFileJpeg(Path("aspect.jpg")));
  EXPECT_FALSE(io->Params()->EXIF_HasEXIFData);
  EXPECT_EQ(io->Params()->DpiX(), IEGetGlobalSettings()->DefaultDpiX());
  EXPECT_EQ(io->Params()->DpiY(), IEGetGlobalSettings()->DefaultDpiY());
}

TEST_F(FormatMethods, JpegSaveConvertsGreyToTrueColourInPlace) {
  TIEBitmap bitmap(8, 8, ie8g, 100.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SaveToFileJpeg(Path("grey.jpg"));
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
}

TEST_F(FormatMethods, SaveOfAnEmptyBitmapRaisesBeforeAnything) {
  TVazuzAdIO io;
  EXPECT_THROW(io.SaveToFileJpeg(Path("none.jpg")), EIEException);
  EXPECT_FALSE(QFile::exists(Path("none.jpg")));
}

// ---- TIFF ----

TEST_F(FormatMethods, TiffMadeByTiffcpRoundTripsExactly) {
  const TPnm source = jpegtest::MakePattern(23, 17, 3, 7);
  if (!iotest::MakeTiffFile(fDir, Path("in.tif"), source)) GTEST_SKIP() << "convert or tiffcp missing";
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  EXPECT_EQ(io->LoadFromFileTIFF(Path("in.tif")), 1);
  ASSERT_FALSE(io->Aborting());
  EXPECT_EQ(io->Params()->FileType, ioTIFF);
  EXPECT_EQ(jpegtest::MaxDifference(jpegtest::BitmapToPnm(bitmap), source), 0);

  io->SaveToFileTIFF(Path("out.tif"));
  ASSERT_FALSE(io->Aborting());
  TPnm decoded;
  ASSERT_TRUE(iotest::DecodeWithImageMagick(Path("out.tif"), decoded));
  EXPECT_EQ(jpegtest::MaxDifference(decoded, source), 0);
}

// ImageMagick writes RGBA TIFFs with associated and unassociated alpha; the
// colour must arrive in the colour pixels and the alpha in the alpha channel.
TEST_F(FormatMethods, TiffWithAlphaKeepsColourAndAlpha) {
  if (!jpegtest::ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "convert missing";
  const int w = 9, h = 5;
  QByteArray rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      rgba.append(char(20 * x + 10));
      rgba.append(char(40 * y + 5));
      rgba.append(char(200 - 10 * x));
      rgba.append(char(x < 4 ? 255 : 51 * y));  // opaque on the left, graded on the right
    }
  const QString raw = Path("in.rgba");
  ASSERT_TRUE(jpegtest::WriteFileBytes(raw, std::vector<uint8_t>(rgba.begin(), rgba.end())));
  for (const char* alpha : {"associated", "unassociated"}) {
    SCOPED_TRACE(alpha);
    const QString tif = Path("alpha.tif");
    ASSERT_TRUE(jpegtest::RunTool(QStringLiteral("convert"),
                                  {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("-depth"),
                                   QStringLiteral("8"), QStringLiteral("rgba:") + raw, QStringLiteral("-define"),
                                   QStringLiteral("tiff:alpha=") + QLatin1String(alpha), tif}));
    // Premultiplied colour comes back exactly only where alpha is full, so
    // colour is compared on the opaque pixels.
    TIEBitmap bitmap;
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    ASSERT_TRUE(io->LoadFromFile(tif));
    EXPECT_EQ(io->LastError(), String());
    ASSERT_EQ(bitmap.Width(), w);
    ASSERT_EQ(bitmap.Height(), h);
    EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
    ASSERT_TRUE(bitmap.HasAlphaChannel(false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + (y * w + x) * 4;
        const uint8_t* px = static_cast<const uint8_t*>(bitmap.Scanline(y)) + x * 3;  // blue, green, red
        EXPECT_EQ(static_cast<const uint8_t*>(bitmap.AlphaChannel()->Scanline(y))[x], p[3]) << x << "," << y;
        if (p[3] == 255) {
          EXPECT_EQ(px[2], p[0]) << x << "," << y;
          EXPECT_EQ(px[1], p[1]) << x << "," << y;
          EXPECT_EQ(px[0], p[2]) << x << "," << y;
        }
      }
  }
}

// ---- Stream header record ----

int32_t LittleEndian32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

struct THeaderCase {
  const char* Id;
  void (TVazuzAdIO::*Save)(TStream*);
};

class StreamHeaderRecord : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(StreamHeaderRecord, PrecedesTheImageWithItsLength) {
  TIEBitmap bitmap(9, 7, ie24RGB, 0.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SetStreamHeaders(true);
  TMemoryStream stream;
  stream.WriteBuffer("xyz", 3);  // the record goes where the stream stands
  (io.get()->*GetParam().Save)(&stream);
  ASSERT_FALSE(io->Aborting());
  const std::vector<uint8_t> bytes = jpegtest::StreamBytes(stream);
  ASSERT_GT(bytes.size(), 15u);
  EXPECT_EQ(std::memcmp(bytes.data() + 3, GetParam().Id, 4), 0);
  EXPECT_EQ(LittleEndian32(bytes.data() + 7), 0);
  EXPECT_EQ(LittleEndian32(bytes.data() + 11), int32_t(bytes.size()) - 15);
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamHeaderRecord,
                         ::testing::Values(THeaderCase{"TIFF", &TVazuzAdIO::SaveToStreamTIFF},
                                           THeaderCase{"JFIF", &TVazuzAdIO::SaveToStreamJpeg}));

TEST(StreamHeaderRecordRead, ReadersLeaveTheStreamRightAfterTheImage) {
  TIEBitmap source(9, 7, ie24RGB, 50.0);
  auto writer = TVazuzAdIO::CreateFromBitmap(&source);
  writer->SetStreamHeaders(true);
  TMemoryStream stream;
  writer->SaveToStreamTIFF(&stream);
  const int64_t afterTiff = stream.Position();
  writer->SaveToStreamJpeg(&stream);
  const int64_t afterJpeg = stream.Position();
  stream.WriteBuffer("trailing", 8);

  TIEBitmap target;
  auto reader = TVazuzAdIO::CreateFromBitmap(&target);
  reader->SetStreamHeaders(true);
  stream.SetPosition(0);
  EXPECT_EQ(reader->LoadFromStreamTIFF(&stream), 1);
  EXPECT_EQ(stream.Position(), afterTiff);
  EXPECT_EQ(target.Width(), 9);
  // The JPEG reader looks for its record whatever StreamHeaders says.
  reader->SetStreamHeaders(false);
  target.Allocate(1, 1, ie24RGB);
  EXPECT_TRUE(reader->LoadFromStreamJpeg(&stream));
  EXPECT_EQ(stream.Position(), afterJpeg);
  EXPECT_EQ(target.Width(), 9);
}

TEST(StreamHeaderRecordRead, PlainStreams) {
  TIEBitmap source(6, 5, ie24RGB, 50.0);
  auto writer = TVazuzAdIO::CreateFromBitmap(&source);
  TMemoryStream tiff, jpeg;
  writer->SaveToStreamTIFF(&tiff);
  writer->SaveToStreamJpeg(&jpeg);

  TIEBitmap target;
  auto reader = TVazuzAdIO::CreateFromBitmap(&target);
  jpeg.SetPosition(0);
  EXPECT_TRUE(reader->LoadFromStreamJpeg(&jpeg));  // no record: read from where it stood
  EXPECT_EQ(target.Width(), 6);
  reader->SetStreamHeaders(true);
  tiff.SetPosition(0);
  EXPECT_EQ(reader->LoadFromStreamTIFF(&tiff), -1);  // a record was expected
  EXPECT_TRUE(reader->Aborting());
}

TEST(StreamHeaderRecordRead, AHostileLengthNeverMovesPastTheEnd) {
  TIEBitmap source(6, 5, ie24RGB, 50.0);
  auto writer = TVazuzAdIO::CreateFromBitmap(&source);
  writer->SetStreamHeaders(true);
  TMemoryStream stream;
  writer->SaveToStreamJpeg(&stream);
  std::vector<uint8_t> bytes = jpegtest::StreamBytes(stream);
  for (int k = 8; k < 12; ++k) bytes[size_t(k)] = k == 11 ? 0x7F : 0xFF;  // 2 GiB
  TReadOnlyMemoryStream hostile(bytes.data(), int64_t(bytes.size()));
  TIEBitmap target;
  auto reader = TVazuzAdIO::CreateFromBitmap(&target);
  EXPECT_TRUE(reader->LoadFromStreamJpeg(&hostile));
  EXPECT_EQ(hostile.Position(), hostile.Size());
  // A negative length is no record at all: the image is looked for from the
  // record's start and found behind it.
  bytes[11] = 0x80;
  TReadOnlyMemoryStream negative(bytes.data(), int64_t(bytes.size()));
  reader->LoadFromStreamJpeg(&negative);
  EXPECT_LE(negative.Position(), negative.Size());
}

// ---- Failed saves keep the old file ----

struct TAbortedSaveCase {
  const char* Name;
  void (TVazuzAdIO::*Save)(const String&);
};

class AbortedSave : public ::testing::TestWithParam<TAbortedSaveCase> {};

TEST_P(AbortedSave, LeavesTheExistingFileByteForByte) {
  QTemporaryDir dir;
  const QString name = iotest::PathIn(dir, "photo");
  const std::vector<uint8_t> original = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
  ASSERT_TRUE(jpegtest::WriteFileBytes(name, original));
  TIEBitmap bitmap(300, 200, ie24RGB, 128.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  // The user cancels as soon as the codec reports any progress.
  io->OnProgress = [&](TObject*, int32_t per) {
    if (per < 100) io->SetAborting(true);
  };
  (io.get()->*GetParam().Save)(name);
  EXPECT_TRUE(io->Aborting());
  // A stop the user asked for is no failure: no message to show.
  EXPECT_EQ(io->LastError(), QString());
  EXPECT_EQ(jpegtest::ReadFileBytes(name), original);
  EXPECT_EQ(iotest::FilesIn(dir), QStringList{QStringLiteral("photo")});
  EXPECT_NE(io->Params()->Filename, name);
}

INSTANTIATE_TEST_SUITE_P(Formats, AbortedSave,
                         ::testing::Values(TAbortedSaveCase{"Jpeg", &TVazuzAdIO::SaveToFileJpeg},
                                           TAbortedSaveCase{"TIFF", &TVazuzAdIO::SaveToFileTIFF},
                                           TAbortedSaveCase{"GIF", &TVazuzAdIO::SaveToFileGIF}),
                         [](const ::testing::TestParamInfo<TAbortedSaveCase>& info) {
                           return std::string(info.param.Name);
                         });

// A load the user cancels from the progress event stops without an error
// message; a later load of the same file goes through.
TEST(StoppedLoad, HasNoErrorMessage) {
  QTemporaryDir dir;
  const QString name = iotest::PathIn(dir, "photo.jpg");
  TIEBitmap bitmap(300, 200, ie24RGB, 128.0);
  auto writer = TVazuzAdIO::CreateFromBitmap(&bitmap);
  writer->SaveToFileJpeg(name);
  ASSERT_FALSE(writer->Aborting());

  TIEBitmap loaded;
  auto io = TVazuzAdIO::CreateFromBitmap(&loaded);
  bool stop = true;
  io->OnProgress = [&](TObject*, int32_t per) {
    if (stop && per < 100) io->SetAborting(true);
  };
  EXPECT_FALSE(io->LoadFromFile(name));
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->LastError(), QString());
  stop = false;
  EXPECT_TRUE(io->LoadFromFile(name));
  EXPECT_FALSE(io->StopAsked());
  EXPECT_EQ(loaded.Width(), 300);
}

TEST(CompletedSave, ReplacesTheOldFileAndKeepsItsPermissions) {
  QTemporaryDir dir;
  const QString name = iotest::PathIn(dir, "photo.jpg");
  ASSERT_TRUE(jpegtest::WriteFileBytes(name, {'o', 'l', 'd'}));
  QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
  TIEBitmap bitmap(30, 20, ie24RGB, 128.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SaveToFileJpeg(name);
  ASSERT_FALSE(io->Aborting());
  const std::vector<uint8_t> saved = jpegtest::ReadFileBytes(name);
  ASSERT_GE(saved.size(), 2u);
  EXPECT_EQ(saved[0], 0xFF);
  EXPECT_EQ(saved[1], 0xD8);
  EXPECT_EQ(QFile::permissions(name) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::ReadGroup);
  EXPECT_EQ(iotest::FilesIn(dir), QStringList{QStringLiteral("photo.jpg")});
}

}  // namespace

// ---- PCX, DCX and Targa ----

namespace {

void FillPage(TIEBitmap& Bitmap, uint8_t Shade) {
  for (int32_t y = 0; y < Bitmap.Height(); ++y)
    for (int32_t x = 0; x < Bitmap.Width(); ++x) Bitmap.SetPixels(x, y, TRGB{Shade, uint8_t(x * 20), uint8_t(y * 40)});
}

}  // namespace

TEST_F(FormatMethods, PcxAndTargaFilesRoundTrip) {
  struct TCase {
    const char* Name;
    TIOFileType Code;
  };
  for (const TCase& c : {TCase{"a.pcx", ioPCX}, TCase{"a.tga", ioTGA}}) {
    SCOPED_TRACE(c.Name);
    TIEBitmap bitmap(7, 5, ie24RGB);
    FillPage(bitmap, 90);
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    if (c.Code == ioPCX) io->SaveToFilePCX(Path(c.Name)); else io->SaveToFileTGA(Path(c.Name));
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params()->FileType, c.Code);
    TIEBitmap back;
    auto reader = TVazuzAdIO::CreateFromBitmap(&back);
    ASSERT_TRUE(c.Code == ioPCX ? reader->LoadFromFilePCX(Path(c.Name)) : reader->LoadFromFileTGA(Path(c.Name)));
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(back.GetPixels(x, y), bitmap.GetPixels(x, y));
    TIEBitmap detected;
    auto any = TVazuzAdIO::CreateFromBitmap(&detected);
    ASSERT_TRUE(any->LoadFromFile(Path(c.Name), TIOFileType(0)));
    EXPECT_EQ(any->Params()->FileType, c.Code);
  }
}

TEST_F(FormatMethods, DcxPagesAreInsertedIntoTheFileWhole) {
  TIEBitmap page(6, 4, ie24RGB);
  FillPage(page, 10);
  auto io = TVazuzAdIO::CreateFromBitmap(&page);
  io->SaveToFileDCX(Path("a.dcx"));
  ASSERT_FALSE(io->Aborting());
  FillPage(page, 200);
  io->Params()->SetImageIndex(0);
  io->InsertToFileDCX(Path("a.dcx"));  // in front of the first
  ASSERT_FALSE(io->Aborting());
  FillPage(page, 120);
  io->Params()->SetImageIndex(2);
  io->InsertToFileDCX(Path("a.dcx"));  // behind the last
  ASSERT_FALSE(io->Aborting());
  const uint8_t shades[3] = {200, 10, 120};
  for (int k = 0; k < 3; ++k) {
    TIEBitmap back;
    auto reader = TVazuzAdIO::CreateFromBitmap(&back);
    reader->Params()->SetImageIndex(k);
    ASSERT_TRUE(reader->LoadFromFileDCX(Path("a.dcx")));
    EXPECT_EQ(reader->Params()->ImageCount(), 3);
    EXPECT_EQ(back.GetPixels(1, 1).b, shades[k]);
  }
  // A file that is not a DCX stays as it was.
  const QByteArray other("not a page collection, only some text");
  ASSERT_TRUE(outside_tools::WriteFileBytes(Path("b.dcx"), other));
  io->Params()->SetImageIndex(0);
  io->InsertToFileDCX(Path("b.dcx"));
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(outside_tools::ReadFileBytes(Path("b.dcx")), other);
}
