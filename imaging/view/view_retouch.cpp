// The view's retouch and clone brushes. They paint the current layer when
// it is an image layer above the background, else the background. A stroke
// takes one undo snapshot of what it paints when it starts; every print of
// the brush then works out
// the tool's effect on a copy of the pixels around the brush (with a margin
// for the filters' neighbourhoods) and blends that copy back inside the
// brush's disc, fully in its middle and fading out over its soft rim.
#include "imaging/layers/image_layer.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/filter/gaussian_blur.h"
#include "imaging/processing/filter/sharpen_redeye.h"
#include "imaging/processing/filter/spatial_effects.h"
#include "imaging/processing/geometry/lens_wave.h"
#include "imaging/view/brush_dialog.h"
#include "imaging/view/vazuzad_view.h"

#include <QMouseEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

uint8_t Clamp8(double V) { return uint8_t(std::clamp(std::lround(V), 0L, 255L)); }

// Every pixel of an ie24RGB bitmap through F(b, g, r).
template <class F>
void EachPixel(TIEBitmap& Bitmap, F&& Change) {
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    auto* p = static_cast<uint8_t*>(Bitmap.GetScanline(y));
    for (int32_t x = 0; x < Bitmap.Width(); ++x, p += 3) Change(p[0], p[1], p[2]);
  }
}

// The pixels of an image layer; null for any other kind.
TIEBitmap* LayerPixels(TIELayer* Layer) {
  return Layer && Layer->Kind() == ielkImage ? static_cast<TIEImageLayer*>(Layer)->Bitmap() : nullptr;
}

}  // namespace

void TVazuzAdView::SetBrushSettings(const TIEBrushSettings& Value) {
  fBrush.Size = std::clamp(Value.Size, 1, kIEBrushMaxSize);
  fBrush.Strength = std::clamp(Value.Strength, 1, 100);
  fBrush.Softness = std::clamp(Value.Softness, 0, 100);
}

bool TVazuzAdView::BrushShowPropertiesDialog() {
  TIEBrushDialog dialog(this, fBrush);
  if (dialog.exec() != QDialog::Accepted) return false;
  const TIEBrushSettings before = fBrush;
  SetBrushSettings(dialog.Settings());
  return !(before == fBrush);
}

