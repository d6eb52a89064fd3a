// Changing the size or shape of an image in place: the Width and Height
// writers (cut or extend, never scale), Resize of the canvas around the
// picture, flips, rotations and resampling (done by the processing engine),
// the crop family, MoveRegion, the pixel-format check and the cached copy at
// another size. The alpha channel follows every change of size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imaging/container/bitmap_flip.h"
#include "imaging/container/bitmap_geometry.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/geometry.h"
#include "platform/graphics/bitmap.h"

namespace {

// The fill value that stands for clNone: white over a transparent alpha.
constexpr double kClNoneValue = 536870911.0;

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// Pixels from A to B inclusive, in 64 bits so that no corner pair overflows.
int64_t InclusiveSpan(int32_t A, int32_t B) { return int64_t(B) - A + 1; }

int32_t ClampToInt32(int64_t V) { return int32_t(std::clamp<int64_t>(V, kInt32Min, kInt32Max)); }

// Round half to even, held within 32 bits (NaN gives 0).
int32_t RoundToInt32(double V) {
  if (std::isnan(V)) return 0;
  const double r = std::nearbyint(V);
  if (r >= double(kInt32Max)) return kInt32Max;
  if (r <= double(kInt32Min)) return kInt32Min;
  return int32_t(r);
}

// Completes a requested resample size against the current one: 0 keeps the
// current side, -1 follows the other side's ratio, another negative value
// counts by its size; every side is at least 1. With MaintainAspectRatio
// (only when both requested sides are positive) the result is the largest
// size of the current proportions inside the request.
void CompleteResampleSize(int32_t& Width, int32_t& Height, int32_t CurrentWidth, int32_t CurrentHeight,
                          bool MaintainAspectRatio) {
  if (Width <= 0 || Height <= 0) MaintainAspectRatio = false;
  auto fixed = [](int32_t Requested, int32_t Current) -> int64_t {
    if (Requested == 0) return Current;
    if (Requested < 0) return -int64_t(Requested);
    return Requested;
  };
  int64_t w = Width == -1 ? -1 : fixed(Width, CurrentWidth);
  int64_t h = Height == -1 ? -1 : fixed(Height, CurrentHeight);
  if (w == -1 && h == -1) {
    w = CurrentWidth;
    h = CurrentHeight;
  } else if (w == -1) {
    w = int64_t(CurrentWidth) * h / std::max(CurrentHeight, 1);
  } else if (h == -1) {
    h = int64_t(CurrentHeight) * w / std::max(CurrentWidth, 1);
  }
  Width = int32_t(std::clamp<int64_t>(w, 1, kInt32Max));
  Height = int32_t(std::clamp<int64_t>(h, 1, kInt32Max));
  if (MaintainAspectRatio) {
    const TPoint fitted = FitSizeKeepAspect(CurrentWidth, CurrentHeight, Width, Height, true, false);
    Width = std::max(fitted.X, 1);
    Height = std::max(fitted.Y, 1);
  }
}

// The smallest inclusive rectangle holding every pixel whose alpha exceeds
// Threshold: the whole image without alpha, right and bottom -1 when no
// pixel qualifies. Alpha in the fourth bytes of ie32RGB pixels counts.
TRect AlphaBounds(TIEBitmap* Bitmap, int32_t Threshold) {
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  const bool rgba = Bitmap->PixelFormat() == ie32RGB && Bitmap->AlphaLocation() == iaRGBA;
  TIEBitmap* channel = rgba ? nullptr : Bitmap->AlphaChannelOpt();
  if (!rgba && !channel) return TRect(0, 0, width - 1, height - 1);
  TIEBitmap* source = rgba ? Bitmap : channel;
  // A channel of another size is read no further than it and the image reach.
  const int32_t w = std::min(width, source->Width());
  const int32_t h = std::min(height, source->Height());
  int32_t left = w, top = h, right = -1, bottom = -1;
  const TIEDataAccess access = source->Access();
  source->SetAccess(iedRead);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<const uint8_t*>(source->GetScanline(y));
    if (!row) continue;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t a = rgba ? row[int64_t(x) * 4 + 3] : row[x];
      if (a <= Threshold) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = y;
    }
  }
  source->UnmapAllRows();
  source->SetAccess(access);
  if (right < 0) return TRect(0, 0, -1, -1);
  return TRect(left, top, right, bottom);
}

