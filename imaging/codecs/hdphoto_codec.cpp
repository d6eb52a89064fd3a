// HD Photo reader and writer over jxrlib. The library reads from a memory
// stream over the file's bytes and writes into a stream of ours over a
// growing block, which reaches the caller's stream only when complete.
#include "imaging/codecs/hdphoto_codec.h"

#include "imaging/codecs/library_codec_support.h"
#include "imaging/container/ie_bitmap.h"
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
#include <cstring>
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

void LoadHDPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the HD Photo image into");
  std::vector<uint8_t> bytes;
  if (!ReadRemainingBytes(Stream, bytes)) return ProgressFail(Progress, "HD Photo file too large to load");
  // "II" 0xBC and a version byte: anything else is not ours to hand over.
  if (bytes.size() < 16 || bytes[0] != 'I' || bytes[1] != 'I' || bytes[2] != 0xBC)
    return ProgressFail(Progress, "Not an HD Photo file");
  TDecoder d;
  if (Failed(PKCreateCodecFactory(&d.Factory, WMP_SDK_VERSION)) || Failed(PKImageDecode_Create_WMP(&d.Decoder)) ||
      Failed(CreateWS_Memory(&d.Stream, bytes.data(), bytes.size())))
    return ProgressFail(Progress, "HD Photo decoder could not be created");
  if (Failed(d.Decoder->Initialize(d.Decoder, d.Stream)))
    return ProgressFail(Progress, "HD Photo header is damaged or not supported");
  // The library decodes whatever the data holds: a file cut short is found
  // by the image (and alpha) blocks its directory names.
  const WmpDEMisc& blocks = d.Decoder->WMP.wmiDEMisc;
  // (After the header is read the library keeps the end of the alpha block,
  // not its length, in the count.)
  if (uint64_t(blocks.uImageOffset) + blocks.uImageByteCount > bytes.size() ||
      (d.Decoder->WMP.bHasAlpha && blocks.uAlphaOffset >= bytes.size()))
    return ProgressFail(Progress, "HD Photo file is truncated");
  // Planar alpha is decoded only when asked for.
  d.Decoder->WMP.wmiSCP.uAlphaMode = d.Decoder->WMP.bHasAlpha ? 2 : 0;
  I32 w = 0, h = 0;
  PKPixelFormatGUID native;
  if (Failed(d.Decoder->GetSize(d.Decoder, &w, &h)) || Failed(d.Decoder->GetPixelFormat(d.Decoder, &native)))
    return ProgressFail(Progress, "HD Photo header is damaged or not supported");
  if (!LibraryCodecSizeAllowed(w, h)) return ProgressFail(Progress, "HD Photo image size out of range");
  const TTarget target = IsGrey(native) ? TTarget::Grey8 : HasAlpha(native) ? TTarget::Rgba32 : TTarget::Rgb24;
  const bool bilevel = IsEqualGUID(native, GUID_PKPixelFormatBlackWhite);
  SetSingleImageParams(Params, w, h, bilevel ? 1 : 8, target == TTarget::Grey8 ? 1 : target == TTarget::Rgba32 ? 4 : 3);
  Float rx = 0, ry = 0;
  if (!Failed(d.Decoder->GetResolution(d.Decoder, &rx, &ry)) && rx > 0 && ry > 0) Params->UpdateDpi(rx, ry);
  else Params->UpdateDpi(dpiResetToDefault);
  if (ParamsOnly) return;

  // The library converts to red-first or blue-first rows, not always both.
  if (Failed(d.Factory->CreateFormatConverter(&d.Converter)))
    return ProgressFail(Progress, "HD Photo decoder could not be created");
  bool blueFirst = false;
  if (Failed(d.Converter->Initialize(d.Converter, d.Decoder, nullptr, GuidOf(target)))) {
    blueFirst = target != TTarget::Grey8;
    const PKPixelFormatGUID& other =
        target == TTarget::Rgba32 ? GUID_PKPixelFormat32bppBGRA : GUID_PKPixelFormat24bppBGR;
    if (!blueFirst || Failed(d.Converter->Initialize(d.Converter, d.Decoder, nullptr, other)))
      return ProgressFail(Progress, "HD Photo pixel format not supported");
  }
  const int bpp = target == TTarget::Grey8 ? 1 : target == TTarget::Rgba32 ? 4 : 3;
  // The library decodes in whole 16-row macroblocks: room for the last one.
  const size_t stride = (size_t(w) * size_t(bpp) + 15) & ~size_t(15);
  std::vector<uint8_t> pixels(stride * ((size_t(h) + 15) & ~size_t(15)));
  PKRect rect{0, 0, w, h};
  if (Failed(d.Converter->Copy(d.Converter, &rect, pixels.data(), U32(stride))))
    return ProgressFail(Progress, "HD Photo image data is damaged or truncated");

  if (!Bitmap->Allocate(w, h, target == TTarget::Grey8 ? ie8g : ie24RGB))
    return ProgressFail(Progress, "HD Photo image too large to load");
  TIEBitmap* alpha = target == TTarget::Rgba32 ? Bitmap->AlphaChannel() : nullptr;
  if (alpha) alpha->SetFull(false);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = pixels.data() + size_t(y) * stride;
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
  TIEBitmap* src = Bitmap;
  const TIEPixelFormat want = grey ? ie8g : ie24RGB;
  if (src->PixelFormat() != want) {
    copy = std::make_unique<TIEBitmap>(Bitmap);
    copy->SetPixelFormat(want);
    src = copy.get();
  }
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
