// The one process-wide settings object of the imaging library: every default
// that is not a property of a single image (grey weights, where new pixel
// memory goes, resolutions, proxy, colour management, dialog defaults, which
// outside libraries are loaded).
//
// The start-up sequence creates the global instance and frees it last; code
// reaches it through IEGetGlobalSettings(), which also creates it when asked
// before start-up. Further instances may be made: only the global instance
// (the authoritative one) holds values, every other forwards each read and
// write to it, so the whole process sees one set of values.
//
// Threads: the programs write the settings from the GUI thread and worker
// threads read them. Scalars are atomics (relaxed: each value is read whole,
// a group of values changed together may be seen half-changed for a moment);
// texts and the dialog font are guarded by a reader-writer lock.
#pragma once

#include "platform/graphics/font.h"
#include "platform/rtl/rtl_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>

// Operating-system generation. This platform is none of the listed ones.
enum TIEOpSys : uint8_t {
  ieosWin95, ieosWin98, ieosWinME, ieosWinNT4, ieosWin2000, ieosWinXP, ieosWin2003,
  ieosWinVista, ieosWin7, ieosWin8, ieosWin10, ieosWin11, ieosUnknown,
};

// Outside libraries the settings know of; in a set, member n has bit value 1 << n.
enum TIEPlugIn : uint8_t {
  iepiDADar,        // codec library (JPEG, PNG, JPEG 2000)
  iepiRUDeduvi,     // vision library
  iepiLanguages,    // message languages other than English
  iepiPDFium,       // PDF reading
  iepiImageMagick,  // further formats
  iepiSevenZip,     // images inside archives
  iepiWebP,         // WebP coding
};
constexpr int kPlugInCount = 7;

struct TIEPlugIns {
  uint8_t Bits = 0;
  constexpr TIEPlugIns() = default;
  constexpr TIEPlugIns(std::initializer_list<TIEPlugIn> members) {
    for (auto m : members) Bits |= uint8_t(1u << m);
  }
  static constexpr TIEPlugIns FromBits(uint8_t bits) {
    TIEPlugIns s;
    s.Bits = bits;
    return s;
  }
  constexpr bool Contains(TIEPlugIn m) const { return (Bits >> m) & 1u; }
  constexpr bool IsEmpty() const { return Bits == 0; }
  constexpr void Include(TIEPlugIn m) { Bits |= uint8_t(1u << m); }
  constexpr TIEPlugIns operator+(TIEPlugIns o) const { return FromBits(uint8_t(Bits | o.Bits)); }
  friend constexpr bool operator==(TIEPlugIns, TIEPlugIns) = default;
};

class TIEGlobalSettings : public TObject {
 public:
  // An instance of one's own: it holds nothing and forwards to the global
  // instance (creating that one when there is none).
  TIEGlobalSettings();
  ~TIEGlobalSettings() override;
  TIEGlobalSettings(const TIEGlobalSettings&) = delete;
  TIEGlobalSettings& operator=(const TIEGlobalSettings&) = delete;

  bool Authoritative() const { return fAuthoritative; }

