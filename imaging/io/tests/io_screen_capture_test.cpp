// Screen capture and the resolution adjustment of the I/O component. The
// capture cases need an X display of their own: the imaging_io_capture test
// runs them under Xvfb (IE_XVFB_CAPTURE set) and compares our pixels with
// ImageMagick's import of the same root window; elsewhere they skip.
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// ---- Resolution adjustment ----

struct TDpiCase {
  const char* Name;
  int32_t W, H, DpiX, DpiY;
  int32_t WantW, WantH;
};

class AdjustDPI : public ::testing::TestWithParam<std::tuple<TDpiCase, bool>> {};

TEST_P(AdjustDPI, ResamplesTheShorterSideToSquarePixels) {
  const auto& [c, filtered] = GetParam();
  TVazuzAdIO io;
  io.SetFilteredAdjustDPI(filtered);
  io.IEBitmap()->Allocate(c.W, c.H, TColor(0x808080), 255);
  TIOParams* p = io.Params();
  p->SetWidth(c.W);
  p->SetHeight(c.H);
  p->SetDpiX(c.DpiX);
  p->SetDpiY(c.DpiY);
  io.AdjustDPI();
  EXPECT_EQ(io.IEBitmap()->Width(), c.WantW) << c.Name;
  EXPECT_EQ(io.IEBitmap()->Height(), c.WantH) << c.Name;
  const TRGB mid = io.IEBitmap()->GetPixels_ie24RGB(c.WantW / 2, c.WantH / 2);
  EXPECT_NEAR(mid.g, 128, 2) << c.Name << ": a flat image stays flat";
}

const TDpiCase kDpiCases[] = {
    {"equal resolutions leave the image", 60, 40, 96, 96, 60, 40},
    {"landscape stretches its height", 60, 30, 200, 100, 60, 60},
    {"portrait stretches its width", 30, 60, 100, 200, 60, 60},
    {"landscape with the finer height shrinks it", 60, 40, 100, 200, 60, 20},
    {"a square image scales its width", 40, 40, 100, 200, 80, 40},
};

INSTANTIATE_TEST_SUITE_P(Cases, AdjustDPI, ::testing::Combine(::testing::ValuesIn(kDpiCases), ::testing::Values(false, true)),
                         [](const auto& Info) {
                           std::string name = std::get<0>(Info.param).Name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + (std::get<1>(Info.param) ? "_filtered" : "_plain");
                         });

// ---- Capture without a desktop to read ----

class ScopedEnv {
 public:
  ScopedEnv(const char* Name, const char* Value) : fName(Name) {
    if (const char* old = std::getenv(Name)) fOld = old, fHad = true;
    if (Value)
      setenv(Name, Value, 1);
    else
      unsetenv(Name);
  }
  ~ScopedEnv() {
    if (fHad)
      setenv(fName, fOld.c_str(), 1);
    else
      unsetenv(fName);
  }

 private:
  const char* fName;
  std::string fOld;
  bool fHad = false;
};

TEST(ScreenCaptureRefusal, SaysWhyAndKeepsTheBitmap) {
  struct {
    const char* Session;
    const char* Display;
    const char* Message;
  } const cases[] = {
      {"wayland", ":0", "Screen capture is not available on Wayland"},
      {"x11", ":4321", "There is no X display to capture the screen from"},
      {nullptr, nullptr, "There is no X display to capture the screen from"},
  };
  for (const auto& c : cases) {
    ScopedEnv session("XDG_SESSION_TYPE", c.Session), display("DISPLAY", c.Display);
    TVazuzAdIO io;
    io.IEBitmap()->Allocate(7, 5, ie24RGB, 0.0, 255);
    EXPECT_FALSE(io.CaptureFromScreen(iecsScreen, crNone)) << c.Message;
    EXPECT_EQ(io.LastError(), QString::fromLatin1(c.Message));
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.IEBitmap()->Width(), 7);
    EXPECT_EQ(io.IEBitmap()->Height(), 5);
  }
}

// ---- Capture under Xvfb ----

// A window of our own with a known pattern, placed without a window manager.
class ScreenCapture : public ::testing::Test {
 protected:
  static constexpr int kX = 40, kY = 30, kW = 200, kH = 100;

