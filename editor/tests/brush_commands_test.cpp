// The left tool bar's brushes, clone tool and transparency picker of the
// built Editor, used with the mouse on a document's view: the brush menus
// and the brush properties, a stroke saved as PNG changes a band along the
// dragged path and Undo gives the source back, and the picker's read-out.
#include "editor/tests/editor_run_fixture.h"
#include "testsupport/outside_tools.h"
#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

namespace {

using namespace outside_tools;

const QString Exe = QStringLiteral(EDITOR_EXE);

QStringList Steps(std::initializer_list<const char*> Lines) {
  QStringList steps;
  for (const char* l : Lines) steps << QString::fromUtf8(l);
  return steps;
}

class EditorBrushes : public EditorRunTest {
 protected:
  // Colours that change in every direction, so that every brush has
  // something to work on.
  QString Texture(const QString& Name) {
    QImage img(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        img.setPixel(x, y, qRgb(int(128 + 100 * std::sin(x / 5.0)), int(128 + 100 * std::cos(y / 7.0)), (x * 3 + y) % 200));
    const QString p = Path(Name);
    EXPECT_TRUE(img.save(p, "PNG"));
    return p;
  }
  QString Flat(const QString& Name, QRgb Colour) {
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Colour);
    const QString p = Path(Name);
    EXPECT_TRUE(img.save(p, "PNG"));
    return p;
  }
  QStringList Save(const QString& Name) const {
    return {QStringLiteral("files\t") + Path(Name), QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300")};
  }
};

}  // namespace

TEST_F(EditorBrushes, MenusChooseTheModeAndPropertiesAreOfferedWhileABrushPaintsAlone) {
  const QStringList log = fRun->Run(
      Exe, {Texture(QStringLiteral("a.png"))},
      Steps({"until\tFormTabsBar\tcount\t1",
             // The rectangle tool is down at the start: no brush properties.
             "print\tBrushPropertiesButton\tenabled", "print\tBlurTool\tchecked", "print\tSharpenTool\tchecked",
             "print\tSmudgeTool\tchecked",
             "click\tBlurButton", "print\tSelectionCommands\tActiveTool", "print\tBrushCommands\tActiveRetouchMode",
             "print\tBrushPropertiesButton\tenabled",
             // An item names its button and sets the mode of the brush that is down.
             "click\tMotionBlurTool", "print\tBlurButton\ttext", "print\tBlurTool\tchecked",
             "print\tBrushCommands\tActiveRetouchMode",
             "click\tSharpenButton", "print\tBrushCommands\tActiveRetouchMode",
             "click\tBrightnessTool", "print\tBrushCommands\tActiveRetouchMode",
             // Another brush's item waits for its button.
             "click\tSmoothTool", "print\tBrushCommands\tActiveRetouchMode", "print\tBlurButton\ttext",
             "click\tBlurButton", "print\tBrushCommands\tActiveRetouchMode",
             // A smudge mode takes the mouse whichever tool is down.
             "click\tMakeaRectangularSelectionButton", "print\tBrushPropertiesButton\tenabled",
             "click\tWaveTool", "print\tSelectionCommands\tActiveTool", "print\tBrushCommands\tActiveRetouchMode",
             "print\tBrushPropertiesButton\tenabled",
             "click\tCloneButton", "print\tSelectionCommands\tActiveTool", "print\tBrushPropertiesButton\tenabled",
             // The properties dialog: Cancel keeps the brush, OK takes the values.
             "click\tBrushPropertiesButton", "wait\t300", "key\tBrushPropertiesDialog/SizeEdit\tCtrl+A",
             "type\tBrushPropertiesDialog/SizeEdit\t77", "click\tBrushPropertiesDialog/CancelButton", "wait\t200",
             "print\tBrushCommands\tActiveBrush",
             "click\tBrushPropertiesButton", "wait\t300", "key\tBrushPropertiesDialog/SizeEdit\tCtrl+A",
             "type\tBrushPropertiesDialog/SizeEdit\t12", "key\tBrushPropertiesDialog/StrengthEdit\tCtrl+A",
             "type\tBrushPropertiesDialog/StrengthEdit\t90", "click\tBrushPropertiesDialog/OkButton", "wait\t200",
             "print\tBrushCommands\tActiveBrush",
             "click\tHandButton", "print\tBrushPropertiesButton\tenabled", "answer\tNo", "quit"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("BrushPropertiesButton.enabled")),
            QStringList({"false", "true", "false", "true", "true", "false"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("BlurTool.checked")), QStringList({"true", "false"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SharpenTool.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SmudgeTool.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("SelectionCommands.ActiveTool")),
            QStringList({"Retouch", "Retouch", "Clone"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("BrushCommands.ActiveRetouchMode")),
            QStringList({"Blur", "Motion Blur", "Sharpen", "Brightness", "Brightness", "Smooth", "Wave"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("BlurButton.text")), QStringList({"Motion Blur", "Smooth"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("BrushCommands.ActiveBrush")), QStringList({"30,50,50", "12,90,50"}))
      << Text(log);
  EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("not available yet"))) << Text(log);
}

TEST_F(EditorBrushes, AStrokeChangesABandAlongThePathAndUndoGivesTheSourceBack) {
  const QString a = Texture(QStringLiteral("a.png"));
  QStringList script = Steps({"until\tFormTabsBar\tcount\t1", "click\tSharpenButton", "click\tBrightnessTool",
                              "drag\tVazuzAdView1\t30%,50% 40%,50% 50%,50% 60%,50% 70%,50%", "wait\t100",
                              "print\tUndo1\ttext"});
  script << Save(QStringLiteral("stroke.png"));
  script << QStringLiteral("click\tUndo1") << QStringLiteral("wait\t200") << QStringLiteral("print\tUndo1\ttext");
  script << Save(QStringLiteral("undone.png"));
  // The clone tool paints nothing until a source is Ctrl+clicked.
  script << Steps({"click\tCloneButton", "drag\tVazuzAdView1\t30%,50% 70%,50%", "wait\t100", "print\tUndo1\ttext",
                   "drag\tVazuzAdView1\t20%,20%\tCtrl", "drag\tVazuzAdView1\t30%,60% 50%,60%", "wait\t100",
                   "print\tUndo1\ttext", "answer\tNo", "quit"});
  const QStringList log = fRun->Run(Exe, {a}, script);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")),
            QStringList({"&Undo Retouch", "&Undo", "&Undo", "&Undo Clone"}))
      << Text(log);

  const QImage source = QImage(a).convertToFormat(QImage::Format_RGB32);
  const QImage stroke = QImage(Path(QStringLiteral("stroke.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(stroke.size(), source.size()) << Text(log);
  // The brightened pixels lie in one horizontal band across the middle.
  int left = source.width(), right = -1, top = source.height(), bottom = -1;
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      if (stroke.pixel(x, y) != source.pixel(x, y)) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        EXPECT_GE(qRed(stroke.pixel(x, y)), qRed(source.pixel(x, y))) << x << "," << y << " got darker";
      }
  ASSERT_GE(right, 0) << "the stroke changed nothing";
  EXPECT_GT(right - left, 3 * (bottom - top)) << left << "," << top << " - " << right << "," << bottom;
  EXPECT_LE(top, source.height() / 2);
  EXPECT_GE(bottom, source.height() / 2);

  // Undo gives back every pixel, as ImageMagick counts them when it is there.
  const QString undone = Path(QStringLiteral("undone.png"));
  EXPECT_TRUE(QImage(undone).convertToFormat(QImage::Format_RGB32) == source);
  if (ToolAvailable(QStringLiteral("compare"))) {
    const TToolResult r = RunInstalledTool(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), a,
                                                                    undone, QStringLiteral("null:")});
    EXPECT_EQ(QString::fromUtf8(r.Err).trimmed(), QStringLiteral("0")) << r.Err.toStdString();
  } else {
    GTEST_LOG_(INFO) << "ImageMagick's compare is not installed: the undone image is checked by Qt alone";
  }
}

TEST_F(EditorBrushes, ThePickerReadsTheColourUnderTheMouseAndTheLeftButtonMakesItTransparent) {
  const QStringList log = fRun->Run(
      Exe, {Flat(QStringLiteral("flat.png"), qRgb(10, 200, 30))},
      Steps({"until\tFormTabsBar\tcount\t1", "click\tPickTransparencyColorButton", "until\tPickDialog\tvisible\ttrue",
             "print\tPickDialog/ValueLabel\ttext", "print\tSelectionCommands\tActiveTool",
             "hover\tVazuzAdView1\t50%,50%", "print\tPickDialog/ValueLabel\ttext", "print\tUndo1\ttext",
             "drag\tVazuzAdView1\t50%,50% 55%,50% 60%,50%", "wait\t200", "print\tUndo1\ttext",
             "click\tPickDialog/CloseButton", "wait\t200", "print\tPickDialog\tvisible",
             "print\tSelectionCommands\tActiveTool", "click\tUndo1", "wait\t200", "print\tUndo1\ttext", "answer\tNo",
             "quit"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("PickDialog/ValueLabel.text")), QStringList({"", "10, 200, 30"}))
      << Text(log);
  // One step for the one colour the button passed over.
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")),
            QStringList({"&Undo", "&Undo Pick transparency color", "&Undo"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PickDialog.visible")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("SelectionCommands.ActiveTool")),
            QStringList({"Scroll", "Rectangle"}));
}
