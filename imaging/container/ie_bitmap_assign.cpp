// How a container takes an image from another object (another container,
// a platform bitmap, a picture or any graphic) and gives its image to one,
// optionally scaled down; the stack of saved states; regions of interest,
// copies of a rectangle written back into their image when they are
// destroyed; and a cached platform-bitmap copy of the image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_file_buffer.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/rect_helpers.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/ie_canvas.h"

namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// The size of an inclusive span, 0 when it is empty or does not fit in 32 bits.
int32_t InclusiveSize(int32_t From, int32_t To) {
  const int64_t n = int64_t(To) - From + 1;
  return n > 0 && n <= kInt32Max ? int32_t(n) : 0;
}

// Round half to even, held within 32 bits (NaN gives 0).
int32_t RoundToInt32(double V) {
  if (std::isnan(V)) return 0;
  const double r = std::nearbyint(V);
  return int32_t(std::clamp(r, -double(kInt32Max), double(kInt32Max)));
}

// The formats whose rows a platform bitmap holds as they are.
bool PlatformHolds(TIEPixelFormat Format) {
  return Format == ie1g || Format == ie8p || Format == ie8g || Format == ie24RGB || Format == ie32RGB;
}

// Copies Source's rows into Dest, which has Source's size and format: the
// temporary file in one go when both live in files laid out alike, else
// row by row, the shorter row length each. The source is only read and
// the destination rows are overwritten.
void CopyPixelRows(TIEBitmap* Source, TIEBitmap* Dest) {
  const TIEDataAccess sourceAccess = Source->Access();
  const TIEDataAccess destAccess = Dest->Access();
  Source->SetAccess(iedRead);
  Dest->SetAccess(iedWrite);
  bool copied = false;
  if (Source->Location() == ieFile && Dest->Location() == ieFile && !Source->IsVirtual() &&
      Source->RowLen() == Dest->RowLen() && Source->Height() == Dest->Height() && Source->Origin() == Dest->Origin()) {
    Source->UnmapAllRows();
    Dest->UnmapAllRows();
    copied = Source->FileBuffer()->CopyTo(Dest->FileBuffer(), 0, int64_t(Dest->Height()) * Dest->RowLen());
  }
  if (!copied) {
    const int32_t rows = std::min(Source->Height(), Dest->Height());
    const int64_t bytes = std::min(Source->RowLen(), Dest->RowLen());
    for (int32_t y = 0; y < rows && bytes > 0; ++y) {
      // The source row first: for file images each GetScanline replaces the previous one.
      const void* src = Source->GetScanline(y);
      void* dst = Dest->GetScanline(y);
      if (src && dst) std::memcpy(dst, src, size_t(bytes));
    }
  }
  Source->UnmapAllRows();
  Dest->UnmapAllRows();
  Source->SetAccess(sourceAccess);
  Dest->SetAccess(destAccess);
}

// The index of the palette entry nearest to Colour (squared distance).
uint8_t NearestEntry(const TIEArrayOfTRGB& Palette, size_t Used, const TRGB& Colour) {
  size_t best = 0;
  int32_t bestDistance = std::numeric_limits<int32_t>::max();
  for (size_t i = 0; i < Used; ++i) {
    const int32_t dr = int32_t(Palette[i].r) - Colour.r;
    const int32_t dg = int32_t(Palette[i].g) - Colour.g;
    const int32_t db = int32_t(Palette[i].b) - Colour.b;
    const int32_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return uint8_t(best);
}

}  // namespace

// ---- Taking an image ---------------------------------------------------------

bool TIEBitmap::TakeRowsOf(TIEBitmap* Source, bool KeepOwnLayout) {
  const int32_t width = Source->Width();
  const int32_t height = Source->Height();
  const TIEPixelFormat format = Source->PixelFormat();
  // A platform bitmap cannot hold every format: such pixels go to memory
  // (or a file, by their size) as a conversion to that format would take them.
  if (fLocation == ieTBitmap && !PlatformHolds(format)) fLocation = ieMemory;
  if (fLocation != ieTBitmap) {
    // A platform bitmap is kept and re-shaped in place; other storage goes.
    FreeImage(!KeepOwnLayout);
  }
  fWidth = width;
  fHeight = height;
  fPixelFormat = format;
  if (!KeepOwnLayout) {
    fBitAlignment = Source->fBitAlignment;
    fOrigin = Source->fOrigin;
    fAlphaLocation = Source->fAlphaLocation;
  }
  if (!AllocateStorage()) {
    FreeImage(true);
    fPixelFormat = format;
    return false;
  }
  CopyPixelRows(Source, this);
  return true;
}

