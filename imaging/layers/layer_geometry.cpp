// Layer geometry: position and size with their special values, rotation,
// the aspect-ratio lock, the client-area box and the drawing rectangles,
// conversion between screen, image and range coordinates, hit testing,
// masks, index and selection, and the layer's names.
#include "imaging/layers/layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_names.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/pixel/polygons.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

using ie_geometry::RoundInt;
using ie_geometry::TruncInt;

namespace {

bool IsSeparator(double X, double Y) {
  return (X == kIEPointMoveTo && Y == kIEPointMoveTo) || (X == kIEPointClosed && Y == kIEPointClosed);
}

}  // namespace

// ---- Position and size -------------------------------------------------------------------------------------

int32_t TIELayer::PosX() const { return TruncInt(PosXD()); }
int32_t TIELayer::PosY() const { return TruncInt(PosYD()); }

int32_t TIELayer::Width() const { return std::max(1, RoundInt(WidthD())); }
int32_t TIELayer::Height() const { return std::max(1, RoundInt(HeightD())); }

void TIELayer::SetPosX(int32_t Value) {
  if (Value < kIELayerPosAlignStart) return SetPosXD(Value);
  if (!fOwner) return SetPosXD(0);
  TIELayer* bg = fOwner->LayersCount() > 0 ? fOwner->GetLayer(0) : nullptr;
  if (!bg) return;
  if (Value == kIELayerPosAlignStart) SetPosXD(bg->PosX());
  else if (Value == kIELayerPosCenter) SetPosXD(bg->PosX() + (bg->Width() - Width()) / 2);
  else if (Value == kIELayerPosAlignEnd) SetPosXD(bg->PosX() + bg->Width() - Width());
}

void TIELayer::SetPosY(int32_t Value) {
  if (Value < kIELayerPosAlignStart) return SetPosYD(Value);
  if (!fOwner) return SetPosYD(0);
  TIELayer* bg = fOwner->LayersCount() > 0 ? fOwner->GetLayer(0) : nullptr;
  if (!bg) return;
  if (Value == kIELayerPosAlignStart) SetPosYD(bg->PosY());
  else if (Value == kIELayerPosCenter) SetPosYD(bg->PosY() + (bg->Height() - Height()) / 2);
  else if (Value == kIELayerPosAlignEnd) SetPosYD(bg->PosY() + bg->Height() - Height());
}

void TIELayer::PositionMoved(bool, double, int32_t, bool, double, int32_t) {}

void TIELayer::InternalSetPos(bool SetX, double X, bool SetY, double Y) {
  int32_t dx = 0, dy = 0;
  if (SetX) {
    dx = RoundInt(X - PosXD());
    fPosX = X;
  }
  if (SetY) {
    dy = RoundInt(Y - PosYD());
    fPosY = Y;
  }
  if (dx == 0 && dy == 0) return;
  PositionMoved(SetX, X, dx, SetY, Y, dy);
  LayerChanged(false, true);
  if (fIsMask && fOwner) {
    int32_t idx = fOwner->IndexOfLayer(this);
    if (idx > 0) {
      if (TIELayer* below = fOwner->GetLayer(idx - 1)) below->InvalidateCache();
    }
  }
}

void TIELayer::InternalSetSize(bool SetW, double W, bool SetH, double H) {
  int32_t dw = 0, dh = 0;
  if (SetW) {
    dw = RoundInt(W - fResizedWidth);
    fResizedWidth = W;
  }
  if (SetH) {
    dh = RoundInt(H - fResizedHeight);
    fResizedHeight = H;
  }
  if (dw == 0 && dh == 0) return;
  SizeChanged(SetW, SetH);
  LayerChanged(false, true);
}

void TIELayer::SetBounds(double NewPosX, double NewPosY, double NewWidth, double NewHeight) {
  InternalSetPos(true, NewPosX, true, NewPosY);
  InternalSetSize(true, NewWidth, true, NewHeight);
}

// A file can state any position and size: the far edges saturate rather
// than wrap.
TRect TIELayer::LayerRect() const {
  const auto edge = [](int32_t Pos, int32_t Size) {
    return int32_t(std::clamp<int64_t>(int64_t(Pos) + Size, INT32_MIN, INT32_MAX));
  };
  return TRect{PosX(), PosY(), edge(PosX(), Width()), edge(PosY(), Height())};
}

