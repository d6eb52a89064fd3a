#include "editor/enhance_forms.h"

#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/color_curve.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The dialogs' Ok and Cancel buttons at the right of a row of their own.
QHBoxLayout* OkCancelRow(QDialog* Dialog, const QString& OkCaption) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  AddOkCancelButtons(Dialog, row, OkCaption);
  return row;
}

// A dialog's image view, shrunk and stretched to its box.
TVazuzAdView* PreviewView(QWidget* Parent, int MinWidth, int MinHeight) {
  auto* view = new TVazuzAdView(Parent);
  view->setObjectName(QStringLiteral("VazuzAdView1"));
  view->SetAutoShrink(true);
  view->SetAutoStretch(true);
  view->setMinimumSize(MinWidth, MinHeight);
  return view;
}

// Lets through only the keys a field takes: digits and Backspace, and the
// extra characters given; every other typed key is swallowed.
class TKeyFilter : public QObject {
 public:
  TKeyFilter(QObject* Parent, QString Extra) : QObject(Parent), fExtra(std::move(Extra)) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(Event);
      const QString text = key->text();
      if (!text.isEmpty() && text[0].isPrint()) {
        const QChar c = text[0];
        if (!c.isDigit() && !fExtra.contains(c)) return true;
      }
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QString fExtra;
};

QLineEdit* Field(QWidget* Page, QFormLayout* Form, const char* Name, const char* Label, const char* Default,
                 const QString& Extra) {
  auto* edit = new QLineEdit(QString::fromLatin1(Default), Page);
  edit->setObjectName(QString::fromLatin1(Name));
  edit->installEventFilter(new TKeyFilter(edit, Extra));
  Form->addRow(QString::fromLatin1(Label), edit);
  return edit;
}

}  // namespace

