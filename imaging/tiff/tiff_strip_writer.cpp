// The TIFF strip writer: strip planning, row layouts, the row compressors
// and the strip tags; the JPEG forms as one stream.
#include "imaging/tiff/tiff_strip_writer.h"

#include "imaging/container/color_rows.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/codecs/ccitt.h"
#include "imaging/metadata/tiff_ifd_writer.h"
#include "imaging/tiff/tiff_lzw.h"
#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/streams.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Bitmap rows per automatic strip.
constexpr int64_t kAutoStripBytes = 524288;
// Bytes gathered before they go to a stream that is not in memory.
constexpr size_t kSinkBufferSize = 262144;


// A write-only stream in front of the destination that gathers small writes
// and hands them on in large blocks through SafeStreamWrite, so a short write
// still sets the abort flag. Memory streams are written directly.
class TGuardedSink : public TStream {
 public:
  TGuardedSink(TStream* Dest, bool& Aborting)
      : fDest(Dest), fAborting(Aborting), fDirect(dynamic_cast<TMemoryStream*>(Dest) != nullptr) {
    if (!fDirect) fBuffer.reserve(kSinkBufferSize);
  }
  ~TGuardedSink() override { Flush(); }
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    if (fDirect) return SafeStreamWrite(fDest, fAborting, Buffer, Count);
    const uint8_t* p = static_cast<const uint8_t*>(Buffer);
    if (fBuffer.size() + size_t(Count) > kSinkBufferSize) Flush();
    if (size_t(Count) >= kSinkBufferSize) return SafeStreamWrite(fDest, fAborting, p, Count);
    fBuffer.insert(fBuffer.end(), p, p + Count);
    return Count;
  }
  // Only the position can be asked for.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Offset != 0 || Origin != soCurrent) {
      Flush();
      return fDest->Seek(Offset, Origin);
    }
    return fDest->Position() + int64_t(fBuffer.size());
  }
  void Flush() {
    if (!fBuffer.empty()) SafeStreamWrite(fDest, fAborting, fBuffer.data(), int64_t(fBuffer.size()));
    fBuffer.clear();
  }

 private:
  TStream* fDest;
  bool& fAborting;
  bool fDirect;
  std::vector<uint8_t> fBuffer;
};

// A zlib stream (with its header and Adler-32 trailer) onto a sink, one per
// strip. The rows of a strip are gathered and compressed whole by libdeflate,
// which needs the whole input at once and is several times faster than
// zlib's streaming deflater at the same ratio. A strip larger than
// kWholeStripBytes (or one whose buffers cannot be had) is streamed through
// zlib instead, so the extra memory stays bounded.
//
// The three TIFF_ZIPCompression settings map to libdeflate levels 1, 6 and
// 9: the levels zlib itself uses for fastest, default and best, and the
// mapping libtiff applies. libdeflate's levels 10 to 12 switch to
// near-optimal parsing, several times slower than zlib's level 9 for a
// percent or two of size, which "best" should not impose on every writer.
class TDeflateWriter {
 public:
  static constexpr size_t kWholeStripBytes = size_t(1) << 30;

  // StripBytes: the bytes the strip will receive.
  TDeflateWriter(TStream* Sink, bool& Aborting, int32_t Level, uint64_t StripBytes)
      : fSink(Sink), fAborting(Aborting), fLevel(Level) {
    if (StripBytes <= kWholeStripBytes) {
      try {
        fWhole.reserve(size_t(StripBytes));
        fBuffered = true;
      } catch (const std::bad_alloc&) {
        fWhole = std::vector<uint8_t>();
      }
    }
    if (!fBuffered) StartStream();
  }
  ~TDeflateWriter() {
    if (fStreaming) deflateEnd(&fZ);
  }
  TDeflateWriter(const TDeflateWriter&) = delete;
  TDeflateWriter& operator=(const TDeflateWriter&) = delete;
  void Write(const uint8_t* Data, size_t Count) {
    if (fBuffered) {
      if (fWhole.size() + Count <= fWhole.capacity()) {
        fWhole.insert(fWhole.end(), Data, Data + Count);
        return;
      }
      // More than announced: what was gathered goes to the stream first.
      SwitchToStream();
    }
    Run(Data, Count, Z_NO_FLUSH);
  }
  void Finish() {
    if (fBuffered && CompressWhole()) return;
    if (fBuffered) SwitchToStream();
    Run(nullptr, 0, Z_FINISH);
  }

