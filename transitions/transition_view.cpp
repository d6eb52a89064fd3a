#include "transitions/transition_view.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/os/system_info.h"
#include "platform/rtl/string_list.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <random>

namespace {

QRect QRectOf(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

// A 32-bit bitmap's pixels as an image to draw, the fourth byte ignored
// (the styles leave it as the pictures had it).
QImage OpaqueView(const TBitmap& Bitmap) {
  return QImage(Bitmap.Bits(), Bitmap.Width(), Bitmap.Height(), Bitmap.BytesPerScanline(), QImage::Format_RGB32);
}

// The same pixels as an image to draw on: a painter on the read-only view
// above would paint into a copy of its own and leave the bitmap as it was.
QImage WritableView(TBitmap& Bitmap) {
  return QImage(Bitmap.Bits(), Bitmap.Width(), Bitmap.Height(), Bitmap.BytesPerScanline(), QImage::Format_RGB32);
}

// The graphic drawn into an image of its own size, so it can be painted
// while the widget's painter is open.
QImage ImageOfGraphic(TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return {};
  QImage image(Graphic->Width(), Graphic->Height(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  TCanvas canvas(&image);
  canvas.Draw(0, 0, Graphic);
  return image;
}

}  // namespace

TCustomTransitionView::TCustomTransitionView(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 100);
  fPicture.OnChange = [this](TObject*) { PictureChanged(); };
  fBgPicture.OnChange = [this](TObject*) { BgPictureChanged(); };
  // The generator the unseeded styles draw from, started differently in
  // each run as the platform's randomised generator is.
  fContext.Random.Seed = std::random_device{}();
  fHooks.BeforeNewFrame = [this](TBitmap* P, TBitmap* S) { DoBeforeNewFrame(P, S); };
  fHooks.CustomDraw = [this](TBitmap* P, TBitmap* S) { DoCustomDraw(P, S); };
  fHooks.AfterNewFrame = [this](TBitmap* P, TBitmap* S) { DoAfterNewFrame(P, S); };
}

TCustomTransitionView::~TCustomTransitionView() {
  fDestroying = true;
  Stop();
  StopTimer();
}

bool TCustomTransitionView::Empty() const {
  const TGraphic* graphic = const_cast<TPicture&>(fPicture).Graphic();
  return graphic == nullptr || graphic->Empty();
}

// ---- properties --------------------------------------------------------------

void TCustomTransitionView::SetBgMode(TBackgroundMode Value) {
  if (Value == fBgMode) return;
  fBgMode = Value;
  if (fBgPicture.Graphic() != nullptr) {
    if (fDynamicOldPic && fOldPic) UpdateOldPic();
    update();
  }
}

void TCustomTransitionView::SetCenter(bool Value) {
  if (Value == fCenter) return;
  fCenter = Value;
  CalculatePicRect();
  if (!fDisplay.Empty()) update();
}

void TCustomTransitionView::SetStretch(bool Value) {
  if (Value == fStretch) return;
  fStretch = Value;
  CalculatePicRect();
  if (!fDisplay.Empty()) update();
}

void TCustomTransitionView::SetProportional(bool Value) {
  if (Value == fProportional) return;
  fProportional = Value;
  CalculatePicRect();
  if (!fDisplay.Empty()) update();
}

void TCustomTransitionView::SetFrameColor(TColor Value) {
  if (Value == fFrameColor) return;
  fFrameColor = Value;
  if (fFrameWidth != 0 && !fDisplay.Empty()) update();
}

void TCustomTransitionView::SetFrameWidth(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == fFrameWidth) return;
  fFrameWidth = Value;
  ApplyAutoSize();
  if (!fDisplay.Empty()) {
    CalculatePicRect();
    update();
  }
}

void TCustomTransitionView::SetColor(TColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  update();
}

void TCustomTransitionView::SetAutoSize(bool Value) {
  fAutoSize = Value;
  ApplyAutoSize();
}

void TCustomTransitionView::SetStep(uint16_t Value) {
  if (Value == 0) Value = 1;
  if (Value > 100) Value = 99;
  fStep = Value;
}

void TCustomTransitionView::SetStyle(TShowStyle Value) {
  if (Value < 0 || Value > kTransitionStyleCount || Value == fStyle) return;
  fStyle = Value;
  if (fBusy && fManual && !fStopping) {
    RenderFrame();
    update(QRectOf(fDisplayRect));
  }
}

String TCustomTransitionView::StyleName() const {
  const TShowStyle style = fStyle;
  if (style == 0) return QStringLiteral("Custom");
  return QString::fromLatin1(TVEffects()[size_t(style - 1)].Name);
}

void TCustomTransitionView::SetStyleName(const String& Value) {
  if (Value.compare(QStringLiteral("Custom"), Qt::CaseInsensitive) == 0) {
    SetStyle(0);
    return;
  }
  for (TShowStyle s = 1; s <= kTransitionStyleCount; ++s) {
    if (Value.compare(QString::fromLatin1(TVEffects()[size_t(s - 1)].Name), Qt::CaseInsensitive) == 0) {
      SetStyle(s);
      return;
    }
  }
}

void TCustomTransitionView::SetManual(bool Value) {
  if (Value == fManual) return;
  fManual = Value;
  StopTimer();
  if (!fBusy) {
    fProgress = fReverse ? 100 : 0;
  } else if (!Value) {
    Animate();
  }
}

void TCustomTransitionView::GetStyleNames(TStrings* Names) {
  if (Names == nullptr) return;
  Names->BeginUpdate();
  for (const TEffect& effect : TVEffects()) Names->Add(QString::fromLatin1(effect.Name));
  Names->EndUpdate();
}

// ---- running a transition ----------------------------------------------------

void TCustomTransitionView::Execute() {
  if (Empty() || fBusy) return;
  fBusy = true;
  ++fGeneration;
  try {
    Prepare();
    if (!fManual && !fStopping) Animate();
  } catch (...) {
    StopTimer();
    {
      std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
      fPic.reset();
      fOldPic.reset();
    }
    fBusy = false;
    throw;
  }
}

void TCustomTransitionView::Prepare() {
  TGraphic* graphic = fPicture.Graphic();
  const int32_t w = graphic->Width(), h = graphic->Height();
  {
    std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
    fOldScreen = QImage();
    fOldScreenArea = QRegion();
    fOldPic = std::make_unique<TBitmap>();
    // A new picture of another size still comes in over the one on screen:
    // the screen as it stands now, taken before the display rectangle moves,
    // gives the old picture its place inside the new rectangle, and where
    // the old picture reached beyond it, it fades out as the new one comes
    // in. Only without a picture on screen, or with OverDraw off, does the
    // transition start from the background alone.
    QImage onScreen;
    const QRect oldFrame = FrameRect();
    const bool overDraw = fOverDraw && !fDisplay.Empty();
    if (overDraw && fDisplay.Width() == w && fDisplay.Height() == h) {
      fDynamicOldPic = false;
      fOldPic->Assign(&fDisplay);
    } else {
      if (overDraw) onScreen = ScreenImage();
      fDynamicOldPic = onScreen.isNull();
      fOldPic->SetPixelFormat(pf32bit);
      fOldPic->SetSize(w, h);
    }
    fOldPic->SetPixelFormat(pf32bit);

    fPic = std::make_unique<TBitmap>();
    fPic->SetPixelFormat(pf32bit);
    fPic->SetSize(w, h);
    TCanvas* canvas = fPic->Canvas();
    canvas->Brush()->Color = fColor;
    canvas->Brush()->Style = bsSolid;
    canvas->FillRect(TRect(0, 0, w, h));
    // Drawing the graphic is no change of the picture.
    TNotifyEvent changed = std::exchange(fPicture.OnChange, nullptr);
    try {
      canvas->Draw(0, 0, graphic);
    } catch (...) {
      fPicture.OnChange = std::move(changed);
      throw;
    }
    fPicture.OnChange = std::move(changed);
    // The same for every frame of this transition, and new with each new
    // picture bitmap.
    fContext.PictureSeed = uint32_t(reinterpret_cast<uintptr_t>(fPic.get()) >> 4) ^ uint32_t(fGeneration);

    fDisplay.SetPixelFormat(pf32bit);
    fDisplay.SetSize(w, h);
    fPicRect = TRect(0, 0, w, h);
    CalculatePicRect();
    if (!onScreen.isNull()) {
      DrawBehindDisplay(onScreen);
      fOldScreenArea = QRegion(oldFrame & rect()).subtracted(QRegion(FrameRect()));
      if (!fOldScreenArea.isEmpty()) fOldScreen = onScreen;
    }
    fDisplay.Assign(fOldPic.get());
    fContext.ForgetFrame();
    fProgress = fReverse ? 100 : 0;
  }
  update();
  DoStart(fPic.get(), fOldPic.get());
}

void TCustomTransitionView::Animate() {
  fLastUpdateTime = GetTickCount();
  if (fThreaded) {
    StartTimer();
    return;
  }
  QPointer<QWidget> alive(this);
  const uint64_t generation = fGeneration;
  const auto running = [&] { return alive && fBusy && !fStopping && !fManual && fGeneration == generation; };
  bool more = NextFrame();
  while (more && running()) {
    // The first step is taken at once, each later one Delay milliseconds
    // after the one before; events are handled meanwhile.
    const uint32_t due = GetTickCount() + fDelay;
    while (alive && int32_t(GetTickCount() - due) < 0) {
      const int32_t left = int32_t(due - GetTickCount());
      if (left <= 0) break;
      QTimer::singleShot(left, Qt::PreciseTimer, [] {});
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!running()) break;
    more = NextFrame();
  }
  if (running()) Finish();
}

bool TCustomTransitionView::NextFrame() {
  int32_t amount = fStep;
  const uint32_t now = GetTickCount();
  if (fExactTiming) {
    // Without a delay there is no time scale: the plain step is taken.
    if (fDelay != 0) {
      amount = MulDiv(fStep, int32_t(std::min<uint32_t>(now - fLastUpdateTime, INT32_MAX)), fDelay);
      if (amount < 0) amount = 100;  // a stall past what the product holds
    }
  }
  fLastUpdateTime = now;
  const TPercent progress = fProgress;
  TPercent next;
  if (fReverse)
    next = amount < progress ? progress - amount : 0;
  else
    next = progress < 100 - amount ? progress + amount : 100;
  SetProgress(next);
  return fReverse ? fProgress != 0 : fProgress != 100;
}

void TCustomTransitionView::SetProgress(TPercent Value) {
  Value = std::clamp(Value, 0, 100);
  if (!fBusy || Value == fProgress) return;
  fProgress = Value;
  RenderFrame();
  ScheduleRepaint();
  if (fThreaded && !fManual) {
    const uint64_t generation = fGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
          if (generation == fGeneration) DoProgress();
        },
        Qt::QueuedConnection);
    return;
  }
  DoProgress();
}

