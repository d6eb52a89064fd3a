// The process-wide settings object: defaults, forwarding of extra instances to
// the global one, and the test of the outside libraries.
#include "imaging/io/ie_global_settings.h"

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/system_interfaces.h"
#include "platform/os/system_info.h"

#include <mutex>
#include <utility>

namespace {

std::atomic<TIEGlobalSettings*> gGlobalSettings{nullptr};
std::mutex gGlobalSettingsLock;  // serialises creation and freeing

// The order in which PlugInAvailable handles the members of a set.
constexpr TIEPlugIn kPlugInTestOrder[kPlugInCount] = {
    iepiRUDeduvi, iepiDADar, iepiLanguages, iepiPDFium, iepiImageMagick, iepiSevenZip, iepiWebP,
};

}  // namespace

TIEGlobalSettings::TIEGlobalSettings() = default;

TIEGlobalSettings::TIEGlobalSettings(AuthoritativeTag) : fAuthoritative(true) {
  fRedToGrayCoef = 21;
  fGreenToGrayCoef = 71;
  fBlueToGrayCoef = 8;
  fDefMinFileSize = -1;
  fAutoLocateOnDisk = true;
  fAutoFragmentBitmap = true;
  fAutoAdjustDPI = false;
  fSystemColors = GetScreenColorDepth();
  fDefaultDpiX = 300;
  fDefaultDpiY = 300;
  fApplyColorProfileOnRendering = true;
  fUseEXIFDateTime = false;
  fUseCMYKProfile = true;
  fEnableCMS = false;
  fUseDefaultFileExists = false;
  fOpSys = ieosUnknown;
  fIsRemoteSession = ::IsRemoteSession();
  fMMX = CpuHasMMX();
}

TIEGlobalSettings::~TIEGlobalSettings() = default;

TIEGlobalSettings& TIEGlobalSettings::A() {
  if (fAuthoritative) return *this;
  return *IEGetGlobalSettings();
}

const TIEGlobalSettings& TIEGlobalSettings::A() const {
  if (fAuthoritative) return *this;
  return *IEGetGlobalSettings();
}

void TIEGlobalSettings::GetColorToGrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB) const {
  const TIEGlobalSettings& a = A();
  CoefR = a.fRedToGrayCoef.load(kRelaxed);
  CoefG = a.fGreenToGrayCoef.load(kRelaxed);
  CoefB = a.fBlueToGrayCoef.load(kRelaxed);
}

#define IE_TEXT_PROPERTY(Name)                                  \
  String TIEGlobalSettings::Name() const {                      \
    const TIEGlobalSettings& a = A();                           \
    std::shared_lock lock(a.fTextLock);                         \
    return a.f##Name;                                           \
  }                                                             \
  void TIEGlobalSettings::Set##Name(const String& V) {          \
    TIEGlobalSettings& a = A();                                 \
    std::unique_lock lock(a.fTextLock);                         \
    a.f##Name = V;                                              \
  }

IE_TEXT_PROPERTY(TempPath)
IE_TEXT_PROPERTY(ProxyAddress)
IE_TEXT_PROPERTY(ProxyUser)
IE_TEXT_PROPERTY(ProxyPassword)

#undef IE_TEXT_PROPERTY

TFont* TIEGlobalSettings::DefaultDialogFont() const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fTextLock);
  return a.fDefaultDialogFont.get();
}

void TIEGlobalSettings::SetDefaultDialogFont(std::unique_ptr<TFont> Font) {
  TIEGlobalSettings& a = A();
  std::unique_ptr<TFont> old;
  {
    std::unique_lock lock(a.fTextLock);
    old = std::exchange(a.fDefaultDialogFont, std::move(Font));
  }
}

String TIEGlobalSettings::DefaultColorDialogCustomColors() {
  return QStringLiteral(
      "ColorA=D670DA\r\nColorB=8B3D48\r\nColorC=FF901E\r\nColorD=ED9564\r\n"
      "ColorE=EBCE87\r\nColorF=908070\r\nColorG=4F4F2F\r\nColorH=2F6B55\r\n"
      "ColorI=008080\r\nColorJ=7FFF00\r\nColorK=00FC7C\r\nColorL=32CD9A\r\n"
      "ColorM=B9DAFF\r\nColorN=00D7FF\r\nColorO=20A5DA\r\nColorP=1E69D2");
}

