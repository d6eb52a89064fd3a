// Handing a picture to the wallpaper window.
#include "viewer/core/wallpaper_commands.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/view/hidden_view.h"
#include "platform/graphics/bitmap.h"
#include "suite/wallpaper.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>

#include <algorithm>

TWallpaperRequest WallpaperRequest(const String& FileName, const String& Mode) {
  const QFileInfo info(FileName);
  String folder = info.absolutePath();
  if (!folder.endsWith(u'/')) folder += u'/';
  return TWallpaperRequest{info.fileName(), folder, Mode};
}

bool FillWallpaperForm(TWallpaperForm1* Form, const String& FileName, const String& Mode, String* Error) {
  if (std::find(WallpaperModes.begin(), WallpaperModes.end(), Mode) == WallpaperModes.end()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, \"") + Mode + QStringLiteral("\" is not a wallpaper arrangement");
    return false;
  }
  if (FileName.isEmpty()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, no picture is selected");
    return false;
  }
  const TWallpaperRequest request = WallpaperRequest(FileName, Mode);
  Form->PictureValueLabel->setText(request.Picture);
  Form->inValueLabel->setText(request.Folder);
  Form->ModeValueLabel->setText(request.Mode);
  Form->OnSaveWallpaperImage = SaveWallpaperFromFile;
  return true;
}

bool ShowWallpaperForm(QWidget* Host, const String& FileName, const String& Mode, String* Error) {
  TWallpaperForm1* form = GetWallpaperForm1(Host);
  if (!FillWallpaperForm(form, FileName, Mode, Error)) return false;
  form->exec();
  return true;
}

bool SaveWallpaperFromFile(const String& Source, String& Error) {
  TIEHiddenView view;
  bool loaded = false;
  try {
    loaded = view.IO()->LoadFromFile(Source);
  } catch (const std::exception& e) {
    Error = QStringLiteral("cannot read ") + Source + QStringLiteral(": ") + String::fromUtf8(e.what());
    return false;
  }
  if (!loaded || view.IsEmpty()) {
    const String why = view.IO()->LastError();
    Error = QStringLiteral("cannot read ") + Source + (why.isEmpty() ? String() : QStringLiteral(": ") + why);
    return false;
  }
  TBitmap bitmap;
  view.IEBitmap()->CopyToTBitmap(&bitmap, false);
  const QImage image = bitmap.AsQImage().convertToFormat(QImage::Format_RGB32);
  return SaveWallpaperImage(image, &Error);
}
