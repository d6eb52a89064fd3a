// Documents: the one-page PDF and the SVG members, and the PDF and
// PostScript documents built page by page from successive images. The
// writers are the format records' (the layer that builds documents fills
// them); the image being saved is never changed by them.
#include "imaging/io/io_format_bodies.h"
#include "imaging/io/io_format_roads.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/metadata/io_params.h"

using namespace ieio;

namespace {

// The record's page-document maker of Code, or a refusal naming the format.
TIEBeginPageDocument DocumentMaker(TIOFileType Code) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  if (!record || !record->BeginDocument) throw EIEException(UnsupportedText(Code, true));
  return record->BeginDocument;
}

void Begin(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, std::unique_ptr<TSafeSaveStream>& Stream,
           std::unique_ptr<TIEPageDocument>& Document) {
  IO.SetAborting(false);
  const TIEBeginPageDocument begin = DocumentMaker(Code);
  // A document left open is dropped: its file stays as it was.
  Document.reset();
  Stream.reset();
  std::unique_ptr<TSafeSaveStream> file;
  try {
    file = std::make_unique<TSafeSaveStream>(FileName, IO.ExpectedFileState(FileName));
  } catch (const Exception& e) {
    // A target that may not be replaced (read-only, changed, folder not
    // writable) says so as a save does.
    IO.SetAborting(true);
    IO.SetLastError(e.Message());
    throw;
  }
  Document = begin(file.get(), IO.GetParams(), -1);
  Stream = std::move(file);
}

// Called while a failure is handled: drops the document and its temporary
// file (the target stays as it was), keeps the failure as LastError and
// raises it again, as the save's own message ("disk full") when a write to
// the file fell short, whatever the writer made of that.
[[noreturn]] void DropDocument(TVazuzAdIO& IO, std::unique_ptr<TSafeSaveStream>& Stream,
                               std::unique_ptr<TIEPageDocument>& Document) {
  const String shortWrite = Stream ? Stream->WriteFailure() : String();
  Document.reset();  // before the stream it writes to
  Stream.reset();
  IO.SetAborting(true);
  if (!shortWrite.isEmpty()) {
    IO.SetLastError(shortWrite);
    throw EWriteError(shortWrite);
  }
  try {
    throw;
  } catch (const std::exception& e) {
    IO.SetLastError(String::fromUtf8(e.what()));
  } catch (...) {
  }
  throw;
}

// A page that cannot be added drops the whole document: the pages so far
// would never make the document asked for.
void AddPage(TVazuzAdIO& IO, TIOFileType Code, std::unique_ptr<TSafeSaveStream>& Stream,
             std::unique_ptr<TIEPageDocument>& Document, const char* Missing) {
  if (!Document) throw EIEException(Missing);
  // The attached view's layers make the page when the format takes them.
  if (const TIEFormatHandler* record = IEFormatHandler(Code); record && record->AddViewLayersPage) {
    IO.SetAborting(false);
    TProgressRec progress = IO.MakeProgress();
    try {
      if (record->AddViewLayersPage(IO, *Document, progress)) return;
    } catch (...) {
      DropDocument(IO, Stream, Document);
    }
  }
  if (!IO.PrepareBitmap(true, TIEPixelFormats{}, false)) return;
  IO.DoStartWork(ieftBeforeSave);
  try {
    IO.SetAborting(false);
    TProgressRec progress = IO.MakeProgress();
    Document->AddPage(IO.IEBitmap(), IO.GetParams(), progress);
  } catch (...) {
    IO.DoFinishWork(ieftAfterSave);
    DropDocument(IO, Stream, Document);
  }
  IO.DoFinishWork(ieftAfterSave);
}

// Completes the document and puts its file in place; both are freed also
// when that fails, so the document is closed either way (the target then
// stays as it was).
void Close(TVazuzAdIO& IO, std::unique_ptr<TSafeSaveStream>& Stream, std::unique_ptr<TIEPageDocument>& Document) {
  std::unique_ptr<TIEPageDocument> document = std::move(Document);
  std::unique_ptr<TSafeSaveStream> stream = std::move(Stream);
  if (!document || !stream) return;
  try {
    TProgressRec progress = IO.MakeProgress();
    document->Finish(IO.GetParams(), progress);
  } catch (...) {
    DropDocument(IO, stream, document);
  }
  document.reset();
  String error;
  if (!stream->Commit(&error)) {
    IO.SetAborting(true);
    IO.SetLastError(error);
    throw EWriteError(error);
  }
}

}  // namespace

// ---- One-page PDF and SVG ----

void TVazuzAdIO::SaveToStreamPDF(TStream* Stream) { ieio::SaveFormat(*this, ioPDF, {.Stream = Stream}); }
void TVazuzAdIO::SaveToFilePDF(const String& FileName) { ieio::SaveFormat(*this, ioPDF, {.FileName = FileName}); }
void TVazuzAdIO::SaveToStreamSVG(TStream* Stream) { ieio::SaveFormat(*this, ioSVG, {.Stream = Stream}); }
void TVazuzAdIO::SaveToFileSVG(const String& FileName) { ieio::SaveFormat(*this, ioSVG, {.FileName = FileName}); }

// ---- SVG import ----

bool TVazuzAdIO::ImportFromFileSVG(const String& FileName, int32_t Width, int32_t Height, bool MaintainAR) {
  return ieio::ImportDrawing(*this, ioSVG, FileName, nullptr,
                             {.Width = Width, .Height = Height, .MaintainAR = MaintainAR});
}

bool TVazuzAdIO::ImportFromStreamSVG(TStream* Stream, int32_t Width, int32_t Height, bool MaintainAR) {
  CheckBitmap(false);
  if (!Stream) throw EIEException("No stream to read the SVG drawing from");
  return ieio::ImportDrawing(*this, ioSVG, String(), Stream,
                             {.Width = Width, .Height = Height, .MaintainAR = MaintainAR});
}

// ---- Documents in progress ----

void TVazuzAdIO::CreatePSFile(const String& FileName) { Begin(*this, ioPS, FileName, fPS_stream, fPS_handle); }

void TVazuzAdIO::SaveToPS() { AddPage(*this, ioPS, fPS_stream, fPS_handle, "No PostScript document in progress"); }

void TVazuzAdIO::ClosePSFile() { Close(*this, fPS_stream, fPS_handle); }

void TVazuzAdIO::CreatePDFFile(const String& FileName) { Begin(*this, ioPDF, FileName, fPDF_stream, fPDF_handle); }

void TVazuzAdIO::SaveToPDF() { AddPage(*this, ioPDF, fPDF_stream, fPDF_handle, "No PDF document in progress"); }

void TVazuzAdIO::ClosePDFFile() { Close(*this, fPDF_stream, fPDF_handle); }
