// The document view's context menu of the built Editor: shown on a
// right-click in the view unless the zoom tool is down, its selection,
// zoom, layer and brush items running the main menus' commands, and Create
// Layer and Brush > Properties offered only when they can work.
#include "editor/tests/editor_run_fixture.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

class EditorViewPopup : public EditorRunTest {
 protected:
  void SetUp() override {
    EditorRunTest::SetUp();
    if (HasFatalFailure()) return;
    QImage img(200, 150, QImage::Format_RGB32);
    img.fill(qRgb(40, 120, 200));
    fDocument = Path(QStringLiteral("a.png"));
    ASSERT_TRUE(img.save(fDocument, "PNG"));
  }
  QStringList Run(const QStringList& Lines) {
    QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("wait\t200")};
    script << Lines << QStringLiteral("answer\tNo") << QStringLiteral("quit");
    return fRun->Run(Exe, {fDocument}, script);
  }
  // A right-click in the middle of the view, what it showed, then the menu
  // closed again.
  static QStringList RightClick(std::initializer_list<const char*> Prints) {
    QStringList lines{QStringLiteral("rightclick\tVazuzAdView1\t50%,50%"), QStringLiteral("wait\t200"),
                      QStringLiteral("print\tPopupMenu1\tvisible")};
    for (const char* p : Prints) lines << QString::fromUtf8(p);
    lines << QStringLiteral("close\tPopupMenu1") << QStringLiteral("wait\t100");
    return lines;
  }
  QString fDocument;
};

}  // namespace

TEST_F(EditorViewPopup, SelectionItemsAndCreateLayerFollowTheSelection) {
  QStringList lines;
  lines << RightClick({"print\tCreateLayer2\tenabled"}) << QStringLiteral("click\tSelectAll1")
        << QStringLiteral("print\tSelectionCommands\tActiveSelection")
        << RightClick({"print\tCreateLayer2\tenabled"}) << QStringLiteral("click\tUnselect1")
        << QStringLiteral("print\tSelectionCommands\tActiveSelection")
        << RightClick({"print\tCreateLayer2\tenabled"}) << QStringLiteral("click\tInvertSelection1")
        << QStringLiteral("print\tSelectionCommands\tActiveSelection");
  const QStringList log = Run(lines);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("PopupMenu1.visible")), QStringList({"true", "true", "true"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("CreateLayer2.enabled")), QStringList({"false", "true", "false"}))
      << Text(log);
  const QStringList selections = TProgramRun::Values(log, QStringLiteral("SelectionCommands.ActiveSelection"));
  ASSERT_EQ(selections.size(), 3) << Text(log);
  EXPECT_NE(selections[0], QStringLiteral("none")) << Text(log);
  EXPECT_EQ(selections[1], QStringLiteral("none")) << Text(log);
  // Inverting nothing selects the whole image, as Select All does.
  EXPECT_EQ(selections[2], selections[0]) << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
}

TEST_F(EditorViewPopup, ZoomItemsSetTheStepsOfTheZoomMenu) {
  const QStringList log =
      Run({QStringLiteral("click\tPopupZoomPopup200Item"), QStringLiteral("wait\t200"), QStringLiteral("print\tMDIChild\twindowTitle"),
           QStringLiteral("click\tPopupZoomActualPixels1"), QStringLiteral("wait\t200"),
           QStringLiteral("print\tMDIChild\twindowTitle"), QStringLiteral("click\tPopupZoomPopup25Item"),
           QStringLiteral("wait\t200"), QStringLiteral("print\tMDIChild\twindowTitle"),
           QStringLiteral("print\tPopupZoom1\titems"), QStringLiteral("print\tPopupMenu1\titems"),
           QStringLiteral("print\tPopupLayer1\titems"), QStringLiteral("print\tArrange2\titems"),
           QStringLiteral("print\tArrange1\titems"), QStringLiteral("print\tZoomPopupMenu1\titems")});
  const QStringList titles = TProgramRun::Values(log, QStringLiteral("MDIChild.windowTitle"));
  ASSERT_EQ(titles.size(), 3) << Text(log);
  const char* const zooms[] = {"200%", "100%", "25%"};
  for (size_t i = 0; i < std::size(zooms); ++i) {
    // The caption ends "@ 200 %", the number padded to its column.
    const QString zoom = titles[qsizetype(i)].section(u'@', -1).remove(u' ');
    EXPECT_EQ(zoom, QString::fromLatin1(zooms[i])) << titles[qsizetype(i)].toStdString();
  }
  // The zoom tool button's menu and the view's "Zoom" alike.
  for (const char* zoom : {"ZoomPopupMenu1.items", "PopupZoom1.items"})
    EXPECT_EQ(TProgramRun::Value(log, QString::fromLatin1(zoom)),
              QStringLiteral("Fit on Screen|Actual Pixels|-|Fit|25|33|50|100|200|300|400|600|800|1200|1600"))
        << zoom;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PopupMenu1.items")),
            QStringLiteral("Cut|Copy|Paste|-|Select &All|&Deselect|&Invert Selection|-|Zoom|Layer|Brush"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PopupLayer1.items")),
            QStringLiteral("Create Layer|Arrange|Convert to Image Layer|Select All|Deselect All|Cut|Copy|Paste|"
                           "Delete Layer|Properties..."));
  // The Layer menu's Arrange and its twin alike.
  for (const char* arrange : {"Arrange1.items", "Arrange2.items"})
    EXPECT_EQ(TProgramRun::Value(log, QString::fromLatin1(arrange)),
              QStringLiteral("Bring to Front|Bring Forward|Send Backward|Send to Back"))
        << arrange;
}

