// The transition effects the library draws itself between two pictures of
// one frame size: a cut (iettNone), a cross dissolve and a pan-zoom that
// moves a view from one rectangle of a picture to another. The processing
// object prepares transitions through it, and the multi-frame container
// makes its transition frames with it; both stand on the container, so the
// effects live here, as passes over the container's rows.
//
// A prepared transition keeps copies of its pictures, so the caller's
// bitmaps may change or go away after Prepare.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

// The transition styles, by their ordinals (0 to 250). Only these three are
// drawn; every other ordinal is refused by name.
enum TIETransitionType : int32_t { iettNone = 0, iettCrossDissolve = 1, iettPanZoom = 250 };

// How the progress runs over the transition: evenly, slow then fast, or
// fast then slow.
enum TIETransitionTiming : int32_t { iettLinear = 0, iettExponential = 1, iettLogarithmic = 2 };

// The transition's options. PanZoomSmoothing is kept for the callers that
// set it: the view rectangles of a pan-zoom are placed to the pixel, so
// there is no jitter for it to smooth.
class TIETransitionParams {
 public:
  int32_t PanZoomSmoothing = 96;
  TIETransitionTiming Timing = iettLinear;
  TResampleFilter PanZoomFilter = rfFastLinear;
  void Assign(const TIETransitionParams& Source) { *this = Source; }
};

// The name of a transition style for messages: "iettNone" and the like for
// the three drawn, the ordinal otherwise.
String IETransitionStyleName(int32_t Effect);

class TIETransitionEffects {
 public:
  // The largest frame a transition is prepared for, in pixels.
  static constexpr int64_t kMaxFramePixels = int64_t(1) << 28;

  // Brings both pictures (changed in place) to the frame size iWidth x
  // iHeight (negative: the larger of the two, or the start's alone for a
  // pan-zoom) keeping their proportions, centred on Background, and keeps
  // copies of them to draw from. A pan-zoom needs no end picture: it keeps
  // the start picture as it was and moves from StartRect to EndRect over it
  // (rectangles in its pixels; an empty one is the whole picture), with
  // RectMaintainAspectRatio each rectangle reshaped about its centre to the
  // frame's proportions within the picture. Params null keeps the options
  // of the last preparation. Nothing is changed when it raises:
  // "EndBitmap not assigned", "StartBitmap not assigned", "Transition style
  // <name> is not available" or "Invalid transition frame size".
  void Prepare(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect, const TRect& StartRect,
               const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
               bool bStretchSmall, TColor Background, TResampleFilter ResamplingFilter,
               const TIETransitionParams* Params);
  bool Prepared() const { return fPrepared; }
  // Raises "Transition style <name> is not available" for a style that is
  // not drawn here.
  static void CheckEffect(int32_t Effect);

  // The frame at Progress percent (0 the start picture, 100 the end one,
  // clamped) as an ie24RGB image of the frame size. "Transition has not
  // been prepared!" before a successful Prepare.
  void CreateFrame(float Progress, TIEBitmap* Dest);

  const TIETransitionParams& Params() const { return fParams; }
  int32_t FrameWidth() const { return fWidth; }
  int32_t FrameHeight() const { return fHeight; }

 private:
  double Timed(float Progress) const;
  void DrawPanZoom(double T, TIEBitmap* Dest);

  TIETransitionParams fParams;
  int32_t fEffect = iettNone;
  int32_t fWidth = 0, fHeight = 0;
  TIEBitmap fStart, fEnd;  // ie24RGB at the frame size; fStart is the whole picture for a pan-zoom
  TRect fStartRect{0, 0, 0, 0}, fEndRect{0, 0, 0, 0};
  bool fPrepared = false;
};
