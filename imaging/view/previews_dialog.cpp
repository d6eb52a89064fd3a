#include "imaging/view/previews_dialog.h"

#include "imaging/processing/engine/image_effect_apply.h"
#include "imaging/processing/filter/filter_file.h"
#include "imaging/processing/filter/fourier_image.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/view/color_curve.h"
#include "imaging/view/preview_pane.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/controls/color_button.h"
#include "platform/widgets/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

using P = TIEImageEffectParams;

// The client size of the dialog when none is stored.
constexpr int32_t kDefaultClientWidth = 619, kDefaultClientHeight = 462;

enum class TKind { Int, Double, Bool, Choice, Byte, Color };

// One control of a page and the field of the effect it sets.
struct TField {
  TField(const char* N, const char* L, TKind K) : Name(N), Label(L), Kind(K) {}
  const char* Name;  // the control's object name
  const char* Label;
  TKind Kind;
  int32_t P::* I = nullptr;
  double P::* D = nullptr;
  bool P::* B = nullptr;
  uint8_t P::* U = nullptr;
  TColor P::* C = nullptr;
  double Min = 0, Max = 0;
  // A measure in the image's pixels: shrunk with the picture for the preview.
  bool Pixels = false;
  std::vector<std::pair<const char*, int32_t>> Choices = {};
};

TField Int(const char* Name, const char* Label, int32_t P::* F, double Min, double Max, bool Pixels = false) {
  TField f{Name, Label, TKind::Int};
  f.I = F;
  f.Min = Min;
  f.Max = Max;
  f.Pixels = Pixels;
  return f;
}
TField Dbl(const char* Name, const char* Label, double P::* F, double Min, double Max) {
  TField f{Name, Label, TKind::Double};
  f.D = F;
  f.Min = Min;
  f.Max = Max;
  return f;
}
TField Byte(const char* Name, const char* Label, uint8_t P::* F) {
  TField f{Name, Label, TKind::Byte};
  f.U = F;
  f.Max = 255;
  return f;
}
TField Flag(const char* Name, const char* Label, bool P::* F) {
  TField f{Name, Label, TKind::Bool};
  f.B = F;
  return f;
}
TField Colour(const char* Name, const char* Label, TColor P::* F) {
  TField f{Name, Label, TKind::Color};
  f.C = F;
  return f;
}
TField Choice(const char* Name, const char* Label, int32_t P::* F,
              std::vector<std::pair<const char*, int32_t>> Choices) {
  TField f{Name, Label, TKind::Choice};
  f.I = F;
  f.Choices = std::move(Choices);
  return f;
}

struct TPageDef {
  TPreviewEffect Page;
  std::vector<TField> Fields;
};

