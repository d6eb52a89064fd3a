// TIFF strip and tile decoding.
//
// Uncompressed blocks are read from the stream a bounded group of rows at a
// time, so a page never needs a buffer of a whole strip it may not have;
// compressed blocks are read whole, only as far as the stream holds them.
// The buffers of a page are kept from block to block. A row whose decoded
// bytes need no further work (whole bytes per sample, machine order) is
// handed to the layouts where it lies, in the group or inflated strip;
// other rows are decoded into a padded row buffer of their own, so that the
// layouts may read whole sample groups past a fractional end of row.
#include "imaging/tiff/tiff_strips.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/cpu_features.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/rgb_rows.h"
#include "imaging/codecs/ccitt.h"
#include "imaging/tiff/tiff_lzw.h"
#include "imaging/tiff/tiff_pixel_layouts.h"
#include "imaging/tiff/tiff_reader_context.h"
#include "platform/rtl/streams.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Zero bytes kept after every row and block buffer.
constexpr int64_t kPad = 16;
// Bytes of uncompressed rows read from the stream at once (at least a row).
constexpr int64_t kRowGroupBytes = 1 << 20;


bool UsesPredictorCompression(uint16_t c) { return c == 5 || c == 8 || c == 32946; }

struct TInflaterFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The buffers of one decoding stream, kept from block to block of a page so
// that a page of many small strips does not allocate (and clear) new ones
// for every strip.
struct TBlockScratch {
  std::vector<uint8_t> Raw;       // the stored bytes of a block, or a group of uncompressed rows
  std::vector<uint8_t> Inflated;  // a Deflate block
  std::vector<uint8_t> Buf;       // the row, when it is decoded apart
  std::vector<uint8_t> Unpack;
  std::vector<uint8_t> Ref;  // CCITT reference row
  std::unique_ptr<libdeflate_decompressor, TInflaterFree> Inflater;
};

// Grows Buf to at least Bytes (new bytes zero); never shrinks it.
uint8_t* Reserve(std::vector<uint8_t>& Buf, int64_t Bytes) {
  if (Buf.size() < size_t(Bytes)) Buf.resize(size_t(Bytes));
  return Buf.data();
}

bool ValidZlibHeader(const uint8_t* In, int64_t InSize) {
  return InSize >= 2 && (In[0] & 0x0F) == 8 && (In[0] >> 4) <= 7 && (In[1] & 0x20) == 0 &&
         ((uint32_t(In[0]) << 8) | In[1]) % 31 == 0;
}

// The tolerant inflater: a well-formed zlib header is skipped and the data
// inflated raw, since the Adler-32 trailer is not needed to find the rows
// and damaged data end early either way. Returns the bytes produced.
int64_t InflateTolerant(const uint8_t* In, int64_t InSize, uint8_t* Out, int64_t Limit) {
  z_stream z{};
  if (ValidZlibHeader(In, InSize)) {
    In += 2;
    InSize -= 2;
    if (inflateInit2(&z, -15) != Z_OK) return 0;
  } else if (inflateInit(&z) != Z_OK) {
    return 0;
  }
  int64_t produced = 0;
  const uint8_t* next = In;
  int64_t left = InSize;
  while (produced < Limit) {
    const uInt inChunk = uInt(std::min<int64_t>(left, 1 << 30));
    const uInt outChunk = uInt(std::min<int64_t>(Limit - produced, 1 << 30));
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = inChunk;
    z.next_out = Out + produced;
    z.avail_out = outChunk;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const int64_t usedIn = int64_t(inChunk - z.avail_in);
    const int64_t gotOut = int64_t(outChunk - z.avail_out);
    next += usedIn;
    left -= usedIn;
    produced += gotOut;
    if (rc == Z_STREAM_END || rc != Z_OK) break;
    if (usedIn == 0 && gotOut == 0) break;
  }
  inflateEnd(&z);
  return produced;
}

// Inflates a zlib block into Out, never past Limit bytes: a block yields no
// more than the rows it stands for, however far its data would inflate.
// Damaged data end early. Returns the bytes produced; Out holds them and
// kPad zero bytes after them.
//
// A sound block (the usual case) is inflated in one call of the whole-buffer
// inflater. It refuses a block that would pass Limit, that is damaged or
// cut short, without saying how far it came; such blocks go through the
// tolerant inflater, which keeps what precedes the damage and cuts at
// Limit. Neither checks the trailing checksum: a wrong one changes no row.
int64_t InflateCapped(const uint8_t* In, int64_t InSize, TBlockScratch& m, int64_t Limit) {
  if (InSize <= 0 || Limit <= 0) {
    std::fill_n(Reserve(m.Inflated, kPad), kPad, uint8_t(0));
    return 0;
  }
  uint8_t* out = Reserve(m.Inflated, Limit + kPad);
  int64_t produced = -1;
  if (ValidZlibHeader(In, InSize)) {
    if (!m.Inflater) m.Inflater.reset(libdeflate_alloc_decompressor());
    if (m.Inflater) {
      // Raw, past the zlib header: the Adler-32 trailer would cost a pass
      // over the rows to tell what the tolerant inflater ignores anyway.
      size_t usedIn = 0, gotOut = 0;
      if (libdeflate_deflate_decompress_ex(m.Inflater.get(), In + 2, size_t(InSize - 2), out, size_t(Limit), &usedIn,
                                           &gotOut) == LIBDEFLATE_SUCCESS &&
          gotOut <= size_t(Limit))
        produced = int64_t(gotOut);
    }
  }
  if (produced < 0) produced = InflateTolerant(In, InSize, out, Limit);
  std::fill_n(out + produced, kPad, uint8_t(0));
  return produced;
}

// The decoding state of one block (or of one plane of a planar strip).
struct TBlockState {
  TBlockScratch* Mem = nullptr;
  uint8_t* Data = nullptr;
  int64_t Size = 0;
  int64_t Pos = 0;  // bytes consumed (no compression, MH, PackBits)
  int64_t BitPos = 0;
  TIELZWDecoderState Lzw;
  int64_t InflatedSize = -1;  // -1: not inflated yet
  int32_t RowsWanted = 0;     // rows of the block that are decoded
  bool Direct = false;        // decoded rows need no work after decoding
  uint8_t* Served = nullptr;  // the row last handed out
  bool ServedAsDecoded = false;  // and its predictor was undone elsewhere, not in it
  // Uncompressed blocks read from the stream a group of rows at a time.
  bool FromStream = false;
  uint64_t StreamOffset = 0;
  uint64_t StreamCount = 0;
  int32_t GroupFirst = 0;  // first row in Mem->Raw
  int32_t GroupRows = 0;
};

