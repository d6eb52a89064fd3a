// Helpers shared by the parameter stream tests: byte buffers of saved
// records, searching and patching them, and a record with every stored field
// away from its default.
#pragma once

#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/io_params_stream.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/vector_annotations.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace params_stream_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Saved(TIOParams& P) {
  TMemoryStream stream;
  P.SaveToStream(&stream);
  return stream.Bytes();
}

inline Bytes SavedVersion(TIOParams& P, int32_t Version) {
  TMemoryStream stream;
  IESaveIOParamsStreamVersion(P, &stream, Version);
  return stream.Bytes();
}

// Loads the whole of Data; the position must end at its end.
inline void Load(TIOParams& P, const Bytes& Data, bool CheckMagic = true) {
  TReadOnlyMemoryStream stream(Data.data(), int64_t(Data.size()));
  P.LoadFromStream(&stream, CheckMagic);
  EXPECT_EQ(stream.Position(), stream.Size());
}

inline Bytes Prefix(const Bytes& Data, size_t Length) { return Bytes(Data.begin(), Data.begin() + Length); }

inline Bytes LE32(uint32_t Value) {
  return {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
}

inline uint32_t Get32(const Bytes& Data, size_t Offset) {
  return Offset + 4 <= Data.size() ? uint32_t(Data[Offset]) | uint32_t(Data[Offset + 1]) << 8 |
                                         uint32_t(Data[Offset + 2]) << 16 | uint32_t(Data[Offset + 3]) << 24
                                   : 0;
}

// Where the EXIF block of a saved record lies: its i32 byte count and its
// bytes, right after the magic, the version and the dictionary. Bytes of
// a version without a block, or of another form, give an empty span at 0.
struct ExifBlockSpan {
  size_t At = 0;   // of the count
  size_t End = 0;  // past the block's bytes
};
inline ExifBlockSpan FindExifBlock(const Bytes& Data) {
  size_t at = 4 + 15;  // the magic as a counted 8-bit text
  if (Get32(Data, 0) != 15 || at + 4 > Data.size()) return {};
  const int32_t version = int32_t(Get32(Data, at));
  at += 4;
  if (version > 50) at += 4 + 2 * size_t(Get32(Data, at));  // the dictionary as UTF-16
  if (version <= 42 || at + 4 > Data.size()) return {};
  const size_t end = at + 4 + size_t(Get32(Data, at));
  return end <= Data.size() ? ExifBlockSpan{at, end} : ExifBlockSpan{};
}

// Offset of the first little-endian occurrence of Sentinel after From; by
// default among the record's own fields, past the EXIF block, which carries
// copies of some of them (the resolution, the description).
inline size_t Find32(const Bytes& Data, uint32_t Sentinel, size_t From) {
  const Bytes needle = LE32(Sentinel);
  auto it = std::search(Data.begin() + From, Data.end(), needle.begin(), needle.end());
  if (it == Data.end()) ADD_FAILURE() << "sentinel " << Sentinel << " not found";
  return size_t(it - Data.begin());
}
inline size_t Find32(const Bytes& Data, uint32_t Sentinel) { return Find32(Data, Sentinel, FindExifBlock(Data).End); }

inline size_t FindText(const Bytes& Data, const std::string& Text) {
  const Bytes needle(Text.begin(), Text.end());
  auto it = std::search(Data.begin() + FindExifBlock(Data).End, Data.end(), needle.begin(), needle.end());
  if (it == Data.end()) ADD_FAILURE() << "text " << Text << " not found";
  return size_t(it - Data.begin());
}

// Data without its EXIF block's bytes (its count says 0).
inline Bytes WithoutExifBlock(const Bytes& Data) {
  const ExifBlockSpan block = FindExifBlock(Data);
  if (block.End == 0) return Data;
  Bytes out(Data.begin(), Data.begin() + block.At);
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), Data.begin() + block.End, Data.end());
  return out;
}

inline void Patch32(Bytes& Data, size_t Offset, uint32_t Value) {
  const Bytes b = LE32(Value);
  std::copy(b.begin(), b.end(), Data.begin() + Offset);
}

