// The container's load and save front door: what goes into the I/O component
// and what comes back. A recording plug-in format shows what a reader and a
// writer are handed; the library's JPEG codec, checked by cjpeg and djpeg,
// shows a whole round trip.
#include "imaging/container/ie_bitmap.h"

#include "imaging/io/tests/io_test_support.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

namespace {

constexpr TIOFileType kRecordingFormat = 9901;

// What the recording format saw in its last call.
struct TSeen {
  int Reads = 0, Writes = 0;
  TIEPixelFormat ReaderFormat = ieNull;
  int32_t BitsPerSample = 0, SamplesPerPixel = 0;
  bool FailRead = false, ThrowInRead = false;
};
TSeen gSeen;

void RecordingRead(TStream*, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool) {
  ++gSeen.Reads;
  gSeen.ReaderFormat = Bitmap->PixelFormat();
  ProgressReport(Progress, 50);
  if (gSeen.ThrowInRead) throw std::runtime_error("reader broke");
  if (gSeen.FailRead && Progress.Aborting) *Progress.Aborting = true;
  Params->JPEG_Quality = 33;  // something the reader "found"
}

void RecordingWrite(TStream* Stream, TIEBitmap*, TIOParams* Params, TProgressRec&) {
  ++gSeen.Writes;
  gSeen.BitsPerSample = Params->BitsPerSample;
  gSeen.SamplesPerPixel = Params->SamplesPerPixel;
  Stream->WriteBuffer("REC!", 4);
}

class BitmapFileIO : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen = TSeen{};
    TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
        kRecordingFormat, QStringLiteral("Recording format"), QStringLiteral("RECFMT"), RecordingRead, RecordingWrite,
        TIETryImageStream{}, TIECountImageStream{}));
    ASSERT_TRUE(fDir.isValid());
  }
  void TearDown() override { IERemoveFileFormat(kRecordingFormat); }
  QString Path(const char* Name) const { return iotest::PathIn(fDir, Name); }

  TMemoryStream fStream;
  QTemporaryDir fDir;
};

TEST_F(BitmapFileIO, ReadStartsAnEmptyContainerAtTrueColour) {
  TIEBitmap fresh;
  ASSERT_EQ(fresh.PixelFormat(), ieNull);
  fStream.WriteBuffer("data", 4);
  fStream.SetPosition(0);
  EXPECT_TRUE(fresh.Read(&fStream, kRecordingFormat));
  EXPECT_EQ(gSeen.ReaderFormat, ie24RGB);

  TIEBitmap grey(3, 3, ie8g, 0.0);
  fStream.SetPosition(0);
  EXPECT_TRUE(grey.Read(&fStream, kRecordingFormat));
  EXPECT_EQ(gSeen.ReaderFormat, ie8g);
}

TEST_F(BitmapFileIO, ParamsGoInAndComeBack) {
  TIEBitmap bitmap;
  TIOParams params;
  params.JPEG_Quality = 90;
  fStream.WriteBuffer("data", 4);
  fStream.SetPosition(0);
  EXPECT_TRUE(bitmap.Read(&fStream, kRecordingFormat, &params));
  EXPECT_EQ(params.JPEG_Quality, 33);
  EXPECT_EQ(params.FileType, kRecordingFormat);
}

TEST_F(BitmapFileIO, ReadFiresOnChangedOnceAndPassesProgress) {
  TIEBitmap bitmap(2, 2, ie24RGB, 0.0);
  int changed = 0;
  std::vector<int32_t> progress;
  bitmap.SetOnChanged([&](TObject* Sender) {
    EXPECT_EQ(Sender, &bitmap);
    ++changed;
  });
  bitmap.SetOnProgress([&](TObject*, int32_t per) { progress.push_back(per); });
  fStream.WriteBuffer("data", 4);
  fStream.SetPosition(0);
  EXPECT_TRUE(bitmap.LoadFromStream(&fStream, kRecordingFormat));
  EXPECT_EQ(changed, 1);
  EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
  // A write changes nothing and tells nobody.
  TMemoryStream out;
  EXPECT_TRUE(bitmap.SaveToStream(&out, kRecordingFormat));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(out.Size(), 4);
}

TEST_F(BitmapFileIO, AFailedReadReportsFalse) {
  gSeen.FailRead = true;
  TIEBitmap bitmap;
  fStream.WriteBuffer("data", 4);
  fStream.SetPosition(0);
  EXPECT_FALSE(bitmap.Read(&fStream, kRecordingFormat));
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_FALSE(bitmap.LoadFromBuffer(bytes, 4, kRecordingFormat));
  EXPECT_FALSE(bitmap.LoadFromBuffer(nullptr, 4, kRecordingFormat));
}

