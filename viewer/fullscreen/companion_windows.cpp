// The companion windows, made on first use.
#include "viewer/fullscreen/companion_windows.h"

#include "viewer/fullscreen/big_picture.h"
#include "viewer/fullscreen/compare_form.h"
#include "viewer/fullscreen/multipage_view.h"
#include "viewer/fullscreen/video_form.h"

TCompanionWindows::TCompanionWindows(TFullScreenHost* Host) : fHost(Host) {}

TCompanionWindows::~TCompanionWindows() {
  // The full-screen window goes first: it may still reach the other two.
  fBigPicture.reset();
  fCompare.reset();
  fVideo.reset();
  fMultipage.reset();
}

TBigPicture* TCompanionWindows::GetBigPicture() {
  if (!fBigPicture) fBigPicture = std::make_unique<TBigPicture>(fHost, this);
  return fBigPicture.get();
}

TMultipageviewForm1* TCompanionWindows::GetMultipageviewForm1() {
  if (!fMultipage) fMultipage = std::make_unique<TMultipageviewForm1>(this);
  return fMultipage.get();
}

TVideoForm* TCompanionWindows::GetVideoForm() {
  if (!fVideo) fVideo = std::make_unique<TVideoForm>(this);
  return fVideo.get();
}

TCompareForm1* TCompanionWindows::GetCompareForm1() {
  if (!fCompare) fCompare = std::make_unique<TCompareForm1>(fHost);
  return fCompare.get();
}

bool TCompanionWindows::BigPictureShowing() const { return fBigPicture && fBigPicture->isVisible(); }
bool TCompanionWindows::MultipageViewShowing() const { return fMultipage && fMultipage->isVisible(); }
bool TCompanionWindows::VideoShowing() const { return fVideo && fVideo->isVisible(); }