inline String Hex(const Bytes& Data) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size())).toHex());
}

template <class Object>
inline String StreamHex(const Object* O) {
  TMemoryStream stream;
  O->SaveToStream(&stream);
  return Hex(stream.Bytes());
}

inline String ProfileHex(const TIEICC* Profile) {
  if (Profile == nullptr) return QStringLiteral("none");
  return Hex(Bytes(Profile->Raw(), Profile->Raw() + Profile->RawLength()));
}

inline String StreamContentHex(TStream* S) {
  if (S == nullptr) return QStringLiteral("none");
  Bytes data(size_t(S->Size()));
  const int64_t position = S->Position();
  S->SetPosition(0);
  S->ReadBuffer(data.data(), int64_t(data.size()));
  S->SetPosition(position);
  return Hex(data);
}


inline void AddMarker(TIEMarkerList* L, uint8_t Code, const std::string& Data) {
  L->AddMarker(Code, Data.data(), uint16_t(Data.size()));
}

inline void LoadProfileBytes(TIEICC* Profile, const std::string& Data) {
  Profile->LoadFromBuffer(Data.data(), int32_t(Data.size()));
}

// Every stored field away from its default, every kind of metadata present.
inline void Fill(TIOParams& p) {
  TIEDictionary* dict = p.Dict();
  dict->InsertString(QStringLiteral("Caption"), QStringLiteral("Harbour at dusk"));
  auto xmp = std::make_unique<TIEDictionary>();
  xmp->InsertInteger(QStringLiteral("xmp:Rating"), 4);
  xmp->InsertList(QStringLiteral("dc:subject"), {TIEDictionaryValue::MakeString(QStringLiteral("boats")),
                                                 TIEDictionaryValue::MakeDouble(2.5)});
  dict->InsertDictionary(QStringLiteral("XMP"), std::move(xmp));

  p.Filename = QStringLiteral("/photos/Caf\u00e9 harbour.tif");
  p.FileType = 1;
  p.BitsPerSample = 16;
  p.SamplesPerPixel = 4;
  p.SetWidth(1234);
  p.SetHeight(567);
  p.LoadToWidth = 300;
  p.LoadToHeight = 200;
  p.AutoScaleImport = true;
  p.SetDpiX(240);
  p.SetDpiY(150);
  const TRGB palette[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  p.InitColorMap(3, palette);
  p.SetImageIndex(5);
  p.SetImageCount(9);
  p.SetGetThumbnail(true);
  p.GetMetaData = false;
  p.SetEnableAdjustOrientation(true);
  p.IsResource = true;
  p.SetImageQuality(0.65);  // before the qualities it fans out to

  p.TIFF_Compression = ioTIFF_LZW;
  p.TIFF_PhotometInterpret = ioTIFF_CMYK;
  p.TIFF_PlanarConf = 2;
  p.TIFF_NewSubfileType = 1;
  p.TIFF_XPos = 11;
  p.TIFF_YPos = 12;
  p.TIFF_DocumentName = "Doc";
  p.TIFF_ImageDescription = "Desc \xE9";
  p.TIFF_PageName = "Page";
  p.TIFF_PageNumber = 2;
  p.TIFF_PageCount = 3;
  p.SetTIFF_Orientation(6);
  p.TIFF_JPEGQuality = 77;
  p.TIFF_JPEGColorSpace = ioJPEG_CMYK;
  p.TIFF_FillOrder = 2;
  p.TIFF_ZIPCompression = 2;
  p.TIFF_SubIndex = 1;
  p.TIFF_ByteOrder = ioBigEndian;
  p.TIFF_GetTile = 4;
  p.TIFF_StripCount = 8;
  p.TIFF_BigTIFF = true;
  p.TIFF_Normalize32fImages = false;
  p.TIFF_PhotoshopImageResources = {'8', 'B', 'I', 'M', 1, 2};
  auto layers = std::make_unique<TMemoryStream>();
  layers->WriteBuffer("LAYERDATA", 9);
  p.SetTIFF_PhotoshopImageSourceData(std::move(layers));

  p.GIF_Version = "GIF87a";
  p.GIF_XPos = 3;
  p.GIF_YPos = 4;
  p.GIF_DelayTime = 25;
  p.GIF_FlagTranspColor = true;
  p.GIF_TranspColor = {10, 20, 30};
  p.GIF_Interlaced = true;
  p.GIF_WinWidth = 640;
  p.GIF_WinHeight = 480;
  p.GIF_Background = {40, 50, 60};
  p.GIF_Ratio = 49;
  p.GIF_Comments()->Add(QStringLiteral("first"));
  p.GIF_Comments()->Add(QStringLiteral("zweite Zeile \u00e4"));
  p.GIF_Action = ioGIF_RestorePrev;
  p.GIF_RAWLoad = true;

  p.JPEG_ColorSpace = ioJPEG_GRAYLEV;
  p.JPEG_Quality = 91;
  p.JPEG_DCTMethod = ioJPEG_FLOAT;
  p.JPEG_OptimalHuffman = true;
  p.JPEG_Smooth = 10;
  p.JPEG_Progressive = true;
  p.JPEG_Scale = ioJPEG_QUARTER;
  AddMarker(p.JPEG_MarkerList(), 0xFE, "MARKERSENTINEL comment");
  AddMarker(p.JPEG_MarkerList(), 0xED, "Photoshop 3.0");
  p.OriginalWidth = 4000;
  p.OriginalHeight = 3000;
  p.JPEG_CromaSubsampling = ioJPEG_NONE;

  p.J2000_ColorSpace = ioJ2000_YCbCr;
  p.J2000_Rate = 0.5;
  p.J2000_ScalableBy = ioJ2000_Resolution;
  p.J2000_SubSamplingH = 2;
  p.J2000_SubSamplingV = 3;
  p.J2000_Reduce = 1;
  p.J2000_Quality = 55.5;
  p.PCX_Version = 3;
  p.PCX_Compression = ioPCX_UNCOMPRESSED;
  p.BMP_Version = ioBMP_V5;
  p.BMP_Compression = ioBMP_RLE;
  p.BMP_HandleTransparency = true;

  p.ICO_Background = {1, 1, 1};
  p.ICO_Sizes[0] = {16, 16};
  p.ICO_Sizes[1] = {32, 48};
  p.ICO_BitCount[0] = 4;
  p.ICO_BitCount[1] = 32;
  p.ICO_Format = ieifPNG;
  p.CUR_XHotSpot = 5;
  p.CUR_YHotSpot = 6;
  p.CUR_Background = {2, 2, 2};

  p.PNG_Interlaced = true;
  p.PNG_Background = {7, 7, 7};
  p.PNG_Filter = ioPNG_FILTER_PAETH;
  p.PNG_Compression = 9;
  p.PNG_TextKeys()->Add(QStringLiteral("Title"));
  p.PNG_TextValues()->Add(QStringLiteral("Boats"));

  p.DICOM_Tags()->SetTagString(0x0010, 0x0010, QStringLiteral("Doe^John"), true);
  p.DICOM_WindowCenterOffset = 1.5;
  p.DICOM_Range = iedrSetBlackWhite;
  p.SetDICOM_Compression(iedcRLE);
  p.DICOM_JPEGQuality = 70;
  p.DICOM_J2000Rate = 0.2;
  p.DICOM_RescaleIntercept = -1024;
  p.DICOM_RescaleSlope = 2;
  p.DICOM_WindowCenter = 40;
  p.DICOM_WindowWidth = 400;
  p.DICOM_ContainsImage = false;

  p.PSD_LoadLayers = true;
  p.PSD_ReplaceLayers = false;
  p.PSD_HasPremultipliedAlpha = true;
  p.PSD_LargeDocumentFormat = true;
  p.PSD_SelectLayer = "Layer 2";
  p.PSD_HasMergedImage = false;
  p.Lossless = true;

  p.TGA_XPos = 1;
  p.TGA_YPos = 2;
  p.TGA_Compressed = false;
  p.TGA_Descriptor = "d";
  p.TGA_Author = "a";
  p.TGA_Date = 45000.25;
  p.TGA_ImageName = "n";
  p.TGA_Background = {3, 3, 3};
  p.TGA_AspectRatio = 1.5;
  p.TGA_Gamma = 1.8;
  p.TGA_GrayLevel = true;

  p.IPTC_Info()->AddStringItem(2, 5, "Object name");
  p.IPTC_Info()->AddStringItem(2, 25, "boats");
  p.AVI_FrameDelayTime = 41.5;

  p.PS_PaperWidth = 612;
  p.PS_PaperHeight = 792;
  p.PS_Compression = ioPS_JPEG;
  p.PS_Title = "Print";
  p.PDF_PaperWidth = 1000;
  p.PDF_PaperHeight = 2000;
  p.PDF_PageMargin = 36;
  p.PDF_Compression = ioPDF_LZW;
  p.PDF_Title = QStringLiteral("T\u00eftle");
  p.PDF_Author = QStringLiteral("Author");
  p.PDF_Subject = QStringLiteral("Subject");
  p.PDF_Keywords = QStringLiteral("k1, k2");
  p.PDF_Creator = QStringLiteral("Creator");
  p.PDF_Producer = QStringLiteral("Producer");
  p.PDF_CreateDate = QStringLiteral("D:20240101120000");
  p.PDF_ModifyDate = QStringLiteral("D:20240102120000");

  const std::string annot = std::string("VAZUZADANNOT") + "objects";
  p.VazuzAdAnnot()->LoadFromBuffer(annot.data(), int32_t(annot.size()));
  LoadProfileBytes(p.InputICCProfile(), "input profile bytes");
  LoadProfileBytes(p.OutputICCProfile(), "output");
  LoadProfileBytes(p.DefaultICCProfile(), "default profile");

  p.RAW_HalfSize = true;
  p.RAW_Gamma = 1.1;
  p.RAW_GammaToeSlope = 2.2;
  p.RAW_Bright = 1.3;
  p.RAW_AutoBright = false;
  p.RAW_Highlight = ieRAWHighlightRebuild3;
  p.RAW_RedScale = 1.4;
  p.RAW_BlueScale = 1.6;
  p.RAW_Interpolation = ieRAWInterpolationAHD;
  p.RAW_QuickInterpolate = false;
  p.RAW_UseAutoWB = true;
  p.RAW_UseCameraWB = true;
  p.RAW_FourColorRGB = true;
  p.RAW_OutputColorSpace = iercsWIDE;
  p.RAW_GetEmbeddedJpeg = true;
  for (int32_t i = 0; i < 4; ++i) p.SetRAW_UserWhiteBalance(i, 1.25 + i);
  p.RAW_EmbeddedJpegMinWidth = 640;
  p.RAW_EmbeddedJpegMinHeight = 480;
  p.RAW_EmbeddedJpegLoading = ierlScaled;
  p.RAW_Camera = "Canon EOS R5";
  p.RAW_AutoAdjustColors = true;
  p.RAW_FallbackToEmbeddedJpeg = false;

  p.MEDIAFILE_FrameDelayTime = 33.25;
  p.BMPRAW_ChannelOrder = coBGR;
  p.BMPRAW_Planes = plPlanar;
  p.BMPRAW_RowAlign = 32;
  p.BMPRAW_HeaderSize = 54;
  p.BMPRAW_DataFormat = dfTextHex;
  p.IEN_Compression = 3;
  p.IEN_Description = QStringLiteral("Layers \u2713");
  p.SetIENInfo(7, 4);
  p.IEN_StoreBackground = false;
  p.IEN_SaveAsVersion = 2;
  p.SVG_ImageCompression = 3;
  p.WIC_CodecInfo = {QStringLiteral("Codec"), QStringLiteral("Maker"), QStringLiteral("1.2")};
}


}  // namespace params_stream_test
