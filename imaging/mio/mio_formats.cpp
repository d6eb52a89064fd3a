// The per-format loaders and savers of TVazuzAdMIO: animated GIF (every
// frame composed on the logical screen as a player shows it), multi-page
// TIFF, icons and cursors of several sizes, DCX page collections and DICOM.
// Each is one reader or writer of the codecs plugged into the frame walks of
// mio_frame_loop.h.
#include "imaging/mio/mio_frame_loop.h"

#include "imaging/codecs/gif_reader.h"
#include "imaging/codecs/gif_writer.h"
#include "imaging/codecs/ico_reader.h"
#include "imaging/codecs/ico_writer.h"
#include "imaging/codecs/pcx_codec.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/dicom/dicom_reader.h"
#include "imaging/io/gif_composition.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <vector>

using namespace iemio;

namespace {

// At most this many images go into one icon file.
constexpr int32_t kMaxIconFrames = 32;

// The registry's reader of a code; empty when the library has none.
TIEReadImageStream RegistryReader(TIOFileType Code) {
  TIEFileFormatInfo* info = IEFormatInfoFromType(Code);
  return info ? info->ReadFunction : TIEReadImageStream();
}

// A load refused before it starts: Aborting, the reason, the finish notification.
bool RefuseLoad(TVazuzAdMIO& IO, const char* Why) {
  IO.SetAborting(true);
  IO.SetLastError(String::fromLatin1(Why));
  IO.DoFinishWork();
  return false;
}

void RefuseSave(TVazuzAdMIO& IO, const char* Why) {
  IO.SetAborting(true);
  IO.SetLastError(String::fromLatin1(Why));
  IO.DoFinishWork();
}

// The output starts empty from the saver's position on.
void StartOutput(TStream* Stream, int32_t i) {
  if (i == 0) Stream->SetSize(Stream->Position());
}

}  // namespace

// ---- GIF -------------------------------------------------------------------------

bool TVazuzAdMIO::LoadFromFileGIF(const String& FileName) {
  return RunFileLoader(*this, FileName, [this](TStream* S) { return LoadFromStreamGIF(S); });
}

bool TVazuzAdMIO::LoadFromStreamGIF(TStream* Stream) {
  // The whole animation is composed once, frame after frame, on one screen.
  ieio::TIEGIFComposer composer;
  const int64_t fileBytes = Stream ? Stream->Size() - Stream->Position() : 0;
  TIEPixelFormat highest = ieNull;
  TIEBitmap converted;
  double lastDelay = 100;
  int32_t frameNo = 0;
  // The first frame's read learns where every frame starts.
  TGIFFrameIndex index;
  TFrameReader reader;
  reader.Code = ioGIF;
  reader.Read = [&index](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>& M,
                         int32_t& Count) { LoadGIFStream(S, B, Count, P, R, false, M, false, &index); };
  reader.Check = [](TIEBitmap& B, TIOParams&) -> const char* {
    return B.Width() < 1 || B.Height() < 1 ? "GIF frame has no pixels" : nullptr;
  };
  reader.Compose = [&](TIEBitmap& Frame, TIOParams& P, int32_t Count, const char*& Why) -> TIEBitmap* {
    if (frameNo++ == 0 || Frame.PixelFormat() > highest) highest = Frame.PixelFormat();
    TIEBitmap* stored = &Frame;
    if (Count > 1) {
      // Every frame keeps a screen of its own.
      composer.LimitByData(fileBytes, Count);
      const bool firstScreen = composer.Canvas.Width() == 0;
      if ((Why = composer.DrawNext(Frame, P))) return nullptr;
      // Room for every frame's screen at once, not grown frame by frame.
      if (firstScreen)
        if (TIECustomMultiBitmap* m = IEMBitmap())
          m->PrepareSpaceFor(composer.Canvas.Width(), composer.Canvas.Height(), 32, Count);
      stored = &composer.Canvas;
    }
    if (stored->PixelFormat() != highest && highest != ieNull) {
      // A copy is converted: the screen itself stays in true colour, so
      // paletted frames never pass through a palette twice.
      converted.Assign(stored);
      converted.SetPixelFormat(highest);
      stored = &converted;
    }
    return stored;
  };
  reader.Extras = [&](TVazuzAdMIO& IO, int32_t idx, TIOParams& P) {
    TIECustomMultiBitmap* m = IO.IEMBitmap();
    m->SetImageBackground(idx, RGBToTColor(P.GIF_Background));
    if (P.GIF_DelayTime > 0) lastDelay = P.GIF_DelayTime * 10.0;
    m->SetImageDelayTime(idx, lastDelay);
  };
  return RunFrameLoader(*this, Stream, reader);
}

void TVazuzAdMIO::SaveToFileGIF(const String& FileName, bool SelectedOnly) {
  RunFileSaver(
      *this, FileName, [&](TStream* S) { SaveToStreamGIF(S, SelectedOnly); },
      [](TStream* S) { UpdateGIFStreamHeader(S, 0, 0, 0); });
}

