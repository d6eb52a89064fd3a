// The image layer: construction and bitmap ownership, content rendering for
// output, the border, clearing and alpha cropping, and its own properties.
#include "imaging/layers/image_layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_layer.h"
#include "imaging/layers/layer_property_text.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/processing/color/flip_negative.h"
#include "imaging/processing/filter/frame_effects.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <cmath>

using ie_geometry::RoundInt;

TIEImageLayer::TIEImageLayer(TIELayerOwner* Owner, const TIEBitmap* Template)
    : TIELayer(Owner, ielkImage), fBitmap(std::make_unique<TIEBitmap>()) {
  if (Template && Template->Width() > 0 && Template->Height() > 0) {
    fBitmap->SetLocation(Template->Location());
    fBitmap->Allocate(Template->Width(), Template->Height(), Template->PixelFormat());
  }
  Construct();
}

TIEImageLayer::TIEImageLayer(TIELayerOwner* Owner, std::unique_ptr<TIEBitmap> TakeOver)
    : TIELayer(Owner, ielkImage), fBitmap(TakeOver ? std::move(TakeOver) : std::make_unique<TIEBitmap>()) {
  Construct();
}

TIEImageLayer::TIEImageLayer(TIELayerOwner* Owner, int32_t Width, int32_t Height)
    : TIELayer(Owner, ielkImage), fBitmap(std::make_unique<TIEBitmap>()) {
  fBitmap->Allocate(std::max(0, Width), std::max(0, Height), ie24RGB);
  Construct();
}

TIEImageLayer::TIEImageLayer(TIELayerOwner* Owner, const TIELayer& Template, double QualityFactor, bool Crop)
    : TIELayer(Owner, ielkImage), fBitmap(std::make_unique<TIEBitmap>()) {
  Construct();
  double qf = QualityFactor;
  if (qf > 1 && double(Template.Width()) * Template.Height() < 1'000'000) qf = 1;
  auto rendered = std::make_unique<TIEBitmap>();
  const_cast<TIELayer&>(Template).CopyToBitmap(*rendered, int32_t(std::trunc(Template.Width() * qf)),
                                                int32_t(std::trunc(Template.Height() * qf)), true, false);
  {
    TUpdateLock lock(*this);
    Assign(Template);
    // The rendering is the picture, whatever Assign copied.
    fBitmap = std::move(rendered);
    fRotate = 0;
    const bool inverted = Template.MaskInverted();
    fMaskInverted = false;
    SetMaskInverted(inverted);
    fBorderColor = clNone;
    if (qf == 1) RestoreSize();
    if (Crop) CropAlpha();
  }
}

TIEImageLayer::~TIEImageLayer() = default;

void TIEImageLayer::Construct() {
  TUpdateLock lock(*this);
  SetDefaults();
}

void TIEImageLayer::SetKindDefaults() {
  fBorderColor = clNone;
  fBorderWidth = 1;
  Magnify = TIELayerMagnification{};
  fResampleFilter = rfFastLinear;
  fUseResampleFilter = false;
}

void TIEImageLayer::SetBitmapEx(std::unique_ptr<TIEBitmap> Bmp) {
  if (!Bmp) return;
  fBitmap = std::move(Bmp);
  LayerChanged(true, true);
}

void TIEImageLayer::SetBitmapEx(const TIEBitmap& Bmp) {
  if (&Bmp == fBitmap.get()) return;
  fBitmap->AssignEx(const_cast<TIEBitmap*>(&Bmp), false);
  LayerChanged(true, true);
}

std::unique_ptr<TIEBitmap> TIEImageLayer::ReleaseBitmap() {
  auto out = std::move(fBitmap);
  fBitmap = std::make_unique<TIEBitmap>();
  LayerChanged(true, true);
  return out;
}

double TIEImageLayer::WidthD() const { return fResizedWidth == 0 ? fBitmap->Width() : fResizedWidth; }
double TIEImageLayer::HeightD() const { return fResizedHeight == 0 ? fBitmap->Height() : fResizedHeight; }
int32_t TIEImageLayer::OriginalWidth() const { return fBitmap->Width(); }
int32_t TIEImageLayer::OriginalHeight() const { return fBitmap->Height(); }

bool TIEImageLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfBorder:
    case ielfRotation:
    case ielfMoveRotationCenter:
      return true;
    case ielfAspectRatio:
      if (fBitmap->Height() > 0 && fResizedHeight > 0)
        return RatioDiffers(double(fBitmap->Width()) / fBitmap->Height(), WidthD() / HeightD());
      return false;
    default:
      return false;
  }
}

double TIEImageLayer::PreferredAspectRatio() const {
  if (fBitmap->Height() > 0 && !Magnify.Enabled) return double(fBitmap->Width()) / fBitmap->Height();
  return 0;
}

