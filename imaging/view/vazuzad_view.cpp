// The image view: state, zoom and scrolling, the back buffer, input, and
// the I/O protocol.
#include "imaging/view/vazuzad_view.h"

#include "imaging/layers/image_layer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

TRGB ToRGB(TColor Color) {
  const TColor c = ColorToRGB(Color);
  return TRGB{uint8_t((uint32_t(c) >> 16) & 0xFF), uint8_t((uint32_t(c) >> 8) & 0xFF), uint8_t(uint32_t(c) & 0xFF)};
}

void FillRow(uint8_t* Row, int32_t From, int32_t To, const TRGB& C) {
  for (int32_t x = From; x < To; ++x) std::memcpy(Row + size_t(x) * 3, &C, 3);
}

}  // namespace

// ---- Construction ------------------------------------------------------------

TVazuzAdView::TVazuzAdView(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // The background layer holds the view's image from the start.
  fLayers.push_back(std::make_unique<TIEImageLayer>(this));
  fBitmap = static_cast<TIEImageLayer*>(fLayers.front().get())->Bitmap();
  fBitmap->SetOwner(this);
  fProcessedBitmap = fBitmap;
  fSelMask = std::make_unique<TIEMask>();
  fIO = std::make_unique<TVazuzAdIO>(this);
  fIO->SetAttachedVazuzAd(this);
  // The component's work reports become the view's own events.
  fIO->OnFinishWork = [this](TObject*) {
    if (OnFinishWork) OnFinishWork(this);
  };
  fIO->OnProgress = [this](TObject*, int32_t per) {
    if (OnProgress) OnProgress(this, per);
  };
  fDelayTimer = new QTimer(this);
  fDelayTimer->setSingleShot(true);
  QObject::connect(fDelayTimer, &QTimer::timeout, this, [this] {
    fFilterDue = true;
    fImageBufferValid = false;
    Repaint();
  });
}

TVazuzAdView::~TVazuzAdView() {
  fDelayTimer->stop();
  // Background work of the component holds the bitmap until it ends.
  if (fIO) fIO->WaitThreads(false);
  const std::set<TVazuzAdIO*> handlers = fBitmapChangeHandlers;
  for (TVazuzAdIO* io : handlers)
    if (fBitmapChangeHandlers.count(io)) io->ViewBitmapChanged(this, 1);
  fBitmapChangeHandlers.clear();
  // Processing objects outliving the view must not keep its bitmap.
  for (TVazuzAdProc* proc : std::vector<TVazuzAdProc*>(fProcessors)) proc->ViewBitmapChanged(1);
  fProcessors.clear();
  fIO.reset();
  fBitmap->SetOwner(nullptr);
  // The layers must not reach the view while they go.
  for (auto& l : fLayers) l->SetOwner(nullptr);
  fLayers.clear();
}

// ---- Image -------------------------------------------------------------------

bool TVazuzAdView::IsEmpty() const { return fBitmap->IsEmpty() || fBitmap->PixelFormat() == ieNull; }

void TVazuzAdView::Blank() {
  fBitmap->Clear();
  fViewX = fViewY = 0;
  Update();
}

void TVazuzAdView::Assign(TIEBitmap* Source) {
  if (!Source) return;
  fBitmap->Assign(Source);
  Update();
  ImageChange(2);
}

void TVazuzAdView::Update() {
  SyncBackgroundBitmap();
  fLayersCompositeValid = false;
  // Layers made while the view is built reach it before it can draw.
  if (!fBitmap || !fDelayTimer) return;
  // An edit or a load that changed the size leaves a mask that fits no pixel.
  if (fSelected && (fSelMask->Width() != fBitmap->Width() || fSelMask->Height() != fBitmap->Height() || IsEmpty()))
    Deselect();
  ApplyAutoZoom();
  const TIEViewLayout l = Layout();
  fViewX = l.ViewX;
  fViewY = l.ViewY;
  Invalidate(false);
}

void TVazuzAdView::ImageChange(int32_t /*Source*/) {
  fLayersCompositeValid = false;
  if (OnImageChange) OnImageChange(this);
}

