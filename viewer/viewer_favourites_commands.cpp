// The main window's favourites and mail commands: adding the selection to
// the favourites list, showing the favourites window (with what it hands
// back: the preview, full screen, compare, set image info), and mailing the
// selection.
#include "viewer/viewer_main.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "viewer/core/preview_rules.h"
#include "viewer/favourites/favorites_form.h"
#include "viewer/favourites/mail_sending.h"
#include "viewer/fullscreen/big_picture.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/multipage_view.h"

#include <QFileInfo>
#include <QTabWidget>

#include <algorithm>

void TMainForm1::AddToFavorites1Click() {
  // Favourites are images: a first selected item that is none adds nothing,
  // and folders or other files selected with images stay out of the list.
  const auto image = [](const String& Path) { return !IsVideoFile(Path) && QFileInfo(Path).isFile() && IECanReadFile(Path, false); };
  const QStringList selected = ActiveSelection();
  if (selected.isEmpty() || !image(selected.first())) return;
  QStringList files;
  for (const String& path : selected)
    if (image(path)) files << path;
  GetFavoritesForm1(this)->AddEntries(files);
  // The status bar marks what was added, once for every addition.
  StatusBar1->SetPanelText(3, StatusBar1->PanelText(3) + QStringLiteral(" (*)"));
}

void TMainForm1::Favorites1Click() {
  TFavoritesForm1* form = GetFavoritesForm1(this);
  HideMissingPrograms(form);
  if (!form->OnGoToFolder) form->OnGoToFolder = [this](const String& Folder) { BrowseTo(Folder); };
  if (!form->OnPreview) {
    form->OnPreview = [this](const String& File) {
      if (TabControl1->currentIndex() == 0) LoadPreview(File);
      // The multi-page commands belong to the main window's own selection.
      MultipageView1->setEnabled(false);
      if (Companions().MultipageViewShowing()) Companions().GetMultipageviewForm1()->close();
    };
    form->OnModeSwitch = [this] { ModeSwitch1Execute(); };
    form->OnSetImageInfo = [this](const QStringList& Files) { ShowSetImageInfo(Files); };
    form->OnHelp = [this] { ViewerHelp1Click(); };
    form->OnBlankPreview = [this] {
      if (PreviewEmpty()) return;
      BlankPreview();
      StatusBar1->SetPanelText(3, String());
    };
    form->OnClosed = [this] {
      BlankPreview();
      ShowSelectedFileStatus();
      ImageMenuEnabled();
    };
    form->OnFullScreen = [this](const String& File) {
      Image1->Blank();
      if (!Companions().GetBigPicture()->OpenFile(File)) GetFavoritesForm1(this)->FullScreenClosed(-1);
    };
  }
  if (!form->OnCompare)
    form->OnCompare = [this, form](const String& File1, const String& File2) {
      CompareFile1 = File1;
      CompareFile2 = File2;
      ShowCompareWindow(form, true);
    };
  // The favourites window sits on the main window's client area, as tall as it.
  form->resize(form->width(), std::max(200, height() - 8));
  form->setModal(true);
  form->show();
  form->raise();
}

void TMainForm1::EmailSelected1Click() {
  TMailRequest request;
  request.Files = ActiveSelection();
  const int32_t result = SendFilesByMail(request);
  // Sent and cancelled need no word; anything else is shown as it is.
  if (result != MailSuccess && result != MailUserAbort) MessageDlg(GetMapiErrorText(result), mtError, {mbOK});
}
