// The maker-note tag set: the known layouts, decoding a raw note into a
// self-contained directory, writing it back elsewhere, and moving the offsets
// of a note inside a stream.
#include "imaging/metadata/tags_handler.h"

#include "imaging/metadata/io_params.h"

#include "imaging/metadata/tiff_tags.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>

struct TIETagsHandler::TDirectory {
  TIETIFFIFDReader Reader;
};

namespace {

constexpr int32_t kMaxMakerNoteEntries = 256;
constexpr int64_t kEntrySize = 12;
// A note written back longer than this is dropped.
constexpr int64_t kMaxWrittenMakerNote = 65000;
// Entries of a hostile note may all point at the same large value; the
// decoded directory is kept to a size a real note never needs.
constexpr int64_t kDecodedSlack = 65536;

void Put16(uint8_t* p, uint16_t v, bool LittleEndian) {
  if (LittleEndian) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  } else {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
  }
}

void Put32(uint8_t* p, uint32_t v, bool LittleEndian) {
  for (int i = 0; i < 4; ++i) p[LittleEndian ? i : 3 - i] = uint8_t(v >> (8 * i));
}

// The 12 stored bytes of an entry as a TTIFFTAG in the order they were read
// (no conversion), for the entry callback.
TTIFFTAG StoredEntry(const uint8_t* p) {
  TTIFFTAG t;
  std::memcpy(&t.IdTag, p, 2);
  std::memcpy(&t.DataType, p + 2, 2);
  std::memcpy(&t.DataNum, p + 4, 4);
  std::memcpy(&t.DataPos, p + 8, 4);
  return t;
}

// Swaps each item of Size bytes of a value of type Type in place: rationals
// are two 32-bit halves, other types one item of their size.
void SwapItems(uint8_t* p, int64_t Length, int32_t Type) {
  const int32_t size = IETiffTypeSize(Type);
  const int32_t item = (Type == ttRational || Type == ttSRational) ? 4 : size;
  if (item <= 1) return;
  for (int64_t i = 0; i + item <= Length; i += item) std::reverse(p + i, p + i + item);
}

TIEEXIFMakerNoteDeviceInfo Layout(const char* Signature, size_t Length, TIEEXIFMakerNoteBase Base,
                                  TIEEXIFMakerNoteHeaderType Header, TIEEXIFMakerNoteByteOrder Order) {
  TIEEXIFMakerNoteDeviceInfo info;
  info.signature.assign(Signature, Length);
  info.base = Base;
  info.headerType = Header;
  info.byteOrder = Order;
  return info;
}

}  // namespace

const std::vector<TIEEXIFMakerNoteDeviceInfo>& IEKnownMakerNoteLayouts() {
  static const std::vector<TIEEXIFMakerNoteDeviceInfo> layouts = {
      Layout("SONY CAM \0\0\0", 12, iemnAbsolute, iemnNONE, ieboFromEXIF),
      Layout("SONY DSC \0\0\0", 12, iemnAbsolute, iemnNONE, ieboFromEXIF),
      Layout("Nikon\0\x02\x10\0\0", 10, iemnTIFFHeader, iemnTIFF, ieboFromTIFFHeader),
      Layout("QVC\0\0\0", 6, iemnAbsolute, iemnNONE, ieboBigEndian),
      Layout("EPSON\0\x01\0", 8, iemnAbsolute, iemnNONE, ieboFromEXIF),
      Layout("Nikon\0\x01\0", 8, iemnAbsolute, iemnNONE, ieboFromEXIF),
      Layout("Panasonic\0\0\0", 12, iemnAbsolute, iemnNONE, ieboFromEXIF),
      Layout("FUJIFILM", 8, iemnTIFFHeader, iemnIFDOFFSET, ieboLittleEndian),
      Layout("LEICA\0\0\0", 8, iemnTIFFHeader, iemnNONE, ieboFromEXIF),
      Layout("OLYMP\0\x02\0", 8, iemnEXIFSegment, iemnNONE, ieboFromEXIF),
      Layout("Nikon\0\x02\x11\0\0", 10, iemnTIFFHeader, iemnTIFF, ieboFromTIFFHeader),
      Layout("Nikon\0\x02\0\0\0", 10, iemnTIFFHeader, iemnTIFF, ieboFromTIFFHeader),
  };
  return layouts;
}

