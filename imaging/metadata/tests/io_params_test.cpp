#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/tags_handler.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/settings/io_param_defaults.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/tiff_annotations.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

bool HasTag(const TIOParams& P, int32_t Tag) {
  return std::count(P.EXIF_Tags.begin(), P.EXIF_Tags.end(), Tag) == 1;
}

void AddMarker(TIEMarkerList& L, uint8_t Code, const std::string& Data) {
  L.AddMarker(Code, Data.data(), static_cast<uint16_t>(Data.size()));
}

std::string MarkerText(const TIEMarkerList& L, int32_t i) {
  const uint8_t* d = L.MarkerData(i);
  return d ? std::string(reinterpret_cast<const char*>(d), size_t(L.MarkerLength(i))) : std::string();
}

// ---- Defaults ------------------------------------------------------------------

struct NumericDefault {
  const char* Name;
  double (*Read)(TIOParams& P);
  double Expected;
};

const NumericDefault kNumericDefaults[] = {
    {"FileType", [](TIOParams& p) -> double { return p.FileType; }, 0},
    {"BitsPerSample", [](TIOParams& p) -> double { return p.BitsPerSample; }, 8},
    {"SamplesPerPixel", [](TIOParams& p) -> double { return p.SamplesPerPixel; }, 3},
    {"LoadToWidth", [](TIOParams& p) -> double { return p.LoadToWidth; }, 0},
    {"AutoScaleImport", [](TIOParams& p) -> double { return p.AutoScaleImport; }, 0},
    {"ColorMapCount", [](TIOParams& p) -> double { return p.ColorMapCount(); }, 0},
    {"GetMetaData", [](TIOParams& p) -> double { return p.GetMetaData; }, 1},
    {"NativePixelFormat", [](TIOParams& p) -> double { return p.NativePixelFormat; }, 0},
    {"ImageIndex", [](TIOParams& p) -> double { return p.ImageIndex(); }, 0},
    {"ImageCount", [](TIOParams& p) -> double { return p.ImageCount(); }, 0},
    {"ImageDelayTime", [](TIOParams& p) -> double { return p.ImageDelayTime(); }, 0},
    {"GetThumbnail", [](TIOParams& p) -> double { return p.GetThumbnail(); }, 0},
    {"EnableAdjustOrientation", [](TIOParams& p) -> double { return p.EnableAdjustOrientation(); }, 0},
    {"ImageQuality", [](TIOParams& p) -> double { return p.ImageQuality(); }, 0.8},
    {"Lossless", [](TIOParams& p) -> double { return p.Lossless; }, 0},
    {"TIFF_Compression", [](TIOParams& p) -> double { return p.TIFF_Compression; }, ioTIFF_UNCOMPRESSED},
    {"TIFF_SubIndex", [](TIOParams& p) -> double { return p.TIFF_SubIndex; }, -1},
    {"TIFF_PhotometInterpret", [](TIOParams& p) -> double { return p.TIFF_PhotometInterpret; }, ioTIFF_RGB},
    {"TIFF_PlanarConf", [](TIOParams& p) -> double { return p.TIFF_PlanarConf; }, 1},
    {"TIFF_GetTile", [](TIOParams& p) -> double { return p.TIFF_GetTile; }, -1},
    {"TIFF_PageNumber", [](TIOParams& p) -> double { return p.TIFF_PageNumber; }, -1},
    {"TIFF_Orientation", [](TIOParams& p) -> double { return p.TIFF_Orientation(); }, 1},
    {"EXIF_Orientation", [](TIOParams& p) -> double { return p.EXIF_Orientation(); }, 0},
    {"TIFF_JPEGQuality", [](TIOParams& p) -> double { return p.TIFF_JPEGQuality; }, 80},
    {"TIFF_JPEGColorSpace", [](TIOParams& p) -> double { return p.TIFF_JPEGColorSpace; }, ioJPEG_YCbCr},
    {"TIFF_ZIPCompression", [](TIOParams& p) -> double { return p.TIFF_ZIPCompression; }, 1},
    {"TIFF_ByteOrder", [](TIOParams& p) -> double { return p.TIFF_ByteOrder; }, ioLittleEndian},
    {"TIFF_Normalize32fImages", [](TIOParams& p) -> double { return p.TIFF_Normalize32fImages; }, 1},
    {"GIF_Action", [](TIOParams& p) -> double { return p.GIF_Action; }, ioGIF_DrawBackground},
    {"JPEG_ColorSpace", [](TIOParams& p) -> double { return p.JPEG_ColorSpace; }, ioJPEG_YCbCr},
    {"JPEG_Quality", [](TIOParams& p) -> double { return p.JPEG_Quality; }, 80},
    {"JPEG_CromaSubsampling", [](TIOParams& p) -> double { return p.JPEG_CromaSubsampling; }, ioJPEG_HIGH},
    {"JPEG_Scale", [](TIOParams& p) -> double { return p.JPEG_Scale; }, ioJPEG_FULLSIZE},
    {"JPEG_Scale_Used", [](TIOParams& p) -> double { return p.JPEG_Scale_Used; }, 1},
    {"J2000_ColorSpace", [](TIOParams& p) -> double { return p.J2000_ColorSpace; }, ioJ2000_RGB},
    {"J2000_Rate", [](TIOParams& p) -> double { return p.J2000_Rate; }, 0.95},
    {"J2000_Quality", [](TIOParams& p) -> double { return p.J2000_Quality; }, 100},
    {"PCX_Version", [](TIOParams& p) -> double { return p.PCX_Version; }, 5},
    {"PCX_Compression", [](TIOParams& p) -> double { return p.PCX_Compression; }, ioPCX_RLE},
    {"BMP_Version", [](TIOParams& p) -> double { return p.BMP_Version; }, ioBMP_BM3},
    {"ICO_BitCount[0]", [](TIOParams& p) -> double { return p.ICO_BitCount[0]; }, 8},
    {"ICO_BitCount[1]", [](TIOParams& p) -> double { return p.ICO_BitCount[1]; }, 0},
    {"ICO_Background.r", [](TIOParams& p) -> double { return p.ICO_Background.r; }, 255},
    {"PNG_Compression", [](TIOParams& p) -> double { return p.PNG_Compression; }, 5},
    {"DICOM_RescaleSlope", [](TIOParams& p) -> double { return p.DICOM_RescaleSlope; }, 1},
    {"DICOM_Compression", [](TIOParams& p) -> double { return p.DICOM_Compression(); }, iedcUncompressed},
    {"DICOM_ContainsImage", [](TIOParams& p) -> double { return p.DICOM_ContainsImage; }, 1},
    {"DICOM_JPEGQuality", [](TIOParams& p) -> double { return p.DICOM_JPEGQuality; }, 80},
    {"DICOM_J2000Rate", [](TIOParams& p) -> double { return p.DICOM_J2000Rate; }, 0.07},
    {"PSD_ReplaceLayers", [](TIOParams& p) -> double { return p.PSD_ReplaceLayers; }, 1},
    {"PSD_HasMergedImage", [](TIOParams& p) -> double { return p.PSD_HasMergedImage; }, 1},
    {"TGA_Compressed", [](TIOParams& p) -> double { return p.TGA_Compressed; }, 1},
    {"TGA_Gamma", [](TIOParams& p) -> double { return p.TGA_Gamma; }, 2.2},
    {"PS_PaperWidth", [](TIOParams& p) -> double { return p.PS_PaperWidth; }, 595},
    {"PS_PaperSize", [](TIOParams& p) -> double { return p.PS_PaperSize(); }, iepA4},
    {"PS_Compression", [](TIOParams& p) -> double { return p.PS_Compression; }, ioPS_G4FAX},
    {"PDF_PaperSize", [](TIOParams& p) -> double { return p.PDF_PaperSize(); }, iepA4},
    {"PDF_PaperLayout", [](TIOParams& p) -> double { return p.PDF_PaperLayout(); }, ielPortrait},
    {"PDF_Compression", [](TIOParams& p) -> double { return p.PDF_Compression; }, ioPDF_G4FAX},
    {"RAW_Gamma", [](TIOParams& p) -> double { return p.RAW_Gamma; }, 2.222},
    {"RAW_GammaToeSlope", [](TIOParams& p) -> double { return p.RAW_GammaToeSlope; }, 4.5},
    {"RAW_AutoBright", [](TIOParams& p) -> double { return p.RAW_AutoBright; }, 1},
    {"RAW_QuickInterpolate", [](TIOParams& p) -> double { return p.RAW_QuickInterpolate; }, 1},
    {"RAW_OutputColorSpace", [](TIOParams& p) -> double { return p.RAW_OutputColorSpace; }, iercsSRGB},
    {"RAW_EmbeddedJpegMinWidth", [](TIOParams& p) -> double { return p.RAW_EmbeddedJpegMinWidth; }, 800},
    {"RAW_FallbackToEmbeddedJpeg", [](TIOParams& p) -> double { return p.RAW_FallbackToEmbeddedJpeg; }, 1},
    {"BMPRAW_RowAlign", [](TIOParams& p) -> double { return p.BMPRAW_RowAlign; }, 8},
    {"IEN_Compression", [](TIOParams& p) -> double { return p.IEN_Compression; }, -1},
    {"IEN_SaveAsVersion", [](TIOParams& p) -> double { return p.IEN_SaveAsVersion; }, -1},
    {"IEN_StoreBackground", [](TIOParams& p) -> double { return p.IEN_StoreBackground; }, 1},
    {"SVG_ImageCompression", [](TIOParams& p) -> double { return p.SVG_ImageCompression; }, 8},
};

