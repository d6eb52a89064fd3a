// Reading device-independent bitmaps: the RGB depths through the colour
// table or the bit masks, and the YUV layouts of video capture and decoding.
#include "imaging/processing/exchange/dib_import.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/engine/row_walk.h"
#include "platform/rtl/byte_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

constexpr uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
         (uint32_t(uint8_t(s[3])) << 24);
}

int64_t RGBRowBytes(int64_t Width, int32_t Bits) { return ((Width * Bits + 31) / 32) * 4; }

// Image row of data row k.
inline int32_t TargetRow(int32_t k, int32_t Height, bool TopDown) { return TopDown ? k : Height - 1 - k; }

inline TRGB* RGBRow(TIEBaseBitmap* Bitmap, int32_t Row) { return static_cast<TRGB*>(Bitmap->GetScanline(Row)); }

void ReleaseRows(TIEBaseBitmap* Bitmap) {
  if (auto* b = dynamic_cast<TIEBitmap*>(Bitmap)) b->UnmapAllRows();
}

bool IsFrameTarget(TIEBaseBitmap* Bitmap) {
  return Bitmap && Bitmap->PixelFormat() == ie24RGB && Bitmap->Width() > 0 && Bitmap->Height() > 0;
}

// Value shifted right by Shift (left for a negative one), low byte kept.
inline uint8_t ShiftToByte(uint32_t Value, int Shift) {
  if (Shift >= 32 || Shift <= -32) return 0;
  return uint8_t(Shift >= 0 ? Value >> Shift : Value << -Shift);
}

inline void PutYUV(TRGB& Pixel, int32_t Y, int32_t U, int32_t V) { YUVToRGB(Y, U, V, Pixel); }

inline void PutYUVInteger(TRGB& Pixel, int32_t Y, int32_t U, int32_t V) {
  IEYUVToRGBInteger(Y, U, V, Pixel.r, Pixel.g, Pixel.b);
}

// ---- Planar layouts ----

// A Y plane Width x Height, then two chroma planes of (Width / Div) x
// (Height / Div), U first unless VFirst.
bool ConvertPlanar(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown, int32_t Div, bool VFirst) {
  if (!Data || !IsFrameTarget(Bitmap)) return false;
  const int64_t W = Bitmap->Width(), H = Bitmap->Height();
  const int64_t cw = W / Div, ch = H / Div;
  const int64_t lumaSize = W * H, chromaSize = cw * ch;
  if (uint64_t(lumaSize + 2 * chromaSize) > Size) return false;
  const uint8_t* first = Data + lumaSize;
  const uint8_t* second = first + chromaSize;
  const uint8_t* uPlane = VFirst ? second : first;
  const uint8_t* vPlane = VFirst ? first : second;
  for (int32_t k = 0; k < int32_t(H); ++k) {
    TRGB* dst = RGBRow(Bitmap, TargetRow(k, int32_t(H), TopDown));
    if (!dst) continue;
    const uint8_t* y = Data + k * W;
    // The chroma row by the data rows read; a last odd row or column
    // shares the chroma of the one before it.
    const int64_t cr = std::min<int64_t>(k / Div, ch - 1);
    for (int32_t x = 0; x < int32_t(W); ++x) {
      int32_t u = 128, v = 128;
      if (cw > 0 && ch > 0) {
        const int64_t at = cr * cw + std::min<int64_t>(x / Div, cw - 1);
        u = uPlane[at];
        v = vPlane[at];
      }
      PutYUV(dst[x], y[x], u, v);
    }
  }
  ReleaseRows(Bitmap);
  return true;
}

// ---- Packed layouts ----

