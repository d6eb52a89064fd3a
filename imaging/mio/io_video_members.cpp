// The single-image component's video members: frames of any video file by
// number, and AVI files read and written frame by frame, over this layer's
// video sources.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/avi_file.h"
#include "imaging/mio/media_file.h"

// ---- Video files ----

int32_t TVazuzAdIO::OpenMediaFile(const String& FileName) {
  CloseMediaFile();
  auto file = std::make_shared<TIEMediaFile>();
  const int32_t count = file->OpenMediaFile(FileName, *GetParams());
  if (!file->IsOpenMediaFile()) {
    fAborting = true;
    fLastError = file->LastError();
    return 0;
  }
  fMediaFile = std::move(file);
  return count;
}

bool TVazuzAdIO::IsOpenMediaFile() const { return fMediaFile && fMediaFile->IsOpenMediaFile(); }

void TVazuzAdIO::CloseMediaFile() { fMediaFile.reset(); }

bool TVazuzAdIO::LoadFromMediaFile(int32_t FrameIndex) {
  if (!IsOpenMediaFile()) return false;
  CheckBitmap(false);
  fAborting = false;
  fLastError = String();
  if (!PrepareBitmap(false, {}, false)) {
    DoFinishWork(ieftAfterLoad);
    return false;
  }
  DoStartWork(ieftBeforeLoad);
  TIEBitmap frame;
  const bool ok = fMediaFile->LoadFromMediaFile(FrameIndex, frame, *GetParams());
  if (ok) {
    fIEBitmap->Assign(&frame);
    Update();
    ClearModified(false);
  } else {
    fAborting = true;
    fLastError = fMediaFile->LastError();
  }
  DoFinishWork(ieftAfterLoad);
  return ok;
}

// ---- AVI files ----

int32_t TVazuzAdIO::OpenAVIFile(const String& FileName) {
  fAVIFile.reset();
  auto file = std::make_shared<TIEAVIFile>();
  const int32_t count = file->OpenAVIFile(FileName, *GetParams());
  if (count <= 0) {
    fAborting = true;
    fLastError = file->LastError();
    return 0;
  }
  fAborting = false;
  fAVIFile = std::move(file);
  return count;
}

bool TVazuzAdIO::IsOpenAVI() const { return fAVIFile && fAVIFile->IsOpenAVI(); }

bool TVazuzAdIO::LoadFromAVI(int32_t FrameIndex) {
  CheckBitmap(false);
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromAVI, FrameIndex);
    return false;
  }
  fAborting = false;
  fLastError = String();
  if (!PrepareBitmap(false, {}, false) || !IsOpenAVI()) {
    DoFinishWork(ieftAfterLoad);
    return false;
  }
  DoStartWork(ieftBeforeLoad);
  TIEBitmap frame;
  const bool ok = fAVIFile->LoadFromAVI(FrameIndex, frame, *GetParams());
  if (ok) {
    fIEBitmap->Assign(&frame);
    Update();
    ClearModified(false);
  } else {
    fLastError = fAVIFile->LastError();
  }
  DoFinishWork(ieftAfterLoad);
  return ok && !fAborting;
}

TIECreateAVIFileResult TVazuzAdIO::CreateAVIFile(const String& FileName, double Rate, const AnsiString& codec,
                                                 const String& WavFilename) {
  fAborting = false;
  fLastError = String();
  CheckBitmap(false);
  TIOParams* params = GetParams();
  const int32_t w = params->Width() > 0 ? params->Width() : fIEBitmap->Width();
  const int32_t h = params->Height() > 0 ? params->Height() : fIEBitmap->Height();
  const bool eightBit = params->BitsPerSample == 8 && params->SamplesPerPixel == 1;
  auto file = fAVIFile ? fAVIFile : std::make_shared<TIEAVIFile>();
  const TIECreateAVIFileResult result = file->CreateAVIFile(FileName, Rate, codec, WavFilename, w, h, eightBit);
  fAborting = result != ieaviOK;
  if (fAborting) fLastError = file->LastError();
  fAVIFile = std::move(file);
  return result;
}

void TVazuzAdIO::SaveToAVI() {
  CheckBitmap(true);
  if (!fAVIFile || !fAVIFile->IsWriting()) return;
  if (!fAVIFile->SaveToAVI(*fIEBitmap)) {
    fAborting = true;
    fLastError = fAVIFile->LastError();
  }
}

void TVazuzAdIO::CloseAVIFile() {
  if (!fAVIFile) return;
  fAVIFile->CloseAVIFile();  // a failed finish raises and keeps the session
  fAVIFile.reset();
}
