// The few process-wide settings the pixel helpers read. The settings layer
// above derives its own object from TIEPixelSettings, answering from the
// current global settings, and the library's start-up installs it (and takes
// it away at shut-down). Without it, before the start-up or in a program of
// pixel helpers alone, the helpers read the defaults below.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEPixelSettings {
 public:
  virtual ~TIEPixelSettings() = default;

  // The grey weights in percent (red, green, blue); 21, 71, 8.
  virtual void GrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB) const;
  // The configured temporary folder; empty (the default) for the system's.
  virtual String TempPath() const;
  // True when file tests follow the platform's own rule (links followed); False.
  virtual bool UseDefaultFileExists() const;
  // The colour dialog's custom colours, as the settings store them; empty
  // (the dialog's own) and nothing kept.
  virtual String ColorDialogCustomColors() const;
  virtual void SetColorDialogCustomColors(const String& Colors);
};

// The installed settings; the defaults while none is.
TIEPixelSettings& IEPixelSettings();
// Installs Settings (it must outlive every use); null returns to the defaults.
void IESetPixelSettings(TIEPixelSettings* Settings);
