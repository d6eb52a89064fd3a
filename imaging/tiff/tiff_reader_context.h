// The state of one TIFF page read: the layout fields the reader resolves from
// the page's directory, the directories themselves, and what the strip,
// tile, pixel-layout and old-style JPEG decoders share while they run.
// Internal to the TIFF reader's units; one context per LoadTIFFStream call.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEGenericJPEG;
class TIEMask;
class TIETIFFIFDReader;
class TIOParams;
class TStream;

// One entry of the transfer function (tag 301).
struct TTIFFColor {
  uint16_t R = 0, G = 0, B = 0;
};

// Limits on what a page may ask for. Planar pages keep one decoding state
// per plane; chunky pixels wider than this are not a layout any handler
// reads, so they are refused before any buffer is sized by them.
inline constexpr int32_t kTIFFMaxPlanes = 10;
inline constexpr int32_t kTIFFMaxSamplesPerPixel = 64;
inline constexpr int32_t kTIFFMaxBitsPerSample = 64;
// A page may always get this much pixel memory; beyond it the page's data
// must be able to hold it (see kTIFFMaxExpansion).
inline constexpr int64_t kTIFFAlwaysAllowedBytes = int64_t(64) << 20;
// The most decoded bytes one stored byte can give for a compressed page:
// above what Deflate (1032) and PackBits (64) reach, and above the practical
// reach of TIFF LZW and JPEG.
inline constexpr int64_t kTIFFMaxExpansion = 2048;

class TTIFFReaderContext {
 public:
  TTIFFReaderContext();
  ~TTIFFReaderContext();
  TTIFFReaderContext(const TTIFFReaderContext&) = delete;
  TTIFFReaderContext& operator=(const TTIFFReaderContext&) = delete;

  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  int32_t SamplesPerPixel = 1;
  int32_t BitsPerSample = 1;
  int32_t RowsPerStrip = 0;
  int32_t TileWidth = -1, TileLength = -1;
  uint16_t PhotometricInterpretation = 2;
  uint16_t PlanarConfiguration = 1;
  uint16_t Orientation = 1;
  uint16_t Compression = 1;
  uint16_t SampleFormat = 1;
  std::vector<uint64_t> StripOffsets;
  int32_t StripOffsets_Num = 0;
  std::vector<uint64_t> StripByteCounts;
  int32_t StripByteCounts_Num = 0;
  std::vector<uint64_t> TileOffsets;
  int32_t TileOffsets_Num = 0;
  std::vector<uint64_t> TileByteCounts;
  int32_t TileByteCounts_Num = 0;
  std::vector<TRGB> ColorMap;
  int32_t ColorMap_Num = 0;
  std::vector<TTIFFColor> TransferFunction;
  int32_t Transferfunction_Num = 0;
  int32_t Predictor = 1;
  std::vector<uint8_t> JPEGTables;
  int32_t JPEGTablesSize = 0;
  int32_t T4Options = 0, T6Options = 0;
  int32_t FillOrder = 1;
  AnsiString Software;
  int32_t YCbCrSubSampling[2] = {2, 2};
  int32_t JPEGProc = 0, JPEGInterchangeFormat = 0, JPEGInterchangeFormatLength = 0, JPEGRestartInterval = 0;
  int32_t JPEGLosslessPredictors[7] = {};
  int32_t JPEGPointTransforms[7] = {};
  int32_t JPEGQTables[7] = {};
  int32_t JPEGDCTables[7] = {};
  int32_t JPEGACTables[7] = {};
  bool LittleEndian = true;
  TIOParams* RefParams = nullptr;  // borrowed
  TIEMask* AlphaChannel = nullptr;  // borrowed; may be null
  bool IgnoreAlpha = false;
  int32_t ExtraSamples = 0;
  int32_t ExtraSamplesCount = 0;
  int32_t ExtraSamplesVal[11] = {};
  std::unique_ptr<TIETIFFIFDReader> MainIFD, ExifIFD, GpsIFD, InteropIFD;
  std::unique_ptr<TIEGenericJPEG> jpgDecompressor;

  // The stream being read and the position its offsets count from (those of
  // MainIFD, kept here for the decoders).
  TStream* Stream = nullptr;
  int64_t StreamBase = 0;
  int64_t StreamSize = 0;
  // The requested tile (TIFF_GetTile), -1 for the whole page.
  int32_t GetTile = -1;
  // The last percentage reported for the rows of the page.
  int32_t LastPercent = -99;
  // Row scratch of the layout handlers (colour-converted rows).
  std::vector<uint8_t> Scratch;

  // Bytes of one row of BlockWidth pixels of all samples, fractional bytes
  // rounded up (0 when the product does not fit 32 bits).
  int64_t ChunkyRowBytes(int32_t BlockWidth) const;
  // Bytes of one row of one plane.
  int64_t PlaneRowBytes(int32_t Width) const;
  // Bytes of the stream available at Offset (counted from StreamBase), at
  // most Count; 0 when Offset lies outside the stream.
  int64_t AvailableAt(uint64_t Offset, uint64_t Count) const;
  // Reads up to Count bytes at Offset into a zero-filled buffer of at least
  // MinSize bytes; Got receives what was really read.
  std::vector<uint8_t> ReadBlock(uint64_t Offset, uint64_t Count, int64_t MinSize, int64_t& Got) const;
};
