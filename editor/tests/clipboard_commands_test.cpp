// The Edit menu's clipboard commands and Crop in the built Editor, used
// through its windows; ImageMagick judges the pixels of what they leave.
#include "editor/tests/editor_run_fixture.h"
#include "editor/tests/editor_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

QStringList Steps(std::initializer_list<QString> Lines) { return QStringList(Lines); }

// Select > Custom Selection... set to an area in pixels; a dialog that kept
// the last values has each field cleared first.
QStringList CustomArea(int X, int Y, int Width, int Height, bool KeptValues = false) {
  QStringList steps{QStringLiteral("click\tCustomSelection1"), QStringLiteral("wait\t200")};
  if (!KeptValues) steps << QStringLiteral("click\tCustomSelectedAreaForm1/PixelsRadioButton");
  for (const auto& [field, value] : {std::pair{"XPosEdit", X}, {"YPosEdit", Y}, {"WidthEdit", Width}, {"HeightEdit", Height}}) {
    const QString edit = QStringLiteral("CustomSelectedAreaForm1/") + QString::fromLatin1(field);
    if (KeptValues) steps << QStringLiteral("key\t") + edit + QStringLiteral("\tCtrl+A");
    steps << QStringLiteral("type\t%1\t%2").arg(edit).arg(value);
  }
  steps << QStringLiteral("click\tCustomSelectedAreaForm1/OkButton") << QStringLiteral("wait\t100");
  return steps;
}

// The pixels of a file as ImageMagick reads them, as 8-bit RGB.
QImage Decoded(const QString& Path, const QString& Dir) {
  if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) return {};
  const QString out = Dir + QStringLiteral("/decoded-") + QFileInfo(Path).completeBaseName() + QStringLiteral(".ppm");
  QProcess p;
  // As programs show it: the photo's orientation applied, as the Editor does.
  p.start(QStringLiteral("convert"), {Path, QStringLiteral("-auto-orient"), QStringLiteral("-depth"), QStringLiteral("8"), out});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QImage(out).convertToFormat(QImage::Format_RGB888);
}

class EditorClipboard : public EditorRunTest {
 protected:
  void SetUp() override {
    EditorRunTest::SetUp();
    if (HasFatalFailure()) return;
    fPhoto = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("a.jpg"));
  }
  static QStringList Sizes(const QStringList& Log) {
    QStringList sizes;
    for (const QString& documents : TProgramRun::Values(Log, QStringLiteral("MainForm.Documents")))
      sizes << DocumentSizes(documents);
    return sizes;
  }
  QString fPhoto;
};