// Group: Pixels pixels in Bytes bytes; Decode writes the group's pixels that
// lie inside the row (Count of them) from its bytes.
template <typename Decode>
bool ConvertPacked(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown, int32_t Pixels,
                   int32_t Bytes, Decode&& DecodeGroup) {
  if (!Data || !IsFrameTarget(Bitmap)) return false;
  const int64_t W = Bitmap->Width(), H = Bitmap->Height();
  const int64_t groups = (W + Pixels - 1) / Pixels;
  const int64_t stride = groups * Bytes;
  if (uint64_t(stride) > Size / uint64_t(H)) return false;
  for (int32_t k = 0; k < int32_t(H); ++k) {
    TRGB* dst = RGBRow(Bitmap, TargetRow(k, int32_t(H), TopDown));
    if (!dst) continue;
    const uint8_t* row = Data + k * stride;
    for (int64_t g = 0; g < groups; ++g) {
      const int64_t x0 = g * Pixels;
      // A group whose first pixel is the row's last belongs to a layout
      // that needs its partner: it is left out (one-pixel groups excepted).
      if (Pixels > 1 && x0 >= W - 1) break;
      TRGB out[8];
      DecodeGroup(row + g * Bytes, out);
      const int64_t n = std::min<int64_t>(Pixels, W - x0);
      std::copy(out, out + n, dst + x0);
    }
  }
  ReleaseRows(Bitmap);
  return true;
}

// Five or six bits widened to eight.
inline int32_t Widen5(uint32_t v) { return int32_t((v << 3) | (v >> 2)); }
inline int32_t Widen6(uint32_t v) { return int32_t((v << 2) | (v >> 4)); }

// ---- RGB DIBs ----

struct TDIBHeader {
  uint32_t HeaderSize = 0;
  int64_t Width = 0;
  int64_t RawHeight = 0;
  int64_t Height = 0;
  int32_t BitCount = 0;
  uint32_t Compression = 0;
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;
  uint32_t ClrUsed = 0;
};

bool ReadHeader(const uint8_t* DIB, size_t Size, TDIBHeader& H) {
  if (!DIB || Size < kInfoHeaderSize) return false;
  const TByteReader r(DIB, Size);
  H.HeaderSize = r.LE32At(0);
  if (H.HeaderSize < kInfoHeaderSize || H.HeaderSize > Size) return false;
  H.Width = int32_t(r.LE32At(4));
  H.RawHeight = int32_t(r.LE32At(8));
  H.Height = H.RawHeight < 0 ? -H.RawHeight : H.RawHeight;
  H.BitCount = r.LE16At(14);
  H.Compression = r.LE32At(16);
  H.XPelsPerMeter = int32_t(r.LE32At(24));
  H.YPelsPerMeter = int32_t(r.LE32At(28));
  H.ClrUsed = r.LE32At(32);
  if (H.Width <= 0 || H.Height <= 0 || H.Width > kMaxDIBSide || H.Height > kMaxDIBSide) return false;
  return H.Width * H.Height <= kMaxDIBPixels;
}

void TakeResolution(TIEBaseBitmap* Bitmap, const TDIBHeader& H) {
  auto* b = dynamic_cast<TIEBitmap*>(Bitmap);
  if (!b || !b->ParamsEnabled()) return;
  // Pixels per metre to dots per inch.
  if (H.XPelsPerMeter > 0) b->Params()->SetDpiX(int32_t(std::nearbyint(H.XPelsPerMeter / 100.0 * 2.54)));
  if (H.YPelsPerMeter > 0) b->Params()->SetDpiY(int32_t(std::nearbyint(H.YPelsPerMeter / 100.0 * 2.54)));
}

enum class TReadResult { Read, Unreadable, Refused };

