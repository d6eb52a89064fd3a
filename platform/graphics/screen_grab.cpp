#include "platform/graphics/screen_grab.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Xlib's default error handler ends the process; a window that closed
// between two requests must only make that request fail. The handler is
// process-wide, so it is set and restored under a lock round each request.
std::mutex gErrorLock;
thread_local bool tFailed = false;

int RecordError(Display*, XErrorEvent*) {
  tFailed = true;
  return 0;
}

class TErrorTrap {
 public:
  explicit TErrorTrap(Display* D) : fLock(gErrorLock), fDisplay(D) {
    XSync(fDisplay, False);
    tFailed = false;
    fOld = XSetErrorHandler(RecordError);
  }
  ~TErrorTrap() {
    XSync(fDisplay, False);
    XSetErrorHandler(fOld);
  }
  // Whether a request since the trap was set failed.
  bool Failed() {
    XSync(fDisplay, False);
    return tFailed;
  }

 private:
  std::lock_guard<std::mutex> fLock;
  Display* fDisplay;
  int (*fOld)(Display*, XErrorEvent*) = nullptr;
};

Display* Dpy(_XDisplay* D) { return reinterpret_cast<Display*>(D); }

// The values of a 32-bit property (longs in Xlib's form); empty when absent.
std::vector<unsigned long> Property(Display* D, Window W, const char* Name, Atom Type) {
  std::vector<unsigned long> values;
  Atom atom = XInternAtom(D, Name, True);
  if (atom == None) return values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(D, W, atom, 0, 64, False, Type, &actual, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

TRect Intersect(const TRect& A, const TRect& B) {
  TRect r(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom));
  return r.IsEmpty() ? TRect() : r;
}

// One channel of an X pixel, scaled to 8 bits.
uint32_t Channel(unsigned long Pixel, unsigned long Mask) {
  if (Mask == 0) return 0;
  int shift = 0;
  while (((Mask >> shift) & 1) == 0) ++shift;
  unsigned long max = Mask >> shift;
  return uint32_t(((Pixel & Mask) >> shift) * 255 / max);
}

void DrawArrow(QPainter& Painter, QPoint Tip) {
  static const QPolygon kArrow({{0, 0}, {0, 16}, {4, 12}, {7, 18}, {9, 17}, {6, 11}, {11, 11}});
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.setPen(Qt::black);
  Painter.setBrush(Qt::white);
  Painter.drawPolygon(kArrow.translated(Tip));
}

}  // namespace

TScreenGrabber::TScreenGrabber() {
  const QByteArray session = qgetenv("XDG_SESSION_TYPE").toLower();
  const bool wayland = session == "wayland" ||
                       (QGuiApplication::instance() != nullptr &&
                        QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
  if (wayland) {
    fError = String::fromLatin1("Screen capture is not available on Wayland");
    return;
  }
  fDisplay = reinterpret_cast<_XDisplay*>(XOpenDisplay(nullptr));
  if (fDisplay == nullptr) fError = String::fromLatin1("There is no X display to capture the screen from");
}

TScreenGrabber::~TScreenGrabber() {
  if (fDisplay != nullptr) XCloseDisplay(Dpy(fDisplay));
}

TRect TScreenGrabber::VirtualScreen() const {
  if (!fDisplay) return {};
  Display* d = Dpy(fDisplay);
  Screen* s = DefaultScreenOfDisplay(d);
  return TRect(0, 0, WidthOfScreen(s), HeightOfScreen(s));
}

std::vector<TRect> TScreenGrabber::Monitors() const {
  std::vector<TRect> monitors;
  if (!fDisplay) return monitors;
  if (QGuiApplication::instance() != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto add = [&monitors](const QScreen* S) {
      const QRect g = S->geometry();
      monitors.emplace_back(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    };
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) add(primary);
    for (const QScreen* s : QGuiApplication::screens())
      if (s != primary) add(s);
  }
  if (monitors.empty()) monitors.push_back(VirtualScreen());
  return monitors;
}

uint64_t TScreenGrabber::ActiveWindow() const {
  if (!fDisplay) return 0;
  Display* d = Dpy(fDisplay);
  TErrorTrap trap(d);
  const auto values = Property(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (trap.Failed() || values.empty()) return 0;
  return values[0];
}

bool TScreenGrabber::WindowInfo(uint64_t Handle, TScreenWindowInfo& Info) const {
  if (!fDisplay || Handle == 0) return false;
  Display* d = Dpy(fDisplay);
  const Window w = Window(Handle);
  TErrorTrap trap(d);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, w, &attributes) || trap.Failed()) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child) || trap.Failed()) return false;
  Info = TScreenWindowInfo();
  Info.Client = TRect(x, y, x + attributes.width, y + attributes.height);
  // left, right, top, bottom
  const auto extents = Property(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  Info.Frame = Info.Client;
  if (extents.size() == 4) {
    Info.Frame = TRect(x - int32_t(extents[0]), y - int32_t(extents[2]), Info.Client.Right + int32_t(extents[1]),
                       Info.Client.Bottom + int32_t(extents[3]));
    Info.BorderX = int32_t(std::min(extents[0], extents[1]));
    Info.BorderY = int32_t(extents[3]);
  }
  const Atom vert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", True);
  const Atom horz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", True);
  bool hasVert = false, hasHorz = false;
  for (unsigned long state : Property(d, w, "_NET_WM_STATE", XA_ATOM)) {
    hasVert = hasVert || (vert != None && state == vert);
    hasHorz = hasHorz || (horz != None && state == horz);
  }
  Info.Maximized = hasVert && hasHorz;
  return !trap.Failed();
}

