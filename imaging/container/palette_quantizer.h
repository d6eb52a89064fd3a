// The colour quantiser: a palette of at most NCol colours for an image, and
// the index of any colour in it, for every palette writer and the
// conversion to ie8p.
//
// The palette comes, in this order, from: the image's own colours when an
// ie24RGB image has no more than NCol of them; the palette of an ie8p image;
// an even grey ramp for a grey image; otherwise the quantiser the global
// ColorReductionAlgorithm picks (-1: a box split of the colour cube below
// 128 colours and NeuQuant from there, 0 NeuQuant, 1 the box split), NeuQuant
// sampling as densely as ColorReductionQuality asks (-1: by the image size).
//
// The source bitmap is read during construction (and, for an ie8p source,
// its palette at every lookup): it must outlive the quantiser.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;

class TIEQuantizer {
 public:
  // Writes the palette into ColorMap (room for at least NCol entries; NCol
  // is held to 2..256). AlwaysSubSample skips the grey test.
  TIEQuantizer(TIEBitmap* SrcBitmap, TRGB* ColorMap, int32_t NCol, bool AlwaysSubSample);
  ~TIEQuantizer();
  TIEQuantizer(const TIEQuantizer&) = delete;
  TIEQuantizer& operator=(const TIEQuantizer&) = delete;

  // The palette index of cl: with the image's own colours its position
  // there (-1 for a colour not among them); on a grey ramp
  // Trunc(red x NCol / 256); with a box split the box of its cell; with
  // NeuQuant the nearest neuron found from the green index; for an
  // ie8p source the first entry equal to it (the palette length when none
  // is); otherwise 0.
  int32_t GetRGBIndex(const TRGB& cl) const;
  int32_t RGBIndex(const TRGB& cl) const { return GetRGBIndex(cl); }
  bool GrayScale() const { return fGrayScale; }
  // Palette entries produced: NCol except for the image's own colours.
  int32_t FoundColors() const { return fFoundColors; }

 private:
  struct ExactColors;
  struct BoxSplit;
  struct NeuQuant;

  TIEBitmap* fSrcBmp;  // borrowed
  int32_t fNCol;
  int32_t fFoundColors;
  bool fGrayScale = false;
  std::unique_ptr<ExactColors> fSQ;
  std::unique_ptr<BoxSplit> fQT;
  std::unique_ptr<NeuQuant> fNQ;
};

// True when no pixel (ie24RGB, ie32RGB, ie48RGB) or palette entry (ie8p) has
// channels that differ; every other format counts as grey.
bool IEIsGrayScaleImage(TIEBitmap* Bitmap);

// The name this quantiser had while it had only the box split.
using TIEMedianCutQuantizer = TIEQuantizer;
