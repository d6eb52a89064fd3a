#include "editor/ops_commands.h"
#include "editor/document_caption.h"
#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "editor/ops_dialogs.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/layer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/histogram_box.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// The commands work on the image itself, not on a layer over it.
void ToBackground(TVazuzAdView* View) {
  for (int32_t i = 0; i < View->LayersCount(); ++i)
    if (TIELayer* l = View->GetLayer(i)) l->SetSelected(false);
  View->SetLayersCurrent(0);
}

TVazuzAdView* ActiveView(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child || child->VazuzAdView1->IsEmpty()) return nullptr;
  return child->VazuzAdView1;
}

// The end every command shares, also when its dialog was cancelled.
void Finish(TMainForm& Main, TVazuzAdView* View) {
  Main.ShowProgress(-1);
  View->Proc()->ClearAllRedo();
  Main.UpdateMenu();
}

String Number(double Value) { return QString::number(Value, 'g', 15); }

}  // namespace

void TImageOps::Autoequalize1Click(TMainForm& Main) {
  Main.RunImageCommand(QStringLiteral("Auto Equalize"), [](TVazuzAdProc& P) { P.HistAutoEqualize(); });
}

void TImageOps::SetUpMenuItems(TMainForm& Main) {
  struct TItem {
    const char* Name;
    QKeySequence Shortcut;
    const char* Hint;
  };
  const TItem items[] = {
      {"Autoequalize1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), "Equalizes the colors histogram of the selected area"},
      {"ConverttoTruecolor1", QKeySequence(Qt::CTRL | Qt::Key_T), "Converts image to True Color"},
      {"ConverttoBW1", QKeySequence(Qt::CTRL | Qt::Key_W), "Converts image to Black&White"},
      {"Reducecolors1", {}, "Reduces image colors"},
      {"Calccolornumber1", {}, "Calculates image colors"},
      {"GetHSVchannels1", {}, "Shows HSV channels"},
      {"GetRGBchannels1", {}, "Shows RGB channels"},
      {"SwapChannels1", {}, "Swap Channels"},
      {"Edgedetection1", {}, "Detects Edges"},
      {"SoftShadows1", {}, "Adds Soft Shadows"},
      {"RemoveRedEyes1", QKeySequence(Qt::CTRL | Qt::Key_E), "Remove Red Eyes"},
      {"Histogram1", QKeySequence(Qt::CTRL | Qt::Key_H), ""},
      {"Resize1", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), ""},
      {"Resample1", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), ""}};
  for (const TItem& item : items) {
    QAction* a = Main.findChild<QAction*>(QString::fromLatin1(item.Name));
    if (!a) continue;
    if (!item.Shortcut.isEmpty()) a->setShortcut(item.Shortcut);
    if (*item.Hint) a->setStatusTip(QString::fromLatin1(item.Hint));
  }
}

void TImageOps::ConverttoTruecolor1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  Main.RunImageCommand(QStringLiteral("Convert To True Color"), [](TVazuzAdProc& P) { P.ConvertTo24Bit(); });
  // The document is saved in true colour from now on, also when its pixels
  // were held in true colour already (a palette file is read that way).
  if (ActiveView(Main) == view) view->IO()->Params()->SetBitDepthFromPixelFormat(ie24RGB);
}

void TImageOps::SetTransparent(TMainForm& Main, TColor Color) {
  Main.RunImageCommand(QStringLiteral("Pick transparency color"),
                       [Color](TVazuzAdProc& P) { P.SetTransparentColors(Color, Color, 0); });
}

void TImageOps::Edgedetection1Click(TMainForm& Main) {
  Main.RunImageCommand(QStringLiteral("Edge Detection"),
                       [](TVazuzAdProc& P) { P.EdgeDetect_ShenCastan(0.99, 0.9, 7, 0, true); });
}

