// Pixel format conversion of the container: CopyAndConvertFormat fills an
// allocated destination from a source of any format, ConvertPixelFormat
// converts an image in place (moving its pixels to a temporary and
// converting them back), with its own route for images that live in a
// platform bitmap.
//
// Pairs without a rule of their own go through 24-bit RGB one buffered row
// at a time, so the source is only ever read and no image-sized copy is
// made, except for a palette destination: the quantiser needs the whole
// image in 24 bits.
#include "imaging/container/bitmap_geometry.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/read_access.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/pixel/progress.h"
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const kNoRoomMessage = "Not enough memory to convert the pixel format";

// All floating-point exceptions masked while pixels are converted; the
// caller's environment comes back on every way out.
class FloatExceptionsMasked {
 public:
  FloatExceptionsMasked() { feholdexcept(&fSaved); }
  ~FloatExceptionsMasked() { fesetenv(&fSaved); }
  FloatExceptionsMasked(const FloatExceptionsMasked&) = delete;
  FloatExceptionsMasked& operator=(const FloatExceptionsMasked&) = delete;

 private:
  fenv_t fSaved;
};
// Rows y of source and destination, one pair at a time; the source row is
// fetched first (a file image's GetScanline replaces its previous row). In
// the source's memory order unless the work needs its rows top down.
enum class RowOrder { Any, TopDown };

template <class F>
void ForEachRowPair(TIEBitmap* Source, TIEBitmap* Dest, F&& f, RowOrder Order = RowOrder::Any) {
  const int32_t height = Dest->Height();
  const bool descend = Order == RowOrder::Any && IERowsDescendInMemory(Source);
  for (int32_t i = 0; i < height; ++i) {
    const int32_t y = descend ? height - 1 - i : i;
    const auto* s = static_cast<const uint8_t*>(Source->GetScanline(y));
    auto* d = static_cast<uint8_t*>(Dest->GetScanline(y));
    if (s && d) f(y, s, d);
  }
  Dest->UnmapAllRows();
}

bool IsGrayWindowSource(TIEPixelFormat f) { return f == ie8g || f == ie16g; }

// The grey-to-RGB table of a grey source for a window, or null without one.
const uint8_t* WindowTable(TIEPixelFormat Source, double Black, double White, std::vector<uint8_t>& Table) {
  if (White - Black == 0) return nullptr;
  Table.resize(Source == ie8g ? 256 : 65536);
  IEBuildGrayWindowTable(Black, White, int32_t(Table.size()), Table.data());
  return Table.data();
}

// 1-bit destinations: grey rows of the source, then the dither method.
void ConvertTo1Bit(TIEBitmap* Source, TIEBitmap* Dest, const TIEConvertContext& Ctx) {
  const TIEPixelFormat sf = Source->PixelFormat();
  const TIEDitherMethod method = Dest->DefaultDitherMethod();
  if (method == ieThreshold) {
    TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
    IEBitmapGeometry().ThresholdTo1Bit(Source, Dest, -1, progress);
    return;
  }
  const int32_t width = Dest->Width();
  TIERowConversion toGray(sf, ie8g, Ctx);
  std::vector<uint8_t> gray(static_cast<size_t>(width));
  auto grayOf = [&](const uint8_t* s) -> const uint8_t* {
    if (sf == ie8g) return s;
    toGray.Convert(s, gray.data(), width);
    return gray.data();
  };
  if (method == ieOrdered) {
    ForEachRowPair(Source, Dest,
                   [&](int32_t y, const uint8_t* s, uint8_t* d) { IEGrayRowToBWOrdered(grayOf(s), d, width, y); });
  } else {
    TIEErrorDiffusion diffusion(width);
    ForEachRowPair(
        Source, Dest, [&](int32_t, const uint8_t* s, uint8_t* d) { diffusion.Row(grayOf(s), d); }, RowOrder::TopDown);
  }
}

// Palette indices of a 24-bit image through the quantiser; the palette
// takes all 256 places of its colour map (those it leaves are black).
void Quantize(TIEBitmap* Source24, TIEBitmap* Dest, TIEArrayOfTRGB& Palette) {
  std::vector<TRGB> map(256);
  TIEMedianCutQuantizer quantizer(Source24, map.data(), Dest->PaletteUsed(), false);
  Palette.assign(map.begin(), map.end());
  const int32_t width = Dest->Width();
  TIEReadAccess read(Source24);
  ForEachRowPair(Source24, Dest, [&](int32_t, const uint8_t* s, uint8_t* d) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t i = quantizer.GetRGBIndex(TRGB{s[3 * x], s[3 * x + 1], s[3 * x + 2]});
      d[x] = uint8_t(std::clamp(i, 0, 255));
    }
  });
}