 private:
  int ZlibLevel() const { return fLevel == 0 ? Z_BEST_SPEED : fLevel == 2 ? Z_BEST_COMPRESSION : Z_DEFAULT_COMPRESSION; }
  int LibdeflateLevel() const { return fLevel == 0 ? 1 : fLevel == 2 ? 9 : 6; }

  // The gathered strip in one call; false when libdeflate cannot be used
  // (no memory), which leaves the rows to the zlib stream.
  bool CompressWhole() {
    struct TFree {
      void operator()(libdeflate_compressor* p) const { libdeflate_free_compressor(p); }
    };
    const std::unique_ptr<libdeflate_compressor, TFree> z(libdeflate_alloc_compressor(LibdeflateLevel()));
    if (!z) return false;
    const size_t bound = libdeflate_zlib_compress_bound(z.get(), fWhole.size());
    if (bound < fWhole.size()) return false;  // the bound wrapped
    // Left uninitialised: only the bytes the compressor writes are used.
    const std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[bound]);
    if (!out) return false;
    const size_t n = libdeflate_zlib_compress(z.get(), fWhole.data(), fWhole.size(), out.get(), bound);
    if (n == 0) return false;
    SafeStreamWrite(fSink, fAborting, out.get(), int64_t(n));
    fWhole = std::vector<uint8_t>();
    fBuffered = false;
    return true;
  }
  void StartStream() {
    if (deflateInit(&fZ, ZlibLevel()) != Z_OK) throw EIEException("Deflate initialization failed");
    fStreaming = true;
    fOut.resize(65536);
  }
  void SwitchToStream() {
    fBuffered = false;
    StartStream();
    std::vector<uint8_t> gathered = std::move(fWhole);
    fWhole = std::vector<uint8_t>();
    Run(gathered.data(), gathered.size(), Z_NO_FLUSH);
  }
  void Run(const uint8_t* Data, size_t Count, int Flush) {
    // zlib counts input in 32-bit units.
    do {
      const size_t chunk = std::min<size_t>(Count, size_t(1) << 30);
      const int flush = chunk == Count ? Flush : Z_NO_FLUSH;
      fZ.next_in = const_cast<Bytef*>(Data);
      fZ.avail_in = uInt(chunk);
      int r;
      do {
        fZ.next_out = fOut.data();
        fZ.avail_out = uInt(fOut.size());
        r = deflate(&fZ, flush);
        const size_t have = fOut.size() - fZ.avail_out;
        if (have > 0) SafeStreamWrite(fSink, fAborting, fOut.data(), int64_t(have));
      } while (fZ.avail_out == 0 || (flush == Z_FINISH && r == Z_OK));
      Data += chunk;
      Count -= chunk;
    } while (Count > 0);
  }
  z_stream fZ{};
  TStream* fSink;
  bool& fAborting;
  int32_t fLevel;
  bool fBuffered = false;
  bool fStreaming = false;
  std::vector<uint8_t> fWhole;
  std::vector<uint8_t> fOut;
};

int32_t SamplesOf(TIOTIFFPhotometInterpret P) {
  switch (P) {
    case ioTIFF_WHITEISZERO:
    case ioTIFF_BLACKISZERO:
    case ioTIFF_RGBPALETTE:
    case ioTIFF_TRANSPMASK: return 1;
    case ioTIFF_CMYK: return 4;
    default: return 3;
  }
}


// Packs the low Bits bits of each value, most significant bit first.
void PackLowBits(const uint8_t* Values, int32_t Width, int32_t Bits, uint8_t* Out, size_t OutLen) {
  std::memset(Out, 0, OutLen);
  const uint32_t mask = (1u << Bits) - 1u;
  uint64_t bit = 0;
  for (int32_t x = 0; x < Width; ++x, bit += uint64_t(Bits)) {
    const uint32_t v = Values[x] & mask;
    for (int32_t b = Bits - 1; b >= 0; --b) {
      const uint64_t at = bit + uint64_t(Bits - 1 - b);
      if ((v >> b) & 1u) Out[at >> 3] |= uint8_t(0x80u >> (at & 7));
    }
  }
}

TIEConvertColorFunction ColorFunction() {
  const TIEConvertColorFunction f = IEGetGlobalSettings()->ConvertColorFunction();
  return f != nullptr ? f : &IEConvertColorRow;
}

