// The layers document and the common record head: the bounded reader and
// the writer, the head and its versions, the peek at a record and the
// document loop.
#include "imaging/layers/layer_stream.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/font.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using ie_geometry::RoundInt;

namespace {

constexpr char kMagic[] = "VAZUZADLAYERS";
constexpr int kMagicLength = 13;
// The longest text a record may hold (code units) and the most layers a
// document may list: far beyond real documents, small enough that a forged
// count cannot make us allocate without end.
constexpr int64_t kMaxTextUnits = 16 * 1024 * 1024;
constexpr int32_t kMaxLayerCount = 1'000'000;
// The smallest record: size, version, kind and the GUID.
constexpr int64_t kMinRecordSize = 4 + 4 + 4 + 16;

[[noreturn]] void Truncated() { throw EIEException("Layer stream is truncated"); }

int32_t TruncToInt32(double V) {
  if (!std::isfinite(V)) return 0;
  V = std::trunc(V);
  if (V >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (V <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(V);
}

int32_t RoundToInt32(double V) {
  if (!std::isfinite(V)) return 0;
  if (V >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (V <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return RoundInt(V);
}

void WriteShadow(TIELayerWriter& W, const TIEVSoftShadow& S, bool LongForm) {
  W.Bool(S.Enabled);
  W.F64(S.Radius);
  if (LongForm) {
    W.F64(S.OffsetX), W.F64(S.OffsetY);
  } else {
    W.I32(S.OffsetX), W.I32(S.OffsetY);
  }
  W.I32(S.Intensity);
  const uint8_t c[3] = {S.ShadowColor.b, S.ShadowColor.g, S.ShadowColor.r};
  W.Bytes(c, 3);
}

void ReadShadow(TIELayerReader& R, TIEVSoftShadow& S, bool LongForm) {
  S.Enabled = R.Bool();
  S.Radius = R.Finite(3.0);
  if (LongForm) {
    S.OffsetX = RoundToInt32(R.Finite(0)), S.OffsetY = RoundToInt32(R.Finite(0));
  } else {
    S.OffsetX = R.I32(), S.OffsetY = R.I32();
  }
  S.Intensity = R.I32();
  S.ShadowColor.b = R.U8(), S.ShadowColor.g = R.U8(), S.ShadowColor.r = R.U8();
}

// Gradient bytes of records before 10000: 8 means none, n means gradient n + 1.
uint8_t OldGradientCode(TIEGDIPlusGradient G) { return G == gpgNone ? 8 : uint8_t(G - 1); }
TIEGDIPlusGradient FromOldGradientCode(uint8_t B) {
  if (B == 8) return gpgNone;
  return B + 1 <= gpgBottomRight ? TIEGDIPlusGradient(B + 1) : gpgNone;
}
TIEGDIPlusGradient GradientOf(uint8_t B) { return B <= gpgBottomRight ? TIEGDIPlusGradient(B) : gpgNone; }

}  // namespace

// ---- Reader ----

TIELayerReader::TIELayerReader(TStream* Stream, int64_t End) : fStream(Stream), fEnd(0) { SetEnd(End); }

int64_t TIELayerReader::Position() const { return fStream->Position(); }

int64_t TIELayerReader::Remaining() const { return std::max<int64_t>(0, fEnd - Position()); }

void TIELayerReader::SetEnd(int64_t End) { fEnd = std::min(End, fStream->Size()); }

void TIELayerReader::Need(int64_t Count) const {
  if (Count < 0 || Count > Remaining()) Truncated();
}

void TIELayerReader::Skip(int64_t Count) {
  Need(Count);
  fStream->Seek(Count, soCurrent);
}

void TIELayerReader::Seek(int64_t Pos) {
  if (Pos < 0 || Pos > fEnd) Truncated();
  fStream->SetPosition(Pos);
}

uint8_t TIELayerReader::U8() {
  Need(1);
  uint8_t b;
  fStream->ReadBuffer(&b, 1);
  return b;
}

uint16_t TIELayerReader::U16() {
  Need(2);
  uint8_t b[2];
  fStream->ReadBuffer(b, 2);
  return uint16_t(b[0] | (b[1] << 8));
}

int32_t TIELayerReader::I32() {
  Need(4);
  uint8_t b[4];
  fStream->ReadBuffer(b, 4);
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

double TIELayerReader::F64() {
  Need(8);
  uint8_t b[8];
  fStream->ReadBuffer(b, 8);
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

double TIELayerReader::Finite(double Fallback) {
  const double d = F64();
  return std::isfinite(d) ? d : Fallback;
}

String TIELayerReader::Text() {
  const int32_t n = I32();
  if (n < 0 || n > kMaxTextUnits || int64_t(n) * 2 > Remaining())
    throw EIEException("Layer text length is out of range");
  String s(n, QChar(0));
  for (int32_t i = 0; i < n; ++i) s[i] = QChar(U16());
  return s;
}

std::vector<uint8_t> TIELayerReader::Bytes(int64_t Count) {
  Need(Count);
  std::vector<uint8_t> v(static_cast<size_t>(Count));
  if (Count > 0) fStream->ReadBuffer(v.data(), Count);
  return v;
}

TRect TIELayerReader::Rect() {
  TRect r;
  r.Left = I32(), r.Top = I32(), r.Right = I32(), r.Bottom = I32();
  return r;
}

std::array<uint8_t, 16> TIELayerReader::Guid() {
  Need(16);
  std::array<uint8_t, 16> g{};
  fStream->ReadBuffer(g.data(), 16);
  return g;
}

// ---- Writer ----

int64_t TIELayerWriter::Position() const { return fStream->Position(); }

void TIELayerWriter::U8(uint8_t V) { fStream->WriteBuffer(&V, 1); }

void TIELayerWriter::U16(uint16_t V) {
  const uint8_t b[2] = {uint8_t(V), uint8_t(V >> 8)};
  fStream->WriteBuffer(b, 2);
}

void TIELayerWriter::I32(int32_t V) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(V) >> (8 * i));
  fStream->WriteBuffer(b, 4);
}

void TIELayerWriter::F64(double V) {
  uint64_t u;
  std::memcpy(&u, &V, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
  fStream->WriteBuffer(b, 8);
}

void TIELayerWriter::Text(const String& S) {
  I32(Fit32(S.size()));
  for (QChar c : S) U16(c.unicode());
}

void TIELayerWriter::Bytes(const void* Data, int64_t Count) {
  if (Count > 0) fStream->WriteBuffer(Data, Count);
}

void TIELayerWriter::Rect(const TRect& R) { I32(R.Left), I32(R.Top), I32(R.Right), I32(R.Bottom); }

void TIELayerWriter::Guid(const std::array<uint8_t, 16>& G) { Bytes(G.data(), 16); }

void TIELayerWriter::PatchI32(int64_t Pos, int32_t V) {
  const int64_t here = Position();
  fStream->SetPosition(Pos);
  I32(V);
  fStream->SetPosition(here);
}

int32_t TIELayerWriter::Fit32(int64_t V) {
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
    throw EIEException("Integer out of range");
  return int32_t(V);
}

// ---- Record head ----

void TIELayer::WriteHeader(TIELayerWriter& W, int32_t& V) {
  if (V < kIELayersOldestTarget) V = kIELayersVersion;
  W.I32(TIELayerWriter::Fit32(W.Position()));  // placeholder, patched when the record is complete
  W.I32(V);
  W.I32(int32_t(fKind));
  W.Guid(fGuid);
  W.I32(RoundToInt32(fResizedWidth));
  W.I32(RoundToInt32(fResizedHeight));
  W.Bool(fVisible), W.Bool(fVisibleBox), W.Bool(fSelectable);
  W.I32(fTransparency);
  W.F64(fOpacity);
  if (V >= 8003) W.F64(fFillOpacity);
  W.I32(TruncToInt32(fPosX));
  W.I32(TruncToInt32(fPosY));
  W.Rect(fClientAreaBox);
  W.Bool(fCropped), W.Bool(fLocked);
  W.U8(uint8_t(fOperation));
  W.I32(TIELayerWriter::Fit32(int64_t(fUserData.size())));
  W.Bytes(fUserData.data(), int64_t(fUserData.size()));
  W.Text(fName);
  if (V >= 10100) W.Text(fHint);
  if (V >= 10000) W.Text(fURL);
  W.Bool(fIsMask);
  if (V >= 8003) W.Bool(fMaskInverted);
  W.Bool(fDrawOuter);
  W.F64(fRotate), W.F64(fRotateCenterX), W.F64(fRotateCenterY);
  if (V >= 9000) W.U8(uint8_t(fFlip));
  W.I32(fAlphaEdgeFeathering);
  W.Bool(fSelected);
  W.I32(fGroupIndex);
  W.Bool(fAspectRatioLocked), W.Bool(fAntiAlias);
  W.F64(fOriginalAspectRatio);
  if (V >= 7001) W.I32(int32_t(uint32_t(uint64_t(fTag))));
  W.I32(int32_t(fBorderColor));
  W.I32(fBorderWidth);
  W.I32(int32_t(fFillColor));
  W.I32(int32_t(fFillColor2));
  W.U8(V >= 10000 ? uint8_t(fFillGradient) : OldGradientCode(fFillGradient));
  WriteShadow(W, SoftShadow, V >= 10101);
  if (V >= 9010) WriteShadow(W, InnerGlow, V >= 10101);
  if (V >= 10000) {
    W.I32(TextStyling.BorderWidth);
    W.I32(int32_t(TextStyling.BorderColor));
    W.U8(uint8_t(TextStyling.BorderLineJoin));
    W.I32(TextStyling.FillTransparency1), W.I32(TextStyling.FillTransparency2);
    W.I32(int32_t(TextStyling.FillColor2));
    W.U8(uint8_t(TextStyling.FillGradient));
  }
  if (V >= 10101) W.U8(uint8_t(fRulerMode)), W.U8(uint8_t(fRulerUnits));
  if (V >= 11310) {
    W.U8(fScaleLocking);
  } else if (V >= 10310) {
    W.U8(0);
  }
  if (V >= 11450) W.F64(fModifiedDate);
}

int32_t TIELayer::ReadHeader(TIELayerReader& R) {
  const int64_t start = R.Position();
  const int32_t size = R.I32();
  const int32_t v = R.I32();
  if (v > kIELayersVersion && v <= 99999)
    throw EIEException("Unsupported IEN file version. Update software to newer version");
  if (v < kIELayersFirstRecordVersion || v > kIELayersVersion) throw EIEException("File stream is corrupt");
  if (size < kMinRecordSize || size > R.End() - start) throw EIEException("Layer record size does not fit the stream");
  fLayerSize = size;
  R.SetEnd(start + size);
  (void)R.I32();  // the kind: the document reader peeked it to make this layer
  fGuid = R.Guid();
  fResizedWidth = R.I32();
  fResizedHeight = R.I32();
  fVisible = R.Bool(), fVisibleBox = R.Bool(), fSelectable = R.Bool();
  fTransparency = std::clamp(R.I32(), 0, 255);
  fOpacity = std::clamp(R.Finite(1.0), 0.0, 1.0);
  if (v >= 8003) fFillOpacity = std::clamp(R.Finite(1.0), 0.0, 1.0);
  fPosX = R.I32();
  fPosY = R.I32();
  fClientAreaBox = R.Rect();
  fCropped = R.Bool(), fLocked = R.Bool();
  // Bytes beyond the known blend modes (the format names 128 and up) draw normally.
  const uint8_t op = R.U8();
  fOperation = op <= ielStereoRedGreen ? TIERenderOperation(op) : ielNormal;
  const int32_t userLen = R.I32();
  if (userLen < 0 || userLen > R.Remaining()) throw EIEException("Layer user data length is out of range");
  fUserData = R.Bytes(userLen);
  fName = R.Text();
  if (v >= 10100) fHint = R.Text();
  if (v >= 10000) fURL = R.Text();
  fIsMask = R.Bool();
  if (v >= 8003) fMaskInverted = R.Bool();
  fDrawOuter = R.Bool();
  fRotate = R.Finite(0);
  fRotateCenterX = R.Finite(0.5);
  fRotateCenterY = R.Finite(0.5);
  if (v >= 9000) {
    const uint8_t f = R.U8();
    fFlip = f <= fdNone ? TFlipDir(f) : fdNone;
  }
  fAlphaEdgeFeathering = std::max(0, R.I32());
  fSelected = R.Bool();
  fGroupIndex = R.I32();
  fAspectRatioLocked = R.Bool(), fAntiAlias = R.Bool();
  fOriginalAspectRatio = R.Finite(0);
  // The record keeps 32 bits of the tag; a negative tag comes back negative.
  if (v >= 7001) fTag = int64_t(R.I32());
  fBorderColor = TColor(R.I32());
  fBorderWidth = R.I32();
  fFillColor = TColor(R.I32());
  fFillColor2 = TColor(R.I32());
  const uint8_t g = R.U8();
  fFillGradient = v >= 10000 ? GradientOf(g) : FromOldGradientCode(g);
  ReadShadow(R, SoftShadow, v >= 10101);
  if (v >= 9010) ReadShadow(R, InnerGlow, v >= 10101);
  if (v >= 10000) {
    TextStyling.BorderWidth = R.I32();
    TextStyling.BorderColor = TColor(R.I32());
    TextStyling.BorderLineJoin = std::min<int32_t>(R.U8(), 3);
    TextStyling.FillTransparency1 = std::clamp(R.I32(), 0, 255);
    TextStyling.FillTransparency2 = std::clamp(R.I32(), 0, 255);
    TextStyling.FillColor2 = TColor(R.I32());
    TextStyling.FillGradient = GradientOf(R.U8());
  }
  if (v >= 10101) {
    const uint8_t m = R.U8(), u = R.U8();
    fRulerMode = m <= iermLabel ? TIERulerMode(m) : iermNone;
    fRulerUnits = u < kIEUnitsCount ? TIEUnits(u) : ieuPixels;
  }
  if (v >= 11310) {
    fScaleLocking = R.U8() & (ieslBorder | ieslFont | ieslSize);
  } else {
    if (v >= 10310) R.Skip(1);
    fScaleLocking = 0;
  }
  if (v >= 11450) fModifiedDate = R.Finite(0);
  return v;
}

void TIELayer::SaveToStream(TStream* Stream, bool MetaOnly, TIOFileType CompressionFormat, int32_t IENVersion) {
  BeforeSave();
  TIELayerWriter w(Stream);
  const int64_t start = w.Position();
  WriteHeader(w, IENVersion);
  WriteKindPart(w, IENVersion, MetaOnly, CompressionFormat);
  const int32_t size = TIELayerWriter::Fit32(w.Position() - start);
  w.PatchI32(start, size);
  fLayerSize = size;
}

void TIELayer::LoadFromStream(TStream* Stream) {
  TIELayerReader r(Stream, Stream->Size());
  const int64_t start = r.Position();
  {
    TUpdateLock lock(*this);
    const int32_t v = ReadHeader(r);
    ReadKindPart(r, v);
    fModified = false;
  }
  // Whatever the kind part left unread (a newer writer's additions) is skipped.
  Stream->SetPosition(start + fLayerSize);
  RecordRead();
}

// ---- Fonts ----

void IEWriteLayerFont(TIELayerWriter& W, const TFont& F) {
  W.Text(F.Name);
  W.U8(uint8_t(F.Charset));
  W.I32(int32_t(F.Color));
  W.I32(F.Height());
  W.U8(F.Style.Bits());
}

void IEReadLayerFont(TIELayerReader& R, TFont& F) {
  F.Name = R.Text();
  F.Charset = TFontCharset(R.U8());
  F.Color = TColor(R.I32());
  // A height beyond any screen is refused as a font, so drawing stays bounded.
  const int32_t h = R.I32();
  F.SetHeight(std::clamp(h, -5000, 5000));
  F.Style = TFontStyles::FromBits(R.U8());
}

// ---- Document ----

bool IEIsLayersStream(TStream* Stream) {
  TStreamPositionGuard keep(Stream);
  uint8_t head[kIELayersHeadSize];
  if (Stream->Read(head, kIELayersHeadSize) != kIELayersHeadSize) return false;
  if (std::memcmp(head, kMagic, kMagicLength) != 0) return false;
  const int32_t version = int32_t(uint32_t(head[13]) | uint32_t(head[14]) << 8 | uint32_t(head[15]) << 16 |
                                  uint32_t(head[16]) << 24);
  return version > 0;
}

void IEPeekLayerHeader(TStream* Stream, bool RestorePosition, int32_t& Size, TIELayerKind& Kind,
                       std::array<uint8_t, 16>& Guid) {
  const int64_t start = Stream->Position();
  TIELayerReader r(Stream, Stream->Size());
  Size = r.I32();
  (void)r.I32();
  Kind = TIELayerKind(uint8_t(r.I32() & 0xFF));
  Guid = r.Guid();
  if (RestorePosition) Stream->SetPosition(start);
}

std::unique_ptr<TIELayer> IECreateLayerOfKind(TIELayerKind Kind, TIELayerOwner* Owner) {
  switch (Kind) {
    case ielkImage:
      return std::make_unique<TIEImageLayer>(Owner);
    case ielkShape:
      return std::make_unique<TIEShapeLayer>(Owner);
    case ielkPolyline:
      return std::make_unique<TIEPolylineLayer>(Owner);
    case ielkAngle:
      return std::make_unique<TIEAngleLayer>(Owner);
    case ielkLine:
      return std::make_unique<TIELineLayer>(Owner);
    case ielkText:
      return std::make_unique<TIETextLayer>(Owner);
  }
  throw EIEException("Unknown layer kind");
}

namespace {

// Skips one PNG file (signature, then chunks up to IEND) in the reader.
void SkipPng(TIELayerReader& R) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const std::vector<uint8_t> got = R.Bytes(8);
  if (std::memcmp(got.data(), sig, 8) != 0) throw EIEException("Layer thumbnail is damaged");
  for (;;) {
    const std::vector<uint8_t> h = R.Bytes(8);
    const uint32_t len = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
    if (len > 0x7FFFFFFFu) throw EIEException("Layer thumbnail is damaged");
    R.Skip(int64_t(len) + 4);
    if (std::memcmp(h.data() + 4, "IEND", 4) == 0) return;
  }
}

// The thumbnail as the document stores it: narrow pictures are dropped,
// larger ones scaled down to the global thumbnail size.
std::unique_ptr<TIEBitmap> ThumbnailOf(const TIEBitmap* Source) {
  const int32_t size = IEGetGlobalSettings()->ThumbnailSize();
  if (!Source || size < 1) return nullptr;
  auto t = std::make_unique<TIEBitmap>();
  t->Assign(const_cast<TIEBitmap*>(Source));
  if (t->Width() < 5 || t->Height() <= 4) return nullptr;
  const TResampleFilter f = IEGetGlobalSettings()->DefaultResampleFilter();
  if (t->Height() > t->Width() && t->Width() > size) {
    t->Resample(size, std::max(1, int32_t(int64_t(t->Height()) * size / t->Width())), f);
  } else if (t->Height() > size) {
    t->Resample(std::max(1, int32_t(int64_t(t->Width()) * size / t->Height())), size, f);
  }
  return t;
}

void WriteThumbnail(TIELayerWriter& W, const TIEBitmap& Thumb, int32_t Version) {
  const int64_t at = W.Position();
  W.I32(0);
  auto io = TVazuzAdIO::CreateFromBitmap(const_cast<TIEBitmap*>(&Thumb));
  io->SaveToStream(W.Stream(), Version < 9030 ? ioPNG : ioJPEG);
  W.PatchI32(at, TIELayerWriter::Fit32(W.Position() - at));
}

}  // namespace

void IELayersSaveToStream(TStream* Stream, const std::vector<TIELayer*>& Records, const TIELayersSaveOptions& Options) {
  int32_t version = Options.Version < kIELayersOldestTarget ? kIELayersVersion : Options.Version;
  TIELayerWriter w(Stream);
  w.Bytes(kMagic, kMagicLength);
  w.I32(version);
  w.I32(Options.Compression);
  w.I32(TIELayerWriter::Fit32(int64_t(Records.size())));
  // The extension: the rectangle that encloses every layer.
  int32_t right = 0, bottom = 0;
  for (TIELayer* l : Records) {
    const TRect r = l->LayerRect();
    right = std::max(right, r.Right), bottom = std::max(bottom, r.Bottom);
  }
  w.I32(right), w.I32(bottom);
  w.Text(Options.Description);
  w.Bool(Options.FirstIsLayer0);
  std::unique_ptr<TIEBitmap> thumb = ThumbnailOf(Options.Thumbnail);
  w.Bool(thumb != nullptr);
  if (thumb) WriteThumbnail(w, *thumb, version);
  for (TIELayer* l : Records) l->SaveToStream(Stream, false, Options.Compression, version);
}

bool IELayersLoadFromStream(TStream* Stream, TIELayerOwner* Owner, TIELayerList& Layers, TIELayersDocumentInfo& Info) {
  TIELayerReader r(Stream, Stream->Size());
  if (r.Remaining() < kIELayersHeadSize) return false;
  const std::vector<uint8_t> magic = r.Bytes(kMagicLength);
  if (std::memcmp(magic.data(), kMagic, kMagicLength) != 0) return false;
  TIELayersDocumentInfo info;
  info.Version = r.I32();
  info.Compression = r.I32();
  info.LayerCount = r.I32();
  if (info.Version <= 0) return false;
  if (info.Version > kIELayersVersion && info.Version <= 99999)
    throw EIEException("Unsupported IEN file version. Update software to newer version");
  if (info.Version > kIELayersVersion) throw EIEException("File stream is corrupt");
  if (info.LayerCount < 0 || info.LayerCount > kMaxLayerCount) throw EIEException("Layer count is out of range");
  if (info.Version >= 7000) {
    info.Width = r.I32(), info.Height = r.I32();
    info.Description = r.Text();
    if (info.Version >= 8002) info.FirstIsLayer0 = r.Bool();
    info.HadThumbnail = r.Bool();
    if (info.HadThumbnail) {
      if (info.Version >= 7003) {
        const int64_t at = r.Position();
        const int32_t size = r.I32();
        if (size < 4 || size > r.End() - at) throw EIEException("Layer thumbnail size is out of range");
        r.Seek(at + size);
      } else {
        SkipPng(r);
      }
    }
  }
  // Each record takes at least its head, so the count must fit the bytes left.
  const int64_t minRecord = info.Version >= kIELayersFirstRecordVersion ? kMinRecordSize : 30;
  if (int64_t(info.LayerCount) * minRecord > r.Remaining()) throw EIEException("Layer count is out of range");

  TIELayerList read;
  read.reserve(size_t(info.LayerCount));
  for (int32_t n = 0; n < info.LayerCount; ++n) {
    if (info.Version >= kIELayersFirstRecordVersion) {
      int32_t size = 0;
      TIELayerKind kind = ielkImage;
      std::array<uint8_t, 16> guid{};
      IEPeekLayerHeader(Stream, true, size, kind, guid);
      std::unique_ptr<TIELayer> l = IECreateLayerOfKind(kind, Owner);
      l->LoadFromStream(Stream);
      read.push_back(std::move(l));
    } else {
      auto l = std::make_unique<TIEImageLayer>(Owner);
      l->ReadLegacyRecord(Stream, info.Version, info.Compression);
      read.push_back(std::move(l));
    }
  }
  if (info.Version < 7000 && !read.empty() && read.front()->Kind() == ielkImage) {
    TIEBitmap* b = static_cast<TIEImageLayer*>(read.front().get())->Bitmap();
    info.Width = b->Width(), info.Height = b->Height();
  }
  Layers = std::move(read);
  Info = info;
  return true;
}
