// Targa reader and writer. The reader takes the image's bytes into memory
// and decodes from there through a cursor that gives zeros past the end, so
// that no count in the file can make it read beyond the data.
#include "imaging/codecs/tga_codec.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kHeaderSize = 18;
constexpr int kFooterSize = 26;
constexpr int kExtensionSize = 495;
constexpr char kSignature[] = "TRUEVISION-XFILE.";

bool KnownType(int T) { return T == 1 || T == 2 || T == 3 || T == 9 || T == 10 || T == 11; }
bool KnownDepth(int D) { return D == 1 || D == 4 || D == 8 || D == 16 || D == 24 || D == 32; }

// Bytes from a buffer; zeros once it is used up (and it remembers that).
class TCursor {
 public:
  TCursor() = default;
  TCursor(const uint8_t* Data, size_t Size) : fData(Data), fSize(Size) {}
  uint8_t Get() {
    if (fPos < fSize) return fData[fPos++];
    fOverrun = true;
    return 0;
  }
  bool Overrun() const { return fOverrun; }
  uint16_t Get16() {
    const uint8_t lo = Get();
    return uint16_t(lo | Get() << 8);
  }
  size_t Remaining() const { return fSize - std::min(fPos, fSize); }
  void Skip(size_t N) { fPos += std::min(N, Remaining()); }

 private:
  const uint8_t* fData = nullptr;
  size_t fSize = 0, fPos = 0;
  bool fOverrun = false;
};

// A 5-bit channel widened with its high bits repeated below, so that 31
// gives full intensity (255) and 0 stays 0.
uint8_t Widen5(uint32_t V) { return uint8_t((V & 0x1F) << 3 | (V & 0x1F) >> 2); }

TRGB From555(uint16_t V) { return TRGB{Widen5(V), Widen5(V >> 5), Widen5(V >> 10)}; }

// What the extension area's attributes type says of the alpha bits.
enum class TAlphaClaim { None, Undefined, Real };

std::string ZeroEnded(const uint8_t* P, size_t Max) {
  size_t n = 0;
  while (n < Max && P[n]) ++n;
  return std::string(reinterpret_cast<const char*>(P), n);
}

void Put16(uint8_t* P, uint32_t V) { P[0] = uint8_t(V), P[1] = uint8_t(V >> 8); }
void Put32(uint8_t* P, uint32_t V) { Put16(P, V & 0xFFFF), Put16(P + 2, V >> 16); }

// Reads the extension area named by the footer into the parameters; returns
// what its attributes type says of the alpha bits (None without an area).
// Types 1 and 2 mark the attribute bits as undefined data, 3 and 4 as an
// alpha channel (4 premultiplied); 0 is what most writers leave, our own
// included, whatever the pixels hold, so it claims nothing.
TAlphaClaim ReadExtension(const std::vector<uint8_t>& File, TIOParams* Params) {
  if (File.size() < size_t(kFooterSize)) return TAlphaClaim::None;
  const uint8_t* footer = File.data() + File.size() - kFooterSize;
  if (ZeroEnded(footer + 8, 18) != kSignature) return TAlphaClaim::None;
  const uint32_t at = TByteReader(footer, kFooterSize).LE32At(0);
  const TByteReader r(File);
  if (!r.Has(at, kExtensionSize)) return TAlphaClaim::None;
  Params->TGA_Author = ZeroEnded(File.data() + at + 2, 41);
  const int month = r.LE16At(at + 367), day = r.LE16At(at + 369), year = r.LE16At(at + 371);
  const int hour = r.LE16At(at + 373), minute = r.LE16At(at + 375), second = r.LE16At(at + 377);
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1 && year <= 2499 && hour < 24 && minute < 60 &&
      second < 60) {
    TDateTime d = 0, t = 0;
    if (TryEncodeDate(Word(year), Word(month), Word(day), d) && TryEncodeTime(Word(hour), Word(minute), Word(second), 0, t))
      Params->TGA_Date = d + t;
  }
  Params->TGA_ImageName = ZeroEnded(File.data() + at + 379, 41);
  Params->TGA_Background = TRGB{r.U8At(at + 473), r.U8At(at + 472), r.U8At(at + 471)};
  const int an = r.LE16At(at + 474), ad = r.LE16At(at + 476), gn = r.LE16At(at + 478), gd = r.LE16At(at + 480);
  if (an && ad) Params->TGA_AspectRatio = double(an) / ad;
  if (gn && gd) Params->TGA_Gamma = double(gn) / gd;
  const uint8_t attributes = r.U8At(at + 494);
  return attributes == 1 || attributes == 2 ? TAlphaClaim::Undefined
         : attributes == 3 || attributes == 4 ? TAlphaClaim::Real
                                              : TAlphaClaim::None;
}

}  // namespace

