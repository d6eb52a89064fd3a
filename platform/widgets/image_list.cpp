#include "platform/widgets/image_list.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>

void TCustomImageList::SetSize(int32_t AWidth, int32_t AHeight) {
  if (AWidth == fWidth && AHeight == fHeight) return;
  fWidth = std::max(AWidth, 0);
  fHeight = std::max(AHeight, 0);
  fImages.clear();  // as the platform does: a new size empties the list
}

int32_t TCustomImageList::Store(QImage Image) {
  if (Image.isNull()) return -1;
  fImages.push_back(std::move(Image));
  return int32_t(fImages.size()) - 1;
}

int32_t TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->Width() <= 0 || Image->Height() <= 0) return -1;
  QImage result = Image->AsQImage().convertToFormat(QImage::Format_ARGB32);
  if (Mask && Mask->Width() > 0 && Mask->Height() > 0) {
    const QImage mask = Mask->AsQImage().convertToFormat(QImage::Format_Grayscale8);
    const int w = std::min(result.width(), mask.width());
    const int h = std::min(result.height(), mask.height());
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
      const uchar* m = mask.constScanLine(y);
      for (int x = 0; x < w; ++x)
        if (m[x] >= 128) row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 0);
    }
  }
  return Store(std::move(result));
}

int32_t TCustomImageList::AddAlpha32(TBitmap* Image) {
  if (!Image || Image->Width() <= 0 || Image->Height() <= 0) return -1;
  if (Image->PixelFormat() != pf32bit) return Add(Image, nullptr);
  // The fourth bytes are alpha whatever the bitmap's own alpha format says.
  const QImage source = Image->AsQImage();
  QImage result(source.width(), source.height(), QImage::Format_ARGB32);
  for (int y = 0; y < source.height(); ++y)
    std::copy_n(source.constScanLine(y), size_t(source.width()) * 4, result.scanLine(y));
  return Store(std::move(result));
}

QImage TCustomImageList::Image(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return {};
  const QImage& image = fImages[size_t(Index)];
  if (fWidth <= 0 || fHeight <= 0 || (image.width() == fWidth && image.height() == fHeight)) return image;
  return image.scaled(fWidth, fHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TCustomImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index) const {
  const QImage image = Image(Index);
  if (Canvas == nullptr || image.isNull()) return;
  TBitmap picture;
  picture.AssignQImage(image.convertToFormat(QImage::Format_ARGB32));
  Canvas->Draw(X, Y, &picture);
}