void TIEBitmap::Assign(TObject* Source) { AssignEx(Source, true); }

void TIEBitmap::AssignEx(TObject* Source, bool AssignParams) {
  if (!Source || Source == this) return;
  fFullReallocate = true;
  const bool nativePixelFormat = fIOParams && fIOParams->NativePixelFormat;

  if (auto* source = dynamic_cast<TIEBitmap*>(Source)) {
    if (source == fAlphaChannel.get()) {
      // Our own alpha channel would be freed before it is read.
      TIEBitmap copy(source);
      AssignEx(&copy, AssignParams);
      return;
    }
    if (fLocation == ieTBitmap && source->IsEmpty()) return;
    if (!TakeRowsOf(source, false)) return;
    fFull = source->fFull;
    if (!fIsAlpha) {
      if (TIEBitmap* sourceAlpha = source->AlphaChannelOpt()) {
        if (!fAlphaChannel) {
          fAlphaChannel = std::make_unique<TIEBitmap>();
          fAlphaChannel->fIsAlpha = true;
          fAlphaChannel->fLocation = fLocation == ieTBitmap ? ieMemory : fLocation;
        }
        fAlphaChannel->AssignEx(sourceAlpha, false);
        if (fAlphaChannel->IsEmpty() && !sourceAlpha->IsEmpty()) {
          fAlphaChannel.reset();
          throw EIEException("Not enough memory for the alpha channel");
        }
      } else {
        RemoveAlphaChannel(false, clWhite);
      }
    }
    CopyImageAttributes(source, AssignParams);
    Changed();
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    CopyFromTBitmap(bitmap, !nativePixelFormat);
    return;
  }
  // Only a native-format request keeps the drawing's 32-bit form with its
  // alpha; otherwise an opaque drawing becomes plain 24-bit.
  if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    if (picture->Graphic()) IEDrawGraphicToBitmap(picture->Graphic(), this, -1, -1, nativePixelFormat);
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    IEDrawGraphicToBitmap(graphic, this, -1, -1, nativePixelFormat);
    return;
  }
  throw EIEException("Invalid Source");
}

void TIEBitmap::CopyImageAttributes(TIEBitmap* Source, bool AssignParams) {
  if (!Source || Source == this) return;
  Source->CopyPaletteTo(this);
  fDefaultDitherMethod = Source->fDefaultDitherMethod;
  fBlackValue = Source->fBlackValue;
  fWhiteValue = Source->fWhiteValue;
  std::copy(std::begin(Source->fChannelOffset), std::end(Source->fChannelOffset), std::begin(fChannelOffset));
  fEnableChannelOffset = Source->fEnableChannelOffset;
  fContrast = Source->fContrast;
  fColorProfile->Assign(Source->fColorProfile.get());
  fColorMap = Source->fColorMap;
  if (AssignParams && Source->ParamsEnabled()) Params()->Assign(Source->fIOParams.get());
}

void IEDrawGraphicToBitmap(TGraphic* Graphic, TIEBitmap* Bitmap, int32_t Width, int32_t Height, bool KeepAlphaAsIs) {
  if (!Graphic || !Bitmap) return;
  if (Width <= 0) Width = Graphic->Width();
  if (Height <= 0) Height = Graphic->Height();
  TBitmap canvas;
  try {
    canvas.SetPixelFormat(pf32bit);
    canvas.SetSize(std::max(Width, 0), std::max(Height, 0));
  } catch (const std::exception&) {
    throw EIEException("Invalid size");
  }
  // Transparent white where the graphic does not paint.
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    auto* row = static_cast<TRGBA*>(canvas.ScanLine(y));
    std::fill(row, row + canvas.Width(), TRGBA{255, 255, 255, 0});
  }
  if (!canvas.Empty()) canvas.Canvas()->StretchDraw(TRect(0, 0, canvas.Width(), canvas.Height()), Graphic);
  Bitmap->fAlphaLocation = iaRGBA;
  Bitmap->CopyFromTBitmap(&canvas, !KeepAlphaAsIs);
  if (!KeepAlphaAsIs) {
    TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
    if (alpha && alpha->IsBlank()) {
      Bitmap->RemoveAlphaChannel(false, clWhite);
      Bitmap->SetPixelFormat(ie24RGB);
    }
  }
  Bitmap->Changed();
}

