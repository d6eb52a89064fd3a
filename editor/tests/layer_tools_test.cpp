// The left tool bar of the built Editor as a user meets it: every button
// of the tool bars there and enabled only with a document, the New ...
// Layer tools drawing their layers with the mouse (kept in a layers file
// read back here), Select Layers moving a layer, Size to Fit on a text
// layer made in the Editor, and the brushes painting the current layer
// once it was made a picture.
#include "editor/tests/editor_run_fixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>

#include <cmath>

#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "platform/rtl/streams.h"

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);
const QString Open = QStringLiteral("until\tFormTabsBar\tcount\t1");
const QString Layers = QStringLiteral("print\tRightScrollBox\tLayers");
const QRgb Blue = qRgb(40, 120, 200);

class EditorLayerTools : public EditorRunTest {
 protected:
  void SetUp() override {
    EditorRunTest::SetUp();
    if (HasFatalFailure()) return;
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Blue);
    fDocument = Path(QStringLiteral("plain.png"));
    ASSERT_TRUE(img.save(fDocument, "PNG"));
  }
  QString fDocument;
};

// A click of the mouse at a point of the view ("x%,y%").
QString Click(const char* At) { return QStringLiteral("drag\tVazuzAdView1\t") + QString::fromLatin1(At); }

}  // namespace

TEST_F(EditorLayerTools, EveryButtonOfTheToolBarsIsThereAndWaitsForADocument) {
  const char* const buttons[] = {
      "CreateanewimageToolButton", "OpenImageToolButton", "CloseImageToolButton", "SaveCurrentImageasToolButton",
      "PrintImageToolButton", "CuttoClipboardToolButton", "CopytoClipboardToolButton", "UndoToolButton",
      "RedoToolButton", "FitonScreenToolButton", "ActualPixelsToolButton", "CascadeToolButton",
      "TileVerticallyToolButton", "TileHorizontallyToolButton", "HandButton", "ZoomButton", "DeselectButton",
      "MakeaRectangularSelectionButton", "MakeaPolygonSelectionButton", "MakeaEllipseSelectionButton",
      "LassoSelectionButton", "MagicWandButton", "SelectLayersButton", "NewPolylineLayerButton", "NewLineLayerButton",
      "NewRectangleLayerButton", "NewCircleLayerButton", "NewTextLayerButton", "NewAngleLayerButton",
      "DeleteLayerButton", "BlurButton", "SharpenButton", "SmudgeButton", "CloneButton", "PickTransparencyColorButton",
      "CropSelectedAreaButton", "ResizeImageCanvasButton", "ResizeImageButton", "AdjustImageColorsButton",
      "ApplyEffectstoImageButton", "RotateCWButton", "RotateCCWButton"};
  QStringList script{QStringLiteral("wait\t300")};
  for (const char* b : buttons) script << QStringLiteral("print\t%1\tenabled").arg(QString::fromLatin1(b));
  script << QStringLiteral("click\tFileNewItem") << Open << QStringLiteral("wait\t200");
  for (const char* b : buttons)
    script << QStringLiteral("print\t%1\tenabled").arg(QString::fromLatin1(b))
           << QStringLiteral("print\t%1\tonToolBar").arg(QString::fromLatin1(b));
  // Each shows the desktop's picture (or the style's, or our own), its hint as the tip.
  for (const char* b : buttons)
    script << QStringLiteral("print\t%1\thasIcon").arg(QString::fromLatin1(b))
           << QStringLiteral("print\t%1\ttoolTip").arg(QString::fromLatin1(b));
  script << QStringLiteral("print\tCaptureModeToolButton\thasIcon")
         << QStringLiteral("print\tLeftToolBar1\ttoolButtonStyle")
         << QStringLiteral("print\tTopToolBar1\ttoolButtonStyle");
  script << QStringLiteral("print\tSaveToolButton\tvisible") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {}, script);
  for (const char* b : buttons) {
    const QString name = QString::fromLatin1(b);
    SCOPED_TRACE(b);
    const QStringList enabled = TProgramRun::Values(log, name + QStringLiteral(".enabled"));
    ASSERT_EQ(enabled.size(), 2) << Text(log);
    const bool opening = name == u"CreateanewimageToolButton" || name == u"OpenImageToolButton";
    EXPECT_EQ(enabled[0], opening ? QStringLiteral("true") : QStringLiteral("false"));
    // A new document has nothing to undo or redo yet.
    const bool nothingYet = name == u"UndoToolButton" || name == u"RedoToolButton";
    EXPECT_EQ(enabled[1], nothingYet ? QStringLiteral("false") : QStringLiteral("true"));
    EXPECT_EQ(TProgramRun::Value(log, name + QStringLiteral(".onToolBar")), QStringLiteral("true"));
    EXPECT_EQ(TProgramRun::Value(log, name + QStringLiteral(".hasIcon")), QStringLiteral("true"));
    EXPECT_FALSE(TProgramRun::Value(log, name + QStringLiteral(".toolTip")).isEmpty());
  }
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CaptureModeToolButton.hasIcon")), QStringLiteral("true"));
  // Pictures only: the captions are in the tips.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LeftToolBar1.toolButtonStyle")),
            QStringLiteral("ToolButtonIconOnly"))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("TopToolBar1.toolButtonStyle")),
            QStringLiteral("ToolButtonIconOnly"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("NewTextLayerButton.toolTip")), QStringLiteral("New Text Layer"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CreateanewimageToolButton.toolTip")),
            QStringLiteral("Create a new image"));
  // Save runs Save As; its button stays hidden as its menu item is.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SaveToolButton.visible")), QStringLiteral("false"));
}

