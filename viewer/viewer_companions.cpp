// The main window as the host of its full-screen, multi-page and video
// windows: its options, the list of the active tab, its status bar and the
// commands it carries out for them.
#include "viewer/viewer_main.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_views.h"
#include "viewer/core/photo_marks.h"
#include "viewer/core/preview_rules.h"
#include "viewer/favourites/favorites_form.h"
#include "viewer/fullscreen/big_picture.h"
#include "viewer/fullscreen/compare_form.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/full_screen_host.h"
#include "viewer/fullscreen/multipage_view.h"
#include "viewer/fullscreen/video_form.h"
#include "viewer/viewer_options.h"

#include <QAction>
#include <QFileInfo>
#include <QTabWidget>
#include <QWindow>

#include <algorithm>

class TMainFullScreenHost : public TFullScreenHost {
 public:
  explicit TMainFullScreenHost(TMainForm1* Form) : f(Form) {}

  QVariant Option(const String& Name) const override { return f->fOptions->Value(Name); }
  void SetOption(const String& Name, const QVariant& Value) override { f->fOptions->SetValue(Name, Value); }

  // While the favourites window shows, its list is the one stepped through.
  int ActiveTab() const override { return ShowingFavoritesForm1() != nullptr ? 0 : f->TabControl1->currentIndex(); }
  int EntryCount() const override {
    if (TFavoritesForm1* fav = ShowingFavoritesForm1()) return fav->EntryCount();
    const TShellListModel* m = Model();
    return m != nullptr ? m->rowCount() : 0;
  }
  TFullScreenEntry Entry(int Row) const override {
    if (TFavoritesForm1* fav = ShowingFavoritesForm1()) return {fav->EntryPath(Row), false};
    const TShellListModel* m = Model();
    if (m == nullptr || Row < 0 || Row >= m->rowCount()) return {};
    const TShellEntry& e = m->Entry(Row);
    return {e.Path, e.IsFolder};
  }
  int CurrentRow() const override {
    if (TFavoritesForm1* fav = ShowingFavoritesForm1()) return fav->CurrentEntryRow();
    const TShellListModel* m = Model();
    if (m == nullptr) return -1;
    // The first selected entry in the list's order.
    int first = -1;
    for (const String& p : Selected()) {
      const int row = m->RowOf(p);
      if (row >= 0 && (first < 0 || row < first)) first = row;
    }
    return first;
  }
  void SelectRow(int Row) override {
    if (TFavoritesForm1* fav = ShowingFavoritesForm1()) return fav->SelectEntry(Row);
    const TFullScreenEntry e = Entry(Row);
    if (e.Path.isEmpty()) return;
    if (ActiveTab() == 0) {
      TShellFileList* list = f->VirtualExplorerListview1;
      const QModelIndex at = list->Model().index(Row, 0);
      list->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      list->scrollTo(at, QAbstractItemView::PositionAtCenter);
    } else if (ActiveTab() == 1) {
      f->VirtualExplorerEasyListview1->SelectPath(e.Path);
    }
  }
  QStringList SelectedPaths() const override {
    if (TFavoritesForm1* fav = ShowingFavoritesForm1()) {
      const int row = fav->CurrentEntryRow();
      return row >= 0 ? QStringList{fav->EntryPath(row)} : QStringList{};
    }
    return Selected();
  }
  void SetStatusText(int Index, const String& Text) override { f->StatusBar1->SetPanelText(Index, Text); }
  void FullScreenClosed(int Row) override {
    if (TFavoritesForm1* fav = ShowingFavoritesForm1()) return fav->FullScreenClosed(Row);
    if (Row >= 0) SelectRow(Row);
    if (ActiveTab() == 0) {
      f->StatusBar1->SetPanelText(2, String());
      f->VirtualExplorerListview1Click();
      if (!f->ExpandedView1->isChecked()) f->VirtualExplorerListview1->setFocus();
    } else if (ActiveTab() == 1) {
      f->VirtualExplorerEasyListview1->setFocus();
    }
    f->UpdateSelectionCommands();
  }
  bool ExitWhenFullScreenCloses() const override {
    // Started on one image file (a folder as the one argument is a plain
    // start: closing a full view then never ends the program).
    QStringList given;
    for (const String& a : f->fArguments)
      if (a != QStringLiteral("/portable")) given << a;
    return given.size() == 1 && QFileInfo(given.first()).isFile() && IECanReadFile(given.first(), false) &&
           f->OptionChecked(QStringLiteral("FullScreenandExitViewerWhenStartingWithImage"));
  }
  void ExitProgram() override { f->Exit1Click(); }
  void MarksWritten(const TPhotoMarkResult& Result) override { f->ShowMarkResult(Result); }
  void ShowWallpaperForm(const String& Mode) override { f->ShowWallpaperForm(Mode); }
  void ShowImageInfo() override { f->ImageInfo1->trigger(); }
  void AddToFavorites() override { f->AddToFavorites1->trigger(); }
  void Help() override { f->ViewerHelp1Click(); }
  void PreviewFrame(TIEBitmap* Frame, int Width, int Height) override {
    if (Frame == nullptr) return;
    f->Image1->Blank();
    f->Image1->IEBitmap()->Assign(Frame);
    f->Image1->Update();
    const bool small = Width < f->Image1->width() && Height < f->Image1->height();
    f->Image1->SetAutoShrink(!small);
    f->Image1->Update();
    if (small) {
      f->SetGauge(100);
      f->CheckZoomEntry(100);
    } else {
      f->SetGauge(int(std::lrint(f->Image1->Zoom())));
      f->UncheckZoomEntries();
      f->CustomZoom3->setChecked(true);
    }
    f->StatusBar1->SetPanelText(3, PreviewZoomText(QFileInfo(f->SelectedPath()).fileName(), Width, Height, 0, f->Image1->Zoom()));
    f->ImageMenuEnabled();
  }
  void MultipageViewClosed() override { f->MultipageView1->setChecked(false); }
  bool FavouritesShowing() const override { return ShowingFavoritesForm1() != nullptr; }
  QWidget* OpenerWindow() const override { return f; }

