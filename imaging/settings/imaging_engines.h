// Which engine codes each of the six formats that have more than one (JPEG,
// PNG, JPEG 2000, camera raw, PDF, WebP), and which outside libraries are
// present.
//
// On this platform the codec library of JPEG, PNG, JPEG 2000 and camera raw
// is linked in (libjpeg, libpng, OpenJPEG, LibRaw), so it always counts as
// loaded unless the application blocks it through OnLoadPlugIn. There is no
// Windows Imaging Component: engines that resolve to ieenWIC have no coder
// here, and the codec reports the failure when it runs; file type 99 goes to
// Qt's image readers instead. The vision and language libraries have no
// counterpart and are always missing. The PDF, archive, WebP and ImageMagick
// members, and the video and scanner libraries, are system libraries opened
// at run time by their Debian sonames; for now a member counts as present
// when its library opens, nothing in it is called yet.
//
// The engine choice itself lives in TIEGlobalSettings (JPEGEngine,
// ActiveJPEGEngine ...); this header holds the types, the pure rules and the
// library loading they use.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class TIEGlobalSettings;

enum TIEImagingEngine : uint8_t {
  ieenAuto,    // choose automatically; as a resolved value: not resolved yet
  ieenNative,  // the library's own code or a codec the platform provides
  ieenDLL,     // the outside library of the format
  ieenWIC,     // the Windows Imaging Component (absent here)
  ieenLegacy,  // plug-in formats of the registry, or the older own decoder
  ieenNone,    // the format cannot be handled
};

// The formats whose engine can be chosen, in the order of their slots.
enum class TIEEngineSlot : uint8_t { JPEG, PNG, JPEG2000, CameraRaw, PDF, WebP };
constexpr int kIEEngineSlotCount = 6;

// Outside libraries the settings know of; in a set, member n has bit value 1 << n.
enum TIEPlugIn : uint8_t {
  iepiDADar,        // codec library (JPEG, PNG, JPEG 2000, camera raw)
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
constexpr TIEPlugIns kAllPlugIns = TIEPlugIns::FromBits(0x7F);

// The order in which sets of members are handled.
constexpr TIEPlugIn kPlugInTestOrder[kPlugInCount] = {
    iepiRUDeduvi, iepiDADar, iepiLanguages, iepiPDFium, iepiImageMagick, iepiSevenZip, iepiWebP,
};

// Called before a library loads: the handler may change Path, or clear Allow to block it.
using TIELoadPlugInEvent = std::function<void(TObject* Sender, TIEPlugIn PlugIn, String& Path, bool& Allow)>;

// --- The rules of the engine choice ---------------------------------------------------------------
// Each availability test is asked only where the rule needs it, since asking
// may load a library.
using TIEAvailabilityTest = std::function<bool()>;

struct TIEEngineCapabilities {
  bool NativeAllowed = false;
  bool WICAllowed = false;
  bool LegacyAllowed = false;
};
// What the library can do per slot 0 to 3: no native JPEG, PNG or JPEG 2000
// codec is registered, and camera raw has no native engine.
TIEEngineCapabilities IEEngineCapabilities(TIEEngineSlot Slot);

// Native, WIC and Legacy without their capability become Auto; any engine
// but Auto stays; Auto is DLL when the codec library counts, else Native,
// else WIC when allowed, else DLL.
TIEImagingEngine IEGeneralEngineRule(TIEImagingEngine Engine, TIEEngineCapabilities Caps,
                                     const TIEAvailabilityTest& CodecLibraryCounts);
// PDF: the PDF library reads and writes; without it the own writer writes,
// a PDF plug-in format of the registry reads; else none.
TIEImagingEngine IEPDFEngineRule(TIEImagingEngine Engine, bool Loading, const TIEAvailabilityTest& PDFLibrary,
                                 const TIEAvailabilityTest& PlugInFormatRegistered);
// WebP: the WebP library; else for reading the platform's WebP reader; else a
// WebP plug-in format of the registry; else for reading the Imaging Component; else none.
TIEImagingEngine IEWebPEngineRule(TIEImagingEngine Engine, bool Loading, const TIEAvailabilityTest& WebPLibrary,
                                  const TIEAvailabilityTest& PlatformReader,
                                  const TIEAvailabilityTest& PlugInFormatRegistered);

// Whether the format registry holds an entry for a file-type code: the
// start-up hands the registry's own test down; until then the engine rules
// that ask it raise EIEException "The format registry needs the imaging
// library's start-up".
inline constexpr char kIEFormatRegistryNeedsStartup[] = "The format registry needs the imaging library's start-up";
using TIEFormatRegisteredTest = bool (*)(TIOFileType FileType);
void IESetFormatRegisteredTest(TIEFormatRegisteredTest Test);

// Whether Qt has an image reader for WebP (the platform's graphic class for ".webp").
bool IEPlatformWebPReaderAvailable();

// --- Outside libraries opened at run time ----------------------------------------------------------
enum class TIEOutsideLibrary : uint8_t {
  WebP,        // libwebp: WebP coding (member iepiWebP)
  Archive,     // libarchive: images inside archives (member iepiSevenZip)
  PDF,         // poppler: PDF reading (member iepiPDFium)
  MagickWand,  // ImageMagick: further formats (member iepiImageMagick)
  AVFormat,    // FFmpeg containers: video frames
  AVCodec,     // FFmpeg codecs: video frames
  SANE,        // scanners
};
constexpr int kIEOutsideLibraryCount = 7;

// The Debian sonames tried for a library, most wanted first.
std::vector<AnsiString> IEOutsideLibrarySonames(TIEOutsideLibrary Library);
// Opens the library once through the system's library search (never the
// current folder) and keeps it open; True when it is open. No hook is asked:
// for the plug-in members use PlugInAvailable instead.
bool IEOutsideLibraryAvailable(TIEOutsideLibrary Library);
// The handle of an opened library, or null.
void* IEOutsideLibraryHandle(TIEOutsideLibrary Library);
// Video frames need both FFmpeg libraries.
bool IEVideoLibrariesAvailable();
bool IEScannerLibraryAvailable();

// Closes every library opened above (the image libraries first: ImageMagick,
// WebP, then the others), and takes their members out of the global
// settings' plug-in sets so that a later test loads them afresh. The
// library's shut-down calls it before the settings object is freed.
void IEReleasePlugInLibraries();

// --- Hooks and log --------------------------------------------------------------------------------------
// Asks every settings instance's OnLoadPlugIn handler, in creation order,
// whether PlugIn may load from Path (which a handler may change). A handler
// that clears Allow ends the asking: the log gets Path and ": Loading blocked"
// and the result is False.
bool IECanLoadPlugIn(TIEGlobalSettings* Settings, TIEPlugIn PlugIn, String& Path);

// Appends Text and CR LF to the DLL loading log of the global settings while
// its DLLLoadingLogEnabled is on and the log holds at most 10000 characters;
// NewSection first puts an empty line after a log that is not empty. Every
// line also goes to the debug log (WriteDebugLog) while a log file is named.
void IELogDLLLoading(const String& Text, bool NewSection = false);

// The text of EIEException for a library that stays missing.
String IEPlugInMissingMessage(TIEPlugIn PlugIn);
// The log's section header of a member ("DADAR INITIALIZATION..." ...).
String IEPlugInLogSection(TIEPlugIn PlugIn);