TIEEXIFMakerNoteDeviceInfo IEFindMakerNoteLayout(const uint8_t* Data, int64_t Size) {
  if (Data == nullptr || Size <= 0) return {};
  for (const TIEEXIFMakerNoteDeviceInfo& info : IEKnownMakerNoteLayouts()) {
    const int64_t n = std::min<int64_t>(Size, int64_t(info.signature.size()));
    if (std::memcmp(Data, info.signature.data(), size_t(n)) == 0) return info;
  }
  return {};
}

// ---- TIETagsHandler --------------------------------------------------------------

TIETagsHandler::TIETagsHandler() : fData(std::make_unique<TMemoryStream>()), fIFD(std::make_unique<TDirectory>()) {
  ResetReader(true);
}

TIETagsHandler::~TIETagsHandler() = default;

void TIETagsHandler::ResetReader(bool LittleEndian) {
  TIETIFFIFDReader& r = fIFD->Reader;
  r.Clear();
  r.Stream = fData.get();
  r.LittleEndian = LittleEndian;
  r.StreamBase = 0;
  r.IsBigTIFF = false;
  r.DataPosSize = 4;
}

void TIETagsHandler::Clear() {
  fData->Clear();
  fUnparsedData.clear();
  fEXIFMakerInfo = {};
  ResetReader(true);
}

void TIETagsHandler::Assign(const TIETagsHandler* Source) {
  Clear();
  if (Source == nullptr || Source == this) return;
  fData->Bytes() = Source->fData->Bytes();
  fData->SetPosition(0);
  fUnparsedData = Source->fUnparsedData;
  fEXIFMakerInfo = Source->fEXIFMakerInfo;
  ResetReader(Source->fIFD->Reader.LittleEndian);
  Update();
}

int32_t TIETagsHandler::TagCount() const { return fIFD->Reader.NumTags; }

bool TIETagsHandler::LittleEndian() const { return fIFD->Reader.LittleEndian; }

void TIETagsHandler::Update() {
  TIETIFFIFDReader& r = fIFD->Reader;
  r.Clear();
  r.Stream = fData.get();
  const std::vector<uint8_t>& d = fData->Bytes();
  if (d.size() < 2) return;
  // A directory written by someone else may claim more entries than it holds.
  const TByteReader bytes(d, true);
  const int64_t n = std::min<int64_t>(bytes.U16At(0), int64_t(d.size() - 2) / kEntrySize);
  if (n <= 0) return;
  r.IFD = std::make_unique<TTIFFTAG[]>(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    const size_t p = size_t(2 + i * kEntrySize);
    TTIFFTAG& t = r.IFD[size_t(i)];
    t.IdTag = bytes.U16At(p);
    t.DataType = bytes.U16At(p + 2);
    t.DataNum = int32_t(bytes.U32At(p + 4));
    // Offsets are stored as native numbers; an in-entry value keeps the
    // note's bytes, which the reader converts item by item.
    const int64_t length = int64_t(uint32_t(t.DataNum)) * IETiffTypeSize(t.DataType);
    if (length > 4)
      t.DataPos = bytes.U32At(p + 8);
    else
      std::memcpy(&t.DataPos, bytes.BytesAt(p + 8, 4).data(), 4);
  }
  r.NumTags = int32_t(n);
}

