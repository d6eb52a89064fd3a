// The morphology and fill commands of the processing object.
#include "imaging/container/shape_list_items.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/drawing/fills.h"
#include "imaging/processing/morphology/morphology.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace {

const TIEPixelFormats kMorphologyFormats{ie1g, ie24RGB};

TColor AsColor(const TRGB& c) { return TColor(int32_t(c.r) + 256 * int32_t(c.g) + 65536 * int32_t(c.b)); }

// Formats that a platform bitmap cannot hold, and so no canvas can paint.
bool CanvasRefuses(TIEPixelFormat f) { return f == ie32f || f == ieCMYK || f == ieCIELab || f == ie48RGB; }

// Color blended over the rectangle at Alpha / 255, pixel by pixel, for the
// formats that have no canvas.
void BlendRect(TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TRGB& c, int32_t Alpha) {
  const auto mix = [Alpha](uint8_t under, uint8_t over) {
    return (int32_t(under) * (255 - Alpha) + int32_t(over) * Alpha + 127) / 255;
  };
  for (int32_t y = std::max(y1, 0); y < std::min(y2, b->Height()); ++y)
    for (int32_t x = std::max(x1, 0); x < std::min(x2, b->Width()); ++x) {
      const TRGB p = b->GetPixels(x, y);
      b->FillRect(x, y, x, y, double(mix(p.r, c.r) + 256 * mix(p.g, c.g) + 65536 * mix(p.b, c.b)));
    }
}

}  // namespace

// ---- Morphology ----

void TVazuzAdProc::Maximum(int32_t WindowSize) {
  RunPointOperation(kMorphologyFormats, QStringLiteral("Maximum"), kOpMaximum,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEMorphology(b, WindowSize, kMorphMaximum, x1, y1, x2, y2, OnProgress, this);
                    });
}

void TVazuzAdProc::Minimum(int32_t WindowSize) {
  RunPointOperation(kMorphologyFormats, QStringLiteral("Minimum"), kOpMinimum,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEMorphology(b, WindowSize, kMorphMinimum, x1, y1, x2, y2, OnProgress, this);
                    });
}

void TVazuzAdProc::Opening(int32_t WindowSize) {
  RunPointOperation(kMorphologyFormats, QStringLiteral("Opening"), kOpOpening,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEMorphology(b, WindowSize, kMorphOpening, x1, y1, x2, y2, OnProgress, this);
                    });
}

void TVazuzAdProc::Closing(int32_t WindowSize) {
  RunPointOperation(kMorphologyFormats, QStringLiteral("Closing"), kOpClosing,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEMorphology(b, WindowSize, kMorphClosing, x1, y1, x2, y2, OnProgress, this);
                    });
}

// ---- Fills ----

void TVazuzAdProc::Fill(const TRGB& FillColor, double Opacity) {
  RunPointOperation(TIEPixelFormats(), QStringLiteral("Fill"), kOpFill,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      if (Opacity >= 1 || std::isnan(Opacity)) {
                        IEFillRectRGB(b, x1, y1, x2, y2, FillColor, OnProgress, this);
                        return;
                      }
                      // Only the low byte of the alpha counts, as with any
                      // constant-alpha blend.
                      const int32_t alpha = int32_t(uint32_t(int32_t(std::nearbyint(std::max(Opacity, -1e6) * 255))) & 0xFF);
                      if (CanvasRefuses(b->PixelFormat())) {
                        if (alpha != 0) BlendRect(b, x1, y1, x2, y2, FillColor, alpha);
                        return;
                      }
                      AlphaFillRect(b->Canvas(), TRect(x1, y1, x2, y2), AsColor(FillColor), alpha);
                    });
}

void TVazuzAdProc::Fill(TColor FillColor, double Opacity) { Fill(TColorToRGB(FillColor), Opacity); }

void TVazuzAdProc::GradientFill(TColor StartColor, TColor EndColor, TIEGradientDir Direction) {
  RunPointOperation(TIEPixelFormats(), QStringLiteral("Fill"), kOpFill,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      b->GradientFillRect(x1, y1, x2 - 1, y2 - 1, double(StartColor), double(EndColor), Direction);
                    });
}

void TVazuzAdProc::GradientFill(TColor StartColor, TColor EndColor, TIEGDIPlusGradient Direction) {
  if (Direction == gpgHorizontal || Direction == gpgVertical) {
    GradientFill(StartColor, EndColor, Direction == gpgHorizontal ? gdHorizontal : gdVertical);
    return;
  }
  RunPointOperation(TIEPixelFormats(), QStringLiteral("Fill"), kOpFill,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEGradientFillRectKind(b, x1, y1, x2, y2, StartColor, EndColor, Direction);
                    });
}

void TVazuzAdProc::AlphaFill(uint8_t Value) {
  RunPointOperation(TIEPixelFormats(), QStringLiteral("Fill"), kOpFill,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      b->AlphaFillRect(x1, y1, x2 - 1, y2 - 1, Value, false);
                    });
}

void TVazuzAdProc::AlphaFill(uint8_t StartValue, uint8_t EndValue, TIEGradientDir Direction) {
  RunPointOperation(TIEPixelFormats(), QStringLiteral("Fill"), kOpFill,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      b->AlphaFillRect(x1, y1, x2 - 1, y2 - 1, StartValue, EndValue, Direction);
                    });
}
