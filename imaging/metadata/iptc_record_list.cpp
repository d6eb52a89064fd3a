// IPTC record list: the item list, its stream form, and the reading and
// writing of standard IPTC-IIM blocks.
#include "imaging/metadata/iptc_record_list.h"

#include "imaging/metadata/metadata_stream_io.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/byte_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace ie_metadata_io;

namespace {

constexpr uint8_t kTagMarker = 0x1C;
constexpr char kPhotoshopSignature[] = "Photoshop 3.0";  // 13 letters and a zero
constexpr size_t kPhotoshopSignatureLength = 13;
constexpr uint8_t kIPTCResource[6] = {'8', 'B', 'I', 'M', 0x04, 0x04};
// "Photoshop 3.0", zero, "8BIM", 0x0404, empty name, 4-byte size.
constexpr size_t kWrapperSize = 26;
constexpr size_t kWrapperSizeOffset = 22;
constexpr uint8_t kRecordVersion[7] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};
// Datasets longer than this use the extended form: 0x80 0x04, four length bytes.
constexpr int64_t kMaxShortLength = 32767;

void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Offset of the first occurrence of Pattern in Data, or -1.
int64_t FindBytes(const uint8_t* Data, int64_t Size, const uint8_t* Pattern, int64_t PatternSize) {
  for (int64_t i = 0; i + PatternSize <= Size; ++i)
    if (std::memcmp(Data + i, Pattern, static_cast<size_t>(PatternSize)) == 0) return i;
  return -1;
}

// Where the IIM datasets of a wrapped block begin, given the offset just after
// "8BIM" 0x0404: past the resource's even-padded Pascal name and its 4-byte
// size when both fit, else right there (the scan for the first tag byte
// copes). Skipping the size field matters: its bytes may well include 0x1C.
int64_t ResourceDataStart(const uint8_t* Data, int64_t Size, int64_t NameAt) {
  if (NameAt >= Size) return NameAt;
  const int64_t nameField = (1 + int64_t(Data[NameAt]) + 1) & ~int64_t(1);
  const int64_t dataAt = NameAt + nameField + 4;
  if (dataAt >= Size || Data[dataAt] != kTagMarker) return NameAt;
  return dataAt;
}

}  // namespace