TEST_F(EditorLayerTools, TheNewLayerToolsDrawTheirLayersWithTheMouseAndSizeToFitFitsTheText) {
  const QString saved = Path(QStringLiteral("drawn.ien"));
  const QStringList log = fRun->Run(
      Exe, {fDocument},
      {Open, QStringLiteral("wait\t300"), QStringLiteral("click\tNewRectangleLayerButton"),
       QStringLiteral("print\tSelectionCommands\tActiveTool"), QStringLiteral("print\tRightScrollBox\tvisible"),
       QStringLiteral("drag\tVazuzAdView1\t10%,10% 20%,20% 30%,30%"),
       QStringLiteral("click\tNewCircleLayerButton"), QStringLiteral("drag\tVazuzAdView1\t40%,10% 60%,40%"),
       QStringLiteral("click\tNewLineLayerButton"), QStringLiteral("drag\tVazuzAdView1\t10%,60% 50%,90%"),
       // A click is no line.
       Click("70%,70%"),
       QStringLiteral("click\tNewTextLayerButton"), QStringLiteral("drag\tVazuzAdView1\t65%,10% 95%,50%"),
       QStringLiteral("print\tLayerSizetoFit1\tenabled"), QStringLiteral("click\tLayerSizetoFit1"),
       QStringLiteral("wait\t200"), QStringLiteral("print\tUndo1\ttext"),
       // Three clicks of the polyline, ended by the next tool.
       QStringLiteral("click\tNewPolylineLayerButton"), Click("60%,60%"), Click("80%,65%"), Click("70%,90%"),
       QStringLiteral("click\tNewAngleLayerButton"), Click("20%,40%"), Click("35%,50%"), Click("20%,55%"),
       QStringLiteral("wait\t200"), Layers, QStringLiteral("print\tUndo1\ttext"),
       QStringLiteral("click\tMakeaRectangularSelectionButton"), QStringLiteral("print\tRightScrollBox\tvisible"),
       QStringLiteral("files\t") + saved, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t400"),
       QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SelectionCommands.ActiveTool")),
            QStringLiteral("NewRectangleLayerButton"));
  // The panel shows while a layer tool is down.
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("RightScrollBox.visible")), QStringList({"true", "false"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LayerSizetoFit1.enabled")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")),
            QStringList({"&Undo Size to Fit", "&Undo New Angle Layer"}));
  QStringList kinds;
  for (const QString& l : TProgramRun::Value(log, QStringLiteral("RightScrollBox.Layers")).split(u'|'))
    kinds << l.section(u' ', 2, 2);
  EXPECT_EQ(kinds, QStringList({"(Image)", "(Shape)", "(Shape)", "(Line)", "(Text)", "(Polyline)", "(Angle)"})) << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);

  const TIELayerList layers = ReadLayers(saved);
  ASSERT_EQ(layers.size(), 7u);
  const auto* rectangle = dynamic_cast<const TIEShapeLayer*>(layers[1].get());
  const auto* circle = dynamic_cast<const TIEShapeLayer*>(layers[2].get());
  ASSERT_TRUE(rectangle && circle);
  EXPECT_EQ(rectangle->Shape(), iesRectangle);
  EXPECT_EQ(circle->Shape(), iesEllipse);
  // Dragged open from its first corner to where the mouse was let go.
  EXPECT_GT(rectangle->Width(), 20);
  EXPECT_GT(rectangle->Height(), 10);
  EXPECT_LT(rectangle->PosX(), circle->PosX());
  const auto* line = dynamic_cast<const TIELineLayer*>(layers[3].get());
  ASSERT_TRUE(line);
  const TDPoint from = line->GetPoint(0, iepbBitmap), to = line->GetPoint(1, iepbBitmap);
  EXPECT_LT(from.X, to.X);
  EXPECT_LT(from.Y, to.Y);
  const auto* text = dynamic_cast<const TIETextLayer*>(layers[4].get());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), QStringLiteral("Double-click to edit text"));
  // Fitted to its one line of text: lower than the box dragged open.
  EXPECT_LT(text->Height(), text->Width());
  const auto* polyline = dynamic_cast<const TIEPolylineLayer*>(layers[5].get());
  ASSERT_TRUE(polyline);
  EXPECT_EQ(polyline->PointCount(), 3);
  const auto* angle = dynamic_cast<const TIEAngleLayer*>(layers[6].get());
  ASSERT_TRUE(angle);
  EXPECT_EQ(angle->PointCount(), 3);
  // The vertex is the middle click, right of both arm ends.
  EXPECT_GT(angle->GetPoint(1, iepbBitmap).X, angle->GetPoint(0, iepbBitmap).X);
  EXPECT_GT(angle->GetPoint(1, iepbBitmap).X, angle->GetPoint(2, iepbBitmap).X);
}

