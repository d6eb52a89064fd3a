// DICOM pixel decoding: finding one frame in native or encapsulated pixel
// data, decoding it by transfer syntax and photometric interpretation, and
// mapping stored values to display values by rescale, window and range.
//
// Every size the file gives is checked before a buffer is made: a native
// frame must lie inside the file, a compressed frame may not claim more
// samples than its bytes can code, palette look-ups stay inside their
// tables, and run-length segments are decoded into buffers of the image
// size only.
#include "imaging/dicom/dicom_reader.h"

#include "imaging/codecs/jpeg2000_codec.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/dicom/dicom_rle.h"
#include "imaging/dicom/lossless_jpeg.h"
#include "imaging/jpeg/jpeg_dicom.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr const char* kTSImplicit = "1.2.840.10008.1.2";
constexpr const char* kTSExplicitLittle = "1.2.840.10008.1.2.1";
constexpr const char* kTSExplicitBig = "1.2.840.10008.1.2.2";
constexpr const char* kTSJpegBaseline = "1.2.840.10008.1.2.4.50";
constexpr const char* kTSJpegExtended = "1.2.840.10008.1.2.4.51";
// Spectral selection and full progression: libjpeg decodes both.
constexpr const char* kTSJpegSpectral = "1.2.840.10008.1.2.4.53";
constexpr const char* kTSJpegProgressive = "1.2.840.10008.1.2.4.55";
constexpr const char* kTSLossless = "1.2.840.10008.1.2.4.57";
constexpr const char* kTSLosslessSV1 = "1.2.840.10008.1.2.4.70";
constexpr const char* kTSJ2kLossless = "1.2.840.10008.1.2.4.90";
constexpr const char* kTSJ2k = "1.2.840.10008.1.2.4.91";
constexpr const char* kTSRLE = "1.2.840.10008.1.2.5";
// The data set is deflated, its pixel data uncoded (the reader inflates it).
constexpr const char* kTSDeflated = "1.2.840.10008.1.2.1.99";

// Largest side a DICOM image may have: rows and columns are 16-bit values.
constexpr int32_t kMaxSide = 65535;
// A compressed frame codes at most this many samples per byte (lossless
// JPEG needs at least one bit per sample, run-length coding two bytes per
// 128); a frame that claims more is refused before its buffer is made.
constexpr int64_t kMaxSamplesPerCodedByte = 64;

bool IsVideo(const AnsiString& TS) {
  return TS == "1.2.840.10008.1.2.4.100" || TS == "1.2.840.10008.1.2.4.101" || TS == "1.2.840.10008.1.2.4.102" ||
         TS == "1.2.840.10008.1.2.4.103";
}

bool IsNative(const AnsiString& TS) {
  return TS == kTSImplicit || TS == kTSExplicitLittle || TS == kTSExplicitBig || TS == kTSDeflated;
}

// The coding of frames no decoder here reads, by name where it has a common
// one.
struct TUnsupportedSyntax {
  const char* UID;
  const char* Name;
};
constexpr TUnsupportedSyntax kUnsupportedSyntaxes[] = {
    {"1.2.840.10008.1.2.4.80", "JPEG-LS lossless"},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS near-lossless"},
    {"1.2.840.10008.1.2.4.92", "JPEG 2000 multi-component lossless"},
    {"1.2.840.10008.1.2.4.93", "JPEG 2000 multi-component"},
    {"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 lossless"},
    {"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 lossless RPCL"},
    {"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000"},
};

std::string UnsupportedSyntaxText(const AnsiString& TS) {
  std::string text = "DICOM transfer syntax " + TS;
  for (const TUnsupportedSyntax& u : kUnsupportedSyntaxes)
    if (TS == u.UID) text += std::string(" (") + u.Name + ")";
  return text + " is not supported";
}

bool KnownUnsupported(const AnsiString& TS) {
  for (const TUnsupportedSyntax& u : kUnsupportedSyntaxes)
    if (TS == u.UID) return true;
  return false;
}

uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

}  // namespace

// The decoding of one frame on a reading context.
struct TDicomPixelDecoder {
  TDicomReadContext& C;
  TIEBitmap* B = nullptr;  // the working bitmap
  TIOParams* P = nullptr;
  TIEBufferedReadStream& S;
  int64_t FrameStart = 0, FrameLength = 0;
  // The frame is an item of encapsulated pixel data.
  bool Encapsulated = false;
  // A decoder took the frame (made the bitmap for it); a layout none of them
  // takes leaves this false.
  bool Produced = false;
  int32_t LastProgress = kProgressNoLast;

  TDicomPixelDecoder(TDicomReadContext& Context, TIEBufferedReadStream& Stream) : C(Context), S(Stream) {}

  void Fail(const char* Reason) { ProgressFail(C.Progress, Reason); }
  void Report(int64_t Row, int64_t Rows, int Part = 0, int Parts = 1) {
    if (Rows <= 0) return;
    const int32_t per = int32_t((Part * 100 + Row * 100 / Rows) / Parts);
    ProgressReportChanged(C.Progress, per, LastProgress);
  }
  int64_t Remaining() { return C.StreamSize - S.Position(); }
  int32_t W() const { return C.Width; }
  int32_t H() const { return C.Height; }

  // ---- Value helpers ----

  int32_t SignExtend(uint32_t v) const {
    const int bits = std::clamp(C.BitsStored, 1, 32);
    if (C.PixelRepresentation == 1 && bits < 32 && (v & (1u << (bits - 1))) != 0) {
      const uint32_t low = v & ((1u << bits) - 1);
      return int32_t(int64_t(low) - (int64_t(1) << bits));
    }
    return int32_t(v);
  }

  // ---- Window and range ----

