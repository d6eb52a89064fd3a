// The built Editor's pages panel copying and pasting pages through the
// clipboard, on a two-page TIFF that ImageMagick makes and reads back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "editor/tests/editor_run_fixture.h"
#include "testsupport/program_run.h"

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

class EditorPages : public EditorRunTest {
 protected:
  // The red, green and blue of pixel (X, Y) of page Page of a file.
  static QString Pixel(const QString& File, int Page, int X, int Y) {
    const QString p = QStringLiteral("p{%1,%2}").arg(X).arg(Y);
    return TProgramRun::ToolOutput(
        QStringLiteral("convert"),
        {File + QStringLiteral("[%1]").arg(Page), QStringLiteral("-format"),
         QStringLiteral("%[fx:int(255*%1.r+0.5)],%[fx:int(255*%1.g+0.5)],%[fx:int(255*%1.b+0.5)]").arg(p),
         QStringLiteral("info:")});
  }
};

const QString Pages = QStringLiteral("print\tMDIChild\tPages");

}  // namespace

// Paste Page with nothing on the clipboard does nothing and says nothing;
// Copy Page puts the shown page there, and Paste Page puts it over the
// selected page, which the saved file keeps.
TEST_F(EditorPages, CopyPageAndPastePageCarryAPageOverAnother) {
  const QString tif = fHome.filePath(QStringLiteral("pages.tif"));
  TProgramRun::ToolOutput(
      QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("xc:red"),
                                  QStringLiteral("-size"), QStringLiteral("24x20"), QStringLiteral("xc:blue"),
                                  QStringLiteral("-compress"), QStringLiteral("none"), tif});
  if (!QFile::exists(tif)) GTEST_SKIP() << "convert (imagemagick) is not installed";
  const QString saved = fHome.filePath(QStringLiteral("saved.tif"));
  const QStringList log = fRun->Run(
      Exe, {tif},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("wait\t300"), Pages,
       QStringLiteral("click\tPastePageButton"), QStringLiteral("wait\t200"), Pages, QStringLiteral("print\tUndo1\tenabled"),
       QStringLiteral("click\tCopyPageButton"), QStringLiteral("wait\t200"),
       QStringLiteral("click\tNextFrameButton"), QStringLiteral("wait\t200"), QStringLiteral("click\tPastePageButton"),
       QStringLiteral("wait\t300"), Pages, QStringLiteral("files\t") + saved, QStringLiteral("click\tFileSaveAsItem"),
       QStringLiteral("wait\t400"), QStringLiteral("quit")});
  const QStringList pages = TProgramRun::Values(log, QStringLiteral("MDIChild.Pages"));
  ASSERT_EQ(pages.size(), 3) << Text(log);
  EXPECT_EQ(pages[0], QStringLiteral("Image 0 40 x 30|Image 1 24 x 20")) << Text(log);
  EXPECT_EQ(pages[1], pages[0]) << "Paste Page with an empty clipboard changed the pages";
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false"));
  EXPECT_EQ(pages[2], QStringLiteral("Image 0 40 x 30|Image 1 40 x 30")) << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  ASSERT_TRUE(QFile::exists(saved)) << Text(log);
  const QString frames =
      TProgramRun::ToolOutput(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h\n"), saved});
  EXPECT_EQ(frames, QStringLiteral("40x30\n40x30"));
  for (int page : {0, 1})
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{20, 15}}) {
      SCOPED_TRACE(QStringLiteral("page %1 at %2,%3").arg(page).arg(x).arg(y).toStdString());
      EXPECT_EQ(Pixel(saved, page, x, y), QStringLiteral("255,0,0"));
    }
}