bool TIEImageLayer::AspectTarget(int32_t& W, int32_t& H) const {
  W = fBitmap->Width(), H = fBitmap->Height();
  return true;
}

String TIEImageLayer::GetDescription() const {
  if (OriginalWidth() > 1 && OriginalHeight() > 1)
    return QStringLiteral("%1 x %2 %3").arg(OriginalWidth()).arg(OriginalHeight()).arg(QStringLiteral("pixels"));
  return QStringLiteral("Blank");
}

void TIEImageLayer::MaskInversionChanged() {
  if (fIsMask && fBitmap->Width() > 0 && fBitmap->Height() > 0)
    IENegativeBitmap(fBitmap.get(), 0, 0, fBitmap->Width(), fBitmap->Height(), TProgressRec(), TIEChannels{});
}

void TIEImageLayer::SetAlphaEdgeFeathering(int32_t V) {
  fBitmap->EnsureAlphaChannel();
  TIELayer::SetAlphaEdgeFeathering(V);
}

void TIEImageLayer::AssignKind(const TIELayer& Source) {
  if (Source.Kind() != ielkImage) return;
  const auto& src = static_cast<const TIEImageLayer&>(Source);
  WaitOwnerReady();
  fBitmap->Assign(src.fBitmap.get());
  Magnify = src.Magnify;
  fResampleFilter = src.fResampleFilter;
  fUseResampleFilter = src.fUseResampleFilter;
}

void TIEImageLayer::SwapKind(TIELayer& Other) {
  auto& o = static_cast<TIEImageLayer&>(Other);
  // The bitmaps change hands as objects, so each layer keeps owning exactly one.
  std::swap(fBitmap, o.fBitmap);
  std::swap(Magnify, o.Magnify);
  std::swap(fResampleFilter, o.fResampleFilter);
  std::swap(fUseResampleFilter, o.fUseResampleFilter);
  if (Owner()) Owner()->RepointCurrentImage(o.fBitmap.get(), fBitmap.get());
}

void TIEImageLayer::Update(bool ForceUpdate) {
  if (ForceUpdate || (fBitmap->Modified_UpdateLayer() && Owner() && Owner()->LayerEditing())) LayerChanged(true, true);
}

bool TIEImageLayer::DrawBorderRect(TIEBitmap& Bitmap, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t PenWidth,
                                   TColor PenColor) {
  if (PenWidth <= 0 || W <= 0 || H <= 0 || PenColor == clNone) return false;
  TCanvas* c = Bitmap.Canvas();
  if (!c) return false;
  TPen pen;
  pen.Color = PenColor;
  pen.Width = PenWidth;
  c->SetPen(pen);
  TBrush brush;
  brush.Style = bsClear;
  c->SetBrush(brush);
  const int32_t half = PenWidth / 2, up = (PenWidth + 1) / 2;
  c->Rectangle(X + half, Y + half, X + W - up + 1, Y + H - up + 1);
  return true;
}

void TIEImageLayer::RenderContent(TIEBitmap& Dest, int32_t NewWidth, int32_t NewHeight, bool EnableAlpha,
                                  bool UseDisplayAR, int32_t Purpose) {
  if (Purpose == 2 || Purpose == 3) return;
  WaitOwnerReady();
  if (NewWidth <= 0) NewWidth = OriginalWidth();
  if (NewHeight <= 0) NewHeight = OriginalHeight();
  Dest.Assign(fBitmap.get());
  if (Dest.Width() <= 0 || Dest.Height() <= 0) return;
  int32_t b = 0;
  if (OriginalWidth() > 0 && OriginalHeight() > 0)
    b = ScaledBorderWidth(std::min(double(Dest.Width()) / OriginalWidth(), double(Dest.Height()) / OriginalHeight()));
  DrawBorderRect(Dest, 0, 0, Dest.Width(), Dest.Height(), b, fBorderColor);
  if (NewWidth <= 0 || NewHeight <= 0) return;
  if (UseDisplayAR) {
    TPoint fit = FitSizeKeepAspect(Width(), Height(), NewWidth, NewHeight, true, false);
    if (fit.X > 0 && fit.Y > 0 && (fit.X != Dest.Width() || fit.Y != Dest.Height()))
      Dest.Resample(fit.X, fit.Y, fResampleFilter, false, false);
    if (EnableAlpha) Dest.EnsureAlphaChannel();
    if (Dest.Width() != NewWidth || Dest.Height() != NewHeight)
      Dest.Resize(NewWidth, NewHeight, double(clWhite), 0, iehCenter, TIEVAlign::ievCenter);
  } else if (Dest.Width() != NewWidth || Dest.Height() != NewHeight) {
    Dest.Resample(NewWidth, NewHeight, fResampleFilter, false, false);
  }
  if (!EnableAlpha) Dest.RemoveAlphaChannel(false, clWhite);
}

void TIEImageLayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                 bool UseDisplayAR) {
  RenderContent(Dest, CreateWidth, CreateHeight, EnableAlpha, UseDisplayAR, 1);
}

void TIEImageLayer::Clear(TColor FillColor, int32_t Width, int32_t Height) {
  WaitOwnerReady();
  fBitmap->Allocate(std::max(1, Width), std::max(1, Height), FillColor, 255);
  RestoreSize();
  if (Width <= 1) fPosX = 1;
  if (Height <= 1) fPosY = 1;
  LayerChanged(true, true);
}

bool TIEImageLayer::CropAlpha() {
  WaitOwnerReady();
  const int32_t w0 = fBitmap->Width(), h0 = fBitmap->Height();
  if (w0 <= 0 || h0 <= 0) return false;
  TRect r = fBitmap->HasAlphaChannel(false) ? GetAlphaBounds(fBitmap.get(), 0) : TRect{0, 0, w0 - 1, h0 - 1};
  if (r.Right < 0 || r.Bottom < 0) return false;
  if (r.Left != 0 || r.Top != 0 || r.Right != w0 - 1 || r.Bottom != h0 - 1)
    fBitmap->Crop(r.Left, r.Top, r.Right, r.Bottom, clWhite);  // inclusive corners
  const double sx = fResizedWidth > 0 ? fResizedWidth / w0 : 1;
  const double sy = fResizedHeight > 0 ? fResizedHeight / h0 : 1;
  fPosX += r.Left * sx;
  fPosY += r.Top * sy;
  if (fResizedWidth > 0) fResizedWidth = fResizedWidth * fBitmap->Width() / w0;
  if (fResizedHeight > 0) fResizedHeight = fResizedHeight * fBitmap->Height() / h0;
  LayerChanged(true, true);
  return true;
}

void TIEImageLayer::GetKindProperties(TStrings& P) const {
  P.Add(QStringLiteral("IELP_ImageResampleFilter=") + layer_text::FromInt(fResampleFilter));
  P.Add(QStringLiteral("IELP_ImageUseResampleFilter=") + layer_text::FromBool(fUseResampleFilter));
}

bool TIEImageLayer::SetKindProperty(const String& Key, const String& Value) {
  if (Key.compare(QLatin1String("IELP_ImageResampleFilter"), Qt::CaseInsensitive) == 0) {
    int32_t f = layer_text::ToInt(Value);
    if (f < 0 || f > rfWICCubicHQ) throw EConvertError(QStringLiteral("Bad filter"));
    fResampleFilter = TResampleFilter(f);
    return true;
  }
  if (Key.compare(QLatin1String("IELP_ImageUseResampleFilter"), Qt::CaseInsensitive) == 0) {
    fUseResampleFilter = layer_text::ToBool(Value);
    return true;
  }
  if (Key.compare(QLatin1String("IELP_RestoreSize"), Qt::CaseInsensitive) == 0) {
    RestoreSize();
    return true;
  }
  return false;
}

std::unique_ptr<TIEImageLayer> TIEImageLayer::FromDocLayer(TIELayerOwner* Owner, TIEDocImageLayer& Doc) {
  auto bmp = std::make_unique<TIEBitmap>();
  bmp->Swap(Doc.GetBitmap());
  auto l = std::make_unique<TIEImageLayer>(Owner, std::move(bmp));
  TUpdateLock lock(*l);
  l->fPosX = Doc.PosX, l->fPosY = Doc.PosY;
  l->fOperation = Doc.Operation;
  l->fOpacity = Doc.Opacity;
  l->fName = Doc.Name;
  l->fVisible = Doc.Visible;
  l->fIsMask = Doc.IsMask;
  l->fCropped = Doc.Cropped;
  l->fUseResampleFilter = Doc.UseResampleFilter;
  l->fResampleFilter = Doc.ResampleFilter;
  const int32_t w = Doc.Width(), h = Doc.Height();
  if (w != l->fBitmap->Width()) l->fResizedWidth = w;
  if (h != l->fBitmap->Height()) l->fResizedHeight = h;
  return l;
}

std::unique_ptr<TIEDocImageLayer> TIEImageLayer::ToDocLayer() const {
  auto d = std::make_unique<TIEDocImageLayer>();
  d->GetBitmap()->Assign(fBitmap.get());
  d->PosX = PosX(), d->PosY = PosY();
  d->Operation = fOperation;
  d->Opacity = fOpacity;
  d->Name = fName;
  d->Visible = fVisible;
  d->IsMask = fIsMask;
  d->Cropped = fCropped;
  d->UseResampleFilter = fUseResampleFilter;
  d->ResampleFilter = fResampleFilter;
  if (!IsOriginalSize()) d->SetWidth(Width()), d->SetHeight(Height());
  return d;
}
