// AVI header reading and AVI sessions. Files we write are judged by ffmpeg
// and ffprobe, files we read are made by ffmpeg.
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/avi_file.h"
#include "imaging/mio/avi_header.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/mio/tests/video_test_support.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

using namespace outside_tools;
using videotest::FfmpegFrame;
using videotest::Pixels;

#define REQUIRE_FFMPEG() \
  if (!ToolAvailable("ffmpeg") || !ToolAvailable("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed"

QString MakeClip(const QTemporaryDir& Dir, const QString& Name, const QStringList& Args) {
  const QString path = Dir.filePath(Name);
  QStringList all = {"-v", "error", "-y"};
  all += Args;
  all += path;
  return RunInstalledTool("ffmpeg", all).Ok() ? path : QString();
}

QString TestSource(int Frames, int Rate = 25) {
  return QStringLiteral("testsrc=size=32x24:rate=%1:duration=%2").arg(Rate).arg(double(Frames) / Rate);
}

QString Probe(const QString& File, const QString& Entries) {
  const TToolResult r = RunInstalledTool(
      "ffprobe", {"-v", "error", "-show_entries", Entries, "-of", "default=noprint_wrappers=1:nokey=1", File});
  return r.Ok() ? QString::fromUtf8(r.Out).trimmed() : QString();
}

// A picture whose every pixel tells its place and the frame.
void Paint(TIEBitmap& B, int W, int H, int Frame) {
  B.Allocate(W, H, ie24RGB);
  for (int y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(B.Scanline(y));
    for (int x = 0; x < W; ++x) {
      row[3 * x] = uint8_t(x * 7 + Frame * 40);
      row[3 * x + 1] = uint8_t(y * 9);
      row[3 * x + 2] = uint8_t(Frame * 30 + 5);
    }
  }
}

// ---- The header reader ----

TEST(AVIHeader, ReadsTheStreamsFfmpegWrote) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString clip = MakeClip(dir, "a.avi",
                                {"-f", "lavfi", "-i", TestSource(30), "-f", "lavfi", "-i", "sine=duration=1.2", "-c:v",
                                 "mpeg4", "-c:a", "pcm_s16le", "-shortest"});
  ASSERT_FALSE(clip.isEmpty());
  TIEAVIHeader h;
  String error;
  ASSERT_TRUE(ReadAVIHeaderFromFile(clip, h, error)) << error.toStdString();
  ASSERT_EQ(h.StreamList.size(), 2u);
  EXPECT_EQ(h.Streams, 2u);
  EXPECT_EQ(h.Width, 32u);
  EXPECT_EQ(h.Height, 24u);
  EXPECT_EQ(h.FirstVideoStream(), 0);
  const TIEAVIStreamHeader& v = h.StreamList[0];
  EXPECT_TRUE(v.IsVideo());
  EXPECT_EQ(double(v.Rate) / v.Scale, 25.0);
  EXPECT_EQ(v.Length, 30u);
  EXPECT_EQ(v.BitmapWidth, 32);
  EXPECT_EQ(v.BitmapHeight, 24);
  EXPECT_EQ(h.StreamList[1].Type, IEFourCC('a', 'u', 'd', 's'));
}

TEST(AVIHeader, DamagedHeadersSayWhy) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString clip = MakeClip(dir, "a.avi", {"-f", "lavfi", "-i", TestSource(5), "-c:v", "mpeg4"});
  ASSERT_FALSE(clip.isEmpty());
  const QByteArray good = ReadFileBytes(clip);
  QByteArray hugeList = good;
  hugeList[16] = '\xff';  // the header list's size
  hugeList[17] = '\xff';
  hugeList[18] = '\xff';
  hugeList[19] = '\x7f';
  QByteArray smallMain = good;
  // "avih" chunk claiming 8 bytes.
  const int avih = int(good.indexOf("avih"));
  ASSERT_GT(avih, 0);
  smallMain[avih + 4] = 8;
  smallMain[avih + 5] = 0;
  struct TCase {
    const char* What;
    QByteArray Bytes;
    const char* Error;
  } cases[] = {
      {"not RIFF", QByteArray("RIFX") + good.mid(4), "The file is not an AVI file"},
      {"WAVE form", good.left(8) + "WAVE" + good.mid(12), "The file is not an AVI file"},
      {"eight bytes", good.left(8), "The file is not an AVI file"},
      {"cut in the header list", good.left(100), "The AVI header is cut short"},
      {"header list past any limit", hugeList, "The AVI header is damaged"},
      {"main header too small", smallMain, "The AVI header is damaged"},
  };
  for (const TCase& c : cases) {
    TIEAVIHeader h;
    String error;
    EXPECT_FALSE(ReadAVIHeader(reinterpret_cast<const uint8_t*>(c.Bytes.constData()), size_t(c.Bytes.size()), h, error))
        << c.What;
    EXPECT_EQ(error.toStdString(), c.Error) << c.What;
  }
}

