// Text drawn into the image through a graphics canvas (at a position code
// or a coordinate, optionally turned, optionally enlarging the image), and
// the preparation and rendering of transition frames between two images.
#include "imaging/pixel/geometry.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/ie_canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The text's position on one axis from a position code or a coordinate.
int32_t ResolveTextPosition(int32_t Value, int32_t Side, int32_t TextSide) {
  const int64_t margin = Side / 20;
  int64_t v = Value;
  switch (Value) {
    case TVazuzAdProc::kTextPosMargin: v = margin; break;
    case TVazuzAdProc::kTextPosCentre: v = (int64_t(Side) - TextSide) / 2; break;
    case TVazuzAdProc::kTextPosMarginFar: v = int64_t(Side) - TextSide - margin; break;
    case TVazuzAdProc::kTextPosFlushFar: v = int64_t(Side) - TextSide; break;
    default: break;
  }
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TRect TVazuzAdProc::DoTextOut(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont& Font,
                              int32_t Angle, bool AntiAlias, bool AutoEnlarge, bool MeasureOnly, bool InRect) {
  if (!fIEBitmap) return TRect(0, 0, 0, 0);
  // Measured and placed first (the measure needs the font alone), so that a
  // position the image cannot grow to is refused before any undo entry.
  TCanvas probe;
  probe.SetFont(Font);
  TIECanvas measure(&probe);
  const TSize measured = measure.MeasureText(Text);
  TPoint extent(measured.cx, measured.cy);
  if (Angle != 0) {
    extent = RotatedExtent(measured.cx, measured.cy, double(Angle));
    extent = TPoint(std::abs(extent.X), std::abs(extent.Y));
  }
  const int32_t width = fIEBitmap->Width(), height = fIEBitmap->Height();
  X = ResolveTextPosition(X, width, extent.X);
  Y = ResolveTextPosition(Y, height, extent.Y);
  int64_t newWidth = width, newHeight = height;
  const bool enlarge = AutoEnlarge && !MeasureOnly && !InRect &&
                       (int64_t(width) - X < extent.X || int64_t(height) - Y < extent.Y);
  if (enlarge) {
    // The image only grows: a position left of or above it keeps its size.
    newWidth = std::max<int64_t>(width, int64_t(X) + std::max(width, extent.X));
    newHeight = std::max<int64_t>(height, int64_t(Y) + std::max(height, extent.Y));
    if (newWidth > kMaxTextEnlargedSide || newHeight > kMaxTextEnlargedSide ||
        newWidth * newHeight > kMaxTextEnlargedPixels)
      throw EIEException("Text position too far outside the image");
  }
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats(), x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_InsertText), bitmap, mask, kOpTextOut, false))
    return TRect(0, 0, 0, 0);
  if (!MeasureOnly) {
    if (enlarge) {
      const int32_t alpha = fIEBitmap->HasAlphaChannel(false) ? fIEBitmap->GetAlpha(0, 0) : 255;
      fIEBitmap->Resize(int32_t(newWidth), int32_t(newHeight), double(Background()), alpha, TIEHAlign::iehLeft,
                        TIEVAlign::ievTop);
    }
    const int32_t cx = std::max(X, 0), cy = std::max(Y, 0);
    if (!Text.isEmpty() && cx < fIEBitmap->Width() && cy < fIEBitmap->Height()) {
      const bool compositing = fIEBitmap->HasAlphaChannel(true);
      std::unique_ptr<TIECanvas> canvas(fIEBitmap->CreateROICanvas(
          TRect(cx, cy, fIEBitmap->Width() - 1, fIEBitmap->Height() - 1), AntiAlias, true, compositing));
      if (!AntiAlias) canvas->SetTextRenderingHint(2);
      canvas->Brush()->Color = Font.Color;
      canvas->GDICanvas()->SetFont(Font);
      // The canvas turns clockwise; the angle given turns counter-clockwise.
      if (InRect)
        canvas->DrawText(Text, TRect(X, Y, int32_t(int64_t(X) + W), int32_t(int64_t(Y) + H)), -double(Angle));
      else
        canvas->DrawText(Text, X, Y, -double(Angle));
    }
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
  return TRect(X, Y, int32_t(std::min<int64_t>(int64_t(X) + extent.X, INT32_MAX)),
               int32_t(std::min<int64_t>(int64_t(Y) + extent.Y, INT32_MAX)));
}

