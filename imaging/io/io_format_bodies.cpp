// The shared bodies of the per-format members (io_format_bodies.h): the
// synchronous load and save around a codec call, the file of a save (a
// temporary file beside the target, renamed over it only when complete),
// the stream header record and the clean refusal of a format without codec.
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/safe_save.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ieio {

// ---- Stream header record ----------------------------------------------------

TStreamHeaderRecord ReadStreamHeader(TStream* Stream) {
  uint8_t raw[kStreamHeaderSize] = {};
  TStreamHeaderRecord rec;
  rec.Complete = Stream->Read(raw, kStreamHeaderSize) == kStreamHeaderSize;
  int n = 0;
  while (n < 5 && raw[n] != 0) ++n;
  rec.Id = String::fromLatin1(reinterpret_cast<const char*>(raw), n);
  rec.Length = int32_t(TByteReader(raw, kStreamHeaderSize).LE32At(8));
  return rec;
}

bool WriteStreamHeader(TStream* Stream, int64_t Position, const char* Id, int64_t Length) {
  if (Length < 0 || Length > std::numeric_limits<int32_t>::max()) return false;
  uint8_t raw[kStreamHeaderSize] = {};
  std::memcpy(raw, Id, 4);
  const uint32_t len = uint32_t(Length);
  raw[8] = uint8_t(len);
  raw[9] = uint8_t(len >> 8);
  raw[10] = uint8_t(len >> 16);
  raw[11] = uint8_t(len >> 24);
  const int64_t end = Stream->Position();
  Stream->SetPosition(Position);
  Stream->WriteBuffer(raw, kStreamHeaderSize);
  Stream->SetPosition(end);
  return true;
}

void SkipPastRecordedImage(TStream* Stream, int64_t RecordPosition, int32_t Length) {
  const int64_t target = RecordPosition + kStreamHeaderSize + int64_t(Length);
  Stream->SetPosition(std::min(target, Stream->Size()));
}

// ---- Codec availability --------------------------------------------------------

TIEReadImageStream RegisteredReader(TIOFileType Code) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  return record != nullptr && record->CanRead ? record->Read : TIEReadImageStream{};
}

TIEWriteImageStream RegisteredWriter(TIOFileType Code) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  return record != nullptr && record->CanWrite ? record->Write : TIEWriteImageStream{};
}

namespace {

// The name the format's record gives messages; empty for a code without
// one.
String FormatName(TIOFileType Code) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  return record != nullptr ? record->Label : String();
}

// A load or save that failed without saying why gets the general reason; a
// codec that knows better has set its own message first. A stop the user
// asked for is no failure and gets none.
void ExplainFailure(TVazuzAdIO& IO, TIOFileType Code, bool Saving) {
  if (!IO.Aborting() || !IO.LastError().isEmpty() || IO.StopAsked()) return;
  IO.SetLastError(Saving ? String::fromLatin1("%1 file could not be written").arg(FormatLabel(Code))
                         : String::fromLatin1("%1 file could not be read: it is damaged, truncated or of a kind "
                                              "the reader does not know")
                               .arg(FormatLabel(Code)));
}

}  // namespace

void KeepExceptionMessage(TVazuzAdIO& IO) {
  if (!IO.LastError().isEmpty()) return;
  try {
    throw;
  } catch (const std::exception& e) {
    IO.SetLastError(String::fromUtf8(e.what()));
  } catch (...) {
    // Anything else carries no text; the caller rethrows it as it is.
  }
}

String FormatLabel(TIOFileType Code) {
  const String name = FormatName(Code);
  return !name.isEmpty() ? name : String::fromLatin1("File type %1").arg(Code);
}

String UnsupportedText(TIOFileType Code, bool Saving) {
  return String::fromLatin1("%1 %2 is not supported yet: the library has no codec for it")
      .arg(FormatLabel(Code), String::fromLatin1(Saving ? "saving" : "loading"));
}

bool IsBuiltInFormat(TIOFileType Code) { return !FormatName(Code).isEmpty(); }

void RefuseUnsupported(TVazuzAdIO& IO, TIOFileType Code, bool Saving) {
  IO.SetAborting(true);
  IO.SetLastError(UnsupportedText(Code, Saving));
  IO.DoFinishWork(ieftAborted);
}

