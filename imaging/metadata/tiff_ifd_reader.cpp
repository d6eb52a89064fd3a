// TIFF and BigTIFF directory reader.
#include "imaging/metadata/tiff_ifd_reader.h"

#include "imaging/metadata/tiff_tags.h"
#include "imaging/pixel/stream_copy.h"
#include "imaging/pixel/temp_files.h"
#include "imaging/metadata/tiff_directory_walk.h"
#include "platform/rtl/byte_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// True when Count values of Size bytes fit into Capacity bytes.
bool Fits(int64_t Count, int32_t Size, int32_t Capacity) {
  if (Count < 0) return false;
  if (Size <= 0) return true;
  return Count <= Capacity / Size;
}

int64_t RawLen(int64_t Count, int32_t Size) {
  if (Count <= 0 || Size <= 0) return 0;
  if (Count > std::numeric_limits<int64_t>::max() / Size) return std::numeric_limits<int64_t>::max();
  return Count * Size;
}

// Decodes N entries from R into Tags. Classic (TTIFFTAG, 12 bytes) and
// BigTIFF (TBigTIFFTAG, 20 bytes) entries differ only in the width of the
// count and value fields. A value that fits the field keeps the file's bytes.
template <typename TTag>
void DecodeEntries(const TByteReader& R, int32_t N, TTag* Tags) {
  constexpr bool big = std::is_same_v<TTag, TBigTIFFTAG>;
  constexpr size_t fieldSize = big ? 8 : 4;
  constexpr size_t entrySize = 4 + 2 * fieldSize;
  for (int32_t i = 0; i < N; ++i) {
    const size_t e = size_t(i) * entrySize;
    TTag& t = Tags[i];
    t.IdTag = R.U16At(e);
    t.DataType = R.U16At(e + 2);
    if constexpr (big) {
      const uint64_t num = R.U64At(e + 4);
      t.DataNum = num > uint64_t(std::numeric_limits<int64_t>::max()) ? -1 : static_cast<int64_t>(num);
    } else {
      t.DataNum = static_cast<int32_t>(R.U32At(e + 4));
    }
    const size_t field = e + 4 + fieldSize;
    if (Fits(t.DataNum, IETiffTypeSize(t.DataType), int32_t(fieldSize)))
      std::memcpy(&t.DataPos, R.BytesAt(field, fieldSize).data(), fieldSize);
    else if constexpr (big)
      t.DataPos = R.U64At(field);
    else
      t.DataPos = R.U32At(field);
  }
}

}  // namespace

void TIETIFFIFDReader::Clear() {
  IFD.reset();
  BigIFD.reset();
  NumTags = 0;
  // The next entries may land at the freed address: the index is stale.
  fTagIndex.clear();
  fIndexedEntries = nullptr;
  fIndexedCount = -1;
}

void TIETIFFIFDReader::Assign(const TIETIFFIFDReader& Source) {
  if (&Source == this) return;
  Clear();
  LittleEndian = Source.LittleEndian;
  Stream = Source.Stream;
  StreamBase = Source.StreamBase;
  IsBigTIFF = Source.IsBigTIFF;
  DataPosSize = Source.DataPosSize;
  NumTags = Source.NumTags;
  if (Source.IFD && NumTags > 0) {
    IFD = std::make_unique<TTIFFTAG[]>(static_cast<size_t>(NumTags));
    std::copy_n(Source.IFD.get(), NumTags, IFD.get());
  } else if (Source.BigIFD && NumTags > 0) {
    BigIFD = std::make_unique<TBigTIFFTAG[]>(static_cast<size_t>(NumTags));
    std::copy_n(Source.BigIFD.get(), NumTags, BigIFD.get());
  } else {
    NumTags = 0;
  }
}

int64_t TIETIFFIFDReader::StreamSize() const { return Stream != nullptr ? Stream->Size() : 0; }

int32_t TIETIFFIFDReader::EntryCapacity() const {
  // DataPosSize comes from the owner; never let it reach past the field.
  return std::clamp<int32_t>(DataPosSize, 0, IsBigTIFF ? 8 : 4);
}