bool TIETagsHandler::ReadFromStream(TStream* stream, int32_t size, bool littleEndian, int64_t exifSegmentPos,
                                    bool clearOnFail, const TIETagsHandlerAddTagFunc& addTagFunc) {
  Clear();
  if (stream == nullptr || size <= 1) return false;

  // The raw note: what the stream holds of it.
  const int64_t P = stream->Position();
  const int64_t available = std::max<int64_t>(0, stream->Size() - P);
  const int64_t want = std::min<int64_t>(size, available);
  fUnparsedData.resize(size_t(want));
  const int64_t got = want > 0 ? stream->Read(fUnparsedData.data(), want) : 0;
  fUnparsedData.resize(size_t(std::max<int64_t>(0, got)));
  const int64_t n = int64_t(fUnparsedData.size());
  const uint8_t* note = fUnparsedData.data();

  auto fail = [&]() {
    if (clearOnFail) {
      Clear();
    } else {
      fData->Clear();
      ResetReader(true);
    }
    return false;
  };
  if (n <= 1) return fail();

  fEXIFMakerInfo = IEFindMakerNoteLayout(note, n);
  const int64_t sigLength = int64_t(fEXIFMakerInfo.signature.size());
  int64_t p = sigLength + fEXIFMakerInfo.sigbypass;
  int64_t origin = 0;

  if (fEXIFMakerInfo.headerType == iemnTIFF) {
    origin = p;
    if (p + 8 > n) return fail();
    std::copy(note + p, note + p + 8, fEXIFMakerInfo.TIFFHeader.begin());
    p += 8;
  } else if (fEXIFMakerInfo.headerType == iemnIFDOFFSET) {
    origin = p - sigLength;
    if (p + 4 > n) return fail();
    p += int64_t(TByteReader(note, size_t(n), true).U32At(size_t(p))) - sigLength;
  }
  if (p < 0 || p >= n) return fail();

  bool le = littleEndian;
  switch (fEXIFMakerInfo.byteOrder) {
    case ieboFromTIFFHeader: le = fEXIFMakerInfo.TIFFHeader[0] == 'I' && fEXIFMakerInfo.TIFFHeader[1] == 'I'; break;
    case ieboLittleEndian: le = true; break;
    case ieboBigEndian: le = false; break;
    case ieboFromEXIF: break;
  }
  ResetReader(le);
  const TByteReader bytes(note, size_t(n), le);

  if (p + 2 > n) return fail();
  const int64_t count = bytes.U16At(size_t(p));
  p += 2;
  if (count > kMaxMakerNoteEntries || n < kEntrySize * count) return fail();

  std::vector<uint8_t> out(size_t(2 + kEntrySize * count), 0);
  Put16(out.data(), uint16_t(count), true);
  int64_t slot = 2;
  int64_t read = 0;
  const int64_t decodedLimit = 2 + kEntrySize * count + 2 * n + kDecodedSlack;
  for (int64_t e = 0; e < count && p + kEntrySize < n; ++e) {
    const uint8_t* entry = note + p;
    if (addTagFunc) addTagFunc(Int64ToDWordChecked(P + p), le, StoredEntry(entry));
    const uint16_t tag = bytes.U16At(size_t(p));
    const uint16_t type = bytes.U16At(size_t(p) + 2);
    uint32_t num = bytes.U32At(size_t(p) + 4);
    const int64_t length = int64_t(num) * IETiffTypeSize(type);
    uint8_t pos[4];
    std::memcpy(pos, entry + 8, 4);
    if (length > 4) {
      const int64_t offset = bytes.U32At(size_t(p) + 8);
      int64_t at = -1;
      switch (fEXIFMakerInfo.base) {
        case iemnTIFFHeader: at = offset + origin; break;
        case iemnAbsolute: at = offset - P; break;
        case iemnEXIFSegment: at = offset - exifSegmentPos; break;
      }
      if (at < 0 || at + length > n || int64_t(out.size()) + length > decodedLimit) {
        num = 0;
        Put32(pos, 0, true);
      } else {
        Put32(pos, uint32_t(out.size()), true);
        out.insert(out.end(), note + at, note + at + length);
      }
    }
    uint8_t* dst = out.data() + slot;
    Put16(dst, tag, true);
    Put16(dst + 2, type, true);
    Put32(dst + 4, num, true);
    std::memcpy(dst + 8, pos, 4);
    slot += kEntrySize;
    p += kEntrySize;
    ++read;
  }
  // A note cut short holds fewer entries than it announced.
  Put16(out.data(), uint16_t(read), true);

  fData->Bytes() = std::move(out);
  fData->SetPosition(0);
  Update();
  return true;
}

void TIETagsHandler::ReadFromStreamUnparse(TStream* stream, int32_t size) {
  Clear();
  if (stream == nullptr || size <= 0) return;
  const int64_t available = std::max<int64_t>(0, stream->Size() - stream->Position());
  const int64_t want = std::min<int64_t>(size, available);
  fUnparsedData.resize(size_t(want));
  const int64_t got = want > 0 ? stream->Read(fUnparsedData.data(), want) : 0;
  fUnparsedData.resize(size_t(std::max<int64_t>(0, got)));
}

