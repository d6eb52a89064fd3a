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

void DecodeRLE(TRleTarget T, const uint8_t* Data, int64_t Size, bool Four, TProgressRec& Progress) {
  if (T.W <= 0 || T.H <= 0 || !Data) return;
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
      if (--y < 0) return;
      x = 0;
      T.SetRow(y);
      ++rows;
      if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * rows)), last)) return;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (i + 1 >= Size) return;
      const int32_t dx = Data[i], dy = Data[i + 1];
      i += 2;
      y -= dy;
      if (y < 0) return;
      x += dx;
      T.SetRow(y);
    } else {  // absolute run
      const int32_t n = value;
      const int64_t bytes = Four ? (n + 1) / 2 : n;
      if (i + bytes > Size) return;
      for (int32_t k = 0; k < n; ++k) {
        const uint8_t b = Data[i + (Four ? k / 2 : k)];
        const uint8_t v = Four ? ((k & 1) ? uint8_t(b & 0x0F) : uint8_t(b >> 4)) : b;
        T.Put(x, v, checkPal);
      }
      i += bytes + (bytes & 1);
    }
  }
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

struct TLoad {
  TLoad(TStream* Stream, TIEBitmap* B, TIOParams* Params, TProgressRec& Rec) : S(Stream), Bitmap(B), P(Params), Progress(Rec) {}
  TStream* S;
  TIEBitmap* Bitmap;
  TIOParams* P;
  TProgressRec& Progress;
  int64_t Start = 0, End = 0;
  int32_t W = 0, H = 0, RowBase = 0;
  int Bits = 0;
  uint32_t Compression = 0;
  TMasks Masks;
  bool IgnoreAlpha = false, Native = false;
  int64_t StoredRow = 0;

  bool Fail(const char* Why) {
    ProgressFail(Progress, Why);
    return false;
  }
  int64_t Remaining() { return End - S->Position(); }
  void Report(int32_t Done, int32_t& Last) {
    ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Done)), Last);
  }
  uint8_t* RowOf(int32_t FileRow) { return static_cast<uint8_t*>(Bitmap->Scanline(BitmapRow(RowBase, FileRow))); }

  // Reads every stored row through Place(file row, bytes).
  template <class F>
  bool Rows(std::vector<uint8_t>& Buf, F&& Place) {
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

}  // namespace

void DecodeRLE4ToRGB(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, const TRGB* Palette,
                     int32_t PaletteCount, TProgressRec& Progress, int32_t RowBase) {
  DecodeRLE({Bitmap, Bitmap->Width(), Bitmap->Height(), RowBase, false, Palette, PaletteCount}, Data, DataSize,
            true, Progress);
}

void DecodeRLE4ToIndex(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, TProgressRec& Progress,
                       int32_t RowBase) {
  DecodeRLE({Bitmap, Bitmap->Width(), Bitmap->Height(), RowBase, true, nullptr, 0}, Data, DataSize, true,
            Progress);
}

void DecodeRLE8ToRGB(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, const TRGB* Palette,
                     int32_t PaletteCount, TProgressRec& Progress, int32_t RowBase) {
  DecodeRLE({Bitmap, Bitmap->Width(), Bitmap->Height(), RowBase, false, Palette, PaletteCount}, Data,
            DataSize, false, Progress);
}

void DecodeRLE8ToIndex(TIEBitmap* Bitmap, const uint8_t* Data, int64_t DataSize, TProgressRec& Progress,
                       int32_t RowBase) {
  DecodeRLE({Bitmap, Bitmap->Width(), Bitmap->Height(), RowBase, true, nullptr, 0}, Data, DataSize, false,
            Progress);
}

