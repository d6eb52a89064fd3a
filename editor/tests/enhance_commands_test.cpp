// Color Adjust... and Effects... through the built Editor: the previews
// dialog opens on the photo, a moved control and OK change the pixels, Undo
// brings them back; outside tools judge the files saved on the way.
#include "editor/document_caption.h"
#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);
const QString Sample = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/bug725582-testrotate.jpg");

// What ImageMagick's identify prints for Format, empty when it is missing.
QString Identify(const QString& Format, const QString& File) {
  if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty()) return {};
  QProcess p;
  p.start(QStringLiteral("identify"), {QStringLiteral("-format"), Format, File});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class EnhanceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    fRun = std::make_unique<TProgramRun>(fHome.path());
    QDir().mkpath(fRun->SettingsFolder());
  }
  QString Photo() {
    if (!QFile::exists(Sample)) return {};
    const QString to = fHome.filePath(QStringLiteral("photo.jpg"));
    QFile::copy(Sample, to);
    return to;
  }
  QString Path(const char* Name) const { return fHome.filePath(QString::fromLatin1(Name)); }
  static QStringList SaveAs(const QString& File) {
    return {QStringLiteral("files\t") + File, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300")};
  }
  QTemporaryDir fHome;
  std::unique_ptr<TProgramRun> fRun;
};

TEST_F(EnhanceCommands, ColorAdjustBrightensThePhotoAndUndoTakesItBack) {
  const QString photo = Photo();
  if (photo.isEmpty()) GTEST_SKIP() << "the sample images of gdk-pixbuf-tests are not installed";
  const QString before = Path("before.png"), after = Path("after.png"), undone = Path("undone.png");
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1")};
  script << SaveAs(before)
         << QStringList{QStringLiteral("click\tColorAdjust1"), QStringLiteral("until\tPreviewsForm\tvisible\ttrue"),
                        QStringLiteral("print\tPagesList\tcount"), QStringLiteral("print\tCapture1\tenabled"),
                        QStringLiteral("key\tContrast_Brightness\tPgUp"), QStringLiteral("key\tContrast_Brightness\tPgUp"),
                        QStringLiteral("print\tContrast_Brightness_Value\tvalue"), QStringLiteral("click\tOkButton"),
                        QStringLiteral("wait\t500"), QStringLiteral("print\tUndo1\ttext")}
         << SaveAs(after) << QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t300")} << SaveAs(undone)
         << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {photo}, script);
  const std::string text = log.join(u'\n').toStdString();
  // The colour pages of the library: contrast, HSV, HSL, RGB, equalisation,
  // gamma, sharpening and automatic enhancement.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PagesList.count")), QStringLiteral("8")) << text;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Capture1.enabled")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Contrast_Brightness_Value.value")), QStringLiteral("20"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Contrast/Brightness"));
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << text;

  const QString mean = Identify(QStringLiteral("%[fx:mean]"), before);
  if (mean.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_GT(Identify(QStringLiteral("%[fx:mean]"), after).toDouble(), mean.toDouble() + 0.02);
  // Undo gives back every pixel: the pixel signatures are the same.
  EXPECT_EQ(Identify(QStringLiteral("%#"), undone), Identify(QStringLiteral("%#"), before));
  EXPECT_NE(Identify(QStringLiteral("%#"), after), Identify(QStringLiteral("%#"), before));
}

TEST_F(EnhanceCommands, EffectsResizesThePhotoAndCancelLeavesIt) {
  const QString photo = Photo();
  if (photo.isEmpty()) GTEST_SKIP() << "the sample images of gdk-pixbuf-tests are not installed";
  const QString half = Path("half.png");
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"),
                     QStringLiteral("click\tEffects1"),
                     QStringLiteral("until\tPreviewsForm\tvisible\ttrue"),
                     QStringLiteral("click\tCancelButton"),
                     QStringLiteral("wait\t300"),
                     QStringLiteral("print\tUndo1\tenabled"),
                     QStringLiteral("click\tEffects1"),
                     QStringLiteral("until\tPreviewsForm\tvisible\ttrue"),
                     QStringLiteral("print\tPagesList\tcount"),
                     QStringLiteral("pick\tPagesList\t5"),
                     QStringLiteral("print\tPagesList\tcurrentRow"),
                     QStringLiteral("click\tOkButton"),
                     QStringLiteral("wait\t500"),
                     QStringLiteral("print\tMainForm\tDocuments"),
                     QStringLiteral("print\tUndo1\ttext")};
  script << SaveAs(half) << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {photo}, script);
  const std::string text = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false")) << text;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PagesList.count")), QStringLiteral("9"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PagesList.currentRow")), QStringLiteral("5"));
  // The resize page's default: half the size, kept in the caption.
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")).contains(QStringLiteral(" - (320 x 214) @ ")))
      << text;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Resize"));
  const QString size = Identify(QStringLiteral("%wx%h"), half);
  if (size.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_EQ(size, QStringLiteral("320x214"));
}

}  // namespace
