// DICOM writer and tag injector. Output goes through an 8,192-byte
// buffered writer; lengths that are known only afterwards (the meta group,
// sequences, items, the pixel data) are patched by seeking back.
#include "imaging/dicom/dicom_writer.h"

#include "imaging/codecs/jpeg2000_codec.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/dicom/dicom_reader.h"
#include "imaging/dicom/dicom_rle.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/buffered_streams.h"
#include "platform/rtl/streams.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kWriteBufferSize = 8192;
constexpr int64_t kCopyBlock = 1048576;
constexpr const char* kTSImplicit = "1.2.840.10008.1.2";
constexpr const char* kTSExplicitLittle = "1.2.840.10008.1.2.1";
constexpr const char* kTSExplicitBig = "1.2.840.10008.1.2.2";
constexpr const char* kTSJpegBaseline = "1.2.840.10008.1.2.4.50";
constexpr const char* kTSJpegExtended = "1.2.840.10008.1.2.4.51";
constexpr const char* kTSJ2kLossless = "1.2.840.10008.1.2.4.90";
constexpr const char* kTSJ2k = "1.2.840.10008.1.2.4.91";
constexpr const char* kTSRLE = "1.2.840.10008.1.2.5";
constexpr const char* kSecondaryCapture = "1.2.840.10008.5.1.4.1.1.7";
// The root under which UUID-derived UIDs are made.
constexpr const char* kUuidRoot = "2.25.";

uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

bool LongLengthVR(TIEDicomTagType VR) {
  return VR == dvOB || VR == dvOF || VR == dvOW || VR == dvSQ || VR == dvUN || VR == dvUT || VR == dvUnknown;
}

// Text VRs are padded with a blank, UIDs and binary values with zero.
bool TextVR(TIEDicomTagType VR) {
  switch (VR) {
    case dvAE: case dvAS: case dvCS: case dvDA: case dvDS: case dvDT: case dvIS: case dvLO: case dvLT:
    case dvPN: case dvSH: case dvST: case dvTM: case dvUT: case dvUR: return true;
    default: return false;
  }
}

AnsiString TrimmedTagText(const TIEDicomTags* Tags, uint16_t Group, uint16_t Element) {
  return Tags->GetTagString(Group, Element).trimmed().toStdString();
}

// A UID of the UUID form: "2.25." and the 128-bit value in decimal.
AnsiString NewUid() {
  const QByteArray raw = QUuid::createUuid().toRfc4122();
  // 128-bit number as decimal, by repeated division of the bytes.
  std::vector<uint8_t> n(raw.begin(), raw.end());
  AnsiString digits;
  while (std::any_of(n.begin(), n.end(), [](uint8_t b) { return b != 0; })) {
    uint32_t rem = 0;
    for (uint8_t& b : n) {
      const uint32_t cur = (rem << 8) | b;
      b = uint8_t(cur / 10);
      rem = cur % 10;
    }
    digits.insert(digits.begin(), char('0' + rem));
  }
  return kUuidRoot + (digits.empty() ? AnsiString("0") : digits);
}

class TWriter {
 public:
  TWriter(TIEDicomWriteContext& Context) : C(Context), S(*Context.Stream) {}

