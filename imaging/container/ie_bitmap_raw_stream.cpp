// The raw container stream: a TIEBitmap written without any file format, in
// a layout of its own, and read back bit for bit. Clipboard paste, undo and
// the image layers exchange images this way, so the layout is fixed:
//
//   "TIEBITMAPRAW"  version (int32, 13610)  palette count n (int32)
//   n x (b, g, r)   width, height (int32)   pixel format (byte)  full (byte)
//   palette used (int32)  black, white (double)
//   channel offsets r, g, b (3 x int32; 4 x int32 before version 13610)
//   offsets enabled (byte)  contrast (int32)  bit alignment (int32)
//   height rows of the row length, top row first, padding included
//   has alpha (byte) [height alpha rows, alpha full (byte)]
//
// Integers are little-endian two's complement, doubles IEEE 754 little-endian;
// every field is written and read on its own, never as a C++ struct.
//
// The stream comes from outside (the clipboard, layer files), so the reader
// checks every field and every size it implies against the bytes that remain
// before it allocates anything; a stream that ends early or asks for more
// than it holds is refused with False.
//
// Also here: LoadFromResource, which reads an image file kept as a resource
// of a program module.
#include "imaging/container/ie_bitmap.h"

#include "imaging/pixel/pixel_format_tables.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr char kRawMagic[12] = {'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
constexpr int32_t kRawVersion = 13610;
// Streams before this version carry a fourth, unused channel offset.
constexpr int32_t kRawFirstVersionWithThreeOffsets = 13610;

// Limits on what a stream may ask for. No writer of this system comes near
// them; they keep hostile values away from the arithmetic of the render
// stages (which add offsets and multiply by the contrast in 32 bits).
constexpr int32_t kMaxRawPaletteEntries = 65536;
constexpr int32_t kMaxRawBitAlignment = 1024;
constexpr int32_t kMaxRawAdjustment = 1 << 20;

// ---- Writing -------------------------------------------------------------------

// Puts fields into the caller's buffer at a running offset, or into a stream.
class RawWriter {
 public:
  RawWriter(uint8_t* Buffer, int64_t BufferSize, TStream* Stream)
      : fBuffer(Buffer), fBufferSize(BufferSize), fStream(Stream) {}

  void Put(const void* Data, int64_t Count) {
    if (Count <= 0) return;
    if (fBuffer) {
      // The caller sized the buffer with CalcRawSize; never write past it.
      if (Count > fBufferSize - fOffset) throw EIEException("Invalid Destination");
      std::memcpy(fBuffer + fOffset, Data, size_t(Count));
      fOffset += Count;
    } else {
      // A short write would leave a stream that cannot be read back.
      fStream->WriteBuffer(Data, Count);
    }
  }
  void PutByte(uint8_t Value) { Put(&Value, 1); }
  void PutInt32(int32_t Value) { PutUInt32(uint32_t(Value)); }
  void PutUInt32(uint32_t Value) {
    const uint8_t b[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
    Put(b, 4);
  }
  void PutDouble(double Value) {
    const auto bits = std::bit_cast<uint64_t>(Value);
    PutUInt32(uint32_t(bits));
    PutUInt32(uint32_t(bits >> 32));
  }

 private:
  uint8_t* fBuffer;
  int64_t fBufferSize;
  int64_t fOffset = 0;
  TStream* fStream;
};

// Grows a sized stream to End ahead of the rows, so that they do not grow it
// row by row. Failing here costs nothing but speed, so it is only tried.
void PreExtend(TStream* Stream, int64_t End) {
  try {
    if (Stream->Size() >= End) return;
    const int64_t position = Stream->Position();
    Stream->SetSize(End);
    Stream->SetPosition(position);
  } catch (const std::exception&) {
  }
}

// ---- Reading -------------------------------------------------------------------

// Takes fields from a buffer of known size or from a stream; every take
// reports whether the bytes were there.
class RawReader {
 public:
  RawReader(const uint8_t* Buffer, int64_t BufferSize, TStream* Stream)
      : fBuffer(Buffer), fBufferSize(std::max<int64_t>(BufferSize, 0)), fStream(Stream) {
    if (!fBuffer) {
      // A stream that cannot tell its size is read without the upfront size
      // checks; every read is still checked, and the block limit bounds what
      // allocation may ask for.
      try {
        const int64_t size = fStream->Size();
        const int64_t position = fStream->Position();
        fStreamRemaining = size >= position ? size - position : 0;
      } catch (const std::exception&) {
        fStreamRemaining = std::numeric_limits<int64_t>::max();
      }
    }
  }