void LoadBMPStream(TStream* Stream, TIEBitmap* Bitmap, int64_t BlockSize, TIOParams* Params, TProgressRec& Progress,
                   bool ParamsOnly, bool NoFileHeader, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the BMP into");
  TLoad L(Stream, Bitmap, Params, Progress);
  L.Start = Stream->Position();
  const int64_t streamSize = Stream->Size();
  L.IgnoreAlpha = IgnoreAlpha;
  L.Native = Params->NativePixelFormat;

  // 1. File header.
  uint32_t dataOffset = 0;
  if (!NoFileHeader && !Params->IsResource) {
    uint8_t fh[14];
    if (!ReadExact(Stream, fh, 14)) return ProgressFail(Progress, "Not a BMP file");
    const TByteReader r(fh, 14);
    if (r.U16At(0) != 0x4D42) return ProgressFail(Progress, "Not a BMP file");
    const uint32_t fileSize = r.U32At(2);
    if (fileSize != 0 && BlockSize < 1) BlockSize = fileSize;
    dataOffset = r.U32At(10);
  }
  L.End = streamSize;
  if (BlockSize > 0) L.End = std::min(streamSize, L.Start + BlockSize);
  // A file size field smaller than the headers is wrong; the stream decides.
  if (L.End - L.Start < 26) L.End = streamSize;

  // 2. Header size.
  uint8_t hs[4];
  const int64_t headerPos = Stream->Position();
  if (!ReadExact(Stream, hs, 4)) return ProgressFail(Progress, "BMP header ends early");
  const uint32_t headerSize = TByteReader(hs, 4).U32At(0);
  if (headerSize < 12 || int64_t(headerSize) > streamSize - headerPos)
    return ProgressFail(Progress, "BMP header larger than the file");
  Stream->SetPosition(headerPos);
  Params->FreeColorMap();

  // 3. Header.
  std::vector<uint8_t> h(std::max<size_t>(64, std::min<uint32_t>(headerSize, 124)), 0);
  const TIOBMPVersion version = VersionOf(headerSize);
  int64_t xppm = 0, yppm = 0;
  uint32_t colorsUsed = 0;
  bool masksAfterHeader = false;
  if (headerSize == 12) {
    if (!ReadExact(Stream, h.data(), 12)) return ProgressFail(Progress, "BMP header ends early");
    const TByteReader r(h);
    L.W = r.U16At(4);
    L.H = r.U16At(6);
    L.Bits = r.U16At(10);
  } else {
    const uint32_t take = std::min<uint32_t>(headerSize, uint32_t(h.size()));
    if (headerSize < 16 || !ReadExact(Stream, h.data(), take)) return ProgressFail(Progress, "BMP header ends early");
    Stream->Seek(int64_t(headerSize) - take, soCurrent);
    const TByteReader r(h);
    const int32_t w = int32_t(r.U32At(4)), hgt = int32_t(r.U32At(8));
    L.Bits = r.U16At(14);
    L.Compression = r.U32At(16);
    xppm = int32_t(r.U32At(24));
    yppm = int32_t(r.U32At(28));
    colorsUsed = r.U32At(32);
    if (w < 0 || int64_t(w) > kMaxSide || std::abs(int64_t(hgt)) > kMaxSide)
      return ProgressFail(Progress, "BMP image size out of range");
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
        if (!ReadExact(Stream, m, 12)) return ProgressFail(Progress, "BMP header ends early");
        const TByteReader mr(m, 12);
        L.Masks = {mr.U32At(0), mr.U32At(4), mr.U32At(8), 0};
        masksAfterHeader = true;
      }
    }
  }
  if (masksAfterHeader && L.Bits == 32) L.IgnoreAlpha = true;
  Params->BMP_Version = version;
  Params->SetWidth(L.W);
  Params->SetHeight(L.H);
  Params->OriginalWidth = L.W;
  Params->OriginalHeight = L.H;
  Params->UpdateDpi(double(xppm) / 100 * 2.54, double(yppm) / 100 * 2.54);

  // 4. Palette.
  std::vector<TRGB> palette;
  if (L.Bits <= 8 && L.Bits > 0) {
    int32_t count = headerSize == 12 ? (1 << L.Bits) : int32_t(colorsUsed > 256 ? 0 : colorsUsed);
    if (count == 0) count = 1 << L.Bits;
    const int entry = headerSize == 12 ? 3 : 4;
    std::vector<uint8_t> raw(size_t(count) * size_t(entry));
    if (!ReadExact(Stream, raw.data(), int64_t(raw.size()))) return ProgressFail(Progress, "BMP palette ends early");
    palette.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) palette[size_t(i)] = TRGB{raw[size_t(i * entry)], raw[size_t(i * entry + 1)], raw[size_t(i * entry + 2)]};
    Params->InitColorMap(count, palette.data());
  }

  // 5. Depth.
  if (L.Bits > 32) return ProgressFail(Progress, "BMP bit count not supported");
  Params->SetImageCount(1);
  if (L.Compression == 0 || L.Compression == 3) Params->BMP_Compression = ioBMP_UNCOMPRESSED;
  else if (L.Compression == 1 || L.Compression == 2) Params->BMP_Compression = ioBMP_RLE;

  // 6. Pixel data position.
  if (dataOffset != 0 && L.Start + int64_t(dataOffset) != Stream->Position()) {
    if (L.Start + int64_t(dataOffset) > streamSize) return ProgressFail(Progress, "BMP pixel data offset beyond the file");
    Stream->SetPosition(L.Start + int64_t(dataOffset));
  }

  // 7-9. Depth table and decoding.
  switch (L.Bits) {
    case 1: Params->BitsPerSample = 1; Params->SamplesPerPixel = 1; break;
    case 4: Params->BitsPerSample = 4; Params->SamplesPerPixel = 1; break;
    case 8: Params->BitsPerSample = 8; Params->SamplesPerPixel = 1; break;
    case 16: Params->BitsPerSample = 5; Params->SamplesPerPixel = 3; break;
    case 24: Params->BitsPerSample = 8; Params->SamplesPerPixel = 3; break;
    case 32: Params->BitsPerSample = 8; Params->SamplesPerPixel = 4; break;
    default: return ProgressFail(Progress, "BMP bit count not supported");
  }
  if (L.W == 0 || L.H == 0) ParamsOnly = true;
  if (ParamsOnly) return;

  const bool rle = (L.Bits == 8 && L.Compression == 1) || (L.Bits == 4 && L.Compression == 2);
  L.StoredRow = ((int64_t(L.W) * L.Bits + 31) / 32) * 4;
  if (!rle && L.StoredRow * L.H > L.Remaining()) return ProgressFail(Progress, "BMP pixel data ends early");
  if (rle && L.Remaining() < 2) return ProgressFail(Progress, "BMP pixel data ends early");
  // Run-length data may leave pixels out, but no real bitmap is more than
  // this many pixels per byte of its data.
  if (rle && int64_t(L.W) * L.H / kMaxRlePixelsPerByte > L.Remaining())
    return ProgressFail(Progress, "BMP image larger than its data could hold");
  const bool coloured1 = L.Bits == 1 && palette.size() == 2 &&
                         !(palette[0] == TRGB{0, 0, 0} && palette[1] == TRGB{255, 255, 255}) &&
                         !(palette[0] == TRGB{255, 255, 255} && palette[1] == TRGB{0, 0, 0});
  uint32_t rm = L.Masks.R, gm = L.Masks.G, bm = L.Masks.B, am = L.Masks.A;
  if (L.Bits == 16 && L.Compression != 3) rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
  if (L.Bits == 32 && L.Compression != 3) rm = 0x00FF0000, gm = 0x0000FF00, bm = 0x000000FF, am = 0xFF000000;
  const TChannel cr(rm), cg(gm), cb(bm), ca(am);
  const bool grey16 = L.Bits == 16 && (cr.Width == 32 || cg.Width == 32 || cb.Width == 32);
  const bool native32 = L.Bits == 32 && L.Native && !masksAfterHeader;
  TIEPixelFormat pf = ie24RGB;
  if (L.Bits == 1) pf = ie1g;
  else if ((L.Bits == 4 || L.Bits == 8) && L.Native) pf = ie8p;
  else if (grey16 && L.Native) pf = ie16g;
  else if (native32) pf = ie32RGB;
  // Run-length data need not cover every pixel: the rest is black.
  if (!Bitmap->Allocate(L.W, L.H, pf, rle ? 0.0 : -1.0)) return ProgressFail(Progress, "BMP image too large to load");
  Progress.per1 = 100.0 / L.H;
  const TRGB* pal = palette.empty() ? nullptr : palette.data();
  const int32_t palCount = int32_t(palette.size());
  auto colour = [&](uint32_t i) { return i < uint32_t(palCount) ? pal[i] : TRGB{}; };
  if (pf == ie8p) {
    for (int32_t i = 0; i < palCount && i < 256; ++i) Bitmap->SetPalette(i, pal[i]);
    Bitmap->SetPaletteUsed(L.Bits == 4 ? 16 : 256);
  }
  std::vector<uint8_t> buf;
  const int32_t W = L.W;

  if (rle) {
    const int64_t size = L.Remaining();
    buf.resize(size_t(size));
    if (!ReadExact(Stream, buf.data(), size)) return ProgressFail(Progress, "BMP pixel data ends early");
    if (L.Bits == 8) {
      if (pf == ie8p) DecodeRLE8ToIndex(Bitmap, buf.data(), size, Progress, L.RowBase);
      else DecodeRLE8ToRGB(Bitmap, buf.data(), size, pal, palCount, Progress, L.RowBase);
    } else {
      if (pf == ie8p) DecodeRLE4ToIndex(Bitmap, buf.data(), size, Progress, L.RowBase);
      else DecodeRLE4ToRGB(Bitmap, buf.data(), size, pal, palCount, Progress, L.RowBase);
    }
    return;
  }
  if (L.Bits != 24 && L.Bits != 32 && L.Compression != 0 && !(L.Bits == 16 && L.Compression == 3))
    return ProgressFail(Progress, "BMP compression not supported");

  switch (L.Bits) {
    case 1: {
      const size_t bytes = size_t((W + 7) / 8);
      if (!L.Rows(buf, [&](int32_t y, const uint8_t* s) { std::memcpy(L.RowOf(y), s, bytes); })) return;
      if (palCount == 2 && palette[0] == TRGB{255, 255, 255} && palette[1] == TRGB{0, 0, 0}) {
        for (int32_t y = 0; y < L.H; ++y) {
          auto* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
          for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(~row[i]);
        }
      } else if (coloured1 && !L.Native) {
        TIEBitmap bits(Bitmap);
        Bitmap->Allocate(W, L.H, ie24RGB);
        for (int32_t y = 0; y < L.H; ++y) {
          const auto* s = static_cast<const uint8_t*>(bits.Scanline(y));
          auto* d = static_cast<TRGB*>(Bitmap->Scanline(y));
          for (int32_t x = 0; x < W; ++x) d[x] = palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
        }
      }
      return;
    }
    case 4:
      L.Rows(buf, [&](int32_t y, const uint8_t* s) {
        uint8_t* d = L.RowOf(y);
        for (int32_t x = 0; x < W; ++x) {
          const uint8_t i = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
          if (pf == ie8p) d[x] = i;
          else { const TRGB c = colour(i); std::memcpy(d + 3 * x, &c, 3); }
        }
      });
      return;
    case 8:
      L.Rows(buf, [&](int32_t y, const uint8_t* s) {
        uint8_t* d = L.RowOf(y);
        if (pf == ie8p) { std::memcpy(d, s, size_t(W)); return; }
        for (int32_t x = 0; x < W; ++x) { const TRGB c = colour(s[x]); std::memcpy(d + 3 * x, &c, 3); }
      });
      return;
    case 16:
      L.Rows(buf, [&](int32_t y, const uint8_t* s) {
        uint8_t* d = L.RowOf(y);
        for (int32_t x = 0; x < W; ++x) {
          const uint16_t v = uint16_t(s[2 * x] | s[2 * x + 1] << 8);
          if (grey16) {
            if (pf == ie16g) std::memcpy(d + 2 * x, &v, 2);
            else d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = uint8_t(v >> 8);
          } else {
            d[3 * x] = cb.Value(v), d[3 * x + 1] = cg.Value(v), d[3 * x + 2] = cr.Value(v);
          }
        }
      });
      return;
    case 24:
      L.Rows(buf, [&](int32_t y, const uint8_t* s) { std::memcpy(L.RowOf(y), s, size_t(W) * 3); });
      return;
    case 32: {
      const bool wantMask = !L.IgnoreAlpha && !native32;
      if (wantMask) {
        if (!AlphaMask) AlphaMask = std::make_unique<TIEMask>();
        AlphaMask->AllocateBits(W, L.H, 8, 255, true);
      }
      if (native32) Bitmap->SetAlphaLocation(iaRGBA);
      bool anyNon255 = false, anyNonZero = false;
      const bool ok = L.Rows(buf, [&](int32_t y, const uint8_t* s) {
        uint8_t* d = L.RowOf(y);
        uint8_t* m = wantMask ? AlphaMask->GetScanline(BitmapRow(L.RowBase, y)) : nullptr;
        for (int32_t x = 0; x < W; ++x) {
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
      if (wantMask && (!ok || !anyNon255 || !anyNonZero)) AlphaMask.reset();
      if (wantMask && AlphaMask) AlphaMask->SetFull(false);
      return;
    }
    default: return;
  }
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