// The formats CheckFormat tries, in order, for each current format.
constexpr TIEPixelFormat kFormatPreferences[kPixelFormatCount][6] = {
    /* ieNull   */ {ieNull, ieNull, ieNull, ieNull, ieNull, ieNull},
    /* ie1g     */ {ie8g, ie16g, ie32f, ie24RGB, ieNull, ieNull},
    /* ie8p     */ {ie24RGB, ieCMYK, ie48RGB, ieCIELab, ieNull, ieNull},
    /* ie8g     */ {ie16g, ie32f, ie24RGB, ieCMYK, ie48RGB, ieNull},
    /* ie16g    */ {ie32f, ie8g, ie48RGB, ie24RGB, ieCMYK, ieNull},
    /* ie24RGB  */ {ieCMYK, ieCIELab, ie48RGB, ie8p, ie16g, ie8g},
    /* ie32f    */ {ie16g, ie8g, ie24RGB, ie48RGB, ieCIELab, ieNull},
    /* ieCMYK   */ {ie24RGB, ie48RGB, ieCIELab, ie8g, ieNull, ieNull},
    /* ie48RGB  */ {ie24RGB, ieCMYK, ieCIELab, ie16g, ieNull, ieNull},
    /* ieCIELab */ {ie24RGB, ieCMYK, ie48RGB, ie8g, ieNull, ieNull},
    /* ie32RGB  */ {ie24RGB, ieCMYK, ie48RGB, ie8g, ieNull, ieNull},
};

}  // namespace

// ---- Width and Height writers ------------------------------------------------

void TIEBitmap::SetWidth(int32_t Value) {
  if (Value == Width()) return;
  if (fAlphaChannel) fAlphaChannel->SetWidth(Value);
  ResizeKeepingPixels(Value, fHeight);
  Changed();
}

void TIEBitmap::SetHeight(int32_t Value) {
  if (Value == Height()) return;
  if (fAlphaChannel) fAlphaChannel->SetHeight(Value);
  ResizeKeepingPixels(fWidth, Value);
  Changed();
}

void TIEBitmap::ResizeKeepingPixels(int32_t NewWidth, int32_t NewHeight) {
  // The writer reports the change once, when it is complete.
  struct TQuiet {
    TNotifyEvent& Event;
    TNotifyEvent Saved;
    explicit TQuiet(TNotifyEvent& E) : Event(E), Saved(std::move(E)) { Event = nullptr; }
    ~TQuiet() { Event = std::move(Saved); }
  } quiet(fOnChanged);
  if (fIsVirtual) {
    fWidth = NewWidth;
    fHeight = NewHeight;
    return;
  }

  if (fLocation == ieTBitmap) {
    if (!fBitmap) {
      fBitmap = new TBitmap();
      fBitmapOwner = TIEStorageOwner::Container;
    }
    // The platform bitmap keeps the top-left part itself; only the
    // container's view of it is brought up to date.
    const TIEAlphaLocation alphaLocation = fAlphaLocation;
    try {
      fBitmap->SetSize(std::max(NewWidth, 0), std::max(NewHeight, 0));
    } catch (const std::exception&) {
      const TIEPixelFormat format = fPixelFormat;
      FreeImage(true);
      fPixelFormat = format;
      return;
    }
    if (fPixelFormat == ieNull) {
      UpdateFromTBitmap();
    } else {
      fWidth = fBitmap->Width();
      fHeight = fBitmap->Height();
      fRowLen = std::min<int64_t>(ScanlineByteLength(fWidth, fBitCount, fBitAlignment), fBitmap->BytesPerScanline());
      if (fPixelFormat == ie8g) IESetGrayColorTable(fBitmap);
      BuildTBitmapScanlines();
    }
    fAlphaLocation = alphaLocation;
    return;
  }

  // Memory or file. Without pixels only the size is recorded.
  const int32_t otherSide = NewWidth != fWidth ? fHeight : fWidth;
  if (fPixelFormat == ieNull || otherSide <= 0) {
    fWidth = NewWidth;
    fHeight = NewHeight;
    return;
  }
  TIEBitmap old;
  SwitchTo(&old);
  // The new storage is laid out as the old one was.
  fOrigin = old.fOrigin;
  if (!Allocate(NewWidth, NewHeight, old.fPixelFormat, -1, 255)) return;  // left empty
  const int32_t rows = std::min(old.fHeight, fHeight);
  const int64_t bytes = std::min(old.fRowLen, fRowLen);
  const TIEDataAccess oldAccess = old.Access();
  old.SetAccess(iedRead);
  for (int32_t y = 0; y < rows && bytes > 0; ++y) {
    const void* src = old.GetScanline(y);
    void* dst = GetScanline(y);
    if (src && dst) std::memcpy(dst, src, size_t(bytes));
  }
  old.UnmapAllRows();
  old.SetAccess(oldAccess);
  UnmapAllRows();
  old.CopyPaletteTo(this);
  // The alpha channel was resized before; alpha location and colour profile
  // describe the same pixels as before.
  fAlphaChannel = std::move(old.fAlphaChannel);
  fAlphaLocation = old.fAlphaLocation;
  fColorProfile->Assign(old.fColorProfile.get());
  fFull = false;
}

