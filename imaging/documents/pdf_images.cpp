// Raster images in a PDF: the image XObject streams with their encodings
// (bi-level rows raw, run-length, CCITT Group 3 or 4, or LZW; colour rows
// raw, LZW or JPEG), the soft mask made from an alpha channel, the image's
// placement on the current page, and the page that holds one image.
//
// The bitmap handed in is only read: an alpha channel that is opaque
// everywhere gives no soft mask but stays on the image.
#include "imaging/documents/pdf_builder.h"

#include "imaging/codecs/ccitt.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/pdf_objects.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/psd_postscript/ps_writer.h"
#include "imaging/tiff/tiff_lzw.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Whether the bitmap carries an alpha channel with any pixel not opaque (the
// channel's own flag is brought up to date; no pixel changes).
bool HasTranslucentAlpha(TIEBitmap* Bitmap) {
  if (Bitmap->PixelFormat() == ie1g) return false;
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  if (!alpha || alpha->Width() != Bitmap->Width() || alpha->Height() != Bitmap->Height()) return false;
  return !alpha->SyncFull();
}

// A colour row in red, green, blue order.
void RgbRow(const uint8_t* Bgr, int32_t Width, std::vector<uint8_t>& Out) {
  Out.resize(size_t(Width) * 3);
  for (int32_t x = 0; x < Width; ++x) {
    Out[size_t(x) * 3] = Bgr[x * 3 + 2];
    Out[size_t(x) * 3 + 1] = Bgr[x * 3 + 1];
    Out[size_t(x) * 3 + 2] = Bgr[x * 3];
  }
}

// One side of the box, completed against the bitmap's size (the library's
// resample-size rule): -1 keeps the aspect from the other side, 0 the
// bitmap's own size, other negatives their absolute value; at least 1.
int32_t CompleteSide(int32_t Side, int32_t Own, int32_t OtherBox, int32_t OtherOwn) {
  if (Side == -1) Side = int32_t(int64_t(Own) * OtherBox / OtherOwn);
  else if (Side == 0) Side = Own;
  else if (Side < 0) Side = -Side;
  return std::max(Side, 1);
}

void CCITTParams(TIEPDFStreamObject& S, int32_t K, int32_t W, int32_t H) {
  S.dict.Add("Filter", new TIEPDFNameObject("CCITTFaxDecode"));
  auto* parms = new TIEPDFDictionaryObject();
  parms->Add("K", new TIEPDFIntegerObject(K));
  parms->Add("BlackIs1", new TIEPDFBooleanObject(true));
  parms->Add("Columns", new TIEPDFIntegerObject(W));
  parms->Add("Rows", new TIEPDFIntegerObject(H));
  parms->Add("EndOfLine", new TIEPDFBooleanObject(false));
  parms->Add("Uncompressed", new TIEPDFBooleanObject(true));
  parms->Add("EncodedByteAlign", new TIEPDFBooleanObject(false));
  parms->Add("EndOfBlock", new TIEPDFBooleanObject(false));
  S.dict.Add("DecodeParms", parms);
}

// Encodes the image's rows into the stream's buffer; false when the
// progress record's abort flag stopped it.
bool EncodeBilevel(TIEPDFStreamObject& S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) {
  const int32_t w = B->Width(), h = B->Height();
  const int32_t r = (w + 7) / 8;
  bool localAbort = false;
  bool& aborting = Progress.Aborting ? *Progress.Aborting : localAbort;
  TMemoryStream coded;
  switch (P->PDF_Compression) {
    case ioPDF_UNCOMPRESSED:
      for (int32_t y = 0; y < h; ++y) S.AddContent(B->Scanline(y), size_t(r));
      return true;
    case ioPDF_RLE: {
      std::vector<uint8_t> all;
      all.reserve(size_t(r) * size_t(h));
      for (int32_t y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(B->Scanline(y));
        all.insert(all.end(), row, row + r);
      }
      std::vector<uint8_t> out;
      IEEncodePSRunLength(all.data(), all.size(), out);
      S.AddContent(out.data(), out.size());
      auto* filter = new TIEPDFArrayObject();
      filter->Add(new TIEPDFNameObject("RunLengthDecode"));
      S.dict.Add("Filter", filter);
      return true;
    }
    case ioPDF_G4FAX:
    case ioPDF_G3FAX2D: {
      const bool g4 = P->PDF_Compression == ioPDF_G4FAX;
      uint8_t pendingByte = 0;
      int32_t pendingBits = 0;
      std::vector<uint8_t> ref;
      // The rows go to the encoder as the container holds them, set bits
      // white; BlackIs1 in the parameters makes a reader take them the same way.
      for (int32_t y = 0; y < h && !aborting; ++y) {
        const auto* row = static_cast<const uint8_t*>(B->Scanline(y));
        if (g4) CCITTEncodeG4Line(row, w, &coded, pendingByte, pendingBits, ref, aborting, 1);
        else CCITTEncodeG3Line(row, w, &coded, pendingByte, pendingBits, ref, aborting, 1);
      }
      if (g4) CCITTEncodeG4Line(nullptr, 0, &coded, pendingByte, pendingBits, ref, aborting, 1);
      else CCITTEncodeG3Line(nullptr, 0, &coded, pendingByte, pendingBits, ref, aborting, 1);
      if (aborting) return false;
      S.AddContent(coded.Memory(), size_t(coded.Size()));
      CCITTParams(S, g4 ? -1 : 1, w, h);
      return true;
    }
    case ioPDF_LZW:
    case ioPDF_JPEG: {
      TIELZWEncoderState state;
      for (int32_t y = 0; y < h && !aborting; ++y)
        EncodeLZWData(static_cast<const uint8_t*>(B->Scanline(y)), r, &coded, state, &aborting);
      EncodeLZWData(nullptr, 0, &coded, state, &aborting);
      if (aborting) return false;
      S.AddContent(coded.Memory(), size_t(coded.Size()));
      S.dict.Add("Filter", new TIEPDFNameObject("LZWDecode"));
      return true;
    }
  }
  return true;
}

