// BMP reader. The headers are read into small buffers and parsed with
// TByteReader; the pixel data is read row by row (uncompressed) or as one
// block (run-length), after checking that the data can hold what the header
// promises.
#include "imaging/codecs/bmp_reader.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Sides a BMP may claim; beyond this no real bitmap goes and the pixel
// count would overflow the row arithmetic.
constexpr int64_t kMaxSide = 1 << 20;
constexpr int64_t kMaxRlePixelsPerByte = 4096;

struct TMasks {
  uint32_t R = 0, G = 0, B = 0, A = 0;
};

struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0, Width = 0;
  explicit TChannel(uint32_t M) : Mask(M) {
    if (M == 0) return;
    Shift = std::countr_zero(M);
    Width = std::countr_one(M >> Shift);
  }
  // The bit-field value scaled to 8 bits: narrower fields repeat their bits
  // into the low ones (a 5-bit 31 is 255, so white stays white), wider
  // fields keep their top 8 bits.
  uint8_t Value(uint32_t Pixel) const {
    if (Mask == 0) return 0;
    const uint32_t v = (Pixel & Mask) >> Shift;
    if (Width >= 8) return uint8_t(v >> (Width - 8));
    uint32_t r = 0;
    for (int filled = 0; filled < 8; filled += Width) {
      const int sh = 8 - Width - filled;
      r |= sh >= 0 ? v << sh : v >> -sh;
    }
    return uint8_t(r);
  }
};

int32_t BitmapRow(int32_t RowBase, int32_t FileRow) { return std::abs(RowBase - FileRow); }

// Shared state of the run-length decoders.
struct TRleTarget {
  TIEBitmap* Bitmap;
  int32_t W, H, RowBase;
  bool Index;
  const TRGB* Palette;
  int32_t PaletteCount;
  uint8_t* Row = nullptr;
  void SetRow(int32_t y) { Row = static_cast<uint8_t*>(Bitmap->Scanline(std::clamp(BitmapRow(RowBase, y), 0, H - 1))); }
  // Pixels beyond the right edge are dropped: encoders pad rows to their
  // stored length with runs, which must not overwrite the last column.
  void Put(int32_t& x, uint8_t v, bool CheckPalette) {
    if (x >= W) return;
    if (Index) {
      Row[x] = v;
    } else {
      if (CheckPalette && v >= PaletteCount) return;
      const TRGB c = v < PaletteCount ? Palette[v] : TRGB{};
      std::memcpy(Row + 3 * x, &c, 3);
    }
    ++x;
  }
};

// True when the data ended before the picture was whole: no end-of-bitmap
// escape, and rows (or the last row's pixels) left over.
bool DecodeRLE(TRleTarget T, const uint8_t* Data, int64_t Size, bool Four, TProgressRec& Progress) {
  if (T.W <= 0 || T.H <= 0) return false;
  if (!Data) return true;
  int32_t x = 0, y = T.H - 1;
  T.SetRow(y);
  int64_t i = 0;
  int32_t last = kProgressNoLast;
  int32_t rows = 0;
  const bool checkPal = Four && !T.Index;
  while (i + 1 < Size) {
    const uint8_t count = Data[i], value = Data[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) {
        const uint8_t v = Four ? ((k & 1) ? uint8_t(value & 0x0F) : uint8_t(value >> 4)) : value;
        T.Put(x, v, checkPal);
      }
      continue;
    }
    if (value == 0) {  // end of line
      if (--y < 0) return false;
      x = 0;
      T.SetRow(y);
      ++rows;
      if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * rows)), last)) return false;
    } else if (value == 1) {  // end of bitmap
      return false;
    } else if (value == 2) {  // delta
      if (i + 1 >= Size) return true;
      const int32_t dx = Data[i], dy = Data[i + 1];
      i += 2;
      y -= dy;
      if (y < 0) return false;
      x += dx;
      T.SetRow(y);
    } else {  // absolute run
      const int32_t n = value;
      const int64_t bytes = Four ? (n + 1) / 2 : n;
      if (i + bytes > Size) return true;
      for (int32_t k = 0; k < n; ++k) {
        const uint8_t b = Data[i + (Four ? k / 2 : k)];
        const uint8_t v = Four ? ((k & 1) ? uint8_t(b & 0x0F) : uint8_t(b >> 4)) : b;
        T.Put(x, v, checkPal);
      }
      i += bytes + (bytes & 1);
    }
  }
  return y > 0 || x < T.W;
}

