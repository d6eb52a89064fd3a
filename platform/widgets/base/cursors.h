// Mouse cursors by the platform's numbers, the screen cursor that every
// window of the application shows (the hourglass of long work), and a guard
// that gives the previous cursor back however a block is left.
#pragma once

#include <QCursor>

#include <cstdint>

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// The Qt cursor of a platform cursor; unknown numbers give the arrow.
QCursor ToQCursor(TCursor Cursor);
Qt::CursorShape ToCursorShape(TCursor Cursor);

// The application-wide cursor: crDefault lets every widget show its own.
TCursor ScreenCursor();
void SetScreenCursor(TCursor Cursor);

// Sets the screen cursor for its lifetime (the hourglass by default) and
// puts back the one it found.
class TCursorGuard {
 public:
  explicit TCursorGuard(TCursor Cursor = crHourGlass) : fPrevious(ScreenCursor()) { SetScreenCursor(Cursor); }
  ~TCursorGuard() { SetScreenCursor(fPrevious); }
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;

 private:
  TCursor fPrevious;
};
