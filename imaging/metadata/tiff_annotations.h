// Imaging annotations of a scanned page (lines, rectangles, texts, embedded
// pictures), and their standard buffer: the block layout that TIFF files keep
// in tag 32932. The TIFF codec hands the raw tag bytes to
// LoadFromStandardBuffer and stores what SaveToStandardBuffer returns.
//
// Buffer layout (little-endian): u32 reserved, i32 integer format (1; with 0
// every named block carries 4 more bytes), then blocks of i32 type, i32 size
// and data: type 2 a named block for the whole page, type 5 one mark's 164
// attribute bytes, type 6 a named block of the mark before it. A named block
// is an 8-byte name, an i32 data length and the data ("OiAnoDat" points or
// rotation and scale, "OiDIB" a packed device-independent bitmap, "OiAnText"
// a text, "OiGroup" and "OiIndex" short texts).
//
// The reader checks every header, length and count against the bytes that
// are left: a truncated or inconsistent block ends the reading, and the marks
// read before it are kept.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TIOParams;

using TIEPoint = TPoint;

// A colour of the attributes: the bytes blue, green, red, reserved, read as a
// 32-bit value 0x00RRGGBB.
struct TIEAnnotColor {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
  friend constexpr bool operator==(const TIEAnnotColor&, const TIEAnnotColor&) = default;
};

// The 60-byte font description of a text mark (8-bit face name, NUL-terminated).
struct TIEAnnotLogFont {
  int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0;
  uint8_t lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  uint8_t lfFaceName[32] = {};
  friend bool operator==(const TIEAnnotLogFont&, const TIEAnnotLogFont&) = default;
};

// The 164 attribute bytes of a mark, kept field by field so that every byte
// survives a load and a save.
struct OIAN_MARK_ATTRIBUTES {
  static constexpr int32_t kSize = 164;

  int32_t uType = 0;  // 0 or less: the mark is not kept
  TRect lrBounds;     // image pixels
  TIEAnnotColor rgbColor1;
  TIEAnnotColor rgbColor2;  // text colour of a note
  int32_t bHighlighting = 0;  // non-zero: half transparent
  int32_t bTransparent = 0;
  uint32_t uLineSize = 0;
  uint32_t uReserved1 = 0, uReserved2 = 0;
  TIEAnnotLogFont lfFont;
  uint32_t bReserved3 = 0;
  int32_t Time = 0;
  int32_t bVisible = 0;
  uint32_t dwReserved4 = 0;
  uint8_t lReserved[40] = {};

  // From and to exactly kSize bytes.
  void Decode(const uint8_t* Bytes);
  void Encode(uint8_t* Bytes) const;
  friend bool operator==(const OIAN_MARK_ATTRIBUTES&, const OIAN_MARK_ATTRIBUTES&) = default;
};

// Mark types (uType). Only 1, 3, 4 and 7 to 10 carry data of their own; the
// others keep their attributes.
enum : int32_t {
  ieanImageEmbedded = 1,
  ieanImageReference = 2,
  ieanStraightLine = 3,
  ieanFreehandLine = 4,
  ieanHollowRect = 5,
  ieanFilledRect = 6,
  ieanTypedText = 7,
  ieanTextFromFile = 8,
  ieanTextStamp = 9,
  ieanAttachANote = 10,  // text on a filled note
  ieanForm = 11,
  ieanOCRRegion = 12,
};

// One mark. Points are offsets from (lrBounds.Left, lrBounds.Top).
struct TIEImagingObject {
  OIAN_MARK_ATTRIBUTES attrib;
  std::vector<TIEPoint> points;  // empty: none
  std::optional<AnsiString> text;  // the 8-bit text without its NUL; absent: none
  // The embedded picture as the buffer holds it, a packed device-independent
  // bitmap (header, palette, rows bottom-up); empty: none.
  std::vector<uint8_t> dib;

  int32_t pointsLen() const { return int32_t(points.size()); }
  friend bool operator==(const TIEImagingObject&, const TIEImagingObject&) = default;
};

class TIEImagingAnnot {
 public:
  TIEImagingAnnot() = default;
  ~TIEImagingAnnot() = default;
  TIEImagingAnnot(const TIEImagingAnnot&) = delete;
  TIEImagingAnnot& operator=(const TIEImagingAnnot&) = delete;

  bool UserChanged() const { return fUserChanged; }
  void SetUserChanged(bool Value) { fUserChanged = Value; }
  TIOParams* Parent() const { return fParent; }
  void SetParent(TIOParams* Value) { fParent = Value; }

  int32_t ObjectsCount() const { return int32_t(fObjects.size()); }
  // Raises EListError outside 0..ObjectsCount-1.
  TIEImagingObject* GetObject(int32_t idx) const;
  // Appends a mark; the list owns it. Returns it, borrowed.
  TIEImagingObject* AddObject(std::unique_ptr<TIEImagingObject> Object);

  void Clear() { fObjects.clear(); }
  // Clear, then deep copies of Source's marks; UserChanged and Parent stay.
  void Assign(const TIEImagingAnnot* Source);

  // Appends the marks of the buffer (the list is not cleared first) and
  // clears UserChanged. A null buffer or a length of 0 or less changes nothing.
  void LoadFromStandardBuffer(const void* buffer, int32_t buflen);
  // The buffer of all marks; empty when the list is.
  std::vector<uint8_t> SaveToStandardBuffer() const;

 private:
  bool fUserChanged = false;
  TIOParams* fParent = nullptr;
  std::vector<std::unique_ptr<TIEImagingObject>> fObjects;
};
