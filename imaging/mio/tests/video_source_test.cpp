// Video frames by index against ffmpeg's own decoding of the same clip, made
// by ffmpeg in the test: a seek must give the frame a pass from the start
// gives, and damaged files must fail with a reason.
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/media_file.h"
#include "imaging/mio/video_source.h"
#include "imaging/mio/tests/video_test_support.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace outside_tools;
using videotest::FfmpegFrame;
using videotest::Pixels;

constexpr int kW = 64, kH = 48, kFrames = 48;

struct TClips {
  QTemporaryDir Dir;
  QString Avi, Mp4, AudioOnly;
  QString Mkv;  // H.264 with B-frame pyramids; empty when ffmpeg has no such encoder
  bool Made = false;
};

// The clips every test shares, made once: an AVI of MPEG-4 frames with a
// key frame every 10, and an MP4 whose B-frames come out of the decoder in
// another order than they are stored (and, where ffmpeg can make it, an
// MKV of H.264 with B-frame pyramids).
TClips& Clips() {
  // Held by a static owner so the folder and its clips go when the run ends.
  static const std::unique_ptr<TClips> clips = [] {
    auto c = std::make_unique<TClips>();
    if (!ToolAvailable("ffmpeg")) return c;
    c->Avi = c->Dir.filePath("clip.avi");
    c->Mp4 = c->Dir.filePath("clip.mp4");
    c->AudioOnly = c->Dir.filePath("sound.avi");
    const QString src = QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(kW).arg(kH).arg(kFrames / 25.0);
    const bool a = RunInstalledTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", src, "-c:v", "mpeg4", "-q:v",
                                               "4", "-g", "10", "-bf", "0", c->Avi})
                       .Ok();
    const bool b = RunInstalledTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", src, "-c:v", "mpeg4", "-q:v",
                                               "4", "-g", "12", "-bf", "2", c->Mp4})
                       .Ok();
    const bool s = RunInstalledTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a",
                                               "pcm_s16le", c->AudioOnly})
                       .Ok();
    c->Made = a && b && s;
    const QString mkv = c->Dir.filePath("clip.mkv");
    if (RunInstalledTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", src, "-c:v", "libx264", "-g", "16",
                                    "-bf", "3", "-pix_fmt", "yuv420p", mkv})
            .Ok())
      c->Mkv = mkv;
    return c;
  }();
  return *clips;
}

// The clips that seeking is checked on.
QStringList SeekClips() {
  QStringList clips = {Clips().Avi, Clips().Mp4};
  if (!Clips().Mkv.isEmpty()) clips << Clips().Mkv;
  return clips;
}

#define REQUIRE_CLIPS() \
  if (!Clips().Made) GTEST_SKIP() << "ffmpeg is not installed"

// Within what two runs of the colour conversion may differ by.
void ExpectClose(const std::vector<uint8_t>& Ours, const std::vector<uint8_t>& Theirs, const char* What) {
  ASSERT_EQ(Ours.size(), Theirs.size()) << What;
  EXPECT_LE(videotest::Worst(Ours, Theirs), 2) << What;
}

TEST(VideoSource, FramesMatchFfmpegInAnyOrder) {
  REQUIRE_CLIPS();
  // Back and forth across key frames, the same frame twice, the last one.
  const std::vector<int> order = {17, 0, 47, 9, 10, 11, 11, 30, 3, 25, 24};
  for (const QString& clip : SeekClips()) {
    TIEVideoSource source;
    ASSERT_TRUE(source.Open(clip)) << source.LastError().toStdString();
    EXPECT_EQ(source.FrameCount(), kFrames);
    EXPECT_EQ(source.Width(), kW);
    EXPECT_EQ(source.Height(), kH);
    EXPECT_NEAR(source.FrameDelayMs(), 40.0, 1e-9);
    for (int n : order) {
      TIEBitmap frame;
      ASSERT_TRUE(source.ReadFrame(n, frame)) << source.LastError().toStdString();
      EXPECT_EQ(frame.PixelFormat(), ie24RGB);
      ExpectClose(Pixels(frame), FfmpegFrame(clip, n), (clip + QStringLiteral(" frame %1").arg(n)).toUtf8().constData());
    }
  }
}

