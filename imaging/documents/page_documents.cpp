// PDF and PostScript documents written page by page.
#include "imaging/documents/page_documents.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/pdf_builder.h"
#include "imaging/metadata/io_params.h"
#include "imaging/psd_postscript/ps_writer.h"
#include "platform/rtl/streams.h"

namespace {

class TPDFPageDocument : public TIEPageDocument {
 public:
  explicit TPDFPageDocument(TStream* Stream) : fStream(Stream) {}

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    TIEBitmap copy;
    fBuilder.AddPageWithImage(IEDocumentPageBitmap(Bitmap, copy), Params, Progress, -1);
  }

  void Finish(TIOParams* Params) override { IESavePDFBuilder(fBuilder, fStream, Params); }

  TIEPDFBuilder& Builder() { return fBuilder; }

 private:
  TStream* fStream;
  TIEPDFBuilder fBuilder;
};

class TPSPageDocument : public TIEPageDocument {
 public:
  TPSPageDocument(TStream* Stream, TIOParams* Params) : fStream(Stream), fRecord(BeginPSStream(Stream, Params)) {}

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    if (!fRecord) throw EIEException("PostScript document already completed");
    TIEBitmap copy;
    AddPSPage(fRecord.get(), fStream, IEDocumentPageBitmap(Bitmap, copy), Params, Progress);
  }

  void Finish(TIOParams*) override { EndPSStream(std::move(fRecord), fStream); }

 private:
  TStream* fStream;
  std::unique_ptr<TPSDocumentPositions> fRecord;
};

}  // namespace

TIEBitmap* IEDocumentPageBitmap(TIEBitmap* Bitmap, TIEBitmap& Copy) {
  if (!Bitmap || Bitmap->IsEmpty()) throw EIEException("No image to write as a page");
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  if (pf == ie1g || pf == ie24RGB) return Bitmap;
  Copy.Assign(Bitmap);
  Copy.SetPixelFormat(ie24RGB);
  return &Copy;
}

void IESavePDFBuilder(TIEPDFBuilder& Builder, TStream* Stream, TIOParams* Params) {
  Builder.SaveToStream(Stream, Params->PDF_Title, Params->PDF_Author, Params->PDF_Subject, Params->PDF_Keywords,
                       Params->PDF_Creator, Params->PDF_Producer, 0);
}

std::unique_ptr<TIEPageDocument> IEBeginPDFDocument(TStream* Stream, TIOParams*) {
  return std::make_unique<TPDFPageDocument>(Stream);
}

TIEPDFBuilder* IEPageDocumentPDFBuilder(TIEPageDocument& Document) {
  auto* pdf = dynamic_cast<TPDFPageDocument*>(&Document);
  return pdf ? &pdf->Builder() : nullptr;
}

std::unique_ptr<TIEPageDocument> IEBeginPSDocument(TStream* Stream, TIOParams* Params) {
  return std::make_unique<TPSPageDocument>(Stream, Params);
}

void IEWritePDFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  TPDFPageDocument document(Stream);
  document.AddPage(Bitmap, Params, Progress);
  if (ProgressAborted(Progress)) return;
  document.Finish(Params);
}
