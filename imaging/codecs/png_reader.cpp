// PNG reader over libpng. libpng reports errors by longjmp: everything that
// lives across a libpng call is held in the TPNGReadContext, created before
// the jump target and destroyed after it, so the jump skips no destructor.
// The callbacks into our code (stream reads) catch every C++ exception and
// turn it into a libpng error after their own objects are gone.
//
// libpng asks for its input a few bytes at a time (a chunk's length and
// type, then its CRC), so the stream is read in blocks under it, or in place
// when it lives in memory. That input layer also walks the chunk headers as
// they pass: a chunk that claims more bytes than the stream still holds is
// refused before libpng sees its length, because libpng allocates ancillary
// chunks whole, and its own size limit only warns.
#include "imaging/codecs/png_reader.h"

#include "imaging/codecs/png_reader_idat.h"
#include "imaging/codecs/stream_memory.h"

#include "imaging/exif/exif_block.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/image_memory.h"
#include "imaging/pixel/rgb_rows.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Sides libpng may accept; larger images are refused before any allocation.
constexpr png_uint_32 kMaxSide = 1u << 20;
// Deflate cannot compress better than about 1032 to 1: an image whose rows
// would need more than that of the bytes left is refused before allocation.
constexpr int64_t kMaxDeflateRatio = 1032;
// Ancillary chunks are held to this size (text, profiles, EXIF).
constexpr png_alloc_size_t kMaxChunk = 64u << 20;
// Bytes taken from a stream that does not live in memory at each read.
constexpr int64_t kInputBlock = 64 << 10;
constexpr char kChunkTooLong[] = "PNG chunk larger than the rest of the file";
// The image data of a file is decoded in one piece while it and its rows
// take no more than this each; larger images go row by row.
constexpr int64_t kWholeImageDataLimit = int64_t(128) << 20;

enum class TLayout { Grey1, Index8, IndexToBGR, Grey8, Grey16, RGB48, RGBA64, BGR24, RGBA32 };

// A palette as rows are mapped through it: B, G, R of every index (black
// past the file's entries) and its alpha (opaque past the tRNS entries), as
// libpng's expansion gives them.
struct TPaletteMap {
  uint8_t BGR[256 * 4] = {};  // four bytes an entry: stored a word at a time
  uint8_t Alpha[256];
};

// The stream as libpng reads it: in blocks (or in place), with the chunk
// headers checked on their way.
struct TPNGInput {
  TStream* Stream = nullptr;
  const uint8_t* Mem = nullptr;  // the stream's bytes when it lives in memory
  std::vector<uint8_t> Block;
  size_t BlockUsed = 0, BlockHave = 0;
  int64_t Pos = 0;        // stream offset of the next byte handed to libpng
  int64_t End = 0;        // the stream's size
  int64_t NextChunk = 0;  // stream offset of the next chunk header
  uint8_t Header[8] = {};
  const char* Refused = nullptr;  // why a chunk header was refused

