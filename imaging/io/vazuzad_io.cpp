// The I/O component's frame: construction and binding, the parameter record
// in use, the properties, and the shared routines every format method runs
// inside (bitmap checks, the work bracket, progress, view refresh).
#include "imaging/io/vazuzad_io.h"

#include "imaging/io/io_threads.h"

#include "imaging/container/effects_chain.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/container/exif_orientation.h"
#include "imaging/pixel/debug_log.h"
#include "imaging/pixel/progress.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include <QFileInfo>

// ---- Construction ------------------------------------------------------------

TVazuzAdIO::TVazuzAdIO(TObject* /*Owner*/) {
  BindOwnBitmap();
  // Through the virtual member, so that a subclass override receives every
  // codec's progress.
  fOnIntProgress = [this](TObject* Sender, int32_t per) { DoIntProgress(Sender, per); };
  // The record asks its owner for the bitmap size, so the bitmap comes first.
  fParams = std::make_unique<TIOParams>(this);
}

std::unique_ptr<TVazuzAdIO> TVazuzAdIO::CreateFromBitmap(TIEBitmap* Bitmap) {
  auto io = std::make_unique<TVazuzAdIO>(nullptr);
  io->SetAttachedIEBitmap(Bitmap);
  return io;
}

std::unique_ptr<TVazuzAdIO> TVazuzAdIO::CreateFromBitmap(TBitmap* Bitmap) {
  auto io = std::make_unique<TVazuzAdIO>(nullptr);
  io->SetAttachedBitmap(Bitmap);
  return io;
}

TVazuzAdIO::~TVazuzAdIO() {
  WaitThreads(false);
  // Documents still in progress are completed; a failure here can only
  // leave the target as it was.
  try {
    ClosePSFile();
  } catch (...) {
  }
  try {
    ClosePDFFile();
  } catch (...) {
  }
  UnbindView();
  fVazuzAdView = nullptr;
  fParams.reset();
  fIEBitmap = nullptr;
  fOwnIEBitmap.reset();
}

void TVazuzAdIO::BindOwnBitmap() {
  fOwnIEBitmap = std::make_unique<TIEBitmap>();
  fIEBitmap = fOwnIEBitmap.get();
  fIEBitmapCreated = true;
}

void TVazuzAdIO::UnbindView() {
  if (fVazuzAdView) fVazuzAdView->RemoveBitmapChangeHandler(this);
}

// ---- What the parameter record asks -------------------------------------------

TIEParamsImage* TVazuzAdIO::ParamsOwnerImage() const { return fIEBitmap; }

// No view of this system shows PDF pages or vector objects.
bool TVazuzAdIO::ParamsOwnerPdfViewerPages(int32_t&, int32_t&) const { return false; }
void TVazuzAdIO::ParamsOwnerSetPdfViewerPageIndex(int32_t) {}
bool TVazuzAdIO::ParamsOwnerIsVectorView() const { return false; }
void TVazuzAdIO::ParamsOwnerVectorViewDpiChanged() { throw EIEException("IEVect is Unavailable"); }

// ---- Binding -----------------------------------------------------------------

void TVazuzAdIO::SetIEBitmap(TIEBitmap* Value) {
  fBitmap = nullptr;
  fOwnIEBitmap.reset();
  fIEBitmap = Value;
  fIEBitmapCreated = false;
}

void TVazuzAdIO::SetAttachedIEBitmap(TIEBitmap* Value) {
  if (!Value && fVazuzAdView) return;
  UnbindView();
  SetIEBitmap(Value);
  if (Value) fVazuzAdView = nullptr;
}

void TVazuzAdIO::SetAttachedBitmap(TBitmap* Value) {
  if (!Value && fVazuzAdView) return;
  UnbindView();
  fBitmap = Value;
  if (Value && Value->PixelFormat() == pfDevice) Value->SetPixelFormat(pf24bit);
  if (!fIEBitmapCreated || !fIEBitmap) BindOwnBitmap();
  if (Value) {
    fIEBitmap->EncapsulateTBitmap(Value, true);
    fVazuzAdView = nullptr;
  }
}

TBitmap* TVazuzAdIO::Bitmap() const {
  if (fIEBitmap && fIEBitmap->Location() == ieTBitmap) return fIEBitmap->VclBitmap();
  return fBitmap;
}

void TVazuzAdIO::SetAttachedVazuzAd(TIEIOView* Value) {
  if (Value && Value->IsMultiImageView()) return;
  // Checked before anything changes, so a refused view leaves the binding
  // whole instead of a component without bitmap.
  TIEBitmap* viewBitmap = Value ? Value->GetIEBitmap() : nullptr;
  if (Value && !viewBitmap) throw EIEException("IEBitmap invalid!");
  UnbindView();
  fVazuzAdView = Value;
  if (!Value) {
    BindOwnBitmap();
    return;
  }
  fOwnIEBitmap.reset();
  fIEBitmap = viewBitmap;
  fIEBitmapCreated = false;
  Value->AddBitmapChangeHandler(this);
}

