// The layers of an edited image drawn on PDF pages.
#include "imaging/documents/pdf_layers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/page_documents.h"
#include "imaging/documents/pdf_builder.h"
#include "imaging/documents/svg_layers.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_owner.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/polygons.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// Text sizes: a font's points on the page, at the mapping's scale.
double PageFontSize(const TFont& Font, double Scale) { return Scale * Font.Size() * TFont::PixelsPerInch / 72.0; }

bool AddImageLayer(TIEImageLayer& L, TIEPDFBuilder& Dest, const TIEPDFLayerMapping& M, TIOParams& Params,
                   TProgressRec& Progress) {
  L.WaitOwnerReady();
  if (!L.Bitmap() || L.Bitmap()->Width() <= 0 || L.Bitmap()->Height() <= 0) return false;
  // The page takes 1-bit and 24-bit pictures; anything else goes on a copy.
  TIEBitmap copy;
  TIEBitmap* picture = IEDocumentPageBitmap(L.Bitmap(), copy);
  Dest.AddImage(M.X(L.PosX()), M.Y(L.PosY()), int32_t(std::nearbyint(M.Scale * L.Width())),
                int32_t(std::nearbyint(M.Scale * L.Height())), picture, L.Rotate(), L.EffectiveOpacity(), &Params,
                Progress);
  return true;
}

bool AddShapeLayer(const TIEShapeLayer& L, TIEPDFBuilder& Dest, const TIEPDFLayerMapping& M) {
  Dest.AddShape(M.X(L.PosX()), M.Y(L.PosY()), M.X(L.PosX() + L.Width()), M.Y(L.PosY() + L.Height()), L.Shape(),
                -int32_t(std::nearbyint(L.Rotate())), L.BorderColor(), M.Scale * L.BorderWidth(),
                L.EffectiveOpacity(), true, L.FillColor(), L.EffectiveOpacity());
  return true;
}

bool AddLineLayer(TIELineLayer& L, TIEPDFBuilder& Dest, const TIEPDFLayerMapping& M) {
  L.Update(false);
  const TDPoint a = L.GetPoint(0, iepbBitmap), b = L.GetPoint(1, iepbBitmap);
  Dest.AddLinePath({TDPoint{std::nearbyint(M.X(a.X)), std::nearbyint(M.Y(a.Y))},
                    TDPoint{std::nearbyint(M.X(b.X)), std::nearbyint(M.Y(b.Y))}},
                   false, L.BorderColor(), M.Scale * L.BorderWidth(), L.EffectiveOpacity(), iepdfButtCaps, false,
                   clNone, 0);
  const String label =
      L.RulerMode() == iermLabel ? L.FormatRulerValue(L.RulerValue(ierDefault), false) : L.LabelText();
  const TRect& r = L.LabelRect();
  if (!label.isEmpty() && L.LabelPosition() != ielpHide && (r.Left != 0 || r.Right != 0) && L.HasFont()) {
    const bool aside = L.LabelPosition() == ielpAbove || L.LabelPosition() == ielpBelow ||
                       L.LabelPosition() == ielpAutoAbove || L.LabelPosition() == ielpAutoBelow;
    const TColor fill = aside ? clNone : L.LabelFillColor() == clNone ? clWhite : L.LabelFillColor();
    Dest.AddShape(M.X(L.PosX() + r.Left), M.Y(L.PosY() + r.Top), M.X(L.PosX() + r.Right), M.Y(L.PosY() + r.Bottom),
                  L.LabelShape(), 0, L.LabelBorderColor(), aside ? 0 : M.Scale * L.LabelBorderWidth(),
                  L.EffectiveOpacity(), fill != clNone, fill, L.EffectiveOpacity());
    const int32_t inset = L.BorderColor() != clNone ? L.BorderWidth() + 3 : 0;
    Dest.AddText(M.X(L.PosX() + r.Left + inset), M.Y(L.PosY() + r.Top + inset), label,
                 PageFontSize(*L.Font(), M.Scale), *L.Font(), aside ? L.Rotate() : 0, L.EffectiveOpacity());
  }
  return true;
}

