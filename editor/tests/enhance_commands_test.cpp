// The enhancement commands through the built Editor: Color Adjust... and
// Effects... open the previews dialog on the photo (the Fourier page among
// the colour pages), Curves... its presets
// and curve editor, Auto Image Enhance its three methods; a moved control
// and OK change the pixels, Undo brings them back, Cancel leaves them.
// Outside tools judge the files saved on the way.
#include "editor/document_caption.h"
#include "editor/tests/editor_run_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

// What ImageMagick's identify prints for Format, empty when it is missing.
QString Identify(const QString& Format, const QString& File) {
  if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty()) return {};
  QProcess p;
  p.start(QStringLiteral("identify"), {QStringLiteral("-format"), Format, File});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class EnhanceCommands : public EditorRunTest {
 protected:
  QString Photo() { return EditorRunTest::Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("photo.jpg")); }
  static QStringList SaveAs(const QString& File) {
    return {QStringLiteral("files\t") + File, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300")};
  }
  // Once the photo shows: saved as Before, the steps Edit, saved as After,
  // Undo, saved as Undone, and the Editor closed.
  static QStringList EditAndUndo(const QString& Before, const QStringList& Edit, const QString& After,
                                 const QString& Undone) {
    QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1")};
    script << SaveAs(Before) << Edit << SaveAs(After)
           << QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t300")} << SaveAs(Undone)
           << QStringLiteral("quit");
    return script;
  }
};

TEST_F(EnhanceCommands, ColorAdjustBrightensThePhotoAndUndoTakesItBack) {
  const QString photo = Photo();
  if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString before = Path("before.png"), after = Path("after.png"), undone = Path("undone.png");
  const QStringList script = EditAndUndo(
      before,
      {QStringLiteral("click\tColorAdjust1"), QStringLiteral("until\tPreviewsForm\tvisible\ttrue"),
       QStringLiteral("print\tPagesList\tcount"), QStringLiteral("print\tCapture1\tenabled"),
       QStringLiteral("key\tContrast_Brightness\tPgUp"), QStringLiteral("key\tContrast_Brightness\tPgUp"),
       QStringLiteral("print\tContrast_Brightness_Value\tvalue"), QStringLiteral("click\tPreviewsForm/OkButton"),
       QStringLiteral("wait\t500"), QStringLiteral("print\tUndo1\ttext")},
      after, undone);
  const QStringList log = fRun->Run(Exe, {photo}, script);
  const std::string text = log.join(u'\n').toStdString();
  // The colour pages of the library: contrast, HSV, HSL, RGB, equalisation,
  // the Fourier transform, gamma, sharpening and automatic enhancement.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PagesList.count")), QStringLiteral("9")) << text;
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

TEST_F(EnhanceCommands, TheFourierPageOfColorAdjustTakesTheMeanOutInGreyAndUndoTakesItBack) {
  const QString photo = Photo();
  if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString before = Path("before.png"), after = Path("after.png"), undone = Path("undone.png");
  // The sixth page; one step up from "Off" is the high-pass disk of radius 0.
  const QStringList script = EditAndUndo(
      before,
      {QStringLiteral("click\tColorAdjust1"), QStringLiteral("until\tPreviewsForm\tvisible\ttrue"),
       QStringLiteral("pick\tPagesList\t5"), QStringLiteral("until\tFFT_HiPass\tvisible\ttrue"),
       QStringLiteral("key\tFFT_HiPass\tUp"), QStringLiteral("print\tFFT_HiPass\tvalue"),
       QStringLiteral("click\tPreviewsForm/OkButton"), QStringLiteral("wait\t500"), QStringLiteral("print\tUndo1\ttext")},
      after, undone);
  const QStringList log = fRun->Run(Exe, {photo}, script);
  const std::string text = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FFT_HiPass.value")), QStringLiteral("0")) << text;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo FFT")) << text;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << text;

  const QString spread = Identify(QStringLiteral("%[fx:abs(mean.r-mean.g)+abs(mean.g-mean.b)]"), before);
  if (spread.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  // The grey transform gives a grey picture back, and a changed one.
  EXPECT_GT(spread.toDouble(), 0.01);
  EXPECT_LT(Identify(QStringLiteral("%[fx:abs(mean.r-mean.g)+abs(mean.g-mean.b)]"), after).toDouble(), 1e-6);
  EXPECT_EQ(Identify(QStringLiteral("%wx%h"), after), Identify(QStringLiteral("%wx%h"), before));
  EXPECT_NE(Identify(QStringLiteral("%#"), after), Identify(QStringLiteral("%#"), before));
  EXPECT_EQ(Identify(QStringLiteral("%#"), undone), Identify(QStringLiteral("%#"), before));
}

