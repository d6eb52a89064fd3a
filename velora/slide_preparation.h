// The next slide made ready while the current one is shown: the file loaded,
// turned upright by its EXIF orientation and fitted into the display area
// with the fast linear filter. Nothing here touches a window, so the show and the
// benchmark call it alike.
#pragma once

#include "platform/graphics/colors.h"
#include "platform/rtl/rtl_types.h"

#include <QImage>

#include <cstdint>

// How small pictures are treated; at most one of the two is on.
enum class TSmallImageFit { Keep, Fit, Fill };

// The background colour a slide brings along: none (the chosen colour
// stays), the mean of the fitted picture's pixels, or its most frequent
// colour.
enum class TSlideBackground { Manual, Average, Dominant };

struct TSlideRequest {
  String Path;
  int32_t BoxWidth = 0;
  int32_t BoxHeight = 0;
  bool TurnUpright = true;                  // by the EXIF orientation
  int32_t QuarterTurns = 0;                 // then 1 clockwise, -1 counter-clockwise
  // Further quarter turns (as QuarterTurns) by the picture's orientation
  // once upright: wider than high or square is landscape.
  int32_t PortraitTurns = 0;
  int32_t LandscapeTurns = 0;
  TSmallImageFit Small = TSmallImageFit::Keep;
  TSlideBackground Background = TSlideBackground::Manual;
};

struct TPreparedSlide {
  bool Ok = false;
  String Error;          // a sentence a user can read when Ok is false
  QImage Image;          // the fitted picture, 32-bit
  int32_t Width = 0;     // the picture's size upright, before fitting
  int32_t Height = 0;
  TColor BackgroundColor = clDefault;  // by the request's rule; clDefault for Manual
};

// The largest picture a slide decodes; past it the slide is refused before
// anything is decoded, as the Viewer's preview does.
TPreparedSlide PrepareSlide(const TSlideRequest& Request);

// The size a Width x Height picture takes in the box: reduced to fit, never
// enlarged unless Small says so (Fit: to the box; Fill: to the box's width).
void SlideFitSize(int32_t Width, int32_t Height, int32_t BoxWidth, int32_t BoxHeight, TSmallImageFit Small,
                  int32_t& OutWidth, int32_t& OutHeight);