// ---- Reading sessions ----

TEST(AVIFile, ReadingSession) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString clip = MakeClip(dir, "a.avi", {"-f", "lavfi", "-i", TestSource(25), "-c:v", "mpeg4", "-q:v", "3"});
  ASSERT_FALSE(clip.isEmpty());
  TIEAVIFile avi;
  TIOParams params;
  EXPECT_EQ(avi.OpenAVIFile(clip, params), 25);
  EXPECT_TRUE(avi.IsOpenAVI());
  EXPECT_EQ(params.ImageCount(), 25);
  EXPECT_EQ(params.AVI_FrameCount(), 25);
  EXPECT_DOUBLE_EQ(params.AVI_FrameDelayTime, 40.0);
  EXPECT_EQ(params.Filename, clip);
  for (int n : {-1, 25}) {
    TIEBitmap b;
    b.Allocate(2, 2, ie8g);
    EXPECT_FALSE(avi.LoadFromAVI(n, b, params));
    EXPECT_EQ(b.PixelFormat(), ie8g);
    EXPECT_EQ(avi.LastError(), QStringLiteral("Frame %1 is outside the AVI file, which has 25 frames").arg(n));
  }
  for (int n : {13, 2, 24}) {
    TIEBitmap b;
    ASSERT_TRUE(avi.LoadFromAVI(n, b, params)) << avi.LastError().toStdString();
    const std::vector<uint8_t> ours = Pixels(b), theirs = FfmpegFrame(clip, n);
    ASSERT_EQ(ours.size(), theirs.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
    EXPECT_LE(worst, 2) << n;
    EXPECT_EQ(params.Width(), 32);
    EXPECT_EQ(params.OriginalHeight, 24);
    EXPECT_EQ(params.SamplesPerPixel, 3);
  }
  avi.CloseAVIFile();
  EXPECT_FALSE(avi.IsOpenAVI());
  TIEBitmap b;
  EXPECT_FALSE(avi.LoadFromAVI(0, b, params));
  EXPECT_EQ(avi.LastError(), QStringLiteral("No AVI file is open"));
}

TEST(AVIFile, ACutFileFailsAtTheFirstMissingFrame) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString clip = MakeClip(dir, "a.avi", {"-f", "lavfi", "-i", TestSource(50), "-c:v", "mpeg4"});
  ASSERT_FALSE(clip.isEmpty());
  const QString cut = dir.filePath("cut.avi");
  const QByteArray bytes = ReadFileBytes(clip);
  ASSERT_TRUE(WriteFileBytes(cut, bytes.left(bytes.size() / 2)));
  TIEAVIFile avi;
  TIOParams params;
  // The header still states every frame, as the file's own index would.
  ASSERT_EQ(avi.OpenAVIFile(cut, params), 50);
  TIEBitmap b;
  EXPECT_TRUE(avi.LoadFromAVI(1, b, params));
  b.Allocate(2, 2, ie8g);
  EXPECT_FALSE(avi.LoadFromAVI(49, b, params));
  EXPECT_EQ(b.PixelFormat(), ie8g);
  EXPECT_TRUE(avi.LastError().startsWith(QStringLiteral("The AVI file \"%1\" is cut short: it holds ").arg(cut)))
      << avi.LastError().toStdString();
}

