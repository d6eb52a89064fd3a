// The few process-wide settings the pixel helpers read. The settings layer
// above defines these, each reading the current global settings object, so
// that the helpers here need not include it.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

// The grey weights in percent (red, green, blue).
void IESettingsGrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB);
// The configured temporary folder; empty for the system's.
String IESettingsTempPath();
// True when file tests follow the platform's own rule (links followed).
bool IESettingsUseDefaultFileExists();
// The colour dialog's custom colours, as the settings store them.
String IESettingsColorDialogCustomColors();
void IESetSettingsColorDialogCustomColors(const String& Colors);
