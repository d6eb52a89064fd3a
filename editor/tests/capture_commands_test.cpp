// The Capture menu and the Print Screen keys of the built Editor on a
// virtual X server of their own (the editor_capture test runs them under
// Xvfb): what the Editor captures is compared with ImageMagick's import of
// the same screen, and the keys are pressed through xdotool as a user would.
#include "editor/tests/editor_run_fixture.h"
#include "editor/tests/editor_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>

#include <X11/Xlib.h>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

// Runs a tool to its end; false when it is missing or fails.
bool Tool(const QString& Name, const QStringList& Arguments) {
  if (QStandardPaths::findExecutable(Name).isEmpty()) return false;
  QProcess p;
  p.start(Name, Arguments);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class EditorCapture : public EditorRunTest {
 protected:
  static constexpr int kX = 40, kY = 30, kW = 200, kH = 100;

  void SetUp() override {
    if (!std::getenv("IE_XVFB_CAPTURE")) GTEST_SKIP() << "runs under Xvfb in the editor_capture test";
    EditorRunTest::SetUp();
    if (HasFatalFailure()) return;
    fDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(fDisplay, nullptr);
    // A pattern in every channel on a window of its own, so that a swapped
    // channel or a shifted row shows. It is the window's background, which
    // the server paints again whenever a window that covered it goes.
    XSetWindowAttributes a{};
    a.override_redirect = True;
    const Window root = DefaultRootWindow(fDisplay);
    fPattern = XCreatePixmap(fDisplay, root, kW, kH, unsigned(DefaultDepth(fDisplay, DefaultScreen(fDisplay))));
    GC gc = XCreateGC(fDisplay, fPattern, 0, nullptr);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; x += 2) {
        XSetForeground(fDisplay, gc, (unsigned long)((x * 255 / kW) << 16 | (y * 255 / kH) << 8 | ((x + y) * 37 & 0xFF)));
        XFillRectangle(fDisplay, fPattern, gc, x, y, 2, 1);
      }
    XFreeGC(fDisplay, gc);
    a.background_pixmap = fPattern;
    fWindow = XCreateWindow(fDisplay, root, kX, kY, kW, kH, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixmap, &a);
    XMapRaised(fDisplay, fWindow);
    XSync(fDisplay, False);
    XWarpPointer(fDisplay, None, root, 0, 0, 0, 0, 320, 240);
    XSync(fDisplay, False);
    QThread::msleep(100);
  }

  void TearDown() override {
    if (!fDisplay) return;
    XDestroyWindow(fDisplay, fWindow);
    XFreePixmap(fDisplay, fPattern);
    XCloseDisplay(fDisplay);
  }

  // The root window as ImageMagick's import reads it.
  QImage Imported() {
    const QString png = fHome.filePath(QStringLiteral("root.png"));
    if (!Tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), png})) return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
  }
  QImage Saved(const QString& Path) { return QImage(Path).convertToFormat(QImage::Format_RGB32); }
  // Pixels whose colour differs, or -1 when the sizes differ.
  static int Differing(const QImage& A, const QImage& B) {
    if (A.size() != B.size()) return -1;
    int n = 0;
    for (int y = 0; y < A.height(); ++y)
      for (int x = 0; x < A.width(); ++x) n += (A.pixel(x, y) & 0xFFFFFF) != (B.pixel(x, y) & 0xFFFFFF) ? 1 : 0;
    return n;
  }

  Display* fDisplay = nullptr;
  Window fWindow = 0;
  Pixmap fPattern = 0;
};

