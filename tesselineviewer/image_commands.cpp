// The main window's commands on the image windows (zoom, rotation,
// placement) and its hand-over to other programs.
#include "imaging/metadata/format_registry.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/list_box.h"
#include "platform/widgets/controls/string_grid.h"
#include "platform/widgets/dialogs.h"
#include "platform/rtl/string_list.h"
#include "suite/external_programs.h"
#include "suite/program_start.h"
#include "suite/suite_folders.h"
#include "suite/hand_over.h"
#include "tesselineviewer/image_window.h"
#include "tesselineviewer/placement.h"
#include "tesselineviewer/tesseline_main.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

class TWaitCursor {
 public:
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

class TPaintLock {
 public:
  explicit TPaintLock(TVazuzAdView* View) : fView(View) { fView->LockPaint(); }
  ~TPaintLock() { fView->UnlockPaint(); }

 private:
  TVazuzAdView* fView;
};

}  // namespace

// ---- Zoom and rotation ----------------------------------------------------------

void TTesselineMain::ZoomComboBoxChange() {
  const String text = ZoomComboBox->currentText();
  ForShowing([&](TScreenForm& f) {
    f.Image1->SetAutoShrink(false);
    f.Image1->Update();
    TPaintLock lock(f.Image1);
    if (text == QStringLiteral("Fit")) {
      f.Image1->Fit(true);
    } else {
      bool ok = false;
      const double zoom = QLocale().toDouble(text, &ok);
      if (ok && zoom > 0) f.Image1->SetZoom(zoom);
    }
  });
}

void TTesselineMain::ZoomInButtonClick() {
  ForShowing([](TScreenForm& f) {
    f.Image1->SetAutoShrink(false);
    f.Image1->Update();
    TPaintLock lock(f.Image1);
    f.Image1->ZoomIn();
  });
}

void TTesselineMain::ZoomOutButtonClick() {
  ForShowing([](TScreenForm& f) {
    f.Image1->SetAutoShrink(false);
    f.Image1->Update();
    TPaintLock lock(f.Image1);
    f.Image1->ZoomOut();
  });
}

namespace {

void RotateShowing(TScreenForm& F, double Angle) {
  if (F.Image1->IsEmpty()) return;
  TPaintLock lock(F.Image1);
  TVazuzAdProc proc(false);
  proc.SetAttachedIEBitmap(F.Image1->IEBitmap());
  proc.Rotate(Angle, ierFast, TColor(-1));
  F.Image1->Update();
}

}  // namespace

void TTesselineMain::RotateCCWButtonClick() {
  TWaitCursor wait;
  ForShowing([](TScreenForm& f) { RotateShowing(f, 90); });
}

void TTesselineMain::RotateCWButtonClick() {
  TWaitCursor wait;
  ForShowing([](TScreenForm& f) { RotateShowing(f, 270); });
}

// ---- Placement ------------------------------------------------------------------

bool TTesselineMain::FullScreen() const { return ImageWindowstoFullScreen1->isChecked(); }

void TTesselineMain::SetFullScreenCaptions(bool Full) {
  const String caption = Full ? QStringLiteral("Normal View") : QStringLiteral("Full Screen");
  ImageWindowstoFullScreen1->setText(caption);
  ImageWindowstoFullScreen2->setText(caption);
  for (TScreenForm* f : fScreens)
    if (f) f->ImageWindowstoFullScreen1->setText(caption);
}

void TTesselineMain::ImageWindowstoFullScreen1Click() {
  const TScreenLayout layout = Screens();
  auto monitorOf = [&](const QRect& r) {
    const int32_t i = MonitorOfRect(r, layout);
    return i >= 0 ? layout.Screens[size_t(i)] : (layout.Screens.empty() ? r : layout.Screens[size_t(layout.Primary)]);
  };
  if (FullScreen()) {
    ForShowing([&](TScreenForm& f) {
      TImagePlacement& p = Placement[size_t(f.Number() - 1)];
      const QRect bounds = f.Bounds();
      const QRect r = f.isMaximized() ? monitorOf(bounds) : bounds;
      p = {r.left(), r.top(), r.width(), r.height(), f.isMaximized() ? 2 : 0};
    });
    ForShowing([&](TScreenForm& f) {
      const QRect monitor = monitorOf(f.Bounds());
      f.setWindowState(Qt::WindowNoState);
      f.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
      f.setGeometry(monitor);
      f.showFullScreen();
    });
    SetFullScreenCaptions(true);
  } else {
    ForShowing([&](TScreenForm& f) {
      const TImagePlacement& p = Placement[size_t(f.Number() - 1)];
      f.setWindowFlags(Qt::Window);
      f.showNormal();
      f.setGeometry(p.Left, p.Top, p.Width, p.Height);
      if (p.State == 2) f.showMaximized();
    });
    SetFullScreenCaptions(false);
  }
}

