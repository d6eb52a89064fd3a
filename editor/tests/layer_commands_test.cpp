// The built Editor's Layer menu and layer panel, used through its windows
// on a layers document made here: the panel shows the current layer without
// writing into it, its edits are undo steps, the commands rearrange, remove,
// merge and convert layers and undo brings every one back, and the layers
// survive a save as a layers file while other formats get them merged.
#include "editor/tests/editor_run_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/layers/text_layer.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/streams.h"

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, int Seed) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 3 + Seed), uint8_t(y * 5 + Seed), uint8_t((x + y) * 2)});
  return b;
}

// A background of 64 x 48 and three layers over it: a half transparent
// picture, a shape with a border colour but no width, faded to 0.555 and
// blended with a mode the panel does not list, and a text.
QByteArray LayersDocument() {
  TVazuzAdView v;
  v.IEBitmap()->Assign(Picture(64, 48, 20).get());
  v.Update();
  const int32_t a = v.LayersAddEx(ielkImage, 4, 3, 0, 0, Picture(20, 12, 90).release(), false, false, false);
  v.GetLayer(a)->SetOpacity(0.5);
  const int32_t s = v.LayersAdd(ielkShape, 30, 20, 22, 16);
  TIELayer* shape = v.GetLayer(s);
  shape->SetFillColor(TColor(0x3366CC));
  shape->SetBorderColor(TColor(0x0000FF));
  shape->SetBorderWidth(0);
  shape->SetOpacity(0.555);
  shape->SetOperation(ielStereoBW);
  const int32_t t = v.LayersAdd(ielkText, 6, 30, 30, 14);
  static_cast<TIETextLayer*>(v.GetLayer(t))->SetText(QStringLiteral("Hi"));
  TMemoryStream m;
  v.LayersSaveToStream(&m, -1, false, false, false, false, {}, kIELayersVersion);
  return QByteArray(reinterpret_cast<const char*>(m.Memory()), qsizetype(m.Size()));
}

class EditorLayers : public EditorRunTest {
 protected:
  void SetUp() override {
    EditorRunTest::SetUp();
    if (HasFatalFailure()) return;
    fDocument = fHome.filePath(QStringLiteral("layers.ien"));
    QFile f(fDocument);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(LayersDocument());
  }
  QString fDocument;
};

const QString Open = QStringLiteral("until\tFormTabsBar\tcount\t1");
const QString Layers = QStringLiteral("print\tRightScrollBox\tLayers");

}  // namespace