  void Open(TStream* S) {
    Stream = S;
    int64_t memSize = 0;
    Mem = StreamMemory(S, memSize);
    End = Mem ? memSize : S->Size();
    Pos = S->Position();
    NextChunk = Pos;
  }
  // Copies up to Length bytes at Pos into Data; returns how many.
  size_t Fetch(uint8_t* Data, size_t Length) {
    if (Mem) {
      const size_t n = size_t(std::clamp<int64_t>(End - Pos, 0, int64_t(Length)));
      if (n > 0) std::memcpy(Data, Mem + Pos, n);
      return n;
    }
    size_t done = 0;
    while (done < Length) {
      if (BlockUsed == BlockHave) {
        // A large request skips the block: libpng's rows are read straight.
        if (Length - done >= size_t(kInputBlock)) {
          const int64_t n = Stream->Read(Data + done, int64_t(Length - done));
          if (n <= 0) break;
          done += size_t(n);
          continue;
        }
        if (Block.empty()) Block.resize(size_t(kInputBlock));
        const int64_t n = Stream->Read(Block.data(), kInputBlock);
        BlockUsed = 0;
        BlockHave = n > 0 ? size_t(n) : 0;
        if (BlockHave == 0) break;
      }
      const size_t n = std::min(Length - done, BlockHave - BlockUsed);
      std::memcpy(Data + done, Block.data() + BlockUsed, n);
      BlockUsed += n;
      done += n;
    }
    return done;
  }
  // Reads exactly Length bytes for libpng; false when the stream ends first
  // or a chunk header in them claims more than the stream still holds.
  bool Read(uint8_t* Data, size_t Length) {
    const size_t got = Fetch(Data, Length);
    const int64_t from = Pos;
    Pos += int64_t(got);
    // Each header that these bytes complete is checked before libpng sees it.
    while (NextChunk + 8 <= Pos) {
      for (int k = 0; k < 8; ++k)
        if (NextChunk + k >= from) Header[k] = Data[NextChunk + k - from];
      const uint32_t length = uint32_t(Header[0]) << 24 | uint32_t(Header[1]) << 16 | uint32_t(Header[2]) << 8 | Header[3];
      // Image data is inflated as it arrives, never held whole: a cut IDAT
      // still gives the rows it holds.
      const bool imageData = std::memcmp(Header + 4, "IDAT", 4) == 0;
      if (!imageData && int64_t(length) + 4 > End - (NextChunk + 8)) {
        Refused = kChunkTooLong;
        return false;
      }
      NextChunk += 12 + int64_t(length);
    }
    // Bytes of a header that the next read completes.
    for (int64_t k = std::max(NextChunk, from); k < Pos; ++k) Header[k - NextChunk] = Data[k - from];
    return got == Length;
  }
  // Where the input stands, to come back to.
  struct TMark {
    int64_t Pos, NextChunk;
    uint8_t Header[8];
  };
  TMark Mark() const {
    TMark m{Pos, NextChunk, {}};
    std::memcpy(m.Header, Header, sizeof Header);
    return m;
  }
  void Rewind(const TMark& M) {
    Pos = M.Pos;
    NextChunk = M.NextChunk;
    std::memcpy(Header, M.Header, sizeof Header);
    if (!Mem) {
      BlockUsed = BlockHave = 0;
      Stream->SetPosition(Pos);
    }
  }
  // Leaves the stream just after the last byte libpng took.
  void Close() {
    if (Mem || BlockHave > BlockUsed) Stream->SetPosition(Pos);
  }
};

struct TPNGReadContext {
  TStream* Stream = nullptr;
  TPNGInput Input;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  png_infop EndInfo = nullptr;
  char Error[200] = {};
  bool ReadFailed = false;  // the stream ended or raised
  std::vector<uint8_t> Rows;  // one row, or the whole image when interlaced
  TPaletteMap Palette;
  ~TPNGReadContext() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, EndInfo ? &EndInfo : nullptr); }
};

