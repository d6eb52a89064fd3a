// TIFF reader: header, directories, layout fields, working pixel format and
// the hand-over to the strip, tile and old-style JPEG decoders.
//
// Before the working bitmap is allocated, its size is weighed against the
// data the page really has in the stream: a page whose strips could not
// hold the pixels it claims (beyond a floor every page may have) is refused
// instead of allocating what a few hostile bytes ask for.
#include "imaging/tiff/tiff_reader.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/jpeg/jpeg_adapter.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/container/exif_orientation.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_params.h"
#include "imaging/tiff/tiff_old_jpeg.h"
#include "imaging/tiff/tiff_probes.h"
#include "imaging/tiff/tiff_reader_context.h"
#include "imaging/tiff/tiff_strips.h"
#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <limits>

TTIFFReaderContext::TTIFFReaderContext()
    : MainIFD(std::make_unique<TIETIFFIFDReader>()),
      ExifIFD(std::make_unique<TIETIFFIFDReader>()),
      GpsIFD(std::make_unique<TIETIFFIFDReader>()),
      InteropIFD(std::make_unique<TIETIFFIFDReader>()) {}

TTIFFReaderContext::~TTIFFReaderContext() = default;

namespace {

constexpr int32_t kExifThumbMaxSide = 1024;

int32_t ToInt32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::vector<uint64_t> ReadOffsets(TIETIFFIFDReader& ifd, uint16_t Tag, int32_t& Num) {
  std::vector<int64_t> raw;
  const int32_t n = ReadTIFFArray(ifd, raw, Tag);
  std::vector<uint64_t> out;
  out.reserve(raw.size());
  for (int64_t v : raw) out.push_back(uint64_t(v));
  Num = int32_t(std::min<size_t>(size_t(std::max(n, 0)), out.size()));
  out.resize(size_t(Num));
  return out;
}

bool IsGreyPhotometric(uint16_t p) { return p == 0 || p == 1; }

TIEPixelFormat WorkingFormat(const TTIFFReaderContext& c, bool Native, bool& Separate32f) {
  const int32_t bps = c.BitsPerSample, spp = c.SamplesPerPixel;
  const uint16_t ph = c.PhotometricInterpretation;
  Separate32f = false;
  if (bps == 1 && spp == 1 && ph != 3) return ie1g;
  if (Native) {
    if (bps == 8 && spp == 1 && ph == 3) return ie8p;
    if (bps == 8 && spp == 1 && IsGreyPhotometric(ph)) return ie8g;
    if (bps == 16 && IsGreyPhotometric(ph)) return ie16g;
    if (bps == 32 && IsGreyPhotometric(ph) && c.SampleFormat == 3) return ie32f;
    if (bps == 12 && spp == 1 && IsGreyPhotometric(ph)) return ie16g;
    if (bps == 8 && spp >= 4 && ph == 5) return ieCMYK;
    if (bps == 16 && spp == 4 && ph == 5) return ieCMYK;
    if (bps == 16 && spp == 3 && ph == 2) return ie48RGB;
    if (bps == 32 && spp == 3 && ph == 2 && c.SampleFormat == 3) return ie48RGB;
    return ie24RGB;
  }
  if (bps == 32 && IsGreyPhotometric(ph) && c.SampleFormat == 3) {
    Separate32f = true;
    return ie32f;
  }
  return ie24RGB;
}

// Whether the pixel handlers decode this floating-point layout: 32-bit
// samples, grey (black is zero) with one sample or RGB with three, chunky.
bool FloatLayoutDecoded(const TTIFFReaderContext& c) {
  if (c.BitsPerSample != 32) return false;
  if (c.PlanarConfiguration == 2 && c.SamplesPerPixel > 1) return false;
  const uint16_t ph = c.PhotometricInterpretation;
  return (ph == 1 && c.SamplesPerPixel == 1) || (ph == 2 && c.SamplesPerPixel == 3);
}

int64_t FormatBytes(TIEPixelFormat f, int64_t W, int64_t H) {
  switch (f) {
    case ie1g: return (W + 7) / 8 * H;
    case ie8p:
    case ie8g: return W * H;
    case ie16g: return W * H * 2;
    case ie32f:
    case ieCMYK: return W * H * 4;
    case ie48RGB: return W * H * 6;
    default: return W * H * 3;
  }
}

// Whether the page's stored data can justify decoding W x H pixels.
bool PageSizeJustified(const TTIFFReaderContext& c, TIEPixelFormat Format) {
  const int64_t W = c.ImageWidth, H = c.ImageHeight;
  const int64_t rowBytes = c.ChunkyRowBytes(c.ImageWidth);
  if (rowBytes <= 0) return false;
  if (rowBytes > std::numeric_limits<int64_t>::max() / std::max<int64_t>(H, 1)) return false;
  if (W * H > (int64_t(1) << 56)) return false;  // keeps the byte counts below in range
  const int64_t bitmapBytes = FormatBytes(Format, W, H);
  if (rowBytes * H <= kTIFFAlwaysAllowedBytes && bitmapBytes <= kTIFFAlwaysAllowedBytes) return true;
  // A stored byte may expand by the ratio below, and a sample into up to 24
  // bitmap bytes (1-bit palette indices into 24-bit colour).
  const int64_t need = std::max(rowBytes * H, bitmapBytes / 24);
  const bool tiled = c.TileOffsets_Num > 0;
  const std::vector<uint64_t>& off = tiled ? c.TileOffsets : c.StripOffsets;
  const std::vector<uint64_t>& cnt = tiled ? c.TileByteCounts : c.StripByteCounts;
  int64_t available = 0;
  for (size_t i = 0; i < off.size(); ++i) {
    const uint64_t n = i < cnt.size() && cnt[i] > 0 ? cnt[i] : UINT64_MAX;
    available += c.AvailableAt(off[i], n);
    if (available > c.StreamSize) {
      available = c.StreamSize;
      break;
    }
  }
  int64_t ratio = kTIFFMaxExpansion;
  if (c.Compression == 1) ratio = 1;
  if (c.Compression >= 2 && c.Compression <= 4) ratio = kTIFFMaxExpansion * 8;
  return need / ratio <= available;
}

class TReaderRun {
 public:
  TReaderRun(TTIFFReaderContext& Ctx) : c(Ctx) {}
  void ReadStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams, TProgressRec& Progress,
                  bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaChannel, bool TranslateBase, bool IgnoreAlpha,
                  bool IsExifThumb, bool IsEXIFData, const TTIFFHeader* ProvidedHeader);