void TIEIPTCInfoList::CheckIndex(int32_t Index) const {
  if (!InRange(Index)) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

int32_t TIEIPTCInfoList::GetRecordNumber(int32_t Index) const {
  CheckIndex(Index);
  return fInfo[Index].RecordNumber;
}

int32_t TIEIPTCInfoList::GetDataSet(int32_t Index) const {
  CheckIndex(Index);
  return fInfo[Index].DataSet;
}

void TIEIPTCInfoList::SetRecordNumber(int32_t Index, int32_t Value) {
  CheckIndex(Index);
  fInfo[Index].RecordNumber = Value;
  fUserChanged = true;
}

void TIEIPTCInfoList::SetDataSet(int32_t Index, int32_t Value) {
  CheckIndex(Index);
  fInfo[Index].DataSet = Value;
  fUserChanged = true;
}

String TIEIPTCInfoList::GetStrings(int32_t Index) const {
  if (!InRange(Index)) return String();
  const auto& d = fInfo[Index].Data;
  return AnsiToString(reinterpret_cast<const char*>(d.data()), d.size());
}

void TIEIPTCInfoList::SetStrings(int32_t Index, const String& Value) {
  CheckIndex(Index);
  const AnsiString bytes = StringToAnsi(Value);
  fInfo[Index].Data.assign(bytes.begin(), bytes.end());
  fUserChanged = true;
}

const uint8_t* TIEIPTCInfoList::GetItemData(int32_t Index) const {
  if (!InRange(Index) || fInfo[Index].Data.empty()) return nullptr;
  return fInfo[Index].Data.data();
}

int32_t TIEIPTCInfoList::GetItemLength(int32_t Index) const {
  if (!InRange(Index)) return 0;
  return static_cast<int32_t>(fInfo[Index].Data.size());
}

void TIEIPTCInfoList::Clear() {
  fInfo.clear();
  fUserChanged = true;
}

int32_t TIEIPTCInfoList::AddStringItem(int32_t ARecordNumber, int32_t ADataSet, const AnsiString& Value) {
  return AddBufferItem(ARecordNumber, ADataSet, Value.data(), static_cast<int32_t>(Value.size()));
}

int32_t TIEIPTCInfoList::AddBufferItem(int32_t ARecordNumber, int32_t ADataSet, const void* Buffer,
                                       int32_t BufferLength) {
  TItem item{ARecordNumber, ADataSet, {}};
  if (Buffer != nullptr && BufferLength > 0) {
    const auto* p = static_cast<const uint8_t*>(Buffer);
    item.Data.assign(p, p + BufferLength);
  }
  fInfo.push_back(std::move(item));
  fUserChanged = true;
  return Count() - 1;
}

void TIEIPTCInfoList::InsertStringItem(int32_t Index, int32_t ARecordNumber, int32_t ADataSet,
                                       const AnsiString& Value) {
  // Inserting at Count appends, as the platform's lists allow.
  if (Index != Count()) CheckIndex(Index);
  fInfo.insert(fInfo.begin() + Index, TItem{ARecordNumber, ADataSet, std::vector<uint8_t>(Value.begin(), Value.end())});
  fUserChanged = true;
}

void TIEIPTCInfoList::DeleteItem(int32_t Index) {
  CheckIndex(Index);
  fInfo.erase(fInfo.begin() + Index);
  fUserChanged = true;
}

int32_t TIEIPTCInfoList::IndexOf(int32_t ARecordNumber, int32_t ADataSet) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fInfo[i].RecordNumber == ARecordNumber && fInfo[i].DataSet == ADataSet) return i;
  return -1;
}

void TIEIPTCInfoList::Assign(const TIEIPTCInfoList* Source) {
  if (Source == nullptr || Source == this) return;
  fInfo = Source->fInfo;
  fUserChanged = true;
}

void TIEIPTCInfoList::SaveToStream(TStream* Stream) const {
  WriteLE<int32_t>(Stream, 0);
  WriteLE<int32_t>(Stream, Count());
  for (const auto& item : fInfo) {
    WriteLE<int32_t>(Stream, item.RecordNumber);
    WriteLE<int32_t>(Stream, item.DataSet);
    WriteLE<int32_t>(Stream, static_cast<int32_t>(item.Data.size()));
    if (!item.Data.empty()) Stream->WriteBuffer(item.Data.data(), static_cast<int64_t>(item.Data.size()));
  }
}

void TIEIPTCInfoList::LoadFromStream(TStream* Stream) {
  Clear();
  int32_t reserved = 0;
  int32_t n = 0;
  if (!ReadLE(Stream, reserved) || !ReadLE(Stream, n)) return;
  for (int32_t i = 0; i < n; ++i) {
    TItem item;
    int32_t len = 0;
    if (!ReadLE(Stream, item.RecordNumber) || !ReadLE(Stream, item.DataSet) || !ReadLE(Stream, len)) return;
    if (!ReadBlock(Stream, len, item.Data)) return;
    fInfo.push_back(std::move(item));
  }
}

