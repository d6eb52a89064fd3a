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
class TStream;
class TIEMask;
class TVazuzAdProc;

// How a saved selection comes back (a set, bit n for ordinal n).
enum TIERestoreSelectionOption : uint8_t {
  // A selection that no longer fits the image moves back inside it.
  iersMoveToAdapt = 0,
};
using TIERestoreSelectionOptions = uint8_t;
constexpr TIERestoreSelectionOptions RestoreSelectionBit(TIERestoreSelectionOption o) {
  return TIERestoreSelectionOptions(1u << o);
}

class TIEProcessingView {
 public:
  virtual ~TIEProcessingView() = default;

  // Returns when a background load has finished.
  virtual void WaitForImageReady() {}
  // The bitmap operations change: the current layer's (the image itself
  // without layers).
  virtual TIEBitmap* CurrentBitmap() = 0;
  // Whether the current layer holds an image bitmap (not a shape or text).
  virtual bool IsIEBitmapValid() { return CurrentBitmap() != nullptr; }
  virtual int32_t CurrentLayerIndex() const { return -1; }
  // The bitmap of the layer at Index, held to the layers there are: where
  // an image snapshot taken on that layer goes back. Null when that layer
  // holds no image. A view without layers has one image, which every index
  // names.
  virtual TIEBitmap* LayerBitmap(int32_t Index) {
    (void)Index;
    return CurrentBitmap();
  }

  // The selection: whether one is made, and its mask (may be empty).
  virtual bool Selected() const = 0;
  virtual TIEMask* SelectionMask() = 0;
  virtual void Deselect() {}
  // The selection (mask included) written into a stream, and read back
  // from one; the record is the view's own. A view without selections
  // writes nothing and reads nothing.
  virtual void SaveSelectionToStream(TStream* /*Stream*/) {}
  virtual void LoadSelectionFromStream(TStream* /*Stream*/, TIERestoreSelectionOptions /*Options*/) {}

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
  // The kind of task the following progress reports belong to, for the
  // view to show.
  virtual void SetProgressTask(TIETask) {}
  // The resolution of the view's loaded image (its I/O parameters); false
  // for a view without an I/O object.
  virtual bool ImageDpi(int32_t& DpiX, int32_t& DpiY) {
    (void)DpiX;
    (void)DpiY;
    return false;
  }

  // After a turn or crop of the current layer's bitmap: the layer takes
  // back the aspect ratio it had (a view without layers does nothing).
  virtual void RestoreCurrentLayerAspectRatio() {}

  // The processing objects to tell about bitmap changes.
  virtual void AttachProcessor(TVazuzAdProc* Proc) = 0;
  virtual void DetachProcessor(TVazuzAdProc* Proc) = 0;

  // ---- Clipboard exchange ----
  // What the clipboard commands ask of a view; the answers here are those of
  // a view without layers, PDF pages or client-area selections.

  // Whether the view keeps an alpha channel with its image.
  virtual bool EnableAlphaChannel() const { return false; }
  // An empty image, shown as the background.
  virtual void Blank() {}
  // Whether points the view hands over are client pixels (then turned into
  // bitmap pixels by the two conversions), not bitmap pixels.
  virtual bool SelectionInClientArea() const { return false; }
  virtual int32_t XScr2Bmp(int32_t X) const { return X; }
  virtual int32_t YScr2Bmp(int32_t Y) const { return Y; }

  // Layers: whether any besides the background (layer 0) is selected; the
  // selected ones written into a stream; layers appended from one (false
  // when the stream holds none); the current layer drawn at its own size
  // with alpha; its text when it is a text layer; a new empty image layer,
  // selected and current (its index, -1 when none could be added); the
  // selected layers removed (SaveUndo: the view keeps its own undo entry).
  virtual bool HasSelectedLayers() const { return false; }
  virtual bool LayersSaveSelectedToStream(TStream* /*Stream*/) { return false; }
  virtual bool LayersAppendFromStream(TStream* /*Stream*/) { return false; }
  virtual bool CurrentLayerToBitmap(TIEBitmap* /*Dest*/) { return false; }
  virtual bool CurrentLayerText(String& /*Text*/) { return false; }
  virtual int32_t AddImageLayer() { return -1; }
  virtual void RemoveSelectedLayers(bool /*SaveUndo*/) {}
  // Layer undo snapshots. SaveLayerRecords writes every layer's own record
  // (WithCurrentPixels: the current layer's pixels too, else none) and
  // RestoreLayerRecords gives each record back to the layer of the same
  // identity, skipping records of layers gone since and keeping layers made
  // since. SaveLayersDocument / RestoreLayersDocument keep and bring back
  // the whole layer set, Current naming the layer to make current again.
  // False from a view without layers: nothing kept.
  virtual bool SaveLayerRecords(TStream* /*Stream*/, bool /*WithCurrentPixels*/) { return false; }
  virtual void RestoreLayerRecords(TStream* /*Stream*/) {}
  virtual bool SaveLayersDocument(TStream* /*Stream*/) { return false; }
  virtual void RestoreLayersDocument(TStream* /*Stream*/, int32_t /*Current*/) {}
  // Layer options: deleting layers is refused; layer changes by the user
  // take undo entries.
  virtual bool PreventLayerDelete() const { return false; }
  virtual bool AutoUndoLayerChanges() const { return false; }
  // Update lock while layers are appended; the layer selection changed.
  virtual void LockUpdate() {}
  virtual void UnlockUpdate() {}
  virtual void LayerSelectionChange() {}

  // The PDF viewer of a view showing a PDF document: whether it is enabled,
  // and its own clipboard commands.
  virtual bool PdfViewerEnabled() const { return false; }
  virtual bool PdfCanCopy() { return false; }
  virtual bool PdfCanCut() { return false; }
  virtual bool PdfCanPaste() { return false; }
  virtual bool PdfCopy() { return false; }
  virtual bool PdfCut() { return false; }
  virtual bool PdfPaste() { return false; }
};
