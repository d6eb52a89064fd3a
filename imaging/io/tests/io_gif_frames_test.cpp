// GIF frame loading of TVazuzAdIO: composed frames against gdk-pixbuf's
// expected frames and ImageMagick's -coalesce, the raw road, the kept
// composition, and hostile files.
#include "imaging/io/vazuzad_io.h"

#include "imaging/codecs/gif_lzw.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/io/tests/io_test_support.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace iotest;

const QString kSuite = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/gif-test-suite");

// The number of image descriptors ImageMagick finds.
int MagickFrames(const QString& File) {
  const TToolResult r = Run(Tool("identify"), {QStringLiteral("-format"), QStringLiteral("%p\\n"), File});
  return r.Ran && r.ExitCode == 0 ? int(r.Out.count('\n')) : -1;
}

// Opaque pixels of Expected (RGBA, W x H) must be ours.
::testing::AssertionResult OpaqueSame(TIEBitmap* B, const QByteArray& Expected, int W, int H, int Tolerance = 0) {
  if (B->Width() != W || B->Height() != H)
    return ::testing::AssertionFailure() << "size " << B->Width() << "x" << B->Height() << " instead of " << W << "x" << H;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const auto* e = reinterpret_cast<const uint8_t*>(Expected.constData()) + (size_t(y) * W + x) * 4;
      if (e[3] != 255) continue;
      const TRGB c = B->GetPixels(x, y);
      if (std::abs(c.r - e[0]) > Tolerance || std::abs(c.g - e[1]) > Tolerance || std::abs(c.b - e[2]) > Tolerance)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": ours " << int(c.r) << " " << int(c.g) << " "
                                             << int(c.b) << ", expected " << int(e[0]) << " " << int(e[1]) << " " << int(e[2]);
    }
  return ::testing::AssertionSuccess();
}

// The alpha of every pixel of Expected (RGBA, W x H) must be ours; no alpha
// channel counts as opaque.
::testing::AssertionResult SameAlpha(TIEBitmap* B, const QByteArray& Expected, int W, int H) {
  if (B->Width() != W || B->Height() != H) return ::testing::AssertionFailure() << "size differs";
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t e = uint8_t(Expected[(qsizetype(y) * W + x) * 4 + 3]);
      const uint8_t a = B->HasAlphaChannel(false) ? B->Alpha(x, y) : 255;
      if (a != e) return ::testing::AssertionFailure() << "alpha at " << x << "," << y << ": ours " << int(a) << ", expected " << int(e);
    }
  return ::testing::AssertionSuccess();
}