TFont TVazuzAdProc::TextBaseFont() {
  // The font of the image's platform canvas when it has one; asking for the
  // canvas of an image in memory would move its pixels into a platform bitmap.
  if (fIEBitmap && fIEBitmap->Location() == ieTBitmap && fIEBitmap->Canvas()) return *fIEBitmap->Canvas()->Font();
  return TFont();
}

TRect TVazuzAdProc::TextOut(int32_t X, int32_t Y, const String& Text, const TFont* AFont, int32_t Angle,
                            bool AntiAlias, bool AutoEnlarge, bool MeasureOnly) {
  const TFont font = AFont ? *AFont : TextBaseFont();
  return DoTextOut(X, Y, 0, 0, Text, font, Angle, AntiAlias, AutoEnlarge, MeasureOnly, false);
}

TRect TVazuzAdProc::TextOut(int32_t X, int32_t Y, const String& Text, const String& sFontName, int32_t iFontSize,
                            TColor cFontColor, TFontStyles Style, int32_t Angle, bool AntiAlias, bool AutoEnlarge,
                            bool MeasureOnly) {
  return DoTextOut(X, Y, 0, 0, Text, TextFontOf(sFontName, iFontSize, cFontColor, Style), Angle, AntiAlias,
                   AutoEnlarge, MeasureOnly, false);
}

TRect TVazuzAdProc::TextOut(const TRect& Rect, const String& Text, const TFont* AFont, int32_t Angle,
                            bool MeasureOnly) {
  const TFont font = AFont ? *AFont : TextBaseFont();
  return DoTextOut(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, Text, font, Angle, true,
                   false, MeasureOnly, true);
}

TRect TVazuzAdProc::TextOut(const TRect& Rect, const String& Text, const String& sFontName, int32_t iFontSize,
                            TColor cFontColor, TFontStyles Style, int32_t Angle, bool MeasureOnly) {
  return DoTextOut(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, Text,
                   TextFontOf(sFontName, iFontSize, cFontColor, Style), Angle, true, false, MeasureOnly, true);
}

TFont TVazuzAdProc::TextFontOf(const String& sFontName, int32_t iFontSize, TColor cFontColor, TFontStyles Style) {
  TFont font = TextBaseFont();
  if (!sFontName.isEmpty()) font.Name = sFontName;
  if (iFontSize > 0) font.SetSize(iFontSize);
  font.Color = cFontColor;
  font.Style = Style;
  return font;
}

// ---- Transition frames ----

void TVazuzAdProc::PrepareTransitionBitmaps(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect,
                                            const TRect& StartRect, const TRect& EndRect,
                                            bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                            bool bStretchSmall, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, TIETransitionParams* Params) {
  PrepareTransition(StartBitmap, EndBitmap, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth, iHeight,
                    bStretchSmall, BackgroundColor, ResamplingFilter, Params);
}

void TVazuzAdProc::PrepareTransitionBitmaps(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect,
                                            int32_t iWidth, int32_t iHeight, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, TIETransitionParams* Params) {
  PrepareTransitionBitmaps(StartBitmap, EndBitmap, Effect, TRect(0, 0, 0, 0), TRect(0, 0, 0, 0), true, iWidth,
                           iHeight, false, BackgroundColor, ResamplingFilter, Params);
}