// The pages in the order the dialog lists them. The Fourier page adds its
// spectrum, disks and zone to the fields below (BuildFftPage).
const std::vector<TPageDef>& PageDefs() {
  static const std::vector<TPageDef> defs = {
      {peContrast,
       {Int("Contrast_Contrast", "Contrast", &P::Contrast_Contrast, -100, 100),
        Int("Contrast_Brightness", "Brightness", &P::Contrast_Brightness, -100, 100)}},
      {peHSV,
       {Int("HSV_H", "Hue", &P::HSV_H, -180, 180),
        Int("HSV_S", "Saturation", &P::HSV_S, -100, 100),
        Int("HSV_V", "Value", &P::HSV_V, -100, 100)}},
      {peHSL,
       {Int("HSL_H", "Hue", &P::HSL_H, -180, 180),
        Int("HSL_S", "Saturation", &P::HSL_S, -100, 100),
        Int("HSL_L", "Luminosity", &P::HSL_L, -100, 100)}},
      {peRGB,
       {Int("RGB_R", "Red", &P::RGB_R, -255, 255),
        Int("RGB_G", "Green", &P::RGB_G, -255, 255),
        Int("RGB_B", "Blue", &P::RGB_B, -255, 255)}},
      {peUserFilt, {}},
      {peEqualize, {Flag("Equalization_AutoEqualize", "Automatic", &P::Equalization_AutoEqualize)}},
      {peBumpMap,
       {Int("BumpMap_Left", "Light X", &P::BumpMap_Left, 0, 65535, true),
        Int("BumpMap_Top", "Light Y", &P::BumpMap_Top, 0, 65535, true),
        Int("BumpMap_Width", "Lamp width", &P::BumpMap_Width, 0, 65535, true),
        Int("BumpMap_Height", "Lamp height", &P::BumpMap_Height, 0, 65535, true),
        Int("BumpMap_Src", "Image kept (%)", &P::BumpMap_Src, 0, 100)}},
      {peLens,
       {Int("Lens_Left", "Left", &P::Lens_Left, 0, 65535, true),
        Int("Lens_Top", "Top", &P::Lens_Top, 0, 65535, true),
        Int("Lens_Width", "Width", &P::Lens_Width, 1, 65535, true),
        Int("Lens_Height", "Height", &P::Lens_Height, 1, 65535, true),
        Dbl("Lens_Ref", "Refraction", &P::Lens_Ref, 1, 10)}},
      {peMorph,
       {Choice("Morph_Filter", "Filter", &P::Morph_Filter, {{"Maximum", 0}, {"Minimum", 1}, {"Opening", 2}, {"Closing", 3}}),
        Int("Morph_WinSize", "Window size", &P::Morph_WinSize, 1, 20)}},
      {peRotate,
       {Dbl("Rotate_Angle", "Angle", &P::Rotate_Angle, -360, 360),
        Flag("Rotate_AndCrop", "Crop to the picture", &P::Rotate_AndCrop),
        Flag("Flip_Horz", "Flip horizontally", &P::Flip_Horz),
        Flag("Flip_Vert", "Flip vertically", &P::Flip_Vert)}},
      {peFFT, {Flag("FFT_GrayScale", "Gray scale", &P::FFT_GrayScale)}},
      {peGamma,
       {Dbl("GammaCorrection_Value", "Gamma", &P::GammaCorrection_Value, 0.01, 10),
        Flag("GammaCorrection_Red", "Red", &P::GammaCorrection_Red),
        Flag("GammaCorrection_Green", "Green", &P::GammaCorrection_Green),
        Flag("GammaCorrection_Blue", "Blue", &P::GammaCorrection_Blue)}},
      {peSharpen,
       {Int("Sharpen_Sharpen", "Intensity", &P::Sharpen_Sharpen, 0, 100),
        Int("Sharpen_Size", "Neighbourhood", &P::Sharpen_Size, 1, 20),
        Flag("Sharpen_AutoSharp", "Automatic", &P::Sharpen_AutoSharp)}},
      {peResize,
       {Dbl("Resize_Width", "Width", &P::Resize_Width, 1, 100000),
        Dbl("Resize_Height", "Height", &P::Resize_Height, 1, 100000),
        Flag("Resize_ByPercent", "In percent", &P::Resize_ByPercent),
        Flag("Resize_MaintainAR", "Keep the aspect ratio", &P::Resize_MaintainAR)}},
      {peSoftShadow,
       {Int("Shadow_Radius", "Radius", &P::Shadow_Radius, 1, 100, true),
        Int("Shadow_Offset", "Offset", &P::Shadow_Offset, 0, 100, true)}},
      {peAutoEnhance,
       {Choice("AutoEnhance_Method", "Method", &P::AutoEnhance_Method, {{"General", 0}, {"Tone mapping", 1}, {"Stretch colors", 2}, {"Contrast", 3},
                     {"White balance", 4}}),
        Int("AutoEnhance1_Slope", "Slope", &P::AutoEnhance1_Slope, 0, 90),
        Int("AutoEnhance1_Range", "Cut", &P::AutoEnhance1_Range, 0, 100),
        Dbl("AutoEnhance3_Gamma", "Gamma", &P::AutoEnhance3_Gamma, 0.1, 10),
        Int("AutoEnhance3_Saturation", "Saturation", &P::AutoEnhance3_Saturation, -100, 100)}},
      {peCrop,
       {Int("Crop_Left", "Left", &P::Crop_Left, 0, 65535, true),
        Int("Crop_Top", "Top", &P::Crop_Top, 0, 65535, true),
        Int("Crop_Right", "Right", &P::Crop_Right, 0, 65535, true),
        Int("Crop_Bottom", "Bottom", &P::Crop_Bottom, 0, 65535, true)}},
      {peLevels,
       {Byte("Levels_Shadow", "Shadows", &P::Levels_Shadow),
        Byte("Levels_MidTone", "Mid tones", &P::Levels_MidTone),
        Byte("Levels_Highlight", "Highlights", &P::Levels_Highlight),
        Byte("Levels_OutShadow", "Output shadows", &P::Levels_OutShadow),
        Byte("Levels_OutHighlight", "Output highlights", &P::Levels_OutHighlight)}},
      {peColorCurve, {}},
      {peSmoothing,
       {Choice("Smooth_Method", "Method", &P::Smooth_Method, {{"Smoothing", 0}, {"Blur", 2}, {"Gaussian", 6}}),
        Int("Smooth_Strength", "Strength", &P::Smooth_Strength, 1, 50, true)}},
      {pePixelize,
       {Dbl("Pixelize_BlockSize", "Block size (share of the side)", &P::Pixelize_BlockSize, 0.001, 0.5)}},
      {peTransparency,
       {Choice("Transparency_Method", "Method", &P::Transparency_Method,
               {{"Transparent color", 0}, {"Cast alpha from a point", 1}, {"Remove chroma key", 2}}),
        Colour("Transparency_SourceColor", "Color", &P::Transparency_SourceColor),
        Int("Transparency_ColorTolerance", "Tolerance", &P::Transparency_ColorTolerance, 0, 255),
        Int("Transparency_OriginX", "Point X", &P::Transparency_OriginX, 0, 65535, true),
        Int("Transparency_OriginY", "Point Y", &P::Transparency_OriginY, 0, 65535, true),
        Flag("Transparency_MaxFilter", "Maximum filter", &P::Transparency_MaxFilter),
        Dbl("Transparency_ChromaTolerance", "Chroma tolerance", &P::Transparency_ChromaTolerance, 0, 1),
        Int("Transparency_ChromaSaturation", "Chroma saturation", &P::Transparency_ChromaSaturation, 0, 99),
        Int("Transparency_Feathering", "Edge feathering", &P::Transparency_Feathering, 0, 100, true)}},
      {peOtherColor,
       {Choice("OtherColor_Method", "Method", &P::OtherColor_Method, {{"Gray scale", 0}, {"Sepia", 1}, {"Colorize", 2}, {"Negative", 3}, {"Gray world", 4}}),
        Int("Colorize_Hue", "Hue", &P::Colorize_Hue, 0, 359),
        Int("Colorize_Saturation", "Saturation", &P::Colorize_Saturation, 0, 99),
        Dbl("Colorize_Luminosity", "Luminosity", &P::Colorize_Luminosity, 0, 2)}},
      {peOtherEffects,
       {Choice("OtherEffect_Method", "Method", &P::OtherEffect_Method, {{"Wave", 0}, {"Pencil sketch", 2}, {"Color pencil sketch", 3}, {"Swirl", 4}, {"Cartoon", 5}}),
        Int("Wave_Amplitude", "Wave amplitude", &P::Wave_Amplitude, 0, 1000, true),
        Int("Wave_WaveLength", "Wave length", &P::Wave_WaveLength, 1, 1000, true),
        Int("Wave_Phase", "Wave phase", &P::Wave_Phase, 0, 359),
        Flag("Wave_Reflect", "Reflective waves", &P::Wave_Reflect),
        Dbl("Swirl_Twists", "Swirl twists", &P::Swirl_Twists, -20, 20)}},
  };
  return defs;
}