// Whether a decoded row still needs its samples unpacked, scaled or put in
// the machine's byte order. The floating-point predictor leaves
// little-endian values of its own.
bool RowNeedsFixup(const TTIFFReaderContext& c) {
  const int32_t bps = c.BitsPerSample;
  if (bps == 4) return true;
  if ((bps == 2 || bps == 3 || bps == 5 || bps == 6 || bps == 7) && c.Compression != 2 && c.Compression != 3 &&
      c.Compression != 4)
    return true;
  if (c.PhotometricInterpretation <= 1 && (bps == 2 || bps == 7)) return true;
  const bool floatPredictor = c.Predictor == 3 && c.SampleFormat == 3 && UsesPredictorCompression(c.Compression);
  return !c.LittleEndian && !floatPredictor && (bps == 16 || bps == 32 || bps == 64);
}

void InitState(TBlockState& s, TBlockScratch& Mem, const TTIFFReaderContext& c, uint8_t* Data, int64_t Size,
               int64_t RowBytes, int32_t Width) {
  s.Mem = &Mem;
  s.Data = Data;
  s.Size = Size;
  const int64_t bufBytes = std::max<int64_t>(RowBytes * 2, int64_t(Width) + 4) + kPad;
  Mem.Buf.assign(size_t(bufBytes), 0);
  if (c.Compression == 3 || c.Compression == 4) Mem.Ref.assign(size_t((int64_t(Width) + 7) / 8 + kPad), 0xFF);
  s.Direct = !RowNeedsFixup(c);
}

// Reads the group of uncompressed rows that starts at row r: as many rows as
// fit kRowGroupBytes (at least one, no more than the block has left).
// Missing bytes read as zero.
void ReadRowGroup(TTIFFReaderContext& c, TBlockState& s, int32_t r, int64_t RowBytes) {
  const int64_t rows =
      std::clamp<int64_t>(kRowGroupBytes / RowBytes, 1, std::max<int64_t>(int64_t(s.RowsWanted) - r, 1));
  const int64_t bytes = rows * RowBytes;
  uint8_t* buf = Reserve(s.Mem->Raw, bytes + kPad);
  const uint64_t at = uint64_t(r) * uint64_t(RowBytes);
  int64_t got = 0;
  if (at < s.StreamCount) {
    const int64_t want = int64_t(std::min<uint64_t>(uint64_t(bytes), s.StreamCount - at));
    const int64_t avail = c.AvailableAt(s.StreamOffset + at, uint64_t(want));
    if (avail > 0) {
      c.Stream->Seek(c.StreamBase + int64_t(s.StreamOffset + at), soBeginning);
      got = std::clamp<int64_t>(c.Stream->Read(buf, avail), 0, avail);
    }
  }
  std::fill(buf + got, buf + bytes + kPad, uint8_t(0));
  s.GroupFirst = r;
  s.GroupRows = int32_t(rows);
}

void UndoRGBDifferencingIntoBGR(const uint8_t* In, uint8_t* Out, int32_t Width);

// Why a block stops when DecodeTIFFRow gives no row.
constexpr const char* kCorruptLZW = "Corrupt TIFF LZW data";

