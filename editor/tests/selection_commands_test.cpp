// The Select menu of the built Editor, used through its windows, and the
// reading of the numbers its questions and its custom area take.
#include "editor/selection_commands.h"
#include "editor/tests/editor_run_fixture.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/storage/app_storage.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

QStringList Steps(std::initializer_list<const char*> Lines) {
  QStringList steps;
  for (const char* l : Lines) steps << QString::fromUtf8(l);
  return steps;
}

TEST(SelectionNumbers, DecimalsReadWithEitherMarkWhateverTheProgramWideSeparator) {
  const QChar before = FormatSettings.DecimalSeparator;
  for (const QChar programWide : {QChar(u'.'), QChar(u',')}) {
    FormatSettings.DecimalSeparator = programWide;
    const struct {
      const char* Text;
      bool Ok;
      double Value;
    } cases[] = {{"1,33", true, 1.33}, {"1.33", true, 1.33}, {" 2 ", true, 2.0}, {"0,5", true, 0.5},
                 {"abc", false, 0},    {"", false, 0},       {"1,2,3", false, 0}, {"1e999", false, 0}};
    for (const auto& c : cases) {
      double v = -7;
      EXPECT_EQ(ReadDecimal(QString::fromLatin1(c.Text), v), c.Ok) << c.Text;
      if (c.Ok) {
        EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
      } else {
        EXPECT_EQ(v, -7) << c.Text << ": a refused text changed the value";
      }
    }
    EXPECT_EQ(FormatSettings.DecimalSeparator, programWide) << "reading changed the program-wide separator";
  }
  FormatSettings.DecimalSeparator = before;
}

TEST(SelectionNumbers, CustomAreaSizesByUnitAndResolution) {
  const struct {
    const char *W, *H;
    int32_t Unit;
    double Dpi;
    bool Ok;
    int32_t PW, PH;
  } cases[] = {
      {"100", "50", 0, 300, true, 100, 50},     // pixels as they stand, whatever the DPI
      {"1.5", "50", 0, 300, false, 0, 0},       // a pixel size is a whole number
      {"2", "0,5", 1, 300, true, 600, 150},     // inches times the DPI
      {"2.54", "5,08", 2, 300, true, 300, 600}, // centimetres through inches
      {"1", "1", 2, 72, true, 28, 28},          // 28.35 rounds down
      {"x", "1", 1, 300, false, 0, 0},
      {"99999999999", "1", 1, 300, false, 0, 0},  // past any bitmap
  };
  for (const auto& c : cases) {
    int32_t w = -1, h = -1;
    const bool ok = CustomAreaSize(QString::fromLatin1(c.W), QString::fromLatin1(c.H), c.Unit, c.Dpi, w, h);
    EXPECT_EQ(ok, c.Ok) << c.W << " x " << c.H;
    if (ok) {
      EXPECT_EQ(w, c.PW) << c.W;
      EXPECT_EQ(h, c.PH) << c.H;
    }
  }
}

class EditorSelection : public EditorRunTest {
 protected:
  QStringList Run(const QStringList& Script, const QString& Tag = QStringLiteral("run")) {
    return fRun->Run(Exe, {}, Script, Tag);
  }
};

