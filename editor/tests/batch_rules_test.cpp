// The batch's result names and resize sizes, case by case.
#include "editor/batch_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(BatchOutputName, FollowsTheDestinationAndNeverOverwritesWhenFilesAreKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString d = dir.path() + u'/';
  for (const char* name : {"a.png", "3_b.png", "b.png", "out/a.png"}) {
    if (QString::fromLatin1(name).startsWith(QStringLiteral("out/"))) QDir(d).mkpath(QStringLiteral("out"));
    QFile f(d + QString::fromLatin1(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  struct TCase {
    QString Input, Extension, Destination;
    bool Keep;
    QString FileName, Error;
  };
  const QString same = QStringLiteral("Same as Source");
  const TCase cases[] = {
      // Beside the source; an unchecked box overwrites, the source included.
      {d + "a.jpg", ".png", same, false, d + "a.png", {}},
      {d + "a.png", ".png", same, false, d + "a.png", {}},
      // A kept name that exists gets the run's number.
      {d + "a.jpg", ".png", same, true, d + "3_a.png", {}},
      {d + "c.jpg", ".png", same, true, d + "c.png", {}},
      // The numbered name exists too: nothing is overwritten.
      {d + "b.jpg", ".png", same, true, d + "3_b.png", d + "3_b.png exists already and is kept"},
      // A file without an extension, a name with several dots.
      {d + "scan", ".bmp", same, false, d + "scan.bmp", {}},
      {d + "x.y.tif", ".pdf", same, false, d + "x.y.pdf", {}},
      // Another folder, with or without its trailing separator.
      {d + "a.jpg", ".png", d + "out", true, d + "out/3_a.png", {}},
      {d + "a.jpg", ".jpg", d + "out/", false, d + "out/a.jpg", {}},
      // Nothing that would depend on the current folder.
      {"New1", ".png", same, false, {}, "it has no folder of its own; choose a destination folder"},
      {d + "a.jpg", ".png", "out", false, {}, "the destination folder \"out\" is not a full path"},
  };
  for (const TCase& c : cases) {
    const TBatchOutput o = BatchOutputName(c.Input, c.Extension, c.Destination, c.Keep, 3);
    EXPECT_EQ(o.Error, c.Error) << c.Input.toStdString() << " to " << c.Destination.toStdString();
    if (c.Error.isEmpty() || c.FileName.contains(QStringLiteral("3_b"))) {
      EXPECT_EQ(o.FileName, c.FileName) << c.Input.toStdString() << " to " << c.Destination.toStdString();
    }
  }
}

TEST(BatchResizeTarget, KeepsTheAspectFromTheCheckedDimensionAndRoundsHalvesToEven) {
  struct TCase {
    TBatchResize Resize;
    int32_t Width, Height, NewWidth, NewHeight;
  };
  const TCase cases[] = {
      // 50 % of the width, the height in step.
      {{50, 600, true, false, true, true}, 640, 428, 320, 214},
      // Percent given in the height box, which is the checked one.
      {{800, 25, false, true, true, false}, 640, 428, 160, 107},
      // Pixels by the width: 1920 wide, the height follows (1080 x 1920/1280).
      {{1920, 1, false, false, true, true}, 1280, 720, 1920, 1080},
      // Pixels by the height: 5 x 3 / 2 = 7.5 rounds to 8, 2.5 to 2.
      {{9, 3, false, false, true, false}, 5, 2, 8, 3},
      {{9, 1, false, false, true, false}, 5, 2, 2, 1},
      // Both percent with the ratio kept: the checked box's percent for both.
      {{50, 10, true, true, true, true}, 640, 428, 320, 214},
      // Free: each box on its own.
      {{50, 100, true, false, false, true}, 640, 428, 320, 100},
      {{10, 5, false, true, false, true}, 640, 428, 10, 21},
      // Too small to be an image: no resize at all.
      {{1, 600, true, false, true, true}, 40, 30, 0, 0},
  };
  for (const TCase& c : cases) {
    int32_t w = -1, h = -1;
    BatchResizeTarget(c.Resize, c.Width, c.Height, w, h);
    EXPECT_EQ(w, c.NewWidth) << c.Width << "x" << c.Height << " value " << c.Resize.WidthValue;
    EXPECT_EQ(h, c.NewHeight) << c.Width << "x" << c.Height << " value " << c.Resize.WidthValue;
  }
}

}  // namespace