// Decodes row r of the block. Returns the row (in the row buffer, or where
// it lies when it needs no more work), or null only when the LZW data are
// corrupt. Kept: the caller only reads the row, so an LZW row may be handed
// out where the decoder keeps it (whose bytes later strings copy).
uint8_t* DecodeTIFFRow(TTIFFReaderContext& c, TBlockState& s, int32_t r, int32_t Width, int64_t RowBytes,
                       int32_t BlockRows, bool Kept = false) {
  TBlockScratch& m = *s.Mem;
  uint8_t* row = m.Buf.data();
  switch (c.Compression) {
    case 1: {
      const uint8_t* src = nullptr;
      if (s.FromStream) {
        if (r < s.GroupFirst || r >= s.GroupFirst + s.GroupRows) ReadRowGroup(c, s, r, RowBytes);
        src = m.Raw.data() + int64_t(r - s.GroupFirst) * RowBytes;
      } else {
        src = s.Data + std::min(s.Pos, s.Size);
      }
      // Missing bytes of an uncompressed row read as zero.
      const int64_t n = s.FromStream ? RowBytes : std::clamp<int64_t>(s.Size - s.Pos, 0, RowBytes);
      if (s.Direct && n == RowBytes) {
        row = const_cast<uint8_t*>(src);
      } else {
        if (n > 0) std::memcpy(row, src, size_t(n));
        if (n < RowBytes) std::memset(row + n, 0, size_t(RowBytes - n));
      }
      if (!s.FromStream) s.Pos += RowBytes;
      if (c.FillOrder == 2 && c.BitsPerSample <= 8)
        for (int64_t i = 0; i < RowBytes; ++i) ReverseByteBits(row[i]);
      break;
    }
    case 2: {
      const int64_t left = std::clamp<int64_t>(s.Size - s.Pos, 0, std::numeric_limits<int32_t>::max());
      const int32_t used = CCITTDecodeMHRow(row, s.Data + std::min(s.Pos, s.Size), int32_t(left), Width, c.FillOrder);
      s.Pos += std::max(used, 0);
      break;
    }
    case 3:
    case 4: {
      const int32_t len = int32_t(std::min<int64_t>(s.Size, std::numeric_limits<int32_t>::max()));
      if (c.Compression == 3 && (c.T4Options & 1) == 0)
        s.BitPos = CCITTDecode1DRow(row, s.Data, len, Width, s.BitPos, c.FillOrder);
      else
        s.BitPos = CCITTDecode2DRow(row, s.Data, len, Width, m.Ref.data(), s.BitPos, c.FillOrder,
                                    c.Compression == 3 || (c.T4Options & 4) != 0);
      break;
    }
    case 5: {
      const uint8_t* p = DecodeTIFFLZW(s.Data, s.Size, BlockRows, int32_t(RowBytes), s.Lzw, c.FillOrder);
      if (p == nullptr) return nullptr;
      if (Kept && s.Direct) {
        row = const_cast<uint8_t*>(p);
        break;
      }
      std::memcpy(row, p, size_t(RowBytes));
      break;
    }
    case 8:
    case 32946: {
      if (s.InflatedSize < 0) {
        // No more than the rows that will be asked for, nor than deflate can
        // make of the data (at most 1032 bytes per stored byte).
        const int64_t limit = std::min(RowBytes * std::max(s.RowsWanted, 1), s.Size * 1032 + 1024);
        s.InflatedSize = InflateCapped(s.Data, s.Size, m, limit);
      }
      const int64_t at = int64_t(r) * RowBytes;
      if (s.Direct && at + RowBytes <= s.InflatedSize) {
        row = m.Inflated.data() + at;
        break;
      }
      // A row the data do not fill keeps, where they end, what the row
      // buffer held: the row handed out before.
      if (s.Served != nullptr && s.Served != row) {
        std::memcpy(row, s.Served, size_t(RowBytes));
        if (s.ServedAsDecoded) UndoTIFFPredictor(c, row, Width, false);
      }
      if (at < s.InflatedSize) {
        const int64_t n = std::min(RowBytes, s.InflatedSize - at);
        std::memcpy(row, m.Inflated.data() + at, size_t(n));
      }
      break;
    }
    case 32773: DecodePackBitsRow(s.Data, s.Size, s.Pos, row, RowBytes, c.FillOrder); break;
    default: break;
  }
  s.Served = row;
  if (row != m.Buf.data() || s.Direct) return row;

  // Samples below 8 bits, one per byte.
  const int32_t bps = c.BitsPerSample;
  if (bps == 4) {
    uint8_t* u = Reserve(m.Unpack, RowBytes * 2 + kPad);
    for (int64_t i = 0; i < RowBytes; ++i) {
      u[i * 2] = uint8_t(row[i] >> 4);
      u[i * 2 + 1] = uint8_t(row[i] & 15);
    }
    std::memcpy(row, u, size_t(RowBytes * 2));
  } else if ((bps == 2 || bps == 3 || bps == 5 || bps == 6 || bps == 7) && c.Compression != 2 &&
             c.Compression != 3 && c.Compression != 4) {
    m.Unpack.assign(size_t(Width) + kPad, 0);
    uint8_t* u = m.Unpack.data();
    const int64_t bits = std::min<int64_t>(int64_t(Width) * bps, RowBytes * 8);
    for (int64_t x = 0; x * bps + bps <= bits; ++x) {
      uint32_t v = 0;
      for (int32_t b = 0; b < bps; ++b) {
        const int64_t bit = x * bps + b;
        v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
      }
      u[x] = uint8_t(v);
    }
    std::memcpy(row, u, size_t(Width));
  }
  if (c.PhotometricInterpretation <= 1) {
    const int64_t n = bps == 4 ? RowBytes * 2 : Width;
    const uint32_t mul = bps == 4 ? 17 : bps == 2 ? 85 : bps == 7 ? 2 : 1;
    if (mul != 1)
      for (int64_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] * mul);
  }

  // Multi-byte samples of big-endian files in the machine's order, before
  // the predictor sums them. The floating-point predictor leaves
  // little-endian values of its own.
  const bool floatPredictor = c.Predictor == 3 && c.SampleFormat == 3 && UsesPredictorCompression(c.Compression);
  if (!c.LittleEndian && !floatPredictor && (bps == 16 || bps == 32 || bps == 64)) {
    const int64_t b = bps / 8;
    for (int64_t i = 0; i + b <= RowBytes; i += b) std::reverse(row + i, row + i + b);
  }
  return row;
}

void ReportRow(TTIFFReaderContext& c, TProgressRec& p) {
  ++p.val;
  ProgressReportChanged(p, int32_t(std::trunc(p.per1 * p.val)), c.LastPercent);
}

// JPEG-compressed block: decoded whole by the JPEG reader into a bitmap of
// the block's size, then copied to its place.
void DecodeJPEGBlock(TTIFFReaderContext& c, TIEBitmap* Bitmap, int32_t DstY, int32_t DstX, const uint8_t* Data,
                     int64_t DataSize, int32_t BlockWidth, int32_t BlockRows, int32_t VisW, int32_t VisH,
                     TProgressRec& Progress) {
  TMemoryStream block;
  if (DataSize > 0) block.WriteBuffer(Data, DataSize);
  block.SetPosition(0);
  std::unique_ptr<TMemoryStream> tables;
  if (!c.JPEGTables.empty()) {
    tables = std::make_unique<TMemoryStream>();
    tables->WriteBuffer(c.JPEGTables.data(), int64_t(c.JPEGTables.size()));
    tables->SetPosition(0);
  }
  TIEBitmap tmp;
  if (!tmp.Allocate(BlockWidth, BlockRows, Bitmap->PixelFormat())) {
    ProgressFail(Progress, "TIFF image too large to load");
    return;
  }
  const int32_t blocks = c.TileOffsets_Num > 0 && c.TileWidth > 0 ? c.TileOffsets_Num : c.StripOffsets_Num;
  TProgressRec prog;
  if (blocks == 1) {
    prog = Progress;
  } else {
    ++Progress.val;
    ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per2 * Progress.val)), c.LastPercent);
    prog.Aborting = Progress.Aborting;
  }
  TIOParams* p = c.RefParams;
  const int32_t dpiX = p->DpiX(), dpiY = p->DpiY(), w = p->Width(), h = p->Height();
  const int32_t ow = p->OriginalWidth, oh = p->OriginalHeight, count = p->ImageCount();
  auto restore = [&] {
    p->SetDpiX(dpiX);
    p->SetDpiY(dpiY);
    p->SetWidth(w);
    p->SetHeight(h);
    p->OriginalWidth = ow;
    p->OriginalHeight = oh;
    p->SetImageCount(count);
  };
  const bool raw = tables != nullptr && c.PhotometricInterpretation == 2;
  const bool invertCMYK = tables == nullptr || c.PhotometricInterpretation == 5;
  try {
    LoadJPEGStreamEx(&block, &tmp, p, prog,
                     TJPEGReadOptions{.TableStream = tables.get(), .Raw = raw, .ReadMetadata = false,
                                      .InvertCMYK = invertCMYK, .ConsumeProfile = false,
                                      .NativePixelFormat = p->NativePixelFormat},
                     c.jpgDecompressor, DstY + BlockRows < c.ImageHeight);
  } catch (const EIEException&) {
    restore();
    c.jpgDecompressor.reset();
    if (tables != nullptr) return;  // a damaged block of a tables page ends quietly
    throw;
  }
  restore();
  if (ProgressAborted(Progress)) return;
  // Raw data the JPEG reader took as RGB-coded it already exchanged into the
  // bitmap's order; only data it left as stored (taken for YCbCr, which on
  // an RGB page holds R, G, B) still need the exchange.
  if (raw && p->JPEG_ColorSpace != ioJPEG_RGB && tmp.PixelFormat() == ie24RGB) {
    for (int32_t y = 0; y < tmp.Height(); ++y) {
      auto* r = static_cast<uint8_t*>(tmp.Scanline(y));
      for (int32_t x = 0; x < tmp.Width(); ++x) std::swap(r[x * 3], r[x * 3 + 2]);
    }
  }
  if (tmp.PixelFormat() != Bitmap->PixelFormat()) tmp.SetPixelFormat(Bitmap->PixelFormat());
  VisW = std::min(VisW, tmp.Width());
  VisH = std::min(VisH, tmp.Height());
  if (VisW > 0 && VisH > 0) tmp.CopyRectTo(Bitmap, 0, 0, DstX, DstY, VisW, VisH);
}