void TImageOps::RemoveRedEyes1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  if (!view->Selected()) {
    MessageDlg(QStringLiteral("Please select an area first"), mtInformation, {mbOK});
    return;
  }
  Main.RunImageCommand(QStringLiteral("Remove Red Eyes"), [](TVazuzAdProc& P) { P.RemoveRedEyes(); });
}

void TImageOps::Reducecolors1Click(TMainForm& Main) {
  if (!ActiveView(Main)) return;
  String answer;
  // A cancelled prompt leaves the image as it is; an answer that is no
  // number asks for 0 colours, the black-and-white conversion.
  if (!InputQuery(QStringLiteral("Reduce Colors"), QStringLiteral("Insert colors of image:"), answer)) return;
  const int32_t n = answer.trimmed().toInt();
  Main.SetCaptureMenuEnabled(false);
  Main.RunImageCommand(QStringLiteral("Reduce Colors to: ") + QString::number(n),
                       [n](TVazuzAdProc& P) { P.ConvertTo(n, ieOrdered); });
  Main.SetCaptureMenuEnabled(true);
}

void TImageOps::ConverttoBW1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  Main.ShowProgress(0);
  ToBackground(view);
  TfConvBW& dialog = fConvBW(Main);
  if (dialog.exec() == QDialog::Accepted) {
    if (dialog.Dithering() == 1) {
      Main.RunImageCommand(QStringLiteral("Convert To BW (Ordered)"), [](TVazuzAdProc& P) { P.ConvertToBWOrdered(); });
    } else if (dialog.ThresholdvalueButton->isChecked()) {
      Main.RunImageCommand(QStringLiteral("Convert To BW (Threshold): Auto"),
                           [](TVazuzAdProc& P) { P.ConvertToBWThreshold(-1); });
    } else {
      const int32_t t = EditInteger(dialog.ThresholdvalueEdit);
      Main.RunImageCommand(QStringLiteral("Convert To BW (Threshold): ") + dialog.ThresholdvalueEdit->text(),
                           [t](TVazuzAdProc& P) { P.ConvertToBWThreshold(t); });
    }
  }
  if (TVazuzAdView* still = ActiveView(Main)) Finish(Main, still);
}

void TImageOps::SoftShadows1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  TSoftShadowsForm& dialog = SoftShadowsForm(Main);
  if (dialog.exec() != QDialog::Accepted) return;
  view = ActiveView(Main);
  if (!view) return;
  TVazuzAdProc& proc = *view->Proc();
  const String caption = QStringLiteral("Soft Shadows");
  // Applying again replaces the shadow the last application made, so the
  // user can try values one after another; any other last step stays.
  if (proc.CanUndo() && proc.UndoCaptions(0) == caption) {
    ToBackground(view);
    view->LockPaint();
    proc.UndoAt(0, false);
    proc.ClearUndo();
    view->UnlockPaint();
  }
  // Held to the ranges of the arrows: a typed radius of thousands would grow
  // the image by as much on every side.
  const double radius = std::clamp(dialog.RadiusEdit->text().trimmed().toDouble(), 1.0, 100.0);
  const int32_t dx = std::clamp(EditInteger(dialog.HorizOffSetEdit), -30, 30);
  const int32_t dy = std::clamp(EditInteger(dialog.VertOffsetEdit), -30, 30);
  Main.RunImageCommand(
      caption, [=](TVazuzAdProc& P) { P.AddSoftShadow(radius, dx, dy, true, clBlack, 100, 128); }, true);
}

void TImageOps::Calccolornumber1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  Main.SetCaptureMenuEnabled(false);
  ToBackground(view);
  const int32_t n = view->Proc()->CalcImageNumColors();
  Main.ShowProgress(100);
  MessageDlg(QStringLiteral("The active image has ") + QString::number(n) + QStringLiteral(" color(s)."), mtInformation,
             {mbOK});
  Main.ShowProgress(-1);
  Main.SetCaptureMenuEnabled(true);
}

