// PCX and DCX reader and writer. A PCX image is read whole into memory and
// decoded line by line from there, so no read can pass the image's bytes.
#include "imaging/codecs/pcx_codec.h"

#include "imaging/codecs/library_codec_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kHeaderSize = 128;
constexpr int64_t kPaletteSize = 768;
constexpr int kMaxDCXPages = 1024;

// Decodes the lines of one image from its data bytes. A run that passes a
// line's end goes on in the next line; data that ends early gives zeros.
class TLineDecoder {
 public:
  TLineDecoder(const uint8_t* Data, size_t Size, bool RLE) : fData(Data), fSize(Size), fRLE(RLE) {}
  void Line(uint8_t* Dest, size_t Count) {
    if (!fRLE) {
      const size_t n = std::min(Count, fSize - fPos);
      std::memcpy(Dest, fData + fPos, n);
      std::memset(Dest + n, 0, Count - n);
      fPos += n;
      fShort = fShort || n < Count;
      return;
    }
    size_t i = 0;
    while (i < Count) {
      if (fRun == 0) {
        if (fPos >= fSize) {
          std::memset(Dest + i, 0, Count - i);
          fShort = true;
          return;
        }
        const uint8_t b = fData[fPos++];
        if ((b & 0xC0) != 0xC0) {
          Dest[i++] = b;
          continue;
        }
        fRun = b & 0x3F;
        fShort = fShort || fPos >= fSize;
        fValue = fPos < fSize ? fData[fPos++] : 0;
        continue;
      }
      const size_t n = std::min<size_t>(fRun, Count - i);
      std::memset(Dest + i, fValue, n);
      i += n;
      fRun -= uint32_t(n);
    }
  }

  // Whether a line needed bytes past the data, and how many were used.
  bool Short() const { return fShort; }
  size_t Used() const { return fPos; }

 private:
  const uint8_t* fData;
  size_t fSize, fPos = 0;
  bool fRLE, fShort = false;
  uint32_t fRun = 0;
  uint8_t fValue = 0;
};

// One plane of a row, Count values Stride apart, run-length coded.
void EncodeRLE(std::vector<uint8_t>& Out, const uint8_t* Src, int32_t Count, int32_t Stride) {
  int32_t i = 0;
  while (i < Count) {
    const uint8_t v = Src[size_t(i) * size_t(Stride)];
    int32_t n = 1;
    while (i + n < Count && n < 63 && Src[size_t(i + n) * size_t(Stride)] == v) ++n;
    if (n > 1 || v >= 0xC0) Out.push_back(uint8_t(0xC0 | n));
    Out.push_back(v);
    i += n;
  }
  // The header's bytes per line is even: the odd line gets its last byte.
  if (Count % 2) Out.push_back(0);
}

void Put16(uint8_t* P, uint32_t V) { P[0] = uint8_t(V), P[1] = uint8_t(V >> 8); }

struct TDCXTable {
  std::vector<uint32_t> Offsets;
  int64_t StreamSize = 0;
  int64_t PageSize(size_t Page) const {
    const uint32_t at = Offsets[Page];
    int64_t next = StreamSize;
    for (uint32_t o : Offsets)
      if (o > at && int64_t(o) < next) next = o;
    return std::max<int64_t>(0, next - at);
  }
};

// The table at the stream's start; position restored by the caller.
TDCXTable ReadDCXTable(TStream* Stream, int64_t Base) {
  TDCXTable t;
  t.StreamSize = Stream->Size() - Base;
  Stream->SetPosition(Base + 4);
  for (int k = 0; k < kMaxDCXPages; ++k) {
    uint8_t b[4];
    if (Stream->Read(b, 4) != 4) break;
    const uint32_t v = TByteReader(b, 4).LE32At(0);
    if (v == 0) break;
    t.Offsets.push_back(v);
  }
  return t;
}

class TPositionKeeper {
 public:
  explicit TPositionKeeper(TStream* S) : fStream(S), fPos(S->Position()) {}
  ~TPositionKeeper() { fStream->SetPosition(fPos); }
  int64_t Start() const { return fPos; }

 private:
  TStream* fStream;
  int64_t fPos;
};

}  // namespace

void LoadPCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, int64_t Size, TProgressRec& Progress,
                   bool ParamsOnly) {
  try {
    const int64_t start = Stream->Position();
    Size = std::min(Size, Stream->Size() - start);
    if (Size < kHeaderSize) return ProgressFail(Progress, "Truncated PCX file");
    std::vector<uint8_t> head(kHeaderSize);
    if (Stream->Read(head.data(), kHeaderSize) != kHeaderSize) return ProgressFail(Progress, "Truncated PCX file");
    const TByteReader h(head);
    const int bits = h.U8At(3), planes = h.U8At(65), encoding = h.U8At(2);
    if (h.U8At(0) != 10 || bits > 8 || bits == 0 || planes == 0 || encoding > 1)
      return ProgressFail(Progress, "Invalid PCX header");
    const int32_t xmin = h.LE16At(4), ymin = h.LE16At(6), xmax = h.LE16At(8), ymax = h.LE16At(10);
    if (xmax < xmin || ymax < ymin) return ProgressFail(Progress, "Invalid PCX image size");
    const int32_t W = xmax - xmin + 1, H = ymax - ymin + 1;
    const int32_t bpl = h.LE16At(66);
    // Each plane's line must hold the width's pixels.
    if (int64_t(bpl) * 8 < int64_t(W) * bits) return ProgressFail(Progress, "PCX bytes per line too small for the width");
    SetImageSize(Params, W, H);
    Params->SetImageCount(1);
    const int32_t hres = h.LE16At(12), vres = h.LE16At(14);
    // Such files hold the screen size in the resolution fields.
    if (hres == W || vres == H)
      Params->UpdateDpi(dpiResetToDefault);
    else
      Params->UpdateDpi(double(hres), double(vres));

    TRGB pal16[16], pal256[256];
    for (int i = 0; i < 16; ++i) pal16[i] = {h.U8At(16 + 3 * i + 2), h.U8At(16 + 3 * i + 1), h.U8At(16 + 3 * i)};
    // A three-plane image has no palette: it gets a grey ramp.
    for (int i = 0; i < 256; ++i) pal256[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    if (planes == 1 && bits > 4) {
      if (Size < kHeaderSize + kPaletteSize) return ProgressFail(Progress, "PCX palette missing");
      std::vector<uint8_t> p(kPaletteSize);
      Stream->SetPosition(start + Size - kPaletteSize);
      if (Stream->Read(p.data(), kPaletteSize) != kPaletteSize) return ProgressFail(Progress, "PCX palette missing");
      for (int i = 0; i < 256; ++i) pal256[i] = {p[3 * i + 2], p[3 * i + 1], p[3 * i]};
      Stream->SetPosition(start + kHeaderSize);
    }
    Params->BitsPerSample = bits;
    Params->SamplesPerPixel = planes;
    Params->PCX_Version = h.U8At(1);
    if (bits == 8)
      Params->InitColorMap(256, pal256);
    else if (bits == 1 && planes == 4) {
      Params->InitColorMap(16, pal16);
      Params->BitsPerSample = 4;
      Params->SamplesPerPixel = 1;
    } else if (bits < 8)
      Params->InitColorMap(std::min(16, 1 << bits), pal16);
    if (ParamsOnly) return;

    // Every line must be decodable from the data: raw lines in full, coded
    // ones at 63 bytes per two data bytes at best.
    const int64_t dataSize = Size - kHeaderSize;
    const int64_t lineBytes = int64_t(bpl) * planes;
    const int64_t total = lineBytes * H;
    const int64_t most = encoding == 0 ? dataSize : (dataSize + 1) / 2 * 63;
    if (total > most) return ProgressFail(Progress, "PCX data ends early");
    std::vector<uint8_t> data(static_cast<size_t>(dataSize));
    if (Stream->Read(data.data(), dataSize) != dataSize) return ProgressFail(Progress, "Truncated PCX file");

    const TIEPixelFormat pf = (bits == 1 && planes == 1) ? ie1g : ie24RGB;
    if (!Bitmap->Allocate(W, H, pf)) return ProgressFail(Progress, "PCX image too large to load");
    TLineDecoder dec(data.data(), data.size(), encoding == 1);
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    int32_t last = kProgressNoLast;
    for (int32_t y = 0; y < H; ++y) {
      if (!ProgressReportChanged(Progress, int32_t(int64_t(y) * 100 / H), last)) return;
      for (int p = 0; p < planes; ++p) dec.Line(line.data() + size_t(p) * size_t(bpl), size_t(bpl));
      auto* d = static_cast<uint8_t*>(Bitmap->Scanline(y));
      auto put = [d](int32_t x, const TRGB& c) { d[3 * x] = c.b, d[3 * x + 1] = c.g, d[3 * x + 2] = c.r; };
      if (planes == 1 && bits == 8) {
        for (int32_t x = 0; x < W; ++x) put(x, pal256[line[size_t(x)]]);
      } else if (planes == 1 && bits == 4) {
        for (int32_t x = 0; x < W; ++x) put(x, pal16[(line[size_t(x / 2)] >> (x % 2 ? 0 : 4)) & 15]);
      } else if (planes == 1 && bits == 1) {
        std::memcpy(d, line.data(), size_t((W + 7) / 8));
      } else if (planes == 3 && bits == 8) {
        for (int32_t x = 0; x < W; ++x)
          d[3 * x + 2] = line[size_t(x)], d[3 * x + 1] = line[size_t(bpl + x)], d[3 * x] = line[size_t(2 * bpl + x)];
      } else if (planes == 4 && bits == 1) {
        for (int32_t x = 0; x < W; ++x) {
          int index = 0;
          for (int k = 0; k < 4; ++k)
            if (line[size_t(k * bpl + x / 8)] & (0x80 >> (x % 8))) index |= 1 << k;
          put(x, pal16[index]);
        }
      }
    }
    // The lines of a 256-colour image end before the palette and its
    // marker byte: lines that took those bytes ran out of their own.
    const bool intoPalette = planes == 1 && bits > 4 && dec.Used() + size_t(kPaletteSize) + 1 > data.size();
    if (dec.Short() || intoPalette) ProgressWarn("PCX image data ends early");
  } catch (...) {
    ProgressFail(Progress, "Unreadable PCX file");
  }
}

void IEReadPCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  LoadPCXStream(Stream, Bitmap, Params, Stream->Size() - Stream->Position(), Progress, ParamsOnly);
}

void SavePCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as PCX");
  bool& aborting = *Progress.Aborting;
  if (Params->SamplesPerPixel > 3) Params->SamplesPerPixel = 3;
  const int depth = Params->BitsPerSample == 1 ? 1 : Params->BitsPerSample * Params->SamplesPerPixel;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  if (W > 65535 || H > 65535) return ProgressFail(Progress, "Image too large for PCX");
  std::unique_ptr<TIEBitmap> copy;
  const TIEPixelFormat want = depth == 1 ? ie1g : ie24RGB;
  TIEBitmap* src = IEBitmapInFormat(Bitmap, want, copy);
  uint8_t head[kHeaderSize] = {};
  head[0] = 10;
  head[1] = uint8_t(Params->PCX_Version);
  head[2] = Params->PCX_Compression == ioPCX_UNCOMPRESSED ? 0 : 1;
  Put16(head + 8, uint32_t(W - 1));
  Put16(head + 10, uint32_t(H - 1));
  Put16(head + 12, uint32_t(Params->DpiX()));
  Put16(head + 14, uint32_t(Params->DpiY()));
  int32_t bpl = W;
  int planes = 1;
  TRGB palette[256] = {};
  std::unique_ptr<TIEQuantizer> quantizer;
  switch (depth) {
    case 1:
      head[3] = 1, bpl = (W + 7) / 8;
      palette[1] = {255, 255, 255};
      for (int i = 0; i < 2; ++i)
        head[16 + 3 * i] = palette[i].r, head[17 + 3 * i] = palette[i].g, head[18 + 3 * i] = palette[i].b;
      break;
    case 4:
      head[3] = 4, bpl = (W + 1) / 2;
      quantizer = std::make_unique<TIEQuantizer>(src, palette, 16, false);
      for (int i = 0; i < 16; ++i)
        head[16 + 3 * i] = palette[i].r, head[17 + 3 * i] = palette[i].g, head[18 + 3 * i] = palette[i].b;
      break;
    case 8:
      head[3] = 8;
      quantizer = std::make_unique<TIEQuantizer>(src, palette, 256, false);
      break;
    default:
      head[3] = 8, planes = 3;
      break;
  }
  if (bpl % 2) ++bpl;
  head[65] = uint8_t(planes);
  Put16(head + 66, uint32_t(bpl));
  Put16(head + 68, depth == 24 ? 0 : 1);
  SafeStreamWrite(Stream, aborting, head, kHeaderSize);
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24)
    return ProgressFail(Progress, "PCX cannot hold this bit depth");

  auto index = [&](const uint8_t* p) {
    return uint8_t(std::max(0, quantizer->RGBIndex(TRGB{p[0], p[1], p[2]})));
  };
  const bool rle = head[2] == 1;
  std::vector<uint8_t> row(size_t(bpl) * 3), out;
  int32_t last = kProgressNoLast;
  for (int32_t y = 0; y < H && !aborting; ++y) {
    if (!ProgressReportChanged(Progress, int32_t(int64_t(y) * 100 / H), last)) break;
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    std::fill(row.begin(), row.end(), 0);
    int32_t count = W;  // values of the row's planes, before padding
    if (depth == 1) {
      count = (W + 7) / 8;
      std::memcpy(row.data(), s, size_t(count));
    } else if (depth == 4) {
      count = (W + 1) / 2;
      for (int32_t x = 0; x < W; ++x) row[size_t(x / 2)] |= uint8_t(index(s + 3 * x) << (x % 2 ? 0 : 4));
    } else if (depth == 8) {
      for (int32_t x = 0; x < W; ++x) row[size_t(x)] = index(s + 3 * x);
    } else {
      for (int32_t x = 0; x < W; ++x)
        for (int p = 0; p < 3; ++p) row[size_t(p * bpl + x)] = s[3 * x + 2 - p];
    }
    out.clear();
    for (int p = 0; p < planes; ++p) {
      const uint8_t* plane = row.data() + size_t(p) * size_t(bpl);
      if (rle) {
        EncodeRLE(out, plane, count, 1);
      } else {
        out.insert(out.end(), plane, plane + bpl);
      }
    }
    SafeStreamWrite(Stream, aborting, out.data(), int64_t(out.size()));
  }
  if (depth == 8 && !aborting) {
    uint8_t p[1 + kPaletteSize];
    p[0] = 12;
    for (int i = 0; i < 256; ++i) p[1 + 3 * i] = palette[i].r, p[2 + 3 * i] = palette[i].g, p[3 + 3 * i] = palette[i].b;
    SafeStreamWrite(Stream, aborting, p, sizeof p);
  }
  if (aborting) ProgressFail(Progress, "Could not write the whole PCX image");
}

