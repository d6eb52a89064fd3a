#include "velora/velora_layout.h"

#include "velora/named_widget.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/widgets/controls/color_button.h"
#include "transitions/transition_view.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

const char* const BackgroundFilter =
    "All (*.cur *.pcx *.ani *.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.ico *.emf *.wmf)";

TBackgroundMode ModeOfText(const String& Text) {
  if (Text == u"Centered") return bmCentered;
  if (Text == u"Stretched") return bmStretched;
  if (Text == u"Tiled") return bmTiled;
  return bmNone;
}

// The transition control has no "default" of its own: black stands for it.
TColor Solid(TColor Color) { return Color == clDefault ? clBlack : Color; }

}  // namespace

TVeloraLayout::TVeloraLayout(TTransitionView& View) : fView(View) {
  fPage = new QWidget;
  auto* row = new QHBoxLayout(fPage);
  UseBackground = Named(new QCheckBox(QStringLiteral("Use Background as:")), "UseBackground");
  UseBackground->setToolTip(NoBackgroundHint);
  BackgroundMode = Named(new QComboBox, "BackgroundMode");
  BackgroundMode->addItems({QStringLiteral("Centered"), QStringLiteral("Stretched"), QStringLiteral("Tiled")});
  BackgroundMode->setCurrentIndex(-1);
  BackgroundMode->setEnabled(false);
  BrowseBackground = Named(new QPushButton(QStringLiteral("Browse")), "BrowseBackground");
  BrowseBackground->setEnabled(false);
  auto* colours = new QGroupBox(QStringLiteral("Background Color"));
  auto* colourRow = new QHBoxLayout(colours);
  UseManualColor = Named(new QRadioButton(QStringLiteral("Manual Color")), "UseManualColor");
  UseAverageColor = Named(new QRadioButton(QStringLiteral("Average Color")), "UseAverageColor");
  UseDominantColor = Named(new QRadioButton(QStringLiteral("Dominant Color")), "UseDominantColor");
  UseManualColor->setChecked(true);
  BackgroundColor = Named(new TOfficeColorButton, "BackgroundColor");
  BackgroundColor->SetSelectedColor(clDefault);
  BackgroundColor->setToolTip(QStringLiteral("Background Color"));
  for (QWidget* w : std::initializer_list<QWidget*>{UseManualColor, UseAverageColor, UseDominantColor, BackgroundColor})
    colourRow->addWidget(w);
  FrameWidth = Named(new QSpinBox, "FrameWidth");
  FrameWidth->setRange(0, 10);
  FrameColor = Named(new TOfficeColorButton, "FrameColor");
  FrameColor->SetSelectedColor(clDefault);
  FrameColor->setToolTip(QStringLiteral("Frame Color"));
  row->addWidget(UseBackground);
  row->addWidget(BackgroundMode);
  row->addWidget(BrowseBackground);
  row->addWidget(colours);
  row->addWidget(new QLabel(QStringLiteral("Frame:")));
  row->addWidget(FrameWidth);
  row->addWidget(FrameColor);
  row->addStretch();

  QObject::connect(UseBackground, &QCheckBox::clicked, fPage, [this] { UseBackgroundClick(); });
  QObject::connect(BackgroundMode, &QComboBox::currentIndexChanged, fPage, [this] { BackgroundModeChange(); });
  QObject::connect(BrowseBackground, &QPushButton::clicked, fPage, [this] { BrowseBackgroundClick(); });
  BackgroundColor->OnColorChange = [this](TObject*) { fView.SetColor(Solid(BackgroundColor->SelectedColor())); };
  FrameColor->OnColorChange = [this](TObject*) { fView.SetFrameColor(Solid(FrameColor->SelectedColor())); };
  QObject::connect(FrameWidth, &QSpinBox::valueChanged, fPage, [this](int Value) { fView.SetFrameWidth(Value); });
}

void TVeloraLayout::ApplyStored() {
  fView.SetColor(Solid(BackgroundColor->SelectedColor()));
  fView.SetFrameColor(Solid(FrameColor->SelectedColor()));
  fView.SetFrameWidth(FrameWidth->value());
  UseBackgroundClick();
}

TSlideBackground TVeloraLayout::BackgroundRule() const {
  if (UseAverageColor->isChecked()) return TSlideBackground::Average;
  if (UseDominantColor->isChecked()) return TSlideBackground::Dominant;
  return TSlideBackground::Manual;
}

void TVeloraLayout::ApplySlideColor(TColor Color) {
  if (BackgroundRule() == TSlideBackground::Manual || Color == clDefault) return;
  BackgroundColor->SetSelectedColor(Color);
  fView.SetColor(Color);
}

void TVeloraLayout::SetLayoutFromList() {
  fView.SetBgMode(UseBackground->isChecked() ? ModeOfText(BackgroundMode->currentText()) : bmNone);
}

void TVeloraLayout::UseBackgroundClick() {
  const bool on = UseBackground->isChecked();
  BackgroundMode->setEnabled(on);
  BrowseBackground->setEnabled(on);
  if (!on) {
    fView.SetBgMode(bmNone);
    return;
  }
  SetLayoutFromList();
  const String file = UseBackground->toolTip();
  if (!file.isEmpty() && file != NoBackgroundHint && !LoadBackground(file)) fView.SetBgMode(bmNone);
}

void TVeloraLayout::BackgroundModeChange() { SetLayoutFromList(); }

void TVeloraLayout::BrowseBackgroundClick() {
  if (!UseBackground->isChecked()) return;
  const String file = QFileDialog::getOpenFileName(fPage->window(), QStringLiteral("Background Picture"), String(),
                                                   QString::fromLatin1(BackgroundFilter));
  if (file.isEmpty()) return;
  // The path is kept only once the picture is shown: a picture that cannot
  // be read leaves the earlier choice as it was.
  if (!LoadBackground(file)) return;
  SetLayoutFromList();
  UseBackground->setToolTip(file);
}

bool TVeloraLayout::LoadBackground(const String& FileName) {
  // Read as the slides are, so that every format the show plays serves,
  // and a picture too large is refused before it is decoded.
  TSlideRequest request;
  request.Path = FileName;
  const TPreparedSlide picture = PrepareSlide(request);
  if (!picture.Ok) {
    if (OnProblem) OnProblem(QStringLiteral("\n\rSorry, the background picture cannot be shown.\n\r") + picture.Error);
    return false;
  }
  TPicture background;
  background.Bitmap()->AssignQImage(picture.Image);
  fView.SetBgPicture(&background);
  return true;
}
