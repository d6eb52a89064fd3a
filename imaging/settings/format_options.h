// The per-format option groups of the parameter record: for every format the
// record knows, the options its reader fills and its writer takes, named by
// the format's prefix (TIFF_, GIF_, JPEG_, ...). Each group is a plain struct
// whose member initialisers are the group's fixed defaults; ResetOptions also
// applies the defaults that come from IOParamDefaults of the global settings.
// TIOParams derives from every group, so the options read by their own names
// (Params.TIFF_Compression).
//
// Options that write other fields when set (the shared image index and count,
// the orientation pair, the thumbnail switches), options backed by owned
// objects (comment lists, marker list, DICOM tags) and the few that keep their
// value across a reset live in TIOParams itself, with accessors.
//
// Enumerations are stored in one byte (their ordinal) wherever the record is
// streamed; the ordinals below are fixed.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

class TIOParamDefaults;

// ---- Enumerations ------------------------------------------------------------

enum TIOTIFFCompression : uint8_t {
  ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D, ioTIFF_G3FAX1D, ioTIFF_G3FAX2D, ioTIFF_G4FAX, ioTIFF_LZW,
  ioTIFF_OLDJPEG, ioTIFF_JPEG, ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_DEFLATE, ioTIFF_UNKNOWN,
};
enum TIOTIFFPhotometInterpret : uint8_t {
  ioTIFF_WHITEISZERO, ioTIFF_BLACKISZERO, ioTIFF_RGB, ioTIFF_RGBPALETTE, ioTIFF_TRANSPMASK, ioTIFF_CMYK,
  ioTIFF_YCBCR, ioTIFF_CIELAB,
};
enum TIOJPEGColorspace : uint8_t { ioJPEG_RGB, ioJPEG_GRAYLEV, ioJPEG_YCbCr, ioJPEG_CMYK, ioJPEG_YCbCrK };
enum TIOByteOrder : uint8_t { ioBigEndian, ioLittleEndian };
enum TIEGIFAction : uint8_t { ioGIF_None, ioGIF_DontRemove, ioGIF_DrawBackground, ioGIF_RestorePrev };
enum TIOJPEGDctMethod : uint8_t { ioJPEG_ISLOW, ioJPEG_IFAST, ioJPEG_FLOAT };
enum TIOJPEGCromaSubsampling : uint8_t { ioJPEG_MEDIUM, ioJPEG_HIGH, ioJPEG_NONE };
enum TIOJPEGScale : uint8_t { ioJPEG_AUTOCALC, ioJPEG_FULLSIZE, ioJPEG_HALF, ioJPEG_QUARTER, ioJPEG_EIGHTH };
enum TIOJ2000ColorSpace : uint8_t { ioJ2000_GRAYLEV, ioJ2000_RGB, ioJ2000_YCbCr };
enum TIOJ2000ScalableBy : uint8_t { ioJ2000_Rate, ioJ2000_Resolution };
enum TIOPCXCompression : uint8_t { ioPCX_UNCOMPRESSED, ioPCX_RLE };
enum TIOBMPVersion : uint8_t { ioBMP_BM, ioBMP_BM3, ioBMP_BMOS2V1, ioBMP_BMOS2V2, ioBMP_V3, ioBMP_V4, ioBMP_V5 };
enum TIOBMPCompression : uint8_t { ioBMP_UNCOMPRESSED, ioBMP_RLE };
enum TIOICOFormat : uint8_t { ieifICO, ieifPNG };
enum TIOPNGFilter : uint8_t {
  ioPNG_FILTER_NONE, ioPNG_FILTER_SUB, ioPNG_FILTER_PAETH, ioPNG_FILTER_UP, ioPNG_FILTER_AVG, ioPNG_FILTER_ALL,
};
enum TIEDicomRange : uint8_t { iedrAdjust, iedrSetBlackWhite };
enum TIEDicomCompression : uint8_t {
  iedcUncompressed_Implicit, iedcUncompressed, iedcUncompressed_BE, iedcRLE, iedcLSJPEG1, iedcLSJPEG2, iedcJPEG,
  iedcJPEG12Bit, iedcJPEG2000, iedcLosslessJPEG2000, iedcMPEG,
};
enum TIOPSCompression : uint8_t { ioPS_RLE, ioPS_G4FAX, ioPS_G3FAX2D, ioPS_JPEG };
enum TIOPDFPaperSize : uint8_t {
  iepA0, iepA1, iepA2, iepA3, iepA4, iepA5, iepA6, iepB5, iepLetter, iepLegal, iepLedger, iepTabloid, iepAuto,
  iepUnknown,
};
enum TIEPageLayout : uint8_t { ielPortrait, ielLandscape };
enum TIOPDFImageOption : uint8_t { iepioShrinkOnly, iepioCentered };
// Set of TIOPDFImageOption: member n has bit value 1 << n.
struct TIOPDFImageOptions {
  uint8_t Bits = 0;
  constexpr TIOPDFImageOptions() = default;
  constexpr TIOPDFImageOptions(std::initializer_list<TIOPDFImageOption> members) {
    for (auto m : members) Bits |= uint8_t(1u << m);
  }
  constexpr bool Contains(TIOPDFImageOption m) const { return (Bits >> m) & 1u; }
  constexpr bool IsEmpty() const { return Bits == 0; }
  constexpr void Include(TIOPDFImageOption m) { Bits |= uint8_t(1u << m); }
  constexpr void Exclude(TIOPDFImageOption m) { Bits &= uint8_t(~(1u << m)); }
  friend constexpr bool operator==(TIOPDFImageOptions, TIOPDFImageOptions) = default;
};
enum TIOPDFCompression : uint8_t { ioPDF_UNCOMPRESSED, ioPDF_RLE, ioPDF_G4FAX, ioPDF_G3FAX2D, ioPDF_JPEG, ioPDF_LZW };
enum TIERAWHighlight : uint8_t {
  ieRAWHighlightClip, ieRAWHighlightUnclip, ieRAWHighlightBlend, ieRAWHighlightRebuild1, ieRAWHighlightRebuild2,
  ieRAWHighlightRebuild3, ieRAWHighlightRebuild4, ieRAWHighlightRebuild5, ieRAWHighlightRebuild6,
  ieRAWHighlightRebuild7,
};
enum TIERAWInterpolation : uint8_t {
  ieRAWInterpolationLinear, ieRAWInterpolationVNG, ieRAWInterpolationPPG, ieRAWInterpolationAHD,
  ieRAWInterpolationDCB,
};
enum TIERAWOutputColorSpace : uint8_t { iercsRAW, iercsSRGB, iercsADOBE, iercsWIDE, iercsPROPHOTO, iercsXYZ };
enum TIERAWEmbeddedJpegLoading : uint8_t { ierlDefault, ierlScaled, ierlWIC };
enum TIOBMPRAWChannelOrder : uint8_t { coRGB, coBGR };
enum TIOBMPRAWPlanes : uint8_t { plInterleaved, plPlanar };
enum TIOBMPRAWDataFormat : uint8_t { dfBinary, dfTextDecimal, dfTextHex };

