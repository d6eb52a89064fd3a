// Multi-page PDF and PostScript documents of TVazuzAdMIO: one page per
// frame, through the page documents the format handlers bring. The
// document's information comes from the first frame's parameters.
#include "imaging/mio/mio_frame_loop.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <memory>

using namespace iemio;

namespace {

void SaveDocument(TVazuzAdMIO& IO, TStream* Stream, bool SelectedOnly, TIOFileType Code, const char* Missing) {
  const TIEFormatHandler* handler = IEFormatHandler(Code);
  if (!handler || !handler->BeginDocument) {
    IO.SetAborting(true);
    IO.SetLastError(String::fromLatin1(Missing));
    IO.DoFinishWork();
    return;
  }
  const TIEBeginPageDocument begin = handler->BeginDocument;
  std::unique_ptr<TIEPageDocument> document;
  TIOParams* first = nullptr;
  TFrameWriter writer;
  writer.Code = Code;
  writer.Rewind = false;
  writer.Write = [&](TStream* S, int32_t i, int32_t, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
    if (i == 0) {
      S->SetSize(S->Position());
      first = P;
      document = begin(S, P);
    }
    document->AddPage(B, P, R);
  };
  writer.Close = [&](TStream*, int32_t Written, TProgressRec&) {
    if (document && Written > 0 && !IO.Aborting()) document->Finish(first);
  };
  RunFrameSaver(IO, Stream, SelectedOnly, writer);
}

}  // namespace

void TVazuzAdMIO::SaveToFilePDF(const String& FileName, bool SelectedOnly) {
  RunFileSaver(*this, FileName, [&](TStream* S) { SaveToStreamPDF(S, SelectedOnly); });
}

void TVazuzAdMIO::SaveToStreamPDF(TStream* Stream, bool SelectedOnly) {
  SaveDocument(*this, Stream, SelectedOnly, ioPDF, "PDF saving is not available");
}

void TVazuzAdMIO::SaveToFilePS(const String& FileName, bool SelectedOnly) {
  RunFileSaver(*this, FileName, [&](TStream* S) { SaveToStreamPS(S, SelectedOnly); });
}

void TVazuzAdMIO::SaveToStreamPS(TStream* Stream, bool SelectedOnly) {
  SaveDocument(*this, Stream, SelectedOnly, ioPS, "PostScript saving is not available");
}