// A Deflate block whose rows are the bitmap's rows byte for byte, and lie
// next to each other in its memory, is inflated straight into the bitmap:
// no buffer of the block, and no copy of its rows out of one. The bitmap
// keeps its rows bottom-up, so the block lands upside down (Upward set when
// the rows ascend with the memory, as the block's do). Returns where it
// landed, or null (the block is then decoded as usual, which writes every
// row again) for other bitmaps and for any block but a sound one that
// fills all Rows rows exactly.
uint8_t* InflateIntoRows(TIEBitmap* Bitmap, TBlockState& s, int32_t DstY, int64_t RowBytes, int32_t Rows,
                         bool& Upward) {
  if (Rows <= 0 || Bitmap->IsVirtual() || Bitmap->Location() != ieMemory || Bitmap->RowLen() != RowBytes ||
      !ValidZlibHeader(s.Data, s.Size))
    return nullptr;
  auto* first = static_cast<uint8_t*>(Bitmap->Scanline(DstY));
  auto* last = static_cast<uint8_t*>(Bitmap->Scanline(DstY + Rows - 1));
  if (first == nullptr || last == nullptr) return nullptr;
  Upward = first <= last;
  uint8_t* const low = Upward ? first : last;
  for (int32_t r = 0; r < Rows; ++r) {
    const int64_t at = int64_t(Upward ? r : Rows - 1 - r) * RowBytes;
    if (Bitmap->Scanline(DstY + r) != low + at) return nullptr;
  }
  TBlockScratch& m = *s.Mem;
  if (!m.Inflater) m.Inflater.reset(libdeflate_alloc_decompressor());
  if (!m.Inflater) return nullptr;
  const size_t bytes = size_t(RowBytes) * size_t(Rows);
  size_t usedIn = 0, gotOut = 0;
  if (libdeflate_deflate_decompress_ex(m.Inflater.get(), s.Data + 2, size_t(s.Size - 2), low, bytes, &usedIn,
                                       &gotOut) != LIBDEFLATE_SUCCESS ||
      gotOut != bytes)
    return nullptr;
  return low;
}

// The rows of an 8-bit R, G, B block inflated at Low into the bitmap's
// B, G, R with the predictor undone, where they lie, or (not Upward) turned
// over as well: the first row and the last change places, then the second
// and the last but one, and so on, through Tmp (a row).
void FinishRowsInPlace(uint8_t* Low, int64_t RowBytes, int32_t Width, int32_t Rows, bool Upward, bool Differenced,
                       uint8_t* Tmp) {
  auto finish = [&](const uint8_t* In, uint8_t* Out) {
    if (Differenced)
      UndoRGBDifferencingIntoBGR(In, Out, Width);
    else
      IESwapRedBlueRow(In, Out, Width);
  };
  if (Upward) {
    for (int32_t r = 0; r < Rows; ++r) finish(Low + r * RowBytes, Low + r * RowBytes);
    return;
  }
  for (int32_t i = 0, j = Rows - 1; i <= j; ++i, --j) {
    uint8_t* a = Low + i * RowBytes;
    uint8_t* b = Low + j * RowBytes;
    if (i == j) {
      finish(a, a);
      break;
    }
    finish(a, Tmp);
    finish(b, a);
    std::memcpy(b, Tmp, size_t(3) * size_t(Width));
  }
}

// Runs the chunky row loop over an initialised block state.
void DecodeChunkyRows(TTIFFReaderContext& c, TIEBitmap* Bitmap, TBlockState& s, TTIFFChunkyLayout Layout,
                      int32_t DstY, int32_t DstX, int32_t BlockWidth, int32_t BlockRows, int64_t RowBytes,
                      int32_t VisW, int32_t VisH, TProgressRec& Progress) {
  if (TIFFChunkyLayoutWritesAlpha(c, Layout) && c.AlphaChannel != nullptr && !c.IgnoreAlpha)
    c.AlphaChannel->SetFull(false);
  s.RowsWanted = VisH;
  // 8-bit RGB rows, the most common page, go from where they were decoded
  // straight into the bitmap, the predictor undone on the way.
  const bool fused = s.Direct && TIFFChunkyRowOnlySwapsRGB8(c, Layout);
  const bool differenced = c.Predictor == 2 && UsesPredictorCompression(c.Compression) && BlockWidth > 1;
  const bool deflate = c.Compression == 8 || c.Compression == 32946;
  if (fused && deflate && s.InflatedSize < 0 && DstX == 0 && VisW == BlockWidth) {
    bool upward = false;
    if (uint8_t* low = InflateIntoRows(Bitmap, s, DstY, RowBytes, VisH, upward)) {
      FinishRowsInPlace(low, RowBytes, VisW, VisH, upward, differenced, Reserve(s.Mem->Buf, RowBytes));
      for (int32_t r = 0; r < VisH; ++r) ReportRow(c, Progress);
      return;
    }
  }
  for (int32_t r = 0; r < VisH; ++r) {
    uint8_t* row = DecodeTIFFRow(c, s, r, BlockWidth, RowBytes, BlockRows, fused);
    if (row == nullptr) {
      ProgressFail(Progress, kCorruptLZW);
      return;
    }
    // A row in the row buffer is worked on there, as other rows are: what
    // a short row after it keeps of it is the row with its predictor undone.
    s.ServedAsDecoded = fused && row != s.Mem->Buf.data();
    if (s.ServedAsDecoded) {
      if (auto* dst = static_cast<uint8_t*>(Bitmap->Scanline(DstY + r))) {
        dst += size_t(DstX) * 3;
        if (differenced)
          UndoRGBDifferencingIntoBGR(row, dst, VisW);
        else
          IESwapRedBlueRow(row, dst, VisW);
      }
    } else {
      UndoTIFFPredictor(c, row, BlockWidth, false);
      ConvertTIFFChunkyRow(c, Layout, TTIFFRowTarget{Bitmap, DstX, DstY + r, VisW}, row);
    }
    ReportRow(c, Progress);
    if (ProgressAborted(Progress)) return;
  }
}