// ---- Paper sizes and PDF dates -----------------------------------------------

// Width and height in points (1/72 inch) of a paper of the table (A0 to
// Tabloid portrait as listed, Ledger 1224 x 792, Auto 0 x 0), swapped when
// Landscape; 0 x 0 for iepUnknown.
void IEPaperSizeDims(TIOPDFPaperSize Size, bool Landscape, int32_t& Width, int32_t& Height);
// The first paper of the table with exactly this width and height (Auto for
// 0 x 0); iepUnknown when none matches.
TIOPDFPaperSize IEPaperSizeFromDims(int32_t Width, int32_t Height);
// A PDF date text ("D:YYYYMMDDHHmmSS" and an optional zone, the "D:" optional)
// as a date-time; 0 when empty or any part is not a valid number or date.
TDateTime IEPDFDateToDateTime(const String& Text);

// ---- Groups ------------------------------------------------------------------

struct TIOTIFFOptions {
  TIOTIFFCompression TIFF_Compression = ioTIFF_UNCOMPRESSED;
  int32_t TIFF_SubIndex = -1;  // -1: none
  TIOTIFFPhotometInterpret TIFF_PhotometInterpret = ioTIFF_RGB;
  int32_t TIFF_PlanarConf = 1;
  int32_t TIFF_NewSubfileType = 0;
  int32_t TIFF_XPos = 0, TIFF_YPos = 0;
  int32_t TIFF_GetTile = -1;  // -1: the whole image
  AnsiString TIFF_DocumentName, TIFF_ImageDescription, TIFF_PageName;
  int32_t TIFF_PageNumber = -1, TIFF_PageCount = -1;
  bool TIFF_EnableAdjustOrientation = false;  // global EnableAdjustOrientation
  int32_t TIFF_JPEGQuality = 80;              // global JPEG_Quality
  TIOJPEGColorspace TIFF_JPEGColorSpace = ioJPEG_YCbCr;
  int32_t TIFF_FillOrder = 1;
  int32_t TIFF_ZIPCompression = 1;
  int32_t TIFF_StripCount = 0;
  TIOByteOrder TIFF_ByteOrder = ioLittleEndian;
  std::vector<uint8_t> TIFF_PhotoshopImageResources;
  bool TIFF_BigTIFF = false;
  bool TIFF_Normalize32fImages = true;

