// TIFF and BigTIFF directory reader.
#include "imaging/tiff/tiff_ifd_reader.h"

#include "imaging/metadata/codec_stream_provider.h"
#include "imaging/pixel/integer_map.h"
#include "imaging/pixel/stream_copy.h"
#include "imaging/pixel/temp_files.h"
#include "imaging/tiff/tiff_streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A chain longer than this is treated as hostile: real files hold a few
// thousand pages at most, and every directory costs a seek and a read.
constexpr int32_t kMaxDirectoriesInChain = 1 << 20;

uint16_t Get16(const uint8_t* p, bool le) {
  return le ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]);
}

uint32_t Get32(const uint8_t* p, bool le) {
  return le ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
            : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t Get64(const uint8_t* p, bool le) {
  const uint64_t a = Get32(p, le), b = Get32(p + 4, le);
  return le ? (a | (b << 32)) : ((a << 32) | b);
}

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

}  // namespace

void TIETIFFIFDReader::Clear() {
  IFD.reset();
  BigIFD.reset();
  NumTags = 0;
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
  const int32_t countSize = big ? 8 : 2;
  const int32_t nextSize = big ? 8 : 4;
  const int64_t size = StreamSize();
  // Bytes of the stream from StreamBase + Pos onwards; -1 when Pos is at or
  // past the end.
  auto remainingAt = [&](int64_t Pos) -> int64_t {
    if (Pos < 0 || Pos > std::numeric_limits<int64_t>::max() - StreamBase) return -1;
    const int64_t at = StreamBase + Pos;
    return at < size ? size - at : -1;
  };
  auto readNext = [&](int64_t Pos) -> int64_t {
    uint8_t b[8] = {};
    if (remainingAt(Pos) < nextSize) return -1;
    if (ReadAt(static_cast<uint64_t>(Pos), b, nextSize) != nextSize) return -1;
    if (big) {
      const uint64_t v = Get64(b, LittleEndian);
      return v > uint64_t(std::numeric_limits<int64_t>::max()) ? -1 : static_cast<int64_t>(v);
    }
    return Get32(b, LittleEndian);
  };

  TIEIntegerMap visited(262144);
  visited.Insert(static_cast<int32_t>(static_cast<uint32_t>(Offset)));
  int64_t current = Offset;
  int32_t walked = 0;
  while (current != 0 && walked < kMaxDirectoriesInChain) {
    ++walked;
    const int64_t remain = remainingAt(current);
    uint64_t count = 0;
    if (remain >= countSize) {
      uint8_t b[8] = {};
      if (ReadAt(static_cast<uint64_t>(current), b, countSize) == countSize)
        count = big ? Get64(b, LittleEndian) : Get16(b, LittleEndian);
    }
    const int64_t entriesPos = current + countSize;
    if (count == 0) {
      // An empty directory is skipped, not counted.
      const int64_t next = remain >= 0 ? readNext(entriesPos) : -1;
      if (next <= 0 || next == current) break;
      if (!visited.Insert(static_cast<int32_t>(static_cast<uint32_t>(next)))) break;
      current = next;
      continue;
    }
    // Whole entries the stream still holds after the count.
    const int64_t room = std::max<int64_t>(remain - countSize, 0);
    const uint64_t fitting = static_cast<uint64_t>(room / entrySize);
    const bool cutOff = count > fitting;
    if (ImageIndex == ImageCount) {
      // A directory cut off by the end of the stream keeps the entries that
      // are there whole; nothing is allocated for entries the stream lacks.
      const uint64_t keep = std::min<uint64_t>(std::min(count, fitting), uint64_t(std::numeric_limits<int32_t>::max() / entrySize));
      if (keep == 0) break;
      std::vector<uint8_t> raw(static_cast<size_t>(keep) * entrySize);
      const int64_t got = ReadAt(static_cast<uint64_t>(entriesPos), raw.data(), static_cast<int64_t>(raw.size()));
      const int32_t n = static_cast<int32_t>(std::max<int64_t>(got, 0) / entrySize);
      if (n == 0) break;
      const bool le = LittleEndian;
      if (big) {
        BigIFD = std::make_unique<TBigTIFFTAG[]>(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
          const uint8_t* e = raw.data() + size_t(i) * entrySize;
          TBigTIFFTAG& t = BigIFD[i];
          t.IdTag = Get16(e, le);
          t.DataType = Get16(e + 2, le);
          const uint64_t num = Get64(e + 4, le);
          t.DataNum = num > uint64_t(std::numeric_limits<int64_t>::max()) ? -1 : static_cast<int64_t>(num);
          if (Fits(t.DataNum, IETiffTypeSize(t.DataType), 8))
            std::memcpy(&t.DataPos, e + 12, 8);  // the value itself, in file order
          else
            t.DataPos = Get64(e + 12, le);
        }
      } else {
        IFD = std::make_unique<TTIFFTAG[]>(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
          const uint8_t* e = raw.data() + size_t(i) * entrySize;
          TTIFFTAG& t = IFD[i];
          t.IdTag = Get16(e, le);
          t.DataType = Get16(e + 2, le);
          t.DataNum = static_cast<int32_t>(Get32(e + 4, le));
          if (Fits(t.DataNum, IETiffTypeSize(t.DataType), 4))
            std::memcpy(&t.DataPos, e + 8, 4);
          else
            t.DataPos = Get32(e + 8, le);
        }
      }
      NumTags = n;
    }
    if (cutOff) break;  // the next-directory offset is not in the stream
    const int64_t nextPos = entriesPos + static_cast<int64_t>(count) * entrySize;
    int64_t next = readNext(nextPos);
    if (next < 0) break;
    if (!visited.Insert(static_cast<int32_t>(static_cast<uint32_t>(next)))) next = 0;
    if (next < 8 || remainingAt(next) < 0) next = 0;
    ++ImageCount;
    current = next;
  }
  if (!IFD && !BigIFD) {
    NumTags = 0;
    return false;
  }
  return true;
}