void TIELayer::SetLayerRect(const TRect& R) {
  InternalSetPos(true, R.Left, true, R.Top);
  InternalSetSize(true, double(R.Right) - R.Left, true, double(R.Bottom) - R.Top);
}

void TIELayer::SetClientAreaBox(const TRect& R) {
  if (!fOwner) return;
  fPosX = fOwner->XScr2Bmp(R.Left);
  fPosY = fOwner->YScr2Bmp(R.Top);
  fResizedWidth = fOwner->XScr2Bmp(R.Right) - fPosX;
  fResizedHeight = fOwner->YScr2Bmp(R.Bottom) - fPosY;
}

// ---- Rotation and aspect ratio ------------------------------------------------------------------------------

namespace {
double Normalised(double A) {
  if (!std::isfinite(A)) return 0;
  A = std::fmod(A, 360.0);
  if (A < 0) A += 360;
  if (A >= 360) A -= 360;
  return A;
}
}  // namespace

double TIELayer::Rotate() const { return Normalised(fRotate); }

void TIELayer::SetRotate(double Value) {
  if (!std::isfinite(Value)) return;
  if (Value == std::trunc(Value) && std::fmod(Value, 360.0) == 0) Value = 0;
  Value = std::fmod(Value, 360.0);  // |Value| below 360 keeps its sign, as repeated steps of 360 would
  if (Normalised(fRotate) == Value) return;
  fRotate = Value;
  LayerChanged(true, true);
  RotationSet(Value);
}

void TIELayer::SetAspectRatioLocked(bool Value) {
  if (Value == fAspectRatioLocked) return;
  if (Value) {
    StoreOriginalAspectRatio();
  } else if (fOriginalAspectRatio != 0) {
    TRect r = FitRectKeepAspect(RoundInt(fOriginalAspectRatio * 1000), 1000, Width(), Height(), 0, 0);
    fPosX += r.Left, fPosY += r.Top;
    fResizedWidth = r.Right - r.Left, fResizedHeight = r.Bottom - r.Top;
  }
  fAspectRatioLocked = Value;
  LayerChanged(false, true);
}

std::array<TPoint, 4> TIELayer::GetRotatedCorners() const {
  int32_t x = PosX(), y = PosY(), w = Width(), h = Height();
  double ratio = 0;
  bool ratioKind = fKind == ielkShape || fKind == ielkPolyline || fKind == ielkText;
  if (ratioKind && fAspectRatioLocked) {
    ratio = fOriginalAspectRatio != 0 ? fOriginalAspectRatio : PreferredAspectRatio();
    if (ratio != 0) {
      TRect r = FitRectKeepAspect(RoundInt(ratio * 1000), 1000, w, h, x, y);
      x = r.Left, y = r.Top, w = r.Right - r.Left, h = r.Bottom - r.Top;
    }
  }
  std::array<TPoint, 4> c{TPoint{x, y}, TPoint{x + w, y}, TPoint{x + w, y + h}, TPoint{x, y + h}};
  double rot = Rotate();
  if (rot != 0 && (fKind == ielkImage || ratio != 0)) {
    RotatePoints(std::span<TPoint>(c), 4, rot, x + w / 2, y + h / 2);
  }
  return c;
}

// ---- Client box, drawing rectangles, conversions ------------------------------------------------------------

TRect TIELayer::CalcClientAreaBox(bool AlwaysCompute) {
  if (!fOwner) return fClientAreaBox;
  if (!AlwaysCompute) {
    bool notDrawn = !fVisible || fOwner->PdfViewerTakesLayers();
    if (TIEBitmap* b = ImageBitmap()) {
      int32_t m = fOwner->MinBitmapSize();
      notDrawn = notDrawn || b->Width() < m || b->Height() < m;
    }
    if (fKind == ielkText && fOwner->TextEditingLayer() == fOwner->IndexOfLayer(this)) notDrawn = true;
    if (!notDrawn) return fClientAreaBox;
  }
  auto corrX = [&](int32_t s, int32_t b) { int32_t v = fOwner->XScr2Bmp(s); return s + (v < b) - (v > b); };
  auto corrY = [&](int32_t s, int32_t b) { int32_t v = fOwner->YScr2Bmp(s); return s + (v < b) - (v > b); };
  TRect r;
  r.Left = corrX(fOwner->XBmp2Scr(PosX()), PosX());
  r.Top = corrY(fOwner->YBmp2Scr(PosY()), PosY());
  if (fScaleLocking & ieslSize) {
    r.Right = r.Left + Width();
    r.Bottom = r.Top + Height();
  } else {
    r.Right = corrX(fOwner->XBmp2Scr(PosX() + Width()), PosX() + Width());
    r.Bottom = corrY(fOwner->YBmp2Scr(PosY() + Height()), PosY() + Height());
  }
  fClientAreaBox = r;
  return r;
}

