// The GIF frame optimiser: frames shrink to their changed rectangle, and
// the animation ImageMagick composes from our file is the one it composes
// from the original.
#include "imaging/processing/exchange/gif_optimize.h"

#include "imaging/codecs/gif_lzw.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// One frame of a hand-made GIF: its rectangle on the logical screen and the
// palette index each of its pixels holds.
struct TPlacedFrame {
  int32_t Left, Top, Width, Height;
  std::function<uint8_t(int32_t x, int32_t y)> Index;
};

void Put16(QByteArray& Out, int32_t Value) {
  Out.append(char(Value & 0xFF));
  Out.append(char((Value >> 8) & 0xFF));
}

// A GIF89a with a four-colour global table (black, red, green, blue) whose
// frames keep what they draw.
QByteArray PlacedFramesGif(int32_t ScreenWidth, int32_t ScreenHeight, const std::vector<TPlacedFrame>& Frames) {
  QByteArray gif("GIF89a");
  Put16(gif, ScreenWidth);
  Put16(gif, ScreenHeight);
  gif.append(char(0x81)).append(char(0)).append(char(0));
  gif.append(QByteArray::fromHex("000000ff000000ff000000ff"));
  for (const TPlacedFrame& f : Frames) {
    gif.append(QByteArray::fromHex("21f904040a000000"));  // keep what it draws, 10 ms
    gif.append(char(0x2C));
    Put16(gif, f.Left);
    Put16(gif, f.Top);
    Put16(gif, f.Width);
    Put16(gif, f.Height);
    gif.append(char(0));
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < f.Height; ++y)
      for (int32_t x = 0; x < f.Width; ++x) pixels.push_back(f.Index(x, y));
    TMemoryStream data;
    EncodeGIFLZWData(&data, f.Height, f.Width, false, pixels.data(), 2);
    gif.append(reinterpret_cast<const char*>(data.Memory()), qsizetype(data.Size()));
  }
  gif.append(char(0x3B));
  return gif;
}

// 100 colours: every frame fits a palette, so no quantising stands between
// the original and the optimised file.
const Painter kBase = [](int32_t x, int32_t y) { return TRGB{uint8_t(x / 4 * 25), uint8_t(y / 3 * 25), 90}; };

}  // namespace

TEST(GifOptimize, FramesShrinkToTheirChanges) {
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
  EXPECT_EQ(f[2].Box, QStringLiteral("1x1 at 0,0"));  // unchanged: one pixel that changes nothing
  EXPECT_EQ(f[3].Box, QStringLiteral("40x1 at 0,0"));  // changes in row 0 only
  // Every frame keeps what it draws, as in the source.
  for (const FrameInfo& i : f) EXPECT_EQ(i.Disposal, QStringLiteral("asis"));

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

TEST(GifOptimize, AFileThatDoesNotReadFailsWithItsReasonAndWritesNothing) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.gif"));
  WriteAnimation(good, {kBase, kBase});
  const QByteArray gif = outside_tools::ReadFileBytes(good);
  // The header, the screen descriptor and the global colour table alone.
  const qsizetype header = 13 + ((uint8_t(gif[10]) & 0x80) ? 3 << ((uint8_t(gif[10]) & 7) + 1) : 0);
  QByteArray badData = gif;
  // The first frame's minimum code size, right after the descriptor (the
  // writer puts no local table on it), set beyond what LZW allows.
  const qsizetype descriptor = badData.indexOf(char(0x2C), header);
  ASSERT_GT(descriptor, 0);
  badData[descriptor + 10] = char(0x0F);
  // A frame that claims 65535 x 65535 pixels from a few bytes of data.
  QByteArray huge = gif;
  for (int i = 5; i <= 8; ++i) huge[descriptor + i] = char(0xFF);
  const std::pair<QByteArray, const char*> cases[] = {
      {QByteArray("only some text, no picture"), "the file is not a GIF image"},
      {gif.left(gif.size() / 2), "the file ends inside a block"},
      {gif.left(header), "the file holds no frame"},
      {badData, "GIF image data is damaged"},
      {huge, "a frame is larger than its data could hold"},
      // Two dots in opposite corners of the largest screen: the picture
      // they compose on would be the whole screen.
      {PlacedFramesGif(65535, 65535, {{0, 0, 1, 1, [](int32_t, int32_t) { return uint8_t(1); }},
                                      {65534, 65534, 1, 1, [](int32_t, int32_t) { return uint8_t(2); }}}),
       "the frames cover too much of the logical screen to be composed"}};
  const QString src = dir.filePath(QStringLiteral("bad.gif")), dst = dir.filePath(QStringLiteral("out.gif"));
  for (const auto& [bytes, reason] : cases) {
    ASSERT_TRUE(outside_tools::WriteFileBytes(src, bytes));
    try {
      IEOptimizeGifFrames(src, dst);
      ADD_FAILURE() << "no exception for " << reason;
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Cannot read a frame of the GIF: ") + QString::fromLatin1(reason))
          << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dst)) << reason;
  }
}

