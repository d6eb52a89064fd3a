// One eighth of a progressive JPEG from its DC coefficients alone.
//
// At one eighth every 8 x 8 block shows as one pixel, its average, which is
// the block's DC coefficient: a progressive image sends those first, in
// scans of their own, so the AC scans can be passed over. libjpeg keeps every
// coefficient of a progressive image in memory whatever the output scale
// (128 bytes a block: gigabytes for a poster-sized photo), where this keeps
// two bytes a block, and only for the block rows the scans reach.
//
// Only progressive, Huffman-coded, 8-bit frames of one or three components
// are taken; anything else is refused with a reason. Damaged or short data
// ends a scan early (its remaining blocks keep what earlier scans gave) and
// counts a warning, as the library does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TStream;

class TJpegDcEighth {
 public:
  TJpegDcEighth();
  ~TJpegDcEighth();
  TJpegDcEighth(const TJpegDcEighth&) = delete;
  TJpegDcEighth& operator=(const TJpegDcEighth&) = delete;

  // Reads the JPEG that starts at the stream's position. False with Error
  // set when the frame is not one this decoder takes or the header is
  // damaged.
  bool Decode(TStream* Stream, std::string& Error);

  // The picture at one eighth, rounded up as libjpeg rounds it.
  int32_t Width() const;
  int32_t Height() const;
  int32_t Components() const;
  // Scans that ended early on damaged or missing data.
  int32_t Warnings() const;
  // Component C's samples of row Y, Width() of them; chroma of a subsampled
  // frame is repeated to the full grid.
  void Row(int32_t Y, int32_t C, uint8_t* Out) const;

 private:
  struct TState;
  std::unique_ptr<TState> fState;
};