bool AddPolylineLayer(TIEPolylineLayer& L, TIEPDFBuilder& Dest, const TIEPDFLayerMapping& M) {
  L.Update(false);
  if (L.PointCount() < 2) return false;
  const int32_t w = L.ScaledBorderWidth(1);
  std::vector<TDPoint> points = L.GetPoints(iepbRange);
  const int32_t n = int32_t(points.size());
  const double left = std::nearbyint(M.X(L.PosX() + w / 2)), top = std::nearbyint(M.Y(L.PosY() + w / 2));
  const double right = std::nearbyint(M.X(L.PosX() + L.Width() - w)), bottom = std::nearbyint(M.Y(L.PosY() + L.Height() - w));
  if (L.Rotate() != 0) {
    // The turn is applied to this copy; the layer keeps its points.
    ScaleDPointsToRect(std::span<TDPoint>(points), n, 0, 0, 1000, 1000, false);
    RotateDPointsAboutCentroid(std::span<TDPoint>(points), n - 1, L.Rotate());
  }
  ScaleDPointsToRect(std::span<TDPoint>(points), n, left, top, right, bottom, L.AspectRatioLocked());
  Dest.AddLinePath(points, L.PolylineClosed(), L.LineColor(), M.Scale * L.LineWidth(), L.EffectiveOpacity(),
                   iepdfButtCaps, L.PolylineClosed(), L.FillColor(), L.EffectiveOpacity());
  return true;
}

bool AddAngleLayer(TIEAngleLayer& L, TIEPDFBuilder& Dest, const TIEPDFLayerMapping& M) {
  if (L.PointCount() < 3) return false;
  L.Update(false);
  auto at = [&](int32_t i) {
    const TDPoint p = L.GetPoint(i, iepbBitmap);
    return TDPoint{std::nearbyint(M.X(p.X)), std::nearbyint(M.Y(p.Y))};
  };
  for (int32_t arm : {0, 2})
    Dest.AddLinePath({at(1), at(arm)}, false, L.BorderColor(), M.Scale * L.BorderWidth(), L.EffectiveOpacity(),
                     iepdfButtCaps, false, clNone, 0);
  const String label = L.RulerMode() == iermHintOnly ? String() : L.ExportLabelText();
  if (!label.isEmpty() && L.HasFont()) {
    const TPoint o = L.LabelOrigin();
    Dest.AddText(M.X(o.X), M.Y(o.Y), label, PageFontSize(*L.Font(), M.Scale), *L.Font(), 0, L.EffectiveOpacity());
  }
  return true;
}

bool AddTextLayer(TIETextLayer& L, TIEPDFBuilder& Dest, const TIEPDFLayerMapping& M, TIOParams& Params,
                  TProgressRec& Progress) {
  // Text turned this far is placed as a picture of itself.
  if (L.Rotate() >= 10) {
    TIEImageLayer picture(L.Owner(), L, 1.0, false);
    return AddImageLayer(picture, Dest, M, Params, Progress);
  }
  const int32_t b = L.ScaledBorderWidth(M.Scale);
  const String text = L.RulerMode() == iermLabel ? L.FormatRulerValue(L.RulerValue(ierDefault), true) : L.Text();
  if (L.BorderColor() != clNone || L.FillColor() != clNone)
    Dest.AddShape(M.X(L.PosX()), M.Y(L.PosY()), M.X(L.PosX() + L.Width()), M.Y(L.PosY() + L.Height()),
                  L.BorderShape(), int32_t(std::nearbyint(L.BorderRotate())), L.BorderColor(),
                  M.Scale * L.BorderWidth(), L.EffectiveOpacity(), L.FillColor() != clNone, L.FillColor(),
                  L.EffectiveOpacity());
  if (!L.HasFont() || text.isEmpty()) return true;
  const double size = PageFontSize(*L.Font(), M.Scale);
  auto r = [](double V) { return int32_t(std::nearbyint(V)); };
  if (L.WordWrap())
    Dest.AddText(TRect{r(M.X(L.PosX() + 2 * b)), r(M.Y(L.PosY() + 2 * b)), r(M.X(L.PosX() + L.Width() - b)),
                       r(M.Y(L.PosY() + L.Height() - b))},
                 text, size, *L.Font(), 0, L.EffectiveOpacity());
  else
    Dest.AddText(M.X(L.PosX() + 2 * b), M.Y(L.PosY() + 2 * b), text, size, *L.Font(), 0, L.EffectiveOpacity());
  return true;
}

}  // namespace