  bool Unset(double v) const { return v == kDicomWindowUnset; }

  // The centre and width when the file gave none: the provided pixel range,
  // the bits stored, or the samples themselves.
  template <typename TSample>
  void ComputeWindow(int64_t SamplesPerRow, bool ResetFromPixels) {
    const TIEDICOMWindowingStrategy strategy = IEGetGlobalSettings()->DICOMWindowingStrategy();
    if (C.WindowWidth == 0 || ResetFromPixels) C.WindowCenter = C.WindowWidth = kDicomWindowUnset;
    if ((Unset(C.WindowCenter) || Unset(C.WindowWidth)) && strategy == iewsUseProvidedPixelRanges &&
        C.SmallestImagePixelValue != kDicomPixelValueAbsent && C.LargestImagePixelValue != kDicomPixelValueAbsent) {
      C.WindowCenter = (double(C.SmallestImagePixelValue) + C.LargestImagePixelValue + 1) / 2;
      C.WindowWidth = double(C.LargestImagePixelValue) - C.SmallestImagePixelValue + 1;
    }
    if ((Unset(C.WindowCenter) || Unset(C.WindowWidth)) && strategy == iewsCalculateFromBitsStored) {
      const int bits = std::clamp(C.BitsStored, 1, 31);
      C.WindowCenter = double(float(std::ldexp(1.0, bits - 1)));
      C.WindowWidth = double(float(std::ldexp(1.0, bits)));
    }
    if (Unset(C.WindowCenter) || Unset(C.WindowWidth) || (C.WindowCenter == 0 && C.WindowWidth == 0)) {
      int64_t lo = std::numeric_limits<int32_t>::max(), hi = 0;
      for (int32_t y = 0; y < B->Height(); ++y) {
        const TSample* row = static_cast<const TSample*>(B->Scanline(y));
        for (int64_t x = 0; x < SamplesPerRow; ++x) {
          const int64_t v = SignExtend(row[x]);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      const double low = double(lo) * C.RescaleSlope + C.RescaleIntercept;
      C.WindowWidth = double(hi) * C.RescaleSlope + C.RescaleIntercept - low + 1;
      C.WindowCenter = low + C.WindowWidth / 2;
    }
  }

  template <typename TSample>
  void ApplyWindow(int64_t SamplesPerRow, double Max) {
    P->DICOM_RangeAdjusted = true;
    const double low = std::trunc(C.WindowCenter - 0.5 - (C.WindowWidth - 1) / 2);
    const double high = std::trunc(C.WindowCenter - 0.5 + (C.WindowWidth - 1) / 2);
    const double span = high == low ? 2 : high - low;
    const double slope = C.RescaleSlope, intercept = C.RescaleIntercept;
    // One entry per stored value where the values are few enough.
    const int bits = int(sizeof(TSample) * 8);
    std::vector<TSample> lut(static_cast<size_t>(1) << bits);
    for (size_t s = 0; s < lut.size(); ++s) {
      double v = double(SignExtend(uint32_t(s))) * slope + intercept;
      v = std::clamp(v, std::min(low, high), std::max(low, high));
      lut[s] = TSample(std::clamp(std::trunc((v - low) / span * Max), 0.0, Max));
    }
    for (int32_t y = 0; y < B->Height(); ++y) {
      TSample* row = static_cast<TSample*>(B->Scanline(y));
      for (int64_t x = 0; x < SamplesPerRow; ++x) row[x] = lut[row[x]];
    }
  }

  template <typename TSample>
  void ApplyBlackWhite(int64_t SamplesPerRow, bool Always) {
    const int bits = std::clamp(C.BitsStored, 1, 16);
    const int64_t half = int64_t(1) << (bits - 1);
    if (Always || C.PixelRepresentation != 0 || C.RescaleSlope != 1) {
      P->DICOM_RangeAdjusted = true;
      const int width = int(sizeof(TSample) * 8);
      for (int32_t y = 0; y < B->Height(); ++y) {
        TSample* row = static_cast<TSample*>(B->Scanline(y));
        for (int64_t x = 0; x < SamplesPerRow; ++x) {
          int64_t s = row[x];
          if (C.PixelRepresentation == 1) {
            const int64_t signedValue = width == 16 ? int16_t(row[x]) : int8_t(row[x]);
            s = signedValue < half ? signedValue + half : signedValue - half;
          }
          const double v = std::trunc(double(s) * C.RescaleSlope);
          row[x] = TSample(uint32_t(int64_t(std::clamp(v, -2147483648.0, 2147483647.0))));
        }
      }
    }
    P->DICOM_WindowCenterOffset = C.PixelRepresentation == 1 ? double(half) - C.RescaleIntercept : -C.RescaleIntercept;
    C.WindowCenter += P->DICOM_WindowCenterOffset;
    B->SetBlackValue(C.WindowCenter - C.WindowWidth / 2);
    B->SetWhiteValue(C.WindowCenter + C.WindowWidth / 2 - 1);
  }

  bool Monochrome1() const { return C.PhotometricInterpretation == "MONOCHROME1"; }

  void InvertWords(uint32_t Max) {
    if (!Monochrome1()) return;
    P->DICOM_RangeAdjusted = true;
    for (int32_t y = 0; y < B->Height(); ++y) {
      uint16_t* row = static_cast<uint16_t*>(B->Scanline(y));
      for (int32_t x = 0; x < B->Width(); ++x) row[x] = uint16_t(Max - std::min<uint32_t>(row[x], Max));
    }
  }

  void InvertBytes(int32_t Samples) {
    if (!Monochrome1()) return;
    P->DICOM_RangeAdjusted = true;
    for (int32_t y = 0; y < B->Height(); ++y) {
      uint8_t* row = static_cast<uint8_t*>(B->Scanline(y));
      for (int64_t x = 0; x < int64_t(B->Width()) * Samples; ++x) row[x] = uint8_t(255 - row[x]);
    }
  }

  void Window16() {
    ComputeWindow<uint16_t>(B->Width(), false);
    if (P->DICOM_Range == iedrAdjust) {
      ApplyWindow<uint16_t>(B->Width(), 65535);
      InvertWords(65535);
    } else {
      InvertWords(uint32_t((uint64_t(1) << std::clamp(C.BitsStored, 1, 16)) - 1));
      ApplyBlackWhite<uint16_t>(B->Width(), false);
    }
  }

  void Window8(int32_t Samples) {
    const bool fromPixels = IEGetGlobalSettings()->DICOMWindowingStrategy() == iewsCalculateFromActualPixels;
    ComputeWindow<uint8_t>(int64_t(B->Width()) * Samples, fromPixels);
    if (P->DICOM_Range == iedrAdjust)
      ApplyWindow<uint8_t>(int64_t(B->Width()) * Samples, 255);
    else
      ApplyBlackWhite<uint8_t>(int64_t(B->Width()) * Samples, true);
  }

  void NormalizeFloat() {
    P->DICOM_RangeAdjusted = true;
    float lo = std::numeric_limits<float>::max(), hi = 0;
    for (int32_t y = 0; y < B->Height(); ++y) {
      const float* row = static_cast<const float*>(B->Scanline(y));
      for (int32_t x = 0; x < B->Width(); ++x)
        if (std::isfinite(row[x])) {
          lo = std::min(lo, row[x]);
          hi = std::max(hi, row[x]);
        }
    }
    double range = double(hi) - lo;
    if (range == 0 || !std::isfinite(range)) range = 2;
    for (int32_t y = 0; y < B->Height(); ++y) {
      float* row = static_cast<float*>(B->Scanline(y));
      for (int32_t x = 0; x < B->Width(); ++x) {
        const double v = std::isfinite(row[x]) ? double(row[x]) * C.RescaleSlope + C.RescaleIntercept : lo;
        row[x] = float((std::clamp(v, double(lo), double(std::max(lo, hi))) - lo) / range);
      }
    }
  }

  void YCbCrPixels() {
    for (int32_t y = 0; y < B->Height(); ++y) {
      TRGB* row = static_cast<TRGB*>(B->Scanline(y));
      // The decoders stored Y, Cb, Cr as red, green and blue.
      for (int32_t x = 0; x < B->Width(); ++x) row[x] = YCbCrToRGB(row[x].r, row[x].g, row[x].b);
    }
  }

  uint16_t MapEntry(const std::vector<uint16_t>& Map, uint32_t Index) const {
    return Index < Map.size() ? Map[Index] : 0;
  }
  TRGB Palette8(uint32_t Index) const {
    TRGB c;
    c.r = uint8_t(MapEntry(C.RMap, Index) / 257);
    c.g = uint8_t(MapEntry(C.GMap, Index) / 257);
    c.b = uint8_t(MapEntry(C.BMap, Index) / 257);
    return c;
  }

  bool Allocate(TIEPixelFormat Format) {
    if (!B->Allocate(W(), H(), Format)) {
      Fail("Not enough memory for the DICOM image");
      return false;
    }
    Produced = true;
    return true;
  }

  // ---- Frame location ----

  // Positions the stream at the frame's data; false (abort set) when the
  // frame cannot be found.
  bool LocateFrame(int32_t Index) {
    const int64_t start = S.Position();
    uint16_t g = IEReadWord(&S, false), e = IEReadWord(&S, false);
    if (g == 0xFFFE && e == 0xE000) {
      const uint32_t tableLength = IEReadDWord(&S, false);
      const int64_t tableEnd = S.Position() + int64_t(tableLength);
      if (tableLength > uint32_t(Remaining())) {
        Fail("DICOM file truncated: the frame offset table runs past the end");
        return false;
      }
      if (tableLength > 0 && int64_t(tableLength) >= 4 * int64_t(Index) + 4) {
        S.Seek(S.Position() + 4 * int64_t(Index), soBeginning);
        const uint32_t offset = IEReadDWord(&S, false);
        S.Seek(tableEnd, soBeginning);
        if (offset > uint32_t(Remaining())) {
          Fail("DICOM file truncated: a frame lies past the end");
          return false;
        }
        S.Seek(tableEnd + offset, soBeginning);
      } else {
        S.Seek(tableEnd, soBeginning);
        for (int32_t i = 0; i < Index; ++i) {
          g = IEReadWord(&S, false);
          e = IEReadWord(&S, false);
          const uint32_t length = IEReadDWord(&S, false);
          if (g != 0xFFFE || e != 0xE000 || length > uint32_t(Remaining())) {
            Fail("DICOM file damaged: a frame item is missing");
            return false;
          }
          S.Seek(S.Position() + length, soBeginning);
        }
      }
      g = IEReadWord(&S, false);
      e = IEReadWord(&S, false);
      const uint32_t length = IEReadDWord(&S, false);
      if (g != 0xFFFE || e != 0xE000) {
        Fail("DICOM file damaged: a frame item is missing");
        return false;
      }
      FrameStart = S.Position();
      FrameLength = length;
      Encapsulated = true;
      if (FrameLength > Remaining()) {
        Fail("DICOM file truncated: the frame runs past the end");
        return false;
      }
      return true;
    }
    S.Seek(start, soBeginning);
    if (IsNative(C.TransferSyntax) && Index > 0)
      S.Seek(start + int64_t(Index) * FrameBytes(), soBeginning);
    FrameStart = S.Position();
    FrameLength = 0;
    return true;
  }

  // Bytes of one native frame. One-bit frames are packed without row ends.
  int64_t FrameBytes() const {
    const int64_t samples = int64_t(C.Width) * C.Height * C.SamplesPerPixel;
    return (samples * C.BitsAllocated + 7) / 8;
  }

  // The compressed frame's bytes: its item length, or the rest of the file.
  int64_t CodedLength() { return FrameLength > 0 ? FrameLength : Remaining(); }

  bool CodedFrameFits(int64_t Samples) {
    if (Samples > CodedLength() * kMaxSamplesPerCodedByte) {
      Fail("DICOM frame damaged: its size does not fit its data");
      return false;
    }
    return true;
  }

  // ---- Decoders ----

  // The JPEG codec's readers, on a fresh parameter record.
  template <typename TReader>
  bool WithJpegParams(TReader Reader) {
    TIOParams params;
    ProgressClearAbort(C.Progress);
    Reader(&params);
    Produced = true;
    if (ProgressAborted(C.Progress)) return false;
    return true;
  }

  // How a colour frame's samples are coded, as the data set says: a frame
  // labelled RGB was coded without the colour transform, whatever the
  // component identifiers suggest.
  TJPEGStoredColorSpace StoredJpegColorSpace() const {
    const AnsiString& pi = C.PhotometricInterpretation;
    if (pi == "RGB") return TJPEGStoredColorSpace::RGB;
    if (pi == "YBR_FULL" || pi == "YBR_FULL_422") return TJPEGStoredColorSpace::YCbCr;
    return TJPEGStoredColorSpace::FromStream;
  }

  void DecodeBaselineJpeg() {
    if (!CodedFrameFits(0)) return;
    if (C.BitsAllocated == 8) {
      const bool ok = WithJpegParams([&](TIOParams* params) {
        TJPEGReadOptions options;
        options.ReadMetadata = false;
        options.ReadICCProfile = false;
        options.NativePixelFormat = true;
        options.StoredColorSpace = StoredJpegColorSpace();
        LoadJPEGStream(&S, B, params, C.Progress, options);
      });
      if (!ok) return;
      if (B->PixelFormat() != ie8g && B->PixelFormat() != ie24RGB) B->SetPixelFormat(ie24RGB);
      const int32_t samples = B->PixelFormat() == ie8g ? 1 : 3;
      Window8(samples);
      InvertBytes(samples);
      return;
    }
    const bool ok = WithJpegParams([&](TIOParams* params) { LoadJPEG12Stream(&S, B, params, C.Progress, true); });
    if (!ok) return;
    if (B->PixelFormat() == ie16g) Window16();
  }

  void DecodeJpeg2000() {
    const int64_t length = CodedLength();
    TMemoryStream frame;
    frame.Bytes().resize(size_t(length));
    frame.Bytes().resize(size_t(S.Read(frame.Memory(), length)));
    if (C.SamplesPerPixel == 1) return DecodeJpeg2000Samples(frame.Bytes());
    frame.SetPosition(0);
    TIOParams params;
    params.NativePixelFormat = true;
    ProgressClearAbort(C.Progress);
    LoadJ2000Stream(&frame, B, &params, C.Progress, false);
    Produced = true;
    if (ProgressAborted(C.Progress)) return;
    C.BitsStored = params.BitsPerSample;
    if (C.BitsStored == 8 && C.PhotometricInterpretation == "YBR_FULL" && B->PixelFormat() == ie24RGB)
      YCbCrPixels();
    if (C.BitsStored <= 8 && (B->PixelFormat() == ie8g || B->PixelFormat() == ie24RGB))
      Window8(B->PixelFormat() == ie8g ? 1 : 3);
  }

  // A one-sample frame keeps the values its code stream holds and takes the
  // way of uncoded samples from there: signed values, palette indices and a
  // precision below the bits stored then mean what they mean in any other
  // file.
  void DecodeJpeg2000Samples(const std::vector<uint8_t>& Frame) {
    TIEJ2000Samples j2k;
    ProgressClearAbort(C.Progress);
    if (!LoadJ2000Samples(Frame.data(), Frame.size(), j2k, C.Progress)) return;
    if (j2k.Width != W() || j2k.Height != H())
      return Fail("DICOM JPEG 2000 frame damaged: its size is not the image's");
    // Samples wider than the bits the file says it stores need the wider
    // container.
    if (C.BitsStored > 16 || (j2k.Precision > 8 && C.BitsStored <= 8)) {
      C.BitsStored = j2k.Precision;
      P->BitsPerSample = C.BitsStored;
    }
    const int allocated = C.BitsStored > 8 || C.BitsAllocated > 8 ? 16 : 8;
    int32_t y = 0;
    DecodeSampleRows(C.BitsStored, allocated, false, [&](void* Row) {
      const uint16_t* src = j2k.Samples.data() + size_t(y++) * size_t(W());
      if (allocated == 16) {
        std::memcpy(Row, src, size_t(W()) * 2);
      } else {
        uint8_t* out = static_cast<uint8_t*>(Row);
        for (int32_t x = 0; x < W(); ++x) out[x] = uint8_t(src[x]);
      }
      return true;
    });
  }

  void DecodeLossless() {
    const int64_t samples = int64_t(W()) * H() * C.SamplesPerPixel;
    if (!CodedFrameFits(samples)) return;
    std::string error;
    if (C.SamplesPerPixel == 1) {
      if (C.BitsStored <= 8) {
        if (!Allocate(ie8g)) return;
        std::vector<uint8_t> out(static_cast<size_t>(samples));
        const bool ok = IEDecodeLosslessJPEG(&S, {}, out, CodedLength(), C.Progress, error);
        CopyRows(out.data(), W());
        if (!ok) return Fail(error.c_str());
        Window8(1);
        InvertBytes(1);
      } else if (C.BitsStored <= 16) {
        if (!Allocate(ie16g)) return;
        std::vector<uint16_t> out(static_cast<size_t>(samples));
        const bool ok = IEDecodeLosslessJPEG(&S, out, {}, CodedLength(), C.Progress, error);
        CopyRows(out.data(), W());
        if (!ok) return Fail(error.c_str());
        Window16();
      }
      return;
    }
    if (C.SamplesPerPixel == 3 && C.BitsStored <= 8) {
      if (!Allocate(ie24RGB)) return;
      std::vector<uint8_t> out(static_cast<size_t>(samples));
      const bool ok = IEDecodeLosslessJPEG(&S, {}, out, CodedLength(), C.Progress, error);
      // The components in stream order: red (or Y) first; the container
      // keeps blue first.
      for (int32_t y = 0; y < H(); ++y) {
        TRGB* row = static_cast<TRGB*>(B->Scanline(y));
        const uint8_t* src = out.data() + size_t(y) * size_t(W()) * 3;
        for (int32_t x = 0; x < W(); ++x) row[x] = TRGB{src[3 * x + 2], src[3 * x + 1], src[3 * x]};
      }
      if (!ok) return Fail(error.c_str());
      if (C.PhotometricInterpretation == "YBR_FULL")
        YCbCrPixels();
      else
        Window8(3);
    }
  }

  template <typename TSample>
  void CopyRows(const TSample* Src, int64_t SamplesPerRow) {
    for (int32_t y = 0; y < H(); ++y)
      std::memcpy(B->Scanline(y), Src + size_t(y) * size_t(SamplesPerRow), size_t(SamplesPerRow) * sizeof(TSample));
  }

  // One run-length segment of the frame into Out; false when it yields
  // fewer bytes than Out holds.
  bool RleSegment(const std::vector<uint8_t>& Frame, const uint32_t* Offsets, int Segment, std::vector<uint8_t>& Out) {
    const uint32_t start = Offsets[Segment];
    if (start < 64 || start >= Frame.size()) return false;
    size_t end = Frame.size();
    for (int k = 0; k < 15; ++k)
      if (Offsets[k] > start && Offsets[k] < end) end = Offsets[k];
    size_t produced = 0;
    IEDecodeDicomRLESegment(std::span<const uint8_t>(Frame.data() + start, end - start), Out, produced);
    return produced >= Out.size();
  }

  void DecodeRle() {
    const int64_t pixels = int64_t(W()) * H();
    if (!CodedFrameFits(pixels)) return;
    const int64_t length = CodedLength();
    std::vector<uint8_t> frame(static_cast<size_t>(std::max<int64_t>(length, 0)));
    frame.resize(size_t(S.Read(frame.data(), length)));
    if (frame.size() < 64) return Fail("DICOM run-length frame damaged: its header is missing");
    uint32_t offsets[15];
    for (int k = 0; k < 15; ++k)
      offsets[k] = uint32_t(frame[4 + 4 * k]) | (uint32_t(frame[5 + 4 * k]) << 8) |
                   (uint32_t(frame[6 + 4 * k]) << 16) | (uint32_t(frame[7 + 4 * k]) << 24);
    const char* shortSegment = "DICOM run-length frame damaged: a segment is short";
    std::vector<uint8_t> seg0(static_cast<size_t>(pixels)), seg1, seg2;
    const bool palette = C.PhotometricInterpretation == "PALETTE COLOR";
    if (C.SamplesPerPixel == 1) {
      if (!RleSegment(frame, offsets, 0, seg0)) return Fail(shortSegment);
      if (C.BitsStored > 8 && C.BitsStored <= 16) {
        seg1.resize(size_t(pixels));
        if (!RleSegment(frame, offsets, 1, seg1)) return Fail(shortSegment);
      } else if (C.BitsStored > 16) {
        return;
      }
      if (palette) {
        if (!Allocate(ie24RGB)) return;
        for (int32_t y = 0; y < H(); ++y) {
          TRGB* row = static_cast<TRGB*>(B->Scanline(y));
          for (int32_t x = 0; x < W(); ++x) {
            const size_t i = size_t(y) * size_t(W()) + size_t(x);
            row[x] = Palette8(seg1.empty() ? seg0[i] : (uint32_t(seg0[i]) << 8) | seg1[i]);
          }
        }
        return;
      }
      if (seg1.empty()) {
        if (!Allocate(ie8g)) return;
        CopyRows(seg0.data(), W());
        Window8(1);
        InvertBytes(1);
        return;
      }
      if (!Allocate(ie16g)) return;
      for (int32_t y = 0; y < H(); ++y) {
        uint16_t* row = static_cast<uint16_t*>(B->Scanline(y));
        for (int32_t x = 0; x < W(); ++x) {
          const size_t i = size_t(y) * size_t(W()) + size_t(x);
          row[x] = uint16_t((seg0[i] << 8) | seg1[i]);
        }
      }
      Window16();
      return;
    }
    if (C.SamplesPerPixel == 3 && C.BitsStored <= 8) {
      seg1.resize(size_t(pixels));
      seg2.resize(size_t(pixels));
      if (!RleSegment(frame, offsets, 0, seg0) || !RleSegment(frame, offsets, 1, seg1) ||
          !RleSegment(frame, offsets, 2, seg2))
        return Fail(shortSegment);
      if (!Allocate(ie24RGB)) return;
      for (int32_t y = 0; y < H(); ++y) {
        TRGB* row = static_cast<TRGB*>(B->Scanline(y));
        for (int32_t x = 0; x < W(); ++x) {
          const size_t i = size_t(y) * size_t(W()) + size_t(x);
          row[x] = TRGB{seg2[i], seg1[i], seg0[i]};
        }
      }
      if (C.PhotometricInterpretation == "YBR_FULL") YCbCrPixels();
      Window8(3);
      InvertBytes(3);
    }
  }

  // Reads Count bytes, or fails the frame when the file holds fewer.
  bool ReadExact(void* Buffer, int64_t Count) {
    if (S.Read(Buffer, Count) != Count) {
      Fail("DICOM file truncated: the pixel data stops short");
      return false;
    }
    return true;
  }

  void DecodeYbr422() {
    if (!Allocate(ie24RGB)) return;
    const int64_t rowBytes = int64_t(W()) * 2;
    if (Remaining() < rowBytes * H()) return Fail("DICOM file truncated: the pixel data stops short");
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes) + 4, 0);
    for (int32_t y = 0; y < H(); ++y) {
      if (!ReadExact(row.data(), rowBytes)) return;
      TRGB* out = static_cast<TRGB*>(B->Scanline(y));
      for (int32_t x = 0; x < W(); x += 2) {
        const uint8_t* g = row.data() + size_t(x) * 2;
        out[x] = YCbCrToRGB(g[0], g[2], g[3]);
        if (x + 1 < W()) out[x + 1] = YCbCrToRGB(g[1], g[2], g[3]);
      }
      Report(y + 1, H());
    }
    Window8(3);
    InvertBytes(3);
  }