void TVazuzAdView::ApplyAutoZoom() {
  const int32_t w = fBitmap->Width(), h = fBitmap->Height();
  const int32_t cw = width(), ch = height();
  if (IsEmpty() || cw <= 0 || ch <= 0) return;
  const bool larger = w > cw || h > ch;
  const bool smaller = w < cw && h < ch;
  if ((fAutoShrink && larger) || (fAutoStretch && smaller)) {
    const double z = IEFitZoom(w, h, cw, ch);
    if (z != fZoom) {
      fZoom = z;
      Invalidate(true);
    }
  }
}

// ---- The background layer ----------------------------------------------------------

void TVazuzAdView::SyncBackgroundBitmap() {
  if (fLayers.empty()) return;
  if (fLayers.front()->Kind() != ielkImage) return;
  auto* background = static_cast<TIEImageLayer*>(fLayers.front().get());
  // Every image layer's bitmap reports its changes to the view, so an edit
  // of any of them repaints.
  for (auto& l : fLayers)
    if (l->Kind() == ielkImage) static_cast<TIEImageLayer*>(l.get())->Bitmap()->SetOwner(this);
  if (background->Bitmap() != fBitmap) {
    fBitmap = background->Bitmap();
    fLayersCompositeValid = false;
    CallBitmapChangeEvents();
  }
  FollowCurrentLayer();
}

TIEBitmap* TVazuzAdView::LayerBitmap(int32_t Index) {
  if (fLayers.empty()) return fBitmap;
  TIELayer* layer = GetLayer(std::clamp(Index, 0, LayersCount() - 1));
  return layer && layer->Kind() == ielkImage ? static_cast<TIEImageLayer*>(layer)->Bitmap() : nullptr;
}

TIEBitmap* TVazuzAdView::CurrentBitmap() {
  TIEBitmap* current = LayerBitmap(fLayersCurrent);
  return current ? current : fBitmap;
}

void TVazuzAdView::FollowCurrentLayer() {
  if (CurrentBitmap() != fProcessedBitmap) TellProcessors();
}

void TVazuzAdView::TellProcessors() {
  fProcessedBitmap = CurrentBitmap();
  for (TVazuzAdProc* proc : std::vector<TVazuzAdProc*>(fProcessors)) proc->ViewBitmapChanged(0);
}

// ---- Paint lock ----------------------------------------------------------------

void TVazuzAdView::LockPaint() { ++fLockPaint; }

int32_t TVazuzAdView::UnlockPaint() {
  if (fLockPaint > 0 && --fLockPaint == 0) Update();
  return fLockPaint;
}

// ---- Zoom and scrolling ----------------------------------------------------------

TIEViewLayout TVazuzAdView::Layout() const {
  return IEMakeViewLayout(IsEmpty() ? 0 : fBitmap->Width(), IsEmpty() ? 0 : fBitmap->Height(), width(), height(),
                          fZoom, fViewX, fViewY, fCenter);
}

void TVazuzAdView::SetZoomAndView(double NewZoom, int32_t NewViewX, int32_t NewViewY) {
  if (!std::isfinite(NewZoom)) return;
  NewZoom = std::clamp(NewZoom, kIEMinZoom, kIEMaxZoom);
  const TIEViewLayout l = IEMakeViewLayout(IsEmpty() ? 0 : fBitmap->Width(), IsEmpty() ? 0 : fBitmap->Height(),
                                           width(), height(), NewZoom, NewViewX, NewViewY, fCenter);
  if (NewZoom == fZoom && l.ViewX == fViewX && l.ViewY == fViewY) return;
  fZoom = NewZoom;
  fViewX = l.ViewX;
  fViewY = l.ViewY;
  fUpdateReason = ieurZoomed;
  Invalidate(true);
}

void TVazuzAdView::SetZoom(double Value) { ZoomAt(width() / 2, height() / 2, Value, false); }

void TVazuzAdView::ZoomAt(int32_t X, int32_t Y, double Value, bool Center) {
  if (!std::isfinite(Value)) return;
  Value = std::clamp(Value, kIEMinZoom, kIEMaxZoom);
  const TIEViewLayout l = Layout();
  const double bx = l.XScr2BmpF(X), by = l.YScr2BmpF(Y);
  const int32_t sx = Center ? width() / 2 : X, sy = Center ? height() / 2 : Y;
  int32_t vx = 0, vy = 0;
  IEViewForPoint(l.BitmapWidth, l.BitmapHeight, Value, bx, by, sx, sy, vx, vy);
  SetZoomAndView(Value, vx, vy);
}

void TVazuzAdView::ZoomIn() { SetZoom(IENextZoomStep(fZoom)); }

