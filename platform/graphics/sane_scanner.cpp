#include "platform/graphics/sane_scanner.h"

#include <sane/sane.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pthread.h>

// SANE's backends start their reader threads with asynchronous cancellation
// and cancel them at the end of each pass. A thread cancelled at an
// arbitrary instruction can die holding a lock of the C library (the
// dynamic loader's lock of thread-local storage, which a thread takes when
// it first touches a loaded library's TLS), and the next thread the program
// starts then waits for that lock forever: the scan, and the program, hang.
// So no thread of this process is given asynchronous cancellation: threads
// start deferred, and a cancelled reader ends at its next cancellation
// point (its blocking write to the pipe, or the end of its pass). The
// definition takes the place of the C library's for every caller in the
// process (the linker exports it, see platform/CMakeLists.txt).
extern "C" int pthread_setcanceltype(int Type, int* OldType) {
  if (Type != PTHREAD_CANCEL_DEFERRED && Type != PTHREAD_CANCEL_ASYNCHRONOUS) return EINVAL;
  if (OldType != nullptr) *OldType = PTHREAD_CANCEL_DEFERRED;
  return 0;
}

namespace {

// SANE may be started once at a time in a process.
std::mutex gSaneLock;

String StatusText(SANE_Status Status) { return String::fromLatin1(sane_strstatus(Status)); }

// One frame of a page as SANE delivers it.
struct TFrame {
  SANE_Parameters Params{};
  QByteArray Data;
};

// The sample at x of a row, as 8 bits.
uint8_t Sample(const uchar* Row, int X, int Depth) {
  switch (Depth) {
    case 1: return (Row[X / 8] >> (7 - X % 8)) & 1 ? 0 : 255;  // a set bit is black
    case 16: {
      uint16_t v;
      std::memcpy(&v, Row + 2 * X, 2);  // machine byte order
      return uint8_t(v >> 8);
    }
    default: return Row[X];
  }
}

// The page made of its frames: one grey or RGB frame, or three single-colour ones.
QImage PageImage(const std::vector<TFrame>& Frames, String& Error) {
  const SANE_Parameters& p = Frames.front().Params;
  const int width = p.pixels_per_line;
  const int bpl = p.bytes_per_line;
  if (width <= 0 || bpl <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
    Error = String::fromLatin1("The scanner delivered an image of a form that cannot be read");
    return {};
  }
  const int lines = int(Frames.front().Data.size() / bpl);
  if (lines <= 0) {
    Error = String::fromLatin1("The scanner delivered an empty page");
    return {};
  }
  if (p.format == SANE_FRAME_GRAY) {
    QImage image(width, lines, QImage::Format_Grayscale8);
    for (int y = 0; y < lines; ++y) {
      const auto* row = reinterpret_cast<const uchar*>(Frames.front().Data.constData()) + ptrdiff_t(y) * bpl;
      uchar* out = image.scanLine(y);
      for (int x = 0; x < width; ++x) out[x] = Sample(row, x, p.depth);
    }
    return image;
  }
  QImage image(width, lines, QImage::Format_RGB888);
  image.fill(Qt::black);
  for (const TFrame& f : Frames) {
    const int fl = std::min(lines, int(f.Data.size() / bpl));
    for (int y = 0; y < fl; ++y) {
      const auto* row = reinterpret_cast<const uchar*>(f.Data.constData()) + ptrdiff_t(y) * bpl;
      uchar* out = image.scanLine(y);
      for (int x = 0; x < width; ++x) {
        if (f.Params.format == SANE_FRAME_RGB) {
          for (int c = 0; c < 3; ++c) out[3 * x + c] = Sample(row, 3 * x + c, p.depth);
        } else {
          const int c = f.Params.format == SANE_FRAME_RED ? 0 : f.Params.format == SANE_FRAME_GREEN ? 1 : 2;
          out[3 * x + c] = Sample(row, x, p.depth);
        }
      }
    }
  }
  return image;
}

// Reads one page; SANE_STATUS_GOOD with Image set, or what ended it.
SANE_Status ReadPage(SANE_Handle Handle, QImage& Image, String& Error) {
  std::vector<TFrame> frames;
  for (;;) {
    SANE_Status status = sane_start(Handle);
    if (status != SANE_STATUS_GOOD) return status;
    TFrame frame;
    status = sane_get_parameters(Handle, &frame.Params);
    if (status != SANE_STATUS_GOOD) return status;
    if (frame.Params.format > SANE_FRAME_BLUE) {
      Error = String::fromLatin1("The scanner delivered an image of a form that cannot be read");
      return SANE_STATUS_UNSUPPORTED;
    }
    SANE_Byte buffer[65536];
    for (;;) {
      SANE_Int got = 0;
      status = sane_read(Handle, buffer, SANE_Int(sizeof buffer), &got);
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) return status;
      frame.Data.append(reinterpret_cast<const char*>(buffer), got);
    }
    const bool last = frame.Params.last_frame;
    frames.push_back(std::move(frame));
    if (last) break;
  }
  Image = PageImage(frames, Error);
  return Image.isNull() ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

// Sets one option by name; an empty text when it took.
String SetOption(SANE_Handle Handle, const TScanOption& Option) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle, i);
    if (d == nullptr) break;
    if (d->name == nullptr || Option.Name != String::fromUtf8(d->name)) continue;
    SANE_Status status = SANE_STATUS_INVAL;
    bool ok = true;
    if (d->type == SANE_TYPE_STRING) {
      QByteArray value = Option.Value.toUtf8();
      value.resize(std::max<qsizetype>(value.size() + 1, d->size), '\0');
      status = sane_control_option(Handle, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    } else if (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) {
      SANE_Word word = 0;
      if (d->type == SANE_TYPE_BOOL) {
        ok = Option.Value == QLatin1String("yes") || Option.Value == QLatin1String("no");
        word = Option.Value == QLatin1String("yes") ? SANE_TRUE : SANE_FALSE;
      } else {
        const double v = Option.Value.toDouble(&ok);
        word = d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(v);
      }
      if (ok) status = sane_control_option(Handle, i, SANE_ACTION_SET_VALUE, &word, nullptr);
    }
    if (ok && status == SANE_STATUS_GOOD) return {};
    return String::fromLatin1("The scanner refuses %1 \"%2\"").arg(Option.Name, Option.Value);
  }
  return String::fromLatin1("The scanner has no setting \"%1\"").arg(Option.Name);
}

}  // namespace