TEST(AVIFile, FilesWithoutFramesOpenAsZero) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString sound = MakeClip(dir, "s.avi", {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le"});
  ASSERT_FALSE(sound.isEmpty());
  const QString noise = dir.filePath("n.avi");
  ASSERT_TRUE(WriteFileBytes(noise, QByteArray(3000, 'x')));
  struct TCase {
    QString File;
    QString Error;
  } cases[] = {
      {sound, QStringLiteral("The AVI file \"%1\" holds no video stream").arg(sound)},
      {noise, QStringLiteral("The file is not an AVI file")},
      {dir.filePath("missing.avi"), QStringLiteral("Cannot open the file")},
  };
  for (const TCase& c : cases) {
    TIEAVIFile avi;
    TIOParams params;
    EXPECT_EQ(avi.OpenAVIFile(c.File, params), 0);
    EXPECT_FALSE(avi.IsOpenAVI());
    EXPECT_TRUE(avi.LastError().startsWith(c.Error)) << avi.LastError().toStdString();
  }
}

// ---- Writing sessions ----

TEST(AVIFile, UncompressedFramesReadBackExactly) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString out = dir.filePath("w.avi");
  TIEAVIFile avi;
  ASSERT_EQ(avi.CreateAVIFile(out, 29.97, "", "", 20, 10, false), ieaviOK) << avi.LastError().toStdString();
  EXPECT_FALSE(QFile::exists(out));  // nothing in place before the close
  std::vector<std::vector<uint8_t>> frames;
  for (int f = 0; f < 4; ++f) {
    TIEBitmap b;
    Paint(b, 20, 10, f);
    frames.push_back(Pixels(b));
    ASSERT_TRUE(avi.SaveToAVI(b)) << avi.LastError().toStdString();
  }
  avi.CloseAVIFile();
  ASSERT_TRUE(QFile::exists(out));
  TIEAVIHeader h;
  String error;
  ASSERT_TRUE(ReadAVIHeaderFromFile(out, h, error)) << error.toStdString();
  ASSERT_EQ(h.FirstVideoStream(), 0);
  const TIEAVIStreamHeader& v = h.StreamList[0];
  EXPECT_NEAR(double(v.Rate) / double(v.Scale), 29.97, 5e-9);
  EXPECT_EQ(v.Length, 4u);
  EXPECT_EQ(v.BitCount, 24);
  EXPECT_EQ(v.BitmapHeight, 10);  // positive: rows bottom-up
  for (int f = 0; f < 4; ++f) EXPECT_EQ(FfmpegFrame(out, f), frames[size_t(f)]) << f;
  // And our own reader agrees.
  TIEAVIFile back;
  TIOParams params;
  ASSERT_EQ(back.OpenAVIFile(out, params), 4);
  TIEBitmap b;
  ASSERT_TRUE(back.LoadFromAVI(3, b, params));
  EXPECT_EQ(Pixels(b), frames[3]);
}

TEST(AVIFile, PaletteAndAlphaPicturesKeepTheirDepth) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString pal = dir.filePath("p.avi"), alpha = dir.filePath("a.avi");
  {
    TIEAVIFile avi;
    ASSERT_EQ(avi.CreateAVIFile(pal, 10, "", "", 8, 4, true), ieaviOK);
    TIEBitmap b;
    b.Allocate(8, 4, ie8p);
    for (int i = 0; i < 256; ++i) b.SetPalette(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) static_cast<uint8_t*>(b.Scanline(y))[x] = uint8_t(y * 8 + x);
    ASSERT_TRUE(avi.SaveToAVI(b)) << avi.LastError().toStdString();
    avi.CloseAVIFile();
    TIEAVIHeader h;
    String error;
    ASSERT_TRUE(ReadAVIHeaderFromFile(pal, h, error));
    EXPECT_EQ(h.StreamList[0].BitCount, 8);
    const std::vector<uint8_t> px = FfmpegFrame(pal, 0);
    ASSERT_EQ(px.size(), 8u * 4 * 3);
    // Pixel (x 3, y 2) is index 19: b 19, g 236, r 9.
    const size_t at = (2 * 8 + 3) * 3;
    EXPECT_EQ(px[at], 19);
    EXPECT_EQ(px[at + 1], 236);
    EXPECT_EQ(px[at + 2], 9);
  }
  {
    TIEAVIFile avi;
    ASSERT_EQ(avi.CreateAVIFile(alpha, 10, "", "", 8, 4, false), ieaviOK);
    TIEBitmap b;
    Paint(b, 8, 4, 1);
    b.EnsureAlphaChannel();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) static_cast<uint8_t*>(b.AlphaChannel()->Scanline(y))[x] = uint8_t(x * 30);
    ASSERT_TRUE(avi.SaveToAVI(b));
    avi.CloseAVIFile();
    TIEAVIHeader h;
    String error;
    ASSERT_TRUE(ReadAVIHeaderFromFile(alpha, h, error));
    EXPECT_EQ(h.StreamList[0].BitCount, 32);
  }
}

