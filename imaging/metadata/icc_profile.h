// One ICC colour profile as raw bytes, opened by the colour engine
// (LittleCMS), and the conversion of pixel rows from its colour space to the
// space of another profile. Readers fill profiles from embedded data (JPEG
// APP2, PNG iCCP, TIFF, PSD); rendering and saving convert rows with
// Transform.
//
// Stream form: the profile bytes as they are (an .icc/.icm file) when
// StandardICC is true, else a 32-bit little-endian length and the bytes.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <vector>

// The profiles the library offers without a file of the caller's. They are
// the free profiles Debian installs under /usr/share/color/icc (packages
// icc-profiles-free and libgs-common), read at run time.
enum class TIEICCBuiltIn { sRGB, AdobeRGB1998, CMYK };
// The installed file a built-in profile is read from; empty when none of its
// candidate files exists.
String IEICCBuiltInProfilePath(TIEICCBuiltIn Which);

class TIEICC {
 public:
  // The argument is accepted and ignored: every profile goes through the
  // colour engine.
  explicit TIEICC(bool UseLCMS = true);
  ~TIEICC();
  TIEICC(const TIEICC&) = delete;
  TIEICC& operator=(const TIEICC&) = delete;

  int32_t RawLength() const { return static_cast<int32_t>(fRaw.size()); }
  int32_t RawLen() const { return RawLength(); }
  // The profile bytes; null when empty.
  const uint8_t* Raw() const { return fRaw.empty() ? nullptr : fRaw.data(); }
  // The prepared transform (a LittleCMS handle), null when none.
  void* MSTransform() const { return fMSTransform; }
  // The profile's colours have been applied to the pixels already.
  bool IsApplied() const { return fApplied; }
  bool Applied() const { return fApplied; }
  void SetApplied(bool Value) { fApplied = Value; }
  const AnsiString& Copyright() const { return fCopyright; }
  const AnsiString& Description() const { return fDescription; }
  // The data colour space signature ("RGB ", "CMYK", "GRAY", "Lab ") and the
  // connection space ("XYZ " or "Lab ").
  const AnsiString& InputColorSpace() const { return fInputColorSpace; }
  const AnsiString& OutputColorSpace() const { return fOutputColorSpace; }

  void LoadFromBuffer(const void* buffer, int32_t bufferlen);
  void LoadFromStream(TStream* Stream, bool StandardICC);
  void LoadFromFile(const String& FileName);
  void SaveToStream(TStream* Stream, bool StandardICC) const;
  void SaveToFile(const String& FileName) const;
  void Assign(const TIEICC* source);
  // Frees the transform, closes the profile and forgets its bytes and texts.
  void Clear();
  // True when the colour engine opened the profile.
  bool IsValid() const { return fMSProfile != nullptr; }

  void Assign_sRGBProfile();
  void Assign_AdobeRGB1998();
  void Assign_CMYKProfile();
  // No Lab or XYZ profile is built in: these only clear the profile.
  void Assign_LabProfile(double WhitePoint_x, double WhitePoint_y, double WhitePoint_Y_);
  void Assign_LabProfileFromTemp(int32_t TempK);
  void Assign_LabProfileD50();
  void Assign_XYZProfile();

  // Formats are TIECMSColorSpace ordinals. A prepared transform is reused
  // while the formats, intent and flags stay the same (Destination is not
  // compared); Intent and Flags are only stored.
  bool InitTransform(TIEICC* Destination, int32_t InputFormat, int32_t OutputFormat, int32_t Intent, int32_t Flags);
  // Converts one row of ImageWidth pixels. An output layout that cannot be
  // written (iecmsRGB, iecmsCMYK6, iecmsRGB48_SE, iecmsYCBCR) leaves
  // OutputBuffer untouched; the answer is still InitTransform's.
  bool Transform(TIEICC* Destination, int32_t InputFormat, int32_t OutputFormat, int32_t Intent, int32_t Flags,
                 const void* InputBuffer, void* OutputBuffer, int32_t ImageWidth);
  bool IsTransforming() const { return fMSTransform != nullptr; }
  // Deletes a prepared transform and marks the profile applied.
  void FreeTransform();
  // Whether rows of InputFormat fit this profile's colour space (always when
  // the profile names none).
  bool CheckTransform(int32_t InputFormat) const;

  // Bytes per pixel of a layout; 0 for a value outside 0..9.
  static int32_t LayoutPixelSize(int32_t Format);

