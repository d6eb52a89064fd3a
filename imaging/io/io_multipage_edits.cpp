// Page edits of multi-page files: the current image inserted into a GIF or
// TIFF as one more frame or page, or put in place of one. Every edit is made
// on a copy of the file in memory and the file is replaced once, when the
// whole new content is there (safe_save.h): a replacement whose insertion
// fails leaves the old page in the file, never a file without it. The
// stream forms work on a copy of the stream's content the same way and
// write it back only on success.
#include "imaging/io/io_format_bodies.h"

#include "imaging/codecs/gif_writer.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <memory>
#include <type_traits>

using namespace ieio;

namespace {

// The whole file in memory with the state it had when read, so that the
// replacement refuses a file another program changed meanwhile. A missing
// file raises the platform's EFOpenError.
struct TFileCopy {
  TFileState State;
  TMemoryStream Content;
  explicit TFileCopy(const String& FileName) : State(TFileState::Of(FileName)) {
    Content.LoadFromFile(FileName);
    Content.SetPosition(0);
  }
};

// Replaces FileName by Content; false with Aborting and LastError set when
// the file could not be replaced (it is then unchanged).
bool CommitFile(TVazuzAdIO& IO, const String& FileName, TFileCopy& Copy) {
  String error;
  std::unique_ptr<TSafeSaveStream> out;
  try {
    out = std::make_unique<TSafeSaveStream>(FileName, Copy.State);
    const auto& bytes = Copy.Content.Bytes();
    if (!bytes.empty()) out->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    if (out->Commit(&error)) return true;
  } catch (const EStreamError& E) {
    // A write that fell short says why (disk full), not the stream's
    // general "Stream write error".
    error = out && !out->WriteFailure().isEmpty() ? out->WriteFailure() : E.Message();
  }
  IO.SetAborting(true);
  IO.SetLastError(error.isEmpty() ? SaveFailureMessage(FileName, QStringLiteral("could not replace it")) : error);
  return false;
}

// The stream's content from position 0, to edit away from the caller's stream.
void CopyWholeStream(TStream* Stream, TMemoryStream& Into) {
  Stream->SetPosition(0);
  Into.LoadFromStream(Stream);
  Into.SetPosition(0);
}

void WriteBackStream(TStream* Stream, TMemoryStream& From) {
  Stream->SetPosition(0);
  const auto& bytes = From.Bytes();
  if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  Stream->SetSize(int64_t(bytes.size()));
  Stream->SetPosition(0);
}

void TakeReason(TVazuzAdIO& IO, const char* Fallback) {
  const std::string reason = ProgressTakeFailure();
  if (!IO.Aborting() || !IO.LastError().isEmpty()) return;
  IO.SetLastError(String::fromStdString(reason.empty() ? std::string(Fallback) : reason));
}

// The GIF edit on Content (a whole GIF at position 0): with Replace, frame
// GIF_ImageIndex goes first; then the image is inserted at that index and
// the header made GIF89a with a screen that holds it. The frame count, 0
// when nothing was inserted.
int32_t EditGIF(TVazuzAdIO& IO, TMemoryStream& Content, bool Replace, TProgressRec& Progress) {
  TIOParams* params = IO.GetParams();
  TIEBitmap* bitmap = IO.IEBitmap();
  if (Replace) {
    const int32_t kept = DeleteGIFFrameStream(&Content, params->GIF_ImageIndex());
    if (kept < 0) {
      ProgressFail(Progress, "GIF frame data runs past the end of the file");
      return 0;
    }
  }
  // The logical screen grows to hold the new frame where it is placed.
  params->GIF_WinWidth = std::max(params->GIF_WinWidth, bitmap->Width() + params->GIF_XPos);
  params->GIF_WinHeight = std::max(params->GIF_WinHeight, bitmap->Height() + params->GIF_YPos);
  Content.SetPosition(0);
  const int32_t frames = InsertGIFFrameStream(&Content, bitmap, params, Progress);
  if (frames == 0 || IO.Aborting()) return frames;
  Content.SetPosition(0);
  UpdateGIFStreamHeader(&Content, 0, params->GIF_WinWidth, params->GIF_WinHeight);
  return frames;
}

// Runs Body(progress) with the last error cleared and Aborting as given,
// and reports the end of the work however Body ends.
template <class Body>
int32_t RunEdit(TVazuzAdIO& IO, bool Aborting, Body body) {
  IO.SetAborting(Aborting);
  IO.SetLastError(String());
  TProgressRec progress = IO.MakeProgress();
  int32_t result = 0;
  ProgressTakeFailure();
  try {
    result = body(progress);
  } catch (...) {
    IO.DoFinishWork(ieftAfterOther);
    throw;
  }
  IO.DoFinishWork(ieftAfterOther);
  return result;
}

// Starts Self on a thread and answers -1 (the work is done there), or runs
// the edit now and answers its result.
template <class Arg, class Edit>
int32_t EditNowOrInBackground(TVazuzAdIO& IO, int32_t (TVazuzAdIO::*Self)(Arg), std::type_identity_t<Arg> Value,
                              Edit edit) {
  if (IO.IsBackgroundRun()) {
    TIEIOThread::Create(&IO, Self, Value);
    return -1;
  }
  return edit();
}

int32_t GIFFileEdit(TVazuzAdIO& IO, const String& FileName, bool Replace) {
  return RunEdit(IO, false, [&](TProgressRec& progress) {
    int32_t result = 0;
    if (IO.PrepareBitmap(false, {}, false)) {
      IO.DoStartWork(ieftBeforeOther);
      TFileCopy copy(FileName);
      result = EditGIF(IO, copy.Content, Replace, progress);
      if (result == 0 && !IO.Aborting()) {
        IO.SetLastError(QStringLiteral("Not a GIF file"));
      } else if (result > 0 && !IO.Aborting() && !CommitFile(IO, FileName, copy)) {
        result = 0;
      }
      TakeReason(IO, "Could not insert the frame into the GIF file");
    }
    return result;
  });
}

// The TIFF edit on Content (a whole TIFF at position 0): with Replace, page
// TIFF_ImageIndex goes first; then the image is linked in as that page. The
// page count, 0 with Aborting set when the content is not a little-endian
// TIFF or the write failed.
int32_t EditTIFF(TVazuzAdIO& IO, TMemoryStream& Content, bool Replace, TProgressRec& Progress) {
  TIOParams* params = IO.GetParams();
  TIEBitmap* bitmap = IO.IEBitmap();
  const bool littleEndian = Content.Size() >= 2 && Content.Memory()[0] == 'I' && Content.Memory()[1] == 'I';
  if (!littleEndian) {
    ProgressFail(Progress, "Pages can be inserted only into little-endian TIFF files");
    return 0;
  }
  if (IEGetGlobalSettings()->AutoSetBitDepth()) params->UpdateBitDepth(bitmap->PixelFormat(), ioTIFF);
  if (Replace) {
    const int32_t before = TIFFPageCount(&Content);
    const int32_t index = params->TIFF_ImageIndex();
    if (index >= 0 && index < before) {
      Content.SetPosition(0);
      const int32_t kept = TIFFDeletePageStream(&Content, index);
      if (kept == 0) {
        // The only page goes: the image becomes the whole file.
        Content.SetSize(0);
        Content.SetPosition(0);
        const int32_t saved = SaveTIFFStream(&Content, false, bitmap, params, Progress);
        return IO.Aborting() ? 0 : std::max(saved, 1);
      }
    }
  }
  Content.SetPosition(0);
  const int32_t pages = SaveTIFFStream(&Content, true, bitmap, params, Progress);
  if (pages == 0) ProgressSetAbort(Progress);
  return IO.Aborting() ? 0 : pages;
}

// The TIFF edit body on a file (Stream null) or on the caller's stream.
int32_t TIFFEdit(TVazuzAdIO& IO, const String& FileName, TStream* Stream, bool Replace) {
  return RunEdit(IO, true, [&](TProgressRec& progress) {
    int32_t result = 0;
    if (IO.PrepareBitmap(false, {}, false)) {
      IO.DoStartWork(ieftBeforeOther);
      if (Stream) {
        TMemoryStream content;
        CopyWholeStream(Stream, content);
        IO.SetAborting(false);
        result = EditTIFF(IO, content, Replace, progress);
        if (result > 0 && !IO.Aborting()) WriteBackStream(Stream, content);
      } else {
        TFileCopy copy(FileName);
        IO.SetAborting(false);
        result = EditTIFF(IO, copy.Content, Replace, progress);
        if (result > 0 && !IO.Aborting() && !CommitFile(IO, FileName, copy)) result = 0;
      }
      if (result == 0) IO.SetAborting(true);
      TakeReason(IO, "Could not insert the page into the TIFF file");
    } else if (IO.LastError().isEmpty()) {
      IO.SetLastError(QStringLiteral("No image to insert"));
    }
    return result;
  });
}

}  // namespace

