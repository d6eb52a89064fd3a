// The main window's favourites commands: adding the selection to the
// favourites list and showing the favourites window.
#include "viewer/viewer_main.h"

#include "viewer/favourites/favorites_form.h"

void TMainForm1::AddToFavorites1Click() {
  const QStringList files = ActiveSelection();
  if (!files.isEmpty()) GetFavoritesForm1(this)->AddEntries(files);
}

void TMainForm1::Favorites1Click() {
  TFavoritesForm1* form = GetFavoritesForm1(this);
  if (!form->OnGoToFolder) form->OnGoToFolder = [this](const String& Folder) { BrowseTo(Folder); };
  // The favourites window sits on the main window's client area, as tall as it.
  form->resize(form->width(), std::max(200, height() - 8));
  form->setModal(true);
  form->show();
  form->raise();
}