TReadResult ReadRGB(const uint8_t* DIB, size_t Size, const TDIBHeader& H, TIEBaseBitmap* Bitmap,
                    const uint8_t* Pixels, size_t PixelsSize) {
  const int32_t bits = H.BitCount;
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  const bool readable = (indexed || bits == 24) ? H.Compression == BI_RGB
                        : (bits == 16 || bits == 32) ? (H.Compression == BI_RGB || H.Compression == BI_BITFIELDS)
                                                     : false;
  if (!readable) return TReadResult::Unreadable;

  const TByteReader r(DIB, Size);
  int64_t pixelsAt = H.HeaderSize;
  std::array<uint32_t, 3> masks{0x7C00u, 0x03E0u, 0x001Fu};
  if (H.Compression == BI_BITFIELDS) {
    // The masks follow the 40-byte header; a larger header holds them.
    if (!r.Has(kInfoHeaderSize, 12)) return TReadResult::Refused;
    for (size_t i = 0; i < 3; ++i) masks[i] = r.LE32At(kInfoHeaderSize + 4 * i);
    pixelsAt = std::max<int64_t>(pixelsAt, kInfoHeaderSize + 12);
  }
  std::array<TRGB, 256> table{};
  if (indexed) {
    const int64_t colours = H.ClrUsed ? int64_t(H.ClrUsed) : (int64_t(1) << bits);
    if (colours > (int64_t(1) << bits)) return TReadResult::Refused;
    if (!r.Has(H.HeaderSize, size_t(colours) * 4)) return TReadResult::Refused;
    for (int64_t i = 0; i < colours; ++i) {
      const uint8_t* q = DIB + H.HeaderSize + 4 * i;
      table[size_t(i)] = TRGB{q[0], q[1], q[2]};
    }
    pixelsAt += colours * 4;
  } else if (H.ClrUsed > 0) {
    // An optional table for palette displays lies before the rows.
    if (H.ClrUsed > 256) return TReadResult::Refused;
    pixelsAt += int64_t(H.ClrUsed) * 4;
  }
  const int64_t stride = RGBRowBytes(H.Width, bits);
  const int64_t needed = stride * H.Height;
  const uint8_t* rows;
  if (Pixels) {
    if (uint64_t(needed) > PixelsSize) return TReadResult::Refused;
    rows = Pixels;
  } else {
    if (pixelsAt > int64_t(Size) || uint64_t(needed) > Size - uint64_t(pixelsAt)) return TReadResult::Refused;
    rows = DIB + pixelsAt;
  }

  const int32_t w = int32_t(H.Width), h = int32_t(H.Height);
  const TIEPixelFormat format = bits == 1 ? ie1g : ie24RGB;
  if (!Bitmap->Allocate(w, h, format, 0.0, 255) || Bitmap->Width() != w || Bitmap->Height() != h ||
      Bitmap->PixelFormat() != format)
    return TReadResult::Refused;
  // A positive height stores the bottom row first; a negative one the top.
  const bool topDown = H.RawHeight < 0;
  // With white as the first colour a set bit means black: inverting keeps
  // white white in an image where a set bit is white.
  const bool invert = bits == 1 && table[0].r == 255;
  // Bit-field shifts (the masks' runs of set bits).
  const int rw = std::popcount(masks[0]), gw = std::popcount(masks[1]), bw = std::popcount(masks[2]);
  const int rShift = gw + bw + rw - 8, gShift = gw + bw - 8, bShift = -(8 - bw);
  const int64_t rowBytes1 = (int64_t(w) + 7) / 8;
  for (int32_t k = 0; k < h; ++k) {
    const uint8_t* src = rows + stride * k;
    auto* dst = static_cast<uint8_t*>(Bitmap->GetScanline(topDown ? k : h - 1 - k));
    if (!dst) continue;
    auto* out = reinterpret_cast<TRGB*>(dst);
    switch (bits) {
      case 1:
        for (int64_t i = 0; i < rowBytes1; ++i) dst[i] = invert ? uint8_t(~src[i]) : src[i];
        break;
      case 4:
        for (int32_t x = 0; x < w; ++x) out[x] = table[(x & 1) ? (src[x >> 1] & 0x0Fu) : (src[x >> 1] >> 4)];
        break;
      case 8:
        for (int32_t x = 0; x < w; ++x) out[x] = table[src[x]];
        break;
      case 16:
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t v = TByteReader::Load16(src + 2 * x, true);
          out[x] = TRGB{ShiftToByte(v & masks[2], bShift), ShiftToByte(v & masks[1], gShift),
                        ShiftToByte(v & masks[0], rShift)};
        }
        break;
      case 24:
        std::memcpy(out, src, size_t(w) * 3);
        break;
      default:  // 32
        for (int32_t x = 0; x < w; ++x) out[x] = TRGB{src[4 * x], src[4 * x + 1], src[4 * x + 2]};
        break;
    }
  }
  ReleaseRows(Bitmap);
  return TReadResult::Read;
}