int64_t TIETIFFIFDReader::ReadAt(uint64_t Pos, void* Dest, int64_t Count) {
  if (Stream == nullptr || Count <= 0) return 0;
  const int64_t size = StreamSize();
  if (StreamBase < 0 || Pos > uint64_t(std::numeric_limits<int64_t>::max() - StreamBase)) return 0;
  const int64_t at = StreamBase + static_cast<int64_t>(Pos);
  if (at >= size) return 0;
  const int64_t n = std::min<int64_t>(Count, size - at);
  Stream->SetPosition(at);
  const int64_t got = Stream->Read(Dest, n);
  return std::clamp<int64_t>(got, 0, n);
}

bool TIETIFFIFDReader::ReadIFD(int32_t ImageIndex, int64_t Offset, int32_t& ImageCount) {
  Clear();
  ImageCount = 0;
  if (Stream == nullptr || Offset < 0 || StreamBase < 0) return false;
  const bool big = IsBigTIFF;
  const int32_t entrySize = big ? kBigTIFFTagSize : kTIFFTagSize;
  const TTIFFDirectoryStream source(Stream, StreamBase, LittleEndian, big);
  TTIFFDirectoryChain chain(source, Offset);
  TTIFFDirectory dir;
  while (chain.Next(dir)) {
    // An empty directory is skipped, not counted.
    if (dir.DeclaredCount == 0) continue;
    if (ImageIndex == ImageCount) {
      // A directory cut off by the end of the stream keeps the entries that
      // are there whole; nothing is allocated for entries the stream lacks.
      const std::vector<uint8_t> raw = source.ReadEntries(dir, uint64_t(std::numeric_limits<int32_t>::max() / entrySize));
      const int32_t n = static_cast<int32_t>(raw.size() / size_t(entrySize));
      if (n == 0) break;
      const TByteReader r(raw, LittleEndian);
      if (big) {
        BigIFD = std::make_unique<TBigTIFFTAG[]>(static_cast<size_t>(n));
        DecodeEntries(r, n, BigIFD.get());
      } else {
        IFD = std::make_unique<TTIFFTAG[]>(static_cast<size_t>(n));
        DecodeEntries(r, n, IFD.get());
      }
      NumTags = n;
    }
    // A directory whose link the stream does not hold ends the walk
    // uncounted.
    if (dir.CutOff || dir.Next < 0) break;
    ++ImageCount;
  }
  if (!IFD && !BigIFD) {
    NumTags = 0;
    return false;
  }
  return true;
}

namespace {

// A field of entry Index, classic or BigTIFF; 0 for an index outside the
// directory.
template <typename T, typename Field>
T EntryField(const TIETIFFIFDReader& R, int32_t Index, Field Get) {
  if (Index < 0 || Index >= R.NumTags) return 0;
  if (R.IFD) return static_cast<T>(Get(R.IFD[Index]));
  if (R.BigIFD) return static_cast<T>(Get(R.BigIFD[Index]));
  return 0;
}

}  // namespace

int64_t TIETIFFIFDReader::GetDataNum(int32_t tagIndex) const {
  return EntryField<int64_t>(*this, tagIndex, [](const auto& t) { return t.DataNum; });
}

uint16_t TIETIFFIFDReader::GetDataType(int32_t tagIndex) const {
  return EntryField<uint16_t>(*this, tagIndex, [](const auto& t) { return t.DataType; });
}

uint16_t TIETIFFIFDReader::GetIdTag(int32_t tagIndex) const {
  return EntryField<uint16_t>(*this, tagIndex, [](const auto& t) { return t.IdTag; });
}

int64_t TIETIFFIFDReader::GetDataPos(int32_t tagIndex) const {
  return EntryField<int64_t>(*this, tagIndex, [](const auto& t) { return t.DataPos; });
}

int32_t TIETIFFIFDReader::TypeSize(int32_t tagIndex) const { return IETiffTypeSize(GetDataType(tagIndex)); }

int64_t TIETIFFIFDReader::GetDataLengthInBytes(int32_t tagIndex) const {
  return RawLen(GetDataNum(tagIndex), TypeSize(tagIndex));
}