// Builds the file's form of bitmap row y into Out (FileRowLen bytes).
class TRowBuilder {
 public:
  TRowBuilder(TIEBitmap* Bitmap, TTIFFWriterContext& C, size_t FileRowLen)
      : fBmp(Bitmap), fC(C), fRowLen(FileRowLen), fWidth(Bitmap->Width()),
        fAlpha(C.hasalpha ? Bitmap->AlphaChannelOpt() : nullptr), fConvert(ColorFunction()) {
    fTemp.resize(size_t(fWidth) * 4 + 4);
  }

  void Build(int32_t y, uint8_t* Out) {
    const uint8_t* src = static_cast<const uint8_t*>(fBmp->Scanline(y));
    const uint8_t* alpha = fAlpha != nullptr ? static_cast<const uint8_t*>(fAlpha->Scanline(y)) : nullptr;
    const int32_t w = fWidth;
    const int32_t bps = fC.BitsPerSample;
    switch (fBmp->PixelFormat()) {
      case ie1g: std::memcpy(Out, src, fRowLen); return;
      case ie8p:
      case ie8g:
      case ie16g: {
        const bool wide = fBmp->PixelFormat() == ie16g;
        const bool paletteGrey = fBmp->PixelFormat() == ie8p && fC.Photomet != ioTIFF_RGBPALETTE;
        uint8_t* v8 = fTemp.data();
        for (int32_t x = 0; x < w; ++x) {
          uint8_t v = wide ? uint8_t(reinterpret_cast<const uint16_t*>(src)[x] >> 8) : src[x];
          // An index shown as grey is written as the grey its entry holds.
          if (paletteGrey) v = fBmp->GetPalette(v).r;
          v8[x] = v;
        }
        if (bps == 16) {
          uint16_t* o = reinterpret_cast<uint16_t*>(Out);
          if (wide)
            std::memcpy(Out, src, size_t(w) * 2);
          else
            for (int32_t x = 0; x < w; ++x) o[x] = uint16_t(v8[x] * 257u);
        } else if (bps == 8) {
          std::memcpy(Out, v8, size_t(w));
        } else {
          // Grey levels keep their most significant bits; palette indexes
          // (which then fit the depth) are written as they are.
          if (fBmp->PixelFormat() != ie8p || paletteGrey)
            for (int32_t x = 0; x < w; ++x) v8[x] = uint8_t(v8[x] >> (8 - bps));
          PackLowBits(v8, w, bps, Out, fRowLen);
        }
        return;
      }
      case ie32f: std::memcpy(Out, src, size_t(w) * 4); return;
      case ieCMYK: {
        const int32_t step = 4 + (alpha != nullptr ? 1 : 0);
        for (int32_t x = 0; x < w; ++x) {
          uint8_t* o = Out + size_t(x) * step;
          for (int k = 0; k < 4; ++k) o[k] = uint8_t(255 - src[size_t(x) * 4 + k]);
          if (alpha != nullptr) o[4] = alpha[x];
        }
        return;
      }
      case ie48RGB: std::memcpy(Out, src, size_t(w) * 6); return;
      case ie24RGB: BuildRGB(src, alpha, Out); return;
      default: std::memset(Out, 0, fRowLen); return;
    }
  }

