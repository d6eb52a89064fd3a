// Window-level helpers of forms: the window state, the border style and
// the stay-on-top style by the platform's names, and the monitors a window
// lies on (the monitor of a form is the one that holds the largest part of
// it; a window off every monitor belongs to the nearest one).
#pragma once

#include "platform/rtl/rtl_types.h"

class QScreen;
class QWidget;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

TWindowState WindowState(const QWidget* Form);
void SetWindowState(QWidget* Form, TWindowState Value);
// bsNone takes the frame away (full-screen windows); the others give it back.
TFormBorderStyle BorderStyle(const QWidget* Form);
void SetBorderStyle(QWidget* Form, TFormBorderStyle Value);
bool StaysOnTop(const QWidget* Form);
// Changing window flags hides a window; a window that was showing is shown again.
void SetStaysOnTop(QWidget* Form, bool Value);
// Left, top, width and height at once (the outer position, the inner size).
void SetBounds(QWidget* Form, int32_t Left, int32_t Top, int32_t Width, int32_t Height);

// The number of monitors, and the monitor of a form with its whole area.
int32_t MonitorCount();
QScreen* MonitorOf(const QWidget* Form);
// The bounds of monitor Index in the platform's list (the primary when the
// index is out of range); an empty rectangle when there is no monitor.
TRect MonitorBounds(int32_t Index);
// The index of a form's monitor in that list; -1 when there is none.
int32_t MonitorIndexOf(const QWidget* Form);