  int64_t Remaining() const { return fBuffer ? fBufferSize - fOffset : fStreamRemaining; }

  bool Take(void* Data, int64_t Count) {
    if (Count <= 0) return true;
    if (Count > Remaining()) return false;
    if (fBuffer) {
      std::memcpy(Data, fBuffer + fOffset, size_t(Count));
      fOffset += Count;
      return true;
    }
    const int64_t got = fStream->Read(Data, Count);
    if (got > 0 && fStreamRemaining != std::numeric_limits<int64_t>::max()) fStreamRemaining -= got;
    return got == Count;
  }
  bool Skip(int64_t Count) {
    uint8_t scrap[256];
    while (Count > 0) {
      const int64_t n = std::min<int64_t>(Count, sizeof scrap);
      if (!Take(scrap, n)) return false;
      Count -= n;
    }
    return true;
  }
  bool TakeByte(uint8_t& Value) { return Take(&Value, 1); }
  bool TakeUInt32(uint32_t& Value) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    Value = TByteReader(b, 4).LE32At(0);
    return true;
  }
  bool TakeInt32(int32_t& Value) {
    uint32_t u;
    if (!TakeUInt32(u)) return false;
    Value = int32_t(u);
    return true;
  }
  bool TakeDouble(double& Value) {
    uint32_t lo, hi;
    if (!TakeUInt32(lo) || !TakeUInt32(hi)) return false;
    Value = std::bit_cast<double>(uint64_t(hi) << 32 | lo);
    return true;
  }

 private:
  const uint8_t* fBuffer;
  int64_t fBufferSize;
  int64_t fOffset = 0;
  TStream* fStream;
  int64_t fStreamRemaining = 0;
};

// The header fields after the palette, as stored.
struct RawHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t PixelFormat = 0;
  uint8_t Full = 0;
  int32_t PaletteUsed = 0;
  double BlackValue = 0;
  double WhiteValue = 0;
  int32_t ChannelOffset[3] = {0, 0, 0};
  uint8_t EnableChannelOffset = 0;
  int32_t Contrast = 0;
  int32_t BitAlignment = 0;
};

bool TakeHeader(RawReader& In, int32_t Version, RawHeader& H) {
  if (!In.TakeInt32(H.Width) || !In.TakeInt32(H.Height) || !In.TakeByte(H.PixelFormat) || !In.TakeByte(H.Full) ||
      !In.TakeInt32(H.PaletteUsed) || !In.TakeDouble(H.BlackValue) || !In.TakeDouble(H.WhiteValue))
    return false;
  for (int32_t& offset : H.ChannelOffset)
    if (!In.TakeInt32(offset)) return false;
  if (Version < kRawFirstVersionWithThreeOffsets && !In.Skip(4)) return false;
  return In.TakeByte(H.EnableChannelOffset) && In.TakeInt32(H.Contrast) && In.TakeInt32(H.BitAlignment);
}

bool WithinAdjustmentRange(int32_t Value) { return Value >= -kMaxRawAdjustment && Value <= kMaxRawAdjustment; }

// The header describes an image this container can hold.
bool HeaderIsSound(const RawHeader& H) {
  if (H.Width < 0 || H.Height < 0) return false;
  if (H.PixelFormat >= kPixelFormatCount) return false;
  if (H.PixelFormat == ieNull && H.Width > 0 && H.Height > 0) return false;
  if (H.PaletteUsed < 0 || H.PaletteUsed > kMaxRawPaletteEntries) return false;
  if (!std::isfinite(H.BlackValue) || !std::isfinite(H.WhiteValue)) return false;
  for (int32_t offset : H.ChannelOffset)
    if (!WithinAdjustmentRange(offset)) return false;
  if (!WithinAdjustmentRange(H.Contrast)) return false;
  // Whole bytes only: any other alignment gives rows that do not hold their pixels.
  if (H.BitAlignment < 8 || H.BitAlignment > kMaxRawBitAlignment || H.BitAlignment % 8 != 0) return false;
  return true;
}

}  // namespace

// ---- Size ----------------------------------------------------------------------

int32_t TIEBitmap::CalcRawSize() {
  // As many alpha rows as the writer writes: the image's height.
  int64_t size = 72 + 3 * int64_t(fRGBPalette.size()) + RowLen() * int64_t(Height());
  if (HasAlphaChannel(false)) size += 1 + fAlphaChannel->RowLen() * int64_t(Height());
  // The length is a 32-bit value; a stream that does not fit has none.
  return size <= std::numeric_limits<int32_t>::max() ? int32_t(size) : -1;
}