TEST(GifFrames, GdkPixbufSuiteComposedFrames) {
  const QStringList confs = QDir(kSuite).entryList({QStringLiteral("*.conf")});
  if (confs.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  int compared = 0;
  for (const QString& name : confs) {
    SCOPED_TRACE(name.toStdString());
    QSettings conf(QDir(kSuite).filePath(name), QSettings::IniFormat);
    const QString file = QDir(kSuite).filePath(conf.value(QStringLiteral("config/input")).toString());
    const QStringList frames = conf.value(QStringLiteral("config/frames")).toStringList();
    const int w = conf.value(QStringLiteral("config/width")).toInt(), h = conf.value(QStringLiteral("config/height")).toInt();
    // Only files whose animation frames are their image descriptors.
    if (frames.isEmpty() || MagickFrames(file) != frames.size() || name.startsWith(QStringLiteral("invalid"))) continue;
    for (int i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      const QString pixels = conf.value(frames[i] + QStringLiteral("/pixels")).toString();
      if (pixels.isEmpty()) continue;
      const QByteArray expected = ReadAll(QDir(kSuite).filePath(pixels));
      if (expected.size() != qsizetype(w) * h * 4) continue;
      TVazuzAdIO io;
      io.GetParams()->SetGIF_ImageIndex(i);
      const int32_t n = io.LoadFromFileGIF(file);
      ASSERT_EQ(n, frames.size()) << io.LastError().toStdString();
      ASSERT_FALSE(io.Aborting());
      TIEBitmap* b = io.IEBitmap();
      // A single frame comes as stored, at its own size and place.
      if (n == 1 && (b->Width() != w || b->Height() != h || io.GetParams()->GIF_XPos != 0 ||
                     io.GetParams()->GIF_YPos != 0))
        continue;
      EXPECT_TRUE(OpaqueSame(b, expected, w, h));
      EXPECT_TRUE(SameAlpha(b, expected, w, h));
      ++compared;
    }
  }
  EXPECT_GT(compared, 10);
}

TEST(GifFrames, CoalescedLikeImageMagick) {
  const QString convert = Tool("convert");
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a.ppm")), b = dir.filePath(QStringLiteral("b.ppm")),
                c = dir.filePath(QStringLiteral("c.ppm"));
  WriteAll(a, MakePPM(40, 30, 0));
  WriteAll(b, MakePPM(10, 8, 60));
  WriteAll(c, MakePPM(12, 12, 120));
  const QString gif = dir.filePath(QStringLiteral("anim.gif"));
  // Frame 1 is restored after showing, frame 2 cleared to the background.
  const TToolResult made = iotest::Run(convert, {QStringLiteral("-delay"), QStringLiteral("10"), a, QStringLiteral("-dispose"), QStringLiteral("Previous"),
                                         QStringLiteral("-page"), QStringLiteral("+3+4"), b, QStringLiteral("-dispose"), QStringLiteral("Background"),
                                         QStringLiteral("-page"), QStringLiteral("+20+10"), c, QStringLiteral("-dispose"), QStringLiteral("None"),
                                         QStringLiteral("-page"), QStringLiteral("+25+15"), b, QStringLiteral("+map"), gif});
  ASSERT_TRUE(made.Ran && made.ExitCode == 0) << made.Err.constData();
  const TToolResult coalesced = iotest::Run(convert, {gif, QStringLiteral("-coalesce"), QStringLiteral("-depth"), QStringLiteral("8"),
                                                     QStringLiteral("+adjoin"), QStringLiteral("rgba:") + dir.filePath(QStringLiteral("f-%d.rgba"))});
  ASSERT_TRUE(coalesced.Ran && coalesced.ExitCode == 0) << coalesced.Err.constData();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QByteArray ref = ReadAll(dir.filePath(QStringLiteral("f-%1.rgba").arg(i)));
    TVazuzAdIO io;
    io.GetParams()->SetGIF_ImageIndex(i);
    ASSERT_EQ(io.LoadFromFileGIF(gif), 4);
    EXPECT_TRUE(OpaqueSame(io.IEBitmap(), ref, 40, 30));
    EXPECT_EQ(io.GetParams()->GIF_XPos, 0);
    EXPECT_EQ(io.GetParams()->GIF_Action, ioGIF_DrawBackground);
    EXPECT_EQ(io.GetParams()->ImageIndex(), i);
  }
  // The raw road delivers frame 2 as stored.
  TVazuzAdIO raw;
  raw.GetParams()->GIF_RAWLoad = true;
  raw.GetParams()->SetGIF_ImageIndex(2);
  ASSERT_EQ(raw.LoadFromFileGIF(gif), 4);
  EXPECT_EQ(raw.IEBitmap()->Width(), 12);
  EXPECT_EQ(raw.GetParams()->GIF_XPos, 20);
  EXPECT_EQ(raw.GetParams()->GIF_Action, ioGIF_DrawBackground);
}