bool TIETIFFIFDReader::IsValueInEntry(int32_t tagIndex) const {
  return Fits(GetDataNum(tagIndex), TypeSize(tagIndex), EntryCapacity());
}

int64_t TIETIFFIFDReader::ItemFromBytes(const uint8_t* b, int32_t Size, uint16_t Type) const {
  if (Size != 1 && Size != 2 && Size != 4 && Size != 8) return 0;
  const TByteReader r(b, size_t(Size), LittleEndian);
  switch (Size) {
    case 1: return r.U8At(0);
    case 2: return r.U16At(0);
    case 4: return r.U32At(0);
    default:
      if (Type == ttRational || Type == ttSRational) {
        // Numerator in the low half, denominator in the high half, each
        // converted on its own.
        return static_cast<int64_t>(uint64_t(r.U32At(0)) | (uint64_t(r.U32At(4)) << 32));
      }
      return static_cast<int64_t>(r.U64At(0));
  }
}

int64_t TIETIFFIFDReader::GetItem(int32_t tagIndex, int64_t dataIndex) {
  if (tagIndex < 0 || tagIndex >= NumTags || (!IFD && !BigIFD)) return 0;
  const int64_t num = GetDataNum(tagIndex);
  if (dataIndex < 0 || dataIndex >= num) return 0;
  const int32_t size = TypeSize(tagIndex);
  if (size <= 0) return 0;
  uint8_t b[8] = {};
  if (IsValueInEntry(tagIndex)) {
    // dataIndex < num and num * size <= capacity keep this inside the field.
    const uint8_t* field = IFD ? reinterpret_cast<const uint8_t*>(&IFD[tagIndex].DataPos)
                               : reinterpret_cast<const uint8_t*>(&BigIFD[tagIndex].DataPos);
    std::memcpy(b, field + dataIndex * size, static_cast<size_t>(size));
  } else {
    const uint64_t pos = IFD ? uint64_t(IFD[tagIndex].DataPos) : BigIFD[tagIndex].DataPos;
    const uint64_t off = static_cast<uint64_t>(dataIndex) * uint64_t(size);  // dataIndex < num <= 2^63 / 8
    if (pos > std::numeric_limits<uint64_t>::max() - off) return 0;
    if (ReadAt(pos + off, b, size) != size) return 0;
  }
  return ItemFromBytes(b, size, GetDataType(tagIndex));
}

TIEArrayOfByte TIETIFFIFDReader::ReadValueBytes(int32_t tagIndex) {
  TIEArrayOfByte result;
  if (tagIndex < 0 || tagIndex >= NumTags) return result;
  const int64_t len = GetDataLengthInBytes(tagIndex);
  if (len <= 0 || len > StreamSize()) return result;
  result.assign(static_cast<size_t>(len), 0);
  if (IsValueInEntry(tagIndex)) {
    const uint8_t* field = IFD ? reinterpret_cast<const uint8_t*>(&IFD[tagIndex].DataPos)
                               : reinterpret_cast<const uint8_t*>(&BigIFD[tagIndex].DataPos);
    std::memcpy(result.data(), field, static_cast<size_t>(len));
  } else if (ReadAt(static_cast<uint64_t>(GetDataPos(tagIndex)), result.data(), len) != len) {
    result.clear();
  }
  return result;
}

void TIETIFFIFDReader::IndexTags() const {
  fTagIndex.clear();
  fTagIndex.reserve(size_t(std::max<int32_t>(NumTags, 0)));
  for (int32_t i = 0; i < NumTags; ++i) fTagIndex.emplace_back(GetIdTag(i), i);
  // Sorting the pairs keeps the first entry of a repeated tag in front;
  // directories are written in tag order, so most need no sorting at all.
  if (!std::is_sorted(fTagIndex.begin(), fTagIndex.end())) std::sort(fTagIndex.begin(), fTagIndex.end());
  fIndexedEntries = IFD ? static_cast<const void*>(IFD.get()) : static_cast<const void*>(BigIFD.get());
  fIndexedCount = NumTags;
}