  // One-sample frames of Allocated bits a sample (8 or 16), Stored of them
  // used, whose rows ReadRow fills one after another as uncoded pixel data
  // holds them (words in the file's byte order, big-endian when Big). False
  // when the layout is neither; otherwise the frame is done or failed.
  bool DecodeSampleRows(int Stored, int Allocated, bool Big, const std::function<bool(void* Row)>& ReadRow) {
    const bool palette = C.PhotometricInterpretation == "PALETTE COLOR";
    const int64_t rowBytes = int64_t(W()) * Allocated / 8;
    if (Stored >= 1 && Stored <= 8 && (Allocated == 8 || Allocated == 16)) {
      const int step = Allocated / 8;
      const int shift = 8 - Stored;
      const int lowByte = (step == 2 && Big) ? 1 : 0;
      std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
      if (!Allocate(palette ? ie24RGB : ie8g)) return true;
      for (int32_t y = 0; y < H(); ++y) {
        if (!ReadRow(row.data())) return true;
        if (palette) {
          TRGB* out = static_cast<TRGB*>(B->Scanline(y));
          for (int32_t x = 0; x < W(); ++x)
            out[x] = Palette8(uint8_t(row[size_t(x) * size_t(step) + size_t(lowByte)] << shift));
        } else {
          uint8_t* out = static_cast<uint8_t*>(B->Scanline(y));
          for (int32_t x = 0; x < W(); ++x) out[x] = uint8_t(row[size_t(x) * size_t(step) + size_t(lowByte)] << shift);
        }
        Report(y + 1, H());
      }
      if (palette) return true;
      Window8(1);
      InvertBytes(1);
      return true;
    }
    if (Stored < 9 || Stored > 16 || Allocated != 16) return false;
    if (palette) {
      if (!Allocate(ie48RGB)) return true;
      std::vector<uint16_t> row(static_cast<size_t>(W()));
      for (int32_t y = 0; y < H(); ++y) {
        if (!ReadRow(row.data())) return true;
        TRGB48* out = static_cast<TRGB48*>(B->Scanline(y));
        for (int32_t x = 0; x < W(); ++x) {
          const uint16_t i = Big ? Swap16(row[size_t(x)]) : row[size_t(x)];
          out[x] = TRGB48{MapEntry(C.RMap, i), MapEntry(C.GMap, i), MapEntry(C.BMap, i)};
        }
        Report(y + 1, H());
      }
      return true;
    }
    if (!Allocate(ie16g)) return true;
    for (int32_t y = 0; y < H(); ++y) {
      uint16_t* out = static_cast<uint16_t*>(B->Scanline(y));
      if (!ReadRow(out)) return true;
      if (Big)
        for (int32_t x = 0; x < W(); ++x) out[x] = Swap16(out[x]);
      Report(y + 1, H());
    }
    Window16();
    return true;
  }