namespace {

// Three new documents that receive the channels of the active one.
void ChannelDocuments(TMainForm& Main, const std::array<String, 3>& Names, bool Hsv) {
  TMDIChild* source = Main.ActiveChild();
  if (!source || source->VazuzAdView1->IsEmpty()) return;
  Main.SetCaptureMenuEnabled(false);
  std::array<TMDIChild*, 3> docs{};
  for (size_t i = 0; i < 3; ++i) {
    docs[i] = Main.OpenFile(Names[i], true);
    Main.EnableMainMenu();
    if (!docs[i]) break;
  }
  if (docs[0] && docs[1] && docs[2]) {
    Main.ShowProgress(0);
    TVazuzAdView* view = source->VazuzAdView1;
    ToBackground(view);
    TIEBitmap *a = docs[0]->VazuzAdView1->IEBitmap(), *b = docs[1]->VazuzAdView1->IEBitmap(),
              *c = docs[2]->VazuzAdView1->IEBitmap();
    if (Hsv)
      view->Proc()->GetHSVChannel(a, b, c);
    else
      view->Proc()->GetRGBChannel(a, b, c);
    for (size_t i = 0; i < 3; ++i) {
      TVazuzAdView* v = docs[i]->VazuzAdView1;
      v->Update();
      if (!Hsv && i == 0) v->SetZoom(100);
      v->Proc()->ClearAllUndo();
      v->Proc()->ClearAllRedo();
      const TIEBitmap* bmp = v->IEBitmap();
      docs[i]->setWindowTitle(DocumentCaption(Names[i], bmp->Width(), bmp->Height(), v->Zoom()));
      docs[i]->Changed = false;
    }
    Main.ShowProgress(-1);
  }
  Main.SetCaptureMenuEnabled(true);
  Main.UpdateMenu();
}

}  // namespace

void TImageOps::GetHSVchannels1Click(TMainForm& Main) {
  ChannelDocuments(Main, {QStringLiteral("Hue"), QStringLiteral("Saturation"), QStringLiteral("Value")}, true);
}

