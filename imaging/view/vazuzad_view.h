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
#include "imaging/processing/engine/processing_view.h"
#include "imaging/settings/ie_settings_types.h"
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

// ---- The view -----------------------------------------------------------------

class TVazuzAdView : public QWidget,
                     public TObject,
                     public TIEIOView,
                     public TIEBitmapOwner,
                     public TIEProcessingView {
 public:
  explicit TVazuzAdView(QWidget* Parent = nullptr);
  // Waits for the I/O component's background work, tells every subscribed
  // component that the view goes away, then frees the component.
  ~TVazuzAdView() override;
  TVazuzAdView(const TVazuzAdView&) = delete;
  TVazuzAdView& operator=(const TVazuzAdView&) = delete;

  // ---- Image and components ----

  // The bitmap shown (owned by the view; never null).
  TIEBitmap* IEBitmap() const { return fBitmap.get(); }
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
  double ZoomX() const { return fZoom; }
  double ZoomY() const { return fZoom; }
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

  // Client pixel to bitmap pixel and back; ConsiderLayer is for views with
  // layers and changes nothing here.
  int32_t XScr2Bmp(int32_t X, bool ConsiderLayer = true) const;
  int32_t YScr2Bmp(int32_t Y, bool ConsiderLayer = true) const;
  int32_t XBmp2Scr(int32_t X, bool ConsiderLayer = true) const;
  int32_t YBmp2Scr(int32_t Y, bool ConsiderLayer = true) const;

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

  // ---- Events ----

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

  TIEBitmap* GetIEBitmap() override { return fBitmap.get(); }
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

  TIEBitmap* CurrentBitmap() override { return fBitmap.get(); }
  bool PlacedInWindow() const override { return true; }
  double ViewZoom() const override { return fZoom; }
  TPoint BitmapToScreen(int32_t X, int32_t Y) const override { return TPoint{XBmp2Scr(X), YBmp2Scr(Y)}; }
  // The image under Rect changed: drawn again with the next paint.
  void RepaintScreenRect(const TRect& Rect) override;
  // The resolution of the image the view's I/O component loaded.
  bool ImageDpi(int32_t& DpiX, int32_t& DpiY) override;
  void AttachProcessor(TVazuzAdProc* Proc) override;
  void DetachProcessor(TVazuzAdProc* Proc) override;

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

  std::unique_ptr<TIEBitmap> fBitmap;
  std::unique_ptr<TVazuzAdIO> fIO;
  std::set<TVazuzAdIO*> fBitmapChangeHandlers;
  std::vector<TVazuzAdProc*> fProcessors;
  std::unique_ptr<TVazuzAdProc> fProc;
  std::unique_ptr<TIEMask> fSelMask;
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