int32_t TIETIFFIFDReader::FindTAG(uint16_t tagID) const {
  const void* entries = IFD ? static_cast<const void*>(IFD.get()) : static_cast<const void*>(BigIFD.get());
  if (entries != fIndexedEntries || NumTags != fIndexedCount) IndexTags();
  const auto it = std::lower_bound(fTagIndex.begin(), fTagIndex.end(), std::make_pair(tagID, int32_t(-1)));
  return it != fTagIndex.end() && it->first == tagID ? it->second : -1;
}

int64_t TIETIFFIFDReader::ReadInteger(uint16_t tagID, int64_t idx, int64_t def) {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return def;
  const uint16_t type = GetDataType(t);
  if (type == ttRational || type == ttSRational) {
    const double v = ReadRational(tagID, static_cast<int32_t>(std::clamp<int64_t>(idx, -1, INT32_MAX)), 0);
    // Truncation toward zero; quotients of 32-bit halves always fit.
    return static_cast<int64_t>(std::trunc(v));
  }
  return GetItem(t, idx);
}

double TIETIFFIFDReader::ReadRational(uint16_t tagID, int32_t idx, double defaultValue) {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return defaultValue;
  const uint64_t v = static_cast<uint64_t>(GetItem(t, idx));
  const int32_t num = static_cast<int32_t>(static_cast<uint32_t>(v));
  int32_t den = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
  if (den == 0) den = 1;
  return double(num) / double(den);
}

double TIETIFFIFDReader::ReadURational(uint16_t tagID, int32_t idx, double defaultValue) {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return defaultValue;
  const uint64_t v = static_cast<uint64_t>(GetItem(t, idx));
  const uint32_t num = static_cast<uint32_t>(v);
  uint32_t den = static_cast<uint32_t>(v >> 32);
  if (den == 0) den = 1;
  return double(num) / double(den);
}

int32_t TIETIFFIFDReader::ReadArrayIntegers(std::vector<int64_t>& ar, uint16_t tagID) {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return 0;
  const int64_t num = GetDataNum(t);
  const int32_t size = TypeSize(t);
  ar.clear();
  // Values of an unknown type have no size: nothing to read, and a count of
  // them would justify no allocation.
  if (num <= 0 || num > INT32_MAX || size <= 0) return 0;
  if (IsValueInEntry(t)) {
    ar.resize(static_cast<size_t>(num));
    for (int64_t i = 0; i < num; ++i) ar[size_t(i)] = GetItem(t, i);
    return static_cast<int32_t>(num);
  }
  // The values must fit in the stream, or the count is not believed.
  const int64_t len = RawLen(num, size);
  const uint64_t pos = static_cast<uint64_t>(GetDataPos(t));
  const int64_t streamSize = StreamSize();
  if (len > streamSize || StreamBase < 0 || pos > uint64_t(streamSize)) return 0;
  std::vector<uint8_t> raw(static_cast<size_t>(len), 0);
  ReadAt(pos, raw.data(), len);  // values past the end read as 0
  ar.resize(static_cast<size_t>(num));
  const uint16_t type = GetDataType(t);
  for (int64_t i = 0; i < num; ++i) ar[size_t(i)] = ItemFromBytes(raw.data() + i * size, size, type);
  return static_cast<int32_t>(num);
}

TIEArrayOfByte TIETIFFIFDReader::ReadRawDataAsArrayOfByte(uint16_t tagID) {
  TIEArrayOfByte result;
  const int32_t t = FindTAG(tagID);
  if (t < 0) return result;
  const int64_t num = GetDataNum(t);
  if (num <= 0 || num > StreamSize()) return result;
  result.assign(static_cast<size_t>(num), 0);
  const int64_t got = ReadAt(static_cast<uint64_t>(GetDataPos(t)), result.data(), num);
  if (got != num) result.clear();  // the block runs past the end of the stream
  return result;
}