TEST_F(EditorSelection, AllInvertDeselectCustomAreaAndTheSavedSelection) {
  const QStringList log = Run(Steps({
      "click\tFileNewItem", "until\tFormTabsBar\tcount\t1",
      "click\tAll1", "print\tSelectionCommands\tActiveSelection",
      "click\tInvert1", "print\tSelectionCommands\tActiveSelection",
      "click\tInvert1", "print\tSelectionCommands\tActiveSelection",
      "click\tSaveSelection1",
      "click\tDeselect1", "print\tSelectionCommands\tActiveSelection",
      // A preset size from the corner.
      "click\tCustomSelection1", "wait\t200", "click\tCustomSelectedAreaForm1/PredefinedSize0",
      "click\tCustomSelectedAreaForm1/OkButton", "wait\t100", "print\tSelectionCommands\tActiveSelection",
      // Position and size in pixels: the area starts at the position.
      "click\tCustomSelection1", "wait\t200", "click\tCustomSelectedAreaForm1/PixelsRadioButton",
      "type\tCustomSelectedAreaForm1/XPosEdit\t10", "type\tCustomSelectedAreaForm1/YPosEdit\t20",
      "type\tCustomSelectedAreaForm1/WidthEdit\t100", "type\tCustomSelectedAreaForm1/HeightEdit\t50",
      "click\tCustomSelectedAreaForm1/OkButton", "wait\t100", "print\tSelectionCommands\tActiveSelection",
      // Cancelled: nothing changes (the chosen preset emptied the fields).
      "click\tCustomSelection1", "wait\t200", "click\tCustomSelectedAreaForm1/PredefinedSize9",
      "click\tCustomSelectedAreaForm1/CancelButton", "wait\t100", "print\tSelectionCommands\tActiveSelection",
      // Centimetres at the print resolution of 300 DPI.
      "click\tCustomSelection1", "wait\t200", "click\tCustomSelectedAreaForm1/CentimetersRadioButton",
      // "Print DPI" is the dialog's choice.
      "key\tCustomSelectedAreaForm1/WidthEdit\tCtrl+A", "type\tCustomSelectedAreaForm1/WidthEdit\t2,54",
      "key\tCustomSelectedAreaForm1/HeightEdit\tCtrl+A", "type\tCustomSelectedAreaForm1/HeightEdit\t1",
      "type\tCustomSelectedAreaForm1/XPosEdit\t10", "type\tCustomSelectedAreaForm1/YPosEdit\t20",
      "click\tCustomSelectedAreaForm1/OkButton", "wait\t100", "print\tSelectionCommands\tActiveSelection",
      // The saved selection comes back, and again after that.
      "click\tRestoreSelection1", "print\tSelectionCommands\tActiveSelection",
      "click\tDeselect1", "click\tRestoreSelection1", "print\tSelectionCommands\tActiveSelection",
      "answer\tNo", "quit"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("SelectionCommands.ActiveSelection")),
            QStringList({"0,0-800,600", "none", "0,0-800,600", "none", "0,0-640,480", "10,20-110,70", "10,20-110,70",
                         "10,20-310,138", "0,0-800,600", "0,0-800,600"}))
      << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
}

TEST_F(EditorSelection, RatioItemsLockTheRatioByOrientationAndCustomAnswers) {
  const QStringList log = Run(Steps({
      "click\tFileNewItem", "until\tFormTabsBar\tcount\t1",
      "click\tPortraitSelectionAspectRatio1", "click\tN1781691", "print\tSelectionCommands\tLockAspectRatio",
      "click\tLandscapeSelectionAspectRatio1", "click\tN15321", "print\tSelectionCommands\tLockAspectRatio",
      "click\tPortraitSelectionAspectRatio1", "print\tSelectionCommands\tLockAspectRatio",
      "print\tFreeSelectionAspectRatio1\tchecked",
      "click\tSelectionRatioFromImage1", "print\tSelectionCommands\tLockAspectRatio",
      "click\tLandscapeSelectionAspectRatio1", "click\tSelectionRatioFromImage1",
      "print\tSelectionCommands\tLockAspectRatio",
      "input\t1,5", "click\tCustomSelectionAspectRatio1", "print\tSelectionCommands\tLockAspectRatio",
      // Not a number: nothing changes, "Custom" stays the checked item.
      "input\tabc", "click\tCustomSelectionAspectRatio1", "print\tSelectionCommands\tLockAspectRatio",
      "print\tCustomSelectionAspectRatio1\tchecked",
      "click\tSelectionRatioFromImage1", "print\tCustomSelectionAspectRatio1\tchecked",
      "print\tSelectionRatioFromImage1\tchecked",
      "input\t0.75", "click\tCustomSelectionAspectRatio1", "print\tSelectionCommands\tLockAspectRatio",
      // A refused answer after another item leaves that item checked.
      "click\tN10111", "input\t<cancel>", "click\tCustomSelectionAspectRatio1", "print\tN10111\tchecked",
      "print\tCustomSelectionAspectRatio1\tchecked",
      "input\t", "click\tSetMagicWandTolerance1", "print\tSelectionCommands\tMagicWandTolerance",
      "input\tmany", "click\tSetMagicWandTolerance1", "print\tSelectionCommands\tMagicWandTolerance",
      "input\t40", "click\tSetMagicWandTolerance1", "print\tSelectionCommands\tMagicWandTolerance",
      "input\t<cancel>", "click\tSetMagicWandTolerance1", "print\tSelectionCommands\tMagicWandTolerance",
      "print\tCapture1\tenabled", "answer\tNo", "quit"}));
  const QStringList ratios = TProgramRun::Values(log, QStringLiteral("SelectionCommands.LockAspectRatio"));
  const std::vector<double> expected = {0.56, 1.5, -1, 0.75, 800.0 / 600.0, 1.5, 1.5, 0.75};
  ASSERT_EQ(ratios.size(), qsizetype(expected.size())) << Text(log);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(ratios[qsizetype(i)].toDouble(), expected[i], 1e-9) << i;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FreeSelectionAspectRatio1.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("CustomSelectionAspectRatio1.checked")),
            QStringList({"true", "false", "false"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SelectionRatioFromImage1.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("N10111.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("SelectionCommands.MagicWandTolerance")),
            QStringList({"15", "0", "40", "15"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Capture1.enabled")), QStringLiteral("true"));
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
}

TEST_F(EditorSelection, ToolButtonsAndMenuItemsChooseWhatTheMouseDoesInEveryDocument) {
  const QStringList log = Run(Steps({
      "click\tFileNewItem", "until\tFormTabsBar\tcount\t1",
      "print\tSelectionCommands\tActiveTool", "print\tMakeaRectangularSelectionButton\tchecked",
      "click\tLasso1", "print\tSelectionCommands\tActiveTool", "print\tLassoSelectionButton\tchecked",
      "click\tHandButton", "print\tSelectionCommands\tActiveTool",
      "print\tMakeaRectangularSelectionButton\tchecked",
      // The tolerance question chooses the magic wand first.
      "input\t20", "click\tSetMagicWandTolerance1", "print\tSelectionCommands\tActiveTool",
      "print\tMagicWandButton\tchecked",
      // A new document gets the chosen tool.
      "click\tFileNewItem", "until\tFormTabsBar\tcount\t2", "print\tSelectionCommands\tActiveTool",
      // Deselect removes the selection and goes back to the rectangle.
      "click\tAll1", "click\tDeselectButton", "print\tSelectionCommands\tActiveSelection",
      "print\tSelectionCommands\tActiveTool", "print\tMakeaRectangularSelectionButton\tchecked",
      "click\tMakeaEllipseSelectionButton", "print\tSelectionCommands\tActiveTool",
      // The custom area works with the rectangle.
      "click\tCustomSelection1", "wait\t200", "click\tCustomSelectedAreaForm1/CancelButton", "wait\t100",
      "print\tSelectionCommands\tActiveTool", "answer\tNo", "answer\tNo", "quit"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("SelectionCommands.ActiveTool")),
            QStringList({"Rectangle", "Lasso", "Scroll", "Magic Wand", "Magic Wand", "Rectangle", "Ellipse", "Rectangle"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("MakeaRectangularSelectionButton.checked")),
            QStringList({"true", "false", "true"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LassoSelectionButton.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MagicWandButton.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SelectionCommands.ActiveSelection")), QStringLiteral("none"));
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
}

TEST_F(EditorSelection, ARememberedRatioIsKeptInEditorIniAndComesBackWithTheNextDocument) {
  const QString ini = fRun->SettingsFolder() + QStringLiteral("/Editor.ini");
  const QString section = QStringLiteral("Editor Options");
  Run(Steps({"click\tRememberSelectionRatio1", "click\tPortraitSelectionAspectRatio1", "input\t1,25",
             "click\tCustomSelectionAspectRatio1", "quit"}),
      QStringLiteral("first"));
  {
    TAppIniFileStorage storage(ini);
    EXPECT_TRUE(storage.ReadBoolean(section, QStringLiteral("RememberSelectionRatio_Checked"), false));
    EXPECT_TRUE(storage.ReadBoolean(section, QStringLiteral("CustomSelectionAspectRatio_Checked"), false));
    EXPECT_TRUE(storage.ReadBoolean(section, QStringLiteral("PortraitSelectionAspectRatio_Checked"), false));
    EXPECT_FALSE(storage.ReadBoolean(section, QStringLiteral("FreeSelectionAspectRatio_Checked"), true));
    // Written with a point whatever the locale, so every start reads it back.
    EXPECT_EQ(storage.ReadString(section, QStringLiteral("CustomSelectionAspectRatio_Value"), {}), QStringLiteral("1.25"));
  }
  const QStringList log = Run(Steps({"click\tFileNewItem", "until\tFormTabsBar\tcount\t1",
                                     "print\tSelectionCommands\tLockAspectRatio",
                                     "print\tCustomSelectionAspectRatio1\tchecked",
                                     // Cleared: the next document starts free.
                                     "click\tRememberSelectionRatio1", "click\tFileNewItem",
                                     "until\tFormTabsBar\tcount\t2", "print\tSelectionCommands\tLockAspectRatio",
                                     "print\tFreeSelectionAspectRatio1\tchecked", "quit"}),
                              QStringLiteral("second"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("SelectionCommands.LockAspectRatio")), QStringList({"1.25", "-1"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CustomSelectionAspectRatio1.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FreeSelectionAspectRatio1.checked")), QStringLiteral("true"));
  TAppIniFileStorage storage(ini);
  EXPECT_FALSE(storage.ReadBoolean(section, QStringLiteral("RememberSelectionRatio_Checked"), true));
}

}  // namespace
