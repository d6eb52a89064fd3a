// Channel image commands: the split functions read the whole image (no undo,
// no change); SetFromRGBChannels rebuilds it.
#include "imaging/processing/color/channel_split.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// Runs Work on the image prepared as ie24RGB in the frame of an analysis;
// false (Work not run) when the image cannot be prepared.
template <class Fn>
bool RunChannelAnalysis(TVazuzAdProc& Proc, Fn Work) {
  if (!Proc.PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return false;
  Proc.SetProgressTask(ietAnalysis);
  Work(Proc.IEBitmap(), ProgressInit(&Proc, Proc.OnProgress, nullptr));
  Proc.DoFinishWork();
  return true;
}

}  // namespace

std::unique_ptr<TIEBitmap> TVazuzAdProc::GetRGBChannel(TIEChannel ch, double& Pct) {
  std::unique_ptr<TIEBitmap> result;
  RunChannelAnalysis(
      *this, [&](TIEBitmap* b, const TProgressRec& p) { result = IEGetRGBChannelBitmap(b, 2 - int32_t(ch), &Pct, p); });
  return result;
}

std::unique_ptr<TIEBitmap> TVazuzAdProc::GetRGBChannel(TIEChannel ch) {
  double pct = 0;
  return GetRGBChannel(ch, pct);
}

std::unique_ptr<TIEBitmap> TVazuzAdProc::GetRGBChannel(int32_t ch) {
  std::unique_ptr<TIEBitmap> result;
  RunChannelAnalysis(*this,
                     [&](TIEBitmap* b, const TProgressRec& p) { result = IEGetRGBChannelBitmap(b, ch, nullptr, p); });
  return result;
}

void TVazuzAdProc::GetRGBChannel(TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB) {
  RunChannelAnalysis(
      *this, [&](TIEBitmap* b, const TProgressRec& p) { IEGetRGBChannelsBitmaps(b, BitmapR, BitmapG, BitmapB, p); });
}

std::unique_ptr<TIEBitmap> TVazuzAdProc::GetHSVChannel(int32_t Channel) {
  std::unique_ptr<TIEBitmap> result;
  RunChannelAnalysis(*this,
                     [&](TIEBitmap* b, const TProgressRec& p) { result = IEGetHSVChannelBitmap(b, Channel, p); });
  return result;
}

void TVazuzAdProc::GetHSVChannel(TIEBitmap* BitmapH, TIEBitmap* BitmapS, TIEBitmap* BitmapV) {
  RunChannelAnalysis(
      *this, [&](TIEBitmap* b, const TProgressRec& p) { IEGetHSVChannelsBitmaps(b, BitmapH, BitmapS, BitmapV, p); });
}

std::unique_ptr<TIEBitmap> TVazuzAdProc::GetCMYKChannels(int32_t Channel) {
  std::unique_ptr<TIEBitmap> result;
  RunChannelAnalysis(*this,
                     [&](TIEBitmap* b, const TProgressRec& p) { result = IEGetCMYKChannelBitmap(b, Channel, p); });
  return result;
}

void TVazuzAdProc::GetCMYKChannels(TIEBitmap* BitmapC, TIEBitmap* BitmapM, TIEBitmap* BitmapY, TIEBitmap* BitmapK) {
  RunChannelAnalysis(*this, [&](TIEBitmap* b, const TProgressRec& p) {
    IEGetCMYKChannelsBitmaps(b, BitmapC, BitmapM, BitmapY, BitmapK, p);
  });
}

void TVazuzAdProc::SetFromRGBChannels(TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  const bool undo = fAutoUndo && SaveUndo(QStringLiteral("Adjust RGB"), ieuImage, true, kOpSetFromRGBChannels);
  SetProgressTask(ietProcessing);
  try {
    IESetFromRGBChannelsBitmap(fIEBitmap, BitmapR, BitmapG, BitmapB, ProgressInit(this, OnProgress, nullptr));
  } catch (...) {
    // Refused channel images change nothing, so they leave no undo entry.
    if (undo) ClearUndo();
    SetProgressTask(ietUnknown);
    throw;
  }
  Update();
  DoFinishWork();
}
