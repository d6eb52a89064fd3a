// Image layers: a bitmap of their own, shown at its size unless told otherwise.
#include "imaging/container/ie_layer.h"

#include "imaging/container/ie_bitmap.h"

#include <utility>

TIEDocImageLayer::TIEDocImageLayer() : fBitmap(std::make_unique<TIEBitmap>()) {}

TIEDocImageLayer::~TIEDocImageLayer() = default;

int32_t TIEDocImageLayer::Width() const { return fWidth > 0 ? fWidth : fBitmap->Width(); }

int32_t TIEDocImageLayer::Height() const { return fHeight > 0 ? fHeight : fBitmap->Height(); }

std::unique_ptr<TIEDocImageLayer> TIEDocImageLayer::RenderAsImageLayer(double, bool) {
  auto copy = std::make_unique<TIEDocImageLayer>();
  copy->GetBitmap()->Assign(fBitmap.get());
  copy->PosX = PosX, copy->PosY = PosY;
  copy->Operation = Operation, copy->Opacity = Opacity, copy->Name = Name;
  copy->Visible = Visible, copy->IsMask = IsMask, copy->Cropped = Cropped;
  copy->UseResampleFilter = UseResampleFilter, copy->ResampleFilter = ResampleFilter;
  copy->fWidth = fWidth, copy->fHeight = fHeight;
  return copy;
}

void TIEDocImageLayer::Swap(TIEDocImageLayer& Other) {
  std::swap(fBitmap, Other.fBitmap);
  std::swap(PosX, Other.PosX), std::swap(PosY, Other.PosY);
  std::swap(Operation, Other.Operation), std::swap(Opacity, Other.Opacity), std::swap(Name, Other.Name);
  std::swap(Visible, Other.Visible), std::swap(IsMask, Other.IsMask), std::swap(Cropped, Other.Cropped);
  std::swap(UseResampleFilter, Other.UseResampleFilter), std::swap(ResampleFilter, Other.ResampleFilter);
  std::swap(fWidth, Other.fWidth), std::swap(fHeight, Other.fHeight);
}
