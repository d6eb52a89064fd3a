// The gradient picker item and the loader of picker and menu icons. They
// run on the GUI thread.
#pragma once

#include "imaging/processing/drawing/fills.h"
#include "imaging/settings/ie_settings_types.h"
#include "platform/graphics/canvas.h"

#include <cstdint>

class TCustomImageList;

// One item of a gradient picker: the caption (when not empty) after a
// square swatch running from FromColor to ToColor in the direction
// Gradient (plain FromColor for gpgNone); grey when not Enabled.
void DrawGradientComboItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TIEGDIPlusGradient Gradient,
                           TColor FromColor, TColor ToColor, const String& Text);

// The hue code that gives successive icons successive hues.
constexpr int32_t kIEHueRainbow = -997;

// Clears ImageList and fills it with the icons First .. Last at NewSize x
// NewSize (OrgSize when NewSize <= 0). Icon j is the application's PNG
// resource ":/RCDATA/<NamePrefix><j>", or the named icon of that name when
// there is no such resource. Icons of another size than NewSize are
// resampled (Resample) or cut or padded with black, centred. HueCode
// colours them: -999, -998 and -990 give grey looks of different lightness,
// -997 a rainbow, any other non-zero value shifts the hue by that much.
// OnImage and then every settings instance's OnAddToolbarButtonImage may
// change or replace each icon before it is added (Sender is ImageList).
// A missing or unreadable icon raises EIEException and leaves the icons
// loaded before it in the list.
void LoadImageListFromResources(int32_t First, int32_t Last, int32_t OrgSize, TCustomImageList* ImageList,
                                int32_t NewSize, int32_t HueCode, const TIEAddButtonImageEvent& OnImage,
                                bool Resample, const String& NamePrefix);
