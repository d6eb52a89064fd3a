// TVazuzAdMIO's interactive services: the image open and save dialogs, the
// scanner chooser and the parameters preview of its frames. The windows
// belong to the view layer and the platform; the component hands them what
// they show and takes back the answer.
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/io_file_dialogs.h"
#include "imaging/io/io_params_preview.h"
#include "imaging/io/scan_pages.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>

String TVazuzAdMIO::ExecuteOpenDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                                      int32_t FilterIndex, const String& ExtendedFilters, bool MultiSelect,
                                      const String& Title, const String& Filter, TIOFileType DefaultFileType,
                                      TIOFileType LimitToFileType, TIEShowFormats ShowFormats) {
  return IEExecuteOpenDialog(InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtendedFilters, MultiSelect,
                             Title, Filter, DefaultFileType, LimitToFileType, ShowFormats);
}

String TVazuzAdMIO::ExecuteOpenDialog(const String& Title, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                                      bool AlwaysAnimate, bool MultiSelect, TIEShowFormats ShowFormats) {
  return ExecuteOpenDialog(String(), String(), AlwaysAnimate, 0, String(), MultiSelect, Title, String(),
                           DefaultFileType, LimitToFileType, ShowFormats);
}

String TVazuzAdMIO::ExecuteSaveDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                                      int32_t FilterIndex, const String& ExtendedFilters, const String& Title,
                                      const String& Filter, TIOFileType DefaultFileType,
                                      TIOFileType LimitToFileType, bool OverwritePrompt,
                                      TIEShowFormats ShowFormats) {
  // Bound to this component, the dialog offers what a multi-image saver writes.
  if (ShowFormats == iesfImagesAndVideos) ShowFormats = iesfMultiImagesAndVideos;
  if (ShowFormats == iesfImagesOnly) ShowFormats = iesfMultiImagesOnly;
  return IEExecuteSaveDialog(InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtendedFilters, Title, Filter,
                             DefaultFileType, LimitToFileType, ShowFormats, OverwritePrompt);
}

String TVazuzAdMIO::ExecuteSaveDialog(const String& Title, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                                      bool AlwaysAnimate, bool OverwritePrompt, TIEShowFormats ShowFormats) {
  return ExecuteSaveDialog(String(), String(), AlwaysAnimate, 0, String(), Title, String(), DefaultFileType,
                           LimitToFileType, OverwritePrompt, ShowFormats);
}

bool TVazuzAdMIO::SelectAcquireSource(TIEAcquireApis, int32_t) {
  return IESelectAcquireSource(fAcquireSource, [this](const String& Error) { SetLastError(Error); });
}

bool TVazuzAdMIO::DoPreviews(int32_t idx, TPreviewParams pp) {
  if (OnDoPreviews) {
    bool handled = false;
    OnDoPreviews(this, handled);
    if (handled) return false;
  }
  if (!IEMBitmap() || IEMBitmap()->Count() == 0) return false;
  TIEMIOView* view = fMView && fMView->IsMView() ? fMView : nullptr;
  if (view && idx != -7 && view->SelectedImage() < 0) view->SetSelectedImage(0);
  if (idx == -7) {
    idx = -1;
  } else if (idx == -9) {
    idx = view ? view->SelectedImage() : -1;
    if (idx < 0) return false;
  }
  const int32_t frame = std::max(idx, 0);
  if (frame >= IEMBitmap()->Count()) return false;
  TIEParamsPreviewDialog* dialog = IEParamsPreviewDialogOrRaise();
  TIEBitmap* bitmap = GetFrameBitmap(frame, false);
  if (!bitmap) return false;
  TIEParamsPreviewRequest request;
  request.Bitmap = bitmap;
  request.Params = Params(frame);
  request.Pages = pp;
  request.DefaultLockPreview = (fPreviewsParams & (1u << ioppDefaultLockPreview)) != 0;
  request.ApplyButton = (fPreviewsParams & (1u << ioppApplyButton)) != 0;
  request.Simplified = fSimplifiedParamsDialogs;
  request.DitherMethod = fDefaultDitherMethod;
  request.Font = fPreviewFontEnabled ? &fPreviewFont : nullptr;
  TIEParamsPreviewAnswer answer = TIEParamsPreviewAnswer::Refused;
  try {
    answer = dialog->Execute(request);
  } catch (...) {
    ReleaseFrameBitmap(frame, false);
    throw;
  }
  ReleaseFrameBitmap(frame, false);
  const bool accepted = answer == TIEParamsPreviewAnswer::Accepted;
  // Every frame takes the first frame's choice; a cancelled dialog changes none.
  if (accepted && idx < 0) DuplicateCompressionInfo(false);
  Update();
  return accepted;
}