using TConverter = bool (*)(const uint8_t*, size_t, TIEBaseBitmap*, bool);

TConverter ConverterOf(uint32_t Compression) {
  switch (Compression) {
    case FourCC("I420"):
    case FourCC("IYUV"): return IEConvertI420;
    case FourCC("YV12"): return IEConvertYV12;
    case FourCC("YVU9"): return IEConvertYVU9;
    case FourCC("YUY2"):
    case FourCC("YUNV"): return IEConvertYUY2;
    case FourCC("UYVY"):
    case FourCC("UYNV"):
    case FourCC("cyuv"): return IEConvertUYVY;
    case FourCC("YVYU"): return IEConvertYVYU;
    case FourCC("Y211"): return IEConvertY211;
    case FourCC("IYU1"): return IEConvertIYU1;
    case FourCC("IYU2"): return IEConvertIYU2;
    case FourCC("Y41P"): return IEConvertY41P;
    case FourCC("CLJR"): return IEConvertCLJR;
    default: return nullptr;
  }
}

TReadResult ReadYUV(const uint8_t* DIB, size_t Size, const TDIBHeader& H, TIEBaseBitmap* Bitmap,
                    const uint8_t* Pixels, size_t PixelsSize, TConverter Convert) {
  const uint8_t* data = Pixels ? Pixels : DIB + H.HeaderSize;
  const size_t size = Pixels ? PixelsSize : Size - H.HeaderSize;
  // The frame is converted into a work image first, so that a short frame
  // leaves Bitmap as it was.
  TIEBitmap frame;
  if (!frame.Allocate(int32_t(H.Width), int32_t(H.Height), ie24RGB, 0.0, 255)) return TReadResult::Refused;
  const bool reversed = H.Compression == FourCC("Y41P") || H.Compression == FourCC("cyuv");
  const bool topDown = reversed ? H.RawHeight < 0 : H.RawHeight > 0;
  if (!Convert(data, size, &frame, topDown)) return TReadResult::Refused;
  if (!Bitmap->Allocate(frame.Width(), frame.Height(), ie24RGB, 0.0, 255) || Bitmap->Width() != frame.Width() ||
      Bitmap->Height() != frame.Height() || Bitmap->PixelFormat() != ie24RGB)
    return TReadResult::Refused;
  proc_rows::ForEachRow(&frame, 0, frame.Height(), proc_rows::TRowUse::kRead, [&](const uint8_t* src, int32_t y) {
    if (void* dst = Bitmap->GetScanline(y)) std::memcpy(dst, src, size_t(frame.Width()) * 3);
  });
  ReleaseRows(Bitmap);
  return TReadResult::Read;
}

}  // namespace

