// What the settings read of the desktop and the machine, and the little
// desktop services they offer: screen metrics of the widget style, processor
// cores, pointer devices, the password prompt and the popup-menu glyphs.
// For the settings' own use.
#pragma once

#include "imaging/settings/ie_settings_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>

struct TIEDesktopMetrics {
  int32_t DpiX = 96, DpiY = 96;
  int32_t EdgeX = 2, EdgeY = 2;
  int32_t BorderX = 1, BorderY = 1;
  int32_t VScrollWidth = 17, HScrollHeight = 17;
};
// From the primary screen and the application's widget style; the values
// above where there is no screen or style, or off the GUI thread.
TIEDesktopMetrics IEReadDesktopMetrics();

// Distinct processor cores among the processors this process may run on
// (hyper-threads of one core count once); the processor count when the
// topology cannot be read; at least 1.
int32_t IECountProcessorCores();

// Touch screens, touch pads and pens; 0 without a GUI application or off the GUI thread.
int32_t IECountPointerDevices();

// The default password prompt (an input dialog that masks the typed text).
bool IEDefaultPasswordPrompt(const String& Caption, const String& Prompt, String& Password);

// The popup-menu glyphs tinted with Hue: the glyph resources ":/IETB_<id>",
// id 2000 to 2142, that the application carries (none missing is an error).
std::unique_ptr<TIEPopupMenuImageList> IEBuildPopupMenuImageList(int32_t Hue);