TIEPDFLayerMapping IEGetPDFMapping(const TIELayerOwner& View, const TIOParams& Params) {
  TIEPDFLayerMapping m;
  const TRect r = IELayersRect(View);
  const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (w <= 0 || h <= 0) return m;
  m.Margin = Params.PDF_PageMargin;
  m.OffsetX = -r.Left, m.OffsetY = -r.Top;
  double paperW = Params.PDF_PaperWidth, paperH = Params.PDF_PaperHeight;
  if (paperW <= 0 || paperH <= 0) {
    paperW = IEPixelsToPDFPoints(w) + 2.0 * m.Margin;
    paperH = IEPixelsToPDFPoints(h) + 2.0 * m.Margin;
  }
  m.Scale = std::min((paperW - 2.0 * m.Margin) / w, (paperH - 2.0 * m.Margin) / h);
  return m;
}

bool IELayerAddToPDF(TIELayer& Layer, TIEPDFBuilder& Dest, const TIEPDFLayerMapping& Mapping, TIOParams& Params,
                     TProgressRec& Progress) {
  switch (Layer.Kind()) {
    case ielkImage: return AddImageLayer(static_cast<TIEImageLayer&>(Layer), Dest, Mapping, Params, Progress);
    case ielkShape: return AddShapeLayer(static_cast<const TIEShapeLayer&>(Layer), Dest, Mapping);
    case ielkLine: return AddLineLayer(static_cast<TIELineLayer&>(Layer), Dest, Mapping);
    case ielkPolyline: return AddPolylineLayer(static_cast<TIEPolylineLayer&>(Layer), Dest, Mapping);
    case ielkText: return AddTextLayer(static_cast<TIETextLayer&>(Layer), Dest, Mapping, Params, Progress);
    case ielkAngle: return AddAngleLayer(static_cast<TIEAngleLayer&>(Layer), Dest, Mapping);
  }
  return false;
}

int32_t IEAddPageWithLayers(TIEPDFBuilder& Dest, TIELayerOwner& View, TIOParams& Params, TProgressRec& Progress,
                            int32_t InsertIndex) {
  int32_t pageW = Params.PDF_PaperWidth, pageH = Params.PDF_PaperHeight;
  const int32_t count = View.LayersCount();
  if ((pageW < 1 || pageH < 1) && count > 0) {
    const TIELayer* first = View.GetLayer(0);
    pageW = IEPixelsToPDFPoints(2 * Params.PDF_PageMargin + first->Width());
    pageH = IEPixelsToPDFPoints(2 * Params.PDF_PageMargin + first->Height());
  }
  const int32_t page = Dest.AddPage(std::max(1, pageW), std::max(1, pageH), InsertIndex);
  IESettleLayersGeometry(View);
  const TIEPDFLayerMapping mapping = IEGetPDFMapping(View, Params);
  for (int32_t i = 0; i < count; ++i) {
    ProgressReport(Progress, int32_t(int64_t(i) * 100 / (count + 1)));
    TIELayer* l = View.GetLayer(i);
    if (!l || !l->Visible() || l->IsMask()) continue;
    if (i == 0 && l->Kind() == ielkImage) {
      TIEBitmap* b = static_cast<TIEImageLayer*>(l)->Bitmap();
      if (!b || b->IsBlank()) continue;
    }
    IELayerAddToPDF(*l, Dest, mapping, Params, Progress);
  }
  Dest.ApplyChanges(false);
  return page;
}

void IEWriteLayersPDF(const String& FileName, TStream* Stream, TIELayerOwner& View, TIOParams& Params,
                      TProgressRec& Progress) {
  TIEPDFBuilder builder;
  IEAddPageWithLayers(builder, View, Params, Progress);
  if (Stream) {
    IESavePDFBuilder(builder, Stream, &Params);
    return;
  }
  builder.SaveToFile(FileName, Params.PDF_Title, Params.PDF_Author, Params.PDF_Subject, Params.PDF_Keywords,
                     Params.PDF_Creator, Params.PDF_Producer);
}
