#include "imaging/io/io_params_preview.h"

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
