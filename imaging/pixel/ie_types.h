// The enumerations and records that every subsystem of the imaging library
// stores or passes on. Ordinals are fixed: streams and settings keep them.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

// The library's exception: a fixed English message naming the failure.
class EIEException : public Exception {
 public:
  using Exception::Exception;
  explicit EIEException(const char* message) : Exception(String::fromLatin1(message)) {}
};

enum TIEPixelFormat : uint8_t {
  ieNull = 0,
  ie1g = 1,
  ie8p = 2,
  ie8g = 3,
  ie16g = 4,
  ie24RGB = 5,
  ie32f = 6,
  ieCMYK = 7,
  ie48RGB = 8,
  ieCIELab = 9,
  ie32RGB = 10,
};
constexpr int kPixelFormatCount = 11;

// Set of pixel formats in 16 bits: bit n stands for ordinal n.
struct TIEPixelFormats {
  uint16_t Bits = 0;
  constexpr TIEPixelFormats() = default;
  constexpr TIEPixelFormats(std::initializer_list<TIEPixelFormat> formats) {
    for (auto f : formats) Bits |= uint16_t(1u << f);
  }
  constexpr bool Contains(TIEPixelFormat f) const { return (Bits >> f) & 1u; }
  constexpr void Include(TIEPixelFormat f) { Bits |= uint16_t(1u << f); }
  constexpr void Exclude(TIEPixelFormat f) { Bits &= uint16_t(~(1u << f)); }
  friend constexpr bool operator==(TIEPixelFormats, TIEPixelFormats) = default;
};

enum TIELocation : uint8_t { ieMemory = 0, ieFile = 1, ieTBitmap = 2 };
enum TIEAlphaLocation : uint8_t { iaAlphaChannel = 0, iaRGBA = 1 };
enum TIEBitmapOrigin : uint8_t { ieboBOTTOMLEFT = 0, ieboTOPLEFT = 1 };
enum TIEMemoryAllocator : uint8_t { iemaVCL = 0, iemaSystem = 1, iemaAuto = 2 };
enum TIEDitherMethod : uint8_t { ieOrdered = 0, ieThreshold = 1, ieDithering = 2 };

// Set of (iedRead, iedWrite): bit 0 read, bit 1 write.
enum TIEDataAccessFlag : uint8_t { iedRead = 1, iedWrite = 2 };
using TIEDataAccess = uint8_t;

enum TIECMSColorSpace : uint8_t {
  iecmsRGB = 0,
  iecmsBGR = 1,
  iecmsCMYK = 2,
  iecmsCMYK6 = 3,
  iecmsCIELab = 4,
  iecmsGray8 = 5,
  iecmsGray16 = 6,
  iecmsRGB48 = 7,
  iecmsRGB48_SE = 8,
  iecmsYCBCR = 9,
};

// The 45 blend modes, in their stored order.
enum TIERenderOperation : uint8_t {
  ielNormal, ielAdd, ielSub, ielDiv, ielMul, ielOR, ielAND, ielXOR, ielMAX, ielMIN,
  ielAverage, ielScreen, ielNegation, ielExclusion, ielOverlay, ielHardLight, ielSoftLight,
  ielXFader, ielColorEdge, ielColorBurn, ielInverseColorDodge, ielInverseColorBurn,
  ielSoftDodge, ielSoftBurn, ielReflect, ielGlow, ielFreeze, ielEat, ielSubtractive,
  ielInterpolation, ielStamp, ielRed, ielGreen, ielBlue, ielHue, ielSaturation, ielColor,
  ielLuminosity, ielStereoBW, ielStereoColor, ielStereoColorDubois, ielStereoEven,
  ielStereoOdd, ielLuminosity2, ielStereoRedGreen,
};
constexpr int kRenderOperationCount = 45;

#pragma pack(push, 1)
struct TRGB {
  uint8_t b = 0, g = 0, r = 0;
  friend constexpr bool operator==(const TRGB&, const TRGB&) = default;
};
// Read as one little-endian 32-bit value: 0xAARRGGBB.
struct TRGBA {
  uint8_t b = 0, g = 0, r = 0, a = 0;
  friend constexpr bool operator==(const TRGBA&, const TRGBA&) = default;
};
struct TRGB48 {
  uint16_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(const TRGB48&, const TRGB48&) = default;
};
struct TCIELab {
  uint8_t l = 0;
  int8_t a = 0, b = 0;
  friend constexpr bool operator==(const TCIELab&, const TCIELab&) = default;
};
// 255 minus the ink coverage: 255 = no ink.
struct TCMYK {
  uint8_t c = 0, m = 0, y = 0, k = 0;
  friend constexpr bool operator==(const TCMYK&, const TCMYK&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TRGB) == 3 && sizeof(TRGBA) == 4 && sizeof(TRGB48) == 6);
