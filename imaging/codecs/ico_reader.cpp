// Icon and cursor reader: the directory walk, then the entry's bitmap (info
// header, palette, colour rows, AND mask) decoded here, or its PNG stream
// handed to the PNG reader.
#include "imaging/codecs/ico_reader.h"

#include "imaging/codecs/bmp_reader.h"
#include "imaging/codecs/library_codec_support.h"
#include "imaging/codecs/png_reader.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int32_t kMaxSide = 1 << 16;

struct TEntry {
  uint8_t W = 0, H = 0, Colors = 0, Reserved = 0;
  uint16_t Planes = 0, Bits = 0;  // hot spot x and y for cursors
  uint32_t Size = 0, Offset = 0;
};

TEntry ParseEntry(const uint8_t* e) {
  const TByteReader r(e, 16);
  return {e[0], e[1], e[2], e[3], r.U16At(4), r.U16At(6), r.U32At(8), r.U32At(12)};
}

// Bits needed for a colour count (16 gives 4, 3 gives 2); 0 for 0.
int BitsFor(uint32_t Count) {
  if (Count == 0) return 0;
  int b = 0;
  while ((uint32_t(1) << b) < Count) ++b;
  return std::max(b, 1);
}

// The directory check of probes and counts; -1 when it fails.
int32_t CheckDirectory(TStream* S, uint16_t Type) {
  const TStreamPositionGuard guard(S);
  const int64_t start = S->Position();
  if (S->Size() - start <= 22) return -1;
  uint8_t h[6];
  if (S->Read(h, 6) != 6) return -1;
  const TByteReader r(h, 6);
  if (r.U16At(0) != 0 || r.U16At(2) != Type || r.U16At(4) == 0) return -1;
  const int32_t count = r.U16At(4);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t e[16];
    if (S->Read(e, 16) != 16) return -1;
    const TEntry t = ParseEntry(e);
    if (t.Reserved != 0 || t.Size == 0 || int64_t(t.Offset) < S->Position() - start) return -1;
  }
  return count;
}

struct TDecode {
  TStream* S;
  TIEBitmap* Bitmap;
  TIOParams* P;
  TProgressRec& Progress;
  std::unique_ptr<TIEMask>& Mask;
  bool IgnoreAlpha;
  bool Cursor;
  TRGB Background;
  bool Fail(const char* Why) {
    ProgressFail(Progress, Why);
    return false;
  }
};

// Reads up to Count bytes into a zero-filled buffer (a short stream leaves
// zeros: no transparency from a missing mask).
std::vector<uint8_t> ReadZeroFilled(TStream* S, int64_t Count) {
  std::vector<uint8_t> b(size_t(Count), 0);
  if (Count > 0) S->Read(b.data(), Count);
  return b;
}

