// The layer base object: construction and defaults, the change notice and
// the caches it drops, copying and exchanging, the editing features and the
// aspect-ratio helpers.
#include "imaging/layers/layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_names.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

#include <QRandomGenerator>

#include <utility>

using ie_geometry::RoundInt;

std::array<uint8_t, 16> IENewLayerGuid() {
  std::array<uint8_t, 16> g{};
  QRandomGenerator* r = QRandomGenerator::system();
  for (auto& b : g) b = uint8_t(r->bounded(256));
  g[7] = uint8_t((g[7] & 0x0F) | 0x40);  // version 4, random (the third field is stored little-endian)
  g[8] = uint8_t((g[8] & 0x3F) | 0x80);
  return g;
}

TIELayer::TIELayer(TIELayerOwner* Owner, TIELayerKind Kind) : fKind(Kind), fOwner(Owner) {
  fGuid = IENewLayerGuid();
  fModifiedDate = Now();
  // The glow's own construction values differ from its defaults only in the
  // offsets; SetDefaults, run by every kind, settles both.
}

TIELayer::~TIELayer() = default;

void TIELayer::CreateFont(int32_t DefaultSize) {
  fFont = std::make_unique<TFont>();
  SetDefaultFont(DefaultSize);
}

void TIELayer::SetDefaultFont(int32_t Size) {
  if (!fFont) return;
  fFont->Charset = DEFAULT_CHARSET;
  fFont->Color = clBlack;
  fFont->Name = QStringLiteral("Arial");
  fFont->Style = TFontStyles();
  fFont->SetSize(Size);
}

void TIELayer::SetDefaults() {
  TUpdateLock lock(*this);
  fVisible = true;
  fTransparency = 255;
  fOpacity = 1.0;
  fPosX = fPosY = 0;
  fClientAreaBox = TRect{};
  fResizedWidth = fResizedHeight = 0;
  fCropped = false;
  fVisibleBox = true;
  fSelectable = true;
  fLocked = false;
  fOperation = ielNormal;
  fUserData.clear();
  fIsMask = fMaskInverted = fTemporaryMask = false;
  fDrawOuter = false;
  fDrawingInfo = TIEDrawingInfo{};
  fRotate = 0;
  fRotateCenterX = fRotateCenterY = 0.5;
  fFlip = fdNone;
  fSelected = false;
  fAlphaEdgeFeathering = 0;
  fGroupIndex = 0;
  fAspectRatioLocked = false;
  fAntiAlias = true;
  fCachedLayerBitmapValid = fCachedDrawBitmapValid = false;
  fFillOpacity = 1.0;
  fScaleLocking = 0;
  fRulerMode = iermNone;
  fRulerUnits = IEGetGlobalSettings()->DefaultMeasureUnit();
  SoftShadow = TIEVSoftShadow{};
  SoftShadow.OffsetX = SoftShadow.OffsetY = 0;
  InnerGlow = TIEVSoftShadow{};
  InnerGlow.OffsetX = InnerGlow.OffsetY = 0;
  InnerGlow.Intensity = 0;
  InnerGlow.ShadowColor = TRGB{255, 255, 255};
  TextStyling.Reset();
  SetKindDefaults();
}

void TIELayer::LayerChanged(bool ResetCache, bool SetModified) {
  if (fUpdating) return;
  if (TIEBitmap* b = ImageBitmap()) b->SetModified_UpdateLayer(false);
  if (SetModified) {
    fModified = true;
    fModifiedDate = Now();
  }
  if (ResetCache) InvalidateCache();
  if (fOwner) fOwner->SetLayersChanged();
}

void TIELayer::InvalidateCache() {
  // A mask shapes the layer below it, so that one is drawn again too, down a
  // chain of masks to the first ordinary layer. Walk it instead of recursing.
  TIELayer* l = this;
  while (l) {
    l->fCachedLayerBitmapValid = false;
    l->fCachedDrawBitmapValid = false;
    l->fCachedShapePoints.clear();
    if (!l->fIsMask || !l->fOwner) break;
    int32_t idx = l->fOwner->IndexOfLayer(l);
    if (idx <= 0) break;
    l = l->fOwner->GetLayer(idx - 1);
  }
}

bool TIELayer::Modified() const {
  if (fModified) return true;
  TIEBitmap* b = ImageBitmap();
  return b && b->Modified();
}

void TIELayer::SetModified(bool Value) {
  fModified = Value;
  if (!Value) {
    if (TIEBitmap* b = ImageBitmap()) b->SetModified(false);
  } else {
    fCachedLayerBitmapValid = fCachedDrawBitmapValid = false;
  }
}

