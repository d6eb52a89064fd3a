// DICOM JPEG decoding: a plain decode through the codec object, without the
// main reader's metadata, scaling and engine choice.
#include "imaging/jpeg/jpeg_dicom.h"

#include "imaging/container/color_rows.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/codec_library.h"
#include "imaging/jpeg/jpeg_adapter.h"
#include "imaging/jpeg/jpeg12_decoder.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

namespace {

// The frame header's sample precision, or 0 when none is found.
int32_t FramePrecision(TStream* Stream) {
  const int64_t start = Stream->Position();
  uint8_t head[4];
  int32_t precision = 0;
  Stream->Seek(2, soCurrent);
  while (Stream->Read(head, 4) == 4 && head[0] == 0xFF) {
    const uint8_t code = head[1];
    const int64_t length = TByteReader(head, 4, false).BE16At(2);
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
      uint8_t p = 0;
      if (Stream->Read(&p, 1) == 1) precision = p;
      break;
    }
    if (length < 2) break;
    Stream->Seek(length - 2, soCurrent);
  }
  Stream->SetPosition(start);
  return precision;
}

// A 12-bit frame through the 12-bit library: grey into ie16g, colour into
// ie48RGB (or, without NativePixelFormat, ie24RGB of the high 8 bits).
int32_t LoadTwelveBitJpeg(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                          bool NativePixelFormat) {
  const int64_t length = Stream->Size() - Stream->Position();
  std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(length, 0)));
  data.resize(static_cast<size_t>(Stream->Read(data.data(), int64_t(data.size()))));
  TJpeg12Image image;
  std::string error;
  const bool ok = IEDecodeJpeg12(data.data(), data.size(), image, error);
  if (image.Width <= 0 || image.Height <= 0) {
    ProgressFail(Progress, error.c_str());
    return 0;
  }
  const bool grey = image.Components == 1;
  const TIEPixelFormat format = grey ? ie16g : NativePixelFormat ? ie48RGB : ie24RGB;
  if (!Bitmap->Allocate(image.Width, image.Height, format, -1.0, 255)) {
    ProgressFail(Progress, "Out of memory");
    return 0;
  }
  IOParams->BitsPerSample = 12;
  IOParams->SamplesPerPixel = image.Components;
  IOParams->SetImageCount(1);
  IOParams->OriginalWidth = image.Width;
  IOParams->OriginalHeight = image.Height;
  IOParams->SetWidth(image.Width);
  IOParams->SetHeight(image.Height);
  const size_t rowSamples = size_t(image.Width) * size_t(image.Components);
  for (int32_t y = 0; y < image.Height; ++y) {
    const uint16_t* src = image.Samples.data() + size_t(y) * rowSamples;
    void* row = Bitmap->Scanline(y);
    if (format == ie16g) {
      std::memcpy(row, src, rowSamples * 2);
    } else if (format == ie48RGB) {
      TRGB48* out = static_cast<TRGB48*>(row);
      for (int32_t x = 0; x < image.Width; ++x) out[x] = TRGB48{src[3 * x], src[3 * x + 1], src[3 * x + 2]};
    } else {
      TRGB* out = static_cast<TRGB*>(row);
      for (int32_t x = 0; x < image.Width; ++x)
        out[x] = TRGB{uint8_t(src[3 * x + 2] >> 4), uint8_t(src[3 * x + 1] >> 4), uint8_t(src[3 * x] >> 4)};
    }
  }
  if (!ok) ProgressFail(Progress, error.c_str());
  return ok ? image.Height : 0;
}