void TCustomTransitionView::RenderFrame() {
  std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
  if (!fPic || !fOldPic) return;
  // The old picture is shown on its own, before the style draws, only to a
  // handler that asks to see it; without one the renderer may take each
  // pixel of the frame from one picture or the other in one pass.
  if (OnBeforeNewFrame) {
    RenderTransitionFrame(fContext, &fDisplay, fPic.get(), fOldPic.get(), fStyle, fProgress, fHooks);
    return;
  }
  TFrameHooks hooks = fHooks;
  hooks.BeforeNewFrame = nullptr;
  // Without a handler that draws on the finished frame, the display still
  // holds it when the next one comes, and that one need only change what
  // moves.
  if (!OnAfterNewFrame) hooks.AfterNewFrame = nullptr;
  RenderTransitionFrame(fContext, &fDisplay, fPic.get(), fOldPic.get(), fStyle, fProgress, hooks);
}

void TCustomTransitionView::ScheduleRepaint() {
  if (QThread::currentThread() == thread()) {
    RepaintFrame();
    return;
  }
  // Frames drawn faster than the screen takes them share one repaint.
  if (fRepaintQueued.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fRepaintQueued = false;
        RepaintFrame();
      },
      Qt::QueuedConnection);
}

void TCustomTransitionView::RepaintFrame() {
  update(QRectOf(fDisplayRect));
  if (!fOldScreen.isNull()) update(fOldScreenArea);
}