void TVazuzAdProc::PrepareTransitionBitmaps(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect,
                                            const TRect& StartRect, const TRect& EndRect,
                                            bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                            bool bStretchSmall, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, int32_t Smoothing, int32_t Timing) {
  TIETransitionParams params;
  params.PanZoomSmoothing = Smoothing;
  params.Timing = TIETransitionTiming(Timing);
  params.PanZoomFilter = ResamplingFilter;
  PrepareTransition(StartBitmap, EndBitmap, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth, iHeight,
                    bStretchSmall, BackgroundColor, ResamplingFilter, &params);
}

void TVazuzAdProc::PrepareTransitionBitmapsEx(TBitmap* StartBitmap, TBitmap* EndBitmap, int32_t Effect,
                                              const TRect& StartRect, const TRect& EndRect,
                                              bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                              bool bStretchSmall, TColor BackgroundColor,
                                              TResampleFilter ResamplingFilter, int32_t Smoothing, int32_t Timing) {
  // The caller's platform bitmaps stay as they are: the work is on copies.
  TIEBitmap start, end;
  if (StartBitmap) start.CopyFromTBitmap(StartBitmap, false);
  if (EndBitmap) end.CopyFromTBitmap(EndBitmap, false);
  PrepareTransitionBitmaps(StartBitmap ? &start : nullptr, EndBitmap ? &end : nullptr, Effect, StartRect, EndRect,
                           RectMaintainAspectRatio, iWidth, iHeight, bStretchSmall, BackgroundColor,
                           ResamplingFilter, Smoothing, Timing);
}

void TVazuzAdProc::PrepareTransitionBitmaps(TBitmap* StartBitmap, TBitmap* EndBitmap, int32_t Effect,
                                            int32_t iWidth, int32_t iHeight, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter) {
  PrepareTransitionBitmapsEx(StartBitmap, EndBitmap, Effect, TRect(0, 0, 0, 0), TRect(0, 0, 0, 0), true, iWidth,
                             iHeight, false, BackgroundColor, ResamplingFilter, 255, 0);
}

void TVazuzAdProc::PrepareTransition(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect,
                                     const TRect& StartRect, const TRect& EndRect, bool RectMaintainAspectRatio,
                                     int32_t iWidth, int32_t iHeight, bool bStretchSmall, TColor BackgroundColor,
                                     TResampleFilter ResamplingFilter, const TIETransitionParams* Params) {
  if (!fTransition) fTransition = std::make_unique<TIETransitionEffects>();
  fTransition->Prepare(StartBitmap, EndBitmap, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth, iHeight,
                       bStretchSmall, ResolveBackground(BackgroundColor), ResamplingFilter, Params);
}

void TVazuzAdProc::CreateTransitionBitmap(float TransitionProgress, TIEBitmap* DestBitmap) {
  if (!fTransition || !fTransition->Prepared()) throw EIEException("Transition has not been prepared!");
  if (!DestBitmap) return;
  fTransition->CreateFrame(TransitionProgress, DestBitmap);
  DestBitmap->UpdateOwner(ieurImageEdited);
}

void TVazuzAdProc::CreateTransitionBitmap(float TransitionProgress, TBitmap* DestBitmap) {
  if (!fTransition || !fTransition->Prepared()) throw EIEException("Transition has not been prepared!");
  if (!DestBitmap) return;
  TIEBitmap frame;
  fTransition->CreateFrame(TransitionProgress, &frame);
  frame.CopyToTBitmap(DestBitmap, false);
}

// ---- Text blocks ----

