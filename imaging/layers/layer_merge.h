// Flattening two layers into one bitmap, the render bitmaps every kind's
// content renderer asks for, and the shared work bitmap.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;
class TIELayer;

// Upper over Lower (with Mask, the layer just above Upper, or null) into
// Dest, an ie24RGB bitmap with alpha covering both layers (only Lower's
// rectangle when cropping applies). Each layer is brought to its displayed
// size with its border, flip, feathering, glow and shadow on a copy; the
// layers' own bitmaps are left as they were. Pixels outside both layers
// get Background at alpha 0; a fully opaque result loses its alpha channel.
void IEMergeLayers(TIELayer* Lower, TIELayer* Upper, TIELayer* Mask, TIEBitmap& Dest, TResampleFilter Filter,
                   TColor Background, bool LowerIsNotBackground, bool CropToLower);

// Throws "A layer is too large to be drawn" when a layer of Width x Height
// pixels passes what the library holds in one image (a few bytes of a file
// can state any size or shadow), before anything is made for it.
void IECheckLayerDrawable(int64_t Width, int64_t Height);

// A stack of layers flattened bottom first into one work bitmap the size of
// the bottom layer. Each Add composes one layer (with Mask, the mask layer
// just above it, or null) over the work bitmap in place, over the layer's
// own rectangle only, by row bands on the processing pool. The result is
// the one IEMergeLayers gives when the layers are merged two at a time,
// each cropped to the bottom, the background colour being irrelevant there.
class TIELayerStackMerge {
 public:
  TIELayerStackMerge(TIELayer* Bottom, TResampleFilter Filter);
  ~TIELayerStackMerge();
  TIELayerStackMerge(const TIELayerStackMerge&) = delete;
  TIELayerStackMerge& operator=(const TIELayerStackMerge&) = delete;

  void Add(TIELayer* Upper, TIELayer* Mask);
  // One layer to compose and the mask just above it (or null).
  struct TEntry {
    TIELayer* Upper = nullptr;
    TIELayer* Mask = nullptr;
  };
  // The same as Add for each entry in turn, with the same result byte for
  // byte, but several layers are rendered (with their shadows and copies) at
  // once on the processing pool, as many as the thread setting allows and
  // as fit in one image's memory limit; they are still composed bottom
  // first, all of those rendered together in one pass over the rows. With
  // one thread they are rendered one after the other. No layer is rendered
  // by two threads at once, even one named twice.
  void AddAll(const std::vector<TEntry>& Layers);
  // The merged picture, without alpha when it is fully opaque; null when
  // nothing was added. The merge is spent afterwards.
  std::unique_ptr<TIEBitmap> Take();

 private:
  // A layer rendered and ready to be composed, with its mask.
  struct TReady;
  // How one ready layer is composed over the work bitmap.
  struct TPlan;
  TReady Ready(TIELayer* Layer, TIELayer* Mask, bool MayBorrow) const;
  void Start();
  void Begin(TReady& Bottom);
  // The work bitmap gets its alpha channel, all 255, when it had none.
  void EndOpaque();
  // Worked out in the order the layers are composed.
  TPlan Plan(TIELayer* Upper, TReady& Up);
  void ComposeRows(const TPlan& P, TIEBitmap* WorkAlpha, int32_t First, int32_t Count);
  // Plans composed in order, in one pass over the rows on the pool, with
  // the copy of the bottom's rows when it is still to be made.
  void ComposeAll(const TPlan* Plans, size_t Count);
  // The copy of the bottom's rows made now, when no composition made it.
  void FinishCopy();

  TIELayer* fBottom;
  TResampleFilter fFilter;
  std::unique_ptr<TIEBitmap> fWork;
  // The bottom layer's own picture while its rows are still to be copied
  // into the work bitmap (they are copied in the first composition).
  TIEBitmap* fCopyFrom = nullptr;
  int32_t fX = 0, fY = 0;  // the bottom layer's place: the work bitmap's origin
  int32_t fTransparency = 255;
  double fOpacity = 1.0;
  bool fJustBegun = false;  // nothing composed yet over the bottom's picture
  bool fOpaque = false;     // every pixel of the work bitmap at weight 255, with no alpha channel kept
};

// Bitmap becomes Width x Height ie24RGB filled with Colour (the object is
// kept when it already has that shape, else replaced).
void IEPrepareRenderBitmap(std::unique_ptr<TIEBitmap>& Bitmap, int32_t Width, int32_t Height, TColor Colour);
// The same in ie32RGB, white at alpha 0, the alpha channel 0.
void IEPrepareRenderBitmapAlpha(std::unique_ptr<TIEBitmap>& Bitmap, int32_t Width, int32_t Height);

// The process-wide bitmap the layers render into for measuring; made on
// first use.
TIEBitmap* IELayersWorkBitmap();
// Frees the work bitmap (run at program end).
void IELayersFinalization();