  void U16(uint16_t v, bool Little) {
    if (!Little) v = Swap16(v);
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    S.WriteBuffer(b, 2);
  }
  void U32(uint32_t v, bool Little) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    if (!Little) std::reverse(b, b + 4);
    S.WriteBuffer(b, 4);
  }
  void Bytes(const void* p, int64_t n) {
    if (n > 0) S.WriteBuffer(p, n);
  }
  int64_t Pos() { return S.Position(); }
  void PatchU32(int64_t At, uint32_t v, bool Little) {
    const int64_t back = S.Position();
    S.Seek(At, soBeginning);
    U32(v, Little);
    S.Seek(back, soBeginning);
  }

  void Tag(const TIEDicomTag& T) {
    const bool little = T.Group == 0x0002 || C.LittleEndian;
    if (T.Group != 0x0002 && C.GroupLengthPos > 0) {
      // The meta group ends here: its length counts the bytes after its own
      // value.
      PatchU32(C.GroupLengthPos, uint32_t(Pos() - C.GroupLengthPos - 4), true);
      C.GroupLengthPos = 0;
    }
    TIEDicomTagType vr = T.DataType;
    if (vr == dvUnknown) vr = dvUN;
    if (vr == dvUSorSS) vr = dvSS;
    // Value as written: even length, numbers in the file's order.
    std::vector<uint8_t> value(T.Data.begin(), T.Data.begin() + std::min<size_t>(T.Data.size(), size_t(std::max(T.DataLen, 0))));
    if (!little) SwapValueToLittleEndian(value.data(), int64_t(value.size()), vr);
    if (value.size() % 2 != 0) value.push_back(TextVR(vr) ? ' ' : 0);
    const bool hasItems = T.Children != nullptr && !T.Children->empty();
    if (hasItems) vr = dvSQ;
    // A value too long for a 16-bit length keeps its bytes as UN.
    if (!LongLengthVR(vr) && value.size() > 0xFFFF) vr = dvUN;
    U16(T.Group, little);
    U16(T.Element, little);
    const AnsiString letters = IEDicomVRToString(vr);
    Bytes(letters.data(), 2);
    int64_t lengthPos;
    if (LongLengthVR(vr)) {
      U16(0, little);
      lengthPos = Pos();
      U32(uint32_t(value.size()), little);
    } else {
      lengthPos = Pos();
      U16(uint16_t(value.size()), little);
    }
    if (T.Group == 0x0002 && T.Element == 0x0000) C.GroupLengthPos = Pos();
    if (!hasItems) {
      Bytes(value.data(), int64_t(value.size()));
      return;
    }
    const int64_t start = Pos();
    for (const auto& item : *T.Children) {
      U16(0xFFFE, little);
      U16(0xE000, little);
      const int64_t itemLengthPos = Pos();
      U32(0, little);
      const int64_t itemStart = Pos();
      for (int32_t i = 0; i < item->Count(); ++i) Tag(*item->GetTag(i));
      PatchU32(itemLengthPos, uint32_t(Pos() - itemStart), little);
    }
    PatchU32(lengthPos, uint32_t(Pos() - start), little);
  }

  TIEDicomWriteContext& C;
  TIEBufferedWriteStream& S;
};

void Report(TIEDicomWriteContext& C, int32_t Base, int64_t Row, int64_t Rows, int32_t Parts) {
  if (Rows <= 0) return;
  const int32_t per = Base + int32_t(Row * 100 / Rows) / Parts;
  if (per != C.LProgress) ProgressReportChanged(C.Progress, per, C.LProgress);
}

// The native rows of Bitmap.
void WriteNative(TIEDicomWriteContext& C, TWriter& W, TIEBitmap* B) {
  const int32_t width = B->Width(), height = B->Height();
  const bool little = C.LittleEndian;
  switch (B->PixelFormat()) {
    case ie1g: {
      // Bits run on across rows, the first pixel in the lowest bit.
      const int64_t total = int64_t(width) * height;
      std::vector<uint8_t> packed(static_cast<size_t>((total + 7) / 8), 0);
      for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(B->Scanline(y));
        for (int32_t x = 0; x < width; ++x)
          if ((row[x >> 3] >> (7 - (x & 7))) & 1) {
            const int64_t i = int64_t(y) * width + x;
            packed[size_t(i >> 3)] |= uint8_t(1 << (i & 7));
          }
      }
      W.Bytes(packed.data(), int64_t(packed.size()));
      break;
    }
    case ie8g:
      for (int32_t y = 0; y < height; ++y) {
        W.Bytes(B->Scanline(y), width);
        Report(C, 0, y + 1, height, 1);
      }
      break;
    case ie16g: {
      std::vector<uint16_t> row(static_cast<size_t>(width));
      for (int32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), B->Scanline(y), size_t(width) * 2);
        if (!little)
          for (uint16_t& v : row) v = Swap16(v);
        W.Bytes(row.data(), int64_t(width) * 2);
        Report(C, 0, y + 1, height, 1);
      }
      break;
    }
    case ie24RGB: {
      std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
      for (int32_t y = 0; y < height; ++y) {
        const TRGB* src = static_cast<const TRGB*>(B->Scanline(y));
        for (int32_t x = 0; x < width; ++x) {
          row[size_t(x) * 3] = src[x].r;
          row[size_t(x) * 3 + 1] = src[x].g;
          row[size_t(x) * 3 + 2] = src[x].b;
        }
        W.Bytes(row.data(), int64_t(row.size()));
        Report(C, 0, y + 1, height, 1);
      }
      break;
    }
    default: throw EIEException("Unsupported pixel format");
  }
}

