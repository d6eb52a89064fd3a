// The single-image component's video and archive members: frames of any
// video file by number, AVI files read and written frame by frame, and
// archive items extracted into a folder. The work is done behind the video
// and archive interface (video_archive_io.h), which the layer that links
// FFmpeg and libarchive implements; the state, the work notifications and
// Aborting / LastError are the component's own, here.
#include "imaging/io/io_threads.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

constexpr char kNoVideoArchiveIO[] = "Video and archive input and output is not available";

// Written only by the start-up and shut-down; read from any thread.
std::atomic<TIEVideoArchiveIO*> gVideoArchiveIO{nullptr};

constexpr int32_t kCardinalArraySize = int32_t(std::tuple_size_v<TCardinalArray>);

}  // namespace

void IESetVideoArchiveIO(TIEVideoArchiveIO* VideoArchiveIO) {
  gVideoArchiveIO.store(VideoArchiveIO, std::memory_order_release);
}

TIEVideoArchiveIO& IEVideoArchiveIO() {
  TIEVideoArchiveIO* io = gVideoArchiveIO.load(std::memory_order_acquire);
  if (!io) throw EIEException(kNoVideoArchiveIO);
  return *io;
}

// ---- Video files ----

int32_t TVazuzAdIO::OpenMediaFile(const String& FileName) {
  CloseMediaFile();
  std::shared_ptr<TIEMediaFileReader> file = IEVideoArchiveIO().NewMediaFile();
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
  std::shared_ptr<TIEAVISession> file = IEVideoArchiveIO().NewAVIFile();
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
  std::shared_ptr<TIEAVISession> file = fAVIFile ? fAVIFile : IEVideoArchiveIO().NewAVIFile();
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

// ---- Archives ----

bool TVazuzAdIO::ExtractFromArchive(TStream* Stream, const String& FileName, const uint32_t* Indexes, int32_t Count,
                                    const String& DestFolder, const AnsiString& Password, bool UseFullPath) {
  fAborting = false;
  fLastError.clear();
  DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(this, ieftAfterLoad);
  DoIntProgress(this, 0);
  IEGetGlobalSettings()->PlugInAvailable({iepiSevenZip}, true);
  TIEVideoArchiveIO& archives = IEVideoArchiveIO();

  std::vector<uint32_t> list;
  const bool all = Indexes == nullptr || Count < 0;
  if (!all) list.assign(Indexes, Indexes + std::min(Count, kCardinalArraySize));
  int64_t total = 0;
  TIEArchiveExtraction request;
  request.Stream = Stream;
  request.FileName = FileName;
  request.Items = all ? nullptr : &list;
  request.DestFolder = DestFolder;
  request.UseFullPath = UseFullPath;
  request.Password = Password;
  request.OnProgress = [&](bool IsMaximum, int64_t Value) {
    if (IsMaximum)
      total = Value;
    else if (total > 0)
      DoIntProgress(this, int32_t(std::trunc(double(Value) / double(total) * 100.0)));
    return fAborting;
  };
  String error;
  fAborting = !archives.ExtractArchive(request, error);
  if (fAborting) fLastError = error;
  return finish.Finish(!fAborting);
}

bool TVazuzAdIO::ExtractFromFileZIP(const String& FileName, int32_t FileIndex, const String& DestFolder,
                                    bool UseFullPath, const AnsiString& Password) {
  const uint32_t one = uint32_t(FileIndex);
  return FileIndex == -1 ? ExtractFromArchive(nullptr, FileName, nullptr, -1, DestFolder, Password, UseFullPath)
                         : ExtractFromArchive(nullptr, FileName, &one, 1, DestFolder, Password, UseFullPath);
}

bool TVazuzAdIO::ExtractFromFileZIP(const String& FileName, const TCardinalArray& FileIndexes, int32_t Count,
                                    const String& DestFolder, bool UseFullPath, const AnsiString& Password) {
  return ExtractFromArchive(nullptr, FileName, FileIndexes.data(), Count, DestFolder, Password, UseFullPath);
}

bool TVazuzAdIO::ExtractFromStreamZIP(TStream* Stream, int32_t FileIndex, const String& DestFolder, bool UseFullPath,
                                      const AnsiString& Password) {
  const uint32_t one = uint32_t(FileIndex);
  return FileIndex == -1 ? ExtractFromArchive(Stream, String(), nullptr, -1, DestFolder, Password, UseFullPath)
                         : ExtractFromArchive(Stream, String(), &one, 1, DestFolder, Password, UseFullPath);
}

bool TVazuzAdIO::ExtractFromStreamZIP(TStream* Stream, const TCardinalArray& FileIndexes, int32_t Count,
                                      const String& DestFolder, bool UseFullPath, const AnsiString& Password) {
  return ExtractFromArchive(Stream, String(), FileIndexes.data(), Count, DestFolder, Password, UseFullPath);
}
