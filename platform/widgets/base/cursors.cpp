// The screen cursor as one override cursor of the application.
#include "platform/widgets/base/cursors.h"

#include <QGuiApplication>

namespace {

TCursor gScreenCursor = crDefault;
bool gOverridden = false;

}  // namespace

Qt::CursorShape ToCursorShape(TCursor Cursor) {
  switch (Cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

QCursor ToQCursor(TCursor Cursor) { return QCursor(ToCursorShape(Cursor)); }

TCursor ScreenCursor() { return gScreenCursor; }

void SetScreenCursor(TCursor Cursor) {
  gScreenCursor = Cursor;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (Cursor == crDefault) {
    if (gOverridden) QGuiApplication::restoreOverrideCursor();
    gOverridden = false;
    return;
  }
  if (gOverridden)
    QGuiApplication::changeOverrideCursor(ToQCursor(Cursor));
  else
    QGuiApplication::setOverrideCursor(ToQCursor(Cursor));
  gOverridden = true;
}
