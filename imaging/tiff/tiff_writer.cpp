// The TIFF writer: parameter normalisation, placement of a new or inserted
// page, the main-directory tags and the directory itself. The pixels are
// written by the strip writer, the EXIF group by the EXIF directory writer.
#include "imaging/tiff/tiff_writer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/tiff_annotations.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/metadata/tiff_params.h"
#include "imaging/metadata/tiff_directory_walk.h"
#include "imaging/metadata/tiff_ifd_writer.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/tiff/tiff_strip_writer.h"
#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {


bool IsOneSampleFormat(TIEPixelFormat F) { return F == ie8p || F == ie8g || F == ie16g || F == ie32f; }


// A copy of Source in format F (its alpha channel kept).
std::unique_ptr<TIEBitmap> ConvertedCopy(TIEBitmap* Source, TIEPixelFormat F) {
  auto copy = std::make_unique<TIEBitmap>();
  copy->Assign(Source);
  if (copy->PixelFormat() == ie32RGB) copy->AlphaChannel();
  copy->SetPixelFormat(F);
  return copy;
}

// A two-colour image as 1 bit: the darker colour (by the global grey
// weights) becomes 0, the other 1; other images through the container's
// conversion.
std::unique_ptr<TIEBitmap> To1Bit(TIEBitmap* Source) {
  const int32_t w = Source->Width(), h = Source->Height();
  TRGB colors[2]{};
  int32_t found = 0;
  for (int32_t y = 0; y < h && found <= 2; ++y)
    for (int32_t x = 0; x < w && found <= 2; ++x) {
      const TRGB c = Source->GetPixels(x, y);
      if ((found > 0 && colors[0] == c) || (found > 1 && colors[1] == c)) continue;
      if (found < 2) colors[found] = c;
      ++found;
    }
  if (found > 2) return ConvertedCopy(Source, ie1g);
  auto out = std::make_unique<TIEBitmap>(w, h, ie1g);
  const TIEGlobalSettings* gs = IEGetGlobalSettings();
  TRGB light = colors[0];
  if (found == 2 && gs->RGBToGray(colors[1]) > gs->RGBToGray(colors[0])) light = colors[1];
  // One colour alone counts as white only when it is the lighter half.
  const bool singleIsWhite = found < 2 && gs->RGBToGray(colors[0]) >= 128;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(out->Scanline(y));
    std::memset(row, 0, size_t((w + 7) / 8));
    for (int32_t x = 0; x < w; ++x) {
      const bool white = found < 2 ? singleIsWhite : Source->GetPixels(x, y) == light;
      if (white) row[x >> 3] |= uint8_t(0x80u >> (x & 7));
    }
  }
  return out;
}

// Complements every stored bit of a 1-bit image.
void InvertRowBits(TIEBitmap* Bitmap) {
  const size_t len = size_t(Bitmap->RowLen());
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    uint8_t* r = static_cast<uint8_t*>(Bitmap->Scanline(y));
    for (size_t i = 0; i < len; ++i) r[i] = uint8_t(~r[i]);
  }
}

// The normalised layout of one page: the work bitmap (the caller's or a
// converted copy) and the parameters rewritten in place.
struct TPageLayout {
  TIEBitmap* Work = nullptr;
  std::unique_ptr<TIEBitmap> Owned;
  bool HasAlpha = false;
  void Replace(std::unique_ptr<TIEBitmap> B) {
    Owned = std::move(B);
    Work = Owned.get();
  }
};