  void DecodeNative() {
    const int64_t pixels = int64_t(W()) * H();
    const int64_t rowBytes = (int64_t(W()) * C.BitsAllocated + 7) / 8;
    const bool big = !C.LittleEndian;
    const bool palette = C.PhotometricInterpretation == "PALETTE COLOR";
    const int stored = C.BitsStored;
    // The frame must lie inside the file. A file whose pixel data ends
    // exactly where the frame ends is whole.
    if (Remaining() < FrameBytes()) return Fail("DICOM file truncated: the pixel data stops short");
    if (C.SamplesPerPixel == 1) {
      if (stored == 1 && C.BitsAllocated == 1) {
        // Bits are packed across rows, the first pixel in the lowest bit.
        if (!Allocate(ie1g)) return;
        std::vector<uint8_t> bits(static_cast<size_t>(FrameBytes()));
        if (!ReadExact(bits.data(), int64_t(bits.size()))) return;
        for (int32_t y = 0; y < H(); ++y) {
          uint8_t* row = static_cast<uint8_t*>(B->Scanline(y));
          std::memset(row, 0, size_t((W() + 7) / 8));
          for (int32_t x = 0; x < W(); ++x) {
            const int64_t i = int64_t(y) * W() + x;
            if ((bits[size_t(i >> 3)] >> (i & 7)) & 1) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
          }
        }
        if (Monochrome1()) {
          for (int32_t y = 0; y < H(); ++y) {
            uint8_t* row = static_cast<uint8_t*>(B->Scanline(y));
            for (int32_t i = 0; i < (W() + 7) / 8; ++i) row[i] = uint8_t(~row[i]);
          }
        }
        return;
      }
      if (DecodeSampleRows(stored, C.BitsAllocated, big, [&](void* Row) { return ReadExact(Row, rowBytes); }))
        return;
      if (stored == 12 && C.BitsAllocated == 12 && !palette) {
        if (!Allocate(ie16g)) return;
        std::vector<uint8_t> packed(static_cast<size_t>((pixels * 3 + 1) / 2) + 2, 0);
        if (!ReadExact(packed.data(), (pixels * 3 + 1) / 2)) return;
        for (int32_t y = 0; y < H(); ++y) {
          uint16_t* out = static_cast<uint16_t*>(B->Scanline(y));
          for (int32_t x = 0; x < W(); ++x) {
            const int64_t i = int64_t(y) * W() + x;
            const uint8_t* t = packed.data() + size_t(i / 2) * 3;
            out[x] = (i & 1) == 0 ? uint16_t(t[0] | ((t[1] & 0x0F) << 8)) : uint16_t((t[2] << 4) | (t[1] >> 4));
          }
        }
        Window16();
        return;
      }
      if (stored >= 17 && stored <= 32 && C.BitsAllocated == 32 && C.PhotometricInterpretation == "MONOCHROME2") {
        if (!Allocate(ie32f)) return;
        for (int32_t y = 0; y < H(); ++y) {
          uint32_t* out = static_cast<uint32_t*>(B->Scanline(y));
          if (!ReadExact(out, rowBytes)) return;
          // Integers become the numbers they are, so that the range
          // normalisation sees values rather than bit patterns.
          float* f = reinterpret_cast<float*>(out);
          for (int32_t x = 0; x < W(); ++x) {
            uint32_t v = out[x];
            if (big) v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
            f[x] = C.PixelRepresentation == 1 ? float(int32_t(v)) : float(v);
          }
        }
        NormalizeFloat();
      }
      return;
    }
    if (C.SamplesPerPixel != 3 || stored > 8 || C.BitsAllocated != 8) return;
    const int shift = 8 - std::max(stored, 1);
    if (C.PlanarConfiguration == 1) {
      if (!Allocate(ie24RGB)) return;
      std::vector<uint8_t> plane(static_cast<size_t>(pixels));
      for (int p = 0; p < 3; ++p) {
        if (!ReadExact(plane.data(), pixels)) return;
        for (int32_t y = 0; y < H(); ++y) {
          uint8_t* out = static_cast<uint8_t*>(B->Scanline(y));
          const uint8_t* src = plane.data() + size_t(y) * size_t(W());
          for (int32_t x = 0; x < W(); ++x) out[size_t(x) * 3 + size_t(2 - p)] = uint8_t(src[x] << shift);
          Report(y + 1, H(), p, 3);
        }
      }
      if (C.PhotometricInterpretation == "YBR_FULL") YCbCrPixels();
      Window8(3);
      return;
    }
    if (!Allocate(ie24RGB)) return;
    std::vector<uint8_t> row(static_cast<size_t>(W()) * 3);
    const bool ybr = stored == 8 && C.PhotometricInterpretation == "YBR_FULL";
    for (int32_t y = 0; y < H(); ++y) {
      if (!ReadExact(row.data(), int64_t(row.size()))) return;
      TRGB* out = static_cast<TRGB*>(B->Scanline(y));
      for (int32_t x = 0; x < W(); ++x) {
        const uint8_t* s = row.data() + size_t(x) * 3;
        out[x] = ybr ? YCbCrToRGB(s[0], s[1], s[2])
                     : TRGB{uint8_t(s[2] << shift), uint8_t(s[1] << shift), uint8_t(s[0] << shift)};
      }
      Report(y + 1, H());
    }
    Window8(3);
    if (ybr) InvertBytes(3);
  }

