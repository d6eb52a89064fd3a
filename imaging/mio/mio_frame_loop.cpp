// The frame walks of the per-format loaders and savers (mio_frame_loop.h).
#include "imaging/mio/mio_frame_loop.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/container/exif_orientation.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <exception>

namespace iemio {

namespace {

// Files up to this size are read into memory before their frames are walked.
constexpr int64_t kMaxFileInMemory = int64_t(64) << 20;

void MaskToAlpha(TIEBitmap& Bitmap, std::unique_ptr<TIEMask>& Mask) {
  if (!Mask) return;
  if (TIEBitmap* alpha = Bitmap.AlphaChannel()) {
    alpha->CopyFromTIEMask(Mask.get());
    alpha->SetFull(false);
  }
  Mask.reset();
}

// Leaves the painting lock and closes the work, whatever happens.
class TLoadBracket {
 public:
  explicit TLoadBracket(TVazuzAdMIO& IO) : fIO(IO) { fIO.LockViewPaint(); }
  ~TLoadBracket() {
    fIO.UnlockViewPaint();
    fIO.DoFinishWork();
  }
  TLoadBracket(const TLoadBracket&) = delete;
  TLoadBracket& operator=(const TLoadBracket&) = delete;

 private:
  TVazuzAdMIO& fIO;
};

}  // namespace

String FailureText(const char* Format, const char* What) {
  return String::fromLatin1(Format).arg(String::fromLatin1(What));
}

bool RunFrameLoader(TVazuzAdMIO& IO, TStream* Stream, const TFrameReader& Reader) {
  IO.SetAborting(false);
  IO.SetLastError(String());
  if (!IO.IsBound()) {
    IO.SetLastError(QStringLiteral("No multi-frame container to load into"));
    return false;
  }
  ProgressTakeFailure();
  ProgressTakeWarning();
  // A frame whose data ended early loads with what it had; the first such
  // reason is told beside the success.
  std::string endedEarly;
  {
    TLoadBracket bracket(IO);
    IO.SetProgressTask(ietLoading);
    TProgressRec progress = IO.MakeProgress();
    bool readerAborting = false;
    TProgressRec readerProgress = ProgressInitAbortOnly(readerAborting, true);
    const int64_t start = Stream->Position();
    int32_t idx = IO.NextInsertIndex();
    int32_t count = Reader.CountBefore ? Reader.CountBefore(Stream) : 1;
    if (Reader.CountBefore) Stream->SetPosition(start);
    const bool learns = !Reader.CountBefore;
    int32_t i = 0;
    while (i < count || (i == 0 && Reader.AtLeastOnce)) {
      IO.InsertFrame(idx);
      TIEBitmap bitmap;
      TIOParams* params = IO.Params(idx);
      Stream->SetPosition(start);
      params->SetImageIndex(i);
      params->NativePixelFormat = IO.NativePixelFormat();
      std::unique_ptr<TIEMask> mask;
      int32_t reported = count;
      readerAborting = false;
      try {
        {
          TIELoadScope loading;
          Reader.Read(Stream, &bitmap, params, readerProgress, mask, reported);
        }
      } catch (const std::exception& E) {
        // A reader that gives up by raising is a failed frame like any other.
        readerAborting = true;
        const auto* ie = dynamic_cast<const Exception*>(&E);
        IO.SetLastError(ie ? ie->Message() : String::fromLocal8Bit(E.what()));
      }
      if (learns) count = reported;
      if (const std::string w = ProgressTakeWarning(); endedEarly.empty()) endedEarly = w;
      MaskToAlpha(bitmap, mask);
      const char* refused = nullptr;
      if (!readerAborting && Reader.Check) refused = Reader.Check(bitmap, *params);
      if (refused) {
        readerAborting = true;
        IO.SetLastError(String::fromLatin1(refused));
      }
      if (readerAborting) {
        const std::string reason = ProgressTakeFailure();
        if (IO.LastError().isEmpty())
          IO.SetLastError(reason.empty() ? FailureText("Could not read frame %1", std::to_string(i).c_str())
                                         : String::fromStdString(reason));
        if (Reader.KeepMalformed && IO.AllowMalformedPages()) readerAborting = false;
      }
      if (!readerAborting && Reader.AdjustDPI && IO.AutoAdjustDPI() && !bitmap.IsEmpty())
        IEResampleToSquarePixels(&bitmap, params, IO.FilteredAdjustDPI());
      params->SetImageIndex(idx);
      params->FileType = Reader.Code;
      params->Filename = IO.LoadingFileName();
      TIEBitmap* stored = &bitmap;
      if (!readerAborting && Reader.Compose) {
        const char* why = nullptr;
        stored = Reader.Compose(bitmap, *params, count, why);
        if (!stored) {
          readerAborting = true;
          IO.SetLastError(String::fromLatin1(why ? why : "Could not compose the frame"));
        }
      }
      if (readerAborting) {
        IO.SetAborting(true);
        IO.DeleteFrame(idx);
        break;
      }
      if (Reader.TestCount && count == 0) {
        IO.DeleteFrame(idx);
      } else {
        IO.StoreFrame(idx, stored);
        if (Reader.Extras) Reader.Extras(IO, idx, *params);
        IO.NotifyFrameLoaded(idx);
      }
      ProgressReport(progress, count > 0 ? int32_t(100.0 / count * i) : 0);
      if (IO.Aborting()) {
        if (IO.LastError().isEmpty()) IO.SetLastError(QStringLiteral("Loading was cancelled"));
        break;
      }
      if (!(Reader.TestCount && count == 0)) ++idx;
      ++i;
    }
    IO.Update();
    if (TIECustomMultiBitmap* m = IO.IEMBitmap()) m->SetModified(false);
  }
  if (!IO.Aborting()) IO.SetLastError(String::fromStdString(endedEarly));
  return !IO.Aborting();
}

bool RunFileLoader(TVazuzAdMIO& IO, const String& FileName, const std::function<bool(TStream*)>& StreamLoader) {
  IO.SetAborting(false);
  bool result = false;
  auto record = [&] {
    IO.SetLoadingFileName(String());
    IO.SetLastFilename(FileName);
    if (TIECustomMultiBitmap* m = IO.IEMBitmap()) m->SetFilename(FileName);
  };
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    IO.SetLoadingFileName(FileName);
    if (file.Size() <= kMaxFileInMemory) {
      // Readers of many frames walk the file again for every frame, a byte
      // or a sub-block at a time: from memory that costs no system calls.
      TMemoryStream content;
      content.LoadFromStream(&file);
      content.SetPosition(0);
      result = StreamLoader(&content);
    } else {
      result = StreamLoader(&file);
    }
  } catch (...) {
    record();
    throw;
  }
  record();
  return result;
}