TEST(AVIFile, CompressedFramesThroughAFourCharacterCode) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString out = dir.filePath("m.avi");
  TIEAVIFile avi;
  ASSERT_EQ(avi.CreateAVIFile(out, 25, "MJPG", "", 32, 16, false), ieaviOK) << avi.LastError().toStdString();
  for (int f = 0; f < 3; ++f) {
    TIEBitmap b;
    Paint(b, 32, 16, f);
    ASSERT_TRUE(avi.SaveToAVI(b));
  }
  avi.CloseAVIFile();
  EXPECT_EQ(Probe(out, "stream=codec_name"), QStringLiteral("mjpeg"));
  EXPECT_EQ(Probe(out, "stream=nb_frames"), QStringLiteral("3"));

  TIEAVIFile none;
  EXPECT_EQ(none.CreateAVIFile(dir.filePath("z.avi"), 25, "ZZZZ", "", 8, 8, false), ieaviNOCOMPRESSOR);
  EXPECT_EQ(none.LastError(), QStringLiteral("No encoder for the video code \"ZZZZ\""));
  EXPECT_EQ(none.CreateAVIFile(dir.filePath("z.avi"), 0, "", "", 8, 8, false), ieaviUNSUPPORTED);
  EXPECT_FALSE(QFile::exists(dir.filePath("z.avi")));
}

TEST(AVIFile, SoundTrack) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString wav = MakeClip(dir, "s.wav", {"-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "pcm_s16le"});
  ASSERT_FALSE(wav.isEmpty());
  const QString out = dir.filePath("v.avi");
  TIEAVIFile avi;
  try {
    avi.CreateAVIFile(out, 10, "", dir.filePath("s.mp3"), 8, 8, false);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Only WAV supported for AVI audio");
  }
  EXPECT_FALSE(avi.IsWriting());
  ASSERT_EQ(avi.CreateAVIFile(out, 10, "", wav, 8, 8, false), ieaviOK);
  for (int f = 0; f < 5; ++f) {
    TIEBitmap b;
    Paint(b, 8, 8, f);
    ASSERT_TRUE(avi.SaveToAVI(b));
  }
  EXPECT_FALSE(QFile::exists(out));
  avi.CloseAVIFile();
  EXPECT_EQ(Probe(out, "stream=codec_type"), QStringLiteral("video\naudio"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left

  // A WAV that cannot be opened fails at the close, and the target stays away.
  const QString bad = dir.filePath("bad.wav");
  ASSERT_TRUE(WriteFileBytes(bad, "not a wave"));
  const QString out2 = dir.filePath("v2.avi");
  ASSERT_EQ(avi.CreateAVIFile(out2, 10, "", bad, 8, 8, false), ieaviOK);
  try {
    avi.CloseAVIFile();
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Unable to open WAV file");
  }
  EXPECT_TRUE(avi.IsWriting());
  avi.CloseAVIFile();
  EXPECT_FALSE(avi.IsWriting());
  EXPECT_FALSE(QFile::exists(out2));
}

TEST(AVIFile, AnAbandonedSessionLeavesTheOldFile) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString out = dir.filePath("keep.avi");
  ASSERT_TRUE(WriteFileBytes(out, "old content"));
  {
    TIEAVIFile avi;
    ASSERT_EQ(avi.CreateAVIFile(out, 10, "", "", 8, 8, false), ieaviOK);
    TIEBitmap b;
    Paint(b, 8, 8, 0);
    ASSERT_TRUE(avi.SaveToAVI(b));
  }
  EXPECT_EQ(ReadFileBytes(out), QByteArray("old content"));
}

}  // namespace