// ---- Writing -------------------------------------------------------------------

int64_t TIEBitmap::SaveRawToBufferOrStream(void* Buffer, int64_t BufferSize, TStream* Stream, bool StreamHasSize) {
  if (!Buffer && !Stream) return 0;
  TStream* stream = Buffer ? nullptr : Stream;
  RawWriter out(static_cast<uint8_t*>(Buffer), BufferSize, stream);
  const int64_t start = stream ? stream->Position() : 0;

  const int32_t width = Width();
  const int32_t height = Height();
  const int64_t rowLen = RowLen();

  out.Put(kRawMagic, sizeof kRawMagic);
  out.PutInt32(kRawVersion);
  out.PutInt32(int32_t(fRGBPalette.size()));
  for (const TRGB& c : fRGBPalette) {
    const uint8_t entry[3] = {c.b, c.g, c.r};
    out.Put(entry, 3);
  }
  out.PutInt32(width);
  out.PutInt32(height);
  out.PutByte(uint8_t(PixelFormat()));
  out.PutByte(fFull ? 1 : 0);
  out.PutInt32(fPaletteUsed);
  out.PutDouble(fBlackValue);
  out.PutDouble(fWhiteValue);
  for (int32_t offset : fChannelOffset) out.PutInt32(offset);
  out.PutByte(fEnableChannelOffset ? 1 : 0);
  out.PutInt32(fContrast);
  out.PutInt32(fBitAlignment);

  if (StreamHasSize && stream) PreExtend(stream, stream->Position() + rowLen * int64_t(height));
  for (int32_t i = 0; i < height; ++i) {
    const void* row = GetScanline(i);
    // A row the storage cannot hand out would make a stream of the wrong length.
    if (!row) throw EIEException("Unable to read the image rows");
    out.Put(row, rowLen);
  }

  const bool hasAlpha = HasAlphaChannel(false);
  out.PutByte(hasAlpha ? 1 : 0);
  if (hasAlpha) {
    TIEBitmap* alpha = fAlphaChannel.get();
    const int64_t alphaRowLen = alpha->RowLen();
    if (alpha->Height() < height) throw EIEException("Unable to read the alpha channel rows");
    if (StreamHasSize && stream) PreExtend(stream, stream->Position() + alphaRowLen * int64_t(height));
    for (int32_t i = 0; i < height; ++i) {
      const void* row = alpha->GetScanline(i);
      if (!row) throw EIEException("Unable to read the alpha channel rows");
      out.Put(row, alphaRowLen);
    }
    out.PutByte(alpha->Full() ? 1 : 0);
  }
  return stream ? stream->Position() - start : 0;
}

// ---- Reading -------------------------------------------------------------------