void NormaliseParameters(TPageLayout& L, TIOParams& P, TTIFFWriterContext& C) {
  int32_t& spp = P.SamplesPerPixel;
  int32_t& bps = P.BitsPerSample;
  TIOTIFFPhotometInterpret& pi = P.TIFF_PhotometInterpret;
  TIOTIFFCompression& comp = P.TIFF_Compression;
  const auto fmt = [&]() { return L.Work->PixelFormat(); };

  // Formats the writer has no rows for are written as 24-bit colour.
  if (fmt() == ie32RGB || fmt() == ieCIELab) L.Replace(ConvertedCopy(L.Work, ie24RGB));
  L.HasAlpha = TIFFHasTransparency(L.Work);
  const bool jpeg = comp == ioTIFF_JPEG || comp == ioTIFF_OLDJPEG;
  // One-sample bitmaps are written with one sample of a depth their rows have.
  if (IsOneSampleFormat(fmt()) && !jpeg) {
    spp = 1;
    if (fmt() == ie32f) {
      bps = 32;
      pi = ioTIFF_BLACKISZERO;
    } else if (fmt() == ie16g) {
      if (bps != 8 && bps != 16) bps = 16;
    } else if (bps < 1 || (bps > 8 && bps != 16)) {
      bps = 8;
    }
    // Indexes of a palette bitmap do not fit fewer bits than its own.
    if (fmt() == ie8p && bps > 1 && bps < 8) bps = 8;
  }

  if (comp == ioTIFF_JPEG) {
    bps = 8;
    if (spp != 1 && spp != 3) spp = 3;
  }
  if (fmt() == ie1g && spp == 1 && bps == 1) pi = ioTIFF_BLACKISZERO;
  if (fmt() == ie24RGB && spp == 1 && bps == 1) pi = ioTIFF_BLACKISZERO;
  if (fmt() == ie24RGB && spp <= 2 && bps == 8 && !L.HasAlpha) {
    pi = ioTIFF_RGBPALETTE;
    spp = 1;
  }
  if (fmt() == ie24RGB && spp <= 2 && bps == 8 && L.HasAlpha) {
    pi = ioTIFF_RGB;
    spp = 4;
    bps = 8;
    comp = ioTIFF_UNCOMPRESSED;
  }
  if (bps == 1 && spp == 1 && (pi == ioTIFF_WHITEISZERO || pi == ioTIFF_BLACKISZERO)) {
    if (fmt() != ie1g) L.Replace(To1Bit(L.Work));
  } else if (fmt() == ie1g) {
    L.Replace(ConvertedCopy(L.Work, ie24RGB));
  }
  if (jpeg && fmt() != ie24RGB && !(P.TIFF_JPEGColorSpace == ioJPEG_GRAYLEV && fmt() == ie8g))
    L.Replace(ConvertedCopy(L.Work, ie24RGB));

  if (spp == 1 && ((bps >= 2 && bps <= 8) || bps == 16 || (bps == 1 && pi == ioTIFF_RGBPALETTE)) &&
      fmt() != ie32f) {
    const int32_t ncol = bps >= 8 ? 256 : 1 << bps;
    C.Palette.assign(256, TRGB{});
    C.qt = std::make_unique<TIEMedianCutQuantizer>(L.Work, C.Palette.data(), ncol, false);
    if (C.qt->GrayScale()) {
      pi = ioTIFF_BLACKISZERO;
    } else {
      pi = ioTIFF_RGBPALETTE;
      if (comp != ioTIFF_LZW && comp != ioTIFF_PACKBITS && comp != ioTIFF_ZIP) comp = ioTIFF_UNCOMPRESSED;
      if (bps == 16) bps = 8;
    }
  } else if ((spp == 1 || spp == 4) && fmt() == ie24RGB) {
    spp = 3;
    bps = 24;
    pi = ioTIFF_BLACKISZERO;
  }
  if (pi == ioTIFF_RGBPALETTE && spp > 1) pi = ioTIFF_RGB;
  if (fmt() == ie48RGB) spp = 3, bps = 16, pi = ioTIFF_RGB;
  if (bps > 8 && spp != 1) spp = 3, bps = 8, pi = ioTIFF_RGB;
  if ((pi == ioTIFF_WHITEISZERO || pi == ioTIFF_BLACKISZERO) && spp == 3 && bps == 8) pi = ioTIFF_RGB;
  if (pi == ioTIFF_RGB && spp == 1 && bps == 1) pi = ioTIFF_BLACKISZERO;
  if (pi == ioTIFF_YCBCR && comp != ioTIFF_JPEG) pi = ioTIFF_RGB;
  if (pi == ioTIFF_RGB && spp > 3) spp = 3;
  if (fmt() == ie48RGB) spp = 3, bps = 16, pi = ioTIFF_RGB;
  if (fmt() == ieCMYK) spp = 4, bps = 8, pi = ioTIFF_CMYK;

  // The rows of colour bitmaps have 8 (or 16) bits per sample whatever was
  // asked, and one-sample bitmaps one sample: the tags must say what the
  // rows hold.
  if (fmt() == ie24RGB && pi != ioTIFF_BLACKISZERO && pi != ioTIFF_WHITEISZERO && pi != ioTIFF_RGBPALETTE) bps = 8;
  if (IsOneSampleFormat(fmt()) && !jpeg &&
      !(pi == ioTIFF_BLACKISZERO || pi == ioTIFF_WHITEISZERO || pi == ioTIFF_RGBPALETTE))
    pi = ioTIFF_BLACKISZERO, spp = 1;
  if (pi == ioTIFF_RGBPALETTE && C.qt == nullptr) pi = ioTIFF_BLACKISZERO;
}