uint32_t TIETagsHandler::WriteToStream(TStream* stream, int64_t exifSegmentPos, bool* Aborting) {
  const std::vector<uint8_t>& d = fData->Bytes();
  const TIETIFFIFDReader& r = fIFD->Reader;
  if (stream == nullptr || d.size() < 2 || r.NumTags <= 0) return 0;
  const int64_t S = stream->Position();
  const TIEEXIFMakerNoteDeviceInfo& info = fEXIFMakerInfo;
  const int64_t sigLength = int64_t(info.signature.size());
  const bool noteLE = r.LittleEndian;

  std::vector<uint8_t> out(info.signature.begin(), info.signature.end());
  out.resize(out.size() + size_t(std::max(0, info.sigbypass)), 0);

  // Output order. Notes without a header of their own are read back in the
  // byte order of the EXIF block they sit in, which this library writes
  // little-endian, or in their layout's fixed order.
  bool outLE = true;
  int64_t origin = 0;  // where written offsets count from, relative to S
  switch (info.headerType) {
    case iemnTIFF: {
      outLE = info.TIFFHeader[0] == 'I' && info.TIFFHeader[1] == 'I';
      origin = sigLength;
      uint8_t h[8];
      std::copy(info.TIFFHeader.begin(), info.TIFFHeader.end(), h);
      const int64_t posIFD = info.base == iemnTIFFHeader ? 8 : S + sigLength + 8;
      Put32(h + 4, Int64ToDWordChecked(posIFD), outLE);
      out.insert(out.end(), h, h + 8);
      break;
    }
    case iemnIFDOFFSET: {
      outLE = true;
      uint8_t v[4];
      Put32(v, uint32_t(sigLength + 4), true);
      out.insert(out.end(), v, v + 4);
      break;
    }
    case iemnNONE: outLE = info.byteOrder != ieboBigEndian; break;
  }
  const bool swap = outLE != noteLE;

  const int64_t n = r.NumTags;
  const size_t countAt = out.size();
  out.resize(countAt + 2 + size_t(kEntrySize * n) + 4, 0);
  Put16(out.data() + countAt, uint16_t(n), outLE);
  size_t E = countAt + 2;
  for (int64_t i = 0; i < n; ++i) {
    const TTIFFTAG& t = r.IFD[size_t(i)];
    const int64_t length = int64_t(uint32_t(t.DataNum)) * IETiffTypeSize(t.DataType);
    uint8_t* entry = out.data() + E;
    Put16(entry, t.IdTag, outLE);
    Put16(entry + 2, t.DataType, outLE);
    Put32(entry + 4, uint32_t(t.DataNum), outLE);
    if (length > 4) {
      const int64_t D = int64_t(out.size());  // relative to S
      int64_t offset = 0;
      switch (info.base) {
        case iemnAbsolute: offset = S + D; break;
        case iemnTIFFHeader: offset = D - origin; break;
        case iemnEXIFSegment: offset = S + D + exifSegmentPos; break;
      }
      Put32(entry + 8, Int64ToDWordChecked(offset), outLE);
      if (int64_t(out.size()) + length > kMaxWrittenMakerNote) return 0;
      const size_t at = out.size();
      out.resize(at + size_t(length), 0);
      if (int64_t(t.DataPos) + length <= int64_t(d.size())) {
        std::memcpy(out.data() + at, d.data() + t.DataPos, size_t(length));
        if (swap) SwapItems(out.data() + at, length, t.DataType);
      }
      if (out.size() % 2 != 0) out.push_back(0);
    } else {
      std::memcpy(entry + 8, &t.DataPos, 4);
      if (swap) SwapItems(entry + 8, length, t.DataType);
    }
    E += size_t(kEntrySize);
  }
  // The next-directory field after the entries is already zero.

  if (int64_t(out.size()) > kMaxWrittenMakerNote) return 0;
  bool aborted = false;
  SafeStreamWrite(stream, aborted, out.data(), int64_t(out.size()));
  if (aborted && Aborting != nullptr) *Aborting = true;
  return uint32_t(out.size());
}

bool TIETagsHandler::TagExists(uint16_t Tag) { return fIFD->Reader.FindTAG(Tag) >= 0; }

int32_t TIETagsHandler::TagLength(uint16_t Tag) {
  const int32_t i = fIFD->Reader.FindTAG(Tag);
  if (i < 0) return 0;
  return int32_t(std::min<int64_t>(fIFD->Reader.GetDataLengthInBytes(i), INT32_MAX));
}

int32_t TIETagsHandler::GetInteger(uint16_t Tag) { return int32_t(fIFD->Reader.ReadInteger(Tag, 0, 0)); }

