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

namespace {

// The state of one write, handed from stage to stage.
struct TBmpWrite {
  TBmpWrite(TStream* S, TIOParams* P, TProgressRec& R, TIEBitmap* I)
      : Stream(S), Params(P), Progress(R), Aborting(*R.Aborting), Image(I), W(I->Width()), H(I->Height()) {}
  TStream* Stream;
  TIOParams* Params;
  TProgressRec& Progress;
  bool& Aborting;
  TIEBitmap* Image;  // with its alpha blended away unless it is saved
  int32_t W, H;
  int Bits = 24;
  bool Rle = false;
  THeaderFields Fields{};
  int64_t Start = 0, DataStart = 0;
  int64_t Stored = 0;  // bytes of a stored row
  std::vector<uint8_t> Row;
  int32_t Last = kProgressNoLast;
  bool Stopped = false;  // by the progress handler, not by a short write

  void Write(const void* Data, int64_t Count) { SafeStreamWrite(Stream, Aborting, Data, Count); }
  // Reports the rows done; false once the handler has stopped the write.
  bool RowsDone(int32_t Done) {
    if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Done)), Last)) Stopped = true;
    return !Stopped;
  }
  // Image, or a copy of it in Format.
  TIEBitmap* SourceIn(TIEPixelFormat Format, std::unique_ptr<TIEBitmap>& Work) {
    if (Image->PixelFormat() == Format) return Image;
    Work = std::make_unique<TIEBitmap>(Image);
    Work->SetPixelFormat(Format);
    return Work.get();
  }
};

// 1, 4 or 8 bits when the parameters ask for them, 32 for an image with
// alpha, else 24; run-length coding for 4 and 8 bits outside OS/2 1.x.
void ChooseDepth(TBmpWrite& B) {
  const TIOParams* params = B.Params;
  int bits = 24;
  if (params->BitsPerSample == 1 || params->BitsPerSample == 4) bits = params->BitsPerSample;
  else if (params->SamplesPerPixel == 1) bits = 8;
  else if (B.Image->HasAlphaChannel(false)) bits = 32;
  B.Bits = bits;
  B.Rle = params->BMP_Compression == ioBMP_RLE && params->BMP_Version != ioBMP_BMOS2V1 && (bits == 4 || bits == 8);
  B.Fields = THeaderFields{params->BMP_Version, B.W, B.H, bits, B.Rle ? (bits == 4 ? 2u : 1u) : 0u, 0,
                           int32_t(std::lrint(params->DpiX() / 2.54 * 100)),
                           int32_t(std::lrint(params->DpiY() / 2.54 * 100))};
}

// The headers with zero sizes, to be rewritten by FinishHeaders.
void WriteProvisionalHeaders(TBmpWrite& B) {
  B.Start = B.Stream->Position();
  const std::vector<uint8_t> fh = FileHeader(0, 0);
  B.Write(fh.data(), int64_t(fh.size()));
  THeaderFields zero = B.Fields;
  if (zero.Version == ioBMP_BMOS2V1) zero.Bits = 0;
  const std::vector<uint8_t> ih = InfoHeader(zero);
  B.Write(ih.data(), int64_t(ih.size()));
}

// Blue, green, red and, outside OS/2 1.x, a zero byte per entry.
void WritePalette(TBmpWrite& B, const TRGB* Map, int Count) {
  std::vector<uint8_t> p;
  for (int i = 0; i < Count; ++i) {
    p.push_back(Map[i].b), p.push_back(Map[i].g), p.push_back(Map[i].r);
    if (B.Fields.Version != ioBMP_BMOS2V1) p.push_back(0);
  }
  B.Write(p.data(), int64_t(p.size()));
}

// 4 and 8 bits: a median-cut palette (8-bit images keep their indices), the
// rows packed or run-length coded.
void WriteIndexedRows(TBmpWrite& B) {
  const int bits = B.Bits, n = 1 << bits;
  const int32_t W = B.W;
  const TIEPixelFormat format = B.Image->PixelFormat();
  const bool direct = bits == 8 && (format == ie8p || format == ie8g);
  std::unique_ptr<TIEBitmap> work;
  TIEBitmap* src = direct ? B.Image : B.SourceIn(ie24RGB, work);
  std::vector<TRGB> map(static_cast<size_t>(n));
  TIEMedianCutQuantizer q(src, map.data(), n, false);
  B.Params->InitColorMap(n, map.data());
  WritePalette(B, map.data(), n);
  B.DataStart = B.Stream->Position();
  std::vector<uint8_t> idx(static_cast<size_t>(W));
  std::vector<uint8_t>& row = B.Row;
  for (int32_t y = B.H - 1, done = 0; y >= 0 && !B.Aborting; --y) {
    if (!B.RowsDone(done++)) break;
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    if (direct) {
      std::memcpy(idx.data(), s, size_t(W));
    } else {
      const auto* px = reinterpret_cast<const TRGB*>(s);
      for (int32_t x = 0; x < W; ++x) idx[size_t(x)] = uint8_t(std::clamp(q.GetRGBIndex(px[x]), 0, n - 1));
    }
    if (B.Rle) {
      const int32_t len = bits == 8 ? EncodeRLE8Row(idx.data(), W, row.data()) : EncodeRLE4Row(idx.data(), W, row.data());
      B.Write(row.data(), len);
      continue;
    }
    std::fill(row.begin(), row.end(), 0);
    if (bits == 8) {
      std::memcpy(row.data(), idx.data(), size_t(W));
    } else {
      for (int32_t x = 0; x < W; ++x) row[size_t(x / 2)] |= (x & 1) ? (idx[size_t(x)] & 0x0F) : uint8_t(idx[size_t(x)] << 4);
    }
    B.Write(row.data(), B.Stored);
  }
  if (B.Rle && !B.Aborting) {
    const uint8_t eob[2] = {0, 1};
    B.Write(eob, 2);
  }
}

