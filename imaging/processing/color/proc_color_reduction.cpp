// Colour reduction commands: black and white, adaptive palettes, error
// diffusion, and the palette of the selection.
#include <algorithm>
#include <memory>

#include "imaging/container/palette_quantizer.h"
#include "imaging/processing/color/color_reduction.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// Two colours or fewer: black and white, ordered or by the automatic
// threshold.
void ToTwoColors(TIEBitmap* Bitmap, TIEDitherMethod DitherMethod, TProgressRec& Progress) {
  if (DitherMethod == ieOrdered)
    IEConvertToBWOrdered(Bitmap, Progress);
  else
    IEConvertToBWThreshold(Bitmap, -1, Progress);
}

// The most colours the adaptive palette commands act on.
constexpr int32_t kMaxReducedColors = 1024;

}  // namespace

void TVazuzAdProc::ConvertTo(int32_t NumColors, TIEDitherMethod DitherMethod) {
  if (!BeginWholeImageIn24Bit(QStringLiteral("Convert to %1 colors").arg(NumColors), kOpConvertToColors)) return;
  TProgressRec progress = ProgressInit(this, OnProgress, nullptr);
  if (NumColors < 3) {
    ToTwoColors(fIEBitmap, DitherMethod, progress);
  } else if (NumColors <= kMaxReducedColors) {
    if (DitherMethod == ieDithering && NumColors <= 256) {
      TIEBitmap work;
      IEDiffuseToPalette(fIEBitmap, &work, NumColors);
      // A platform bitmap holds the result as 24-bit pixels.
      if (fIEBitmap->Location() == ieTBitmap) work.SetPixelFormat(ie24RGB);
      fIEBitmap->TakeImage(&work);
    } else {
      IEQuantizeBitmap(fIEBitmap, NumColors, nullptr, progress);
    }
  }
  Update();
  DoFinishWork();
}

void TVazuzAdProc::ConvertToPalette(int32_t NumColors, std::vector<TRGB>* OutPalette, TIEDitherMethod DitherMethod) {
  if (NumColors == 0) return;
  if (!BeginWholeImageIn24Bit(QStringLiteral("Convert to Palette"), kOpConvertToPaletteColors)) return;
  TProgressRec progress = ProgressInit(this, OnProgress, nullptr);
  if (NumColors < 3) {
    ToTwoColors(fIEBitmap, DitherMethod, progress);
    if (OutPalette) {
      if (OutPalette->size() < 2) OutPalette->resize(2);
      (*OutPalette)[0] = TRGB{0, 0, 0};
      (*OutPalette)[1] = TRGB{255, 255, 255};
    }
  } else if (NumColors <= kMaxReducedColors) {
    if (OutPalette && OutPalette->size() < size_t(NumColors)) OutPalette->resize(size_t(NumColors));
    IEQuantizeBitmap(fIEBitmap, NumColors, OutPalette ? OutPalette->data() : nullptr, progress);
  }
  Update();
  DoFinishWork();
}

void TVazuzAdProc::ConvertToBWOrdered() {
  if (!BeginWholeImageIn24Bit(QStringLiteral("Monochrome"), kOpMonochromeOrdered)) return;
  IEConvertToBWOrdered(fIEBitmap, ProgressInit(this, OnProgress, nullptr));
  Update();
  DoFinishWork();
}

int32_t TVazuzAdProc::ConvertToBWThreshold(int32_t Threshold) {
  if (!BeginWholeImageIn24Bit(QStringLiteral("Monochrome"), kOpMonochromeThreshold)) return -1;
  TProgressRec progress = ProgressInit(this, OnProgress, nullptr);
  const int32_t used = IEConvertToBWThreshold(fIEBitmap, Threshold, progress);
  Update();
  DoFinishWork();
  return used;
}

int32_t TVazuzAdProc::CalcImagePalette(std::vector<TRGB>& Palette, int32_t MaxCol) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true) || fIEBitmap->Width() <= 0 || fIEBitmap->Height() <= 0) return -1;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  TIEBitmap* source = fIEBitmap;
  std::unique_ptr<TIEBitmap> part;
  if (GetReSel(x1, y1, x2, y2, mask)) {
    if (x2 <= x1 || y2 <= y1) return -1;
    part = std::make_unique<TIEBitmap>();
    if (!part->Allocate(x2 - x1, y2 - y1, ie24RGB, -1, 255))
      throw EIEException("Not enough memory for the selected area");
    fIEBitmap->CopyRectTo(part.get(), x1, y1, 0, 0, x2 - x1, y2 - y1, false);
    source = part.get();
  }
  // The quantiser writes up to 256 entries whatever the caller's array holds.
  std::vector<TRGB> map(256, TRGB{255, 255, 255});
  const int32_t found = TIEQuantizer(source, map.data(), MaxCol, true).FoundColors();
  for (size_t i = 0; i < Palette.size(); ++i)
    Palette[i] = int64_t(i) < found && i < map.size() ? map[i] : TRGB{255, 255, 255};
  return found;
}