// A logical screen of 65535 x 65535 pixels holding two small frames: the
// pictures are composed where the frames are, so the screen's size costs
// nothing, and the second frame still shrinks to what it changes.
TEST(GifOptimize, AHugeScreenWithSmallFramesIsComposedWhereTheFramesAre) {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("wide.gif")), dst = dir.filePath(QStringLiteral("out.gif"));
  const auto stripes = [](int32_t x, int32_t) { return uint8_t(x % 2 + 1); };
  const TPlacedFrame first{300, 200, 50, 40, stripes};
  // Drawn over the first at (310, 210): only its 4 x 3 middle differs.
  const TPlacedFrame second{310, 210, 10, 10, [&](int32_t x, int32_t y) {
                              return x >= 3 && x < 7 && y >= 4 && y < 7 ? uint8_t(3) : stripes(x + 10, y + 10);
                            }};
  ASSERT_TRUE(outside_tools::WriteFileBytes(src, PlacedFramesGif(65535, 65535, {first, second})));
  IEOptimizeGifFrames(src, dst);
  if (!outside_tools::ToolAvailable(QStringLiteral("gifsicle"))) GTEST_SKIP() << "gifsicle not installed";
  const std::vector<FrameInfo> f = GifsicleFrames(dst);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].Box, QStringLiteral("50x40 at 300,200"));
  EXPECT_EQ(f[1].Box, QStringLiteral("4x3 at 313,214"));
}

namespace {

// What gifsicle says of each frame's timing, and ImageMagick's composed frames.
QStringList Delays(const QString& File) {
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), File});
  QStringList delays;
  static const QRegularExpression delay(QStringLiteral("delay (\\S+)"));
  for (const QString& line : QString::fromUtf8(r.Out).split(u'\n')) {
    if (line.trimmed().startsWith(QStringLiteral("+ image"))) delays << QStringLiteral("none");
    if (const auto m = delay.match(line); m.hasMatch() && !delays.isEmpty()) delays.back() = m.captured(1);
  }
  return delays;
}

QByteArray Composed(const QString& File) {
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("convert"),
                                                 {File, QStringLiteral("-coalesce"), QStringLiteral("rgba:-")});
  EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
  return r.Out;
}

struct TAnimationCase {
  const char* Name;
  QStringList Convert;  // ImageMagick's arguments that make the animation
};

class GifOptimizeAnimations : public ::testing::TestWithParam<TAnimationCase> {};

}  // namespace

