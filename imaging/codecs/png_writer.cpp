// PNG writer over libpng. As in the reader, libpng's error jump lands in a
// function without objects that need destructing; everything it uses lives
// in the TPNGWriteContext, which the caller owns.
#include "imaging/codecs/png_writer.h"

#include "imaging/exif/exif_block.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class TRowKind { Grey1, Grey8, Grey16, GreyAlpha8, GreyAlpha16, Palette, PaletteTransparent, RGB24, RGBA32, RGB48,
                      RGBA64 };

struct TPNGWriteContext {
  TStream* Stream = nullptr;
  TProgressRec* Progress = nullptr;
  bool ShortWrite = false;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  // The image the rows come from: the bitmap itself or an owned copy.
  TIEBitmap* Source = nullptr;
  std::unique_ptr<TIEBitmap> Copy;
  TIEBitmap* Alpha = nullptr;  // borrowed; null when the image is opaque
  std::unique_ptr<TIEMedianCutQuantizer> Quantizer;
  TRowKind Kind = TRowKind::RGB24;
  int Depth = 8, ColorType = PNG_COLOR_TYPE_RGB;
  std::vector<TRGB> Palette = std::vector<TRGB>(256);
  std::vector<png_color> Plte;
  int PaletteCount = 0;
  int NearestToEntry0 = 0;  // ie8p transparent: where opaque pixels of index 0 go
  std::vector<uint8_t> Row;
  // Text kept alive until libpng has written it.
  std::vector<std::string> Keys, Texts;
  std::vector<png_text> TextChunks;
  std::vector<uint8_t> Exif;
  std::string Xmp;
  int AlphaThreshold = 0;
  ~TPNGWriteContext() { png_destroy_write_struct(&Png, Info ? &Info : nullptr); }
};

[[noreturn]] void OnError(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp Png, png_bytep Data, size_t Length) {
  auto* c = static_cast<TPNGWriteContext*>(png_get_io_ptr(Png));
  if (c->ShortWrite) return;
  bool failed = false;
  try {
    failed = c->Stream->Write(Data, int64_t(Length)) != int64_t(Length);
  } catch (...) {
    // A C callback of libpng, whose frames no exception may cross: any
    // failure of the stream becomes the short write reported below.
    failed = true;
  }
  if (failed) {
    c->ShortWrite = true;
    ProgressFail(*c->Progress, "Could not write the whole PNG file");
  }
}

void OnFlush(png_structp) {}

bool AnyTransparent(TIEBitmap* Alpha) {
  for (int32_t y = 0; y < Alpha->Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(Alpha->Scanline(y));
    for (int32_t x = 0; x < Alpha->Width(); ++x)
      if (a[x] != 255) return true;
  }
  return false;
}

uint8_t QIndex(const TIEMedianCutQuantizer& Q, const TRGB& C) {
  const int32_t i = Q.GetRGBIndex(C);
  return uint8_t(std::clamp(i, 0, 255));
}

