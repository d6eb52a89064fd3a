// The text layer: defaults, plain text drawn in its box, and its record part.
#include "imaging/layers/text_layer.h"

#include "imaging/container/advanced_draw_shape.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/graphics/ie_canvas.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

using ie_geometry::RoundInt;

TIETextLayer::TIETextLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkText) {
  TUpdateLock lock(*this);
  CreateFont(14);
  SetDefaults();
  fResizedWidth = fResizedHeight = 100;
}

void TIETextLayer::SetKindDefaults() {
  SetDefaultFont(14);
  fBorderColor = clNone, fBorderWidth = 1, fBorderRotate = 0;
  fFillColor = clNone, fFillColor2 = clNone, fFillGradient = gpgVertical;
  fBorderShape = iesRectangle;
  fText = IEGetGlobalSettings()->DefaultLayerText();
  fRichText.clear();
  fEnableFormatting = IEGetGlobalSettings()->DefaultLayerEnableFormatting();
  fAutoSize = fReadOnly = false;
  fTextOverflow = ieoTruncate, fAlignment = iejLeft, fLayout = ielTop, fWordWrap = true;
  fHorzMargin = fVertMargin = 0, fTextOffsetX = fTextOffsetY = 0, fMaxWidth = -1;
}

void TIETextLayer::AssignKind(const TIELayer& Source) {
  if (Source.Kind() != ielkText) return;
  const auto& s = static_cast<const TIETextLayer&>(Source);
  fBorderShape = s.fBorderShape, fText = s.fText, fRichText = s.fRichText, fEnableFormatting = s.fEnableFormatting;
  fAutoSize = s.fAutoSize, fReadOnly = s.fReadOnly, fTextOverflow = s.fTextOverflow, fBorderRotate = s.fBorderRotate;
  fAlignment = s.fAlignment, fLayout = s.fLayout, fHorzMargin = s.fHorzMargin, fVertMargin = s.fVertMargin;
  fTextOffsetX = s.fTextOffsetX, fTextOffsetY = s.fTextOffsetY, fMaxWidth = s.fMaxWidth, fWordWrap = s.fWordWrap;
}

void TIETextLayer::SwapKind(TIELayer& Other) {
  auto& o = static_cast<TIETextLayer&>(Other);
  std::swap(fBorderShape, o.fBorderShape), std::swap(fText, o.fText), std::swap(fRichText, o.fRichText);
  std::swap(fEnableFormatting, o.fEnableFormatting), std::swap(fAutoSize, o.fAutoSize);
  std::swap(fReadOnly, o.fReadOnly), std::swap(fTextOverflow, o.fTextOverflow);
  std::swap(fAlignment, o.fAlignment), std::swap(fLayout, o.fLayout), std::swap(fWordWrap, o.fWordWrap);
  std::swap(fHorzMargin, o.fHorzMargin), std::swap(fVertMargin, o.fVertMargin);
  std::swap(fTextOffsetX, o.fTextOffsetX), std::swap(fTextOffsetY, o.fTextOffsetY);
  std::swap(fMaxWidth, o.fMaxWidth), std::swap(fBorderRotate, o.fBorderRotate);
}

bool TIETextLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfBorder:
    case ielfFill:
    case ielfGradient:
    case ielfRotation:
    case ielfShape:
    case ielfFont:
      return true;
    case ielfTextEditing:
      return !fReadOnly && fRulerMode != iermLabel;
    default:
      return false;
  }
}