// The bitmap image at the stream's position after its 40-byte header (h).
// Returns whether the image counts as a small one in a large canvas.
bool DecodeBitmap(TDecode& D, int Bits, int32_t W, int32_t H, int PaletteCount, bool Native,
                  bool ListingHadWidth, bool ParamsOnly, bool& Ok) {
  Ok = false;
  TIOParams* P = D.P;
  // Colour map.
  P->FreeColorMap();
  std::vector<TRGB> map;
  if (Bits <= 8 && PaletteCount > 0 && PaletteCount <= 256) {
    const std::vector<uint8_t> raw = ReadZeroFilled(D.S, int64_t(PaletteCount) * 4);
    map.resize(size_t(PaletteCount));
    for (int i = 0; i < PaletteCount; ++i) map[size_t(i)] = TRGB{raw[size_t(4 * i)], raw[size_t(4 * i + 1)], raw[size_t(4 * i + 2)]};
    P->InitColorMap(PaletteCount, map.data());
  }
  SetImageSize(P, W, H);
  if (ParamsOnly) {
    Ok = true;
    return false;
  }
  const int64_t colourRow = ((int64_t(W) * Bits + 31) / 32) * 4, maskRow = ((int64_t(W) + 31) / 32) * 4;
  if (colourRow * H > D.S->Size() - D.S->Position()) return D.Fail("Icon image data ends early"), false;
  TIEPixelFormat pf = ie24RGB;
  if (D.Cursor) {
    pf = map.size() == 2 ? ie1g : ie24RGB;
  } else if (Native) {
    switch (Bits) {
      case 1: pf = ie1g; break;
      case 4: case 8: pf = ie8p; break;
      case 24: case 32: pf = ie24RGB; break;
      default: return D.Fail("Unsupported pixel format"), false;
    }
  } else if (Bits == 1) {
    pf = ie1g;
  }
  if (!D.Bitmap->Allocate(W, H, pf, 0.0)) return D.Fail("Icon image too large to load"), false;
  if (pf == ie8p) {
    for (size_t i = 0; i < map.size(); ++i) D.Bitmap->SetPalette(int32_t(i), map[i]);
    D.Bitmap->SetPaletteUsed(1 << Bits);
  }
  if (!D.IgnoreAlpha) {
    if (!D.Mask) D.Mask = std::make_unique<TIEMask>();
    D.Mask->AllocateBits(W, H, 8, 255, true);
  }
  auto andBit = [&](const std::vector<uint8_t>& M, int32_t x, int32_t y) {
    const size_t i = size_t(H - 1 - y) * size_t(maskRow) + size_t(x >> 3);
    return i < M.size() && (M[i] & (0x80 >> (x & 7))) != 0;
  };
  auto setMask = [&](int32_t x, int32_t y, uint8_t v) {
    if (D.Mask) D.Mask->GetScanline(y)[x] = v;
  };
  auto colour = [&](uint32_t i) { return i < map.size() ? map[i] : TRGB{}; };
  bool smallInLarge = false;
  if (pf == ie1g && Bits == 1) {
    const std::vector<uint8_t> rows = ReadZeroFilled(D.S, colourRow * H);
    const std::vector<uint8_t> mask = ReadZeroFilled(D.S, maskRow * H);
    const bool white = D.Background == TRGB{255, 255, 255};
    // A palette that puts white first makes the bits mean the opposite.
    const bool invert = map.size() == 2 && map[0] == TRGB{255, 255, 255} && map[1] == TRGB{0, 0, 0};
    for (int32_t y = 0; y < H; ++y) {
      auto* d = static_cast<uint8_t*>(D.Bitmap->Scanline(y));
      std::memcpy(d, rows.data() + size_t(H - 1 - y) * size_t(colourRow), size_t((W + 7) / 8));
      if (invert)
        for (int32_t i = 0; i < (W + 7) / 8; ++i) d[i] = uint8_t(~d[i]);
      for (int32_t x = 0; x < W; ++x)
        if (andBit(mask, x, y)) {
          setMask(x, y, 0);
          if (white) d[x >> 3] ^= uint8_t(0x80 >> (x & 7));
        }
    }
  } else if (Bits == 1 || Bits == 4 || Bits == 8) {
    const std::vector<uint8_t> rows = ReadZeroFilled(D.S, colourRow * H);
    const std::vector<uint8_t> mask = ReadZeroFilled(D.S, maskRow * H);
    for (int32_t y = 0; y < H; ++y) {
      const uint8_t* s = rows.data() + size_t(H - 1 - y) * size_t(colourRow);
      auto* d = static_cast<uint8_t*>(D.Bitmap->Scanline(y));
      for (int32_t x = 0; x < W; ++x) {
        uint8_t i = 0;
        if (Bits == 8) i = s[x];
        else if (Bits == 4) i = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
        else i = (s[x >> 3] >> (7 - (x & 7))) & 1;
        const bool transparent = andBit(mask, x, y);
        if (transparent) setMask(x, y, 0);
        if (pf == ie8p) {
          d[x] = i;
        } else if (pf == ie1g) {
          if (colour(i) == TRGB{255, 255, 255}) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else {
          const TRGB c = transparent ? D.Background : colour(i);
          std::memcpy(d + 3 * x, &c, 3);
        }
      }
    }
  } else if (Bits == 24 || Bits == 32) {
    const std::vector<uint8_t> rows = ReadZeroFilled(D.S, colourRow * H);
    bool anyAlpha = false;
    for (int32_t k = 0; k < H; ++k) {
      const int32_t y = H - 1 - k;
      const uint8_t* s = rows.data() + size_t(k) * size_t(colourRow);
      auto* d = static_cast<uint8_t*>(D.Bitmap->Scanline(y));
      if (pf == ie1g) continue;
      for (int32_t x = 0; x < W; ++x) {
        if (Bits == 24) {
          std::memcpy(d + 3 * x, s + 3 * x, 3);
          continue;
        }
        std::memcpy(d + 3 * x, s + 4 * x, 3);
        const uint8_t a = s[4 * x + 3];
        if (a != 0 && !anyAlpha) {
          anyAlpha = true;
          if (!D.Cursor && !ListingHadWidth && H == 256 && y < 66) smallInLarge = true;
        }
        setMask(x, y, a);
      }
    }
    if ((Bits == 24 || !anyAlpha) && D.S->Size() - D.S->Position() >= maskRow * H) {
      const std::vector<uint8_t> mask = ReadZeroFilled(D.S, maskRow * H);
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) setMask(x, y, andBit(mask, x, y) ? 0 : 255);
    }
  }
  // An all-opaque mask says nothing (cursors keep theirs).
  if (D.Mask && !D.Cursor) {
    bool opaque = true;
    for (int32_t y = 0; y < H && opaque; ++y) {
      const uint8_t* m = D.Mask->GetScanline(y);
      for (int32_t x = 0; x < W; ++x)
        if (m[x] != 255) {
          opaque = false;
          break;
        }
    }
    if (opaque) D.Mask.reset();
    else D.Mask->SetFull(false);
  }
  Ok = true;
  return smallInLarge;
}