TIOBMPVersion VersionOf(uint32_t HeaderSize) {
  switch (HeaderSize) {
    case 12: return ioBMP_BMOS2V1;
    case 40: return ioBMP_BM3;
    case 56: return ioBMP_V3;
    case 64: return ioBMP_BMOS2V2;
    case 108: return ioBMP_V4;
    case 124: return ioBMP_V5;
    default: return ioBMP_BM;
  }
}

bool ReadExact(TStream* S, void* Buf, int64_t Count) { return S->Read(Buf, Count) == Count; }

// The state of one read, handed from stage to stage.
struct TLoad {
  TLoad(TStream* Stream, TIEBitmap* B, TIOParams* Params, TProgressRec& Rec, std::unique_ptr<TIEMask>& Mask)
      : S(Stream), Bitmap(B), P(Params), Progress(Rec), AlphaMask(Mask) {}
  TStream* S;
  TIEBitmap* Bitmap;
  TIOParams* P;
  TProgressRec& Progress;
  std::unique_ptr<TIEMask>& AlphaMask;
  int64_t Start = 0, End = 0, StreamSize = 0;
  int32_t W = 0, H = 0, RowBase = 0;
  int Bits = 0;
  uint32_t Compression = 0, DataOffset = 0, HeaderSize = 0, ColorsUsed = 0;
  int64_t Xppm = 0, Yppm = 0;
  TMasks Masks;
  // The bit-field masks followed the header (version 3 files): their 32-bit
  // data has no alpha field.
  bool MasksAfterHeader = false;
  bool IgnoreAlpha = false, Native = false;
  int64_t StoredRow = 0;
  std::vector<TRGB> Palette;
  // What the pixel stages decode into.
  bool Rle = false, Grey16 = false, Native32 = false;
  TIEPixelFormat Format = ie24RGB;
  TChannel R{0}, G{0}, B{0}, A{0};
  std::vector<uint8_t> Buf;

  bool Fail(const char* Why) {
    ProgressFail(Progress, Why);
    return false;
  }
  int64_t Remaining() { return End - S->Position(); }
  void Report(int32_t Done, int32_t& Last) {
    ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Done)), Last);
  }
  uint8_t* RowOf(int32_t FileRow) { return static_cast<uint8_t*>(Bitmap->Scanline(BitmapRow(RowBase, FileRow))); }
  TRGB Colour(uint32_t I) const { return I < Palette.size() ? Palette[I] : TRGB{}; }

  // Reads every stored row through Place(file row, bytes).
  template <class F>
  bool Rows(F&& Place) {
    Buf.assign(size_t(StoredRow), 0);
    int32_t last = kProgressNoLast;
    for (int32_t y = H - 1, done = 1; y >= 0; --y, ++done) {
      if (!ReadExact(S, Buf.data(), StoredRow)) return Fail("BMP pixel data ends early");
      Place(y, Buf.data());
      Report(done, last);
      if (ProgressAborted(Progress)) return false;
    }
    return true;
  }
};

// The 14-byte file header, unless the stream starts with the info header;
// then the end of the bitmap's data. False when the file is no BMP.
bool ReadFileHeader(TLoad& L, int64_t BlockSize, bool NoFileHeader) {
  if (!NoFileHeader && !L.P->IsResource) {
    uint8_t fh[14];
    if (!ReadExact(L.S, fh, 14)) return L.Fail("Not a BMP file");
    const TByteReader r(fh, 14);
    if (r.U16At(0) != 0x4D42) return L.Fail("Not a BMP file");
    const uint32_t fileSize = r.U32At(2);
    if (fileSize != 0 && BlockSize < 1) BlockSize = fileSize;
    L.DataOffset = r.U32At(10);
  }
  L.End = L.StreamSize;
  if (BlockSize > 0) L.End = std::min(L.StreamSize, L.Start + BlockSize);
  // A file size field smaller than the headers is wrong; the stream decides.
  if (L.End - L.Start < 26) L.End = L.StreamSize;
  return true;
}