const TPageDef* PageDef(TPreviewEffect Page) {
  for (const TPageDef& d : PageDefs())
    if (d.Page == Page) return &d;
  return nullptr;
}

int32_t Scaled(int32_t Value, double Scale) {
  return int32_t(std::lround(Value * Scale));
}

}  // namespace

std::vector<TPreviewEffect> IEPreviewPages(TPreviewEffects Effects) {
  std::vector<TPreviewEffect> pages;
  const bool all = Effects.Bits == 0 || Effects.Contains(peAll);
  for (const TPageDef& d : PageDefs())
    if (all || Effects.Contains(d.Page)) pages.push_back(d.Page);
  return pages;
}

struct TIEPreviewsForm::TPage {
  TPreviewEffect Op = peContrast;
  QWidget* Widget = nullptr;
  std::vector<std::pair<const TField*, QWidget*>> Controls;
  QSpinBox* Kernel[3][3] = {};
  QSpinBox* Divisor = nullptr;
  TIEColorCurve* Curve = nullptr;
  QComboBox* Channel = nullptr;
  // The Fourier page: the radii of the disks, the zone's edges and the
  // spectrum of the result.
  QSpinBox* HiPass = nullptr;
  QSpinBox* LoPass = nullptr;
  QSpinBox* Zone[4] = {};
  TVazuzAdView* Spectrum = nullptr;
};