TEST_F(EditorLayerTools, SelectLayersMovesTheLayerUnderTheMouseAsOneStepAndDeleteLayerRemovesIt) {
  const QStringList log = fRun->Run(
      Exe, {fDocument},
      {Open, QStringLiteral("wait\t300"), QStringLiteral("click\tNewRectangleLayerButton"),
       QStringLiteral("drag\tVazuzAdView1\t10%,10% 40%,40%"), QStringLiteral("click\tSelectLayersButton"),
       // Off the layer nothing is picked; on it, the drag moves it.
       Click("80%,80%"), Layers, QStringLiteral("drag\tVazuzAdView1\t20%,20% 30%,25% 40%,30%"),
       QStringLiteral("wait\t200"), Layers, QStringLiteral("print\tUndo1\ttext"), QStringLiteral("click\tUndo1"),
       QStringLiteral("wait\t200"), Layers, Click("20%,20%"), QStringLiteral("click\tDeleteLayerButton"),
       QStringLiteral("wait\t200"), Layers, QStringLiteral("print\tSelectionCommands\tActiveTool"),
       QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  const QStringList states = TProgramRun::Values(log, QStringLiteral("RightScrollBox.Layers"));
  ASSERT_EQ(states.size(), 4) << Text(log);
  const auto place = [](const QString& Layers) {
    const QString at = Layers.section(u'|', 1, 1).section(QStringLiteral(" at "), 1).section(u' ', 0, 0);
    return QPoint(at.section(u',', 0, 0).toInt(), at.section(u',', 1, 1).toInt());
  };
  EXPECT_FALSE(states[0].contains(u'*')) << "a click beside the layer picked it";
  EXPECT_GT(place(states[1]).x(), place(states[0]).x()) << Text(log);
  EXPECT_GT(place(states[1]).y(), place(states[0]).y()) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Move Layers"));
  EXPECT_EQ(place(states[2]), place(states[0])) << "undo did not take the move back";
  EXPECT_EQ(states[3].count(u'|'), 0) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SelectionCommands.ActiveTool")), QStringLiteral("SelectLayersButton"));
}

TEST_F(EditorLayerTools, ABrushMakesTheCurrentShapeLayerAPictureAndPaintsItNotTheImageUnderIt) {
  const QString saved = Path(QStringLiteral("painted.ien"));
  const QStringList log = fRun->Run(
      Exe, {fDocument},
      {Open, QStringLiteral("wait\t300"), QStringLiteral("click\tNewRectangleLayerButton"),
       QStringLiteral("drag\tVazuzAdView1\t10%,10% 60%,60%"), QStringLiteral("click\tBrightnessTool"),
       QStringLiteral("click\tSharpenButton"), QStringLiteral("wait\t200"), Layers,
       QStringLiteral("print\tSelectionCommands\tActiveTool"),
       QStringLiteral("drag\tVazuzAdView1\t15%,30% 25%,30% 35%,30% 45%,30% 55%,30%"), QStringLiteral("wait\t200"),
       QStringLiteral("print\tUndo1\ttext"), QStringLiteral("files\t") + saved, QStringLiteral("click\tFileSaveAsItem"),
       QStringLiteral("wait\t400"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("RightScrollBox.Layers")).section(u'|', 1, 1).section(u' ', 2, 2),
            QStringLiteral("(Image)"))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SelectionCommands.ActiveTool")), QStringLiteral("Retouch"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Retouch"));
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const TIELayerList layers = ReadLayers(saved);
  ASSERT_EQ(layers.size(), 2u);
  const auto* background = dynamic_cast<const TIEImageLayer*>(layers[0].get());
  const auto* picture = dynamic_cast<const TIEImageLayer*>(layers[1].get());
  ASSERT_TRUE(background && picture && background->Bitmap() && picture->Bitmap());
  // The image under the layer is as it was, every pixel.
  TIEBitmap* b = background->Bitmap();
  for (int32_t y = 0; y < b->Height(); ++y)
    for (int32_t x = 0; x < b->Width(); ++x) {
      const TRGB p = b->GetPixels_ie24RGB(x, y);
      ASSERT_TRUE(p.r == 40 && p.g == 120 && p.b == 200) << x << "," << y;
    }
  // The layer, a picture now, is brighter along the stroke than at its corner.
  TIEBitmap* l = picture->Bitmap();
  const int32_t y = l->Height() * 2 / 5;
  int32_t brighter = 0;
  const TRGB corner = l->GetPixels_ie24RGB(l->Width() / 2, l->Height() - 3);
  for (int32_t x = 0; x < l->Width(); ++x) {
    const TRGB p = l->GetPixels_ie24RGB(x, y);
    brighter += int(p.r) + p.g + p.b > int(corner.r) + corner.g + corner.b + 30;
  }
  EXPECT_GT(brighter, l->Width() / 2);
}

namespace {

// The zoom at the end of a logged document caption ("... @ 15  %").
double CaptionZoom(const QString& Documents) {
  const QString caption = Documents.section(u'|', 0, 0);
  return caption.mid(caption.lastIndexOf(u'@') + 1).remove(u'%').trimmed().toDouble();
}

// The bounds of the pixels of Image within Area that pass Test.
template <typename TTest>
QRect Bounds(const QImage& Image, const QRect& Area, TTest Test) {
  QRect r;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x)
      if (Test(Image.pixelColor(x, y))) r |= QRect(x, y, 1, 1);
  return r;
}

bool IsBlue(const QColor& C) {
  return std::abs(C.red() - qRed(Blue)) < 8 && std::abs(C.green() - qGreen(Blue)) < 8 &&
         std::abs(C.blue() - qBlue(Blue)) < 8;
}
// The angle and its label are drawn in black.
bool IsDark(const QColor& C) { return C.red() < 70 && C.green() < 70 && C.blue() < 70; }

}  // namespace