// SANE is started once for the life of the process: a backend that was
// opened and then shut down by sane_exit lists no devices when started again.
// It is not shut down at exit either: the system closes the devices with the
// process, and unloading the backends then would only leave their last
// allocations behind in code that is gone, where no leak report can name them.
TSaneSession::TSaneSession() : fLock(gSaneLock) {
  static SANE_Status started = [] {
    SANE_Int version = 0;
    return sane_init(&version, nullptr);
  }();
  fStarted = started == SANE_STATUS_GOOD;
  if (!fStarted) fError = String::fromLatin1("Scanning is not available: %1").arg(StatusText(started));
}

TSaneSession::~TSaneSession() = default;

std::vector<TScanDevice> TSaneSession::Devices() {
  std::vector<TScanDevice> devices;
  if (!fStarted) return devices;
  const SANE_Device** list = nullptr;
  const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
  if (status != SANE_STATUS_GOOD) {
    fError = String::fromLatin1("The scanners cannot be listed: %1").arg(StatusText(status));
    return devices;
  }
  for (; list != nullptr && *list != nullptr; ++list)
    devices.push_back({String::fromUtf8((*list)->name), String::fromUtf8((*list)->vendor),
                       String::fromUtf8((*list)->model), String::fromUtf8((*list)->type)});
  return devices;
}

bool TSaneSession::Feeds(const String& Device) {
  if (!fStarted) return false;
  SANE_Handle handle = nullptr;
  if (sane_open(Device.toUtf8().constData(), &handle) != SANE_STATUS_GOOD) return false;
  bool feeds = false;
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (d == nullptr) break;
    if (d->name == nullptr || std::strcmp(d->name, "source") != 0 || d->type != SANE_TYPE_STRING || d->size <= 0)
      continue;
    QByteArray value(d->size, '\0');
    if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD) {
      const String source = String::fromUtf8(value.constData()).toLower();
      feeds = source.contains(QLatin1String("feeder")) || source.contains(QLatin1String("adf"));
    }
    break;
  }
  sane_close(handle);
  return feeds;
}

bool TSaneSession::Scan(const String& Device, int MaxPages, std::vector<QImage>& Pages,
                        const std::vector<TScanOption>& Options) {
  const size_t before = Pages.size();
  if (!fStarted) return false;
  SANE_Handle handle = nullptr;
  const SANE_Status opened = sane_open(Device.toUtf8().constData(), &handle);
  if (opened != SANE_STATUS_GOOD) {
    fError = String::fromLatin1("The scanner \"%1\" cannot be opened: %2").arg(Device, StatusText(opened));
    return false;
  }
  for (const TScanOption& option : Options) {
    const String refused = SetOption(handle, option);
    if (refused.isEmpty()) continue;
    fError = refused;
    sane_close(handle);
    return false;
  }
  for (int page = 0; page < MaxPages; ++page) {
    QImage image;
    String why;
    const SANE_Status status = ReadPage(handle, image, why);
    if (status != SANE_STATUS_GOOD) {
      // Out of paper after at least one page is the normal end of a feeder.
      if (status != SANE_STATUS_NO_DOCS || page == 0)
        fError = why.isEmpty() ? String::fromLatin1("The scan ended: %1").arg(StatusText(status)) : why;
      break;
    }
    Pages.push_back(std::move(image));
  }
  sane_cancel(handle);
  sane_close(handle);
  return Pages.size() > before;
}