TIEPreviewsForm::TIEPreviewsForm(const TIEPreviewsDialogRequest& Request, QWidget* Parent)
    : QDialog(Parent), fRequest(Request), fEffect(Request.Effect) {
  setObjectName(QStringLiteral("PreviewsForm"));
  setWindowTitle(QStringLiteral("Previews"));
  if (Request.Font) setFont(Request.Font->ToQFont());
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (Request.Resizeable) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  setSizeGripEnabled(Request.Resizeable);

  // The picture the previews work on: the image shrunk to the views' size.
  TIEBitmap* original = Request.Original;
  const int32_t w = original->Width(), h = original->Height();
  fScale = std::min(1.0, double(kPreviewEdge) / std::max(w, h));
  const int32_t sw = std::max(1, Scaled(w, fScale)), sh = std::max(1, Scaled(h, fScale));
  if (sw == w && sh == h) {
    fSmall.Assign(original);
  } else {
    fSmall.Allocate(sw, sh, ie24RGB);
    IEResampleFastLinear24(original, &fSmall, {}, nullptr);
  }
  fScale = double(sw) / w;
  fFtSide = IEFtDisplaySide(w, h);

  auto* top = new QVBoxLayout(this);
  auto* views = new QHBoxLayout;
  const auto makeView = [&](const char* Name) {
    TVazuzAdView* v = MakePreviewPane(this, Name, QSize(120, 90));
    v->SetBackground(Request.Background);
    views->addWidget(v, 1);
    return v;
  };
  OriginalView = makeView("OriginalView");
  ResultView = makeView("ResultView");
  OriginalView->Assign(&fSmall);
  top->addLayout(views, 3);

  auto* lower = new QHBoxLayout;
  PagesList = new QListWidget(this);
  PagesList->setObjectName(QStringLiteral("PagesList"));
  PagesList->setMaximumWidth(170);
  fStack = new QStackedWidget(this);
  lower->addWidget(PagesList);
  lower->addWidget(fStack, 1);
  top->addLayout(lower, 2);
  for (const TPreviewEffect page : IEPreviewPages(Request.Effects)) BuildPage(page);
  // The list is as wide as its longest page name, so that every name shows whole.
  PagesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PagesList->setMaximumWidth(QWIDGETSIZE_MAX);
  PagesList->setFixedWidth(PagesList->sizeHintForColumn(0) + 2 * PagesList->frameWidth() +
                           PagesList->verticalScrollBar()->sizeHint().width() + 4);
  const bool single = Request.Params.Contains(prppSingleEffectOnly) && fPages.size() == 1;
  PagesList->setVisible(!single);

  auto* buttons = new QHBoxLayout;
  if (Request.Params.Contains(prppShowResetButton)) {
    fResetButton = new QPushButton(QStringLiteral("Reset"), this);
    fResetButton->setObjectName(QStringLiteral("ResetButton"));
    buttons->addWidget(fResetButton);
    connect(fResetButton, &QPushButton::clicked, this, [this] { Reset(); });
  }
  buttons->addStretch();
  AddOkCancelButtons(this, buttons, QStringLiteral("OK"));
  top->addLayout(buttons);

  // A crop that was never set keeps the whole picture.
  if (fEffect->Crop_Right <= fEffect->Crop_Left || fEffect->Crop_Bottom <= fEffect->Crop_Top) {
    fEffect->Crop_Left = fEffect->Crop_Top = 0;
    fEffect->Crop_Right = w;
    fEffect->Crop_Bottom = h;
  }
  ControlsFromEffect();
  connect(PagesList, &QListWidget::currentRowChanged, this, [this](int Row) {
    if (Row < 0) return;
    fStack->setCurrentIndex(Row);
    fEffect->Operation = fPages[size_t(Row)]->Op;
    RefreshPreview();
  });
  SetActivePage(fEffect->Operation);

  const QSize client(Request.Width >= 1 ? Request.Width : kDefaultClientWidth,
                     Request.Height >= 1 ? Request.Height : kDefaultClientHeight);
  resize(client);
  if (!Request.Resizeable) setFixedSize(client);
  if (!Request.Centred) move(Request.Left, Request.Top);
}

TIEPreviewsForm::~TIEPreviewsForm() = default;