TSize TVazuzAdProc::DoTextOutEx(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont* Font,
                                const TIETextBlockStyle& Style, bool CalculateOnly) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats(), x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_InsertText), bitmap, mask, kOpTextOut, false))
    return TSize(0, 0);
  TSize size(0, 0);
  if (fIEBitmap->Width() > 0 && fIEBitmap->Height() > 0) {
    const TFont font = Font ? *Font : TextBaseFont();
    std::unique_ptr<TIECanvas> canvas(fIEBitmap->CreateROICanvas(Style.AntiAlias, true, fIEBitmap->HasAlphaChannel(true)));
    canvas->GDICanvas()->SetFont(font);
    canvas->Brush()->Color = font.Color;
    const TSize block = IEAdvancedDrawText(canvas.get(), 0, 0, W, H, Text, Style, true);
    X = ResolveTextPosition(X, fIEBitmap->Width(), block.cx);
    Y = ResolveTextPosition(Y, fIEBitmap->Height(), block.cy);
    size = IEAdvancedDrawText(canvas.get(), X, Y, W, H, Text, Style, CalculateOnly);
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
  return size;
}

TSize TVazuzAdProc::TextOutEx(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont* Font,
                              int32_t TextAngle, TIEAlignment TextAlign, TIELayout TextLayout,
                              int32_t TextBorderWidth, TColor TextBorderColor, int32_t TextFillTransparency1,
                              int32_t TextFillTransparency2, TColor TextFillColor2,
                              TIEGDIPlusGradient TextFillGradient, TIEShape FrameShape, int32_t FrameWidth,
                              TColor FrameBorderColor, TColor FrameFillColor, TColor FrameFillColor2,
                              TIEGDIPlusGradient FrameFillGradient, double FrameMargin, double TextVertOffset,
                              bool WordWrap, bool AutoShrink, bool AntiAlias, bool CalculateOnly) {
  TIETextBlockStyle s;
  s.TextAngle = TextAngle;
  s.TextAlign = TextAlign;
  s.TextLayout = TextLayout;
  s.TextBorderWidth = TextBorderWidth;
  s.TextBorderColor = TextBorderColor;
  s.TextFillTransparency1 = TextFillTransparency1;
  s.TextFillTransparency2 = TextFillTransparency2;
  s.TextFillColor2 = TextFillColor2;
  s.TextFillGradient = TextFillGradient;
  s.FrameShape = FrameShape;
  s.FrameWidth = FrameWidth;
  s.FrameBorderColor = FrameBorderColor;
  s.FrameFillColor = FrameFillColor;
  s.FrameFillColor2 = FrameFillColor2;
  s.FrameFillGradient = FrameFillGradient;
  s.FrameMargin = FrameMargin;
  s.TextVertOffset = TextVertOffset;
  s.WordWrap = WordWrap;
  s.AutoShrink = AutoShrink;
  s.AntiAlias = AntiAlias;
  return DoTextOutEx(X, Y, W, H, Text, Font, s, CalculateOnly);
}

TSize TVazuzAdProc::TextOutEx(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont* Font,
                              int32_t TextAngle, TIEAlignment TextAlign, TIELayout TextLayout,
                              int32_t TextBorderWidth, TColor TextBorderColor, int32_t TextFillTransparency1,
                              int32_t TextFillTransparency2, TColor TextFillColor2,
                              TIEGDIPlusGradient TextFillGradient, bool WordWrap, bool AutoShrink, bool AntiAlias,
                              bool CalculateOnly) {
  return TextOutEx(X, Y, W, H, Text, Font, TextAngle, TextAlign, TextLayout, TextBorderWidth, TextBorderColor,
                   TextFillTransparency1, TextFillTransparency2, TextFillColor2, TextFillGradient, iesRectangle, 0, 0,
                   clNone, clNone, gpgNone, 0, 0, WordWrap, AutoShrink, AntiAlias, CalculateOnly);
}

TSize TVazuzAdProc::TextOutEx(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont* Font,
                              int32_t TextAngle, TIEAlignment TextAlign, TIELayout TextLayout, bool WordWrap,
                              bool AutoShrink, bool AntiAlias, bool CalculateOnly) {
  return TextOutEx(X, Y, W, H, Text, Font, TextAngle, TextAlign, TextLayout, 0, 0, 255, 255, 255, gpgNone, WordWrap,
                   AutoShrink, AntiAlias, CalculateOnly);
}