void TVazuzAdMIO::SaveToStreamGIF(TStream* Stream, bool SelectedOnly) {
  TFrameWriter writer;
  writer.Code = ioGIF;
  writer.Write = [this](TStream* S, int32_t i, int32_t, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
    // An alpha channel that hides nothing is not written as transparency.
    if (B->HasAlphaChannel(false) && !B->HasAlphaChannel(true)) B->RemoveAlphaChannel(false);
    StartOutput(S, i);
    if (i == 0) {
      SaveGIFStream(S, B, P, R);
    } else if (InsertGIFFrameStream(S, B, P, R) == 0) {
      ProgressSetAbort(R);
    }
    if (Aborting()) TakeFailure("Could not write the GIF frame");
  };
  RunFrameSaver(*this, Stream, SelectedOnly, writer);
}

// ---- TIFF ------------------------------------------------------------------------

bool TVazuzAdMIO::LoadFromFileTIFF(const String& FileName) {
  return RunFileLoader(*this, FileName, [this](TStream* S) { return LoadFromStreamTIFF(S); });
}

bool TVazuzAdMIO::LoadFromStreamTIFF(TStream* Stream) {
  TFrameReader reader;
  reader.Code = ioTIFF;
  reader.Read = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>& M,
                   int32_t& Count) { LoadTIFFStream(B, S, Count, P, R, {.TranslateBase = true}, &M); };
  reader.Check = [](TIEBitmap&, TIOParams& P) -> const char* {
    return P.TIFF_Compression == ioTIFF_UNKNOWN ? "Unknown TIFF compression" : nullptr;
  };
  reader.KeepMalformed = true;
  return RunFrameLoader(*this, Stream, reader);
}

void TVazuzAdMIO::SaveToFileTIFF(const String& FileName, bool SelectedOnly) {
  RunFileSaver(*this, FileName, [&](TStream* S) { SaveToStreamTIFF(S, SelectedOnly); });
}

void TVazuzAdMIO::SaveToStreamTIFF(TStream* Stream, bool SelectedOnly) {
  TFrameWriter writer;
  writer.Code = ioTIFF;
  writer.Write = [this](TStream* S, int32_t i, int32_t, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
    StartOutput(S, i);
    if (SaveTIFFStream(S, i > 0, B, P, R) == 0) ProgressSetAbort(R);
    if (Aborting()) TakeFailure("Could not write the TIFF page");
  };
  RunFrameSaver(*this, Stream, SelectedOnly, writer);
}

// ---- Icons and cursors -----------------------------------------------------------

bool TVazuzAdMIO::LoadFromFileICO(const String& FileName) {
  return RunFileLoader(*this, FileName, [this](TStream* S) { return LoadFromStreamICO(S); });
}

bool TVazuzAdMIO::LoadFromStreamICO(TStream* Stream) {
  if (!ProbeICOStream(Stream)) {
    // The directory's count is read without checks: only a real icon
    // directory may drive the walk.
    if (!IsBound()) return false;
    return RefuseLoad(*this, "Not an icon file");
  }
  if (ICOMostEntriesPerImage(Stream) > kICOMaxEntriesPerImage)
    return RefuseLoad(*this, "Icon directory names one image too many times");
  TFrameReader reader;
  reader.Code = ioICO;
  reader.CountBefore = [](TStream* S) { return ICOImageCount(S); };
  reader.AtLeastOnce = true;
  reader.AdjustDPI = false;
  reader.Read = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>& M,
                   int32_t&) { LoadICOStream(S, B, P, false, R, M, false, 0); };
  return RunFrameLoader(*this, Stream, reader);
}

void TVazuzAdMIO::SaveToFileICO(const String& FileName, bool SelectedOnly) {
  RunFileSaver(*this, FileName, [&](TStream* S) { SaveToStreamICO(S, SelectedOnly); });
}

void TVazuzAdMIO::SaveToStreamICO(TStream* Stream, bool SelectedOnly) {
  // Every frame is held with its own parameters; the icon is written once.
  std::vector<std::unique_ptr<TIEBitmap>> bitmaps;
  std::vector<std::unique_ptr<TIOParams>> params;
  TFrameWriter writer;
  writer.Code = ioICO;
  writer.Rewind = false;
  writer.SetIndex = false;
  writer.Write = [&](TStream*, int32_t i, int32_t, TIEBitmap* B, TIOParams* P, TProgressRec&) {
    if (i >= kMaxIconFrames) return;
    auto holder = std::make_unique<TIEBitmap>(B);
    auto hp = std::make_unique<TIOParams>();
    hp->Assign(P);
    hp->SetImageIndex(i);
    bitmaps.push_back(std::move(holder));
    params.push_back(std::move(hp));
  };
  writer.Close = [&](TStream* S, int32_t, TProgressRec& R) {
    if (Aborting() || bitmaps.empty()) return;
    std::vector<TIEIconFrame> frames;
    for (size_t k = 0; k < bitmaps.size(); ++k) {
      if (bitmaps[k]->Width() > 256 || bitmaps[k]->Height() > 256) {
        ProgressFail(R, "Icon images can be at most 256 x 256 pixels");
        return;
      }
      frames.push_back({bitmaps[k].get(), params[k].get()});
    }
    SaveICOFramesStream(S, frames, R);
  };
  RunFrameSaver(*this, Stream, SelectedOnly, writer);
}

