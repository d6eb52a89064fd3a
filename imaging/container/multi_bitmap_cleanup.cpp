// Whole-container operations on frame contents: equality of two containers,
// removal of blank and of duplicate pages, cutting a grid image into frames,
// transition frames between neighbours, and a cached platform-bitmap
// rendition of one frame for display.
#include "imaging/container/multi_bitmap.h"

#include "imaging/container/dominant_color.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/transition_effects.h"
#include "imaging/metadata/image_info.h"
#include "imaging/pixel/geometry.h"
#include "platform/graphics/bitmap.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <set>

// ---- Comparison and clean-up ----

bool TIEMultiBitmap::Equals(TIEMultiBitmap* MBitmap) {
  if (MBitmap == this) return true;
  if (!MBitmap || Count() != MBitmap->Count()) return false;
  for (int32_t i = 0; i < Count(); ++i) {
    if (GetImageWidth(i) != MBitmap->GetImageWidth(i)) return false;
    if (GetImageHeight(i) != MBitmap->GetImageHeight(i)) return false;
    if (GetImageHash(i) != MBitmap->GetImageHash(i)) return false;
  }
  return true;
}

int32_t TIEMultiBitmap::RemoveBlankPages(double Tolerance, bool Complete, bool LeftToRight) {
  if (fIsVirtual) throw EIEException("Unsupported operation for virtual multi-bitmap");
  int32_t removed = 0;
  int32_t idx = LeftToRight ? 0 : Count() - 1;
  while (LeftToRight ? idx < Count() : idx >= 0) {
    bool blank = false;
    // A frame without image (one that could not be read) has no colour to
    // judge and counts as not blank, so no page is lost unseen.
    if (TIEFrameLease frame(*this, idx); frame) {
      TRGB color;
      const double share = IEDominantColorOfBitmap(frame.Bitmap(), color) / 100.0;
      blank = Tolerance >= 1 - share;
    }
    if (blank) {
      DeleteImage(idx);
      ++removed;
      if (!LeftToRight) --idx;
    } else {
      if (!Complete) break;
      idx += LeftToRight ? 1 : -1;
    }
  }
  return removed;
}

int32_t TIEMultiBitmap::RemoveDuplicates() {
  if (fIsVirtual) throw EIEException("Unsupported operation for virtual multi-bitmap");
  std::set<QString> seen;
  int32_t removed = 0;
  int32_t idx = 0;
  while (idx < Count()) {
    bool duplicate;
    try {
      const AnsiString hash = GetImageHash(idx);
      if (hash.empty()) {
        ++idx;
        continue;
      }
      duplicate = !seen.insert(QString::fromLatin1(hash.data(), qsizetype(hash.size())).toLower()).second;
    } catch (...) {
      duplicate = true;
    }
    if (duplicate) {
      DeleteImage(idx);
      ++removed;
    } else {
      ++idx;
    }
  }
  return removed;
}

// ---- Splitting a grid ----

int32_t TIEMultiBitmap::AppendSplit(TIEBitmap* SourceGrid, int32_t cellWidth, int32_t cellHeight, int32_t maxCount) {
  if (!SourceGrid || cellWidth <= 0 || cellHeight <= 0) throw EIEException("Invalid size");
  int32_t count = 0;
  for (int32_t y = 0; y < SourceGrid->Height(); y += cellHeight) {
    for (int32_t x = 0; x < SourceGrid->Width(); x += cellWidth) {
      const int32_t idx = AppendImage();
      // A cell past the grid's edge keeps its full size; only the part
      // inside the grid is copied, the rest stays black.
      TIEBitmap cell(cellWidth, cellHeight, SourceGrid->PixelFormat(), 0.0, 255);
      SourceGrid->CopyPaletteTo(&cell);
      const int32_t w = std::min(cellWidth, SourceGrid->Width() - x);
      const int32_t h = std::min(cellHeight, SourceGrid->Height() - y);
      SourceGrid->CopyRectTo(&cell, x, y, 0, 0, w, h, true);
      ReplaceImageNoMap(idx, &cell);
      ++count;
      if (maxCount > 0 && count == maxCount) return count;
    }
  }
  return count;
}

// ---- Transition frames ----

void TIEMultiBitmap::InsertTransitionFrames(int32_t Idx, int32_t FrameCount, int32_t Effect, int32_t iWidth,
                                            int32_t iHeight, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, TIETransitionParams* Params) {
  InsertTransitionFrames(Idx, FrameCount, Effect, TRect(0, 0, 0, 0), TRect(0, 0, 0, 0), true, iWidth, iHeight, false,
                         BackgroundColor, ResamplingFilter, Params);
}