  void SetUp() override {
    if (!std::getenv("IE_XVFB_CAPTURE")) GTEST_SKIP() << "runs under Xvfb in the imaging_io_capture test";
    fDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(fDisplay, nullptr);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x000000;
    const Window root = DefaultRootWindow(fDisplay);
    fWindow = XCreateWindow(fDisplay, root, kX, kY, kW, kH, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(fDisplay, fWindow);
    XSync(fDisplay, False);
    // A pattern in every channel, so a swapped channel or shifted row shows.
    GC gc = XCreateGC(fDisplay, fWindow, 0, nullptr);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; x += 4) {
        XSetForeground(fDisplay, gc, PatternAt(x, y));
        XFillRectangle(fDisplay, fWindow, gc, x, y, 4, 1);
      }
    XFreeGC(fDisplay, gc);
    XWarpPointer(fDisplay, None, root, 0, 0, 0, 0, 600, 460);
    XSync(fDisplay, False);
    // Let the server finish drawing before anything reads it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  void TearDown() override {
    if (!fDisplay) return;
    XDeleteProperty(fDisplay, DefaultRootWindow(fDisplay), XInternAtom(fDisplay, "_NET_ACTIVE_WINDOW", False));
    XDestroyWindow(fDisplay, fWindow);
    XCloseDisplay(fDisplay);
  }

  static unsigned long PatternAt(int x, int y) {
    return (unsigned long)((x * 255 / kW) << 16 | (y * 255 / kH) << 8 | ((x / 4 + y) * 37 & 0xFF));
  }

  void SetCardinals(Window W, const char* Name, Atom Type, std::vector<long> Values) {
    XChangeProperty(fDisplay, W, XInternAtom(fDisplay, Name, False), Type, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(Values.data()), int(Values.size()));
    XSync(fDisplay, False);
  }

  // The root window as ImageMagick's import reads it.
  QImage Imported() {
    const QString import = iotest::Tool("import");
    if (import.isEmpty()) return {};
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("root.png"));
    const auto r = iotest::Run(import, {QStringLiteral("-window"), QStringLiteral("root"), png});
    if (!r.Ran || r.ExitCode != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
  }