// Which tools let the right button open the menu, and where the brush
// properties are offered.
TEST_F(EditorViewPopup, ShownByEveryToolButZoomWithBrushPropertiesForThePaintingTools) {
  const struct {
    const char* Button;
    const char* Shown;
    const char* BrushProperties;
  } tools[] = {{"MakeaRectangularSelectionButton", "true", "false"},
               {"HandButton", "true", "false"},
               {"ZoomButton", "false", "false"},
               {"BlurButton", "true", "true"},
               {"CloneButton", "true", "true"}};
  QStringList lines;
  for (const auto& t : tools)
    lines << QStringLiteral("click\t") + QString::fromLatin1(t.Button) << QStringLiteral("wait\t100")
          << RightClick({"print\tBrushProperties\tenabled"});
  // The brush item opens the brush settings.
  lines << QStringLiteral("click\tBrushProperties") << QStringLiteral("wait\t300")
        << QStringLiteral("print\tBrushPropertiesDialog\tvisible")
        << QStringLiteral("click\tBrushPropertiesDialog/CancelButton") << QStringLiteral("wait\t200");
  const QStringList log = Run(lines);
  const QStringList shown = TProgramRun::Values(log, QStringLiteral("PopupMenu1.visible"));
  const QStringList brush = TProgramRun::Values(log, QStringLiteral("BrushProperties.enabled"));
  ASSERT_EQ(shown.size(), qsizetype(std::size(tools))) << Text(log);
  ASSERT_EQ(brush.size(), qsizetype(std::size(tools))) << Text(log);
  for (size_t i = 0; i < std::size(tools); ++i) {
    EXPECT_EQ(shown[qsizetype(i)], QString::fromLatin1(tools[i].Shown)) << tools[i].Button;
    EXPECT_EQ(brush[qsizetype(i)], QString::fromLatin1(tools[i].BrushProperties)) << tools[i].Button;
  }
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("BrushPropertiesDialog.visible")), QStringLiteral("true")) << Text(log);
}

TEST_F(EditorViewPopup, LayerItemsCreateSelectAndDeselectLayers) {
  const QString layers = QStringLiteral("print\tRightScrollBox\tLayers");
  const QStringList log =
      Run({QStringLiteral("click\tSelectAll1"), QStringLiteral("click\tCreateLayer2"), QStringLiteral("wait\t300"), layers,
           QStringLiteral("click\tDeselectAll3"), QStringLiteral("wait\t200"), layers,
           QStringLiteral("print\tDeleteLayer2\tenabled"), QStringLiteral("click\tSelectAll3"), QStringLiteral("wait\t200"),
           layers, QStringLiteral("print\tDeleteLayer2\tenabled"), QStringLiteral("print\tSelectionCommands\tActiveSelection")});
  const QStringList stacks = TProgramRun::Values(log, QStringLiteral("RightScrollBox.Layers"));
  ASSERT_EQ(stacks.size(), 3) << Text(log);
  // The selected area became a second layer, the one selected.
  EXPECT_EQ(stacks[0].count(u'|'), 1) << stacks[0].toStdString();
  EXPECT_EQ(stacks[0].count(u'*'), 1) << stacks[0].toStdString();
  EXPECT_FALSE(stacks[1].contains(u'*')) << stacks[1].toStdString();
  EXPECT_EQ(stacks[2].count(u'*'), 2) << stacks[2].toStdString();
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("DeleteLayer2.enabled")), QStringList({"false", "true"})) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SelectionCommands.ActiveSelection")), QStringLiteral("none"))
      << Text(log);
}