void WriteRle(TIEDicomWriteContext& C, TWriter& W, TIEBitmap* B) {
  const int32_t width = B->Width(), height = B->Height();
  int segments = 0;
  switch (B->PixelFormat()) {
    case ie8g: segments = 1; break;
    case ie16g: segments = 2; break;
    case ie24RGB: segments = 3; break;
    default: throw EIEException("Unsupported pixel format");
  }
  // Segments are coded in memory first so that the header can name their
  // offsets before them.
  std::vector<std::vector<uint8_t>> coded(static_cast<size_t>(segments));
  std::vector<uint8_t> plane(static_cast<size_t>(width));
  for (int s = 0; s < segments; ++s) {
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(B->Scanline(y));
      for (int32_t x = 0; x < width; ++x) {
        switch (B->PixelFormat()) {
          case ie8g: plane[size_t(x)] = row[x]; break;
          case ie16g: {
            const uint16_t v = reinterpret_cast<const uint16_t*>(row)[x];
            plane[size_t(x)] = s == 0 ? uint8_t(v >> 8) : uint8_t(v);
            break;
          }
          default: {
            const TRGB& p = reinterpret_cast<const TRGB*>(row)[x];
            plane[size_t(x)] = s == 0 ? p.r : s == 1 ? p.g : p.b;
            break;
          }
        }
      }
      IEPackBitsEncodeRow(coded[size_t(s)], plane.data(), plane.size());
      Report(C, s * 100 / segments, y + 1, height, segments);
    }
    // Segments keep even lengths, so that each starts on a word.
    if (coded[size_t(s)].size() % 2 != 0) coded[size_t(s)].push_back(0x80);
  }
  uint32_t header[16] = {};
  header[0] = uint32_t(segments);
  uint32_t offset = 64;
  for (int s = 0; s < segments; ++s) {
    header[1 + s] = offset;
    offset += uint32_t(coded[size_t(s)].size());
  }
  for (uint32_t v : header) W.U32(v, true);
  for (const auto& seg : coded) W.Bytes(seg.data(), int64_t(seg.size()));
}

void WriteCodec(TIEDicomWriteContext& C, TIEBitmap* B, bool Jpeg2000) {
  TIOParams params;
  if (Jpeg2000) {
    params.J2000_Rate = C.TransferSyntax == kTSJ2k ? C.Params->DICOM_J2000Rate : 1.0;
    switch (B->PixelFormat()) {
      case ie8g: case ie16g: params.J2000_ColorSpace = ioJ2000_GRAYLEV; break;
      case ie24RGB: break;
      default: throw EIEException("Unsupported pixel format");
    }
    SaveJ2KStream(C.Stream.get(), B, &params, C.Progress);
    return;
  }
  params.JPEG_Quality = C.Params->DICOM_JPEGQuality;
  switch (B->PixelFormat()) {
    case ie8g: params.JPEG_ColorSpace = ioJPEG_GRAYLEV; break;
    case ie24RGB: break;
    default: throw EIEException("Unsupported pixel format");
  }
  params.GetMetaData = false;
  SaveJPEGStream(C.Stream.get(), B, &params, C.Progress);
}

void EncodeFrame(TIEDicomWriteContext& C, TWriter& W, TIEBitmap* B) {
  const AnsiString& ts = C.TransferSyntax;
  if (ts == kTSJpegBaseline) return WriteCodec(C, B, false);
  if (ts == kTSJ2k || ts == kTSJ2kLossless) return WriteCodec(C, B, true);
  if (ts == kTSRLE) return WriteRle(C, W, B);
  WriteNative(C, W, B);
}