// Animations other programs write: palettes of two colours, transparency,
// frames that dispose of themselves, frames cut down already.
TEST_P(GifOptimizeAnimations, ComposeToTheSamePicturesAtTheSameDelaysAndGetNoLarger) {
  if (!outside_tools::ToolAvailable(QStringLiteral("convert")) || !outside_tools::ToolAvailable(QStringLiteral("gifsicle"))) {
    GTEST_SKIP() << "ImageMagick or gifsicle is not installed";
  }
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("src.gif")), dst = dir.filePath(QStringLiteral("src_Optimized.gif"));
  QStringList args = GetParam().Convert;
  args << QStringLiteral("-loop") << QStringLiteral("0") << src;
  ASSERT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("convert"), args).Ok());
  if (std::string(GetParam().Name) == "CutDownByGifsicle") {
    ASSERT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("gifsicle"), {QStringLiteral("-b"), QStringLiteral("-O2"), src}).Ok());
  }
  IEOptimizeGifFrames(src, dst);
  EXPECT_EQ(Delays(dst), Delays(src));
  EXPECT_GT(Delays(src).size(), 1);
  const QByteArray a = Composed(src), b = Composed(dst);
  EXPECT_FALSE(a.isEmpty());
  EXPECT_TRUE(a == b) << "the composed frames differ";
  EXPECT_LE(QFileInfo(dst).size(), QFileInfo(src).size());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GifOptimizeAnimations,
    ::testing::Values(
        TAnimationCase{"TwoColours",
                       {QStringLiteral("-size"), QStringLiteral("60x40"), QStringLiteral("xc:white"), QStringLiteral("("),
                        QStringLiteral("-clone"), QStringLiteral("0"), QStringLiteral("-fill"), QStringLiteral("red"),
                        QStringLiteral("-draw"), QStringLiteral("rectangle 5,5 15,15"), QStringLiteral(")"), QStringLiteral("("),
                        QStringLiteral("-clone"), QStringLiteral("0"), QStringLiteral("-fill"), QStringLiteral("red"),
                        QStringLiteral("-draw"), QStringLiteral("rectangle 20,10 35,25"), QStringLiteral(")"),
                        QStringLiteral("-delete"), QStringLiteral("0"), QStringLiteral("-set"), QStringLiteral("delay"),
                        QStringLiteral("10")}},
        TAnimationCase{"TransparentDisposedToBackground",
                       {QStringLiteral("-size"), QStringLiteral("50x40"), QStringLiteral("xc:none"), QStringLiteral("-fill"),
                        QStringLiteral("red"), QStringLiteral("-draw"), QStringLiteral("circle 10,10 15,15"), QStringLiteral("("),
                        QStringLiteral("-size"), QStringLiteral("50x40"), QStringLiteral("xc:none"), QStringLiteral("-fill"),
                        QStringLiteral("blue"), QStringLiteral("-draw"), QStringLiteral("circle 30,20 35,25"), QStringLiteral(")"),
                        QStringLiteral("-set"), QStringLiteral("dispose"), QStringLiteral("Background"), QStringLiteral("-set"),
                        QStringLiteral("delay"), QStringLiteral("7")}},
        TAnimationCase{"DisposedToPrevious",
                       {QStringLiteral("-size"), QStringLiteral("50x40"), QStringLiteral("xc:yellow"), QStringLiteral("("),
                        QStringLiteral("-size"), QStringLiteral("10x10"), QStringLiteral("xc:red"), QStringLiteral("-repage"),
                        QStringLiteral("+5+5"), QStringLiteral(")"), QStringLiteral("("), QStringLiteral("-size"),
                        QStringLiteral("10x10"), QStringLiteral("xc:blue"), QStringLiteral("-repage"), QStringLiteral("+20+15"),
                        QStringLiteral("-set"), QStringLiteral("dispose"), QStringLiteral("Previous"), QStringLiteral(")"),
                        QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("10x10"), QStringLiteral("xc:green"),
                        QStringLiteral("-repage"), QStringLiteral("+30+25"), QStringLiteral(")"), QStringLiteral("-set"),
                        QStringLiteral("delay"), QStringLiteral("5")}},
        TAnimationCase{"CutDownByGifsicle",
                       {QStringLiteral("-size"), QStringLiteral("80x60"), QStringLiteral("gradient:yellow-purple"),
                        QStringLiteral("("), QStringLiteral("-clone"), QStringLiteral("0"), QStringLiteral("-fill"),
                        QStringLiteral("red"), QStringLiteral("-draw"), QStringLiteral("circle 20,20 28,28"), QStringLiteral(")"),
                        QStringLiteral("("), QStringLiteral("-clone"), QStringLiteral("0"), QStringLiteral("-fill"),
                        QStringLiteral("blue"), QStringLiteral("-draw"), QStringLiteral("rectangle 30,10 50,40"),
                        QStringLiteral(")"), QStringLiteral("-set"), QStringLiteral("delay"), QStringLiteral("20")}}),
    [](const auto& Info) { return std::string(Info.param.Name); });