void SetBitDepth(TIOParams* P, int Bits, bool Cursor) {
  if (Cursor) {
    P->BitsPerSample = Bits;
    P->SamplesPerPixel = 1;
  } else if (Bits <= 8) {
    P->BitsPerSample = Bits;
    P->SamplesPerPixel = 1;
  } else {
    P->BitsPerSample = 8;
    P->SamplesPerPixel = Bits == 32 ? 4 : 3;
  }
}

}  // namespace

bool ProbeICOStream(TStream* Stream) { return Stream && CheckDirectory(Stream, 1) >= 0; }
bool ProbeCURStream(TStream* Stream) { return Stream && CheckDirectory(Stream, 2) >= 0; }
int32_t CURImageCount(TStream* Stream) { return Stream ? CheckDirectory(Stream, 2) : -1; }

int32_t ICOImageCount(TStream* Stream) {
  if (!Stream) return 0;
  const TStreamPositionGuard guard(Stream);
  uint8_t h[6] = {};
  Stream->Read(h, 6);
  return h[4] | h[5] << 8;
}

int32_t ICOMostEntriesPerImage(TStream* Stream) {
  if (!Stream) return 0;
  const TStreamPositionGuard guard(Stream);
  uint8_t h[6] = {};
  if (Stream->Read(h, 6) != 6) return 0;
  const int32_t count = h[4] | h[5] << 8;
  std::vector<uint8_t> dir(size_t(count) * 16);
  if (Stream->Read(dir.data(), int64_t(dir.size())) != int64_t(dir.size())) return 0;
  std::map<uint32_t, int32_t> perOffset;
  int32_t most = 0;
  for (int32_t i = 0; i < count; ++i) most = std::max(most, ++perOffset[ParseEntry(dir.data() + 16 * i).Offset]);
  return most;
}

void LoadICOStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, bool ParamsOnly, TProgressRec& Progress,
                   std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha, int32_t IconMode) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the icon into");
  const int64_t start = Stream->Position(), size = Stream->Size();
  TEntry entry;
  bool listingHadWidth = false;
  int32_t count = 1;
  if (!Params->IsResource) {
    uint8_t h[6];
    if (Stream->Read(h, 6) != 6) return ProgressFail(Progress, "Not an icon file");
    if (h[0] == 'B' && h[1] == 'M') {
      Stream->SetPosition(start);
      return LoadBMPStream(Stream, Bitmap, size - start, Params, Progress, ParamsOnly, false, AlphaMask, IgnoreAlpha);
    }
    const TByteReader r(h, 6);
    count = r.U16At(4);
    const int32_t index = Params->ICO_ImageIndex();
    if (r.U16At(0) != 0 || r.U16At(2) != 1) return ProgressFail(Progress, "Not an icon file");
    if (index < 0 || index >= count) return ProgressFail(Progress, "Icon image index out of range");
    Params->SetImageCount(count);
    for (auto& s : Params->ICO_Sizes) s = {};
    for (auto& b : Params->ICO_BitCount) b = 0;
    std::vector<uint8_t> dir(size_t(count) * 16);
    if (Stream->Read(dir.data(), int64_t(dir.size())) != int64_t(dir.size())) return ProgressFail(Progress, "Icon directory ends early");
    for (int32_t i = 0; i < count && i < kIEMaxIcoImages; ++i) {
      const TEntry e = ParseEntry(dir.data() + 16 * i);
      if (e.Reserved != 0 && e.W != e.H) return ProgressFail(Progress, "Icon directory entry is damaged");
      Params->ICO_Sizes[i] = {e.W ? e.W : 256, e.H ? e.H : 256};
      const int fromColors = BitsFor(e.Colors);
      Params->ICO_BitCount[i] = e.Bits ? e.Bits : (fromColors ? fromColors : 24);
      listingHadWidth |= e.W != 0;
    }
    entry = ParseEntry(dir.data() + 16 * index);
    if (int64_t(entry.Offset) + 40 >= size - start) return ProgressFail(Progress, "Icon image data lies beyond the file");
    Stream->SetPosition(start + entry.Offset);
  }
  uint8_t h[40] = {};
  const int64_t headerPos = Stream->Position();
  Stream->Read(h, 40);
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(h, kPng, 8) == 0) {
    Stream->SetPosition(headerPos);
    TIEBitmap scratch;
    LoadPNGStream(Stream, Bitmap ? Bitmap : &scratch, Params, Progress, false);
    Params->SetImageCount(count);
    Params->ICO_Format = ieifPNG;
    return;
  }
  Params->ICO_Format = ieifICO;
  const TByteReader r(h, 40);
  const int32_t hw = int32_t(r.U32At(4)), hh = int32_t(r.U32At(8));
  if (Params->IsResource) {
    Params->SetImageIndex(0);
    Params->ICO_Sizes[0] = {hw, hh / 2};
    entry.W = uint8_t(hw), entry.H = uint8_t(hh / 2);
    listingHadWidth = true;
  }
  Params->UpdateDpi(int32_t(r.U32At(24)) / 100.0 * 2.54, int32_t(r.U32At(28)) / 100.0 * 2.54);
  int bits = entry.Bits;
  if (r.U16At(14) != 0) bits = r.U16At(14);
  if (bits == 0) bits = BitsFor(entry.Colors);
  if (bits == 0) return ProgressFail(Progress, "Icon image has no bit count");
  SetBitDepth(Params, bits, false);
  int32_t w = entry.W, ht = entry.H;
  if ((entry.W != hw && hw > 255) || (entry.H != hh && hh > 255) || entry.W == 0 || entry.H == 0) {
    w = hw, ht = hh / 2;
  } else if (entry.W != hw && hw != 0 && hw < 2048 && hh < 2048) {
    w = hw, ht = hh / 2;
  }
  if (w <= 0 || ht <= 0 || w > kMaxSide || ht > kMaxSide) return ProgressFail(Progress, "Icon image size out of range");
  TDecode d{Stream, Bitmap, Params, Progress, AlphaMask, IgnoreAlpha, false, Params->ICO_Background};
  bool ok = false;
  const bool smallInLarge = DecodeBitmap(d, bits, w, ht, bits <= 8 ? 1 << bits : 0, Params->NativePixelFormat,
                                         listingHadWidth, ParamsOnly, ok);
  if (!ok || ParamsOnly || !smallInLarge) return;
  if (IconMode == 1) return ProgressFail(Progress, "Icon holds a small image in a large canvas");
  if (IconMode == 2 && AlphaMask) {
    Bitmap->AlphaChannel()->CopyFromTIEMask(AlphaMask.get());
    Bitmap->CropAlpha(0);
    AlphaMask.reset();
  }
}

void LoadCURStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, bool ParamsOnly, TProgressRec& Progress,
                   std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the cursor into");
  const int64_t start = Stream->Position();
  TEntry entry;
  int32_t w = 0, ht = 0;
  uint8_t h[40] = {};
  if (!Params->IsResource) {
    uint8_t dh[6];
    if (Stream->Read(dh, 6) != 6) return ProgressFail(Progress, "Not a cursor file");
    const TByteReader r(dh, 6);
    const int32_t count = r.U16At(4), index = Params->CUR_ImageIndex();
    if (r.U16At(0) != 0 || r.U16At(2) != 2) return ProgressFail(Progress, "Not a cursor file");
    if (index < 0 || index >= count) return ProgressFail(Progress, "Cursor image index out of range");
    Params->SetImageCount(count);
    for (int32_t i = 0; i <= index; ++i) {
      uint8_t e[16];
      if (Stream->Read(e, 16) != 16) return ProgressFail(Progress, "Cursor directory ends early");
      entry = ParseEntry(e);
    }
    w = entry.W ? entry.W : 256;
    ht = entry.H ? entry.H : 256;
    Params->CUR_XHotSpot = entry.Planes;
    Params->CUR_YHotSpot = entry.Bits;
    Stream->SetPosition(start + entry.Offset);
    Stream->Read(h, 40);
  } else {
    uint8_t hs[4] = {};
    Stream->Read(hs, 4);
    Params->CUR_XHotSpot = hs[0] | hs[1] << 8;
    Params->CUR_YHotSpot = hs[2] | hs[3] << 8;
    Stream->Read(h, 40);
    const TByteReader r(h, 40);
    w = int32_t(r.U32At(4));
    ht = int32_t(r.U32At(8)) / 2;
  }
  const TByteReader r(h, 40);
  int bits = r.U16At(14);
  if (bits == 0) bits = BitsFor(entry.Colors == 255 ? 256 : entry.Colors);
  if (bits == 0) return ProgressFail(Progress, "Cursor image has no bit count");
  SetBitDepth(Params, bits, true);
  Params->UpdateDpi(int32_t(r.U32At(24)) / 100.0 * 2.54, int32_t(r.U32At(28)) / 100.0 * 2.54);
  if (w <= 0 || ht <= 0 || w > kMaxSide || ht > kMaxSide) return ProgressFail(Progress, "Cursor image size out of range");
  int palette = entry.Colors ? (entry.Colors == 255 ? 256 : entry.Colors) : (bits <= 8 ? 1 << bits : 0);
  if (bits > 8) palette = 0;
  TDecode d{Stream, Bitmap, Params, Progress, AlphaMask, IgnoreAlpha, true, Params->CUR_Background};
  bool ok = false;
  DecodeBitmap(d, bits, w, ht, palette, false, true, ParamsOnly, ok);
}

namespace {

void MaskToAlpha(TIEBitmap* Bitmap, std::unique_ptr<TIEMask>& Mask, TProgressRec& Progress) {
  if (!Mask || !Bitmap || ProgressAborted(Progress)) return;
  if (TIEBitmap* alpha = Bitmap->AlphaChannel()) {
    alpha->CopyFromTIEMask(Mask.get());
    alpha->SetFull(false);
  }
}

}  // namespace

void IEReadICOStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  std::unique_ptr<TIEMask> mask;
  LoadICOStream(Stream, Bitmap, Params, ParamsOnly, Progress, mask, false, 0);
  if (!ParamsOnly) MaskToAlpha(Bitmap, mask, Progress);
}

void IEReadCURStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  std::unique_ptr<TIEMask> mask;
  LoadCURStream(Stream, Bitmap, Params, ParamsOnly, Progress, mask, false);
  if (!ParamsOnly) MaskToAlpha(Bitmap, mask, Progress);
}
