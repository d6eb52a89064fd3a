// Icon writer: the directory header first, room for the entries, the
// images, then the entries written into the room kept for them.
#include "imaging/codecs/ico_writer.h"

#include "imaging/codecs/png_writer.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kMaxIconSide = 256;

void Put16(std::vector<uint8_t>& B, uint32_t V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }
void Put32(std::vector<uint8_t>& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}

struct TWritten {
  uint8_t W = 0, H = 0;
  int Depth = 0;
  uint32_t Size = 0, Offset = 0;
};

// The bit count of a requested entry from Params' depth or the count asked.
void DepthOf(int32_t BitCount, const TIOParams* P, int& Bps, int& Spp) {
  if (BitCount == 0) {
    Bps = P->BitsPerSample, Spp = P->SamplesPerPixel;
    return;
  }
  if (BitCount == 15) BitCount = 24;
  switch (BitCount) {
    case 1: Bps = 1, Spp = 1; break;
    case 4: Bps = 4, Spp = 1; break;
    case 8: Bps = 8, Spp = 1; break;
    case 32: Bps = 8, Spp = 4; break;
    default: Bps = 8, Spp = 3; break;
  }
}

// One bitmap entry of Work into Out. With ReserveEntry0 the quantised
// palette keeps entry 0 black for transparent pixels (single-image icons);
// without it every entry is the quantiser's (icons of several frames).
void BitmapEntry(TIEBitmap* Work, TIOParams* P, int Bps, int Spp, std::vector<uint8_t>& Out, int& Bits,
                 bool ReserveEntry0 = true, bool ImageSizeFor24 = false) {
  const int32_t W = Work->Width(), H = Work->Height();
  if (Spp == 3 && Bps == 8) Bits = 24;
  else if (Spp == 4 && Bps == 8) Bits = 32;
  else if (Spp == 1 && Bps == 1) Bits = 1;
  else if (Spp == 1 && Bps == 4) Bits = 4;
  else Bits = 8;
  TIEBitmap* alpha = Work->AlphaChannelOpt();
  // The colour rows come from a copy in the layout the depth needs.
  const bool palette = Bits == 4 || Bits == 8;
  const bool fromPalette = palette && Work->PixelFormat() == ie8p && !(Bits == 4 && Work->PaletteUsed() > 16);
  const TIEPixelFormat need = Bits == 1 ? ie1g : (fromPalette ? ie8p : ie24RGB);
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* src = IEBitmapInFormat(Work, need, copy);
  const int64_t row = ((int64_t(W) * Bits + 31) / 32) * 4, maskRow = ((int64_t(W) + 31) / 32) * 4;
  // Info header.
  Put32(Out, 40);
  Put32(Out, uint32_t(W));
  Put32(Out, uint32_t(2 * H));
  Put16(Out, 1);
  Put16(Out, uint32_t(Bits));
  Put32(Out, 0);
  Put32(Out, Bits == 32 || (Bits == 24 && !ImageSizeFor24) ? 0u
             : Bits == 24                                    ? uint32_t(H * row)
                                                             : uint32_t(H * row + int64_t(W) * H / 8));
  Put32(Out, uint32_t(std::lrint(P->DpiX() / 2.54 * 100)));
  Put32(Out, uint32_t(std::lrint(P->DpiY() / 2.54 * 100)));
  Put32(Out, 0);
  Put32(Out, 0);
  auto transparent = [&](int32_t x, int32_t y) {
    return alpha && static_cast<const uint8_t*>(alpha->Scanline(y))[x] != 255;
  };
  std::unique_ptr<TIEMedianCutQuantizer> q;
  const int n = Bits == 4 ? 16 : 256;
  if (Bits == 1) {
    const uint8_t pal[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    Out.insert(Out.end(), pal, pal + 8);
  } else if (palette) {
    std::vector<TRGB> map(static_cast<size_t>(n));
    if (fromPalette) {
      for (int i = 0; i < n; ++i) map[size_t(i)] = src->Palette(i);
    } else if (ReserveEntry0) {
      // Entry 0 stays black for transparent pixels; the colours fill 1..n-1.
      q = std::make_unique<TIEMedianCutQuantizer>(src, map.data() + 1, n - 1, false);
      map[0] = TRGB{};
    } else {
      q = std::make_unique<TIEMedianCutQuantizer>(src, map.data(), n, false);
    }
    P->InitColorMap(n, map.data());
    for (int i = 0; i < n; ++i) Out.insert(Out.end(), {map[size_t(i)].b, map[size_t(i)].g, map[size_t(i)].r, 0});
  }
  std::vector<uint8_t> line(static_cast<size_t>(row));
  for (int32_t y = H - 1; y >= 0; --y) {
    std::fill(line.begin(), line.end(), 0);
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    auto index = [&](int32_t x) -> uint8_t {
      if (fromPalette) return s[x];
      if (!ReserveEntry0) return uint8_t(std::clamp(q->GetRGBIndex(reinterpret_cast<const TRGB*>(s)[x]), 0, n - 1));
      if (transparent(x, y)) return 0;
      return uint8_t(std::clamp(q->GetRGBIndex(reinterpret_cast<const TRGB*>(s)[x]) + 1, 1, n - 1));
    };
    switch (Bits) {
      case 24: std::memcpy(line.data(), s, size_t(W) * 3); break;
      case 32:
        for (int32_t x = 0; x < W; ++x) {
          std::memcpy(&line[size_t(4 * x)], s + 3 * x, 3);
          line[size_t(4 * x + 3)] = alpha ? static_cast<const uint8_t*>(alpha->Scanline(y))[x] : 255;
        }
        break;
      case 1: std::memcpy(line.data(), s, size_t((W + 7) / 8)); break;
      case 4:
        for (int32_t x = 0; x < W; ++x) line[size_t(x / 2)] |= (x & 1) ? (index(x) & 0x0F) : uint8_t(index(x) << 4);
        break;
      default:
        for (int32_t x = 0; x < W; ++x) line[size_t(x)] = index(x);
    }
    Out.insert(Out.end(), line.begin(), line.end());
  }
  // AND mask: 1 where the pixel is not fully opaque.
  std::vector<uint8_t> m(static_cast<size_t>(maskRow));
  for (int32_t y = H - 1; y >= 0; --y) {
    std::fill(m.begin(), m.end(), 0);
    for (int32_t x = 0; x < W; ++x)
      if (transparent(x, y)) m[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    Out.insert(Out.end(), m.begin(), m.end());
  }
}


// The directory entries written into the room kept after the header; an
// abort leaves the finished entries and announces only them.
void WriteDirectory(TStream* Stream, bool& Aborting, int64_t Start, const std::vector<TWritten>& Written) {
  const int64_t end = Stream->Position();
  std::vector<uint8_t> dir;
  Put16(dir, 0);
  Put16(dir, 1);
  Put16(dir, uint32_t(Written.size()));
  for (const TWritten& e : Written) {
    dir.push_back(e.W), dir.push_back(e.H);
    const bool deep = e.Depth == 24 || e.Depth == 32;
    dir.push_back(deep ? 0 : uint8_t(std::min(1 << std::min(e.Depth, 8), 255)));
    dir.push_back(0);
    Put16(dir, deep ? 1 : 0);
    Put16(dir, deep ? uint32_t(e.Depth) : 0);
    Put32(dir, e.Size);
    Put32(dir, e.Offset);
  }
  Stream->SetPosition(Start);
  SafeStreamWrite(Stream, Aborting, dir.data(), int64_t(dir.size()));
  Stream->SetPosition(end);
}

// Alpha values other than 0 and 255 somewhere in the image.
bool HasPartialAlpha(TIEBitmap* B) {
  TIEBitmap* a = B->AlphaChannelOpt();
  if (!a) return false;
  for (int32_t y = 0; y < a->Height(); ++y) {
    const auto* r = static_cast<const uint8_t*>(a->Scanline(y));
    for (int32_t x = 0; x < a->Width(); ++x)
      if (r[x] != 0 && r[x] != 255) return true;
  }
  return false;
}

}  // namespace

void SaveICOStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                   const std::vector<TIOICOSize>& Sizes, const std::vector<int32_t>& BitCounts) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as icon");
  // A failed write is told apart from the caller's stop: a stop ends the
  // icon without a reason, a short write (or an entry the PNG writer could
  // not make, whose own reason comes first) fails it with one.
  bool writeFailed = false;
  const size_t n = std::min(Sizes.size(), BitCounts.size());
  if (n == 0 || n > 65535) return ProgressFail(Progress, "No icon sizes to write");
  for (size_t i = 0; i < n; ++i)
    if (Sizes[i].Width < 1 || Sizes[i].Height < 1 || Sizes[i].Width > kMaxIconSide || Sizes[i].Height > kMaxIconSide)
      return ProgressFail(Progress, "Icon sizes must lie between 1 and 256");
  const int64_t start = Stream->Position();
  std::vector<uint8_t> head;
  Put16(head, 0);
  Put16(head, 1);
  Put16(head, uint32_t(n));
  head.resize(6 + 16 * n, 0);
  SafeStreamWrite(Stream, writeFailed, head.data(), int64_t(head.size()));
  if (Bitmap->PixelFormat() == ie1g) Params->BitsPerSample = 1, Params->SamplesPerPixel = 1;
  const double per = 100.0 / double(n);
  int32_t last = kProgressNoLast;
  std::vector<TWritten> written;
  const TResampleFilter filter = IEGetGlobalSettings()->DefaultResampleFilter();
  for (size_t i = 0; i < n && !writeFailed; ++i) {
    if (!ProgressReportChanged(Progress, int32_t(std::trunc(per * double(i))), last)) break;
    TIEBitmap work(Bitmap);
    if (work.Width() != Sizes[i].Width || work.Height() != Sizes[i].Height)
      work.Resample(Sizes[i].Width, Sizes[i].Height, work.PixelFormat() == ie1g ? rfNone : filter);
    int bps = 8, spp = 3;
    DepthOf(BitCounts[i], Params, bps, spp);
    TWritten e;
    e.W = uint8_t(Sizes[i].Width), e.H = uint8_t(Sizes[i].Height);
    e.Offset = uint32_t(Stream->Position() - start);
    std::vector<uint8_t> data;
    if (Params->ICO_Format == ieifPNG) {
      TIOParams pngParams;
      pngParams.BitsPerSample = bps;
      pngParams.SamplesPerPixel = spp == 4 ? 3 : spp;  // alpha follows the alpha channel
      TMemoryStream png;
      bool pngAbort = false;
      TProgressRec pr = ProgressInitAbortOnly(pngAbort, true);
      SavePNGStream(&png, &work, &pngParams, pr);
      if (pngAbort) writeFailed = true;
      data.resize(size_t(png.Size()));
      png.SetPosition(0);
      if (!data.empty()) png.ReadBuffer(data.data(), int64_t(data.size()));
      e.Depth = std::max(1, (bps * spp) / 8);
    } else {
      BitmapEntry(&work, Params, bps, spp, data, e.Depth);
    }
    SafeStreamWrite(Stream, writeFailed, data.data(), int64_t(data.size()));
    e.Size = uint32_t(data.size());
    written.push_back(e);
  }
  WriteDirectory(Stream, writeFailed, start, written);
  if (writeFailed) ProgressFail(Progress, "Could not write the whole icon file");
}