TEST(VideoSource, SeekGivesTheFrameAPassFromTheStartGives) {
  REQUIRE_CLIPS();
  for (const QString& clip : SeekClips()) {
    TIEVideoSource pass, seeker;
    ASSERT_TRUE(pass.Open(clip));
    ASSERT_TRUE(seeker.Open(clip));
    std::vector<std::vector<uint8_t>> frames;
    for (int n = 0; n < kFrames; ++n) {
      TIEBitmap b;
      ASSERT_TRUE(pass.ReadFrame(n, b));
      frames.push_back(Pixels(b));
    }
    // Every frame distinct, or the comparison proves nothing.
    for (int n = 1; n < kFrames; ++n) EXPECT_NE(frames[size_t(n)], frames[size_t(n - 1)]) << n;
    std::vector<int> order(kFrames);
    for (int n = 0; n < kFrames; ++n) order[size_t(n)] = n;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int n : order) {
      TIEBitmap b;
      ASSERT_TRUE(seeker.ReadFrame(n, b));
      EXPECT_EQ(Pixels(b), frames[size_t(n)]) << clip.toStdString() << " frame " << n;
    }
  }
}

TEST(VideoSource, ThreadsSharingASourceGetTheirOwnFrames) {
  REQUIRE_CLIPS();
  TIEVideoSource reference, shared;
  ASSERT_TRUE(reference.Open(Clips().Mp4));
  ASSERT_TRUE(shared.Open(Clips().Mp4));
  std::vector<std::vector<uint8_t>> expected(kFrames);
  for (int n = 0; n < kFrames; ++n) {
    TIEBitmap b;
    ASSERT_TRUE(reference.ReadFrame(n, b));
    expected[size_t(n)] = Pixels(b);
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 rng(unsigned(t + 1));
      for (int i = 0; i < 30; ++i) {
        const int n = int(rng() % kFrames);
        TIEBitmap b;
        if (!shared.ReadFrame(n, b) || Pixels(b) != expected[size_t(n)]) wrong[size_t(t)]++;
      }
    });
  for (std::thread& t : threads) t.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

TEST(VideoSource, IndexOutsideTheVideoLeavesTheBitmap) {
  REQUIRE_CLIPS();
  TIEVideoSource source;
  ASSERT_TRUE(source.Open(Clips().Avi));
  for (int n : {-1, kFrames, 1 << 30}) {
    TIEBitmap b;
    b.Allocate(3, 2, ie8g);
    EXPECT_FALSE(source.ReadFrame(n, b));
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.PixelFormat(), ie8g);
    EXPECT_TRUE(source.LastError().contains(QStringLiteral("Frame %1 is outside the video").arg(n)))
        << source.LastError().toStdString();
  }
  TIEVideoSource closed;
  TIEBitmap b;
  EXPECT_FALSE(closed.ReadFrame(0, b));
  EXPECT_EQ(closed.LastError(), QStringLiteral("No video file is open"));
}

