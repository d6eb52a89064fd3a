// TVazuzAdView, the image view every program shows its images in: one
// TIEBitmap drawn at a zoom into a back buffer and painted on the GUI
// thread, with automatic shrinking and stretching, fitting, zoom steps,
// scrolling, zoom filters (optionally applied only after zooming and
// scrolling have stopped), a solid or chessboard background, a pixel grid at
// large zooms, the mouse wheel, a paint lock, and the protocol by which its
// own I/O component (TVazuzAdIO) loads into it and reports back.
//
// Threads: every member is called on the GUI thread, except PostIOMessage,
// which background work of the I/O component uses to reach the view. While
// a background operation of the component runs, the view does not read the
// bitmap: it keeps showing the last picture it drew.
//
// The view is also what a processing object (TVazuzAdProc) attached to it
// works on: its bitmap, its selection mask, its refresh after an edit.
//
// Coordinates are client pixels of the view ("screen") and bitmap pixels;
// sizes are Qt logical pixels.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/layer.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/settings/ie_settings_types.h"
#include "imaging/view/layer_flatten.h"
#include "imaging/view/view_geometry.h"
#include "platform/widgets/base/wheel.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/list_box.h"

#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QTimer;
class TBitmap;

// ---- Settings types -------------------------------------------------------------

// What dragging and clicking with the mouse does (a set, bit n for ordinal n).
enum TIEMouseInteractItem : uint8_t {
  miZoom = 0,        // left click zooms in, right click zooms out
  miScroll = 1,      // dragging moves the image
  miSelectZoom = 2,  // dragging a rectangle zooms into it
  miMovingScroll = 3,
  miRetouchTool = 4,  // dragging paints with the retouch brush
  miCloneTool = 5,    // Ctrl+click picks the source, dragging paints a copy of it
};
using TIEMouseInteract = uint8_t;
constexpr TIEMouseInteract MouseInteractBit(TIEMouseInteractItem i) { return TIEMouseInteract(1u << i); }

enum TIEMouseWheelAction : uint8_t { iemwNone, iemwVScroll, iemwZoom };
enum TIEMouseWheelVariation : uint8_t { iemwAbsolute, iemwPercentage };
enum TIEMouseWheelZoomPosition : uint8_t { iemwCenter, iemwMouse };

// What one notch of the wheel does when no handler takes it.
struct TIEMouseWheelParams {
  TIEMouseWheelAction Action = iemwZoom;
  // Zoom: Value percent of the zoom (percentage) or Value percent points
  // (absolute) a notch; scrolling: Value percent of the client height or
  // Value pixels a notch.
  TIEMouseWheelVariation Variation = iemwPercentage;
  int32_t Value = 10;
  TIEMouseWheelZoomPosition ZoomPosition = iemwMouse;
  // Wheel up zooms out (scrolls down) instead.
  bool InverseDirection = false;
};

enum TIEDisplayGridKind : uint8_t { iedgNone, iedgPixelGrid };
// How a new selection joins the one made.
enum TIESelOp : uint8_t { iespReplace, iespAdd };
// The mouse tool that makes selections: a dragged rectangle or ellipse, a
// polygon of clicks closed by a double click, a freehand lasso, or the
// magic wand's region around a clicked pixel. With Shift the new shape is
// added to the selection made. Scoped: the SVG reader's element kinds have
// an ellipse and a polygon of the same names.
enum class TIESelectionTool : uint8_t { iestNone, iestRectangle, iestEllipse, iestPolygon, iestLasso, iestMagicWand };
// What the retouch brush does to the pixels under it.
enum TIERetouchMode : uint8_t {
  iermBlur,
  iermMotionBlur,  // blurred along the direction the brush moves
  iermUnsharpen,
  iermSmooth,
  iermSharpen,
  iermAutoSharpen,  // sharpens edges only, leaving even areas alone
  iermBrightness,
  iermSmudge,  // drags the colours along with the brush
  iermPixelize,
  iermSaturation,
  iermWave,
};
// The brush of the retouch and clone tools: its diameter in bitmap pixels,
// how strongly one pass changes the pixels (percent), and how much of its
// radius fades out towards the rim (percent).
struct TIEBrushSettings {
  int32_t Size = 30;
  int32_t Strength = 50;
  int32_t Softness = 50;
  friend bool operator==(const TIEBrushSettings&, const TIEBrushSettings&) = default;
};
constexpr int32_t kIEBrushMaxSize = 500;
// Whether selections are measured in client or in bitmap pixels.
enum TIESelectionBase : uint8_t { iesbClientArea, iesbBitmap };

// ---- Events -----------------------------------------------------------------

using TIEZoomEvent = std::function<void(TObject* Sender, double& ZoomVal)>;
using TIEMouseEvent = std::function<void(TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                         int32_t X, int32_t Y)>;
using TIEMouseMoveEvent = std::function<void(TObject* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y)>;
using TIEMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, Qt::KeyboardModifiers Shift, TPoint MousePos, bool& Handled)>;
using TIEIONotifyEvent = std::function<void(TObject* Sender, TIEIOWorkType Work)>;