// On a camera photo seen whole (a fraction of its size), a text box drawn
// with the text tool shows its text large enough to read; a double click on
// it, with the same tool, opens its text for typing instead of drawing a
// second box, and a double click beside it draws one box and opens that.
TEST_F(EditorLayerTools, ATextBoxDrawnOnAPhotoAtFitZoomCanBeReadAndTypedInto) {
  const QString photo = Photo(QStringLiteral("issue70.jpg"), QStringLiteral("camera.jpg"));
  if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString saved = Path(QStringLiteral("typed.ien"));
  const QString drawn = Path(QStringLiteral("text-drawn.png")), typed = Path(QStringLiteral("text-typed.png"));
  const QStringList log = fRun->Run(
      Exe, {photo},
      {Open, QStringLiteral("wait\t500"), QStringLiteral("print\tMainForm\tDocuments"),
       QStringLiteral("click\tNewTextLayerButton"), QStringLiteral("drag\tVazuzAdView1\t35%,25% 60%,32% 80%,40%"),
       QStringLiteral("wait\t300"), QStringLiteral("grab\tVazuzAdView1\t") + drawn, Layers,
       QStringLiteral("input\tHello from the camera"), QStringLiteral("dblclick\tVazuzAdView1\t45%,28%"),
       QStringLiteral("wait\t300"), Layers, QStringLiteral("print\tUndo1\ttext"),
       QStringLiteral("grab\tVazuzAdView1\t") + typed,
       QStringLiteral("input\tA second box"), QStringLiteral("dblclick\tVazuzAdView1\t50%,70%"),
       QStringLiteral("wait\t300"), Layers, QStringLiteral("files\t") + saved, QStringLiteral("click\tFileSaveAsItem"),
       QStringLiteral("wait\t500"), QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  const double zoom = CaptionZoom(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")));
  ASSERT_GT(zoom, 0) << Text(log);
  ASSERT_LT(zoom, 50) << "the photo is not seen at a fraction of its size";
  const QStringList states = TProgramRun::Values(log, QStringLiteral("RightScrollBox.Layers"));
  ASSERT_EQ(states.size(), 3) << Text(log);
  EXPECT_EQ(states[0].count(u'|'), 1) << Text(log);
  EXPECT_EQ(states[1].count(u'|'), 1) << "the double click on the box drew a second one: " << Text(log);
  EXPECT_EQ(states[2].count(u'|'), 2) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Edit Text"));
  EXPECT_EQ(log.filter(QStringLiteral("input=Text of the layer:")).size(), 2) << Text(log);

  const TIELayerList layers = ReadLayers(saved);
  ASSERT_EQ(layers.size(), 3u);
  const auto* first = dynamic_cast<const TIETextLayer*>(layers[1].get());
  const auto* second = dynamic_cast<const TIETextLayer*>(layers[2].get());
  ASSERT_TRUE(first && second && first->HasFont());
  EXPECT_EQ(first->Text(), QStringLiteral("Hello from the camera"));
  EXPECT_EQ(second->Text(), QStringLiteral("A second box"));
  // On the screen the letters are as tall as the font's own size at 100 %.
  TIETextLayer plain(nullptr);
  ASSERT_TRUE(plain.HasFont());
  EXPECT_GE(std::abs(first->Font()->Height()) * zoom / 100.0, std::abs(plain.Font()->Height()) - 1.0);
  EXPECT_FALSE(QImage(drawn).isNull());
  EXPECT_FALSE(QImage(typed).isNull());
}

// A new angle shows its arms, its arc and its label whole at once, as it
// shows them once it has been let go and picked again: an angle wider than
// a right one draws its arc and label beyond its three points.
TEST_F(EditorLayerTools, ANewAngleShowsItsArcAndLabelWhole) {
  const QString made = Path(QStringLiteral("angle-made.png")), again = Path(QStringLiteral("angle-again.png"));
  const QStringList log = fRun->Run(
      Exe, {fDocument},
      {Open, QStringLiteral("wait\t300"), QStringLiteral("click\tNewAngleLayerButton"), Click("70%,30%"),
       Click("50%,50%"), Click("70%,70%"), QStringLiteral("wait\t300"), QStringLiteral("grab\tVazuzAdView1\t") + made,
       QStringLiteral("click\tMakeaRectangularSelectionButton"), QStringLiteral("wait\t300"),
       QStringLiteral("click\tSelectLayersButton"), Click("60%,50%"), QStringLiteral("wait\t300"), Layers,
       QStringLiteral("grab\tVazuzAdView1\t") + again, QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("RightScrollBox.Layers")).contains(u'*'))
      << "not picked again: " << Text(log);
  const QImage first(made), second(again);
  ASSERT_FALSE(first.isNull() || second.isNull()) << Text(log);
  // The image on the screen: the blue of the document.
  const QRect image = Bounds(second, second.rect(), IsBlue);
  ASSERT_GT(image.width(), 100) << Text(log);
  const auto dark = [&image](const QImage& Grab) {
    int n = 0;
    for (int y = image.top(); y <= image.bottom(); ++y)
      for (int x = image.left(); x <= image.right(); ++x) n += IsDark(Grab.pixelColor(x, y));
    return n;
  };
  // Both show the layer picked, in the same frame: the same pixels are dark.
  const int whole = dark(second);
  ASSERT_GT(whole, 100);
  EXPECT_GE(dark(first), whole * 95 / 100) << "the new angle's arms, arc or label were cut off";
}