  void ResetOptions(const TIOParamDefaults& D);
};

struct TIOGIFOptions {
  AnsiString GIF_Version = "GIF89a";
  int32_t GIF_XPos = 0, GIF_YPos = 0;
  int32_t GIF_DelayTime = 0;  // hundredths of a second
  bool GIF_FlagTranspColor = false;
  TRGB GIF_TranspColor{};
  bool GIF_Interlaced = false;
  int32_t GIF_WinWidth = 0, GIF_WinHeight = 0;
  TRGB GIF_Background{};
  int32_t GIF_Ratio = 0;
  TIEGIFAction GIF_Action = ioGIF_DrawBackground;
  bool GIF_RAWLoad = false;

  void ResetOptions(const TIOParamDefaults&) { *this = TIOGIFOptions(); }
};

struct TIOJPEGOptions {
  TIOJPEGColorspace JPEG_ColorSpace = ioJPEG_YCbCr;
  int32_t JPEG_Quality = 80;                         // global JPEG_Quality
  TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;    // global JPEG_DCTMethod
  TIOJPEGCromaSubsampling JPEG_CromaSubsampling = ioJPEG_HIGH;
  bool JPEG_OptimalHuffman = false;
  int32_t JPEG_Smooth = 0;
  bool JPEG_Progressive = false;
  TIOJPEGScale JPEG_Scale = ioJPEG_FULLSIZE;         // global JPEG_Scale
  int32_t JPEG_Scale_Used = 1;                       // reduction the last load used: 1, 2, 4 or 8
  bool JPEG_EnableAdjustOrientation = false;         // global EnableAdjustOrientation

  void ResetOptions(const TIOParamDefaults& D);
};

struct TIOJ2000Options {
  TIOJ2000ColorSpace J2000_ColorSpace = ioJ2000_RGB;
  double J2000_Rate = 0.95;
  TIOJ2000ScalableBy J2000_ScalableBy = ioJ2000_Rate;
  int32_t J2000_SubSamplingH = 1, J2000_SubSamplingV = 1;
  int32_t J2000_Reduce = 0;  // -1: automatic
  double J2000_Quality = 100;

  void ResetOptions(const TIOParamDefaults&) { *this = TIOJ2000Options(); }
};

struct TIOPCXOptions {
  int32_t PCX_Version = 5;
  TIOPCXCompression PCX_Compression = ioPCX_RLE;

  void ResetOptions(const TIOParamDefaults&) { *this = TIOPCXOptions(); }
};

struct TIOBMPOptions {
  TIOBMPVersion BMP_Version = ioBMP_BM3;
  TIOBMPCompression BMP_Compression = ioBMP_UNCOMPRESSED;
  bool BMP_HandleTransparency = false;

  void ResetOptions(const TIOParamDefaults&) { *this = TIOBMPOptions(); }
};

// Icon images to write: each leading entry whose width is at least 1.
constexpr int kIEMaxIcoImages = 32;
struct TIOICOSize {
  int32_t Width = 0, Height = 0;
  friend constexpr bool operator==(const TIOICOSize&, const TIOICOSize&) = default;
};
using TIOICOSizes = TIOICOSize[kIEMaxIcoImages];
using TIOICOBitCount = int32_t[kIEMaxIcoImages];

struct TIOICOOptions {
  TRGB ICO_Background{255, 255, 255};
  TIOICOFormat ICO_Format = ieifICO;
  TIOICOSizes ICO_Sizes{};
  TIOICOBitCount ICO_BitCount{8};

  void ResetOptions(const TIOParamDefaults&) { *this = TIOICOOptions(); }
};