// ---- Resize --------------------------------------------------------------------

void TIEBitmap::Resize(int32_t NewWidth, int32_t NewHeight, double BackgroundValue, int32_t FillAlpha,
                       TIEHAlign HorizAlign, TIEVAlign VertAlign) {
  if (NewWidth < 0 || NewHeight < 0) throw EIEException("Invalid size");
  if (BackgroundValue == kClNoneValue) FillAlpha = 0;
  const int32_t oldWidth = Width();
  const int32_t oldHeight = Height();
  const bool growing = NewWidth > oldWidth || NewHeight > oldHeight;
  if (growing && FillAlpha < 255) AlphaChannel();
  TIEBitmap* alpha = fIsAlpha ? nullptr : fAlphaChannel.get();
  const bool wasFull = alpha && alpha->Full();

  if (fIsVirtual) {
    SetWidth(NewWidth);
    SetHeight(NewHeight);
    return;
  }
  if (NewWidth == oldWidth && NewHeight == oldHeight) return;

  // Before cutting, the part to keep goes to the top-left corner.
  auto keepPart = [&](TIEBitmap* Bitmap, double Background) {
    if (NewWidth < oldWidth) {
      const int32_t from = HorizAlign == iehCenter  ? (oldWidth - NewWidth) / 2
                           : HorizAlign == iehRight ? oldWidth - NewWidth
                                                    : 0;
      if (from > 0) Bitmap->MoveRegion(from, 0, from + NewWidth - 1, oldHeight - 1, 0, 0, Background, true);
    }
    if (NewHeight < oldHeight) {
      const int32_t from = VertAlign == ievCenter   ? (oldHeight - NewHeight) / 2
                           : VertAlign == ievBottom ? oldHeight - NewHeight
                                                    : 0;
      if (from > 0) Bitmap->MoveRegion(0, from, oldWidth - 1, from + NewHeight - 1, 0, 0, Background, true);
    }
  };
  keepPart(this, BackgroundValue);
  if (alpha) keepPart(alpha, FillAlpha);

  SetWidth(NewWidth);
  SetHeight(NewHeight);
  alpha = fIsAlpha ? nullptr : fAlphaChannel.get();

  // After growing, the new area gets the background and the picture moves
  // to its place.
  auto placePicture = [&](TIEBitmap* Bitmap, double Background) {
    if (Bitmap->IsEmpty()) return;
    const int32_t width = Bitmap->Width();
    const int32_t height = Bitmap->Height();
    if (width > oldWidth) {
      Bitmap->FillRect(oldWidth, 0, width - 1, height - 1, Background);
      const int32_t to = HorizAlign == iehCenter  ? (width - oldWidth) / 2
                         : HorizAlign == iehRight ? width - oldWidth
                                                  : 0;
      if (to > 0) Bitmap->MoveRegion(0, 0, oldWidth - 1, oldHeight - 1, to, 0, Background, true);
    }
    if (height > oldHeight) {
      Bitmap->FillRect(0, oldHeight, width - 1, height - 1, Background);
      const int32_t to = VertAlign == ievCenter   ? (height - oldHeight) / 2
                         : VertAlign == ievBottom ? height - oldHeight
                                                  : 0;
      if (to > 0) Bitmap->MoveRegion(0, 0, width - 1, oldHeight - 1, 0, to, Background, true);
    }
  };
  placePicture(this, BackgroundValue);
  if (alpha) {
    placePicture(alpha, FillAlpha);
    alpha->SetFull(wasFull && !(growing && FillAlpha < 255));
  }
}