  // Every pixel of the capture against the Reference at Left, Top.
  static void ExpectSame(TIEBitmap& Capture, const QImage& Reference, int Left, int Top) {
    int wrong = 0;
    for (int y = 0; y < Capture.Height(); ++y)
      for (int x = 0; x < Capture.Width(); ++x) {
        const TRGB c = Capture.GetPixels_ie24RGB(x, y);
        const QRgb r = Reference.pixel(Left + x, Top + y);
        if (c.r != qRed(r) || c.g != qGreen(r) || c.b != qBlue(r)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "pixels differing from the reference";
  }

  Display* fDisplay = nullptr;
  Window fWindow = 0;
};

TEST_F(ScreenCapture, TheDesktopEqualsImportsRootWindow) {
  const QImage reference = Imported();
  if (reference.isNull()) GTEST_SKIP() << "ImageMagick's import is not available";
  for (TIECSSource source : {iecsScreen, iecsPrimary, iecsSpecifiedMonitor}) {
    TVazuzAdIO io;
    ASSERT_TRUE(io.CaptureFromScreen(source, crNone, 0)) << io.LastError().toStdString();
    EXPECT_FALSE(io.Aborting());
    TIEBitmap& b = *io.IEBitmap();
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    ASSERT_EQ(b.Width(), reference.width());
    ASSERT_EQ(b.Height(), reference.height());
    ExpectSame(b, reference, 0, 0);
    EXPECT_EQ(io.Params()->DpiX(), IEGetGlobalSettings()->SystemDpiX());
    EXPECT_EQ(io.Params()->DpiY(), IEGetGlobalSettings()->SystemDpiY());
  }
}

TEST_F(ScreenCapture, InBackgroundModeTheCaptureRunsOnItsThread) {
  TIEBitmap bitmap;
  std::atomic<int> finished{0};
  {
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(&bitmap);
    io.SetAsyncMode(true);
    io.OnFinishWork = [&](TObject*) { ++finished; };
    EXPECT_TRUE(io.CaptureFromScreen(iecsSpecifiedWindow, crNone, fWindow));  // handed over at once
    io.WaitThreads(false);
    EXPECT_FALSE(io.Aborting()) << io.LastError().toStdString();
  }
  EXPECT_EQ(finished.load(), 1);
  EXPECT_EQ(bitmap.Width(), kW);
  EXPECT_EQ(bitmap.Height(), kH);
}

TEST_F(ScreenCapture, AWindowIsReadAtItsPlace) {
  const QImage reference = Imported();
  if (reference.isNull()) GTEST_SKIP() << "ImageMagick's import is not available";
  TVazuzAdIO io;
  ASSERT_TRUE(io.CaptureFromScreen(iecsSpecifiedWindow, crNone, fWindow)) << io.LastError().toStdString();
  TIEBitmap& b = *io.IEBitmap();
  ASSERT_EQ(b.Width(), kW);
  ASSERT_EQ(b.Height(), kH);
  ExpectSame(b, reference, kX, kY);
  const TRGB p = b.GetPixels_ie24RGB(101, 7);
  const unsigned long want = PatternAt(100, 7);
  EXPECT_EQ(p.r, (want >> 16) & 0xFF);
  EXPECT_EQ(p.g, (want >> 8) & 0xFF);
  EXPECT_EQ(p.b, want & 0xFF);
}

// A window manager is played by setting its properties by hand: the active
// window, the frame extents (left, right, top, bottom) and the maximised state.
TEST_F(ScreenCapture, WindowSourcesFollowTheFrameAndTheActiveWindow) {
  const QImage reference = Imported();
  if (reference.isNull()) GTEST_SKIP() << "ImageMagick's import is not available";
  SetCardinals(DefaultRootWindow(fDisplay), "_NET_ACTIVE_WINDOW", XA_WINDOW, {long(fWindow)});
  SetCardinals(fWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL, {3, 3, 20, 4});
  struct {
    TIECSSource Source;
    bool Maximized;
    TRect Want;  // on the desktop
  } const cases[] = {
      {iecsForegroundWindow, false, TRect(kX - 3, kY - 20, kX + kW + 3, kY + kH + 4)},
      {iecsForegroundWindowClient, false, TRect(kX, kY, kX + kW, kY + kH)},
      {iecsForegroundWindow2, false, TRect(kX, kY - 20, kX + kW, kY + kH)},
      {iecsSpecifiedWindowClient, false, TRect(kX, kY, kX + kW, kY + kH)},
      // Maximised: the borders are cut round the frame, the title bar by the bottom border's height.
      {iecsForegroundWindow, true, TRect(kX, kY - 16, kX + kW, kY + kH)},
      {iecsForegroundWindow2, true, TRect(kX, kY - 16, kX + kW, kY + kH)},
  };
  for (const auto& c : cases) {
    if (c.Maximized)
      SetCardinals(fWindow, "_NET_WM_STATE", XA_ATOM,
                   {long(XInternAtom(fDisplay, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                    long(XInternAtom(fDisplay, "_NET_WM_STATE_MAXIMIZED_HORZ", False))});
    TVazuzAdIO io;
    const uint64_t handle = c.Source >= iecsSpecifiedWindow ? fWindow : 0;
    ASSERT_TRUE(io.CaptureFromScreen(c.Source, crNone, handle)) << io.LastError().toStdString();
    TIEBitmap& b = *io.IEBitmap();
    EXPECT_EQ(b.Width(), c.Want.Width()) << int(c.Source) << (c.Maximized ? " maximised" : "");
    EXPECT_EQ(b.Height(), c.Want.Height()) << int(c.Source) << (c.Maximized ? " maximised" : "");
    if (b.Width() == c.Want.Width() && b.Height() == c.Want.Height()) ExpectSame(b, reference, c.Want.Left, c.Want.Top);
  }
}

TEST_F(ScreenCapture, NothingToReadGivesFalseWithTheReason) {
  struct {
    TIECSSource Source;
    uint64_t Window;
    const char* Message;
  } const cases[] = {
      {iecsSpecifiedWindowClient, 0, "No window was given to capture"},
      {iecsSpecifiedWindow, 0x7ffffff0, "The window to capture cannot be found"},
      {iecsForegroundWindow, 0, "There is no active window to capture"},
      {iecsSpecifiedMonitor, 5, "There is no monitor 5 to capture"},
      {TIECSSource(42), 0, "Unknown capture source 42"},
  };
  for (const auto& c : cases) {
    TVazuzAdIO io;
    io.IEBitmap()->Allocate(7, 5, ie24RGB, 0.0, 255);
    EXPECT_FALSE(io.CaptureFromScreen(c.Source, crArrow, c.Window)) << c.Message;
    EXPECT_EQ(io.LastError(), QString::fromLatin1(c.Message));
    EXPECT_EQ(io.IEBitmap()->Width(), 7) << c.Message;
  }
}

TEST_F(ScreenCapture, TheCursorIsDrawnAtThePointerOnly) {
  TVazuzAdIO plain, withCursor;
  ASSERT_TRUE(plain.CaptureFromScreen(iecsScreen, crNone));
  ASSERT_TRUE(withCursor.CaptureFromScreen(iecsScreen, crDefault));
  TIEBitmap &a = *plain.IEBitmap(), &b = *withCursor.IEBitmap();
  ASSERT_EQ(a.Width(), b.Width());
  int nearPointer = 0, elsewhere = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TRGB p = a.GetPixels_ie24RGB(x, y), q = b.GetPixels_ie24RGB(x, y);
      if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
      (std::abs(x - 600) <= 32 && std::abs(y - 460) <= 32 ? nearPointer : elsewhere)++;
    }
  EXPECT_GT(nearPointer, 0) << "the cursor shows at the pointer";
  EXPECT_EQ(elsewhere, 0);
}

}  // namespace
