// Transition frames beside NumPy reckonings of the same rules
// (tests/data/*.py), which share no code with the renderer: the pixel
// styles with the effects' generator, the pivots' fixed-point turn and
// pixelate's block zoom reproduced, the block styles and the pushes,
// squeezes and slide-outs with their rectangles and a nearest-pixel
// stretch, and the bar, criss-cross, shred, speckle, blind and rectangles
// styles with their rectangle lists, where every byte must agree; and the
// curved reveals and the polygon styles beside Pillow's ellipses and
// polygons, where a pixel may differ only on the edge of the shape.
#include "testsupport/outside_tools.h"
#include "transitions/effect_framework.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using outside_tools::NumpyPython;

// Pixels that differ in every channel and in the fourth byte, so that a
// channel or a pixel taken from the wrong place shows.
std::unique_ptr<TBitmap> Noise(int32_t W, int32_t H, uint32_t Seed) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(W, H);
  uint32_t n = Seed;
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint32_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < W; ++x) {
      n = n * 1664525u + 1013904223u;
      row[x] = n;
    }
  }
  return b;
}

QByteArray RawPixels(const TBitmap& B) {
  QByteArray raw;
  for (int32_t y = 0; y < B.Height(); ++y)
    raw.append(static_cast<const char*>(B.ScanLine(y)), qsizetype(B.Width()) * 4);
  return raw;
}

bool WriteFile(const QString& Path, const QByteArray& Data) {
  QFile f(Path);
  return f.open(QIODevice::WriteOnly) && f.write(Data) == Data.size();
}

QString StyleList(const std::vector<TShowStyle>& Styles) {
  QStringList text;
  for (TShowStyle s : Styles) text << QString::number(s);
  return text.join(u',');
}

std::vector<TShowStyle> StyleRange(TShowStyle First, TShowStyle Last) {
  std::vector<TShowStyle> styles;
  for (TShowStyle s = First; s <= Last; ++s) styles.push_back(s);
  return styles;
}

class ReferenceFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NumpyPython().isEmpty()) GTEST_SKIP() << "python3 with numpy missing";
    ASSERT_TRUE(fDir.isValid());
  }

  // Every progress of each of Styles on a W x H pair against the script's
  // frames; Seed, when given, is the picture seed and where the
  // transition's generator stands as each frame starts, handed to the
  // script too.
  void Compare(const char* Script, const std::vector<TShowStyle>& Styles, int32_t W, int32_t H, const uint32_t* Seed,
               const std::vector<TPercent>& Progresses = {0, 1, 17, 33, 34, 50, 66, 67, 98, 99, 100}) {
    const auto old = Noise(W, H, 1), pic = Noise(W, H, 2);
    const QString oldFile = fDir.filePath("old.raw"), newFile = fDir.filePath("new.raw");
    const QString out = fDir.filePath("out.raw");
    ASSERT_TRUE(WriteFile(oldFile, RawPixels(*old)));
    ASSERT_TRUE(WriteFile(newFile, RawPixels(*pic)));
    QStringList progressText;
    for (TPercent p : Progresses) progressText << QString::number(p);
    QStringList arguments{QStringLiteral("-B"), QStringLiteral(IE_TEST_DATA_DIR "/") + QString::fromLatin1(Script),
                          StyleList(Styles), progressText.join(u',')};
    if (Seed) arguments << QString::number(*Seed);
    arguments << QString::number(W) << QString::number(H) << oldFile << newFile << out;
    const auto r = outside_tools::RunTool(NumpyPython(), arguments);
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray frames = f.readAll();
    ASSERT_EQ(frames.size(), qsizetype(Styles.size() * Progresses.size()) * W * H * 4);
    size_t frame = 0;
    for (TShowStyle style : Styles)
      for (TPercent progress : Progresses) {
        TEffectContext context;
        if (Seed) context.PictureSeed = context.Random.Seed = *Seed;
        TBitmap display;
        display.SetPixelFormat(pf32bit);
        display.SetSize(W, H);
        RenderTransitionFrame(context, &display, pic.get(), old.get(), style, progress, {});
        const QByteArray ours = RawPixels(display);
        const QByteArray expected = frames.mid(qsizetype(frame++) * ours.size(), ours.size());
        // memcmp first: a byte loop in a sanitised debug build is slow.
        const char* a = ours.constData();
        const qsizetype first = std::memcmp(a, expected.constData(), size_t(ours.size())) == 0
                                    ? ours.size()
                                    : std::mismatch(a, a + ours.size(), expected.constData()).first - a;
        EXPECT_EQ(first, ours.size()) << "style " << style << " on " << W << "x" << H
                                      << (Seed ? " seed " + std::to_string(*Seed) : "") << " at " << progress
                                      << ": first difference at pixel " << first / 4 % W << "," << first / 4 / W
                                      << " byte " << first % 4;
      }
  }

  QTemporaryDir fDir;
};