bool EncodeColour(TIEPDFStreamObject& S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, bool& Gray) {
  const int32_t w = B->Width(), h = B->Height();
  bool localAbort = false;
  bool& aborting = Progress.Aborting ? *Progress.Aborting : localAbort;
  std::vector<uint8_t> row;
  Gray = false;
  if (P->PDF_Compression == ioPDF_LZW) {
    TMemoryStream coded;
    TIELZWEncoderState state;
    for (int32_t y = 0; y < h && !aborting; ++y) {
      RgbRow(static_cast<const uint8_t*>(B->Scanline(y)), w, row);
      EncodeLZWData(row.data(), int32_t(row.size()), &coded, state, &aborting);
    }
    EncodeLZWData(nullptr, 0, &coded, state, &aborting);
    if (aborting) return false;
    S.AddContent(coded.Memory(), size_t(coded.Size()));
    S.dict.Add("Filter", new TIEPDFNameObject("LZWDecode"));
  } else if (P->PDF_Compression == ioPDF_JPEG) {
    TMemoryStream coded;
    IEWriteJpegStream(&coded, B, P, Progress);
    if (ProgressAborted(Progress)) return false;
    S.AddContent(coded.Memory(), size_t(coded.Size()));
    S.dict.Add("Filter", new TIEPDFNameObject("DCTDecode"));
    Gray = P->JPEG_ColorSpace == ioJPEG_GRAYLEV;
  } else {
    for (int32_t y = 0; y < h; ++y) {
      RgbRow(static_cast<const uint8_t*>(B->Scanline(y)), w, row);
      S.AddContent(row.data(), row.size());
    }
  }
  return true;
}

}  // namespace