// Settles colour type, depth, source image and palette.
void Plan(TPNGWriteContext& C, TIEBitmap* Bitmap, TIOParams* P) {
  if (P->BitsPerSample > 8) P->BitsPerSample = 16;
  if (P->SamplesPerPixel == 1 && P->BitsPerSample != 1 && P->BitsPerSample != 8 && P->BitsPerSample != 16)
    P->BitsPerSample = 8;
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  C.Alpha = alpha && alpha->Width() == Bitmap->Width() && alpha->Height() == Bitmap->Height() && AnyTransparent(alpha)
                ? alpha
                : nullptr;
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  auto own = [&](TIEPixelFormat To) {
    C.Copy = std::make_unique<TIEBitmap>(Bitmap);
    C.Copy->SetPixelFormat(To);
    C.Source = C.Copy.get();
  };
  C.Source = Bitmap;

  if (P->BitsPerSample == 1) {
    if (pf != ie1g) own(ie1g);
    C.Kind = TRowKind::Grey1;
    C.ColorType = PNG_COLOR_TYPE_GRAY;
    C.Depth = 1;
    C.Alpha = nullptr;
    return;
  }
  if (P->SamplesPerPixel == 1 && (pf == ie8g || pf == ie16g || pf == ie1g)) {
    // Grey stays grey, with its own alpha sample when transparent.
    const bool deep = pf == ie16g && P->BitsPerSample == 16;
    if (pf == ie1g) own(ie8g);
    if (pf == ie16g && !deep) own(ie8g);
    C.Depth = deep ? 16 : 8;
    C.ColorType = C.Alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    C.Kind = deep ? (C.Alpha ? TRowKind::GreyAlpha16 : TRowKind::Grey16) : (C.Alpha ? TRowKind::GreyAlpha8 : TRowKind::Grey8);
    P->BitsPerSample = C.Depth;
    return;
  }
  if (P->SamplesPerPixel == 1) {
    C.Depth = 8;
    if (pf != ie8p && pf != ie24RGB) own(ie24RGB);
    TIEBitmap* s = C.Source;
    if (s->PixelFormat() == ie24RGB && !C.Alpha && IEIsGrayScaleImage(s)) {
      // All grey: the red value is the grey level.
      C.ColorType = PNG_COLOR_TYPE_GRAY;
      C.Kind = TRowKind::Grey8;
      own(ie8g);
      return;
    }
    C.ColorType = PNG_COLOR_TYPE_PALETTE;
    if (s->PixelFormat() == ie8p) {
      C.PaletteCount = std::clamp(s->PaletteUsed(), 1, 256);
      for (int i = 0; i < 256; ++i) C.Palette[size_t(i)] = s->Palette(i);
    } else if (C.Alpha) {
      C.Quantizer = std::make_unique<TIEMedianCutQuantizer>(s, C.Palette.data() + 1, 255, false);
      C.PaletteCount = 256;
    } else {
      C.Quantizer = std::make_unique<TIEMedianCutQuantizer>(s, C.Palette.data(), 256, false);
      C.PaletteCount = 256;
    }
    if (C.Alpha) {
      C.Kind = TRowKind::PaletteTransparent;
      if (s->PixelFormat() == ie8p) {
        // Opaque pixels of index 0 move to the nearest other entry.
        int best = 100000;
        for (int i = 1; i < C.PaletteCount; ++i) {
          const TRGB a = C.Palette[0], b = C.Palette[size_t(i)];
          const int d = (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
          if (d < best) best = d, C.NearestToEntry0 = i;
        }
      } else {
        C.Palette[0] = P->PNG_Background;
      }
    } else {
      C.Kind = TRowKind::Palette;
    }
    P->BitsPerSample = 8;
    return;
  }
  if (pf == ie48RGB) {
    C.Depth = 16;
    C.ColorType = C.Alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    C.Kind = C.Alpha ? TRowKind::RGBA64 : TRowKind::RGB48;
    P->BitsPerSample = 16;
    return;
  }
  if (pf != ie24RGB) own(ie24RGB);
  C.Depth = 8;
  P->BitsPerSample = 8;
  C.ColorType = C.Alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  C.Kind = C.Alpha ? TRowKind::RGBA32 : TRowKind::RGB24;
}

bool SpecialTextKey(const std::string& Key) {
  return Key == "XML:com.adobe.xmp" || Key == "Raw profile type exif" || Key == "Raw profile type xmp";
}

// Text, EXIF, XMP: gathered before libpng sees them.
void GatherText(TPNGWriteContext& C, TIOParams* P) {
  const int n = std::min(P->PNG_TextKeys()->Count(), P->PNG_TextValues()->Count());
  for (int i = 0; i < n; ++i) {
    std::string key = StringToAnsi(P->PNG_TextKeys()->Strings(i));
    // A keyword has 1 to 79 Latin-1 characters.
    if (key.empty() || SpecialTextKey(key)) continue;
    if (key.size() > 79) key.resize(79);
    C.Keys.push_back(key);
    C.Texts.push_back(P->PNG_TextValues()->Strings(i).toUtf8().toStdString());
  }
  if (!P->XMP_Info().empty()) C.Xmp = P->XMP_Info();
  if (P->EXIF_HasEXIFData) {
    try {
      IEWriteExifBlock(P, C.Exif, false);
    } catch (const std::exception&) {
      C.Exif.clear();
    }
  }
  const size_t count = C.Keys.size() + (C.Xmp.empty() ? 0 : 1);
  C.TextChunks.assign(count, png_text{});
  for (size_t i = 0; i < C.Keys.size(); ++i) {
    png_text& t = C.TextChunks[i];
    const bool latin = std::all_of(C.Texts[i].begin(), C.Texts[i].end(), [](char ch) { return uint8_t(ch) < 0x80; });
    t.compression = latin ? (C.Texts[i].size() > 1024 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE)
                          : PNG_ITXT_COMPRESSION_NONE;
    t.key = C.Keys[i].data();
    t.text = C.Texts[i].data();
    t.text_length = C.Texts[i].size();
    t.itxt_length = latin ? 0 : C.Texts[i].size();
  }
  if (!C.Xmp.empty()) {
    png_text& t = C.TextChunks.back();
    static char kXmpKey[] = "XML:com.adobe.xmp";
    t.compression = PNG_ITXT_COMPRESSION_NONE;
    t.key = kXmpKey;
    t.text = C.Xmp.data();
    t.itxt_length = C.Xmp.size();
  }
}

void FillRow(TPNGWriteContext& C, int32_t Y, int32_t Width) {
  const auto* s = static_cast<const uint8_t*>(C.Source->Scanline(Y));
  const uint8_t* a = C.Alpha ? static_cast<const uint8_t*>(C.Alpha->Scanline(Y)) : nullptr;
  uint8_t* d = C.Row.data();
  switch (C.Kind) {
    case TRowKind::Grey1: std::memcpy(d, s, size_t((Width + 7) / 8)); break;
    case TRowKind::Grey8: std::memcpy(d, s, size_t(Width)); break;
    case TRowKind::Grey16:
      for (int32_t x = 0; x < Width; ++x) {
        uint16_t v;
        std::memcpy(&v, s + 2 * x, 2);
        d[2 * x] = uint8_t(v >> 8), d[2 * x + 1] = uint8_t(v);
      }
      break;
    case TRowKind::GreyAlpha8:
      for (int32_t x = 0; x < Width; ++x) d[2 * x] = s[x], d[2 * x + 1] = a[x];
      break;
    case TRowKind::GreyAlpha16:
      for (int32_t x = 0; x < Width; ++x) {
        uint16_t v;
        std::memcpy(&v, s + 2 * x, 2);
        d[4 * x] = uint8_t(v >> 8), d[4 * x + 1] = uint8_t(v), d[4 * x + 2] = a[x], d[4 * x + 3] = a[x];
      }
      break;
    case TRowKind::Palette:
      if (C.Source->PixelFormat() == ie8p) {
        std::memcpy(d, s, size_t(Width));
      } else {
        const auto* px = reinterpret_cast<const TRGB*>(s);
        for (int32_t x = 0; x < Width; ++x) d[x] = QIndex(*C.Quantizer, px[x]);
      }
      break;
    case TRowKind::PaletteTransparent:
      if (C.Source->PixelFormat() == ie8p) {
        for (int32_t x = 0; x < Width; ++x)
          d[x] = a[x] < C.AlphaThreshold ? 0 : (s[x] == 0 ? uint8_t(C.NearestToEntry0) : s[x]);
      } else {
        const auto* px = reinterpret_cast<const TRGB*>(s);
        for (int32_t x = 0; x < Width; ++x)
          d[x] = a[x] < C.AlphaThreshold ? 0 : uint8_t(std::min(255, QIndex(*C.Quantizer, px[x]) + 1));
      }
      break;
    case TRowKind::RGB24: break;  // written from the scanline itself
    case TRowKind::RGBA32: {
      // One pass joins B, G, R and the alpha row into R, G, B, A.
      const uint8_t* __restrict src = s;
      const uint8_t* __restrict al = a;
      uint8_t* __restrict out = d;
      for (int32_t x = 0; x < Width; ++x, src += 3, out += 4) out[0] = src[2], out[1] = src[1], out[2] = src[0], out[3] = al[x];
      break;
    }
    case TRowKind::RGB48:
      for (int32_t x = 0; x < 3 * Width; ++x) {
        uint16_t v;
        std::memcpy(&v, s + 2 * x, 2);
        d[2 * x] = uint8_t(v >> 8), d[2 * x + 1] = uint8_t(v);
      }
      break;
    case TRowKind::RGBA64:
      for (int32_t x = 0; x < Width; ++x) {
        for (int k = 0; k < 3; ++k) {
          uint16_t v;
          std::memcpy(&v, s + 6 * x + 2 * k, 2);
          d[8 * x + 2 * k] = uint8_t(v >> 8), d[8 * x + 2 * k + 1] = uint8_t(v);
        }
        d[8 * x + 6] = a[x], d[8 * x + 7] = a[x];
      }
      break;
  }
}

int FilterMask(TIOPNGFilter F) {
  switch (F) {
    case ioPNG_FILTER_NONE: return PNG_FILTER_NONE;
    case ioPNG_FILTER_SUB: return PNG_FILTER_SUB;
    case ioPNG_FILTER_PAETH: return PNG_FILTER_PAETH;
    case ioPNG_FILTER_UP: return PNG_FILTER_UP;
    case ioPNG_FILTER_AVG: return PNG_FILTER_AVG;
    case ioPNG_FILTER_ALL: return PNG_ALL_FILTERS;
    default: return -1;
  }
}

// Every libpng call that may jump; false after a libpng error.
bool Encode(TPNGWriteContext& C, TIOParams* P, TProgressRec& Progress) {
  if (setjmp(png_jmpbuf(C.Png))) return false;
  png_set_write_fn(C.Png, &C, &OnWrite, &OnFlush);
  const int32_t w = C.Source->Width(), h = C.Source->Height();
  const int interlace = P->PNG_Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  png_set_IHDR(C.Png, C.Info, png_uint_32(w), png_uint_32(h), C.Depth, C.ColorType, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (C.ColorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(C.Png, C.Info, C.Plte.data(), int(C.Plte.size()));
    if (C.Kind == TRowKind::PaletteTransparent) {
      png_byte zero = 0;
      png_set_tRNS(C.Png, C.Info, &zero, 1, nullptr);
    }
  }
  png_set_pHYs(C.Png, C.Info, png_uint_32(std::max(0L, std::lrint(P->DpiX() * 100 / 2.54))),
               png_uint_32(std::max(0L, std::lrint(P->DpiY() * 100 / 2.54))), PNG_RESOLUTION_METER);
  const int filters = FilterMask(P->PNG_Filter);
  if (filters >= 0) png_set_filter(C.Png, PNG_FILTER_TYPE_BASE, filters);
  png_color_16 bk{};
  const TRGB b = P->PNG_Background;
  if (C.ColorType == PNG_COLOR_TYPE_PALETTE) {
    bk.index = C.Quantizer ? QIndex(*C.Quantizer, b) : 0;
    if (C.Kind == TRowKind::PaletteTransparent && C.Quantizer) bk.index = uint8_t(std::min(255, bk.index + 1));
  } else if ((C.ColorType & PNG_COLOR_MASK_COLOR) == 0) {
    const int g = (b.r * 77 + b.g * 150 + b.b * 29) >> 8;
    bk.gray = C.Depth == 16 ? png_uint_16(g * 257) : (C.Depth == 1 ? png_uint_16(g >= 128) : png_uint_16(g));
  } else {
    const int m = C.Depth == 16 ? 257 : 1;
    bk.red = png_uint_16(b.r * m), bk.green = png_uint_16(b.g * m), bk.blue = png_uint_16(b.b * m);
  }
  png_set_bKGD(C.Png, C.Info, &bk);
  png_set_compression_level(C.Png, std::clamp(P->PNG_Compression, 0, 9));
  if (!C.TextChunks.empty()) png_set_text(C.Png, C.Info, C.TextChunks.data(), int(C.TextChunks.size()));
  if (!C.Exif.empty()) png_set_eXIf_1(C.Png, C.Info, png_uint_32(C.Exif.size()), C.Exif.data());
  TIEICC* icc = P->InputICCProfileOrNull();
  if (icc && icc->RawLength() > 132)
    png_set_iCCP(C.Png, C.Info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, icc->Raw(), png_uint_32(icc->RawLength()));
  if (C.Kind == TRowKind::RGB24) png_set_bgr(C.Png);
  png_write_info(C.Png, C.Info);
  // libpng writes an eXIf it still holds at the end again, after IDAT, and a
  // second eXIf makes the file invalid: the one before the image is enough.
  if (!C.Exif.empty()) png_set_invalid(C.Png, C.Info, PNG_INFO_eXIf);
  if (C.ShortWrite) return true;
  const int passes = png_set_interlace_handling(C.Png);
  Progress.per1 = 100.0 / (double(h) * passes);
  Progress.val = 0;
  int32_t last = kProgressNoLast;
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < h; ++y) {
      if (C.Kind == TRowKind::RGB24) {
        png_write_row(C.Png, static_cast<png_const_bytep>(C.Source->Scanline(y)));
      } else {
        FillRow(C, y, w);
        png_write_row(C.Png, C.Row.data());
      }
      ++Progress.val;
      if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last) || C.ShortWrite)
        return true;
    }
  }
  png_write_end(C.Png, C.Info);
  return true;
}

}  // namespace

void SavePNGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress) {
  if (!Bitmap || Bitmap->Width() < 1 || Bitmap->Height() < 1) throw EInvalidGraphic("Invalid bitmap");
  const TProgressLocalAbort localAbort(Progress);
  const TIEImagingEngine engine = IEGetGlobalSettings()->ActivePNGEngine(false);
  if (engine == ieenNone || engine == ieenWIC) return ProgressFail(Progress, "No PNG engine is available");

  TPNGWriteContext c;
  c.Stream = Stream;
  c.Progress = &Progress;
  c.AlphaThreshold = IEGetGlobalSettings()->DefaultAlphaThreshold();
  c.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c, &OnError, &OnWarning);
  if (c.Png) c.Info = png_create_info_struct(c.Png);
  if (!c.Info) throw EInvalidGraphic("Error on creating PNG");
  // libpng treats its doubts about an embedded profile (the widespread sRGB
  // profile with a known flaw, a PCS white point slightly off D50) as fatal
  // when writing, though it reads the same files without complaint: a
  // loaded photo could then never be saved again. Such doubts only warn.
  png_set_benign_errors(c.Png, 1);

  Plan(c, Bitmap, IOParams);
  IOParams->SamplesPerPixel = c.ColorType == PNG_COLOR_TYPE_RGB ? 3 : c.ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                              : c.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA                                  ? 2
                                                                                                          : 1;
  if (c.ColorType == PNG_COLOR_TYPE_PALETTE) {
    c.Plte.resize(size_t(c.PaletteCount));
    for (int i = 0; i < c.PaletteCount; ++i)
      c.Plte[size_t(i)] = png_color{c.Palette[size_t(i)].r, c.Palette[size_t(i)].g, c.Palette[size_t(i)].b};
    // Writers leave in ColorMap the palette they wrote.
    IOParams->InitColorMap(c.PaletteCount, c.Palette.data());
  }
  const int32_t w = c.Source->Width();
  size_t rowBytes = size_t(w) * 8;
  c.Row.assign(rowBytes, 0);
  GatherText(c, IOParams);
  if (!Encode(c, IOParams, Progress)) throw EInvalidGraphic("Error on creating PNG");
}
