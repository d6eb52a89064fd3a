// The Viewer's full-screen, multi-page, video and compare windows, each made on first
// use and kept until the program ends (closing one only hides it), all
// working for one host: the main window.
#pragma once

#include <memory>

class QWidget;
class TBigPicture;
class TCompareForm1;
class TFullScreenHost;
class TMultipageviewForm1;
class TVideoForm;

class TCompanionWindows {
 public:
  // Host is borrowed; Parent owns nothing here (the windows are top-level).
  explicit TCompanionWindows(TFullScreenHost* Host);
  ~TCompanionWindows();
  TCompanionWindows(const TCompanionWindows&) = delete;
  TCompanionWindows& operator=(const TCompanionWindows&) = delete;

  TBigPicture* GetBigPicture();
  TMultipageviewForm1* GetMultipageviewForm1();
  TVideoForm* GetVideoForm();
  TCompareForm1* GetCompareForm1();
  // Whether a window has been made and shows now.
  bool BigPictureShowing() const;
  bool MultipageViewShowing() const;
  bool VideoShowing() const;
  TFullScreenHost* Host() const { return fHost; }

 private:
  TFullScreenHost* fHost;
  std::unique_ptr<TMultipageviewForm1> fMultipage;
  std::unique_ptr<TVideoForm> fVideo;
  std::unique_ptr<TBigPicture> fBigPicture;
  std::unique_ptr<TCompareForm1> fCompare;
};