// Row bytes of a chunky block for its layout; 0 when unusable.
int64_t BlockRowBytes(const TTIFFReaderContext& c, TTIFFChunkyLayout Layout, int32_t Width) {
  const int64_t special = TIFFChunkyLayoutRowBytes(Layout, Width);
  return special >= 0 ? special : c.ChunkyRowBytes(Width);
}

// An uncompressed chunky block read from the stream a group of rows at a
// time.
void DecodeUncompressedBlock(TTIFFReaderContext& c, TIEBitmap* Bitmap, int32_t DstY, int32_t DstX,
                             uint64_t Offset, uint64_t Count, int32_t BlockWidth, int32_t BlockRows,
                             TProgressRec& Progress, TBlockScratch& Mem) {
  const TTIFFChunkyLayout layout = SelectTIFFChunkyLayout(c, Bitmap->PixelFormat());
  if (layout == TTIFFChunkyLayout::None) return;
  const int64_t rowBytes = BlockRowBytes(c, layout, BlockWidth);
  if (rowBytes <= 0) return;
  const int32_t visW = std::min(BlockWidth, Bitmap->Width() - DstX);
  const int32_t visH = std::min(BlockRows, c.ImageHeight - DstY);
  if (visW <= 0 || visH <= 0) return;
  TBlockState s;
  InitState(s, Mem, c, nullptr, 0, rowBytes, BlockWidth);
  s.FromStream = true;
  s.StreamOffset = Offset;
  s.StreamCount = Count;
  DecodeChunkyRows(c, Bitmap, s, layout, DstY, DstX, BlockWidth, BlockRows, rowBytes, visW, visH, Progress);
}

// Reads a compressed block into Buf (kPad zero bytes after what was read),
// only as far as the stream holds it. Returns the bytes read.
int64_t ReadCompressedBlock(const TTIFFReaderContext& c, uint64_t Offset, uint64_t Count, std::vector<uint8_t>& Buf) {
  const int64_t avail = c.AvailableAt(Offset, Count);
  uint8_t* buf = Reserve(Buf, std::max<int64_t>(avail, 0) + kPad);
  int64_t got = 0;
  if (avail > 0) {
    c.Stream->Seek(c.StreamBase + int64_t(Offset), soBeginning);
    got = std::clamp<int64_t>(c.Stream->Read(buf, avail), 0, avail);
  }
  std::fill_n(buf + got, kPad, uint8_t(0));
  return got;
}

void DecodeBlockWith(TTIFFReaderContext& c, TIEBitmap* Bitmap, int32_t DstY, int32_t DstX, uint8_t* Data,
                     int64_t DataSize, int32_t BlockWidth, int32_t BlockRows, TProgressRec& Progress,
                     TBlockScratch& Mem);

// The most stored bytes a compressed block of Expected decoded bytes is read
// with: beyond any coding's worst expansion (fax codes of single-pixel runs
// take 6 bits a pixel), so that a missing or absurd byte count does not
// make every block read the rest of the stream.
int64_t CompressedLimit(int64_t Expected) { return Expected * 8 + 65536; }

int64_t BlockCount(const std::vector<uint64_t>& Counts, int32_t Num, int32_t i) {
  return i < Num && size_t(i) < Counts.size() ? int64_t(std::min<uint64_t>(Counts[size_t(i)], INT64_MAX / 2)) : 0;
}

// A block whose Size bytes at Offset run past the end of the stream was cut
// short: the page loads with what there is, and says so.
void NoteCutBlock(const TTIFFReaderContext& c, uint64_t Offset, int64_t Size) {
  if (Size > 0 && c.AvailableAt(Offset, uint64_t(Size)) < Size) ProgressWarn("TIFF image data ends early");
}

}  // namespace

int64_t TTIFFReaderContext::ChunkyRowBytes(int32_t BlockWidth) const {
  if (BlockWidth <= 0 || SamplesPerPixel <= 0 || BitsPerSample <= 0) return 0;
  const int64_t bits = int64_t(BlockWidth) * SamplesPerPixel * BitsPerSample;
  const int64_t bytes = (bits + 7) / 8;
  return bytes > std::numeric_limits<int32_t>::max() ? 0 : bytes;
}

int64_t TTIFFReaderContext::PlaneRowBytes(int32_t Width) const {
  if (Width <= 0 || BitsPerSample <= 0) return 0;
  const int64_t bytes = (int64_t(Width) * BitsPerSample + 7) / 8;
  return bytes > std::numeric_limits<int32_t>::max() ? 0 : bytes;
}

int64_t TTIFFReaderContext::AvailableAt(uint64_t Offset, uint64_t Count) const {
  const int64_t total = StreamSize - StreamBase;
  if (total <= 0 || Offset >= uint64_t(total)) return 0;
  return int64_t(std::min<uint64_t>(Count, uint64_t(total) - Offset));
}

std::vector<uint8_t> TTIFFReaderContext::ReadBlock(uint64_t Offset, uint64_t Count, int64_t MinSize,
                                                   int64_t& Got) const {
  const int64_t avail = AvailableAt(Offset, Count);
  std::vector<uint8_t> buf(size_t(std::max(avail, MinSize) + kPad), 0);
  Got = 0;
  if (avail > 0) {
    Stream->Seek(StreamBase + int64_t(Offset), soBeginning);
    Got = Stream->Read(buf.data(), avail);
  }
  return buf;
}

