// The parameter stream as written: what survives a round trip, the layout
// of the bytes, and the forms of the older versions.
#include "imaging/metadata/io_params_stream.h"

#include "imaging/metadata/tests/io_params_stream_samples.h"

#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/tiff_annotations.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/pixel/temp_files.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <type_traits>
#include <vector>

namespace {

using namespace params_stream_test;

// ---- Field texts: one comparable text per stored field ---------------------------

String Text(int32_t V) { return QString::number(V); }
String Text(double V) { return QString::number(V, 'g', 17); }
String Text(bool V) { return V ? QStringLiteral("true") : QStringLiteral("false"); }
String Text(const AnsiString& V) { return QString::fromLatin1(V.data(), qsizetype(V.size())); }
String Text(const String& V) { return V; }
String Text(TRGB V) { return QStringLiteral("%1,%2,%3").arg(V.r).arg(V.g).arg(V.b); }
String Text(const TStringList* V) { return V->Text(); }
String Text(const Bytes& V) { return Hex(V); }
template <class E>
  requires std::is_enum_v<E>
String Text(E V) {
  return QString::number(int(V));
}

struct FieldCase {
  const char* Name;
  std::function<String(TIOParams&)> Read;
};

#define FIELD(expr) \
  FieldCase { #expr, [](TIOParams& p) { return Text(p.expr); } }

const FieldCase kStoredFields[] = {
    {"Dict", [](TIOParams& p) { return p.Dict()->DumpJSON(); }},
    FIELD(Filename), FIELD(FileType), FIELD(BitsPerSample), FIELD(SamplesPerPixel), FIELD(Width()),
    FIELD(Height()), FIELD(LoadToWidth), FIELD(LoadToHeight), FIELD(AutoScaleImport), FIELD(DpiX()), FIELD(DpiY()),
    {"ColorMap",
     [](TIOParams& p) {
       String s = QString::number(p.ColorMapCount());
       for (int32_t i = 0; i < p.ColorMapCount(); ++i) s += u';' + Text(p.ColorMap()[i]);
       return s;
     }},
    FIELD(ImageIndex()), FIELD(ImageCount()), FIELD(GetThumbnail()), FIELD(GetMetaData),
    FIELD(EnableAdjustOrientation()), FIELD(IsResource),
    // TIFF
    FIELD(TIFF_Compression), FIELD(TIFF_ImageIndex()), FIELD(TIFF_PhotometInterpret), FIELD(TIFF_PlanarConf),
    FIELD(TIFF_NewSubfileType), FIELD(TIFF_XPos), FIELD(TIFF_YPos), FIELD(TIFF_DocumentName),
    FIELD(TIFF_ImageDescription), FIELD(TIFF_PageName), FIELD(TIFF_PageNumber), FIELD(TIFF_PageCount),
    FIELD(TIFF_ImageCount()), FIELD(TIFF_Orientation()), FIELD(TIFF_JPEGQuality), FIELD(TIFF_JPEGColorSpace),
    FIELD(TIFF_FillOrder), FIELD(TIFF_ZIPCompression), FIELD(TIFF_SubIndex), FIELD(TIFF_ByteOrder),
    FIELD(TIFF_GetTile), FIELD(TIFF_StripCount), FIELD(TIFF_BigTIFF), FIELD(TIFF_Normalize32fImages),
    FIELD(TIFF_PhotoshopImageResources),
    {"TIFF_PhotoshopImageSourceData", [](TIOParams& p) { return StreamContentHex(p.TIFF_PhotoshopImageSourceData()); }},
    // GIF
    FIELD(GIF_Version), FIELD(GIF_ImageIndex()), FIELD(GIF_XPos), FIELD(GIF_YPos), FIELD(GIF_DelayTime),
    FIELD(GIF_FlagTranspColor), FIELD(GIF_TranspColor), FIELD(GIF_Interlaced), FIELD(GIF_WinWidth),
    FIELD(GIF_WinHeight), FIELD(GIF_Background), FIELD(GIF_Ratio), FIELD(GIF_ImageCount()), FIELD(GIF_Comments()),
    FIELD(GIF_Action), FIELD(GIF_RAWLoad),
    // JPEG
    FIELD(JPEG_ColorSpace), FIELD(JPEG_Quality), FIELD(JPEG_DCTMethod), FIELD(JPEG_OptimalHuffman),
    FIELD(JPEG_Smooth), FIELD(JPEG_Progressive), FIELD(JPEG_Scale),
    {"JPEG_MarkerList", [](TIOParams& p) { return StreamHex(p.JPEG_MarkerList()); }},
    FIELD(OriginalWidth), FIELD(OriginalHeight), FIELD(JPEG_EnableAdjustOrientation), FIELD(JPEG_GetExifThumbnail()),
    FIELD(JPEG_CromaSubsampling),
    // JPEG 2000, PCX, BMP
    FIELD(J2000_ColorSpace), FIELD(J2000_Rate), FIELD(J2000_ScalableBy), FIELD(J2000_SubSamplingH),
    FIELD(J2000_SubSamplingV), FIELD(J2000_Reduce), FIELD(J2000_Quality), FIELD(PCX_Version), FIELD(PCX_Compression),
    FIELD(BMP_Version), FIELD(BMP_Compression), FIELD(BMP_HandleTransparency),
    // ICO, CUR
    FIELD(ICO_ImageIndex()), FIELD(ICO_Background),
    {"ICO_Sizes",
     [](TIOParams& p) {
       String s;
       for (const TIOICOSize& size : p.ICO_Sizes) s += QStringLiteral("%1x%2;").arg(size.Width).arg(size.Height);
       for (int32_t bits : p.ICO_BitCount) s += QString::number(bits) + u';';
       return s;
     }},
    FIELD(ICO_Format), FIELD(CUR_ImageIndex()), FIELD(CUR_XHotSpot), FIELD(CUR_YHotSpot), FIELD(CUR_Background),
    // PNG
    FIELD(PNG_Interlaced), FIELD(PNG_Background), FIELD(PNG_Filter), FIELD(PNG_Compression), FIELD(PNG_TextKeys()),
    FIELD(PNG_TextValues()),
    // DICOM
    {"DICOM_Tags", [](TIOParams& p) { return StreamHex(p.DICOM_Tags()); }}, FIELD(DICOM_WindowCenterOffset),
    FIELD(DICOM_Range), FIELD(DICOM_Compression()), FIELD(DICOM_JPEGQuality), FIELD(DICOM_J2000Rate),
    FIELD(DICOM_RescaleIntercept), FIELD(DICOM_RescaleSlope), FIELD(DICOM_WindowCenter), FIELD(DICOM_WindowWidth),
    FIELD(DICOM_ContainsImage),
    // PSD, quality, TGA
    FIELD(PSD_LoadLayers), FIELD(PSD_ReplaceLayers), FIELD(PSD_HasPremultipliedAlpha), FIELD(PSD_LargeDocumentFormat),
    FIELD(PSD_SelectLayer), FIELD(PSD_HasMergedImage), FIELD(ImageQuality()), FIELD(Lossless), FIELD(TGA_XPos),
    FIELD(TGA_YPos), FIELD(TGA_Compressed), FIELD(TGA_Descriptor), FIELD(TGA_Author), FIELD(TGA_Date),
    FIELD(TGA_ImageName), FIELD(TGA_Background), FIELD(TGA_AspectRatio), FIELD(TGA_Gamma), FIELD(TGA_GrayLevel),
    // IPTC, frames, PostScript, PDF
    {"IPTC_Info", [](TIOParams& p) { return StreamHex(p.IPTC_Info()); }}, FIELD(AVI_FrameCount()),
    FIELD(AVI_FrameDelayTime), FIELD(PS_PaperWidth), FIELD(PS_PaperHeight), FIELD(PS_Compression), FIELD(PS_Title),
    FIELD(PDF_PaperWidth), FIELD(PDF_PaperHeight), FIELD(PDF_PageMargin), FIELD(PDF_Compression), FIELD(PDF_Title),
    FIELD(PDF_Author), FIELD(PDF_Subject), FIELD(PDF_Keywords), FIELD(PDF_Creator), FIELD(PDF_Producer),
    FIELD(PDF_CreateDate), FIELD(PDF_ModifyDate),
    // Annotations and profiles
    {"VazuzAdAnnot", [](TIOParams& p) { return Hex(p.VazuzAdAnnot()->SaveToBuffer()); }},
    {"InputICCProfile", [](TIOParams& p) { return ProfileHex(p.InputICCProfileOrNull()); }},
    {"OutputICCProfile", [](TIOParams& p) { return ProfileHex(p.OutputICCProfileOrNull()); }},
    {"DefaultICCProfile", [](TIOParams& p) { return ProfileHex(p.DefaultICCProfileOrNull()); }},
    // Camera raw
    FIELD(RAW_HalfSize), FIELD(RAW_Gamma), FIELD(RAW_GammaToeSlope), FIELD(RAW_Bright), FIELD(RAW_AutoBright),
    FIELD(RAW_Highlight), FIELD(RAW_RedScale), FIELD(RAW_BlueScale), FIELD(RAW_Interpolation),
    FIELD(RAW_QuickInterpolate), FIELD(RAW_UseAutoWB), FIELD(RAW_UseCameraWB), FIELD(RAW_FourColorRGB),
    FIELD(RAW_OutputColorSpace), FIELD(RAW_GetEmbeddedJpeg), FIELD(RAW_UserWhiteBalance(0)),
    FIELD(RAW_UserWhiteBalance(1)), FIELD(RAW_UserWhiteBalance(2)), FIELD(RAW_UserWhiteBalance(3)),
    FIELD(RAW_EmbeddedJpegMinWidth), FIELD(RAW_EmbeddedJpegMinHeight), FIELD(RAW_EmbeddedJpegLoading),
    FIELD(RAW_Camera), FIELD(RAW_GetExifThumbnail), FIELD(RAW_AutoAdjustColors), FIELD(RAW_FallbackToEmbeddedJpeg),
    // Media files, raw bitmaps, layers files, SVG, WIC
    FIELD(MEDIAFILE_FrameCount()), FIELD(MEDIAFILE_FrameDelayTime), FIELD(BMPRAW_ChannelOrder), FIELD(BMPRAW_Planes),
    FIELD(BMPRAW_RowAlign), FIELD(BMPRAW_HeaderSize), FIELD(BMPRAW_DataFormat), FIELD(IEN_Compression),
    FIELD(IEN_Description), FIELD(IEN_LayerCount()), FIELD(IEN_Version()), FIELD(IEN_GetThumbnail),
    FIELD(IEN_StoreBackground), FIELD(IEN_SaveAsVersion), FIELD(SVG_ImageCompression), FIELD(WIC_CodecInfo.Name),
    FIELD(WIC_CodecInfo.Author), FIELD(WIC_CodecInfo.Version),
};

// ---- Round trips ---------------------------------------------------------------------

TEST(IOParamsStream, RoundTripReproducesEveryStoredField) {
  TIOParams source;
  Fill(source);
  const Bytes bytes = Saved(source);
  TIOParams loaded;
  Load(loaded, bytes);
  TIOParams fresh;
  for (const FieldCase& field : kStoredFields) {
    SCOPED_TRACE(field.Name);
    const String expected = field.Read(source);
    EXPECT_EQ(field.Read(loaded), expected);
    // A value that equals the default would prove nothing.
    EXPECT_NE(field.Read(fresh), expected);
  }
  EXPECT_EQ(Saved(loaded), bytes);
}

TEST(IOParamsStream, LoadedRecordHoldsEveryKindOfMetadataTheStreamCarries) {
  TIOParams source;
  Fill(source);
  TIOParams loaded;
  Load(loaded, Saved(source));
  const TIEMetaInfoItems kinds = loaded.ContainsInfo();
  for (TIEMetaInfoItem kind : {ierAnnotations, ierDicomTags, ierICC, ierIPTC, ierJPEGMarkers, ierOtherTextMeta,
                               ierOtherResources}) {
    SCOPED_TRACE(int(kind));
    EXPECT_TRUE(kinds.Contains(kind));
  }
  // The palette of the stream replaces the target's, and a stream without one frees it.
  TIOParams plain;
  const TRGB one[1] = {{9, 9, 9}};
  loaded.InitColorMap(1, one);
  Load(loaded, Saved(plain));
  EXPECT_EQ(loaded.ColorMapCount(), 0);
  EXPECT_EQ(loaded.ColorMap(), nullptr);
}

// The fields the stream does not hold keep whatever the target had.
TEST(IOParamsStream, FieldsNotStoredKeepTheTargetsValues) {
  TIOParams source;
  Fill(source);
  source.TIFF_EnableAdjustOrientation = false;
  const Bytes bytes = Saved(source);

  TIOParams target;
  target.PNG_Chunks()->Add(QStringLiteral("tEXt chunk"));
  target.PDF_ImageOptions = {iepioCentered};
  target.PDF_FileVersion = QStringLiteral("1.7");
  target.TIFF_EnableAdjustOrientation = true;
  target.JPEG_Scale_Used = 4;
  target.JPEG_WarningTot = 3;
  target.JPEG_WarningCode = 2;
  target.DICOM_RangeAdjusted = true;
  target.SetXMP_Info("<x:xmpmeta/>");
  target.SVG_Title = QStringLiteral("Drawing");
  target.SVG_TagCount = 5;
  target.PXM_Comments()->Add(QStringLiteral("pxm comment"));
  target.RAW_ExtraParams = "-w";
  TIEImagingAnnot* annot = target.ImagingAnnot();
  Load(target, bytes);

  ASSERT_EQ(target.PNG_Chunks()->Count(), 1);
  EXPECT_EQ(target.PNG_Chunks()->Strings(0), QStringLiteral("tEXt chunk"));
  EXPECT_TRUE(target.PDF_ImageOptions.Contains(iepioCentered));
  EXPECT_EQ(target.PDF_FileVersion, QStringLiteral("1.7"));
  EXPECT_TRUE(target.TIFF_EnableAdjustOrientation);
  EXPECT_EQ(target.JPEG_Scale_Used, 4);
  EXPECT_EQ(target.JPEG_WarningTot, 3);
  EXPECT_EQ(target.JPEG_WarningCode, 2);
  EXPECT_TRUE(target.DICOM_RangeAdjusted);
  EXPECT_EQ(target.XMP_Info(), "<x:xmpmeta/>");
  EXPECT_EQ(target.SVG_Title, QStringLiteral("Drawing"));
  EXPECT_EQ(target.SVG_TagCount, 5);
  EXPECT_EQ(target.PXM_Comments()->Count(), 1);
  EXPECT_EQ(target.RAW_ExtraParams, "-w");
  EXPECT_EQ(target.ImagingAnnotOrNull(), annot);
  // The stream's dictionary replaced the target's: no merge is pending.
  EXPECT_EQ(target.Dict()->DumpJSON(), source.Dict()->DumpJSON());
}

TEST(IOParamsStream, FileRoundTripAndMissingFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const String name = dir.filePath(QStringLiteral("params.bin"));
  TIOParams source;
  Fill(source);
  source.SaveToFile(name);
  TIOParams loaded;
  loaded.LoadFromFile(name, true);
  EXPECT_EQ(Saved(loaded), Saved(source));

  TIOParams untouched;
  untouched.FileType = 11;
  EXPECT_THROW(untouched.LoadFromFile(dir.filePath(QStringLiteral("missing.bin")), true), EFOpenError);
  EXPECT_EQ(untouched.FileType, 11);
  // Saving into a folder that does not exist raises and creates nothing.
  EXPECT_THROW(source.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/params.bin"))), EStreamError);
}

// ---- Layout ------------------------------------------------------------------------------

TEST(IOParamsStreamLayout, BeginsWithTheMagicAndTheVersion) {
  TIOParams fresh;
  const Bytes bytes = Saved(fresh);
  const Bytes expected = {15,  0,   0,   0,   'I', 'E', 'I', 'O', 'P', 'A', 'R', 'A',
                          'M', 'S', 'M', 'A', 'G', 'I', 'C', 144, 51,  0,   0};
  ASSERT_GE(bytes.size(), expected.size());
  EXPECT_EQ(Prefix(bytes, expected.size()), expected);
}

// The general fields right after the dictionary and the EXIF block, in
// their stored forms.
TEST(IOParamsStreamLayout, GeneralFieldsFollowInOrder) {
  TIOParams p;
  p.Filename = QStringLiteral("ab");
  p.FileType = 0x0102;
  p.BitsPerSample = 3;
  p.SamplesPerPixel = 4;
  p.SetWidth(5);
  p.SetHeight(6);
  p.LoadToWidth = 7;
  p.LoadToHeight = 8;
  p.AutoScaleImport = true;
  p.SetDpiX(300);
  p.SetDpiY(301);
  const TRGB palette[1] = {{0xB0, 0x60, 0x40}};
  p.InitColorMap(1, palette);
  const Bytes bytes = Saved(p);
  const String json = p.Dict()->DumpJSON();
  const size_t block = 23 + 4 + 2 * size_t(json.size());
  ASSERT_EQ(FindExifBlock(bytes).At, block);
  // The block: the record's description and resolution as a TIFF.
  EXPECT_EQ(Prefix(Bytes(bytes.begin() + block + 4, bytes.end()), 4), (Bytes{'I', 'I', 42, 0}));
  const size_t at = FindExifBlock(bytes).End;
  const Bytes expected = {2, 0, 0, 0, 'a', 0, 'b', 0,    // Filename as UTF-16
                          2, 1, 0, 0,                    // FileType
                          3, 0, 0, 0, 4, 0, 0, 0,        // BitsPerSample, SamplesPerPixel
                          5, 0, 0, 0, 6, 0, 0, 0,        // Width, Height
                          7, 0, 0, 0, 8, 0, 0, 0, 1,     // LoadToWidth, LoadToHeight, AutoScaleImport
                          44, 1, 0, 0, 45, 1, 0, 0,      // DpiX, DpiY
                          1, 0, 0, 0, 0xB0, 0x60, 0x40}; // ColorMapCount, b g r
  ASSERT_GE(bytes.size(), at + expected.size());
  EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + expected.size()), expected);
}

TEST(IOParamsStreamLayout, PaletteAndPhotoshopDataCostOnlyTheirBytes) {
  TIOParams plain;
  const size_t base = Saved(plain).size();
  TIOParams withPalette;
  const TRGB palette[2] = {};
  withPalette.InitColorMap(2, palette);
  EXPECT_EQ(Saved(withPalette).size(), base + 6);
  TIOParams withData;
  auto data = std::make_unique<TMemoryStream>();
  data->WriteBuffer("12345", 5);
  withData.SetTIFF_PhotoshopImageSourceData(std::move(data));
  EXPECT_EQ(Saved(withData).size(), base + 5);
}

TEST(IOParamsStreamLayout, SavingMakesTheProfilesAndTheTagList) {
  TIOParams fresh;
  EXPECT_FALSE(fresh.OutputICCProfile_Assigned());
  EXPECT_FALSE(fresh.ContainsInfo().Contains(ierICC));
  Saved(fresh);
  EXPECT_TRUE(fresh.OutputICCProfile_Assigned());
  EXPECT_TRUE(fresh.InputICCProfile_Assigned());
  EXPECT_TRUE(fresh.DefaultICCProfile_Assigned());
  EXPECT_NE(fresh.DICOM_TagsOrNull(), nullptr);
  EXPECT_TRUE(fresh.ContainsInfo().Contains(ierICC));
}

// A pending XMP packet reaches the stream through the dictionary.
TEST(IOParamsStreamLayout, PendingXMPIsMergedBeforeTheDictionaryIsWritten) {
  TIOParams source;
  source.SetXMP_Info(
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/></rdf:RDF></x:xmpmeta>");
  TIOParams loaded;
  Load(loaded, Saved(source));
  EXPECT_TRUE(loaded.Dict()->Exists(QStringLiteral("XMP")));
  EXPECT_EQ(loaded.Dict()->DumpJSON(), source.Dict()->DumpJSON());
}

TEST(IOParamsStreamLayout, PhotoshopDataGoesToATemporaryFileAboveOneMegabyte) {
  struct Case {
    int64_t Size;
    bool InFile;
  };
  for (const Case c : {Case{1048575, false}, Case{1048576, true}}) {
    SCOPED_TRACE(c.Size);
    TIOParams source;
    auto data = std::make_unique<TMemoryStream>();
    data->SetSize(c.Size);
    data->Memory()[0] = 0xA5;
    data->Memory()[c.Size - 1] = 0x5A;
    source.SetTIFF_PhotoshopImageSourceData(std::move(data));
    TIOParams loaded;
    Load(loaded, Saved(source));
    TStream* back = loaded.TIFF_PhotoshopImageSourceData();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<TIETemporaryFileStream*>(back) != nullptr, c.InFile);
    EXPECT_EQ(dynamic_cast<TMemoryStream*>(back) != nullptr, !c.InFile);
    EXPECT_EQ(back->Position(), 0);
    ASSERT_EQ(back->Size(), c.Size);
    uint8_t first = 0, last = 0;
    back->ReadBuffer(&first, 1);
    back->SetPosition(c.Size - 1);
    back->ReadBuffer(&last, 1);
    EXPECT_EQ(first, 0xA5);
    EXPECT_EQ(last, 0x5A);
    if (auto* file = dynamic_cast<TIETemporaryFileStream*>(back)) {
      EXPECT_TRUE(QFileInfo(file->FileName()).fileName().startsWith(QStringLiteral("TREA")));
    }
  }
}

// ---- Older versions --------------------------------------------------------------------

// Every version's writer and reader agree on the layout: a record written in
// version v, read and written again in v, gives the same bytes.
TEST(IOParamsStreamVersions, EveryVersionReadsBackWhatItWrote) {
  std::vector<int32_t> versions;
  for (int32_t v = 0; v <= 120; ++v) versions.push_back(v);
  for (int32_t v : {13099, 13100, 13199, 13200}) versions.push_back(v);
  TIOParams source;
  Fill(source);
  for (int32_t v : versions) {
    SCOPED_TRACE(v);
    const Bytes bytes = SavedVersion(source, v);
    TIOParams loaded;
    Load(loaded, bytes);
    EXPECT_EQ(SavedVersion(loaded, v), bytes);
  }
}

TEST(IOParamsStreamVersions, FrameDelaysAreIntegersBeforeVersion45) {
  TIOParams source;
  source.AVI_FrameDelayTime = 40;
  source.MEDIAFILE_FrameDelayTime = 66;
  const Bytes v44 = SavedVersion(source, 44);
  const Bytes v45 = SavedVersion(source, 45);
  // Two i32 became two f64; no other field joined at 45.
  EXPECT_EQ(v45.size(), v44.size() + 8);
  for (const Bytes* bytes : {&v44, &v45}) {
    TIOParams loaded;
    Load(loaded, *bytes);
    EXPECT_EQ(loaded.AVI_FrameDelayTime, 40.0);
    EXPECT_EQ(loaded.MEDIAFILE_FrameDelayTime, 66.0);
  }
  source.AVI_FrameDelayTime = 40.75;
  TIOParams loaded;
  Load(loaded, SavedVersion(source, 44));
  EXPECT_EQ(loaded.AVI_FrameDelayTime, 40.0);
  Load(loaded, SavedVersion(source, 45));
  EXPECT_EQ(loaded.AVI_FrameDelayTime, 40.75);
}

TEST(IOParamsStreamVersions, PdfTextsAndTheRetiredValue) {
  TIOParams source;
  source.PDF_Title = QStringLiteral("Title");      // 5
  source.PDF_Author = QStringLiteral("Au");        // 2
  source.PDF_Keywords = QStringLiteral("k");       // 1
  source.PDF_CreateDate = QStringLiteral("D:2024");  // 6
  source.PDF_ModifyDate = QStringLiteral("D:2025");  // 6
  const Bytes v100 = SavedVersion(source, 100);
  const Bytes v101 = SavedVersion(source, 101);
  const Bytes v114 = SavedVersion(source, 114);
  const Bytes v115 = SavedVersion(source, 115);
  // Six 8-bit texts (8 letters) became six UTF-16 ones, and two dates arrived.
  EXPECT_EQ(v101.size(), v100.size() + 8 + 2 * (4 + 2 * 6));
  // The retired i32 is gone from 115 on.
  EXPECT_EQ(v115.size() + 4, v114.size());

  TIOParams loaded;
  loaded.PDF_CreateDate = QStringLiteral("kept");
  Load(loaded, v100);
  EXPECT_EQ(loaded.PDF_Title, QStringLiteral("Title"));
  EXPECT_EQ(loaded.PDF_Keywords, QStringLiteral("k"));
  EXPECT_EQ(loaded.PDF_CreateDate, QStringLiteral("kept"));
  Load(loaded, v101);
  EXPECT_EQ(loaded.PDF_CreateDate, QStringLiteral("D:2024"));
  EXPECT_EQ(loaded.PDF_ModifyDate, QStringLiteral("D:2025"));
}

TEST(IOParamsStreamVersions, OldFormsOfTheFirstFields) {
  TIOParams source;
  source.Filename = QStringLiteral("Caf\u00e9.jpg");
  source.FileType = 3;
  source.SetImageIndex(4);
  source.CUR_XHotSpot = 7;
  source.RAW_ExtraParams = "-q 3";
  source.PXM_Comments()->Add(QStringLiteral("P6 comment"));

  struct Case {
    int32_t Version;
    int32_t IcoIndex, CurIndex, HotSpot;
    bool ExtraParams, PxmComments;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false, false},     // the four i32 in place of the icon fields
      {1, 4, 4, 7, false, false},     // FileType as one byte
      {5, 4, 4, 7, false, true},      // comments from 5
      {35, 4, 4, 7, true, true},      // extra raw parameters from 35
      {13199, 4, 4, 7, true, true},   // both still there
      {13200, 4, 4, 7, false, false}, // neither written any more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Version);
    TIOParams loaded;
    loaded.SetImageIndex(9);
    loaded.CUR_XHotSpot = 9;
    Load(loaded, SavedVersion(source, c.Version));
    EXPECT_EQ(loaded.Filename, source.Filename);  // 8-bit in the system code page until 13200
    EXPECT_EQ(loaded.FileType, 3);
    EXPECT_EQ(loaded.ICO_ImageIndex(), c.IcoIndex);
    EXPECT_EQ(loaded.CUR_ImageIndex(), c.CurIndex);
    EXPECT_EQ(loaded.CUR_XHotSpot, c.HotSpot);
    EXPECT_EQ(loaded.RAW_ExtraParams, c.ExtraParams ? "-q 3" : "");
    EXPECT_EQ(loaded.PXM_Comments()->Count(), c.PxmComments ? 1 : 0);
  }
}

}  // namespace