void TIELayer::CalcDrawingInfo(int32_t ContentWidth, int32_t ContentHeight, int32_t& xDst, int32_t& yDst,
                               int32_t& dxDst, int32_t& dyDst, int32_t& xSrc, int32_t& ySrc, int32_t& dxSrc,
                               int32_t& dySrc) {
  TRect box = CalcClientAreaBox(true);
  xDst = box.Left, yDst = box.Top, dxDst = box.Right - box.Left, dyDst = box.Bottom - box.Top;
  xSrc = ySrc = 0, dxSrc = ContentWidth, dySrc = ContentHeight;
  if (fOwner && (fCropped || fOwner->LayersCropped()) && fOwner->LayersCount() > 0) {
    TIELayer* bg = fOwner->GetLayer(0);
    TRect r0 = bg ? bg->LayerRect() : TRect{};
    int32_t boxW = std::max(1, dxDst), boxH = std::max(1, dyDst);
    if (fOwner->XScr2Bmp(xDst) < r0.Left) {
      xSrc = TruncInt(double(r0.Left - PosX()) * ContentWidth / Width());
      dxSrc = ContentWidth - xSrc;
      xDst = fOwner->XBmp2Scr(r0.Left);
      dxDst = fOwner->XBmp2Scr(PosX() + Width()) - xDst;
    }
    if (fOwner->YScr2Bmp(yDst) < r0.Top) {
      ySrc = TruncInt(double(r0.Top - PosY()) * ContentHeight / Height());
      dySrc = ContentHeight - ySrc;
      yDst = fOwner->YBmp2Scr(r0.Top);
      dyDst = fOwner->YBmp2Scr(PosY() + Height()) - yDst;
    }
    // The box can be empty on a zero-width layer: the width taken is at least 1.
    if (fOwner->XScr2Bmp(xDst + dxDst) > r0.Right) {
      dxDst = fOwner->XBmp2Scr(r0.Right) - xDst;
      dxSrc = TruncInt(double(dxDst) * ContentWidth / boxW);
    }
    if (fOwner->YScr2Bmp(yDst + dyDst) > r0.Bottom) {
      dyDst = fOwner->YBmp2Scr(r0.Bottom) - yDst;
      dySrc = TruncInt(double(dyDst) * ContentHeight / boxH);
    }
  }
  fDrawingInfo = TIEDrawingInfo{xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc};
}

int32_t TIELayer::ConvXScr2Bmp(int32_t X) const {
  if (!fOwner || Width() == 0) return 0;
  int32_t b = fOwner->XScr2Bmp(X - TruncInt(PosXD() * fOwner->ZoomX() / 100));
  return TruncInt(double(b) * OriginalWidth() / Width());
}

int32_t TIELayer::ConvYScr2Bmp(int32_t Y) const {
  if (!fOwner || Height() == 0) return 0;
  int32_t b = fOwner->YScr2Bmp(Y - TruncInt(PosYD() * fOwner->ZoomY() / 100));
  return TruncInt(double(b) * OriginalHeight() / Height());
}

int32_t TIELayer::ConvXBmp2Scr(int32_t X) const {
  if (!fOwner || OriginalWidth() <= 0) return 0;
  return fOwner->XBmp2Scr(TruncInt(double(X) * Width() / OriginalWidth())) + TruncInt(PosXD() * fOwner->ZoomX() / 100);
}

int32_t TIELayer::ConvYBmp2Scr(int32_t Y) const {
  if (!fOwner || OriginalHeight() <= 0) return 0;
  return fOwner->YBmp2Scr(TruncInt(double(Y) * Height() / OriginalHeight())) +
         TruncInt(PosYD() * fOwner->ZoomY() / 100);
}