// The info header of OS/2 (12 bytes) or Windows form, with the bit-field
// masks within or after it; fills the size fields of the parameter record.
bool ReadInfoHeader(TLoad& L) {
  uint8_t hs[4];
  const int64_t headerPos = L.S->Position();
  if (!ReadExact(L.S, hs, 4)) return L.Fail("BMP header ends early");
  L.HeaderSize = TByteReader(hs, 4).U32At(0);
  const uint32_t headerSize = L.HeaderSize;
  if (headerSize < 12 || int64_t(headerSize) > L.StreamSize - headerPos)
    return L.Fail("BMP header larger than the file");
  L.S->SetPosition(headerPos);
  L.P->FreeColorMap();

  std::vector<uint8_t> h(std::max<size_t>(64, std::min<uint32_t>(headerSize, 124)), 0);
  if (headerSize == 12) {
    if (!ReadExact(L.S, h.data(), 12)) return L.Fail("BMP header ends early");
    const TByteReader r(h);
    L.W = r.U16At(4);
    L.H = r.U16At(6);
    L.Bits = r.U16At(10);
  } else {
    const uint32_t take = std::min<uint32_t>(headerSize, uint32_t(h.size()));
    if (headerSize < 16 || !ReadExact(L.S, h.data(), take)) return L.Fail("BMP header ends early");
    L.S->Seek(int64_t(headerSize) - take, soCurrent);
    const TByteReader r(h);
    const int32_t w = int32_t(r.U32At(4)), hgt = int32_t(r.U32At(8));
    L.Bits = r.U16At(14);
    L.Compression = r.U32At(16);
    L.Xppm = int32_t(r.U32At(24));
    L.Yppm = int32_t(r.U32At(28));
    L.ColorsUsed = r.U32At(32);
    if (w < 0 || int64_t(w) > kMaxSide || std::abs(int64_t(hgt)) > kMaxSide)
      return L.Fail("BMP image size out of range");
    L.W = w;
    if (hgt < 0) {
      L.H = -hgt;
      L.RowBase = L.H - 1;
    } else {
      L.H = hgt;
    }
    if (L.Compression == 3) {
      if (headerSize == 56 || headerSize == 108 || headerSize == 124) {
        L.Masks = {r.U32At(40), r.U32At(44), r.U32At(48), r.U32At(52)};
      } else if (L.Bits == 16 || L.Bits == 32) {
        uint8_t m[12];
        if (!ReadExact(L.S, m, 12)) return L.Fail("BMP header ends early");
        const TByteReader mr(m, 12);
        L.Masks = {mr.U32At(0), mr.U32At(4), mr.U32At(8), 0};
        L.MasksAfterHeader = true;
      }
    }
  }
  if (L.MasksAfterHeader && L.Bits == 32) L.IgnoreAlpha = true;
  TIOParams* params = L.P;
  params->BMP_Version = VersionOf(headerSize);
  params->SetWidth(L.W);
  params->SetHeight(L.H);
  params->OriginalWidth = L.W;
  params->OriginalHeight = L.H;
  params->UpdateDpi(double(L.Xppm) / 100 * 2.54, double(L.Yppm) / 100 * 2.54);
  return true;
}

// The colour table of depths up to 8: three-byte entries in OS/2 files,
// four-byte ones otherwise.
bool ReadPalette(TLoad& L) {
  if (L.Bits > 8 || L.Bits <= 0) return true;
  int32_t count = L.HeaderSize == 12 ? (1 << L.Bits) : int32_t(L.ColorsUsed > 256 ? 0 : L.ColorsUsed);
  if (count == 0) count = 1 << L.Bits;
  const int entry = L.HeaderSize == 12 ? 3 : 4;
  std::vector<uint8_t> raw(size_t(count) * size_t(entry));
  if (!ReadExact(L.S, raw.data(), int64_t(raw.size()))) return L.Fail("BMP palette ends early");
  L.Palette.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    L.Palette[size_t(i)] = TRGB{raw[size_t(i * entry)], raw[size_t(i * entry + 1)], raw[size_t(i * entry + 2)]};
  L.P->InitColorMap(count, L.Palette.data());
  return true;
}