void TVazuzAdView::ZoomOut() { SetZoom(IEPriorZoomStep(fZoom)); }

void TVazuzAdView::Fit(bool StretchSmall) {
  if (IsEmpty()) return;
  const int32_t w = fBitmap->Width(), h = fBitmap->Height();
  double z = IEFitZoom(w, h, width(), height());
  if (!StretchSmall && w <= width() && h <= height()) z = 100;
  SetZoomAndView(z, 0, 0);
}

void TVazuzAdView::SetAutoShrink(bool Value) {
  fAutoShrink = Value;
  Update();
}

void TVazuzAdView::SetAutoStretch(bool Value) {
  fAutoStretch = Value;
  Update();
}

void TVazuzAdView::SetCenter(bool Value) {
  if (fCenter == Value) return;
  fCenter = Value;
  Update();
}

void TVazuzAdView::SetViewXY(int32_t X, int32_t Y) {
  const TIEViewLayout l = IEMakeViewLayout(IsEmpty() ? 0 : fBitmap->Width(), IsEmpty() ? 0 : fBitmap->Height(),
                                           width(), height(), fZoom, X, Y, fCenter);
  if (l.ViewX == fViewX && l.ViewY == fViewY) return;
  fViewX = l.ViewX;
  fViewY = l.ViewY;
  fUpdateReason = ieurScrolled;
  Invalidate(true);
}

int32_t TVazuzAdView::XScr2Bmp(int32_t X, bool) const { return Layout().XScr2Bmp(X); }
int32_t TVazuzAdView::YScr2Bmp(int32_t Y, bool) const { return Layout().YScr2Bmp(Y); }
int32_t TVazuzAdView::XBmp2Scr(int32_t X, bool) const { return Layout().XBmp2Scr(X); }
int32_t TVazuzAdView::YBmp2Scr(int32_t Y, bool) const { return Layout().YBmp2Scr(Y); }

// ---- Drawing settings ----------------------------------------------------------------

void TVazuzAdView::SetZoomFilter(TResampleFilter Value) {
  if (fZoomFilter == Value) return;
  fZoomFilter = Value;
  Invalidate(false);
}

void TVazuzAdView::SetDelayZoomFilter(bool Value) {
  fDelayZoomFilter = Value;
  if (!Value) {
    fDelayTimer->stop();
    fFilterDue = true;
  }
  Invalidate(false);
}

void TVazuzAdView::SetDelayZoomTime(int32_t Value) { fDelayZoomTime = std::clamp(Value, 0, 60000); }

void TVazuzAdView::SetBackground(TColor Value) {
  fBackground = Value;
  Invalidate(false);
}

void TVazuzAdView::SetBackgroundStyle(TIEBackgroundStyle Value) {
  fBackgroundStyle = Value;
  Invalidate(false);
}

void TVazuzAdView::SetChessboardStyle(int32_t Size, TColor Color1, TColor Color2) {
  fChessSize = std::clamp(Size, 1, 4096);
  fChessColor1 = Color1;
  fChessColor2 = Color2;
  Invalidate(false);
}

void TVazuzAdView::SetDisplayGridKind(TIEDisplayGridKind Value) {
  fGridKind = Value;
  Invalidate(false);
}

void TVazuzAdView::SetDisplayGridColor(TColor Value) {
  fGridColor = Value;
  Invalidate(false);
}

// ---- Painting --------------------------------------------------------------------

void TVazuzAdView::Invalidate(bool Motion) {
  fImageBufferValid = false;
  if (Motion && fDelayZoomFilter && fZoomFilter != rfNone) {
    // The filter waits until zooming and scrolling have rested.
    fFilterDue = false;
    fDelayTimer->start(fDelayZoomTime);
  }
  Repaint();
}

void TVazuzAdView::Repaint() {
  if (fLockPaint == 0) update();
}

bool TVazuzAdView::BackgroundWorkRuns() const { return fIO && fIO->ThreadsCount() > 0; }