void TCustomTransitionView::StartTimer() {
  if (fTimer.joinable()) return;
  uint32_t delay = fDelay;
  if (delay > kTimerPeriodMax) delay = kTimerPeriodMax;
  fTimerResolution = std::max<uint32_t>(delay / 10, kTimerPeriodMin);
  if (delay < kTimerPeriodMin) delay = kTimerPeriodMin;
  fDelay = uint16_t(delay);
  fTimerQuit = false;
  fTimer = std::thread(&TCustomTransitionView::TimerLoop, this, delay, uint64_t(fGeneration));
}

void TCustomTransitionView::TimerLoop(uint32_t Period, uint64_t Generation) {
  // Absolute deadlines, each one period after the one before, so a slow
  // frame does not push every later one back.
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    next += std::chrono::milliseconds(Period);
    {
      std::unique_lock<std::mutex> lock(fTimerMutex);
      if (fTimerWake.wait_until(lock, next, [this] { return fTimerQuit.load(); })) return;
    }
    bool more = false;
    {
      std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
      // A stop that came while this frame waited for the lock wins.
      if (fTimerQuit || !fBusy || fStopping || fGeneration != Generation) return;
      more = NextFrame();
    }
    if (!more) {
      QMetaObject::invokeMethod(
          this,
          [this, Generation] {
            if (Generation != fGeneration || !fBusy) return;
            StopTimer();
            Finish();
          },
          Qt::QueuedConnection);
      return;
    }
  }
}