TEST_F(BitmapFileIO, AReaderExceptionPassesThroughWithoutNotifying) {
  gSeen.ThrowInRead = true;
  TIEBitmap bitmap(2, 2, ie24RGB, 0.0);
  int changed = 0;
  bitmap.SetOnChanged([&](TObject*) { ++changed; });
  fStream.WriteBuffer("data", 4);
  fStream.SetPosition(0);
  EXPECT_THROW(bitmap.Read(&fStream, kRecordingFormat), std::runtime_error);
  EXPECT_EQ(changed, 0);
}

TEST_F(BitmapFileIO, WriteWithoutParamsDescribesThePixels) {
  struct TCase {
    TIEPixelFormat Format;
    int32_t Bits, Samples;
  };
  for (const TCase c : {TCase{ie1g, 1, 1}, TCase{ie8g, 8, 1}, TCase{ie24RGB, 8, 3}}) {
    TIEBitmap bitmap(5, 5, c.Format, 0.0);
    TMemoryStream out;
    EXPECT_TRUE(bitmap.Write(&out, kRecordingFormat, nullptr));
    EXPECT_EQ(gSeen.BitsPerSample, c.Bits) << c.Format;
    EXPECT_EQ(gSeen.SamplesPerPixel, c.Samples) << c.Format;
  }
}

TEST_F(BitmapFileIO, FileFormsRecordTheNameAndType) {
  TIEBitmap bitmap(5, 5, ie24RGB, 0.0);
  const QString name = Path("picture.recfmt");
  EXPECT_TRUE(bitmap.Write(name));  // the type comes from the extension
  EXPECT_EQ(gSeen.Writes, 1);
  EXPECT_EQ(bitmap.Filename(), name);
  EXPECT_EQ(bitmap.FileType(), kRecordingFormat);
  TIEBitmap loaded;
  EXPECT_TRUE(loaded.LoadFromFile(name));
  EXPECT_EQ(gSeen.Reads, 1);
  EXPECT_EQ(loaded.Filename(), name);
  EXPECT_EQ(loaded.FileType(), kRecordingFormat);
}

TEST_F(BitmapFileIO, JpegRoundTripThroughTheFrontDoor) {
  const jpegtest::TPnm source = jpegtest::MakePattern(40, 30, 3, 3);
  if (!iotest::MakeJpegFile(Path("in.jpg"), source, {QStringLiteral("-quality"), QStringLiteral("95")}))
    GTEST_SKIP() << "cjpeg missing";
  TIEBitmap bitmap;
  TIOParams params;
  ASSERT_TRUE(bitmap.Read(Path("in.jpg"), &params));
  EXPECT_EQ(params.FileType, ioJPEG);
  EXPECT_EQ(bitmap.FileType(), ioJPEG);
  EXPECT_LE(jpegtest::MaxDifference(jpegtest::BitmapToPnm(bitmap), source), 16);
  params.JPEG_Quality = 95;
  ASSERT_TRUE(bitmap.Write(Path("out.jpg"), &params));
  jpegtest::TPnm decoded;
  ASSERT_TRUE(jpegtest::DJpeg(jpegtest::ReadFileBytes(Path("out.jpg")), decoded));
  EXPECT_LE(jpegtest::MaxDifference(decoded, source), 24);
}

TEST_F(BitmapFileIO, TiffRoundTripThroughTheFrontDoor) {
  const jpegtest::TPnm source = jpegtest::MakePattern(21, 13, 3, 4);
  if (!iotest::MakeTiffFile(fDir, Path("in.tif"), source)) GTEST_SKIP() << "convert or tiffcp missing";
  TIEBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromFile(Path("in.tif")));
  EXPECT_EQ(bitmap.FileType(), ioTIFF);
  EXPECT_EQ(jpegtest::MaxDifference(jpegtest::BitmapToPnm(bitmap), source), 0);
  ASSERT_TRUE(bitmap.SaveToFile(Path("out.tiff")));  // the type from the extension
  EXPECT_EQ(bitmap.FileType(), ioTIFF);
  jpegtest::TPnm decoded;
  ASSERT_TRUE(iotest::DecodeWithImageMagick(Path("out.tiff"), decoded));
  EXPECT_EQ(jpegtest::MaxDifference(decoded, source), 0);
}

}  // namespace
