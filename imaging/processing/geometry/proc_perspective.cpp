// Perspective and projected drawing of another bitmap into the selection.
#include "imaging/processing/geometry/perspective_draw.h"
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::PerspectiveDraw(TIEBitmap* Source, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                                   int32_t y2, int32_t x3, int32_t y3, int32_t alphaMin, int32_t alphaMax,
                                   bool mergeAlpha) {
  if (!Source) return;  // nothing to draw: no undo entry either
  RunPointOperation(TIEPixelFormats{ie24RGB}, IEGetGlobalSettings()->GetLanguageWord(IEMsg_PerspectiveDraw),
                    kOpPerspectiveDraw,
                    [&](TIEBitmap* b, int32_t rx1, int32_t ry1, int32_t rx2, int32_t ry2, const TProgressRec&) {
                      proc_rect::OnRectWithAlpha(b, rx1, ry1, rx2, ry2, [&](TIEBitmap* roi) {
                        PerspectiveDrawBitmap(Source, roi, x0, y0, x1, y1, x2, y2, x3, y3, alphaMin, alphaMax,
                                              mergeAlpha, 255);
                      });
                    });
}

// The corners are found before the bracket, so that a projection that fails
// takes no undo entry; the bracket then draws with them.
TIEQuadCoords TVazuzAdProc::ProjectDraw(TIEBitmap* Source, int32_t centerDestX, int32_t centerDestY,
                                        int32_t destWidth, int32_t destHeight, double depth, int32_t translateX,
                                        int32_t translateY, double rotateX, double rotateY, int32_t specularAlphaMin,
                                        int32_t specularAlphaMax, bool mergeAlpha) {
  int32_t w = 0, h = 0;
  if (!Source || !ProjectDrawFittedSize(Source->Width(), Source->Height(), destWidth, destHeight, w, h)) return {};
  return ProjectDrawAt(Source, centerDestX, centerDestY, w, h, depth, translateX, translateY, rotateX, rotateY,
                       specularAlphaMin, specularAlphaMax, mergeAlpha);
}

TIEQuadCoords TVazuzAdProc::ProjectDraw(TIEBitmap* Source, int32_t centerDestX, int32_t centerDestY, double scale,
                                        double depth, int32_t translateX, int32_t translateY, double rotateX,
                                        double rotateY, int32_t specularAlphaMin, int32_t specularAlphaMax,
                                        bool mergeAlpha) {
  int32_t w = 0, h = 0;
  if (!Source || !ProjectDrawScaledSize(Source->Width(), Source->Height(), scale, w, h))
    throw EIEException("Invalid projection");
  return ProjectDrawAt(Source, centerDestX, centerDestY, w, h, depth, translateX, translateY, rotateX, rotateY,
                       specularAlphaMin, specularAlphaMax, mergeAlpha);
}

TIEQuadCoords TVazuzAdProc::ProjectDrawAt(TIEBitmap* Source, int32_t centerDestX, int32_t centerDestY, int32_t w,
                                          int32_t h, double depth, int32_t translateX, int32_t translateY,
                                          double rotateX, double rotateY, int32_t specularAlphaMin,
                                          int32_t specularAlphaMax, bool mergeAlpha) {
  TIEQuadCoords q;
  ProjectDrawCore(nullptr, nullptr, centerDestX, centerDestY, w, h, translateX, translateY, depth, rotateX, rotateY,
                  -1, -1, q, iepdCornersOnly, mergeAlpha, 255);
  RunPointOperation(TIEPixelFormats{ie24RGB}, IEGetGlobalSettings()->GetLanguageWord(IEMsg_ProjectDraw),
                    kOpProjectDraw,
                    [&](TIEBitmap* b, int32_t rx1, int32_t ry1, int32_t rx2, int32_t ry2, const TProgressRec&) {
                      proc_rect::OnRectWithAlpha(b, rx1, ry1, rx2, ry2, [&](TIEBitmap* roi) {
                        ProjectDrawCore(Source, roi, 0, 0, 0, 0, 0, 0, 0, 0, 0, specularAlphaMin, specularAlphaMax, q,
                                        iepdDrawOnly, mergeAlpha, 255);
                      });
                    });
  return q;
}