void TIELayer::SetBorderColor(TColor V) {
  fBorderColor = V;
  LayerChanged(true, true);
}

void TIELayer::SetBorderWidth(int32_t V) {
  fBorderWidth = V;
  LayerChanged(true, true);
}

void TIELayer::SetFillColor(TColor V) {
  fFillColor = V;
  LayerChanged(true, true);
}

int32_t TIELayer::ScaledBorderWidth(double Scale) const {
  if (fKind == ielkLine || fBorderColor != clNone) return RoundInt(BorderWidth() * Scale);
  return 0;
}

void TIELayer::SetGroupIndex(int32_t Value) {
  fGroupIndex = Value;
  if (fOwner) {
    if (Value != 0 && Selected()) {
      fOwner->LayersSelectByGroupIndex(Value, true, false);
    } else if (Value != 0) {
      for (int32_t i = 0; i < fOwner->LayersCount(); ++i) {
        TIELayer* l = fOwner->GetLayer(i);
        if (l && l->fGroupIndex == Value) {
          if (l->Selected()) fSelected = true;
          break;
        }
      }
    }
    fOwner->Update();
  }
  LayerChanged(false, true);
}

void TIELayer::SetScaleLocking(TIEScaleLocking V) {
  if (V == fScaleLocking) return;
  fScaleLocking = V;
  LayerChanged(true, true);
}

void TIELayer::SetIsRuler(bool V) { SetRulerMode(V ? iermLabel : iermNone); }

void TIELayer::Assign(const TIELayer& Source) {
  if (&Source == this) return;
  {
    TUpdateLock lock(*this);
    if (Source.fKind == fKind) {
      fResizedWidth = Source.fResizedWidth, fResizedHeight = Source.fResizedHeight;
      fPosX = Source.fPosX, fPosY = Source.fPosY;
    } else {
      SetWidthD(Source.WidthD()), SetHeightD(Source.HeightD());
      SetPosXD(Source.PosXD()), SetPosYD(Source.PosYD());
    }
    fVisible = Source.fVisible, fVisibleBox = Source.fVisibleBox, fSelectable = Source.fSelectable;
    fTransparency = Source.fTransparency, fOpacity = Source.fOpacity;
    fClientAreaBox = Source.fClientAreaBox;
    fCropped = Source.fCropped, fLocked = Source.fLocked, fOperation = Source.fOperation;
    fName = Source.fName, fHint = Source.fHint, fURL = Source.fURL;
    fIsMask = Source.fIsMask, fMaskInverted = Source.fMaskInverted, fTemporaryMask = Source.fTemporaryMask;
    fDrawOuter = Source.fDrawOuter, fAlphaEdgeFeathering = Source.fAlphaEdgeFeathering;
    fGroupIndex = Source.fGroupIndex, fSelected = Source.fSelected, fAspectRatioLocked = Source.fAspectRatioLocked;
    fBorderColor = Source.fBorderColor, fBorderWidth = Source.fBorderWidth, fFillColor = Source.fFillColor;
    fFillColor2 = Source.fFillColor2, fFillGradient = Source.fFillGradient, fFillOpacity = Source.fFillOpacity;
    fRotate = Source.fRotate, fAntiAlias = Source.fAntiAlias, fOriginalAspectRatio = Source.fOriginalAspectRatio;
    fRotateCenterX = Source.fRotateCenterX, fRotateCenterY = Source.fRotateCenterY, fFlip = Source.fFlip;
    fScaleLocking = Source.fScaleLocking, fRulerMode = Source.fRulerMode, fRulerUnits = Source.fRulerUnits;
    if (fFont && Source.fFont) *fFont = *Source.fFont;
    SoftShadow = Source.SoftShadow, InnerGlow = Source.InnerGlow, TextStyling = Source.TextStyling;
    fUserData.clear();
    AssignKind(Source);
  }
  LayerChanged(true, true);
}

void TIELayer::ConvertToImageLayer(double QualityFactor, bool CropAlpha) {
  if (!fOwner) return;
  const int32_t index = fOwner->IndexOfLayer(this);
  if (index < 0) return;
  fOwner->LayersConvertLayersEx(index, ielkImage, QualityFactor, CropAlpha, true, false, false, false);
}

void TIELayer::ConvertToPolylineLayer(bool MakePolygon) {
  if (fKind == ielkImage) throw EIEException("Image layers cannot be converted");
  if (!fOwner) return;
  const int32_t index = fOwner->IndexOfLayer(this);
  if (index < 0) return;
  fOwner->LayersConvertLayersEx(index, ielkPolyline, 1.0, true, false, false, false, MakePolygon);
}