String TIEGlobalSettings::ColorDialogCustomColors() const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fTextLock);
  return a.fColorDialogCustomColors.isEmpty() ? DefaultColorDialogCustomColors() : a.fColorDialogCustomColors;
}

void TIEGlobalSettings::SetColorDialogCustomColors(const String& V) {
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fTextLock);
  a.fColorDialogCustomColors = V;
}

String TIEGlobalSettings::PlugInMissingMessage(TIEPlugIn PlugIn) {
  switch (PlugIn) {
    case iepiDADar:
      return QStringLiteral(
                 "A required library file (vodadevi64.dll or vazod64.dll) was not found or is outdated "
                 "(Version expected: %1)")
          .arg(QStringLiteral("8.1.6.0"));
    case iepiRUDeduvi:
      return QStringLiteral(
                 "A required library file (vodadevi64.dll) has not been initialized, or is outdated "
                 "(Version expected: %1)")
          .arg(QStringLiteral("8.1.6.0"));
    case iepiLanguages:
      return QStringLiteral("A library file (%1) required for language support was not found")
          .arg(QStringLiteral("virizo64.dll"));
    case iepiPDFium:
      return QStringLiteral("A required library file (%1) was not found").arg(QStringLiteral("zuzov64.dll"));
    case iepiImageMagick:
      return QStringLiteral("The ImageMagick library could not be found on this system");
    case iepiSevenZip:
      return QStringLiteral("A required library file (%1) was not found").arg(QStringLiteral("zo7zid64.dll"));
    case iepiWebP:
      return QStringLiteral("A library file (%1) required for WebP support was not found")
          .arg(QStringLiteral("zizivo64.dll"));
  }
  return {};
}

// No outside library can be loaded yet: a member counts as loaded only when
// it has been made active. A loader written later takes this place.
bool TIEGlobalSettings::TryLoadPlugIn(TIEPlugIn PlugIn, bool ExeFolderOnly, bool RaiseException) {
  (void)ExeFolderOnly;
  if (ActivePlugIns().Contains(PlugIn)) return true;
  if (RaiseException) throw EIEException(PlugInMissingMessage(PlugIn));
  return false;
}

bool TIEGlobalSettings::PlugInAvailable(TIEPlugIns PlugIns, bool RaiseException) {
  TIEGlobalSettings& a = A();
  if (&a != this) return a.PlugInAvailable(PlugIns, RaiseException);
  bool result = !PlugIns.IsEmpty();
  for (TIEPlugIn member : kPlugInTestOrder) {
    if (!PlugIns.Contains(member)) continue;
    if (RaiseException || !CheckedPlugIns().Contains(member)) {
      if (!(member == iepiImageMagick && ActivePlugIns().Contains(member)))
        TryLoadPlugIn(member, !RaiseException, RaiseException);
    }
    if (!ActivePlugIns().Contains(member)) result = false;
  }
  fCheckedPlugIns.fetch_or(PlugIns.Bits, kRelaxed);
  return result;
}

TIEGlobalSettings* IEGetGlobalSettings() {
  TIEGlobalSettings* s = gGlobalSettings.load(std::memory_order_acquire);
  if (s) return s;
  IECreateGlobalSettings();
  return gGlobalSettings.load(std::memory_order_acquire);
}

void IECreateGlobalSettings() {
  std::lock_guard lock(gGlobalSettingsLock);
  if (gGlobalSettings.load(std::memory_order_relaxed)) return;
  gGlobalSettings.store(new TIEGlobalSettings(TIEGlobalSettings::AuthoritativeTag{}), std::memory_order_release);
}

void IEFreeGlobalSettings() {
  std::lock_guard lock(gGlobalSettingsLock);
  delete gGlobalSettings.exchange(nullptr, std::memory_order_acq_rel);
}