 private:
  bool ReadPage(TIEBitmap* Bitmap, int32_t& numi, TIOParams* IOParams, TProgressRec& Progress, bool ParamsOnly,
                std::unique_ptr<TIEMask>& AlphaChannel, bool IgnoreAlpha, bool IsExifThumb, bool IsEXIFData,
                const TTIFFHeader* ProvidedHeader);
  void ReadLayout(const TTIFFPageLayout& Layout);
  void Pixels(TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, bool IsExifThumb);

  TTIFFReaderContext& c;
  std::unique_ptr<TIEBitmap> fWorking;  // when it is not the caller's bitmap
  TIEBitmap* fAccessBitmap = nullptr;
  TIEDataAccess fSavedAccess = iedRead | iedWrite;
};

// The layout the parameters were read with, and the tags only the pixel
// decoders need.
void TReaderRun::ReadLayout(const TTIFFPageLayout& Layout) {
  TIETIFFIFDReader& m = *c.MainIFD;
  c.TileWidth = Layout.TileWidth;
  c.TileLength = Layout.TileLength;
  c.GetTile = Layout.GetTile;
  c.ImageWidth = Layout.ImageWidth;
  c.ImageHeight = Layout.ImageHeight;
  c.SamplesPerPixel = Layout.SamplesPerPixel;
  c.BitsPerSample = Layout.BitsPerSample;
  c.PhotometricInterpretation = Layout.PhotometricInterpretation;
  c.PlanarConfiguration = Layout.PlanarConfiguration;
  c.Orientation = Layout.Orientation;
  c.Compression = Layout.Compression;
  c.T4Options = Layout.T4Options;
  c.FillOrder = Layout.FillOrder;
  c.Software = Layout.Software;
  c.ColorMap = Layout.ColorMap;
  c.ColorMap_Num = int32_t(Layout.ColorMap.size());
  const int64_t rps = int32_t(uint32_t(uint64_t(m.ReadInteger(kTagRowsPerStrip, 0, c.ImageHeight))));
  c.RowsPerStrip = int32_t(std::min<int64_t>(rps, c.ImageHeight));
  if (c.RowsPerStrip <= 0) c.RowsPerStrip = c.ImageHeight;
  c.SampleFormat = uint16_t(m.ReadInteger(kTagSampleFormat, 0, 1));
  c.Predictor = ToInt32(m.ReadInteger(kTagPredictor, 0, 1));
  c.T6Options = ToInt32(m.ReadInteger(kTagT6Options, 0, 0));
  c.JPEGProc = ToInt32(m.ReadInteger(kTagJPEGProc, 0, 0));
  c.JPEGInterchangeFormat = ToInt32(m.ReadInteger(kTagJPEGInterchangeFormat, 0, 0));
  c.JPEGInterchangeFormatLength = ToInt32(m.ReadInteger(kTagJPEGInterchangeFormatLength, 0, 0));
  c.JPEGRestartInterval = ToInt32(m.ReadInteger(kTagJPEGRestartInterval, 0, 0));
  for (int32_t i = 0; i < std::min(c.SamplesPerPixel, 7); ++i) {
    c.JPEGLosslessPredictors[i] = ToInt32(m.ReadInteger(kTagJPEGLosslessPredictors, i, 0));
    c.JPEGPointTransforms[i] = ToInt32(m.ReadInteger(kTagJPEGPointTransforms, i, 0));
    c.JPEGQTables[i] = ToInt32(m.ReadInteger(kTagJPEGQTables, i, 0));
    c.JPEGDCTables[i] = ToInt32(m.ReadInteger(kTagJPEGDCTables, i, 0));
    c.JPEGACTables[i] = ToInt32(m.ReadInteger(kTagJPEGACTables, i, 0));
  }
  c.ExtraSamples = ToInt32(m.ReadInteger(kTagExtraSamples, 0, 0));
  const int32_t es = m.FindTAG(kTagExtraSamples);
  c.ExtraSamplesCount = es >= 0 ? int32_t(std::clamp<int64_t>(m.GetDataNum(es), 0, 10)) : 0;
  for (int32_t i = 0; i < c.ExtraSamplesCount; ++i)
    c.ExtraSamplesVal[i] = ToInt32(m.ReadInteger(kTagExtraSamples, i, 0));
  c.YCbCrSubSampling[0] = ToInt32(m.ReadInteger(kTagYCbCrSubSampling, 0, 0));
  c.YCbCrSubSampling[1] = ToInt32(m.ReadInteger(kTagYCbCrSubSampling, 1, 0));
  for (int32_t& v : c.YCbCrSubSampling)
    if (v == 0) v = 2;
  c.StripOffsets = ReadOffsets(m, kTagStripOffsets, c.StripOffsets_Num);
  c.StripByteCounts = ReadOffsets(m, kTagStripByteCounts, c.StripByteCounts_Num);
  c.TileOffsets = ReadOffsets(m, kTagTileOffsets, c.TileOffsets_Num);
  c.TileByteCounts = ReadOffsets(m, kTagTileByteCounts, c.TileByteCounts_Num);
  int32_t tablesSize = 0;
  std::unique_ptr<uint8_t[]> tables = m.ReadRawData(kTagJPEGTables, tablesSize);
  if (tables != nullptr && tablesSize > 0) c.JPEGTables.assign(tables.get(), tables.get() + tablesSize);
  c.JPEGTablesSize = int32_t(c.JPEGTables.size());
  if (m.FindTAG(kTagTransferFunction) >= 0 && c.BitsPerSample >= 1 && c.BitsPerSample <= 16) {
    const int32_t n = 1 << c.BitsPerSample;
    std::vector<int64_t> v;
    ReadTIFFArray(m, v, kTagTransferFunction);
    v.resize(size_t(3 * n), 0);
    c.TransferFunction.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
      c.TransferFunction[size_t(i)] = TTIFFColor{uint16_t(v[size_t(3 * i)]), uint16_t(v[size_t(3 * i + 1)]),
                                                 uint16_t(v[size_t(3 * i + 2)])};
    c.Transferfunction_Num = n;
  }
}

