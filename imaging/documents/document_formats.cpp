// The records of PDF and SVG documents. Both may be written from an image
// view's layers instead of the component's image; the view layer adds those
// writers to the records (IEWithViewLayers).
#include "imaging/documents/document_formats.h"

#include "imaging/documents/page_documents.h"
#include "imaging/documents/svg_import.h"
#include "imaging/documents/svg_writer.h"
#include "imaging/io/content_probes.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/mio/mio_format_handlers.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

// A PDF is written under its own code only while a PDF engine saves.
TIOFileType PDFNameCode(bool) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return settings != nullptr && settings->ActivePDFEngine(false) != ieenNone ? ioPDF : ioUnknown;
}

void SaveAsPDF(TVazuzAdIO& IO, const TIEFrontEndSave& Save) {
  if (Save.Stream != nullptr)
    IO.SaveToStreamPDF(Save.Stream);
  else
    IO.SaveToFilePDF(Save.FileName);
}

}  // namespace

TIEFormatHandler IEPDFFormat() {
  TIEFormatHandler f = IEPdfReading(ioPDF);
  f.FullName = QStringLiteral("Adobe PDF");
  f.Label = QStringLiteral("PDF");
  f.Extensions = QStringLiteral("PDF;PDFA;EPDF");
  f.SavesFromView = true;
  f.Metadata = {ierOtherTextMeta};
  f.NameCode = &PDFNameCode;
  f.Write = &IEWritePDFStream;
  f.BeginDocument = &IEBeginPDFDocument;
  f.Saving.FileOrder = TIESaveOrder::First;
  return f;
}

TIEFormatHandler IEPlugInPDFFormat(TIOFileType Code) {
  TIEFormatHandler f = IEPdfReading(Code);
  f.Listing = TIEFormatListing::NotListed;
  // The single-image front end reads a plug-in code through the plug-in's
  // own entry; only the multi-frame front end renders its pages here.
  f.Load = {};
  f.LoadsWithoutCodec = false;
  f.Save = &SaveAsPDF;
  if (Code == ioLEGACYPDF) f.BeginDocument = &IEBeginPDFDocument;
  return f;
}

TIEFormatHandler IESVGFormat() {
  TIEFormatHandler f;
  f.Code = ioSVG;
  f.FullName = QStringLiteral("Scalable Vector Graphics");
  f.Label = QStringLiteral("SVG");
  f.Extensions = QStringLiteral("SVG");
  f.SavesFromView = true;
  f.Probes = {{iepoSVG, &IESVGContentProbe}};
  // An outside plug-in's SVG reader loads in the library's place.
  f.TakenOverBy = [](bool Saving) -> TIOFileType {
    if (Saving) return ioUnknown;
    if (IEFormatInfoFromType(8214) != nullptr) return 8214;
    if (IEFormatInfoFromType(4118) != nullptr) return 4118;
    return ioUnknown;
  };
  f.Write = &IEWriteSVGStream;
  f.ImportDrawing = &IEImportSVGDrawing;
  f.Saving.FileOrder = TIESaveOrder::First;
  return f;
}
