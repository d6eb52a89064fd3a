// TCustomImageList: a list of equally sized small images (icons of
// toolbars, menus and views), each stored as a QImage with an alpha channel
// so that every widget can draw it as it is.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QImage>

#include <cstdint>
#include <vector>

class TBitmap;
class TCanvas;

class TCustomImageList : public TObject {
 public:
  TCustomImageList() = default;
  TCustomImageList(int32_t AWidth, int32_t AHeight) : fWidth(AWidth), fHeight(AHeight) {}

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  void SetSize(int32_t AWidth, int32_t AHeight);
  int32_t Count() const { return int32_t(fImages.size()); }
  void Clear() { fImages.clear(); }

  // Adds Image with a mask bitmap: where the mask is light (grey level 128
  // or more) the image is transparent. Without a mask the image is opaque.
  // Returns the new index, -1 for an empty image.
  int32_t Add(TBitmap* Image, TBitmap* Mask);
  // Adds a 32-bit image whose fourth bytes are its alpha (the list's
  // "32-bit with alpha" form); other formats are added opaque.
  int32_t AddAlpha32(TBitmap* Image);

  // The image at Index, scaled to the list's size when it has one; a null
  // image for an index out of range.
  QImage Image(int32_t Index) const;
  // Draws the image at Index onto Canvas with its top-left corner at X, Y,
  // blended by its alpha (overlay marks over a picture). Nothing for an
  // index out of range.
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index) const;

 private:
  int32_t Store(QImage Image);

  int32_t fWidth = 16;
  int32_t fHeight = 16;
  std::vector<QImage> fImages;
};