void TVazuzAdIO::ViewBitmapChanged(TIEIOView* /*Sender*/, int32_t Kind) {
  if (Kind == 1) {
    // The view goes away, and with it the bitmap it lent: bind an own one
    // rather than keep a pointer into the departed view.
    const bool borrowedFromView = fVazuzAdView && !fIEBitmapCreated;
    fVazuzAdView = nullptr;
    if (borrowedFromView) {
      fBitmap = nullptr;
      BindOwnBitmap();
    }
    return;
  }
  if (Kind != 0 || !fVazuzAdView) return;
  TIEBitmap* current = fVazuzAdView->GetIEBitmap();
  if (fBitmap) {
    if (current) current->CopyToTBitmap(fBitmap, false);
    if (fIEBitmapCreated) fIEBitmap->EncapsulateTBitmap(fBitmap, true);
  } else if (!fIEBitmapCreated && current) {
    fIEBitmap = current;
    fBitmap = nullptr;
  }
}

// ---- Parameters --------------------------------------------------------------

TIOParams* TVazuzAdIO::GetParams() const {
  if (fIEBitmap && fIEBitmap->ParamsEnabled()) return fIEBitmap->Params();
  return fParams.get();
}

void TVazuzAdIO::AssignParams(TObject* Source) {
  if (auto* io = dynamic_cast<TVazuzAdIO*>(Source)) {
    GetParams()->Assign(io->GetParams());
  } else if (auto* params = dynamic_cast<TIOParams*>(Source)) {
    GetParams()->Assign(params);
  }
}

bool TVazuzAdIO::ParamsFromFile(const String& FileName, TIOFileType Format) {
  // The state before anything is read: a change made during the read is
  // one the record does not hold either.
  const TFileState state = TFileState::Of(FileName);
  GetParams()->ReadFrom.Clear();
  const bool read = ReadParamsOnly(FileName, nullptr, Format, true);
  if (read) GetParams()->ReadFrom.Note(FileName, state);
  return read;
}

bool TVazuzAdIO::ParamsFromFile(const String& FileName, bool bUseExtension) {
  return ParamsFromFile(FileName, bUseExtension ? IEFileTypeFromFileName(FileName) : TIOFileType(0));
}

bool TVazuzAdIO::ParamsFromStream(TStream* Stream, TIOFileType Format) {
  return ReadParamsOnly(String(), Stream, Format, true);
}

bool TVazuzAdIO::ParamsFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType Format) {
  if (!Buffer || BufferSize <= 0) {
    fAborting = true;
    return false;
  }
  TReadOnlyMemoryStream stream(Buffer, BufferSize);
  return ParamsFromStream(&stream, Format);
}

// ---- Properties --------------------------------------------------------------

TColor TVazuzAdIO::Background() const {
  return fVazuzAdView ? fVazuzAdView->Background() : fBackground;
}

void TVazuzAdIO::SetBackground(TColor Value) {
  if (!fVazuzAdView) {
    fBackground = Value;
    return;
  }
  // A background thread never calls into a view that lives on its own thread.
  if (IsInsideAsyncThread() && fVazuzAdView->HasParentWindow()) return;
  if (fChangeBackground && !fVazuzAdView->IsMultiImageView()) fVazuzAdView->SetBackground(Value);
}

bool TVazuzAdIO::NativePixelFormat() const {
  const TIOParams* params = GetParams();
  return params ? params->NativePixelFormat : false;
}

void TVazuzAdIO::SetNativePixelFormat(bool Value) {
  if (TIOParams* params = GetParams()) params->NativePixelFormat = Value;
}

void TVazuzAdIO::SetDefaultDitherMethod(TIEDitherMethod Value) {
  fDefaultDitherMethod = Value;
  if (fIEBitmap) fIEBitmap->SetDefaultDitherMethod(Value);
}

TIEDialogsMeasureUnit TVazuzAdIO::DialogsMeasureUnit() const { return IEGetGlobalSettings()->DialogMeasureUnit(); }

void TVazuzAdIO::SetDialogsMeasureUnit(TIEDialogsMeasureUnit Value) {
  IEGetGlobalSettings()->SetDialogMeasureUnit(Value);
}

String TVazuzAdIO::VazuzAdVersion() const { return String::fromLatin1(kVazuzAdVersion); }

String TVazuzAdIO::PrintLogFile() { return ::PrintLogFile(); }

void TVazuzAdIO::SetPrintLogFile(const String& Value) { ::SetPrintLogFile(Value); }

void TVazuzAdIO::SetAborting(bool Value) {
  fAborting = Value;
  if (!Value) fStopAsked = false;
}

// ---- Shared routines of the format methods -------------------------------------

bool TVazuzAdIO::ViewHasParent() const { return fVazuzAdView && fVazuzAdView->HasParentWindow(); }

void TVazuzAdIO::CheckBitmap(bool NotEmpty) {
  if (!IsInsideAsyncThread()) {
    // Work started earlier on a background thread owns the bitmap and the
    // parameter record until it ends.
    WaitThreads(false);
    if (fVazuzAdView && fVazuzAdView->AsyncLoading()) fVazuzAdView->WaitForImageReady();
  }
  if (fVazuzAdView) {
    if (!fVazuzAdView->GetIEBitmap()) {
      fVazuzAdView->SelectFirstLayer();
      if (!fVazuzAdView->GetIEBitmap()) throw EIEException("Active layer does not contain a bitmap");
    }
    return;
  }
  if (!fIEBitmap || (NotEmpty && fIEBitmap->IsEmpty())) throw EIEException("Bitmap is not valid");
}