int64_t TIETIFFIFDReader::GetDataNum(int32_t tagIndex) const {
  if (tagIndex < 0 || tagIndex >= NumTags) return 0;
  if (IFD) return IFD[tagIndex].DataNum;
  if (BigIFD) return BigIFD[tagIndex].DataNum;
  return 0;
}

uint16_t TIETIFFIFDReader::GetDataType(int32_t tagIndex) const {
  if (tagIndex < 0 || tagIndex >= NumTags) return 0;
  if (IFD) return IFD[tagIndex].DataType;
  if (BigIFD) return BigIFD[tagIndex].DataType;
  return 0;
}

uint16_t TIETIFFIFDReader::GetIdTag(int32_t tagIndex) const {
  if (tagIndex < 0 || tagIndex >= NumTags) return 0;
  if (IFD) return IFD[tagIndex].IdTag;
  if (BigIFD) return BigIFD[tagIndex].IdTag;
  return 0;
}

int64_t TIETIFFIFDReader::GetDataPos(int32_t tagIndex) const {
  if (tagIndex < 0 || tagIndex >= NumTags) return 0;
  if (IFD) return IFD[tagIndex].DataPos;
  if (BigIFD) return static_cast<int64_t>(BigIFD[tagIndex].DataPos);
  return 0;
}

int32_t TIETIFFIFDReader::TypeSize(int32_t tagIndex) const { return IETiffTypeSize(GetDataType(tagIndex)); }

int64_t TIETIFFIFDReader::GetDataLengthInBytes(int32_t tagIndex) const {
  return RawLen(GetDataNum(tagIndex), TypeSize(tagIndex));
}

bool TIETIFFIFDReader::IsValueInEntry(int32_t tagIndex) const {
  return Fits(GetDataNum(tagIndex), TypeSize(tagIndex), EntryCapacity());
}

int64_t TIETIFFIFDReader::ItemFromBytes(const uint8_t* b, int32_t Size, uint16_t Type) const {
  const bool le = LittleEndian;
  switch (Size) {
    case 1: return b[0];
    case 2: return Get16(b, le);
    case 4: return Get32(b, le);
    case 8:
      if (Type == ttRational || Type == ttSRational) {
        // Numerator in the low half, denominator in the high half, each
        // converted on its own.
        return static_cast<int64_t>(uint64_t(Get32(b, le)) | (uint64_t(Get32(b + 4, le)) << 32));
      }
      return static_cast<int64_t>(Get64(b, le));
    default: return 0;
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

int32_t TIETIFFIFDReader::FindTAG(uint16_t tagID) const {
  for (int32_t i = 0; i < NumTags; ++i)
    if (GetIdTag(i) == tagID) return i;
  return -1;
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