void TIEBitmap::AssignImage(TIEBaseBitmap* Source) {
  if (!Source) return;
  auto* source = dynamic_cast<TIEBitmap*>(Source);
  if (!source) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
  if (source == this || source->IsEmpty()) return;
  fAlphaLocation = iaAlphaChannel;
  fFullReallocate = true;
  // New pixels of the same picture: the image keeps its colour profile (a
  // work image made by a processing step has none). The release of the old
  // pixels would clear it; an image left empty by a failure has none.
  std::unique_ptr<TIEICC> profile = std::exchange(fColorProfile, std::make_unique<TIEICC>(true));
  if (!TakeRowsOf(source, true)) return;
  source->CopyPaletteTo(this);
  fColorProfile = std::move(profile);
  Changed();
}

void TIEBitmap::TakeImage(TIEBitmap* Source) {
  if (!Source || Source == this || Source->IsEmpty()) return;
  if (!TakeStorageOf(Source)) {
    AssignImage(Source);
    return;
  }
  fAlphaLocation = iaAlphaChannel;
  fFullReallocate = true;
  Source->CopyPaletteTo(this);
  Changed();
}

void TIEBitmap::AssignRect(TObject* Source, const TRect& SourceRect, bool AssignParams) {
  const int32_t width = InclusiveSize(SourceRect.Left, SourceRect.Right);
  const int32_t height = InclusiveSize(SourceRect.Top, SourceRect.Bottom);
  if (width <= 0 || height <= 0 || !Source) return;

  if (auto* source = dynamic_cast<TIEBitmap*>(Source)) {
    if (source == this || source == fAlphaChannel.get()) {
      // The allocation below would free what is to be read.
      TIEBitmap copy(source);
      AssignRect(&copy, SourceRect, AssignParams);
      return;
    }
    if (!Allocate(width, height, source->PixelFormat(), -1, 255)) return;
    const bool reachesOutside = SourceRect.Left < 0 || SourceRect.Top < 0 || SourceRect.Right >= source->Width() ||
                                SourceRect.Bottom >= source->Height();
    // Defined pixels (black; transparent in the alpha) where the source does not reach.
    if (reachesOutside) Fill(0.0);
    // A corner before the source's start moves the copy, not the source.
    source->CopyRectTo(this, std::max(SourceRect.Left, 0), std::max(SourceRect.Top, 0),
                       int32_t(std::min<int64_t>(std::max<int64_t>(-int64_t(SourceRect.Left), 0), kInt32Max)),
                       int32_t(std::min<int64_t>(std::max<int64_t>(-int64_t(SourceRect.Top), 0), kInt32Max)), width,
                       height, false);
    if (!fIsAlpha) {
      if (TIEBitmap* sourceAlpha = source->AlphaChannelOpt())
        EnsureAlphaChannel()->AssignRect(sourceAlpha, SourceRect, false);
      else
        RemoveAlphaChannel(false, clWhite);
    }
    CopyImageAttributes(source, AssignParams);
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    TIEBitmap wrapper;
    switch (bitmap->PixelFormat()) {
      case pf1bit:
      case pf8bit:
      case pf24bit:
      case pf32bit:
        wrapper.EncapsulateTBitmap(bitmap, false);
        break;
      // Layouts without a container format are copied instead.
      default:
        wrapper.CopyFromTBitmap(bitmap, false);
        break;
    }
    AssignRect(&wrapper, SourceRect, false);
  }
}

// ---- Giving the image ----------------------------------------------------------