TEST_F(EnhanceCommands, EffectsResizesThePhotoAndCancelLeavesIt) {
  const QString photo = Photo();
  if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString half = Path("half.png");
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"),
                     QStringLiteral("click\tEffects1"),
                     QStringLiteral("until\tPreviewsForm\tvisible\ttrue"),
                     QStringLiteral("click\tPreviewsForm/CancelButton"),
                     QStringLiteral("wait\t300"),
                     QStringLiteral("print\tUndo1\tenabled"),
                     QStringLiteral("click\tEffects1"),
                     QStringLiteral("until\tPreviewsForm\tvisible\ttrue"),
                     QStringLiteral("print\tPagesList\tcount"),
                     QStringLiteral("pick\tPagesList\t5"),
                     QStringLiteral("print\tPagesList\tcurrentRow"),
                     QStringLiteral("click\tPreviewsForm/OkButton"),
                     QStringLiteral("wait\t500"),
                     QStringLiteral("print\tMainForm\tDocuments"),
                     QStringLiteral("print\tUndo1\ttext")};
  script << SaveAs(half) << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {photo}, script);
  const std::string text = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false")) << text;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PagesList.count")), QStringLiteral("9"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PagesList.currentRow")), QStringLiteral("5"));
  // The resize page's default: half the size of the photo as it opened,
  // upright, kept in the caption.
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")).contains(QStringLiteral(" - (214 x 320) @ ")))
      << text;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Resize"));
  const QString size = Identify(QStringLiteral("%wx%h"), half);
  if (size.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_EQ(size, QStringLiteral("214x320"));
}

// Curve presets live beside the program; the Editor's tests never run side
// by side, so the folder is theirs while this test lasts.
class CurvesCommand : public EnhanceCommands {
 protected:
  void SetUp() override {
    EnhanceCommands::SetUp();
    fPresets = QFileInfo(Exe).absolutePath() + QStringLiteral("/Curves");
    ASSERT_FALSE(QDir(fPresets).exists()) << "presets left from another run in " << fPresets.toStdString();
    ASSERT_TRUE(QDir().mkpath(fPresets));
  }
  void TearDown() override { QDir(fPresets).removeRecursively(); }
  void Preset(const char* Name, const QByteArray& Bytes) {
    QFile f(fPresets + u'/' + QString::fromLatin1(Name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
  }
  QString fPresets;
};

TEST_F(CurvesCommand, PresetsAreListedAndReadAndOkBrightensThePhotoInOneUndoStep) {
  const QString photo = Photo();
  if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  // Version 1, one curve for all colours: 0 -> 60, 128 -> 190, 255 -> 255.
  Preset("Lift.acv", QByteArray::fromHex("0001 0001 0003 003c 0000 00be 0080 00ff 00ff"));
  Preset("darker.ACV", QByteArray::fromHex("0001 0001 0002 0000 0000 0080 00ff"));
  Preset("broken.acv", QByteArray("not a curve"));
  Preset("notes.txt", QByteArray("text"));
  const QString before = Path("before.png"), after = Path("after.png"), undone = Path("undone.png");
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1")};
  script << SaveAs(before)
         << QStringList{QStringLiteral("click\tCurves1"), QStringLiteral("until\tFormCurves\tvisible\ttrue"),
                        QStringLiteral("print\tPresetComboBox\titems"), QStringLiteral("print\tChannelComboBox\titems"),
                        QStringLiteral("choose\tPresetComboBox\tbroken"), QStringLiteral("wait\t200"),
                        QStringLiteral("choose\tPresetComboBox\tLift"), QStringLiteral("wait\t200"),
                        QStringLiteral("click\tFormCurves/OkButton"), QStringLiteral("wait\t500"),
                        QStringLiteral("print\tUndo1\ttext")}
         << SaveAs(after) << QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t300")} << SaveAs(undone)
         << QStringList{QStringLiteral("click\tCurves1"), QStringLiteral("until\tFormCurves\tvisible\ttrue"),
                        QStringLiteral("click\tFormCurves/CancelButton"), QStringLiteral("wait\t300"),
                        QStringLiteral("print\tUndo1\tenabled")}
         << QStringLiteral("answer\tNo") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {photo}, script);
  const std::string text = log.join(u'\n').toStdString();
  // Sorted without regard to case, shown without the extension.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PresetComboBox.items")), QStringLiteral("broken|darker|Lift")) << text;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ChannelComboBox.items")), QStringLiteral("RGB|Red|Green|Blue"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")), QStringList{QStringLiteral("&Undo Curves")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false"))
      << "a cancelled Curves dialog changed the document";
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_GE(messages.size(), 1) << text;
  EXPECT_EQ(messages[0], QStringLiteral("The curves preset ") + fPresets + QStringLiteral("/broken.acv could not be read: Not a curves file"));

  const QString mean = Identify(QStringLiteral("%[fx:mean]"), before);
  if (mean.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_GT(Identify(QStringLiteral("%[fx:mean]"), after).toDouble(), mean.toDouble() + 0.05);
  // The darkest pixel is lifted to 60 of 255 at least.
  EXPECT_GE(Identify(QStringLiteral("%[fx:minima]"), after).toDouble(), 59.0 / 255);
  EXPECT_EQ(Identify(QStringLiteral("%#"), undone), Identify(QStringLiteral("%#"), before));
}

TEST_F(EnhanceCommands, AutoImageEnhanceTakesOnlyDigitsAndAppliesThePageShown) {
  const QString photo = Photo();
  if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString before = Path("before.png"), after = Path("after.png");
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1")};
  script << SaveAs(before)
         << QStringList{QStringLiteral("click\tAutoVazuzAdhance1"),
                        QStringLiteral("until\tAutoVazuzAdhanceForm\tvisible\ttrue"),
                        QStringLiteral("click\tAutoVazuzAdhanceForm/CancelButton"),
                        QStringLiteral("wait\t300"),
                        QStringLiteral("print\tUndo1\tenabled"),
                        QStringLiteral("click\tAutoVazuzAdhance1"),
                        QStringLiteral("until\tAutoVazuzAdhanceForm\tvisible\ttrue"),
                        QStringLiteral("key\tAutoVazuzAdhanceForm/PageControl1/qt_tabwidget_tabbar\tRight"),
                        QStringLiteral("key\tAutoVazuzAdhanceForm/PageControl1/qt_tabwidget_tabbar\tRight"),
                        QStringLiteral("print\tAutoVazuzAdhanceForm/PageControl1\tcurrentIndex"),
                        QStringLiteral("type\tSaturationEdit\tx-5"),
                        QStringLiteral("print\tSaturationEdit\ttext"),
                        QStringLiteral("click\tPreview3Button"),
                        QStringLiteral("click\tPreview3Button"),
                        QStringLiteral("print\tAutoVazuzAdhanceForm/PageControl1\tcurrentIndex"),
                        QStringLiteral("click\tAutoVazuzAdhanceForm/OkButton"),
                        QStringLiteral("wait\t800"),
                        QStringLiteral("print\tUndo1\ttext")}
         << SaveAs(after) << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {photo}, script);
  const std::string text = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false")) << text;
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("AutoVazuzAdhanceForm/PageControl1.currentIndex")), QStringList({"2", "2"}));
  // The letter is swallowed; the minus sign and the digit are typed.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SaturationEdit.text")), QStringLiteral("80-5"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Auto Image Enhance 3")) << text;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << text;
  const QString signature = Identify(QStringLiteral("%#"), before);
  if (signature.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_NE(Identify(QStringLiteral("%#"), after), signature);
}

TEST_F(EnhanceCommands, MatchColorNeedsTwoImagesAndAFlatReferenceGivesItsColourEverywhere) {
  const QString photo = Photo();
  if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString flat = Path("flat.png");
  QImage colour(40, 30, QImage::Format_RGB888);
  colour.fill(QColor(200, 100, 50));
  ASSERT_TRUE(colour.save(flat));
  const QString matched = Path("matched.png"), undone = Path("undone.png");
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tMatchColor1"),
                     QStringLiteral("wait\t300"), QStringLiteral("files\t") + photo,
                     QStringLiteral("click\tFileOpenItem"), QStringLiteral("until\tFormTabsBar\tcount\t2"),
                     QStringLiteral("click\tMatchColor1"), QStringLiteral("until\tMatchColorForm\tvisible\ttrue"),
                     QStringLiteral("print\tTargetEdit\ttext"), QStringLiteral("print\tSourceComboBox\titems"),
                     QStringLiteral("choose\tSourceComboBox\tflat.png"), QStringLiteral("click\tMatchColorForm/OkButton"),
                     QStringLiteral("wait\t500"), QStringLiteral("print\tUndo1\ttext")};
  script << SaveAs(matched) << QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t300")} << SaveAs(undone)
         << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {flat}, script);
  const std::string text = log.join(u'\n').toStdString();
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_GE(messages.size(), 1) << text;
  EXPECT_EQ(messages[0], QStringLiteral("Match Color needs two or more images."));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("TargetEdit.text")), QStringLiteral("photo.jpg")) << text;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SourceComboBox.items")), QStringLiteral("flat.png|photo.jpg"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Match Color"));

  const QString spread = Identify(QStringLiteral("%[fx:standard_deviation]"), matched);
  if (spread.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  // A reference without spread gives its mean to every pixel.
  EXPECT_EQ(spread, QStringLiteral("0"));
  EXPECT_EQ(Identify(QStringLiteral("%[pixel:p{0,0}]"), matched), QStringLiteral("srgb(200,100,50)"));
  EXPECT_EQ(Identify(QStringLiteral("%wx%h"), matched), QStringLiteral("428x640"));
  EXPECT_GT(Identify(QStringLiteral("%[fx:standard_deviation]"), undone).toDouble(), 0.05);
}

}  // namespace