TEST(IOParamsDefaults, FreshRecordHoldsItsDefaults) {
  TIOParams p;
  for (const NumericDefault& d : kNumericDefaults) EXPECT_DOUBLE_EQ(d.Read(p), d.Expected) << d.Name;
  EXPECT_EQ(p.GIF_Version, "GIF89a");
  EXPECT_EQ(p.PS_Title, "No Title");
  // Today, with no time of day.
  EXPECT_EQ(p.TGA_Date, std::trunc(p.TGA_Date));
  EXPECT_LE(std::fabs(p.TGA_Date - Date()), 1.0);
  EXPECT_EQ(p.DICOM_TagsOrNull(), nullptr);
  EXPECT_EQ(p.EXIF_Bitmap(), nullptr);
  EXPECT_FALSE(p.InputICCProfile_Assigned());
}

TEST(IOParamsDefaults, SetDefaultParamsRestoresEveryGroup) {
  TIOParams p;
  // One value off its default in every kind of place the reset covers.
  p.Filename = QStringLiteral("x.tif");
  p.FileType = 1;
  p.BitsPerSample = 16;
  p.InitColorMap(2, nullptr);
  p.SetImageIndex(4);
  p.SetGetThumbnail(true);
  p.TIFF_Compression = ioTIFF_LZW;
  p.SetTIFF_Orientation(6);
  p.GIF_Version = "GIF87a";
  p.GIF_Comments()->Add(QStringLiteral("c"));
  p.JPEG_Quality = 10;
  AddMarker(*p.JPEG_MarkerList(), 0xE0, "JFIF");
  p.ICO_BitCount[0] = 32;
  p.PNG_TextKeys()->Add(QStringLiteral("k"));
  p.DICOM_Tags();
  p.IPTC_Info()->AddStringItem(2, 120, "caption");
  p.SetEXIF_FNumber(4);
  p.PS_Title = "T";
  p.PDF_Title = QStringLiteral("T");
  p.InputICCProfile();
  p.RAW_Camera = "cam";
  p.SVG_TagCount = 3;
  p.SetXMP_Info("<x/>");
  p.WIC_CodecInfo.Name = QStringLiteral("wic");
  p.JPEG_WarningTot = 7;
  p.MEDIAFILE_FrameDelayTime = 40;

  p.SetDefaultParams();
  TIOParams fresh;
  for (const NumericDefault& d : kNumericDefaults) EXPECT_DOUBLE_EQ(d.Read(p), d.Read(fresh)) << d.Name;
  EXPECT_TRUE(p.Filename.isEmpty());
  EXPECT_EQ(p.GIF_Version, "GIF89a");
  EXPECT_EQ(p.GIF_Comments()->Count(), 0);
  EXPECT_EQ(p.JPEG_MarkerList()->Count(), 0);
  EXPECT_EQ(p.PNG_TextKeys()->Count(), 0);
  EXPECT_EQ(p.DICOM_TagsOrNull(), nullptr);
  EXPECT_EQ(p.IPTC_Info()->Count(), 0);
  EXPECT_TRUE(p.EXIF_Tags.empty());
  EXPECT_EQ(p.PS_Title, "No Title");
  EXPECT_TRUE(p.PDF_Title.isEmpty());
  EXPECT_FALSE(p.InputICCProfile_Assigned());
  EXPECT_TRUE(p.RAW_Camera.empty());
  EXPECT_TRUE(p.XMP_Info().empty());
  EXPECT_TRUE(p.WIC_CodecInfo.Name.isEmpty());
  // These survive a reset.
  EXPECT_EQ(p.JPEG_WarningTot, 7);
  EXPECT_EQ(p.MEDIAFILE_FrameDelayTime, 40);
}