// 1 bit: black and white.
void WriteBilevelRows(TBmpWrite& B) {
  std::unique_ptr<TIEBitmap> work;
  TIEBitmap* src = B.SourceIn(ie1g, work);
  const TRGB map[2] = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
  B.Params->InitColorMap(2, map);
  WritePalette(B, map, 2);
  B.DataStart = B.Stream->Position();
  for (int32_t y = B.H - 1, done = 0; y >= 0 && !B.Aborting; --y) {
    if (!B.RowsDone(done++)) break;
    std::fill(B.Row.begin(), B.Row.end(), 0);
    std::memcpy(B.Row.data(), src->Scanline(y), size_t((B.W + 7) / 8));
    B.Write(B.Row.data(), B.Stored);
  }
}

// 24 bits, or 32 with the alpha channel (opaque when it is not saved).
void WriteTrueColourRows(TBmpWrite& B, bool SaveAlpha) {
  std::unique_ptr<TIEBitmap> work;
  TIEBitmap* src = B.SourceIn(ie24RGB, work);
  TIEBitmap* alpha = B.Bits == 32 && SaveAlpha ? B.Image->AlphaChannelOpt() : nullptr;
  const int32_t W = B.W;
  std::vector<uint8_t>& row = B.Row;
  B.DataStart = B.Stream->Position();
  for (int32_t y = B.H - 1, done = 0; y >= 0 && !B.Aborting; --y) {
    if (!B.RowsDone(done++)) break;
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    std::fill(row.begin(), row.end(), 0);
    if (B.Bits == 24) {
      std::memcpy(row.data(), s, size_t(W) * 3);
    } else {
      const uint8_t* a = alpha ? static_cast<const uint8_t*>(alpha->Scanline(y)) : nullptr;
      for (int32_t x = 0; x < W; ++x) {
        row[size_t(4 * x)] = s[3 * x], row[size_t(4 * x + 1)] = s[3 * x + 1], row[size_t(4 * x + 2)] = s[3 * x + 2];
        row[size_t(4 * x + 3)] = a ? a[x] : 255;
      }
    }
    B.Write(row.data(), B.Stored);
  }
}

// The headers again, with the file and image sizes now known.
void FinishHeaders(TBmpWrite& B) {
  const int64_t end = B.Stream->Position();
  if (end - B.Start > int64_t(UINT32_MAX)) return ProgressFail(B.Progress, "BMP file too large");
  const std::vector<uint8_t> fh = FileHeader(uint32_t(end - B.Start), uint32_t(B.DataStart - B.Start));
  B.Fields.ImageSize = uint32_t(end - B.DataStart);
  const std::vector<uint8_t> ih = InfoHeader(B.Fields);
  B.Stream->SetPosition(B.Start);
  B.Write(fh.data(), int64_t(fh.size()));
  B.Write(ih.data(), int64_t(ih.size()));
  B.Stream->SetPosition(end);
  if (B.Aborting) ProgressFail(B.Progress, "Could not write the whole BMP file");
}

}  // namespace

void SaveBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool SaveAlpha) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as BMP");
  // Alpha not saved: the image blended onto white, on a copy.
  std::unique_ptr<TIEBitmap> blended;
  TIEBitmap* image = Bitmap;
  if (Bitmap->HasAlphaChannel(false) && !SaveAlpha) {
    blended = std::make_unique<TIEBitmap>(Bitmap);
    blended->RemoveAlphaChannel(true, clWhite);
    image = blended.get();
  }
  TBmpWrite write(Stream, Params, Progress, image);
  if (Params->BMP_Version == ioBMP_BMOS2V1 && (write.W > 65535 || write.H > 65535))
    return ProgressFail(Progress, "Image too large for an OS/2 bitmap");
  ChooseDepth(write);
  WriteProvisionalHeaders(write);
  Progress.per1 = 100.0 / write.H;
  write.Stored = ((int64_t(write.W) * write.Bits + 31) / 32) * 4;
  write.Row.assign(size_t(std::max<int64_t>(write.Stored, 2 * int64_t(write.W) + 4)), 0);
  if (write.Bits == 4 || write.Bits == 8) WriteIndexedRows(write);
  else if (write.Bits == 1) WriteBilevelRows(write);
  else WriteTrueColourRows(write, SaveAlpha);
  if (write.Aborting || write.Stopped)
    return ProgressFail(Progress, write.Stopped ? "BMP writing stopped" : "Could not write the whole BMP file");
  FinishHeaders(write);
}

void IEWriteBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  SaveBMPStream(Stream, Bitmap, Params, Progress, Params && Params->BMP_HandleTransparency);
}