[[noreturn]] void OnError(png_structp Png, png_const_charp Message) {
  auto* c = static_cast<TPNGReadContext*>(png_get_error_ptr(Png));
  if (c->Error[0] == 0) std::snprintf(c->Error, sizeof c->Error, "%s", Message ? Message : "PNG error");
  png_longjmp(Png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp Png, png_bytep Data, size_t Length) {
  auto* c = static_cast<TPNGReadContext*>(png_get_io_ptr(Png));
  bool failed = false;
  try {
    failed = !c->Input.Read(Data, Length);
  } catch (...) {
    // A C callback of libpng, whose frames no exception may cross: any
    // failure of the stream becomes libpng's error, with its message.
    failed = true;
  }
  if (failed) {
    c->ReadFailed = true;
    png_error(Png, c->Input.Refused ? c->Input.Refused : "Truncated PNG file");
  }
}

String TextOf(const png_text& T) {
  if (T.compression >= PNG_ITXT_COMPRESSION_NONE)
    return String::fromUtf8(T.text ? T.text : "", int(T.itxt_length));
  return AnsiToString(T.text ? T.text : "", T.text_length);
}

bool HexValue(char c, int& v) {
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else return false;
  return true;
}

bool IsLineEnd(char c) { return c == 0 || c == '\n' || c == '\r'; }

// Collects text, EXIF and XMP from one set of text chunks.
void CollectText(png_structp Png, png_infop Info, TIOParams* P) {
  png_textp text = nullptr;
  int count = 0;
  png_get_text(Png, Info, &text, &count);
  for (int i = 0; i < count; ++i) {
    const png_text& t = text[i];
    const char* key = t.key ? t.key : "";
    const size_t len = t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length;
    const char* body = t.text ? t.text : "";
    P->PNG_TextKeys()->Add(AnsiToString(key, std::strlen(key)));
    P->PNG_TextValues()->Add(TextOf(t));
    std::vector<uint8_t> decoded;
    if (std::strcmp(key, "Raw profile type exif") == 0) {
      if (DecodePNGRawProfile(body, len, "exif", decoded) && !decoded.empty())
        IEReadExifBlock(decoded.data(), int64_t(decoded.size()), P, IEIsExifHeader(decoded.data(), int64_t(decoded.size())));
    } else if (std::strcmp(key, "Raw profile type xmp") == 0) {
      if (DecodePNGRawProfile(body, len, "xmp", decoded))
        P->SetXMP_Info(AnsiString(reinterpret_cast<const char*>(decoded.data()), strnlen(reinterpret_cast<const char*>(decoded.data()), decoded.size())));
    } else if (std::strcmp(key, "XML:com.adobe.xmp") == 0) {
      P->SetXMP_Info(AnsiString(body, strnlen(body, len)));
    } else if (key[0] != 0 && len > 0) {
      P->PNG_Chunks()->Add(AnsiToString(key, std::strlen(key)) + QLatin1Char('=') + TextOf(t));
    }
  }
}

void CollectMetadata(png_structp Png, png_infop Info, TIOParams* P) {
  CollectText(Png, Info, P);
  png_uint_32 exifLen = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(Png, Info, &exifLen, &exif) != 0 && exif && exifLen > 0) {
    try {
      IEReadExifBlock(exif, int64_t(exifLen), P, IEIsExifHeader(exif, int64_t(exifLen)));
    } catch (const std::exception&) {
      // An EXIF block that does not parse leaves the image readable.
    }
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLen = 0;
  if (png_get_iCCP(Png, Info, &name, &compression, &profile, &profileLen) != 0 && profile && profileLen > 0)
    P->InputICCProfile()->LoadFromBuffer(profile, int32_t(profileLen));
}

TRGB BackgroundOf(png_structp Png, png_infop Info, int ColorType, int Depth, TRGB Default) {
  png_color_16p bk = nullptr;
  if (png_get_bKGD(Png, Info, &bk) == 0 || bk == nullptr) return Default;
  auto to8 = [Depth](uint32_t v) -> uint8_t {
    if (Depth == 16) return uint8_t(v >> 8);
    if (Depth >= 8) return uint8_t(v);
    return uint8_t(std::min<uint32_t>(255, v * 255 / ((1u << Depth) - 1)));
  };
  if (ColorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp pal = nullptr;
    int n = 0;
    if (png_get_PLTE(Png, Info, &pal, &n) != 0 && bk->index < n) return TRGB{pal[bk->index].blue, pal[bk->index].green, pal[bk->index].red};
    return Default;
  }
  if ((ColorType & PNG_COLOR_MASK_COLOR) == 0) {
    const uint8_t g = to8(bk->gray);
    return TRGB{g, g, g};
  }
  return TRGB{to8(bk->blue), to8(bk->green), to8(bk->red)};
}

// Lays one decoded row into the bitmap (and its alpha channel).
void PlaceRow(const uint8_t* Src, TLayout Layout, TIEBitmap* Bitmap, TIEBitmap* Alpha, int32_t Width, int32_t Y,
              const TPaletteMap& Map) {
  auto* dst = static_cast<uint8_t*>(Bitmap->Scanline(Y));
  uint8_t* a = Alpha ? static_cast<uint8_t*>(Alpha->Scanline(Y)) : nullptr;
  switch (Layout) {
    case TLayout::Grey1: std::memcpy(dst, Src, size_t((Width + 7) / 8)); break;
    case TLayout::Index8:
      std::memcpy(dst, Src, size_t(Width));
      if (a)
        for (int32_t x = 0; x < Width; ++x) a[x] = Map.Alpha[Src[x]];
      break;
    case TLayout::IndexToBGR: {
      // Four bytes a pixel, the fourth overwritten by the next pixel; the
      // last pixel takes its three.
      uint8_t* __restrict d = dst;
      for (int32_t x = 0; x + 1 < Width; ++x, d += 3) std::memcpy(d, Map.BGR + 4 * Src[x], 4);
      if (Width > 0) std::memcpy(d, Map.BGR + 4 * Src[Width - 1], 3);
      if (a)
        for (int32_t x = 0; x < Width; ++x) a[x] = Map.Alpha[Src[x]];
      break;
    }
    case TLayout::Grey8: std::memcpy(dst, Src, size_t(Width)); break;
    case TLayout::Grey16: std::memcpy(dst, Src, size_t(Width) * 2); break;
    case TLayout::RGB48: std::memcpy(dst, Src, size_t(Width) * 6); break;
    case TLayout::RGBA64:
      for (int32_t x = 0; x < Width; ++x) {
        std::memcpy(dst + 6 * x, Src + 8 * x, 6);
        uint16_t v;
        std::memcpy(&v, Src + 8 * x + 6, 2);
        a[x] = uint8_t(v >> 8);
      }
      break;
    case TLayout::BGR24: IESwapRedBlueRow(Src, dst, Width); break;
    case TLayout::RGBA32: IESplitRGBARow(Src, dst, a, Width); break;
  }
}

struct TDecodePlan {
  png_uint_32 Width = 0, Height = 0;
  int Depth = 0, ColorType = 0, Interlace = 0;
  TLayout Layout = TLayout::BGR24;
  TIEPixelFormat Format = ie24RGB;
  bool WantAlpha = false;
};

// Chooses the pixel format and the libpng transforms for the header.
TDecodePlan PlanDecode(png_structp Png, png_infop Info, bool Native) {
  TDecodePlan p;
  png_get_IHDR(Png, Info, &p.Width, &p.Height, &p.Depth, &p.ColorType, &p.Interlace, nullptr, nullptr);
  const bool trns = png_get_valid(Png, Info, PNG_INFO_tRNS) != 0;
  const int ct = p.ColorType, d = p.Depth;
  // 1-bit grey keeps its bits; with a transparent grey value it takes the
  // RGB form with alpha below, since ie1g has no alpha and the transparency
  // is part of the picture.
  if (d == 1 && ct == PNG_COLOR_TYPE_GRAY && !trns) {
    p.Layout = TLayout::Grey1;
    p.Format = ie1g;
  } else if (Native && d == 8 && ct == PNG_COLOR_TYPE_PALETTE) {
    p.Layout = TLayout::Index8;
    p.Format = ie8p;
    p.WantAlpha = trns;
  } else if (d == 8 && ct == PNG_COLOR_TYPE_PALETTE) {
    // Indices are mapped to colours (and alpha) in one pass of ours, where
    // libpng's expansion, its colour reordering or our alpha split would
    // take two.
    p.Layout = TLayout::IndexToBGR;
    p.Format = ie24RGB;
    p.WantAlpha = trns;
  } else if (Native && (d == 8 || d == 16) && ct == PNG_COLOR_TYPE_GRAY) {
    // The grey samples as stored; a transparent grey value is not applied.
    p.Layout = d == 8 ? TLayout::Grey8 : TLayout::Grey16;
    p.Format = d == 8 ? ie8g : ie16g;
    if (d == 16) png_set_swap(Png);
  } else if (Native && d == 16 && (ct == PNG_COLOR_TYPE_RGB || ct == PNG_COLOR_TYPE_RGB_ALPHA) && !trns) {
    p.Layout = ct == PNG_COLOR_TYPE_RGB ? TLayout::RGB48 : TLayout::RGBA64;
    p.Format = ie48RGB;
    p.WantAlpha = ct == PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_swap(Png);
  } else {
    png_set_expand(Png);  // palette to RGB, low grey depths to 8, tRNS to alpha
    if (d == 16) png_set_scale_16(Png);
    if ((ct & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(Png);
    p.Format = ie24RGB;
    p.WantAlpha = (ct & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    // The colours are reordered by us (and rows with alpha split) in
    // vector steps, where libpng's reordering goes a byte at a time.
    p.Layout = p.WantAlpha ? TLayout::RGBA32 : TLayout::BGR24;
  }
  return p;
}

void FillParams(png_structp Png, png_infop Info, const TDecodePlan& Plan, TIOParams* P) {
  P->SetImageCount(1);
  P->SetWidth(int32_t(Plan.Width));
  P->SetHeight(int32_t(Plan.Height));
  P->OriginalWidth = int32_t(Plan.Width);
  P->OriginalHeight = int32_t(Plan.Height);
  P->BitsPerSample = Plan.Depth;
  switch (Plan.ColorType) {
    case PNG_COLOR_TYPE_GRAY: P->SamplesPerPixel = 1; break;
    case PNG_COLOR_TYPE_RGB: P->SamplesPerPixel = 3; break;
    case PNG_COLOR_TYPE_PALETTE: P->SamplesPerPixel = 1; P->BitsPerSample = 8; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: P->SamplesPerPixel = 2; break;
    default: P->SamplesPerPixel = 4; break;
  }
  P->UpdateDpi(png_get_x_pixels_per_meter(Png, Info) * 2.54 / 100, png_get_y_pixels_per_meter(Png, Info) * 2.54 / 100);
  P->FreeColorMap();
  png_colorp pal = nullptr;
  int n = 0;
  if (Plan.ColorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(Png, Info, &pal, &n) != 0 && n > 0) {
    std::vector<TRGB> map(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) map[size_t(i)] = TRGB{pal[i].blue, pal[i].green, pal[i].red};
    P->InitColorMap(n, map.data());
  }
  P->PNG_Interlaced = Plan.Interlace != PNG_INTERLACE_NONE;
}

// Allocates the bitmap (and alpha channel) for the plan; returns the reason
// of a failure, or null.
const char* PrepareBitmap(TIEBitmap* Bitmap, const TDecodePlan& Plan, TIOParams* P, TIEBitmap*& Alpha) {
  if (!Bitmap->Allocate(int32_t(Plan.Width), int32_t(Plan.Height), Plan.Format)) return "PNG image too large to load";
  if (Plan.Format == ie8p) {
    Bitmap->SetPaletteUsed(256);
    for (int i = 0; i < P->ColorMapCount() && i < 256; ++i) Bitmap->SetPalette(i, P->ColorMap()[i]);
  }
  Alpha = nullptr;
  if (Plan.WantAlpha) {
    if (Bitmap->IsAlpha()) return "Cannot load PNG into alpha channel";
    Alpha = Bitmap->AlphaChannel();
    if (!Alpha) return "Cannot load PNG into alpha channel";
    Alpha->SetFull(false);
  }
  return nullptr;
}

uint32_t BigEndian32(const uint8_t* P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

// Reads one chunk's payload of Length bytes to Out and its CRC; false when
// the stream ends first or the CRC is not the chunk's.
bool ReadCheckedChunk(TPNGInput& In, const uint8_t Type[4], uint32_t Length, uint8_t* Out) {
  uint8_t crc[4];
  if ((Length > 0 && !In.Read(Out, Length)) || !In.Read(crc, 4)) return false;
  // libdeflate takes a null buffer as the request for its start value.
  uint32_t sum = libdeflate_crc32(0, Type, 4);
  if (Length > 0) sum = libdeflate_crc32(sum, Out, Length);
  return sum == BigEndian32(crc);
}

// Every IDAT payload of the file, joined into Out (room for Capacity
// bytes), with each chunk's CRC checked, once libpng has read the header of
// the first IDAT: true when the image data run whole up to the next chunk
// that is not image data. Size is then their length. When that chunk is
// the IEND that ends the file's chunks, the input stands after it;
// otherwise (text, EXIF or a time stamp after the image data, as common
// writers put them) ChunksFollow is set and the input stands at that
// chunk's header, for libpng to read the rest of the file. Anything else (a
// damaged or cut chunk, more than Capacity bytes) gives false with the
// input where it was.
bool GatherImageData(TPNGInput& In, uint8_t* Out, int64_t Capacity, int64_t& Size, bool& ChunksFollow) {
  const TPNGInput::TMark mark = In.Mark();
  uint32_t length = BigEndian32(In.Header);
  ChunksFollow = false;
  if (std::memcmp(In.Header + 4, "IDAT", 4) != 0 || In.Pos != In.NextChunk - 4 - int64_t(length)) return false;
  uint8_t type[4] = {'I', 'D', 'A', 'T'};
  bool whole = false;
  Size = 0;
  for (;;) {
    const bool iend = std::memcmp(type, "IEND", 4) == 0;
    if (iend ? length != 0 : Size + int64_t(length) > Capacity) break;
    if (!ReadCheckedChunk(In, type, length, Out + Size)) break;
    if (iend) {
      whole = true;
      break;
    }
    Size += length;
    const TPNGInput::TMark next = In.Mark();
    uint8_t header[8];
    if (!In.Read(header, 8)) break;
    length = BigEndian32(header);
    std::memcpy(type, header + 4, 4);
    if (std::memcmp(type, "IDAT", 4) != 0 && std::memcmp(type, "IEND", 4) != 0) {
      // The chunk is libpng's to read, from its header on.
      In.Rewind(next);
      whole = ChunksFollow = true;
      break;
    }
  }
  if (!whole) {
    In.Refused = nullptr;
    In.Rewind(mark);
  }
  return whole;
}

// Done: every row, and the file read to its end. ChunksFollow: every row,
// with chunks after the image data still to be read.
enum class TWholeDecode { NotTaken, Done, ChunksFollow, Stopped };

// libpng's question about a chunk it does not handle itself, once the image
// data was decoded in one piece: a stray IDAT after other chunks is passed
// over (libpng warns of it, as when it reads the rows); every other chunk
// gets libpng's own handling.
int OnChunkAfterImageData(png_structp, png_unknown_chunkp Chunk) {
  return std::memcmp(Chunk->name, "IDAT", 4) == 0 ? 1 : 0;
}

// The rows of an 8-bit RGB, RGBA or palette image that is not interlaced,
// from its image data decoded in one piece. NotTaken, with nothing changed,
// when the file is not one this road vouches for whole: libpng then reads
// it row by row as ever. Stopped when the progress report aborted.
TWholeDecode DecodeWholeImageData(TPNGReadContext& C, const TDecodePlan& Plan, size_t RowBytes, TIEBitmap* Bitmap,
                                  TIEBitmap* Alpha, TProgressRec& Progress) {
  const bool rgb = Plan.Layout == TLayout::BGR24 && Plan.ColorType == PNG_COLOR_TYPE_RGB;
  const bool rgba = Plan.Layout == TLayout::RGBA32 && Plan.ColorType == PNG_COLOR_TYPE_RGB_ALPHA;
  const bool palette = Plan.Layout == TLayout::IndexToBGR || Plan.Layout == TLayout::Index8;
  if (Plan.Depth != 8 || Plan.Interlace != PNG_INTERLACE_NONE || !(rgb || rgba || palette)) return TWholeDecode::NotTaken;
  const int bpp = rgb ? 3 : rgba ? 4 : 1;
  if (RowBytes != size_t(Plan.Width) * size_t(bpp)) return TWholeDecode::NotTaken;
  const int64_t stride = int64_t(RowBytes) + 1;
  const int64_t rawBytes = stride * int64_t(Plan.Height);
  if (rawBytes > kWholeImageDataLimit) return TWholeDecode::NotTaken;
  // The joined payloads are fewer bytes than the rest of the stream, and
  // deflate stores rows that do not shrink with a few bytes in 65535 more.
  const int64_t capacity =
      std::min({C.Input.End - C.Input.Pos, rawBytes + rawBytes / 1024 + 1024, kWholeImageDataLimit});
  if (capacity <= 0) return TWholeDecode::NotTaken;
  const TPNGInput::TMark mark = C.Input.Mark();
  // Blocks whose pages the system may hand over in large pages: tens of
  // megabytes in pages of 4 KiB would cost a fault for each.
  TIEGlobalMemory raw;
  bool chunksFollow = false;
  {
    TIEGlobalMemory packed = TIEGlobalMemory::Allocate(size_t(capacity));
    int64_t packedSize = 0;
    if (!packed) return TWholeDecode::NotTaken;
    if (!GatherImageData(C.Input, packed.Lock(), capacity, packedSize, chunksFollow)) return TWholeDecode::NotTaken;
    raw = TIEGlobalMemory::Allocate(size_t(rawBytes));
    bool sound = raw && IEPNGInflateImageData(packed.Lock(), size_t(packedSize), raw.Lock(), size_t(rawBytes));
    for (int64_t y = 0; sound && y < int64_t(Plan.Height); ++y) sound = raw.Lock()[size_t(y * stride)] <= 4;
    if (!sound) {
      C.Input.Rewind(mark);
      return TWholeDecode::NotTaken;
    }
  }
  const std::vector<uint8_t> zeros(RowBytes, 0);
  const uint8_t* prior = zeros.data();
  Progress.per1 = 100.0 / double(Plan.Height);
  Progress.val = 0;
  int32_t last = kProgressNoLast;
  for (png_uint_32 y = 0; y < Plan.Height; ++y) {
    uint8_t* row = raw.Lock() + size_t(y) * size_t(stride);
    IEPNGUnfilterRow(row + 1, prior, RowBytes, bpp, row[0]);
    PlaceRow(row + 1, Plan.Layout, Bitmap, Alpha, int32_t(Plan.Width), int32_t(y), C.Palette);
    prior = row + 1;
    ++Progress.val;
    if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last))
      return TWholeDecode::Stopped;
  }
  return chunksFollow ? TWholeDecode::ChunksFollow : TWholeDecode::Done;
}

// The libpng part: every call that may jump runs here, with no local object
// that has a destructor. Returns true when every row was decoded.
bool Decode(TPNGReadContext& C, TIEBitmap* Bitmap, TIOParams* P, TProgressRec& Progress, bool ParamsOnly,
            const char*& Reason) {
  // Written after setjmp and read after a jump: kept in memory.
  volatile bool rowsDone = false;
  volatile bool inEnd = false;
  if (setjmp(png_jmpbuf(C.Png))) {
    if (inEnd && rowsDone) return true;  // damage after the pixels
    Reason = C.Error[0] ? C.Error : "Invalid PNG file";
    return false;
  }
  png_set_read_fn(C.Png, &C, &OnRead);
  png_set_user_limits(C.Png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(C.Png, kMaxChunk);
  png_read_info(C.Png, C.Info);

  const TDecodePlan plan = PlanDecode(C.Png, C.Info, P->NativePixelFormat);
  const int passes = png_set_interlace_handling(C.Png);
  png_read_update_info(C.Png, C.Info);

  P->PNG_TextKeys()->Clear();
  P->PNG_TextValues()->Clear();
  FillParams(C.Png, C.Info, plan, P);
  P->PNG_Background = BackgroundOf(C.Png, C.Info, plan.ColorType, plan.Depth, P->PNG_Background);
  if (P->GetMetaData) CollectMetadata(C.Png, C.Info, P);
  if (ParamsOnly) return true;

  const size_t rowBytes = png_get_rowbytes(C.Png, C.Info);
  // Sizes from the header are checked before anything is allocated.
  const int64_t remaining = C.Input.End - C.Input.Pos;
  // Deflate's limit applies to the rows as stored (a 4-bit palette row, say),
  // not to the rows the transforms widen them to.
  const int channels = plan.ColorType == PNG_COLOR_TYPE_RGB          ? 3
                       : plan.ColorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : plan.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
  const int64_t storedRowBytes = (int64_t(plan.Width) * channels * plan.Depth + 7) / 8;
  const int64_t raw = int64_t(plan.Height) * (storedRowBytes + 1);
  if (raw / kMaxDeflateRatio > remaining + 64) {
    Reason = "PNG image larger than its data could hold";
    return false;
  }
  const bool whole = plan.Interlace != PNG_INTERLACE_NONE;
  const int64_t bufBytes = int64_t(rowBytes) * (whole ? int64_t(plan.Height) : 1);
  if (bufBytes > IEImageBlockLimit()) {
    Reason = "PNG image too large to load";
    return false;
  }
  TIEBitmap* alpha = nullptr;
  if ((Reason = PrepareBitmap(Bitmap, plan, P, alpha)) != nullptr) return false;
  // Rows that need no splitting go straight into the scanlines.
  const bool direct = !whole && alpha == nullptr &&
                      (plan.Layout == TLayout::BGR24 || plan.Layout == TLayout::Grey8 || plan.Layout == TLayout::Index8 ||
                       plan.Layout == TLayout::Grey16 || plan.Layout == TLayout::RGB48) &&
                      int64_t(rowBytes) <= Bitmap->RowLen();
  if (!direct) C.Rows.assign(size_t(bufBytes), 0);

  if (plan.Layout == TLayout::Index8 || plan.Layout == TLayout::IndexToBGR) {
    png_colorp pal = nullptr;
    int n = 0;
    png_get_PLTE(C.Png, C.Info, &pal, &n);
    for (int i = 0; i < n && i < 256; ++i) {
      C.Palette.BGR[4 * i] = pal[i].blue;
      C.Palette.BGR[4 * i + 1] = pal[i].green;
      C.Palette.BGR[4 * i + 2] = pal[i].red;
    }
    png_bytep t = nullptr;
    int trnsCount = 0;
    png_get_tRNS(C.Png, C.Info, &t, &trnsCount, nullptr);
    std::memset(C.Palette.Alpha, 255, sizeof C.Palette.Alpha);
    for (int i = 0; t != nullptr && i < trnsCount && i < 256; ++i) C.Palette.Alpha[i] = t[i];
  }
  switch (DecodeWholeImageData(C, plan, rowBytes, Bitmap, alpha, Progress)) {
    case TWholeDecode::Done: return true;
    case TWholeDecode::Stopped: return false;
    case TWholeDecode::NotTaken: break;
    case TWholeDecode::ChunksFollow:
      // The image data is read: libpng, which stands at the first IDAT's
      // payload, is told to take image data as a chunk of ours instead of
      // inflating it again, and reads the chunks that follow from where the
      // input stands.
      png_set_read_user_chunk_fn(C.Png, nullptr, &OnChunkAfterImageData);
      png_set_keep_unknown_chunks(C.Png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>("IDAT"), 1);
      rowsDone = true;
      inEnd = true;
      png_read_end(C.Png, C.EndInfo);
      if (P->GetMetaData) CollectMetadata(C.Png, C.EndInfo, P);
      return true;
  }
  Progress.per1 = 100.0 / (double(plan.Height) * passes);
  Progress.val = 0;
  int32_t last = kProgressNoLast;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < plan.Height; ++y) {
      if (direct) {
        // The decoded row is the scanline itself.
        auto* line = static_cast<png_bytep>(Bitmap->Scanline(int32_t(y)));
        png_read_row(C.Png, line, nullptr);
        if (plan.Layout == TLayout::BGR24) IESwapRedBlueRow(line, line, int32_t(plan.Width));
      } else {
        uint8_t* row = C.Rows.data() + (whole ? size_t(y) * rowBytes : 0);
        png_read_row(C.Png, row, nullptr);
        if (!whole) PlaceRow(row, plan.Layout, Bitmap, alpha, int32_t(plan.Width), int32_t(y), C.Palette);
      }
      ++Progress.val;
      if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last)) return false;
    }
  }
  if (whole)
    for (png_uint_32 y = 0; y < plan.Height; ++y)
      PlaceRow(C.Rows.data() + size_t(y) * rowBytes, plan.Layout, Bitmap, alpha, int32_t(plan.Width), int32_t(y),
               C.Palette);
  rowsDone = true;
  inEnd = true;
  png_read_end(C.Png, C.EndInfo);
  if (P->GetMetaData) CollectMetadata(C.Png, C.EndInfo, P);
  return true;
}

}  // namespace