int32_t TVazuzAdIO::InsertToFileGIF(const String& FileName) {
  return EditNowOrInBackground(*this, &TVazuzAdIO::InsertToFileGIF, FileName, [&] { return GIFFileEdit(*this, FileName, false); });
}

int32_t TVazuzAdIO::ReplaceFileGIF(const String& FileName) {
  return EditNowOrInBackground(*this, &TVazuzAdIO::ReplaceFileGIF, FileName, [&] { return GIFFileEdit(*this, FileName, true); });
}

int32_t TVazuzAdIO::InsertToFileTIFF(const String& FileName) {
  return EditNowOrInBackground(*this, &TVazuzAdIO::InsertToFileTIFF, FileName, [&] { return TIFFEdit(*this, FileName, nullptr, false); });
}

int32_t TVazuzAdIO::InsertToStreamTIFF(TStream* Stream) {
  return EditNowOrInBackground(*this, &TVazuzAdIO::InsertToStreamTIFF, Stream, [&] { return TIFFEdit(*this, String(), Stream, false); });
}

int32_t TVazuzAdIO::ReplaceFileTIFF(const String& FileName) {
  if (GetParams()->TIFF_ByteOrder == ioBigEndian) {
    // Pages are linked only into little-endian files; refused before the
    // file is touched.
    fAborting = true;
    fLastError = QStringLiteral("Pages can be replaced only in little-endian TIFF files");
    return -1;
  }
  return EditNowOrInBackground(*this, &TVazuzAdIO::ReplaceFileTIFF, FileName,
                               [&] { return TIFFEdit(*this, FileName, nullptr, true); });
}

int32_t TVazuzAdIO::ReplaceStreamTIFF(TStream* Stream) {
  return EditNowOrInBackground(*this, &TVazuzAdIO::ReplaceStreamTIFF, Stream, [&] { return TIFFEdit(*this, String(), Stream, true); });
}
