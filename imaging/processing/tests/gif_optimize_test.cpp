// The GIF frame optimiser: frames shrink to their changed rectangle, the
// disposals are shifted one frame back, and the animation ImageMagick
// composes from our file is the one it composes from the original.
#include "imaging/processing/exchange/gif_optimize.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "testsupport/outside_tools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Painter = std::function<TRGB(int32_t x, int32_t y)>;

// Writes a 40 x 30 animation, one frame per painter, each frame whole.
void WriteAnimation(const QString& File, const std::vector<Painter>& Frames) {
  TVazuzAdIO io;
  for (size_t k = 0; k < Frames.size(); ++k) {
    TIEBitmap* b = io.IEBitmap();
    ASSERT_TRUE(b->Allocate(40, 30, ie24RGB));
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) b->SetPixels(x, y, Frames[k](x, y));
    io.GetParams()->SetGIF_ImageIndex(int32_t(k));
    io.GetParams()->GIF_XPos = io.GetParams()->GIF_YPos = 0;
    io.GetParams()->GIF_Action = ioGIF_DontRemove;
    if (k == 0)
      io.SaveToFileGIF(File);
    else
      io.InsertToFileGIF(File);
    ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  }
}

// The frames as gifsicle sees them: placed rectangle and disposal.
struct FrameInfo {
  QString Box;       // "WxH at X,Y"
  QString Disposal;  // asis, background, previous or none
};

std::vector<FrameInfo> GifsicleFrames(const QString& File) {
  std::vector<FrameInfo> out;
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), File});
  EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
  static const QRegularExpression image(QStringLiteral("^\\+ image #\\d+ (\\d+x\\d+)(?: at (\\d+,\\d+))?"));
  static const QRegularExpression disposal(QStringLiteral("disposal (\\w+)"));
  for (const QString& line : QString::fromUtf8(r.Out).split(u'\n')) {
    const QString t = line.trimmed();
    if (const auto m = image.match(t); m.hasMatch())
      out.push_back({m.captured(1) + QStringLiteral(" at ") + (m.captured(2).isEmpty() ? QStringLiteral("0,0") : m.captured(2)),
                     QStringLiteral("none")});
    else if (const auto d = disposal.match(t); d.hasMatch() && !out.empty())
      out.back().Disposal = d.captured(1);
  }
  return out;
}

// 100 colours: every frame fits a palette, so no quantising stands between
// the original and the optimised file.
const Painter kBase = [](int32_t x, int32_t y) { return TRGB{uint8_t(x / 4 * 25), uint8_t(y / 3 * 25), 90}; };

}  // namespace

TEST(GifOptimize, FramesShrinkToTheirChangesAndDisposalsShiftBack) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("src.gif")), dst = dir.filePath(QStringLiteral("dst.gif"));
  const Painter square = [](int32_t x, int32_t y) {
    return x >= 20 && x < 30 && y >= 10 && y < 20 ? TRGB{255, 255, 255} : kBase(x, y);
  };
  const Painter rowZeroOnly = [&square](int32_t x, int32_t y) { return y == 0 ? TRGB{0, 0, 255} : square(x, y); };
  // base; a 10 x 10 square changes; the same again; only row 0 changes.
  WriteAnimation(src, {kBase, square, square, rowZeroOnly});
  IEOptimizeGifFrames(src, dst);
  if (!outside_tools::ToolAvailable(QStringLiteral("gifsicle"))) GTEST_SKIP() << "gifsicle not installed";
  const std::vector<FrameInfo> f = GifsicleFrames(dst);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].Box, QStringLiteral("40x30 at 0,0"));
  EXPECT_EQ(f[1].Box, QStringLiteral("10x10 at 20,10"));
  EXPECT_EQ(f[2].Box, QStringLiteral("40x30 at 0,0"));  // unchanged: stays whole
  EXPECT_EQ(f[3].Box, QStringLiteral("40x30 at 0,0"));  // changes in row 0 only: whole
  // Each frame takes the disposal computed for the one after it.
  EXPECT_EQ(f[0].Disposal, QStringLiteral("asis"));
  EXPECT_EQ(f[1].Disposal, QStringLiteral("background"));
  EXPECT_EQ(f[2].Disposal, QStringLiteral("background"));
  EXPECT_EQ(f[3].Disposal, QStringLiteral("background"));

  if (!outside_tools::ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick not installed";
  // The composed animation is the same picture, frame by frame.
  auto composed = [](const QString& File) {
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("convert"),
                                                   {File, QStringLiteral("-coalesce"), QStringLiteral("rgb:-")});
    EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
    return r.Out;
  };
  const QByteArray a = composed(src), b = composed(dst);
  EXPECT_EQ(a.size(), 4 * 40 * 30 * 3);
  EXPECT_TRUE(a == b);
  EXPECT_LT(QFileInfo(dst).size(), QFileInfo(src).size());
}

TEST(GifOptimize, OneFrameIsWrittenWithItsContent) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("one.gif")), dst = dir.filePath(QStringLiteral("out.gif"));
  WriteAnimation(src, {kBase});
  IEOptimizeGifFrames(src, dst);
  if (outside_tools::ToolAvailable(QStringLiteral("gifsicle"))) {
    const std::vector<FrameInfo> f = GifsicleFrames(dst);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].Disposal, QStringLiteral("asis"));
  }
  TVazuzAdIO a, b;
  a.LoadFromFileGIF(src);
  b.LoadFromFileGIF(dst);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(a.IEBitmap()->Pixels(x, y), b.IEBitmap()->Pixels(x, y));
}

TEST(GifOptimize, AFileThatIsNoGifFailsWithTheReaderReasonAndWritesNothing) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("text.gif")), dst = dir.filePath(QStringLiteral("out.gif"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(src, QByteArray("only some text, no picture")));
  try {
    IEOptimizeGifFrames(src, dst);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot read a frame of the GIF: "))) << e.Message().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(dst));
}
