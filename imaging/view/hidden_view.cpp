#include "imaging/view/hidden_view.h"

TIEHiddenView::TIEHiddenView() {
  fBitmap = std::make_unique<TIEBitmap>();
  fIO = std::make_unique<TVazuzAdIO>(this);
  fIO->SetAttachedVazuzAd(this);
}

TIEHiddenView::~TIEHiddenView() {
  fIO->WaitThreads(false);
  std::set<TVazuzAdIO*> handlers;
  {
    std::lock_guard<std::mutex> lock(fHandlersMutex);
    handlers = fHandlers;
  }
  for (TVazuzAdIO* io : handlers) io->ViewBitmapChanged(this, 1);
  fIO.reset();
}

void TIEHiddenView::PostIOMessage(uint32_t Msg, intptr_t WParam) {
  if (Msg == IEM_PROGRESS && fIO->OnProgress) fIO->OnProgress(fIO.get(), int32_t(WParam));
  if (Msg == IEM_FINISHWORK) fIO->FinishWorkFromView();
}

void TIEHiddenView::AddBitmapChangeHandler(TVazuzAdIO* IO) {
  std::lock_guard<std::mutex> lock(fHandlersMutex);
  if (IO) fHandlers.insert(IO);
}

void TIEHiddenView::RemoveBitmapChangeHandler(TVazuzAdIO* IO) {
  std::lock_guard<std::mutex> lock(fHandlersMutex);
  fHandlers.erase(IO);
}
