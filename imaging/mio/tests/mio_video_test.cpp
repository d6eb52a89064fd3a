// The multi-image component's video members: every frame of a clip made by
// ffmpeg into the container, and the container's frames out as AVI, which
// ffmpeg then reads.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/avi_header.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/mio/tests/video_test_support.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using namespace outside_tools;
using videotest::FfmpegFrame;
using videotest::Pixels;
using videotest::Worst;

#define REQUIRE_FFMPEG() \
  if (!ToolAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed"

QString MakeClip(const QTemporaryDir& Dir, const QString& Name, const QStringList& Args) {
  const QString path = Dir.filePath(Name);
  QStringList all = {"-v", "error", "-y"};
  all += Args;
  all += path;
  return RunInstalledTool("ffmpeg", all).Ok() ? path : QString();
}

TEST(MIOVideo, EveryAVIFrameWithItsDelay) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString clip =
      MakeClip(dir, "a.avi", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25:duration=1", "-c:v", "mpeg4"});
  ASSERT_FALSE(clip.isEmpty());
  TVazuzAdMIO mio;
  int finished = 0;
  mio.OnFinishWork = [&](TObject*) { ++finished; };
  ASSERT_TRUE(mio.LoadFromFileAVI(clip)) << mio.LastError().toStdString();
  EXPECT_EQ(finished, 1);
  TIECustomMultiBitmap* m = mio.IEMBitmap();
  ASSERT_EQ(m->Count(), 25);
  EXPECT_EQ(m->Filename(), clip);
  for (int i : {0, 12, 24}) {
    EXPECT_DOUBLE_EQ(m->GetImageDelayTime(i), 40.0) << i;
    EXPECT_EQ(mio.Params(i)->FileType, 15);
    EXPECT_EQ(mio.Params(i)->ImageIndex(), i);
    EXPECT_EQ(mio.Params(i)->Width(), 32);
    TIEBitmap b;
    m->CopyToIEBitmap(i, &b);
    EXPECT_LE(Worst(Pixels(b), FfmpegFrame(clip, i)), 2) << i;
  }
}

TEST(MIOVideo, ACutAVIKeepsTheFramesBeforeTheCut) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString clip =
      MakeClip(dir, "a.avi", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25:duration=2", "-c:v", "mpeg4"});
  ASSERT_FALSE(clip.isEmpty());
  const QString cut = dir.filePath("cut.avi");
  const QByteArray bytes = ReadFileBytes(clip);
  ASSERT_TRUE(WriteFileBytes(cut, bytes.left(bytes.size() / 2)));
  TVazuzAdMIO mio;
  EXPECT_FALSE(mio.LoadFromFileAVI(cut));
  EXPECT_TRUE(mio.Aborting());
  const int kept = mio.IEMBitmap()->Count();
  EXPECT_EQ(mio.LastError(),
            QStringLiteral("The AVI file \"%1\" is cut short: it holds %2 of its 50 frames").arg(cut).arg(kept));
  EXPECT_GT(kept, 5);
  EXPECT_LT(kept, 50);
  TIEBitmap b;
  mio.IEMBitmap()->CopyToIEBitmap(kept - 1, &b);
  EXPECT_LE(Worst(Pixels(b), FfmpegFrame(clip, kept - 1)), 2);
}

TEST(MIOVideo, AVIWithoutVideoFallsBackAndFailsWithAReason) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString sound = MakeClip(dir, "s.avi", {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le"});
  ASSERT_FALSE(sound.isEmpty());
  TVazuzAdMIO mio;
  EXPECT_FALSE(mio.LoadFromFileAVI(sound));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_TRUE(mio.LastError().contains("holds no video stream")) << mio.LastError().toStdString();
  EXPECT_EQ(mio.IEMBitmap()->Count(), 0);
  EXPECT_EQ(mio.LastFilename(), sound);

  const QString noise = dir.filePath("n.avi");
  ASSERT_TRUE(WriteFileBytes(noise, QByteArray(500, 'q')));
  EXPECT_FALSE(mio.LoadFromFileAVI(noise));
  EXPECT_EQ(mio.LastError(), QStringLiteral("The file is not an AVI file"));
}

TEST(MIOVideo, EveryFrameOfAnyVideo) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  const QString clip = MakeClip(
      dir, "m.mp4", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25:duration=0.8", "-c:v", "mpeg4", "-bf", "2"});
  ASSERT_FALSE(clip.isEmpty());
  TVazuzAdMIO mio;
  ASSERT_TRUE(mio.LoadFromMediaFile(clip)) << mio.LastError().toStdString();
  TIECustomMultiBitmap* m = mio.IEMBitmap();
  ASSERT_EQ(m->Count(), 20);
  EXPECT_EQ(mio.LastFilename(), clip);
  for (int i : {0, 7, 19}) {
    EXPECT_DOUBLE_EQ(m->GetImageDelayTime(i), 40.0) << i;
    TIEBitmap b;
    m->CopyToIEBitmap(i, &b);
    EXPECT_LE(Worst(Pixels(b), FfmpegFrame(clip, i)), 2) << i;
  }
}

TEST(MIOVideo, SavedFramesReadBackWithTheRateOfFrameZero) {
  REQUIRE_FFMPEG();
  QTemporaryDir dir;
  TVazuzAdMIO mio;
  TIECustomMultiBitmap* m = mio.IEMBitmap();
  std::vector<std::vector<uint8_t>> frames;
  for (int f = 0; f < 3; ++f) {
    TIEBitmap b;
    b.Allocate(16, 8, ie24RGB);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 48; ++x) static_cast<uint8_t*>(b.Scanline(y))[x] = uint8_t(x * 5 + y * 11 + f * 70);
    frames.push_back(Pixels(b));
    m->AppendImage(&b);
  }
  m->SetImageDelayTime(0, 100);
  const QString out = dir.filePath("o.avi");
  mio.SaveToFileAVI(out, "", false, "");
  EXPECT_FALSE(mio.Aborting()) << mio.LastError().toStdString();
  EXPECT_EQ(m->Filename(), out);
  TIEAVIHeader h;
  String error;
  ASSERT_TRUE(ReadAVIHeaderFromFile(out, h, error)) << error.toStdString();
  EXPECT_EQ(double(h.StreamList[0].Rate) / h.StreamList[0].Scale, 10.0);
  EXPECT_EQ(h.StreamList[0].Length, 3u);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(FfmpegFrame(out, f), frames[size_t(f)]) << f;

  // A code no encoder answers to: nothing is written, and the reason is told.
  const QString none = dir.filePath("none.avi");
  mio.SaveToFileAVI(none, "ZZZZ", false, "");
  EXPECT_TRUE(mio.Aborting());
  EXPECT_EQ(mio.LastError(), QStringLiteral("No encoder for the video code \"ZZZZ\""));
  EXPECT_FALSE(QFile::exists(none));
}

}  // namespace