bool TVazuzAdMIO::LoadFromFileCUR(const String& FileName) {
  return RunFileLoader(*this, FileName, [this](TStream* S) { return LoadFromStreamCUR(S); });
}

bool TVazuzAdMIO::LoadFromStreamCUR(TStream* Stream) {
  TFrameReader reader;
  reader.Code = ioCUR;
  reader.TestCount = false;
  reader.Read = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>& M,
                   int32_t& Count) {
    LoadCURStream(S, B, P, false, R, M, false);
    Count = P->ImageCount();
  };
  return RunFrameLoader(*this, Stream, reader);
}

// ---- DCX -------------------------------------------------------------------------

bool TVazuzAdMIO::LoadFromFileDCX(const String& FileName) {
  return RunFileLoader(*this, FileName, [this](TStream* S) { return LoadFromStreamDCX(S); });
}

bool TVazuzAdMIO::LoadFromStreamDCX(TStream* Stream) {
  if (!ProbeDCXStream(Stream)) {
    if (!IsBound()) return false;
    return RefuseLoad(*this, "Not a DCX file");
  }
  TFrameReader reader;
  reader.Code = ioDCX;
  reader.CountBefore = [](TStream* S) { return DCXPageCount(S); };
  reader.Read = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>&, int32_t&) {
    LoadDCXStream(S, B, P, R, false);
  };
  return RunFrameLoader(*this, Stream, reader);
}

void TVazuzAdMIO::SaveToFileDCX(const String& FileName, bool SelectedOnly) {
  RunFileSaver(*this, FileName, [&](TStream* S) { SaveToStreamDCX(S, SelectedOnly); });
}

void TVazuzAdMIO::SaveToStreamDCX(TStream* Stream, bool SelectedOnly) {
  TFrameWriter writer;
  writer.Code = ioDCX;
  writer.Write = [this](TStream* S, int32_t i, int32_t, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
    StartOutput(S, i);
    SaveDCXStream(S, B, P, R);
    if (Aborting()) TakeFailure("Could not write the DCX page");
  };
  RunFrameSaver(*this, Stream, SelectedOnly, writer);
}

// ---- DICOM -----------------------------------------------------------------------
// One reading context walks the whole file: the tags are read once, into
// the first frame's parameters, and each frame is then decoded from where
// the pixel data begins, with the window the tags gave. A save writes every
// frame into one data set.

bool TVazuzAdMIO::LoadFromFileDICOM(const String& FileName) {
  return RunFileLoader(*this, FileName, [this](TStream* S) { return LoadFromStreamDICOM(S); });
}

bool TVazuzAdMIO::LoadFromStreamDICOM(TStream* Stream) {
  TIEReadImageStream read = RegistryReader(ioDICOM);
  if (!read) {
    if (!IsBound()) return false;
    return RefuseLoad(*this, "DICOM loading is not supported yet");
  }
  std::unique_ptr<TDicomReadContext> context;
  double center = 0, width = 0, frameTime = 0;
  TFrameReader reader;
  reader.Code = ioDICOM;
  reader.AdjustDPI = false;
  reader.Read = [&](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>&,
                    int32_t& Count) {
    if (!context) {
      context = std::make_unique<TDicomReadContext>(S, R);
      context->ReadHeader();
      context->ReadTags(P);
      center = context->GetWindowCenter();
      width = context->GetWindowWidth();
      frameTime = P->DICOM_FrameTime();
    }
    // Decoding a frame moves the window; every frame starts from the file's.
    context->SetWindowCenter(center);
    context->SetWindowWidth(width);
    context->GetImage(B, P, false, nullptr);
    Count = std::max(P->ImageCount(), 1);
  };
  // The frame time is the file's, told once by its tags.
  reader.Extras = [&frameTime](TVazuzAdMIO& IO, int32_t idx, TIOParams&) {
    IO.IEMBitmap()->SetImageDelayTime(idx, frameTime > 0 ? frameTime : 100);
  };
  return RunFrameLoader(*this, Stream, reader);
}

// Every frame (or the selected ones) goes into one data set, by the
// handler's frame writer: a DICOM file holds all its frames in one pixel
// data element.
void TVazuzAdMIO::SaveToFileDICOM(const String& FileName, bool SelectedOnly) {
  const TIEFormatHandler* handler = IEFormatHandler(ioDICOM);
  if (!handler || !handler->MultiSaveFile) return RefuseSave(*this, "DICOM saving is not available");
  handler->MultiSaveFile(*this, FileName, SelectedOnly);
}

void TVazuzAdMIO::SaveToStreamDICOM(TStream* Stream, bool SelectedOnly) {
  const TIEFormatHandler* handler = IEFormatHandler(ioDICOM);
  if (!handler || !handler->MultiSaveStream) return RefuseSave(*this, "DICOM saving is not available");
  handler->MultiSaveStream(*this, Stream, SelectedOnly);
}