void DecodePackBitsRow(const uint8_t* Data, int64_t Size, int64_t& Consumed, uint8_t* Row, int64_t RowBytes,
                       int32_t FillOrder) {
  auto get = [&](int64_t i) { return FillOrder == 2 ? ReversedByteBits(Data[i]) : Data[i]; };
  int64_t out = 0;
  while (out < RowBytes && Consumed < Size) {
    const int8_t n = int8_t(get(Consumed++));
    if (n >= 0) {
      for (int32_t k = 0; k <= n && Consumed < Size; ++k) {
        const uint8_t v = get(Consumed++);
        if (out < RowBytes) Row[out++] = v;
      }
    } else if (n != -128) {
      if (Consumed >= Size) break;
      const uint8_t v = get(Consumed++);
      for (int32_t k = 0; k < 1 - n; ++k)
        if (out < RowBytes) Row[out++] = v;
    }
  }
}

namespace {

#if defined(__x86_64__)
// Horizontal differencing of 8-bit RGB undone five pixels (15 bytes) a
// step, from In to Out (which may be In), with red and blue exchanged on the
// way when Swap is set: within a vector the running sums of each sample take
// three shifted additions (by one, two and four pixels), and the last pixel
// of the step before, spread over the five, is added on. The vector's
// sixteenth byte belongs to the next step and is stored as In held it (in
// place it stays as it was; apart, the next step or the caller's tail
// writes it again). Returns the bytes done (a multiple of three, at least
// 3) of which Out holds all but the first pixel; the caller goes on from
// there, with the pixel before as its running sums.
template <bool Swap>
__attribute__((target("ssse3"))) int64_t UndoRGBDifferencingSSSE3(const uint8_t* In, uint8_t* Out, int64_t Bytes) {
  const __m128i spread = _mm_setr_epi8(12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, char(0x80));
  const __m128i first = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, char(0x80));
  const __m128i last = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(0xFF));
  const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  // The running sums so far, in every pixel of the vector: the first pixel
  // is as stored.
  __m128i carry = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(In)), first);
  int64_t i = 3;
  if (Bytes < i + 16) return i;
  // Each step's bytes are loaded before the step before stores its own,
  // which end on the first of them: in place, a load behind that store
  // would wait for it to reach the cache.
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + i));
  for (;;) {
    const bool more = i + 15 + 16 <= Bytes;
    const __m128i next = more ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + i + 15)) : v;
    __m128i t = _mm_andnot_si128(last, v);
    t = _mm_add_epi8(t, _mm_slli_si128(t, 3));
    t = _mm_add_epi8(t, _mm_slli_si128(t, 6));
    t = _mm_add_epi8(t, _mm_slli_si128(t, 12));
    t = _mm_add_epi8(t, carry);
    carry = _mm_shuffle_epi8(t, spread);
    __m128i o = _mm_or_si128(_mm_andnot_si128(last, t), _mm_and_si128(last, v));
    if constexpr (Swap) o = _mm_shuffle_epi8(o, swap);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), o);
    i += 15;
    if (!more) break;
    v = next;
  }
  return i;
}
#endif

// Horizontal differencing of an 8-bit R, G, B row of Width pixels undone
// from In into Out as B, G, R: the two passes of UndoTIFFPredictor and the
// exchange in one, reading a row the decoder keeps and writing the bitmap's,
// or in place (Out is In). Out must not otherwise overlap In; nothing past
// Width pixels is read or written.
void UndoRGBDifferencingIntoBGR(const uint8_t* In, uint8_t* Out, int32_t Width) {
  if (Width <= 0) return;
  const int64_t n = int64_t(Width) * 3;
  int64_t i = 3;
#if defined(__x86_64__)
  if (n >= 16 && IECpuHasSsse3()) i = UndoRGBDifferencingSSSE3<true>(In, Out, n);
#endif
  uint8_t r = In[0], g = In[1], b = In[2];
  Out[0] = b, Out[1] = g, Out[2] = r;
  if (i > 3) r = Out[i - 1], g = Out[i - 2], b = Out[i - 3];
  for (; i + 3 <= n; i += 3) {
    r = uint8_t(r + In[i]);
    g = uint8_t(g + In[i + 1]);
    b = uint8_t(b + In[i + 2]);
    Out[i] = b;
    Out[i + 1] = g;
    Out[i + 2] = r;
  }
}

}  // namespace

void UndoTIFFPredictor(const TTIFFReaderContext& c, uint8_t* Row, int32_t Width, bool SingleSample) {
  if (!UsesPredictorCompression(c.Compression) || Width <= 1) return;
  const int32_t spp = SingleSample ? 1 : c.SamplesPerPixel;
  const int32_t bps = c.BitsPerSample;
  if (c.Predictor == 2) {
    const int64_t n = int64_t(Width) * spp;  // samples in the row
    if (bps == 8 && spp == 3) {
      // The common RGB case: in vectors where the processor has them, the
      // rest with the running sums in registers.
      int64_t i = 3;
#if defined(__x86_64__)
      if (n >= 16 && IECpuHasSsse3()) i = UndoRGBDifferencingSSSE3<false>(Row, Row, n);
#endif
      uint8_t r = Row[i - 3], g = Row[i - 2], b = Row[i - 1];
      for (; i + 3 <= n; i += 3) {
        r = uint8_t(r + Row[i]);
        g = uint8_t(g + Row[i + 1]);
        b = uint8_t(b + Row[i + 2]);
        Row[i] = r;
        Row[i + 1] = g;
        Row[i + 2] = b;
      }
    } else if (bps == 8) {
      for (int64_t i = spp; i < n; ++i) Row[i] = uint8_t(Row[i] + Row[i - spp]);
    } else if (bps == 16) {
      for (int64_t i = spp; i < n; ++i) {
        uint16_t a, b;
        std::memcpy(&a, Row + i * 2, 2);
        std::memcpy(&b, Row + (i - spp) * 2, 2);
        a = uint16_t(a + b);
        std::memcpy(Row + i * 2, &a, 2);
      }
    } else if (bps == 32) {
      for (int64_t i = spp; i < n; ++i) {
        uint32_t a, b;
        std::memcpy(&a, Row + i * 4, 4);
        std::memcpy(&b, Row + (i - spp) * 4, 4);
        a += b;
        std::memcpy(Row + i * 4, &a, 4);
      }
    }
  } else if (c.Predictor == 3 && c.SampleFormat == 3 && bps % 8 == 0 && bps >= 16) {
    const int64_t b = bps / 8;
    const int64_t m = int64_t(Width) * spp;  // samples
    const int64_t n = m * b;                  // bytes
    std::vector<uint8_t> tmp(Row, Row + n);
    // Byte-wise accumulation across the row, one stream per sample.
    for (int64_t i = spp; i < n; ++i) tmp[size_t(i)] = uint8_t(tmp[size_t(i)] + tmp[size_t(i - spp)]);
    // The bytes were stored most significant plane first.
    for (int64_t i = 0; i < m; ++i)
      for (int64_t j = 0; j < b; ++j) Row[i * b + j] = tmp[size_t(i + m * (b - 1 - j))];
    if (bps == 32) {
      for (int64_t i = 0; i + 4 <= n; i += 4) {
        float f;
        std::memcpy(&f, Row + i, 4);
        uint32_t u;
        std::memcpy(&u, Row + i, 4);
        if ((u & 0x7F800000u) == 0x7F800000u || f > 1.0f)
          f = 1.0f;
        else if (f < 0.0f)
          f = 0.0f;
        std::memcpy(Row + i, &f, 4);
      }
    }
  }
}