// Where a frame of each of Styles shows the new picture against Pillow's
// drawing of the style's shape by Script: the two may part only on the
// shape's edge, a pixel whose neighbours in the drawing are not all on its
// side, or where the drawing marks a pixel (2) as fairly shown either way.
// Seed is the picture seed, handed to the script when it takes one.
void CompareShape(QTemporaryDir& Dir, const QString& Python, const char* Script, const std::vector<TShowStyle>& Styles,
                  int32_t W, int32_t H, const uint32_t* Seed = nullptr) {
  const auto old = Noise(W, H, 1), pic = Noise(W, H, 2);
  const std::vector<TPercent> progresses = {0, 1, 10, 25, 50, 75, 90, 99, 100};
  QStringList progressText;
  for (TPercent p : progresses) progressText << QString::number(p);
  const QString out = Dir.filePath("mask.raw");
  // -B: the scripts' shared module leaves no compiled copy in the source tree.
  QStringList arguments{QStringLiteral("-B"), QStringLiteral(IE_TEST_DATA_DIR "/") + QString::fromLatin1(Script),
                        StyleList(Styles), progressText.join(u',')};
  if (Seed) arguments << QString::number(*Seed);
  arguments << QString::number(W) << QString::number(H) << out;
  const auto r = outside_tools::RunTool(Python, arguments);
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray masks = f.readAll();
  // Each drawing has a border of one pixel round the picture.
  const qsizetype frame = qsizetype(W + 2) * (H + 2);
  ASSERT_EQ(masks.size(), qsizetype(Styles.size() * progresses.size()) * frame);
  size_t index = 0;
  for (TShowStyle style : Styles)
    for (TPercent progress : progresses) {
      TEffectContext context;
      if (Seed) context.PictureSeed = *Seed;
      TBitmap display;
      display.SetPixelFormat(pf32bit);
      display.SetSize(W, H);
      RenderTransitionFrame(context, &display, pic.get(), old.get(), style, progress, {});
      const char* drawn = masks.constData() + qsizetype(index++) * frame;
      const auto markAt = [&](int32_t x, int32_t y) { return drawn[qsizetype(y + 1) * (W + 2) + x + 1]; };
      const auto drawnAt = [&](int32_t x, int32_t y) { return markAt(x, y) == 1; };
      int32_t parted = 0, shown = 0, drawnCount = 0, outline = 0;
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
          const bool ours =
              static_cast<const uint32_t*>(display.ScanLine(y))[x] == static_cast<const uint32_t*>(pic->ScanLine(y))[x];
          shown += ours;
          drawnCount += drawnAt(x, y);
          outline += drawnAt(x, y) != drawnAt(x + 1, y) || drawnAt(x, y) != drawnAt(x, y + 1);
          if (ours == drawnAt(x, y) || markAt(x, y) == 2) continue;
          ++parted;
          bool edge = false;
          for (int32_t ny = y - 1; ny <= y + 1; ++ny)
            for (int32_t nx = x - 1; nx <= x + 1; ++nx) edge |= drawnAt(nx, ny) == ours || markAt(nx, ny) == 2;
          EXPECT_TRUE(edge) << "style " << style << " on " << W << "x" << H << " at " << progress << ": pixel " << x
                            << "," << y << " is " << (ours ? "new" : "old") << " away from the shape's edge";
        }
      // The edge is a line, never a band: at most a picture's outline, or
      // the drawing's own where its shapes have more edge than that.
      EXPECT_LE(parted, std::max(2 * (W + H), outline))
          << "style " << style << " on " << W << "x" << H << " at " << progress << ": " << shown << " shown, "
          << drawnCount << " drawn";
    }
}

TEST_F(ReferenceFrames, CurvedRevealsFollowPillowsEllipsesToTheEdge) {
  const QString python = NumpyPython();
  if (!outside_tools::RunTool(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}).Ok())
    GTEST_SKIP() << "Pillow missing";
  for (auto [w, h] : {std::pair{61, 41}, std::pair{40, 57}})
    CompareShape(fDir, python, "region_styles.py", {58, 59, 69, 70, 80, 81, 82, 83, 84, 85}, w, h);
}