void TVazuzAdView::DrawBackground(TIEBitmap& Dest, const TRect& Covered) {
  const int32_t w = Dest.Width(), h = Dest.Height();
  const bool chess = fBackgroundStyle == iebsChessboard;
  const TRGB c1 = ToRGB(chess ? (fChessColor1 == clNone ? clWhite : fChessColor1) : fBackground);
  const TRGB c2 = ToRGB(fChessColor2 == clNone ? clSilver : fChessColor2);
  // Fills columns From .. To - 1 of one row.
  auto fill = [&](uint8_t* Row, int32_t Y, int32_t From, int32_t To) {
    if (!chess) {
      FillRow(Row, From, To, c1);
      return;
    }
    const bool oddRow = (Y / fChessSize) % 2 != 0;
    for (int32_t x = From; x < To;) {
      const int32_t end = std::min((x / fChessSize + 1) * fChessSize, To);
      const bool odd = ((x / fChessSize) % 2 != 0) != oddRow;
      FillRow(Row, x, end, odd ? c2 : c1);
      x = end;
    }
  };
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(Dest.GetScanline(y));
    if (!row) continue;
    // Pixels an opaque image will cover are left to it.
    if (y >= Covered.Top && y < Covered.Bottom && Covered.Left < Covered.Right) {
      fill(row, y, 0, std::clamp(Covered.Left, 0, w));
      fill(row, y, std::clamp(Covered.Right, 0, w), w);
    } else {
      fill(row, y, 0, w);
    }
  }
}

bool TVazuzAdView::VisibleImage(TRect& Client, TRect& Bitmap, std::vector<int32_t>* Columns,
                                std::vector<int32_t>* Rows) const {
  const int32_t cw = std::max(width(), 1), ch = std::max(height(), 1);
  const TIEViewLayout l = Layout();
  const int32_t x1 = std::max(0, l.ImageLeft()), y1 = std::max(0, l.ImageTop());
  const int32_t x2 = int32_t(std::min<int64_t>(cw, int64_t(l.ImageLeft()) + l.ExtentX)) - 1;
  const int32_t y2 = int32_t(std::min<int64_t>(ch, int64_t(l.ImageTop()) + l.ExtentY)) - 1;
  if (IsEmpty() || x2 < x1 || y2 < y1) return false;
  Client = TRect(x1, y1, x2 + 1, y2 + 1);
  // Tables of our own, so that the pixels drawn are exactly those the
  // coordinate conversions name, however far the image is scrolled.
  std::vector<int32_t> xt = IEColumnTable(l, x1, x2), yt = IERowTable(l, y1, y2);
  Bitmap = TRect(xt.front(), yt.front(), xt.back() + 1, yt.back() + 1);
  if (Columns) *Columns = std::move(xt);
  if (Rows) *Rows = std::move(yt);
  return true;
}

void TVazuzAdView::RenderImageLayer() {
  const int32_t cw = std::max(width(), 1), ch = std::max(height(), 1);
  if (!fImagePixels || fImagePixels->Width() != cw || fImagePixels->Height() != ch) {
    fImageBuffer.reset();
    fImagePixels = std::make_unique<TBitmap>();
    fImagePixels->SetPixelFormat(pf24bit);
    fImagePixels->SetSize(cw, ch);
    // The container draws straight into the platform bitmap's rows: both
    // lay 24-bit rows top-down, padded to 4 bytes.
    fImageBuffer = std::make_unique<TIEBitmap>();
    fImageBuffer->EncapsulateMemory(fImagePixels->ScanLine(0), cw, ch, ie24RGB, false, ieboTOPLEFT);
  }
  fImageBufferValid = true;
  TRect client, region;
  TIEArrayOfInteger xt, yt;
  const bool visible = VisibleImage(client, region, &xt, &yt);
  TIEBitmap* source = IsEmpty() ? fBitmap : DisplaySource();
  const bool opaque = !IsEmpty() && source->AlphaLocation() != iaRGBA &&
                      (!source->HasAlphaChannel(false) || source->AlphaChannelOpt()->Full());
  DrawBackground(*fImageBuffer, opaque && visible ? client : TRect());
  if (!visible) return;
  const int32_t x1 = client.Left, y1 = client.Top, x2 = client.Right - 1, y2 = client.Bottom - 1;
  const int32_t xs = region.Left, ys = region.Top;
  const int32_t dxs = region.Right - xs, dys = region.Bottom - ys;
  const bool filtered = fZoomFilter != rfNone && (!fDelayZoomFilter || fFilterDue);
  const bool solid = fBackgroundStyle == iebsSolid;
  auto draw = [&](TResampleFilter Filter) {
    source->RenderToTIEBitmap(fImageBuffer.get(), &xt, &yt, nullptr, x1, y1, x2 - x1 + 1, y2 - y1 + 1, xs, ys, dxs,
                               dys, true, solid, 255, Filter, true, ielNormal, 1.0);
  };
  try {
    draw(filtered ? fZoomFilter : rfNone);
  } catch (...) {
    // A filter the library cannot apply (yet) still leaves a picture.
    if (!filtered) return;
    try {
      DrawBackground(*fImageBuffer, TRect());
      draw(rfNone);
    } catch (...) {
      // This runs inside a paint event, which nothing may leave: the
      // background stays.
    }
  }
}