// Changes the global defaults for one test and puts them back.
class IOParamsGlobalDefaults : public ::testing::Test {
 protected:
  void SetUp() override { fSaved.Assign(IEGlobalIOParamDefaults()); }
  void TearDown() override { IEGlobalIOParamDefaults().Assign(fSaved); }
  TIOParamDefaults fSaved;
};

TEST_F(IOParamsGlobalDefaults, NewRecordTakesTheDefaultsOfItsTime) {
  TIOParams before;
  TIOParamDefaults& d = IEGlobalIOParamDefaults();
  d.JPEG_Quality = 90;
  d.EnableAdjustOrientation = true;
  d.JPEG_DCTMethod = ioJPEG_FLOAT;
  d.JPEG_Scale = ioJPEG_HALF;
  d.DICOM_Range = iedrSetBlackWhite;
  d.PSD_LoadLayers = true;
  d.RAW_HalfSize = true;
  d.RAW_EmbeddedJpegLoading = ierlWIC;

  TIOParams after;
  EXPECT_EQ(after.JPEG_Quality, 90);
  EXPECT_EQ(after.TIFF_JPEGQuality, 90);
  EXPECT_EQ(after.DICOM_JPEGQuality, 90);
  EXPECT_DOUBLE_EQ(after.ImageQuality(), 0.9);
  EXPECT_TRUE(after.EnableAdjustOrientation());
  EXPECT_TRUE(after.TIFF_EnableAdjustOrientation);
  EXPECT_TRUE(after.JPEG_EnableAdjustOrientation);
  EXPECT_EQ(after.JPEG_DCTMethod, ioJPEG_FLOAT);
  EXPECT_EQ(after.JPEG_Scale, ioJPEG_HALF);
  EXPECT_EQ(after.DICOM_Range, iedrSetBlackWhite);
  EXPECT_TRUE(after.PSD_LoadLayers);
  EXPECT_TRUE(after.RAW_HalfSize);
  EXPECT_EQ(after.RAW_EmbeddedJpegLoading, ierlWIC);

  EXPECT_EQ(before.JPEG_Quality, 80);
  EXPECT_DOUBLE_EQ(before.ImageQuality(), 0.8);
  EXPECT_FALSE(before.EnableAdjustOrientation());
}

