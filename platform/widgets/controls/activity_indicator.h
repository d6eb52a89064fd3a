// TActivityIndicator: a ring of dots whose highlight goes round while work
// is running. It steps on a timer of its own (FrameDelay milliseconds,
// never less than 20) only while Animate is on and it is visible.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QWidget>

class QTimer;

enum TActivityIndicatorSize { aisSmall, aisMedium, aisLarge, aisXLarge };

class TActivityIndicator : public QWidget, public TObject {
  Q_OBJECT
 public:
  explicit TActivityIndicator(QWidget* Parent = nullptr);

  bool Animate() const { return fAnimate; }
  void SetAnimate(bool Value);
  int32_t FrameDelay() const { return fFrameDelay; }
  void SetFrameDelay(int32_t Value);
  TActivityIndicatorSize IndicatorSize() const { return fSize; }
  void SetIndicatorSize(TActivityIndicatorSize Value);
  // The dot that is lit now (0 .. 7).
  int32_t Frame() const { return fFrame; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void UpdateTimer();

  QTimer* fTimer;
  bool fAnimate = false;
  int32_t fFrameDelay = 50;
  int32_t fFrame = 0;
  TActivityIndicatorSize fSize = aisMedium;
};