bool TVazuzAdView::BrushToolEvent(QMouseEvent* Event) {
  const bool retouch = fMouseInteract == MouseInteractBit(miRetouchTool);
  const bool clone = fMouseInteract == MouseInteractBit(miCloneTool);
  if (!retouch && !clone) {
    if (fStroking) EndBrushStroke();
    return false;
  }
  if (IsEmpty()) return true;
  const QPoint p = Event->position().toPoint();
  const TPoint at(XScr2Bmp(p.x()), YScr2Bmp(p.y()));
  switch (Event->type()) {
    case QEvent::MouseButtonPress: {
      if (Event->button() != Qt::LeftButton) return false;
      if (clone && (Event->modifiers() & Qt::ControlModifier)) {
        fCloneSource = at;
        fCloneSourceSet = true;
        return true;
      }
      if (clone && !fCloneSourceSet) return true;
      if (fStroking) EndBrushStroke();
      fStrokeLayer = nullptr;
      if (TIELayer* layer = CurrentLayer(); fLayersCurrent > 0 && LayerPixels(layer) &&
                                            !LayerPixels(layer)->IsEmpty() && layer->WidthD() > 0 &&
                                            layer->HeightD() > 0)
        fStrokeLayer = layer;
      TIEBitmap* target = StrokeTarget();
      TVazuzAdProc* proc = Proc();
      // A layer's step keeps its pixels with the layer records.
      proc->SaveUndoCaptioned(clone ? CloneUndoCaption : RetouchUndoCaption, fStrokeLayer ? ieuFullLayer : ieuImage);
      // The brushes work on 24-bit colour; the conversion is part of the step.
      if (target->PixelFormat() != ie24RGB) target->SetPixelFormat(ie24RGB);
      fStroking = true;
      fStrokeWalked = 0;
      fStrokeLast = at;
      fLastDab = at;
      if (clone) {
        fStrokeSource = std::make_unique<TIEBitmap>();
        fStrokeSource->Assign(target);
        // Each stroke starts copying from the source point, in the pixels
        // of what it paints.
        const TPoint to = ToStrokeTarget(at), from = ToStrokeTarget(fCloneSource);
        fCloneOffset = TPoint(to.X - from.X, to.Y - from.Y);
      }
      // Smudging needs a direction; its first print would change nothing.
      if (!(retouch && fRetouchMode == iermSmudge)) BrushDab(at.X, at.Y, 0);
      return true;
    }
    case QEvent::MouseMove: {
      if (!fStroking) return true;
      if (!(Event->buttons() & Qt::LeftButton)) {
        EndBrushStroke();
        return true;
      }
      const TPoint from = fStrokeLast;
      const double dx = at.X - from.X, dy = at.Y - from.Y;
      const double length = std::hypot(dx, dy);
      if (length <= 0) return true;
      const double direction = std::atan2(-dy, dx) * 180 / kPi;
      const double spacing = std::max(1.0, fBrush.Size / 4.0);
      // Prints at even steps along the segment, the rest carried over.
      double along = spacing - fStrokeWalked;
      while (along <= length) {
        BrushDab(int32_t(std::lround(from.X + dx * along / length)), int32_t(std::lround(from.Y + dy * along / length)),
                 direction);
        along += spacing;
      }
      fStrokeWalked = length - (along - spacing);
      fStrokeLast = at;
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (Event->button() == Qt::LeftButton && fStroking) EndBrushStroke();
      return true;
    default:
      return false;
  }
}

TIEBitmap* TVazuzAdView::StrokeTarget() const {
  // The layer may have gone since the stroke began (an undo, a removal).
  if (fStrokeLayer && IndexOfLayer(fStrokeLayer) > 0 && LayerPixels(fStrokeLayer)) return LayerPixels(fStrokeLayer);
  return fBitmap;
}

double TVazuzAdView::StrokeScale(bool Vertical) const {
  const TIEBitmap* target = StrokeTarget();
  if (target == fBitmap) return 1;
  return Vertical ? target->Height() / fStrokeLayer->HeightD() : target->Width() / fStrokeLayer->WidthD();
}

TPoint TVazuzAdView::ToStrokeTarget(const TPoint& P) const {
  if (StrokeTarget() == fBitmap) return P;
  return TPoint(int32_t(std::lround((P.X - fStrokeLayer->PosXD()) * StrokeScale(false))),
                int32_t(std::lround((P.Y - fStrokeLayer->PosYD()) * StrokeScale(true))));
}

void TVazuzAdView::EndBrushStroke() {
  fStroking = false;
  fStrokeSource.reset();
  fStrokeLayer = nullptr;
  ImageChange(0);
  fModified = true;
  Update();
  if (OnBrushStroke) OnBrushStroke(this);
}

void TVazuzAdView::BrushDab(int32_t AtX, int32_t AtY, double Direction) {
  // Worked out in the pixels of what the stroke paints: a layer's own
  // pixels may be drawn larger or smaller than they are.
  TIEBitmap* const target = StrokeTarget();
  const TPoint previous = ToStrokeTarget(fLastDab);
  fLastDab = TPoint(AtX, AtY);
  const TPoint at = ToStrokeTarget(fLastDab);
  const int32_t X = at.X, Y = at.Y;
  const int32_t w = target->Width(), h = target->Height();
  const int32_t r = std::max(1, int32_t(std::lround(fBrush.Size / 2 * StrokeScale(false))));
  const int32_t x1 = std::max(0, X - r), y1 = std::max(0, Y - r);
  const int32_t x2 = std::min(w, X + r + 1), y2 = std::min(h, Y + r + 1);
  if (x1 >= x2 || y1 >= y2) return;
  const bool clone = fMouseInteract == MouseInteractBit(miCloneTool);
  const TIERetouchMode mode = fRetouchMode;

  // The pixels the print blends from: the effect worked out on a copy of
  // the brush's square and a margin, or (clone, smudge) pixels read
  // elsewhere.
  TIEBitmap work;
  int32_t wx = x1, wy = y1;  // where work's (0, 0) lies in the image
  if (clone || mode == iermSmudge) {
    TIEBitmap* from = clone ? fStrokeSource.get() : target;
    const int32_t ox = clone ? fCloneOffset.X : X - previous.X;
    const int32_t oy = clone ? fCloneOffset.Y : Y - previous.Y;
    work.Allocate(x2 - x1, y2 - y1, ie24RGB, -1, 255);
    bool any = false;
    for (int32_t y = y1; y < y2; ++y) {
      auto* d = static_cast<uint8_t*>(work.GetScanline(y - y1));
      const int32_t sy = y - oy;
      for (int32_t x = x1; x < x2; ++x, d += 3) {
        const int32_t sx = x - ox;
        // Where the source lies outside the image the pixel keeps its own colour.
        const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
        const auto* s = static_cast<const uint8_t*>(inside ? from->GetScanline(sy) : target->GetScanline(y)) +
                        size_t(inside ? sx : x) * 3;
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        any = any || inside;
      }
    }
    if (!any) return;
  } else {
    const int32_t margin = r + 2;
    wx = std::max(0, x1 - margin), wy = std::max(0, y1 - margin);
    const int32_t wx2 = std::min(w, x2 + margin), wy2 = std::min(h, y2 + margin);
    work.Allocate(wx2 - wx, wy2 - wy, ie24RGB, -1, 255);
    target->CopyRectTo(&work, wx, wy, 0, 0, work.Width(), work.Height(), false);
    const double radius = std::max(1.0, r / 4.0);
    switch (mode) {
      case iermBlur: IEGaussianBlur(&work, radius, {}, nullptr); break;
      case iermMotionBlur:
        MotionBlurBitmap(&work, Direction, std::max(2, r / 2), std::max(1, r / 4), {}, nullptr);
        break;
      case iermUnsharpen: UnsharpMaskBitmap(&work, 0, 0, INT_MAX, INT_MAX, radius, 1.0, 0.0, {}, nullptr); break;
      case iermSmooth: IEGaussianBlur(&work, 1.0, {}, nullptr); break;
      case iermSharpen: SharpenBitmap(&work, 0, 0, INT_MAX, INT_MAX, 10, 4, {}, nullptr); break;
      case iermAutoSharpen:
        // Differences of a few levels are left alone, so even areas stay smooth.
        UnsharpMaskBitmap(&work, 0, 0, INT_MAX, INT_MAX, 1.5, 1.5, 0.03, {}, nullptr);
        break;
      case iermBrightness:
        EachPixel(work, [](uint8_t& B, uint8_t& G, uint8_t& R) {
          B = Clamp8(B + 40), G = Clamp8(G + 40), R = Clamp8(R + 40);
        });
        break;
      case iermPixelize: {
        // Blocks on the image's own grid, so that prints fit together.
        const int32_t block = std::max(2, r / 3);
        const int32_t bx = wx % block ? block - wx % block : 0, by = wy % block ? block - wy % block : 0;
        PixelizeBitmap(&work, nullptr, block, bx, by, work.Width(), work.Height(), {}, nullptr);
        break;
      }
      case iermSaturation:
        EachPixel(work, [](uint8_t& B, uint8_t& G, uint8_t& R) {
          const double grey = 0.299 * R + 0.587 * G + 0.114 * B;
          B = Clamp8(grey + (B - grey) * 1.5), G = Clamp8(grey + (G - grey) * 1.5), R = Clamp8(grey + (R - grey) * 1.5);
        });
        break;
      case iermWave: {
        TProgressRec progress;
        IEWaveBitmap(&work, std::max(1, r / 6), std::max(4, r / 2), 0, false, progress);
        break;
      }
      case iermSmudge: break;
    }
    if (work.PixelFormat() != ie24RGB) return;
  }

  // The blend inside the disc: full weight within the hard core, fading
  // to nothing at the rim.
  const double strength = fBrush.Strength / 100.0;
  const double core = r * (1 - fBrush.Softness / 100.0);
  for (int32_t y = y1; y < y2; ++y) {
    auto* d = static_cast<uint8_t*>(target->GetScanline(y)) + size_t(x1) * 3;
    const auto* s = static_cast<const uint8_t*>(work.GetScanline(y - wy)) + size_t(x1 - wx) * 3;
    for (int32_t x = x1; x < x2; ++x, d += 3, s += 3) {
      const double distance = std::hypot(double(x - X), double(y - Y));
      if (distance > r) continue;
      const double fade = distance <= core ? 1.0 : (r - distance) / std::max(1e-9, r - core);
      const double weight = strength * fade;
      for (int c = 0; c < 3; ++c) d[c] = Clamp8(d[c] + (s[c] - d[c]) * weight);
    }
  }
  if (target != fBitmap) {
    // The layer is drawn from its cache: it has to be made again.
    fStrokeLayer->LayerChanged(true, true);
    return;
  }
  fLayersCompositeValid = false;
  RepaintScreenRect(TRect(XBmp2Scr(x1), YBmp2Scr(y1), XBmp2Scr(x2) + 1, YBmp2Scr(y2) + 1));
}