TEST(IOParamsDefaults, DefaultsRecordHoldsItsConstructionValues) {
  TIOParamDefaults d;
  EXPECT_FALSE(d.EnableAdjustOrientation);
  EXPECT_FALSE(d.RAW_AutoAdjustColors);
  EXPECT_FALSE(d.RAW_HalfSize);
  EXPECT_FALSE(d.RAW_GetEmbeddedJpeg);
  EXPECT_EQ(d.RAW_EmbeddedJpegMinWidth, 800);
  EXPECT_EQ(d.RAW_EmbeddedJpegMinHeight, 800);
  EXPECT_EQ(d.RAW_EmbeddedJpegLoading, ierlDefault);
  EXPECT_EQ(d.RAW_Interpolation, ieRAWInterpolationLinear);
  EXPECT_TRUE(d.RAW_QuickInterpolate);
  EXPECT_FALSE(d.RAW_UseAutoWB);
  EXPECT_FALSE(d.RAW_UseCameraWB);
  EXPECT_EQ(d.JPEG_DCTMethod, ioJPEG_ISLOW);
  EXPECT_EQ(d.JPEG_Quality, 80);
  EXPECT_EQ(d.JPEG_Scale, ioJPEG_FULLSIZE);
  EXPECT_FALSE(d.PSD_LoadLayers);
  EXPECT_EQ(d.DICOM_Range, iedrAdjust);
}

// ---- Owners --------------------------------------------------------------------

TEST(IOParamsOwner, ForeignOwnerCountsAsNone) {
  TObject other;
  TIOParams p(&other);
  EXPECT_EQ(p.VazuzAdIO(), nullptr);
  EXPECT_EQ(p.IEBitmap(), nullptr);
  EXPECT_EQ(p.DpiX(), IEGetGlobalSettings()->DefaultDpiX());
  EXPECT_EQ(p.DpiY(), IEGetGlobalSettings()->DefaultDpiY());
  EXPECT_EQ(p.EXIF_XResolution(), p.DpiX());
  // Without an owner a reset leaves the size alone.
  p.SetWidth(640);
  p.SetHeight(480);
  p.SetDpiX(72);
  p.SetDefaultParams();
  EXPECT_EQ(p.Width(), 640);
  EXPECT_EQ(p.Height(), 480);
  EXPECT_EQ(p.LoadToWidth, 0);
  EXPECT_EQ(p.DpiX(), IEGetGlobalSettings()->DefaultDpiX());
}

TEST(IOParamsOwner, BitmapOwnerGivesItsSizeAndNoResolution) {
  TIEBitmap bitmap(33, 17, ie24RGB);
  TIOParams p(&bitmap);
  EXPECT_EQ(p.IEBitmap(), &bitmap);
  EXPECT_EQ(p.VazuzAdIO(), nullptr);
  EXPECT_EQ(p.Width(), 33);
  EXPECT_EQ(p.Height(), 17);
  EXPECT_EQ(p.DpiX(), 0);
  EXPECT_EQ(p.DpiY(), 0);
  EXPECT_EQ(p.EXIF_XResolution(), 0);
}

// An I/O component as owner: the record reads the component's bitmap, and
// with no PDF viewer or vector view in this system the page and resolution
// are the record's own.
TEST(IOParamsIOOwner, ComponentOwnerGivesItsBitmapSizeAndDefaultResolution) {
  TIEBitmap bitmap(12, 34, ie8g);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  TIOParams p(io.get());
  EXPECT_EQ(p.VazuzAdIO(), io.get());
  EXPECT_EQ(p.IEBitmap(), &bitmap);
  EXPECT_EQ(p.Width(), 12);
  EXPECT_EQ(p.Height(), 34);
  EXPECT_EQ(p.DpiX(), IEGetGlobalSettings()->DefaultDpiX());
  EXPECT_EQ(p.EXIF_XResolution(), p.DpiX());
  EXPECT_EQ(p.EXIF_YResolution(), p.DpiY());
}

TEST(IOParamsIOOwner, PageAndResolutionStayTheRecordsOwn) {
  TIEBitmap bitmap(4, 4, ie24RGB);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  TIOParams p(io.get());
  p.SetImageIndex(5);
  EXPECT_EQ(p.ImageIndex(), 5);
  EXPECT_EQ(p.TIFF_ImageIndex(), 5);
  EXPECT_NO_THROW(p.SetDpiX(200));
  EXPECT_EQ(p.DpiX(), 200);
  EXPECT_EQ(p.EXIF_XResolution(), 200);
}

// ---- DPI -----------------------------------------------------------------------