void TTesselineMain::RestoreSavedPositions1Click() {
  if (QFileInfo::exists(SettingsFile(QStringLiteral("TesselineViewer.ini")))) ImageWindowsReadFromAppStorage();
  if (FullScreen()) return;
  const TScreenLayout layout = Screens();
  ForShowing([&](TScreenForm& f) {
    const TImagePlacement& p = Placement[size_t(f.Number() - 1)];
    QRect target;
    // Bounds from a monitor that is gone would put the window out of reach.
    if (!RestoreSavedBounds(QRect(p.Left, p.Top, p.Width, p.Height), f.Bounds(), layout, target)) return;
    f.setWindowState(Qt::WindowNoState);
    f.setGeometry(target);
  });
  SetFullScreenCaptions(false);
}

void TTesselineMain::RestoreDefaultPositions1Click() {
  if (FullScreen()) return;
  const TScreenLayout layout = Screens();
  const QPoint origin = layout.Screens.empty() ? QPoint(0, 0) : layout.Screens[size_t(layout.Primary)].topLeft();
  const QSize size = DefaultImageWindowSize(96);
  ForShowing([&](TScreenForm& f) {
    f.setWindowState(Qt::WindowNoState);
    f.setGeometry(QRect(origin, size));
  });
  SetFullScreenCaptions(false);
}

// ---- Hand-over to other programs ----------------------------------------------------

void TTesselineMain::Editor1Click() {
  if (!SuiteProgramExists(QStringLiteral("Editor"))) {
    MessageDlg(QStringLiteral("\n\rSorry, the Editor is not installed beside Tesseline Viewer (") + ProgramFolder() +
                   u')',
               mtWarning, {mbOK});
    return;
  }
  QStringList paths;
  for (int i = 0; i < JvListBox1->Count(); ++i)
    if (JvListBox1->Selected(i)) paths << EntryPath(JvListBox1->Items()->Get(i));
  CreateSettingsFolders();
  String error;
  if (!WriteHandOverFile(SettingsFile(EditorFilesName), paths, &error) ||
      !StartSuiteProgram(QStringLiteral("Editor"), {}, &error))
    MessageDlg(error, mtError, {mbOK});
}

void TTesselineMain::Search1Click() {
  if (JvListBox1->SelCount() != 1 || JvListBox1->ItemIndex() < 0) return;
  if (!SuiteProgramExists(QStringLiteral("Search"))) {
    MessageDlg(QStringLiteral("\n\rSorry, Search is not installed beside Tesseline Viewer (") + ProgramFolder() + u')',
               mtWarning, {mbOK});
    return;
  }
  const String entry = JvListBox1->Items()->Get(JvListBox1->ItemIndex());
  const qsizetype slash = entry.lastIndexOf(u'/');
  // One argument: no quotes needed, and no short names on Linux.
  const String folder = slash <= 0 ? String() : entry.left(slash);
  String error;
  if (!StartSuiteProgram(QStringLiteral("Search"), {folder}, &error)) MessageDlg(error, mtError, {mbOK});
}

void TTesselineMain::OpenWithProgramClick(int32_t N) {
  if (JvListBox1->SelCount() != 1 || JvListBox1->ItemIndex() < 0) return;
  const String path = EntryPath(JvListBox1->Items()->Get(JvListBox1->ItemIndex()));
  if (!IECanReadFile(path, false)) return;
  TExternalProgramsChooserForm* chooser = GetExternalProgramsChooserForm(this);
  const String program = chooser->StringGrid1->Cells(1, N);
  const String parameters = chooser->StringGrid1->Cells(2, N);
  if (program.trimmed().isEmpty()) {
    OpenWithDesktop(path);
    return;
  }
  String error;
  if (!RunExternalProgram(program, parameters, path, &error)) MessageDlg(error, mtError, {mbOK});
}

void TTesselineMain::ChooseExternalPrograms1Click() {
  TExternalProgramsChooserForm* chooser = GetExternalProgramsChooserForm(this);
  for (int n = 0; n < 9; ++n) chooser->OpenWithProgram[size_t(n)] = OpenWithProgram[size_t(n)];
  chooser->exec();
}