// A restore-to-previous frame after a cleared one: the screen comes back as
// it was just before that frame, the cleared area transparent, both in a
// fresh load and when stepping with the kept composition.
TEST(GifFrames, RestoreAfterClearLikeImageMagick) {
  const QString convert = Tool("convert");
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a.ppm")), b = dir.filePath(QStringLiteral("b.ppm")),
                c = dir.filePath(QStringLiteral("c.ppm"));
  WriteAll(a, MakePPM(20, 16, 0));
  WriteAll(b, MakePPM(6, 5, 60));
  WriteAll(c, MakePPM(5, 6, 120));
  const QString gif = dir.filePath(QStringLiteral("anim.gif"));
  const TToolResult made = iotest::Run(
      convert, {QStringLiteral("-delay"), QStringLiteral("10"), QStringLiteral("-dispose"), QStringLiteral("None"), a,
                QStringLiteral("-dispose"), QStringLiteral("Background"), QStringLiteral("-page"), QStringLiteral("+2+3"),
                b, QStringLiteral("-dispose"), QStringLiteral("Previous"), QStringLiteral("-page"),
                QStringLiteral("+6+1"), c, QStringLiteral("-dispose"), QStringLiteral("None"), QStringLiteral("-page"),
                QStringLiteral("+12+8"), b, gif});
  ASSERT_TRUE(made.Ran && made.ExitCode == 0) << made.Err.constData();
  const TToolResult coalesced =
      iotest::Run(convert, {gif, QStringLiteral("-coalesce"), QStringLiteral("-depth"), QStringLiteral("8"),
                            QStringLiteral("+adjoin"), QStringLiteral("rgba:") + dir.filePath(QStringLiteral("f-%d.rgba"))});
  ASSERT_TRUE(coalesced.Ran && coalesced.ExitCode == 0) << coalesced.Err.constData();
  TVazuzAdIO stepping;
  stepping.SetGIFFrameCaching(iefcAlways);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QByteArray ref = ReadAll(dir.filePath(QStringLiteral("f-%1.rgba").arg(i)));
    TVazuzAdIO fresh;
    fresh.GetParams()->SetGIF_ImageIndex(i);
    stepping.GetParams()->SetGIF_ImageIndex(i);
    ASSERT_EQ(fresh.LoadFromFileGIF(gif), 4);
    ASSERT_EQ(stepping.LoadFromFileGIF(gif), 4);
    for (TVazuzAdIO* io : {&fresh, &stepping}) {
      TIEBitmap* bmp = io->IEBitmap();
      EXPECT_TRUE(OpaqueSame(bmp, ref, 20, 16));
      int alphaDiffers = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
          if (bmp->Alpha(x, y) != uint8_t(ref[(y * 20 + x) * 4 + 3])) ++alphaDiffers;
      EXPECT_EQ(alphaDiffers, 0);
    }
  }
}

// A first frame smaller than the screen, with a transparent pixel: what it
// leaves out and what it marks transparent show through the screen, in
// every composed frame, as in ImageMagick's -coalesce.
TEST(GifFrames, FirstFrameTransparencyLikeImageMagick) {
  const QString convert = Tool("convert");
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  const QString gif = dir.filePath(QStringLiteral("small.gif"));
  const TToolResult made = iotest::Run(
      convert, {QStringLiteral("-dispose"), QStringLiteral("None"), QStringLiteral("-page"), QStringLiteral("6x4+1+1"),
                QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("3x2"), QStringLiteral("xc:red"),
                QStringLiteral("-alpha"), QStringLiteral("set"), QStringLiteral("-fill"), QStringLiteral("none"),
                QStringLiteral("-draw"), QStringLiteral("color 0,0 point"), QStringLiteral("-fill"),
                QStringLiteral("lime"), QStringLiteral("-draw"), QStringLiteral("point 2,1"), QStringLiteral(")"),
                QStringLiteral("-page"), QStringLiteral("6x4+0+0"), QStringLiteral("("), QStringLiteral("-size"),
                QStringLiteral("1x1"), QStringLiteral("xc:blue"), QStringLiteral(")"), gif});
  ASSERT_TRUE(made.Ran && made.ExitCode == 0) << made.Err.constData();
  const TToolResult coalesced =
      iotest::Run(convert, {gif, QStringLiteral("-coalesce"), QStringLiteral("-depth"), QStringLiteral("8"),
                            QStringLiteral("+adjoin"), QStringLiteral("rgba:") + dir.filePath(QStringLiteral("f-%d.rgba"))});
  ASSERT_TRUE(coalesced.Ran && coalesced.ExitCode == 0) << coalesced.Err.constData();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QByteArray ref = ReadAll(dir.filePath(QStringLiteral("f-%1.rgba").arg(i)));
    ASSERT_EQ(ref[(1 * 6 + 1) * 4 + 3], 0);  // the frame's own transparent pixel
    TVazuzAdIO io;
    io.GetParams()->SetGIF_ImageIndex(i);
    ASSERT_EQ(io.LoadFromFileGIF(gif), 2);
    EXPECT_TRUE(OpaqueSame(io.IEBitmap(), ref, 6, 4));
    EXPECT_TRUE(SameAlpha(io.IEBitmap(), ref, 6, 4));
  }
}