void DecodeTIFFBlock(TTIFFReaderContext& c, TIEBitmap* Bitmap, int32_t DstY, int32_t DstX, uint8_t* Data,
                     int64_t DataSize, int32_t BlockWidth, int32_t BlockRows, TProgressRec& Progress) {
  TBlockScratch mem;
  DecodeBlockWith(c, Bitmap, DstY, DstX, Data, DataSize, BlockWidth, BlockRows, Progress, mem);
}

namespace {

void DecodeBlockWith(TTIFFReaderContext& c, TIEBitmap* Bitmap, int32_t DstY, int32_t DstX, uint8_t* Data,
                     int64_t DataSize, int32_t BlockWidth, int32_t BlockRows, TProgressRec& Progress,
                     TBlockScratch& Mem) {
  const int32_t visW = std::min(BlockWidth, Bitmap->Width() - DstX);
  const int32_t visH = std::min(BlockRows, c.ImageHeight - DstY);
  if (visW <= 0 || visH <= 0 || BlockWidth <= 0 || BlockRows <= 0) return;
  if (c.Compression == 7) {
    DecodeJPEGBlock(c, Bitmap, DstY, DstX, Data, DataSize, BlockWidth, BlockRows, visW, visH, Progress);
    return;
  }
  const TTIFFChunkyLayout layout = SelectTIFFChunkyLayout(c, Bitmap->PixelFormat());
  if (layout == TTIFFChunkyLayout::None) return;
  const int64_t rowBytes = BlockRowBytes(c, layout, BlockWidth);
  if (rowBytes <= 0) return;
  TBlockState s;
  InitState(s, Mem, c, Data, DataSize, rowBytes, BlockWidth);
  DecodeChunkyRows(c, Bitmap, s, layout, DstY, DstX, BlockWidth, BlockRows, rowBytes, visW, visH, Progress);
}

void DecodeTIFFPlanarStrip(TTIFFReaderContext& c, TIEBitmap* Bitmap, int32_t DstY,
                           std::vector<std::vector<uint8_t>>& Blocks, const std::vector<int64_t>& Sizes,
                           int32_t Width, int32_t Rows, TProgressRec& Progress, TTIFFPlanarLayout Layout,
                           int32_t& Last) {
  const int32_t planes = c.SamplesPerPixel;
  const int64_t rowBytes = c.PlaneRowBytes(Width);
  if (rowBytes <= 0) return;
  std::vector<TBlockState> st(static_cast<size_t>(planes));
  std::vector<TBlockScratch> mem(static_cast<size_t>(planes));
  std::vector<uint8_t*> rows(static_cast<size_t>(planes), nullptr);
  for (int32_t k = 0; k < planes; ++k)
    InitState(st[size_t(k)], mem[size_t(k)], c, Blocks[size_t(k)].data(), Sizes[size_t(k)], rowBytes, Width);
  // A plane row is decoded as one sample per pixel.
  TTIFFReaderContext& pc = c;
  const int32_t sppSaved = pc.SamplesPerPixel;
  if (TIFFPlanarLayoutWritesAlpha(c, Layout) && c.AlphaChannel != nullptr && !c.IgnoreAlpha)
    c.AlphaChannel->SetFull(false);
  const int32_t visH = std::min(Rows, c.ImageHeight - DstY);
  for (TBlockState& plane : st) plane.RowsWanted = visH;
  for (int32_t r = 0; r < visH; ++r) {
    pc.SamplesPerPixel = 1;
    bool ok = true;
    for (int32_t k = 0; k < planes && ok; ++k) {
      uint8_t* row = DecodeTIFFRow(pc, st[size_t(k)], r, Width, rowBytes, Rows);
      ok = row != nullptr;
      if (ok) {
        UndoTIFFPredictor(pc, row, Width, true);
        rows[size_t(k)] = row;
      }
    }
    pc.SamplesPerPixel = sppSaved;
    if (!ok) {
      ProgressFail(Progress, kCorruptLZW);
      return;
    }
    ConvertTIFFPlanarRow(c, Layout, TTIFFRowTarget{Bitmap, 0, DstY + r, std::min(Width, Bitmap->Width())}, rows.data());
    ++Progress.val;
    ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), Last);
    if (ProgressAborted(Progress)) return;
  }
}

}  // namespace