void RunFrameSaver(TVazuzAdMIO& IO, TStream* Stream, bool SelectedOnly, const TFrameWriter& Writer) {
  IO.SetAborting(false);
  IO.SetLastError(String());
  if (!IO.IsBound()) {
    IO.SetLastError(QStringLiteral("No multi-frame container to save"));
    IO.DoFinishWork();
    return;
  }
  const int32_t count = IO.SaveFrameCount(SelectedOnly);
  if (count <= 0) {
    IO.DoFinishWork();
    return;
  }
  ProgressTakeFailure();
  IO.SetProgressTask(ietSaving);
  TProgressRec progress = IO.MakeProgress();
  TProgressRec writerProgress = ProgressInitAbortOnlyPtr(progress.Aborting, false);
  const int64_t start = Stream->Position();
  TIEBitmap work;
  int32_t written = 0;
  try {
    for (int32_t i = 0; !IO.Aborting() && i < count; ++i) {
      const int32_t source = IO.SaveFrameIndex(SelectedOnly, i);
      if (Writer.Accept && !Writer.Accept(source)) {
        IO.SetAborting(true);
        break;
      }
      TIOParams* params = IO.Params(source);
      if (!params) {
        IO.SetAborting(true);
        IO.SetLastError(FailureText("No frame %1 to save", std::to_string(source).c_str()));
        break;
      }
      if (Writer.SetIndex) params->SetImageIndex(i);
      if (Writer.Rewind) Stream->SetPosition(start);
      IO.CopyFrameTo(source, &work);
      work.SetDefaultDitherMethod(IO.DefaultDitherMethod());
      if (IEGetGlobalSettings()->AutoSetBitDepth()) params->UpdateBitDepth(work.PixelFormat(), Writer.Code);
      Writer.Write(Stream, i, count, &work, params, writerProgress);
      if (!IO.Aborting()) ++written;
      ProgressReport(progress, int32_t(100.0 / count * i));
    }
    if (Writer.Close) Writer.Close(Stream, written, writerProgress);
  } catch (...) {
    IO.TakeFailure("Saving failed");
    IO.DoFinishWork();
    throw;
  }
  IO.TakeFailure("Saving failed");
  IO.DoFinishWork();
}

void RunFileSaver(TVazuzAdMIO& IO, const String& FileName, const std::function<void(TStream*)>& StreamSaver,
                  const std::function<void(TStream*)>& Finish) {
  IO.SetAborting(false);
  auto name = [&] {
    if (TIECustomMultiBitmap* m = IO.IEMBitmap()) m->SetFilename(FileName);
  };
  try {
    std::unique_ptr<TSafeSaveStream> file;
    try {
      file = std::make_unique<TSafeSaveStream>(FileName);
    } catch (const Exception& e) {
      // A target that may not be replaced says why, as a save of one image does.
      IO.SetAborting(true);
      IO.SetLastError(e.Message());
      throw;
    }
    TSafeSaveStream& out = *file;
    try {
      StreamSaver(&out);
      if (!IO.Aborting() && Finish) {
        out.SetPosition(0);
        Finish(&out);
      }
    } catch (const std::exception&) {
      // A write that fell short (disk full) is the reason, not what the
      // frame writer raised over it.
      const String failure = out.WriteFailure();
      if (failure.isEmpty()) throw;
      IO.SetAborting(true);
      IO.SetLastError(failure);
      throw EWriteError(failure);
    }
    if (!out.WriteFailure().isEmpty()) {
      IO.SetAborting(true);
      IO.SetLastError(out.WriteFailure());
      out.Discard();
    } else if (IO.Aborting()) {
      out.Discard();
    } else {
      String error;
      if (!out.Commit(&error)) {
        IO.SetAborting(true);
        IO.SetLastError(error);
      }
    }
  } catch (...) {
    name();
    throw;
  }
  name();
}

}  // namespace iemio
