// The multi-frame front end's frame roads (mio_frame_loop.h): every frame of
// a source read through its format's record, every frame of the container
// written through the record's file of frames; and the per-format loaders
// and savers of TVazuzAdMIO, which hand their work to them.
#include "imaging/mio/mio_frame_loop.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/gif_composition.h"
#include "imaging/io/io_format_bodies.h"
#include "imaging/io/io_format_roads.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <memory>

using namespace iemio;

namespace {

// A load refused before it starts: Aborting, the reason, the finish notification.
bool RefuseLoad(TVazuzAdMIO& IO, const String& Why) {
  IO.SetAborting(true);
  IO.SetLastError(Why);
  IO.DoFinishWork();
  return false;
}

// Every frame of an animation composed once, frame after frame, on one
// screen, as a player shows it.
bool LoadComposedFrames(TVazuzAdMIO& IO, const TIEFormatHandler& Record, TStream* Stream) {
  // The whole animation is composed once, frame after frame, on one screen.
  ieio::TIEGIFComposer composer;
  const int64_t fileBytes = Stream ? Stream->Size() - Stream->Position() : 0;
  TIEPixelFormat highest = ieNull;
  TIEBitmap converted;
  double lastDelay = 100;
  int32_t frameNo = 0;
  // The first frame's read learns where every frame starts.
  std::unique_ptr<TIEFrameWalk> walk;
  TFrameReader reader;
  reader.Code = Record.Code;
  reader.Read = [&Record, &walk](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>& M,
                                 int32_t& Count) { ieio::ReadFrame(Record, S, B, P, R, M, Count, walk); };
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
        if (TIECustomMultiBitmap* m = IO.IEMBitmap())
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
  reader.Extras = [&](TVazuzAdMIO& Owner, int32_t idx, TIOParams& P) {
    TIECustomMultiBitmap* m = Owner.IEMBitmap();
    m->SetImageBackground(idx, RGBToTColor(P.GIF_Background));
    if (P.GIF_DelayTime > 0) lastDelay = P.GIF_DelayTime * 10.0;
    m->SetImageDelayTime(idx, lastDelay);
  };
  return RunFrameLoader(IO, Stream, reader);
}


}  // namespace

namespace iemio {

bool LoadFrames(TVazuzAdMIO& IO, TIOFileType Code, TStream* Stream) {
  const TIEFormatHandler* found = IEFormatHandler(Code);
  if (found == nullptr || !found->CanRead || !(found->Read || found->ReadFrame)) {
    if (!IO.IsBound()) return false;
    return RefuseLoad(IO, ieio::UnsupportedText(Code, false));
  }
  // The walk keeps its own copy: the record may be handed over again while
  // frames are read.
  const auto record = std::make_shared<const TIEFormatHandler>(*found);
  if (record->Frames.Refuse) {
    const int64_t at = Stream->Position();
    const char* why = record->Frames.Refuse(Stream);
    Stream->SetPosition(at);
    if (why != nullptr) {
      if (!IO.IsBound()) return false;
      return RefuseLoad(IO, String::fromLatin1(why));
    }
  }
  if (record->Frames.Composed) return LoadComposedFrames(IO, *record, Stream);
  const TIEFrameOptions& options = record->Frames;
  TFrameReader reader;
  reader.Code = Code;
  if (options.CountFirst && record->Count) reader.CountBefore = record->Count;
  reader.AtLeastOnce = options.AtLeastOnce;
  reader.TestCount = !options.KeepUncounted;
  reader.AdjustDPI = options.AdjustDPI;
  reader.KeepMalformed = options.KeepsMalformed;
  auto walk = std::make_shared<std::unique_ptr<TIEFrameWalk>>();
  reader.Read = [record, walk](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, std::unique_ptr<TIEMask>& M,
                               int32_t& Count) { ieio::ReadFrame(*record, S, B, P, R, M, Count, *walk); };
  if (options.DelayTime) {
    // The display time is the source's, told by its first frame's record.
    auto time = std::make_shared<double>(0);
    auto told = std::make_shared<bool>(false);
    reader.Extras = [record, time, told](TVazuzAdMIO& Owner, int32_t idx, TIOParams& P) {
      if (!*told) *time = record->Frames.DelayTime(P), *told = true;
      Owner.IEMBitmap()->SetImageDelayTime(idx, *time > 0 ? *time : 100);
    };
  }
  return RunFrameLoader(IO, Stream, reader);
}

bool LoadFramesFromFile(TVazuzAdMIO& IO, TIOFileType Code, const String& FileName) {
  return RunFileLoader(IO, FileName, [&](TStream* S) { return LoadFrames(IO, Code, S); });
}

void SaveFrames(TVazuzAdMIO& IO, TIOFileType Code, TStream* Stream, bool SelectedOnly) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  const String label = ieio::FormatLabel(Code);
  if (record == nullptr || !record->BeginDocument) {
    IO.SetAborting(true);
    IO.SetLastError(String::fromLatin1("%1 saving is not available").arg(label));
    IO.DoFinishWork();
    return;
  }
  const TIEBeginPageDocument begin = record->BeginDocument;
  std::unique_ptr<TIEPageDocument> document;
  TIOParams* first = nullptr;
  TFrameWriter writer;
  writer.Code = Code;
  writer.Rewind = false;
  writer.Write = [&](TStream* S, int32_t i, int32_t Count, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
    if (i == 0) {
      S->SetSize(S->Position());
      first = P;
      document = begin(S, P, Count);
    }
    document->AddPage(B, P, R);
  };
  writer.Close = [&](TStream*, int32_t Written, TProgressRec& R) {
    if (document && Written > 0 && !IO.Aborting()) document->Finish(first, R);
  };
  try {
    RunFrameSaver(IO, Stream, SelectedOnly, writer);
  } catch (...) {
    // What was written stays; the document goes with the failure.
    document.reset();
    throw;
  }
}