TEST_F(EditorCapture, DesktopAndSquareEqualImportAndCancelledOrFailedCapturesLeaveNothing) {
  const QImage reference = Imported();
  if (reference.isNull()) GTEST_SKIP() << "ImageMagick's import is not available";
  const QString desktop = Path(QStringLiteral("desktop.png")), square = Path(QStringLiteral("square.png"));
  const QStringList log = fRun->Run(
      Exe, {},
      {QStringLiteral("click\tCaptureDesktop1"), QStringLiteral("until\tFormTabsBar\tcount\t1"),
       QStringLiteral("until\tCaptureCommands\tCapturing\tfalse"), QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("print\tMainForm\tvisible"),
       QStringLiteral("print\tPasteasNewImage1\tenabled"), QStringLiteral("files\t") + desktop,
       QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300"),
       // Esc in the area picker: no document, the Editor back and usable.
       QStringLiteral("click\tCaptureArea1"), QStringLiteral("wait\t800"), QStringLiteral("print\tCapturePicker\tvisible"),
       QStringLiteral("key\tCapturePicker\tEscape"), QStringLiteral("wait\t300"),
       QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("print\tCapture1\tenabled"),
       QStringLiteral("print\tMainForm\tvisible"),
       // A 32 x 32 square where the pointer stands.
       QStringLiteral("click\tCaptureIcon32x32"), QStringLiteral("wait\t800"), QStringLiteral("key\tCapturePicker\tReturn"),
       QStringLiteral("until\tFormTabsBar\tcount\t2"), QStringLiteral("until\tCaptureCommands\tCapturing\tfalse"),
       QStringLiteral("print\tMainForm\tDocuments"),
       QStringLiteral("files\t") + square, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300"),
       // No window manager names an active window here.
       QStringLiteral("click\tCaptureWindow1"), QStringLiteral("wait\t800"), QStringLiteral("print\tMainForm\tDocuments"),
       QStringLiteral("print\tMainForm\tvisible"), QStringLiteral("print\tCapture1\tenabled"),
       // A delay that is not a number is none.
       QStringLiteral("input\tsoon"), QStringLiteral("click\tCaptureOptionsDelay1"),
       QStringLiteral("print\tCaptureCommands\tDelay"), QStringLiteral("quit")});
  QStringList documents;
  for (const QString& d : TProgramRun::Values(log, QStringLiteral("MainForm.Documents"))) documents << DocumentSizes(d);
  const QString size = QStringLiteral(" %1 x %2").arg(reference.width()).arg(reference.height());
  EXPECT_EQ(documents, QStringList({QStringLiteral("New1") + size, desktop + size,
                                    desktop + size + QStringLiteral("|New2 32 x 32"),
                                    desktop + size + u'|' + square + QStringLiteral(" 32 x 32")}))
      << Text(log) << " (the last after a failed capture)";
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("MainForm.visible")), QStringList({"true", "true", "true"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Capture1.enabled")), QStringList({"true", "true"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CapturePicker.visible")), QStringLiteral("true"));
  // Automatic: the capture is on the clipboard too.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("PasteasNewImage1.enabled")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CaptureCommands.Delay")), QStringLiteral("0"));
  EXPECT_EQ(TProgramRun::Messages(log),
            QStringList{QStringLiteral("The screen could not be captured: There is no active window to capture")});

  EXPECT_EQ(Differing(Saved(desktop), reference), 0) << "the desktop differs from import's";
  EXPECT_EQ(Differing(Saved(square), reference.copy(320 - 16, 240 - 16, 32, 32)), 0) << "the square differs";
}