void TIELayer::ConvertXYBase(double& X, double& Y, TIEPointBase FromBase, TIEPointBase ToBase, double BoxX,
                             double BoxY, double BoxW, double BoxH) const {
  if (FromBase == ToBase || IsSeparator(X, Y)) return;
  auto valid = [](TIEPointBase b) { return b == iepbRange || b == iepbClientArea || b == iepbBitmap; };
  if (!valid(FromBase) || !valid(ToBase)) throw EIEException("Base Conversion Error");
  // Everything passes through image pixels.
  if (FromBase == iepbClientArea) {
    X = fOwner ? fOwner->XScr2Bmp(RoundInt(X)) : 0;
    Y = fOwner ? fOwner->YScr2Bmp(RoundInt(Y)) : 0;
  } else if (FromBase == iepbRange) {
    X = X / 1000 * std::max(1.0, BoxW) + BoxX;
    Y = Y / 1000 * std::max(1.0, BoxH) + BoxY;
  }
  if (ToBase == iepbRange) {
    X = (X - BoxX) / std::max(1.0, BoxW) * 1000;
    Y = (Y - BoxY) / std::max(1.0, BoxH) * 1000;
  } else if (ToBase == iepbClientArea) {
    X = fOwner ? fOwner->XBmp2Scr(RoundInt(X)) : 0;
    Y = fOwner ? fOwner->YBmp2Scr(RoundInt(Y)) : 0;
  }
}

TDPoint TIELayer::ConvertPointBase(TDPoint P, TIEPointBase FromBase, TIEPointBase ToBase) const {
  ConvertXYBase(P.X, P.Y, FromBase, ToBase, PosXD(), PosYD(), WidthD(), HeightD());
  if (!IsSeparator(P.X, P.Y)) P = TDPoint{double(RoundInt(P.X)), double(RoundInt(P.Y))};
  return P;
}

void TIELayer::ConvertIntPointBase(int32_t& X, int32_t& Y, TIEPointBase FromBase, TIEPointBase ToBase) const {
  double x = X, y = Y;
  ConvertXYBase(x, y, FromBase, ToBase, PosXD(), PosYD(), WidthD(), HeightD());
  X = RoundInt(x), Y = RoundInt(y);
}

void TIELayer::SnapDPointAngle(const TDPoint& Start, TDPoint& P) const {
  if (!fOwner) return;
  const double step = fOwner->LayersRotateStep();
  if (!(step > 0)) return;
  const double dx = P.X - Start.X, dy = P.Y - Start.Y;
  const double distance = std::hypot(dx, dy);
  if (distance == 0) return;
  // Angles count counter-clockwise on the screen, whose y axis points down.
  const double angle = std::atan2(-dy, dx) * 180 / std::numbers::pi;
  P = DPointOnEllipse(Start, distance, distance, std::nearbyint(angle / step) * step);
}

void TIELayer::WaitOwnerReady() const {
  if (fOwner) fOwner->WaitForImageReady();
}

// ---- Hit test ------------------------------------------------------------------------------------------------

bool TIELayer::PointOverLayer(int32_t ScrX, int32_t ScrY, bool CanSelectAlpha, int32_t PtTolerance) {
  PtTolerance = std::max(0, PtTolerance);
  TRect box = fClientAreaBox;
  bool inside = ScrX >= box.Left - PtTolerance && ScrX <= box.Right + PtTolerance && ScrY >= box.Top - PtTolerance &&
                ScrY <= box.Bottom + PtTolerance;
  if (CanSelectAlpha || !inside || fIsMask) return inside;
  TIEBitmap* src = ImageBitmap();
  double sx = 1, sy = 1;
  if (!src) {
    bool cacheAll = fOwner && (fOwner->LayersCaching() == -1 || fOwner->LayersCaching() > fOwner->LayersCount());
    if (fCachedLayerBitmap && (ForceLayerCaching || (cacheAll && fCachedLayerBitmapValid))) {
      src = fCachedLayerBitmap.get();
      sx = double(src->Width()) / Width();
      sy = double(src->Height()) / Height();
    }
  }
  if (!src || src->Width() <= 0 || src->Height() <= 0) return inside;
  if (!src->HasAlphaChannel(false)) return true;
  TIEBitmap* alpha = src->AlphaChannel();
  auto alphaAt = [&](int32_t x, int32_t y) {
    int32_t bx = std::clamp(RoundInt(ConvXScr2Bmp(x) * sx), 0, alpha->Width() - 1);
    int32_t by = std::clamp(RoundInt(ConvYScr2Bmp(y) * sy), 0, alpha->Height() - 1);
    return int32_t(static_cast<const uint8_t*>(alpha->Scanline(by))[bx]);
  };
  if (alphaAt(ScrX, ScrY) >= 1) return true;
  for (int32_t i = 1; i <= PtTolerance; ++i) {
    if (alphaAt(ScrX + i, ScrY) > 0 || alphaAt(ScrX - i, ScrY) > 0 || alphaAt(ScrX, ScrY + i) > 0 ||
        alphaAt(ScrX, ScrY - i) > 0)
      return true;
  }
  return false;
}

