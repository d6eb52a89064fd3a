// The image layer's part of a layer record: the magnifier, the filter, and
// the bitmap as zlib-packed or plain raw container data or as an embedded
// PNG or JPEG file; and the legacy records of documents older than 6400.
#include "imaging/layers/image_layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/zlib_stream.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "platform/os/system_info.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>

namespace {

constexpr TIOFileType kCodingZlib = -1;
constexpr TIOFileType kCodingRaw = -2;

const TIEZlibMessages kLayerZlib{
    "The layer image compressor could not be started", "The layer image could not be compressed",
    "The layer image decompressor could not be started", "Layer image data ends early",
    "Layer image data is damaged", "Layer image data is larger than the memory can hold"};

// Embedded files are read only in the formats the document writes.
bool EmbeddedCodingAllowed(TIOFileType Coding) { return Coding == ioPNG || Coding == ioJPEG; }

// True when every alpha value is 255 (or there is no alpha channel); the
// bitmap is left as it is.
bool AlphaFullyOpaque(TIEBitmap& B) {
  TIEBitmap* a = B.AlphaChannelOpt();
  if (!a) return true;
  for (int32_t y = 0; y < a->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(a->Scanline(y));
    for (int32_t x = 0; x < a->Width(); ++x)
      if (row[x] != 255) return false;
  }
  return true;
}

// What the record stores for a requested compression.
TIOFileType CodingFor(TIOFileType Compression, TIEBitmap& B) {
  if (Compression == ioTIFF || Compression == 10001) return kCodingZlib;
  if (Compression >= 9998) Compression = AlphaFullyOpaque(B) ? ioJPEG : Compression - 10000;
  if (Compression == kCodingZlib || Compression == kCodingRaw || EmbeddedCodingAllowed(Compression)) return Compression;
  // Any other type would make a record that no reader accepts: pack it instead.
  return kCodingZlib;
}

void ReadRawData(TIELayerReader& R, TIEBitmap& B, bool Zipped) {
  const int32_t size = R.I32();
  if (size <= 0 || size > R.Remaining()) throw EIEException("Layer image data size is out of range");
  const std::vector<uint8_t> data = R.Bytes(size);
  bool ok;
  if (Zipped) {
    TReadOnlyMemoryStream packed(data.data(), int64_t(data.size()));
    TMemoryStream raw;
    IEZlibInflate(&packed, raw, GetPhysicalMemorySize() / 2, kLayerZlib);
    ok = B.LoadRawFromBufferOrStream(raw.Memory(), raw.Size(), nullptr);
  } else {
    ok = B.LoadRawFromBufferOrStream(data.data(), int64_t(data.size()), nullptr);
  }
  if (!ok) throw EIEException("The layer's image data cannot be read");
}

void ReadEmbeddedFile(TIELayerReader& R, TIEBitmap& B, TIOFileType Coding, bool Native) {
  if (!EmbeddedCodingAllowed(Coding)) throw EIEException("Layer image coding is not allowed");
  // The decoder sees only the bytes of this record.
  const std::vector<uint8_t> data = R.Bytes(R.Remaining());
  TReadOnlyMemoryStream file(data.data(), int64_t(data.size()));
  auto io = TVazuzAdIO::CreateFromBitmap(&B);
  io->Params()->NativePixelFormat = Native;
  if (!io->LoadFromStream(&file, Coding) || io->Aborting())
    throw EIEException("The layer's image data cannot be read");
}

}  // namespace

void TIEImageLayer::WriteKindPart(TIELayerWriter& W, int32_t, bool MetaOnly, TIOFileType Compression) {
  uint8_t mag[24] = {};
  W.Bool(Magnify.Enabled);
  W.Bytes(mag, 7);
  W.F64(Magnify.Rate);
  W.U8(uint8_t(Magnify.Style));
  W.U8(uint8_t(Magnify.Source));
  W.Bytes(mag, 6);
  W.U8(uint8_t(fResampleFilter));
  W.Bool(fUseResampleFilter);
  // Any bitmap with pixels is stored, one pixel wide or high included: left
  // out, such an image would read back empty.
  const bool has = !MetaOnly && fBitmap->Width() >= 1 && fBitmap->Height() >= 1;
  const TIOFileType coding = CodingFor(Compression, *fBitmap);
  W.Bool(has);
  W.I32(coding);
  if (!has) return;
  if (coding == kCodingZlib || coding == kCodingRaw) {
    const int64_t at = W.Position();
    W.I32(0);
    if (coding == kCodingZlib) {
      TMemoryStream raw;
      fBitmap->SaveRawToBufferOrStream(nullptr, 0, &raw, false);
      IEZlibDeflate(raw.Memory(), raw.Size(), W.Stream(), kLayerZlib);
    } else {
      fBitmap->SaveRawToBufferOrStream(nullptr, 0, W.Stream(), false);
    }
    W.PatchI32(at, TIELayerWriter::Fit32(W.Position() - at - 4));
    return;
  }
  auto io = TVazuzAdIO::CreateFromBitmap(fBitmap.get());
  io->Params()->UpdateBitDepth(fBitmap->PixelFormat() == ie1g || fBitmap->PixelFormat() == ie8g ? fBitmap->PixelFormat()
                                                                                                 : ie24RGB,
                               coding);
  io->SaveToStream(W.Stream(), coding);
  if (io->Aborting()) throw EIEException("The layer's image could not be written");
}