void TIEPDFBuilder::AddImage(double X, double Y, int32_t Width, int32_t Height, TIEBitmap* Bitmap, double Rotation,
                             double Opacity, TIOParams* IOParams, TProgressRec& Progress) {
  RequirePage();
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) throw EIEException("PDF image of an empty image");
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  if (pf != ie1g && pf != ie24RGB) throw EIEException("PDF images take 1-bit or 24-bit images only");
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (!(Width < 0 && Height < 0)) {
    Width = CompleteSide(Width, w, Height, h);
    Height = CompleteSide(Height, h, Width, w);
  }
  FlipToPageY(fPageIndex, Y);

  // Soft mask first, so it takes the image's place in the list.
  int32_t maskNumber = 0;
  if (HasTranslucentAlpha(Bitmap)) {
    TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
    auto mask = std::make_unique<TIEPDFStreamObject>();
    mask->dict.Add("Type", new TIEPDFNameObject("XObject"));
    mask->dict.Add("Subtype", new TIEPDFNameObject("Image"));
    mask->dict.Add("ColorSpace", new TIEPDFNameObject("DeviceGray"));
    mask->dict.Add("BitsPerComponent", new TIEPDFIntegerObject(8));
    mask->dict.Add("Width", new TIEPDFIntegerObject(alpha->Width()));
    mask->dict.Add("Height", new TIEPDFIntegerObject(alpha->Height()));
    for (int32_t y = 0; y < alpha->Height(); ++y) mask->AddContent(alpha->Scanline(y), size_t(alpha->Width()));
    // Cached before it is listed: a cache that fails leaves the document
    // without a trace of the object.
    mask->FlushToCache();
    maskNumber = AddIndirectObject(mask.get());
    fImages.push_back(std::move(mask));
  }

  const bool oneBit = pf == ie1g;
  IOParams->BitsPerSample = oneBit ? 1 : 8;
  IOParams->SamplesPerPixel = oneBit ? 1 : 3;
  auto image = std::make_unique<TIEPDFStreamObject>();
  bool gray = oneBit;
  if (oneBit) {
    if (IOParams->PDF_Compression == ioPDF_JPEG) IOParams->PDF_Compression = ioPDF_G3FAX2D;
    if (!EncodeBilevel(*image, Bitmap, IOParams, Progress)) return;
  } else {
    if (!EncodeColour(*image, Bitmap, IOParams, Progress, gray)) return;
  }
  image->dict.Add("ColorSpace", new TIEPDFNameObject(gray ? "DeviceGray" : "DeviceRGB"));
  image->dict.Add("BitsPerComponent", new TIEPDFIntegerObject(oneBit ? 1 : 8));
  image->dict.Insert0("Subtype", new TIEPDFNameObject("Image"));
  image->dict.Insert0("Type", new TIEPDFNameObject("XObject"));
  image->dict.Add("Width", new TIEPDFIntegerObject(w));
  image->dict.Add("Height", new TIEPDFIntegerObject(h));
  if (maskNumber) image->dict.Add("SMask", new TIEPDFRefObject(maskNumber, 0));
  image->FlushToCache();
  const int32_t number = AddIndirectObject(image.get());
  const std::string name = std::string("lm") + std::to_string(fImages.size());
  fImages.push_back(std::move(image));

  std::string t = "\nq";
  t += std::string("\n1. 0. 0. 1. ") + PDFFixed2(X + Width / 2.0) + " " + PDFFixed2(Y - Height / 2.0) + " cm";
  if (Rotation != 0) {
    const double a = Rotation * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    t += std::string("\n") + PDFFixed2(c) + " " + PDFFixed2(s) + " " + PDFFixed2(-s) + " " + PDFFixed2(c) + " 0 0 cm";
  }
  t += std::string("\n") + PDFFixed2(Width) + " 0. 0. " + PDFFixed2(Height) + " 0. 0. cm";
  t += std::string("\n1. 0. 0. 1. ") + PDFFixed2(-0.5) + " " + PDFFixed2(-0.5) + " cm";
  t += std::string("\n/") + FillOpacityState(Opacity) + " gs";
  t += std::string("\n/") + name + " Do";
  t += "\nQ";
  AppendPageContent(fPageIndex, t);
  ResourceDictionary("XObject")->Add(name, new TIEPDFRefObject(number, 0));
}

void TIEPDFBuilder::AddImage(double X, double Y, int32_t Width, int32_t Height, TIEBitmap* Bitmap, double Rotation,
                             double Opacity, TIOPDFCompression Compression) {
  TIOParams params;
  params.PDF_Compression = Compression;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  AddImage(X, Y, Width, Height, Bitmap, Rotation, Opacity, &params, progress);
}

int32_t TIEPDFBuilder::AddPageWithImage(TIEBitmap* Bitmap, TIOParams* IOParams, int32_t InsertIndex) {
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  return AddPageWithImage(Bitmap, IOParams, progress, InsertIndex);
}

int32_t TIEPDFBuilder::AddPageWithImage(TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                                        int32_t InsertIndex) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) throw EIEException("PDF image of an empty image");
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  int32_t paperW = IOParams->PDF_PaperWidth, paperH = IOParams->PDF_PaperHeight;
  const int32_t m = IOParams->PDF_PageMargin;
  if (paperW < 1 || paperH < 1) {
    paperW = IEPixelsToPDFPoints(w) + 2 * m;
    paperH = IEPixelsToPDFPoints(h) + 2 * m;
  }
  const int32_t areaW = std::max(paperW - 2 * m, 1), areaH = std::max(paperH - 2 * m, 1);
  const bool shrinkOnly = IOParams->PDF_ImageOptions.Contains(iepioShrinkOnly);
  int32_t boxW = w, boxH = h;
  if (double(w) / areaW > double(h) / areaH) {
    if (w > areaW || !shrinkOnly) {
      boxW = areaW;
      boxH = int32_t(std::nearbyint(double(h) * areaW / w));
    }
  } else if (h > areaH || !shrinkOnly) {
    boxH = areaH;
    boxW = int32_t(std::nearbyint(double(w) * areaH / h));
  }
  boxW = std::max(boxW, 1);
  boxH = std::max(boxH, 1);
  int32_t left = 0, top = 0;
  if (IOParams->PDF_ImageOptions.Contains(iepioCentered)) {
    left = int32_t(std::trunc(areaW / 2.0 - boxW / 2.0));
    top = int32_t(std::trunc(areaH / 2.0 - boxH / 2.0));
  }
  const int32_t page = AddPage(paperW, paperH, InsertIndex);
  AddImage(m + left, m + top, boxW, boxH, Bitmap, 0, 1, IOParams, Progress);
  ApplyChanges(false);
  return page;
}
