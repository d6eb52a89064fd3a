// The text layer: defaults, plain text drawn in its box, and its record part.
#include "imaging/layers/text_layer.h"

#include "imaging/container/advanced_draw_shape.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/processing/drawing/text_block.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/graphics/ie_canvas.h"

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/code_page.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdlib>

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

void TIETextLayer::SetText(const String& V) {
  if (V == fText) return;
  fText = V;
  fRichText.clear();
  LayerChanged(true, true);
}

void TIETextLayer::SetRichText(const String& V) {
  if (V == fRichText) return;
  fRichText = V;
  TIERichEdit& e = EnsureRichEditor();
  e.SetRtf(fRichText);
  fText = e.PlainText();
  LayerChanged(true, true);
}

bool TIETextLayer::IsFormatted() const {
  return fEnableFormatting && !fRichText.isEmpty() && fRulerMode != iermLabel;
}

TIERichEdit& TIETextLayer::EnsureRichEditor() {
  if (!fRichEditor) fRichEditor = std::make_unique<TIERichEdit>();
  return *fRichEditor;
}

void TIETextLayer::ActivateEditor() {
  TIELayerOwner* owner = Owner();
  if (!owner) return;
  const int32_t index = owner->IndexOfLayer(this);
  if (index >= 0) owner->LayersActivateTextEditor(index);
}

void TIETextLayer::LoadTextFromFile(const String& FileName) {
  const String ext = QFileInfo(FileName).suffix().toLower();
  if (ext == u"doc" || ext == u"docx") throw EIEException(QStringLiteral("Cannot load Word document: ") + FileName);
  QFile f(FileName);
  // Text layers hold short texts: a file far beyond that is not one.
  constexpr qint64 kMaxTextFile = 16 * 1024 * 1024;
  QByteArray bytes;
  if (f.open(QIODevice::ReadOnly) && f.size() <= kMaxTextFile) bytes = f.readAll();
  if (ext == u"rtf") {
    if (bytes.isEmpty()) throw EIEException(QStringLiteral("Cannot load text file: ") + FileName);
    // RTF is 7-bit; anything beyond is read as the system code page.
    TIERichEdit& e = EnsureRichEditor();
    e.SetRtf(AnsiToString(bytes.constData(), size_t(bytes.size())));
    fEnableFormatting = true;
    SetRichText(e.Rtf());
    return;
  }
  String text = QString::fromUtf8(bytes);
  if (text.contains(QChar::ReplacementCharacter)) text = AnsiToString(bytes.constData(), size_t(bytes.size()));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  if (text.isEmpty()) throw EIEException(QStringLiteral("Cannot load text file: ") + FileName);
  SetText(text);
}

TIERichTextBoxParams TIETextLayer::RichBoxParams(int32_t W, int32_t H, int32_t Purpose, int32_t MaxW) const {
  TIERichTextBoxParams p;
  p.Box = p.TextRect = TRect(0, 0, W, H);
  p.ScaleX = double(W) / std::max(1, Width()), p.ScaleY = double(H) / std::max(1, Height());
  p.Alignment = fAlignment;
  p.Layout = fLayout;
  p.WordWrap = fWordWrap;
  p.BorderColor = fBorderColor, p.BorderWidth = fBorderWidth, p.BorderOpacity = fFillOpacity;
  p.ScaleBorder = !(fScaleLocking & ieslBorder);
  p.FillColor = fFillColor, p.FillColor2 = fFillColor2, p.FillGradient = fFillGradient, p.FillOpacity = fFillOpacity;
  p.HorzMargin = fHorzMargin, p.VertMargin = fVertMargin;
  p.AutoSize = fAutoSize, p.AntiAlias = fAntiAlias;
  p.BorderShape = fBorderShape;
  p.Purpose = Purpose;
  p.MaxWidth = MaxW;
  p.Paint = false;
  return p;
}

void TIETextLayer::RenderRichText(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha, int32_t Purpose) {
  if (W <= 0) W = OriginalWidth();
  if (H <= 0) H = OriginalHeight();
  W = std::max(1, W), H = std::max(1, H);
  const double sx = double(W) / std::max(1, Width()), sy = double(H) / std::max(1, Height());
  IEAllocateLayerBitmap(Dest, W, H, EnableAlpha);
  TIECanvas* canvas = Dest.IECanvas();
  if (canvas && EnableAlpha) canvas->SetCompositingMode(ieCompositingModeSourceOver, ieCompositingQualityDefault);
  TIERichEdit& e = EnsureRichEditor();
  e.SetRtf(fRichText);
  const TIERichTextBoxParams p = RichBoxParams(W, H, Purpose, WrapWidth());
  TRect t;
  IEDrawRichTextBox(canvas, p, e, t);
  if (Purpose == 3) return;
  // The text goes on after the box, moved by the text offset.
  if (canvas && canvas->GDICanvas()) {
    const int32_t ox = RoundInt(W * fTextOffsetX), oy = RoundInt(H * fTextOffsetY);
    TCanvas::TPainter painter(canvas->GDICanvas());
    if (painter.IsActive()) {
      painter->setRenderHint(QPainter::TextAntialiasing, fAntiAlias);
      e.Paint(painter.Painter(), TRect(t.Left + ox, t.Top + oy, W + ox, H + oy), sx, sy, fWordWrap);
    }
  }
  IEFinishLayerBitmap(Dest, EnableAlpha);
}