TEST(IOParamsDpi, RulesOfUpdateDpi) {
  const int32_t defaultX = IEGetGlobalSettings()->DefaultDpiX();
  TIOParams p;
  p.SetDpiX(1);
  EXPECT_EQ(p.DpiX(), defaultX);
  p.SetDpiX(72);
  EXPECT_EQ(p.DpiX(), 72);
  EXPECT_EQ(p.EXIF_XResolution(), 72);
  EXPECT_EQ(p.DpiY(), IEGetGlobalSettings()->DefaultDpiY());
  p.SetDpi(96);
  EXPECT_EQ(p.DpiX(), 96);
  EXPECT_EQ(p.DpiY(), 96);
  EXPECT_EQ(p.Dpi(), 96);
  // Halves round to the even neighbour.
  p.UpdateDpi(72.5, 73.5);
  EXPECT_EQ(p.DpiX(), 72);
  EXPECT_EQ(p.DpiY(), 74);
  // Out of range values are kept inside 32 bits.
  p.UpdateDpi(1e300, -1);
  EXPECT_EQ(p.DpiX(), std::numeric_limits<int32_t>::max());
}

TEST(IOParamsDpi, ExifResolutionSetsTruncatedDpiAndKeepsItsValue) {
  TIOParams p;
  p.SetEXIF_XResolution(299.7);
  EXPECT_EQ(p.DpiX(), 299);
  EXPECT_DOUBLE_EQ(p.EXIF_XResolution(), 299.7);
  p.SetEXIF_YResolution(150.2);
  EXPECT_EQ(p.DpiY(), 150);
  EXPECT_DOUBLE_EQ(p.EXIF_YResolution(), 150.2);
}

TEST(IOParamsDpi, CheckValidityFillsOnlyWhatIsMissing) {
  TIEBitmap bitmap(1, 1, ie24RGB);
  TIOParams p(&bitmap);  // DPI 0, EXIF resolution 0
  p.SetEXIF_YResolution(0);
  p.UpdateDpi(dpiCheckValidity);
  EXPECT_EQ(p.DpiX(), IEGetGlobalSettings()->DefaultDpiX());
  EXPECT_EQ(p.EXIF_XResolution(), p.DpiX());
  p.SetEXIF_XResolution(72.25);
  p.UpdateDpi(dpiCheckValidity);
  EXPECT_DOUBLE_EQ(p.EXIF_XResolution(), 72.25);
}

// ---- Fan-out -------------------------------------------------------------------

TEST(IOParamsFanOut, SharedIndexAndCount) {
  TIOParams p;
  p.SetImageIndex(3);
  EXPECT_EQ(p.TIFF_ImageIndex(), 3);
  EXPECT_EQ(p.GIF_ImageIndex(), 3);
  EXPECT_EQ(p.ICO_ImageIndex(), 3);
  EXPECT_EQ(p.CUR_ImageIndex(), 3);
  p.SetTIFF_ImageIndex(5);
  EXPECT_EQ(p.ImageIndex(), 5);
  EXPECT_EQ(p.CUR_ImageIndex(), 5);
  p.SetMEDIAFILE_FrameCount(8);
  EXPECT_EQ(p.ImageCount(), 8);
  EXPECT_EQ(p.TIFF_ImageCount(), 8);
  EXPECT_EQ(p.GIF_ImageCount(), 8);
  EXPECT_EQ(p.AVI_FrameCount(), 8);
}

TEST(IOParamsFanOut, ThumbnailSwitches) {
  TIOParams p;
  p.SetJPEG_GetExifThumbnail(true);
  EXPECT_TRUE(p.GetThumbnail());
  EXPECT_FALSE(p.RAW_GetExifThumbnail);
  EXPECT_FALSE(p.IEN_GetThumbnail);
  p.SetGetThumbnail(false);
  EXPECT_FALSE(p.JPEG_GetExifThumbnail());
  p.SetGetThumbnail(true);
  EXPECT_TRUE(p.JPEG_GetExifThumbnail());
  EXPECT_TRUE(p.RAW_GetExifThumbnail);
  EXPECT_TRUE(p.IEN_GetThumbnail);
}

TEST(IOParamsFanOut, OrientationSizeAndAdjustment) {
  TIOParams p;
  p.SetTIFF_Orientation(6);
  EXPECT_EQ(p.EXIF_Orientation(), 6);
  p.SetEXIF_Orientation(3);
  EXPECT_EQ(p.TIFF_Orientation(), 3);
  p.SetWidth(100);
  p.SetHeight(50);
  EXPECT_EQ(p.LoadToWidth, 100);
  EXPECT_EQ(p.LoadToHeight, 50);
  p.SetEnableAdjustOrientation(true);
  EXPECT_TRUE(p.TIFF_EnableAdjustOrientation);
  EXPECT_TRUE(p.JPEG_EnableAdjustOrientation);
}

TEST(IOParamsFanOut, ImageQualityRoundsHalvesToEven) {
  const struct {
    double Quality;
    int32_t Expected;
  } cases[] = {{0.125, 12}, {0.375, 38}, {0.8, 80}, {1.0, 100}};
  for (const auto& c : cases) {
    TIOParams p;
    p.SetImageQuality(c.Quality);
    EXPECT_EQ(p.JPEG_Quality, c.Expected) << c.Quality;
    EXPECT_EQ(p.TIFF_JPEGQuality, c.Expected) << c.Quality;
    EXPECT_EQ(p.DICOM_JPEGQuality, c.Expected) << c.Quality;
    EXPECT_DOUBLE_EQ(p.HDP_ImageQuality(), c.Quality);
  }
  TIOParams p;
  p.SetHDP_ImageQuality(0.5);
  EXPECT_DOUBLE_EQ(p.ImageQuality(), 0.5);
  EXPECT_EQ(p.JPEG_Quality, 80);
}