void SaveICOFramesStream(TStream* Stream, const std::vector<TIEIconFrame>& Frames, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || Frames.empty() || Frames.size() > 65535) return ProgressFail(Progress, "No icon images to write");
  for (const TIEIconFrame& f : Frames)
    if (!f.Bitmap || !f.Params || f.Bitmap->Width() < 1 || f.Bitmap->Height() < 1 || f.Bitmap->Width() > kMaxIconSide ||
        f.Bitmap->Height() > kMaxIconSide)
      return ProgressFail(Progress, "Icon sizes must lie between 1 and 256");
  // A failed write is told apart from the caller's stop: a stop ends the
  // icon without a reason, a short write (or an entry the PNG writer could
  // not make, whose own reason comes first) fails it with one.
  bool writeFailed = false;
  const int64_t start = Stream->Position();
  std::vector<uint8_t> head;
  Put16(head, 0);
  Put16(head, 1);
  Put16(head, uint32_t(Frames.size()));
  head.resize(6 + 16 * Frames.size(), 0);
  SafeStreamWrite(Stream, writeFailed, head.data(), int64_t(head.size()));
  const double per = 100.0 / double(Frames.size());
  int32_t last = kProgressNoLast;
  std::vector<TWritten> written;
  for (size_t i = 0; i < Frames.size() && !writeFailed; ++i) {
    if (!ProgressReportChanged(Progress, int32_t(std::trunc(per * double(i))), last)) break;
    TIEBitmap* b = Frames[i].Bitmap;
    TIOParams* p = Frames[i].Params;
    if (b->PixelFormat() == ie24RGB && HasPartialAlpha(b)) p->BitsPerSample = 8, p->SamplesPerPixel = 4;
    else if (b->PixelFormat() != ie24RGB && b->PixelFormat() != ie8p) p->BitsPerSample = 1, p->SamplesPerPixel = 1;
    p->FreeColorMap();
    TWritten e;
    const int32_t w = b->Width(), h = b->Height();
    e.W = w <= 255 && h < 256 ? uint8_t(w) : 0;
    e.H = w <= 255 && h < 256 ? uint8_t(h) : 0;
    e.Offset = uint32_t(Stream->Position() - start);
    std::vector<uint8_t> data;
    BitmapEntry(b, p, p->BitsPerSample, p->SamplesPerPixel, data, e.Depth, false, true);
    SafeStreamWrite(Stream, writeFailed, data.data(), int64_t(data.size()));
    e.Size = uint32_t(data.size());
    written.push_back(e);
  }
  WriteDirectory(Stream, writeFailed, start, written);
  if (writeFailed) ProgressFail(Progress, "Could not write the whole icon file");
}

void IEWriteICOStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  std::vector<TIOICOSize> sizes;
  std::vector<int32_t> bits;
  if (Params) {
    for (int i = 0; i < kIEMaxIcoImages && Params->ICO_Sizes[i].Width >= 1; ++i) {
      sizes.push_back(Params->ICO_Sizes[i]);
      bits.push_back(Params->ICO_BitCount[i]);
    }
  }
  if (sizes.empty() && Bitmap)
    sizes.push_back({std::min(Bitmap->Width(), kMaxIconSide), std::min(Bitmap->Height(), kMaxIconSide)}), bits.push_back(0);
  // Writers take ie1g or ie24RGB; the alpha channel travels with the copy.
  if (Bitmap && Bitmap->PixelFormat() != ie1g && Bitmap->PixelFormat() != ie24RGB) {
    TIEBitmap copy(Bitmap);
    copy.SetPixelFormat(ie24RGB);
    return SaveICOStream(Stream, &copy, Params, Progress, sizes, bits);
  }
  SaveICOStream(Stream, Bitmap, Params, Progress, sizes, bits);
}
