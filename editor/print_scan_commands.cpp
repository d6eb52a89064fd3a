#include "editor/print_scan_commands.h"

#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/multi_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/dialogs.h"

#include <algorithm>
#include <exception>

namespace {

// The Capture menu stays off while a modal print or scan runs, so a
// Print Screen key cannot start a capture inside it.
class TCaptureOff {
 public:
  explicit TCaptureOff(TMainForm& Main) : fMain(Main) { fMain.SetCaptureMenuEnabled(false); }
  ~TCaptureOff() { fMain.SetCaptureMenuEnabled(true); }
  TCaptureOff(const TCaptureOff&) = delete;
  TCaptureOff& operator=(const TCaptureOff&) = delete;

 private:
  TMainForm& fMain;
};

// The scanner chosen last: every document scans from it, not only the one
// that was active when it was chosen.
String gScanner;

}  // namespace

void PrintActiveDocument(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TCaptureOff off(Main);
  IEGetGlobalSettings()->SetDialogMeasureUnit(ieduSelectableDefCm);
  try {
    // The previews draw from the images and never change them, so nothing
    // needs putting back afterwards.
    if (child->PagesShown())
      child->VazuzAdMView1->MIO()->DoPrintPreviewDialog(String(), false, QStringLiteral("Print"), false);
    else
      child->VazuzAdView1->IO()->DoPrintPreviewDialog(iedtDialog, String(), false, QStringLiteral("Print"), true);
  } catch (const std::exception&) {
    MessageDlg(QStringLiteral("\n\rSorry, failed to print"), mtWarning, {mbOK});
  }
}

void SelectScanner(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TCaptureOff off(Main);
  TVazuzAdIO* io = child->VazuzAdView1->IO();
  if (!gScanner.isEmpty() && io->SelectedAcquireSource().isEmpty()) io->SetAcquireSource(ieaTwain, gScanner);
  if (io->SelectAcquireSource(TIEAcquireApis((1u << ieaTwain) | (1u << ieaWIA)))) gScanner = io->SelectedAcquireSource();
}

void AcquireIntoActiveDocument(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TCaptureOff off(Main);
  Main.ShowProgress(0);
  TVazuzAdView* view = child->VazuzAdView1;
  TVazuzAdIO* io = view->IO();
  if (!gScanner.isEmpty() && io->SelectedAcquireSource() != gScanner) io->SetAcquireSource(ieaTwain, gScanner);
  io->GetParams()->SetDefaultParams();
  bool scanned = false;
  String why;
  if (child->PagesShown()) {
    // A multi-page document takes every sheet as a page of its own, before
    // the selected page.
    TVazuzAdMIO* mio = child->VazuzAdMView1->MIO();
    if (!io->SelectedAcquireSource().isEmpty()) mio->SetAcquireSource(ieaTwain, io->SelectedAcquireSource());
    const int32_t before = child->VazuzAdMView1->SelectedImage();
    scanned = mio->Acquire(false);
    why = mio->LastError();
    if (scanned) {
      child->RelabelPages();
      child->VazuzAdMView1ImageSelect(std::max(before, 0));
      child->Changed = true;
    }
  } else {
    // The page is scanned aside first: a scan that fails or is cancelled
    // leaves the document, its undo list and its saved state as they were.
    TIEBitmap page;
    TVazuzAdIO scanner;
    scanner.SetIEBitmap(&page);
    if (!io->SelectedAcquireSource().isEmpty()) scanner.SetAcquireSource(ieaTwain, io->SelectedAcquireSource());
    scanned = scanner.Acquire(false);
    why = scanner.LastError();
    if (scanned) {
      view->SetLayersCurrent(0);
      TVazuzAdProc& proc = *view->Proc();
      // The scan replaces the image; the way back keeps what was there.
      if (!view->IsEmpty()) proc.SaveUndo(QStringLiteral("Acquire"), ieuImage, false, 0);
      view->IEBitmap()->Assign(&page);
      view->Update();
      proc.ClearAllRedo();
      child->Changed = true;
    }
  }
  child->UpdateDocumentCaption();
  Main.ShowProgress(-1);
  Main.UpdateMenu();
  if (!scanned) MessageDlg(QStringLiteral("Nothing was scanned: ") + why, mtWarning, {mbOK});
}