void TIEPreviewsForm::BuildPage(TPreviewEffect Op) {
  const TPageDef* def = PageDef(Op);
  if (!def) return;
  auto page = std::make_unique<TPage>();
  page->Op = Op;
  page->Widget = new QWidget(fStack);
  page->Widget->setObjectName(QStringLiteral("Page_") + EffectOperationName(Op, true));
  auto* form = new QFormLayout(page->Widget);
  if (Op == peUserFilt) BuildUserFilterPage(*page, form);
  if (Op == peColorCurve) BuildCurvePage(*page, form);
  for (const TField& f : def->Fields) {
    QWidget* control = nullptr;
    const QString name = QString::fromLatin1(f.Name);
    switch (f.Kind) {
      case TKind::Int:
      case TKind::Byte: {
        // A slider for dragging with a number box beside it for exact values.
        auto* row = new QWidget(page->Widget);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, row);
        slider->setObjectName(name);
        slider->setRange(int(f.Min), int(f.Max));
        slider->setPageStep(std::max(1, int((f.Max - f.Min) / 20)));
        auto* spin = new QSpinBox(row);
        spin->setObjectName(name + QStringLiteral("_Value"));
        spin->setRange(int(f.Min), int(f.Max));
        h->addWidget(slider, 1);
        h->addWidget(spin);
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        connect(slider, &QSlider::valueChanged, this, [this, fp = &f](int V) {
          if (fp->Kind == TKind::Byte)
            fEffect->*(fp->U) = uint8_t(V);
          else
            fEffect->*(fp->I) = V;
          if (!fLoading) RefreshPreview();
        });
        form->addRow(QString::fromLatin1(f.Label), row);
        control = slider;
        break;
      }
      case TKind::Double: {
        auto* spin = new QDoubleSpinBox(page->Widget);
        spin->setObjectName(name);
        spin->setDecimals(f.Max - f.Min <= 1 ? 3 : 2);
        spin->setRange(f.Min, f.Max);
        spin->setSingleStep(f.Max - f.Min <= 1 ? 0.005 : f.Max - f.Min <= 20 ? 0.05 : 1);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, fp = &f](double V) {
          fEffect->*(fp->D) = V;
          if (!fLoading) RefreshPreview();
        });
        form->addRow(QString::fromLatin1(f.Label), spin);
        control = spin;
        break;
      }
      case TKind::Bool: {
        auto* box = new QCheckBox(QString::fromLatin1(f.Label), page->Widget);
        box->setObjectName(name);
        connect(box, &QCheckBox::toggled, this, [this, fp = &f](bool V) {
          fEffect->*(fp->B) = V;
          if (!fLoading) RefreshPreview();
        });
        form->addRow(box);
        control = box;
        break;
      }
      case TKind::Color: {
        auto* button = new TOfficeColorButton(page->Widget);
        button->setObjectName(name);
        // A colour the effect works on has no "automatic" one.
        button->SetShowAutomatic(false);
        button->OnColorChange = [this, fp = &f, button](TObject*) {
          fEffect->*(fp->C) = button->SelectedColor();
          if (!fLoading) RefreshPreview();
        };
        form->addRow(QString::fromLatin1(f.Label), button);
        control = button;
        break;
      }
      case TKind::Choice: {
        auto* combo = new QComboBox(page->Widget);
        combo->setObjectName(name);
        for (const auto& [text, value] : f.Choices) combo->addItem(QString::fromLatin1(text), value);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, fp = &f, combo](int Index) {
          if (Index < 0) return;
          fEffect->*(fp->I) = combo->itemData(Index).toInt();
          if (!fLoading) RefreshPreview();
        });
        form->addRow(QString::fromLatin1(f.Label), combo);
        control = combo;
        break;
      }
    }
    page->Controls.emplace_back(&f, control);
  }
  if (Op == peFFT) BuildFftPage(*page, form);
  fStack->addWidget(page->Widget);
  PagesList->addItem(EffectOperationName(Op, false));
  fPages.push_back(std::move(page));
}

void TIEPreviewsForm::BuildUserFilterPage(TPage& Page, QFormLayout* Form) {
  auto* grid = new QGridLayout;
  const auto changed = [this, &Page] {
    if (fLoading) return;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) fEffect->UserFilter_Values.Values[r][c] = Page.Kernel[r][c]->value();
    fEffect->UserFilter_Values.Divisor = Page.Divisor->value();
    RefreshPreview();
  };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      auto* spin = new QSpinBox(Page.Widget);
      spin->setObjectName(QStringLiteral("UserFilter_%1%2").arg(r).arg(c));
      spin->setRange(-9999, 9999);
      connect(spin, &QSpinBox::valueChanged, this, changed);
      grid->addWidget(spin, r, c);
      Page.Kernel[r][c] = spin;
    }
  Form->addRow(QStringLiteral("Kernel"), grid);
  Page.Divisor = new QSpinBox(Page.Widget);
  Page.Divisor->setObjectName(QStringLiteral("UserFilter_Divisor"));
  Page.Divisor->setRange(-99999, 99999);
  connect(Page.Divisor, &QSpinBox::valueChanged, this, changed);
  Form->addRow(QStringLiteral("Divisor (0: the sum of the kernel)"), Page.Divisor);
  auto* files = new QHBoxLayout;
  const String filter = QStringLiteral("Filter files (*.flt)|*.flt");
  auto* load = new QPushButton(QStringLiteral("Load..."), Page.Widget);
  load->setObjectName(QStringLiteral("LoadFilterButton"));
  connect(load, &QPushButton::clicked, this, [this, filter] {
    TFileDialogOptions o;
    o.Title = QStringLiteral("Load Filter");
    o.Filter = filter;
    o.InitialDir = fRequest.FiltersInitialDir;
    QStringList names;
    if (ExecuteOpenDialog(o, names) && !names.isEmpty()) LoadFilter(names.first());
  });
  auto* save = new QPushButton(QStringLiteral("Save..."), Page.Widget);
  save->setObjectName(QStringLiteral("SaveFilterButton"));
  connect(save, &QPushButton::clicked, this, [this, filter] {
    TFileDialogOptions o;
    o.Title = QStringLiteral("Save Filter");
    o.Filter = filter;
    o.InitialDir = fRequest.FiltersInitialDir;
    o.DefaultExt = QStringLiteral("flt");
    if (ExecuteSaveDialog(o)) SaveFilter(o.FileName);
  });
  files->addWidget(load);
  files->addWidget(save);
  files->addStretch(1);
  Form->addRow(files);
}