// ie8p destinations. Palette is the destination's own.
void ConvertToPaletted(TIEBitmap* Source, TIEBitmap* Dest, const TIEConvertContext& Ctx, TIEArrayOfTRGB& Palette) {
  const TIEPixelFormat sf = Source->PixelFormat();
  const int32_t width = Dest->Width();
  if (Palette.size() < 256) Palette.resize(256);
  switch (sf) {
    case ie1g: {
      Palette[0] = TRGB{0, 0, 0};
      Palette[1] = TRGB{255, 255, 255};
      ForEachRowPair(Source, Dest, [&](int32_t, const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < width; ++x) d[x] = uint8_t((s[x >> 3] >> (7 - (x & 7))) & 1u);
      });
      return;
    }
    case ie8g:
    case ie16g:
    case ie32f: {
      for (int i = 0; i < 256; ++i) Palette[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
      if (sf == ie8g) {
        const size_t bytes = size_t(std::min(Source->RowLen(), Dest->RowLen()));
        ForEachRowPair(Source, Dest, [&](int32_t, const uint8_t* s, uint8_t* d) { std::memcpy(d, s, bytes); });
      } else {
        const TIERowConverter index = IEGetRowConverter(sf, ie8g);
        ForEachRowPair(Source, Dest, [&](int32_t, const uint8_t* s, uint8_t* d) { index(s, d, width, Ctx); });
      }
      return;
    }
    case ie24RGB: Quantize(Source, Dest, Palette); return;
    default: {
      // The quantiser reads the whole image: a 24-bit copy of it first.
      TIEBitmap rgb;
      if (!rgb.Allocate(width, Dest->Height(), ie24RGB, -1, 255)) throw EIEException(kNoRoomMessage);
      TIERowConversion toRGB(sf, ie24RGB, Ctx);
      if (!toRGB.IsValid()) return;
      ForEachRowPair(Source, &rgb, [&](int32_t, const uint8_t* s, uint8_t* d) { toRGB.Convert(s, d, width); });
      Quantize(&rgb, Dest, Palette);
      return;
    }
  }
}

// ConvertToBWOrdered's rule for a 24-bit platform bitmap: the ordered dither
// of the grey, except that a pixel whose three channels all exceed 250 is white.
void OrderedRowNearWhite(const uint8_t* s, uint8_t* d, int32_t width, int32_t y, const TIEConvertContext& Ctx,
                         std::vector<uint8_t>& gray) {
  IEGetRowConverter(ie24RGB, ie8g)(s, gray.data(), width, Ctx);
  IEGrayRowToBWOrdered(gray.data(), d, width, y);
  for (int32_t x = 0; x < width; ++x)
    if (s[3 * x] > 250 && s[3 * x + 1] > 250 && s[3 * x + 2] > 250) d[x >> 3] = uint8_t(d[x >> 3] | (0x80u >> (x & 7)));
}

const char* PlatformRefusal(TIEPixelFormat Target) {
  switch (Target) {
    case ie32f: return "ie32f pixel format not allowed when IEBitmap.Location=ieTBitmap";
    case ieCMYK: return "ieCMYK pixel format not allowed when IEBitmap.Location=ieTBitmap";
    case ie48RGB: return "ieRGB48 pixel format not allowed when IEBitmap.Location=ieTBitmap";
    case ieCIELab: return "ieCIELab pixel format not allowed when IEBitmap.Location=ieTBitmap";
    default: return "Invalid pixel format";
  }
}

// Formats a platform bitmap holds row for row. ie16g is kept there as
// ie8g, so an image asked to become ie16g leaves the platform bitmap.
bool PlatformHolds(TIEPixelFormat f) { return f == ie1g || f == ie8p || f == ie8g || f == ie24RGB || f == ie32RGB; }

TPixelFormat PlatformFormatOf(TIEPixelFormat f) {
  switch (f) {
    case ie1g: return pf1bit;
    case ie8p:
    case ie8g: return pf8bit;
    case ie32RGB: return pf32bit;
    default: return pf24bit;
  }
}

}  // namespace

// ---- CopyAndConvertFormat ------------------------------------------------------