bool TReaderRun::ReadPage(TIEBitmap* Bitmap, int32_t& numi, TIOParams* IOParams, TProgressRec& Progress,
                          bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaChannel, bool IgnoreAlpha,
                          bool IsExifThumb, bool IsEXIFData, const TTIFFHeader* ProvidedHeader) {
  TTIFFPageLayout layout;
  switch (ReadTIFFPageParams({*c.MainIFD, *c.ExifIFD, *c.GpsIFD, *c.InteropIFD}, IOParams,
                             {.ProvidedHeader = ProvidedHeader, .IsEXIFData = IsEXIFData, .IsExifThumb = IsExifThumb},
                             numi, layout)) {
    case TTIFFPageRead::NoPage:
      return false;
    case TTIFFPageRead::NoHeader:
    case TTIFFPageRead::BitsDiffer:
    case TTIFFPageRead::NoSize:
      ProgressSetAbort(Progress);
      return false;
    case TTIFFPageRead::Done:
      break;
  }
  c.LittleEndian = c.MainIFD->LittleEndian;
  ReadLayout(layout);
  c.IgnoreAlpha = IgnoreAlpha;
  if (ParamsOnly) return false;

  if (!IgnoreAlpha) {
    const int32_t spp = c.SamplesPerPixel;
    const bool wanted = (spp == 4 && c.ExtraSamples == 2) || (spp >= 4 && c.ExtraSamplesCount >= 1) ||
                        (spp == 2 && c.BitsPerSample == 8) ||
                        (spp >= 2 && c.ExtraSamplesCount >= 1 &&
                         (c.ExtraSamplesVal[0] == 1 || c.ExtraSamplesVal[0] == 2)) ||
                        (spp == 4 && c.PhotometricInterpretation == 2);
    if (wanted && AlphaChannel == nullptr && c.ImageWidth > 0 && c.ImageHeight > 0)
      AlphaChannel = std::make_unique<TIEMask>();
    // The mask, one byte a pixel, is held to what the page's data justify.
    if (AlphaChannel != nullptr && c.ImageWidth > 0 && c.ImageHeight > 0 && PageSizeJustified(c, ie8g))
      AlphaChannel->AllocateBits(c.ImageWidth, c.ImageHeight, 8, 255, true);
    else
      c.IgnoreAlpha = true;
  }
  c.AlphaChannel = AlphaChannel.get();
  Pixels(Bitmap, IOParams, Progress, IsExifThumb);
  return true;
}