TEST(IOParamsFanOut, ImageDelayTimeGoesToTheFormatsField) {
  const struct {
    TIOFileType Type;
    int32_t Written, ReadBack;
  } cases[] = {
      {2, 125, 120},  // hundredths of a second, truncated
      {2, -125, -120},
      {15, 40, 40},
      {22, 33, 33},
      {23, 33, 33},
      {28, 40, 40},
      {1, 40, 0},
      {3, 40, 0},
  };
  for (const auto& c : cases) {
    TIOParams p;
    p.FileType = c.Type;
    p.SetImageDelayTime(c.Written);
    EXPECT_EQ(p.ImageDelayTime(), c.ReadBack) << "type " << c.Type;
  }
  TIOParams gif;
  gif.FileType = 2;
  gif.SetImageDelayTime(125);
  EXPECT_EQ(gif.GIF_DelayTime, 12);
  // A delay stored in a file that does not fit 32 bits once in milliseconds.
  gif.GIF_DelayTime = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(gif.ImageDelayTime(), std::numeric_limits<int32_t>::max());
  TIOParams avi;
  avi.FileType = 15;
  avi.AVI_FrameDelayTime = 40.5;
  EXPECT_EQ(avi.ImageDelayTime(), 40);
}

// ---- Palette -------------------------------------------------------------------

TEST(IOParamsPalette, InitCopiesFreeEmpties) {
  const uint8_t source[] = {1, 2, 3, 4, 5, 6};
  TIOParams p;
  p.InitColorMap(2, source);
  ASSERT_EQ(p.ColorMapCount(), 2);
  EXPECT_EQ(p.ColorMap()[1], (TRGB{4, 5, 6}));
  p.InitColorMap(3, nullptr);
  EXPECT_EQ(p.ColorMapCount(), 3);
  p.FreeColorMap();
  EXPECT_EQ(p.ColorMap(), nullptr);
  EXPECT_EQ(p.ColorMapCount(), 0);
  p.InitColorMap(-5, source);
  EXPECT_EQ(p.ColorMapCount(), 0);
  EXPECT_THROW(p.InitColorMap(std::numeric_limits<int32_t>::max(), nullptr), EOutOfMemory);
  EXPECT_EQ(p.ColorMapCount(), 0);
}

// ---- XMP and dictionary --------------------------------------------------------