// ---- Masks, index, selection ---------------------------------------------------------------------------------

void TIELayer::SetIsMask(bool Value) {
  if (Value == fIsMask) return;
  if (!Value && fMaskInverted) fMaskInverted = false;
  fIsMask = Value;
  LayerChanged(true, true);
}

void TIELayer::SetMaskInverted(bool Value) {
  if (fKind == ielkImage && !fIsMask) Value = false;
  if (Value == fMaskInverted) return;
  fMaskInverted = Value;
  MaskInversionChanged();
  LayerChanged(true, true);
}

int32_t TIELayer::GetLayerMaskIndex() const {
  if (!fOwner) return -1;
  int32_t idx = fOwner->IndexOfLayer(this);
  if (idx < 0 || idx + 1 >= fOwner->LayersCount()) return -1;
  TIELayer* l = fOwner->GetLayer(idx + 1);
  return l && l->fIsMask ? idx + 1 : -1;
}

TIELayer* TIELayer::GetLayerMask() const {
  int32_t i = GetLayerMaskIndex();
  return i < 0 ? nullptr : fOwner->GetLayer(i);
}

int32_t TIELayer::LayerIndex() const { return fOwner ? fOwner->IndexOfLayer(this) : -1; }

void TIELayer::SetLayerIndex(int32_t Value) {
  if (fOwner) fOwner->LayersArrange(LayerIndex(), Value, false);
}

bool TIELayer::Selected() const {
  if (!fOwner) return false;
  if (fOwner->AllowMultiSelect()) return fSelected;
  return fOwner->IndexOfLayer(this) == fOwner->LayersCurrent();
}

void TIELayer::SetSelected(bool Value) {
  if (!fOwner || !fOwner->AllowMultiSelect() || Value == fSelected) return;
  fSelected = Value;
  fOwner->Update();
  fOwner->LayerSelectionChanged(this);
}

TPoint TIELayer::GetDrawnPoints(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= fDrawnPoints.size()) return TPoint{};
  const TDPoint& p = fDrawnPoints[size_t(Index)];
  double zx = 100, zy = 100;
  if (fOwner && !(fScaleLocking & ieslSize)) zx = fOwner->ZoomX(), zy = fOwner->ZoomY();
  return TPoint{fClientAreaBox.Left + RoundInt(p.X * zx / 100), fClientAreaBox.Top + RoundInt(p.Y * zy / 100)};
}

int32_t TIELayer::DrawnPointCount() const { return fOwner ? int32_t(fDrawnPoints.size()) : 0; }

// ---- Names ---------------------------------------------------------------------------------------------------

String TIELayer::KindStr() const {
  static const char* const kNames[] = {"Image", "Shape", "Line", "Polyline", "Text", "Angle"};
  String kind = fKind <= ielkAngle ? String::fromLatin1(kNames[fKind]) : String();
  if (!fIsMask) return kind;
  if (fKind == ielkImage) return QStringLiteral("Mask");
  return QStringLiteral("Mask (%1)").arg(kind);
}

String TIELayer::GetDefaultName(bool MergeDescription, bool AppendKind) const {
  int32_t idx = LayerIndex();
  if (idx == 0) return QStringLiteral("Background");
  String name = QStringLiteral("Layer %1").arg(idx);
  if (MergeDescription) {
    String extra = DefaultNameDescription();
    if (!extra.isEmpty()) {
      name += QStringLiteral(": ") + extra;
      if (fKind == ielkText && name.length() > 25) name = name.left(25) + QStringLiteral("...");
    }
  } else if (AppendKind) {
    name += QStringLiteral(": ") + KindStr();
  }
  return name;
}