void FillContext(TPageLayout& L, TIOParams& P, TTIFFWriterContext& C) {
  C.T4Options = 0;
  switch (P.TIFF_PhotometInterpret) {
    case ioTIFF_WHITEISZERO:
    case ioTIFF_BLACKISZERO: C.Photomet = ioTIFF_BLACKISZERO; break;
    case ioTIFF_RGBPALETTE: C.Photomet = ioTIFF_RGBPALETTE; break;
    case ioTIFF_CMYK:
      C.Photomet = ioTIFF_CMYK;
      P.SamplesPerPixel = 4;
      break;
    case ioTIFF_CIELAB: C.Photomet = ioTIFF_CIELAB; break;
    default: C.Photomet = ioTIFF_RGB; break;
  }
  bool invert = false;
  const bool isJPEG = P.TIFF_Compression == ioTIFF_JPEG || P.TIFF_Compression == ioTIFF_OLDJPEG;
  switch (P.TIFF_Compression) {
    case ioTIFF_CCITT1D: C.Compression = 2; break;
    case ioTIFF_G3FAX1D: C.Compression = 3; break;
    case ioTIFF_G3FAX2D:
      C.Compression = 3;
      C.T4Options = 1;
      break;
    case ioTIFF_G4FAX: C.Compression = 4; break;
    case ioTIFF_LZW:
      C.Compression = 5;
      C.Predictor = 2;
      break;
    case ioTIFF_OLDJPEG: C.Compression = 6; break;
    case ioTIFF_JPEG: C.Compression = 7; break;
    case ioTIFF_PACKBITS: C.Compression = 32773; break;
    case ioTIFF_ZIP:
    case ioTIFF_DEFLATE: C.Compression = 32946; break;
    default: C.Compression = 1; break;
  }
  if (C.Compression >= 2 && C.Compression <= 4) {
    C.Photomet = ioTIFF_WHITEISZERO;
    invert = true;
  }
  if (isJPEG) {
    C.jpegquality = P.TIFF_JPEGQuality;
    C.jpegcolorspace = P.TIFF_JPEGColorSpace;
    switch (C.jpegcolorspace) {
      case ioJPEG_RGB: C.Photomet = ioTIFF_RGB; break;
      case ioJPEG_GRAYLEV: C.Photomet = ioTIFF_BLACKISZERO; break;
      case ioJPEG_YCbCr: C.Photomet = ioTIFF_YCBCR; break;
      case ioJPEG_CMYK: C.Photomet = ioTIFF_CMYK; break;
      case ioJPEG_YCbCrK:
        C.Photomet = ioTIFF_RGB;
        C.jpegcolorspace = ioJPEG_RGB;
        break;
    }
    // A grey JPEG needs a grey bitmap, any other a colour one.
    if (C.Photomet == ioTIFF_BLACKISZERO && L.Work->PixelFormat() != ie8g) C.Photomet = ioTIFF_YCBCR,
                                                                            C.jpegcolorspace = ioJPEG_YCbCr;
  }
  C.FillOrder = P.TIFF_FillOrder;
  if (L.Work->PixelFormat() != ie1g && C.Compression >= 2 && C.Compression <= 4) {
    C.Compression = 1;
    invert = false;
    C.Photomet = ioTIFF_BLACKISZERO;
    if (L.Work->PixelFormat() == ie24RGB && P.SamplesPerPixel >= 3) C.Photomet = ioTIFF_RGB;
  }
  const bool keepPredictor = P.BitsPerSample == 8 && (P.SamplesPerPixel == 1 || P.SamplesPerPixel == 3) &&
                             C.Photomet != ioTIFF_RGBPALETTE && C.Photomet != ioTIFF_BLACKISZERO &&
                             C.Photomet != ioTIFF_CIELAB && !L.HasAlpha && L.Work->PixelFormat() == ie24RGB &&
                             C.Compression == 5;
  C.Predictor = keepPredictor ? 2 : 1;
  if (invert) {
    if (L.Owned == nullptr) L.Replace(ConvertedCopy(L.Work, ie1g));
    InvertRowBits(L.Work);
  }
}

