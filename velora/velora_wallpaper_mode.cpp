#include "velora/velora_wallpaper_mode.h"

#include "velora/named_widget.h"

#include "imaging/metadata/format_registry.h"
#include "suite/wallpaper.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

// Pictures narrower or lower than this are tiled by the Smart placement.
constexpr double kTileSize = 400.0;
// Pictures enlarged less than this to fill the screen are centred.
constexpr double kScalingLimit = 2.1;
constexpr double kWidthShare = 0.9;
constexpr double kHeightShare = 1.0;

}  // namespace

TSmartWallpaper SmartWallpaperChoice(TSmartFactors& Factors, bool HasPicture, int32_t ScreenWidth,
                                     int32_t ScreenHeight, int32_t ImageWidth, int32_t ImageHeight, bool Readable) {
  TSmartWallpaper choice;
  const double sw = ScreenWidth, sh = ScreenHeight;
  if (HasPicture && ImageWidth > 0 && ImageHeight > 0) {
    Factors.Scaling = std::min(sh / ImageHeight, sw / ImageWidth);
    Factors.HeightTiling = sh / kTileSize;
    Factors.WidthTiling = sw / kTileSize;
    choice.Tiled = sh / Factors.HeightTiling > ImageHeight || sw / Factors.WidthTiling > ImageWidth;
  }
  const bool wide = sw > 0 && sh > 0 && ImageWidth / sw >= kWidthShare && ImageHeight / sh <= kHeightShare;
  choice.Centered = Readable && (Factors.Scaling < kScalingLimit || wide);
  return choice;
}

TVeloraWallpaperMode::TVeloraWallpaperMode(QWidget& Host) : fHost(Host) {
  fPage = new QWidget;
  auto* row = new QHBoxLayout(fPage);
  DesktopModeGroupBox = Named(new QGroupBox(QStringLiteral("Wallpaper")), "DesktopModeGroupBox");
  auto* buttons = new QHBoxLayout(DesktopModeGroupBox);
  struct TButton {
    QRadioButton** Button;
    const char* Name;
    const char* Caption;
  };
  for (const TButton& b : {TButton{&CenteredButton, "CenteredButton", "Centered"},
                           TButton{&TiledButton, "TiledButton", "Tiled"},
                           TButton{&StretchedButton, "StretchedButton", "Stretched"},
                           TButton{&SmartButton, "SmartButton", "Smart"},
                           TButton{&FittedButton, "FittedButton", "Fitted"},
                           TButton{&FilledButton, "FilledButton", "Filled"}}) {
    *b.Button = Named(new QRadioButton(QString::fromLatin1(b.Caption)), b.Name);
    buttons->addWidget(*b.Button);
  }
  SmartButton->setChecked(true);
  DesktopModeGroupBox->setVisible(false);
  SetDesktopMode = Named(new QCheckBox(QStringLiteral("Enable")), "SetDesktopMode");
  row->addWidget(DesktopModeGroupBox, 1);
  row->addStretch();
  row->addWidget(SetDesktopMode, 0, Qt::AlignRight | Qt::AlignTop);
  QObject::connect(SetDesktopMode, &QCheckBox::toggled, fPage, [this] { SetDesktopModeClick(); });
}

TWallpaperForm1* TVeloraWallpaperMode::Form() {
  TWallpaperForm1* form = GetWallpaperForm1(&fHost);
  if (!form->OnSaveWallpaperImage)
    form->OnSaveWallpaperImage = [this](const String& Source, String& Error) {
      if (!OnSavePicture) {
        Error = QStringLiteral("no picture reader");
        return false;
      }
      return OnSavePicture(Source, 0, 0, Error);
    };
  return form;
}

bool TVeloraWallpaperMode::Active() const { return SetDesktopMode->isChecked() && !DesktopModeGroupBox->isHidden(); }

void TVeloraWallpaperMode::SetDesktopModeClick() {
  if (OnSwitch) OnSwitch();
  DesktopModeGroupBox->setVisible(SetDesktopMode->isChecked());
}

void TVeloraWallpaperMode::UpdateWallpaperLabels(const String& Mode, const String& ShownImage, bool InActiveSource) {
  if (!InActiveSource || !IECanReadFile(ShownImage, false)) return;
  TWallpaperForm1* form = Form();
  const QFileInfo file(ShownImage);
  form->PictureValueLabel->setText(file.fileName());
  form->inValueLabel->setText(QDir::cleanPath(file.absolutePath()) + u'/');
  form->ModeValueLabel->setText(Mode);
}

void TVeloraWallpaperMode::ApplyDesktopMode(const String& ShownImage, bool InActiveSource, bool HasPicture,
                                            int32_t ImageWidth, int32_t ImageHeight) {
  if (!Active()) return;
  // A desktop that no setter knows would refuse every slide; it is said
  // once and the mode goes off.
  if (DetectDesktop() == TDesktopKind::Unknown) {
    SetDesktopMode->setChecked(false);
    if (OnProblem)
      OnProblem(QStringLiteral("\n\rSorry, the wallpaper cannot be set on this desktop (GNOME, Cinnamon, MATE, "
                               "KDE Plasma and Xfce are known).\n\rDesktop Mode is switched off."));
    return;
  }
  TWallpaperForm1* form = Form();
  struct TMode {
    QRadioButton* Button;
    const char* Text;
  };
  for (const TMode& m : {TMode{TiledButton, "Tiled"}, TMode{CenteredButton, "Centered"},
                         TMode{StretchedButton, "Stretched"}, TMode{FittedButton, "Fitted"},
                         TMode{FilledButton, "Filled"}}) {
    if (!m.Button->isChecked()) continue;
    UpdateWallpaperLabels(QString::fromLatin1(m.Text), ShownImage, InActiveSource);
    form->SetWallpaperButtonClick();
  }
  if (!SmartButton->isChecked()) return;
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QSize screen = primary ? primary->geometry().size() : QSize();
  const bool readable = IECanReadFile(ShownImage, false);
  const TSmartWallpaper choice =
      SmartWallpaperChoice(fFactors, HasPicture, screen.width(), screen.height(), ImageWidth, ImageHeight, readable);
  if (choice.Tiled) {
    UpdateWallpaperLabels(QStringLiteral("Tiled"), ShownImage, InActiveSource);
    form->SetWallpaperButtonClick();
  }
  if (!choice.Centered) return;
  // The centred wallpaper is the picture reduced to the screen, never
  // enlarged.
  String error;
  if (!OnSavePicture || !OnSavePicture(ShownImage, screen.width(), screen.height(), error)) {
    if (OnProblem) OnProblem(QStringLiteral("\n\rSorry, cannot save image\n") + error);
    return;
  }
  form->ModeValueLabel->setText(QStringLiteral("Smart with Centered"));
  form->SetWallpaperButtonClick();
}

void TVeloraWallpaperMode::ShowWallpaperWindow(const String& Mode, const String& ShownImage, bool InActiveSource) {
  UpdateWallpaperLabels(Mode, ShownImage, InActiveSource);
  TWallpaperForm1* form = Form();
  form->show();
  form->raise();
}

void TVeloraWallpaperMode::ClearWallpaper() {
  TWallpaperForm1* form = Form();
  form->ModeValueLabel->setText(QStringLiteral("Clear Wallpaper"));
  form->SetWallpaperButtonClick();
}