int32_t TIETagsHandler::GetIntegerIndexed(uint16_t Tag, int32_t index) {
  return int32_t(fIFD->Reader.ReadInteger(Tag, index, 0));
}

double TIETagsHandler::GetRational(uint16_t Tag, double defaultValue) {
  return fIFD->Reader.ReadRational(Tag, 0, defaultValue);
}

double TIETagsHandler::GetRationalIndexed(uint16_t Tag, int32_t index, double defVal) {
  return fIFD->Reader.ReadRational(Tag, index, defVal);
}

int32_t TIETagsHandler::GetIntegerArray(uint16_t Tag, std::vector<int64_t>& ar) {
  return fIFD->Reader.ReadArrayIntegers(ar, Tag);
}

std::vector<uint8_t> TIETagsHandler::GetRawData(uint16_t Tag) {
  const int32_t i = fIFD->Reader.FindTAG(Tag);
  if (i < 0 || fIFD->Reader.IsValueInEntry(i)) return {};
  return fIFD->Reader.ReadRawDataAsArrayOfByte(Tag);
}

AnsiString TIETagsHandler::GetString(uint16_t Tag) { return fIFD->Reader.ReadString(Tag, false); }

int32_t TIETagsHandler::GetDataType(uint16_t Tag) {
  const int32_t i = fIFD->Reader.FindTAG(Tag);
  return i < 0 ? 0 : fIFD->Reader.GetDataType(i);
}

// ---- TIETagsHandlerRelocator -----------------------------------------------------

TIETagsHandlerRelocator::TIETagsHandlerRelocator(TStream* Stream_, int64_t Position_, int64_t Offset_,
                                                 bool LittleEndian_)
    : Stream(Stream_), Position(Position_), Offset(Offset_), LittleEndian(LittleEndian_),
      TagsHandler(std::make_unique<TIETagsHandler>()) {}

TIETagsHandlerRelocator::~TIETagsHandlerRelocator() = default;

void TIETagsHandlerRelocator::Relocate() {
  if (Stream == nullptr || Position < 0) return;
  const int64_t size = Stream->Size();
  if (Position >= size) return;
  const int64_t saved = Stream->Position();
  Stream->SetPosition(Position);
  TIETagsHandler* handler = TagsHandler.get();
  auto moveOffset = [this, handler](uint32_t tagPosition, bool le, const TTIFFTAG& stored) {
    // Offsets that count from the note's own header move with the note.
    if (handler->EXIFMakerInfo().base == iemnTIFFHeader) return;
    uint8_t e[12];
    std::memcpy(e, &stored.IdTag, 2);
    std::memcpy(e + 2, &stored.DataType, 2);
    std::memcpy(e + 4, &stored.DataNum, 4);
    std::memcpy(e + 8, &stored.DataPos, 4);
    const TByteReader entry(e, sizeof e, le);
    const int64_t length = int64_t(entry.U32At(4)) * IETiffTypeSize(entry.U16At(2));
    if (length <= 4) return;
    const int64_t moved = int64_t(entry.U32At(8)) + Offset;
    if (moved < 0 || moved > int64_t(UINT32_MAX)) return;
    Put32(e + 8, uint32_t(moved), le);
    const int64_t back = Stream->Position();
    Stream->SetPosition(tagPosition);
    Stream->Write(e, 12);
    Stream->SetPosition(back);
  };
  const int32_t noteSize = int32_t(std::min<int64_t>(size - Position, INT32_MAX));
  try {
    TagsHandler->ReadFromStream(Stream, noteSize, LittleEndian, 0, true, moveOffset);
  } catch (...) {
    TagsHandler->Clear();
    Stream->SetPosition(saved);
    throw;
  }
  TagsHandler->Clear();
  Stream->SetPosition(saved);
}

// The parameter record owns one tag set and reaches it through these.
TIETagsHandler* IENewTagsHandler() { return new TIETagsHandler(); }
void IEClearTagsHandler(TIETagsHandler* Handler) {
  if (Handler != nullptr) Handler->Clear();
}
void IEAssignTagsHandler(TIETagsHandler* Dest, const TIETagsHandler* Source) {
  if (Dest != nullptr) Dest->Assign(Source);
}
void TIETagsHandlerFree::operator()(TIETagsHandler* Handler) const noexcept { delete Handler; }
