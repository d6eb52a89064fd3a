// Test support: LittleCMS used on its own, straight from profile files, as
// the reference for conversions that go through TIEICC; and a guard that
// puts the global colour settings back after a test.
#pragma once

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"

#include <lcms2.h>

#include <QFile>

#include <cstdint>
#include <memory>
#include <vector>

namespace lcms_oracle {

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

inline Profile OpenFile(const String& Path) {
  if (Path.isEmpty()) return nullptr;
  return Profile(cmsOpenProfileFromFile(QFile::encodeName(Path).constData(), "r"));
}

inline Profile OpenBuiltIn(TIEICCBuiltIn Which) { return OpenFile(IEICCBuiltInProfilePath(Which)); }

// The bytes of a profile the engine makes (Lab has no installed file).
inline std::vector<uint8_t> SaveToBytes(cmsHPROFILE P) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(P, nullptr, &size)) return {};
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(P, bytes.data(), &size)) return {};
  return bytes;
}

// Converts Pixels pixels with the intent and precision TIEICC uses, the
// output as 16-bit B, G, R words whose high bytes are returned in that order.
inline std::vector<uint8_t> ToBGR8(cmsHPROFILE In, cmsUInt32Number InType, cmsHPROFILE Out, const void* Input,
                                   size_t Pixels) {
  cmsHTRANSFORM t = cmsCreateTransform(In, InType, Out, TYPE_BGR_16, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
  if (t == nullptr) return {};
  std::vector<uint16_t> words(Pixels * 3);
  cmsDoTransform(t, Input, words.data(), static_cast<cmsUInt32Number>(Pixels));
  cmsDeleteTransform(t);
  std::vector<uint8_t> bytes(words.size());
  for (size_t i = 0; i < words.size(); ++i) bytes[i] = static_cast<uint8_t>(words[i] >> 8);
  return bytes;
}

// 8-bit channel values widened the way colour systems take them: v * 257.
inline std::vector<uint16_t> Widen(const std::vector<uint8_t>& Bytes) {
  std::vector<uint16_t> w(Bytes.size());
  for (size_t i = 0; i < Bytes.size(); ++i) w[i] = static_cast<uint16_t>(Bytes[i] * 257u);
  return w;
}

}  // namespace lcms_oracle

// Restores the colour settings a test changes.
class ColorSettingsGuard {
 public:
  ColorSettingsGuard() {
    TIEGlobalSettings* s = IEGetGlobalSettings();
    fUseCMYKProfile = s->UseCMYKProfile();
    fEnableCMS = s->EnableCMS();
    s->GetColorToGrayCoefficients(fR, fG, fB);
  }
  ~ColorSettingsGuard() {
    TIEGlobalSettings* s = IEGetGlobalSettings();
    s->SetUseCMYKProfile(fUseCMYKProfile);
    s->SetEnableCMS(fEnableCMS);
    s->SetRedToGrayCoef(fR);
    s->SetGreenToGrayCoef(fG);
    s->SetBlueToGrayCoef(fB);
  }
  ColorSettingsGuard(const ColorSettingsGuard&) = delete;
  ColorSettingsGuard& operator=(const ColorSettingsGuard&) = delete;

 private:
  bool fUseCMYKProfile = false;
  bool fEnableCMS = false;
  int32_t fR = 0, fG = 0, fB = 0;
};
