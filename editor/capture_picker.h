// The window in which the user chooses what part of a grabbed desktop to
// keep: a rectangle dragged with the mouse, or a square of a fixed size
// placed with a click. It shows the desktop as it was grabbed, one image
// pixel to one window pixel, so a position in the window is a position in
// the grab. Esc, or the right button, cancels; Enter takes the square
// where the pointer stands.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class TCapturePicker : public QWidget {
  Q_OBJECT
 public:
  // Square 0: a dragged rectangle; otherwise a Square x Square area.
  // Pointer: where the mouse stands, in the grab's pixels.
  TCapturePicker(const QImage& Desktop, const QRect& Place, int Square, bool ShowHint, const QPoint& Pointer);

  // Shows the picker and waits; an empty rectangle when cancelled. The
  // rectangle is in the grab's pixels and lies within it.
  QRect Choose();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  QRect SquareAt(const QPoint& Centre) const;
  // The rectangle between two corners, the second one outside it.
  static QRect Between(const QPoint& A, const QPoint& B);
  void Finish(const QRect& Chosen);
  QImage fDesktop;
  int fSquare;
  bool fShowHint;
  bool fDragging = false;
  bool fDone = false;
  QPoint fStart, fMouse;
  QRect fChosen;
  class QEventLoop* fLoop = nullptr;
};