void TIEPreviewsForm::BuildCurvePage(TPage& Page, QFormLayout* Form) {
  auto* channel = new QComboBox(Page.Widget);
  channel->setObjectName(QStringLiteral("ColorCurve_Channel"));
  channel->addItems({QStringLiteral("RGB"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
  Form->addRow(QStringLiteral("Channel"), channel);
  Page.Curve = new TIEColorCurve(Page.Widget);
  Page.Curve->setObjectName(QStringLiteral("ColorCurve"));
  Page.Curve->setFixedSize(200, 200);
  Form->addRow(Page.Curve);
  Page.Channel = channel;
  TIEColorCurve* curve = Page.Curve;
  connect(channel, &QComboBox::currentIndexChanged, this, [this, curve](int Index) {
    if (Index < 0) return;
    curve->SetChannel(TIECurveChannel(Index));
    fEffect->ColorCurve_Channel = uint8_t(Index);
  });
  curve->OnChange = [this, curve] {
    if (fLoading) return;
    fEffect->ColorCurve_CurvePoints = IECurvesToText(curve->Curves()).toLatin1().toStdString();
    RefreshPreview();
  };
}

void TIEPreviewsForm::ControlsFromEffect() {
  fLoading = true;
  for (const auto& page : fPages) {
    for (const auto& [f, control] : page->Controls) {
      switch (f->Kind) {
        case TKind::Int:
          static_cast<QSlider*>(control)->setValue(fEffect->*(f->I));
          break;
        case TKind::Byte:
          static_cast<QSlider*>(control)->setValue(fEffect->*(f->U));
          break;
        case TKind::Double:
          static_cast<QDoubleSpinBox*>(control)->setValue(fEffect->*(f->D));
          break;
        case TKind::Bool:
          static_cast<QCheckBox*>(control)->setChecked(fEffect->*(f->B));
          break;
        case TKind::Color:
          static_cast<TOfficeColorButton*>(control)->SetSelectedColor(fEffect->*(f->C));
          break;
        case TKind::Choice: {
          auto* combo = static_cast<QComboBox*>(control);
          combo->setCurrentIndex(std::max(0, combo->findData(fEffect->*(f->I))));
          fEffect->*(f->I) = combo->currentData().toInt();
          break;
        }
      }
    }
    if (page->Curve) {
      TIEColorCurves curves;
      IECurvesFromText(String::fromLatin1(fEffect->ColorCurve_CurvePoints.data(),
                                          qsizetype(fEffect->ColorCurve_CurvePoints.size())),
                       curves);
      page->Curve->SetCurves(curves);
      fEffect->ColorCurve_CurvePoints = IECurvesToText(curves).toLatin1().toStdString();
      const int channel = std::min<int>(fEffect->ColorCurve_Channel, kCurveChannels - 1);
      page->Channel->setCurrentIndex(channel);
      page->Curve->SetChannel(TIECurveChannel(channel));
    }
    if (page->Divisor) {
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) page->Kernel[r][c]->setValue(fEffect->UserFilter_Values.Values[r][c]);
      page->Divisor->setValue(fEffect->UserFilter_Values.Divisor);
    }
    if (page->Spectrum) {
      // Disks kept in another form than ours show as off.
      TIEFtDisks disks;
      if (fEffect->FFT_Selection->Size() > 0)
        IEFtDisksFromBytes(fEffect->FFT_Selection->Memory(), size_t(fEffect->FFT_Selection->Size()), disks);
      page->HiPass->setValue(disks.HiPass);
      page->LoPass->setValue(disks.LoPass);
      const int32_t zone[4] = {fEffect->FFT_Left(), fEffect->FFT_Top(), fEffect->FFT_Right(), fEffect->FFT_Bottom()};
      for (int i = 0; i < 4; ++i) page->Zone[i]->setValue(zone[i]);
    }
  }
  fLoading = false;
}

TPreviewEffect TIEPreviewsForm::ActivePage() const {
  const int row = PagesList->currentRow();
  return row >= 0 ? fPages[size_t(row)]->Op : fEffect->Operation;
}

void TIEPreviewsForm::SetActivePage(TPreviewEffect Page) {
  int row = 0;
  for (size_t i = 0; i < fPages.size(); ++i)
    if (fPages[i]->Op == Page) row = int(i);
  if (fPages.empty()) return;
  if (PagesList->currentRow() == row) {
    fEffect->Operation = fPages[size_t(row)]->Op;
    RefreshPreview();
  } else {
    PagesList->setCurrentRow(row);
  }
}

void TIEPreviewsForm::RefreshPreview() {
  TIEImageEffect e;
  e.Assign(*fEffect);
  e.Operation = ActivePage();
  if (const TPageDef* def = PageDef(e.Operation))
    for (const TField& f : def->Fields)
      // A measure shrunk to nothing would switch its effect off: it stays
      // at least one pixel.
      if (f.Pixels && e.*(f.I) > 0) e.*(f.I) = std::max(1, Scaled(e.*(f.I), fScale));
  // A resize is shown no larger than the picture itself: the view fits it
  // anyway, and a large factor would only cost memory.
  if (e.Operation == peResize) {
    if (e.Resize_ByPercent) {
      e.Resize_Width = std::min(e.Resize_Width, 100.0);
      e.Resize_Height = std::min(e.Resize_Height, 100.0);
    } else {
      e.Resize_Width = std::min(e.Resize_Width * fScale, double(fSmall.Width()));
      e.Resize_Height = std::min(e.Resize_Height * fScale, double(fSmall.Height()));
    }
  }
  if (e.Operation == peFFT) {
    RefreshFourier(e);
    return;
  }
  TIEBitmap* result = ResultView->IEBitmap();
  result->Assign(&fSmall);
  // A failing effect shows the picture unchanged: the user sees that the
  // values do nothing, and OK does the same to the image.
  try {
    if (!IEApplyImageEffect(result, e, ProgressInit(nullptr, nullptr, nullptr))) result->Assign(&fSmall);
  } catch (const std::exception&) {
    result->Assign(&fSmall);
  }
  ResultView->Update();
}

void TIEPreviewsForm::BuildFftPage(TPage& Page, QFormLayout* Form) {
  Page.Spectrum = new TVazuzAdView(Page.Widget);
  Page.Spectrum->setObjectName(QStringLiteral("FFT_Spectrum"));
  Page.Spectrum->SetBackground(fRequest.Background);
  Page.Spectrum->SetAutoShrink(true);
  Page.Spectrum->SetAutoStretch(true);
  Page.Spectrum->SetZoomFilter(rfFastLinear);
  Page.Spectrum->setMinimumSize(128, 128);
  Form->addRow(QStringLiteral("Spectrum"), Page.Spectrum);
  // Radii and edges are in the coordinates of the frequency image of the
  // whole picture, its side fFtSide, whatever size the previews work on.
  const auto spin = [&](const char* Name, int32_t Max, const char* Off) {
    auto* s = new QSpinBox(Page.Widget);
    s->setObjectName(QString::fromLatin1(Name));
    s->setRange(-1, Max);
    s->setSpecialValueText(QString::fromLatin1(Off));
    connect(s, &QSpinBox::valueChanged, this, [this, &Page] {
      if (fLoading) return;
      StoreFft(Page);
      RefreshPreview();
    });
    return s;
  };
  Page.HiPass = spin("FFT_HiPass", fFtSide, "Off");
  Page.LoPass = spin("FFT_LoPass", fFtSide, "Off");
  Form->addRow(QStringLiteral("High-pass radius"), Page.HiPass);
  Form->addRow(QStringLiteral("Low-pass radius"), Page.LoPass);
  static const char* const kZoneNames[4] = {"FFT_Left", "FFT_Top", "FFT_Right", "FFT_Bottom"};
  auto* zone = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    Page.Zone[i] = spin(kZoneNames[i], fFtSide - 1, "None");
    zone->addWidget(Page.Zone[i]);
  }
  Form->addRow(QStringLiteral("Zone cleared (left, top, right, bottom of %1)").arg(fFtSide), zone);
}

void TIEPreviewsForm::StoreFft(const TPage& Page) {
  // The edges' setters empty the selection: the disks are written after.
  fEffect->SetFFT_Left(Page.Zone[0]->value());
  fEffect->SetFFT_Top(Page.Zone[1]->value());
  fEffect->SetFFT_Right(Page.Zone[2]->value());
  fEffect->SetFFT_Bottom(Page.Zone[3]->value());
  const TIEFtDisks disks{Page.HiPass->value(), Page.LoPass->value()};
  if (disks.Any()) {
    const std::vector<uint8_t> bytes = IEFtDisksToBytes(disks);
    fEffect->FFT_Selection->Write(bytes.data(), int64_t(bytes.size()));
  }
}

void TIEPreviewsForm::RefreshFourier(const TIEImageEffect& Effect) {
  TVazuzAdView* spectrum = nullptr;
  for (const auto& page : fPages)
    if (page->Spectrum) spectrum = page->Spectrum;
  TIEBitmap* result = ResultView->IEBitmap();
  result->Assign(&fSmall);
  TIEFtDisks disks;
  const bool readable =
      Effect.FFT_Selection->Size() == 0 ||
      IEFtDisksFromBytes(Effect.FFT_Selection->Memory(), size_t(Effect.FFT_Selection->Size()), disks);
  const bool zone = Effect.FFT_Left() >= 0 && Effect.FFT_Top() >= 0 && Effect.FFT_Right() >= Effect.FFT_Left() &&
                    Effect.FFT_Bottom() >= Effect.FFT_Top();
  try {
    // The transform of the shrunk picture is made once for each kind and
    // copied for every change of a control: only the inverse is redone.
    std::unique_ptr<TIEFtImage>& base = fFourier[Effect.FFT_GrayScale ? 0 : 1];
    if (!base) {
      auto ft = std::make_unique<TIEFtImage>();
      ft->BuildFT(&fSmall, Effect.FFT_GrayScale ? ieitGrayscale : ieitRGB);
      base = std::move(ft);
    }
    // Nothing to clear shows the picture unchanged, as OK leaves the image.
    if (!readable || (!disks.Any() && !zone)) {
      if (spectrum) base->GetFTImage(spectrum->IEBitmap());
    } else {
      TIEFtImage ft;
      ft.Assign(*base);
      IEFtEdit(ft, fFtSide, disks, zone ? Effect.FFT_Left() : 0, zone ? Effect.FFT_Top() : 0,
               zone ? Effect.FFT_Right() : -1, zone ? Effect.FFT_Bottom() : 0);
      ft.BuildBitmap(result);
      if (spectrum) ft.GetFTImage(spectrum->IEBitmap());
    }
  } catch (const std::exception&) {
    result->Assign(&fSmall);
  }
  ResultView->Update();
  if (spectrum) spectrum->Update();
}

String TIEPreviewsForm::UndoCaption() const { return EffectOperationName(ActivePage(), false); }

void TIEPreviewsForm::Reset() {
  const TPreviewEffect page = ActivePage();
  TIEImageEffect defaults;
  if (fRequest.Params.Contains(prppHardReset))
    fEffect->AssignEx(defaults, TPreviewEffects{peAll});
  else
    fEffect->AssignEx(defaults, TPreviewEffects{page});
  fEffect->Operation = page;
  ControlsFromEffect();
  RefreshPreview();
}

void TIEPreviewsForm::LoadFilter(const String& FileName) {
  TGraphFilter filter = fEffect->UserFilter_Values;
  bool read = false;
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    read = IEReadFilterStream(stream, filter);
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("The filter file could not be opened: ") + QString::fromLocal8Bit(e.what()), mtError,
               {mbOK});
    return;
  }
  if (!read) {
    MessageDlg(FileName + QStringLiteral(" is not a filter file."), mtError, {mbOK});
    return;
  }
  fEffect->UserFilter_Values = filter;
  ControlsFromEffect();
  RefreshPreview();
}

