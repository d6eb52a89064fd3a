// TVazuzAdMIO: construction, the binding of container and view, the
// frame-access layer every loader and saver goes through, the work
// notifications and access to the per-frame parameters.
#include "imaging/mio/vazuzad_mio.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/settings/ie_global_settings.h"

TVazuzAdMIO::TVazuzAdMIO(TObject* Owner) {
  (void)Owner;
  fOwnIEMBitmap = std::make_unique<TIEMultiBitmap>();
  fIEMBitmap = fOwnIEMBitmap.get();
  fIEMBitmapCreated = true;
}

std::unique_ptr<TVazuzAdMIO> TVazuzAdMIO::CreateFromIEMBitmap(TIECustomMultiBitmap* MBitmap) {
  auto mio = std::make_unique<TVazuzAdMIO>();
  mio->SetAttachedIEMBitmap(MBitmap);
  return mio;
}

TVazuzAdMIO::~TVazuzAdMIO() {
  if (fMView) fMView->RemoveBitmapChangeHandler(this);
}

void TVazuzAdMIO::FreeOwnedContainer() {
  if (fIEMBitmapCreated && fIEMBitmap == fOwnIEMBitmap.get()) fIEMBitmap = nullptr;
  fOwnIEMBitmap.reset();
  fIEMBitmapCreated = false;
}

TIECustomMultiBitmap* TVazuzAdMIO::IEMBitmap() const {
  if (fMView) return fMView->IEMBitmap();
  return fIEMBitmap;
}

void TVazuzAdMIO::SetIEMBitmap(TIECustomMultiBitmap* Value) {
  if (Value == fIEMBitmap) return;
  FreeOwnedContainer();
  fIEMBitmap = Value;
}

void TVazuzAdMIO::SetAttachedIEMBitmap(TIECustomMultiBitmap* Value) {
  if (fMView) fMView->RemoveBitmapChangeHandler(this);
  if (Value == nullptr && fMView) {
    // The view stays bound; it registered for its changes again.
    fMView->AddBitmapChangeHandler(this);
    return;
  }
  SetIEMBitmap(Value);
  if (Value) fMView = nullptr;
}

void TVazuzAdMIO::SetAttachedMView(TIEMIOView* Value) {
  if (fMView) fMView->RemoveBitmapChangeHandler(this);
  fMView = Value;
  FreeOwnedContainer();
  if (Value) {
    fIEMBitmap = nullptr;
    Value->AddBitmapChangeHandler(this);
  } else {
    fOwnIEMBitmap = std::make_unique<TIEMultiBitmap>();
    fIEMBitmap = fOwnIEMBitmap.get();
    fIEMBitmapCreated = true;
  }
}

void TVazuzAdMIO::ViewBitmapChanged(TIEMIOView* Sender, int32_t Kind) {
  if (Sender == fMView && Kind == 1) fMView = nullptr;
}

bool TVazuzAdMIO::IsBound() const { return fMView != nullptr || fIEMBitmap != nullptr; }

void TVazuzAdMIO::SetAborting(bool Value) { fAborting = Value; }

TIEDialogsMeasureUnit TVazuzAdMIO::DialogsMeasureUnit() const { return IEGetGlobalSettings()->DialogMeasureUnit(); }

void TVazuzAdMIO::SetDialogsMeasureUnit(TIEDialogsMeasureUnit Value) {
  IEGetGlobalSettings()->SetDialogMeasureUnit(Value);
}

String TVazuzAdMIO::VazuzAdVersion() const { return String::fromLatin1(kVazuzAdVersion); }

// ---- Parameters ----

TIOParams* TVazuzAdMIO::Params(int32_t idx) const {
  // Through the list: a parameters-only read fills records without frames.
  TIOMultiParams* list = ParamsList();
  return list ? list->GetParams(idx) : nullptr;
}

int32_t TVazuzAdMIO::ParamsCount() const {
  TIECustomMultiBitmap* m = IEMBitmap();
  return m ? m->ParamsList()->Count() : 0;
}

TIOMultiParams* TVazuzAdMIO::ParamsList() const {
  TIECustomMultiBitmap* m = IEMBitmap();
  return m ? m->ParamsList() : nullptr;
}