void TIEIPTCInfoList::SaveToStandardBuffer(std::vector<uint8_t>& Buffer, int32_t& BufferLength,
                                           bool WriteHeader) const {
  Buffer.clear();
  BufferLength = 0;
  if (fInfo.empty()) return;

  auto append = [&](uint8_t Record, uint8_t DataSet, const auto& Data) {
    const int64_t len = static_cast<int64_t>(Data.size());
    Buffer.push_back(kTagMarker);
    Buffer.push_back(Record);
    Buffer.push_back(DataSet);
    if (len <= kMaxShortLength) {
      Buffer.push_back(static_cast<uint8_t>(len >> 8));
      Buffer.push_back(static_cast<uint8_t>(len));
    } else {
      const uint8_t ext[6] = {0x80, 0x04, 0, 0, 0, 0};
      Buffer.insert(Buffer.end(), ext, ext + 6);
      PutBE32(Buffer.data() + Buffer.size() - 4, static_cast<uint32_t>(len));
    }
    Buffer.insert(Buffer.end(), Data.begin(), Data.end());
  };
  // The list's own record version is kept where it stands; a block without
  // one gets the standard's version only where no wrapper says what it is.
  const bool hasVersion = std::any_of(fInfo.begin(), fInfo.end(), [](const auto& item) {
    return item.RecordNumber == 2 && item.DataSet == 0 && !item.Data.empty();
  });
  if (WriteHeader) {
    Buffer.assign(kWrapperSize, 0);
    std::memcpy(Buffer.data(), kPhotoshopSignature, sizeof(kPhotoshopSignature));
    std::memcpy(Buffer.data() + sizeof(kPhotoshopSignature), kIPTCResource, sizeof(kIPTCResource));
  } else if (!hasVersion) {
    Buffer.assign(std::begin(kRecordVersion), std::end(kRecordVersion));
  }

  for (const auto& item : fInfo) {
    if (item.Data.empty()) continue;
    append(static_cast<uint8_t>(item.RecordNumber), static_cast<uint8_t>(item.DataSet), item.Data);
  }

  // The resource size counts the datasets only, never the padding byte.
  if (WriteHeader) PutBE32(Buffer.data() + kWrapperSizeOffset, static_cast<uint32_t>(Buffer.size() - kWrapperSize));
  if (Buffer.size() % 2 != 0) Buffer.push_back(0);
  if (Buffer.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    Buffer.clear();
    throw EOutOfMemory(QStringLiteral("Out of memory"));
  }
  BufferLength = static_cast<int32_t>(Buffer.size());
}

bool TIEIPTCInfoList::LoadFromStandardBuffer(const void* Buffer, int32_t BufferLength) {
  fInfo.clear();
  fUserChanged = false;
  if (Buffer == nullptr || BufferLength <= 0) return false;
  const auto* b = static_cast<const uint8_t*>(Buffer);
  const int64_t size = BufferLength;

  int64_t p = 0;
  if (size >= int64_t(kPhotoshopSignatureLength) &&
      std::memcmp(b, kPhotoshopSignature, kPhotoshopSignatureLength) == 0) {
    const int64_t at = FindBytes(b, size, kIPTCResource, sizeof(kIPTCResource));
    if (at < 0) return false;
    p = ResourceDataStart(b, size, at + int64_t(sizeof(kIPTCResource)));
  }

  // Forward to the first tag byte, then onto the last of a run of them.
  while (p < size && b[p] != kTagMarker) ++p;
  while (p + 1 < size && b[p + 1] == kTagMarker) ++p;

  const TByteReader fields(b, size_t(size), false);
  while (p < size && b[p] == kTagMarker) {
    if (p + 5 > size) break;
    const int32_t record = b[p + 1];
    const int32_t dataSet = b[p + 2];
    int64_t len = 0;
    int64_t dataAt = 0;
    if (b[p + 3] & 0x80) {
      if (p + 9 > size) break;
      const int64_t stored = static_cast<int32_t>(fields.BE32At(size_t(p + 5)));
      len = stored < 0 ? -stored : stored;
      dataAt = p + 9;
    } else {
      len = fields.BE16At(size_t(p + 3));
      dataAt = p + 5;
    }
    if (len > size - dataAt) break;
    TItem item{record, dataSet, std::vector<uint8_t>(b + dataAt, b + dataAt + len)};
    fInfo.push_back(std::move(item));
    p = dataAt + len;
  }

  fUserChanged = false;
  return !fInfo.empty();
}