void SaveFramesToFile(TVazuzAdMIO& IO, TIOFileType Code, const String& FileName, bool SelectedOnly) {
  RunFileSaver(IO, FileName, [&](TStream* S) { SaveFrames(IO, Code, S, SelectedOnly); });
}

}  // namespace iemio

// ---- The per-format members ----

bool TVazuzAdMIO::LoadFromFileGIF(const String& FileName) { return LoadFramesFromFile(*this, ioGIF, FileName); }
bool TVazuzAdMIO::LoadFromStreamGIF(TStream* Stream) { return LoadFrames(*this, ioGIF, Stream); }
void TVazuzAdMIO::SaveToFileGIF(const String& FileName, bool SelectedOnly) {
  SaveFramesToFile(*this, ioGIF, FileName, SelectedOnly);
}
void TVazuzAdMIO::SaveToStreamGIF(TStream* Stream, bool SelectedOnly) { SaveFrames(*this, ioGIF, Stream, SelectedOnly); }

bool TVazuzAdMIO::LoadFromFileTIFF(const String& FileName) { return LoadFramesFromFile(*this, ioTIFF, FileName); }
bool TVazuzAdMIO::LoadFromStreamTIFF(TStream* Stream) { return LoadFrames(*this, ioTIFF, Stream); }
void TVazuzAdMIO::SaveToFileTIFF(const String& FileName, bool SelectedOnly) {
  SaveFramesToFile(*this, ioTIFF, FileName, SelectedOnly);
}
void TVazuzAdMIO::SaveToStreamTIFF(TStream* Stream, bool SelectedOnly) { SaveFrames(*this, ioTIFF, Stream, SelectedOnly); }

bool TVazuzAdMIO::LoadFromFileICO(const String& FileName) { return LoadFramesFromFile(*this, ioICO, FileName); }
bool TVazuzAdMIO::LoadFromStreamICO(TStream* Stream) { return LoadFrames(*this, ioICO, Stream); }
void TVazuzAdMIO::SaveToFileICO(const String& FileName, bool SelectedOnly) {
  SaveFramesToFile(*this, ioICO, FileName, SelectedOnly);
}
void TVazuzAdMIO::SaveToStreamICO(TStream* Stream, bool SelectedOnly) { SaveFrames(*this, ioICO, Stream, SelectedOnly); }

bool TVazuzAdMIO::LoadFromFileCUR(const String& FileName) { return LoadFramesFromFile(*this, ioCUR, FileName); }
bool TVazuzAdMIO::LoadFromStreamCUR(TStream* Stream) { return LoadFrames(*this, ioCUR, Stream); }

bool TVazuzAdMIO::LoadFromFileDCX(const String& FileName) { return LoadFramesFromFile(*this, ioDCX, FileName); }
bool TVazuzAdMIO::LoadFromStreamDCX(TStream* Stream) { return LoadFrames(*this, ioDCX, Stream); }
void TVazuzAdMIO::SaveToFileDCX(const String& FileName, bool SelectedOnly) {
  SaveFramesToFile(*this, ioDCX, FileName, SelectedOnly);
}
void TVazuzAdMIO::SaveToStreamDCX(TStream* Stream, bool SelectedOnly) { SaveFrames(*this, ioDCX, Stream, SelectedOnly); }

bool TVazuzAdMIO::LoadFromFileDICOM(const String& FileName) { return LoadFramesFromFile(*this, ioDICOM, FileName); }
bool TVazuzAdMIO::LoadFromStreamDICOM(TStream* Stream) { return LoadFrames(*this, ioDICOM, Stream); }
void TVazuzAdMIO::SaveToFileDICOM(const String& FileName, bool SelectedOnly) {
  SaveFramesToFile(*this, ioDICOM, FileName, SelectedOnly);
}
void TVazuzAdMIO::SaveToStreamDICOM(TStream* Stream, bool SelectedOnly) {
  SaveFrames(*this, ioDICOM, Stream, SelectedOnly);
}

void TVazuzAdMIO::SaveToFilePS(const String& FileName, bool SelectedOnly) {
  SaveFramesToFile(*this, ioPS, FileName, SelectedOnly);
}
void TVazuzAdMIO::SaveToStreamPS(TStream* Stream, bool SelectedOnly) { SaveFrames(*this, ioPS, Stream, SelectedOnly); }

void TVazuzAdMIO::SaveToFilePDF(const String& FileName, bool SelectedOnly) {
  SaveFramesToFile(*this, ioPDF, FileName, SelectedOnly);
}
void TVazuzAdMIO::SaveToStreamPDF(TStream* Stream, bool SelectedOnly) { SaveFrames(*this, ioPDF, Stream, SelectedOnly); }