void TVazuzAdView::DrawGrid(TBitmap& Dest) {
  if (fGridKind != iedgPixelGrid || IsEmpty()) return;
  if (fZoom < double(IEGetGlobalSettings()->MinZoomDisplayGrid())) return;
  const TIEViewLayout l = Layout();
  const int32_t w = Dest.Width(), h = Dest.Height();
  const int32_t x1 = std::max(0, l.ImageLeft()), y1 = std::max(0, l.ImageTop());
  const int32_t x2 = int32_t(std::min<int64_t>(w, int64_t(l.ImageLeft()) + l.ExtentX));
  const int32_t y2 = int32_t(std::min<int64_t>(h, int64_t(l.ImageTop()) + l.ExtentY));
  if (x2 <= x1 || y2 <= y1) return;
  const TRGB c = ToRGB(fGridColor);
  // A line on the first client column and row of every bitmap pixel.
  std::vector<int32_t> columns;
  for (int32_t bx = std::max(0, l.XScr2Bmp(x1)); bx < l.BitmapWidth; ++bx) {
    const int32_t sx = l.XBmp2Scr(bx);
    if (sx >= x2) break;
    if (sx >= x1) columns.push_back(sx);
  }
  std::vector<bool> lineRow(size_t(h), false);
  for (int32_t by = std::max(0, l.YScr2Bmp(y1)); by < l.BitmapHeight; ++by) {
    const int32_t sy = l.YBmp2Scr(by);
    if (sy >= y2) break;
    if (sy >= y1) lineRow[size_t(sy)] = true;
  }
  for (int32_t y = y1; y < y2; ++y) {
    auto* row = static_cast<uint8_t*>(Dest.ScanLine(y));
    if (lineRow[size_t(y)]) {
      FillRow(row, x1, x2, c);
    } else {
      for (int32_t sx : columns) std::memcpy(row + size_t(sx) * 3, &c, 3);
    }
  }
}

void TVazuzAdView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Locked, or the bitmap busy with background work: the last picture.
  if (fLockPaint == 0 && !BackgroundWorkRuns()) {
    try {
      if (!fImageBufferValid || !fImagePixels || fImagePixels->Width() != std::max(width(), 1) ||
          fImagePixels->Height() != std::max(height(), 1))
        RenderImageLayer();
      if (!fBackBuffer) {
        fBackBuffer = std::make_unique<TBitmap>();
        fBackBuffer->SetPixelFormat(pf24bit);
      }
      if (fBackBuffer->Width() != fImagePixels->Width() || fBackBuffer->Height() != fImagePixels->Height())
        fBackBuffer->SetSize(fImagePixels->Width(), fImagePixels->Height());
      std::memcpy(fBackBuffer->ScanLine(0), fImagePixels->ScanLine(0),
                  size_t(fImagePixels->BytesPerScanline()) * size_t(fImagePixels->Height()));
      DrawGrid(*fBackBuffer);
      DrawLayerBoxes(*fBackBuffer);
      DrawSelection(*fBackBuffer);
      if (OnDrawBackBuffer) OnDrawBackBuffer(this);
    } catch (...) {
      // Nothing may leave a paint event; what was drawn is shown.
    }
  }
  if (fBackBuffer && !fBackBuffer->Empty())
    painter.drawImage(0, 0, fBackBuffer->AsQImage());
  else
    painter.fillRect(rect(), TColorToQColor(fBackground));
}

void TVazuzAdView::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  Update();
}

// ---- Mouse and keys ------------------------------------------------------------------

void TVazuzAdView::wheelEvent(QWheelEvent* Event) {
  Event->accept();
  const int32_t steps = fWheel.Add(*Event);
  for (int32_t i = 0; i < std::abs(steps); ++i) WheelStep(steps > 0 ? 1 : -1, Event->position(), Event->modifiers());
}