void TVazuzAdMIO::DuplicateCompressionInfo(bool IncludePDFInfo) {
  if (TIOMultiParams* list = ParamsList()) list->DuplicateCompressionInfo(IncludePDFInfo);
}

// ---- Work notifications ----

void TVazuzAdMIO::SetProgressTask(TIETask Task) {
  fProgressTask = Task;
  if (fMView) fMView->SetProgressTask(Task);
}

void TVazuzAdMIO::DoFinishWork() {
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
  SetProgressTask(ietUnknown);
}

void TVazuzAdMIO::Update() {
  if (fMView) fMView->IOUpdate();
}

TProgressRec TVazuzAdMIO::MakeProgress() { return ProgressInit(this, OnProgress, &fAborting); }

void TVazuzAdMIO::TakeFailure(const char* Fallback) {
  const std::string reason = ProgressTakeFailure();
  if (!fAborting || !fLastError.isEmpty()) return;
  fLastError = String::fromStdString(reason.empty() ? std::string(Fallback) : reason);
}

// ---- Frame access ----

int32_t TVazuzAdMIO::NextInsertIndex() const {
  if (fMView && fMView->SelectedImage() >= 0) return fMView->SelectedImage() + 1;
  TIECustomMultiBitmap* m = IEMBitmap();
  return m ? m->Count() : -1;
}

void TVazuzAdMIO::InsertFrame(int32_t idx) {
  if (fMView)
    fMView->InsertImageEx(idx, !fMView->DontSelectOnAdd());
  else if (fIEMBitmap)
    fIEMBitmap->InsertImage(idx);
}

void TVazuzAdMIO::DeleteFrame(int32_t idx) {
  if (fMView)
    fMView->DeleteImage(idx);
  else if (fIEMBitmap)
    fIEMBitmap->DeleteImage(idx);
}

void TVazuzAdMIO::StoreFrame(int32_t idx, TIEBitmap* Bitmap) {
  if (fMView)
    fMView->SetIEBitmapEx(idx, Bitmap);
  else if (fIEMBitmap)
    fIEMBitmap->SetImage(idx, Bitmap);
}

void TVazuzAdMIO::CopyFrameTo(int32_t idx, TIEBitmap* Bitmap) {
  if (fMView)
    fMView->CopyToIEBitmap(idx, Bitmap);
  else if (fIEMBitmap)
    fIEMBitmap->CopyToIEBitmap(idx, Bitmap);
}

TIEBitmap* TVazuzAdMIO::GetFrameBitmap(int32_t idx, bool FullResolution) {
  if (fMView) return fMView->GetTIEBitmap(idx, FullResolution);
  return fIEMBitmap ? fIEMBitmap->GetTIEBitmap(idx) : nullptr;
}

void TVazuzAdMIO::ReleaseFrameBitmap(int32_t idx, bool SaveChanges) {
  if (fMView)
    fMView->ReleaseBitmap(idx, SaveChanges);
  else if (fIEMBitmap)
    fIEMBitmap->ReleaseBitmap(idx, false);
}

void TVazuzAdMIO::NotifyFrameLoaded(int32_t idx) {
  if (fMView) {
    if (fMView->OnImageLoaded()) fMView->OnImageLoaded()(nullptr, idx);
  } else if (fIEMBitmap && fIEMBitmap->OnImageLoaded()) {
    fIEMBitmap->OnImageLoaded()(fIEMBitmap, idx);
  }
}

void TVazuzAdMIO::LockViewPaint() {
  if (fMView) fMView->LockPaint();
}

void TVazuzAdMIO::UnlockViewPaint() {
  if (fMView) fMView->UnlockPaint();
}

int32_t TVazuzAdMIO::SaveFrameCount(bool SelectedOnly) const {
  if (SelectedOnly && fMView) return fMView->MultiSelectedImagesCount();
  TIECustomMultiBitmap* m = IEMBitmap();
  return m ? m->Count() : 0;
}

int32_t TVazuzAdMIO::SaveFrameIndex(bool SelectedOnly, int32_t i) const {
  if (SelectedOnly && fMView) return fMView->MultiSelectedImages(i);
  return i;
}