void TIEBitmap::CopyAndConvertFormat(TIEBitmap* Source) {
  if (!Source || Source == this) return;
  if (Source->Width() != Width() || Source->Height() != Height()) return;
  FloatExceptionsMasked masked;
  TIEConvertContext ctx = IEConvertContextFromSettings();
  const TIEPixelFormat sf = Source->PixelFormat();
  const TIEPixelFormat df = PixelFormat();
  const int32_t width = Width();

  if (sf != ieNull && df != ieNull && width > 0 && Height() > 0) {
    TIEReadAccess read(Source);
    std::vector<TRGB> sourcePalette;
    if (sf == ie8p) {
      sourcePalette.assign(256, TRGB{});
      std::copy_n(Source->fRGBPalette.begin(), std::min<size_t>(Source->fRGBPalette.size(), 256),
                  sourcePalette.begin());
      ctx.Palette = sourcePalette.data();
    }
    if (sf == df) {
      // A fresh destination gets the source's rows as they are.
      const size_t bytes = size_t(std::min(Source->RowLen(), RowLen()));
      ForEachRowPair(Source, this, [&](int32_t, const uint8_t* s, uint8_t* d) { std::memcpy(d, s, bytes); });
      if (sf == ie8p) fRGBPalette = sourcePalette;
    } else if (df == ie1g) {
      ConvertTo1Bit(Source, this, ctx);
    } else if (df == ie8p) {
      ConvertToPaletted(Source, this, ctx, fRGBPalette);
    } else {
      std::vector<uint8_t> window;
      if (IsGrayWindowSource(sf) && df == ie24RGB) {
        // The destination's window; without one, the source's own in whole levels.
        ctx.GrayToRGB = WindowTable(sf, fBlackValue, fWhiteValue, window);
        if (ctx.GrayToRGB) {
          fBlackValue = 0;
          fWhiteValue = 0;
        } else {
          ctx.GrayToRGB = WindowTable(sf, std::trunc(Source->fBlackValue), std::trunc(Source->fWhiteValue), window);
        }
      } else if (IsGrayWindowSource(sf)) {
        // Through RGB as the in-place conversion to ie24RGB would make it:
        // the source's window applies.
        ctx.GrayToRGB = WindowTable(sf, Source->fBlackValue, Source->fWhiteValue, window);
      }
      TIERowConversion conversion(sf, df, ctx);
      if (conversion.IsValid())
        ForEachRowPair(Source, this, [&](int32_t, const uint8_t* s, uint8_t* d) { conversion.Convert(s, d, width); });
    }
  }

  if (Source->HasAlphaChannel(false)) {
    TIEBitmap* sourceAlpha = Source->AlphaChannelOpt();
    TIEBitmap* alpha = AlphaChannel();
    if (sourceAlpha && alpha && alpha != sourceAlpha &&
        alpha->Allocate(sourceAlpha->Width(), sourceAlpha->Height(), ie8g, -1, 255)) {
      TIEReadAccess read(sourceAlpha);
      const size_t bytes = size_t(std::min(sourceAlpha->RowLen(), alpha->RowLen()));
      ForEachRowPair(sourceAlpha, alpha, [&](int32_t, const uint8_t* s, uint8_t* d) { std::memcpy(d, s, bytes); });
      alpha->SetFull(sourceAlpha->Full());
    }
  }
  if (df == ie8p) SyncPaletteToTBitmap();
  Changed();
}

// ---- ConvertPixelFormat ----------------------------------------------------------