bool ProbeTGAStream(TStream* Stream) {
  const int64_t pos = Stream->Position();
  uint8_t h[kHeaderSize];
  const bool got = Stream->Read(h, kHeaderSize) == kHeaderSize;
  Stream->SetPosition(pos);
  if (!got) return false;
  const TByteReader r(h, kHeaderSize);
  return KnownType(h[2]) && KnownDepth(h[16]) && h[1] <= 1 && r.LE16At(12) != 0 && r.LE16At(14) != 0;
}

namespace {

// The state of one read, handed from stage to stage.
struct TTgaRead {
  TTgaRead(TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>& M)
      : Stream(S), Bitmap(B), Params(P), Progress(R), AlphaMask(M) {}
  TStream* Stream;
  TIEBitmap* Bitmap;
  TIOParams* Params;
  TProgressRec& Progress;
  std::unique_ptr<TIEMask>& AlphaMask;
  std::vector<uint8_t> File;
  TAlphaClaim Claim = TAlphaClaim::None;
  int IdLength = 0, MapType = 0, Type = 0, FirstEntry = 0, MapLength = 0, EntryBits = 0, Depth = 0, Descriptor = 0;
  int32_t W = 0, H = 0;
  // The bytes after the header.
  TCursor C;
  TRGB Palette[256];
  uint8_t PaletteAlpha[256];
  bool PaletteHasAlpha = false;
  // 16-bit grey pixels are a grey byte and an alpha byte.
  bool GreyAlpha = false;
  bool AlphaStored = false, Rle = false, WithAlpha = false;
  // Units of a row: bytes for 1-bit images, pixels otherwise.
  int64_t Units = 0;