TEST_F(ReferenceFrames, PolygonStylesAndShapedShredsFollowPillowsPolygonsToTheEdge) {
  const QString python = NumpyPython();
  if (!outside_tools::RunTool(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}).Ok())
    GTEST_SKIP() << "Pillow missing";
  std::vector<TShowStyle> styles = StyleRange(110, 118);
  for (TShowStyle s : {144, 145, 153, 164}) styles.push_back(s);
  for (TShowStyle s : StyleRange(154, 167)) styles.push_back(s);
  // Landscape and portrait with odd sides; wider than 90 pixels for the
  // zigzags, where they reach the far edge.
  const uint32_t even = 0x5EED;
  for (auto [w, h] : {std::pair{61, 41}, std::pair{40, 57}})
    CompareShape(fDir, python, "polygon_styles.py", styles, w, h, &even);
  CompareShape(fDir, python, "polygon_styles.py", {162, 163}, 97, 64, &even);
  // The turning shapes turn one way for an even picture seed, the other
  // for an odd one.
  for (uint32_t seed : {0x5EEDu, 7u})
    for (auto [w, h] : {std::pair{61, 41}, std::pair{40, 57}})
      CompareShape(fDir, python, "polygon_styles.py", {150, 151, 152}, w, h, &seed);
}

TEST_F(ReferenceFrames, PixelStylesWithTheGeneratorReproduced) {
  // An odd size, wider than the eight pixels a row may be drawn for at once.
  for (uint32_t seed : {0x5EEDu, 0xC0FFEEu, 7u}) Compare("pixel_styles.py", {119, 169, 170, 171, 172}, 37, 23, &seed);
}

TEST_F(ReferenceFrames, PivotsAndPixelateAsTheirFixedPointTurnAndBlockZoom) {
  // Pixelate blends from 41 to 59 only and changes pictures after 50.
  const std::vector<TPercent> progresses = {0, 1, 25, 40, 41, 50, 51, 59, 60, 75, 99, 100};
  const uint32_t seed = 0;
  for (auto [w, h] : {std::pair{37, 23}, std::pair{22, 41}})
    Compare("pixel_styles.py", {120, 121, 122, 123, 168}, w, h, &seed, progresses);
}

TEST_F(ReferenceFrames, BlockStylesAsTheirRectanglesStretchedToTheNearestPixel) {
  // Landscape and portrait, so that either side carries the percentage,
  // with odd sides for the halves that truncate.
  std::vector<TShowStyle> styles = StyleRange(1, 57);
  for (TShowStyle s : StyleRange(129, 136)) styles.push_back(s);
  for (TShowStyle s : StyleRange(173, 176)) styles.push_back(s);
  for (auto [w, h] : {std::pair{41, 27}, std::pair{19, 33}}) Compare("block_styles.py", styles, w, h, nullptr);
  // Rolls more than twice the shading depth wide, whose ramp steps by one
  // every few lines, and at the end where they narrow.
  for (auto [w, h] : {std::pair{1300, 5}, std::pair{6, 1300}})
    Compare("block_styles.py", {14, 15, 31, 32}, w, h, nullptr, {0, 5, 10, 50, 85, 95, 100});
}

TEST_F(ReferenceFrames, RectangleListStylesAsTheirRectangles) {
  // Bars and criss-cross bars, uneven shreds, speckles, random squares,
  // rectangular shred, blinds and rectangles styles.
  std::vector<TShowStyle> styles = StyleRange(60, 68);
  for (TShowStyle s : StyleRange(71, 79)) styles.push_back(s);
  for (TShowStyle s : StyleRange(86, 109)) styles.push_back(s);
  for (TShowStyle s : StyleRange(124, 128)) styles.push_back(s);
  for (TShowStyle s : StyleRange(137, 143)) styles.push_back(s);
  for (TShowStyle s : StyleRange(146, 149)) styles.push_back(s);
  // Bars two pixels thick; an even width, where twice the progress meets
  // the width at 50 and the odd bars start after it, beside a portrait
  // with odd sides.
  const std::vector<TPercent> progresses = {0, 1, 25, 50, 51, 75, 99, 100};
  const uint32_t seed = 0x5EED;
  for (auto [w, h] : {std::pair{104, 61}, std::pair{53, 110}})
    Compare("rectangle_styles.py", styles, w, h, &seed, progresses);
  // Strips two pixels thick whose last one takes the odd pixel left over,
  // and wider speckle spreads; from another point of the generator.
  const uint32_t other = 0xC0FFEE;
  Compare("rectangle_styles.py", {67, 100, 109, 124}, 211, 203, &other, progresses);
}

}  // namespace