void TIETextLayer::RenderContent(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha, bool, int32_t Purpose) {
  if (Purpose == 2) return SizeToText(false, false);
  if (IsFormatted()) return RenderRichText(Dest, W, H, EnableAlpha, Purpose);
  if (Purpose == 3) return;
  if (W <= 0) W = OriginalWidth();
  if (H <= 0) H = OriginalHeight();
  const double sx = double(W) / std::max(1, Width()), sy = double(H) / std::max(1, Height());
  IEAllocateLayerBitmap(Dest, W, H, EnableAlpha);
  IEDrawOnLayerBitmap(Dest, EnableAlpha, [&](TIECanvas* canvas) {
    if (!canvas) return;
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
    if (text.isEmpty() || box.Right <= box.Left || box.Bottom <= box.Top) return;
    // Aligned across and laid out down the box, wrapped when asked.
    TIETextBlockStyle style;
    style.TextAlign = fAlignment, style.TextLayout = fLayout;
    style.WordWrap = fWordWrap, style.AntiAlias = fAntiAlias;
    IEAdvancedDrawText(canvas, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top, text, style, false);
  });
  IEFinishLayerBitmap(Dest, EnableAlpha);
}

int32_t TIETextLayer::WrapWidth() const {
  if (fMaxWidth == -1 || !fWordWrap || !Owner()) return 0;
  const int32_t m = fMaxWidth == INT32_MIN ? INT32_MAX : std::abs(fMaxWidth);
  return m == 0 ? Width() : std::max(m, 20);
}

// The shown text in the layer's own font, unscaled, wrapped at MaxW (0:
// only at line breaks), plus the margins and the border the drawing keeps
// clear around it.
TSize TIETextLayer::MeasurePlainText(int32_t MaxW) {
  const int32_t border = fBorderColor != clNone ? std::max(0, fBorderWidth) : 0;
  const int32_t mx = RoundInt(fHorzMargin) + border, my = RoundInt(fVertMargin) + border;
  const String text = fRulerMode == iermLabel ? FormatRulerValue(RulerValue(ierDefault), true) : fText;
  TIETextBlockStyle style;
  style.TextAlign = fAlignment, style.TextLayout = fLayout;
  style.WordWrap = fWordWrap, style.AntiAlias = fAntiAlias;
  TIEBitmap work;
  IEAllocateLayerBitmap(work, 1, 1, false);
  TSize need(0, 0);
  IEDrawOnLayerBitmap(work, false, [&](TIECanvas* canvas) {
    if (!canvas) return;
    *canvas->Font() = *fFont;
    need = IEAdvancedDrawText(canvas, 0, 0, MaxW > 0 ? std::max(1, MaxW - 2 * mx) : 0, 0, text, style, true);
  });
  return TSize(need.cx + 2 * mx, need.cy + 2 * my);
}

// Measured at the layer's own size; nothing is painted, so the canvas that
// measures glyphs needs no more than a pixel.
TSize TIETextLayer::MeasureRichText(int32_t MaxW) {
  TIEBitmap work;
  IEAllocateLayerBitmap(work, 1, 1, false);
  TIERichEdit& e = EnsureRichEditor();
  e.SetRtf(fRichText);
  TRect t;
  return IEDrawRichTextBox(work.IECanvas(), RichBoxParams(std::max(1, Width()), std::max(1, Height()), 2, MaxW), e, t);
}

void TIETextLayer::SizeToText(bool EnlargeOnly, bool LengthenOnly) {
  const int32_t maxW = LengthenOnly && fWordWrap ? Width() : WrapWidth();
  const TSize need = IsFormatted() ? MeasureRichText(maxW) : MeasurePlainText(maxW);
  if (EnlargeOnly) {
    SetWidth(std::max(Width(), need.cx)), SetHeight(std::max(Height(), need.cy));
  } else {
    SetWidth(std::max(need.cx, 10)), SetHeight(std::max(need.cy, 10));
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
  fLayout = l <= ielCenter ? TIELayout(l) : ielTop;  // ielCenter is the last value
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
