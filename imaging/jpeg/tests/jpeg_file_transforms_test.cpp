#include "imaging/jpeg/jpeg_file_transforms.h"

#include <gtest/gtest.h>

#include "imaging/jpeg/tests/jpeg_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

#include <sys/stat.h>

namespace {

using namespace ie_jpeg_transform_detail;

QByteArray ReadAll(const String& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const String& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(data), data.size());
}

mode_t ModeOf(const String& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

void SetMode(const String& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// A folder of its own per test, so a left-over temporary file shows.
class JpegFileTransform : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

  String Path(const char* name) const { return fDir.filePath(QLatin1String(name)); }
  QStringList Entries() const {
    QStringList e = QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    e.sort();
    return e;
  }

  QTemporaryDir fDir;
};

// Bytes that no JPEG codec accepts.
const QByteArray kNotAJpeg = QByteArray("this is not a JPEG stream\n").repeated(20);

// ---- Through the codec entry point ---------------------------------------------

TEST_F(JpegFileTransform, StreamTransformOfNonJpegDataFails) {
  TMemoryStream in, out;
  in.WriteBuffer(kNotAJpeg.constData(), kNotAJpeg.size());
  in.SetPosition(0);
  EXPECT_FALSE(IEJpegTransformStream(&in, &out, 6, 0, 2, TRect(), false));
}

TEST_F(JpegFileTransform, FailedTransformLeavesBothFilesAsTheyWere) {
  const String in = Path("photo.jpg");
  const String existing = Path("existing.jpg");
  WriteAll(in, kNotAJpeg);
  WriteAll(existing, "keep me");
  SetMode(in, 0640);
  const QStringList before = Entries();

  EXPECT_FALSE(IEJpegTransformFile(in, existing, 7, 0, 2, TRect(), true));
  EXPECT_FALSE(IEJpegTransformFile(in, Path("new.jpg"), 7, 0, 2, TRect(), true));
  EXPECT_FALSE(IEJpegTransformFileInPlace(in, 6, 0, 2, TRect(), true, false));

  EXPECT_EQ(ReadAll(in), kNotAJpeg);
  EXPECT_EQ(ModeOf(in), mode_t(0640));
  EXPECT_EQ(ReadAll(existing), QByteArray("keep me"));
  EXPECT_EQ(Entries(), before) << "no output created and no temporary file left";
}

TEST_F(JpegFileTransform, FilesThatCannotBeOpenedGiveFalse) {
  const String in = Path("photo.jpg");
  WriteAll(in, kNotAJpeg);
  EXPECT_FALSE(IEJpegTransformFile(Path("missing.jpg"), Path("out.jpg"), 2, 0, 0, TRect(), false));
  EXPECT_FALSE(IEJpegTransformFile(in, Path("no-such-folder/out.jpg"), 2, 0, 0, TRect(), false));
  EXPECT_FALSE(IEJpegTransformFileInPlace(Path("missing.jpg"), 2, 0, 0, TRect(), false, true));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("photo.jpg")});
}

// ---- The file handling, with a stand-in for the codec -------------------------

struct FakeCodec {
  enum Outcome { Succeed, Abort, Throw };
  Outcome outcome = Succeed;
  int calls = 0;
  uint8_t transform = 0, grayScale = 0, copyMarkers = 0;
  TRect crop;
  bool updateEXIF = false;

  // Writes the input reversed, so a replaced file shows; a failing run
  // writes part of it first, as a codec that stops half-way does.
  TIEJpegStreamTransform Function() {
    return [this](TStream* in, TStream* out, TProgressRec& progress, uint8_t t, uint8_t g, uint8_t c, TRect& r,
                  bool u) {
      ++calls;
      transform = t;
      grayScale = g;
      copyMarkers = c;
      crop = r;
      updateEXIF = u;
      QByteArray data(int(in->Size()), '\0');
      in->ReadBuffer(data.data(), data.size());
      std::reverse(data.begin(), data.end());
      const int64_t n = outcome == Succeed ? data.size() : data.size() / 2;
      out->WriteBuffer(data.constData(), n);
      if (outcome == Abort) *progress.Aborting = true;
      if (outcome == Throw) throw std::runtime_error("codec failure");
    };
  }
};

QByteArray Reversed(QByteArray b) {
  std::reverse(b.begin(), b.end());
  return b;
}

const QByteArray kContent = QByteArray("0123456789abcdef").repeated(64);