void TCustomTransitionView::StopTimer() {
  if (!fTimer.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(fTimerMutex);
    fTimerQuit = true;
  }
  fTimerWake.notify_all();
  fTimer.join();
  // The thread has left the display lock for good once joined.
}

void TCustomTransitionView::Finish() {
  fBusy = false;
  {
    std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
    fPic.reset();
    fOldPic.reset();
    fOldScreen = QImage();
  }
  if (fDestroying) return;
  // What was left of the old picture beside the new one is gone.
  if (!fOldScreenArea.isEmpty()) update(fOldScreenArea);
  fOldScreenArea = QRegion();
  if (!fStopping) DoComplete();
  DoStop();
}

void TCustomTransitionView::Stop() {
  if (!fBusy || fStopping) return;
  if (QThread::currentThread() != thread()) {
    // From a frame handler on the timer thread: the thread cannot wait for
    // itself, so the GUI thread stops it.
    QMetaObject::invokeMethod(this, [this] { Stop(); }, Qt::QueuedConnection);
    return;
  }
  fStopping = true;
  try {
    StopTimer();
    Finish();
  } catch (...) {
    fStopping = false;
    throw;
  }
  fStopping = false;
}

void TCustomTransitionView::Clear() {
  if (fBusy || fDisplay.Empty()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
    fDisplay.SetSize(0, 0);
    fContext.ForgetFrame();
    fPicRect = TRect();
    fDisplayRect = TRect();
  }
  update();
}

// ---- geometry and the old picture ------------------------------------------

void TCustomTransitionView::CalculatePicRect() {
  std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
  const int32_t aw = width() - 2 * fFrameWidth, ah = height() - 2 * fFrameWidth;
  const int32_t pw = fPicRect.Width(), ph = fPicRect.Height();
  int32_t w = pw, h = ph;
  if (fProportional && pw >= 1 && ph >= 1 && (fStretch || pw > aw || ph > ah)) {
    if (double(ah) / ph <= double(aw) / pw) {
      w = MulDiv(pw, ah, ph);
      h = ah;
    } else {
      h = MulDiv(ph, aw, pw);
      w = aw;
    }
  } else if (fStretch) {
    w = aw;
    h = ah;
  }
  TRect r(0, 0, w, h);
  const int32_t dx = fCenter ? fFrameWidth + (aw - w) / 2 : fFrameWidth;
  const int32_t dy = fCenter ? fFrameWidth + (ah - h) / 2 : fFrameWidth;
  fDisplayRect = TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
  if (fDynamicOldPic && fOldPic) UpdateOldPic();
}