 private:
  const TShellListModel* Model() const {
    if (ActiveTab() == 0) return &f->VirtualExplorerListview1->Model();
    if (ActiveTab() == 1) return &f->VirtualExplorerEasyListview1->Model();
    return nullptr;
  }
  QStringList Selected() const {
    if (ActiveTab() == 0) return f->SelectedPaths();
    if (ActiveTab() == 1) return f->VirtualExplorerEasyListview1->SelectedPaths();
    return {};
  }

  TMainForm1* f;
};

TCompanionWindows& TMainForm1::Companions() {
  if (!fCompanions) {
    fFullScreenHost = std::make_unique<TMainFullScreenHost>(this);
    fCompanions = std::make_unique<TCompanionWindows>(fFullScreenHost.get());
    // The full-screen window takes the options of its page when it is made,
    // and shows only the programs that are there.
    ApplyFullScreenOptions();
    HideMissingPrograms(fCompanions->GetBigPicture());
  }
  return *fCompanions;
}

void TMainForm1::OpenFullScreen() {
  const QStringList paths = ActiveSelection();
  if (paths.isEmpty()) return;
  // The first selected entry in the list's order is the one shown.
  String path = paths.first();
  Companions();
  const int first = fFullScreenHost->CurrentRow();
  if (first >= 0) path = fFullScreenHost->Entry(first).Path;
  if (!IECanReadFile(path, false)) return;
  // The panels would stay behind the full-screen window.
  CloseImageInfoandMultipageView();
  Companions().GetBigPicture()->OpenFile(path);
}

void TMainForm1::CompareImages1Click() {
  const QStringList paths = ActiveSelection();
  if (paths.size() != 2) return;
  CompareFile1 = paths[0];
  CompareFile2 = paths[1];
  ShowCompareWindow(this, false);
}

void TMainForm1::ShowCompareWindow(QWidget* Opener, bool Maximised) {
  TCompareForm1* form = Companions().GetCompareForm1();
  String error;
  if (!form->LoadImages(CompareFile1, CompareFile2, error)) {
    MessageDlg(QStringLiteral("\n\r") + error, mtWarning, {mbOK});
    return;
  }
  form->setWindowModality(Qt::ApplicationModal);
  if (!form->isVisible()) {
    // Over the centre of the window that opens it, or the whole screen.
    form->winId();
    if (Opener != nullptr && Opener->window()->windowHandle() != nullptr)
      form->windowHandle()->setTransientParent(Opener->window()->windowHandle());
    if (Maximised) {
      form->showMaximized();
    } else {
      if (Opener != nullptr) form->move(Opener->window()->geometry().center() - form->rect().center());
      form->show();
    }
  }
  form->raise();
  form->activateWindow();
}

void TMainForm1::OpenVideo() {
  const QStringList paths = ActiveSelection();
  if (paths.isEmpty()) return;
  Companions().GetVideoForm()->ShowFor(paths.first());
}

void TMainForm1::MultipageView1Click() {
  TMultipageviewForm1* view = Companions().GetMultipageviewForm1();
  if (Companions().MultipageViewShowing()) {
    view->close();
    return;
  }
  const QStringList paths = ActiveSelection();
  if (paths.isEmpty() || !view->LoadFrames(paths.first())) return;
  MultipageView1->setCheckable(true);
  MultipageView1->setChecked(true);
  view->show();
  view->raise();
}