bool DecodePNGRawProfile(const char* Text, size_t Length, const char* Kind, std::vector<uint8_t>& Out) {
  Out.clear();
  size_t i = 0;
  auto nextLine = [&](size_t& Start, size_t& End) -> bool {
    if (i >= Length) return false;
    Start = i;
    while (i < Length && !IsLineEnd(Text[i])) ++i;
    End = i;
    if (i < Length) {
      const char c = Text[i++];
      // CR LF and LF CR count as one break.
      if (i < Length && ((c == '\r' && Text[i] == '\n') || (c == '\n' && Text[i] == '\r'))) ++i;
    }
    return true;
  };
  size_t s = 0, e = 0;
  if (!nextLine(s, e)) return false;  // line 1 is ignored
  if (!nextLine(s, e)) return false;
  while (s < e && uint8_t(Text[s]) <= ' ') ++s;
  while (e > s && uint8_t(Text[e - 1]) <= ' ') --e;
  if (std::string_view(Text + s, e - s) != Kind) return false;
  if (!nextLine(s, e)) return false;  // the byte count is ignored
  while (nextLine(s, e) && e > s) {
    for (size_t k = s; k + 1 < e; k += 2) {
      int hi = 0, lo = 0;
      if (!HexValue(Text[k], hi) || !HexValue(Text[k + 1], lo)) break;
      Out.push_back(uint8_t(hi * 16 + lo));
    }
  }
  return true;
}

void LoadPNGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, bool ParamsOnly) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !IOParams || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the PNG into");
  const TIEImagingEngine engine = IEGetGlobalSettings()->ActivePNGEngine(false);
  if (engine == ieenNone || engine == ieenWIC) return ProgressFail(Progress, "No PNG engine is available");

  TPNGReadContext c;
  c.Stream = Stream;
  c.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, &OnError, &OnWarning);
  if (c.Png) c.Info = png_create_info_struct(c.Png);
  if (c.Info) c.EndInfo = png_create_info_struct(c.Png);
  if (!c.EndInfo) return ProgressFail(Progress, "Error on creating PNG reader");

  uint8_t sig[8] = {};
  const int64_t start = Stream->Position();
  if (Stream->Read(sig, 8) != 8 || std::memcmp(sig, kSignature, 8) != 0) {
    Stream->SetPosition(start);
    return ProgressFail(Progress, "Not a PNG file");
  }
  png_set_sig_bytes(c.Png, 8);
  c.Input.Open(Stream);

  const char* reason = nullptr;
  bool ok = false;
  try {
    ok = Decode(c, Bitmap, IOParams, Progress, ParamsOnly, reason);
  } catch (const std::bad_alloc&) {
    reason = "Not enough memory to load the PNG image";
  } catch (const std::exception&) {
    reason = "Invalid PNG file";
  }
  try {
    c.Input.Close();
  } catch (const std::exception&) {
    // A stream that cannot seek back keeps its position; the image is read.
  }
  if (!ok) ProgressFail(Progress, reason ? reason : "PNG loading stopped");
}

bool ProbePNGStream(TStream* Stream) {
  if (!Stream) return false;
  const TIEImagingEngine engine = IEGetGlobalSettings()->ActivePNGEngine(false);
  if (engine == ieenNone || engine == ieenWIC) return false;
  const TStreamPositionGuard guard(Stream);
  uint8_t sig[4] = {};
  return Stream->Read(sig, 4) == 4 && std::memcmp(sig, kSignature, 4) == 0;
}

bool NativePNGAvailable() { return false; }
