// TTransitionView: a picture control that shows one picture at a time and
// changes to the next one through a transition of one of 176 styles (or the
// application's own drawing, style 0) while Progress runs from 0 to 100.
//
// Frames come from a timer thread of our own (Threaded), from a loop on the
// GUI thread that pumps events between frames, or from the application
// writing Progress (Manual). A frame is rendered into Display under the
// display lock on whichever thread advances Progress and reaches the screen
// by a queued repaint; the end and the progress notices are queued calls,
// so OnComplete, OnStop and OnProgress always run on the GUI thread.
#pragma once

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/rtl_types.h"
#include "transitions/effect_framework.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TStrings;

enum TBackgroundMode { bmNone, bmTiled, bmStretched, bmCentered };

using TCustomDrawEvent = std::function<void(TObject* Sender, TBitmap* Picture, TBitmap* Screen)>;

class TCustomTransitionView : public QWidget, public TObject {
 public:
  explicit TCustomTransitionView(QWidget* Parent = nullptr);
  ~TCustomTransitionView() override;

  TPicture* Picture() { return &fPicture; }
  // Assigns into the owned picture.
  void SetPicture(const TPicture* Value) { fPicture.Assign(Value); }
  TPicture* BgPicture() { return &fBgPicture; }
  void SetBgPicture(const TPicture* Value) { fBgPicture.Assign(Value); }
  TBackgroundMode BgMode() const { return fBgMode; }
  void SetBgMode(TBackgroundMode Value);
  bool Center() const { return fCenter; }
  void SetCenter(bool Value);
  bool Stretch() const { return fStretch; }
  void SetStretch(bool Value);
  bool Proportional() const { return fProportional; }
  void SetProportional(bool Value);
  TColor FrameColor() const { return fFrameColor; }
  void SetFrameColor(TColor Value);
  int32_t FrameWidth() const { return fFrameWidth; }
  void SetFrameWidth(int32_t Value);
  // The control's own colour: the new picture's ground and the background
  // where no background picture lies.
  TColor Color() const { return fColor; }
  void SetColor(TColor Value);
  // Resizes the control to the picture (plus the frame) when it changes.
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool Value);

  // Milliseconds between frames; a running timer keeps its period.
  uint16_t Delay() const { return fDelay; }
  void SetDelay(uint16_t Value) { fDelay = Value; }
  // Progress points a frame: 0 becomes 1, over 100 becomes 99.
  uint16_t Step() const { return fStep; }
  void SetStep(uint16_t Value);
  TShowStyle Style() const { return fStyle; }
  // Values outside 0 .. 176 are ignored.
  void SetStyle(TShowStyle Value);
  // "Custom" for style 0, else the style's name; writing an unknown name
  // changes nothing.
  String StyleName() const;
  void SetStyleName(const String& Value);
  bool Manual() const { return fManual; }
  void SetManual(bool Value);
  bool Reverse() const { return fReverse; }
  void SetReverse(bool Value) { fReverse = Value; }
  bool Threaded() const { return fThreaded; }
  void SetThreaded(bool Value) { fThreaded = Value; }
  bool OverDraw() const { return fOverDraw; }
  void SetOverDraw(bool Value) { fOverDraw = Value; }
  bool ExactTiming() const { return fExactTiming; }
  void SetExactTiming(bool Value) { fExactTiming = Value; }

  bool Busy() const { return fBusy; }
  bool Empty() const;
  TPercent Progress() const { return fProgress; }
  // Only while a transition runs; values above 100 become 100.
  void SetProgress(TPercent Value);

  // Starts a transition to the current picture; nothing without a picture
  // or while one runs.
  virtual void Execute();
  // Ends a running transition at once (OnStop, no OnComplete).
  virtual void Stop();
  // When idle: empties the display, so only the background shows.
  virtual void Clear();
  // Appends the 176 style names in style order.
  static void GetStyleNames(TStrings* Names);

  // The frame shown, and where (read by tests and by the zoom view).
  const TBitmap* Display() const { return &fDisplay; }
  TRect DisplayRect() const { return fDisplayRect; }
  // The seed the seeded styles start from in the running transition.
  uint32_t PictureSeed() const { return fContext.PictureSeed; }

  TNotifyEvent OnChange;
  TNotifyEvent OnProgress;
  TNotifyEvent OnComplete;
  TNotifyEvent OnStop;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TCustomDrawEvent OnStart;
  TCustomDrawEvent OnCustomDraw;
  TCustomDrawEvent OnBeforeNewFrame;
  TCustomDrawEvent OnAfterNewFrame;

  // The period range of our timer, in milliseconds.
  static constexpr uint32_t kTimerPeriodMin = 1;
  static constexpr uint32_t kTimerPeriodMax = 1000000;

 protected:
  virtual void PaintBackground(QPainter& Painter, const QRect& Rect);
  virtual void PaintPicture(QPainter& Painter);
  virtual void DoChange();
  virtual void DoProgress();
  virtual void DoCustomDraw(TBitmap* Picture, TBitmap* Screen);
  // Called only while OnBeforeNewFrame is set.
  virtual void DoBeforeNewFrame(TBitmap* Picture, TBitmap* Screen);
  // Called only while OnAfterNewFrame is set.
  virtual void DoAfterNewFrame(TBitmap* Picture, TBitmap* Screen);
  virtual void DoComplete();
  virtual void DoStart(TBitmap* Picture, TBitmap* Screen);
  virtual void DoStop();

  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  void Prepare();
  void Animate();
  bool NextFrame();
  void RenderFrame();
  void StartTimer();
  void StopTimer();
  void TimerLoop(uint32_t Period, uint64_t Generation);
  void Finish();
  void CalculatePicRect();
  void UpdateOldPic();
  // The control as it is painted now, the picture on screen over the
  // background; a null image while the control has no size.
  QImage ScreenImage();
  // The piece of Screen behind the display rectangle, scaled into the old
  // picture.
  void DrawBehindDisplay(const QImage& Screen);
  // The display rectangle and the fading rest of the old picture repainted.
  void RepaintFrame();
  void PictureChanged();
  void BgPictureChanged();
  void ApplyAutoSize();
  void ScheduleRepaint();
  // The display rectangle's frame drawn just outside it.
  QRect FrameRect() const;

  TPicture fPicture;
  TPicture fBgPicture;
  TBitmap fDisplay;
  std::unique_ptr<TBitmap> fOldPic;
  std::unique_ptr<TBitmap> fPic;
  TRect fDisplayRect;
  TRect fPicRect;
  TEffectContext fContext;
  // Made once: each frame's hooks only pass on to the events set then.
  TFrameHooks fHooks;

  TBackgroundMode fBgMode = bmTiled;
  bool fCenter = false;
  bool fStretch = false;
  bool fProportional = false;
  TColor fFrameColor = clActiveBorder;
  int32_t fFrameWidth = 0;
  TColor fColor = clBtnFace;
  bool fAutoSize = false;
  std::atomic<uint16_t> fDelay = 40;
  std::atomic<uint16_t> fStep = 4;
  std::atomic<TShowStyle> fStyle = 51;
  std::atomic<bool> fManual = false;
  std::atomic<bool> fReverse = false;
  bool fThreaded = true;
  bool fOverDraw = true;
  std::atomic<bool> fExactTiming = false;

  std::atomic<bool> fBusy = false;
  std::atomic<bool> fStopping = false;
  std::atomic<TPercent> fProgress = 0;
  bool fDynamicOldPic = false;
  // The screen as the transition found it, shown over the background in
  // fOldScreenArea, where the old picture reached beyond the new one's
  // rectangle (GUI thread only).
  QImage fOldScreen;
  QRegion fOldScreenArea;
  bool fDestroying = false;
  uint32_t fLastUpdateTime = 0;
  uint32_t fTimerResolution = 0;

  // Guards the bitmaps and the two rectangles; taken again on one thread by
  // a frame rendered from inside a rebuild of the old picture.
  mutable std::recursive_mutex fDisplayLock;
  std::thread fTimer;
  // Stop wakes a timer thread that sleeps towards its next frame instead of
  // waiting for it.
  std::mutex fTimerMutex;
  std::condition_variable fTimerWake;
  std::atomic<bool> fTimerQuit = false;
  // Which transition a queued end or repaint belongs to: a call queued by
  // a transition that has since been stopped finds another number and
  // does nothing.
  std::atomic<uint64_t> fGeneration = 0;
  std::atomic<bool> fRepaintQueued = false;
};

// The control as the programs place it: all of its behaviour is the base's.
class TTransitionView : public TCustomTransitionView {
 public:
  using TCustomTransitionView::TCustomTransitionView;
};
