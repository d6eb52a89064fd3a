// The pixel styles' frames beside a NumPy reckoning of the same rules
// (tests/data/pixel_styles.py), which reproduces the effects' generator on
// its own: every byte of every frame must agree.
#include "testsupport/outside_tools.h"
#include "transitions/effect_framework.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

using outside_tools::NumpyPython;

// Pixels that differ in every channel and in the fourth byte, so that a
// channel taken from the wrong picture or a wrong weight shows.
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

TEST(PixelStylesReference, EveryFrameMatchesTheNumpyReckoningByteForByte) {
  if (NumpyPython().isEmpty()) GTEST_SKIP() << "python3 with numpy missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString script = QStringLiteral(IE_TEST_DATA_DIR "/pixel_styles.py");
  // An odd size, wider than the eight pixels a row may be drawn for at once.
  const int32_t w = 37, h = 23;
  const auto old = Noise(w, h, 1), pic = Noise(w, h, 2);
  const QString oldFile = dir.filePath("old.raw"), newFile = dir.filePath("new.raw"), out = dir.filePath("out.raw");
  ASSERT_TRUE(WriteFile(oldFile, RawPixels(*old)));
  ASSERT_TRUE(WriteFile(newFile, RawPixels(*pic)));
  const std::vector<TPercent> progresses = {0, 1, 17, 33, 34, 50, 66, 67, 98, 99, 100};
  QStringList progressText;
  for (TPercent p : progresses) progressText << QString::number(p);
  for (TShowStyle style : {119, 169, 170, 171, 172}) {
    for (uint32_t seed : {0x5EEDu, 0xC0FFEEu, 7u}) {
      const auto r = outside_tools::RunTool(NumpyPython(), {script, QString::number(style), progressText.join(u','),
                                                            QString::number(seed), QString::number(w),
                                                            QString::number(h), oldFile, newFile, out});
      ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
      QFile f(out);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray frames = f.readAll();
      ASSERT_EQ(frames.size(), qsizetype(progresses.size()) * w * h * 4);
      for (size_t i = 0; i < progresses.size(); ++i) {
        TEffectContext context;
        context.PictureSeed = seed;
        TBitmap display;
        display.SetPixelFormat(pf32bit);
        display.SetSize(w, h);
        RenderTransitionFrame(context, &display, pic.get(), old.get(), style, progresses[i], {});
        const QByteArray ours = RawPixels(display);
        const QByteArray expected = frames.mid(qsizetype(i) * ours.size(), ours.size());
        qsizetype first = 0;
        while (first < ours.size() && ours[first] == expected[first]) ++first;
        EXPECT_EQ(first, ours.size()) << "style " << style << " seed " << seed << " at " << progresses[i]
                                      << ": first difference at pixel " << first / 4 % w << "," << first / 4 / w
                                      << " byte " << first % 4;
      }
    }
  }
}

}  // namespace