// The link to rewrite and the directory it pointed to, found by walking the
// chain of an existing little-endian TIFF. False when the stream is no
// classic little-endian TIFF or its chain is damaged.
bool FindInsertionLink(TStream* Stream, int32_t Index, int64_t& LinkPos, uint32_t& Offset, int32_t& Directories) {
  const int64_t start = Stream->Position();
  uint8_t h[8];
  if (Stream->Read(h, 4) != 4 || h[0] != 'I' || h[1] != 'I') return false;
  if (Stream->Read(h + 4, 4) != 4) return false;
  const TByteReader header(h, sizeof h, true);
  if (header.U16At(2) == 43) return false;
  int64_t link = start + 4;
  uint32_t offset = header.U32At(4);
  const TTIFFDirectoryStream source(Stream, 0, true);
  TTIFFDirectoryChain chain(source, offset);
  int32_t n = 0;
  bool kept = false;
  for (;;) {
    if (!kept && (n == Index || (offset == 0 && n < Index))) {
      LinkPos = link;
      Offset = offset;
      kept = true;
    }
    if (offset == 0) break;
    // A link into nothing, into the header or back into the chain is
    // damage, not a page; so is a directory whose own link the file lacks,
    // since the new page could not be linked after it.
    TTIFFDirectory dir;
    if (!chain.Next(dir) || dir.CutOff || dir.Next < 0) return false;
    link = dir.Offset + 2 + 12 * int64_t(dir.DeclaredCount);
    offset = uint32_t(dir.Next);
    ++n;
  }
  Directories = n;
  return kept;
}