void TIELayer::Swap(TIELayer& Other) {
  if (&Other == this) return;
  if (Other.fKind != fKind) throw EIEException("Layers must be of same type");
  {
    TUpdateLock lock(*this), lockOther(Other);
    std::swap(fResizedWidth, Other.fResizedWidth), std::swap(fResizedHeight, Other.fResizedHeight);
    std::swap(fVisible, Other.fVisible), std::swap(fVisibleBox, Other.fVisibleBox);
    std::swap(fSelectable, Other.fSelectable), std::swap(fTransparency, Other.fTransparency);
    std::swap(fOpacity, Other.fOpacity), std::swap(fFillOpacity, Other.fFillOpacity);
    std::swap(fPosX, Other.fPosX), std::swap(fPosY, Other.fPosY);
    std::swap(fCropped, Other.fCropped), std::swap(fLocked, Other.fLocked), std::swap(fOperation, Other.fOperation);
    std::swap(fUserData, Other.fUserData);
    std::swap(fName, Other.fName), std::swap(fHint, Other.fHint), std::swap(fURL, Other.fURL);
    std::swap(fIsMask, Other.fIsMask), std::swap(fMaskInverted, Other.fMaskInverted);
    std::swap(fTemporaryMask, Other.fTemporaryMask), std::swap(fDrawOuter, Other.fDrawOuter);
    std::swap(fGuid, Other.fGuid), std::swap(fAlphaEdgeFeathering, Other.fAlphaEdgeFeathering);
    std::swap(fGroupIndex, Other.fGroupIndex), std::swap(fSelected, Other.fSelected);
    std::swap(fAspectRatioLocked, Other.fAspectRatioLocked), std::swap(fTag, Other.fTag);
    std::swap(fModifiedDate, Other.fModifiedDate);
    std::swap(fBorderColor, Other.fBorderColor), std::swap(fBorderWidth, Other.fBorderWidth);
    std::swap(fFillColor, Other.fFillColor), std::swap(fFillColor2, Other.fFillColor2);
    std::swap(fFillGradient, Other.fFillGradient), std::swap(fRotate, Other.fRotate);
    std::swap(fRotateCenterX, Other.fRotateCenterX), std::swap(fRotateCenterY, Other.fRotateCenterY);
    std::swap(fAntiAlias, Other.fAntiAlias), std::swap(fOriginalAspectRatio, Other.fOriginalAspectRatio);
    std::swap(fFlip, Other.fFlip), std::swap(fRulerMode, Other.fRulerMode), std::swap(fRulerUnits, Other.fRulerUnits);
    std::swap(fScaleLocking, Other.fScaleLocking);
    std::swap(SoftShadow, Other.SoftShadow), std::swap(InnerGlow, Other.InnerGlow);
    if (fFont && Other.fFont) std::swap(*fFont, *Other.fFont);
    std::swap(TextStyling, Other.TextStyling);
    SwapKind(Other);
  }
  LayerChanged(true, true);
  Other.LayerChanged(true, true);
}

bool TIELayer::RatioDiffers(double A, double B) const { return RoundInt(A * 50) != RoundInt(B * 50); }

bool TIELayer::SupportsFeature(TIELayerFeatures Feature) const {
  return Feature == ielfBorder || Feature == ielfRotation;
}

void TIELayer::StoreOriginalAspectRatio() {
  int32_t w = OriginalWidth(), h = OriginalHeight();
  fOriginalAspectRatio = (w > 0 && h > 0) ? double(w) / h : 0;
  if (fKind == ielkShape || fKind == ielkPolyline) fOriginalAspectRatio = RotatedAspectRatio(fOriginalAspectRatio, -fRotate);
}

void TIELayer::RestoreAspectRatio(bool PreferredOnly) {
  int32_t tw = 0, th = 0;
  if (!AspectTarget(tw, th)) {
    double ratio = PreferredAspectRatio();
    if (ratio == 0 && !PreferredOnly) ratio = fOriginalAspectRatio;
    fOriginalAspectRatio = ratio;
    tw = RoundInt(ratio * 1000);
    th = 1000;
  }
  if (tw <= 0 || th <= 0) return;
  TRect r = FitRectKeepAspect(tw, th, Width(), Height(), 0, 0);
  {
    TUpdateLock lock(*this);
    InternalSetPos(true, PosXD() + r.Left, true, PosYD() + r.Top);
    InternalSetSize(true, r.Right - r.Left, true, r.Bottom - r.Top);
  }
  LayerChanged(true, true);
}