void ReportCodecFailure(TVazuzAdIO& IO) {
  const std::string reason = ProgressTakeFailure();
  if (IO.Aborting() && !reason.empty() && IO.LastError().isEmpty())
    IO.SetLastError(String::fromStdString(reason));
}

void ReportCodecWarning(TVazuzAdIO& IO) {
  const std::string warning = ProgressWarning();
  if (!IO.Aborting() && !warning.empty() && IO.LastError().isEmpty()) IO.SetLastError(String::fromStdString(warning));
}

// ---- Load body -----------------------------------------------------------------

bool RunLoadBody(TVazuzAdIO& IO, TStream* Stream, const String& FileName, const TLoadSteps& Steps) {
  IO.SetAborting(false);
  IO.SetLastError(String());
  TProgressRec progress = IO.MakeProgress();
  bool result = false;
  try {
    if (!IO.PrepareBitmap(false, {}, false)) {
      result = !IO.Aborting();
    } else {
      IO.DoStartWork(ieftBeforeLoad);
      TIOParams* params = IO.GetParams();
      TIEBitmap* bitmap = IO.IEBitmap();
      params->ResetInfo({});
      bitmap->RemoveAlphaChannel(false, clWhite);
      if (Steps.Prepare) Steps.Prepare(IO, params);
      std::unique_ptr<TIEMask> mask;
      ProgressTakeFailure();
      ProgressTakeWarning();
      {
        TIELoadScope loading;
        Steps.Read(Stream, bitmap, params, progress, mask);
      }
      ReportCodecFailure(IO);
      ReportCodecWarning(IO);
      const bool hadMask = mask != nullptr;
      // A reader hands its alpha channel over as a mask: it belongs in the
      // image's alpha channel, never over the colour pixels.
      if (mask && mask->Width() == bitmap->Width() && mask->Height() == bitmap->Height())
        bitmap->AlphaChannel()->CopyFromTIEMask(mask.get());
      mask.reset();
      if (Steps.Complete) Steps.Complete(IO, params, hadMask);
      if (Steps.AdjustDPI && IO.AutoAdjustDPI()) IO.AdjustDPI();
      params->Filename = FileName;
      params->FileType = Steps.Code;
      if (Steps.AfterNaming) Steps.AfterNaming(IO, params);
      IO.Update();
      IO.ClearModified(false);
      result = !IO.Aborting();
    }
  } catch (...) {
    KeepExceptionMessage(IO);
    IO.DoFinishWork(ieftAfterLoad);
    throw;
  }
  if (!result) ExplainFailure(IO, Steps.Code, false);
  IO.DoFinishWork(ieftAfterLoad);
  return result;
}

// ---- Save target -----------------------------------------------------------------

TSaveTarget::TSaveTarget(const String& FileName, const TFileState& Expected)
    : fFileName(FileName), fExpected(Expected) {}

TSaveTarget::~TSaveTarget() {
  if (fStream) fStream->Discard();
}

TStream* TSaveTarget::Open() {
  fStream = std::make_unique<TSafeSaveStream>(fFileName, fExpected);
  return fStream.get();
}

TStream* TSaveTarget::Stream() const { return fStream.get(); }

String TSaveTarget::WriteFailure() const { return fStream ? fStream->WriteFailure() : String(); }

bool TSaveTarget::Finish(TVazuzAdIO& IO, TIOFileType Code) {
  if (!fStream) return false;
  // A short write (disk full) is the reason, whatever the writer made of it.
  const String failure = fStream->WriteFailure();
  if (!failure.isEmpty()) IO.SetLastError(failure);
  // A writer that produced nothing failed, whatever it reported.
  String error;
  if (failure.isEmpty() && !IO.Aborting() && fStream->Size() > 0) {
    if (fStream->Commit(&error)) {
      fStream.reset();
      IO.NoteFileWritten(fFileName);
      IO.GetParams()->Filename = fFileName;
      IO.GetParams()->FileType = Code;
      return true;
    }
    IO.SetLastError(error);
  }
  fStream->Discard();
  fStream.reset();
  IO.SetAborting(true);
  return false;
}

// ---- Save body -----------------------------------------------------------------