// Float images are written as 16-bit grey: samples 0..1 to 0..65535.
std::unique_ptr<TIEBitmap> FloatAsWords(TIEBitmap* B) {
  auto out = std::make_unique<TIEBitmap>();
  if (!out->Allocate(B->Width(), B->Height(), ie16g)) throw EIEException("Not enough memory");
  for (int32_t y = 0; y < B->Height(); ++y) {
    const float* src = static_cast<const float*>(B->Scanline(y));
    uint16_t* dst = static_cast<uint16_t*>(out->Scanline(y));
    for (int32_t x = 0; x < B->Width(); ++x) {
      const float v = std::isfinite(src[x]) ? std::clamp(src[x], 0.0f, 1.0f) : 0.0f;
      dst[x] = uint16_t(std::lrint(v * 65535.0f));
    }
  }
  return out;
}

void SetText(TIEDicomTags* Tags, uint16_t Group, uint16_t Element, const AnsiString& Text) {
  Tags->SetTagString(Group, Element, String::fromStdString(Text), true);
}

// A secondary capture image names its patient, study, series and equipment;
// what the tags do not say is written empty (or, for the identifiers, made
// new), so that other readers and validators take the file.
void CompleteSecondaryCapture(TIEDicomTags* Tags) {
  static const uint16_t kEmptyWhenMissing[][2] = {
      {0x0010, 0x0010}, {0x0010, 0x0020}, {0x0010, 0x0030}, {0x0010, 0x0040},  // patient
      {0x0008, 0x0020}, {0x0008, 0x0030}, {0x0008, 0x0090}, {0x0020, 0x0010},  // study
      {0x0008, 0x0050}, {0x0020, 0x0011},                                      // study, series
      {0x0020, 0x0013}, {0x0020, 0x0020},                                      // image
  };
  for (const auto& t : kEmptyWhenMissing)
    if (Tags->GetTag(t[0], t[1]) == nullptr) SetText(Tags, t[0], t[1], "");
  if (TrimmedTagText(Tags, 0x0020, 0x000D).empty()) SetText(Tags, 0x0020, 0x000D, NewUid());
  if (TrimmedTagText(Tags, 0x0020, 0x000E).empty()) SetText(Tags, 0x0020, 0x000E, NewUid());
  // Conversion type: a workstation made the image.
  if (TrimmedTagText(Tags, 0x0008, 0x0064).empty()) SetText(Tags, 0x0008, 0x0064, "WSD");
}

}  // namespace

TIEDicomWriteContext::~TIEDicomWriteContext() = default;