void TVazuzAdView::WheelStep(int32_t Direction, const QPointF& Position, Qt::KeyboardModifiers Shift) {
  bool handled = false;
  const TPoint pos(int32_t(Position.x()), int32_t(Position.y()));
  if (Direction > 0) {
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, pos, handled);
  } else if (OnMouseWheelDown) {
    OnMouseWheelDown(this, Shift, pos, handled);
  }
  if (handled) return;
  const TIEMouseWheelParams& p = MouseWheelParams;
  const int32_t d = p.InverseDirection ? -Direction : Direction;
  switch (p.Action) {
    case iemwNone: return;
    case iemwVScroll: {
      const int32_t step = p.Variation == iemwPercentage ? int32_t(int64_t(height()) * p.Value / 100) : p.Value;
      SetViewXY(fViewX, int32_t(std::clamp<int64_t>(int64_t(fViewY) - int64_t(d) * step, INT32_MIN, INT32_MAX)));
      return;
    }
    case iemwZoom: {
      const double v = std::max(p.Value, 0);
      double z = fZoom;
      if (p.Variation == iemwPercentage)
        z = d > 0 ? fZoom * (1 + v / 100) : fZoom / (1 + v / 100);
      else
        z = fZoom + d * v;
      OwnZoom(z, d > 0, pos.X, pos.Y, p.ZoomPosition == iemwMouse);
      return;
    }
  }
}

void TVazuzAdView::OwnZoom(double NewZoom, bool In, int32_t X, int32_t Y, bool AtPoint) {
  NewZoom = std::clamp(NewZoom, kIEMinZoom, kIEMaxZoom);
  if (In && OnZoomIn) OnZoomIn(this, NewZoom);
  if (!In && OnZoomOut) OnZoomOut(this, NewZoom);
  if (AtPoint)
    ZoomAt(X, Y, NewZoom, false);
  else
    SetZoom(NewZoom);
}

void TVazuzAdView::mousePressEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), p.x(), p.y());
  if (SelectionToolEvent(Event)) {
    // The selection tool took the button.
  } else if (BrushToolEvent(Event)) {
    // The brush paints.
  } else if (Event->button() == Qt::LeftButton && (fMouseInteract & MouseInteractBit(miScroll))) {
    fDragging = true;
    fDragStart = p;
    fDragViewX = fViewX;
    fDragViewY = fViewY;
  } else if (fMouseInteract & MouseInteractBit(miZoom)) {
    if (Event->button() == Qt::LeftButton) OwnZoom(IENextZoomStep(fZoom), true, p.x(), p.y(), true);
    if (Event->button() == Qt::RightButton) OwnZoom(IEPriorZoomStep(fZoom), false, p.x(), p.y(), true);
  }
  Event->accept();
}

void TVazuzAdView::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (SelectionToolEvent(Event)) {
    // The selection tool follows the mouse.
  } else if (BrushToolEvent(Event)) {
    // The brush follows the mouse.
  } else if (fDragging && (Event->buttons() & Qt::LeftButton)) {
    SetViewXY(fDragViewX - (p.x() - fDragStart.x()), fDragViewY - (p.y() - fDragStart.y()));
  }
  if (OnMouseMove) OnMouseMove(this, Event->modifiers(), p.x(), p.y());
  Event->accept();
}

void TVazuzAdView::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (!SelectionToolEvent(Event)) BrushToolEvent(Event);
  if (Event->button() == Qt::LeftButton) {
    fDragging = false;
    // A click is a left press and release on the view, as the platform counts it.
    if (rect().contains(p) && OnClick) OnClick(this);
  }
  if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), p.x(), p.y());
  Event->accept();
}