// ---- Layer options --------------------------------------------------------------

enum TIELayerOptionsItem : uint8_t {
  loAllowMultiSelect = 0,       // Selected is each layer's own flag, not "is current"
  loResizeOnRotate = 1,
  loEdgeSmoothing = 2,
  loAutoUndoChangesByCode = 3,
  loAutoUndoChangesByUser = 4,
  loPreventLayerDelete = 5,
  loSwapBackgroundProps = 6,
};
using TIELayerOptions = uint32_t;
constexpr TIELayerOptions LayerOptionBit(TIELayerOptionsItem i) { return TIELayerOptions(1u << i); }

// The layer index that stands for the current layer, and for every selected one.
constexpr int32_t kIELayersCurrentIndex = -1;
constexpr int32_t kIELayersSelectedIndex = -2;
// Where LayersArrangeSelected moves the selected layers.
enum TIELayersArrangement : int32_t {
  ielaToFront = -6,
  ielaForward = -7,
  ielaBackward = -8,
  ielaToBack = -9,
};

// ---- The view -----------------------------------------------------------------

class TVazuzAdView : public QWidget,
                     public TObject,
                     public TIEIOView,
                     public TIEBitmapOwner,
                     public TIEProcessingView,
                     public TIELayerOwner {
 public:
  explicit TVazuzAdView(QWidget* Parent = nullptr);
  // Waits for the I/O component's background work, tells every subscribed
  // component that the view goes away, then frees the component.
  ~TVazuzAdView() override;
  TVazuzAdView(const TVazuzAdView&) = delete;
  TVazuzAdView& operator=(const TVazuzAdView&) = delete;

  // ---- Image and components ----

  // The image shown: the bitmap of layer 0, the background (owned by that
  // layer; never null).
  TIEBitmap* IEBitmap() const { return fBitmap; }
  // The view's I/O component, bound to the view.
  TVazuzAdIO* IO() const { return fIO.get(); }
  // The view's own processing object, attached to the view, with automatic
  // undo; made at the first call.
  TVazuzAdProc* Proc();
  // An empty image (size 0); the view repaints its background.
  void Blank() override;
  // True while the bitmap holds no pixels.
  bool IsEmpty() const;
  // Copies Source's pixels into the view's bitmap and shows them.
  void Assign(TIEBitmap* Source);
  bool Modified() const { return fModified; }
  void SetModified(bool Value) override { fModified = Value; }
  TIETask ProgressTask() const { return fProgressTask; }

  // Re-reads the bitmap's size, applies automatic shrinking and stretching,
  // clamps the scroll offsets and repaints (once, when the paint lock ends).
  // A selection made on an image of another size goes.
  void Update() override;
  // Why the next Update happens (the I/O component and the container set it).
  TIEUpdateReason UpdateReason() const { return fUpdateReason; }
  void SetUpdateReason(TIEUpdateReason Reason) override { fUpdateReason = Reason; }
  // The image changed (Source 2: the container changed); raises OnImageChange.
  void ImageChange(int32_t Source) override;

  // ---- Paint lock ----

  // Painting stops until as many UnlockPaint as LockPaint have been made;
  // changes made meanwhile are drawn by one repaint at the end. The window
  // system may still ask for a repaint: it gets the picture drawn last.
  void LockPaint();
  // Returns the lock count left; the last unlock runs Update.
  int32_t UnlockPaint();
  int32_t LockPaintCount() const { return fLockPaint; }

  // ---- Zoom ----

  double Zoom() const { return fZoom; }
  // Keeps the bitmap point at the middle of the client area in place.
  // Values are held to kIEMinZoom .. kIEMaxZoom.
  void SetZoom(double Value);
  double ZoomX() const override { return fZoom; }
  double ZoomY() const override { return fZoom; }
  // Zoom Value, keeping bitmap point under client point (X, Y) in place, or
  // moving it to the middle of the client area with Center.
  void ZoomAt(int32_t X, int32_t Y, double Value, bool Center = false);
  // The view's own steps (IEZoomSteps); nothing beyond the last step.
  void ZoomIn();
  void ZoomOut();
  // Fits the image into the client area, scrolled to its start: images
  // larger than the area shrink; smaller ones are enlarged when
  // StretchSmall, else shown at 100 %.
  void Fit(bool StretchSmall = true);
  // Every Update shrinks an image larger than the client area to fit it.
  bool AutoShrink() const { return fAutoShrink; }
  void SetAutoShrink(bool Value);
  // Every Update enlarges an image smaller than the client area to fit it.
  bool AutoStretch() const { return fAutoStretch; }
  void SetAutoStretch(bool Value);
  // An image smaller than the client area stands in its middle.
  bool Center() const { return fCenter; }
  void SetCenter(bool Value);

  // ---- Scrolling ----

  // How far the client's left (top) edge lies into the zoomed image.
  int32_t ViewX() const { return fViewX; }
  int32_t ViewY() const { return fViewY; }
  void SetViewX(int32_t Value) { SetViewXY(Value, fViewY); }
  void SetViewY(int32_t Value) { SetViewXY(fViewX, Value); }
  void SetViewXY(int32_t X, int32_t Y);
  int32_t MaxViewX() const { return Layout().MaxViewX; }
  int32_t MaxViewY() const { return Layout().MaxViewY; }
  // The size of the zoomed image in client pixels.
  int32_t ExtentX() const { return Layout().ExtentX; }
  int32_t ExtentY() const { return Layout().ExtentY; }
  // The current layout (sizes, offsets, centring).
  TIEViewLayout Layout() const;

  // ---- Coordinates ----

  // Client pixel to bitmap pixel (of layer 0) and back. Layers keep their
  // positions in those pixels, so ConsiderLayer changes nothing.
  int32_t XScr2Bmp(int32_t X, bool ConsiderLayer) const;
  int32_t YScr2Bmp(int32_t Y, bool ConsiderLayer) const;
  int32_t XBmp2Scr(int32_t X, bool ConsiderLayer) const;
  int32_t YBmp2Scr(int32_t Y, bool ConsiderLayer) const;
  int32_t XScr2Bmp(int32_t X) const override { return XScr2Bmp(X, true); }
  int32_t YScr2Bmp(int32_t Y) const override { return YScr2Bmp(Y, true); }
  int32_t XBmp2Scr(int32_t X) const override { return XBmp2Scr(X, true); }
  int32_t YBmp2Scr(int32_t Y) const override { return YBmp2Scr(Y, true); }

  // ---- Drawing ----

  // The filter of zoomed drawing; rfNone samples the nearest pixel.
  TResampleFilter ZoomFilter() const { return fZoomFilter; }
  void SetZoomFilter(TResampleFilter Value);
  // The filter is used only once zooming and scrolling have rested for
  // DelayZoomTime milliseconds; until then the nearest pixel is drawn.
  bool DelayZoomFilter() const { return fDelayZoomFilter; }
  void SetDelayZoomFilter(bool Value);
  int32_t DelayZoomTime() const { return fDelayZoomTime; }
  void SetDelayZoomTime(int32_t Value);
  TColor Background() const override { return fBackground; }
  void SetBackground(TColor Value) override;
  // The process-wide style type; the view draws iebsChessboard, and every
  // other style as iebsSolid.
  TIEBackgroundStyle BackgroundStyle() const { return fBackgroundStyle; }
  void SetBackgroundStyle(TIEBackgroundStyle Value);
  // Squares of Size pixels; clNone gives the default colour of each.
  void SetChessboardStyle(int32_t Size, TColor Color1 = clNone, TColor Color2 = clNone);
  int32_t ChessboardSize() const { return fChessSize; }
  // The pixel grid, drawn when the zoom reaches the global MinZoomDisplayGrid.
  TIEDisplayGridKind DisplayGridKind() const { return fGridKind; }
  void SetDisplayGridKind(TIEDisplayGridKind Value);
  TColor DisplayGridColor() const { return fGridColor; }
  void SetDisplayGridColor(TColor Value);
  // The back buffer of the last paint: the image, background and grid as
  // drawn, with what OnDrawBackBuffer added. Null before the first paint.
  TBitmap* BackBuffer() const { return fBackBuffer.get(); }

  // ---- Mouse and keys ----

  TIEMouseWheelParams MouseWheelParams;
  TIEMouseInteract MouseInteract() const { return fMouseInteract; }
  void SetMouseInteract(TIEMouseInteract Value) { fMouseInteract = Value; }
  // Pixels of a smooth scroll step; kept for the options that set it.
  int32_t SmoothScrollValue() const { return fSmoothScrollValue; }
  void SetSmoothScrollValue(int32_t Value) { fSmoothScrollValue = Value; }
  TIESelectionBase SelectionBase() const { return fSelectionBase; }
  void SetSelectionBase(TIESelectionBase Value) { fSelectionBase = Value; }

  // ---- Selection ----

  // Whether a selection is made; its mask has the bitmap's size (it is
  // empty, of no size, while nothing is selected).
  bool Selected() const override { return fSelected; }
  TIEMask* SelectionMask() override { return fSelMask.get(); }
  // The selection's bounding rectangle in bitmap pixels, SelX2 and SelY2
  // exclusive; (0, 0, 0, 0) while nothing is selected.
  int32_t SelX1() const;
  int32_t SelY1() const;
  int32_t SelX2() const;
  int32_t SelY2() const;
  // Selects the rectangle between two corners in bitmap pixels, the second
  // one exclusive (in either order), limited to the bitmap. Op iespAdd
  // adds it to the selection made; iespReplace starts anew. Nothing is
  // selected when the rectangle holds no pixel of the bitmap.
  void Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TIESelOp Op = iespReplace);
  void SelectAll();
  void Deselect() override;
  // Every pixel's selection strength turned over (selected ones unselected).
  void InvertSelection();
  // The selection with its mask, in the view's own selection record.
  void SaveSelectionToStream(TStream* Stream) override;
  // Reads a selection record (see SaveSelectionToStream) and makes it the
  // selection; a record of nothing selected deselects. With iersMoveToAdapt
  // a selection that no longer fits the bitmap moves back inside it, else
  // what falls outside is cut off. A record that is not one raises
  // EIEException "The selection record is damaged", leaving the selection
  // as it was.
  void LoadSelectionFromStream(TStream* Stream, TIERestoreSelectionOptions Options) override;
  // The saved-selection store: SaveSelection keeps the present selection
  // on top of it; RestoreSelection takes the top one back (false when the
  // store is empty), leaving the store without it.
  void SaveSelection();
  bool RestoreSelection(TIERestoreSelectionOptions Options);
  size_t SavedSelectionsCount() const { return fSavedSelections.size(); }
  // The width-to-height ratio new selections keep; -1 leaves them free.
  double SelectionLockAspectRatio = -1;
  // How far a colour may be from the clicked one and still join the magic
  // wand's selection.
  int32_t MagicWandTolerance = 15;
  // What the left button does on the image; iestNone leaves it to
  // MouseInteract. Changing the tool drops a shape not finished.
  TIESelectionTool SelectionTool() const { return fSelTool; }
  void SetSelectionTool(TIESelectionTool Value);

  // ---- Retouch and clone brushes (view_retouch.cpp) ----
  //
  // With MouseInteract exactly miRetouchTool or miCloneTool (and no
  // selection tool) the left button paints along the mouse path: on the
  // current layer when that is an image layer above the background (in its
  // own pixels, where its box lies over the image), else on the background
  // image. Every stroke, press to release, is one undo step of the
  // view's processing object, captioned RetouchUndoCaption or
  // CloneUndoCaption; OnBrushStroke follows each finished stroke.

  TIERetouchMode RetouchMode() const { return fRetouchMode; }
  void SetRetouchMode(TIERetouchMode Value) { fRetouchMode = Value; }
  TIEBrushSettings BrushSettings() const { return fBrush; }
  // Values are held to 1 .. kIEBrushMaxSize, 1 .. 100 and 0 .. 100.
  void SetBrushSettings(const TIEBrushSettings& Value);
  // The brush settings dialog, modal; true when OK changed the settings.
  bool BrushShowPropertiesDialog();
  // The clone tool's source point (bitmap pixels), set by Ctrl+click; a
  // stroke made without one paints nothing.
  bool CloneSourceSet() const { return fCloneSourceSet; }
  TPoint CloneSource() const { return fCloneSource; }
  void CancelCloneSource() { fCloneSourceSet = false; }
  String RetouchUndoCaption = QStringLiteral("Retouch");
  String CloneUndoCaption = QStringLiteral("Clone");
  TNotifyEvent OnBrushStroke;

  // ---- Layers ----
  //
  // The view keeps an ordered list of layers drawn bottom first; layer 0,
  // the background, is always there and is always an image layer whose
  // bitmap is IEBitmap(). Every layer is owned by the list. Indexes that are
  // out of range name no layer: a getter answers null, an operation does
  // nothing. The current layer is the one edited; with loAllowMultiSelect
  // any number of layers may be selected besides it.

  int32_t LayersCount() const override { return int32_t(fLayers.size()); }
  TIELayer* GetLayer(int32_t Index) const override;
  int32_t IndexOfLayer(const TIELayer* Layer) const override;
  int32_t LayersCurrent() const override { return fLayersCurrent; }
  // With layers above the background: the current one back to its aspect ratio.
  void RestoreCurrentLayerAspectRatio() override;
  // Makes Index current (held to the list) and raises OnLayerSelectionChange
  // when it changed.
  void SetLayersCurrent(int32_t Value);
  TIELayer* CurrentLayer() const { return GetLayer(fLayersCurrent); }
  // Every layer selected, locked ones and the background included, or none.
  void LayersSelectAll(bool Select);
  // A new layer of Kind appended at bitmap position (X, Y) with the size
  // W x H: X or Y -1 places it in the middle of the background, W or H 0 or
  // less gives the kind's default (image layers: their bitmap's size). The
  // new layer becomes current; returns its index.
  int32_t LayersAdd(TIELayerKind Kind, int32_t X = -1, int32_t Y = -1, int32_t W = 0, int32_t H = 0);
  // The same with a bitmap for an image layer: copied with DoCopy, else
  // taken over (the caller hands its ownership). Bitmap may be null. With
  // SetDefaults the kind's default look is applied first; with Select the
  // layer is selected (and current).
  int32_t LayersAddEx(TIELayerKind Kind, int32_t X, int32_t Y, int32_t W, int32_t H, TIEBitmap* Bitmap, bool DoCopy,
                      bool SetDefaults, bool Select);
  // Appends a layer made elsewhere (its owner becomes this view); returns
  // its index. Null adds nothing and returns -1.
  int32_t LayersAdd(std::unique_ptr<TIELayer> Layer);
  // Inserts a new layer of Kind at Index (1 .. count) and makes it current.
  int32_t LayersInsert(int32_t Index, TIELayerKind Kind);
  // Removes the layer at Index (kIELayersCurrentIndex, kIELayersSelectedIndex
  // for every selected one). Layer 0 is never removed: its bitmap is the
  // view's image. The current index then names the layer below the removed
  // one, or the same layer when one under it went.
  void LayersRemove(int32_t Index);
  // Every layer above the background goes; with IncludeLayer0 the
  // background is emptied too.
  void LayersClear(bool IncludeLayer0);
  // Moves the layer at CurIndex to NewIndex, the others closing up. A layer
  // reaches index 0 only when it is an image layer (it then becomes the
  // background); with SwapBackgroundProps the new background takes the old
  // one's locking and selectability. The current layer stays current.
  void LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps) override;
  // The selected layers above the background (the current one when none
  // is) moved to the front, one step up, one step down or to the back, in
  // the order they stood; the background stays the bottom layer. The
  // current layer stays current. (view_layer_edits.cpp)
  void LayersArrangeSelected(TIELayersArrangement Arrangement);
  // A new image layer made of the selected area of the image, at the
  // area's place: what a shaped selection leaves out is transparent, a
  // soft edge half so. It becomes current; its index, or -1 without a
  // selection. (view_layer_edits.cpp)
  int32_t LayersCreateFromSelection();
  // Layer Upper is merged onto Lower (either order of indexes) with its
  // blend mode and masks; the result replaces the lower one and the upper
  // one goes. The merged layer becomes current.
  void LayersMerge(int32_t Index1, int32_t Index2);
  // Every layer flattened into the background; AlphaCompositing keeps the
  // transparency of what no layer covers, else it becomes the background
  // colour. One layer remains, current.
  void LayersMergeAll(bool AlphaCompositing);
  // The view's picture of its layers, flattened at the background's size,
  // into Dest (an ie24RGB bitmap, with an alpha channel unless opaque).
  // FastOutput is the quick road the layers may take for previews.
  void LayersSaveMergedTo(TIEBitmap& Dest, bool FastOutput = false) override;
  // The layers above the background drawn over Dest, which stands for the
  // background; with AdjustSize Dest first takes the background's size.
  void LayersDrawTo(TIEBitmap& Dest, bool AdjustSize = false);
  // The layer at Index converted to NewKind (image or polyline layers),
  // replacing it at its place; image layers are left as they are unless
  // ConvertImages, and a polyline layer stays one. MakePolygons closes the
  // polylines made from lines and angles. The undo and smoothing arguments
  // are kept for callers.
  void LayersConvertLayersEx(int32_t Index, TIELayerKind NewKind, double QualityFactor, bool CropAlpha,
                             bool ConvertImages, bool DoSaveUndo, bool SmoothEdges, bool MakePolygons) override;
  // The rectangle enclosing every layer, in bitmap pixels.
  TRect LayersRect() const;

  // The layers document: all layers (or the selected ones, leaving out the
  // background or image layers as asked), with the merged picture as
  // thumbnail. Progress goes to Progress when given. A version below 9010
  // writes the current one.
  void LayersSaveToStream(TStream* Stream, TIOFileType CompressionFormat = -1, bool SelectedOnly = false,
                          bool ExcludeLayer0 = false, bool ExcludeImageLayers = false, bool SaveThumbnail = true,
                          const TIEProgressEvent& Progress = {}, int32_t IENVersion = 0);
  // Reads a layers document: with Append its layers come after those shown,
  // else they replace them (the document's first record becoming the
  // background when it holds one). False when Stream holds no layers
  // document; a damaged one raises EIEException and leaves every layer as
  // it was. The image parameters of the view's I/O component take the
  // document's head.
  bool LayersLoadFromStream(TStream* Stream, bool Append = false, const TIEProgressEvent& Progress = {});

  TIELayerOptions LayerOptions() const { return fLayerOptions; }
  void SetLayerOptions(TIELayerOptions Value);
  // Layer editing: boxes and grips are drawn, and layers keep their caches.
  bool IsLayerEditingMode() const { return fLayerEditing; }
  void SetLayerEditingMode(bool Value);
  void SetLayersTextRotateMode(TIELayerTextRotateMode V) { fTextRotateMode = V; }
  void SetLayersRotateStep(double V) { fRotateStep = V; }
  void SetLayersCropped(bool V) { fLayersCropped = V, SetLayersChanged(); }
  void SetMinBitmapSize(int32_t V) { fMinBitmapSize = V; }
  void SetLayersCaching(int32_t V) { fLayersCaching = V; }
  // The colour of the boxes of selected layers and of their grips.
  TColor LayersSelectionColor = clBlack;
  TColor LayersGripColor = clWhite;
  int32_t LayersGripSize = 7;

  // ---- TIELayerOwner (the layers' side) ----

  void LayersSelectByGroupIndex(int32_t GroupIndex, bool Select, bool UserAction) override;
  bool AllowMultiSelect() const override { return (fLayerOptions & LayerOptionBit(loAllowMultiSelect)) != 0; }
  bool ResizeOnRotate() const override { return (fLayerOptions & LayerOptionBit(loResizeOnRotate)) != 0; }
  TIELayerTextRotateMode LayersTextRotateMode() const override { return fTextRotateMode; }
  double LayersRotateStep() const override { return fRotateStep; }
  bool LayersCropped() const override { return fLayersCropped; }
  int32_t MinBitmapSize() const override { return fMinBitmapSize; }
  int32_t LayersCaching() const override { return fLayersCaching; }
  bool PdfViewerTakesLayers() const override { return false; }
  bool LayerEditing() const override { return fLayerEditing; }
  double MeasureDpiX() const override;
  double MeasureDpiY() const override;
  void SetLayersChanged() override;
  void LayerSelectionChanged(TIELayer* Layer) override;
  void RepointCurrentImage(TIEBitmap* From, TIEBitmap* To) override;

  // ---- In-place text editing (view_text_editor.cpp) ----

  // Opens an editor over the text layer at Index (above the background and
  // not read-only; anything else opens nothing) with its text: formatted
  // text in a rich editor, plain text in its font at the zoom. An editor
  // already open is applied first. Ctrl+Enter or leaving the editor gives
  // the layer the text; Escape drops the edit.
  void LayersActivateTextEditor(int32_t Index) override;
  // Closes the open editor, giving its layer the text when Apply.
  void LayersDeactivateTextEditor(bool Apply);
  int32_t TextEditingLayer() const override { return fTextEditingLayer; }
  // The open editor (a QPlainTextEdit or a QTextEdit), null when none.
  QWidget* TextEditor() const { return fTextEditor; }

  // ---- Events ----

  // The current layer or the selection of layers changed.
  TNotifyEvent OnLayerSelectionChange;
  // A selection was made where there was none, or the last one went
  // (by the mouse, a command or a restore alike).
  TNotifyEvent OnSelectionChange;
  // A layer above the background was rendered to be drawn: Dest is its
  // picture at its size, which the handler may change.
  TIEBeforeDrawLayerEvent OnBeforeDrawLayer;

  // After the image is drawn into the back buffer, before it is shown.
  TNotifyEvent OnDrawBackBuffer;
  // The view's own zoom change by wheel or click; the handler may change
  // the new zoom.
  TIEZoomEvent OnZoomIn;
  TIEZoomEvent OnZoomOut;
  // The I/O component (or, later, the processing object) finished a piece of work.
  TNotifyEvent OnFinishWork;
  TIEProgressEvent OnProgress;
  TIEIONotifyEvent OnIONotify;
  TNotifyEvent OnImageChange;
  // One event a completed wheel notch; Handled stops the view's own action.
  TIEMouseWheelUpDownEvent OnMouseWheelUp;
  TIEMouseWheelUpDownEvent OnMouseWheelDown;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TIEMouseEvent OnMouseDown;
  TIEMouseEvent OnMouseUp;
  TIEMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  // Key is a Qt key code; 0 stops the key.
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // ---- TIEIOView (the I/O component's side) ----

  TIEBitmap* GetIEBitmap() override { return fBitmap; }
  void IOUpdate() override;
  void IONotify(TIEIOWorkType Work) override;
  void SetProgressTask(TIETask Task) override { fProgressTask = Task; }
  // A widget view counts as placed: background work reaches it only by messages.
  bool HasParentWindow() const override { return true; }
  void PostIOMessage(uint32_t Msg, intptr_t WParam) override;
  // True while background work of the component runs or its messages wait.
  bool AsyncLoading() const override;
  // On the view's thread: waits for the component's background work and
  // handles the messages it left.
  void WaitForImageReady() override;
  void AddBitmapChangeHandler(TVazuzAdIO* IO) override;
  void RemoveBitmapChangeHandler(TVazuzAdIO* IO) override;
  // Tells every subscribed component and processing object that the
  // current bitmap changed.
  void CallBitmapChangeEvents();

  // ---- TIEProcessingView (the processing object's side) ----

  // The current layer's bitmap when it is an image layer, else the
  // background's (which then refuses processing: IsIEBitmapValid is false).
  TIEBitmap* CurrentBitmap() override;
  bool IsIEBitmapValid() override { return LayerBitmap(fLayersCurrent) != nullptr; }
  TIEBitmap* LayerBitmap(int32_t Index) override;
  bool PlacedInWindow() const override { return true; }
  double ViewZoom() const override { return fZoom; }
  TPoint BitmapToScreen(int32_t X, int32_t Y) const override { return TPoint{XBmp2Scr(X), YBmp2Scr(Y)}; }
  // The image under Rect changed: drawn again with the next paint.
  void RepaintScreenRect(const TRect& Rect) override;
  // The resolution of the image the view's I/O component loaded.
  bool ImageDpi(int32_t& DpiX, int32_t& DpiY) override;
  void AttachProcessor(TVazuzAdProc* Proc) override;
  void DetachProcessor(TVazuzAdProc* Proc) override;
  bool HasSelectedLayers() const override;
  bool LayersSaveSelectedToStream(TStream* Stream) override;
  bool LayersAppendFromStream(TStream* Stream) override;
  bool CurrentLayerToBitmap(TIEBitmap* Dest) override;
  bool CurrentLayerText(String& Text) override;
  int32_t AddImageLayer() override;
  void RemoveSelectedLayers(bool SaveUndo) override;
  bool PreventLayerDelete() const override { return (fLayerOptions & LayerOptionBit(loPreventLayerDelete)) != 0; }
  bool AutoUndoLayerChanges() const override {
    return (fLayerOptions & LayerOptionBit(loAutoUndoChangesByUser)) != 0;
  }
  void LockUpdate() override { LockPaint(); }
  void UnlockUpdate() override { UnlockPaint(); }
  void LayerSelectionChange() override;
  int32_t CurrentLayerIndex() const override { return fLayersCurrent; }
  // Layer undo snapshots (view_layer_undo.cpp): the records go raw, so that
  // taking one costs no coding.
  bool SaveLayerRecords(TStream* Stream, bool WithCurrentPixels) override;
  void RestoreLayerRecords(TStream* Stream) override;
  bool SaveLayersDocument(TStream* Stream) override;
  void RestoreLayersDocument(TStream* Stream, int32_t Current) override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  // The image part of the back buffer must be drawn again; Motion marks a
  // zoom or scroll, after which a delayed filter waits.
  void Invalidate(bool Motion);
  void Repaint();
  void ApplyAutoZoom();
  void SetZoomAndView(double NewZoom, int32_t NewViewX, int32_t NewViewY);
  void RenderImageLayer();
  // Leaves Covered (client pixels, right and bottom excluded) alone.
  void DrawBackground(TIEBitmap& Dest, const TRect& Covered);
  void DrawGrid(TBitmap& Dest);
  bool BackgroundWorkRuns() const;
  void HandleIOMessages();
  void HandleIOMessage(uint32_t Msg, intptr_t WParam);
  void WheelStep(int32_t Direction, const QPointF& Position, Qt::KeyboardModifiers Shift);
  void OwnZoom(double NewZoom, bool In, int32_t X, int32_t Y, bool AtPoint);
  // The part of the client area the image covers and the bitmap region it
  // shows there; false when none is visible.
  bool VisibleImage(TRect& Client, TRect& Bitmap, std::vector<int32_t>* Columns = nullptr,
                    std::vector<int32_t>* Rows = nullptr) const;
  void DrawSelection(TBitmap& Dest);
  // The mask at the bitmap's size, nothing selected.
  void ResetSelectionMask(int32_t BitsPerPixel);
  // Layers: the background's bitmap becomes the view's image (its owner
  // set, the components told) after the background may have changed.
  void SyncBackgroundBitmap();
  // The processing objects work on the current layer's bitmap: told when
  // that is another bitmap than the one they were last told of.
  void FollowCurrentLayer();
  void TellProcessors();
  // The index an operation names (current and selected resolved by the
  // caller), or -1.
  // LayersLoadFromStream; TakeHead: the I/O parameters take the document's
  // head (an undo step leaves them as they are).
  bool LoadLayersDocument(TStream* Stream, bool Append, const TIEProgressEvent& Progress, bool TakeHead);
  int32_t ResolveLayerIndex(int32_t Index) const;
  void RemoveLayerAt(int32_t Index);
  // Layers 0 .. Last flattened at the background's size into Dest.
  void FlattenLayers(int32_t Last, TIEBitmap& Dest, bool ForDisplay);
  // What the image render draws: the background alone, or the flattened
  // layers (kept until a layer or the image changes).
  TIEBitmap* DisplaySource();
  void DrawLayerBoxes(TBitmap& Dest);

  // The background layer's bitmap (owned by that layer).
  TIEBitmap* fBitmap = nullptr;
  TIELayerList fLayers;
  int32_t fLayersCurrent = 0;
  TIELayerOptions fLayerOptions = 0;
  bool fLayerEditing = false;
  TIELayerTextRotateMode fTextRotateMode = iermBoth;
  double fRotateStep = 45;
  bool fLayersCropped = false;
  QWidget* fTextEditor = nullptr;  // a child of the view while open
  TIELayer* fTextEditorLayer = nullptr;
  int32_t fTextEditingLayer = -1;
  int32_t fMinBitmapSize = 1;
  int32_t fLayersCaching = -1;
  std::unique_ptr<TIEBitmap> fLayersComposite;
  bool fLayersCompositeValid = false;
  std::unique_ptr<TVazuzAdIO> fIO;
  std::set<TVazuzAdIO*> fBitmapChangeHandlers;
  std::vector<TVazuzAdProc*> fProcessors;
  // The bitmap the processing objects were last pointed at.
  TIEBitmap* fProcessedBitmap = nullptr;
  std::unique_ptr<TVazuzAdProc> fProc;
  std::unique_ptr<TIEMask> fSelMask;
  std::vector<std::vector<uint8_t>> fSavedSelections;
  // The selection tool and the shape it is making (bitmap pixels); the
  // selection as it was when the shape began, for Shift's adding.
  TIESelectionTool fSelTool = TIESelectionTool::iestNone;
  bool fSelShaping = false;
  TIESelOp fSelOp = iespReplace;
  TPoint fSelStart;
  std::vector<TPoint> fSelPoints;
  std::vector<uint8_t> fSelBefore;
  bool SelectionToolEvent(QMouseEvent* Event);
  // The retouch and clone brushes (view_retouch.cpp).
  bool BrushToolEvent(QMouseEvent* Event);
  // One print of the brush centred on (X, Y); Direction is the stroke's
  // angle in degrees.
  void BrushDab(int32_t AtX, int32_t AtY, double Direction);
  void EndBrushStroke();
  // What the stroke paints: the current image layer's pixels when it began
  // on one above the background, else the background's; and how a point of
  // the background lies in those pixels.
  TIEBitmap* StrokeTarget() const;
  double StrokeScale(bool Vertical) const;
  TPoint ToStrokeTarget(const TPoint& P) const;
  TIELayer* fStrokeLayer = nullptr;
  TIERetouchMode fRetouchMode = iermBlur;
  TIEBrushSettings fBrush;
  bool fCloneSourceSet = false;
  TPoint fCloneSource;
  TPoint fCloneOffset;
  bool fStroking = false;
  // The mouse's last place in the stroke, and the last print's.
  TPoint fStrokeLast, fLastDab;
  // The distance walked since the last print, so that prints stay evenly
  // spaced however the mouse events fall.
  double fStrokeWalked = 0;
  // The image as the stroke found it: what the clone tool copies from.
  std::unique_ptr<TIEBitmap> fStrokeSource;
  void ShapeSelection(const TPoint& To, bool Finish);
  // The one way fSelected changes, so that OnSelectionChange hears of it.
  void SetSelectedState(bool Value);
  bool fSelected = false;
  bool fModified = false;
  TIETask fProgressTask = ietUnknown;
  TIEUpdateReason fUpdateReason = ieurDefault;

  double fZoom = 100;
  int32_t fViewX = 0, fViewY = 0;
  bool fAutoShrink = false, fAutoStretch = false, fCenter = true;
  int32_t fLockPaint = 0;

  TResampleFilter fZoomFilter = rfNone;
  bool fDelayZoomFilter = false;
  int32_t fDelayZoomTime = 300;
  // The delayed filter's turn has come: the next image render may filter.
  bool fFilterDue = true;
  QTimer* fDelayTimer = nullptr;  // child of the view
  TColor fBackground = clWhite;
  TIEBackgroundStyle fBackgroundStyle = iebsSolid;
  int32_t fChessSize = 16;
  TColor fChessColor1 = clNone, fChessColor2 = clNone;
  TIEDisplayGridKind fGridKind = iedgNone;
  TColor fGridColor = clSilver;

  // The image over its background at the client size (encapsulating
  // fImageBuffer's pixels), and the back buffer composed from it at each paint.
  std::unique_ptr<TBitmap> fImagePixels;
  std::unique_ptr<TIEBitmap> fImageBuffer;
  bool fImageBufferValid = false;
  std::unique_ptr<TBitmap> fBackBuffer;

  TWheelAccumulator fWheel;
  TIEMouseInteract fMouseInteract = MouseInteractBit(miScroll);
  int32_t fSmoothScrollValue = 0;
  TIESelectionBase fSelectionBase = iesbClientArea;
  bool fDragging = false;
  QPoint fDragStart;
  int32_t fDragViewX = 0, fDragViewY = 0;

  mutable std::mutex fMessagesMutex;
  std::deque<std::pair<uint32_t, intptr_t>> fMessages;
  bool fDrainQueued = false;
};