void IEDicomPrepareTags(TIOParams* Params, int32_t ImagesCount, AnsiString& TransferSyntax) {
  TIEDicomTags* tags = Params->DICOM_Tags();
  tags->SetTagNumeric(0x0002, 0x0000, 0, true);
  const uint8_t version[2] = {0x00, 0x01};
  tags->SetTagByteBuffer(0x0002, 0x0001, version, 2, true);
  const AnsiString ts = TransferSyntax;
  if (ts != kTSExplicitLittle && ts != kTSExplicitBig && ts != kTSJpegBaseline && ts != kTSJ2kLossless &&
      ts != kTSJ2k && ts != kTSRLE) {
    // Implicit VR and the syntaxes the writer cannot code are written as
    // explicit VR little endian.
    TransferSyntax = kTSExplicitLittle;
    SetText(tags, 0x0002, 0x0010, TransferSyntax);
  }
  if (ImagesCount >= 1) {
    const bool lossy = ts == kTSJpegBaseline || ts == kTSJpegExtended || ts == kTSJ2k;
    SetText(tags, 0x0028, 0x2110, lossy && TransferSyntax != kTSExplicitLittle ? "01" : "00");
    const int32_t samples = Params->SamplesPerPixel, bits = Params->BitsPerSample;
    AnsiString photometric = "MONOCHROME2", center, width;
    int32_t stored = bits;
    if (samples == 3 && bits == 8) {
      photometric = "RGB";
      center = "128";
      width = "255";
    } else if (samples == 1 && bits == 1) {
    } else if (samples == 1 && bits == 8) {
      center = "128";
      width = "255";
    } else if (samples == 1 && (bits == 16 || bits == 32)) {
      // Float images are written as 16-bit words.
      stored = 16;
      center = "32768";
      width = "65535";
    } else {
      throw EIEException("DICOM saving: unsupported SamplesPerPixel and/or BitsPerSample");
    }
    tags->SetTagNumeric(0x0028, 0x0002, samples, true);
    SetText(tags, 0x0028, 0x0004, photometric);
    tags->SetTagNumeric(0x0028, 0x0100, stored, true);
    tags->SetTagNumeric(0x0028, 0x0101, stored, true);
    // The high bit is required of every image, bi-level ones too.
    tags->SetTagNumeric(0x0028, 0x0102, stored - 1, true);
    if (samples == 3)
      tags->SetTagNumeric(0x0028, 0x0006, TransferSyntax == kTSRLE ? 1 : 0, true);
    else
      tags->DeleteTag(0x0028, 0x0006, true);
    if (center.empty()) {
      tags->DeleteTag(0x0028, 0x1050, true);
      tags->DeleteTag(0x0028, 0x1051, true);
    } else {
      SetText(tags, 0x0028, 0x1050, center);
      SetText(tags, 0x0028, 0x1051, width);
    }
    SetText(tags, 0x0028, 0x0008, std::to_string(ImagesCount));
    tags->SetTagNumeric(0x0028, 0x0011, Params->Width(), true);
    tags->SetTagNumeric(0x0028, 0x0010, Params->Height(), true);
    tags->SetTagNumeric(0x0028, 0x0103, 0, true);
    if (Params->DICOM_Range != iedrAdjust)
      throw EIEException("DICOM_Range = iedrSetBlackWhite not supported for saving");
    tags->DeleteTag(0x0028, 0x1052, true);
    tags->DeleteTag(0x0028, 0x1053, true);
    for (uint16_t e : {0x1201, 0x1202, 0x1203}) tags->DeleteTag(0x0028, e, true);
  }
  for (uint16_t e : {0xE000, 0xE00D, 0xE0DD}) tags->DeleteTag(0xFFFE, e, true);
  tags->DeleteTag(0x7FE0, 0x0010, true);
  if (TrimmedTagText(tags, 0x0008, 0x0016).empty()) SetText(tags, 0x0008, 0x0016, kSecondaryCapture);
  if (ImagesCount >= 1 && TrimmedTagText(tags, 0x0008, 0x0016) == kSecondaryCapture) CompleteSecondaryCapture(tags);
  // The meta header names the object it describes; other readers require
  // these elements.
  if (TrimmedTagText(tags, 0x0008, 0x0018).empty()) SetText(tags, 0x0008, 0x0018, NewUid());
  SetText(tags, 0x0002, 0x0002, TrimmedTagText(tags, 0x0008, 0x0016));
  SetText(tags, 0x0002, 0x0003, TrimmedTagText(tags, 0x0008, 0x0018));
  if (TrimmedTagText(tags, 0x0002, 0x0012).empty()) SetText(tags, 0x0002, 0x0012, "2.25.1");
}

std::unique_ptr<TIEDicomWriteContext> IEDicomBeginWrite(TStream* Stream, TIOParams* Params, int32_t ImagesCount,
                                                        const TProgressRec& Progress, bool PrepareTags) {
  auto c = std::make_unique<TIEDicomWriteContext>();
  c->Stream = std::make_unique<TIEBufferedWriteStream>(Stream, kWriteBufferSize);
  c->Progress = Progress;
  c->Params = Params;
  c->ImagesCount = std::max(ImagesCount, 0);
  c->TransferSyntax = TrimmedTagText(Params->DICOM_Tags(), 0x0002, 0x0010);
  if (PrepareTags) IEDicomPrepareTags(Params, c->ImagesCount, c->TransferSyntax);
  c->LittleEndian = c->TransferSyntax != kTSExplicitBig;
  c->IsCompressed = c->TransferSyntax != kTSImplicit && c->TransferSyntax != kTSExplicitLittle &&
                    c->TransferSyntax != kTSExplicitBig && !c->TransferSyntax.empty();
  TWriter w(*c);
  const uint8_t preamble[128] = {};
  w.Bytes(preamble, 128);
  w.Bytes("DICM", 4);
  const TIEDicomTags* tags = Params->DICOM_Tags();
  for (int32_t i = 0; i < tags->Count(); ++i) w.Tag(*tags->GetTag(i));
  return c;
}