void TIEBitmap::Resize(int32_t AddLeft, int32_t AddTop, int32_t AddRight, int32_t AddBottom, double BackgroundValue,
                       int32_t FillAlpha) {
  if (BackgroundValue == kClNoneValue) FillAlpha = 0;
  const int32_t width = Width();
  const int32_t height = Height();
  // Every size this makes is checked before anything changes, so that an
  // impossible request never costs the image.
  const int64_t finalWidth = int64_t(width) + AddLeft + AddRight;
  const int64_t finalHeight = int64_t(height) + AddTop + AddBottom;
  const int64_t firstWidth = int64_t(width) + AddLeft;
  const int64_t firstHeight = int64_t(height) + AddTop;
  auto valid = [](int64_t v) { return v >= 0 && v <= kInt32Max; };
  if (!valid(finalWidth) || !valid(finalHeight) || !valid(firstWidth) || !valid(firstHeight))
    throw EIEException("Invalid size");
  if (FillAlpha < 255) AlphaChannel();
  if (-int64_t(AddLeft) < width && -int64_t(AddTop) < height) {
    if (AddLeft != 0 || AddTop != 0)
      Resize(int32_t(firstWidth), int32_t(firstHeight), BackgroundValue, FillAlpha, iehRight, ievBottom);
    if (AddRight != 0 || AddBottom != 0)
      Resize(int32_t(finalWidth), int32_t(finalHeight), BackgroundValue, FillAlpha, iehLeft, ievTop);
  } else {
    // The left or top margin removes the whole picture: background only.
    Clear();
    Resize(int32_t(finalWidth), int32_t(finalHeight), BackgroundValue, FillAlpha, iehLeft, ievTop);
  }
}

// ---- Flip, rotate, resample ------------------------------------------------------

void TIEBitmap::Flip(TFlipDir Dir) {
  if (Dir == fdNone || IsEmpty()) return;
  IEFlipBitmap(this, Dir);
  Changed();
}

void TIEBitmap::Rotate(double Angle, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  RotateEx(Angle, AntiAliasMode, BackgroundColor, fOnProgress, this);
}

void TIEBitmap::RotateEx(double Angle, TIEAntialiasMode AntialiasMode, TColor BackgroundColor,
                         TIEProgressEvent& OnProgress, TObject* Sender) {
  if (Angle == 0 || IsEmpty()) return;
  // Taken first: without the engine nothing of the image changes.
  TIEBitmapGeometry& geometry = IEBitmapGeometry();
  // The alpha rotates as a copy of its own; with clNone an opaque one is
  // made, whose uncovered corners become transparent.
  std::unique_ptr<TIEBitmap> alpha;
  if (!fIsAlpha && (fAlphaChannel || BackgroundColor == clNone)) alpha = std::make_unique<TIEBitmap>(AlphaChannel());
  const TIEPixelFormat format = PixelFormat();
  const bool interpolated = AntialiasMode != ierNone && (format == ie24RGB || format == ie1g);
  const bool quarterTurn = std::trunc(Angle) == Angle && std::fmod(Angle, 90.0) == 0;
  TIEProgressEvent noProgress;
  if (interpolated && (quarterTurn || AntialiasMode == ierFast || format == ie1g)) {
    geometry.RotateBitmap(this, Angle, true, TColorToRGB(BackgroundColor), OnProgress, Sender);
    if (alpha) {
      if (format == ie1g)
        geometry.RotateBitmap8Generic(alpha.get(), Angle, 0);
      else
        geometry.RotateBitmap8(alpha.get(), Angle, true, 0, OnProgress, Sender);
    }
  } else if (interpolated) {
    geometry.RotateInPlace(this, Angle, BackgroundColor, AntialiasMode, OnProgress, Sender);
    if (alpha) geometry.Rotate8BitInPlace(alpha.get(), Angle, 0, AntialiasMode);
  } else {
    geometry.RotateBitmapFill(this, Angle, BackgroundColor, OnProgress, Sender);
    if (alpha) geometry.RotateBitmapFill(alpha.get(), Angle, clBlack, noProgress, nullptr);
  }
  if (alpha) ReplaceAlphaChannel(std::move(alpha));
  Changed();
}