bool TVazuzAdIO::PrepareBitmap(bool ForSaving, TIEPixelFormats AllowedFormats, bool SyncAlpha) {
  CheckBitmap(false);
  if (!fIEBitmap) return false;
  if (fBitmap) fIEBitmap->EncapsulateTBitmap(fBitmap, false);
  const bool result = fIEBitmap->CheckFormat(AllowedFormats, true);
  if (ForSaving && result && SyncAlpha && fIEBitmap->HasAlphaChannel(false) &&
      IEGetGlobalSettings()->AutoOptimizeOnSave())
    fIEBitmap->SyncAlphaChannel(true, true);
  return result;
}

void TVazuzAdIO::ClearModified(bool WithView) {
  if (fIEBitmap) fIEBitmap->SetModified(false);
  if (!fVazuzAdView) return;
  if (IsInsideAsyncThread() && fVazuzAdView->HasParentWindow()) return;  // the view clears it on IEM_UPDATE
  if (WithView || fVazuzAdView->LayersCount() == 1) fVazuzAdView->SetModified(false);
}

void TVazuzAdIO::Update() {
  if (fIEBitmap) {
    if (fBitmap) fIEBitmap->RemoveAlphaChannel(false, clWhite);
    // A loaded image is no longer the chain's base: the chain is dropped
    // without putting the old base back over the new pixels.
    if (fIEBitmap->EffectsChain_Enabled()) fIEBitmap->EffectsChain()->ResetChain(true);
  }
  if (fVazuzAdView) {
    if (IsInsideAsyncThread() && fVazuzAdView->HasParentWindow())
      fVazuzAdView->PostIOMessage(IEM_UPDATE, 0);
    else
      fVazuzAdView->IOUpdate();
    return;
  }
  if (fBitmap) fBitmap->SetModified(true);
}

void TVazuzAdIO::SetProgressTask(TIETask Task) {
  fProgressTask = Task;
  if (fVazuzAdView && !(IsInsideAsyncThread() && fVazuzAdView->HasParentWindow()))
    fVazuzAdView->SetProgressTask(Task);
}

void TVazuzAdIO::DoStartWork(TIEIOWorkType Work) {
  TIETask task;
  switch (Work) {
    case ieftBeforeLoad: task = ietLoading; break;
    case ieftBeforeSave: task = ietSaving; break;
    case ieftBeforeAcquire: task = ietAcquisition; break;
    case ieftBeforeOther: task = ietOtherIO; break;
    default: throw EIEException(String::fromLatin1("Unexpected Error (#%1)").arg(11021));
  }
  SetProgressTask(task);
  if (ViewHasParent()) {
    if (IsInsideAsyncThread())
      fVazuzAdView->PostIOMessage(IEM_IONOTIFY, Work);
    else
      fVazuzAdView->IONotify(Work);
  }
}

void TVazuzAdIO::DoFinishWork(TIEIOWorkType Work) {
  const bool inside = IsInsideAsyncThread();
  if (ViewHasParent()) {
    if (inside)
      fVazuzAdView->PostIOMessage(IEM_IONOTIFY, Work);
    else
      fVazuzAdView->IONotify(Work);
  }
  fOnIntProgress(this, 100);
  if (inside && ViewHasParent())
    fVazuzAdView->PostIOMessage(IEM_FINISHWORK, 0);
  else if (OnFinishWork)
    OnFinishWork(this);
  SetProgressTask(ietUnknown);
}

bool TVazuzAdIO::AbortLoad(const String& Why) {
  fAborting = true;
  if (!Why.isEmpty()) fLastError = Why;
  DoFinishWork(ieftAborted);
  return false;
}

void TVazuzAdIO::DoIntProgress(TObject* Sender, int32_t per) {
  const bool inside = IsInsideAsyncThread();
  if (inside) AsyncCheckpoint();
  if (!OnProgress) return;
  if (!inside || !ViewHasParent()) {
    const bool wasAborting = fAborting;
    OnProgress(Sender, per);
    if (!wasAborting && fAborting) fStopAsked = true;
  } else
    fVazuzAdView->PostIOMessage(IEM_PROGRESS, per);
}

void TVazuzAdIO::FinishWorkFromView() {
  if (OnFinishWork) OnFinishWork(this);
}

// No work notification and no Update: the load that calls it does both.
void TVazuzAdIO::AdjustDPI() {
  if (PrepareBitmap(false, {}, false)) IEResampleToSquarePixels(fIEBitmap, GetParams(), fFilteredAdjustDPI);
}

TProgressRec TVazuzAdIO::MakeProgress() { return ProgressInit(this, fOnIntProgress, &fAborting); }

// ---- Unit hooks --------------------------------------------------------------

void IEIOInitialize() {}
void IEIOFinalize() {}