  // The window of a presentation state's VOI LUT sequence, when there is one.
  void WindowFromPresentationState() {
    TIEDicomTags* tags = C.IOParams != nullptr ? C.IOParams->DICOM_Tags() : nullptr;
    if (tags == nullptr) return;
    TIEDicomTagItems* items = tags->GetTagChildren(0x0028, 0x3110);
    if (items == nullptr) return;
    auto first = [&](uint16_t Element) {
      int32_t index = -1;
      TIEDicomTags* holder = tags->FindNestedTag(0x0028, Element, index, items);
      if (holder == nullptr) return kDicomWindowUnset;
      return IEDicomFirstValueToFloat(holder->GetTagString(index).trimmed().toStdString(), kDicomWindowUnset);
    };
    C.WindowCenter = first(0x1050);
    C.WindowWidth = first(0x1051);
  }

  void Decode(int32_t Index) {
    const AnsiString& ts = C.TransferSyntax;
    // Said before the frame is looked for: what stops the decoding is the
    // coding, however the file is laid out.
    if (KnownUnsupported(ts)) return Fail(UnsupportedSyntaxText(ts).c_str());
    if (!LocateFrame(Index)) return;
    WindowFromPresentationState();
    if (ts == kTSJpegBaseline || ts == kTSJpegExtended || ts == kTSJpegSpectral || ts == kTSJpegProgressive)
      return DecodeBaselineJpeg();
    if (ts == kTSJ2kLossless || ts == kTSJ2k) return DecodeJpeg2000();
    // Any predictor, colour too: the decoder here reads every lossless
    // stream, which the linked libjpeg does not.
    if (ts == kTSLossless || ts == kTSLosslessSV1) return DecodeLossless();
    if (IsVideo(ts)) return Fail("DICOM video frames cannot be decoded");
    if (ts == kTSRLE) return DecodeRle();
    // Coded frames of a syntax named nowhere above: their bytes are no
    // uncoded samples.
    if (Encapsulated && !IsNative(ts)) return Fail(UnsupportedSyntaxText(ts).c_str());
    if (C.SamplesPerPixel == 3 && C.BitsStored == 8 && C.PlanarConfiguration == 0 &&
        C.PhotometricInterpretation == "YBR_FULL_422")
      return DecodeYbr422();
    DecodeNative();
  }
};