void TIETextLayer::RenderContent(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha, bool, int32_t Purpose) {
  if (Purpose == 2 || Purpose == 3) return;
  if (W <= 0) W = OriginalWidth();
  if (H <= 0) H = OriginalHeight();
  const double sx = double(W) / std::max(1, Width()), sy = double(H) / std::max(1, Height());
  if (EnableAlpha) {
    Dest.Allocate(W, H, ie32RGB, 16777215.0, 0);
  } else {
    Dest.Allocate(W, H, clWhite, 255);
  }
  TBitmap* platformBitmap = nullptr;
  TAlphaFormat was = afIgnored;
  TIECanvas* canvas = Dest.IECanvas();
  if (canvas && EnableAlpha) {
    canvas->SetCompositingMode(ieCompositingModeSourceOver, ieCompositingQualityDefault);
    platformBitmap = canvas->GDICanvas() ? Dest.VclBitmap() : nullptr;
    if (platformBitmap) was = platformBitmap->AlphaFormat(), platformBitmap->SetAlphaFormat(afDefined);
  }
  if (canvas) {
    int32_t border = fBorderColor != clNone ? fBorderWidth : 0;
    if (border > 0 && !(fScaleLocking & ieslBorder)) border = std::max(1, RoundInt(border * std::min(sx, sy)));
    AdvancedDrawShape(canvas, 0, 0, W, H, fBorderShape, 0, RoundInt(fBorderRotate), fBorderColor, border, 1.0,
                      fFillColor, fFillColor2, fFillGradient, fFillOpacity, false, fAntiAlias, false);
    // The ruler's label shows instead of the text.
    const String text = fRulerMode == iermLabel ? FormatRulerValue(RulerValue(ierDefault), true) : fText;
    TFont f = *fFont;
    if (!(fScaleLocking & ieslFont)) f.SetHeight(RoundInt(f.Height() * std::min(sx, sy)));
    *canvas->Font() = f;
    const int32_t mx = RoundInt(fHorzMargin * sx) + border, my = RoundInt(fVertMargin * sy) + border;
    const TRect box{mx + RoundInt(fTextOffsetX * sx), my + RoundInt(fTextOffsetY * sy), W - mx, H - my};
    if (!text.isEmpty() && box.Right > box.Left && box.Bottom > box.Top) canvas->DrawText(text, box, 0);
  }
  if (platformBitmap) platformBitmap->SetAlphaFormat(was);
  if (EnableAlpha) {
    Dest.SynchronizeRGBA(true, true);
  } else {
    Dest.RemoveAlphaChannel(false, clWhite);
  }
}

void TIETextLayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                bool UseDisplayAR) {
  RenderContent(Dest, CreateWidth, CreateHeight, EnableAlpha, UseDisplayAR, 1);
}

void TIETextLayer::WriteKindPart(TIELayerWriter& W, int32_t V, bool, TIOFileType) {
  W.Text(fText);
  W.Text(fRichText);
  W.Bool(fEnableFormatting);
  W.U8(uint8_t(V < 13000 && fBorderShape >= 100 ? iesRectangle : fBorderShape));
  IEWriteLayerFont(W, *fFont);
  W.Bool(fAutoSize), W.Bool(fReadOnly);
  W.U8(uint8_t(fAlignment)), W.U8(uint8_t(fLayout));
  W.Bool(fWordWrap);
  W.F64(fHorzMargin), W.F64(fVertMargin);
  W.U8(uint8_t(fTextOverflow));
  if (V <= 10100) W.Bool(fRulerMode != iermNone), W.U8(uint8_t(fRulerUnits));
  W.F64(fBorderRotate);
  if (V >= 9025) W.F64(fTextOffsetX), W.F64(fTextOffsetY);
  if (V >= 13600) W.I32(fMaxWidth);
}

void TIETextLayer::ReadKindPart(TIELayerReader& R, int32_t V) {
  fText = R.Text();
  if (V >= 8006) {
    fRichText = R.Text();
    fEnableFormatting = R.Bool();
  } else {
    fRichText.clear(), fEnableFormatting = false;
  }
  const uint8_t shape = R.U8();
  fBorderShape = shape < kShapeCount ? TIEShape(shape) : iesRectangle;
  IEReadLayerFont(R, *fFont);
  fAutoSize = R.Bool(), fReadOnly = R.Bool();
  const uint8_t a = R.U8(), l = R.U8();
  fAlignment = a <= iejJustify ? TIEAlignment(a) : iejLeft;
  fLayout = l <= ielBottom ? TIELayout(l) : ielTop;
  if (V >= 8000) {
    fWordWrap = R.Bool();
    fHorzMargin = R.Finite(0), fVertMargin = R.Finite(0);
    const uint8_t o = R.U8();
    fTextOverflow = o <= ieoHide ? TIETextOverflow(o) : ieoTruncate;
  }
  if (V >= 8000 && V <= 10100) {
    fRulerMode = R.Bool() ? iermLabel : iermNone;
    const uint8_t u = R.U8();
    fRulerUnits = u < kIEUnitsCount ? TIEUnits(u) : ieuPixels;
  }
  if (V >= 8002) fBorderRotate = R.Finite(0);
  if (V >= 9025) fTextOffsetX = R.Finite(0), fTextOffsetY = R.Finite(0);
  if (V >= 13600) fMaxWidth = R.I32();
}