void TIEBitmap::Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType, bool MaintainAspectRatio,
                         bool ShrinkOnly) {
  if (IsEmpty()) return;
  const int32_t width = Width();
  const int32_t height = Height();
  if (NewWidth == width && NewHeight == height) return;
  CompleteResampleSize(NewWidth, NewHeight, width, height, MaintainAspectRatio);
  const bool resample = !ShrinkOnly || (NewWidth < width && NewHeight < height);
  if (resample && (NewWidth != width || NewHeight != height))
    IEBitmapGeometry().ResampleInPlace(this, FilterType, NewWidth, NewHeight, fOnProgress, this);
  Changed();
}

void TIEBitmap::Resample(double ScaleBy, TResampleFilter FilterType) {
  if (IsEmpty() || ScaleBy == 0) return;
  Resample(RoundToInt32(Width() * ScaleBy), RoundToInt32(Height() * ScaleBy), FilterType, false, false);
}

// ---- Crop ------------------------------------------------------------------------

void TIEBitmap::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor FillColor) {
  const int32_t width = Width();
  const int32_t height = Height();
  if ((x1 == 0 && y1 == 0 && x2 == width - 1 && y2 == height - 1) || x2 < x1 || y2 < y1 || IsEmpty()) return;
  const int64_t w = InclusiveSpan(x1, x2);
  const int64_t h = InclusiveSpan(y1, y2);
  if (w > kInt32Max || h > kInt32Max) return;
  TIEBitmap cut;
  // No room for the result: the image stays as it was.
  if (!cut.Allocate(int32_t(w), int32_t(h), PixelFormat(), -1, 255)) return;
  const bool reachesOutside = x1 < 0 || y1 < 0 || x2 >= width || y2 >= height;
  if (FillColor != clNone)
    cut.Fill(double(FillColor));
  else if (reachesOutside)
    cut.Fill(PixelFormat() == ie32f ? 1.0 : double(clWhite));  // defined pixels where the image does not reach
  const int32_t srcX = std::max(x1, 0);
  const int32_t srcY = std::max(y1, 0);
  const int32_t dstX = ClampToInt32(std::max<int64_t>(-int64_t(x1), 0));
  const int32_t dstY = ClampToInt32(std::max<int64_t>(-int64_t(y1), 0));
  CopyRectTo(&cut, srcX, srcY, dstX, dstY, int32_t(w), int32_t(h), false);
  if (PixelFormat() == ie8p) CopyPaletteTo(&cut);
  // Alpha in the fourth bytes of the pixels is cut with them and stays there.
  const TIEAlphaLocation alphaLocation = AlphaLocation();
  AssignImage(&cut);
  fAlphaLocation = alphaLocation;
  if (fAlphaChannel && !fIsAlpha) {
    TIEBitmap* cutAlpha = cut.AlphaChannel();  // opaque where the image does not reach
    fAlphaChannel->CopyRectTo(cutAlpha, srcX, srcY, dstX, dstY, int32_t(w), int32_t(h), false);
    fAlphaChannel->AssignImage(cutAlpha);
  }
  Changed();
}

void TIEBitmap::Crop(const TRect& Rect, TColor FillColor) {
  Crop(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, FillColor);
}

void TIEBitmap::Crop(const TRect& Rect, double Rotation, TIEAntialiasMode AntialiasMode) {
  IEBitmapGeometry().CropRotatedRect(this, Rect, Rotation, AntialiasMode);
  Changed();
}

void TIEBitmap::Crop(const std::vector<TDPoint>& Quadrilater) {
  IEBitmapGeometry().CropQuadrilateral(this, Quadrilater.data(), int32_t(Quadrilater.size()));
  Changed();
}

bool TIEBitmap::CropAlpha(TRect& CropRect, int32_t MaxAlpha) {
  CropRect = AlphaBounds(this, MaxAlpha);
  if (CropRect.Right < 0 || CropRect.Bottom < 0) return false;
  Crop(CropRect, clNone);
  return true;
}

bool TIEBitmap::CropAlpha(int32_t MaxAlpha) {
  TRect rect;
  return CropAlpha(rect, MaxAlpha);
}