TPoint TScreenGrabber::CursorPos() const {
  if (!fDisplay) return {};
  Display* d = Dpy(fDisplay);
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return {};
  return {rx, ry};
}

QImage TScreenGrabber::Grab(const TRect& Area) const {
  if (!fDisplay || Area.IsEmpty()) return {};
  QImage image(Area.Width(), Area.Height(), QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(Qt::black);
  const TRect part = Intersect(Area, VirtualScreen());
  if (part.IsEmpty()) return image;
  Display* d = Dpy(fDisplay);
  TErrorTrap trap(d);
  XImage* x = XGetImage(d, DefaultRootWindow(d), part.Left, part.Top, unsigned(part.Width()),
                        unsigned(part.Height()), AllPlanes, ZPixmap);
  if (x == nullptr || trap.Failed()) {
    if (x != nullptr) XDestroyImage(x);
    return {};
  }
  const int dx = part.Left - Area.Left, dy = part.Top - Area.Top;
  const bool direct = x->bits_per_pixel == 32 && x->red_mask == 0xff0000 && x->green_mask == 0xff00 &&
                      x->blue_mask == 0xff && x->byte_order == LSBFirst;
  for (int row = 0; row < x->height; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(image.scanLine(dy + row)) + dx;
    if (direct) {
      const auto* in = reinterpret_cast<const uint32_t*>(x->data + ptrdiff_t(row) * x->bytes_per_line);
      for (int col = 0; col < x->width; ++col) out[col] = 0xff000000u | in[col];
    } else {
      for (int col = 0; col < x->width; ++col) {
        const unsigned long p = XGetPixel(x, col, row);
        out[col] = 0xff000000u | Channel(p, x->red_mask) << 16 | Channel(p, x->green_mask) << 8 |
                   Channel(p, x->blue_mask);
      }
    }
  }
  XDestroyImage(x);
  return image;
}

void TScreenGrabber::DrawCursor(QImage& Image, TPoint Origin) const {
  if (!fDisplay || Image.isNull()) return;
  Display* d = Dpy(fDisplay);
  QPainter painter(&Image);
  int event = 0, error = 0;
  XFixesCursorImage* cursor = nullptr;
  if (XFixesQueryExtension(d, &event, &error)) {
    TErrorTrap trap(d);
    cursor = XFixesGetCursorImage(d);
    if (trap.Failed() && cursor != nullptr) {
      XFree(cursor);
      cursor = nullptr;
    }
  }
  if (cursor == nullptr) {
    const TPoint p = CursorPos();
    DrawArrow(painter, QPoint(p.X - Origin.X, p.Y - Origin.Y));
    return;
  }
  // XFixes hands premultiplied ARGB in longs, whatever their width.
  QImage shape(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
  for (int row = 0; row < cursor->height; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(shape.scanLine(row));
    for (int col = 0; col < cursor->width; ++col)
      out[col] = uint32_t(cursor->pixels[ptrdiff_t(row) * cursor->width + col]);
  }
  painter.drawImage(QPoint(cursor->x - cursor->xhot - Origin.X, cursor->y - cursor->yhot - Origin.Y), shape);
  XFree(cursor);
}