namespace {

void ApplyPixelFormatRule(TIEBitmap* Bitmap, const TSaveSteps& Steps) {
  if (!Steps.Convert24) return;
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  if (pf != ie1g && pf != ie24RGB) Bitmap->SetPixelFormat(ie24RGB);
}

void ApplyBitDepth(TIEBitmap* Bitmap, TIOParams* Params, TIOFileType Code) {
  if (IEGetGlobalSettings()->AutoSetBitDepth()) Params->UpdateBitDepth(Bitmap->PixelFormat(), Code);
}

}  // namespace

void RunSaveBody(TVazuzAdIO& IO, TStream* Stream, const TSaveSteps& Steps, bool WriteHeader,
                 TSaveTarget* LateTarget) {
  IO.SetAborting(false);
  IO.SetLastError(String());
  TProgressRec progress = IO.MakeProgress();
  try {
    if (IO.PrepareBitmap(true, Steps.Allowed, Steps.SyncAlpha)) {
      TIEBitmap* bitmap = IO.IEBitmap();
      TIOParams* params = IO.GetParams();
      if (!Steps.JpegMarkers) IO.DoStartWork(ieftBeforeSave);
      ApplyPixelFormatRule(bitmap, Steps);
      ApplyBitDepth(bitmap, params, Steps.BitDepthCode ? Steps.BitDepthCode : Steps.Code);
      if (LateTarget) {
        IO.SetAborting(true);
        Stream = LateTarget->Open();
        IO.SetAborting(false);
      }
      const bool header = WriteHeader && Steps.HeaderId;
      int64_t headerPos = 0;
      if (header) {
        headerPos = Stream->Position();
        const uint8_t zeros[kStreamHeaderSize] = {};
        Stream->WriteBuffer(zeros, kStreamHeaderSize);
      }
      if (Steps.JpegMarkers) {
        IEPrepareJpegSaveMarkers(*params);
        IO.DoStartWork(ieftBeforeSave);
      }
      ProgressTakeFailure();
      Steps.Write(Stream, bitmap, params, progress);
      ReportCodecFailure(IO);
      if (header && (!Steps.HeaderOnlyOnSuccess || !IO.Aborting())) {
        const int64_t length = Stream->Position() - headerPos - kStreamHeaderSize;
        if (!WriteStreamHeader(Stream, headerPos, Steps.HeaderId, length)) IO.SetAborting(true);
      }
      if (LateTarget) LateTarget->Finish(IO, Steps.Code);
    }
  } catch (...) {
    KeepExceptionMessage(IO);
    IO.DoFinishWork(ieftAfterSave);
    throw;
  }
  ExplainFailure(IO, Steps.Code, true);
  IO.DoFinishWork(ieftAfterSave);
}

namespace {

// An encoder that raised because a write fell short (disk full) raises the
// save's own message instead, which names the file and the reason.
[[noreturn]] void RaiseSaveFailure(TVazuzAdIO& IO, const TSaveTarget& Target) {
  const String failure = Target.WriteFailure();
  if (failure.isEmpty()) throw;
  IO.SetAborting(true);
  IO.SetLastError(failure);
  throw EWriteError(failure);
}

// A target that cannot be opened (read-only, changed, folder not writable)
// fails the save with its message.
TStream* OpenTarget(TVazuzAdIO& IO, TSaveTarget& Target) {
  try {
    return Target.Open();
  } catch (const Exception& e) {
    IO.SetAborting(true);
    IO.SetLastError(e.Message());
    throw;
  }
}

}  // namespace

void SaveFileLate(TVazuzAdIO& IO, const String& FileName, const TSaveSteps& Steps) {
  TSaveTarget target(FileName, IO.ExpectedFileState(FileName));
  try {
    RunSaveBody(IO, nullptr, Steps, false, &target);
  } catch (...) {
    RaiseSaveFailure(IO, target);
  }
}

void SaveFileFirst(TVazuzAdIO& IO, const String& FileName, TIOFileType Code, bool SetAbortingFirst,
                   const std::function<void(TStream*)>& StreamBody) {
  if (SetAbortingFirst) IO.SetAborting(true);
  TSaveTarget target(FileName, IO.ExpectedFileState(FileName));
  TStream* stream = OpenTarget(IO, target);
  try {
    StreamBody(stream);
  } catch (...) {
    RaiseSaveFailure(IO, target);
  }
  target.Finish(IO, Code);
}

}  // namespace ieio
