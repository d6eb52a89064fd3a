// BMP writer. Headers go out with zero sizes first and are rewritten once
// the pixel data is complete; every write goes through SafeStreamWrite.
#include "imaging/codecs/bmp_writer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& B, uint32_t V) {
  B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}

std::vector<uint8_t> FileHeader(uint32_t FileSize, uint32_t DataOffset) {
  std::vector<uint8_t> h{'B', 'M'};
  Put32(h, FileSize);
  Put32(h, 0);
  Put32(h, DataOffset);
  return h;
}

struct THeaderFields {
  TIOBMPVersion Version;
  int32_t W, H, Bits;
  uint32_t Compression, ImageSize;
  int32_t XPpm, YPpm;
};

std::vector<uint8_t> InfoHeader(const THeaderFields& F) {
  std::vector<uint8_t> h;
  if (F.Version == ioBMP_BMOS2V1) {
    Put32(h, 12);
    Put16(h, uint32_t(F.W));
    Put16(h, uint32_t(F.H));
    Put16(h, 1);
    Put16(h, uint32_t(F.Bits));
    return h;
  }
  const bool os2v2 = F.Version == ioBMP_BMOS2V2;
  Put32(h, os2v2 ? 64 : 40);
  Put32(h, uint32_t(F.W));
  Put32(h, uint32_t(F.H));
  Put16(h, 1);
  Put16(h, uint32_t(F.Bits));
  Put32(h, F.Compression);
  Put32(h, F.ImageSize);
  Put32(h, uint32_t(F.XPpm));
  Put32(h, uint32_t(F.YPpm));
  Put32(h, F.Bits <= 8 ? (1u << F.Bits) : 0u);
  Put32(h, F.Bits == 32 ? 1u : (1u << (F.Bits % 32)));
  if (os2v2) h.resize(64, 0);
  return h;
}

// Literal pixels s..p-1 flushed in chunks of at most 255.
void FlushLiteral(const uint8_t* I, int32_t& s, int32_t p, bool Four, uint8_t* Out, int32_t& o) {
  while (s < p) {
    const int32_t k = std::min(255, p - s);
    if (k == 1) {
      Out[o++] = 1;
      Out[o++] = Four ? uint8_t(I[s] << 4) : I[s];
    } else if (k == 2) {
      if (Four) {
        Out[o++] = 2;
        Out[o++] = uint8_t((I[s] << 4) | (I[s + 1] & 0x0F));
      } else {
        Out[o++] = 1, Out[o++] = I[s], Out[o++] = 1, Out[o++] = I[s + 1];
      }
    } else {
      Out[o++] = 0;
      Out[o++] = uint8_t(k);
      if (Four) {
        const int32_t bytes = (k + 1) / 2;
        for (int32_t b = 0; b < bytes; ++b) {
          const uint8_t hi = uint8_t(I[s + 2 * b] << 4);
          const uint8_t lo = 2 * b + 1 < k ? uint8_t(I[s + 2 * b + 1] & 0x0F) : 0;
          Out[o++] = hi | lo;
        }
        if (bytes & 1) Out[o++] = 0;
      } else {
        std::memcpy(Out + o, I + s, size_t(k));
        o += k;
        if (k & 1) Out[o++] = 0;
      }
    }
    s += k;
  }
}

int32_t EncodeRLERow(const uint8_t* I, int32_t n, uint8_t* Out, bool Four) {
  int32_t p = 0, s = 0, o = 0;
  while (p < n) {
    if (p - s >= 256) FlushLiteral(I, s, p, Four, Out, o);
    if (p + 1 < n && I[p] == I[p + 1]) {
      FlushLiteral(I, s, p, Four, Out, o);
      int32_t run = 1;
      while (p + run < n && run < 255 && I[p + run] == I[p]) ++run;
      Out[o++] = uint8_t(run);
      Out[o++] = Four ? uint8_t((I[p] & 0x0F) * 17) : I[p];
      p += run;
      s = p;
    } else {
      ++p;
    }
  }
  FlushLiteral(I, s, p, Four, Out, o);
  Out[o++] = 0;
  Out[o++] = 0;
  return o;
}

}  // namespace

