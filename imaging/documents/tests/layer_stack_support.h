// What the tests of layers in documents share: small layers made on a fake
// view, and our own flattening of a stack, the reference the outside
// renderers are held against.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/tests/fake_layer_owner.h"

#include <memory>

namespace layer_stack {

// A W x H picture whose colours change across it.
inline std::unique_ptr<TIEBitmap> Gradient(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 3), uint8_t(y * 4), 160});
  return b;
}

inline TIEImageLayer* AddImage(FakeLayerOwner& O, std::unique_ptr<TIEBitmap> B, int32_t X = 0, int32_t Y = 0) {
  auto* l = O.Add<TIEImageLayer>();
  l->SetBitmapEx(std::move(B));
  l->SetPosX(X), l->SetPosY(Y);
  return l;
}

inline TIEShapeLayer* AddShape(FakeLayerOwner& O, TIEShape Shape, TRect R, TColor Fill, TColor Border,
                               int32_t BorderW) {
  auto* s = O.Add<TIEShapeLayer>();
  s->SetShape(Shape);
  s->SetLayerRect(R);
  s->SetFillColor(Fill), s->SetBorderColor(Border), s->SetBorderWidth(BorderW);
  return s;
}

// Layer over layer onto layer 0, an image layer.
inline std::unique_ptr<TIEBitmap> Flatten(FakeLayerOwner& O) {
  FakeLayerOwner scratch;
  auto* acc = scratch.Add<TIEImageLayer>();
  acc->SetBitmapEx(*static_cast<TIEImageLayer*>(O.GetLayer(0))->Bitmap());
  for (int32_t i = 1; i < O.LayersCount(); ++i) {
    TIEBitmap dest;
    IEMergeLayers(acc, O.GetLayer(i), nullptr, dest, rfNone, clWhite, false, true);
    acc->SetBitmapEx(dest);
  }
  return acc->ReleaseBitmap();
}

}  // namespace layer_stack