int32_t IEReadDIB(const uint8_t* DIB, size_t Size, TIEBaseBitmap* Bitmap, const uint8_t* Pixels, size_t PixelsSize,
                  TIEDIBTarget Target) {
  TDIBHeader H;
  if (!Bitmap || !ReadHeader(DIB, Size, H)) return 0;
  TReadResult result = TReadResult::Unreadable;
  if (H.Compression <= BI_BITFIELDS) {
    result = ReadRGB(DIB, Size, H, Bitmap, Pixels, PixelsSize);
  } else if (Target == TIEDIBTarget::Image) {
    if (TConverter convert = ConverterOf(H.Compression))
      result = ReadYUV(DIB, Size, H, Bitmap, Pixels, PixelsSize, convert);
  }
  if (result == TReadResult::Refused) return 0;
  if (result == TReadResult::Read) {
    TakeResolution(Bitmap, H);
    if (auto* b = dynamic_cast<TIEBitmap*>(Bitmap)) {
      b->SetFull(false);
      b->Changed();
    }
  }
  return H.BitCount;
}

int32_t IECopyDIBToBitmap(const uint8_t* DIB, size_t Size, TIEBaseBitmap* Bitmap, const uint8_t* Pixels,
                          size_t PixelsSize) {
  return IEReadDIB(DIB, Size, Bitmap, Pixels, PixelsSize, TIEDIBTarget::Image);
}

int32_t IECopyDIBToBitmap(const TIEGlobalMemory& DIB, TIEBaseBitmap* Bitmap, const uint8_t* Pixels,
                          size_t PixelsSize) {
  if (DIB.IsNull()) return 0;
  return IECopyDIBToBitmap(DIB.Lock(), DIB.Size(), Bitmap, Pixels, PixelsSize);
}

// ---- YUV converters ------------------------------------------------------------------------

void IEYUVToRGBInteger(int32_t Y, int32_t U, int32_t V, uint8_t& R, uint8_t& G, uint8_t& B) {
  const int32_t c = 298 * (Y - 16) + 128;
  R = uint8_t(std::clamp((c + 409 * (V - 128)) / 256, 0, 255));
  G = uint8_t(std::clamp((c - 100 * (U - 128) - 208 * (V - 128)) / 256, 0, 255));
  B = uint8_t(std::clamp((c + 516 * (U - 128)) / 256, 0, 255));
}

bool IEConvertI420(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPlanar(Data, Size, Bitmap, TopDown, 2, false);
}

bool IEConvertYV12(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPlanar(Data, Size, Bitmap, TopDown, 2, true);
}

bool IEConvertYVU9(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPlanar(Data, Size, Bitmap, TopDown, 4, true);
}

bool IEConvertYUY2(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPacked(Data, Size, Bitmap, TopDown, 2, 4, [](const uint8_t* g, TRGB* out) {
    PutYUVInteger(out[0], g[0], g[1], g[3]);
    PutYUVInteger(out[1], g[2], g[1], g[3]);
  });
}

bool IEConvertUYVY(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPacked(Data, Size, Bitmap, TopDown, 2, 4, [](const uint8_t* g, TRGB* out) {
    PutYUV(out[0], g[1], g[0], g[2]);
    PutYUV(out[1], g[3], g[0], g[2]);
  });
}

bool IEConvertYVYU(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPacked(Data, Size, Bitmap, TopDown, 2, 4, [](const uint8_t* g, TRGB* out) {
    PutYUV(out[0], g[0], g[3], g[1]);
    PutYUV(out[1], g[2], g[3], g[1]);
  });
}

bool IEConvertY211(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPacked(Data, Size, Bitmap, TopDown, 4, 4, [](const uint8_t* g, TRGB* out) {
    PutYUV(out[0], g[0], g[1], g[3]);
    out[1] = out[0];
    PutYUV(out[2], g[2], g[1], g[3]);
    out[3] = out[2];
  });
}

bool IEConvertIYU1(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPacked(Data, Size, Bitmap, TopDown, 4, 6, [](const uint8_t* g, TRGB* out) {
    PutYUV(out[0], g[1], g[0], g[3]);
    PutYUV(out[1], g[2], g[0], g[3]);
    PutYUV(out[2], g[4], g[0], g[3]);
    PutYUV(out[3], g[5], g[0], g[3]);
  });
}