void TIEBitmap::ConvertPixelFormat(TIEPixelFormat Target) {
  FloatExceptionsMasked masked;
  // Alpha held in the fourth bytes of ie32RGB pixels moves to the channel first.
  if (Target != ie32RGB) SetAlphaLocation(iaAlphaChannel);

  if (fLocation == ieTBitmap && fBitmap) {
    TBitmap* bmp = fBitmap;
    const bool empty = bmp->Width() == 0 || bmp->Height() == 0;
    TPixelFormat pf = bmp->PixelFormat();
    if (pf == pfDevice) pf = pf24bit;
    TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
    // The container follows the platform bitmap's new layout.
    auto record = [&] {
      fWidth = bmp->Width();
      fHeight = bmp->Height();
      fPixelFormat = Target;
      fBitCount = PixelFormatBitsPerPixel(Target);
      fChannelCount = PixelFormatChannelCount(Target);
      fRowLen = std::min<int64_t>(ScanlineByteLength(fWidth, fBitCount, fBitAlignment), bmp->BytesPerScanline());
      BuildTBitmapScanlines();
    };
    bool done = true;
    if (empty) {
      if (Target == ie1g)
        bmp->SetPixelFormat(pf1bit);
      else if (Target == ie24RGB)
        bmp->SetPixelFormat(pf24bit);
      else
        done = false;
    } else if (pf == pf1bit && Target == ie24RGB) {
      std::unique_ptr<TBitmap> copy = IEDuplicateTBitmap(bmp);
      IECopyTBitmapTo24Bit(copy.get(), bmp, progress);
    } else if (pf == pf8bit && Target == ie24RGB) {
      bmp->SetPixelFormat(pf24bit);
    } else if (pf == pf24bit && Target == ie1g) {
      // Black and white into a temporary first: until then the platform
      // bitmap's rows are the source.
      const int32_t width = Width();
      TIEBitmap bw;
      if (!bw.Allocate(width, Height(), ie1g, -1, 255)) throw EIEException(kNoRoomMessage);
      const TIEConvertContext ctx = IEConvertContextFromSettings();
      {
        TIEReadAccess read(this);
        if (fDefaultDitherMethod == ieOrdered) {
          std::vector<uint8_t> gray(static_cast<size_t>(width));
          ForEachRowPair(this, &bw, [&](int32_t y, const uint8_t* s, uint8_t* d) {
            OrderedRowNearWhite(s, d, width, y, ctx, gray);
          });
        } else if (fDefaultDitherMethod == ieThreshold) {
          IEBitmapGeometry().ThresholdTo1Bit(this, &bw, -1, progress);
        } else {
          bw.SetDefaultDitherMethod(ieDithering);
          ConvertTo1Bit(this, &bw, ctx);
        }
      }
      bmp->SetPixelFormat(pf1bit);
      const TRGBQuad blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
      bmp->SetDIBColorTable(0, 2, blackWhite);
      record();
      const size_t bytes = size_t(std::min(bw.RowLen(), fRowLen));
      ForEachRowPair(&bw, this, [&](int32_t, const uint8_t* s, uint8_t* d) { std::memcpy(d, s, bytes); });
      Changed();
      return;
    } else if (pf == pf24bit && Target == ie8g) {
      std::unique_ptr<TBitmap> copy = IEDuplicateTBitmap(bmp);
      IECopyTBitmapTo8BitGray(copy.get(), bmp);
    } else if (pf == pf24bit && Target == ie32RGB) {
      bmp->SetPixelFormat(pf32bit);
    } else if (pf == pf32bit && Target == ie24RGB) {
      bmp->SetPixelFormat(pf24bit);
    } else {
      done = false;
    }
    if (done) {
      record();
      Changed();
      return;
    }
    if (PlatformHolds(Target) && !empty) {
      // Any other pair the platform bitmap can hold: the pixels go to a
      // temporary and come back converted into the same platform bitmap, so
      // its rows always match the recorded format. ie1g to ie8g is one of
      // them: relabelling the platform format would keep the indices 0 and
      // 1, two shades of black under a grey colour table.
      TIEBitmap old;
      if (!old.Allocate(Width(), Height(), PixelFormat(), -1, 255)) throw EIEException(kNoRoomMessage);
      {
        TIEReadAccess read(this);
        const size_t bytes = size_t(std::min(old.RowLen(), fRowLen));
        ForEachRowPair(this, &old, [&](int32_t, const uint8_t* s, uint8_t* d) { std::memcpy(d, s, bytes); });
      }
      old.fRGBPalette = fRGBPalette;
      bmp->SetPixelFormat(PlatformFormatOf(Target));
      if (Target == ie8g) IESetGrayColorTable(bmp);
      record();
      CopyAndConvertFormat(&old);
      return;
    }
    // A format the platform bitmap cannot hold: the image moves to memory
    // (or a file, by its size) and converts there.
    SetLocation(ieMemory);
    if (fLocation == ieTBitmap) throw EIEException(PlatformRefusal(Target));
  } else if (fLocation == ieTBitmap && !PlatformHolds(Target)) {
    // No platform bitmap yet: what the image becomes cannot live in one.
    SetLocation(ieMemory);
    if (fLocation == ieTBitmap) throw EIEException(PlatformRefusal(Target));
  }

  // Memory and file: the pixels move to a temporary and come back converted.
  auto old = std::make_unique<TIEBitmap>();
  SwitchTo(old.get());
  fWidth = old->fWidth;
  fHeight = old->fHeight;
  fPixelFormat = Target;
  if (Target == ieNull || old->fPixelFormat == ieNull || fWidth <= 0 || fHeight <= 0) {
    // Nothing to convert: only the format is recorded.
    fWidth = fHeight = 0;
    Changed();
    return;
  }
  try {
    if (!AllocateStorage()) throw EIEException(kNoRoomMessage);
    fFullReallocate = false;
    CopyAndConvertFormat(old.get());
  } catch (...) {
    // The image stays as it was rather than losing its pixels.
    FreeImage(true);
    old->SwitchTo(this);
    throw;
  }
}
