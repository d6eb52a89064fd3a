// Per-format members of TVazuzAdIO for Photoshop documents, one-page
// PostScript, headerless raw bitmaps and metafiles.
//
// A PSD whose merged image is not real (only its layers are) gets its merged
// image here, by compositing the layers over a transparent page. A view that
// keeps layers of its own is not part of this front end, so loaded layers
// that no view takes are freed after the merge.
//
// Metafiles: drawing a WMF or EMF needs the platform's GDI, which Linux does
// not have; both fail cleanly with a message saying so.
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_layer.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/blend_modes.h"
#include "imaging/tiff/ps_writer.h"
#include "imaging/tiff/psd_codec.h"
#include "imaging/tiff/raw_bitmap.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>

using namespace ieio;

namespace {

// Composites the visible image layers, in list order, over a transparent
// ie24RGB page of the document's size into Bitmap (with an alpha channel).
void MergeLayers(TIELayerList& Layers, TIEBitmap* Bitmap, int32_t Width, int32_t Height) {
  Bitmap->Allocate(std::max(1, Width), std::max(1, Height), ie24RGB, 16777215.0);
  TIEBitmap* alpha = Bitmap->AlphaChannel();
  for (int32_t y = 0; y < alpha->Height(); ++y) std::memset(alpha->Scanline(y), 0, size_t(alpha->Width()));
  for (auto& entry : Layers) {
    TIEImageLayer* layer = entry->AsImageLayer();
    if (!layer || layer->IsMask || !layer->Visible) continue;
    TIEBitmap* src = layer->GetBitmap();
    if (src->IsEmpty()) continue;
    if (src->PixelFormat() != ie24RGB) src->SetPixelFormat(ie24RGB);
    TIEBitmap* srcAlpha = src->HasAlphaChannel(false) ? src->AlphaChannel() : nullptr;
    const double opacity = std::clamp(layer->Opacity, 0.0, 1.0);
    for (int32_t sy = 0; sy < src->Height(); ++sy) {
      const int32_t y = sy + layer->PosY;
      if (y < 0 || y >= Bitmap->Height()) continue;
      const auto* s = static_cast<const TRGB*>(src->Scanline(sy));
      const auto* sa = srcAlpha ? static_cast<const uint8_t*>(srcAlpha->Scanline(sy)) : nullptr;
      auto* d = static_cast<TRGB*>(Bitmap->Scanline(y));
      auto* da = static_cast<uint8_t*>(alpha->Scanline(y));
      for (int32_t sx = 0; sx < src->Width(); ++sx) {
        const int32_t x = sx + layer->PosX;
        if (x < 0 || x >= Bitmap->Width()) continue;
        const double a = (sa ? sa[sx] / 255.0 : 1.0) * opacity;
        if (a <= 0) continue;
        TRGB blended = d[x];
        if (da[x] > 0) BlendRGBPixel(s[sx], blended, layer->Operation, y);
        else blended = s[sx];
        const double under = da[x] / 255.0;
        const double out = a + under * (1 - a);
        auto mix = [&](uint8_t top, uint8_t bottom) {
          return uint8_t(std::clamp((top * a + bottom * under * (1 - a)) / out, 0.0, 255.0) + 0.5);
        };
        d[x] = TRGB{mix(blended.b, d[x].b), mix(blended.g, d[x].g), mix(blended.r, d[x].r)};
        da[x] = uint8_t(std::clamp(out * 255.0 + 0.5, 0.0, 255.0));
      }
    }
  }
  alpha->SetFull(false);
}

// The one layer's alpha, placed at the layer's position in the image.
void AlphaFromSingleLayer(TIEImageLayer* Layer, TIEBitmap* Bitmap) {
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
    TIELayerList layers;
    LoadPSDStream(S, B, P, Progress, P->PSD_LoadLayers, &layers);
    if (ProgressAborted(Progress)) return;
    if (!P->PSD_HasMergedImage && !layers.empty() && !P->GetThumbnail()) {
      MergeLayers(layers, B, P->Width(), P->Height());
    } else if (layers.size() == 1 && !P->GetThumbnail()) {
      if (TIEImageLayer* l = layers.front()->AsImageLayer()) AlphaFromSingleLayer(l, B);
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
    TIELayerList layers;
    if (B->HasAlphaChannel(true) && B->PixelFormat() != ie1g) {
      auto layer = std::make_unique<TIEImageLayer>();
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

// ---- Metafiles ----

namespace {

bool RefuseMetafile(TVazuzAdIO& IO) {
  IO.SetAborting(true);
  IO.SetLastError(String::fromLatin1(
      "Metafile import is not available: drawing WMF and EMF pictures needs the Windows graphics system"));
  IO.DoFinishWork(ieftAfterLoad);
  return false;
}

}  // namespace

bool TVazuzAdIO::ImportMetafile(const String& FileName, int32_t, int32_t, bool, TColor, bool) {
  CheckBitmap(false);
  // A file that cannot be opened fails with its own error first.
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return RefuseMetafile(*this);
}

bool TVazuzAdIO::ImportMetafile(TStream*, int32_t, int32_t, bool, TColor, bool) {
  CheckBitmap(false);
  return RefuseMetafile(*this);
}
