// HD Photo reader and writer over jxrlib. The library reads from a memory
// stream over the file's bytes and writes into a stream of ours over a
// growing block, which reaches the caller's stream only when complete.
#include "imaging/codecs/hdphoto_codec.h"

#include "imaging/codecs/hdphoto_metadata.h"
#include "imaging/codecs/isolated_run.h"
#include "imaging/codecs/library_codec_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

extern "C" {
#include <JXRGlue.h>
}
// The library's header defines these as macros, which would break the
// standard library's functions of the same names.
#undef min
#undef max

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// ---- Our write stream for the library ----

struct TBlockStream {
  WMPStream Base;  // first: the library hands back a WMPStream*
  std::vector<uint8_t> Data;
  size_t Pos = 0;
};

TBlockStream* Block(WMPStream* S) { return reinterpret_cast<TBlockStream*>(S); }

ERR BlockClose(WMPStream** S) {
  // The block belongs to the codec, not to the library.
  *S = nullptr;
  return WMP_errSuccess;
}
Bool BlockEOS(WMPStream* S) { return Block(S)->Pos >= Block(S)->Data.size(); }
ERR BlockRead(WMPStream* S, void* Dest, size_t Count) {
  TBlockStream* b = Block(S);
  if (b->Pos + Count > b->Data.size()) return WMP_errFileIO;
  std::memcpy(Dest, b->Data.data() + b->Pos, Count);
  b->Pos += Count;
  return WMP_errSuccess;
}
ERR BlockWrite(WMPStream* S, const void* Src, size_t Count) {
  TBlockStream* b = Block(S);
  if (Count == 0) return WMP_errSuccess;
  if (b->Pos + Count > b->Data.size()) b->Data.resize(b->Pos + Count);
  std::memcpy(b->Data.data() + b->Pos, Src, Count);
  b->Pos += Count;
  return WMP_errSuccess;
}
ERR BlockSetPos(WMPStream* S, size_t To) {
  TBlockStream* b = Block(S);
  if (To > b->Data.size()) b->Data.resize(To);
  b->Pos = To;
  return WMP_errSuccess;
}
ERR BlockGetPos(WMPStream* S, size_t* At) {
  *At = Block(S)->Pos;
  return WMP_errSuccess;
}

void InitBlockStream(TBlockStream& B) {
  std::memset(&B.Base, 0, sizeof B.Base);
  B.Base.fMem = FALSE;
  B.Base.Close = BlockClose;
  B.Base.EOS = BlockEOS;
  B.Base.Read = BlockRead;
  B.Base.Write = BlockWrite;
  B.Base.SetPos = BlockSetPos;
  B.Base.GetPos = BlockGetPos;
}

// ---- Owners of the library objects ----

struct TDecoder {
  PKCodecFactory* Factory = nullptr;
  PKImageDecode* Decoder = nullptr;
  PKFormatConverter* Converter = nullptr;
  WMPStream* Stream = nullptr;
  ~TDecoder() {
    if (Converter) Converter->Release(&Converter);
    if (Decoder) Decoder->Release(&Decoder);
    if (Stream) CloseWS_Memory(&Stream);
    if (Factory) Factory->Release(&Factory);
  }
};

bool IsGrey(const PKPixelFormatGUID& F) {
  return IsEqualGUID(F, GUID_PKPixelFormatBlackWhite) || IsEqualGUID(F, GUID_PKPixelFormat8bppGray) ||
         IsEqualGUID(F, GUID_PKPixelFormat16bppGray) || IsEqualGUID(F, GUID_PKPixelFormat16bppGrayFixedPoint) ||
         IsEqualGUID(F, GUID_PKPixelFormat16bppGrayHalf) || IsEqualGUID(F, GUID_PKPixelFormat32bppGrayFixedPoint) ||
         IsEqualGUID(F, GUID_PKPixelFormat32bppGrayFloat);
}

bool HasAlpha(const PKPixelFormatGUID& F) {
  PKPixelInfo info;
  std::memset(&info, 0, sizeof info);
  info.pGUIDPixFmt = &F;
  if (Failed(PixelFormatLookup(&info, LOOKUP_FORWARD))) return false;
  return (info.grBit & PK_pixfmtHasAlpha) != 0;
}

// Pixel formats of the container, as the library writes its rows: red first.
enum class TTarget { Grey8, Rgb24, Rgba32 };