namespace {

struct TTransitionArgs {
  int32_t Idx, FrameCount, Effect;
  TRect StartRect, EndRect;
  bool RectMaintainAspectRatio;
  int32_t iWidth, iHeight;
  bool bStretchSmall;
  TColor BackgroundColor;
  TResampleFilter ResamplingFilter;
  const TIETransitionParams* Params;
};

void MakeTransitionFrames(TIEMultiBitmap* MBitmap, const TTransitionArgs& A) {
  if (MBitmap->IsVirtual() || A.FrameCount < 1) return;
  if (A.Idx < 0 || A.Idx > MBitmap->Count()) throw EIEException(QStringLiteral("Index out of bounds (%1)").arg(A.Idx));
  const bool panZoom = A.Effect == iettPanZoom;
  if (A.Idx == 0 && panZoom) throw EIEException("Invalid index for iettPanZoom");
  // A style that is not drawn is refused before any frame is copied.
  TIETransitionEffects::CheckEffect(A.Effect);
  // The background of a processing object without a view: black.
  const TColor background = A.BackgroundColor == TColor(-1) ? clBlack : A.BackgroundColor;
  TIEBitmap start, end, output;
  bool firstMade = false, lastMade = false;
  auto blank = [&](TIEBitmap& Dest, TIEBitmap& Like) {
    const int32_t w = A.iWidth < 0 || A.iHeight < 0 ? Like.Width() : A.iWidth;
    const int32_t h = A.iWidth < 0 || A.iHeight < 0 ? Like.Height() : A.iHeight;
    if (w < 1 || h < 1 || int64_t(w) * h > TIETransitionEffects::kMaxFramePixels)
      throw EIEException("Invalid transition frame size");
    Dest.Allocate(w, h, background, 255);
  };
  if (A.Idx == 0) {
    MBitmap->CopyToIEBitmap(0, &end);
    blank(start, end);
    firstMade = true;
  } else if (A.Idx == MBitmap->Count()) {
    MBitmap->CopyToIEBitmap(A.Idx - 1, &start);
    blank(end, start);
    lastMade = true;
  } else {
    MBitmap->CopyToIEBitmap(A.Idx - 1, &start);
    MBitmap->CopyToIEBitmap(A.Idx, &end);
  }
  if (panZoom) firstMade = lastMade = true;
  TIETransitionEffects effects;
  effects.Prepare(&start, &end, A.Effect, A.StartRect, A.EndRect, A.RectMaintainAspectRatio, A.iWidth, A.iHeight,
                  A.bStretchSmall, background, A.ResamplingFilter, A.Params);
  // A single pan-zoom frame would divide by zero: it shows the start view.
  const int32_t e = A.FrameCount - int32_t(firstMade) - int32_t(lastMade) + 1;
  const float step = e > 0 ? 100.0f / float(e) : 0.0f;
  for (int32_t j = 0; j < A.FrameCount; ++j) {
    const float progress = float(j + 1 - int32_t(firstMade)) * step;
    effects.CreateFrame(progress, &output);
    MBitmap->InsertImage(A.Idx + j, &output);
  }
}

}  // namespace

void TIEMultiBitmap::InsertTransitionFrames(int32_t Idx, int32_t FrameCount, int32_t Effect, const TRect& StartRect,
                                            const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth,
                                            int32_t iHeight, bool bStretchSmall, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, int32_t Smoothing, int32_t Timing) {
  TIETransitionParams params;
  params.PanZoomSmoothing = Smoothing;
  params.Timing = TIETransitionTiming(Timing);
  params.PanZoomFilter = ResamplingFilter;
  MakeTransitionFrames(this, {Idx, FrameCount, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth, iHeight,
                              bStretchSmall, BackgroundColor, ResamplingFilter, &params});
}

void TIEMultiBitmap::InsertTransitionFrames(int32_t Idx, int32_t FrameCount, int32_t Effect, const TRect& StartRect,
                                            const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth,
                                            int32_t iHeight, bool bStretchSmall, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, TIETransitionParams* Params) {
  MakeTransitionFrames(this, {Idx, FrameCount, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth, iHeight,
                              bStretchSmall, BackgroundColor, ResamplingFilter, Params});
}

// ---- The display cache ----

TBitmap* TIEMultiBitmap::GetAsTempBitmap(int32_t ImageIndex, int32_t ID, int32_t MinW, int32_t MinH, double Scale) {
  if (fTempBitmap && (fTempBitmapIndex != ImageIndex || fTempBitmapID != ID || fTempBitmapMinW != MinW ||
                      fTempBitmapMinH != MinH))
    fTempBitmap.reset();
  if (!fTempBitmap) {
    const TIEFrameLease frame(*this, ImageIndex);
    TIEBitmap* bmp = frame.Bitmap();
    if (!bmp) return nullptr;
    int32_t fitW = bmp->Width(), fitH = bmp->Height();
    if (MinW > 0 && MinH > 0) {
      const TPoint fit = FitSizeKeepAspect(bmp->Width(), bmp->Height(), MinW, MinH, false, false);
      fitW = fit.X;
      fitH = fit.Y;
    }
    (void)fitH;
    const int32_t scaledW = int32_t(std::nearbyint(bmp->Width() * Scale));
    auto result = std::make_unique<TBitmap>();
    if (scaledW < fitW)
      bmp->AssignTo(result.get(), Scale, rfNone);
    else
      bmp->AssignTo(result.get(), MinW, MinH, rfNone);
    if (result->PixelFormat() != pf24bit && result->PixelFormat() != pf32bit) result->SetPixelFormat(pf24bit);
    fTempBitmap = std::move(result);
    fTempBitmapID = ID;
    fTempBitmapIndex = ImageIndex;
    fTempBitmapMinW = MinW;
    fTempBitmapMinH = MinH;
    fTempBitmapSize = MinW * MinH;
    fTempBitmapScale = Scale;
  }
  return fTempBitmap.get();
}