// Stepping forward with the kept composition gives the frames a fresh load gives.
TEST(GifFrames, KeptCompositionGivesTheSameFrames) {
  const QString file = QDir(kSuite).filePath(QStringLiteral("dispose-restore-previous.gif"));
  if (!QFile::exists(file)) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  TVazuzAdIO stepping;
  stepping.SetGIFFrameCaching(iefcAlways);
  const int32_t n = stepping.LoadFromFileGIF(file);
  ASSERT_GT(n, 2);
  for (int32_t i = 1; i < n; ++i) {
    SCOPED_TRACE(i);
    stepping.GetParams()->SetGIF_ImageIndex(i);
    ASSERT_EQ(stepping.LoadFromFileGIF(file), n);
    TVazuzAdIO fresh;
    fresh.SetGIFFrameCaching(iefcNever);
    fresh.GetParams()->SetGIF_ImageIndex(i);
    ASSERT_EQ(fresh.LoadFromFileGIF(file), n);
    TIEBitmap* a = stepping.IEBitmap();
    TIEBitmap* b = fresh.IEBitmap();
    ASSERT_EQ(a->Width(), b->Width());
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x) {
        ASSERT_EQ(a->GetPixels(x, y), b->GetPixels(x, y)) << x << "," << y;
        ASSERT_EQ(a->Alpha(x, y), b->Alpha(x, y));
      }
  }
}

// A view stepping through an animation with every frame kept: the file is
// read once, each frame equals a fresh composed load, and an index past the
// frames is refused by name.
TEST(GifFrames, AllFramesCacheServesAViewFromOneRead) {
  const QString suiteFile = QDir(kSuite).filePath(QStringLiteral("dispose-restore-previous.gif"));
  if (!QFile::exists(suiteFile)) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("anim.gif"));
  ASSERT_TRUE(QFile::copy(suiteFile, file));
  TIEBitmap shown;
  TRecordingView view(&shown);
  TVazuzAdIO io;
  io.SetAttachedVazuzAd(&view);
  io.SetGIFFrameCaching(iefcAllFrames);
  const int32_t n = io.LoadFromFileGIF(file);
  ASSERT_GT(n, 2) << io.LastError().toStdString();
  std::vector<std::unique_ptr<TIEBitmap>> fresh;
  for (int32_t i = 0; i < n; ++i) {
    TVazuzAdIO plain;
    plain.GetParams()->SetGIF_ImageIndex(i);
    ASSERT_EQ(plain.LoadFromFileGIF(file), n);
    fresh.push_back(std::make_unique<TIEBitmap>());
    fresh.back()->Assign(plain.IEBitmap());
  }
  ASSERT_TRUE(QFile::remove(file));  // from here only the kept frames can serve
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    io.GetParams()->SetGIF_ImageIndex(i);
    ASSERT_EQ(io.LoadFromFileGIF(file), n);
    ASSERT_FALSE(io.Aborting());
    TIEBitmap* a = io.IEBitmap();
    TIEBitmap* b = fresh[size_t(i)].get();
    ASSERT_EQ(a->Width(), b->Width());
    ASSERT_EQ(a->Height(), b->Height());
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x) ASSERT_EQ(a->GetPixels(x, y), b->GetPixels(x, y)) << x << "," << y;
  }
  io.GetParams()->SetGIF_ImageIndex(n + 3);
  try {
    io.LoadFromFileGIF(file);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Index out of bounds (%1)").arg(n + 3));
  }
  io.SetAttachedVazuzAd(nullptr);
}