void TIEPreviewsForm::SaveFilter(const String& FileName) {
  try {
    IESaveFilterFile(FileName, fEffect->UserFilter_Values);
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("The filter file could not be saved: ") + QString::fromLocal8Bit(e.what()), mtError,
               {mbOK});
  }
}

bool TIEPreviewsDialogs::Execute(const TIEPreviewsDialogRequest& Request, TIEPreviewsDialogAnswer& Answer) {
  TIEPreviewsForm form(Request, QApplication::activeWindow());
  QPoint centred;
  if (Request.Centred) {
    QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    if (screen) {
      const QRect area = screen->availableGeometry();
      form.resize(form.size().boundedTo(area.size()));
      form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
    }
    centred = form.pos();
  }
  if (Request.OnShow) Request.OnShow(&form);
  const bool ok = form.exec() == QDialog::Accepted;
  Answer.Params = Request.Params;
  Answer.Width = form.width();
  Answer.Height = form.height();
  Answer.Left = form.x();
  Answer.Top = form.y();
  Answer.Moved = Request.Centred && form.pos() != centred;
  if (ok) {
    Request.Effect->Operation = form.ActivePage();
    Answer.UndoCaption = form.UndoCaption();
    Answer.Log = QStringList{Request.Effect->Description(true)};
  }
  return ok;
}

namespace {
TIEPreviewsDialogs gPreviewsDialogs;
}  // namespace

void IEPreviewsDialogInitialization() { IESetPreviewsDialog(&gPreviewsDialogs); }
void IEPreviewsDialogFinalization() { IESetPreviewsDialog(nullptr); }