void WriteLE32(TStream* Stream, bool& Aborting, int64_t At, uint32_t V) {
  const uint8_t b[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
  Stream->SetPosition(At);
  SafeStreamWrite(Stream, Aborting, b, 4);
}

// The state of one write, handed from stage to stage.
struct TTIFFWrite {
  TStream* Stream;
  bool Insert;
  TIEBitmap* Bitmap;
  TIOParams& P;
  TProgressRec& Progress;
  bool& Aborting;
  TTIFFWriterContext Ctx{};
  TPageLayout Layout{};
  TIEBitmap* Work = nullptr;  // the page's pixels as written, or null (tags only)
  TIEPixelFormat Format = ieNull;  // of Work
  int64_t Start = 0;  // of the new file in Stream
  int32_t Result = 1;  // pages the file holds afterwards
  // An insertion: the link that will point to the new directory, and the
  // directory it pointed to, which follows the new one.
  int64_t LinkPos = 0;
  uint32_t NextOffset = 0;
  // Where out-of-line values go: the stream itself.
  TStream* Data = nullptr;
  TIETIFFIFDWriter W{};
};

// Stages 1 and 2: what will be written. False when the image is empty,
// which makes no valid page.
bool PlanPage(TTIFFWrite& R) {
  if (R.Bitmap != nullptr && (R.Bitmap->Width() <= 0 || R.Bitmap->Height() <= 0 || R.Bitmap->PixelFormat() == ieNull)) {
    R.Aborting = true;
    return false;
  }
  R.Ctx.RefParams = &R.P;
  R.Layout.Work = R.Bitmap;
  if (R.Bitmap != nullptr) {
    NormaliseParameters(R.Layout, R.P, R.Ctx);
    FillContext(R.Layout, R.P, R.Ctx);
  }
  R.Work = R.Layout.Work;
  if (R.Work != nullptr) R.Format = R.Work->PixelFormat();
  return true;
}

// Stage 3: placement, a new file's header space or the end of the file the
// page goes into. False when there is no place to insert at.
bool PlacePage(TTIFFWrite& R) {
  R.Start = R.Stream->Position();
  if (R.Insert) {
    int32_t directories = 0;
    if (R.P.TIFF_ImageIndex() < 0 ||
        !FindInsertionLink(R.Stream, R.P.TIFF_ImageIndex(), R.LinkPos, R.NextOffset, directories)) {
      R.Aborting = true;
      return false;
    }
    R.Result = directories + 1;
    R.Stream->Seek(0, soEnd);
  } else {
    const uint8_t reserved[8] = {};
    SafeStreamWrite(R.Stream, R.Aborting, reserved, 8);
  }
  R.Data = R.Stream;
  return true;
}

uint16_t PhotometricTag(TIEPixelFormat Format, TIOTIFFPhotometInterpret Photomet) {
  if (Format == ie1g) return Photomet == ioTIFF_WHITEISZERO ? 0 : 1;
  switch (Photomet) {
    case ioTIFF_BLACKISZERO:
    case ioTIFF_WHITEISZERO: return 1;
    case ioTIFF_RGBPALETTE: return 3;
    case ioTIFF_CMYK: return 5;
    case ioTIFF_YCBCR: return 6;
    case ioTIFF_CIELAB: return 8;
    default: return 2;
  }
}

// The page's size, compression and colour model.
void WriteStructureTags(TTIFFWrite& R) {
  TIETIFFIFDWriter& w = R.W;
  const TIEPixelFormat fmt = R.Format;
  w.WriteSingleLong(kTagImageWidth, uint32_t(R.Work->Width()));
  w.WriteSingleLong(kTagImageLength, uint32_t(R.Work->Height()));
  if (fmt == ie32f) w.WriteSingleShort(kTagSampleFormat, 3);
  w.WriteSingleShort(kTagCompression, uint16_t(R.Ctx.Compression));
  w.WriteSingleShort(kTagPhotometric, PhotometricTag(fmt, R.Ctx.Photomet));
  WriteTIFFAscii(w, R.Data, kTagDocumentName, R.P.TIFF_DocumentName, R.Aborting);
  if (R.Ctx.Compression >= 2 && R.Ctx.Compression <= 4) {
    w.WriteSingleShort(kTagFillOrder, uint16_t(R.Ctx.FillOrder));
    w.WriteSingleShort(kTagPlanarConfiguration, 1);
    w.WriteSingleShort(kTagCleanFaxData, 0);
  }
}

// Stage 5: the image data, read with the bitmap's access as it was after.
void WritePixels(TTIFFWrite& R) {
  TIEBitmap* work = R.Work;
  const TIEDataAccess access = work->Access();
  work->SetAccess(iedRead);
  R.Ctx.BitsPerSample = R.P.BitsPerSample;
  try {
    if (R.Ctx.Compression == 6)
      WriteTIFFOldJPEG(R.Data, work, &R.W, R.Ctx, R.Progress);
    else
      WriteTIFFImageData(R.Data, work, &R.W, R.Ctx, R.Progress);
  } catch (...) {
    work->SetAccess(access);
    throw;
  }
  work->SetAccess(access);
}

// Samples as the rows hold them, alpha included.
int32_t SamplesWritten(TIEPixelFormat Format, const TTIFFWriterContext& Ctx) {
  int32_t samples = 1;
  if (Format != ie1g && Format != ie8p && Format != ie8g && Format != ie16g && Format != ie32f) {
    switch (Ctx.Photomet) {
      case ioTIFF_BLACKISZERO:
      case ioTIFF_WHITEISZERO:
      case ioTIFF_RGBPALETTE:
      case ioTIFF_TRANSPMASK: samples = 1; break;
      case ioTIFF_CMYK: samples = 4; break;
      default: samples = 3; break;
    }
  }
  if (Ctx.hasalpha) ++samples;
  return samples;
}

uint16_t BitsWritten(TIEPixelFormat Format, int32_t Samples, int32_t BitsPerSample, const TTIFFWriterContext& Ctx) {
  if (Format == ie1g) return 1;
  if (Format == ie32f) return 32;
  if (Format == ie48RGB) return 16;
  if (Format == ieCMYK) return 8;
  if (Format == ie24RGB && Samples >= 3) return 8;
  if (Ctx.Compression == 6 || Ctx.Compression == 7) return 8;
  return uint16_t(BitsPerSample);
}

// Stage 6: the samples as written, the page's place in a document and the
// fax options.
void WriteSampleTags(TTIFFWrite& R) {
  TIETIFFIFDWriter& w = R.W;
  TIOParams& P = R.P;
  const TIEPixelFormat fmt = R.Format;
  const int32_t samples = SamplesWritten(fmt, R.Ctx);
  const uint16_t bits = BitsWritten(fmt, samples, P.BitsPerSample, R.Ctx);
  w.WriteMultiShort(R.Data, kTagBitsPerSample, std::vector<uint16_t>(size_t(samples), bits), R.Aborting);
  // The colours are written as held, not premultiplied: unassociated alpha.
  if (R.Ctx.hasalpha) w.WriteSingleShort(kTagExtraSamples, 2);
  w.WriteSingleShort(kTagSamplesPerPixel, uint16_t(samples));
  if (R.Ctx.Predictor == 2) w.WriteSingleShort(kTagPredictor, 2);
  WriteTIFFAscii(w, R.Data, kTagPageName, P.TIFF_PageName, R.Aborting);
  if (P.TIFF_XPos != 0) w.WriteSingleRational(R.Data, kTagXPosition, P.TIFF_XPos, R.Aborting);
  if (P.TIFF_YPos != 0) w.WriteSingleRational(R.Data, kTagYPosition, P.TIFF_YPos, R.Aborting);
  if (R.Ctx.Compression == 3) w.WriteSingleLong(kTagT4Options, uint32_t(R.Ctx.T4Options));
  if (R.Ctx.Compression == 4) w.WriteSingleLong(kTagT6Options, 0);
  w.WriteSingleLong(kTagNewSubfileType, uint32_t(P.TIFF_NewSubfileType));
  if (P.TIFF_PageNumber >= 0 || P.TIFF_PageCount >= 0)
    w.WriteMultiShort(R.Data, kTagPageNumber,
                      {uint16_t(std::clamp(P.TIFF_PageNumber, 0, 65535)),
                       uint16_t(std::clamp(P.TIFF_PageCount, 0, 65535))},
                      R.Aborting);
}

// The metadata blocks: IPTC, XMP, annotations, ICC profile, Photoshop data.
void WriteMetadataBlocks(TTIFFWrite& R) {
  TIETIFFIFDWriter& w = R.W;
  TIOParams& P = R.P;
  TStream* data = R.Data;
  bool& aborting = R.Aborting;
  if (TIEIPTCInfoList* iptc = P.IPTC_Info()) {
    std::vector<uint8_t> buf;
    int32_t len = 0;
    iptc->SaveToStandardBuffer(buf, len, false);
    if (len > 0 && size_t(len) <= buf.size()) {
      std::vector<uint32_t> longs((size_t(len) + 3) / 4, 0);
      for (int32_t i = 0; i < len; ++i) longs[size_t(i) / 4] |= uint32_t(buf[size_t(i)]) << (8 * (i % 4));
      w.WriteMultiLongEx(data, kTagIPTC, longs.data(), int32_t(longs.size()), aborting);
    }
  }
  if (!P.XMP_Info().empty())
    w.WriteArrayOfByte(data, kTagXMP, ttByte, TIEArrayOfByte(P.XMP_Info().begin(), P.XMP_Info().end()), aborting);
  if (TIEImagingAnnot* ia = P.ImagingAnnotOrNull()) {
    const std::vector<uint8_t> b = ia->SaveToStandardBuffer();
    if (!b.empty()) w.WriteArrayOfByte(data, kTagImagingAnnot, ttByte, b, aborting);
  }
  if (TIEVazuzAdAnnot* va = P.VazuzAdAnnot()) {
    const std::vector<uint8_t> b = va->SaveToBuffer();
    if (!b.empty()) w.WriteArrayOfByte(data, uint16_t(IEGetGlobalSettings()->ObjectsTIFFTag()), ttByte, b, aborting);
  }
  if (TIEICC* icc = P.InputICCProfileOrNull())
    if (icc->RawLen() > 0 && icc->IsValid() && !icc->Applied())
      w.WriteArrayOfByte(data, kTagICC, ttUndefined, TIEArrayOfByte(icc->Raw(), icc->Raw() + icc->RawLen()), aborting);
  if (!P.TIFF_PhotoshopImageResources.empty())
    w.WriteArrayOfByte(data, kTagPhotoshop, ttByte, P.TIFF_PhotoshopImageResources, aborting);
  if (TStream* psd = P.TIFF_PhotoshopImageSourceData()) w.WriteStream(data, kTagPhotoshopSource, ttUndefined, psd, aborting);
}

// A palette page's colour map; the palette written is left to the caller.
void WriteColorMap(TTIFFWrite& R) {
  const TTIFFWriterContext& ctx = R.Ctx;
  if (ctx.Photomet != ioTIFF_RGBPALETTE || ctx.Palette.empty()) return;
  const int32_t n = std::min(1 << std::clamp(ctx.BitsPerSample, 1, 8), 256);
  std::vector<uint16_t> map(size_t(n) * 3);
  for (int32_t i = 0; i < n; ++i) {
    map[size_t(i)] = uint16_t(ctx.Palette[size_t(i)].r * 257u);
    map[size_t(n + i)] = uint16_t(ctx.Palette[size_t(i)].g * 257u);
    map[size_t(2 * n + i)] = uint16_t(ctx.Palette[size_t(i)].b * 257u);
  }
  R.W.WriteMultiShort(R.Data, kTagColorMap, map, R.Aborting);
  R.P.InitColorMap(n, ctx.Palette.data());
}

// Stage 7: the directory at the end and the link to it: the header of a new
// file or the insertion point.
void WriteDirectory(TTIFFWrite& R) {
  TStream* stream = R.Stream;
  stream->Seek(0, soEnd);
  IEAlignStreamWord(stream, R.Aborting);
  const int64_t dirPos = stream->Position();
  const uint32_t p = Int64ToDWordChecked(dirPos);
  R.W.WriteIFD(stream, R.Insert ? R.NextOffset : 0, R.Aborting);
  const int64_t end = stream->Position();
  if (R.Insert) {
    WriteLE32(stream, R.Aborting, R.LinkPos, p);
  } else {
    const uint8_t h[4] = {'I', 'I', 42, 0};
    stream->SetPosition(R.Start);
    SafeStreamWrite(stream, R.Aborting, h, 4);
    WriteLE32(stream, R.Aborting, R.Start + 4, p);
  }
  stream->SetPosition(end);
}

}  // namespace

