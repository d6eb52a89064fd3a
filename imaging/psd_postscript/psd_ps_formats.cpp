// The records of Photoshop documents and of PostScript.
//
// A PSD whose merged image is not real (only its layers are) gets its merged
// image by compositing the layers. The layers read are not kept: a view
// that keeps layers of its own stands above the front ends. Without such a
// view the bitmap is the document, its alpha channel (when it has one)
// going out as the alpha of a single layer.
#include "imaging/psd_postscript/psd_ps_formats.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_layer.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/psd_postscript/ps_writer.h"
#include "imaging/psd_postscript/psd_codec.h"
#include "platform/rtl/streams.h"

namespace {

TIOFileType PSDHeader(const TIEProbeInput& In) { return IEProbeAnswer(IEAskAtStart(&ProbePSDStream, In.Stream), ioPSD); }

// The one layer's alpha, placed at the layer's position in the image.
void AlphaFromSingleLayer(TIEDocImageLayer* Layer, TIEBitmap* Bitmap) {
  TIEBitmap* src = Layer->GetBitmap();
  if (!src->HasAlphaChannel(false) || Bitmap->IsEmpty()) return;
  TIEBitmap* la = src->AlphaChannel();
  TIEBitmap* alpha = Bitmap->AlphaChannel();
  for (int32_t y = 0; y < alpha->Height(); ++y) {
    auto* d = static_cast<uint8_t*>(alpha->Scanline(y));
    const int32_t sy = y - Layer->PosY;
    for (int32_t x = 0; x < alpha->Width(); ++x) {
      const int32_t sx = x - Layer->PosX;
      d[x] = sy >= 0 && sy < la->Height() && sx >= 0 && sx < la->Width()
                 ? static_cast<const uint8_t*>(la->Scanline(sy))[sx]
                 : 0;
    }
  }
  alpha->SetFull(false);
}

void ReadPSD(TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, bool ParamsOnly) {
  if (ParamsOnly) return LoadPSDStream(S, nullptr, P, Progress, false, nullptr);
  TIEDocLayerList layers;
  LoadPSDStream(S, B, P, Progress, P->PSD_LoadLayers, &layers);
  if (ProgressAborted(Progress)) return;
  if (!P->PSD_HasMergedImage && !layers.empty() && !P->GetThumbnail()) {
    if (!PSDMergeLayers(layers, B, P->Width(), P->Height())) ProgressFail(Progress, "PSD page too large for its layers");
  } else if (layers.size() == 1 && !P->GetThumbnail()) {
    if (TIEDocImageLayer* l = layers.front()->AsImageLayer()) AlphaFromSingleLayer(l, B);
  }
}

void WritePSD(TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) {
  TIEDocLayerList layers;
  if (B->HasAlphaChannel(true) && B->PixelFormat() != ie1g) {
    auto layer = std::make_unique<TIEDocImageLayer>();
    layer->GetBitmap()->Assign(B);
    layer->Name = String::fromLatin1("Layer 1");
    layers.push_back(std::move(layer));
  }
  SavePSDStream(S, P, Progress, B, layers);
}

class TPSPageDocument : public TIEPageDocument {
 public:
  TPSPageDocument(TStream* Stream, TIOParams* Params) : fStream(Stream), fRecord(BeginPSStream(Stream, Params)) {}

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    if (!fRecord) throw EIEException("PostScript document already completed");
    TIEBitmap copy;
    AddPSPage(fRecord.get(), fStream, IEDocumentPageBitmap(Bitmap, copy), Params, Progress);
  }

  void Finish(TIOParams*, TProgressRec&) override { EndPSStream(std::move(fRecord), fStream); }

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

std::unique_ptr<TIEPageDocument> IEBeginPSDocument(TStream* Stream, TIOParams* Params, int32_t) {
  return std::make_unique<TPSPageDocument>(Stream, Params);
}

TIEFormatHandler IEPSDFormat() {
  TIEFormatHandler f;
  f.Code = ioPSD;
  f.FullName = QStringLiteral("Photoshop PSD");
  f.Label = QStringLiteral("Photoshop");
  f.Extensions = QStringLiteral("PSD;PSB");
  f.Metadata = {ierEXIF, ierICC, ierXMP};
  f.Probes = {{iepoPSD, &PSDHeader}};
  f.Read = &ReadPSD;
  f.Write = &WritePSD;
  f.Saving.FileOrder = TIESaveOrder::FirstAborting;
  f.Saving.SyncAlpha = &IEAlways;
  // A name ending in .psb asks for the large document format.
  f.Saving.BeforeFileSave = [](TIOParams& P, const String& FileName) {
    P.PSD_LargeDocumentFormat = FileName.endsWith(String::fromLatin1(".psb"), Qt::CaseInsensitive);
  };
  return f;
}

TIEFormatHandler IEPSFormat() {
  TIEFormatHandler f;
  f.Code = ioPS;
  f.FullName = QStringLiteral("PostScript");
  f.Label = QStringLiteral("PostScript");
  f.Extensions = QStringLiteral("PS;EPS");
  f.CanRead = false;
  f.Write = &SavePSStream;
  f.BeginDocument = &IEBeginPSDocument;
  f.Saving.FileOrder = TIESaveOrder::First;
  f.Saving.FilePixels.Convert24 = f.Saving.StreamPixels.Convert24 = true;
  return f;
}