TEST_F(EditorCapture, PrintScreenKeysCaptureAndAKeyAnotherProgramHoldsIsLeftToIt) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  const QImage reference = Imported();
  if (reference.isNull()) GTEST_SKIP() << "ImageMagick's import is not available";
  // Another program holds Alt+Print first.
  const KeyCode print = XKeysymToKeycode(fDisplay, 0xff61);
  ASSERT_NE(print, 0);
  const Window root = DefaultRootWindow(fDisplay);
  for (const unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
    XGrabKey(fDisplay, print, Mod1Mask | lock, root, True, GrabModeAsync, GrabModeAsync);
  XSync(fDisplay, False);

  const QString area = Path(QStringLiteral("area.png"));
  const QStringList script{QStringLiteral("print\tCaptureCommands\tHotKeys"),
                           QStringLiteral("print\tCaptureHotKeysNote\ttext"),
                           QStringLiteral("until\tFormTabsBar\tcount\t1"),
                           QStringLiteral("until\tCaptureCommands\tCapturing\tfalse"),
                           QStringLiteral("print\tCaptureCommands\tCapturing"),
                           QStringLiteral("until\tMainForm\tisActiveWindow\tfalse"),
                           QStringLiteral("print\tMainForm\tisActiveWindow"),
                           QStringLiteral("until\tFormTabsBar\tcount\t2"),
                           QStringLiteral("until\tCaptureCommands\tCapturing\tfalse"),
                           QStringLiteral("print\tMainForm\tDocuments"),
                           QStringLiteral("until\tFormTabsBar\tcurrentIndex\t1"),
                           QStringLiteral("print\tFormTabsBar\tcurrentIndex"),
                           QStringLiteral("files\t") + area,
                           QStringLiteral("click\tFileSaveAsItem"),
                           QStringLiteral("wait\t300"),
                           QStringLiteral("quit")};
  QProcessEnvironment env = fRun->Environment(script, QStringLiteral("keys"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess editor;
  editor.setProcessEnvironment(env);
  editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  editor.start(Exe, {});
  ASSERT_TRUE(editor.waitForStarted());
  // Waits (at most 20 s) until the Editor has logged Line.
  const auto logged = [this](const QString& Line) {
    for (int i = 0; i < 200; ++i) {
      if (fRun->Log(QStringLiteral("keys")).join(u'\n').contains(Line)) return true;
      QThread::msleep(100);
    }
    return false;
  };
  const auto xdotool = [](const QStringList& Arguments) { return Tool(QStringLiteral("xdotool"), Arguments); };
  // Print: the desktop, once the keys are held.
  EXPECT_TRUE(logged(QStringLiteral("HotKeys=")));
  EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Print")}));
  // Ctrl+Print, once that capture is done, pressed while another program
  // is the active one, as the keys mostly are: an area dragged in the
  // picker, which becomes the document the Editor's commands act on.
  EXPECT_TRUE(logged(QStringLiteral("Capturing=false")));
  XSetInputFocus(fDisplay, fWindow, RevertToPointerRoot, CurrentTime);
  XSync(fDisplay, False);
  EXPECT_TRUE(logged(QStringLiteral("MainForm.isActiveWindow=false")));
  EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Print")}));
  EXPECT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Capture Area$")}));
  QThread::msleep(300);
  EXPECT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("mousedown"),
                       QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("150"), QStringLiteral("80"),
                       QStringLiteral("mousemove"), QStringLiteral("250"), QStringLiteral("140"), QStringLiteral("mouseup"),
                       QStringLiteral("1")}));
  if (!editor.waitForFinished(60000)) {
    editor.kill();
    editor.waitForFinished();
    ADD_FAILURE() << "the Editor did not end";
  }
  EXPECT_EQ(editor.exitCode(), 0);
  const QStringList log = fRun->Log(QStringLiteral("keys"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CaptureCommands.HotKeys")),
            QStringLiteral("PrtSc|Ctrl+PrtSc|Ctrl+Alt+PrtSc"))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CaptureHotKeysNote.text")),
            QStringLiteral("Print Screen keys: PrtSc, Ctrl+PrtSc, Ctrl+Alt+PrtSc"));
  EXPECT_EQ(DocumentSizes(TProgramRun::Value(log, QStringLiteral("MainForm.Documents"))),
            QStringLiteral("New1 %1 x %2|New2 220 x 120").arg(reference.width()).arg(reference.height()))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FormTabsBar.currentIndex")), QStringLiteral("1")) << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  // The dragged area, from (30, 20) to (250, 140), as import reads it.
  EXPECT_EQ(Differing(Saved(area), reference.copy(30, 20, 220, 120)), 0) << "the area differs from import's";
}

}  // namespace
