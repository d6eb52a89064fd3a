// What the processing object needs of an image view it is attached to. The
// views live in a higher layer; a view implements this interface beside its
// own base class, tells every attached processing object about bitmap
// changes (TVazuzAdProc::ViewBitmapChanged) and keeps the list of them
// through Attach/Detach.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEBitmap;
class TIEMask;
class TVazuzAdProc;

class TIEProcessingView {
 public:
  virtual ~TIEProcessingView() = default;

  // Returns when a background load has finished.
  virtual void WaitForImageReady() {}
  // The bitmap of the current layer (the image itself without layers).
  virtual TIEBitmap* CurrentBitmap() = 0;
  // Whether the current layer holds an image bitmap (not a shape or text).
  virtual bool IsIEBitmapValid() { return CurrentBitmap() != nullptr; }
  virtual int32_t CurrentLayerIndex() const { return -1; }

  // The selection: whether one is made, and its mask (may be empty).
  virtual bool Selected() const = 0;
  virtual TIEMask* SelectionMask() = 0;
  virtual void Deselect() {}

  virtual TColor Background() const = 0;
  virtual void SetBackground(TColor Value) = 0;

  // Refresh after an edit: the reason, the repaint, the change notice.
  virtual void SetUpdateReason(TIEUpdateReason) {}
  virtual void Update() {}
  virtual void ImageChange(int32_t /*Source*/) {}

  // For operations that repaint only the part they changed: whether the
  // view is placed in a window, its zoom in percent, where a bitmap pixel
  // lands on the screen, and the repaint of a screen rectangle (right and
  // bottom exclusive).
  virtual bool PlacedInWindow() const { return false; }
  virtual double ViewZoom() const { return 100; }
  virtual TPoint BitmapToScreen(int32_t X, int32_t Y) const { return TPoint{X, Y}; }
  virtual void RepaintScreenRect(const TRect& Rect) { (void)Rect; }

  // The processing objects to tell about bitmap changes.
  virtual void AttachProcessor(TVazuzAdProc* Proc) = 0;
  virtual void DetachProcessor(TVazuzAdProc* Proc) = 0;
};
