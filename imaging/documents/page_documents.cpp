// PDF documents written page by page.
#include "imaging/documents/page_documents.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/pdf_builder.h"
#include "imaging/metadata/io_params.h"
#include "imaging/psd_postscript/psd_ps_formats.h"
#include "platform/rtl/streams.h"

namespace {

class TPDFPageDocument : public TIEPageDocument {
 public:
  explicit TPDFPageDocument(TStream* Stream) : fStream(Stream) {}

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    TIEBitmap copy;
    fBuilder.AddPageWithImage(IEDocumentPageBitmap(Bitmap, copy), Params, Progress, -1);
  }

  void Finish(TIOParams* Params, TProgressRec&) override { IESavePDFBuilder(fBuilder, fStream, Params); }

  TIEPDFBuilder& Builder() { return fBuilder; }

 private:
  TStream* fStream;
  TIEPDFBuilder fBuilder;
};

}  // namespace

void IESavePDFBuilder(TIEPDFBuilder& Builder, TStream* Stream, TIOParams* Params) {
  Builder.SaveToStream(Stream, Params->PDF_Title, Params->PDF_Author, Params->PDF_Subject, Params->PDF_Keywords,
                       Params->PDF_Creator, Params->PDF_Producer, 0);
}

std::unique_ptr<TIEPageDocument> IEBeginPDFDocument(TStream* Stream, TIOParams*, int32_t) {
  return std::make_unique<TPDFPageDocument>(Stream);
}

TIEPDFBuilder* IEPageDocumentPDFBuilder(TIEPageDocument& Document) {
  auto* pdf = dynamic_cast<TPDFPageDocument*>(&Document);
  return pdf ? &pdf->Builder() : nullptr;
}

void IEWritePDFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  TPDFPageDocument document(Stream);
  document.AddPage(Bitmap, Params, Progress);
  if (ProgressAborted(Progress)) return;
  document.Finish(Params, Progress);
}