TEST_F(EditorClipboard, AnEmptyClipboardIsSaidAndMakesNoDocument) {
  const QStringList log = fRun->Run(
      Exe, {},
      Steps({QStringLiteral("print\tPasteasNewImage1\tenabled"), QStringLiteral("click\tPasteasNewImage1"),
             QStringLiteral("click\tFileNewItem"), QStringLiteral("until\tFormTabsBar\tcount\t1"),
             QStringLiteral("click\tPastetoRect1"), QStringLiteral("click\tCrop1"), QStringLiteral("click\tCutItem"),
             QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("quit")}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PasteasNewImage1.enabled")), QStringLiteral("false"));
  // The disabled Paste as New Image did nothing; Paste says why.
  EXPECT_EQ(TProgramRun::Messages(log), QStringList({"There is no image in the clipboard.", "Please select an area first",
                                                     "Please select an area first"}))
      << Text(log);
  EXPECT_EQ(Sizes(log), QStringList({"New1 800 x 600"}));
}

TEST_F(EditorClipboard, CopyPasteAsNewImageCropAndPasteIntoASelectionKeepThePixels) {
  if (fPhoto.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString copied = Path(QStringLiteral("copied.png")), cropped = Path(QStringLiteral("cropped.png")),
                stretched = Path(QStringLiteral("stretched.png"));
  const QStringList log = fRun->Run(
      Exe, {fPhoto},
      Steps({QStringLiteral("until\tFormTabsBar\tcount\t1"),
             // Without a selection Copy takes the whole image.
             QStringLiteral("click\tCopyItem"), QStringLiteral("print\tPasteasNewImage1\tenabled"),
             QStringLiteral("click\tPasteasNewImage1"), QStringLiteral("until\tFormTabsBar\tcount\t2"),
             QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("print\tUndo1\tenabled"),
             QStringLiteral("files\t") + copied, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t200")}) +
          // Crop to an area given by position and size.
          CustomArea(100, 50, 200, 120) +
          Steps({QStringLiteral("click\tCrop1"), QStringLiteral("wait\t200"), QStringLiteral("print\tMainForm\tDocuments"),
             QStringLiteral("print\tUndo1\ttext"), QStringLiteral("print\tSelectionCommands\tActiveSelection"),
             QStringLiteral("files\t") + cropped, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t200"),
             // The whole photo stretched into a 100 x 50 selection of a new image.
             QStringLiteral("click\tFileNewItem"), QStringLiteral("until\tFormTabsBar\tcount\t3")}) +
          // The dialog kept the last values.
          CustomArea(0, 0, 100, 50, true) +
          Steps({QStringLiteral("click\tPaste2"), QStringLiteral("wait\t200"), QStringLiteral("print\tMainForm\tDocuments"),
             QStringLiteral("print\tUndo1\ttext"), QStringLiteral("files\t") + stretched,
             QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t200"),
             // Without a selection the paste replaces the image and the name.
             QStringLiteral("click\tDeselect1"), QStringLiteral("click\tPaste2"), QStringLiteral("wait\t200"),
             QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("answer\tNo"), QStringLiteral("answer\tNo"),
             QStringLiteral("answer\tNo"), QStringLiteral("quit")}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PasteasNewImage1.enabled")), QStringLiteral("true"));
  const QStringList sizes = Sizes(log);
  ASSERT_EQ(sizes.size(), 4) << Text(log);
  EXPECT_EQ(sizes[0], fPhoto + QStringLiteral(" 428 x 640|New2 428 x 640"));
  EXPECT_EQ(sizes[1], fPhoto + QStringLiteral(" 428 x 640|") + copied + QStringLiteral(" 200 x 120"));
  EXPECT_EQ(sizes[2], fPhoto + QStringLiteral(" 428 x 640|") + cropped + QStringLiteral(" 200 x 120|New3 800 x 600"));
  EXPECT_EQ(sizes[3], fPhoto + QStringLiteral(" 428 x 640|") + cropped + QStringLiteral(" 200 x 120|New3 428 x 640"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false"))
      << "a pasted new image has no step to undo";
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")), QStringList({"&Undo Crop", "&Undo Paste"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SelectionCommands.ActiveSelection")), QStringLiteral("none"));

  const QImage source = Decoded(fPhoto, fHome.path());
  if (source.isNull()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  EXPECT_EQ(Decoded(copied, fHome.path()), source) << "the pasted image is not the copied one";
  EXPECT_EQ(Decoded(cropped, fHome.path()), source.copy(100, 50, 200, 120));
  // The photo lands in the selection; the rest of the blank stays white.
  const QImage s = Decoded(stretched, fHome.path());
  ASSERT_EQ(s.size(), QSize(800, 600));
  EXPECT_EQ(s.pixel(400, 300), qRgb(255, 255, 255));
  EXPECT_EQ(s.pixel(100, 10), qRgb(255, 255, 255));
  // The upright photo keeps its shape: it fills the selection's height from
  // its left edge. Scaled this far, two resamplers part at every sharp
  // edge, so the area is compared on average.
  const int w = qRound(50.0 * source.width() / source.height());
  const QImage small = source.scaled(w, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double difference = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb a = s.pixel(x, y), b = small.pixel(x, y);
      difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  EXPECT_LE(difference / (w * 50), 45) << "the selection does not hold the photo";
}

TEST_F(EditorClipboard, CutClearsTheSelectionAndUndoBringsItBack) {
  if (fPhoto.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString cut = Path(QStringLiteral("cut.png")), undone = Path(QStringLiteral("undone.png")),
                pasted = Path(QStringLiteral("pasted.png"));
  const QStringList log = fRun->Run(
      Exe, {fPhoto},
      Steps({QStringLiteral("until\tFormTabsBar\tcount\t1")}) + CustomArea(10, 20, 30, 40) +
          Steps({QStringLiteral("click\tCutItem"), QStringLiteral("wait\t200"), QStringLiteral("print\tUndo1\ttext"),
             QStringLiteral("files\t") + cut, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t200"),
             QStringLiteral("click\tPasteasNewImage1"), QStringLiteral("until\tFormTabsBar\tcount\t2"),
             QStringLiteral("files\t") + pasted, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t200"),
             QStringLiteral("click\tCloseImageToolButton"), QStringLiteral("wait\t200"), QStringLiteral("click\tUndo1"),
             QStringLiteral("wait\t200"), QStringLiteral("files\t") + undone, QStringLiteral("click\tFileSaveAsItem"),
             QStringLiteral("wait\t200"), QStringLiteral("quit")}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Cut")) << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const QImage source = Decoded(fPhoto, fHome.path());
  if (source.isNull()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const QImage c = Decoded(cut, fHome.path());
  ASSERT_EQ(c.size(), source.size());
  // The cut area takes the background; what is round it stays.
  const QRgb fill = c.pixel(10, 20);
  int32_t notFilled = 0;
  for (int y = 20; y < 60; ++y)
    for (int x = 10; x < 40; ++x) notFilled += c.pixel(x, y) != fill ? 1 : 0;
  EXPECT_EQ(notFilled, 0) << "the cut area is not one colour";
  EXPECT_NE(c.copy(10, 20, 30, 40), source.copy(10, 20, 30, 40));
  EXPECT_EQ(c.pixel(9, 20), source.pixel(9, 20));
  EXPECT_EQ(c.pixel(40, 60), source.pixel(40, 60));
  EXPECT_EQ(Decoded(pasted, fHome.path()), source.copy(10, 20, 30, 40)) << "the clipboard does not hold the cut area";
  EXPECT_EQ(Decoded(undone, fHome.path()), source) << "undo did not bring the cut area back";
}

}  // namespace