  // Whole-bitmap conversions, written against the container's interface:
  // Width(), Height(), RowLen(), PixelFormat(), GetScanline(Row),
  // Allocate(Width, Height, PixelFormat, FillValue, Alpha) and
  // AssignImage(const Bitmap*), with a default constructor.
  template <class Bitmap>
  bool Apply(Bitmap* SourceBitmap, int32_t SourceFormat, Bitmap* DestinationBitmap, int32_t DestinationFormat,
             TIEICC* DestinationProfile, int32_t Intent, int32_t Flags);
  // In place: each row is read and written where it is, so the output layout
  // may not be wider than the input one.
  template <class Bitmap>
  bool Apply2(Bitmap* TargetBitmap, int32_t SourceFormat, int32_t DestinationFormat, TIEICC* DestinationProfile,
              int32_t Intent, int32_t Flags);
  // Converts a whole bitmap to DestPixelFormat and DestProfile (ie8g, ie16g,
  // ie24RGB, ieCMYK, ie48RGB, ieCIELab on either side); false with the
  // bitmap unchanged otherwise or when a row fails.
  template <class Bitmap>
  bool ConvertBitmap(Bitmap* TargetBitmap, TIEPixelFormat DestPixelFormat, TIEICC* DestProfile);

 private:
  void OpenProfile();
  void ParseHeader();
  void AssignBuiltIn(TIEICCBuiltIn Which);
  // The layout ConvertBitmap uses for a pixel format, -1 when none.
  static int32_t LayoutOfPixelFormat(TIEPixelFormat Format);

  std::vector<uint8_t> fRaw;
  void* fMSProfile = nullptr;
  bool fApplied = false;
  int32_t fInputFormat = -1;
  int32_t fOutputFormat = -1;
  TIEICC* fDestination = nullptr;
  int32_t fIntent = 0;
  int32_t fFlags = 0;
  void* fMSTransform = nullptr;
  AnsiString fCopyright;
  AnsiString fDescription;
  AnsiString fInputColorSpace;
  AnsiString fOutputColorSpace;
};

// ---- Whole-bitmap conversions ------------------------------------------------

template <class Bitmap>
bool TIEICC::Apply(Bitmap* SourceBitmap, int32_t SourceFormat, Bitmap* DestinationBitmap, int32_t DestinationFormat,
                   TIEICC* DestinationProfile, int32_t Intent, int32_t Flags) {
  if (SourceBitmap == nullptr || DestinationBitmap == nullptr) return false;
  const int32_t width = SourceBitmap->Width();
  const int32_t height = SourceBitmap->Height();
  if (height <= 0) return false;
  DestinationBitmap->Allocate(width, height, DestinationBitmap->PixelFormat(), -1, 255);
  // A layout wider than the bitmaps' rows would run past them.
  const int64_t inRow = int64_t(width) * LayoutPixelSize(SourceFormat);
  const int64_t outRow = int64_t(width) * LayoutPixelSize(DestinationFormat);
  if (int64_t(SourceBitmap->RowLen()) < inRow || int64_t(DestinationBitmap->RowLen()) < outRow) return false;
  for (int32_t row = 0; row < height; ++row)
    if (!Transform(DestinationProfile, SourceFormat, DestinationFormat, Intent, Flags, SourceBitmap->GetScanline(row),
                   DestinationBitmap->GetScanline(row), width))
      return false;
  return true;
}

template <class Bitmap>
bool TIEICC::Apply2(Bitmap* TargetBitmap, int32_t SourceFormat, int32_t DestinationFormat, TIEICC* DestinationProfile,
                    int32_t Intent, int32_t Flags) {
  if (TargetBitmap == nullptr) return false;
  const int32_t width = TargetBitmap->Width();
  const int32_t height = TargetBitmap->Height();
  if (height <= 0) return false;
  const int64_t inRow = int64_t(width) * LayoutPixelSize(SourceFormat);
  const int64_t outRow = int64_t(width) * LayoutPixelSize(DestinationFormat);
  if (outRow > inRow || int64_t(TargetBitmap->RowLen()) < inRow) return false;
  for (int32_t row = 0; row < height; ++row) {
    void* line = TargetBitmap->GetScanline(row);
    if (!Transform(DestinationProfile, SourceFormat, DestinationFormat, Intent, Flags, line, line, width)) return false;
  }
  return true;
}

template <class Bitmap>
bool TIEICC::ConvertBitmap(Bitmap* TargetBitmap, TIEPixelFormat DestPixelFormat, TIEICC* DestProfile) {
  if (TargetBitmap == nullptr || DestProfile == nullptr) return false;
  const int32_t inLayout = LayoutOfPixelFormat(TargetBitmap->PixelFormat());
  const int32_t outLayout = LayoutOfPixelFormat(DestPixelFormat);
  if (inLayout < 0 || outLayout < 0) return false;
  const int32_t width = TargetBitmap->Width();
  const int32_t height = TargetBitmap->Height();
  if (int64_t(TargetBitmap->RowLen()) < int64_t(width) * LayoutPixelSize(inLayout)) return false;
  Bitmap converted;
  converted.Allocate(width, height, DestPixelFormat, -1, 255);
  for (int32_t row = 0; row < height; ++row) {
    if (!Transform(DestProfile, inLayout, outLayout, 0, 0, TargetBitmap->GetScanline(row), converted.GetScanline(row),
                   width)) {
      FreeTransform();
      return false;
    }
  }
  TargetBitmap->AssignImage(&converted);
  FreeTransform();
  return true;
}
