// The parameter record's stored form, writing: every field is put down with
// its fixed size, in the layout of a chosen version (the current one
// for SaveToStream), and the EXIF block is the record's tags as a TIFF
// (IEWriteTIFFParams). The reader is io_params_stream_reader.cpp.
#include "imaging/metadata/io_params_stream.h"

#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/metadata_stream_io.h"
#include "imaging/metadata/tiff_params.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/pixel/stream_layouts.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using ie_metadata_io::WriteLE;

// A frame delay in the old i32 form: truncated, kept inside the range.
int32_t TruncToInt32(double Value) {
  if (std::isnan(Value)) return 0;
  const double t = std::trunc(Value);
  if (t >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (t <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(t);
}

// ---- Field forms, writing -------------------------------------------------------

class TFieldWriter {
 public:
  explicit TFieldWriter(TStream* Stream) : fStream(Stream) {}

  TStream* Stream() const { return fStream; }
  void U8(uint8_t Value) { WriteLE<uint8_t>(fStream, Value); }
  void Bool(bool Value) { U8(Value ? 1 : 0); }
  void I32(int32_t Value) { WriteLE<int32_t>(fStream, Value); }
  void F64(double Value) {
    uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    WriteLE<uint64_t>(fStream, bits);
  }
  void RGB(TRGB Value) {
    const uint8_t bytes[3] = {Value.b, Value.g, Value.r};
    fStream->WriteBuffer(bytes, 3);
  }
  void Ansi(const AnsiString& Value) { WriteAnsiStringToStream(fStream, Value); }
  void Wide(const String& Value) { WriteWideStringToStream(fStream, Value); }
  void Lines(const TStrings* Value) { WriteStringListToStream(fStream, Value); }
  // A byte count that the i32 form cannot hold cannot be written at all.
  void Count(int64_t Value) {
    if (Value < 0 || Value > std::numeric_limits<int32_t>::max())
      throw EWriteError(QStringLiteral("Stream write error"));
    I32(int32_t(Value));
  }
  void Blob(const std::vector<uint8_t>& Value) {
    Count(int64_t(Value.size()));
    if (!Value.empty()) fStream->WriteBuffer(Value.data(), int64_t(Value.size()));
  }

 private:
  TStream* fStream;
};

// ---- Writer -----------------------------------------------------------------------

// Writes the fields of one record in the layout of version v; the gates
// mirror those of the reader below.
class TIOParamsStreamWriter {
 public:
  TIOParamsStreamWriter(TIOParams& Params, TStream* Stream, int32_t Version) : P(Params), W(Stream), v(Version) {}

  void WriteRecord() {
    W.Ansi(kIOParamsStreamMagic);
    W.I32(v);
    // Through Dict, so that a pending XMP packet is merged first.
    if (v > 50) W.Wide(P.Dict()->DumpJSON());
    if (v > 42) WriteExifBlock();
    WriteGeneral();
    WriteTIFF();
    WriteGIF();
    WriteJPEG();
    WriteJ2000();
    WritePCXAndBMP();
    WriteICOAndCUR();
    WritePNG();
    WriteDICOM();
    WritePSD();
    WriteQualityAndTGA();
    WriteIPTCAndFrames();
    WritePSAndPDF();
    WriteAnnotationAndProfiles();
    WriteRAW();
    WriteMediaAndBMPRAW();
    WriteIENSVGAndWIC();
  }

 private:
  // The record's tags alone as a TIFF; a write that falls short leaves
  // what was written, as a TIFF reader would find it.
  void WriteExifBlock() {
    TMemoryStream block;
    bool aborting = false;
    IEWriteTIFFParams(&block, P, aborting);
    W.Blob(block.Bytes());
  }

  void WriteGeneral() {
    if (v < 13200)
      W.Ansi(StringToAnsi(P.Filename));
    else
      W.Wide(P.Filename);
    if (v > 1)
      W.I32(P.FileType);
    else
      W.U8(uint8_t(P.FileType));
    W.I32(P.BitsPerSample);
    W.I32(P.SamplesPerPixel);
    W.I32(P.Width());
    W.I32(P.Height());
    if (v > 99) {
      W.I32(P.LoadToWidth);
      W.I32(P.LoadToHeight);
      W.Bool(P.AutoScaleImport);
    }
    W.I32(P.DpiX());
    W.I32(P.DpiY());
    W.I32(P.ColorMapCount());
    for (int32_t i = 0; i < P.ColorMapCount(); ++i) W.RGB(P.ColorMap()[i]);
    if (v > 24) {
      W.I32(P.ImageIndex());
      W.I32(P.ImageCount());
      W.Bool(P.GetThumbnail());
    }
    if (v > 79) W.Bool(P.GetMetaData);
    if (v > 37) W.Bool(P.EnableAdjustOrientation());
    if (v > 43) W.Bool(P.IsResource);
  }

  void WriteTIFF() {
    W.U8(P.TIFF_Compression);
    W.I32(P.TIFF_ImageIndex());
    W.U8(P.TIFF_PhotometInterpret);
    W.I32(P.TIFF_PlanarConf);
    if (v > 46) W.I32(P.TIFF_NewSubfileType);
    W.I32(P.TIFF_XPos);
    W.I32(P.TIFF_YPos);
    W.Ansi(P.TIFF_DocumentName);
    W.Ansi(P.TIFF_ImageDescription);
    W.Ansi(P.TIFF_PageName);
    W.I32(P.TIFF_PageNumber);
    W.I32(P.TIFF_PageCount);
    if (v > 3) W.I32(P.TIFF_ImageCount());
    if (v > 5) W.I32(P.TIFF_Orientation());
    if (v > 9) W.I32(P.TIFF_JPEGQuality);
    if (v > 15) W.U8(P.TIFF_JPEGColorSpace);
    if (v > 25) W.I32(P.TIFF_FillOrder);
    if (v > 29) W.I32(P.TIFF_ZIPCompression);
    if (v > 30) W.I32(P.TIFF_SubIndex);
    if (v > 31) W.U8(P.TIFF_ByteOrder);
    if (v > 39) W.I32(P.TIFF_GetTile);
    if (v > 45) W.I32(P.TIFF_StripCount);
    if (v > 50) W.Bool(P.TIFF_BigTIFF);
    if (v > 89) W.Bool(P.TIFF_Normalize32fImages);
    if (v > 49) {
      W.Blob(P.TIFF_PhotoshopImageResources);
      WritePhotoshopSourceData();
    }
  }

  // The whole stream from its start; its position is given back afterwards.
  void WritePhotoshopSourceData() {
    TStream* data = P.TIFF_PhotoshopImageSourceData();
    if (data == nullptr) {
      W.I32(0);
      return;
    }
    const int64_t size = data->Size();
    W.Count(size);
    const int64_t position = data->Position();
    data->SetPosition(0);
    if (size > 0) W.Stream()->CopyFrom(data, size);
    data->SetPosition(position);
  }

  void WriteGIF() {
    W.Ansi(P.GIF_Version);
    W.I32(P.GIF_ImageIndex());
    W.I32(P.GIF_XPos);
    W.I32(P.GIF_YPos);
    W.I32(P.GIF_DelayTime);
    W.Bool(P.GIF_FlagTranspColor);
    W.RGB(P.GIF_TranspColor);
    W.Bool(P.GIF_Interlaced);
    W.I32(P.GIF_WinWidth);
    W.I32(P.GIF_WinHeight);
    W.RGB(P.GIF_Background);
    W.I32(P.GIF_Ratio);
    if (v > 3) W.I32(P.GIF_ImageCount());
    if (v > 8) W.Lines(P.GIF_Comments());
    if (v > 11) W.U8(P.GIF_Action);
    if (v > 48) W.Bool(P.GIF_RAWLoad);
  }

  void WriteJPEG() {
    W.U8(P.JPEG_ColorSpace);
    W.I32(P.JPEG_Quality);
    W.U8(P.JPEG_DCTMethod);
    W.Bool(P.JPEG_OptimalHuffman);
    W.I32(P.JPEG_Smooth);
    W.Bool(P.JPEG_Progressive);
    if (v > 0) W.U8(P.JPEG_Scale);
    if (v > 3) P.JPEG_MarkerList()->SaveToStream(W.Stream());
    if (v > 6) {
      W.I32(P.OriginalWidth);
      W.I32(P.OriginalHeight);
    }
    if (v > 19) {
      W.Bool(P.JPEG_EnableAdjustOrientation);
      W.Bool(P.JPEG_GetExifThumbnail());
    }
    if (v > 38) W.U8(P.JPEG_CromaSubsampling);
  }

  void WriteJ2000() {
    if (v > 7) {
      W.U8(P.J2000_ColorSpace);
      W.F64(P.J2000_Rate);
      W.U8(P.J2000_ScalableBy);
    }
    if (v > 82) {
      W.I32(P.J2000_SubSamplingH);
      W.I32(P.J2000_SubSamplingV);
      W.I32(P.J2000_Reduce);
      W.F64(P.J2000_Quality);
    }
  }

  void WritePCXAndBMP() {
    W.I32(P.PCX_Version);
    W.U8(P.PCX_Compression);
    W.U8(P.BMP_Version);
    W.U8(P.BMP_Compression);
    if (v > 27) W.Bool(P.BMP_HandleTransparency);
  }

  void WriteICOAndCUR() {
    if (v == 0) {
      // The first layout kept two pairs of values here that no reader uses.
      for (int i = 0; i < 4; ++i) W.I32(0);
      return;
    }
    W.I32(P.ICO_ImageIndex());
    if (v > 2) W.RGB(P.ICO_Background);
    if (v > 10) {
      for (const TIOICOSize& size : P.ICO_Sizes) {
        W.I32(size.Width);
        W.I32(size.Height);
      }
      for (int32_t bits : P.ICO_BitCount) W.I32(bits);
    }
    if (v > 86) W.U8(P.ICO_Format);
    W.I32(P.CUR_ImageIndex());
    W.I32(P.CUR_XHotSpot);
    W.I32(P.CUR_YHotSpot);
    if (v > 2) W.RGB(P.CUR_Background);
  }

  void WritePNG() {
    W.Bool(P.PNG_Interlaced);
    W.RGB(P.PNG_Background);
    W.U8(P.PNG_Filter);
    W.I32(P.PNG_Compression);
    if (v > 22) {
      W.Lines(P.PNG_TextKeys());
      W.Lines(P.PNG_TextValues());
    }
  }

  void WriteDICOM() {
    // Through the accessor: saving makes the tag list when there was none.
    if (v > 36) P.DICOM_Tags()->SaveToStream(W.Stream());
    if (v > 47) {
      W.F64(P.DICOM_WindowCenterOffset);
      W.U8(P.DICOM_Range);
    }
    if (v > 49) {
      W.U8(P.DICOM_Compression());
      W.I32(P.DICOM_JPEGQuality);
      W.F64(P.DICOM_J2000Rate);
    }
    if (v > 51) {
      W.F64(P.DICOM_RescaleIntercept);
      W.F64(P.DICOM_RescaleSlope);
    }
    if (v > 61) {
      W.F64(P.DICOM_WindowCenter);
      W.F64(P.DICOM_WindowWidth);
    }
    if (v > 90) W.Bool(P.DICOM_ContainsImage);
  }

  void WritePSD() {
    if (v > 26) W.Bool(P.PSD_LoadLayers);
    if (v > 33) W.Bool(P.PSD_ReplaceLayers);
    if (v > 35) W.Bool(P.PSD_HasPremultipliedAlpha);
    if (v > 50) {
      W.Bool(P.PSD_LargeDocumentFormat);
      W.Ansi(P.PSD_SelectLayer);
    }
    if (v > 75) W.Bool(P.PSD_HasMergedImage);
  }

  void WriteQualityAndTGA() {
    if (v > 40) {
      W.F64(P.ImageQuality());
      W.Bool(P.Lossless);
    }
    if (v > 2) {
      W.I32(P.TGA_XPos);
      W.I32(P.TGA_YPos);
      W.Bool(P.TGA_Compressed);
      W.Ansi(P.TGA_Descriptor);
      W.Ansi(P.TGA_Author);
      W.F64(P.TGA_Date);
      W.Ansi(P.TGA_ImageName);
      W.RGB(P.TGA_Background);
      W.F64(P.TGA_AspectRatio);
      W.F64(P.TGA_Gamma);
      W.Bool(P.TGA_GrayLevel);
    }
  }

  void WriteIPTCAndFrames() {
    if (v > 3) P.IPTC_Info()->SaveToStream(W.Stream());
    if (v > 4 && v < 13200) W.Lines(P.PXM_Comments());
    if (v > 5) {
      W.I32(P.AVI_FrameCount());
      if (v < 45)
        W.I32(TruncToInt32(P.AVI_FrameDelayTime));
      else
        W.F64(P.AVI_FrameDelayTime);
    }
  }

  void WritePSAndPDF() {
    if (v > 13) {
      W.I32(P.PS_PaperWidth);
      W.I32(P.PS_PaperHeight);
      W.U8(P.PS_Compression);
      W.Ansi(P.PS_Title);
      W.I32(P.PDF_PaperWidth);
      W.I32(P.PDF_PaperHeight);
    }
    if (v > 75) W.I32(P.PDF_PageMargin);
    if (v > 13) W.U8(P.PDF_Compression);
    if (v > 100) {
      for (const String* text : {&P.PDF_Title, &P.PDF_Author, &P.PDF_Subject, &P.PDF_Keywords, &P.PDF_Creator,
                                 &P.PDF_Producer, &P.PDF_CreateDate, &P.PDF_ModifyDate})
        W.Wide(*text);
    } else if (v > 14) {
      for (const String* text :
           {&P.PDF_Title, &P.PDF_Author, &P.PDF_Subject, &P.PDF_Keywords, &P.PDF_Creator, &P.PDF_Producer})
        W.Ansi(StringToAnsi(*text));
    }
    if (v > 17 && v < 115) W.I32(0);  // a retired value
  }

  void WriteAnnotationAndProfiles() {
    if (v > 50) P.VazuzAdAnnot()->SaveToStream(W.Stream());
    // Through the accessors: saving makes the profiles when there were none.
    if (v > 16) {
      P.InputICCProfile()->SaveToStream(W.Stream(), false);
      P.OutputICCProfile()->SaveToStream(W.Stream(), false);
    }
    if (v > 32) P.DefaultICCProfile()->SaveToStream(W.Stream(), false);
  }

  void WriteRAW() {
    if (v > 17) {
      W.Bool(P.RAW_HalfSize);
      W.F64(P.RAW_Gamma);
    }
    if (v > 75) W.F64(P.RAW_GammaToeSlope);
    if (v > 17) W.F64(P.RAW_Bright);
    if (v > 75) {
      W.Bool(P.RAW_AutoBright);
      W.U8(P.RAW_Highlight);
    }
    if (v > 17) {
      W.F64(P.RAW_RedScale);
      W.F64(P.RAW_BlueScale);
    }
    if (v > 75) W.U8(P.RAW_Interpolation);
    if (v > 17) {
      W.Bool(P.RAW_QuickInterpolate);
      W.Bool(P.RAW_UseAutoWB);
      W.Bool(P.RAW_UseCameraWB);
      W.Bool(P.RAW_FourColorRGB);
    }
    if (v > 79) {
      W.U8(P.RAW_OutputColorSpace);
      W.Bool(P.RAW_GetEmbeddedJpeg);
      for (int32_t i = 0; i < 4; ++i) W.F64(P.RAW_UserWhiteBalance(i));
    }
    if (v > 90) {
      W.I32(P.RAW_EmbeddedJpegMinWidth);
      W.I32(P.RAW_EmbeddedJpegMinHeight);
      W.U8(P.RAW_EmbeddedJpegLoading);
    }
    if (v > 17) {
      W.Ansi(P.RAW_Camera);
      W.Bool(P.RAW_GetExifThumbnail);
    }
    if (v > 21) W.Bool(P.RAW_AutoAdjustColors);
    if (v > 34 && v < 13200) W.Ansi(P.RAW_ExtraParams);
    if (v > 102) W.Bool(P.RAW_FallbackToEmbeddedJpeg);
  }

  void WriteMediaAndBMPRAW() {
    if (v > 20) {
      W.I32(P.MEDIAFILE_FrameCount());
      if (v < 45)
        W.I32(TruncToInt32(P.MEDIAFILE_FrameDelayTime));
      else
        W.F64(P.MEDIAFILE_FrameDelayTime);
    }
    if (v > 22) {
      W.U8(P.BMPRAW_ChannelOrder);
      W.U8(P.BMPRAW_Planes);
      W.I32(P.BMPRAW_RowAlign);
      W.I32(P.BMPRAW_HeaderSize);
    }
    if (v > 41) W.U8(P.BMPRAW_DataFormat);
  }

  void WriteIENSVGAndWIC() {
    if (v > 69) {
      W.I32(P.IEN_Compression);
      W.Wide(P.IEN_Description);
      W.I32(P.IEN_LayerCount());
      W.I32(P.IEN_Version());
      W.Bool(P.IEN_GetThumbnail);
    }
    if (v > 80) W.Bool(P.IEN_StoreBackground);
    if (v > 13099) W.I32(P.IEN_SaveAsVersion);
    if (v > 69) W.I32(P.SVG_ImageCompression);
    if (v > 81) {
      W.Wide(P.WIC_CodecInfo.Name);
      W.Wide(P.WIC_CodecInfo.Author);
      W.Wide(P.WIC_CodecInfo.Version);
    }
  }

  TIOParams& P;
  TFieldWriter W;
  const int32_t v;
};

}  // namespace

void IESaveIOParamsStreamVersion(TIOParams& Params, TStream* Stream, int32_t Version) {
  if (Version < 0 || Version > kIOParamsStreamVersion) throw EIEException(kIOParamsStreamInvalidMessage);
  TIOParamsStreamWriter(Params, Stream, Version).WriteRecord();
}

void TIOParams::SaveToStream(TStream* Stream) { IESaveIOParamsStreamVersion(*this, Stream, kIOParamsStreamVersion); }

void TIOParams::SaveToFile(const String& FileName) {
  SafeSaveToFileOrRaise(FileName, [this](TStream& Stream) { SaveToStream(&Stream); });
}