const char kPacket[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/>"
    "</rdf:RDF></x:xmpmeta>";

TEST(IOParamsXMP, PacketIsMergedIntoDictOnce) {
  TIOParams p;
  p.SetXMP_Info(kPacket);
  TIEDictionary* xmp = p.Dict()->GetDictionary(QStringLiteral("XMP"));
  ASSERT_NE(xmp, nullptr);
  EXPECT_EQ(xmp->GetString(QStringLiteral("xmp:Rating")), QStringLiteral("4"));
  // A second read does not parse again: a change made in between survives.
  xmp->InsertString(QStringLiteral("xmp:Rating"), QStringLiteral("1"));
  EXPECT_EQ(p.Dict()->GetDictionary(QStringLiteral("XMP"))->GetString(QStringLiteral("xmp:Rating")),
            QStringLiteral("1"));
  // The same packet again is no new packet.
  p.SetXMP_Info(kPacket);
  EXPECT_EQ(p.Dict()->GetDictionary(QStringLiteral("XMP"))->GetString(QStringLiteral("xmp:Rating")),
            QStringLiteral("1"));
  // Empty text empties the entry and keeps the key.
  p.SetXMP_Info("");
  TIEDictionary* emptied = p.Dict()->GetDictionary(QStringLiteral("XMP"));
  ASSERT_NE(emptied, nullptr);
  EXPECT_TRUE(emptied->IsEmpty());
}

TEST(IOParamsXMP, UnreadablePacketLeavesDictAlone) {
  TIOParams p;
  p.Dict()->InsertString(QStringLiteral("other"), QStringLiteral("v"));
  p.SetXMP_Info("not xml at all");
  EXPECT_FALSE(p.Dict()->Exists(QStringLiteral("XMP")));
  EXPECT_EQ(p.Dict()->Count(), 1);
  EXPECT_EQ(p.XMP_Info(), "not xml at all");
}

// ---- Lazily made objects -------------------------------------------------------

TEST(IOParamsLazy, ProfilesAppearOnFirstRead) {
  TIOParams p;
  EXPECT_FALSE(p.OutputICCProfile_Assigned());
  TIEICC* out = p.OutputICCProfile();
  EXPECT_TRUE(p.OutputICCProfile_Assigned());
  if (!IEICCBuiltInProfilePath(TIEICCBuiltIn::sRGB).isEmpty()) {
    EXPECT_TRUE(out->IsValid());
  }
  EXPECT_EQ(p.OutputICCProfile(), out);
  EXPECT_FALSE(p.InputICCProfile_Assigned());
  EXPECT_FALSE(p.InputICCProfile()->IsValid());
  EXPECT_TRUE(p.InputICCProfile_Assigned());
  EXPECT_FALSE(p.DefaultICCProfile_Assigned());
  EXPECT_FALSE(p.DefaultICCProfile()->IsValid());
}

TEST(IOParamsLazy, NewDicomTagListNamesTheTransferSyntax) {
  TIOParams p;
  p.SetDICOM_Compression(iedcJPEG);  // stored while there is no list
  TIEDicomTags* tags = p.DICOM_Tags();
  ASSERT_EQ(tags->Count(), 1);
  EXPECT_EQ(Trim(tags->GetTagString(0x0002, 0x0010)), QStringLiteral("1.2.840.10008.1.2.4.50"));
  EXPECT_EQ(p.DICOM_Tags(), tags);
}

TEST(IOParamsLazy, ImagingAnnotHasTheRecordAsParent) {
  TIOParams p;
  EXPECT_EQ(p.ImagingAnnotOrNull(), nullptr);
  EXPECT_EQ(p.ImagingAnnot()->Parent(), &p);
}

// ---- EXIF ----------------------------------------------------------------------

struct TrackedField {
  const char* Name;
  int32_t Tag;
  double Absent;
  double (*Read)(const TIOParams& P);
  void (*Write)(TIOParams& P, double V);
};

#define IE_TRACKED(Field, Tag, Absent, Type)                                                   \
  TrackedField {                                                                               \
    #Field, Tag, Absent, [](const TIOParams& p) -> double { return p.Field(); },               \
        [](TIOParams& p, double v) { p.Set##Field(static_cast<Type>(v)); }                     \
  }

const TrackedField kTracked[] = {
    IE_TRACKED(EXIF_ExposureTime, 33434, -1, double),
    IE_TRACKED(EXIF_FNumber, 33437, -1, double),
    IE_TRACKED(EXIF_ExposureProgram, 34850, -1, int32_t),
    IE_TRACKED(EXIF_CompressedBitsPerPixel, 37122, 0, double),
    IE_TRACKED(EXIF_ShutterSpeedValue, 37377, -1, double),
    IE_TRACKED(EXIF_ApertureValue, 37378, -1, double),
    IE_TRACKED(EXIF_BrightnessValue, 37379, -1000, double),
    IE_TRACKED(EXIF_ExposureBiasValue, 37380, -1000, double),
    IE_TRACKED(EXIF_MaxApertureValue, 37381, -1000, double),
    IE_TRACKED(EXIF_SubjectDistance, 37382, -1, double),
    IE_TRACKED(EXIF_MeteringMode, 37383, -1, int32_t),
    IE_TRACKED(EXIF_LightSource, 37384, -1, int32_t),
    IE_TRACKED(EXIF_Flash, 37385, -1, int32_t),
    IE_TRACKED(EXIF_FocalLength, 37386, -1, double),
    IE_TRACKED(EXIF_ColorSpace, 40961, -1, int32_t),
    IE_TRACKED(EXIF_ExifImageWidth, 40962, 0, int32_t),
    IE_TRACKED(EXIF_ExifImageHeight, 40963, 0, int32_t),
    IE_TRACKED(EXIF_FocalPlaneXResolution, 41486, -1, double),
    IE_TRACKED(EXIF_FocalPlaneYResolution, 41487, -1, double),
    IE_TRACKED(EXIF_FocalPlaneResolutionUnit, 41488, -1, int32_t),
    IE_TRACKED(EXIF_ExposureIndex, 41493, -1, double),
    IE_TRACKED(EXIF_SensingMethod, 41495, -1, int32_t),
    IE_TRACKED(EXIF_FileSource, 41728, -1, int32_t),
    IE_TRACKED(EXIF_SceneType, 41729, -1, int32_t),
};
#undef IE_TRACKED

TEST(IOParamsEXIF, TrackedFieldsStartAbsentAndKeepTheTagListInStep) {
  for (const TrackedField& f : kTracked) {
    TIOParams p;
    EXPECT_EQ(f.Read(p), f.Absent) << f.Name;
    // -1 is present where the absent value is another (exposure bias -1 adds 37380).
    const double present = f.Absent == -1 ? 2 : -1;
    f.Write(p, present);
    EXPECT_EQ(f.Read(p), present) << f.Name;
    EXPECT_TRUE(HasTag(p, f.Tag)) << f.Name;
    f.Write(p, present);
    EXPECT_EQ(p.EXIF_Tags.size(), 1u) << f.Name << ": the same value twice";
    f.Write(p, f.Absent);
    EXPECT_FALSE(HasTag(p, f.Tag)) << f.Name;
    EXPECT_TRUE(p.EXIF_Tags.empty()) << f.Name;
  }
}

TEST(IOParamsEXIF, NotANumberCountsAsPresent) {
  TIOParams p;
  p.SetEXIF_FNumber(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(HasTag(p, 33437));
}

TEST(IOParamsEXIF, ResetGivesTheAbsentValues) {
  TIOParams p;
  p.SetTIFF_Orientation(8);
  p.SetEXIF_BrightnessValue(3);
  p.SetEXIF_CompressedBitsPerPixel(2);
  p.EXIF_ISOSpeedRatings[0] = 200;
  p.EXIF_Make = "Make";
  p.EXIF_HasEXIFData = true;
  p.EXIF_XPRating = 5;
  p.EXIF_UserComment = QStringLiteral("label");
  p.EXIF_WhitePoint[1] = 0.3;
  p.EXIF_SubjectArea[3] = 9;
  p.EXIF_GPSLatitudeDegrees = 51;
  p.EXIF_GPSVersionID = "2.2.0.0";
  p.SetEXIF_Bitmap(std::make_unique<TIEBitmap>(4, 4, ie24RGB));
  const int32_t dpi = p.DpiX();

  p.ResetEXIF();
  EXPECT_EQ(p.EXIF_BrightnessValue(), -1000);
  EXPECT_EQ(p.EXIF_CompressedBitsPerPixel(), 0);
  EXPECT_EQ(p.EXIF_ISOSpeedRatings[0], 0);
  EXPECT_TRUE(p.EXIF_Tags.empty());
  EXPECT_TRUE(p.EXIF_Make.empty());
  EXPECT_FALSE(p.EXIF_HasEXIFData);
  EXPECT_EQ(p.EXIF_XPRating, -1);
  EXPECT_TRUE(p.EXIF_UserComment.isEmpty());
  EXPECT_EQ(p.EXIF_WhitePoint[1], -1);
  EXPECT_EQ(p.EXIF_SubjectArea[3], -1);
  EXPECT_EQ(p.EXIF_GPSLatitudeDegrees, 0);
  EXPECT_TRUE(p.EXIF_GPSVersionID.empty());
  EXPECT_EQ(p.EXIF_Orientation(), 0);
  EXPECT_EQ(p.EXIF_Bitmap(), nullptr);
  // Written directly: the partners of the fan-out stay.
  EXPECT_EQ(p.TIFF_Orientation(), 8);
  EXPECT_EQ(p.DpiX(), dpi);
}

TEST(IOParamsEXIF, ResetRemovesOnlyTheFirstExifBlock) {
  TIOParams p;
  TIEMarkerList& m = *p.JPEG_MarkerList();
  AddMarker(m, 0xE0, "JFIF");
  AddMarker(m, 0xE1, "http://ns.adobe.com/xap/1.0/");
  AddMarker(m, 0xE1, std::string("Exif\0\0first", 11));
  AddMarker(m, 0xE1, std::string("Exif\0\0second", 12));
  AddMarker(m, 0xE1, "Exi");  // too short to be an EXIF block
  p.ResetEXIF();
  ASSERT_EQ(m.Count(), 4);
  EXPECT_EQ(MarkerText(m, 1), "http://ns.adobe.com/xap/1.0/");
  EXPECT_EQ(MarkerText(m, 2), std::string("Exif\0\0second", 12));
  p.ResetEXIF();
  EXPECT_EQ(m.Count(), 3);
  p.ResetEXIF();
  EXPECT_EQ(m.Count(), 3);
}

// ---- Maker note ----------------------------------------------------------------

// Every record owns a tag set of its own, with or without the library's
// start-up: Assign copies it, ResetEXIF empties it.
TEST(IOParamsMakerNote, CreatedWithTheRecordEmptiedByResetCopiedByAssign) {
  TIOParams a, b;
  ASSERT_NE(a.EXIF_MakerNote(), nullptr);
  a.EXIF_MakerNote()->SetUnparsedData({1, 2});
  b.Assign(&a);
  EXPECT_EQ(b.EXIF_MakerNote()->UnparsedData(), (std::vector<uint8_t>{1, 2}));
  EXPECT_NE(b.EXIF_MakerNote(), a.EXIF_MakerNote());
  a.ResetEXIF();
  EXPECT_TRUE(a.EXIF_MakerNote()->UnparsedData().empty());
  EXPECT_EQ(b.EXIF_MakerNote()->UnparsedData(), (std::vector<uint8_t>{1, 2}));
}

TEST(IOParamsDefaults, ScratchRecordDiffersOnlyInTheTGADate) {
  TIOParams normal;
  TIOParams scratch{TIOParams::TScratch{}};
  EXPECT_GT(normal.TGA_Date, 0.0);
  EXPECT_EQ(scratch.TGA_Date, 0.0);
  scratch.SetDefaultParams();
  EXPECT_EQ(scratch.TGA_Date, 0.0) << "a reset of a scratch record skips the clock too";
  EXPECT_EQ(scratch.VazuzAdIO(), nullptr);
  // Everything else as a fresh record: with the dates made equal the two
  // stream to the same bytes.
  scratch.TGA_Date = normal.TGA_Date;
  TMemoryStream a, b;
  normal.SaveToStream(&a);
  scratch.SaveToStream(&b);
  EXPECT_EQ(a.Bytes(), b.Bytes());
}

}  // namespace
