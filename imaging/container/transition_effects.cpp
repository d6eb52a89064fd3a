// The transition effects drawn by the library: a cut, a cross dissolve and
// a pan-zoom, each frame an ie24RGB image of the prepared frame size.
#include "imaging/container/transition_effects.h"

#include "imaging/pixel/geometry.h"
#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

String IETransitionStyleName(int32_t Effect) {
  switch (Effect) {
    case iettNone: return QStringLiteral("iettNone");
    case iettCrossDissolve: return QStringLiteral("iettCrossDissolve");
    case iettPanZoom: return QStringLiteral("iettPanZoom");
    default: return QString::number(Effect);
  }
}

void TIETransitionEffects::CheckEffect(int32_t Effect) {
  if (Effect != iettNone && Effect != iettCrossDissolve && Effect != iettPanZoom)
    throw EIEException(QStringLiteral("Transition style %1 is not available").arg(IETransitionStyleName(Effect)));
}

namespace {

// A copy of Source as plain ie24RGB pixels; what an alpha channel hid shows.
void CopyAs24(TIEBitmap* Source, TIEBitmap& Dest) {
  Dest.Assign(Source);
  if (Dest.PixelFormat() != ie24RGB) Dest.SetPixelFormat(ie24RGB);
  Dest.RemoveAlphaChannel(false);
}

// The whole picture for an empty rectangle; otherwise R within the picture
// (the whole picture again when nothing of R lies on it).
TRect ViewRect(const TRect& R, int32_t Width, int32_t Height) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) return TRect(0, 0, Width, Height);
  const TRect clipped(std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Width), std::min(R.Bottom, Height));
  if (clipped.Right <= clipped.Left || clipped.Bottom <= clipped.Top) return TRect(0, 0, Width, Height);
  return clipped;
}

void CopyRows(TIEBitmap& Source, TIEBitmap* Dest) {
  const size_t bytes = size_t(Source.Width()) * 3;
  for (int32_t y = 0; y < Source.Height(); ++y) std::memcpy(Dest->Scanline(y), Source.Scanline(y), bytes);
}

}  // namespace

void TIETransitionEffects::Prepare(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect,
                                   const TRect& StartRect, const TRect& EndRect, bool RectMaintainAspectRatio,
                                   int32_t iWidth, int32_t iHeight, bool bStretchSmall, TColor Background,
                                   TResampleFilter ResamplingFilter, const TIETransitionParams* Params) {
  const bool panZoom = Effect == iettPanZoom;
  if (!panZoom && !EndBitmap) throw EIEException("EndBitmap not assigned");
  if (!StartBitmap) throw EIEException("StartBitmap not assigned");
  CheckEffect(Effect);
  int32_t w = iWidth, h = iHeight;
  if (w < 0 || h < 0) {
    w = StartBitmap->Width();
    h = StartBitmap->Height();
    if (!panZoom) {
      w = std::max(w, EndBitmap->Width());
      h = std::max(h, EndBitmap->Height());
    }
  }
  // An empty frame has nothing to show; a huge one is refused before any memory is taken.
  if (w < 1 || h < 1 || int64_t(w) * h > kMaxFramePixels) throw EIEException("Invalid transition frame size");
  if (panZoom && (StartBitmap->Width() < 1 || StartBitmap->Height() < 1))
    throw EIEException("Invalid transition frame size");
  fPrepared = false;
  if (Params) fParams.Assign(*Params);
  if (panZoom) {
    // The view moves over the picture as it was given, before fitting.
    CopyAs24(StartBitmap, fStart);
    fEnd.FreeImage(true);
    const int32_t fw = fStart.Width(), fh = fStart.Height();
    fStartRect = ViewRect(StartRect, fw, fh);
    fEndRect = ViewRect(EndRect, fw, fh);
    if (RectMaintainAspectRatio) {
      fStartRect = ViewRect(FitAspectRectInArea(fStartRect, fw, fh, w, h, true), fw, fh);
      fEndRect = ViewRect(FitAspectRectInArea(fEndRect, fw, fh, w, h, true), fw, fh);
    }
  }
  // Each picture fitted into the frame and centred on the background.
  auto fit = [&](TIEBitmap* B) {
    if (B->Width() > 0 && B->Height() > 0) B->Resample(w, h, ResamplingFilter, true, bStretchSmall);
    B->Resize(w, h, double(Background), 255, TIEHAlign::iehCenter, TIEVAlign::ievCenter);
  };
  fit(StartBitmap);
  if (!panZoom) {
    fit(EndBitmap);
    CopyAs24(StartBitmap, fStart);
    CopyAs24(EndBitmap, fEnd);
  }
  fEffect = Effect;
  fWidth = w;
  fHeight = h;
  fPrepared = true;
}

double TIETransitionEffects::Timed(float Progress) const {
  const double p = std::clamp(double(Progress) / 100.0, 0.0, 1.0);
  switch (fParams.Timing) {
    case iettExponential: return (std::pow(10.0, p) - 1.0) / 9.0;
    case iettLogarithmic: return std::log10(1.0 + 9.0 * p);
    default: return p;
  }
}

void TIETransitionEffects::CreateFrame(float Progress, TIEBitmap* Dest) {
  if (!fPrepared) throw EIEException("Transition has not been prepared!");
  if (!Dest) return;
  const double t = Timed(Progress);
  if (fEffect == iettPanZoom) return DrawPanZoom(t, Dest);
  if (!Dest->Allocate(fWidth, fHeight, ie24RGB)) throw EIEException("Invalid transition frame size");
  if (fEffect == iettNone) return CopyRows(fEnd, Dest);
  // Cross dissolve: each sample moves the share t of the way from the start
  // picture's to the end picture's.
  const size_t samples = size_t(fWidth) * 3;
  for (int32_t y = 0; y < fHeight; ++y) {
    const auto* s = static_cast<const uint8_t*>(fStart.Scanline(y));
    const auto* e = static_cast<const uint8_t*>(fEnd.Scanline(y));
    auto* d = static_cast<uint8_t*>(Dest->Scanline(y));
    for (size_t i = 0; i < samples; ++i) d[i] = uint8_t(std::lrint(s[i] + (double(e[i]) - s[i]) * t));
  }
}

void TIETransitionEffects::DrawPanZoom(double T, TIEBitmap* Dest) {
  // The view rectangle moves and grows evenly from the start rectangle to
  // the end one, placed to the pixel.
  auto between = [T](int32_t A, int32_t B) { return int32_t(std::lrint(A + (double(B) - A) * T)); };
  const int32_t left = between(fStartRect.Left, fEndRect.Left), top = between(fStartRect.Top, fEndRect.Top);
  const int32_t right = std::max(left + 1, between(fStartRect.Right, fEndRect.Right));
  const int32_t bottom = std::max(top + 1, between(fStartRect.Bottom, fEndRect.Bottom));
  TIEBitmap view;
  view.Allocate(right - left, bottom - top, ie24RGB);
  fStart.CopyRectTo(&view, left, top, 0, 0, right - left, bottom - top);
  if (view.Width() != fWidth || view.Height() != fHeight) view.Resample(fWidth, fHeight, fParams.PanZoomFilter);
  if (!Dest->Allocate(fWidth, fHeight, ie24RGB)) throw EIEException("Invalid transition frame size");
  CopyRows(view, Dest);
}