// The depth and compression fields of the parameter record, and the stream
// at the pixel data. False for a depth the reader has no form for.
bool ReadDepth(TLoad& L) {
  TIOParams* params = L.P;
  if (L.Bits > 32) return L.Fail("BMP bit count not supported");
  params->SetImageCount(1);
  if (L.Compression == 0 || L.Compression == 3) params->BMP_Compression = ioBMP_UNCOMPRESSED;
  else if (L.Compression == 1 || L.Compression == 2) params->BMP_Compression = ioBMP_RLE;

  if (L.DataOffset != 0 && L.Start + int64_t(L.DataOffset) != L.S->Position()) {
    if (L.Start + int64_t(L.DataOffset) > L.StreamSize) return L.Fail("BMP pixel data offset beyond the file");
    L.S->SetPosition(L.Start + int64_t(L.DataOffset));
  }

  switch (L.Bits) {
    case 1: params->BitsPerSample = 1; params->SamplesPerPixel = 1; break;
    case 4: params->BitsPerSample = 4; params->SamplesPerPixel = 1; break;
    case 8: params->BitsPerSample = 8; params->SamplesPerPixel = 1; break;
    case 16: params->BitsPerSample = 5; params->SamplesPerPixel = 3; break;
    case 24: params->BitsPerSample = 8; params->SamplesPerPixel = 3; break;
    case 32: params->BitsPerSample = 8; params->SamplesPerPixel = 4; break;
    default: return L.Fail("BMP bit count not supported");
  }
  return true;
}

// Checks that the data can hold the image, chooses the pixel format and the
// bit-field channels, and allocates the bitmap.
bool SetUpImage(TLoad& L) {
  L.Rle = (L.Bits == 8 && L.Compression == 1) || (L.Bits == 4 && L.Compression == 2);
  L.StoredRow = ((int64_t(L.W) * L.Bits + 31) / 32) * 4;
  if (!L.Rle && L.StoredRow * L.H > L.Remaining()) return L.Fail("BMP pixel data ends early");
  if (L.Rle && L.Remaining() < 2) return L.Fail("BMP pixel data ends early");
  // Run-length data may leave pixels out, but no real bitmap is more than
  // this many pixels per byte of its data.
  if (L.Rle && int64_t(L.W) * L.H / kMaxRlePixelsPerByte > L.Remaining())
    return L.Fail("BMP image larger than its data could hold");
  uint32_t rm = L.Masks.R, gm = L.Masks.G, bm = L.Masks.B, am = L.Masks.A;
  if (L.Bits == 16 && L.Compression != 3) rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
  if (L.Bits == 32 && L.Compression != 3) rm = 0x00FF0000, gm = 0x0000FF00, bm = 0x000000FF, am = 0xFF000000;
  L.R = TChannel(rm), L.G = TChannel(gm), L.B = TChannel(bm), L.A = TChannel(am);
  L.Grey16 = L.Bits == 16 && (L.R.Width == 32 || L.G.Width == 32 || L.B.Width == 32);
  L.Native32 = L.Bits == 32 && L.Native && !L.MasksAfterHeader;
  TIEPixelFormat pf = ie24RGB;
  if (L.Bits == 1) pf = ie1g;
  else if ((L.Bits == 4 || L.Bits == 8) && L.Native) pf = ie8p;
  else if (L.Grey16 && L.Native) pf = ie16g;
  else if (L.Native32) pf = ie32RGB;
  L.Format = pf;
  // Run-length data need not cover every pixel: the rest is black.
  if (!L.Bitmap->Allocate(L.W, L.H, pf, L.Rle ? 0.0 : -1.0)) return L.Fail("BMP image too large to load");
  L.Progress.per1 = 100.0 / L.H;
  if (pf == ie8p) {
    for (int32_t i = 0; i < int32_t(L.Palette.size()) && i < 256; ++i) L.Bitmap->SetPalette(i, L.Palette[size_t(i)]);
    L.Bitmap->SetPaletteUsed(L.Bits == 4 ? 16 : 256);
  }
  return true;
}

// RLE8 and RLE4: the rest of the data in one block.
void DecodeRunLengthData(TLoad& L) {
  const int64_t size = L.Remaining();
  L.Buf.resize(size_t(size));
  if (!ReadExact(L.S, L.Buf.data(), size)) return ProgressFail(L.Progress, "BMP pixel data ends early");
  const TRGB* pal = L.Palette.empty() ? nullptr : L.Palette.data();
  const int32_t palCount = int32_t(L.Palette.size());
  const bool index = L.Format == ie8p;
  bool early;
  if (L.Bits == 8) {
    early = index ? DecodeRLE8ToIndex(L.Bitmap, L.Buf.data(), size, L.Progress, L.RowBase)
                  : DecodeRLE8ToRGB(L.Bitmap, L.Buf.data(), size, pal, palCount, L.Progress, L.RowBase);
  } else {
    early = index ? DecodeRLE4ToIndex(L.Bitmap, L.Buf.data(), size, L.Progress, L.RowBase)
                  : DecodeRLE4ToRGB(L.Bitmap, L.Buf.data(), size, pal, palCount, L.Progress, L.RowBase);
  }
  if (early) ProgressWarn("BMP image data ends early");
}