int32_t LoadDicomJpeg(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                      bool NativePixelFormat, int32_t Bits) {
  // A private flag stands in when the caller gave none, so that failures
  // still stop the work below.
  const TProgressLocalAbort localAbort(Progress);

  IECodecLibraryAvailable(true);
  if (Stream == nullptr || Bitmap == nullptr || IOParams == nullptr) {
    ProgressFail(Progress, "DICOM JPEG frame without a stream, bitmap or parameters");
    return 0;
  }
  IOParams->JPEG_WarningTot = 0;
  IOParams->JPEG_WarningCode = 0;
  const int64_t start = FindJPEGStart(Stream);
  if (start < 0) {
    ProgressFail(Progress, "No JPEG data found in the DICOM frame");
    return 0;
  }
  Stream->SetPosition(start);
  const int32_t precision = FramePrecision(Stream);
  if (precision == 12) return LoadTwelveBitJpeg(Stream, Bitmap, IOParams, Progress, NativePixelFormat);
  // The linked libjpeg decodes 8-bit samples, whatever bit depth the DICOM
  // file declares; lossless frames have a decoder of their own with the
  // DICOM codec.
  if (precision != 8) {
    ProgressFail(Progress, "DICOM JPEG frames of this sample precision are not supported");
    return 0;
  }
  Bits = 8;

  int32_t rows = 0;
  TIELibJPEG codec;
  codec.Decomp_AllocDecompStruct();
  codec.CreateErrorManager(Progress.Aborting);
  codec.Decomp_SetErrorManager();
  codec.Decomp_CreateDecompress();
  codec.Decomp_SetupReadStream(Stream, Progress.Aborting);
  // What the frame holds that this decoder cannot give, or what the codec
  // library raised while decoding: the frame fails with that reason.
  const auto undecodable = [&](const char* Why) {
    ProgressFail(Progress, (std::string("DICOM JPEG frame could not be decoded: ") + Why).c_str());
  };
  const auto decode = [&] {
    codec.Decomp_ReadHeader(true);
    const uint8_t unit = codec.Decomp_GetDensityUnit();
    if (unit == 0 || unit == 1) {
      IOParams->SetDpiX(codec.Decomp_GetXDensity());
      IOParams->SetDpiY(codec.Decomp_GetYDensity());
    } else if (unit == 2) {
      IOParams->SetDpiX(int32_t(std::trunc(codec.Decomp_GetXDensity() * 2.54)));
      IOParams->SetDpiY(int32_t(std::trunc(codec.Decomp_GetYDensity() * 2.54)));
    }
    IOParams->SetImageCount(1);
    IOParams->BitsPerSample = Bits;
    const IEJ_COLOR_SPACE space = codec.Decomp_GetJpegColorSpace();
    IEJ_COLOR_SPACE out = space;
    switch (space) {
      case IEJCS_GRAYSCALE: IOParams->JPEG_ColorSpace = ioJPEG_GRAYLEV; IOParams->SamplesPerPixel = 1; break;
      case IEJCS_RGB: IOParams->JPEG_ColorSpace = ioJPEG_RGB; IOParams->SamplesPerPixel = 3; break;
      case IEJCS_YCbCr:
        IOParams->JPEG_ColorSpace = ioJPEG_YCbCr;
        IOParams->SamplesPerPixel = 3;
        out = IEJCS_RGB;
        break;
      case IEJCS_CMYK: IOParams->JPEG_ColorSpace = ioJPEG_CMYK; IOParams->SamplesPerPixel = 4; break;
      case IEJCS_YCCK:
        IOParams->JPEG_ColorSpace = ioJPEG_YCbCrK;
        IOParams->SamplesPerPixel = 4;
        out = IEJCS_CMYK;
        break;
      default: return undecodable("Unsupported JPEG colour space");
    }
    codec.Decomp_SetOutColorSpace(out);
    codec.Decomp_SetDCTMethod(IOParams->JPEG_DCTMethod == ioJPEG_IFAST   ? IEJDCT_IFAST
                              : IOParams->JPEG_DCTMethod == ioJPEG_FLOAT ? IEJDCT_FLOAT
                                                                         : IEJDCT_ISLOW);
    IOParams->FreeColorMap();
    IOParams->JPEG_Progressive = codec.Decomp_GetProgressiveMode();
    IOParams->OriginalWidth = int32_t(codec.Decomp_GetImageWidth());
    IOParams->OriginalHeight = int32_t(codec.Decomp_GetImageHeight());
    codec.Decomp_StartDecompress();
    const int32_t w = codec.Decomp_GetOutputWidth(), h = codec.Decomp_GetOutputHeight();
    IOParams->SetWidth(w);
    IOParams->SetHeight(h);
    TIEPixelFormat format = ie24RGB;
    if (NativePixelFormat && out == IEJCS_GRAYSCALE) format = ie8g;
    if (NativePixelFormat && space == IEJCS_CMYK) format = ieCMYK;
    if (!Bitmap->Allocate(w, h, format, -1.0, 255)) return undecodable("Out of memory");
    std::vector<uint8_t> buffer(size_t(w) * 8);
    Progress.per1 = h > 0 ? 100.0 / h : 0;
    Progress.val = 0;
    int32_t last = -1;
    const TIEConvertColorFunction convert =
        IEGetGlobalSettings()->ConvertColorFunction() ? IEGetGlobalSettings()->ConvertColorFunction() : &IEConvertColorRow;
    while (codec.Decomp_GetOutputScanline() < h) {
      auto* row = static_cast<uint8_t*>(Bitmap->Scanline(codec.Decomp_GetOutputScanline()));
      if (row == nullptr) break;
      uint8_t* buf = buffer.data();
      uint32_t got = 0;
      if (out == IEJCS_GRAYSCALE && format != ie8g) {
        got = codec.Decomp_ReadScanlines(&buf, 1);
        for (int32_t x = 0; x < w; x++) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = buf[x];
      } else if (out == IEJCS_CMYK && format == ie24RGB) {
        got = codec.Decomp_ReadScanlines(&buf, 1);
        if (ProgressAborted(Progress)) break;
        convert(buf, iecmsCMYK, row, iecmsBGR, w, IOParams);
      } else {
        // Grey into ie8g, CMYK into ieCMYK, and colour rows, which the
        // library delivers blue first.
        got = codec.Decomp_ReadScanlines(&row, 1);
      }
      if (got == 0 || ProgressAborted(Progress)) break;
      rows += int32_t(got);
      Progress.val += int32_t(got);
      if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last)) break;
    }
    if (rows < h && !ProgressAborted(Progress)) ProgressFail(Progress, "DICOM JPEG frame ended before its last row");
    if (!ProgressAborted(Progress)) codec.Decomp_FinishDecompress();
  };
  try {
    decode();
  } catch (const EIEException& e) {
    undecodable(e.what());
  }
  if (codec.GetNumWarnings() != 0) {
    IOParams->JPEG_WarningTot = codec.GetNumWarnings();
    IOParams->JPEG_WarningCode = codec.GetErrMsgCode();
  }
  codec.Decomp_DestroyDecompress();
  codec.FreeErrorManager();
  codec.Decomp_FreeDecompStruct();
  return rows;
}

}  // namespace

int32_t LoadJPEG12Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                         bool NativePixelFormat) {
  return LoadDicomJpeg(Stream, Bitmap, IOParams, Progress, NativePixelFormat, 12);
}

int32_t LoadJPEG8Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                        bool NativePixelFormat) {
  return LoadDicomJpeg(Stream, Bitmap, IOParams, Progress, NativePixelFormat, 8);
}