void ReadTIFFStrips(TTIFFReaderContext& c, TIEBitmap* Bitmap, TProgressRec& Progress) {
  const int32_t strips = c.StripOffsets_Num;
  Progress.per1 = c.ImageHeight > 0 ? 100.0 / c.ImageHeight : 0;
  Progress.per2 = strips > 0 ? 100.0 / strips : 0;
  Progress.val = 0;
  const int32_t rps = std::max(c.RowsPerStrip, 1);
  // One plane is a chunky page.
  const bool chunky = c.PlanarConfiguration == 1 || (c.PlanarConfiguration == 2 && c.SamplesPerPixel == 1);
  if (chunky) {
    TBlockScratch mem;
    const int64_t expected = c.ChunkyRowBytes(c.ImageWidth) * rps;
    for (int32_t i = 0; i < strips && size_t(i) < c.StripOffsets.size(); ++i) {
      const int64_t y0 = int64_t(i) * rps;
      if (y0 >= c.ImageHeight) break;
      const uint64_t offset = c.StripOffsets[size_t(i)];
      int64_t size = BlockCount(c.StripByteCounts, c.StripByteCounts_Num, i);
      const int32_t rows = int32_t(std::min<int64_t>(rps, c.ImageHeight - y0));
      if (c.Compression == 1) {
        // The last strip may hold fewer rows than the others.
        NoteCutBlock(c, offset, std::max(size, c.ChunkyRowBytes(c.ImageWidth) * rows));
        if (size < expected) size = expected;
        DecodeUncompressedBlock(c, Bitmap, int32_t(y0), 0, offset, uint64_t(size), c.ImageWidth, rows, Progress,
                                mem);
      } else {
        if (size == 0) size = c.AvailableAt(offset, UINT64_MAX);
        size = std::min(size, CompressedLimit(c.ChunkyRowBytes(c.ImageWidth) * rows));
        NoteCutBlock(c, offset, size);
        if (size > 0) {
          const int64_t got = ReadCompressedBlock(c, offset, uint64_t(size), mem.Raw);
          if (got > 0)
            DecodeBlockWith(c, Bitmap, int32_t(y0), 0, mem.Raw.data(), got, c.ImageWidth, rows, Progress, mem);
        }
      }
      if (ProgressAborted(Progress)) break;
    }
    return;
  }
  if (c.PlanarConfiguration != 2) return;
  // Planar-separate strips: one decoding state per plane.
  const int32_t planes = c.SamplesPerPixel;
  if (planes > kTIFFMaxPlanes || planes < 1) {
    ProgressSetAbort(Progress);
    return;
  }
  const TTIFFPlanarLayout layout = SelectTIFFPlanarLayout(c);
  if (layout == TTIFFPlanarLayout::None) return;
  const int32_t s = strips / planes;
  const int64_t expected = c.PlaneRowBytes(c.ImageWidth) * rps;
  int32_t last = kProgressNoLast;
  std::vector<std::vector<uint8_t>> blocks(static_cast<size_t>(planes));
  std::vector<int64_t> sizes(static_cast<size_t>(planes));
  for (int32_t i = 0; i < s; ++i) {
    const int64_t y0 = int64_t(i) * rps;
    if (y0 >= c.ImageHeight) break;
    const int32_t rows = int32_t(std::min<int64_t>(rps, c.ImageHeight - y0));
    for (int32_t k = 0; k < planes; ++k) {
      const int32_t idx = k * s + i;
      const uint64_t offset = c.StripOffsets[size_t(idx)];
      int64_t size = BlockCount(c.StripByteCounts, c.StripByteCounts_Num, idx);
      // Uncompressed planes are read whole, their missing bytes as zero.
      const int64_t minSize = c.Compression == 1 ? expected : 0;
      size = std::min(size, CompressedLimit(expected));
      NoteCutBlock(c, offset, c.Compression == 1 ? std::max(size, c.PlaneRowBytes(c.ImageWidth) * rows) : size);
      int64_t got = 0;
      blocks[size_t(k)] = c.ReadBlock(offset, uint64_t(size), minSize, got);
      sizes[size_t(k)] = c.Compression == 1 ? std::max(got, expected) : got;
    }
    DecodeTIFFPlanarStrip(c, Bitmap, int32_t(y0), blocks, sizes, c.ImageWidth, rows, Progress, layout, last);
    if (ProgressAborted(Progress)) break;
  }
}

void ReadTIFFTiles(TTIFFReaderContext& c, TIEBitmap* Bitmap, TProgressRec& Progress) {
  Bitmap->SetAccess(iedRead | iedWrite);
  const int32_t tiles = c.TileOffsets_Num;
  Progress.per1 = c.ImageHeight > 0 ? 100.0 / c.ImageHeight : 0;
  Progress.per2 = tiles > 0 ? 100.0 / tiles : 0;
  Progress.val = 0;
  if (c.PlanarConfiguration == 2 && c.SamplesPerPixel > 1) {
    ProgressFail(Progress, "TIFF tiles of separate planes are not supported");
    return;
  }
  if (c.PlanarConfiguration != 1 && c.PlanarConfiguration != 2) return;
  const int32_t tw = c.TileWidth, tl = c.TileLength;
  if (tw <= 0 || tl <= 0) return;
  const int64_t expected = c.ChunkyRowBytes(tw) * tl;
  // Tiles far larger than the page would size every buffer by the tag alone.
  if (expected <= 0 || (expected > kTIFFAlwaysAllowedBytes &&
                        (int64_t(tw) > int64_t(c.ImageWidth) + 64 || int64_t(tl) > int64_t(c.ImageHeight) + 64))) {
    ProgressSetAbort(Progress);
    return;
  }
  // Tiles at the right and bottom edges are decoded whole and clipped to the
  // page as they are written.
  int32_t i = c.GetTile >= 0 ? c.GetTile : 0;
  int32_t x = 0, y = 0;
  TBlockScratch mem;
  while (i < tiles && size_t(i) < c.TileOffsets.size()) {
    const uint64_t offset = c.TileOffsets[size_t(i)];
    int64_t size = BlockCount(c.TileByteCounts, c.TileByteCounts_Num, i);
    if (c.Compression == 1) {
      if (size < expected) size = expected;
      NoteCutBlock(c, offset, size);
      DecodeUncompressedBlock(c, Bitmap, y, x, offset, uint64_t(size), tw, tl, Progress, mem);
    } else {
      if (size == 0) size = c.AvailableAt(offset, UINT64_MAX);
      size = std::min(size, CompressedLimit(expected));
      NoteCutBlock(c, offset, size);
      const int64_t got = ReadCompressedBlock(c, offset, uint64_t(size), mem.Raw);
      if (got > 0) DecodeBlockWith(c, Bitmap, y, x, mem.Raw.data(), got, tw, tl, Progress, mem);
    }
    if (ProgressAborted(Progress) || c.GetTile >= 0) break;
    ++i;
    x += tw;
    if (x >= c.ImageWidth) {
      x = 0;
      y += tl;
      if (y >= c.ImageHeight) break;
    }
  }
}