TEST_F(JpegFileTransform, InPlaceReplacesTheFileAndKeepsItsPermissions) {
  const String name = Path("photo.jpg");
  const String taken = Path("photo.jpg0");  // where a counter-named copy would have gone
  WriteAll(name, kContent);
  WriteAll(taken, "someone else's file");
  SetMode(name, 0640);
  FakeCodec codec;

  ASSERT_TRUE(TransformFileInPlace(codec.Function(), name, 1, 1, 1, TRect(8, 16, 120, 96), true, false));
  EXPECT_EQ(ReadAll(name), Reversed(kContent));
  EXPECT_EQ(ModeOf(name), mode_t(0640));
  EXPECT_EQ(ReadAll(taken), QByteArray("someone else's file"));
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg0")}));
  // The arguments reach the codec as given.
  EXPECT_EQ(codec.transform, 1);
  EXPECT_EQ(codec.grayScale, 1);
  EXPECT_EQ(codec.copyMarkers, 1);
  EXPECT_EQ(codec.crop.Left, 8);
  EXPECT_EQ(codec.crop.Top, 16);
  EXPECT_EQ(codec.crop.Right, 120);
  EXPECT_EQ(codec.crop.Bottom, 96);
  EXPECT_TRUE(codec.updateEXIF);
}

TEST_F(JpegFileTransform, FailuresHalfWayLeaveTheOriginal) {
  for (FakeCodec::Outcome outcome : {FakeCodec::Abort, FakeCodec::Throw}) {
    SCOPED_TRACE(int(outcome));
    const String name = Path("photo.jpg");
    const String other = Path("other.jpg");
    WriteAll(name, kContent);
    WriteAll(other, "old output");
    FakeCodec codec;
    codec.outcome = outcome;
    EXPECT_FALSE(TransformFileInPlace(codec.Function(), name, 6, 0, 2, TRect(), false, false));
    EXPECT_FALSE(TransformFile(codec.Function(), name, other, 6, 0, 2, TRect(), false));
    EXPECT_EQ(codec.calls, 2);
    EXPECT_EQ(ReadAll(name), kContent);
    EXPECT_EQ(ReadAll(other), QByteArray("old output"));
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("other.jpg"), QStringLiteral("photo.jpg")}));
  }
}

TEST_F(JpegFileTransform, FileToFileWritesOnlyTheOutput) {
  const String in = Path("in.jpg");
  const String out = Path("out.jpg");
  WriteAll(in, kContent);
  FakeCodec codec;
  ASSERT_TRUE(TransformFile(codec.Function(), in, out, 8, 0, 0, TRect(), false));
  EXPECT_EQ(ReadAll(in), kContent);
  EXPECT_EQ(ReadAll(out), Reversed(kContent));
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("in.jpg"), QStringLiteral("out.jpg")}));
}

TEST_F(JpegFileTransform, ReadOnlyFileOnlyWithIgnoreReadOnly) {
  const String name = Path("photo.jpg");
  WriteAll(name, kContent);
  SetMode(name, 0444);
  FakeCodec codec;

  EXPECT_FALSE(TransformFileInPlace(codec.Function(), name, 6, 0, 2, TRect(), false, false));
  EXPECT_EQ(codec.calls, 0);
  EXPECT_EQ(ReadAll(name), kContent);

  ASSERT_TRUE(TransformFileInPlace(codec.Function(), name, 6, 0, 2, TRect(), false, true));
  EXPECT_EQ(ReadAll(name), Reversed(kContent));
  EXPECT_EQ(ModeOf(name), mode_t(0444)) << "still read-only";
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("photo.jpg")}) << "no temporary copy left";
}

TEST_F(JpegFileTransform, UnknownCodesAreRefusedBeforeTheCodec) {
  const String name = Path("photo.jpg");
  WriteAll(name, kContent);
  FakeCodec codec;
  EXPECT_FALSE(TransformFileInPlace(codec.Function(), name, 9, 0, 0, TRect(), false, false));
  EXPECT_FALSE(TransformFileInPlace(codec.Function(), name, 2, 0, 3, TRect(), false, false));
  EXPECT_EQ(codec.calls, 0);
  EXPECT_EQ(ReadAll(name), kContent);
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("photo.jpg")});
}

// ---- With the real codec ------------------------------------------------------

TEST_F(JpegFileTransform, RealCodecTurnsAFileInPlace) {
  const std::vector<uint8_t> jpeg = jpegtest::CJpeg(jpegtest::MakePattern(32, 16, 3));
  if (jpeg.empty()) GTEST_SKIP() << "cjpeg missing";
  ASSERT_TRUE(jpegtest::WriteFileBytes(Path("turn.jpg"), jpeg));
  ASSERT_TRUE(IEJpegTransformFileInPlace(Path("turn.jpg"), 6, 0, 1, TRect(), false, false));
  jpegtest::TPnm turned;
  ASSERT_TRUE(jpegtest::DJpeg(jpegtest::ReadFileBytes(Path("turn.jpg")), turned));
  EXPECT_EQ(turned.Width, 16);
  EXPECT_EQ(turned.Height, 32);
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("turn.jpg")});  // no temporary file left
}

}  // namespace