TEST_F(EditorLayers, ThePanelShowsTheCurrentLayerWithoutWritingAndEachEditIsOneUndoStep) {
  const QString saved = fHome.filePath(QStringLiteral("edited.ien"));
  const QStringList log = fRun->Run(
      Exe, {fDocument},
      {Open, QStringLiteral("wait\t300"), QStringLiteral("print\tlblSelectedLayer\ttext"),
       QStringLiteral("print\tlblRectangle\ttext"), QStringLiteral("print\tUndo1\tenabled"),
       // The shape: its border colour has no width, its mode no entry.
       QStringLiteral("pick\tIELayerMView1\t2"), QStringLiteral("wait\t200"),
       QStringLiteral("print\tlblSelectedLayer\ttext"), QStringLiteral("print\tLayerStyleBorder\tchecked"),
       QStringLiteral("print\tLayerStyleBorderWidth\tenabled"), QStringLiteral("print\tLayerStyleSolidFill\tchecked"),
       QStringLiteral("print\tLayerStyleGradient\tenabled"), QStringLiteral("print\tLayerStyleFillColor2\tenabled"),
       QStringLiteral("print\tLayerStyleOpacity\tvalue"), QStringLiteral("print\tLayerStyleOperation\tcurrentIndex"),
       QStringLiteral("print\tLayerCenterLayer1\tenabled"), QStringLiteral("print\tUndo1\tenabled"),
       // One change: anti-aliasing off. The rest of the panel goes with it.
       QStringLiteral("click\tLayerStyleAntiAlias"), QStringLiteral("wait\t200"), QStringLiteral("print\tUndo1\ttext"),
       QStringLiteral("print\tLayerStyleOperation\tcurrentIndex"), QStringLiteral("files\t") + saved,
       QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t400"),
       // Undo takes the change back; the background is caption 0.
       QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
       QStringLiteral("print\tLayerStyleAntiAlias\tchecked"), QStringLiteral("print\tRedo1\ttext"),
       QStringLiteral("pick\tIELayerMView1\t0"), QStringLiteral("wait\t200"),
       QStringLiteral("print\tlblSelectedLayer\ttext"), QStringLiteral("print\tLayerCenterLayer1\tenabled"),
       QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("lblSelectedLayer.text")),
            QStringList({"Layer 3 (Text)", "Layer 2 (Shape)", "Layer 0 (Image)"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("lblRectangle.text")), QStringLiteral("X: 6, Y: 30, W: 30, H: 14"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.enabled")), QStringList({"false", "false"}))
      << "filling the panel made an undo step";
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LayerStyleBorder.checked")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LayerStyleBorderWidth.enabled")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LayerStyleSolidFill.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LayerStyleGradient.enabled")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LayerStyleFillColor2.enabled")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LayerStyleOpacity.value")), QStringLiteral("55"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("LayerStyleOperation.currentIndex")), QStringList({"-1", "-1"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("LayerCenterLayer1.enabled")), QStringList({"true", "false"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Update Layer Properties"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LayerStyleAntiAlias.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Redo1.text")), QStringLiteral("&Redo Update Layer Properties"));

  // What the one change wrote, read back from the saved file: the panel's
  // values, with the mode it could not show kept.
  const TIELayerList layers = ReadLayers(saved);
  ASSERT_EQ(layers.size(), 4u);
  const TIELayer& shape = *layers[2];
  EXPECT_FALSE(shape.AntiAlias());
  EXPECT_EQ(shape.Operation(), ielStereoBW);
  EXPECT_EQ(shape.BorderColor(), clNone) << "an unchecked border keeps its colour";
  EXPECT_EQ(shape.FillColor(), TColor(0x3366CC));
  EXPECT_EQ(shape.FillColor2(), clNone);
  EXPECT_DOUBLE_EQ(shape.Opacity(), 0.55);
  EXPECT_EQ(layers[1]->Opacity(), 0.5) << "a layer the panel did not show changed";
}

TEST_F(EditorLayers, LayerCommandsChangeTheStackAndUndoBringsEachBack) {
  struct Step {
    QString Command;     // a line of the script
    const char* Layers;  // the stack afterwards: kinds bottom up, '*' selected
  };
  // Kinds: I image, S shape, T text. The pick selects that layer alone.
  const Step steps[] = {
      {QStringLiteral("pick\tIELayerMView1\t1"), "I I* S T"},
      {QStringLiteral("click\tBringtoFront1"), "I S T I*"},
      {QStringLiteral("click\tSendBackward1"), "I S I* T"},
      {QStringLiteral("click\tSendtoBack1"), "I I* S T"},
      {QStringLiteral("click\tBringForward1"), "I S I* T"},
      {QStringLiteral("click\tDeleteLayer1"), "I S T"},
      {QStringLiteral("click\tUndo1"), "I S I* T"},
      {QStringLiteral("pick\tIELayerMView1\t3"), "I S I T*"},
      {QStringLiteral("click\tConverttoImageLayer1"), "I S I I*"},
      {QStringLiteral("click\tUndo1"), "I S I T*"},
      {QStringLiteral("click\tCopy2"), "I S I T*"},
      {QStringLiteral("click\tPaste3"), "I S I T* T*"},
      {QStringLiteral("click\tCut2"), "I S I"},
      {QStringLiteral("click\tUndo1"), "I S I T* T*"},
      {QStringLiteral("click\tLayerMergeAll1"), "I"},
      {QStringLiteral("click\tUndo1"), "I S I T* T*"},
      {QStringLiteral("click\tRedo1"), "I"},
  };
  QStringList script{Open, QStringLiteral("wait\t300")};
  QStringList expected;
  for (const Step& s : steps) {
    script << s.Command << QStringLiteral("wait\t200") << Layers;
    expected << QString::fromLatin1(s.Layers);
  }
  script << QStringLiteral("answer\tNo") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {fDocument}, script);
  QStringList seen;
  for (const QString& stack : TProgramRun::Values(log, QStringLiteral("RightScrollBox.Layers"))) {
    QStringList kinds;
    for (const QString& layer : stack.split(u'|')) {
      const QString kind = layer.section(u'(', 1).left(1);
      kinds << kind + (layer.contains(QStringLiteral(" *")) ? QStringLiteral("*") : QString());
    }
    seen << kinds.join(u' ');
  }
  EXPECT_EQ(seen, expected) << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).size() <= 1) << Text(log);
}

