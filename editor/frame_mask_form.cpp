// The frame mask window and its command.
#include "editor/frame_mask_form.h"

#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/layer.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/multi_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

const QStringList& FrameMaskFilterNames() {
  static const QStringList names{QStringLiteral("None"),     QStringLiteral("Triangle"),   QStringLiteral("Hermite"),
                                 QStringLiteral("Bell"),     QStringLiteral("Spline"),     QStringLiteral("Lanczos3"),
                                 QStringLiteral("Mitchell"), QStringLiteral("Nearest"),    QStringLiteral("Linear"),
                                 QStringLiteral("FastLinear"), QStringLiteral("Bilinear"), QStringLiteral("Bicubic"),
                                 QStringLiteral("ProjectBW"), QStringLiteral("ProjectWB")};
  return names;
}

void ApplyFrameMask(TIEBitmap& Image, TIEBitmap& Mask, int32_t Filter, bool Invert) {
  const int32_t w = Image.Width(), h = Image.Height();
  if (w <= 0 || h <= 0 || Mask.Width() <= 0 || Mask.Height() <= 0) return;
  Image.SetPixelFormat(ie24RGB);
  if (Image.HasAlphaChannel(false)) Image.RemoveAlphaChannel(false);
  Mask.SetPixelFormat(ie24RGB);
  // Stretched, not fitted: the frame follows the picture's edges.
  Mask.Resample(w, h, TResampleFilter(std::clamp(Filter, 0, int32_t(rfProjectWB))));
  const TRGB corner = static_cast<const TRGB*>(Mask.Scanline(0))[0];
  const bool black = corner.r == 0 && corner.g == 0 && corner.b == 0;
  // Without inversion the frame's corner is always the light side.
  const bool negative = Invert || black;
  for (int32_t y = 0; y < h; ++y) {
    auto* dst = static_cast<TRGB*>(Image.Scanline(y));
    auto* m = static_cast<TRGB*>(Mask.Scanline(y));
    for (int32_t x = 0; x < w; ++x) {
      TRGB c = m[x];
      if (negative) c = TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)};
      // The mask's red is its opacity: white covers, black lets through.
      const uint32_t a = c.r, na = 255u - a;
      dst[x].b = uint8_t((c.b * a + dst[x].b * na + 127) / 255);
      dst[x].g = uint8_t((c.g * a + dst[x].g * na + 127) / 255);
      dst[x].r = uint8_t((c.r * a + dst[x].r * na + 127) / 255);
    }
  }
}

