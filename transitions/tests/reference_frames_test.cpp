// Transition frames beside NumPy reckonings of the same rules
// (tests/data/*.py), which share no code with the renderer: the pixel
// styles with the effects' generator reproduced, and the block styles with
// their rectangles and a nearest-pixel stretch, where every byte must
// agree; and the curved reveals beside Pillow's ellipses, where a pixel may
// differ only on the edge of the shape.
#include "testsupport/outside_tools.h"
#include "transitions/effect_framework.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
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

class ReferenceFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NumpyPython().isEmpty()) GTEST_SKIP() << "python3 with numpy missing";
    ASSERT_TRUE(fDir.isValid());
  }

  // Every progress of Style on a W x H pair against the script's frames;
  // Seed is the picture seed, also handed to the script when it takes one.
  void Compare(const char* Script, TShowStyle Style, int32_t W, int32_t H, const uint32_t* Seed) {
    const auto old = Noise(W, H, 1), pic = Noise(W, H, 2);
    const QString oldFile = fDir.filePath("old.raw"), newFile = fDir.filePath("new.raw");
    const QString out = fDir.filePath("out.raw");
    ASSERT_TRUE(WriteFile(oldFile, RawPixels(*old)));
    ASSERT_TRUE(WriteFile(newFile, RawPixels(*pic)));
    const std::vector<TPercent> progresses = {0, 1, 17, 33, 34, 50, 66, 67, 98, 99, 100};
    QStringList progressText;
    for (TPercent p : progresses) progressText << QString::number(p);
    QStringList arguments{QStringLiteral("-B"), QStringLiteral(IE_TEST_DATA_DIR "/") + QString::fromLatin1(Script),
                          QString::number(Style), progressText.join(u',')};
    if (Seed) arguments << QString::number(*Seed);
    arguments << QString::number(W) << QString::number(H) << oldFile << newFile << out;
    const auto r = outside_tools::RunTool(NumpyPython(), arguments);
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray frames = f.readAll();
    ASSERT_EQ(frames.size(), qsizetype(progresses.size()) * W * H * 4);
    for (size_t i = 0; i < progresses.size(); ++i) {
      TEffectContext context;
      if (Seed) context.PictureSeed = *Seed;
      TBitmap display;
      display.SetPixelFormat(pf32bit);
      display.SetSize(W, H);
      RenderTransitionFrame(context, &display, pic.get(), old.get(), Style, progresses[i], {});
      const QByteArray ours = RawPixels(display);
      const QByteArray expected = frames.mid(qsizetype(i) * ours.size(), ours.size());
      qsizetype first = 0;
      while (first < ours.size() && ours[first] == expected[first]) ++first;
      EXPECT_EQ(first, ours.size()) << "style " << Style << " on " << W << "x" << H << (Seed ? " seed " : "")
                                    << (Seed ? *Seed : 0) << " at " << progresses[i] << ": first difference at pixel "
                                    << first / 4 % W << "," << first / 4 / W << " byte " << first % 4;
    }
  }

  QTemporaryDir fDir;
};

// Where a frame of Style shows the new picture against Pillow's drawing of
// the style's shape: the two may part only on the shape's edge, a pixel
// whose neighbours in the drawing are not all on its side.
void CompareShape(QTemporaryDir& Dir, const QString& Python, TShowStyle Style, int32_t W, int32_t H) {
  const auto old = Noise(W, H, 1), pic = Noise(W, H, 2);
  const std::vector<TPercent> progresses = {0, 1, 10, 25, 50, 75, 90, 99, 100};
  QStringList progressText;
  for (TPercent p : progresses) progressText << QString::number(p);
  const QString out = Dir.filePath("mask.raw");
  // -B: the scripts' shared module leaves no compiled copy in the source tree.
  const auto r = outside_tools::RunTool(Python, {QStringLiteral("-B"), QStringLiteral(IE_TEST_DATA_DIR "/region_styles.py"),
                                                 QString::number(Style), progressText.join(u','), QString::number(W),
                                                 QString::number(H), out});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray masks = f.readAll();
  // Each drawing has a border of one pixel round the picture.
  const qsizetype frame = qsizetype(W + 2) * (H + 2);
  ASSERT_EQ(masks.size(), qsizetype(progresses.size()) * frame);
  for (size_t i = 0; i < progresses.size(); ++i) {
    TEffectContext context;
    TBitmap display;
    display.SetPixelFormat(pf32bit);
    display.SetSize(W, H);
    RenderTransitionFrame(context, &display, pic.get(), old.get(), Style, progresses[i], {});
    const char* drawn = masks.constData() + qsizetype(i) * frame;
    const auto drawnAt = [&](int32_t x, int32_t y) { return drawn[qsizetype(y + 1) * (W + 2) + x + 1] != 0; };
    int32_t parted = 0, shown = 0, drawnCount = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const bool ours = static_cast<const uint32_t*>(display.ScanLine(y))[x] ==
                          static_cast<const uint32_t*>(pic->ScanLine(y))[x];
        shown += ours;
        drawnCount += drawnAt(x, y);
        if (ours == drawnAt(x, y)) continue;
        ++parted;
        bool edge = false;
        for (int32_t ny = y - 1; ny <= y + 1; ++ny)
          for (int32_t nx = x - 1; nx <= x + 1; ++nx) edge |= drawnAt(nx, ny) == ours;
        EXPECT_TRUE(edge) << "style " << Style << " on " << W << "x" << H << " at " << progresses[i] << ": pixel " << x
                          << "," << y << " is " << (ours ? "new" : "old") << " away from the shape's edge";
      }
    // The edge is a line, never a band.
    EXPECT_LE(parted, 2 * (W + H)) << "style " << Style << " at " << progresses[i] << ": " << shown << " shown, "
                                   << drawnCount << " drawn";
  }
}

TEST_F(ReferenceFrames, CurvedRevealsFollowPillowsEllipsesToTheEdge) {
  const QString python = NumpyPython();
  if (!outside_tools::RunTool(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}).Ok())
    GTEST_SKIP() << "Pillow missing";
  for (auto [w, h] : {std::pair{61, 41}, std::pair{40, 57}})
    for (TShowStyle style : {58, 59, 69, 70, 80, 81, 82, 83, 84, 85}) CompareShape(fDir, python, style, w, h);
}

TEST_F(ReferenceFrames, PixelStylesWithTheGeneratorReproduced) {
  // An odd size, wider than the eight pixels a row may be drawn for at once.
  for (TShowStyle style : {119, 169, 170, 171, 172})
    for (uint32_t seed : {0x5EEDu, 0xC0FFEEu, 7u}) Compare("pixel_styles.py", style, 37, 23, &seed);
}

TEST_F(ReferenceFrames, BlockStylesAsTheirRectanglesStretchedToTheNearestPixel) {
  // Landscape and portrait, so that either side carries the percentage,
  // with odd sides for the halves that truncate.
  for (auto [w, h] : {std::pair{41, 27}, std::pair{19, 33}}) {
    for (TShowStyle style = 1; style <= 13; ++style) Compare("block_styles.py", style, w, h, nullptr);
    for (TShowStyle style = 18; style <= 30; ++style) Compare("block_styles.py", style, w, h, nullptr);
  }
}

}  // namespace
