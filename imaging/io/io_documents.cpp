// Documents: the one-page PDF and the SVG members, and the PDF and
// PostScript documents built page by page from successive images. The
// writers are the format handlers' (the layer that builds documents registers
// them); the image being saved is never changed by them.
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/metadata/io_params.h"

using namespace ieio;

namespace {

// The handler's page-document maker of Code, or a refusal naming the format.
TIEBeginPageDocument DocumentMaker(TIOFileType Code) {
  const TIEFormatHandler* handler = IEFormatHandler(Code);
  if (!handler || !handler->BeginDocument) throw EIEException(UnsupportedText(Code, true));
  return handler->BeginDocument;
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
  Document = begin(file.get(), IO.GetParams());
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
  if (const TIEFormatHandler* handler = IEFormatHandler(Code); handler && handler->AddViewLayersPage) {
    IO.SetAborting(false);
    TProgressRec progress = IO.MakeProgress();
    try {
      if (handler->AddViewLayersPage(IO, *Document, progress)) return;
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
    document->Finish(IO.GetParams());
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

// The attached view's layers when the format's handler writes them, else
// the component's image with Writer.
TSaveSteps DocumentSaveSteps(TVazuzAdIO& IO, TIOFileType Code, const TIEWriteImageStream& Writer) {
  TSaveSteps steps;
  steps.Code = Code;
  const TIEFormatHandler* handler = IEFormatHandler(Code);
  TIEWriteViewLayers layers = handler ? handler->WriteViewLayers : TIEWriteViewLayers{};
  steps.Write = [&IO, Writer, layers](TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
    if (layers && layers(IO, Stream, Progress)) return;
    Writer(Stream, Bitmap, Params, Progress);
  };
  return steps;
}

}  // namespace

// ---- One-page PDF and SVG ----

namespace {

void SaveDocumentToStream(TVazuzAdIO& IO, TIOFileType Code, TStream* Stream,
                          TIEIOMethodType_LoadSaveStream Self) {
  IO.CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(Code);
  if (!writer) return RefuseUnsupported(IO, Code, true);
  if (IO.IsBackgroundRun()) return TIEIOThread::Create(&IO, Self, Stream);
  RunSaveBody(IO, Stream, DocumentSaveSteps(IO, Code, writer), false);
}

void SaveDocumentToFile(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TIEIOMethodType_LoadSaveFile Self) {
  IO.CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(Code);
  if (!writer) return RefuseUnsupported(IO, Code, true);
  if (IO.IsBackgroundRun()) return TIEIOThread::Create(&IO, Self, FileName);
  SaveFileFirst(IO, FileName, Code, false,
                [&](TStream* S) { RunSaveBody(IO, S, DocumentSaveSteps(IO, Code, writer), false); });
}

}  // namespace

void TVazuzAdIO::SaveToStreamPDF(TStream* Stream) {
  SaveDocumentToStream(*this, ioPDF, Stream, &TVazuzAdIO::SaveToStreamPDF);
}

void TVazuzAdIO::SaveToFilePDF(const String& FileName) {
  SaveDocumentToFile(*this, ioPDF, FileName, &TVazuzAdIO::SaveToFilePDF);
}

void TVazuzAdIO::SaveToStreamSVG(TStream* Stream) {
  SaveDocumentToStream(*this, ioSVG, Stream, &TVazuzAdIO::SaveToStreamSVG);
}

void TVazuzAdIO::SaveToFileSVG(const String& FileName) {
  SaveDocumentToFile(*this, ioSVG, FileName, &TVazuzAdIO::SaveToFileSVG);
}

// ---- SVG import ----

namespace {

// Reads the drawing on Stream with the handler's reader into the
// component's image; the image changes only when the drawing was read.
bool ParseSVGWithParser(TVazuzAdIO& IO, const String& FileName, TStream* Stream, int32_t Width, int32_t Height,
                        bool MaintainAR) {
  IO.SetAborting(true);
  const TIEFormatHandler* handler = IEFormatHandler(ioSVG);
  if (!handler || !handler->ImportDrawing) {
    RefuseUnsupported(IO, ioSVG, false);
    return false;
  }
  if (!IO.PrepareBitmap(false, TIEPixelFormats{}, false)) return false;
  IO.DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(&IO, ieftAfterLoad);
  TIOParams* params = IO.GetParams();
  TIEBitmap drawn;
  TIOParams read;
  read.NativePixelFormat = params->NativePixelFormat;
  String error;
  TIEDrawingImport import;
  import.Width = Width;
  import.Height = Height;
  import.MaintainAR = MaintainAR;
  const bool result = handler->ImportDrawing(Stream, &drawn, &read, import, error);
  if (result) {
    params->ResetInfo();
    IO.IEBitmap()->Assign(&drawn);
    params->SetWidth(read.Width());
    params->SetHeight(read.Height());
    params->OriginalWidth = read.Width();
    params->OriginalHeight = read.Height();
    params->SVG_TagCount = read.SVG_TagCount;
    params->SVG_Title = read.SVG_Title;
    params->BitsPerSample = 8;
    params->SamplesPerPixel = 3;
    params->SetImageCount(1);
    params->UpdateDpi(dpiResetToDefault);
    params->Filename = FileName;
    params->FileType = ioSVG;
    IO.SetLastError(String());
  } else {
    IO.SetLastError(error.isEmpty() ? String::fromLatin1("The SVG drawing cannot be read") : error);
  }
  IO.SetAborting(!result);
  IO.Update();
  IO.ClearModified(false);
  return finish.Finish(result);
}

}  // namespace

bool TVazuzAdIO::ImportFromFileSVG(const String& FileName, int32_t Width, int32_t Height, bool MaintainAR) {
  CheckBitmap(false);
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::ImportFromFileSVG, FileName, Width, Height, MaintainAR);
    return true;
  }
  SetAborting(true);
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return ParseSVGWithParser(*this, FileName, &file, Width, Height, MaintainAR);
}

bool TVazuzAdIO::ImportFromStreamSVG(TStream* Stream, int32_t Width, int32_t Height, bool MaintainAR) {
  CheckBitmap(false);
  if (!Stream) throw EIEException("No stream to read the SVG drawing from");
  return ParseSVGWithParser(*this, String(), Stream, Width, Height, MaintainAR);
}

// ---- Documents in progress ----

void TVazuzAdIO::CreatePSFile(const String& FileName) { Begin(*this, ioPS, FileName, fPS_stream, fPS_handle); }

void TVazuzAdIO::SaveToPS() { AddPage(*this, ioPS, fPS_stream, fPS_handle, "No PostScript document in progress"); }

void TVazuzAdIO::ClosePSFile() { Close(*this, fPS_stream, fPS_handle); }

void TVazuzAdIO::CreatePDFFile(const String& FileName) { Begin(*this, ioPDF, FileName, fPDF_stream, fPDF_handle); }

void TVazuzAdIO::SaveToPDF() { AddPage(*this, ioPDF, fPDF_stream, fPDF_handle, "No PDF document in progress"); }

void TVazuzAdIO::ClosePDFFile() { Close(*this, fPDF_stream, fPDF_handle); }