TFrameForm1::TFrameForm1(QWidget* Parent) : QDialog(Parent), fImage(std::make_unique<TIEBitmap>()) {
  setObjectName(QStringLiteral("FrameForm1"));
  setWindowTitle(QStringLiteral("Frame Mask"));
  auto* top = new QVBoxLayout(this);
  auto* views = new QHBoxLayout;
  VazuzAdMView1 = new TVazuzAdMView(this);
  VazuzAdMView1->setObjectName(QStringLiteral("VazuzAdMView1"));
  VazuzAdMView1->SetThumbWidth(110);
  VazuzAdMView1->SetThumbHeight(110);
  VazuzAdMView1->SetGridWidth(1);
  VazuzAdMView1->setMinimumWidth(160);
  VazuzAdMView1->OnImageSelect = [this](TVazuzAdMView*, int32_t Index) { VazuzAdMView1ImageSelect(Index); };
  VazuzAdView1 = new TVazuzAdView(this);
  VazuzAdView1->setObjectName(QStringLiteral("VazuzAdView1"));
  VazuzAdView1->SetAutoShrink(true);
  VazuzAdView1->SetAutoStretch(true);
  VazuzAdView1->SetCenter(true);
  VazuzAdView1->setMinimumSize(400, 300);
  views->addWidget(VazuzAdMView1);
  views->addWidget(VazuzAdView1, 1);
  top->addLayout(views, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Filter:"), this));
  FilterComboBox = new QComboBox(this);
  FilterComboBox->setObjectName(QStringLiteral("FilterComboBox"));
  FilterComboBox->addItems(FrameMaskFilterNames());
  FilterComboBox->setCurrentIndex(rfBilinear);
  row->addWidget(FilterComboBox);
  InvertCheckBox = new QCheckBox(QStringLiteral("Invert Mask"), this);
  InvertCheckBox->setObjectName(QStringLiteral("InvertCheckBox"));
  row->addWidget(InvertCheckBox);
  BrowseButton = new QPushButton(QStringLiteral("&Browse"), this);
  BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
  row->addWidget(BrowseButton);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->hide();
  row->addWidget(ProgressBar1, 1);
  row->addStretch(1);
  const TOkCancelButtons okCancel = AddOkCancelButtons(this, row, QStringLiteral("&Ok"));
  OkButton = okCancel.Ok;
  CancelButton = okCancel.Cancel;
  top->addLayout(row);
  connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
  resize(760, 520);
  const String masks = QCoreApplication::applicationDirPath() + QStringLiteral("/Mask");
  if (QDir(masks).exists()) FillFromFolder(masks);
}

TFrameForm1::~TFrameForm1() = default;

void TFrameForm1::SetImage(TIEBitmap* Image) {
  fImage = std::make_unique<TIEBitmap>();
  if (Image) fImage->Assign(Image);
  fApplied = false;
  if (Image)
    VazuzAdView1->Assign(fImage.get());
  else
    VazuzAdView1->Blank();
  VazuzAdView1->Update();
}

void TFrameForm1::FillFromFolder(const String& Folder) {
  fFolder = Folder;
  VazuzAdMView1->Clear();
  fFiles.clear();
  QStringList failed;
  const QStringList names = QDir(Folder).entryList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
  for (const String& name : names) {
    const String path = QDir(Folder).filePath(name);
    if (!IECanReadFile(path, false)) continue;
    TVazuzAdIO io;
    bool ok = false;
    try {
      ok = io.LoadFromFile(path, true) && io.IEBitmap() && io.IEBitmap()->Width() > 0;
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) {
      failed << name + QStringLiteral(": ") +
                    (io.LastError().isEmpty() ? QStringLiteral("the file holds no picture that can be read") : io.LastError());
      continue;
    }
    TIEBitmap* b = io.IEBitmap();
    const double scale = std::min(1.0, 100.0 / double(std::max(b->Width(), b->Height())));
    b->Resample(std::max(1, int32_t(b->Width() * scale)), std::max(1, int32_t(b->Height() * scale)), rfTriangle);
    VazuzAdMView1->AppendImage(b);
    VazuzAdMView1->SetImageBottomText(VazuzAdMView1->ImageCount() - 1, name);
    fFiles.push_back(path);
  }
  if (!failed.isEmpty())
    MessageDlg((failed.size() == 1 ? QStringLiteral("This mask cannot be used:\n") : QStringLiteral("These masks cannot be used:\n")) +
                   failed.join(u'\n'),
               mtWarning, {mbOK});
}

void TFrameForm1::BrowseButtonClick() {
  String folder = fFolder;
  if (ExecuteFolderDialog(folder, QStringLiteral("Frame Mask"))) FillFromFolder(folder);
}

void TFrameForm1::VazuzAdMView1ImageSelect(int32_t Index) {
  if (Index < 0 || Index >= int32_t(fFiles.size())) return;
  // Each mask is laid over the document itself, so masks never pile up.
  TIEBitmap preview;
  preview.Assign(fImage.get());
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  TVazuzAdIO io;
  bool ok = false;
  try {
    ok = io.LoadFromFile(fFiles[size_t(Index)], true) && io.IEBitmap() && io.IEBitmap()->Width() > 0;
  } catch (const std::exception&) {
    ok = false;
  }
  ProgressBar1->setValue(30);
  if (ok) {
    ApplyFrameMask(preview, *io.IEBitmap(), FilterComboBox->currentIndex(), InvertCheckBox->isChecked());
    fApplied = true;
  } else {
    MessageDlg(QStringLiteral("The mask ") + fFiles[size_t(Index)] + QStringLiteral(" cannot be used: ") +
                   (io.LastError().isEmpty() ? QStringLiteral("the file holds no picture that can be read") : io.LastError()),
               mtError, {mbOK});
  }
  ProgressBar1->setValue(100);
  VazuzAdView1->LockPaint();
  VazuzAdView1->Assign(ok ? &preview : fImage.get());
  VazuzAdView1->UnlockPaint();
  VazuzAdView1->Update();
  ProgressBar1->hide();
}

String TFrameForm1::MaskNames() const {
  QStringList names;
  for (const String& f : fFiles) names << QDir(f).dirName();
  return names.join(u'|');
}

void TMainForm::FrameMask1Click() {
  TMDIChild* child = ActiveChild();
  if (!child || child->VazuzAdView1->IsEmpty()) return;
  auto* form = findChild<TFrameForm1*>();
  if (!form) form = new TFrameForm1(this);
  TVazuzAdView* view = child->VazuzAdView1;
  form->SetImage(view->IEBitmap());
  ShowProgress(0);
  for (int32_t i = 0; i < view->LayersCount(); ++i)
    if (TIELayer* l = view->GetLayer(i)) l->SetSelected(false);
  view->SetLayersCurrent(0);
  const bool accepted = form->exec() == QDialog::Accepted && form->MaskApplied();
  ShowProgress(-1);
  if (accepted) {
    TIEBitmap* framed = form->VazuzAdView1->IEBitmap();
    RunImageCommand(QStringLiteral("Frame Mask"), [view, framed](TVazuzAdProc& Proc) {
      Proc.SaveUndo(QStringLiteral("Frame Mask"), ieuImage, false, 0);
      view->IEBitmap()->Assign(framed);
    });
  } else {
    view->Proc()->ClearAllRedo();
    UpdateMenu();
  }
  // The preview holds a copy of the document only while it is shown.
  form->SetImage(nullptr);
}