TEST(VideoSource, BrokenFilesFailWithAReason) {
  REQUIRE_CLIPS();
  const QByteArray avi = ReadFileBytes(Clips().Avi);
  QTemporaryDir dir;
  ASSERT_TRUE(QFile::copy(Clips().Avi, dir.filePath("beside.avi")));
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    const char* Reason;
  };
  const TCase cases[] = {
      {"noise.avi", QByteArray(4000, '\x5a'), "is not a video that can be read"},
      {"empty.avi", QByteArray(), "is not a video that can be read"},
      {"header.avi", avi.left(200), ""},
      {"audio.avi", ReadFileBytes(Clips().AudioOnly), "holds no video stream"},
      // A list naming another file: nothing but the named file is read.
      {"list.ffconcat", QByteArray("ffconcat version 1.0\nfile 'beside.avi'\n"), ""},
  };
  for (const TCase& c : cases) {
    const QString path = dir.filePath(c.Name);
    ASSERT_TRUE(WriteFileBytes(path, c.Bytes));
    TIEVideoSource source;
    EXPECT_FALSE(source.Open(path)) << c.Name;
    EXPECT_FALSE(source.IsOpen());
    EXPECT_TRUE(source.LastError().contains(path)) << source.LastError().toStdString();
    EXPECT_TRUE(source.LastError().contains(QString::fromLatin1(c.Reason))) << source.LastError().toStdString();
  }
  TIEVideoSource missing;
  EXPECT_FALSE(missing.Open(dir.filePath("none.avi")));
  EXPECT_TRUE(missing.LastError().startsWith(QStringLiteral("Cannot open the video file"))) << missing.LastError().toStdString();
}

TEST(VideoSource, CutFileKeepsTheFramesBeforeTheCut) {
  REQUIRE_CLIPS();
  QTemporaryDir dir;
  const QString path = dir.filePath("cut.avi");
  const QByteArray avi = ReadFileBytes(Clips().Avi);
  ASSERT_TRUE(WriteFileBytes(path, avi.left(avi.size() / 2)));
  TIEVideoSource source;
  ASSERT_TRUE(source.Open(path)) << source.LastError().toStdString();
  const int count = source.FrameCount();
  EXPECT_GT(count, 5);
  EXPECT_LT(count, kFrames);
  TIEBitmap b;
  ASSERT_TRUE(source.ReadFrame(2, b));
  ExpectClose(Pixels(b), FfmpegFrame(Clips().Avi, 2), "frame 2 of the cut file");
  EXPECT_FALSE(source.ReadFrame(kFrames - 1, b));
  EXPECT_FALSE(source.LastError().isEmpty());
}

// The single-image front end opens a video by name: frame ImageIndex
// equals ffmpeg's, the record counts the frames, detection counts them too,
// and a damaged file fails with the video reader's reason.
TEST(VideoSource, FrontEndLoadsAFrameByIndex) {
  REQUIRE_CLIPS();
  for (const QString& clip : {Clips().Avi, Clips().Mp4}) {
    SCOPED_TRACE(clip.toStdString());
    TVazuzAdIO io;
    io.GetParams()->SetImageIndex(13);
    ASSERT_TRUE(io.LoadFromFile(clip)) << io.LastError().toStdString();
    EXPECT_EQ(io.GetParams()->ImageCount(), kFrames);
    EXPECT_EQ(io.IEBitmap()->Width(), kW);
    ExpectClose(Pixels(*io.IEBitmap()), FfmpegFrame(clip, 13), "frame 13");
    EXPECT_EQ(IEGetFileImageCount(clip), kFrames);
  }
  const QString broken = Clips().Dir.filePath("broken.mp4");
  ASSERT_TRUE(WriteFileBytes(broken, QByteArray("not a video at all, only a few bytes of text")));
  TVazuzAdIO io;
  EXPECT_FALSE(io.LoadFromFile(broken));
  EXPECT_FALSE(io.LastError().isEmpty());
}

