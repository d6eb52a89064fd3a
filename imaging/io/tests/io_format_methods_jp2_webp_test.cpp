// The members of TVazuzAdIO for JPEG 2000, WebP, HD Photo, portable
// pixmaps, icons and the system decoder: each format saved and loaded back
// through its own members and by content, the engine and pixel-format
// rules of the save bodies, and the refusals of what this system cannot do.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/io/tests/io_test_support.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace iotest;

void FillPattern(TIEBitmap* B, int W, int H) {
  ASSERT_TRUE(B->Allocate(W, H, ie24RGB));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) B->SetPixels(x, y, TRGB{uint8_t(x * 8), uint8_t(y * 11), uint8_t((x ^ y) * 5)});
}

struct TMemberCase {
  const char* Name;
  TIOFileType Code;
  void (TVazuzAdIO::*SaveFile)(const String&);
  bool (TVazuzAdIO::*LoadFile)(const String&);
  void (TVazuzAdIO::*SaveStream)(TStream*);
  bool (TVazuzAdIO::*LoadStream)(TStream*);
  // Lossless settings for the round trip.
  void (*Lossless)(TIOParams*);
};

class LibraryFormatMembers : public ::testing::TestWithParam<TMemberCase> {};

TEST_P(LibraryFormatMembers, SaveAndLoadBackByMemberAndByContent) {
  const TMemberCase& c = GetParam();
  QTemporaryDir dir;
  const QString file = PathIn(dir, "image.img");
  TVazuzAdIO io;
  FillPattern(io.IEBitmap(), 37, 23);
  c.Lossless(io.GetParams());
  int finished = 0;
  io.OnFinishWork = [&](TObject*) { ++finished; };
  (io.*c.SaveFile)(file);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(io.GetParams()->FileType, c.Code);
  EXPECT_EQ(io.GetParams()->Filename, file);
  EXPECT_EQ(FilesIn(dir), QStringList{QStringLiteral("image.img")}) << "no temporary file is left";

  TVazuzAdIO back;
  ASSERT_TRUE((back.*c.LoadFile)(file)) << back.LastError().toStdString();
  EXPECT_EQ(back.GetParams()->FileType, c.Code);
  ASSERT_EQ(back.IEBitmap()->Width(), 37);
  ASSERT_EQ(back.IEBitmap()->Height(), 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(back.IEBitmap()->GetPixels(x, y), io.IEBitmap()->GetPixels(x, y)) << x << "," << y;

  // The stream forms write the same kind of file, found by its content.
  TMemoryStream stream;
  (io.*c.SaveStream)(&stream);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  stream.SetPosition(0);
  TVazuzAdIO again;
  ASSERT_TRUE((again.*c.LoadStream)(&stream)) << again.LastError().toStdString();
  EXPECT_EQ(again.IEBitmap()->Width(), 37);
  TVazuzAdIO detected;
  ASSERT_TRUE(detected.LoadFromFile(file, TIOFileType(0))) << detected.LastError().toStdString();
  EXPECT_EQ(detected.GetParams()->FileType, c.Code);
}

TEST_P(LibraryFormatMembers, DamagedFilesFailWithTheCodecsReason) {
  const TMemberCase& c = GetParam();
  TVazuzAdIO io;
  FillPattern(io.IEBitmap(), 4, 4);
  TMemoryStream stream;
  stream.WriteBuffer("this is not an image of any kind", 32);
  stream.SetPosition(0);
  EXPECT_FALSE((io.*c.LoadStream)(&stream));
  EXPECT_TRUE(io.Aborting());
  EXPECT_TRUE(io.LastError().startsWith(QStringLiteral("Not a"))) << io.LastError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LibraryFormatMembers,
    ::testing::Values(TMemberCase{"JP2", ioJP2, &TVazuzAdIO::SaveToFileJP2, &TVazuzAdIO::LoadFromFileJP2,
                                  &TVazuzAdIO::SaveToStreamJP2, &TVazuzAdIO::LoadFromStreamJP2,
                                  [](TIOParams* P) { P->J2000_Rate = 1; }},
                      TMemberCase{"J2K", ioJ2K, &TVazuzAdIO::SaveToFileJ2K, &TVazuzAdIO::LoadFromFileJ2K,
                                  &TVazuzAdIO::SaveToStreamJ2K, &TVazuzAdIO::LoadFromStreamJ2K,
                                  [](TIOParams* P) { P->J2000_Rate = 1; }},
                      TMemberCase{"WebP", ioWEBP, &TVazuzAdIO::SaveToFileWebP, &TVazuzAdIO::LoadFromFileWebP,
                                  &TVazuzAdIO::SaveToStreamWebP, &TVazuzAdIO::LoadFromStreamWebP,
                                  [](TIOParams* P) { P->Lossless = true; }},
                      TMemberCase{"HDP", ioHDP, &TVazuzAdIO::SaveToFileHDP, &TVazuzAdIO::LoadFromFileHDP,
                                  &TVazuzAdIO::SaveToStreamHDP, &TVazuzAdIO::LoadFromStreamHDP,
                                  [](TIOParams* P) { P->SetHDP_Lossless(true); }}),
    [](const ::testing::TestParamInfo<TMemberCase>& info) { return std::string(info.param.Name); });

// ---- The system decoder ----

TEST(SystemDecoderMembers, ServeTheLibrarysCodecsAndRefuseTheRest) {
  QTemporaryDir dir;
  TVazuzAdIO io;
  FillPattern(io.IEBitmap(), 9, 7);
  // Code 99 takes the file type from the name.
  const QString png = PathIn(dir, "picture.png");
  io.SaveToFileWIC(png, ioSYSTEM);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  EXPECT_EQ(io.GetParams()->FileType, ioPNG);
  EXPECT_EQ(IEDetectFileType(png, iedmContent), ioPNG);
  TVazuzAdIO back;
  ASSERT_TRUE(back.LoadFromFileWIC(png, ioPNG)) << back.LastError().toStdString();
  EXPECT_EQ(back.IEBitmap()->Width(), 9);

  // A format no codec here serves is refused, with the reason.
  const QString dds = PathIn(dir, "picture.dds");
  int finished = 0;
  back.OnFinishWork = [&](TObject*) { ++finished; };
  EXPECT_FALSE(back.LoadFromFileWIC(dds, ioDDS));
  EXPECT_TRUE(back.Aborting());
  EXPECT_TRUE(back.LastError().contains(QStringLiteral("not available on this system"))) << back.LastError().toStdString();
  EXPECT_EQ(finished, 1);
  back.SetAborting(false);
  back.SaveToFileWIC(dds, ioDDS);
  EXPECT_TRUE(back.Aborting());
  EXPECT_TRUE(back.LastError().startsWith(QStringLiteral("DirectDraw surface saving is not available"))) << back.LastError().toStdString();
  EXPECT_FALSE(QFile::exists(dds));
}

TEST(SystemDecoderMembers, AReaderThatLeavesNoImageRaisesReadError) {
  TVazuzAdIO io;
  TMemoryStream stream;
  stream.WriteBuffer("II\xBC\x01 truncated HD Photo header", 30);
  stream.SetPosition(0);
  EXPECT_THROW(io.LoadFromStreamHDP(&stream), EIEException);
  EXPECT_FALSE(io.LastError().isEmpty()) << "the codec's reason is kept";
}

// ---- Engines ----

class WebPEngine : public ::testing::Test {
 protected:
  void TearDown() override { IEGetGlobalSettings()->SetWebPEngine(ieenAuto); }
};

TEST_F(WebPEngine, NoEngineLoadsNothingAndNotifiesNothing) {
  IEGetGlobalSettings()->SetWebPEngine(ieenNone);
  TVazuzAdIO io;
  FillPattern(io.IEBitmap(), 5, 5);
  int finished = 0;
  io.OnFinishWork = [&](TObject*) { ++finished; };
  TMemoryStream stream;
  EXPECT_FALSE(io.LoadFromStreamWebP(&stream));
  EXPECT_EQ(finished, 0);
  io.SaveToStreamWebP(&stream);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(finished, 0);
}

TEST(JPEG2000Engine, NoEngineRefusesWithAReason) {
  IEGetGlobalSettings()->SetJPEG2000Engine(ieenNone);
  TVazuzAdIO io;
  FillPattern(io.IEBitmap(), 5, 5);
  TMemoryStream stream;
  io.SaveToStreamJP2(&stream);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_TRUE(io.LastError().contains(QStringLiteral("engine is set to none"))) << io.LastError().toStdString();
  IEGetGlobalSettings()->SetJPEG2000Engine(ieenAuto);
  io.SaveToStreamJP2(&stream);
  EXPECT_FALSE(io.Aborting()) << io.LastError().toStdString();
}

// ---- Pixel-format and size-list rules ----

TEST(PxmMembers, TheFileFormKeeps16BitColourTheStreamFormDoesNot) {
  QTemporaryDir dir;
  TVazuzAdIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(6, 4, ie48RGB));
  const QString file = PathIn(dir, "deep.ppm");
  io.SaveToFilePXM(file);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  EXPECT_TRUE(ReadAll(file).startsWith("P6 ")) << ReadAll(file).left(20).constData();
  EXPECT_TRUE(ReadAll(file).contains("65535"));
  EXPECT_EQ(io.IEBitmap()->PixelFormat(), ie48RGB);
  TMemoryStream stream;
  io.SaveToStreamPXM(&stream);
  EXPECT_EQ(io.IEBitmap()->PixelFormat(), ie24RGB);
  QByteArray head(16, 0);
  stream.SetPosition(0);
  stream.Read(head.data(), 16);
  EXPECT_TRUE(head.contains("255")) << head.constData();
  EXPECT_FALSE(head.contains("65535"));
}

TEST(IcoMembers, WithoutSizesOneImageOfTheBitmapsOwnSizeIsWrittenAndKept) {
  TVazuzAdIO io;
  FillPattern(io.IEBitmap(), 24, 24);
  TMemoryStream stream;
  io.SaveToStreamICO(&stream);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  EXPECT_EQ(io.GetParams()->ICO_Sizes[0].Width, 24);
  EXPECT_EQ(io.GetParams()->ICO_Sizes[0].Height, 24);
  EXPECT_EQ(io.GetParams()->ICO_BitCount[0], 24);
  stream.SetPosition(0);
  TVazuzAdIO back;
  ASSERT_TRUE(back.LoadFromStreamICO(&stream)) << back.LastError().toStdString();
  EXPECT_EQ(back.GetParams()->ImageCount(), 1);
  EXPECT_EQ(back.IEBitmap()->Width(), 24);
}

}  // namespace