QImage TCustomTransitionView::ScreenImage() {
  std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
  if (width() <= 0 || height() <= 0) return {};
  QImage screen(size(), QImage::Format_RGB32);
  QPainter painter(&screen);
  PaintPicture(painter);
  return screen;
}

void TCustomTransitionView::DrawBehindDisplay(const QImage& Screen) {
  std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
  const QRect display = QRectOf(fDisplayRect);
  if (!fOldPic || fOldPic->Empty() || display.width() <= 0 || display.height() <= 0) return;
  // The part of the rectangle that lies off the control (a cropped
  // picture) shows the ground, as the control's own painting would.
  QImage behind(display.size(), QImage::Format_RGB32);
  behind.fill(TColorToQColor(fColor));
  {
    QPainter painter(&behind);
    painter.drawImage(-display.topLeft(), Screen);
  }
  QImage target = WritableView(*fOldPic);
  QPainter painter(&target);
  painter.drawImage(QRectOf(fPicRect), behind);
  fContext.ForgetFrame();
}

void TCustomTransitionView::UpdateOldPic() {
  std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
  if (!fOldPic || fOldPic->Empty()) return;
  const QRect display = QRectOf(fDisplayRect);
  if (display.width() > 0 && display.height() > 0) {
    // The background behind the display rectangle, scaled to the picture.
    QImage behind(display.size(), QImage::Format_RGB32);
    {
      QPainter painter(&behind);
      painter.translate(-display.topLeft());
      PaintBackground(painter, rect());
    }
    QImage target = WritableView(*fOldPic);
    QPainter painter(&target);
    painter.drawImage(QRectOf(fPicRect), behind);
    fContext.ForgetFrame();
  }
  if (fBusy && fManual && !fStopping) RenderFrame();
}

void TCustomTransitionView::PictureChanged() {
  if (fDestroying) return;
  if (!Empty()) ApplyAutoSize();
  DoChange();
}

void TCustomTransitionView::BgPictureChanged() {
  if (fBgMode == bmNone) return;
  if (fDynamicOldPic && fOldPic) UpdateOldPic();
  update();
}

void TCustomTransitionView::ApplyAutoSize() {
  if (!fAutoSize || Empty()) return;
  TGraphic* graphic = fPicture.Graphic();
  resize(graphic->Width() + 2 * fFrameWidth, graphic->Height() + 2 * fFrameWidth);
}

QRect TCustomTransitionView::FrameRect() const {
  return QRectOf(fDisplayRect).adjusted(-fFrameWidth, -fFrameWidth, fFrameWidth, fFrameWidth);
}

// ---- painting ----------------------------------------------------------------

void TCustomTransitionView::PaintBackground(QPainter& Painter, const QRect& Rect) {
  TGraphic* graphic = fBgPicture.Graphic();
  const TBackgroundMode mode = graphic == nullptr || graphic->Empty() ? bmNone : fBgMode;
  const QColor ground = TColorToQColor(fColor);
  if (mode == bmNone) {
    Painter.fillRect(Rect, ground);
    return;
  }
  const QImage image = ImageOfGraphic(graphic);
  switch (mode) {
    case bmTiled: {
      Painter.save();
      Painter.setClipRect(Rect, Qt::IntersectClip);
      // Tiles anchored at the rectangle's top-left corner, from the first
      // one that reaches into the clip box.
      const QRect clip = Painter.clipBoundingRect().toAlignedRect() & Rect;
      const int tw = image.width(), th = image.height();
      const int left = clip.left() - (clip.left() - Rect.left()) % tw;
      const int top = clip.top() - (clip.top() - Rect.top()) % th;
      for (int y = top; y <= clip.bottom(); y += th)
        for (int x = left; x <= clip.right(); x += tw) Painter.drawImage(QPoint(x, y), image);
      Painter.restore();
      break;
    }
    case bmStretched:
      Painter.drawImage(Rect, image);
      break;
    case bmCentered: {
      const QRect at((Rect.width() - image.width()) / 2, (Rect.height() - image.height()) / 2, image.width(),
                     image.height());
      Painter.fillRect(Rect, ground);
      Painter.drawImage(at, image);
      break;
    }
    case bmNone:
      break;
  }
}