int32_t EncodeRLE8Row(const uint8_t* Indices, int32_t Count, uint8_t* Output) {
  return EncodeRLERow(Indices, Count, Output, false);
}

int32_t EncodeRLE4Row(const uint8_t* Indices, int32_t Count, uint8_t* Output) {
  return EncodeRLERow(Indices, Count, Output, true);
}

void SaveBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool SaveAlpha) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as BMP");
  bool& aborting = *Progress.Aborting;
  // 1. Alpha not saved: the image blended onto white, on a copy.
  std::unique_ptr<TIEBitmap> blended;
  TIEBitmap* image = Bitmap;
  if (Bitmap->HasAlphaChannel(false) && !SaveAlpha) {
    blended = std::make_unique<TIEBitmap>(Bitmap);
    blended->RemoveAlphaChannel(true, clWhite);
    image = blended.get();
  }
  const int32_t W = image->Width(), H = image->Height();
  if (Params->BMP_Version == ioBMP_BMOS2V1 && (W > 65535 || H > 65535))
    return ProgressFail(Progress, "Image too large for an OS/2 bitmap");

  // 2. Depth.
  int bits = 24;
  if (Params->BitsPerSample == 1 || Params->BitsPerSample == 4) bits = Params->BitsPerSample;
  else if (Params->SamplesPerPixel == 1) bits = 8;
  else if (image->HasAlphaChannel(false)) bits = 32;
  const bool rle = Params->BMP_Compression == ioBMP_RLE && Params->BMP_Version != ioBMP_BMOS2V1 && (bits == 4 || bits == 8);
  THeaderFields f{Params->BMP_Version, W, H, bits, rle ? (bits == 4 ? 2u : 1u) : 0u, 0,
                  int32_t(std::lrint(Params->DpiX() / 2.54 * 100)), int32_t(std::lrint(Params->DpiY() / 2.54 * 100))};
  const int64_t start = Stream->Position();
  std::vector<uint8_t> fh = FileHeader(0, 0);
  SafeStreamWrite(Stream, aborting, fh.data(), int64_t(fh.size()));
  THeaderFields zero = f;
  if (f.Version == ioBMP_BMOS2V1) zero.Bits = 0;
  std::vector<uint8_t> ih = InfoHeader(zero);
  SafeStreamWrite(Stream, aborting, ih.data(), int64_t(ih.size()));

  Progress.per1 = 100.0 / H;
  int32_t last = kProgressNoLast;
  const int64_t stored = ((int64_t(W) * bits + 31) / 32) * 4;
  std::vector<uint8_t> row(size_t(std::max<int64_t>(stored, 2 * int64_t(W) + 4)), 0);
  auto writePalette = [&](const TRGB* Map, int Count) {
    std::vector<uint8_t> p;
    for (int i = 0; i < Count; ++i) {
      p.push_back(Map[i].b), p.push_back(Map[i].g), p.push_back(Map[i].r);
      if (f.Version != ioBMP_BMOS2V1) p.push_back(0);
    }
    SafeStreamWrite(Stream, aborting, p.data(), int64_t(p.size()));
  };
  int64_t dataStart = 0;
  std::unique_ptr<TIEBitmap> work;
  bool stopped = false;  // by the progress handler, not by a short write
  auto rowsDone = [&](int32_t Done) {
    if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Done)), last)) stopped = true;
    return !stopped;
  };

  if (bits == 4 || bits == 8) {
    const int n = 1 << bits;
    TIEBitmap* src = image;
    const bool direct = bits == 8 && (src->PixelFormat() == ie8p || src->PixelFormat() == ie8g);
    if (!direct && src->PixelFormat() != ie24RGB) {
      work = std::make_unique<TIEBitmap>(src);
      work->SetPixelFormat(ie24RGB);
      src = work.get();
    }
    std::vector<TRGB> map(static_cast<size_t>(n));
    TIEMedianCutQuantizer q(src, map.data(), n, false);
    Params->InitColorMap(n, map.data());
    writePalette(map.data(), n);
    dataStart = Stream->Position();
    std::vector<uint8_t> idx(static_cast<size_t>(W));
    for (int32_t y = H - 1, done = 0; y >= 0 && !aborting; --y) {
      if (!rowsDone(done++)) break;
      const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
      if (direct) {
        std::memcpy(idx.data(), s, size_t(W));
      } else {
        const auto* px = reinterpret_cast<const TRGB*>(s);
        for (int32_t x = 0; x < W; ++x) idx[size_t(x)] = uint8_t(std::clamp(q.GetRGBIndex(px[x]), 0, n - 1));
      }
      if (rle) {
        const int32_t len = bits == 8 ? EncodeRLE8Row(idx.data(), W, row.data()) : EncodeRLE4Row(idx.data(), W, row.data());
        SafeStreamWrite(Stream, aborting, row.data(), len);
        continue;
      }
      std::fill(row.begin(), row.end(), 0);
      if (bits == 8) {
        std::memcpy(row.data(), idx.data(), size_t(W));
      } else {
        for (int32_t x = 0; x < W; ++x) row[size_t(x / 2)] |= (x & 1) ? (idx[size_t(x)] & 0x0F) : uint8_t(idx[size_t(x)] << 4);
      }
      SafeStreamWrite(Stream, aborting, row.data(), stored);
    }
    if (rle && !aborting) {
      const uint8_t eob[2] = {0, 1};
      SafeStreamWrite(Stream, aborting, eob, 2);
    }
  } else if (bits == 1) {
    TIEBitmap* src = image;
    if (src->PixelFormat() != ie1g) {
      work = std::make_unique<TIEBitmap>(src);
      work->SetPixelFormat(ie1g);
      src = work.get();
    }
    const TRGB map[2] = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    Params->InitColorMap(2, map);
    writePalette(map, 2);
    dataStart = Stream->Position();
    for (int32_t y = H - 1, done = 0; y >= 0 && !aborting; --y) {
      if (!rowsDone(done++)) break;
      std::fill(row.begin(), row.end(), 0);
      std::memcpy(row.data(), src->Scanline(y), size_t((W + 7) / 8));
      SafeStreamWrite(Stream, aborting, row.data(), stored);
    }
  } else {
    TIEBitmap* src = image;
    if (src->PixelFormat() != ie24RGB) {
      work = std::make_unique<TIEBitmap>(src);
      work->SetPixelFormat(ie24RGB);
      src = work.get();
    }
    TIEBitmap* alpha = bits == 32 && SaveAlpha ? image->AlphaChannelOpt() : nullptr;
    dataStart = Stream->Position();
    for (int32_t y = H - 1, done = 0; y >= 0 && !aborting; --y) {
      if (!rowsDone(done++)) break;
      const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
      std::fill(row.begin(), row.end(), 0);
      if (bits == 24) {
        std::memcpy(row.data(), s, size_t(W) * 3);
      } else {
        const uint8_t* a = alpha ? static_cast<const uint8_t*>(alpha->Scanline(y)) : nullptr;
        for (int32_t x = 0; x < W; ++x) {
          row[size_t(4 * x)] = s[3 * x], row[size_t(4 * x + 1)] = s[3 * x + 1], row[size_t(4 * x + 2)] = s[3 * x + 2];
          row[size_t(4 * x + 3)] = a ? a[x] : 255;
        }
      }
      SafeStreamWrite(Stream, aborting, row.data(), stored);
    }
  }
  if (aborting || stopped)
    return ProgressFail(Progress, stopped ? "BMP writing stopped" : "Could not write the whole BMP file");
  // 9. The sizes.
  const int64_t end = Stream->Position();
  if (end - start > int64_t(UINT32_MAX)) return ProgressFail(Progress, "BMP file too large");
  fh = FileHeader(uint32_t(end - start), uint32_t(dataStart - start));
  f.ImageSize = uint32_t(end - dataStart);
  ih = InfoHeader(f);
  Stream->SetPosition(start);
  SafeStreamWrite(Stream, aborting, fh.data(), int64_t(fh.size()));
  SafeStreamWrite(Stream, aborting, ih.data(), int64_t(ih.size()));
  Stream->SetPosition(end);
  if (aborting) ProgressFail(Progress, "Could not write the whole BMP file");
}

void IEWriteBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  SaveBMPStream(Stream, Bitmap, Params, Progress, Params && Params->BMP_HandleTransparency);
}
