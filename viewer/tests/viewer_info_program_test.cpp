// The built Viewer's image information as a user meets it: docked beside the
// preview or a window of its own, following the selection, and showing what
// a rating written meanwhile put into the photo.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"
#include "testsupport/program_run.h"
#include "viewer/tests/viewer_run_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

const QString Exe = QStringLiteral(VIEWER_EXE);
// A camera photo with an EXIF thumbnail, from Debian's sample package.
const QString CameraPhoto = QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/sample1.jpg");

class ViewerInfoProgram : public ViewerRunTest {
 protected:
  void SetUp() override {
    ViewerRunTest::SetUp();
    if (HasFatalFailure()) return;
    MakePhotos({{"a.jpg", 64, 48}, {"b.jpg", 30, 40}}, Qt::darkCyan);
  }
  void Options(const QByteArray& Lines) {
    QFile ini(fRun->SettingsFolder() + QStringLiteral("/Viewer.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ViewerOptions]\n" + Lines);
  }
  QStringList Run(const QStringList& Script) { return RunOn(Exe, Photos + QStringLiteral("/a.jpg"), Script); }
};

TEST_F(ViewerInfoProgram, DockedItFollowsTheSelectionAndAMarkWrittenMeanwhile) {
  fRun->Screens = {QRect(0, 0, 1920, 1080)};
  Options("ImageInfoandMultipageViewDockable_Checked=TRUE\nLaunchAsMaxiMized_Checked=TRUE\n");
  const QStringList log = Run({
      QStringLiteral("click\tMainForm1/ImageInfo1"), QStringLiteral("print\tImageInfoDock\tvisible"),
      QStringLiteral("print\tMainForm1/ImageInfo1\tchecked"), QStringLiteral("print\tMainForm1/ExpandedView1\tvisible"),
      QStringLiteral("print\tMemo1\tplainText"),
      // The next file in the list, and a rating written while it shows.
      QStringLiteral("key\tVirtualExplorerListview1\tDown"), QStringLiteral("untilprefix\tMemo1\tplainText\tName: b.jpg"),
      QStringLiteral("print\tMemo1\tplainText"), QStringLiteral("press\tVirtualExplorerListview1\tCtrl+Shift+4"),
      QStringLiteral("print\tImageInfoForm/StringGrid1\tcell:56,1"),
      // Its own Close button takes the panel away.
      QStringLiteral("click\tImageInfoForm/CloseButton1"), QStringLiteral("print\tImageInfoDock\tvisible"),
      QStringLiteral("print\tMainForm1/ImageInfo1\tchecked"), QStringLiteral("print\tMainForm1/ExpandedView1\tvisible")});
  const std::string all = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("ImageInfoDock.visible")), (QStringList{"true", "false"})) << all;
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("MainForm1/ImageInfo1.checked")), (QStringList{"true", "false"})) << all;
  // No expanded view while a panel shows.
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("MainForm1/ExpandedView1.visible")), (QStringList{"false", "true"})) << all;
  const QStringList memos = TProgramRun::Values(log, QStringLiteral("Memo1.plainText"));
  ASSERT_EQ(memos.size(), 2) << all;
  EXPECT_TRUE(memos[0].startsWith(QStringLiteral("Name: a.jpg\\nSize: "))) << all;
  EXPECT_TRUE(memos[0].contains(QStringLiteral("\\nPixel X Dimension: 64\\nPixel Y Dimension: 48\\n"))) << all;
  EXPECT_TRUE(memos[1].contains(QStringLiteral("Name: b.jpg\\n"))) << all;
  EXPECT_TRUE(memos[1].contains(QStringLiteral("\\nAspect Ratio: 0.75\\n"))) << all;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ImageInfoForm/StringGrid1.cell:56,1")), QStringLiteral("4")) << all;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
}

// Without the option, or in a window too narrow for a panel, it is a window
// of its own, and the option cannot be changed while there is no room (the
// choice is kept for a wider window).
TEST_F(ViewerInfoProgram, AWindowOfItsOwnWithoutTheOptionOrTheRoom) {
  struct TCase {
    int ScreenWidth;
    const char* Dockable;
    const char* OptionAfter;  // checked, enabled
  };
  const TCase cases[] = {{1920, "FALSE", "false true"}, {1024, "TRUE", "true false"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ScreenWidth);
    fRun->Screens = {QRect(0, 0, c.ScreenWidth, 768)};
    Options(QByteArray("ImageInfoandMultipageViewDockable_Checked=") + c.Dockable + "\n");
    const QStringList log = Run({QStringLiteral("click\tMainForm1/ImageInfo1"), QStringLiteral("print\tImageInfoForm\tvisible"), QStringLiteral("print\tImageInfoDock\tvisible"),
                                 QStringLiteral("print\tImageInfoandMultipageViewDockable\tchecked"),
                                 QStringLiteral("print\tImageInfoandMultipageViewDockable\tenabled")});
    const std::string all = log.join(u'\n').toStdString();
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ImageInfoForm.visible")), QStringLiteral("true")) << all;
    // Never made when nothing docks.
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ImageInfoDock.visible")), QStringLiteral("<none>")) << all;
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ImageInfoandMultipageViewDockable.checked")) + u' ' +
                  TProgramRun::Value(log, QStringLiteral("ImageInfoandMultipageViewDockable.enabled")),
              QString::fromLatin1(c.OptionAfter))
        << all;
  }
}

// The general page of a camera photo, against exiftool: its EXIF thumbnail's
// size and its resolution.
TEST_F(ViewerInfoProgram, TheGeneralPageNamesTheExifThumbnailAndTheResolution) {
  if (!QFile::exists(CameraPhoto) || !ToolAvailable("exiftool")) GTEST_SKIP() << "goexif samples or exiftool missing";
  ASSERT_TRUE(QFile::copy(CameraPhoto, Photos + QStringLiteral("/a.jpg")) || (QFile::remove(Photos + QStringLiteral("/a.jpg")) &&
                                                                               QFile::copy(CameraPhoto, Photos + QStringLiteral("/a.jpg"))));
  const QStringList log = Run({QStringLiteral("click\tMainForm1/ImageInfo1"), QStringLiteral("print\tMemo1\tplainText")});
  const QString memo = TProgramRun::Value(log, QStringLiteral("Memo1.plainText"));
  // exiftool's own reading of the thumbnail and the resolution.
  const QByteArray thumb = RunTool(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), CameraPhoto}).Out;
  QImage small;
  ASSERT_TRUE(small.loadFromData(thumb, "JPG"));
  const QStringList dpi = QString::fromUtf8(RunTool(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-n"),
                                                                                QStringLiteral("-XResolution"),
                                                                                QStringLiteral("-YResolution"), CameraPhoto})
                                                .Out)
                              .split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(dpi.size(), 2);
  EXPECT_TRUE(memo.contains(QStringLiteral("\\nPixel X Dimension (EXIF): %1\\nPixel Y Dimension (EXIF): %2\\n")
                                .arg(small.width())
                                .arg(small.height())))
      << memo.toStdString();
  EXPECT_TRUE(memo.contains(QStringLiteral("\\nDPI X: %1\\nDPI Y: %2\\nDPI: %1").arg(dpi[0].toDouble()).arg(dpi[1].toDouble())))
      << memo.toStdString();
  EXPECT_TRUE(memo.contains(QStringLiteral("\\nMegapixels: "))) << memo.toStdString();
}

}  // namespace