void TCustomTransitionView::PaintPicture(QPainter& Painter) {
  if (fDisplay.Empty()) {
    PaintBackground(Painter, rect());
    return;
  }
  const QRect display = QRectOf(fDisplayRect);
  Painter.drawImage(display, OpaqueView(fDisplay), QRectOf(fPicRect));
  const QRect frame = FrameRect();
  if (fFrameWidth != 0) {
    // The frame lies just outside the display rectangle.
    const qreal half = fFrameWidth / 2.0;
    QPen pen(TColorToQColor(fFrameColor), fFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    Painter.setPen(pen);
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(QRectF(frame).adjusted(half, half, -half, -half));
  }
  Painter.save();
  Painter.setClipRegion(QRegion(rect()).subtracted(QRegion(frame)));
  PaintBackground(Painter, rect());
  Painter.restore();
  if (!fOldScreen.isNull()) {
    // The old picture beside the new one, fading as the new one comes in
    // (a reversed transition ends on the old picture: it stays). Piece by
    // piece of the area, each drawn whole.
    Painter.save();
    Painter.setOpacity(fReverse ? 1.0 : (100 - fProgress) / 100.0);
    for (const QRect& piece : fOldScreenArea) Painter.drawImage(piece, fOldScreen, piece);
    Painter.restore();
  }
}

void TCustomTransitionView::paintEvent(QPaintEvent* Event) {
  std::lock_guard<std::recursive_mutex> lock(fDisplayLock);
  QPainter painter(this);
  const QRect display = QRectOf(fDisplayRect);
  if (!fDisplay.Empty() && display.contains(Event->rect())) {
    painter.drawImage(display, OpaqueView(fDisplay), QRectOf(fPicRect));
    return;
  }
  PaintPicture(painter);
}

void TCustomTransitionView::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  CalculatePicRect();
  if (!fDisplay.Empty()) update();
}

void TCustomTransitionView::enterEvent(QEnterEvent* Event) {
  QWidget::enterEvent(Event);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TCustomTransitionView::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  if (OnMouseLeave) OnMouseLeave(this);
}

// ---- events ------------------------------------------------------------------

void TCustomTransitionView::DoChange() {
  if (OnChange) OnChange(this);
}
void TCustomTransitionView::DoProgress() {
  if (OnProgress) OnProgress(this);
}
void TCustomTransitionView::DoCustomDraw(TBitmap* Picture, TBitmap* Screen) {
  if (OnCustomDraw) OnCustomDraw(this, Picture, Screen);
}
void TCustomTransitionView::DoBeforeNewFrame(TBitmap* Picture, TBitmap* Screen) {
  if (OnBeforeNewFrame) OnBeforeNewFrame(this, Picture, Screen);
}
void TCustomTransitionView::DoAfterNewFrame(TBitmap* Picture, TBitmap* Screen) {
  if (OnAfterNewFrame) OnAfterNewFrame(this, Picture, Screen);
}
void TCustomTransitionView::DoComplete() {
  if (OnComplete) OnComplete(this);
}
void TCustomTransitionView::DoStart(TBitmap* Picture, TBitmap* Screen) {
  if (OnStart) OnStart(this, Picture, Screen);
}
void TCustomTransitionView::DoStop() {
  if (OnStop) OnStop(this);
}