int32_t EnhanceFieldInt(const String& Text) {
  bool ok = false;
  const int32_t v = Text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

double EnhanceFieldDouble(const String& Text) {
  bool ok = false;
  String t = Text.trimmed();
  double v = t.toDouble(&ok);
  if (!ok) v = String(t).replace(u',', u'.').toDouble(&ok);
  if (!ok) v = String(t).replace(u'.', u',').toDouble(&ok);
  return ok ? v : 0;
}

// ---- Curves ----

TFormCurves::TFormCurves(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("FormCurves"));
  setWindowTitle(QStringLiteral("Curves"));
  auto* top = new QHBoxLayout(this);
  imgPreview = new TVazuzAdView(this);
  imgPreview->setObjectName(QStringLiteral("imgPreview"));
  imgPreview->SetAutoShrink(true);
  imgPreview->SetZoomFilter(rfFastLinear);
  imgPreview->setMinimumSize(360, 300);
  top->addWidget(imgPreview, 1);

  auto* panel = new QVBoxLayout;
  IEColorCurve1 = new TIEColorCurve(this);
  IEColorCurve1->setObjectName(QStringLiteral("IEColorCurve1"));
  IEColorCurve1->setFixedSize(260, 260);
  panel->addWidget(IEColorCurve1);
  auto* form = new QFormLayout;
  PresetComboBox = new QComboBox(this);
  PresetComboBox->setObjectName(QStringLiteral("PresetComboBox"));
  PresetComboBox->setMaxVisibleItems(20);
  form->addRow(QStringLiteral("Preset:"), PresetComboBox);
  ChannelComboBox = new QComboBox(this);
  ChannelComboBox->setObjectName(QStringLiteral("ChannelComboBox"));
  ChannelComboBox->addItems({QStringLiteral("RGB"), QStringLiteral("Red"), QStringLiteral("Green"),
                             QStringLiteral("Blue")});
  form->addRow(QStringLiteral("Channel:"), ChannelComboBox);
  panel->addLayout(form);
  auto* resets = new QHBoxLayout;
  auto* reset = new QPushButton(QStringLiteral("Reset Channel"), this);
  reset->setObjectName(QStringLiteral("ResetButton"));
  auto* resetAll = new QPushButton(QStringLiteral("Reset All"), this);
  resetAll->setObjectName(QStringLiteral("ResetAllButton"));
  resets->addWidget(reset);
  resets->addWidget(resetAll);
  panel->addLayout(resets);
  const auto box = [this, panel](const char* Name, const char* Text) {
    auto* b = new QCheckBox(QString::fromLatin1(Text), this);
    b->setObjectName(QString::fromLatin1(Name));
    panel->addWidget(b);
    return b;
  };
  GuidelinesCheckBox = box("GuidelinesCheckBox", "Guidelines");
  CursorSightCheckBox = box("CursorSightCheckBox", "Cursor Sight");
  CircularPointsCheckBox = box("CircularPointsCheckBox", "Circular Points");
  SmallPointsCheckBox = box("SmallPointsCheckBox", "Small Filled Points");
  panel->addStretch(1);
  panel->addLayout(OkCancelRow(this, QStringLiteral("Ok")));
  top->addLayout(panel);

  // The editor's own settings shown as the boxes start.
  ChannelComboBox->setCurrentIndex(0);
  IEColorCurve1->PointFillColor = clNone;
  CursorSightCheckBox->setChecked(IEColorCurve1->DisplayOptions & coCursorSight);
  GuidelinesCheckBox->setChecked(IEColorCurve1->DisplayOptions & coGuidelines);
  CircularPointsCheckBox->setChecked(IEColorCurve1->PointShape == iesEllipse);
  SmallPointsCheckBox->setChecked(IEColorCurve1->PointSize == 4);
  FillPresetList();

  connect(PresetComboBox, &QComboBox::activated, this, [this](int Index) {
    if (Index < 0) return;
    IEColorCurve1->LoadCurveFromFile(PresetFolder() + PresetComboBox->itemText(Index) + QStringLiteral(".acv"));
  });
  connect(ChannelComboBox, &QComboBox::currentIndexChanged, this,
          [this](int Index) { IEColorCurve1->SetChannel(TIECurveChannel(std::clamp(Index, 0, 3))); });
  connect(reset, &QPushButton::clicked, this, [this] { IEColorCurve1->ResetChannelCurve(); });
  connect(resetAll, &QPushButton::clicked, this, [this] { IEColorCurve1->ResetAllCurves(); });
  const auto option = [this](uint8_t Option, bool On) {
    IEColorCurve1->DisplayOptions = uint8_t(On ? IEColorCurve1->DisplayOptions | Option
                                               : IEColorCurve1->DisplayOptions & ~Option);
    IEColorCurve1->update();
  };
  connect(GuidelinesCheckBox, &QCheckBox::toggled, this, [option](bool On) { option(coGuidelines, On); });
  connect(CursorSightCheckBox, &QCheckBox::toggled, this, [option](bool On) { option(coCursorSight, On); });
  connect(CircularPointsCheckBox, &QCheckBox::toggled, this, [this](bool On) {
    IEColorCurve1->PointShape = On ? iesEllipse : iesRectangle;
    IEColorCurve1->update();
  });
  connect(SmallPointsCheckBox, &QCheckBox::toggled, this, [this](bool On) {
    IEColorCurve1->PointSize = On ? 4 : 8;
    IEColorCurve1->PointFillColor = On ? TColor(255) : clNone;
    IEColorCurve1->update();
  });
}

String TFormCurves::PresetFolder() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/Curves/");
}

void TFormCurves::FillPresetList() {
  const QDir folder(PresetFolder());
  if (!folder.exists()) return;
  QStringList names;
  for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (file.endsWith(QStringLiteral(".acv"), Qt::CaseInsensitive)) names << file.left(file.size() - 4);
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  PresetComboBox->clear();
  PresetComboBox->addItems(names);
  PresetComboBox->setCurrentIndex(-1);
}

// ---- Automatic enhancement ----

