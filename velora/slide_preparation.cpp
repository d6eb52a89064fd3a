#include "velora/slide_preparation.h"

#include "imaging/container/dominant_color.h"
#include "imaging/container/exif_orientation.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/settings/format_options.h"
#include "platform/graphics/bitmap.h"
#include "viewer/core/preview_rules.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

void SlideFitSize(int32_t Width, int32_t Height, int32_t BoxWidth, int32_t BoxHeight, TSmallImageFit Small,
                  int32_t& OutWidth, int32_t& OutHeight) {
  OutWidth = Width;
  OutHeight = Height;
  if (Width <= 0 || Height <= 0 || BoxWidth <= 0 || BoxHeight <= 0) return;
  const bool small = Width <= BoxWidth && Height <= BoxHeight;
  if (small && Small == TSmallImageFit::Keep) return;
  if (small && Small == TSmallImageFit::Fill) {
    OutWidth = BoxWidth;
    OutHeight = std::max<int32_t>(1, int32_t(int64_t(Height) * BoxWidth / Width));
    return;
  }
  // Reduce (or, for Fit, enlarge) until the picture touches the box on its
  // deciding side; 64-bit products, since a side may be tens of thousands.
  if (int64_t(Width) * BoxHeight >= int64_t(Height) * BoxWidth) {
    OutWidth = BoxWidth;
    OutHeight = std::max<int32_t>(1, int32_t(int64_t(Height) * BoxWidth / Width));
  } else {
    OutHeight = BoxHeight;
    OutWidth = std::max<int32_t>(1, int32_t(int64_t(Width) * BoxHeight / Height));
  }
}

TPreparedSlide PrepareSlide(const TSlideRequest& Request) {
  TPreparedSlide slide;
  const auto fail = [&slide, &Request](const String& Why) {
    slide.Ok = false;
    slide.Image = QImage();
    slide.Error = QStringLiteral("Cannot show ") + QFileInfo(Request.Path).fileName() + QStringLiteral(": ") +
                  (Why.isEmpty() ? QStringLiteral("the file holds no image that can be read") : Why);
    return slide;
  };
  if (!QFileInfo::exists(Request.Path)) return fail(QStringLiteral("the file does not exist"));
  if (!IsRegularFile(Request.Path)) return fail(QStringLiteral("it is not a regular file"));
  try {
    TIEBitmap bitmap;
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    // The size first, so that a picture too large for memory is refused
    // before anything is decoded.
    if (!io->ParamsFromFile(Request.Path, false)) return fail(io->LastError());
    if (int64_t(io->Params()->Width()) * io->Params()->Height() > kMaxPreviewPixels)
      return fail(QStringLiteral("the image is too large to show (%1 x %2)")
                      .arg(io->Params()->Width())
                      .arg(io->Params()->Height()));
    const int32_t orientation = io->Params()->EXIF_Orientation();
    const bool sideways = Request.TurnUpright && orientation >= 5 && orientation <= 8;
    const int32_t fileWidth = io->Params()->Width(), fileHeight = io->Params()->Height();
    const bool landscape = (sideways ? fileHeight : fileWidth) >= (sideways ? fileWidth : fileHeight);
    // 0 to 3 quarter turns clockwise in all.
    const int32_t turns =
        ((Request.QuarterTurns + (landscape ? Request.LandscapeTurns : Request.PortraitTurns)) % 4 + 4) % 4;
    const bool quarter = turns % 2 != 0;
    // A JPEG is decoded at the smallest reduction that still fills the box
    // once turned, as the preview does: a camera picture is never decoded
    // at full size only to be shrunk.
    if (Request.BoxWidth > 0 && Request.BoxHeight > 0 && Request.Small == TSmallImageFit::Keep) {
      const TPreviewBox box = PreviewDecodeBox(Request.BoxWidth, Request.BoxHeight, orientation, Request.TurnUpright);
      io->Params()->SetWidth(quarter ? box.Height : box.Width);
      io->Params()->SetHeight(quarter ? box.Width : box.Height);
      io->Params()->JPEG_Scale = ioJPEG_AUTOCALC;
    }
    if (!io->LoadFromFile(Request.Path, true) || bitmap.Width() <= 0 || bitmap.Height() <= 0)
      return fail(io->LastError());
    // Turned whether or not the file carries an EXIF thumbnail: the
    // orientation belongs to the main picture.
    if (Request.TurnUpright) IEApplyExifOrientation(&bitmap, io->Params()->EXIF_Orientation());
    // The turns move pixels exactly, as the orientation values 6 (a quarter
    // clockwise), 3 (a half) and 8 (a quarter counter-clockwise) do.
    if (turns != 0) IEApplyExifOrientation(&bitmap, turns == 1 ? 6 : turns == 2 ? 3 : 8);
    // The picture's own size, upright and turned, whatever the decoder's
    // reduction.
    const bool across = sideways != quarter;
    slide.Width = across ? fileHeight : fileWidth;
    slide.Height = across ? fileWidth : fileHeight;
    if (bitmap.PixelFormat() != ie24RGB) bitmap.SetPixelFormat(ie24RGB);
    int32_t w = 0, h = 0;
    SlideFitSize(slide.Width, slide.Height, Request.BoxWidth, Request.BoxHeight, Request.Small, w, h);
    if (w != bitmap.Width() || h != bitmap.Height()) bitmap.Resample(w, h, rfFastLinear);
    // Of the picture as it will be shown, so that the colour matches what
    // the eye sees round it.
    if (Request.Background == TSlideBackground::Average)
      slide.BackgroundColor =
          RGBToTColor(IECalcExactAverageColor(&bitmap, nullptr, 0, 0, bitmap.Width(), bitmap.Height()));
    if (Request.Background == TSlideBackground::Dominant) {
      TRGB dominant;
      IEDominantColorOfBitmap(&bitmap, dominant);
      slide.BackgroundColor = RGBToTColor(dominant);
    }
    TBitmap out;
    bitmap.CopyToTBitmap(&out, false);
    // A copy the slide owns: the view over the bitmap's block dies with it.
    const QImage view = out.AsQImage();
    slide.Image = view.convertToFormat(QImage::Format_RGB32);
    if (slide.Image.constBits() == view.constBits()) slide.Image = slide.Image.copy();
  } catch (const std::exception& e) {
    return fail(QString::fromLocal8Bit(e.what()));
  }
  if (slide.Image.isNull()) return fail(String());
  slide.Ok = true;
  return slide;
}