static_assert(sizeof(TCIELab) == 3 && sizeof(TCMYK) == 4);

struct TDPoint {
  double X = 0, Y = 0;
  friend constexpr bool operator==(const TDPoint&, const TDPoint&) = default;
};
struct TDRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TDPoint TopLeft() const { return {Left, Top}; }
  constexpr TDPoint BottomRight() const { return {Right, Bottom}; }
  friend constexpr bool operator==(const TDRect&, const TDRect&) = default;
};
// x, y, width, height: right and bottom excluded.
struct TIERectangle {
  int32_t x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(const TIERectangle&, const TIERectangle&) = default;
};

using TIEDPointArray = std::vector<TDPoint>;
using TIEArrayOfTPoint = std::vector<TPoint>;
using TIEArrayOfInteger = std::vector<int32_t>;
using TIEArrayOfTRGB = std::vector<TRGB>;
using TIEArrayOfPointer = std::vector<void*>;

using TIEProgressEvent = std::function<void(TObject* Sender, int32_t per)>;

// A file-type code of the format registry (0: unknown or detected).
using TIOFileType = int32_t;

// Kinds of metadata an image may carry. In a set, kind n has bit value 1 << n
// (ierAnnotations 1 … ierOtherResources 256; all kinds 511).
enum TIEMetaInfoItem : uint8_t {
  ierAnnotations, ierDicomTags, ierEXIF, ierICC, ierIPTC, ierJPEGMarkers, ierXMP, ierOtherTextMeta, ierOtherResources,
};
struct TIEMetaInfoItems {
  uint16_t Bits = 0;
  constexpr TIEMetaInfoItems() = default;
  constexpr TIEMetaInfoItems(std::initializer_list<TIEMetaInfoItem> items) {
    for (auto i : items) Bits |= uint16_t(1u << i);
  }
  static constexpr TIEMetaInfoItems FromBits(uint16_t bits) {
    TIEMetaInfoItems s;
    s.Bits = uint16_t(bits & 0x1FFu);
    return s;
  }
  static constexpr TIEMetaInfoItems All() { return FromBits(0x1FFu); }
  constexpr bool Contains(TIEMetaInfoItem i) const { return (Bits >> i) & 1u; }
  constexpr bool IsEmpty() const { return Bits == 0; }
  constexpr void Include(TIEMetaInfoItem i) { Bits |= uint16_t(1u << i); }
  constexpr void Exclude(TIEMetaInfoItem i) { Bits &= uint16_t(~(1u << i)); }
  friend constexpr bool operator==(TIEMetaInfoItems, TIEMetaInfoItems) = default;
};

// Resampling filters; rfNone samples the nearest pixel without a filter.
enum TResampleFilter : uint8_t {
  rfNone, rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfNearest, rfLinear,
  rfFastLinear, rfBilinear, rfBicubic, rfProjectBW, rfProjectWB, rfWICNearestNeighbor, rfWICLinear,
  rfWICCubic, rfWICFant, rfWICCubicHQ,
};
enum TIEAntialiasMode : uint8_t { ierNone, ierFast, ierBilinear, ierBicubic };
enum TFlipDir : uint8_t { fdHorizontal, fdVertical, fdNone };

// Why an image view is asked to refresh.
enum TIEUpdateReason : uint8_t {
  ieurDefault, ieurScrolled, ieurZoomed, ieurSelectionChanged, ieurComponentStuffChanged, ieurImageEdited, ieurIO,
};

// The drawable shapes (124 of them) are enumerated with the shape geometry;
// whoever defines the list must keep this underlying type.
enum TIEShape : int32_t;

// A 40-byte device-independent-bitmap info header followed by a two-entry
// colour table (blue, green, red, reserved): 48 bytes when streamed. Held
// in memory only; anything that writes or reads it as bytes does so field
// by field, little-endian, never by copying the struct.
struct TBitmapInfoHeader256 {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
  struct Entry {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
  };
  Entry Palette[2];
};

// What a running piece of work is doing, as told to progress listeners; the
// I/O component and the processing object share it.
enum TIETask : uint8_t {
  ietUnknown = 0, ietLoading = 1, ietSaving = 2, ietOtherIO = 3, ietAcquisition = 4, ietPrinting = 5,
  ietFilling = 6, ietProcessing = 7, ietAnalysis = 8, ietResampling = 9, ietRotating = 10, ietLayers = 11,
  ietSearching = 12,
};