struct TIOCUROptions {
  TRGB CUR_Background{255, 255, 255};
  int32_t CUR_XHotSpot = 0, CUR_YHotSpot = 0;

  void ResetOptions(const TIOParamDefaults&) { *this = TIOCUROptions(); }
};

struct TIOPNGOptions {
  bool PNG_Interlaced = false;
  TRGB PNG_Background{};
  TIOPNGFilter PNG_Filter = ioPNG_FILTER_NONE;
  int32_t PNG_Compression = 5;  // deflate level

  void ResetOptions(const TIOParamDefaults&) { *this = TIOPNGOptions(); }
};

struct TIODICOMOptions {
  double DICOM_WindowCenterOffset = 0;
  TIEDicomRange DICOM_Range = iedrAdjust;  // global DICOM_Range
  double DICOM_RescaleIntercept = 0;
  double DICOM_RescaleSlope = 1;
  bool DICOM_ContainsImage = true;
  int32_t DICOM_JPEGQuality = 80;          // global JPEG_Quality
  double DICOM_J2000Rate = 0.07;
  double DICOM_WindowCenter = 0, DICOM_WindowWidth = 0;
  bool DICOM_RangeAdjusted = false;

  void ResetOptions(const TIOParamDefaults& D);
};

struct TIOPSDOptions {
  bool PSD_LoadLayers = false;  // global PSD_LoadLayers
  bool PSD_ReplaceLayers = true;
  bool PSD_HasPremultipliedAlpha = false;
  bool PSD_HasMergedImage = true;
  bool PSD_LargeDocumentFormat = false;
  AnsiString PSD_SelectLayer;

  void ResetOptions(const TIOParamDefaults& D);
};

struct TIOTGAOptions {
  int32_t TGA_XPos = 0, TGA_YPos = 0;
  bool TGA_Compressed = true;
  AnsiString TGA_Descriptor, TGA_Author, TGA_ImageName;
  TDateTime TGA_Date = 0;  // a reset takes the current date (time of day 0)
  TRGB TGA_Background{};
  double TGA_AspectRatio = 1;
  double TGA_Gamma = 2.2;
  bool TGA_GrayLevel = false;

  void ResetOptions(const TIOParamDefaults& D);
};

struct TIOAVIOptions {
  double AVI_FrameDelayTime = 0;  // milliseconds

  void ResetOptions(const TIOParamDefaults&) { *this = TIOAVIOptions(); }
};

struct TIOPSOptions {
  int32_t PS_PaperWidth = 595, PS_PaperHeight = 842;  // points
  TIOPSCompression PS_Compression = ioPS_G4FAX;
  AnsiString PS_Title = "No Title";

  // The paper whose table size equals the width and height exactly, in that
  // orientation; iepUnknown when none does (and for 0 x 0, which is Auto).
  TIOPDFPaperSize PS_PaperSize() const;
  // Stores the table size (portrait as listed); iepAuto and iepUnknown are ignored.
  void SetPS_PaperSize(TIOPDFPaperSize Value);

  void ResetOptions(const TIOParamDefaults&) { *this = TIOPSOptions(); }
};

struct TIOPDFOptions {
  int32_t PDF_PaperWidth = 595, PDF_PaperHeight = 842;  // points; below 1: the image's size
  int32_t PDF_PageMargin = 0;
  TIOPDFImageOptions PDF_ImageOptions;
  TIOPDFCompression PDF_Compression = ioPDF_G4FAX;
  String PDF_Title, PDF_Author, PDF_Subject, PDF_Keywords, PDF_Creator, PDF_Producer;
  String PDF_CreateDate, PDF_ModifyDate;  // PDF date texts
  String PDF_FileVersion;

  // Landscape when the height is below the width, except the 1224 x 792
  // sheet (Ledger/Tabloid), which reads portrait either way round.
  TIEPageLayout PDF_PaperLayout() const;
  // Swaps width and height to match Value; nothing for the 1224 x 792 sheet.
  void SetPDF_PaperLayout(TIEPageLayout Value);
  // The paper of the current size, looked up turned upright when landscape.
  TIOPDFPaperSize PDF_PaperSize() const;
  // Stores the table size, turned to landscape when the layout is landscape
  // (not for Ledger and Tabloid); iepUnknown is ignored, iepAuto stores 0 x 0.
  void SetPDF_PaperSize(TIOPDFPaperSize Value);
  TDateTime PDF_CreateDate2() const { return IEPDFDateToDateTime(PDF_CreateDate); }
  TDateTime PDF_ModifyDate2() const { return IEPDFDateToDateTime(PDF_ModifyDate); }