TAutoVazuzAdhanceForm::TAutoVazuzAdhanceForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("AutoVazuzAdhanceForm"));
  setWindowTitle(QStringLiteral("Auto Image Enhance"));
  auto* top = new QHBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  const QString digits, point = QStringLiteral("."), minus = QStringLiteral("-");
  const auto page = [this](const char* Title, int32_t Index) {
    auto* w = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(w);
    auto* form = new QFormLayout;
    v->addLayout(form);
    auto* preview = new QPushButton(QStringLiteral("Preview"), w);
    preview->setObjectName(QStringLiteral("Preview%1Button").arg(Index + 1));
    connect(preview, &QPushButton::clicked, this, [this, Index] { Preview(Index); });
    v->addWidget(preview, 0, Qt::AlignLeft);
    v->addStretch(1);
    PageControl1->addTab(w, QString::fromLatin1(Title));
    return std::make_pair(w, form);
  };
  auto [p1, f1] = page("Enhancement 1", 0);
  SubsampledSizeEdit = Field(p1, f1, "SubsampledSizeEdit", "Subsampled Size (4...inf)", "60", digits);
  SlopeEdit = Field(p1, f1, "SlopeEdit", "Slope (0..90 degrees)", "20", digits);
  CutEdit = Field(p1, f1, "CutEdit", "Cut (0..100)", "25", digits);
  NeighbourEdit = Field(p1, f1, "NeighbourEdit", "Neightbour (1..inf)", "2", digits);
  auto [p2, f2] = page("Enhancement 2", 1);
  ScaleCountEdit = Field(p2, f2, "ScaleCountEdit", "Scale Count (1..inf)", "3", digits);
  ScaleCurveEdit = Field(p2, f2, "ScaleCurveEdit", "Scale Curve (0..2)", "2", digits);
  VarianceEdit = Field(p2, f2, "VarianceEdit", "Variance (0.000...)", "1.8", point);
  ScaleHighEdit = Field(p2, f2, "ScaleHighEdit", "Scale High (4..250)", "200", digits);
  OnlyLuminanceCheckBox = new QCheckBox(QStringLiteral("Only Luminance"), p2);
  OnlyLuminanceCheckBox->setObjectName(QStringLiteral("OnlyLuminanceCheckBox"));
  OnlyLuminanceCheckBox->setChecked(true);
  f2->addRow(OnlyLuminanceCheckBox);
  auto [p3, f3] = page("Enhancement 3", 2);
  GammaEdit = Field(p3, f3, "GammaEdit", "Gamma (0.1..inf)", "0.35", point);
  SaturationEdit = Field(p3, f3, "SaturationEdit", "Saturation (-100..100)", "80", minus);

  auto* right = new QVBoxLayout;
  VazuzAdView1 = PreviewView(this, 320, 240);
  right->addWidget(VazuzAdView1, 1);
  right->addLayout(OkCancelRow(this, QStringLiteral("&Ok")));
  // Wide enough for the three tabs side by side.
  PageControl1->setMinimumWidth(PageControl1->tabBar()->sizeHint().width() + 12);
  top->addWidget(PageControl1);
  top->addLayout(right, 1);
  setFixedSize(sizeHint());
}

void TAutoVazuzAdhanceForm::ApplyPage(int32_t Page, TVazuzAdView& View) const {
  TVazuzAdProc& proc = *View.Proc();
  switch (Page) {
    case 0:
      proc.AutoVazuzAdhance1(EnhanceFieldInt(SubsampledSizeEdit->text()), EnhanceFieldInt(SlopeEdit->text()),
                             EnhanceFieldInt(CutEdit->text()), EnhanceFieldInt(NeighbourEdit->text()));
      break;
    case 1:
      proc.AutoVazuzAdhance2(EnhanceFieldInt(ScaleCountEdit->text()), EnhanceFieldInt(ScaleCurveEdit->text()),
                             EnhanceFieldDouble(VarianceEdit->text()), EnhanceFieldInt(ScaleHighEdit->text()),
                             OnlyLuminanceCheckBox->isChecked());
      break;
    default:
      proc.AutoVazuzAdhance3(EnhanceFieldDouble(GammaEdit->text()), EnhanceFieldInt(SaturationEdit->text()));
      break;
  }
}

void TAutoVazuzAdhanceForm::TakeSnapshot() {
  TVazuzAdProc& proc = *VazuzAdView1->Proc();
  proc.ClearAllUndo();
  proc.SaveUndo(ieuImage, true);
}

void TAutoVazuzAdhanceForm::Preview(int32_t Page) {
  TVazuzAdProc& proc = *VazuzAdView1->Proc();
  // Each preview starts from the picture as the dialog opened with it, so
  // previews never pile up.
  if (proc.CanUndo()) {
    proc.UndoAt(0, false);
  }
  proc.SetAutoUndo(false);
  ApplyPage(Page, *VazuzAdView1);
  proc.SetAutoUndo(true);
  VazuzAdView1->Update();
}

TFormCurves& GetFormCurves(QWidget* Owner) {
  static QPointer<TFormCurves> form;
  if (!form) form = new TFormCurves(Owner);
  return *form;
}

TAutoVazuzAdhanceForm& GetAutoVazuzAdhanceForm(QWidget* Owner) {
  static QPointer<TAutoVazuzAdhanceForm> form;
  if (!form) form = new TAutoVazuzAdhanceForm(Owner);
  return *form;
}

// ---- Colour matching ----