std::unique_ptr<TStream> TIETIFFIFDReader::ReadRawDataAsStream(uint16_t tagID) {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return nullptr;
  const uint64_t pos = static_cast<uint64_t>(GetDataPos(t));
  const int64_t size = StreamSize();
  // What the stream really holds of the block: a block cut off by the end
  // gives what is there, and a count the stream cannot back costs nothing.
  int64_t available = 0;
  if (StreamBase >= 0 && pos < uint64_t(std::numeric_limits<int64_t>::max() - StreamBase) &&
      StreamBase + int64_t(pos) < size)
    available = std::min<int64_t>(std::max<int64_t>(GetDataNum(t), 0), size - (StreamBase + int64_t(pos)));
  std::unique_ptr<TStream> result;
  if (available > kIEMaxRawDataInMemory)
    result = TIETemporaryFileStream::CreateUnique(QStringLiteral("~ietrea"));
  else
    result = std::make_unique<TMemoryStream>();
  if (available > 0) {
    Stream->SetPosition(StreamBase + int64_t(pos));
    CopyStreamBytes(Stream, result.get(), available);
  }
  result->SetPosition(0);
  return result;
}

std::unique_ptr<uint8_t[]> TIETIFFIFDReader::ReadRawData(uint16_t tagID, int32_t& Size) {
  Size = 0;
  const int32_t t = FindTAG(tagID);
  if (t < 0) return nullptr;
  const int64_t num = GetDataNum(t);
  if (num <= 0 || num >= StreamSize() || num > INT32_MAX) return nullptr;
  auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(num));  // zero-filled
  ReadAt(static_cast<uint64_t>(GetDataPos(t)), block.get(), num);
  Size = static_cast<int32_t>(num);
  return block;
}

AnsiString TIETIFFIFDReader::ReadString(uint16_t tagID, bool truncToEZ) {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return {};
  const int64_t num = GetDataNum(t);
  if (num <= 0 || num >= StreamSize()) return {};
  AnsiString s(static_cast<size_t>(num), '\0');
  const int32_t size = TypeSize(t);
  if (size == 1 && !IsValueInEntry(t)) {
    // One read for the whole text; bytes past the end of the stream stay 0.
    ReadAt(static_cast<uint64_t>(GetDataPos(t)), s.data(), num);
  } else if (size > 0) {
    std::vector<int64_t> items;
    if (IsValueInEntry(t)) {
      for (int64_t i = 0; i < num; ++i) s[size_t(i)] = static_cast<char>(GetItem(t, i) & 0xFF);
    } else if (ReadArrayIntegers(items, tagID) == num) {
      for (int64_t i = 0; i < num; ++i) s[size_t(i)] = static_cast<char>(items[size_t(i)] & 0xFF);
    } else {
      return {};
    }
  }
  if (truncToEZ) {
    const size_t z = s.find('\0');
    if (z != AnsiString::npos) s.resize(z);
  }
  return s;
}

String TIETIFFIFDReader::ReadWideString(uint16_t tagID) {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return {};
  const int64_t num = GetDataNum(t);
  if (num <= 0 || num >= StreamSize()) return {};
  const int64_t chars = (num - 2) / 2;
  if (chars <= 0) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(chars) * 2, 0);
  const int32_t size = TypeSize(t);
  if (size == 1 && !IsValueInEntry(t)) {
    ReadAt(static_cast<uint64_t>(GetDataPos(t)), bytes.data(), chars * 2);
  } else if (IsValueInEntry(t)) {
    // Values of an unknown type (size 0) read as zeros.
    if (size > 0)
      for (int64_t i = 0; i < chars * 2; ++i) bytes[size_t(i)] = static_cast<uint8_t>(GetItem(t, i) & 0xFF);
  } else {
    std::vector<int64_t> items;
    if (ReadArrayIntegers(items, tagID) != num) return {};
    for (int64_t i = 0; i < chars * 2; ++i) bytes[size_t(i)] = static_cast<uint8_t>(items[size_t(i)] & 0xFF);
  }
  String s;
  s.resize(static_cast<qsizetype>(chars));
  for (int64_t i = 0; i < chars; ++i)
    s[qsizetype(i)] = QChar(static_cast<char16_t>(bytes[size_t(2 * i)] | (bytes[size_t(2 * i + 1)] << 8)));
  return s;
}