  bool Fail(const char* Why) {
    ProgressFail(Progress, Why);
    return false;
  }
};

// The image's bytes from the stream's position to its end.
bool ReadFileBytes(TTgaRead& R) {
  const int64_t start = R.Stream->Position();
  const int64_t size = R.Stream->Size() - start;
  if (size < kHeaderSize) return R.Fail("Truncated Targa file");
  R.File.resize(static_cast<size_t>(size));
  if (R.Stream->Read(R.File.data(), size) != size) return R.Fail("Truncated Targa file");
  return true;
}

// The extension area's fields (their defaults without one), the header and
// the image identification. False for a header of no known type or depth,
// or without pixels.
bool ReadHeader(TTgaRead& R) {
  TIOParams* params = R.Params;
  params->TGA_Author.clear();
  params->TGA_ImageName.clear();
  params->TGA_Date = Date();
  params->TGA_Background = TRGB{};
  params->TGA_AspectRatio = 1.0;
  params->TGA_Gamma = 2.2;
  R.Claim = ReadExtension(R.File, params);

  const TByteReader h(R.File.data(), kHeaderSize);
  R.IdLength = h.U8At(0), R.MapType = h.U8At(1), R.Type = h.U8At(2);
  R.FirstEntry = h.LE16At(3), R.MapLength = h.LE16At(5), R.EntryBits = h.U8At(7);
  R.W = h.LE16At(12), R.H = h.LE16At(14);
  R.Depth = h.U8At(16), R.Descriptor = h.U8At(17);
  params->TGA_XPos = h.LE16At(8);
  params->TGA_YPos = h.LE16At(10);
  if (!KnownType(R.Type) || !KnownDepth(R.Depth)) return R.Fail("Invalid Targa header");
  if (R.W == 0 || R.H == 0) return R.Fail("Targa image without pixels");

  R.C = TCursor(R.File.data() + kHeaderSize, R.File.size() - kHeaderSize);
  if (R.C.Remaining() < size_t(R.IdLength)) return R.Fail("Truncated Targa file");
  std::string id;
  for (int i = 0; i < R.IdLength; ++i) id.push_back(char(R.C.Get()));
  if (!id.empty() && id.back() == 0) id.pop_back();
  params->TGA_Descriptor = id;
  return true;
}

// The colour map, or the grey ramp of 8-bit images without one; entries the
// file does not give keep a fixed 3-3-2 colour cube.
bool ReadColourMap(TTgaRead& R) {
  TRGB* palette = R.Palette;
  std::fill(std::begin(R.PaletteAlpha), std::end(R.PaletteAlpha), 255);
  for (int i = 0; i < 256; ++i)
    palette[i] = TRGB{uint8_t(64 * (i & 3) + 60), uint8_t(32 * ((i >> 2) & 7) + 28), uint8_t(32 * (i >> 5) + 28)};
  if (R.MapType == 1) {
    const size_t entryBytes = size_t((R.EntryBits + 7) / 8);
    if (R.C.Remaining() < entryBytes * size_t(R.MapLength)) return R.Fail("Targa colour map past the data");
    const int entryBits = R.EntryBits;
    const bool known = entryBits == 15 || entryBits == 16 || entryBits == 24 || entryBits == 32;
    if (!known) {
      // The map cannot be used, but the pixels come after it.
      R.C.Skip(entryBytes * size_t(R.MapLength));
    } else {
      for (int k = 0; k < R.MapLength; ++k) {
        TRGB cl;
        uint8_t a = 255;
        if (entryBits <= 16) {
          cl = From555(R.C.Get16());
        } else {
          cl.b = R.C.Get(), cl.g = R.C.Get(), cl.r = R.C.Get();
          if (entryBits == 32) a = R.C.Get();
        }
        const int at = R.FirstEntry + k;
        if (at < 256) {
          palette[at] = cl;
          if (entryBits == 32) R.PaletteAlpha[at] = a, R.PaletteHasAlpha = true;
        }
      }
    }
    R.Params->InitColorMap(std::min(R.MapLength, 256), palette);
    R.Params->TGA_GrayLevel = false;
  } else if (R.Depth == 8) {
    for (int i = 0; i < 256; ++i) palette[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
    R.Params->TGA_GrayLevel = true;
  } else if (R.Depth == 1) {
    palette[0] = TRGB{};
    palette[1] = TRGB{255, 255, 255};
  }
  return true;
}

// Whether alpha is stored, and the size, depth and compression fields of the
// parameter record.
void DescribeImage(TTgaRead& R) {
  TIOParams* params = R.Params;
  const int depth = R.Depth;
  R.GreyAlpha = depth == 16 && (R.Type == 3 || R.Type == 11);
  // The attribute bits hold alpha when the descriptor counts them (or, for
  // 32-bit pixels and colour-map entries, always), unless the extension
  // area calls them undefined data.
  R.AlphaStored = R.Claim != TAlphaClaim::Undefined &&
                  (depth == 32 || (R.MapType == 1 && R.EntryBits == 32) ||
                   (depth == 16 && ((R.Descriptor & 0x0F) != 0 || R.Claim == TAlphaClaim::Real)));
  if (R.GreyAlpha) params->TGA_GrayLevel = true;
  R.Rle = R.Type >= 9;
  params->TGA_Compressed = R.Rle;
  params->SetWidth(R.W);
  params->SetHeight(R.H);
  params->OriginalWidth = R.W;
  params->OriginalHeight = R.H;
  params->UpdateDpi(dpiResetToDefault);
  params->SetImageCount(1);
  switch (depth) {
    case 1: params->BitsPerSample = 1, params->SamplesPerPixel = 1; break;
    case 16:
      if (R.GreyAlpha)
        params->BitsPerSample = 8, params->SamplesPerPixel = R.AlphaStored ? 2 : 1;
      else
        params->BitsPerSample = 5, params->SamplesPerPixel = 3;
      break;
    case 24: params->BitsPerSample = 8, params->SamplesPerPixel = 3; break;
    case 32: params->BitsPerSample = 8, params->SamplesPerPixel = 4; break;
    default: params->BitsPerSample = 8, params->SamplesPerPixel = 1; break;
  }
}

// Checks that the data can hold the image, then allocates the bitmap and the
// alpha mask.
bool SetUpImage(TTgaRead& R, bool IgnoreAlpha) {
  // Raw data must hold every row; a coded packet gives at most 128 units.
  // Even 4-bit pixels, which are not drawn, must be backed by their bytes:
  // a header alone cannot make us allocate its picture.
  const int depth = R.Depth;
  R.Units = depth == 1 ? (R.W + 7) / 8 : depth == 4 ? (R.W + 1) / 2 : R.W;
  const int64_t unitBytes = depth == 1 || depth == 4 ? 1 : depth / 8;
  const int64_t need = R.Rle ? (R.Units * R.H + 127) / 128 * (1 + std::max<int64_t>(unitBytes, 1))
                             : R.Units * R.H * unitBytes;
  if (int64_t(R.C.Remaining()) < need) return R.Fail("Targa pixel data ends early");

  if (!R.Bitmap->Allocate(R.W, R.H, depth == 1 ? ie1g : ie24RGB)) return R.Fail("Targa image too large to load");
  R.WithAlpha = !IgnoreAlpha && R.AlphaStored;
  if (R.WithAlpha) {
    if (!R.AlphaMask) R.AlphaMask = std::make_unique<TIEMask>();
    R.AlphaMask->AllocateBits(R.W, R.H, 8, 255, true);
  }
  return true;
}

// Rows of units, raw or in run-length packets that may run on from one row
// into the next, into BGR bytes (or the bits of 1-bit images) and alpha.
class TTgaRowDecoder {
 public:
  explicit TTgaRowDecoder(TTgaRead& R) : fR(R), fRow(size_t(R.W) * 3 + 8), fAlpha(size_t(R.W), 255) {}
  const uint8_t* Row() const { return fRow.data(); }
  const uint8_t* Alpha() const { return fAlpha.data(); }

  void Decode() {
    if (fR.Depth != 4) {
      for (int64_t x = 0; x < fR.Units;) {
        if (!fR.Rle) {
          uint8_t v[4] = {0, 0, 0, 0};
          ReadUnit(v);
          PutUnit(x++, v);
          continue;
        }
        if (fPacketLeft == 0) {
          const uint8_t hb = fR.C.Get();
          fPacketLeft = (hb & 0x7F) + 1;
          fPacketRun = hb & 0x80;
          if (fPacketRun) ReadUnit(fRunValue);
        }
        for (; fPacketLeft > 0 && x < fR.Units; --fPacketLeft, ++x) {
          uint8_t v[4] = {0, 0, 0, 0};
          if (!fPacketRun) ReadUnit(v);
          PutUnit(x, fPacketRun ? fRunValue : v);
        }
      }
    }
    if ((fR.Descriptor & 0x10) && fR.Depth != 1) Mirror();
  }

 private:
  void ReadUnit(uint8_t* V) {
    TCursor& c = fR.C;
    switch (fR.Depth) {
      case 1: case 8: V[0] = c.Get(); break;
      case 16: { const uint16_t v = c.Get16(); V[0] = uint8_t(v), V[1] = uint8_t(v >> 8); break; }
      case 24: V[0] = c.Get(), V[1] = c.Get(), V[2] = c.Get(); break;
      case 32: V[0] = c.Get(), V[1] = c.Get(), V[2] = c.Get(), V[3] = c.Get(); break;
      default: break;
    }
  }
  void PutUnit(int64_t x, const uint8_t* V) {
    uint8_t* d = fRow.data() + 3 * x;
    switch (fR.Depth) {
      case 1: fRow[size_t(x)] = V[0]; break;
      case 8: {
        const TRGB& cl = fR.Palette[V[0]];
        d[0] = cl.b, d[1] = cl.g, d[2] = cl.r;
        if (fR.PaletteHasAlpha) fAlpha[size_t(x)] = fR.PaletteAlpha[V[0]];
        break;
      }
      case 16:
        if (fR.GreyAlpha) {
          d[0] = d[1] = d[2] = V[0];
          fAlpha[size_t(x)] = V[1];
        } else {
          const TRGB cl = From555(uint16_t(V[0] | V[1] << 8));
          d[0] = cl.b, d[1] = cl.g, d[2] = cl.r;
          fAlpha[size_t(x)] = V[1] & 0x80 ? 255 : 0;
        }
        break;
      case 24: d[0] = V[0], d[1] = V[1], d[2] = V[2]; break;
      case 32: d[0] = V[0], d[1] = V[1], d[2] = V[2], fAlpha[size_t(x)] = V[3]; break;
      default: break;
    }
  }
  // Right-to-left rows.
  void Mirror() {
    for (int32_t a = 0, b = fR.W - 1; a < b; ++a, --b) {
      std::swap_ranges(fRow.data() + 3 * a, fRow.data() + 3 * a + 3, fRow.data() + 3 * b);
      std::swap(fAlpha[size_t(a)], fAlpha[size_t(b)]);
    }
  }

  TTgaRead& fR;
  std::vector<uint8_t> fRow, fAlpha;
  int fPacketLeft = 0;
  bool fPacketRun = false;
  uint8_t fRunValue[4] = {};
};

// Every row, bottom-up unless the descriptor says top-down.
void DecodeRows(TTgaRead& R) {
  TTgaRowDecoder rows(R);
  const bool topDown = R.Descriptor & 0x20;
  const size_t rowBytes = R.Depth == 1 ? size_t(R.Units) : size_t(R.W) * 3;
  int32_t last = kProgressNoLast;
  for (int32_t n = 0; n < R.H; ++n) {
    const int32_t y = topDown ? n : R.H - 1 - n;
    rows.Decode();
    std::memcpy(R.Bitmap->Scanline(y), rows.Row(), rowBytes);
    if (R.WithAlpha) std::memcpy(R.AlphaMask->ScanLine(y), rows.Alpha(), size_t(R.W));
    if (!ProgressReportChanged(R.Progress, int32_t(int64_t(n + 1) * 100 / R.H), last)) break;
  }
  // Run-length packets that ran past the data were filled with zeros.
  if (R.C.Overrun()) ProgressWarn("Targa image data ends early");
}

// An alpha channel the file calls real stays even when all transparent;
// otherwise one without a visible pixel is dropped.
void DropInvisibleAlpha(TTgaRead& R) {
  if (!R.WithAlpha || R.Claim == TAlphaClaim::Real) return;
  bool any = false;
  for (int32_t y = 0; y < R.H && !any; ++y) {
    const uint8_t* m = R.AlphaMask->ScanLine(y);
    any = std::any_of(m, m + R.W, [](uint8_t v) { return v > 0; });
  }
  if (!any) R.AlphaMask.reset();
}

}  // namespace

void LoadTGAStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly,
                   std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha) {
  try {
    TTgaRead read(Stream, Bitmap, Params, Progress, AlphaMask);
    if (!ReadFileBytes(read) || !ReadHeader(read) || !ReadColourMap(read)) return;
    DescribeImage(read);
    if (ParamsOnly || !SetUpImage(read, IgnoreAlpha)) return;
    DecodeRows(read);
    DropInvisibleAlpha(read);
  } catch (...) {
    ProgressFail(Progress, "Unreadable Targa file");
  }
}

void IEReadTGAStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  std::unique_ptr<TIEMask> mask;
  LoadTGAStream(Stream, Bitmap, Params, Progress, ParamsOnly, mask, false);
  if (mask && Bitmap && !ParamsOnly) {
    if (TIEBitmap* alpha = Bitmap->AlphaChannel()) {
      alpha->CopyFromTIEMask(mask.get());
      alpha->SetFull(false);
    }
  }
}

namespace {

// One row of Count units of UnitBytes each, run-length coded.
void EncodeRow(std::vector<uint8_t>& Out, const uint8_t* Src, int32_t Count, int UnitBytes) {
  auto same = [&](int32_t a, int32_t b) { return std::memcmp(Src + a * UnitBytes, Src + b * UnitBytes, size_t(UnitBytes)) == 0; };
  int32_t i = 0;
  while (i < Count) {
    if (i + 1 < Count && same(i, i + 1)) {
      int32_t n = 2;
      while (i + n < Count && n < 128 && same(i, i + n)) ++n;
      Out.push_back(uint8_t(0x80 | (n - 1)));
      Out.insert(Out.end(), Src + i * UnitBytes, Src + (i + 1) * UnitBytes);
      i += n;
    } else {
      int32_t j = i;
      while (j < Count && j - i < 128 && !(j + 1 < Count && same(j, j + 1))) ++j;
      Out.push_back(uint8_t(j - i - 1));
      Out.insert(Out.end(), Src + i * UnitBytes, Src + j * UnitBytes);
      i = j;
    }
  }
}

}  // namespace

void SaveTGAStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, TIEBitmap* Alpha) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as Targa");
  if (Bitmap->PixelFormat() != ie24RGB && Bitmap->PixelFormat() != ie1g)
    return ProgressFail(Progress, "Targa cannot hold this pixel format");
  bool& aborting = *Progress.Aborting;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  if (W > 65535 || H > 65535) return ProgressFail(Progress, "Image too large for Targa");
  if (Alpha && (Alpha->Width() != W || Alpha->Height() != H || Alpha->PixelFormat() != ie8g)) Alpha = nullptr;
  const int64_t start = Stream->Position();

  int depth = 24;
  if (Params->SamplesPerPixel == 1) {
    depth = Params->BitsPerSample == 1 ? 1 : Params->BitsPerSample == 4 ? 4 : 8;
    if (depth != 8) Params->TGA_Compressed = false;
  } else if (Alpha) {
    depth = 32;
    Params->TGA_Compressed = false;
  }
  std::unique_ptr<TIEBitmap> copy;
  const TIEPixelFormat want = depth == 1 ? ie1g : ie24RGB;
  TIEBitmap* src = IEBitmapInFormat(Bitmap, want, copy);
  TRGB palette[256] = {};
  std::unique_ptr<TIEQuantizer> quantizer;
  if (depth == 4 || depth == 8) {
    quantizer = std::make_unique<TIEQuantizer>(src, palette, 1 << depth, false);
    Params->InitColorMap(1 << depth, palette);
  }
  const bool grey = depth == 8 && Params->TGA_GrayLevel;
  const bool rle = Params->TGA_Compressed && (depth == 8 || depth == 24);
  const bool colourMap = depth == 4 || (depth == 8 && !grey);

  std::string id = Params->TGA_Descriptor.substr(0, 254);
  uint8_t head[kHeaderSize] = {};
  head[0] = uint8_t(id.size() + 1);
  head[1] = colourMap ? 1 : 0;
  if (depth >= 24) head[2] = rle ? 10 : 2;
  else if (depth == 1 || grey) head[2] = rle ? 11 : 3;
  else head[2] = rle ? 9 : 1;
  if (grey || colourMap) {
    Put16(head + 5, colourMap ? (1u << depth) : 256u);
    head[7] = 24;
  }
  Put16(head + 8, uint32_t(Params->TGA_XPos));
  Put16(head + 10, uint32_t(Params->TGA_YPos));
  Put16(head + 12, uint32_t(W));
  Put16(head + 14, uint32_t(H));
  head[16] = uint8_t(depth);
  head[17] = uint8_t(0x20 | (depth == 32 ? 8 : 0));
  SafeStreamWrite(Stream, aborting, head, kHeaderSize);
  id.push_back('\0');
  SafeStreamWrite(Stream, aborting, id.data(), int64_t(id.size()));
  if (colourMap) {
    std::vector<uint8_t> map;
    for (int i = 0; i < (1 << depth); ++i) map.insert(map.end(), {palette[i].b, palette[i].g, palette[i].r});
    SafeStreamWrite(Stream, aborting, map.data(), int64_t(map.size()));
  }

  auto index = [&](const uint8_t* p) { return uint8_t(std::max(0, quantizer->RGBIndex(TRGB{p[0], p[1], p[2]}))); };
  std::vector<uint8_t> row(size_t(W) * 4 + 8), out;
  int32_t last = kProgressNoLast;
  for (int32_t y = 0; y < H; ++y) {
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    size_t n = 0;
    switch (depth) {
      case 1: n = size_t((W + 7) / 8); std::memcpy(row.data(), s, n); break;
      case 4:
        n = size_t((W + 1) / 2);
        std::fill(row.begin(), row.begin() + ptrdiff_t(n), 0);
        for (int32_t x = 0; x < W; ++x) row[size_t(x / 2)] |= uint8_t(index(s + 3 * x) << (x % 2 ? 0 : 4));
        break;
      case 8:
        n = size_t(W);
        for (int32_t x = 0; x < W; ++x) {
          const uint8_t i = index(s + 3 * x);
          row[size_t(x)] = grey ? uint8_t(std::clamp(IEGetGlobalSettings()->RGBToGray(palette[i]), 0, 255)) : i;
        }
        break;
      case 24: n = size_t(W) * 3; std::memcpy(row.data(), s, n); break;
      default: {
        const auto* a = static_cast<const uint8_t*>(Alpha->Scanline(y));
        for (int32_t x = 0; x < W; ++x)
          row[n++] = s[3 * x], row[n++] = s[3 * x + 1], row[n++] = s[3 * x + 2], row[n++] = a[x];
      }
    }
    if (rle) {
      out.clear();
      EncodeRow(out, row.data(), W, depth / 8);
      SafeStreamWrite(Stream, aborting, out.data(), int64_t(out.size()));
    } else {
      SafeStreamWrite(Stream, aborting, row.data(), int64_t(n));
    }
    ProgressReportChanged(Progress, int32_t(int64_t(y + 1) * 100 / H), last);
  }

  uint8_t ext[kExtensionSize] = {};
  Put16(ext, kExtensionSize);
  const std::string author = Params->TGA_Author.substr(0, 40), job = Params->TGA_ImageName.substr(0, 40);
  std::memcpy(ext + 2, author.data(), author.size());
  Word year, month, day, hour, minute, second, msec;
  DecodeDateTime(Params->TGA_Date, year, month, day, hour, minute, second, msec);
  Put16(ext + 367, month), Put16(ext + 369, day), Put16(ext + 371, year);
  Put16(ext + 373, hour), Put16(ext + 375, minute), Put16(ext + 377, second);
  std::memcpy(ext + 379, job.data(), job.size());
  ext[471] = Params->TGA_Background.r, ext[472] = Params->TGA_Background.g, ext[473] = Params->TGA_Background.b;
  // The numerators are 16-bit fields.
  auto ratio = [](double V) { return uint32_t(std::clamp(std::trunc(V * 10000), 0.0, 65535.0)); };
  Put16(ext + 474, ratio(Params->TGA_AspectRatio)), Put16(ext + 476, 10000);
  Put16(ext + 478, ratio(Params->TGA_Gamma)), Put16(ext + 480, 10000);
  uint8_t footer[kFooterSize] = {};
  Put32(footer, uint32_t(Stream->Position() - start));
  std::memcpy(footer + 8, kSignature, sizeof kSignature);
  SafeStreamWrite(Stream, aborting, ext, kExtensionSize);
  SafeStreamWrite(Stream, aborting, footer, kFooterSize);
  if (aborting) ProgressFail(Progress, "Could not write the whole Targa image");
}

void IEWriteTGAStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  TIEBitmap* alpha = Bitmap && Bitmap->HasAlphaChannel(false) ? Bitmap->AlphaChannelOpt() : nullptr;
  SaveTGAStream(Stream, Bitmap, Params, Progress, alpha);
}