void TImageOps::GetRGBchannels1Click(TMainForm& Main) {
  ChannelDocuments(Main, {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")}, false);
}

void TImageOps::AddSwapChannelsMenu(TMainForm& Main) {
  QAction* item = Main.findChild<QAction*>(QStringLiteral("SwapChannels1"));
  if (!item) return;
  auto* menu = new QMenu(&Main);
  menu->setObjectName(QStringLiteral("SwapChannelsMenu"));
  item->setMenu(menu);
  // The code names, for the new blue, green and red in turn, the old
  // channel each is taken from. Every item does what its caption says: the
  // "<>" items exchange the two channels they name and keep the third, the
  // ">" items copy one channel into all three.
  struct TSwap {
    const char* Name;
    const char* Caption;
    const char* Code;
    const char* Undo;
  };
  static const TSwap swaps[] = {
      {"SwapChannelRtoG", "R <> G", "BRG", "Swap Channels R<>G"}, {"SwapChannelBtoR", "B <> R", "RGB", "Swap Channels B<>R"},
      {"SwapChannelBtoG", "B <> G", "GBR", "Swap Channels B<>G"}, {"SwapChannelGtoB", "G <> B", "GBR", "Swap Channels G<>B"},
      {"SwapChannelGtoR", "G <> R", "BRG", "Swap Channels G<>R"}, {"SwapChannelRtoR", "R > R", "RRR", "Swap Channels R>R"},
      {"SwapChannelBtoB", "B > B", "BBB", "Swap Channels B>B"},   {"SwapChannelGtoG", "G > G", "GGG", "Swap Channels G>G"}};
  for (const TSwap& s : swaps) {
    const String undo = QString::fromLatin1(s.Undo);
    const String code = QString::fromLatin1(s.Code);
    Main.AddItem(menu, s.Name, QString::fromLatin1(s.Caption), [&Main, undo, code] {
      Main.RunImageCommand(undo, [code](TVazuzAdProc& P) { P.DisposeChannels(code); });
    })->setStatusTip(QStringLiteral("Swap Channels"));
  }
}

void TImageOps::Histogram1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  TfHistogram& dialog = fHistogram(Main);
  dialog.HistogramBox1->AttachBitmap(view->IEBitmap());
  dialog.exec();
}

void TImageOps::Rotate1Click(TMainForm& Main) {
  if (!ActiveView(Main)) return;
  TfRotate& dialog = fRotate(Main);
  if (dialog.exec() != QDialog::Accepted) return;
  double typed = dialog.AngleEdit->text().trimmed().toDouble();
  if (!std::isfinite(typed)) typed = 0;
  // A positive entry turns clockwise.
  const double a = -typed;
  const bool quarter = std::fmod(a, 90.0) == 0 && std::fabs(a) <= 270;
  Main.RunImageCommand(QStringLiteral("Rotate: ") + Number(typed),
                       [a, quarter](TVazuzAdProc& P) { P.Rotate(a, quarter ? ierFast : ierBicubic); }, true);
}

namespace {

// The resize dialog set up for the active image; false when cancelled.
bool AskSize(TMainForm& Main, TVazuzAdView* View, bool Canvas, int32_t& Width, int32_t& Height) {
  TfResize& dialog = fResize(Main);
  const TIEBitmap* b = View->IEBitmap();
  dialog.OrgWidth = b->Width();
  dialog.OrgHeight = b->Height();
  dialog.OrgDPI = View->IO()->Params()->DpiX();
  dialog.PixelsW.clear();
  dialog.PixelsH.clear();
  dialog.setWindowTitle(Canvas ? QStringLiteral("Resize Canvas") : QStringLiteral("Resize Image"));
  dialog.TransparentGroupBox->setVisible(Canvas);
  dialog.FilterGroupBox->setVisible(!Canvas);
  dialog.DPIGroupBox->setVisible(!Canvas);
  dialog.adjustSize();
  if (dialog.exec() != QDialog::Accepted) return false;
  Main.ShowProgress(0);
  ToBackground(View);
  // Text that is no number reads as 0, which skips the resize.
  Width = dialog.PixelsW.trimmed().toInt();
  Height = dialog.PixelsH.trimmed().toInt();
  return true;
}

}  // namespace

void TImageOps::Resize1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  int32_t w = 0, h = 0;
  if (!AskSize(Main, view, true, w, h)) return;
  const TfResize& dialog = fResize(Main);
  const auto halign = static_cast<TIEHAlign>(std::max(0, dialog.HorizontalComboBox->currentIndex()));
  const auto valign = static_cast<TIEVAlign>(std::max(0, dialog.VerticalComboBox->currentIndex()));
  const int32_t alpha = dialog.TransparentCheckBox->isChecked() ? 0 : 255;
  Main.RunImageCommand(
      QStringLiteral("Resize Canvas"),
      [=](TVazuzAdProc& P) {
        if (w > 0 && h > 0) P.ImageResize(w, h, halign, valign, alpha);
      },
      true);
}

void TImageOps::Resample1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  int32_t w = 0, h = 0;
  if (!AskSize(Main, view, false, w, h)) return;
  const TfResize& dialog = fResize(Main);
  const auto filter = static_cast<TResampleFilter>(std::max(0, dialog.FilterComboBox->currentIndex()));
  // The resolution is the file's to keep; a DPI that is no number or 0
  // leaves it as it was.
  if (const int32_t dpi = EditInteger(dialog.DPIEdit); dpi > 0 && w > 0 && h > 0) {
    view->IO()->Params()->SetDpiX(dpi);
    view->IO()->Params()->SetDpiY(dpi);
  }
  Main.RunImageCommand(
      QStringLiteral("Resize Image"),
      [=](TVazuzAdProc& P) {
        if (w > 0 && h > 0) P.Resample(w, h, filter);
      },
      true);
}