 private:
  void BuildRGB(const uint8_t* src, const uint8_t* alpha, uint8_t* Out) {
    const int32_t w = fWidth;
    switch (fC.Photomet) {
      case ioTIFF_CMYK: {
        fConvert(const_cast<uint8_t*>(src), iecmsBGR, fTemp.data(), iecmsCMYK, w, fC.RefParams);
        const int32_t step = 4 + (alpha != nullptr ? 1 : 0);
        for (int32_t x = 0; x < w; ++x) {
          uint8_t* o = Out + size_t(x) * step;
          for (int k = 0; k < 4; ++k) o[k] = uint8_t(255 - fTemp[size_t(x) * 4 + k]);
          if (alpha != nullptr) o[4] = alpha[x];
        }
        return;
      }
      case ioTIFF_CIELAB:
        fConvert(const_cast<uint8_t*>(src), iecmsBGR, Out, iecmsCIELab, w, fC.RefParams);
        return;
      case ioTIFF_RGBPALETTE:
      case ioTIFF_BLACKISZERO:
      case ioTIFF_WHITEISZERO: {
        const int32_t bps = fC.BitsPerSample;
        uint8_t* idx = fTemp.data();
        for (int32_t x = 0; x < w; ++x) {
          const TRGB c{src[size_t(x) * 3], src[size_t(x) * 3 + 1], src[size_t(x) * 3 + 2]};
          idx[x] = uint8_t(std::clamp(fC.qt != nullptr ? fC.qt->GetRGBIndex(c) : 0, 0, 255));
        }
        if (bps == 16) {
          uint16_t* o = reinterpret_cast<uint16_t*>(Out);
          for (int32_t x = 0; x < w; ++x) o[x] = uint16_t(idx[x] * 257u);
        } else if (bps == 8) {
          std::memcpy(Out, idx, size_t(w));
        } else {
          PackLowBits(idx, w, bps, Out, fRowLen);
        }
        return;
      }
      default: break;
    }
    if (alpha != nullptr) {
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* s = src + size_t(x) * 3;
        uint8_t* o = Out + size_t(x) * 4;
        o[0] = s[2], o[1] = s[1], o[2] = s[0], o[3] = alpha[x];
      }
      return;
    }
    if (fC.Predictor == 2) {
      // Each component minus the same component of the pixel before, mod 256.
      uint8_t pr = 0, pg = 0, pb = 0;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* s = src + size_t(x) * 3;
        uint8_t* o = Out + size_t(x) * 3;
        o[0] = uint8_t(s[2] - pr), o[1] = uint8_t(s[1] - pg), o[2] = uint8_t(s[0] - pb);
        pr = s[2], pg = s[1], pb = s[0];
      }
      return;
    }
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* s = src + size_t(x) * 3;
      uint8_t* o = Out + size_t(x) * 3;
      o[0] = s[2], o[1] = s[1], o[2] = s[0];
    }
  }

  TIEBitmap* fBmp;
  TTIFFWriterContext& fC;
  size_t fRowLen;
  int32_t fWidth;
  TIEBitmap* fAlpha;
  TIEConvertColorFunction fConvert;
  std::vector<uint8_t> fTemp;
};

bool& AbortFlag(TProgressRec& Progress, bool& Local) { return Progress.Aborting != nullptr ? *Progress.Aborting : Local; }

// One JPEG stream of the whole image with the context's quality and colour space.
void WriteJPEGImage(TStream* Stream, TIEBitmap* Bitmap, TTIFFWriterContext& C, TProgressRec& Progress) {
  TIOParams params;
  params.JPEG_Quality = C.jpegquality;
  params.JPEG_ColorSpace = C.jpegcolorspace;
  SaveJPEGStream(Stream, Bitmap, &params, Progress);
}

}  // namespace

// Whether the bitmap has an alpha channel that is not entirely opaque.
bool TIFFHasTransparency(TIEBitmap* Bitmap) {
  TIEBitmap* a = Bitmap->AlphaChannelOpt();
  if (a == nullptr) return false;
  const int32_t w = a->Width();
  for (int32_t y = 0; y < a->Height(); ++y) {
    const uint8_t* r = static_cast<const uint8_t*>(a->Scanline(y));
    for (int32_t x = 0; x < w; ++x)
      if (r[x] != 255) return true;
  }
  return false;
}

TTIFFWriterContext::TTIFFWriterContext() = default;
TTIFFWriterContext::~TTIFFWriterContext() = default;

int32_t TIFFPlanStrips(int64_t RowLen, int32_t Height, int32_t Compression, int32_t StripCount,
                       int32_t& RowsPerStrip) {
  if (Height <= 0) {
    RowsPerStrip = 0;
    return 0;
  }
  int64_t n;
  if (Compression == 32946)
    n = 1;
  else if (StripCount > 0)
    n = std::min<int64_t>(StripCount, Height);
  else
    n = std::max<int64_t>(1, RowLen * Height / kAutoStripBytes);
  n = std::clamp<int64_t>(n, 1, Height);
  RowsPerStrip = int32_t(Height / n);
  return int32_t((int64_t(Height) + RowsPerStrip - 1) / RowsPerStrip);
}

