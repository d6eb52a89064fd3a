#include "imaging/io/io_params_preview.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "platform/rtl/exceptions.h"

#include <atomic>

namespace {

std::atomic<TIEParamsPreviewDialog*> gDialog{nullptr};

}  // namespace

TIEParamsPreviewDialog* IESetParamsPreviewDialog(TIEParamsPreviewDialog* Dialog) { return gDialog.exchange(Dialog); }

TIEParamsPreviewDialog* IEParamsPreviewDialog() { return gDialog.load(); }

TIEParamsPreviewDialog* IEParamsPreviewDialogOrRaise() {
  TIEParamsPreviewDialog* dialog = gDialog.load();
  if (dialog == nullptr) throw EIEException(QStringLiteral("The parameters preview dialog is not available"));
  return dialog;
}

bool TVazuzAdIO::DoPreviews(TPreviewParams pp) {
  if (OnDoPreviews) {
    bool handled = false;
    OnDoPreviews(this, handled);
    if (handled) return true;
  }
  if (!PrepareBitmap(false, {}, false)) return false;
  // The writers of the pages take these two as they are.
  if (fIEBitmap->PixelFormat() != ie1g && fIEBitmap->PixelFormat() != ie24RGB) fIEBitmap->SetPixelFormat(ie24RGB);
  TIEParamsPreviewDialog* dialog = IEParamsPreviewDialogOrRaise();
  TIEParamsPreviewRequest request;
  request.Bitmap = fIEBitmap;
  request.Params = Params();
  request.Pages = pp;
  request.DefaultLockPreview = (fPreviewsParams & (1u << ioppDefaultLockPreview)) != 0;
  request.ApplyButton = (fPreviewsParams & (1u << ioppApplyButton)) != 0;
  request.Simplified = fSimplifiedParamsDialogs;
  request.DitherMethod = fDefaultDitherMethod;
  const bool accepted = dialog->Execute(request) == TIEParamsPreviewAnswer::Accepted;
  Update();
  return accepted;
}
