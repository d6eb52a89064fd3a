// The "Multimedia" tab of Velora's main window: a music or video file that
// plays beside the show, started once each time a show starts with the
// player the media programs chooser names for its type.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

class TVeloraMultimedia {
 public:
  TVeloraMultimedia();
  QWidget* Page() const { return fPage; }

  std::function<void()> OnChoosePrograms;
  // A start that failed, for the status bar.
  std::function<void(const String& Message)> OnProblem;

  // The last step of a show's start: the media file's player, once until
  // the show stops.
  void LaunchMediaFile();
  // The show stopped: the next start plays the file again.
  void ShowStopped() { fLaunched = false; }
  void BrowseMultimediaClick();

  QCheckBox* SetMultimedia = nullptr;
  QWidget* MultimediaPanel = nullptr;
  QLineEdit* MediaFile = nullptr;
  QPushButton* BrowseMultimedia = nullptr;

 private:
  QWidget* fPage = nullptr;
  bool fLaunched = false;
};