void TIFFPackBitsRow(const uint8_t* Row, int64_t Count, std::vector<uint8_t>& Out) {
  uint8_t literal[128];
  int32_t pending = 0;
  const auto flush = [&]() {
    if (pending == 0) return;
    Out.push_back(uint8_t(pending - 1));
    Out.insert(Out.end(), literal, literal + pending);
    pending = 0;
  };
  int64_t i = 0;
  while (i < Count) {
    int64_t run = 1;
    while (i + run < Count && run < 128 && Row[i + run] == Row[i]) ++run;
    if (run >= 4) {
      flush();
      Out.push_back(uint8_t(1 - int32_t(run)));
      Out.push_back(Row[i]);
    } else {
      for (int64_t k = 0; k < run; ++k) {
        if (pending == 128) flush();
        literal[pending++] = Row[i + k];
      }
    }
    i += run;
  }
  flush();
}

void WriteTIFFImageData(TStream* Stream, TIEBitmap* Bitmap, TIETIFFIFDWriter* Writer, TTIFFWriterContext& Context,
                        TProgressRec& Progress) {
  bool localAbort = false;
  bool& aborting = AbortFlag(Progress, localAbort);
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();

  if (Context.Compression == 7) {
    const uint32_t at = Int64ToDWordChecked(Stream->Position());
    WriteJPEGImage(Stream, Bitmap, Context, Progress);
    const uint32_t len = Int64ToDWordChecked(Stream->Position() - at);
    Writer->WriteSingleLong(kTagRowsPerStrip, uint32_t(height));
    Writer->WriteSingleLong(kTagStripOffsets, at);
    Writer->WriteSingleLong(kTagStripByteCounts, len);
    return;
  }

  int32_t rowsPerStrip = 0;
  TIFFPlanStrips(Bitmap->RowLen(), height, Context.Compression, Context.RefParams != nullptr ? Context.RefParams->TIFF_StripCount : 0,
                 rowsPerStrip);

  int32_t samples = Bitmap->PixelFormat() == ie1g ? 1 : SamplesOf(Context.Photomet);
  Context.hasalpha = false;
  if ((samples == 3 || samples == 4) &&
      (Context.Compression == 1 || Context.Compression == 5 || Context.Compression == 32773) &&
      TIFFHasTransparency(Bitmap)) {
    Context.hasalpha = true;
    ++samples;
  }
  const int32_t bps = Bitmap->PixelFormat() == ie1g ? 1 : Context.BitsPerSample;
  const uint64_t rowBits = uint64_t(uint32_t(samples)) * uint32_t(bps) * uint32_t(width);
  const size_t fileRowLen = size_t((rowBits + 7) / 8);
  const size_t rowBufLen = size_t(width) * size_t(samples) * size_t(std::max(1, bps / 8)) + 4;
  std::vector<uint8_t> row(std::max(rowBufLen, fileRowLen + 4), 0);

  if (Bitmap->PixelFormat() != ie1g)
    if (auto* mem = dynamic_cast<TMemoryStream*>(Stream)) {
      const uint64_t want = uint64_t(mem->Position()) + uint64_t(rowBufLen) * uint64_t(height);
      if (want < std::numeric_limits<size_t>::max() / 2) mem->Bytes().reserve(size_t(want));
    }

  TRowBuilder builder(Bitmap, Context, fileRowLen);
  std::vector<uint32_t> offsets, counts;
  {
    TGuardedSink sink(Stream, aborting);
    std::unique_ptr<TDeflateWriter> zip;
    TIELZWEncoderState lzw;
    uint8_t pendingByte = 0;
    int32_t pendingBits = 0;
    std::vector<uint8_t> refRow;
    std::vector<uint8_t> packed;
    const int32_t fill = Context.FillOrder;
    const auto startStrip = [&](int32_t y) {
      offsets.push_back(Int64ToDWordChecked(sink.Position()));
      if (Context.Compression == 32946)
        zip = std::make_unique<TDeflateWriter>(
            &sink, aborting, Context.RefParams != nullptr ? Context.RefParams->TIFF_ZIPCompression : 1,
            uint64_t(fileRowLen) * uint64_t(std::min(rowsPerStrip, height - y)));
    };
    const auto endStrip = [&]() {
      switch (Context.Compression) {
        case 3:
          if (Context.T4Options == 1)
            CCITTEncodeG3Line(nullptr, 0, &sink, pendingByte, pendingBits, refRow, aborting, fill);
          else
            CCITTEncode1DRow(nullptr, 0, &sink, pendingByte, pendingBits, aborting, fill, true);
          break;
        case 4: CCITTEncodeG4Line(nullptr, 0, &sink, pendingByte, pendingBits, refRow, aborting, fill); break;
        case 5: EncodeLZWData(nullptr, 0, &sink, lzw, &aborting); break;
        case 32946:
          if (zip) zip->Finish();
          zip.reset();
          break;
        default: break;
      }
      pendingByte = 0, pendingBits = 0;
      refRow.clear();
      counts.push_back(Int64ToDWordChecked(sink.Position() - offsets.back()));
    };

    Progress.per1 = height > 0 ? 100.0 / height : 0;
    int32_t last = kProgressNoLast;
    for (int32_t y = 0; y < height; ++y) {
      if (y % rowsPerStrip == 0) startStrip(y);
      ProgressReportChanged(Progress, int32_t(y * Progress.per1), last);
      builder.Build(y, row.data());
      switch (Context.Compression) {
        case 2: CCITTEncodeMHRow(row.data(), width, &sink, aborting, fill); break;
        case 3:
          if (Context.T4Options == 1)
            CCITTEncodeG3Line(row.data(), width, &sink, pendingByte, pendingBits, refRow, aborting, fill);
          else
            CCITTEncode1DRow(row.data(), width, &sink, pendingByte, pendingBits, aborting, fill, true);
          break;
        case 4: CCITTEncodeG4Line(row.data(), width, &sink, pendingByte, pendingBits, refRow, aborting, fill); break;
        case 5: EncodeLZWData(row.data(), int32_t(fileRowLen), &sink, lzw, &aborting); break;
        case 32773:
          packed.clear();
          TIFFPackBitsRow(row.data(), int64_t(fileRowLen), packed);
          sink.Write(packed.data(), int64_t(packed.size()));
          break;
        case 32946: zip->Write(row.data(), fileRowLen); break;
        default: sink.Write(row.data(), int64_t(fileRowLen)); break;
      }
      const bool stop = aborting;
      if ((y + 1) % rowsPerStrip == 0 || y + 1 == height || stop) endStrip();
      if (stop) break;
    }
    sink.Flush();
  }

  Writer->WriteSingleLong(kTagRowsPerStrip, uint32_t(rowsPerStrip));
  if (offsets.size() == 1) {
    Writer->WriteSingleLong(kTagStripOffsets, offsets[0]);
    Writer->WriteSingleLong(kTagStripByteCounts, counts[0]);
  } else if (!offsets.empty()) {
    Writer->WriteMultiLongEx(Stream, kTagStripOffsets, offsets.data(), int32_t(offsets.size()), aborting);
    Writer->WriteMultiLongEx(Stream, kTagStripByteCounts, counts.data(), int32_t(counts.size()), aborting);
  }
}