// The component's own session members: a media file opened once serves
// frames by number; an AVI written frame by frame through it reads back.
TEST(VideoSource, ComponentSessionsReadAndWrite) {
  REQUIRE_CLIPS();
  TVazuzAdIO io;
  EXPECT_FALSE(io.LoadFromMediaFile(3));  // nothing open: nothing changes
  ASSERT_EQ(io.OpenMediaFile(Clips().Mp4), kFrames) << io.LastError().toStdString();
  ASSERT_TRUE(io.IsOpenMediaFile());
  ASSERT_TRUE(io.LoadFromMediaFile(7)) << io.LastError().toStdString();
  EXPECT_EQ(io.GetParams()->ImageIndex(), 7);
  ExpectClose(Pixels(*io.IEBitmap()), FfmpegFrame(Clips().Mp4, 7), "media frame 7");
  io.CloseMediaFile();
  EXPECT_FALSE(io.IsOpenMediaFile());

  ASSERT_EQ(io.OpenAVIFile(Clips().Avi), kFrames) << io.LastError().toStdString();
  EXPECT_FALSE(io.LoadFromAVI(-1));
  EXPECT_FALSE(io.LoadFromAVI(kFrames));
  ASSERT_TRUE(io.LoadFromAVI(20)) << io.LastError().toStdString();
  ExpectClose(Pixels(*io.IEBitmap()), FfmpegFrame(Clips().Avi, 20), "AVI frame 20");
  io.CloseAVIFile();
  EXPECT_FALSE(io.IsOpenAVI());

  const QString out = Clips().Dir.filePath("written.avi");
  TVazuzAdIO writer;
  ASSERT_TRUE(writer.IEBitmap()->Allocate(kW, kH, ie24RGB));
  ASSERT_EQ(writer.CreateAVIFile(out, 10, AnsiString()), ieaviOK) << writer.LastError().toStdString();
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) writer.IEBitmap()->SetPixels(x, y, TRGB{uint8_t(k * 80), uint8_t(x), uint8_t(y)});
    writer.SaveToAVI();
  }
  writer.CloseAVIFile();
  TVazuzAdIO back;
  ASSERT_EQ(back.OpenAVIFile(out), 3) << back.LastError().toStdString();
  ASSERT_TRUE(back.LoadFromAVI(2));
  EXPECT_EQ(back.IEBitmap()->Pixels(5, 9), (TRGB{160, 5, 9}));  // uncompressed: exact
  // A file that is no video opens as nothing, with the reason.
  TVazuzAdIO broken;
  const QString text = Clips().Dir.filePath("text.avi");
  ASSERT_TRUE(WriteFileBytes(text, QByteArray("RIFF but nothing after it")));
  EXPECT_EQ(broken.OpenAVIFile(text), 0);
  EXPECT_FALSE(broken.IsOpenAVI());
  EXPECT_FALSE(broken.LastError().isEmpty());
}

TEST(MediaFile, OpensWithCountRateAndSize) {
  REQUIRE_CLIPS();
  TIEMediaFile media;
  TIOParams params;
  EXPECT_EQ(media.OpenMediaFile(Clips().Mp4, params), kFrames);
  EXPECT_TRUE(media.IsOpenMediaFile());
  EXPECT_EQ(media.PositionFactor(), 1);
  EXPECT_NEAR(media.FrameDelayMs(), 40.0, 0.5);
  EXPECT_EQ(params.ImageCount(), kFrames);
  EXPECT_EQ(params.MEDIAFILE_FrameCount(), kFrames);
  EXPECT_EQ(params.Width(), kW);
  EXPECT_EQ(params.OriginalHeight, kH);
  EXPECT_EQ(params.Filename, Clips().Mp4);
  TIEBitmap b;
  ASSERT_TRUE(media.LoadFromMediaFile(7, b, params));
  EXPECT_EQ(params.ImageIndex(), 7);
  EXPECT_DOUBLE_EQ(params.MEDIAFILE_FrameDelayTime, media.FrameDelayMs());
  ExpectClose(Pixels(b), FfmpegFrame(Clips().Mp4, 7), "media frame 7");
  // A second open closes the first file.
  EXPECT_EQ(media.OpenMediaFile(Clips().Avi, params), kFrames);
  EXPECT_EQ(params.Filename, Clips().Avi);
  media.CloseMediaFile();
  EXPECT_FALSE(media.IsOpenMediaFile());
  EXPECT_FALSE(media.LoadFromMediaFile(0, b, params));
  EXPECT_EQ(media.LastError(), QStringLiteral("No video file is open"));
}

}  // namespace