// One bit per pixel: the rows as stored, inverted when the palette is white
// on black, or expanded to RGB when it holds other colours.
void DecodeRows1(TLoad& L) {
  const std::vector<TRGB>& palette = L.Palette;
  const int32_t W = L.W;
  const size_t bytes = size_t((W + 7) / 8);
  if (!L.Rows([&](int32_t y, const uint8_t* s) { std::memcpy(L.RowOf(y), s, bytes); })) return;
  const bool coloured = palette.size() == 2 &&
                        !(palette[0] == TRGB{0, 0, 0} && palette[1] == TRGB{255, 255, 255}) &&
                        !(palette[0] == TRGB{255, 255, 255} && palette[1] == TRGB{0, 0, 0});
  if (palette.size() == 2 && palette[0] == TRGB{255, 255, 255} && palette[1] == TRGB{0, 0, 0}) {
    for (int32_t y = 0; y < L.H; ++y) {
      auto* row = static_cast<uint8_t*>(L.Bitmap->Scanline(y));
      for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(~row[i]);
    }
  } else if (coloured && !L.Native) {
    TIEBitmap bits(L.Bitmap);
    L.Bitmap->Allocate(W, L.H, ie24RGB);
    for (int32_t y = 0; y < L.H; ++y) {
      const auto* s = static_cast<const uint8_t*>(bits.Scanline(y));
      auto* d = static_cast<TRGB*>(L.Bitmap->Scanline(y));
      for (int32_t x = 0; x < W; ++x) d[x] = palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
    }
  }
}

void DecodeRows4(TLoad& L) {
  const bool index = L.Format == ie8p;
  L.Rows([&](int32_t y, const uint8_t* s) {
    uint8_t* d = L.RowOf(y);
    for (int32_t x = 0; x < L.W; ++x) {
      const uint8_t i = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
      if (index) d[x] = i;
      else { const TRGB c = L.Colour(i); std::memcpy(d + 3 * x, &c, 3); }
    }
  });
}

void DecodeRows8(TLoad& L) {
  const bool index = L.Format == ie8p;
  L.Rows([&](int32_t y, const uint8_t* s) {
    uint8_t* d = L.RowOf(y);
    if (index) { std::memcpy(d, s, size_t(L.W)); return; }
    for (int32_t x = 0; x < L.W; ++x) { const TRGB c = L.Colour(s[x]); std::memcpy(d + 3 * x, &c, 3); }
  });
}

void DecodeRows16(TLoad& L) {
  const bool grey16 = L.Grey16, keep16 = L.Format == ie16g;
  L.Rows([&](int32_t y, const uint8_t* s) {
    uint8_t* d = L.RowOf(y);
    for (int32_t x = 0; x < L.W; ++x) {
      const uint16_t v = uint16_t(s[2 * x] | s[2 * x + 1] << 8);
      if (grey16) {
        if (keep16) std::memcpy(d + 2 * x, &v, 2);
        else d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = uint8_t(v >> 8);
      } else {
        d[3 * x] = L.B.Value(v), d[3 * x + 1] = L.G.Value(v), d[3 * x + 2] = L.R.Value(v);
      }
    }
  });
}

void DecodeRows24(TLoad& L) {
  L.Rows([&](int32_t y, const uint8_t* s) { std::memcpy(L.RowOf(y), s, size_t(L.W) * 3); });
}