void TIEImageLayer::ReadKindPart(TIELayerReader& R, int32_t) {
  Magnify.Enabled = R.Bool();
  R.Skip(7);
  Magnify.Rate = R.Finite(2.0);
  const uint8_t style = R.U8(), source = R.U8();
  Magnify.Style = style <= iemEllipse ? TIEMagnifyStyle(style) : iemRectangle;
  Magnify.Source = source <= iemCanvas ? TIEMagnifySource(source) : iemCanvas;
  R.Skip(6);
  const uint8_t filter = R.U8();
  fResampleFilter = filter <= rfWICCubicHQ ? TResampleFilter(filter) : rfFastLinear;
  fUseResampleFilter = R.Bool();
  const bool has = R.Bool();
  const TIOFileType coding = R.I32();
  if (!has) return;
  WaitOwnerReady();
  // The bitmap is decoded apart, so that damaged data leaves the old one.
  auto b = std::make_unique<TIEBitmap>();
  if (coding == kCodingZlib || coding == kCodingRaw) {
    ReadRawData(R, *b, coding == kCodingZlib);
  } else {
    ReadEmbeddedFile(R, *b, coding, fIsMask);
  }
  fBitmap = std::move(b);
}

void TIEImageLayer::RecordRead() {
  fCachedLayerBitmapValid = fCachedDrawBitmapValid = false;
  fBitmap->SetModified(false);
}

void TIEImageLayer::ReadLegacyRecord(TStream* Stream, int32_t L, TIOFileType Compression) {
  if (!Owner()) throw EIEException("Owner not assigned");
  TIELayerReader r(Stream, Stream->Size());
  {
    TUpdateLock lock(*this);
    fVisible = r.Bool();
    fVisibleBox = r.Bool();
    fTransparency = std::clamp(r.I32(), 0, 255);
    if (L >= 7) fOpacity = std::clamp(r.Finite(1.0), 0.0, 1.0);
    fPosX = r.I32();
    fPosY = r.I32();
    fCropped = r.Bool();
    fLocked = r.Bool();
    r.Skip(1 + 8 + 1);
    if (L >= 3) r.Skip(1);
    const uint8_t op = r.U8();
    fOperation = op <= ielStereoRedGreen ? TIERenderOperation(op) : ielNormal;
    const int32_t w = r.I32(), h = r.I32();
    fResizedWidth = std::max(0, w);
    fResizedHeight = std::max(0, h);
    if (L >= 3) {
      r.Skip(2);
      const int32_t n = r.I32();
      if (n < 0 || n > r.Remaining()) throw EIEException("Layer text length is out of range");
      const std::vector<uint8_t> name = r.Bytes(n);
      fName = AnsiToString(reinterpret_cast<const char*>(name.data()), name.size());
      const int32_t userLen = r.I32();
      if (userLen < 0 || userLen > r.Remaining()) throw EIEException("Layer user data length is out of range");
      fUserData = r.Bytes(userLen);
      fIsMask = r.Bool();
    }
    if (L >= 4) fSelectable = r.Bool();
    if (L >= 6) fDrawOuter = r.Bool();
    if (L >= 8) fAlphaEdgeFeathering = std::max(0, r.I32());
    if (L >= 9) {
      fRotateCenterX = r.Finite(0.5);
      fRotateCenterY = r.Finite(0.5);
      fRotate = r.Finite(0);
      fGroupIndex = r.I32();
      fSelected = r.Bool();
    }
    const int64_t a = r.I32(), b = r.I32();
    const int64_t after = r.Position();
    fClientAreaBox = TRect{};
    if (a + b < 0 || a + b > r.End()) throw EIEException("Layer image data size is out of range");
    r.Seek(a + b);
    auto bmp = std::make_unique<TIEBitmap>();
    if (Compression == kCodingZlib || Compression == kCodingRaw) {
      ReadRawData(r, *bmp, Compression == kCodingZlib);
    } else {
      ReadEmbeddedFile(r, *bmp, Compression, fIsMask);
    }
    fBitmap = std::move(bmp);
    fModified = false;
    Stream->SetPosition(after);
  }
  RecordRead();
}