// ---- DCX ----

bool ProbeDCXStream(TStream* Stream) {
  try {
    const TPositionKeeper keep(Stream);
    uint8_t b[4];
    if (Stream->Read(b, 4) != 4 || TByteReader(b, 4).LE32At(0) != kDCXMagic) return false;
    const TDCXTable t = ReadDCXTable(Stream, keep.Start());
    for (uint32_t o : t.Offsets)
      if (int64_t(o) >= t.StreamSize) return false;
    return true;
  } catch (...) {
    return false;
  }
}

int32_t DCXPageCount(TStream* Stream) {
  const TPositionKeeper keep(Stream);
  return int32_t(ReadDCXTable(Stream, keep.Start()).Offsets.size());
}

void LoadDCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  const int64_t base = Stream->Position();
  if (!ProbeDCXStream(Stream)) return ProgressFail(Progress, "Not a DCX file");
  const TDCXTable t = ReadDCXTable(Stream, base);
  if (t.Offsets.empty()) return ProgressFail(Progress, "DCX file without pages");
  const int32_t pages = int32_t(t.Offsets.size());
  const int32_t index = std::clamp(Params->ImageIndex(), 0, pages - 1);
  Params->SetImageIndex(index);
  Stream->SetPosition(base + t.Offsets[size_t(index)]);
  LoadPCXStream(Stream, Bitmap, Params, t.PageSize(size_t(index)), Progress, ParamsOnly);
  Params->SetImageCount(pages);
}

void SaveDCXStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  bool& aborting = *Progress.Aborting;
  const int64_t base = Stream->Position();
  TDCXTable t;
  if (Stream->Size() - base > 0) {
    if (!ProbeDCXStream(Stream)) return ProgressFail(Progress, "Not a DCX file");
    t = ReadDCXTable(Stream, base);
  }
  const size_t pages = t.Offsets.size();
  TMemoryStream mem;
  // The magic, then pages + 2 entries: the pages written and zeros.
  std::vector<uint8_t> table(4 * (pages + 3), 0);
  auto put32 = [](uint8_t* P, uint32_t V) { Put16(P, V & 0xFFFF), Put16(P + 2, V >> 16); };
  put32(table.data(), kDCXMagic);
  mem.WriteBuffer(table.data(), int64_t(table.size()));
  size_t entry = 1;
  std::vector<uint8_t> page;
  for (size_t p = 0;; ++p) {
    if (Params->ImageIndex() >= 0 && size_t(Params->ImageIndex()) == p) {
      if (mem.Size() > int64_t(UINT32_MAX)) return ProgressFail(Progress, "DCX file too large");
      put32(table.data() + 4 * entry++, uint32_t(mem.Size()));
      SavePCXStream(&mem, Bitmap, Params, Progress);
      if (aborting) return;
    }
    if (p >= pages) break;
    const int64_t n = t.PageSize(p);
    page.resize(size_t(n));
    Stream->SetPosition(base + t.Offsets[p]);
    if (Stream->Read(page.data(), n) != n) return ProgressFail(Progress, "Truncated DCX page");
    if (mem.Size() > int64_t(UINT32_MAX)) return ProgressFail(Progress, "DCX file too large");
    put32(table.data() + 4 * entry++, uint32_t(mem.Size()));
    mem.WriteBuffer(page.data(), n);
  }
  std::memcpy(mem.Memory(), table.data(), table.size());
  Stream->SetSize(base);
  Stream->SetPosition(base);
  SafeStreamWrite(Stream, aborting, mem.Memory(), mem.Size());
  if (aborting) ProgressFail(Progress, "Could not write the whole DCX file");
}