void TImageOps::Merge1Click(TMainForm& Main) {
  TVazuzAdView* view = ActiveView(Main);
  if (!view) return;
  TfMergeDialog& dialog = fMergeDialog(Main);
  if (dialog.exec() == QDialog::Accepted) {
    const std::vector<TMDIChild*> docs = Main.Children();
    const int index = dialog.SourceImageListBox->currentRow();
    if (index >= 0 && size_t(index) < docs.size() && !docs[size_t(index)]->VazuzAdView1->IsEmpty()) {
      // A copy, so that a document merged into itself reads a source that
      // does not change under the blend.
      auto source = std::make_shared<TIEBitmap>(docs[size_t(index)]->VazuzAdView1->IEBitmap());
      const int32_t pcf = 100 - dialog.MergeTrackBar->value();
      Main.RunImageCommand(String(), [source, pcf](TVazuzAdProc& P) { P.Merge(source.get(), pcf); });
    }
  }
  if (TVazuzAdView* still = ActiveView(Main)) Finish(Main, still);
}

namespace {

// The active document and the other one, when exactly two are open.
bool ComparedPair(TMainForm& Main, TMDIChild*& First, TMDIChild*& Second) {
  const std::vector<TMDIChild*> docs = Main.Children();
  First = Main.ActiveChild();
  if (docs.size() != 2 || !First) return false;
  Second = docs[0] == First ? docs[1] : docs[0];
  return !First->VazuzAdView1->IsEmpty() && !Second->VazuzAdView1->IsEmpty();
}

}  // namespace

void TImageOps::VisualCompare1Click(TMainForm& Main) {
  TMDIChild *first = nullptr, *second = nullptr;
  if (!ComparedPair(Main, first, second)) return;
  String answer;
  int32_t p = 55;
  if (InputQuery(QStringLiteral("Percent of Merge"), QStringLiteral("Insert Percentage of Merge (default 55):"), answer) &&
      !answer.trimmed().isEmpty()) {
    p = answer.trimmed().toInt();
  }
  auto other = std::make_shared<TIEBitmap>(second->VazuzAdView1->IEBitmap());
  Main.RunImageCommand(String(), [](TVazuzAdProc& P) { P.Negative(); });
  Main.RunImageCommand(String(), [other, p](TVazuzAdProc& P) { P.Merge(other.get(), 100 - p); });
  second->VazuzAdView1->Proc()->ClearAllRedo();
  if (QWidget* window = second->parentWidget()) window->close();
  if (Main.ActiveChild() != first) Main.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
  const TIEBitmap* b = first->VazuzAdView1->IEBitmap();
  first->setWindowTitle(DocumentCaption(QStringLiteral("New"), b->Width(), b->Height(), first->VazuzAdView1->Zoom()));
  first->VazuzAdView1->Proc()->ClearAllRedo();
  Main.UpdateMenu();
  Main.SyncTabs();
}

void TImageOps::VisualCompare2Click(TMainForm& Main) {
  TMDIChild *first = nullptr, *second = nullptr;
  if (!ComparedPair(Main, first, second)) return;
  Main.FileNewItemClick();
  TMDIChild* result = Main.ActiveChild();
  if (!result || result == first || result == second) return;
  Main.ShowProgress(0);
  TVazuzAdView* view = result->VazuzAdView1;
  TIEBitmap* diff = view->IEBitmap();
  diff->Allocate(1, 1, ie8g);
  first->VazuzAdView1->Proc()->CompareWith(second->VazuzAdView1->IEBitmap(), diff, false, 1.0, iecwGrayScale);
  view->Update();
  view->Fit();
  Main.ShowProgress(-1);
  first->VazuzAdView1->Proc()->ClearAllRedo();
  second->VazuzAdView1->Proc()->ClearAllRedo();
  view->Proc()->ClearAllUndo();
  result->setWindowTitle(DocumentCaption(QStringLiteral("New"), diff->Width(), diff->Height(), view->Zoom()));
  result->Changed = false;
  Main.UpdateMenu();
  Main.SyncTabs();
  result->setFocus();
}