bool IEConvertIYU2(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPacked(Data, Size, Bitmap, TopDown, 1, 3,
                       [](const uint8_t* g, TRGB* out) { PutYUV(out[0], g[1], g[0], g[2]); });
}

bool IEConvertY41P(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPacked(Data, Size, Bitmap, TopDown, 8, 12, [](const uint8_t* g, TRGB* out) {
    static constexpr int kLuma[8] = {1, 3, 5, 7, 8, 9, 10, 11};
    for (int i = 0; i < 8; ++i) {
      const int u = i < 4 ? g[0] : g[4], v = i < 4 ? g[2] : g[6];
      PutYUV(out[i], g[kLuma[i]], u, v);
    }
  });
}

bool IEConvertCLJR(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown) {
  return ConvertPacked(Data, Size, Bitmap, TopDown, 4, 4, [](const uint8_t* g, TRGB* out) {
    const uint32_t w = TByteReader::Load32(g, true);
    const int32_t v = Widen6(w & 0x3Fu), u = Widen6((w >> 6) & 0x3Fu);
    for (int i = 0; i < 4; ++i) PutYUV(out[i], Widen5((w >> (12 + 5 * i)) & 0x1Fu), u, v);
  });
}

bool IEConvertNV12(const uint8_t* Data, size_t Size, TIEBaseBitmap* Bitmap, bool TopDown, int32_t Stride) {
  if (!Data || !IsFrameTarget(Bitmap) || Stride < 0) return false;
  const int64_t W = Bitmap->Width(), H = Bitmap->Height();
  const int64_t lumaRow = Stride ? Stride : RGBRowBytes(W, 8);
  const int64_t chromaRow = Stride ? Stride : RGBRowBytes(W / 2, 16);
  if (lumaRow < W) return false;
  const int64_t chromaRows = (H + 1) / 2;
  const int64_t pairs = chromaRow / 2;
  if (uint64_t(lumaRow * H + chromaRow * chromaRows) > Size) return false;
  const uint8_t* chroma = Data + lumaRow * H;
  for (int32_t k = 0; k < int32_t(H); ++k) {
    TRGB* dst = RGBRow(Bitmap, TargetRow(k, int32_t(H), TopDown));
    if (!dst) continue;
    const uint8_t* y = Data + k * lumaRow;
    const uint8_t* c = chroma + (k / 2) * chromaRow;
    for (int32_t x = 0; x < int32_t(W); ++x) {
      int32_t u = 128, v = 128;
      // The last pixel of an odd row shares the pair before it when the
      // row has no pair of its own.
      if (pairs > 0) {
        const int64_t p = std::min<int64_t>(x / 2, pairs - 1);
        u = c[2 * p];
        v = c[2 * p + 1];
      }
      PutYUVInteger(dst[x], y[x], u, v);
    }
  }
  ReleaseRows(Bitmap);
  return true;
}

// ---- Gamma ---------------------------------------------------------------------------------

void IEGammaCorrectDIB(TIEGlobalMemory& DIB, double Gamma) {
  TDIBHeader H;
  if (DIB.IsNull() || !(Gamma > 0) || !std::isfinite(Gamma) || !ReadHeader(DIB.Lock(), DIB.Size(), H)) return;
  if (H.BitCount != 24 || H.Compression != BI_RGB) return;
  const int64_t stride = RGBRowBytes(H.Width, 24);
  if (uint64_t(stride * H.Height) > DIB.Size() - H.HeaderSize) return;
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[size_t(i)] = uint8_t(std::clamp(std::nearbyint(std::pow(i / 255.0, 1.0 / Gamma) * 255.0), 0.0, 255.0));
  uint8_t* rows = DIB.Lock() + H.HeaderSize;
  for (int64_t y = 0; y < H.Height; ++y) {
    uint8_t* p = rows + y * stride;
    for (int64_t i = 0; i < H.Width * 3; ++i) p[i] = t[p[i]];
  }
}