void TReaderRun::Pixels(TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, bool IsExifThumb) {
  if (Bitmap == nullptr) {
    ProgressFail(Progress, "Nothing to load the TIFF into");
    return;
  }
  fAccessBitmap = Bitmap;
  fSavedAccess = Bitmap->Access();
  Bitmap->SetAccess(iedWrite);
  if (IsExifThumb && (c.ImageWidth > kExifThumbMaxSide || c.ImageHeight > kExifThumbMaxSide)) {
    ProgressSetAbort(Progress);
    return;
  }
  if ((c.Compression == 6 || (c.JPEGInterchangeFormat != 0 && c.Compression != 5 && c.Compression != 7)) &&
      c.JPEGProc < 2) {
    ReadOldStyleJPEG(*c.MainIFD, c, Bitmap, Progress);
    return;
  }
  if (c.ImageWidth <= 0 || c.ImageHeight <= 0) {
    ProgressSetAbort(Progress);
    return;
  }
  if (c.BitsPerSample == 1 && c.SamplesPerPixel == 1 && c.PhotometricInterpretation == 2) {
    c.PhotometricInterpretation = 1;
    IOParams->TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;
  }
  if (c.SamplesPerPixel < 1 || c.SamplesPerPixel > kTIFFMaxSamplesPerPixel || c.BitsPerSample < 1 ||
      c.BitsPerSample > kTIFFMaxBitsPerSample) {
    ProgressSetAbort(Progress);
    return;
  }
  // Floating-point pixels decode only as 32-bit grey or 32-bit RGB stored
  // pixel by pixel; any other float layout would come out as the bitmap's
  // blank content, so it is refused rather than shown as a grey picture.
  if (c.SampleFormat == 3 && !FloatLayoutDecoded(c)) {
    ProgressFail(Progress, "TIFF floating-point pixels can be read only as 32-bit grey or 32-bit RGB without "
                           "alpha, stored pixel by pixel");
    return;
  }
  bool separate = false;
  const TIEPixelFormat format = WorkingFormat(c, IOParams->NativePixelFormat, separate);
  if (!PageSizeJustified(c, format)) {
    ProgressSetAbort(Progress);
    return;
  }
  TIEBitmap* work = Bitmap;
  if (separate) {
    fWorking = std::make_unique<TIEBitmap>();
    work = fWorking.get();
  }
  if (!work->Allocate(c.ImageWidth, c.ImageHeight, format)) {
    ProgressFail(Progress, "TIFF image too large to load");
    return;
  }
  if (format == ie8p) {
    const int32_t n = std::min(IOParams->ColorMapCount(), work->PaletteLength());
    for (int32_t i = 0; i < n; ++i) work->SetPalette(i, IOParams->ColorMap()[i]);
  }
  if (IsExifThumb) work->Fill(0.0);
  const bool tiled = c.TileWidth > 0 || c.TileLength > 0;
  if (tiled) {
    if (c.TileOffsets_Num > 0) {
      ReadTIFFTiles(c, work, Progress);
    } else if (c.StripOffsets_Num > 0) {
      c.TileOffsets = c.StripOffsets;
      c.TileOffsets_Num = c.StripOffsets_Num;
      c.TileByteCounts = c.StripByteCounts;
      c.TileByteCounts_Num = c.StripByteCounts_Num;
      ReadTIFFTiles(c, work, Progress);
    }
  } else if (c.StripOffsets_Num >= 1) {
    ReadTIFFStrips(c, work, Progress);
  } else {
    ProgressSetAbort(Progress);
    return;
  }
  if (work->PixelFormat() == ie32f && IOParams->TIFF_Normalize32fImages) work->Normalize();
  if (work != Bitmap) {
    Bitmap->Allocate(c.ImageWidth, c.ImageHeight, ie24RGB);
    Bitmap->CopyAndConvertFormat(work);
  }
}