TMatchColorForm::TMatchColorForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("MatchColorForm"));
  setWindowTitle(QStringLiteral("Match Color"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  TargetEdit = new QLineEdit(this);
  TargetEdit->setObjectName(QStringLiteral("TargetEdit"));
  TargetEdit->setReadOnly(true);
  form->addRow(QStringLiteral("Target:"), TargetEdit);
  SourceComboBox = new QComboBox(this);
  SourceComboBox->setObjectName(QStringLiteral("SourceComboBox"));
  form->addRow(QStringLiteral("Source:"), SourceComboBox);
  top->addLayout(form);
  VazuzAdView1 = PreviewView(this, 360, 260);
  top->addWidget(VazuzAdView1, 1);
  top->addLayout(OkCancelRow(this, QStringLiteral("&Ok")));
  connect(SourceComboBox, &QComboBox::activated, this, [this](int Index) { SourceComboBoxSelect(Index); });
  // The names may be longer than the boxes: the hint shows them whole.
  connect(SourceComboBox, &QComboBox::currentTextChanged, SourceComboBox, &QWidget::setToolTip);
  connect(TargetEdit, &QLineEdit::textChanged, TargetEdit, &QWidget::setToolTip);
  setFixedSize(sizeHint());
}

namespace {

struct TChannelStats {
  int64_t Mean[3] = {};
  int64_t Deviation[3] = {};
};

TChannelStats StatsOf(TIEBitmap* B) {
  TChannelStats s;
  const int64_t n = int64_t(B->Width()) * B->Height();
  if (n <= 0) return s;
  int64_t sum[3] = {};
  for (int32_t y = 0; y < B->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B->Scanline(y));
    for (int32_t x = 0; x < B->Width() * 3; ++x) sum[x % 3] += row[x];
  }
  for (int c = 0; c < 3; ++c) s.Mean[c] = sum[c] / n;
  int64_t sq[3] = {};
  for (int32_t y = 0; y < B->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B->Scanline(y));
    for (int32_t x = 0; x < B->Width() * 3; ++x) {
      const int64_t d = row[x] - s.Mean[x % 3];
      sq[x % 3] += d * d;
    }
  }
  for (int c = 0; c < 3; ++c)
    s.Deviation[c] = sq[c] == 0 ? 0 : int64_t(std::trunc(std::sqrt(double(sq[c]) / double(n))));
  return s;
}

}  // namespace

void TMatchColorForm::CorrectColor(TIEBitmap* Target, TIEBitmap* Reference) {
  if (!Target || !Reference || Target->Width() <= 0 || Reference->Width() <= 0) return;
  if (Target->PixelFormat() != ie24RGB) Target->SetPixelFormat(ie24RGB);
  TIEBitmap rgb;
  if (Reference->PixelFormat() != ie24RGB) {
    rgb.Assign(Reference);
    rgb.SetPixelFormat(ie24RGB);
    Reference = &rgb;
  }
  TChannelStats t = StatsOf(Target);
  const TChannelStats r = StatsOf(Reference);
  for (int c = 0; c < 3; ++c)
    if (t.Deviation[c] == 0) t.Deviation[c] = 1;
  for (int32_t y = 0; y < Target->Height(); ++y) {
    auto* row = static_cast<uint8_t*>(Target->Scanline(y));
    for (int32_t x = 0; x < Target->Width() * 3; ++x) {
      const int c = x % 3;
      const double v = double(r.Mean[c]) + double((row[x] - t.Mean[c]) * r.Deviation[c]) / double(t.Deviation[c]);
      row[x] = uint8_t(std::clamp<int64_t>(int64_t(std::trunc(v)), 0, 255));
    }
  }
}

void TMatchColorForm::TakeSnapshot() {
  TVazuzAdProc& proc = *VazuzAdView1->Proc();
  proc.ClearAllUndo();
  proc.SaveUndo(ieuImage, true);
}

void TMatchColorForm::SourceComboBoxSelect(int32_t Index) {
  TVazuzAdProc& proc = *VazuzAdView1->Proc();
  if (proc.CanUndo()) proc.UndoAt(0, false);
  if (TIEBitmap* reference = SourceImage ? SourceImage(Index) : nullptr)
    CorrectColor(VazuzAdView1->IEBitmap(), reference);
  VazuzAdView1->IEBitmap()->Changed();
  VazuzAdView1->Update();
}

TMatchColorForm& GetMatchColorForm(QWidget* Owner) {
  static QPointer<TMatchColorForm> form;
  if (!form) form = new TMatchColorForm(Owner);
  return *form;
}