  void ResetOptions(const TIOParamDefaults&) { *this = TIOPDFOptions(); }
};

struct TIORAWOptions {
  bool RAW_HalfSize = false;  // global
  double RAW_Gamma = 2.222;
  double RAW_GammaToeSlope = 4.5;
  double RAW_Bright = 1;
  bool RAW_AutoBright = true;
  TIERAWHighlight RAW_Highlight = ieRAWHighlightClip;
  double RAW_RedScale = 1, RAW_BlueScale = 1;
  bool RAW_QuickInterpolate = true;                                  // global
  TIERAWInterpolation RAW_Interpolation = ieRAWInterpolationLinear;  // global
  bool RAW_UseAutoWB = false, RAW_UseCameraWB = false;               // global
  bool RAW_FourColorRGB = false;
  TIERAWOutputColorSpace RAW_OutputColorSpace = iercsSRGB;
  bool RAW_GetEmbeddedJpeg = false;                                  // global
  TIERAWEmbeddedJpegLoading RAW_EmbeddedJpegLoading = ierlDefault;   // global
  int32_t RAW_EmbeddedJpegMinWidth = 800, RAW_EmbeddedJpegMinHeight = 800;  // global
  AnsiString RAW_Camera;
  bool RAW_GetExifThumbnail = false;
  bool RAW_AutoAdjustColors = false;  // global
  AnsiString RAW_ExtraParams;
  bool RAW_FallbackToEmbeddedJpeg = true;

  // White-balance multipliers 0..3; outside that range reading gives 0 and
  // writing is ignored.
  double RAW_UserWhiteBalance(int32_t Index) const {
    return Index >= 0 && Index < 4 ? fRAW_UserWhiteBalance[Index] : 0.0;
  }
  void SetRAW_UserWhiteBalance(int32_t Index, double Value) {
    if (Index >= 0 && Index < 4) fRAW_UserWhiteBalance[Index] = Value;
  }

  void ResetOptions(const TIOParamDefaults& D);

 private:
  double fRAW_UserWhiteBalance[4] = {0, 0, 0, 0};
};

struct TIOBMPRAWOptions {
  TIOBMPRAWChannelOrder BMPRAW_ChannelOrder = coRGB;
  TIOBMPRAWPlanes BMPRAW_Planes = plInterleaved;
  int32_t BMPRAW_RowAlign = 8;    // bits
  int32_t BMPRAW_HeaderSize = 0;  // bytes
  TIOBMPRAWDataFormat BMPRAW_DataFormat = dfBinary;

  void ResetOptions(const TIOParamDefaults&) { *this = TIOBMPRAWOptions(); }
};

struct TIOIENOptions {
  int32_t IEN_Compression = -1;
  String IEN_Description;
  int32_t IEN_SaveAsVersion = -1;
  bool IEN_GetThumbnail = false;
  bool IEN_StoreBackground = true;

  // Set by the layers-file loaders through SetIENInfo.
  int32_t IEN_LayerCount() const { return fIEN_LayerCount; }
  int32_t IEN_Version() const { return fIEN_Version; }
  void SetIENInfo(int32_t Version, int32_t LayerCount) {
    fIEN_Version = Version;
    fIEN_LayerCount = LayerCount;
  }

  void ResetOptions(const TIOParamDefaults&) { *this = TIOIENOptions(); }

 private:
  int32_t fIEN_LayerCount = 0;
  int32_t fIEN_Version = 0;
};

struct TIOSVGOptions {
  TIOFileType SVG_ImageCompression = 8;  // PNG; 0 or less: automatic
  String SVG_Title;
  int32_t SVG_TagCount = 0;

  void ResetOptions(const TIOParamDefaults&) { *this = TIOSVGOptions(); }
};

struct TIEWicCodecInfo {
  String Name, Author, Version;
  friend bool operator==(const TIEWicCodecInfo&, const TIEWicCodecInfo&) = default;
};

struct TIOWICOptions {
  TIEWicCodecInfo WIC_CodecInfo;

  void ResetOptions(const TIOParamDefaults&) { *this = TIOWICOptions(); }
};