int32_t SaveTIFFStream(TStream* Stream, bool Insert, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  bool localAbort = false;
  bool& aborting = Progress.Aborting != nullptr ? *Progress.Aborting : localAbort;
  std::unique_ptr<TIOParams> ownParams;
  if (Params == nullptr) {
    ownParams = std::make_unique<TIOParams>();
    Params = ownParams.get();
  }
  // A new file of tags alone is the record's parameter TIFF.
  if (Bitmap == nullptr && !Insert) {
    IEWriteTIFFParams(Stream, *Params, aborting);
    return 1;
  }
  TTIFFWrite R{Stream, Insert, Bitmap, *Params, Progress, aborting};
  if (!PlanPage(R) || !PlacePage(R)) return 0;
  // Stage 4: the description and resolution, or the whole EXIF group.
  WriteTIFFDescriptionTags(R.W, R.Data, R.P, /*ExifBlock=*/false, R.Aborting);
  if (R.Work != nullptr) {
    WriteStructureTags(R);
    WritePixels(R);
    if (!aborting) {
      WriteSampleTags(R);
      WriteMetadataBlocks(R);
      WriteColorMap(R);
    }
  }
  if (aborting) return R.Result;
  WriteDirectory(R);
  return R.Result;
}

void IEWriteTIFFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress) {
  SaveTIFFStream(Stream, false, Bitmap, IOParams, Progress);
}