TRect TIEBitmap::AutoCrop(int32_t Tolerance, TColor Background, double CropThreshold) {
  TRect rect;
  if (Background == clNone) {
    rect = AlphaBounds(this, Tolerance);
  } else {
    IEBitmapGeometry().GetAutoCropBounds(this, Tolerance, TColorToRGB(Background), rect.Left, rect.Top, rect.Right,
                                         rect.Bottom, CropThreshold);
  }
  if (rect.Right >= 0 && rect.Bottom >= 0) Crop(rect, clNone);
  return rect;
}

// ---- MoveRegion --------------------------------------------------------------------

void TIEBitmap::MoveRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t DstX, int32_t DstY,
                           double BackgroundValue, bool FillSource) {
  if (x2 < x1 || y2 < y1 || IsEmpty()) return;
  // Only the part of the region inside the image moves; the destination
  // shifts with the clipped corner so that every pixel keeps its offset.
  const int32_t width = Width();
  const int32_t height = Height();
  const int32_t cx1 = std::max(x1, 0);
  const int32_t cy1 = std::max(y1, 0);
  const int32_t cx2 = std::min(x2, width - 1);
  const int32_t cy2 = std::min(y2, height - 1);
  if (cx2 < cx1 || cy2 < cy1) return;
  const int32_t w = cx2 - cx1 + 1;
  const int32_t h = cy2 - cy1 + 1;
  const int64_t dstX = int64_t(DstX) + (cx1 - int64_t(x1));
  const int64_t dstY = int64_t(DstY) + (cy1 - int64_t(y1));
  TIEBitmap region;
  if (!region.Allocate(w, h, PixelFormat(), -1, 255)) return;
  CopyRectTo(&region, cx1, cy1, 0, 0, w, h, false);
  if (FillSource) FillRect(cx1, cy1, cx2, cy2, BackgroundValue);
  // A destination that misses the image entirely gets nothing.
  if (dstX < width && dstY < height && dstX > -int64_t(w) && dstY > -int64_t(h))
    region.CopyRectTo(this, 0, 0, int32_t(dstX), int32_t(dstY), w, h, false);
}

// ---- CheckFormat ---------------------------------------------------------------------

bool TIEBitmap::CheckFormat(TIEPixelFormats AllowedFormats, bool AutoConvert) {
  const TIEPixelFormat current = PixelFormat();
  if (AllowedFormats.Bits == 0 || AllowedFormats.Contains(current)) return true;
  if (!AutoConvert || current >= kPixelFormatCount) return false;
  // ieNull is never a target: converting to it would discard the image.
  for (TIEPixelFormat candidate : kFormatPreferences[current]) {
    if (candidate != ieNull && AllowedFormats.Contains(candidate)) {
      SetPixelFormat(candidate);
      return true;
    }
  }
  for (int f = ie32RGB; f > ieNull; --f) {
    if (AllowedFormats.Contains(TIEPixelFormat(f))) {
      SetPixelFormat(TIEPixelFormat(f));
      return true;
    }
  }
  return false;
}

// ---- GetAtSize -----------------------------------------------------------------------

TIEBitmap* TIEBitmap::GetAtSize(int32_t aWidth, int32_t aHeight, TIEPixelFormat aPixelFormat, bool Recreate,
                                bool ApplyFilter) {
  if (Width() == aWidth && Height() == aHeight && (aPixelFormat == ieNull || aPixelFormat == PixelFormat()))
    return this;
  const TIEPixelFormat wanted = aPixelFormat == ieNull ? PixelFormat() : aPixelFormat;
  if (!Recreate && fTempIEBitmap && fTempIEBitmap->Width() == aWidth && fTempIEBitmap->Height() == aHeight &&
      fTempIEBitmap->PixelFormat() == wanted)
    return fTempIEBitmap.get();
  fTempIEBitmap.reset();
  auto copy = std::make_unique<TIEBitmap>(this);
  if (aPixelFormat != ieNull) copy->SetPixelFormat(aPixelFormat);
  const TResampleFilter filter = !ApplyFilter ? rfNone : copy->PixelFormat() == ie8g ? rfBicubic : rfFastLinear;
  copy->Resample(aWidth, aHeight, filter, false, false);
  fTempIEBitmap = std::move(copy);
  return fTempIEBitmap.get();
}
