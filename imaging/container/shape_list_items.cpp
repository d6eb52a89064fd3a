// Shape picker items and the small canvas helpers beside them.
#include "imaging/container/shape_list_items.h"

#include "imaging/container/advanced_draw_shape.h"
#include "imaging/container/shape_names.h"
#include "imaging/pixel/text_helpers.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/ie_canvas.h"
#include "platform/widgets/image_list.h"

#include <QPainter>

#include <algorithm>

void AlphaFillRect(TCanvas* Canvas, const TRect& Rect, TColor Color, int32_t Alpha) {
  if (!Canvas) return;
  const uint8_t a = uint8_t(uint32_t(Alpha) & 0xFF);
  if (a == 0) return;
  Canvas->FillRectBlended(Rect, ColorToRGB(Color), a);
}

void TileGraphic(TCanvas* Canvas, int32_t Width, int32_t Height, TGraphic* Graphic) {
  if (!Canvas || !Graphic || Graphic->Empty()) return;
  const int32_t gw = Graphic->Width(), gh = Graphic->Height();
  if (gw <= 0 || gh <= 0) return;
  for (int64_t y = 0; y < Height; y += gh)
    for (int64_t x = 0; x < Width; x += gw) Canvas->Draw(int32_t(x), int32_t(y), Graphic);
}

TIEListItemLayout ShapeListItemLayout(const TRect& Rect, int32_t TextHeight) {
  const int32_t w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
  const int32_t size = std::max(0, std::min(w - 6, h - 6));
  const int32_t x = Rect.Left + 3, y = Rect.Top + (h - size) / 2;
  return {TRect{x, y, x + size, y + size}, TPoint{Rect.Left + size + 8, Rect.Top + (h - TextHeight) / 2}};
}

void DrawShapeListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TIEShape Shape, TColor BorderColor,
                       bool ShowText) {
  if (!Canvas) return;
  const String name = ShapeToName(Shape);
  const TIEListItemLayout layout = ShapeListItemLayout(Rect, Canvas->TextHeight(name.isEmpty() ? "Wg" : name));
  Canvas->FillRect(Rect);
  if (!Enabled) {
    Canvas->Font()->Color = clGrayText;
    BorderColor = clGrayText;
  }
  if (ShowText) Canvas->TextOut(layout.Caption.X, layout.Caption.Y, name);

  if (int32_t(Shape) < 0 || int32_t(Shape) >= kShapeCount) return;
  // The shapes drawn as line work keep a one-pixel border.
  const bool lined = Shape == iesBalloon || Shape == iesGladiator || Shape == iesLink || Shape == iesEarth ||
                     Shape == iesMagnifyingGlass || Shape == iesZoomIn || Shape == iesZoomOut;
  const TRect& picture = layout.Picture;
  TIECanvas canvas(Canvas, true);
  AdvancedDrawShape(&canvas, picture.Left, picture.Top, picture.Width(), picture.Height(), Shape, 0, 0, BorderColor,
                    lined ? 1 : 0, 1.0, BorderColor, TColor(0xFF0000), gpgNone, 1.0, true, true, false);
}

void DrawImageListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, const String& Text,
                       TCustomImageList* ImageList, int32_t ImageIndex) {
  if (!Canvas) return;
  const int32_t h = Rect.Bottom - Rect.Top;
  Canvas->FillRect(Rect);
  if (!Enabled) Canvas->Font()->Color = clGrayText;
  const int32_t textTop = Rect.Top + (h - Canvas->TextHeight(Text.isEmpty() ? "Wg" : Text)) / 2;
  if (!ImageList || ImageIndex < 0) {
    Canvas->TextOut(Rect.Left + 4, textTop, Text);
    return;
  }
  const int32_t room = Rect.Right - Rect.Left - ImageList->Width() - 9;
  Canvas->TextOut(Rect.Left + ImageList->Width() + 5, textTop, ShortenTextToWidth(Text, 0, Canvas, room));
  const TColor brush = Canvas->Brush()->Color;
  QImage icon = ImageList->Image(ImageIndex);
  if (!icon.isNull()) {
    if (!Enabled) icon = icon.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
    TCanvas::TPainter painter(Canvas);
    if (painter.IsActive())
      painter->drawImage(QPoint(Rect.Left + 2, Rect.Top + (h - ImageList->Height()) / 2), icon);
  }
  Canvas->Brush()->Color = brush;
}