void TVazuzAdView::mouseDoubleClickEvent(QMouseEvent* Event) {
  SelectionToolEvent(Event);
  if (Event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
  Event->accept();
}

void TVazuzAdView::enterEvent(QEnterEvent* Event) {
  QWidget::enterEvent(Event);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TVazuzAdView::keyPressEvent(QKeyEvent* Event) {
  int key = Event->key();
  if (OnKeyDown) OnKeyDown(this, key, Event->modifiers());
  if (key == 0) {
    Event->accept();
    return;
  }
  if (!Event->text().isEmpty() && OnKeyPress) {
    QChar c = Event->text().at(0);
    OnKeyPress(this, c);
    if (c.isNull()) {
      Event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(Event);
}

void TVazuzAdView::keyReleaseEvent(QKeyEvent* Event) {
  int key = Event->key();
  if (OnKeyUp) OnKeyUp(this, key, Event->modifiers());
  if (key == 0) {
    Event->accept();
    return;
  }
  QWidget::keyReleaseEvent(Event);
}

// ---- The I/O protocol ----------------------------------------------------------------

void TVazuzAdView::IOUpdate() {
  fUpdateReason = ieurIO;
  Update();
  ImageChange(2);
}

void TVazuzAdView::IONotify(TIEIOWorkType Work) {
  if (OnIONotify) OnIONotify(this, Work);
}

void TVazuzAdView::PostIOMessage(uint32_t Msg, intptr_t WParam) {
  std::lock_guard<std::mutex> lock(fMessagesMutex);
  fMessages.emplace_back(Msg, WParam);
  if (fDrainQueued) return;
  fDrainQueued = true;
  // Runs on the view's thread; dropped if the view is gone by then.
  QMetaObject::invokeMethod(this, [this] { HandleIOMessages(); }, Qt::QueuedConnection);
}

void TVazuzAdView::HandleIOMessages() {
  for (;;) {
    std::pair<uint32_t, intptr_t> m;
    {
      std::lock_guard<std::mutex> lock(fMessagesMutex);
      if (fMessages.empty()) {
        fDrainQueued = false;
        return;
      }
      m = fMessages.front();
      fMessages.pop_front();
    }
    try {
      HandleIOMessage(m.first, m.second);
    } catch (...) {
      // This runs from Qt's event loop, which no exception may reach; a
      // handler that fails must not stop the messages behind it.
    }
  }
}

void TVazuzAdView::HandleIOMessage(uint32_t Msg, intptr_t WParam) {
  switch (Msg) {
    case IEM_UPDATE:
      // The component leaves the view's flag to this message.
      fModified = false;
      IOUpdate();
      break;
    case IEM_IONOTIFY:
      if (WParam >= ieftBeforeLoad && WParam <= ieftAborted) IONotify(TIEIOWorkType(WParam));
      break;
    case IEM_PROGRESS:
      if (fIO && fIO->OnProgress) fIO->OnProgress(fIO.get(), int32_t(std::clamp<intptr_t>(WParam, 0, 100)));
      break;
    case IEM_FINISHWORK:
      if (fIO) fIO->FinishWorkFromView();
      break;
    default:
      break;
  }
}

bool TVazuzAdView::AsyncLoading() const {
  if (BackgroundWorkRuns()) return true;
  std::lock_guard<std::mutex> lock(fMessagesMutex);
  return !fMessages.empty();
}

void TVazuzAdView::WaitForImageReady() {
  if (fIO && !fIO->IsInsideAsyncThread()) fIO->WaitThreads(false);
  if (QThread::currentThread() == thread()) HandleIOMessages();
}

void TVazuzAdView::AddBitmapChangeHandler(TVazuzAdIO* IO) {
  if (IO) fBitmapChangeHandlers.insert(IO);
}

void TVazuzAdView::RemoveBitmapChangeHandler(TVazuzAdIO* IO) { fBitmapChangeHandlers.erase(IO); }

void TVazuzAdView::CallBitmapChangeEvents() {
  const std::set<TVazuzAdIO*> handlers = fBitmapChangeHandlers;
  for (TVazuzAdIO* io : handlers)
    if (fBitmapChangeHandlers.count(io)) io->ViewBitmapChanged(this, 0);
  TellProcessors();
}

// ---- TIEProcessingView -----------------------------------------------------------

TVazuzAdProc* TVazuzAdView::Proc() {
  if (!fProc) {
    fProc = std::make_unique<TVazuzAdProc>(true);
    fProc->SetAttachedVazuzAd(this);
  }
  return fProc.get();
}

void TVazuzAdView::RepaintScreenRect(const TRect& Rect) {
  fImageBufferValid = false;
  if (fLockPaint == 0) update(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top));
}

bool TVazuzAdView::ImageDpi(int32_t& DpiX, int32_t& DpiY) {
  TIOParams* params = fIO ? fIO->Params() : nullptr;
  if (!params) return false;
  DpiX = params->DpiX();
  DpiY = params->DpiY();
  return true;
}