// 32 bits: RGBA kept as it is, or RGB with the alpha field as a mask, which
// is dropped when it makes nothing transparent.
void DecodeRows32(TLoad& L) {
  const bool native32 = L.Native32;
  const bool wantMask = !L.IgnoreAlpha && !native32;
  std::unique_ptr<TIEMask>& mask = L.AlphaMask;
  if (wantMask) {
    if (!mask) mask = std::make_unique<TIEMask>();
    mask->AllocateBits(L.W, L.H, 8, 255, true);
  }
  if (native32) L.Bitmap->SetAlphaLocation(iaRGBA);
  bool anyNon255 = false, anyNonZero = false;
  const TChannel &cr = L.R, &cg = L.G, &cb = L.B, &ca = L.A;
  const bool ok = L.Rows([&](int32_t y, const uint8_t* s) {
    uint8_t* d = L.RowOf(y);
    uint8_t* m = wantMask ? mask->GetScanline(BitmapRow(L.RowBase, y)) : nullptr;
    for (int32_t x = 0; x < L.W; ++x) {
      const uint32_t v = TByteReader::Load32(s + 4 * x, true);
      const uint8_t a = ca.Value(v);
      if (native32) {
        d[4 * x] = cb.Value(v), d[4 * x + 1] = cg.Value(v), d[4 * x + 2] = cr.Value(v), d[4 * x + 3] = a;
      } else {
        d[3 * x] = cb.Value(v), d[3 * x + 1] = cg.Value(v), d[3 * x + 2] = cr.Value(v);
        if (m) {
          m[x] = a;
          anyNon255 |= a != 255;
          anyNonZero |= a != 0;
        }
      }
    }
  });
  // All opaque, or an alpha byte nobody filled in: no transparency.
  if (wantMask && (!ok || !anyNon255 || !anyNonZero)) mask.reset();
  if (wantMask && mask) mask->SetFull(false);
}

// The pixel data after the headers, by depth.
void DecodePixels(TLoad& L) {
  if (L.Rle) return DecodeRunLengthData(L);
  if (L.Bits != 24 && L.Bits != 32 && L.Compression != 0 && !(L.Bits == 16 && L.Compression == 3))
    return ProgressFail(L.Progress, "BMP compression not supported");
  switch (L.Bits) {
    case 1: return DecodeRows1(L);
    case 4: return DecodeRows4(L);
    case 8: return DecodeRows8(L);
    case 16: return DecodeRows16(L);
    case 24: return DecodeRows24(L);
    case 32: return DecodeRows32(L);
    default: return;
  }
}

}  // namespace

bool DecodeRLE4ToRGB(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, const TRGB* Palette,
                     int32_t PaletteCount, TProgressRec& Progress, int32_t RowBase) {
  return DecodeRLE({Bitmap, Bitmap->Width(), Bitmap->Height(), RowBase, false, Palette, PaletteCount}, Data,
                   DataSize, true, Progress);
}

bool DecodeRLE4ToIndex(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, TProgressRec& Progress,
                       int32_t RowBase) {
  return DecodeRLE({Bitmap, Bitmap->Width(), Bitmap->Height(), RowBase, true, nullptr, 0}, Data, DataSize, true,
                   Progress);
}

bool DecodeRLE8ToRGB(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, const TRGB* Palette,
                     int32_t PaletteCount, TProgressRec& Progress, int32_t RowBase) {
  return DecodeRLE({Bitmap, Bitmap->Width(), Bitmap->Height(), RowBase, false, Palette, PaletteCount}, Data,
                   DataSize, false, Progress);
}

bool DecodeRLE8ToIndex(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, TProgressRec& Progress,
                       int32_t RowBase) {
  return DecodeRLE({Bitmap, Bitmap->Width(), Bitmap->Height(), RowBase, true, nullptr, 0}, Data, DataSize, false,
                   Progress);
}

void LoadBMPStream(TStream* Stream, TIEBitmap* Bitmap, int64_t BlockSize, TIOParams* Params, TProgressRec& Progress,
                   bool ParamsOnly, bool NoFileHeader, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the BMP into");
  TLoad L(Stream, Bitmap, Params, Progress, AlphaMask);
  L.Start = Stream->Position();
  L.StreamSize = Stream->Size();
  L.IgnoreAlpha = IgnoreAlpha;
  L.Native = Params->NativePixelFormat;
  if (!ReadFileHeader(L, BlockSize, NoFileHeader) || !ReadInfoHeader(L) || !ReadPalette(L) || !ReadDepth(L)) return;
  if (ParamsOnly || L.W == 0 || L.H == 0) return;
  if (SetUpImage(L)) DecodePixels(L);
}

void IEReadBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  std::unique_ptr<TIEMask> mask;
  LoadBMPStream(Stream, Bitmap, 0, Params, Progress, ParamsOnly, false, mask, false);
  if (mask && Bitmap && !ParamsOnly) {
    if (TIEBitmap* alpha = Bitmap->AlphaChannel()) {
      alpha->CopyFromTIEMask(mask.get());
      alpha->SetFull(false);
    }
  }
}
