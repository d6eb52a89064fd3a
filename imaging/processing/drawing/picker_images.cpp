// The gradient picker item and the loader of picker and menu icons.
#include "imaging/processing/drawing/picker_images.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_list_items.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/processing/color/hue_shift.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/image_list.h"

#include <QFile>

#include <algorithm>
#include <memory>

namespace {

constexpr TColor kSilver = 0xC0C0C0;
constexpr int32_t kHueGreyMid = -999, kHueGreyDark = -998, kHueGreyLight = -990;
constexpr int32_t kRainbowStart = -160, kRainbowStep = 27;
// The resource type the icons are kept under.
const char* const kIconResourceType = "RCDATA";

// Icon Name into Bitmap: the application's resource when it has one, else
// the named icon of that name at Size pixels.
void LoadIcon(TIEBitmap& Bitmap, const String& Name, int32_t Size) {
  const String type = QString::fromLatin1(kIconResourceType);
  if (!QFile::exists(QStringLiteral(":/") + type + u'/' + Name)) {
    const QImage named = Size > 0 ? NamedIconImage(Name, Size) : QImage();
    if (!named.isNull()) {
      TBitmap b;
      b.AssignQImage(named);
      Bitmap.CopyFromTBitmap(&b, true);
      return;
    }
  }
  Bitmap.LoadFromResource(0, Name, type, ioPNG);
}

}  // namespace

void DrawGradientComboItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TIEGDIPlusGradient Gradient,
                           TColor FromColor, TColor ToColor, const String& Text) {
  if (!Canvas) return;
  const TIEListItemLayout layout = ShapeListItemLayout(Rect, Canvas->TextHeight(Text.isEmpty() ? "Wg" : Text));
  Canvas->FillRect(Rect);
  if (!Enabled) {
    Canvas->Font()->Color = clGrayText;
    FromColor = clGrayText;
    ToColor = kSilver;
  }
  if (!Text.isEmpty()) Canvas->TextOut(layout.Caption.X, layout.Caption.Y, Text);
  const int32_t size = layout.Picture.Right - layout.Picture.Left;
  if (size <= 0) return;
  TIEBitmap swatch(size, size, ColorToRGB(FromColor), 255);
  const TColor from = ColorToRGB(FromColor), to = ColorToRGB(ToColor);
  // One pixel beyond the swatch on each side, so the edges do not show the
  // gradient's end colours alone.
  if (Gradient == gpgHorizontal || Gradient == gpgVertical)
    swatch.GradientFillRect(-1, -1, size, size, double(from), double(to),
                            Gradient == gpgHorizontal ? gdHorizontal : gdVertical);
  else if (Gradient != gpgNone)
    IEGradientFillRectKind(&swatch, -1, -1, size + 1, size + 1, from, to, Gradient);
  swatch.DrawToCanvas(Canvas, layout.Picture.Left, layout.Picture.Top);
}

void LoadImageListFromResources(int32_t First, int32_t Last, int32_t OrgSize, TCustomImageList* ImageList,
                                int32_t NewSize, int32_t HueCode, const TIEAddButtonImageEvent& OnImage,
                                bool Resample, const String& NamePrefix) {
  if (!ImageList) return;
  if (NewSize <= 0) NewSize = OrgSize;
  if (NewSize <= 0 || NewSize > 1024) throw EIEException(QStringLiteral("Invalid icon size"));
  ImageList->Clear();
  ImageList->SetSize(NewSize, NewSize);
  int32_t rainbow = kRainbowStart;
  bool anySettingsHandler = false;
  for (const auto& entry : TIEGlobalSettings::InstanceEvents())
    if (entry.second.OnAddToolbarButtonImage) anySettingsHandler = true;

  auto bitmap = std::make_unique<TIEBitmap>();
  for (int64_t j = First; j <= Last; ++j) {
    const String name = NamePrefix + String::number(j);
    LoadIcon(*bitmap, name, OrgSize);
    if (OrgSize != NewSize) {
      if (Resample)
        bitmap->Resample(NewSize, NewSize, IEGetGlobalSettings()->DefaultResampleFilter(), false, false);
      else
        bitmap->Resize(NewSize, NewSize, 0, 255, iehCenter, ievCenter);
    }
    int32_t hue = 0, sat = 0, lum = 0;
    switch (HueCode) {
      case 0: break;
      case kHueGreyMid: sat = -100, lum = -5; break;
      case kHueGreyDark: sat = -100, lum = -20; break;
      case kHueGreyLight: sat = -100, lum = 10; break;
      case kIEHueRainbow: hue = rainbow; break;
      default: hue = HueCode; break;
    }
    if (hue != 0 || sat != 0 || lum != 0) {
      if (bitmap->PixelFormat() != ie24RGB && bitmap->PixelFormat() != ie32RGB) bitmap->SetPixelFormat(ie24RGB);
      IEHSLvar(bitmap.get(), hue, sat, lum, 0, 0, bitmap->Width(), bitmap->Height(), TProgressRec());
    }
    // A handler may swap the bitmap for one of its own (made with new): the
    // loader owns whatever it hands back and frees the one it replaced.
    auto offer = [&](const TIEAddButtonImageEvent& Handler) {
      TIEBitmap* current = bitmap.get();
      Handler(ImageList, int32_t(j), current);
      if (current != bitmap.get()) bitmap.reset(current);
    };
    if (OnImage) offer(OnImage);
    if (anySettingsHandler)
      for (const auto& entry : TIEGlobalSettings::InstanceEvents())
        if (entry.second.OnAddToolbarButtonImage && bitmap) offer(entry.second.OnAddToolbarButtonImage);
    if (bitmap) bitmap->AddToImageList(ImageList, true);
    if (!bitmap) bitmap = std::make_unique<TIEBitmap>();
    if (HueCode == kIEHueRainbow) rainbow = rainbow + kRainbowStep > 180 ? rainbow - 333 : rainbow + kRainbowStep;
  }
}