void TReaderRun::ReadStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams,
                            TProgressRec& Progress, bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaChannel,
                            bool TranslateBase, bool IgnoreAlpha, bool IsExifThumb, bool IsEXIFData,
                            const TTIFFHeader* ProvidedHeader) {
  numi = 0;
  c.RefParams = IOParams;
  c.jpgDecompressor.reset();
  c.Stream = Stream;
  c.MainIFD->Stream = Stream;
  c.MainIFD->StreamBase = TranslateBase ? Stream->Position() : 0;
  c.StreamBase = c.MainIFD->StreamBase;
  c.StreamSize = Stream->Size();
  bool restoreAccess = true;
  try {
    if (IOParams == nullptr) {
      ProgressFail(Progress, "Nothing to load the TIFF into");
    } else if (ReadPage(Bitmap, numi, IOParams, Progress, ParamsOnly, AlphaChannel, IgnoreAlpha, IsExifThumb,
                        IsEXIFData, ProvidedHeader) &&
               fAccessBitmap != nullptr) {
      fAccessBitmap->SetAccess(fSavedAccess);
      restoreAccess = false;
      if (IOParams->TIFF_EnableAdjustOrientation && !ParamsOnly) {
        IEApplyExifOrientation(Bitmap, c.Orientation);
        // Upright now; a file without a readable orientation still reports
        // none (0), as a JPEG without one does.
        const bool stated = IOParams->EXIF_Orientation() != 0;
        IOParams->SetTIFF_Orientation(1);
        if (!stated) {
          TIOEXIFTrackedValues values = IOParams->EXIF_TrackedValues();
          values.EXIF_Orientation = 0;
          IOParams->SetEXIF_TrackedValues(values);
        }
      }
    }
  } catch (...) {
    if (restoreAccess && fAccessBitmap != nullptr) fAccessBitmap->SetAccess(fSavedAccess);
    fWorking.reset();
    throw;
  }
  if (restoreAccess && fAccessBitmap != nullptr) fAccessBitmap->SetAccess(fSavedAccess);
  fWorking.reset();
  if (IOParams != nullptr && IOParams->InputICCProfile_Assigned()) {
    TIEICC* icc = IOParams->InputICCProfileOrNull();
    if (icc->IsTransforming())
      icc->FreeTransform();
    else if (Bitmap != nullptr && !ParamsOnly)
      Bitmap->ColorProfile()->Assign(icc);
  }
}

}  // namespace

void LoadTIFFStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams, TProgressRec& Progress,
                    bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaChannel, bool TranslateBase, bool IgnoreAlpha,
                    bool IsExifThumb, bool IsEXIFData, const TTIFFHeader* ProvidedHeader) {
  numi = 0;
  if (Stream == nullptr) {
    ProgressFail(Progress, "Nothing to load the TIFF into");
    return;
  }
  TTIFFReaderContext ctx;
  TReaderRun run(ctx);
  run.ReadStream(Bitmap, Stream, numi, IOParams, Progress, ParamsOnly, AlphaChannel, TranslateBase, IgnoreAlpha,
                 IsExifThumb, IsEXIFData, ProvidedHeader);
}

void LoadTIFFStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams, TProgressRec& Progress,
                    bool ParamsOnly, bool TranslateBase, bool IgnoreAlpha, bool IsExifThumb, bool IsEXIFData,
                    const TTIFFHeader* ProvidedHeader) {
  std::unique_ptr<TIEMask> Scratch;
  LoadTIFFStream(Bitmap, Stream, numi, IOParams, Progress, ParamsOnly, Scratch, TranslateBase, IgnoreAlpha,
                 IsExifThumb, IsEXIFData, ProvidedHeader);
}

void LoadTIFFStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams, TProgressRec& Progress,
                    const TTIFFLoadOptions& Options, std::unique_ptr<TIEMask>* AlphaChannel) {
  std::unique_ptr<TIEMask> scratch;
  LoadTIFFStream(Bitmap, Stream, numi, IOParams, Progress, Options.ParamsOnly, AlphaChannel ? *AlphaChannel : scratch,
                 Options.TranslateBase, Options.IgnoreAlpha, Options.IsExifThumb, Options.IsEXIFData,
                 Options.ProvidedHeader);
}

void IEReadTIFFImageStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                           bool ParamsOnly) {
  IEReadTIFFPage(Stream, Bitmap, IOParams, Progress, ParamsOnly, true);
}

void IEReadTIFFPage(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, bool ParamsOnly,
                    bool TranslateBase) {
  std::unique_ptr<TIEMask> mask;
  int32_t pages = 0;
  LoadTIFFStream(Bitmap, Stream, pages, IOParams, Progress,
                 {.ParamsOnly = ParamsOnly, .TranslateBase = TranslateBase, .IgnoreAlpha = ParamsOnly}, &mask);
  if (IOParams != nullptr) {
    IOParams->SetImageCount(pages);
    // A page of a compression the reader does not know is still described.
    if (!ParamsOnly && IOParams->TIFF_Compression == ioTIFF_UNKNOWN)
      ProgressFail(Progress, "TIFF compression the reader does not know");
  }
  if (mask != nullptr && Bitmap != nullptr && !ParamsOnly && mask->Width() == Bitmap->Width() &&
      mask->Height() == Bitmap->Height())
    Bitmap->AlphaChannel()->CopyFromTIEMask(mask.get());
}