void TIEBitmap::AssignTo(TObject* Dest, int32_t MaxW, int32_t MaxH, TResampleFilter Filter) {
  if (!Dest) return;
  const int32_t width = Width();
  const int32_t height = Height();
  int32_t targetWidth = width;
  int32_t targetHeight = height;
  if (MaxW < 0 && MaxH < 0) {
    targetWidth = int32_t(std::min<int64_t>(-int64_t(MaxW), kInt32Max));
    targetHeight = int32_t(std::min<int64_t>(-int64_t(MaxH), kInt32Max));
  } else if (MaxW > 0 && MaxH > 0) {
    const TPoint fitted = FitSizeKeepAspect(width, height, MaxW, MaxH, false, false);
    targetWidth = fitted.X;
    targetHeight = fitted.Y;
  }
  const bool sameSize = targetWidth == width && targetHeight == height;

  if (auto* picture = dynamic_cast<TPicture*>(Dest)) {
    AssignTo(picture->Bitmap(), 0, 0, rfNone);
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(targetWidth, targetHeight);
    if (sameSize)
      CopyToTBitmap(bitmap, false);
    else
      RenderToTBitmap(bitmap, nullptr, nullptr, nullptr, 0, 0, targetWidth, targetHeight, 0, 0, width, height, false,
                      false, 255, Filter, true, ielNormal, 1.0);
    bitmap->SetModified(true);
    return;
  }
  if (auto* dest = dynamic_cast<TIEBitmap*>(Dest)) {
    if (dest == this) {
      // Drawing an image into itself at another size reads what it overwrites.
      if (sameSize) return;
      TIEBitmap source(this);
      source.AssignTo(this, MaxW, MaxH, Filter);
      return;
    }
    if (sameSize) {
      dest->AssignEx(this, true);
      return;
    }
    if (dest->PixelFormat() == ie24RGB) {
      dest->SetWidth(targetWidth);
      dest->SetHeight(targetHeight);
    } else {
      // The renderer draws into 24-bit images only: an empty destination, or
      // one of another format, becomes a white 24-bit image of that size.
      dest->Allocate(targetWidth, targetHeight, ie24RGB, double(clWhite), 255);
    }
    RenderToTIEBitmapEx(dest, 0, 0, targetWidth, targetHeight, 0, 0, width, height, true, 255, Filter, ielNormal, 1.0);
    return;
  }
  throw EIEException("Invalid Destination");
}

void TIEBitmap::AssignTo(TObject* Dest, double Scale, TResampleFilter Filter) {
  AssignTo(Dest, -RoundToInt32(Width() * Scale), -RoundToInt32(Height() * Scale), Filter);
}

// ---- Saved states ----------------------------------------------------------------

void TIEBitmap::SaveState() {
  if (!fSavedBitmaps) fSavedBitmaps = std::make_unique<std::vector<std::unique_ptr<TIEBitmap>>>();
  // The saved state keeps the storage itself; the container goes on with a copy.
  auto state = std::make_unique<TIEBitmap>();
  SwitchTo(state.get());
  Assign(state.get());
  fSavedBitmaps->push_back(std::move(state));
}

void TIEBitmap::RestoreState() {
  if (!fSavedBitmaps || fSavedBitmaps->empty()) return;
  std::unique_ptr<TIEBitmap> state = std::move(fSavedBitmaps->back());
  fSavedBitmaps->pop_back();
  state->SwitchTo(this);
}

// ---- Regions of interest ----------------------------------------------------------

std::unique_ptr<TIEBitmap> TIEBitmap::CreateROIBitmap(const TRect& Rect, TIEPixelFormat ROIPixelFormat,
                                                      bool PerformAlphaCompositing) {
  TRect r = Rect;
  NormalizeRect(r);
  const int32_t width = InclusiveSize(r.Left, r.Right);
  const int32_t height = InclusiveSize(r.Top, r.Bottom);
  std::unique_ptr<TIEBitmap> region;
  if (PerformAlphaCompositing) {
    // Transparent black: what the caller draws is merged back by its alpha.
    region = std::make_unique<TIEBitmap>(width, height, ie32RGB, 0.0, 255);
  } else {
    region = std::make_unique<TIEBitmap>();
    if (region->Allocate(width, height, PixelFormat(), -1, 255)) {
      if (r.Left < 0 || r.Top < 0 || r.Right >= Width() || r.Bottom >= Height()) region->Fill(0.0);
      // A corner before the image's start moves the copy, not the source.
      CopyRectTo(region.get(), std::max(r.Left, 0), std::max(r.Top, 0),
                 int32_t(std::min<int64_t>(std::max<int64_t>(-int64_t(r.Left), 0), kInt32Max)),
                 int32_t(std::min<int64_t>(std::max<int64_t>(-int64_t(r.Top), 0), kInt32Max)), width, height, true);
    }
    if (ROIPixelFormat != ieNull) region->SetPixelFormat(ROIPixelFormat);
  }
  region->SetModified(false);
  region->fROIOriginalBitmap = this;
  region->fROIOriginalRect = r;
  region->fROIAlphaCompositing = PerformAlphaCompositing;
  return region;
}

