// Per-format members of TVazuzAdIO for Photoshop documents, one-page
// PostScript and headerless raw bitmaps.
//
// A PSD whose merged image is not real (only its layers are) gets its merged
// image by compositing the layers (PSDMergeLayers). A view that keeps layers
// of its own is not part of this front end, so loaded layers that no view
// takes are freed after the merge.
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_layer.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/io_params.h"
#include "imaging/psd_postscript/ps_writer.h"
#include "imaging/psd_postscript/psd_codec.h"
#include "imaging/tiff/headerless_pixels.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>

using namespace ieio;

namespace {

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

TLoadSteps PSDLoadSteps() {
  TLoadSteps steps;
  steps.Code = ioPSD;
  steps.Read = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, std::unique_ptr<TIEMask>&) {
    TIEDocLayerList layers;
    LoadPSDStream(S, B, P, Progress, P->PSD_LoadLayers, &layers);
    if (ProgressAborted(Progress)) return;
    if (!P->PSD_HasMergedImage && !layers.empty() && !P->GetThumbnail()) {
      if (!PSDMergeLayers(layers, B, P->Width(), P->Height())) ProgressFail(Progress, "PSD page too large for its layers");
    } else if (layers.size() == 1 && !P->GetThumbnail()) {
      if (TIEDocImageLayer* l = layers.front()->AsImageLayer()) AlphaFromSingleLayer(l, B);
    }
  };
  return steps;
}

TSaveSteps PSDSaveSteps() {
  TSaveSteps steps;
  steps.Code = ioPSD;
  steps.SyncAlpha = true;
  steps.Write = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) {
    // Without a layered view the bitmap is the document, its alpha channel
    // (when it has one) going out as the alpha of a single layer.
    TIEDocLayerList layers;
    if (B->HasAlphaChannel(true) && B->PixelFormat() != ie1g) {
      auto layer = std::make_unique<TIEDocImageLayer>();
      layer->GetBitmap()->Assign(B);
      layer->Name = String::fromLatin1("Layer 1");
      layers.push_back(std::move(layer));
    }
    SavePSDStream(S, P, Progress, B, layers);
  };
  return steps;
}

TLoadSteps RawLoadSteps() {
  TLoadSteps steps;
  steps.Code = ioBMPRAW;
  steps.AdjustDPI = false;
  steps.Read = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, std::unique_ptr<TIEMask>&) {
    LoadRawBitmapStream(S, B, P, Progress);
  };
  return steps;
}

TSaveSteps RawSaveSteps() {
  TSaveSteps steps;
  steps.Code = ioBMPRAW;
  steps.Write = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) {
    SaveRawBitmapStream(S, B, P, Progress);
  };
  return steps;
}

TSaveSteps PSSaveSteps() {
  TSaveSteps steps;
  steps.Code = ioPS;
  steps.Convert24 = true;
  steps.Write = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) { SavePSStream(S, B, P, Progress); };
  return steps;
}

bool IsPSBName(const String& FileName) { return FileName.endsWith(String::fromLatin1(".psb"), Qt::CaseInsensitive); }

}  // namespace

// ---- PSD ----

bool TVazuzAdIO::LoadFromFilePSD(const String& FileName) {
  CheckBitmap(false);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFilePSD, FileName), true;
  return WithReadFile(*this, FileName, [&](TStream* S) { return RunLoadBody(*this, S, FileName, PSDLoadSteps()); });
}

bool TVazuzAdIO::LoadFromStreamPSD(TStream* Stream) {
  CheckBitmap(false);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamPSD, Stream), true;
  return RunLoadBody(*this, Stream, String(), PSDLoadSteps());
}

void TVazuzAdIO::SaveToFilePSD(const String& FileName) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToFilePSD, FileName);
  GetParams()->PSD_LargeDocumentFormat = IsPSBName(FileName);
  SaveFileFirst(*this, FileName, ioPSD, true, [&](TStream* S) { RunSaveBody(*this, S, PSDSaveSteps(), false); });
}

void TVazuzAdIO::SaveToStreamPSD(TStream* Stream) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamPSD, Stream);
  RunSaveBody(*this, Stream, PSDSaveSteps(), false);
}

// ---- Raw bitmaps ----

bool TVazuzAdIO::LoadFromFileBMPRAW(const String& FileName) {
  CheckBitmap(false);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileBMPRAW, FileName), true;
  return WithReadFile(*this, FileName, [&](TStream* S) { return RunLoadBody(*this, S, FileName, RawLoadSteps()); });
}

bool TVazuzAdIO::LoadFromStreamBMPRAW(TStream* Stream) {
  CheckBitmap(false);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamBMPRAW, Stream), true;
  return RunLoadBody(*this, Stream, String(), RawLoadSteps());
}

void TVazuzAdIO::SaveToFileBMPRAW(const String& FileName) {
  if (FileName.isEmpty()) return;
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileBMPRAW, FileName);
  SaveFileFirst(*this, FileName, ioBMPRAW, true, [&](TStream* S) { RunSaveBody(*this, S, RawSaveSteps(), false); });
}

void TVazuzAdIO::SaveToStreamBMPRAW(TStream* Stream) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamBMPRAW, Stream);
  RunSaveBody(*this, Stream, RawSaveSteps(), false);
}

// ---- PostScript ----

void TVazuzAdIO::SaveToFilePS(const String& FileName) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToFilePS, FileName);
  SaveFileFirst(*this, FileName, ioPS, false, [&](TStream* S) { RunSaveBody(*this, S, PSSaveSteps(), false); });
}

void TVazuzAdIO::SaveToStreamPS(TStream* Stream) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamPS, Stream);
  RunSaveBody(*this, Stream, PSSaveSteps(), false);
}

