#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"

#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/settings/io_param_defaults.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/tiff_annotations.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/pixel/temp_files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>
#include <vector>

namespace {

void AddMarker(TIEMarkerList& L, uint8_t Code, const std::string& Data) {
  L.AddMarker(Code, Data.data(), static_cast<uint16_t>(Data.size()));
}

const uint8_t kSomeBytes[] = {1, 2, 3, 4};

void FillAnnotation(TIEVazuzAdAnnot& A) {
  const std::string block = std::string(TIEVazuzAdAnnot::kLayersTag) + "data";
  A.LoadFromBuffer(block.data(), int32_t(block.size()));
}

// ---- ResetInfo and ContainsInfo, per kind ----------------------------------------

struct KindCase {
  const char* Name;
  TIEMetaInfoItem Kind;
  std::function<void(TIOParams&)> Fill;
  std::function<bool(TIOParams&)> Filled;
};

const std::vector<KindCase>& KindCases() {
  static const std::vector<KindCase> cases = {
      {"annotations (vector)", ierAnnotations,
       [](TIOParams& p) { FillAnnotation(*p.VazuzAdAnnot()); },
       [](TIOParams& p) { return !p.VazuzAdAnnot()->IsEmpty(); }},
      {"DICOM tags", ierDicomTags,
       [](TIOParams& p) {
         p.DICOM_Tags()->SetTagString(0x0010, 0x0010, QStringLiteral("Doe^John"), true);
         p.DICOM_RescaleSlope = 2;
         p.DICOM_WindowWidth = 400;
       },
       [](TIOParams& p) { return p.DICOM_TagsOrNull() != nullptr || p.DICOM_RescaleSlope != 1 || p.DICOM_WindowWidth != 0; }},
      {"EXIF", ierEXIF,
       [](TIOParams& p) {
         p.EXIF_HasEXIFData = true;
         p.EXIF_Make = "Make";
       },
       [](TIOParams& p) { return p.EXIF_HasEXIFData || !p.EXIF_Make.empty(); }},
      {"ICC", ierICC, [](TIOParams& p) { p.InputICCProfile(); },
       [](TIOParams& p) { return p.InputICCProfile_Assigned(); }},
      {"IPTC", ierIPTC, [](TIOParams& p) { p.IPTC_Info()->AddStringItem(2, 120, "caption"); },
       [](TIOParams& p) { return p.IPTC_Info()->Count() > 0; }},
      {"JPEG markers", ierJPEGMarkers, [](TIOParams& p) { AddMarker(*p.JPEG_MarkerList(), 0xFE, "comment"); },
       [](TIOParams& p) { return p.JPEG_MarkerList()->Count() > 0; }},
      {"XMP", ierXMP, [](TIOParams& p) { p.SetXMP_Info("<x/>"); },
       [](TIOParams& p) { return !p.XMP_Info().empty(); }},
      {"other text", ierOtherTextMeta,
       [](TIOParams& p) {
         p.PNG_TextKeys()->Add(QStringLiteral("Title"));
         p.TIFF_PageName = "page";
         p.PS_Title = "ps";
         p.RAW_Camera = "cam";
         p.WIC_CodecInfo.Author = QStringLiteral("me");
       },
       [](TIOParams& p) {
         return p.PNG_TextKeys()->Count() > 0 || !p.TIFF_PageName.empty() || !p.PS_Title.empty() ||
                !p.RAW_Camera.empty() || !p.WIC_CodecInfo.Author.isEmpty();
       }},
      {"other resources", ierOtherResources,
       [](TIOParams& p) {
         p.TIFF_PhotoshopImageResources = {1, 2};
         p.SetTIFF_PhotoshopImageSourceData(std::make_unique<TMemoryStream>());
       },
       [](TIOParams& p) { return !p.TIFF_PhotoshopImageResources.empty() || p.TIFF_PhotoshopImageSourceData(); }},
  };
  return cases;
}

TEST(MetadataSetsResetInfo, EachKindClearsOnlyItsOwn) {
  for (const KindCase& reset : KindCases()) {
    TIOParams p;
    p.FileType = 1;
    for (const KindCase& k : KindCases()) k.Fill(p);
    p.ResetInfo({reset.Kind});
    for (const KindCase& k : KindCases()) {
      if (k.Kind == reset.Kind)
        EXPECT_FALSE(k.Filled(p)) << "reset " << reset.Name << " left it";
      else
        EXPECT_TRUE(k.Filled(p)) << "reset " << reset.Name << " cleared " << k.Name;
    }
  }
}

TEST(MetadataSetsResetInfo, EmptySetClearsAllNine) {
  TIOParams p;
  for (const KindCase& k : KindCases()) k.Fill(p);
  ASSERT_EQ(p.ContainsInfo(), TIEMetaInfoItems::All());
  p.ResetInfo();
  for (const KindCase& k : KindCases()) EXPECT_FALSE(k.Filled(p)) << k.Name;
  EXPECT_TRUE(p.ContainsInfo().IsEmpty());
}

TEST(MetadataSetsResetInfo, JpegMarkersKeepTheIccMarkersUnlessIccGoesToo) {
  TIOParams p;
  AddMarker(*p.JPEG_MarkerList(), 0xE0, "JFIF");
  AddMarker(*p.JPEG_MarkerList(), 0xE2, "ICC_PROFILE");
  p.InputICCProfile();
  p.ResetInfo({ierJPEGMarkers});
  ASSERT_EQ(p.JPEG_MarkerList()->Count(), 1);
  EXPECT_EQ(p.JPEG_MarkerList()->MarkerType(0), 0xE2);
  EXPECT_TRUE(p.InputICCProfile_Assigned());
  p.ResetInfo({ierJPEGMarkers, ierICC});
  EXPECT_EQ(p.JPEG_MarkerList()->Count(), 0);
  EXPECT_FALSE(p.InputICCProfile_Assigned());
}

TEST(MetadataSetsResetInfo, ImagingAnnotationsAreFreed) {
  TIOParams p;
  p.ImagingAnnot();
  p.ResetInfo({ierAnnotations});
  EXPECT_EQ(p.ImagingAnnotOrNull(), nullptr);
}

TEST(MetadataSetsContainsInfo, FreshRecordAndTheThresholds) {
  TIOParams p;
  EXPECT_TRUE(p.ContainsInfo().IsEmpty());
  p.DICOM_Tags();  // the transfer syntax alone
  EXPECT_TRUE(p.ContainsInfo().IsEmpty());
  p.InputICCProfile();  // an empty profile object counts
  EXPECT_EQ(p.ContainsInfo(), TIEMetaInfoItems({ierICC}));

  TIOParams jpeg;
  jpeg.FileType = 3;
  AddMarker(*jpeg.JPEG_MarkerList(), 0xE2, "ICC_PROFILE");
  EXPECT_FALSE(jpeg.ContainsInfo().Contains(ierJPEGMarkers));
  AddMarker(*jpeg.JPEG_MarkerList(), 0xE2, "ICC_PROFILE");
  EXPECT_TRUE(jpeg.ContainsInfo().Contains(ierJPEGMarkers));

  // Photoshop resources count only with their source data.
  TIOParams tiff;
  tiff.TIFF_PhotoshopImageResources = {1};
  EXPECT_FALSE(tiff.ContainsInfo().Contains(ierOtherResources));
}

TEST(MetadataSetsContainsInfo, OtherTextOfPdfLooksAtThePdfTexts) {
  TIOParams pdf;
  pdf.FileType = 18;
  pdf.TIFF_DocumentName = "doc";
  EXPECT_FALSE(pdf.ContainsInfo().Contains(ierOtherTextMeta));
  pdf.PDF_Keywords = QStringLiteral("k");
  EXPECT_TRUE(pdf.ContainsInfo().Contains(ierOtherTextMeta));

  TIOParams tiff;
  tiff.FileType = 1;
  tiff.TIFF_DocumentName = "doc";
  EXPECT_TRUE(tiff.ContainsInfo().Contains(ierOtherTextMeta));
  tiff.PDF_Keywords = QStringLiteral("k");
  tiff.TIFF_DocumentName.clear();
  EXPECT_FALSE(tiff.ContainsInfo().Contains(ierOtherTextMeta));
}

// ---- Assign ----------------------------------------------------------------------

// A record with a value off its default in every group and every owned object.
void FillEverything(TIOParams& p) {
  p.Dict()->InsertString(QStringLiteral("key"), QStringLiteral("value"));
  p.Filename = QStringLiteral("/tmp/a.tif");
  p.FileType = 1;
  p.BitsPerSample = 16;
  p.SamplesPerPixel = 1;
  p.SetWidth(640);
  p.SetHeight(480);
  p.LoadToWidth = 320;
  p.AutoScaleImport = true;
  p.SetDpiX(72);
  p.SetDpiY(144);
  p.NativePixelFormat = true;
  const uint8_t map[] = {1, 2, 3, 4, 5, 6};
  p.InitColorMap(2, map);
  p.GetMetaData = false;
  p.IsResource = true;
  p.SetEnableAdjustOrientation(true);
  p.OriginalWidth = 1280;
  p.TIFF_Compression = ioTIFF_ZIP;
  p.TIFF_PhotoshopImageResources = {9, 8, 7};
  p.GIF_Version = "GIF87a";
  p.GIF_Comments()->Add(QStringLiteral("gif comment"));
  p.JPEG_Quality = 33;
  AddMarker(*p.JPEG_MarkerList(), 0xFE, "jpeg comment");
  p.J2000_Rate = 0.5;
  p.PCX_Version = 3;
  p.BMP_Version = ioBMP_V5;
  p.ICO_Sizes[1] = {48, 48};
  p.ICO_BitCount[1] = 32;
  p.CUR_XHotSpot = 5;
  p.PNG_Compression = 9;
  p.PNG_TextKeys()->Add(QStringLiteral("Title"));
  p.PNG_TextValues()->Add(QStringLiteral("A title"));
  p.PNG_Chunks()->Add(QStringLiteral("chunk"));
  p.DICOM_WindowWidth = 400;
  p.DICOM_Tags()->SetTagString(0x0010, 0x0010, QStringLiteral("Doe^John"), true);
  p.SetDICOM_Compression(iedcRLE);
  p.PSD_SelectLayer = "layer";
  p.SetImageQuality(0.5);
  p.Lossless = true;
  p.TGA_Author = "author";
  p.AVI_FrameDelayTime = 66;
  p.IPTC_Info()->AddStringItem(2, 25, "keyword");
  FillAnnotation(*p.VazuzAdAnnot());
  p.ImagingAnnot();
  p.InputICCProfile();
  p.DefaultICCProfile();
  p.PXM_Comments()->Add(QStringLiteral("pxm comment"));
  p.SetEXIF_FNumber(2.8);
  p.EXIF_Make = "Make";
  p.EXIF_HasEXIFData = true;
  p.EXIF_GPSDestLongitudeRef = "W";
  p.SetEXIF_XResolution(300.5);
  p.SetEXIF_Orientation(6);
  p.SetTIFF_Orientation(6);
  p.PS_Title = "ps";
  p.PDF_Author = QStringLiteral("pdf author");
  p.PDF_ImageOptions = {iepioCentered};
  p.RAW_Camera = "cam";
  p.SetRAW_UserWhiteBalance(2, 1.25);
  p.BMPRAW_HeaderSize = 16;
  p.SetXMP_Info("<x/>");
  p.IEN_Description = QStringLiteral("layers");
  p.SetIENInfo(3, 7);
  p.SVG_Title = QStringLiteral("svg");
  p.WIC_CodecInfo.Version = QStringLiteral("1.0");
  p.SetImageIndex(5);
  p.SetCUR_ImageIndex(2);  // all five follow
  p.SetImageCount(4);
  p.SetJPEG_GetExifThumbnail(true);
  auto data = std::make_unique<TMemoryStream>();
  data->WriteBuffer(kSomeBytes, sizeof kSomeBytes);
  p.SetTIFF_PhotoshopImageSourceData(std::move(data));
}

TEST(MetadataSetsAssign, CopiesEveryFieldAndDeepCopiesTheOwnedObjects) {
  TIOParams src;
  FillEverything(src);
  TIOParams dst;
  dst.Assign(&src);

  EXPECT_EQ(dst.Dict()->GetString(QStringLiteral("key")), QStringLiteral("value"));
  EXPECT_EQ(dst.Filename, src.Filename);
  EXPECT_EQ(dst.FileType, 1);
  EXPECT_EQ(dst.BitsPerSample, 16);
  EXPECT_EQ(dst.SamplesPerPixel, 1);
  EXPECT_EQ(dst.Width(), 640);
  EXPECT_EQ(dst.Height(), 480);
  EXPECT_EQ(dst.LoadToWidth, 320);
  EXPECT_TRUE(dst.AutoScaleImport);
  EXPECT_EQ(dst.DpiX(), 300);  // as the EXIF resolution setter left it
  EXPECT_EQ(dst.DpiY(), 144);
  EXPECT_TRUE(dst.NativePixelFormat);
  ASSERT_EQ(dst.ColorMapCount(), 2);
  EXPECT_EQ(dst.ColorMap()[1], (TRGB{4, 5, 6}));
  EXPECT_NE(dst.ColorMap(), src.ColorMap());
  EXPECT_FALSE(dst.GetMetaData);
  EXPECT_TRUE(dst.IsResource);
  EXPECT_TRUE(dst.EnableAdjustOrientation());
  EXPECT_EQ(dst.OriginalWidth, 1280);
  EXPECT_EQ(dst.TIFF_Compression, ioTIFF_ZIP);
  EXPECT_EQ(dst.TIFF_PhotoshopImageResources, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(dst.GIF_Version, "GIF87a");
  EXPECT_EQ(dst.GIF_Comments()->Strings(0), QStringLiteral("gif comment"));
  EXPECT_EQ(dst.JPEG_Quality, 50);  // through ImageQuality
  EXPECT_EQ(dst.JPEG_MarkerList()->Count(), 1);
  EXPECT_EQ(dst.J2000_Rate, 0.5);
  EXPECT_EQ(dst.PCX_Version, 3);
  EXPECT_EQ(dst.BMP_Version, ioBMP_V5);
  EXPECT_EQ(dst.ICO_Sizes[1], (TIOICOSize{48, 48}));
  EXPECT_EQ(dst.ICO_BitCount[1], 32);
  EXPECT_EQ(dst.CUR_XHotSpot, 5);
  EXPECT_EQ(dst.PNG_Compression, 9);
  EXPECT_EQ(dst.PNG_TextValues()->Strings(0), QStringLiteral("A title"));
  EXPECT_EQ(dst.PNG_Chunks()->Count(), 1);
  EXPECT_EQ(dst.DICOM_WindowWidth, 400);
  ASSERT_NE(dst.DICOM_TagsOrNull(), nullptr);
  EXPECT_NE(dst.DICOM_TagsOrNull(), src.DICOM_TagsOrNull());
  EXPECT_EQ(dst.DICOM_TagsOrNull()->Count(), 2);
  EXPECT_EQ(dst.DICOM_Compression(), iedcRLE);
  EXPECT_EQ(dst.PSD_SelectLayer, "layer");
  EXPECT_DOUBLE_EQ(dst.ImageQuality(), 0.5);
  EXPECT_TRUE(dst.Lossless);
  EXPECT_EQ(dst.TGA_Author, "author");
  EXPECT_EQ(dst.AVI_FrameDelayTime, 66);
  EXPECT_EQ(dst.IPTC_Info()->Count(), 1);
  EXPECT_FALSE(dst.VazuzAdAnnot()->IsEmpty());
  ASSERT_NE(dst.ImagingAnnotOrNull(), nullptr);
  EXPECT_EQ(dst.ImagingAnnotOrNull()->Parent(), &dst);
  EXPECT_TRUE(dst.InputICCProfile_Assigned());
  EXPECT_TRUE(dst.DefaultICCProfile_Assigned());
  EXPECT_FALSE(dst.OutputICCProfile_Assigned());
  EXPECT_EQ(dst.PXM_Comments()->Count(), 1);
  EXPECT_EQ(dst.EXIF_FNumber(), 2.8);
  EXPECT_EQ(dst.EXIF_Tags, src.EXIF_Tags);
  EXPECT_EQ(dst.EXIF_Make, "Make");
  EXPECT_TRUE(dst.EXIF_HasEXIFData);
  EXPECT_EQ(dst.EXIF_GPSDestLongitudeRef, "W");
  EXPECT_DOUBLE_EQ(dst.EXIF_XResolution(), 300.5);
  EXPECT_EQ(dst.EXIF_Orientation(), 6);
  EXPECT_EQ(dst.TIFF_Orientation(), 6);
  EXPECT_EQ(dst.PS_Title, "ps");
  EXPECT_EQ(dst.PDF_Author, QStringLiteral("pdf author"));
  EXPECT_EQ(dst.PDF_ImageOptions, TIOPDFImageOptions({iepioCentered}));
  EXPECT_EQ(dst.RAW_Camera, "cam");
  EXPECT_EQ(dst.RAW_UserWhiteBalance(2), 1.25);
  EXPECT_EQ(dst.BMPRAW_HeaderSize, 16);
  EXPECT_EQ(dst.XMP_Info(), "<x/>");
  EXPECT_EQ(dst.IEN_Description, QStringLiteral("layers"));
  EXPECT_EQ(dst.IEN_Version(), 3);
  EXPECT_EQ(dst.IEN_LayerCount(), 7);
  EXPECT_EQ(dst.SVG_Title, QStringLiteral("svg"));
  EXPECT_EQ(dst.WIC_CodecInfo.Version, QStringLiteral("1.0"));
  ASSERT_NE(dst.TIFF_PhotoshopImageSourceData(), nullptr);
  EXPECT_NE(dst.TIFF_PhotoshopImageSourceData(), src.TIFF_PhotoshopImageSourceData());
  EXPECT_EQ(dst.TIFF_PhotoshopImageSourceData()->Size(), 4);
  EXPECT_EQ(dst.TIFF_PhotoshopImageSourceData()->Position(), 0);
  EXPECT_NE(dynamic_cast<TMemoryStream*>(dst.TIFF_PhotoshopImageSourceData()), nullptr);

  // Deep copies: changing the source afterwards leaves the copy alone.
  src.GIF_Comments()->Clear();
  src.JPEG_MarkerList()->Clear();
  src.IPTC_Info()->Clear();
  src.DICOM_TagsOrNull()->Clear();
  src.Dict()->Clear();
  EXPECT_EQ(dst.GIF_Comments()->Count(), 1);
  EXPECT_EQ(dst.JPEG_MarkerList()->Count(), 1);
  EXPECT_EQ(dst.IPTC_Info()->Count(), 1);
  EXPECT_EQ(dst.DICOM_TagsOrNull()->Count(), 2);
  EXPECT_EQ(dst.Dict()->GetString(QStringLiteral("key")), QStringLiteral("value"));
}

TEST(MetadataSetsAssign, ExifThumbnailIsCopied) {
  TIOParams src;
  src.SetEXIF_Bitmap(std::make_unique<TIEBitmap>(8, 6, ie24RGB));
  TIOParams dst;
  dst.Assign(&src);
  ASSERT_NE(dst.EXIF_Bitmap(), nullptr);
  EXPECT_NE(dst.EXIF_Bitmap(), src.EXIF_Bitmap());
  EXPECT_EQ(dst.EXIF_Bitmap()->Width(), 8);
  EXPECT_EQ(dst.EXIF_Bitmap()->Height(), 6);
  EXPECT_EQ(dst.EXIF_Bitmap()->PixelFormat(), ie24RGB);
}

TEST(MetadataSetsAssign, SharedFieldsEndAsTheSettersLeaveThem) {
  TIOParams src;
  src.SetImageIndex(5);
  src.SetCUR_ImageIndex(2);
  src.SetImageCount(3);
  src.SetGetThumbnail(true);
  src.SetJPEG_GetExifThumbnail(false);  // GetThumbnail false, RAW and IEN still true
  TIOParams dst;
  dst.Assign(&src);
  EXPECT_EQ(dst.ImageIndex(), 2);
  EXPECT_EQ(dst.TIFF_ImageIndex(), 2);
  EXPECT_EQ(dst.GIF_ImageIndex(), 2);
  EXPECT_EQ(dst.ICO_ImageIndex(), 2);
  EXPECT_EQ(dst.CUR_ImageIndex(), 2);
  EXPECT_EQ(dst.MEDIAFILE_FrameCount(), 3);
  EXPECT_FALSE(dst.GetThumbnail());
  EXPECT_TRUE(dst.RAW_GetExifThumbnail);
  EXPECT_TRUE(dst.IEN_GetThumbnail);
}

TEST(MetadataSetsAssign, KeepsWhatIsNotCopiedAndFreesWhatSourceLacks) {
  TIOParams src;
  TIOParams dst;
  dst.MEDIAFILE_FrameDelayTime = 40;
  dst.JPEG_WarningTot = 3;
  dst.JPEG_WarningCode = 4;
  dst.DICOM_Tags();
  dst.ImagingAnnot();
  dst.OutputICCProfile();
  dst.SetEXIF_Bitmap(std::make_unique<TIEBitmap>(2, 2, ie24RGB));
  dst.SetTIFF_PhotoshopImageSourceData(std::make_unique<TMemoryStream>());
  src.MEDIAFILE_FrameDelayTime = 99;
  src.JPEG_WarningTot = 9;
  dst.Assign(&src);
  EXPECT_EQ(dst.MEDIAFILE_FrameDelayTime, 40);
  EXPECT_EQ(dst.JPEG_WarningTot, 3);
  EXPECT_EQ(dst.JPEG_WarningCode, 4);
  EXPECT_EQ(dst.DICOM_TagsOrNull(), nullptr);
  EXPECT_EQ(dst.ImagingAnnotOrNull(), nullptr);
  EXPECT_FALSE(dst.OutputICCProfile_Assigned());
  EXPECT_EQ(dst.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(dst.TIFF_PhotoshopImageSourceData(), nullptr);
  // Null and self are no sources.
  dst.FileType = 5;
  dst.Assign(nullptr);
  dst.Assign(&dst);
  EXPECT_EQ(dst.FileType, 5);
}

TEST(MetadataSetsAssign, PendingXmpTravelsAndIsMergedByTheCopy) {
  TIOParams src;
  src.SetXMP_Info(
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description xmlns:xmp=\"x\" "
      "xmp:Rating=\"3\"/></rdf:RDF>");
  TIOParams dst;
  dst.Assign(&src);
  const TIEDictionary* xmp = dst.Dict()->GetDictionary(QStringLiteral("XMP"));
  ASSERT_NE(xmp, nullptr);
  EXPECT_EQ(xmp->GetString(QStringLiteral("xmp:Rating")), QStringLiteral("3"));
}

TEST(MetadataSetsAssign, SourceDataOtherThanMemoryGoesToATemporaryFile) {
  auto file = TIETemporaryFileStream::CreateUnique(QStringLiteral("psdtest"));
  file->WriteBuffer(kSomeBytes, sizeof kSomeBytes);
  TIOParams src;
  src.SetTIFF_PhotoshopImageSourceData(std::move(file));
  TIOParams dst;
  dst.Assign(&src);
  auto* copy = dynamic_cast<TIETemporaryFileStream*>(dst.TIFF_PhotoshopImageSourceData());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->AutoDelete());
  EXPECT_TRUE(QFileInfo(copy->FileName()).fileName().startsWith(QStringLiteral("TREA")));
  EXPECT_EQ(copy->Position(), 0);
  uint8_t read[4] = {};
  EXPECT_EQ(copy->Read(read, 4), 4);
  EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(kSomeBytes, kSomeBytes + 4));
  const String name = copy->FileName();
  dst.SetDefaultParams();
  EXPECT_FALSE(QFile::exists(name));
}

TEST(MetadataSetsAssignCompressionInfo, CopiesOnlyTheEncodingChoices) {
  TIOParams src;
  src.BitsPerSample = 1;
  src.TIFF_Compression = ioTIFF_G4FAX;
  src.SetTIFF_Orientation(3);
  src.JPEG_Quality = 42;
  src.PNG_Filter = ioPNG_FILTER_PAETH;
  src.PDF_PaperWidth = 612;
  src.PDF_ImageOptions = {iepioShrinkOnly};
  src.SetDICOM_Compression(iedcJPEG);
  src.SetHDP_ImageQuality(0.25);
  // Not encoding choices.
  src.GIF_Version = "GIF87a";
  src.TIFF_PageName = "page";
  src.Filename = QStringLiteral("a");

  TIOParams plain;
  plain.AssignCompressionInfo(&src, false);
  EXPECT_EQ(plain.BitsPerSample, 1);
  EXPECT_EQ(plain.TIFF_Compression, ioTIFF_G4FAX);
  EXPECT_EQ(plain.TIFF_Orientation(), 3);
  EXPECT_EQ(plain.EXIF_Orientation(), 3);
  EXPECT_EQ(plain.JPEG_Quality, 42);
  EXPECT_EQ(plain.PNG_Filter, ioPNG_FILTER_PAETH);
  EXPECT_EQ(plain.DICOM_Compression(), iedcJPEG);
  EXPECT_DOUBLE_EQ(plain.ImageQuality(), 0.25);
  EXPECT_EQ(plain.TIFF_JPEGQuality, 80);  // ImageQuality copied without fan-out
  EXPECT_EQ(plain.PDF_PaperWidth, 595);
  EXPECT_TRUE(plain.PDF_ImageOptions.IsEmpty());
  EXPECT_EQ(plain.GIF_Version, "GIF89a");
  EXPECT_TRUE(plain.TIFF_PageName.empty());
  EXPECT_TRUE(plain.Filename.isEmpty());

  TIOParams withPdf;
  withPdf.AssignCompressionInfo(&src, true);
  EXPECT_EQ(withPdf.PDF_PaperWidth, 612);
  EXPECT_EQ(withPdf.PDF_ImageOptions, TIOPDFImageOptions({iepioShrinkOnly}));
}

// ---- Load tuning -----------------------------------------------------------------

TEST(MetadataSetsOptimizeLoading, ThumbnailsScaleAndRawByDisplaySize) {
  const TIOParamDefaults& defaults = IEGlobalIOParamDefaults();
  const struct {
    int32_t W, H;
    bool Allow;
    bool GetThumbnail, ExifThumbnail, RawThumbnail, HalfSize, IenThumbnail;
    int32_t Reduce;
  } cases[] = {
      {120, 100, true, true, true, true, true, true, -1},
      {121, 100, true, false, false, true, true, true, -1},
      {120, 120, true, true, true, false, true, true, -1},  // GetThumbnail through the EXIF setter
      {150, 100, true, false, false, true, true, true, -1},
      {120, 100, false, false, false, false, true, true, -1},
      {1400, 1400, false, false, false, false, true, false, -1},
      {1401, 10, false, false, false, false, false, false, -1},
      {250, 250, false, false, false, false, true, true, -1},
      {251, 250, false, false, false, false, true, false, -1},
      {0, 500, true, false, false, false, defaults.RAW_HalfSize, false, 0},
  };
  for (const auto& c : cases) {
    TIOParams p;
    p.OptimizeLoadingParams(c.W, c.H, c.Allow);
    const std::string at = std::to_string(c.W) + "x" + std::to_string(c.H) + (c.Allow ? " allowed" : "");
    EXPECT_EQ(p.GetThumbnail(), c.GetThumbnail) << at;
    EXPECT_EQ(p.JPEG_GetExifThumbnail(), c.ExifThumbnail) << at;
    EXPECT_EQ(p.RAW_GetExifThumbnail, c.RawThumbnail) << at;
    EXPECT_EQ(p.RAW_HalfSize, c.HalfSize) << at;
    EXPECT_EQ(p.IEN_GetThumbnail, c.IenThumbnail) << at;
    EXPECT_EQ(p.J2000_Reduce, c.Reduce) << at;
    EXPECT_EQ(p.LoadToWidth, c.W) << at;
    EXPECT_EQ(p.LoadToHeight, c.H) << at;
    const bool missing = c.W < 1 || c.H < 1;
    EXPECT_EQ(p.AutoScaleImport, !missing) << at;
    EXPECT_EQ(p.JPEG_Scale, missing ? defaults.JPEG_Scale : ioJPEG_AUTOCALC) << at;
    EXPECT_EQ(p.RAW_GetEmbeddedJpeg, missing ? defaults.RAW_GetEmbeddedJpeg : true) << at;
    EXPECT_EQ(p.RAW_EmbeddedJpegMinWidth, missing ? defaults.RAW_EmbeddedJpegMinWidth : c.W) << at;
    EXPECT_EQ(p.RAW_EmbeddedJpegLoading, missing ? defaults.RAW_EmbeddedJpegLoading : ierlScaled) << at;
  }
}

TEST(MetadataSetsOptimizeLoading, TakesTheDctMethodOfTheGlobalDefaults) {
  TIOParamDefaults saved;
  saved.Assign(IEGlobalIOParamDefaults());
  IEGlobalIOParamDefaults().JPEG_DCTMethod = ioJPEG_IFAST;
  TIOParams p;
  p.JPEG_DCTMethod = ioJPEG_FLOAT;
  p.OptimizeLoadingParams(100, 100, false);
  EXPECT_EQ(p.JPEG_DCTMethod, ioJPEG_IFAST);
  IEGlobalIOParamDefaults().Assign(saved);
}

// ---- Bit depth -------------------------------------------------------------------

TEST(MetadataSetsBitDepth, UpdateBitDepthByPixelFormat) {
  const struct {
    TIEPixelFormat Format;
    int32_t Bits, Samples;
    TIOJPEGColorspace JPEG;
    TIOJ2000ColorSpace J2000;
    TIOTIFFPhotometInterpret TIFF;
  } table[] = {
      {ie1g, 1, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
      {ie8p, 8, 1, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGBPALETTE},
      {ie8g, 8, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
      {ie16g, 16, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
      {ie24RGB, 8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
      {ie32f, 32, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
      {ieCMYK, 8, 4, ioJPEG_CMYK, ioJ2000_RGB, ioTIFF_CMYK},
      {ie48RGB, 16, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
      {ieCIELab, 8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_CIELAB},
      {ie32RGB, 8, 4, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
  };
  for (const auto& t : table) {
    TIOParams p;
    p.UpdateBitDepth(t.Format, 1);
    EXPECT_EQ(p.BitsPerSample, t.Bits) << int(t.Format);
    EXPECT_EQ(p.SamplesPerPixel, t.Samples) << int(t.Format);
    EXPECT_EQ(p.JPEG_ColorSpace, t.JPEG) << int(t.Format);
    EXPECT_EQ(p.TIFF_JPEGColorSpace, t.JPEG) << int(t.Format);
    EXPECT_EQ(p.J2000_ColorSpace, t.J2000) << int(t.Format);
    EXPECT_EQ(p.TIFF_PhotometInterpret, t.TIFF) << int(t.Format);
    EXPECT_EQ(p.BMP_HandleTransparency, t.Format == ie32RGB) << int(t.Format);
  }
}

TEST(MetadataSetsBitDepth, GifAndPcxLimits) {
  const struct {
    TIEPixelFormat Format;
    TIOFileType Type;
    int32_t Bits, Samples;
  } cases[] = {
      {ie24RGB, 2, 8, 3}, {ie48RGB, 4, 8, 3}, {ieCMYK, 2, 8, 3}, {ie48RGB, 1, 16, 3}, {ie1g, 2, 1, 1},
  };
  for (const auto& c : cases) {
    TIOParams p;
    p.UpdateBitDepth(c.Format, c.Type);
    EXPECT_EQ(p.BitsPerSample, c.Bits) << int(c.Format) << " to " << c.Type;
    EXPECT_EQ(p.SamplesPerPixel, c.Samples) << int(c.Format) << " to " << c.Type;
  }
  TIOParams p;
  p.BitsPerSample = 16;
  p.JPEG_ColorSpace = ioJPEG_CMYK;
  p.UpdateBitDepth(ieNull, 3);
  EXPECT_EQ(p.BitsPerSample, 16);
  EXPECT_EQ(p.TIFF_JPEGColorSpace, ioJPEG_CMYK);
}

TEST(MetadataSetsBitDepth, SetBitDepthFromPixelFormat) {
  const struct {
    TIEPixelFormat Format;
    int32_t Bits, Samples;
  } table[] = {
      {ie1g, 1, 1}, {ie8p, 8, 1}, {ie8g, 8, 1}, {ie16g, 16, 1}, {ie32f, 32, 1}, {ie32RGB, 8, 4},
      {ie24RGB, 8, 3}, {ieCMYK, 8, 3}, {ie48RGB, 8, 3}, {ieCIELab, 8, 3}, {ieNull, 8, 3},
  };
  for (const auto& t : table) {
    TIOParams p;
    p.SetBitDepthFromPixelFormat(t.Format);
    EXPECT_EQ(p.BitsPerSample, t.Bits) << int(t.Format);
    EXPECT_EQ(p.SamplesPerPixel, t.Samples) << int(t.Format);
    EXPECT_EQ(p.JPEG_ColorSpace, t.Format == ie8g ? ioJPEG_GRAYLEV : ioJPEG_YCbCr) << int(t.Format);
  }
}

TEST(MetadataSetsSupportsInfo, AsTheRegistryTells) {
  for (TIOFileType type : {0, 1, 3, 8, 18, 28}) {
    TIOParams p;
    p.FileType = type;
    EXPECT_EQ(p.SupportsInfo(), IEFileTypeSupportedInfo(type)) << type;
  }
}

}  // namespace