bool TIEBitmap::LoadRawFromBufferOrStream(const void* Buffer, int64_t BufferSize, TStream* Stream) {
  if (!Buffer && !Stream) return false;
  RawReader in(static_cast<const uint8_t*>(Buffer), BufferSize, Buffer ? nullptr : Stream);

  char magic[sizeof kRawMagic];
  if (!in.Take(magic, sizeof magic) || std::memcmp(magic, kRawMagic, sizeof magic) != 0) return false;
  int32_t version = 0;
  if (!in.TakeInt32(version)) return false;
  if (version < 0) {
    SetModified(false);
    return false;
  }

  // Everything up to the first row is taken and checked before the container
  // is touched, so that a refused stream leaves it as it was.
  int32_t paletteCount = 0;
  if (!in.TakeInt32(paletteCount)) return false;
  if (paletteCount < 0 || paletteCount > kMaxRawPaletteEntries || int64_t(paletteCount) * 3 > in.Remaining())
    return false;
  TIEArrayOfTRGB palette(static_cast<size_t>(paletteCount));
  for (TRGB& c : palette) {
    uint8_t entry[3];
    if (!in.Take(entry, 3)) return false;
    c.b = entry[0];
    c.g = entry[1];
    c.r = entry[2];
  }
  RawHeader h;
  if (!TakeHeader(in, version, h) || !HeaderIsSound(h)) return false;

  // A size of 0 in either direction holds no pixels: such an image is read
  // as 0 x 0, so that a huge count of empty rows is never walked.
  if (h.Width == 0 || h.Height == 0) h.Width = h.Height = 0;

  // The rows are read with the writer's row length, whatever this container
  // computes for itself (it keeps its own alignment outside memory).
  const auto format = TIEPixelFormat(h.PixelFormat);
  const int64_t storedRowLen = ScanlineByteLength(h.Width, PixelFormatBitsPerPixel(format), h.BitAlignment);
  if (storedRowLen * 8 < int64_t(h.Width) * PixelFormatBitsPerPixel(format)) return false;
  // The rows and the has-alpha byte must be there.
  const int64_t rowRoom = in.Remaining() - 1;
  if (rowRoom < 0) return false;
  if (h.Height > 0 && storedRowLen > rowRoom / h.Height) return false;

  SetBitAlignment(h.BitAlignment);
  if (h.Width == 0) {
    // Nothing to place: an empty image that remembers its format.
    FreeImage(true);
    fPixelFormat = format;
    fFullReallocate = true;
  } else if (!Allocate(h.Width, h.Height, format, -1, 255)) {
    return false;
  }

  // From here on a failure leaves an empty container, never a half-read one.
  auto fail = [this] {
    UnmapAllRows();
    FreeImage(true);
    SetModified(false);
    return false;
  };

  fFull = h.Full != 0;
  fPaletteUsed = h.PaletteUsed;
  fBlackValue = h.BlackValue;
  fWhiteValue = h.WhiteValue;
  std::copy(std::begin(h.ChannelOffset), std::end(h.ChannelOffset), fChannelOffset);
  fEnableChannelOffset = h.EnableChannelOffset != 0;
  fContrast = h.Contrast;
  if (paletteCount > 0) {
    fRGBPalette = std::move(palette);
    if (fLocation == ieTBitmap) SyncPaletteToTBitmap();
  }

  const int64_t rowLen = RowLen();
  const int64_t copied = std::min(rowLen, storedRowLen);
  for (int32_t i = 0; i < h.Height; ++i) {
    void* row = GetScanline(i);
    if (!row || !in.Take(row, copied) || !in.Skip(storedRowLen - copied)) return fail();
  }
  UnmapAllRows();

  uint8_t hasAlpha = 0;
  if (!in.TakeByte(hasAlpha)) return fail();
  if (hasAlpha != 0) {
    TIEBitmap* alpha = nullptr;
    try {
      alpha = AlphaChannel();
    } catch (const EIEException&) {
      return fail();
    }
    if (!alpha) return fail();
    const int64_t alphaRowLen = alpha->RowLen();
    if (h.Height > 0 && alphaRowLen > (in.Remaining() - 1) / h.Height) return fail();
    for (int32_t i = 0; i < h.Height; ++i) {
      void* row = alpha->GetScanline(i);
      if (!row || !in.Take(row, alphaRowLen)) return fail();
    }
    alpha->UnmapAllRows();
    uint8_t alphaFull = 0;
    if (!in.TakeByte(alphaFull)) return fail();
    alpha->SetFull(alphaFull != 0);
  } else {
    fAlphaChannel.reset();
  }
  SetModified(false);
  return true;
}

// ---- Resources -----------------------------------------------------------------

namespace {

// Resources of this platform are those compiled into the program (Qt's
// resource system, one namespace for the whole process, so the module
// handle does not choose among them): ":/<type>/<name>", or ":/<name>"
// without a type.
String ResourcePath(const String& ResName, const String& ResType) {
  return ResType.isEmpty() ? u":/"_s + ResName : u":/"_s + ResType + u'/' + ResName;
}

}  // namespace

void TIEBitmap::LoadFromResource(uint64_t, const String& ResName, const String& ResType, TIOFileType Format) {
  QFile file(ResourcePath(ResName, ResType));
  if (!file.open(QIODevice::ReadOnly)) throw EIEException(String::fromLatin1("Resource %1 not found").arg(ResName));
  const QByteArray bytes = file.readAll();
  TReadOnlyMemoryStream stream(bytes.constData(), bytes.size());
  // The flag tells the reader, through its parameters, where the data came from.
  fIsResource = true;
  try {
    Read(&stream, Format, nullptr);
  } catch (...) {
    fIsResource = false;
    throw;
  }
  fIsResource = false;
}

void TIEBitmap::LoadFromResource(uint64_t Instance, int32_t ResID, const String& ResType, TIOFileType Format) {
  LoadFromResource(Instance, String::number(ResID), ResType, Format);
}