void TDicomReadContext::GetImage(TIEBitmap* DstBitmap, TIOParams* Params, bool ParamsOnly, TStream* ImageStream) {
  // A frame count is only as large as the pixel data can hold: native
  // frames by their size, encapsulated ones by their 8-byte item headers.
  if (ImagePos >= 0 && FrameCount > 1) {
    const int64_t room = StreamSize - ImagePos;
    const int64_t frameBytes =
        (int64_t(std::max(Width, 0)) * std::max(Height, 0) * std::max(SamplesPerPixel, 0) * std::max(BitsAllocated, 0) + 7) / 8;
    const int64_t fit = IsNative(TransferSyntax) ? (frameBytes > 0 ? room / frameBytes : 1) : room / 8;
    FrameCount = int32_t(std::clamp<int64_t>(fit, 1, FrameCount));
  }
  Params->BitsPerSample = BitsStored;
  Params->SamplesPerPixel = SamplesPerPixel;
  Params->SetWidth(Width);
  Params->SetHeight(Height);
  Params->OriginalWidth = Width;
  Params->OriginalHeight = Height;
  Params->SetImageCount(FrameCount);
  Params->DICOM_RescaleIntercept = RescaleIntercept;
  Params->DICOM_RescaleSlope = RescaleSlope;
  Params->DICOM_WindowCenter = WindowCenter;
  Params->DICOM_WindowWidth = WindowWidth;
  Params->DICOM_ContainsImage = ImagePos >= 0 || ThumbPos >= 0;
  Params->DICOM_RangeAdjusted = false;
  if (!Params->DICOM_ContainsImage) {
    Params->SetImageCount(0);
    // A count of frames (no bitmap) asks for no image and hears 0.
    if (DstBitmap == nullptr) return;
    // A file cut inside an element is damaged; one that ends between
    // elements (a report, a look-up table, a worklist) has no picture to
    // show, which a load that asked for one must hear, and so must a read
    // of its parameters: they describe no image (the tags stay read).
    if (!ParamsOnly) {
      if (!fDamage.empty()) return ProgressFail(Progress, fDamage.c_str());
      DstBitmap->Clear();
    }
    ProgressFail(Progress, fTruncated ? "DICOM file truncated before its pixel data" : "The DICOM file holds no image");
    return;
  }
  if (ParamsOnly) return;
  if (DstBitmap == nullptr) return;
  if (!fDamage.empty()) return ProgressFail(Progress, fDamage.c_str());
  if (Width <= 0 || Height <= 0 || Width > kMaxSide || Height > kMaxSide || SamplesPerPixel < 1 ||
      SamplesPerPixel > 4 || BitsAllocated < 1 || BitsAllocated > 32) {
    ProgressFail(Progress, "DICOM image description is missing or out of range");
    return;
  }
  Stream->Seek(ImagePos >= 0 ? ImagePos : ThumbPos, soBeginning);

  std::unique_ptr<TIEBitmap> work;
  TIEBitmap* target = DstBitmap;
  if (DstBitmap->Location() == ieTBitmap) {
    work = std::make_unique<TIEBitmap>();
    target = work.get();
  }
  Bitmap = target;
  const int32_t index = std::clamp(Params->ImageIndex(), 0, std::max(FrameCount - 1, 0));
  Params->SetImageIndex(index);
  Params->DICOM_WindowCenterOffset = 0;

  TDicomPixelDecoder decoder(*this, *Stream);
  decoder.B = target;
  decoder.P = Params;
  decoder.Decode(index);
  if (!decoder.Produced && !ProgressAborted(Progress)) {
    // Said rather than passed off as an empty picture.
    const std::string why = "DICOM image layout is not supported: " + std::to_string(SamplesPerPixel) +
                            (SamplesPerPixel == 1 ? " sample of " : " samples of ") + std::to_string(BitsAllocated) +
                            " bits (" + std::to_string(BitsStored) + " stored), " + PhotometricInterpretation;
    ProgressFail(Progress, why.c_str());
  }

  if (ImageStream != nullptr && decoder.FrameStart > 0 && decoder.FrameLength > 0) {
    const int64_t end = decoder.FrameStart + decoder.FrameLength;
    Stream->Seek(decoder.FrameStart, soBeginning);
    std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(decoder.FrameLength, 1 << 20)));
    int64_t left = decoder.FrameLength;
    while (left > 0) {
      const int64_t n = Stream->Read(block.data(), std::min<int64_t>(left, int64_t(block.size())));
      if (n <= 0) break;
      ImageStream->WriteBuffer(block.data(), n);
      left -= n;
    }
    if (Stream->Position() != end) throw EIEException("Read Error");
  }
  if (work != nullptr && !work->IsEmpty()) {
    if (work->PixelFormat() != ie1g && work->PixelFormat() != ie24RGB) work->SetPixelFormat(ie24RGB);
    DstBitmap->Assign(work.get());
  }
  Bitmap = nullptr;
}
