// The settings the pixel helpers read, and their defaults.
#include "imaging/pixel/settings_values.h"

#include <atomic>

namespace {

std::atomic<TIEPixelSettings*> gInstalled{nullptr};

}  // namespace

void TIEPixelSettings::GrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB) const {
  CoefR = 21;
  CoefG = 71;
  CoefB = 8;
}

String TIEPixelSettings::TempPath() const { return String(); }

bool TIEPixelSettings::UseDefaultFileExists() const { return false; }

String TIEPixelSettings::ColorDialogCustomColors() const { return String(); }

void TIEPixelSettings::SetColorDialogCustomColors(const String&) {}

TIEPixelSettings& IEPixelSettings() {
  static TIEPixelSettings defaults;
  TIEPixelSettings* installed = gInstalled.load(std::memory_order_acquire);
  return installed ? *installed : defaults;
}

void IESetPixelSettings(TIEPixelSettings* Settings) { gInstalled.store(Settings, std::memory_order_release); }