  // Grey weights in percent: 21, 71, 8 unless changed.
  void GetColorToGrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB) const;
  int32_t RedToGrayCoef() const { return A().fRedToGrayCoef.load(kRelaxed); }
  int32_t GreenToGrayCoef() const { return A().fGreenToGrayCoef.load(kRelaxed); }
  int32_t BlueToGrayCoef() const { return A().fBlueToGrayCoef.load(kRelaxed); }
  void SetRedToGrayCoef(int32_t V) { A().fRedToGrayCoef.store(V, kRelaxed); }
  void SetGreenToGrayCoef(int32_t V) { A().fGreenToGrayCoef.store(V, kRelaxed); }
  void SetBlueToGrayCoef(int32_t V) { A().fBlueToGrayCoef.store(V, kRelaxed); }

  // Initial MinFileSize of every new container; below 0 the container derives
  // it from the physical memory.
  int64_t DefMinFileSize() const { return A().fDefMinFileSize.load(kRelaxed); }
  void SetDefMinFileSize(int64_t V) { A().fDefMinFileSize.store(V, kRelaxed); }
  // Pixels that cannot be had in memory may move to a temporary file.
  bool AutoLocateOnDisk() const { return A().fAutoLocateOnDisk.load(kRelaxed); }
  void SetAutoLocateOnDisk(bool V) { A().fAutoLocateOnDisk.store(V, kRelaxed); }
  // Pixel memory may be taken in row fragments.
  bool AutoFragmentBitmap() const { return A().fAutoFragmentBitmap.load(kRelaxed); }
  void SetAutoFragmentBitmap(bool V) { A().fAutoFragmentBitmap.store(V, kRelaxed); }
  // The containers' own load methods resample images whose two resolutions differ.
  bool AutoAdjustDPI() const { return A().fAutoAdjustDPI.load(kRelaxed); }
  void SetAutoAdjustDPI(bool V) { A().fAutoAdjustDPI.store(V, kRelaxed); }
  // Bits per pixel of the screen, read once at construction (24 without a screen).
  int32_t SystemColors() const { return A().fSystemColors.load(kRelaxed); }
  void SetSystemColors(int32_t V) { A().fSystemColors.store(V, kRelaxed); }
  // Folder of temporary files, with its trailing delimiter; empty: the system's.
  String TempPath() const;
  void SetTempPath(const String& V);
  // Resolution given to images that carry none.
  int32_t DefaultDpiX() const { return A().fDefaultDpiX.load(kRelaxed); }
  int32_t DefaultDpiY() const { return A().fDefaultDpiY.load(kRelaxed); }
  void SetDefaultDpiX(int32_t V) { A().fDefaultDpiX.store(V, kRelaxed); }
  void SetDefaultDpiY(int32_t V) { A().fDefaultDpiY.store(V, kRelaxed); }
  // CMYK images are drawn through their ICC profile when they have one.
  bool ApplyColorProfileOnRendering() const { return A().fApplyColorProfileOnRendering.load(kRelaxed); }
  void SetApplyColorProfileOnRendering(bool V) { A().fApplyColorProfileOnRendering.store(V, kRelaxed); }
  // Multi-image containers take an image's date from its EXIF.
  bool UseEXIFDateTime() const { return A().fUseEXIFDateTime.load(kRelaxed); }
  void SetUseEXIFDateTime(bool V) { A().fUseEXIFDateTime.store(V, kRelaxed); }
  // Proxy of URL loads.
  String ProxyAddress() const;
  String ProxyUser() const;
  String ProxyPassword() const;
  void SetProxyAddress(const String& V);
  void SetProxyUser(const String& V);
  void SetProxyPassword(const String& V);
  // CMYK conversions go through the built-in profiles.
  bool UseCMYKProfile() const { return A().fUseCMYKProfile.load(kRelaxed); }
  void SetUseCMYKProfile(bool V) { A().fUseCMYKProfile.store(V, kRelaxed); }
  // Colour management of loaded images; each program switches it on from its options.
  bool EnableCMS() const { return A().fEnableCMS.load(kRelaxed); }
  void SetEnableCMS(bool V) { A().fEnableCMS.store(V, kRelaxed); }
  // The file-exists test uses the platform's test instead of the attribute query.
  bool UseDefaultFileExists() const { return A().fUseDefaultFileExists.load(kRelaxed); }
  void SetUseDefaultFileExists(bool V) { A().fUseDefaultFileExists.store(V, kRelaxed); }
  // Operating-system generation, detected at construction: ieosUnknown here.
  TIEOpSys OpSys() const { return TIEOpSys(A().fOpSys.load(kRelaxed)); }
  // The system takes wide-character file names: True unless OpSys is a 9x generation.
  bool UnicodeOS() const { return OpSys() > ieosWinME; }
  // Read once at construction.
  bool IsRemoteSession() const { return A().fIsRemoteSession.load(kRelaxed); }
  bool MMX() const { return A().fMMX.load(kRelaxed); }

  // Font the dialogs start from; may be null. The settings own it: setting a
  // new one frees the old, and the library's shut-down frees and clears it.
  // Use the font object on the GUI thread only.
  TFont* DefaultDialogFont() const;
  void SetDefaultDialogFont(std::unique_ptr<TFont> Font);

  // Custom colours of the colour dialog: lines "ColorA=BBGGRR" .. "ColorP=...";
  // while none are stored, reading gives the built-in sixteen.
  String ColorDialogCustomColors() const;
  void SetColorDialogCustomColors(const String& V);
  static String DefaultColorDialogCustomColors();

  // Outside libraries that are loaded and usable, and those whose loading was tried.
  TIEPlugIns ActivePlugIns() const { return TIEPlugIns::FromBits(A().fActivePlugIns.load(kRelaxed)); }
  void SetActivePlugIns(TIEPlugIns V) { A().fActivePlugIns.store(V.Bits, kRelaxed); }
  TIEPlugIns CheckedPlugIns() const { return TIEPlugIns::FromBits(A().fCheckedPlugIns.load(kRelaxed)); }
  // True when every asked library is active (False for the empty set). Each
  // library is tried once by plain tests; with RaiseException it is tried
  // again and EIEException names the first one still missing. No library can
  // be loaded on this platform yet, so only members made active through
  // SetActivePlugIns count.
  bool PlugInAvailable(TIEPlugIns PlugIns, bool RaiseException = false);
  // The failure text for a missing library.
  static String PlugInMissingMessage(TIEPlugIn PlugIn);

 private:
  static constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

  // The instance that holds the values: this one, or the global one it forwards to.
  TIEGlobalSettings& A();
  const TIEGlobalSettings& A() const;
  bool TryLoadPlugIn(TIEPlugIn PlugIn, bool ExeFolderOnly, bool RaiseException);

  struct AuthoritativeTag {};
  explicit TIEGlobalSettings(AuthoritativeTag);
  friend void IECreateGlobalSettings();

  bool fAuthoritative = false;

  std::atomic<int32_t> fRedToGrayCoef{0}, fGreenToGrayCoef{0}, fBlueToGrayCoef{0};
  std::atomic<int64_t> fDefMinFileSize{0};
  std::atomic<bool> fAutoLocateOnDisk{false}, fAutoFragmentBitmap{false}, fAutoAdjustDPI{false};
  std::atomic<int32_t> fSystemColors{0};
  std::atomic<int32_t> fDefaultDpiX{0}, fDefaultDpiY{0};
  std::atomic<bool> fApplyColorProfileOnRendering{false}, fUseEXIFDateTime{false};
  std::atomic<bool> fUseCMYKProfile{false}, fEnableCMS{false}, fUseDefaultFileExists{false};
  std::atomic<uint8_t> fOpSys{ieosUnknown};
  std::atomic<bool> fIsRemoteSession{false}, fMMX{false};
  std::atomic<uint8_t> fActivePlugIns{0}, fCheckedPlugIns{0};

  mutable std::shared_mutex fTextLock;  // guards the texts and the font below
  String fTempPath;
  String fProxyAddress, fProxyUser, fProxyPassword;
  String fColorDialogCustomColors;
  std::unique_ptr<TFont> fDefaultDialogFont;
};

// The global instance, created on first use.
TIEGlobalSettings* IEGetGlobalSettings();
// Creates the global instance when there is none.
void IECreateGlobalSettings();
// Frees the global instance; the next IEGetGlobalSettings() makes a fresh one.
// Only for the shut-down (and tests): no other thread may be using the settings.
void IEFreeGlobalSettings();