TEST_F(EditorLayers, AnImageCommandWithALayerPickedChangesTheImageAndUndoGivesItBack) {
  const QString negated = fHome.filePath(QStringLiteral("negated.ien"));
  const QString undone = fHome.filePath(QStringLiteral("undone.ien"));
  const QStringList log = fRun->Run(
      Exe, {fDocument},
      {Open, QStringLiteral("wait	300"), QStringLiteral("pick	IELayerMView1	1"), QStringLiteral("wait	200"),
       QStringLiteral("click	Negative1"), QStringLiteral("wait	300"), QStringLiteral("print	Undo1	text"),
       QStringLiteral("files	") + negated, QStringLiteral("click	FileSaveAsItem"), QStringLiteral("wait	400"),
       QStringLiteral("click	Undo1"), QStringLiteral("wait	300"), QStringLiteral("files	") + undone,
       QStringLiteral("click	FileSaveAsItem"), QStringLiteral("wait	400"), QStringLiteral("answer	No"),
       QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Negative")) << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).size() <= 1) << Text(log);
  // How many pixels of a layer's picture are the source's, and how many its
  // negative.
  const auto count = [](const TIELayer& Layer, TIEBitmap& Source, bool Negative) {
    TIEBitmap* b = static_cast<const TIEImageLayer&>(Layer).Bitmap();
    int32_t n = 0;
    for (int32_t y = 0; y < Source.Height() && y < b->Height(); ++y)
      for (int32_t x = 0; x < Source.Width() && x < b->Width(); ++x) {
        const TRGB s = Source.GetPixels_ie24RGB(x, y), p = b->GetPixels_ie24RGB(x, y);
        n += Negative ? p == TRGB{uint8_t(255 - s.b), uint8_t(255 - s.g), uint8_t(255 - s.r)} : p == s;
      }
    return n;
  };
  const auto background = Picture(64, 48, 20), picture = Picture(20, 12, 90);
  // The Editor's image commands work on the image itself, whichever layer
  // the panel shows.
  const TIELayerList after = ReadLayers(negated);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(count(*after[0], *background, true), 64 * 48);
  EXPECT_EQ(count(*after[1], *picture, false), 20 * 12);
  const TIELayerList before = ReadLayers(undone);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(count(*before[0], *background, false), 64 * 48);
  EXPECT_EQ(count(*before[1], *picture, false), 20 * 12);
}

TEST_F(EditorLayers, CreateLayerAsksForASelectionFirst) {
  const QStringList log = fRun->Run(Exe, {fDocument},
                                    {Open, QStringLiteral("click\tCreateLayer1"), QStringLiteral("wait\t300"), Layers,
                                     QStringLiteral("print\tUndo1\tenabled"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Messages(log), QStringList{QStringLiteral("Please select an area first")}) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("RightScrollBox.Layers")).count(u'|'), 3);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false"));
}

TEST_F(EditorLayers, CreateLayerFollowsEveryMouseDrawnSelectionWithoutAMenuBeingOpened) {
  QImage img(200, 150, QImage::Format_RGB32);
  img.fill(qRgb(40, 120, 200));
  const QString photo = fHome.filePath(QStringLiteral("photo.png"));
  ASSERT_TRUE(img.save(photo, "PNG"));
  const QString draw = QStringLiteral("drag\tVazuzAdView1\t20%,20% 40%,35% 60%,60%");
  const QString enabled = QStringLiteral("print\tCreateLayer1\tenabled");
  // Each layer made from a selection takes the selection with it, which
  // leaves nothing to make the next one from until a new area is drawn.
  const QStringList log =
      fRun->Run(Exe, {photo},
                {Open, QStringLiteral("wait\t300"), draw, QStringLiteral("wait\t100"), enabled,
                 QStringLiteral("click\tCreateLayer1"), QStringLiteral("wait\t300"), enabled,
                 QStringLiteral("click\tMakeaRectangularSelectionButton"), draw, QStringLiteral("wait\t100"), enabled,
                 QStringLiteral("click\tCreateLayer1"), QStringLiteral("wait\t300"), Layers,
                 QStringLiteral("click\tUnselect1"), enabled, QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("CreateLayer1.enabled")),
            QStringList({"true", "false", "true", "false"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("RightScrollBox.Layers")).count(u'|'), 2) << Text(log);
  // Only the question whether to keep the two new layers.
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Save changes to "))) << Text(log);
}

TEST_F(EditorLayers, ALayersFileKeepsTheLayersAndAPictureFileTheirMergedPicture) {
  const QString ien = fHome.filePath(QStringLiteral("again.ien"));
  const QString png = fHome.filePath(QStringLiteral("flat.png"));
  const QStringList log = fRun->Run(
      Exe, {fDocument},
      {Open, QStringLiteral("wait\t300"), QStringLiteral("files\t") + ien, QStringLiteral("click\tFileSaveAsItem"),
       QStringLiteral("wait\t400"), Layers, QStringLiteral("files\t") + png, QStringLiteral("click\tFileSaveAsItem"),
       QStringLiteral("wait\t400"), Layers, QStringLiteral("quit")});
  const QStringList stacks = TProgramRun::Values(log, QStringLiteral("RightScrollBox.Layers"));
  ASSERT_EQ(stacks.size(), 2) << Text(log);
  EXPECT_EQ(stacks[0].count(u'|'), 3);
  const TIELayerList layers = ReadLayers(ien);
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_EQ(layers[1]->Kind(), ielkImage);
  EXPECT_EQ(layers[2]->Kind(), ielkShape);
  EXPECT_EQ(layers[3]->Kind(), ielkText);
  EXPECT_EQ(layers[2]->PosX(), 30);
  const QString size =
      TProgramRun::ToolOutput(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), png});
  if (size.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_EQ(size, QStringLiteral("PNG 64x48"));
  // The picture layer is merged in where it lies; beside every layer the
  // background shows as it is.
  const auto pixel = [&](int X, int Y) {
    const QString p = QStringLiteral("p{%1,%2}").arg(X).arg(Y);
    return TProgramRun::ToolOutput(
        QStringLiteral("convert"),
        {png, QStringLiteral("-format"),
         QStringLiteral("%[fx:int(255*%1.r+0.5)],%[fx:int(255*%1.g+0.5)],%[fx:int(255*%1.b+0.5)]").arg(p),
         QStringLiteral("info:")});
  };
  EXPECT_EQ(pixel(60, 2), QStringLiteral("124,30,200"));
  EXPECT_NE(pixel(10, 8), QStringLiteral("36,60,50")) << "the layer over it was not merged";
}

// Size to Fit: only a text layer offers it; the layer takes the size its
// text needs in the layer's own font, as one undo step.
TEST_F(EditorLayers, SizeToFitSizesTheTextLayerToItsTextAsOneUndoStep) {
  TIETextLayer want(nullptr);
  want.SetText(QStringLiteral("Hi"));
  want.SetWidth(30), want.SetHeight(14);
  want.SizeToText(false, false);
  const QString fitted = QStringLiteral("Layer 3 (Text) %1x%2 at 6,30").arg(want.Width()).arg(want.Height());
  ASSERT_NE(fitted, QStringLiteral("Layer 3 (Text) 30x14 at 6,30")) << "the text happens to fit its box already";
  const QString fit = QStringLiteral("print\tLayerSizetoFit1\tenabled");
  const QStringList log = fRun->Run(
      Exe, {fDocument},
      {Open, QStringLiteral("wait\t300"), fit, QStringLiteral("click\tLayerSizetoFit1"), QStringLiteral("wait\t200"),
       Layers, QStringLiteral("print\tUndo1\ttext"), QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
       Layers,
       // On the shape the item is off, and its command leaves the layer be.
       QStringLiteral("pick\tIELayerMView1\t2"), QStringLiteral("wait\t200"), fit,
       QStringLiteral("click\tLayerSizetoFit1"), QStringLiteral("wait\t200"), Layers, QStringLiteral("print\tUndo1\ttext"),
       QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("LayerSizetoFit1.enabled")), QStringList({"true", "false"}))
      << Text(log);
  const QStringList stacks = TProgramRun::Values(log, QStringLiteral("RightScrollBox.Layers"));
  ASSERT_EQ(stacks.size(), 3) << Text(log);
  EXPECT_TRUE(stacks[0].split(u'|').value(3).startsWith(fitted)) << stacks[0].toStdString();
  EXPECT_TRUE(stacks[1].split(u'|').value(3).startsWith(QStringLiteral("Layer 3 (Text) 30x14 at 6,30")))
      << stacks[1].toStdString();
  EXPECT_TRUE(stacks[2].split(u'|').value(2).startsWith(QStringLiteral("Layer 2 (Shape) 22x16 at 30,20")))
      << stacks[2].toStdString();
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")), QStringList({"&Undo Size to Fit", "&Undo"}));
  // Only the question on closing the changed document.
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Save changes to ") + fDocument)) << Text(log);
}

// Select All takes in every layer, the locked background too; Deselect
// none. Both leave the layers where and as they are.
TEST_F(EditorLayers, SelectAllAndDeselectOfTheLayerMenu) {
  const QStringList log =
      fRun->Run(Exe, {fDocument},
                {Open, QStringLiteral("wait\t300"), QStringLiteral("pick\tIELayerMView1\t2"), QStringLiteral("wait\t200"),
                 QStringLiteral("click\tSelectAll2"), QStringLiteral("wait\t200"), Layers,
                 QStringLiteral("print\tDeleteLayer1\tenabled"), QStringLiteral("click\tDeselect2"),
                 QStringLiteral("wait\t200"), Layers, QStringLiteral("print\tDeleteLayer1\tenabled"),
                 QStringLiteral("click\tSelectAll2"), QStringLiteral("wait\t200"), QStringLiteral("click\tDeleteLayer1"),
                 QStringLiteral("wait\t200"), Layers, QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  const QStringList stacks = TProgramRun::Values(log, QStringLiteral("RightScrollBox.Layers"));
  ASSERT_EQ(stacks.size(), 3) << Text(log);
  const QStringList all = stacks[0].split(u'|');
  ASSERT_EQ(all.size(), 4) << stacks[0].toStdString();
  for (const QString& layer : all) EXPECT_TRUE(layer.contains(QStringLiteral(" *"))) << layer.toStdString();
  EXPECT_FALSE(stacks[1].contains(u'*')) << stacks[1].toStdString();
  EXPECT_EQ(stacks[1].count(u'|'), 3);
  // Delete on everything selected keeps the background.
  EXPECT_EQ(stacks[2].count(u'|'), 0) << stacks[2].toStdString();
  EXPECT_TRUE(stacks[2].startsWith(QStringLiteral("Layer 0 (Image) 64x48"))) << stacks[2].toStdString();
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("DeleteLayer1.enabled")), QStringList({"true", "false"}))
      << Text(log);
  // Only the question on closing the changed document.
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Save changes to ") + fDocument)) << Text(log);
}