void IEDicomWriteFrame(TIEDicomWriteContext* C, TIEBitmap* Bitmap, TStream* EncodedStream) {
  if (C == nullptr || C->AddedImages >= C->ImagesCount) return;
  ++C->AddedImages;
  TWriter w(*C);
  std::unique_ptr<TIEBitmap> words;
  if (EncodedStream == nullptr && Bitmap->PixelFormat() == ie32f) {
    words = FloatAsWords(Bitmap);
    Bitmap = words.get();
  }
  if (!C->PixelDataOpen) {
    C->PixelDataOpen = true;
    if (C->GroupLengthPos > 0) {
      w.PatchU32(C->GroupLengthPos, uint32_t(w.Pos() - C->GroupLengthPos - 4), true);
      C->GroupLengthPos = 0;
    }
    const bool words16 = !C->IsCompressed && Bitmap != nullptr && Bitmap->PixelFormat() == ie16g;
    w.U16(0x7FE0, C->LittleEndian);
    w.U16(0x0010, C->LittleEndian);
    w.Bytes(words16 ? "OW" : "OB", 2);
    w.U16(0, C->LittleEndian);
    C->ImageTagLengthPos = w.Pos();
    w.U32(0, C->LittleEndian);
    if (C->IsCompressed) {
      w.U16(0xFFFE, true);
      w.U16(0xE000, true);
      w.U32(uint32_t(4 * C->ImagesCount), true);
      C->FrameIndexPos = w.Pos();
      for (int32_t i = 0; i < C->ImagesCount; ++i) w.U32(0, true);
    }
    C->FirstImagePos = w.Pos();
  }
  int64_t itemLengthPos = 0, itemStart = 0;
  if (C->IsCompressed) {
    w.PatchU32(C->FrameIndexPos + 4 * int64_t(C->AddedImages - 1), uint32_t(w.Pos() - C->FirstImagePos), true);
    w.U16(0xFFFE, true);
    w.U16(0xE000, true);
    itemLengthPos = w.Pos();
    w.U32(0, true);
    itemStart = w.Pos();
  }
  if (EncodedStream != nullptr) {
    EncodedStream->SetPosition(0);
    std::vector<uint8_t> block(static_cast<size_t>(kCopyBlock));
    for (;;) {
      const int64_t n = EncodedStream->Read(block.data(), kCopyBlock);
      if (n <= 0) break;
      w.Bytes(block.data(), n);
    }
  } else {
    EncodeFrame(*C, w, Bitmap);
  }
  if (C->IsCompressed) {
    int64_t length = w.Pos() - itemStart;
    if (length % 2 != 0) {
      const uint8_t zero = 0;
      w.Bytes(&zero, 1);
      ++length;
    }
    w.PatchU32(itemLengthPos, uint32_t(length), true);
  }
}

void IEDicomEndWrite(std::unique_ptr<TIEDicomWriteContext> C) {
  if (C == nullptr) return;
  TWriter w(*C);
  if (C->GroupLengthPos > 0) {
    w.PatchU32(C->GroupLengthPos, uint32_t(w.Pos() - C->GroupLengthPos - 4), true);
    C->GroupLengthPos = 0;
  }
  if (C->PixelDataOpen) {
    if (C->IsCompressed) {
      w.U16(0xFFFE, true);
      w.U16(0xE0DD, true);
      w.U32(0, true);
      w.PatchU32(C->ImageTagLengthPos, 0xFFFFFFFFu, C->LittleEndian);
    } else {
      int64_t length = w.Pos() - C->ImageTagLengthPos - 4;
      // Pixel data keeps an even length.
      if (length % 2 != 0) {
        const uint8_t zero = 0;
        w.Bytes(&zero, 1);
        ++length;
      }
      w.PatchU32(C->ImageTagLengthPos, uint32_t(length), C->LittleEndian);
    }
  }
  if (!C->Stream->Flush()) throw EWriteError("Could not write the DICOM file");
}

void IEWriteDicomStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  switch (Bitmap->PixelFormat()) {
    case ie1g: case ie8g: case ie16g: case ie24RGB: case ie32f: break;
    default: throw EIEException("Unsupported pixel format");
  }
  auto context = IEDicomBeginWrite(Stream, Params, 1, Progress, true);
  IEDicomWriteFrame(context.get(), Bitmap, nullptr);
  IEDicomEndWrite(std::move(context));
}

bool IEInjectDicomTags(TStream* Source, const TIEDicomTags* Tags, TStream* Destination) {
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  TIOParams fileParams;
  TIOParams target;
  TMemoryStream pixels;
  bool found = false;
  bool inflated = false;
  {
    TDicomReadContext reader(Source, progress);
    reader.ReadHeader();
    reader.ReadTags(&fileParams);
    found = reader.ImagePos >= 0;
    inflated = reader.Inflated();
    // The pixel data element, from its tag to the end of the file.
    if (found) reader.CopyFromLastTag(&pixels);
  }
  if (aborting) return false;
  if (found && pixels.Size() == 0) throw EIEException("Image content could not be read");
  if (Tags != nullptr)
    target.DICOM_Tags()->Assign(Tags);
  else
    target.DICOM_Tags()->Assign(fileParams.DICOM_Tags());
  TIEDicomTags* t = target.DICOM_Tags();
  const TIEDicomTags* fileTags = fileParams.DICOM_Tags();
  t->SetTagNumeric(0x0002, 0x0000, 0, true);
  const uint8_t version[2] = {0x00, 0x01};
  t->SetTagByteBuffer(0x0002, 0x0001, version, 2, true);
  const uint16_t kept[][2] = {{0x0002, 0x0010}, {0x0028, 0x2110}, {0x0028, 0x0002}, {0x0028, 0x0004},
                              {0x0028, 0x0100}, {0x0028, 0x0101}, {0x0028, 0x0006}, {0x0028, 0x0008},
                              {0x0028, 0x0011}, {0x0028, 0x0010}, {0x0028, 0x0103}, {0x0028, 0x1050},
                              {0x0028, 0x1051}, {0x0028, 0x1052}, {0x0028, 0x1053}, {0x0028, 0x1201},
                              {0x0028, 0x1202}, {0x0028, 0x1203}, {0x0008, 0x0016}, {0xFFFE, 0xE000},
                              {0xFFFE, 0xE00D}, {0xFFFE, 0xE0DD}, {0x5200, 0x9229}};
  for (const auto& k : kept) {
    const TIEDicomTag* tag = fileTags->GetTag(k[0], k[1]);
    if (tag != nullptr && (tag->DataLen > 0 || (tag->Children != nullptr && !tag->Children->empty())))
      t->CopyTag(fileTags, k[0], k[1]);
  }
  // The pixel data element is copied as it stands: it is the source's.
  t->DeleteTag(0x7FE0, 0x0010, true);
  // The tags are written as they were read, not deflated again.
  if (inflated) SetText(t, 0x0002, 0x0010, kTSExplicitLittle);
  if (!found && t->GetTag(0x0040, 0xA730) == nullptr)
    throw EIEException("Tag-only Dicom files require \"Content Sequence\" attribute");
  auto context = IEDicomBeginWrite(Destination, &target, 0, progress, false);
  if (found) {
    TWriter w(*context);
    if (context->GroupLengthPos > 0) {
      w.PatchU32(context->GroupLengthPos, uint32_t(w.Pos() - context->GroupLengthPos - 4), true);
      context->GroupLengthPos = 0;
    }
    pixels.SetPosition(0);
    std::vector<uint8_t> block(static_cast<size_t>(kCopyBlock));
    for (;;) {
      const int64_t n = pixels.Read(block.data(), kCopyBlock);
      if (n <= 0) break;
      w.Bytes(block.data(), n);
    }
  }
  IEDicomEndWrite(std::move(context));
  return !aborting;
}