TIECanvas* TIEBitmap::CreateROICanvas(const TRect& Rect, bool AntiAlias, bool UseGDIPlus,
                                      bool PerformAlphaCompositing) {
  TRect r = Rect;
  NormalizeRect(r);
  std::unique_ptr<TIEBitmap> region = CreateROIBitmap(r, ie24RGB, PerformAlphaCompositing);
  auto canvas = std::make_unique<TIECanvas>(region->Canvas(), AntiAlias, UseGDIPlus, nullptr);
  // The canvas owns the region: freeing the canvas frees the region, and
  // freeing the region writes the drawing back into this image.
  TIEBitmap* owned = region.release();
  canvas->SetOwner(owned);
  canvas->SetROIBitmap(owned);
  canvas->OnDestroy = [owned](TIECanvas* Sender) {
    Sender->ResetTransform();
    delete owned;
  };
  // The caller draws in this image's coordinates.
  canvas->TranslateTransform(-double(r.Left), -double(r.Top));
  if (PerformAlphaCompositing)
    canvas->SetCompositingMode(ieCompositingModeSourceCopy, ieCompositingQualityHighQuality);
  return canvas.release();
}

TIECanvas* TIEBitmap::CreateROICanvas(bool AntiAlias, bool UseGDIPlus, bool PerformAlphaCompositing) {
  return CreateROICanvas(TRect{0, 0, Width() - 1, Height() - 1}, AntiAlias, UseGDIPlus, PerformAlphaCompositing);
}

void TIEBitmap::ROIWriteBack() {
  TIEBitmap* image = fROIOriginalBitmap;
  fROIOriginalBitmap = nullptr;
  fROICanvas.reset();
  if (!image || IsEmpty()) return;
  const TRect& r = fROIOriginalRect;
  if (fROIAlphaCompositing) {
    const bool hadAlpha = image->HasAlphaChannel(false);
    image->MergeWithAlpha(this, r.Left, r.Top, -1, -1, 255, rfNone, ielNormal, false, 0, 0, 1.0);
    if (!hadAlpha) image->RemoveAlphaChannel(false, clWhite);
    return;
  }
  const TIEPixelFormat target = image->PixelFormat();
  if (target == ie8p && (PixelFormat() != ie8p || fRGBPalette != image->fRGBPalette)) {
    // A palette of its own would give the indices other colours in the
    // image: the region's colours are matched to the image's palette.
    SetPixelFormat(ie24RGB);
    TIEBitmap mapped;
    if (!mapped.Allocate(Width(), Height(), ie8p, -1, 255)) return;
    mapped.fRGBPalette = image->fRGBPalette;
    mapped.fRGBPalette.resize(256);
    const int32_t used = image->fPaletteUsed;
    const size_t entries = used >= 1 && used <= 256 ? size_t(used) : size_t(256);
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (int32_t y = 0; y < Height(); ++y) {
      const auto* src = static_cast<const TRGB*>(GetScanline(y));
      auto* dst = static_cast<uint8_t*>(mapped.GetScanline(y));
      if (!src || !dst) continue;
      for (int32_t x = 0; x < Width(); ++x) {
        const TRGB c = src[x];
        const uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        auto it = nearest.find(key);
        if (it == nearest.end()) it = nearest.emplace(key, NearestEntry(mapped.fRGBPalette, entries, c)).first;
        dst[x] = it->second;
      }
    }
    mapped.UnmapAllRows();
    UnmapAllRows();
    mapped.fAlphaChannel = std::move(fAlphaChannel);
    mapped.CopyRectTo(image, 0, 0, r.Left, r.Top, mapped.Width(), mapped.Height(), true);
    return;
  }
  SetPixelFormat(target);
  CopyRectTo(image, 0, 0, r.Left, r.Top, Width(), Height(), true);
}

// ---- Platform-bitmap cache -----------------------------------------------------------

TBitmap* TIEBitmap::GetAsTempBitmap(int32_t ID, int32_t MinW, int32_t MinH, double Scale) {
  if (ID != fTempBitmapID) fTempBitmap.reset();
  const int32_t width = Width();
  const int32_t height = Height();
  TPoint size(width, height);
  if (MinW > 0 && MinH > 0) size = FitSizeKeepAspect(width, height, MinW, MinH, false, false);
  const int32_t scaledWidth = RoundToInt32(width * Scale);
  if (scaledWidth < size.X) size = TPoint(scaledWidth, RoundToInt32(height * Scale));
  if (fTempBitmap && (fTempBitmap->Width() != size.X || fTempBitmap->Height() != size.Y)) fTempBitmap.reset();
  if (!fTempBitmap) {
    auto bitmap = std::make_unique<TBitmap>();
    AssignTo(bitmap.get(), -size.X, -size.Y, rfNone);
    if (bitmap->PixelFormat() != pf24bit && bitmap->PixelFormat() != pf32bit) bitmap->SetPixelFormat(pf24bit);
    fTempBitmap = std::move(bitmap);
    fTempBitmapID = ID;
  }
  return fTempBitmap.get();
}