void WriteTIFFOldJPEG(TStream* Stream, TIEBitmap* Bitmap, TIETIFFIFDWriter* Writer, TTIFFWriterContext& Context,
                      TProgressRec& Progress) {
  bool localAbort = false;
  bool& aborting = AbortFlag(Progress, localAbort);
  TMemoryStream jpeg;
  WriteJPEGImage(&jpeg, Bitmap, Context, Progress);
  const int32_t j = Int64ToIntChecked(Stream->Position());
  const int64_t len = jpeg.Size();
  SafeStreamWrite(Stream, aborting, jpeg.Memory(), len);
  // The start of scan, searched inside the stream only; a stream without
  // one is described from its start.
  int64_t sos = 0;
  const uint8_t* d = jpeg.Memory();
  for (int64_t i = 0; i + 1 < len; ++i)
    if (d[i] == 0xFF && d[i + 1] == 0xDA) {
      sos = i;
      break;
    }
  Writer->WriteSingleLong(kTagJPEGInterchangeFormatLength, Int64ToDWordChecked(len));
  Writer->WriteSingleLong(kTagJPEGInterchangeFormat, uint32_t(j));
  Writer->WriteSingleLong(kTagRowsPerStrip, uint32_t(Bitmap->Height()));
  Writer->WriteSingleLong(kTagStripByteCounts, Int64ToDWordChecked(len - sos));
  Writer->WriteSingleLong(kTagStripOffsets, Int64ToDWordChecked(int64_t(j) + sos));
  Writer->WriteSingleShort(kTagJPEGProc, 1);
  Writer->WriteMultiShort(Stream, kTagYCbCrSubSampling, {2, 2}, aborting);
}