// A GIF whose logical screen is enormous and whose frames are tiny is
// refused with a reason instead of a huge allocation.
TEST(GifFrames, HugeScreenIsRefused) {
  const uint8_t frame[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
  QByteArray gif = QByteArray("GIF89a") + QByteArray("\xFF\xFF\xFF\xFF\x80\x00\x00", 7) + QByteArray(6, '\0');
  for (int k = 0; k < 2; ++k) gif += QByteArray(reinterpret_cast<const char*>(frame), sizeof frame);
  gif += ';';
  TMemoryStream s;
  s.WriteBuffer(gif.constData(), gif.size());
  s.SetPosition(0);
  TVazuzAdIO io;
  EXPECT_EQ(io.LoadFromStreamGIF(&s), -1);
  EXPECT_EQ(io.LastError(), QStringLiteral("GIF logical screen too large to compose"));
}

// A frame wider than the logical screen, then one taller and narrower: the
// screen grows to hold both, through both front ends.
TEST(GifFrames, TheScreenGrowsInEachDirectionOnItsOwn) {
  struct TFrame {
    int32_t W, H;
    uint8_t Index;
  };
  QByteArray gif = QByteArray("GIF89a") + QByteArray("\x04\x00\x03\x00\x80\x00\x00", 7) +
                   QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);  // black, white
  for (const TFrame& f : {TFrame{8, 1, 1}, TFrame{2, 5, 0}}) {
    gif += QByteArray("\x21\xF9\x04\x04\x00\x00\x00\x00", 8);  // kept on the screen
    const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, uint8_t(f.W), 0, uint8_t(f.H), 0, 0};
    gif += QByteArray(reinterpret_cast<const char*>(descriptor), sizeof descriptor);
    const std::vector<uint8_t> pixels(size_t(f.W * f.H), f.Index);
    TMemoryStream data;
    EncodeGIFLZWData(&data, f.H, f.W, false, pixels.data(), 1);
    gif += QByteArray(reinterpret_cast<const char*>(data.Memory()), qsizetype(data.Size()));
  }
  gif += ';';
  const auto expectBoth = [](TIEBitmap* B) {
    ASSERT_EQ(B->Width(), 8);
    ASSERT_EQ(B->Height(), 5);
    EXPECT_EQ(B->GetPixels(0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(B->GetPixels(5, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(B->GetPixels(1, 4), (TRGB{0, 0, 0}));
  };
  TReadOnlyMemoryStream s(gif.constData(), gif.size());
  TVazuzAdIO io;
  io.GetParams()->SetGIF_ImageIndex(1);
  ASSERT_NE(io.LoadFromStreamGIF(&s), -1) << io.LastError().toStdString();
  expectBoth(io.IEBitmap());

  TIEMultiBitmap frames;
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  s.SetPosition(0);
  ASSERT_TRUE(mio->LoadFromStreamGIF(&s)) << mio->LastError().toStdString();
  ASSERT_EQ(frames.Count(), 2);
  TIEBitmap second;
  frames.CopyToIEBitmap(1, &second);
  expectBoth(&second);
}

// An animation built through the front end: one save, then one insertion
// per further frame; ImageMagick sees every frame and endless looping.
TEST(GifFrames, AnimationBuiltByInsertion) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("built.gif"));
  TVazuzAdIO io;
  auto paint = [&io](int Seed, int W, int H) {
    TIEBitmap* b = io.IEBitmap();
    ASSERT_TRUE(b->Allocate(W, H, ie24RGB));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) b->SetPixels(x, y, TRGB{uint8_t(Seed * 60), uint8_t(x * 10), uint8_t(y * 10)});
  };
  paint(1, 20, 10);
  io.GetParams()->GIF_Action = ioGIF_DontRemove;  // the first frame stays under the second
  io.SaveToFile(file);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  paint(2, 8, 8);
  io.GetParams()->SetGIF_ImageIndex(1);
  io.GetParams()->GIF_XPos = 18;  // reaches past the screen: it grows
  EXPECT_EQ(io.InsertToFileGIF(file), 2);
  paint(3, 20, 10);
  io.GetParams()->SetGIF_ImageIndex(2);
  io.GetParams()->GIF_XPos = 0;
  EXPECT_EQ(io.InsertToFileGIF(file), 3);
  // A missing file raises the file error; a file that is no GIF gives 0 and stays.
  EXPECT_THROW(io.InsertToFileGIF(dir.filePath(QStringLiteral("missing.gif"))), EFOpenError);
  const QString text = dir.filePath(QStringLiteral("text.gif"));
  WriteAll(text, QByteArray("not a gif at all, only some text"));
  EXPECT_EQ(io.InsertToFileGIF(text), 0);
  EXPECT_EQ(ReadAll(text), QByteArray("not a gif at all, only some text"));
  TVazuzAdIO back;
  back.GetParams()->SetGIF_ImageIndex(1);
  ASSERT_EQ(back.LoadFromFileGIF(file), 3);
  EXPECT_EQ(back.IEBitmap()->Width(), 26);
  EXPECT_EQ(back.IEBitmap()->GetPixels(20, 2).b, 120);  // the second frame, drawn at x 18
  EXPECT_EQ(back.IEBitmap()->GetPixels(2, 2).b, 60);    // over the first
  const QString identify = Tool("identify");
  if (identify.isEmpty()) return;
  const TToolResult frames = iotest::Run(identify, {QStringLiteral("-format"), QStringLiteral("%p;"), file});
  EXPECT_EQ(frames.Out.count(';'), 3);
  const TToolResult verbose = iotest::Run(identify, {QStringLiteral("-verbose"), file + QStringLiteral("[0]")});
  EXPECT_TRUE(verbose.Out.contains("Iterations: 0"));
}

}  // namespace
