// The annotation block and the image view's layers.
#include "imaging/view/view_annotations.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/layer_flatten.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace {

// Layer files and records are bounded by this in a file's block (a JPEG
// marker holds at most 65535 bytes).
constexpr int64_t kMaxBlockSize = 0xFFFF;

// The target, or the view attached to the component owning the block.
TVazuzAdView* ResolveView(TIEVazuzAdAnnot& Annot, TObject* Target) {
  if (Target) {
    if (auto* v = dynamic_cast<TVazuzAdView*>(Target)) return v;
  } else if (Annot.Parent() && Annot.Parent()->VazuzAdIO()) {
    if (auto* v = dynamic_cast<TVazuzAdView*>(Annot.Parent()->VazuzAdIO()->AttachedVazuzAd())) return v;
  }
  throw EIEException("Target not a TVazuzAdView");
}

class TViewAnnotations : public TIEAnnotationViews {
 public:
  void CopyToView(TIEVazuzAdAnnot& Annot, TObject* Target) override {
    TVazuzAdView* view = ResolveView(Annot, Target);
    if (Annot.HasVectorialObjects()) throw EIEException("IEVect is Unavailable");
    if (Annot.IsEmpty()) return;
    TReadOnlyMemoryStream data(Annot.Data().data(), int64_t(Annot.Data().size()));
    view->LayersLoadFromStream(&data, true);
    view->Update();
  }

  void CopyFromView(TIEVazuzAdAnnot& Annot, TObject* Target) override {
    TVazuzAdView* view = ResolveView(Annot, Target);
    Annot.SetLayersData({});
    TMemoryStream data;
    view->LayersSaveToStream(&data, -1, false, false, true, false, {}, kIELayersVersion);
    if (data.Size() > kMaxBlockSize) throw EIEException("Annotation block too large");
    Annot.SetLayersData(std::move(data.Bytes()));
  }

  void DrawToBitmap(TIEVazuzAdAnnot& Annot, TIEBitmap& Target, bool Antialias) override {
    (void)Antialias;  // each layer keeps its own antialiasing
    if (Annot.HasVectorialObjects()) throw EIEException("IEVect is Unavailable");
    if (Annot.IsEmpty()) return;
    // The layers are read and merged without a window, over a copy of the
    // picture standing in for the background.
    TIEPlainLayerOwner owner;
    TIELayerList read;
    TIELayersDocumentInfo info;
    TReadOnlyMemoryStream data(Annot.Data().data(), int64_t(Annot.Data().size()));
    if (!IELayersLoadFromStream(&data, &owner, read, info)) return;
    auto background = std::make_unique<TIEImageLayer>(&owner);
    background->SetBitmapEx(Target);
    owner.Layers.push_back(std::move(background));
    for (auto& l : read) owner.Layers.push_back(std::move(l));
    TIEBitmap merged;
    IEFlattenLayers(owner.Layers, int32_t(owner.Layers.size()) - 1, merged, clWhite);
    Target.Assign(&merged);
    Target.UpdateOwner(ieurImageEdited);
  }
};

}  // namespace

TIEAnnotationViews& IEViewAnnotationViews() {
  static TViewAnnotations views;
  return views;
}