const PKPixelFormatGUID& GuidOf(TTarget T) {
  switch (T) {
    case TTarget::Grey8: return GUID_PKPixelFormat8bppGray;
    case TTarget::Rgba32: return GUID_PKPixelFormat32bppRGBA;
    default: return GUID_PKPixelFormat24bppRGB;
  }
}

// The 8-bit quantiser index for a quality of 0 to 1 (1: lossless).
U8 QuantiserFor(double Quality) {
  const double q = std::clamp(Quality, 0.0, 1.0);
  if (q >= 1) return 1;
  return U8(std::clamp<long>(std::lrint(2 + (1 - q) * 120), 2, 255));
}

}  // namespace

namespace {

// ---- Decoding in a child process ----
//
// jxrlib does not survive every damaged file (it writes through pointers it
// never checked), so the decoding runs in a forked child that shares only
// the result blocks below with us: a crash or a hang of the library costs
// the load, never the program.

constexpr int kDecodeTimeoutMs = 60000;

// What the child reports back.
struct TDecodeReport {
  int32_t Done;  // 1 once the child has filled the report
  int32_t W, H;
  int32_t Target;  // TTarget
  int32_t BiLevel, BlueFirst;
  float ResX, ResY;
  char Failure[96];  // empty on success
};

// Runs Work in a child process; the reason of a failure, or null.
const char* RunIsolated(const std::function<void()>& Work) {
  switch (IERunIsolated(Work, kDecodeTimeoutMs)) {
    case TIEIsolatedResult::Done: return nullptr;
    case TIEIsolatedResult::NotStarted: return "HD Photo decoder could not be started";
    case TIEIsolatedResult::TimedOut: return "HD Photo decoding took too long: the file is damaged";
    case TIEIsolatedResult::Died: break;
  }
  return "HD Photo image data is damaged: the decoder failed";
}

void Fail(TDecodeReport* R, const char* Why) { std::snprintf(R->Failure, sizeof R->Failure, "%s", Why); }

// The header part, in the child: size, layout and resolution.
bool OpenDecoder(TDecoder& D, const std::vector<uint8_t>& Bytes, TDecodeReport* R) {
  if (Failed(PKCreateCodecFactory(&D.Factory, WMP_SDK_VERSION)) || Failed(PKImageDecode_Create_WMP(&D.Decoder)) ||
      Failed(CreateWS_Memory(&D.Stream, const_cast<uint8_t*>(Bytes.data()), Bytes.size()))) {
    Fail(R, "HD Photo decoder could not be created");
    return false;
  }
  if (Failed(D.Decoder->Initialize(D.Decoder, D.Stream))) {
    Fail(R, "HD Photo header is damaged or not supported");
    return false;
  }
  // The library decodes whatever the data holds: a file cut short is found
  // by the image (and alpha) blocks its directory names. (After the header
  // is read the library keeps the end of the alpha block, not its length,
  // in the count.)
  const WmpDEMisc& blocks = D.Decoder->WMP.wmiDEMisc;
  if (uint64_t(blocks.uImageOffset) + blocks.uImageByteCount > Bytes.size() ||
      (D.Decoder->WMP.bHasAlpha && blocks.uAlphaOffset >= Bytes.size())) {
    Fail(R, "HD Photo file is truncated");
    return false;
  }
  // Planar alpha is decoded only when asked for.
  D.Decoder->WMP.wmiSCP.uAlphaMode = D.Decoder->WMP.bHasAlpha ? 2 : 0;
  I32 w = 0, h = 0;
  PKPixelFormatGUID native;
  if (Failed(D.Decoder->GetSize(D.Decoder, &w, &h)) || Failed(D.Decoder->GetPixelFormat(D.Decoder, &native))) {
    Fail(R, "HD Photo header is damaged or not supported");
    return false;
  }
  R->W = w, R->H = h;
  R->Target = int32_t(IsGrey(native) ? TTarget::Grey8 : HasAlpha(native) ? TTarget::Rgba32 : TTarget::Rgb24);
  R->BiLevel = IsEqualGUID(native, GUID_PKPixelFormatBlackWhite) ? 1 : 0;
  Float rx = 0, ry = 0;
  if (!Failed(D.Decoder->GetResolution(D.Decoder, &rx, &ry))) R->ResX = rx, R->ResY = ry;
  return true;
}

int BytesPerPixel(TTarget T) { return T == TTarget::Grey8 ? 1 : T == TTarget::Rgba32 ? 4 : 3; }
// The library decodes in whole 16-row macroblocks: room for the last one.
size_t StrideOf(int32_t W, TTarget T) { return (size_t(W) * size_t(BytesPerPixel(T)) + 15) & ~size_t(15); }
size_t RowsOf(int32_t H) { return (size_t(H) + 15) & ~size_t(15); }

// The pixel part, in the child: converted rows into Pixels.
void DecodePixels(const std::vector<uint8_t>& Bytes, TDecodeReport* R, uint8_t* Pixels) {
  TDecoder d;
  if (!OpenDecoder(d, Bytes, R)) return;
  const TTarget target = TTarget(R->Target);
  // The library converts to red-first or blue-first rows, not always both.
  if (Failed(d.Factory->CreateFormatConverter(&d.Converter))) return Fail(R, "HD Photo decoder could not be created");
  if (Failed(d.Converter->Initialize(d.Converter, d.Decoder, nullptr, GuidOf(target)))) {
    const PKPixelFormatGUID& other =
        target == TTarget::Rgba32 ? GUID_PKPixelFormat32bppBGRA : GUID_PKPixelFormat24bppBGR;
    if (target == TTarget::Grey8 || Failed(d.Converter->Initialize(d.Converter, d.Decoder, nullptr, other)))
      return Fail(R, "HD Photo pixel format not supported");
    R->BlueFirst = 1;
  }
  PKRect rect{0, 0, R->W, R->H};
  if (Failed(d.Converter->Copy(d.Converter, &rect, Pixels, U32(StrideOf(R->W, target)))))
    return Fail(R, "HD Photo image data is damaged or truncated");
  R->Done = 1;
}

}  // namespace

void LoadHDPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the HD Photo image into");
  std::vector<uint8_t> bytes;
  if (!ReadRemainingBytes(Stream, bytes)) return ProgressFail(Progress, "HD Photo file too large to load");
  // "II" 0xBC and a version byte: anything else is not ours to hand over.
  if (bytes.size() < 16 || bytes[0] != 'I' || bytes[1] != 'I' || bytes[2] != 0xBC)
    return ProgressFail(Progress, "Not an HD Photo file");

  TIESharedBlock headerBlock(sizeof(TDecodeReport));
  auto* header = reinterpret_cast<TDecodeReport*>(headerBlock.Data());
  if (!header) return ProgressFail(Progress, "HD Photo decoder could not be started");
  std::memset(header, 0, sizeof *header);
  if (const char* why = RunIsolated([&] {
        TDecoder d;
        if (OpenDecoder(d, bytes, header)) header->Done = 1;
      }))
    return ProgressFail(Progress, why);
  if (!header->Done) return ProgressFail(Progress, header->Failure[0] ? header->Failure : "HD Photo header is damaged");
  const int32_t w = header->W, h = header->H;
  if (!LibraryCodecSizeAllowed(w, h)) return ProgressFail(Progress, "HD Photo image size out of range");
  const TTarget target = TTarget(header->Target);
  const int bpp = BytesPerPixel(target);
  SetSingleImageParams(Params, w, h, header->BiLevel ? 1 : 8, bpp);
  if (header->ResX > 0 && header->ResY > 0) Params->UpdateDpi(header->ResX, header->ResY);
  else Params->UpdateDpi(dpiResetToDefault);
  ReadHDPMetadata(bytes.data(), bytes.size(), Params);
  if (ParamsOnly) return;

  const size_t stride = StrideOf(w, target);
  TIESharedBlock reportBlock(sizeof(TDecodeReport)), pixelBlock(stride * RowsOf(h));
  auto* report = reinterpret_cast<TDecodeReport*>(reportBlock.Data());
  uint8_t* pixels = pixelBlock.Data();
  if (!report || !pixels) return ProgressFail(Progress, "HD Photo image too large to load");
  std::memset(report, 0, sizeof *report);
  if (const char* why = RunIsolated([&] { DecodePixels(bytes, report, pixels); })) return ProgressFail(Progress, why);
  if (!report->Done || report->W != w || report->H != h)
    return ProgressFail(Progress, report->Failure[0] ? report->Failure : "HD Photo image data is damaged");

  if (!Bitmap->Allocate(w, h, target == TTarget::Grey8 ? ie8g : ie24RGB))
    return ProgressFail(Progress, "HD Photo image too large to load");
  TIEBitmap* alpha = target == TTarget::Rgba32 ? Bitmap->AlphaChannel() : nullptr;
  if (alpha) alpha->SetFull(false);
  const bool blueFirst = report->BlueFirst != 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = pixels + size_t(y) * stride;
    auto* dst = static_cast<uint8_t*>(Bitmap->Scanline(y));
    if (target == TTarget::Grey8) {
      std::memcpy(dst, s, size_t(w));
      continue;
    }
    auto* a = alpha ? static_cast<uint8_t*>(alpha->Scanline(y)) : nullptr;
    for (int32_t x = 0; x < w; ++x, s += bpp, dst += 3) {
      if (blueFirst) dst[0] = s[0], dst[1] = s[1], dst[2] = s[2];
      else dst[0] = s[2], dst[1] = s[1], dst[2] = s[0];
      if (a) a[x] = s[3];
    }
  }
  ProgressReport(Progress, 100);
}

void SaveHDPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as HD Photo");
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const bool grey = Bitmap->PixelFormat() == ie8g || Bitmap->PixelFormat() == ie1g;
  TIEBitmap* alpha = !grey && Bitmap->HasAlphaChannel(true) ? Bitmap->AlphaChannel() : nullptr;
  const TTarget form = grey ? TTarget::Grey8 : alpha ? TTarget::Rgba32 : TTarget::Rgb24;
  const int bpp = grey ? 1 : alpha ? 4 : 3;
  std::unique_ptr<TIEBitmap> copy;
  const TIEPixelFormat want = grey ? ie8g : ie24RGB;
  TIEBitmap* src = IEBitmapInFormat(Bitmap, want, copy);
  const size_t stride = size_t(W) * size_t(bpp);
  std::vector<uint8_t> pixels(stride * size_t(H));
  for (int32_t y = 0; y < H; ++y) {
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    uint8_t* d = pixels.data() + size_t(y) * stride;
    if (grey) {
      std::memcpy(d, s, size_t(W));
      continue;
    }
    const auto* a = alpha ? static_cast<const uint8_t*>(alpha->Scanline(y)) : nullptr;
    for (int32_t x = 0; x < W; ++x, s += 3, d += bpp) {
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
      if (a) d[3] = a[x];
    }
  }

  CWMIStrCodecParam scp;
  std::memset(&scp, 0, sizeof scp);
  scp.bVerbose = FALSE;
  scp.cfColorFormat = grey ? Y_ONLY : YUV_444;
  scp.bdBitDepth = BD_LONG;
  scp.bfBitstreamFormat = SPATIAL;
  scp.bProgressiveMode = FALSE;
  scp.olOverlap = OL_ONE;
  scp.cNumOfSliceMinus1H = scp.cNumOfSliceMinus1V = 0;
  scp.sbSubband = SB_ALL;
  scp.uAlphaMode = alpha ? 2 : 0;
  const U8 qp = Params->Lossless ? 1 : QuantiserFor(Params->HDP_ImageQuality());
  scp.uiDefaultQPIndex = qp;
  scp.uiDefaultQPIndexAlpha = qp;

  TBlockStream out;
  InitBlockStream(out);
  PKImageEncode* enc = nullptr;
  if (Failed(PKImageEncode_Create_WMP(&enc))) return ProgressFail(Progress, "HD Photo encoder could not be created");
  ERR err = enc->Initialize(enc, &out.Base, &scp, sizeof scp);
  if (!Failed(err)) err = enc->SetPixelFormat(enc, GuidOf(form));
  if (!Failed(err)) err = enc->SetSize(enc, W, H);
  const double dx = Params->DpiX() > 0 ? Params->DpiX() : 96, dy = Params->DpiY() > 0 ? Params->DpiY() : 96;
  if (!Failed(err)) err = enc->SetResolution(enc, Float(dx), Float(dy));
  if (!Failed(err)) err = enc->WritePixels(enc, U32(H), pixels.data(), U32(stride));
  enc->Release(&enc);
  if (Failed(err) || out.Data.empty()) return ProgressFail(Progress, "HD Photo encoding failed");
  WriteAllBytes(Stream, out.Data, Progress, "Could not write the whole HD Photo file");
  if (!ProgressAborted(Progress)) ProgressReport(Progress, 100);
}
