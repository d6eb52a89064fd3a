// DICOM tag list: insertion order, value texts and numbers by value
// representation, the typed setters, nested search, deep copies and the
// list's stream form.
#include "imaging/metadata/dicom_tags.h"

#include "imaging/metadata/dicom_dictionary.h"

#include "imaging/metadata/metadata_stream_io.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/sysutils.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace ie_metadata_io;

namespace {

constexpr uint8_t kStreamVersion = 3;
constexpr int kTagHeaderSize = 32;
constexpr int kLengthOffset = 16;
// Real files nest sequences a handful of levels deep; a stream nesting
// deeper than this is corrupt, and following it would only exhaust the stack.
constexpr int kMaxNestingDepth = 128;

constexpr uint16_t kCharSetGroup = 0x0008;
constexpr uint16_t kCharSetElement = 0x0005;

constexpr const char* kVRCodes[kDicomTagTypeCount] = {
    "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB", "OF", "OW",
    "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "UR", "US", "UT", "SS", "??",
};

bool DictionaryVR(uint16_t Group, uint16_t Element, TIEDicomTagType& VR) {
  return IEDicomDictionaryLookup(Group, Element, VR);
}

bool IsTextVR(TIEDicomTagType VR) {
  switch (VR) {
    case dvAE: case dvAS: case dvCS: case dvDA: case dvDS: case dvDT: case dvIS: case dvLO:
    case dvLT: case dvPN: case dvSH: case dvST: case dvTM: case dvUI: case dvUT:
      return true;
    default:
      return false;
  }
}

bool IsNumericVR(TIEDicomTagType VR) {
  switch (VR) {
    case dvFD: case dvFL: case dvSL: case dvSS: case dvUL: case dvUS: case dvUSorSS:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void RaiseKindError(const char* Text, uint16_t Group, uint16_t Element) {
  throw EIEException(QString::fromLatin1(Text).arg(IntToHex(Group, 4), IntToHex(Element, 4)));
}

// The value bytes there are: DataLen, unless a caller left Data shorter.
size_t ValueSize(const TIEDicomTag& Tag) {
  return Tag.DataLen > 0 ? std::min(size_t(Tag.DataLen), Tag.Data.size()) : 0;
}

// The first Width value bytes, little-endian; bytes the value lacks are zero.
uint64_t ValueBits(const TIEDicomTag& Tag, int Width) {
  uint8_t bytes[8] = {};
  const int have = static_cast<int>(std::min(size_t(Width), ValueSize(Tag)));
  if (have > 0) std::memcpy(bytes, Tag.Data.data(), static_cast<size_t>(have));
  // The bytes past Width are zero.
  return TByteReader(bytes, sizeof bytes).LE64At(0);
}

double ValueDouble(const TIEDicomTag& Tag) {
  const uint64_t bits = ValueBits(Tag, 8);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

float ValueSingle(const TIEDicomTag& Tag) {
  const auto bits = static_cast<uint32_t>(ValueBits(Tag, 4));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Trunc toward zero, saturating where the platform would have raised.
int64_t TruncToInt64(double Value) {
  if (std::isnan(Value)) return 0;
  if (Value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (Value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(Value);
}

void AppendLE(std::vector<uint8_t>& Out, uint64_t Bits, int Width) {
  for (int i = 0; i < Width; ++i) Out.push_back(static_cast<uint8_t>(Bits >> (8 * i)));
}

// A tag holding Bytes, of which the first DataLen are the value.
std::unique_ptr<TIEDicomTag> MakeTag(uint16_t Group, uint16_t Element, TIEDicomTagType VR, std::vector<uint8_t> Bytes,
                                     int32_t DataLen) {
  auto tag = std::make_unique<TIEDicomTag>();
  tag->Group = Group;
  tag->Element = Element;
  tag->DataType = VR;
  tag->DataLen = DataLen;
  tag->Data = std::move(Bytes);
  return tag;
}

std::unique_ptr<TIEDicomTagItems> CloneItems(const TIEDicomTagItems& Items);

std::unique_ptr<TIEDicomTag> CloneTag(const TIEDicomTag& Source) {
  auto tag = std::make_unique<TIEDicomTag>();
  tag->Group = Source.Group;
  tag->Element = Source.Element;
  tag->DataType = Source.DataType;
  tag->Data = Source.Data;
  tag->DataLen = Source.DataLen;
  if (Source.Children) tag->Children = CloneItems(*Source.Children);
  return tag;
}

std::unique_ptr<TIEDicomTagItems> CloneItems(const TIEDicomTagItems& Items) {
  auto copy = std::make_unique<TIEDicomTagItems>();
  for (const auto& item : Items) {
    auto list = std::make_unique<TIEDicomTags>();
    if (item) {
      list->SetSorted(item->Sorted());
      list->Assign(item.get());
    }
    copy->push_back(std::move(list));
  }
  return copy;
}

}  // namespace

TIEDicomTagType IEDicomVRFromString(const AnsiString& Code) {
  for (int i = 0; i < kDicomTagTypeCount; ++i)
    if (Code == kVRCodes[i]) return static_cast<TIEDicomTagType>(i);
  return dvUnknown;
}

AnsiString IEDicomVRToString(TIEDicomTagType Value) {
  if (Value >= kDicomTagTypeCount) return kVRCodes[dvUnknown];
  return kVRCodes[Value];
}

// ---- The list ----------------------------------------------------------------

void TIEDicomTags::ForgetCharSetIf(uint16_t Group, uint16_t Element) const {
  if (Group == kCharSetGroup && Element == kCharSetElement) fCharSetValid = false;
}

String TIEDicomTags::CharacterSet() const {
  if (!fCharSetValid) {
    fCharSet = Trim(GetTagString(kCharSetGroup, kCharSetElement));
    fCharSetValid = true;
  }
  return fCharSet;
}

void TIEDicomTags::SetCharacterSet(const String& Value) {
  SetTagString(kCharSetGroup, kCharSetElement, Value, true);
  fCharSet = Trim(Value);
  fCharSetValid = true;
}

void TIEDicomTags::Clear() {
  fTags.clear();
  fCharSet.clear();
  fCharSetValid = false;
}

int32_t TIEDicomTags::InsertTag(std::unique_ptr<TIEDicomTag> Tag, bool ReplaceIfExist) {
  const uint16_t g = Tag->Group;
  const uint16_t e = Tag->Element;
  ForgetCharSetIf(g, e);

  int32_t pos = Count();
  if (fSorted) {
    for (int32_t i = 0; i < Count(); ++i) {
      const TIEDicomTag& t = *fTags[i];
      if ((t.Group == g && t.Element >= e) || t.Group > g) {
        pos = i;
        break;
      }
    }
  }

  int32_t result = pos;
  if (pos == Count()) {
    fTags.push_back(std::move(Tag));
  } else if (fTags[pos]->Group == g && fTags[pos]->Element == e) {
    if (ReplaceIfExist) {
      fTags[pos] = std::move(Tag);
    } else {
      result = pos + 1;
      fTags.insert(fTags.begin() + result, std::move(Tag));
    }
  } else {
    fTags.insert(fTags.begin() + pos, std::move(Tag));
  }

  if (ReplaceIfExist) {
    for (int32_t i = Count() - 1; i >= 0; --i) {
      if (i == result || fTags[i]->Group != g || fTags[i]->Element != e) continue;
      fTags.erase(fTags.begin() + i);
      if (i < result) --result;
    }
  }
  return result;
}

int32_t TIEDicomTags::AddTag(uint16_t Group, uint16_t Element, TIEDicomTagType DataType, std::vector<uint8_t> Data,
                             int32_t DataLen, std::unique_ptr<TIEDicomTagItems> Children) {
  auto tag = std::make_unique<TIEDicomTag>();
  tag->Group = Group;
  tag->Element = Element;
  tag->DataType = DataType < kDicomTagTypeCount ? DataType : dvUnknown;
  if (DataLen >= 0 && !Data.empty()) {
    tag->DataLen = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(DataLen), Data.size()));
    tag->Data = std::move(Data);
  }
  tag->Children = std::move(Children);
  return InsertTag(std::move(tag), false);
}

int32_t TIEDicomTags::IndexOf(uint16_t Group, uint16_t Element) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fTags[i]->Group == Group && fTags[i]->Element == Element) return i;
  return -1;
}

TIEDicomTag* TIEDicomTags::GetTag(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return fTags[Index].get();
}

TIEDicomTag* TIEDicomTags::GetTag(uint16_t Group, uint16_t Element) const { return GetTag(IndexOf(Group, Element)); }

String TIEDicomTags::GetTagString(int32_t Index) const {
  const TIEDicomTag* tag = GetTag(Index);
  if (tag == nullptr || tag->DataLen <= 0) return String();
  switch (tag->DataType) {
    case dvAT:
    case dvSL: return IntToStr(static_cast<int32_t>(ValueBits(*tag, 4)));
    case dvSS: return IntToStr(static_cast<int16_t>(ValueBits(*tag, 2)));
    case dvUL: return IntToStr(static_cast<uint32_t>(ValueBits(*tag, 4)));
    // US or SS: shown unsigned, the common reading where the context is unknown.
    case dvUS:
    case dvUSorSS: return IntToStr(static_cast<uint16_t>(ValueBits(*tag, 2)));
    case dvFD: return FloatToStrF(ValueDouble(*tag), ffFixed, 18, 6);
    case dvFL: return FloatToStrF(static_cast<double>(ValueSingle(*tag)), ffFixed, 18, 6);
    default: break;
  }
  const auto* bytes = reinterpret_cast<const char*>(tag->Data.data());
  const size_t size = ValueSize(*tag);
  const void* zero = size > 0 ? std::memchr(bytes, 0, size) : nullptr;
  const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
  const bool isCharSetTag = tag->Group == kCharSetGroup && tag->Element == kCharSetElement;
  if (!isCharSetTag && CharacterSet() == QLatin1String("ISO_IR 192"))
    return String::fromUtf8(bytes, static_cast<qsizetype>(n));
  return AnsiToString(bytes, n);
}

String TIEDicomTags::GetTagString(uint16_t Group, uint16_t Element) const {
  return GetTagString(IndexOf(Group, Element));
}

double TIEDicomTags::GetTagNumeric(int32_t Index, double Default) const {
  const TIEDicomTag* tag = GetTag(Index);
  if (tag == nullptr || tag->DataLen <= 0) return Default;
  switch (tag->DataType) {
    case dvFD: return ValueDouble(*tag);
    case dvFL: return static_cast<double>(ValueSingle(*tag));
    case dvSL: return static_cast<int32_t>(ValueBits(*tag, 4));
    case dvSS: return static_cast<int16_t>(ValueBits(*tag, 2));
    case dvUL: return static_cast<uint32_t>(ValueBits(*tag, 4));
    case dvUS: return static_cast<uint16_t>(ValueBits(*tag, 2));
    default: return Default;
  }
}

double TIEDicomTags::GetTagNumeric(uint16_t Group, uint16_t Element, double Default) const {
  return GetTagNumeric(IndexOf(Group, Element), Default);
}

TIEDicomTagItems* TIEDicomTags::GetTagChildren(int32_t Index) const {
  const TIEDicomTag* tag = GetTag(Index);
  return tag ? tag->Children.get() : nullptr;
}

TIEDicomTagItems* TIEDicomTags::GetTagChildren(uint16_t Group, uint16_t Element) const {
  return GetTagChildren(IndexOf(Group, Element));
}

void TIEDicomTags::SetTagNumeric(uint16_t Group, uint16_t Element, double Value, bool ReplaceIfExist) {
  TIEDicomTagType vr = dvFD;
  if (!DictionaryVR(Group, Element, vr)) vr = dvFD;
  if (vr == dvUSorSS) vr = Value < 0 ? dvSS : dvUS;

  std::vector<uint8_t> bytes;
  switch (vr) {
    case dvFD: {
      uint64_t bits;
      std::memcpy(&bits, &Value, sizeof bits);
      AppendLE(bytes, bits, 8);
      break;
    }
    case dvFL: {
      // Beyond the single range the value becomes an infinity, not undefined.
      const double limit = std::numeric_limits<float>::max();
      const float f = Value > limit ? std::numeric_limits<float>::infinity()
                      : Value < -limit ? -std::numeric_limits<float>::infinity()
                                       : static_cast<float>(Value);
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      AppendLE(bytes, bits, 4);
      break;
    }
    case dvSL:
    case dvUL: AppendLE(bytes, static_cast<uint64_t>(TruncToInt64(Value)), 4); break;
    case dvSS:
    case dvUS: AppendLE(bytes, static_cast<uint64_t>(TruncToInt64(Value)), 2); break;
    default: RaiseKindError("Tag %1,%2 cannot be a number", Group, Element);
  }

  const auto len = static_cast<int32_t>(bytes.size());
  InsertTag(MakeTag(Group, Element, vr, std::move(bytes), len), ReplaceIfExist);
}

void TIEDicomTags::SetTagString(uint16_t Group, uint16_t Element, const String& Value, bool ReplaceIfExist) {
  TIEDicomTagType vr = dvCS;
  if (!DictionaryVR(Group, Element, vr)) vr = dvCS;
  if (!IsTextVR(vr)) RaiseKindError("Tag %1,%2 cannot be a string", Group, Element);

  const QByteArray utf8 = Value.toUtf8();
  std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
  // Values have even length; UIDs are padded with a zero byte, texts with blanks.
  const uint8_t pad = (vr == dvOB || vr == dvUI) ? 0 : ' ';
  while (bytes.size() < 2 || bytes.size() % 2 != 0) bytes.push_back(pad);

  const auto len = static_cast<int32_t>(bytes.size());
  bytes.push_back(0);
  InsertTag(MakeTag(Group, Element, vr, std::move(bytes), len), ReplaceIfExist);
}

void TIEDicomTags::SetTagByteBuffer(uint16_t Group, uint16_t Element, const void* Buffer, int32_t Length,
                                    bool ReplaceIfExist) {
  TIEDicomTagType vr = dvOB;
  if (!DictionaryVR(Group, Element, vr)) vr = dvOB;
  if (vr != dvOB) RaiseKindError("Tag %1,%2 cannot be a byte string", Group, Element);

  std::vector<uint8_t> bytes;
  if (Buffer != nullptr && Length > 0) {
    const auto* p = static_cast<const uint8_t*>(Buffer);
    bytes.assign(p, p + Length);
  }
  if (bytes.size() % 2 != 0) bytes.push_back(0);

  const auto len = static_cast<int32_t>(bytes.size());
  bytes.push_back(0);
  InsertTag(MakeTag(Group, Element, vr, std::move(bytes), len), ReplaceIfExist);
}

void TIEDicomTags::DeleteTag(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  ForgetCharSetIf(fTags[Index]->Group, fTags[Index]->Element);
  fTags.erase(fTags.begin() + Index);
}

void TIEDicomTags::DeleteTag(uint16_t Group, uint16_t Element, bool DeleteAllInstances) {
  for (int32_t i = IndexOf(Group, Element); i >= 0; i = IndexOf(Group, Element)) {
    DeleteTag(i);
    if (!DeleteAllInstances) break;
  }
}

void TIEDicomTags::DeleteGroup(uint16_t Group) {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (fTags[i]->Group == Group) DeleteTag(i);
}

TIEDicomTags* TIEDicomTags::FindIn(const TIEDicomTags* List, uint16_t Group, uint16_t Element, int32_t& Index) {
  for (int32_t i = 0; i < List->Count(); ++i) {
    const TIEDicomTag& tag = *List->fTags[i];
    if (tag.Group == Group && tag.Element == Element) {
      Index = i;
      return const_cast<TIEDicomTags*>(List);
    }
    if (!tag.Children) continue;
    for (const auto& item : *tag.Children)
      if (item)
        if (TIEDicomTags* found = FindIn(item.get(), Group, Element, Index)) return found;
  }
  return nullptr;
}

TIEDicomTags* TIEDicomTags::FindNestedTag(uint16_t Group, uint16_t Element, int32_t& Index,
                                          const TIEDicomTags* StartFrom) const {
  Index = -1;
  return FindIn(StartFrom ? StartFrom : this, Group, Element, Index);
}

TIEDicomTags* TIEDicomTags::FindNestedTag(uint16_t Group, uint16_t Element, int32_t& Index,
                                          const TIEDicomTagItems* StartFrom) const {
  Index = -1;
  if (StartFrom == nullptr) return FindIn(this, Group, Element, Index);
  for (const auto& item : *StartFrom)
    if (item)
      if (TIEDicomTags* found = FindIn(item.get(), Group, Element, Index)) return found;
  return nullptr;
}

void TIEDicomTags::CopyTag(const TIEDicomTags* SourceTags, int32_t Index) {
  if (SourceTags == nullptr) return;
  const TIEDicomTag* source = SourceTags->GetTag(Index);
  if (source == nullptr) return;
  const bool hasValue = source->DataLen > 0;
  const bool hasItems = source->Children && !source->Children->empty();
  if (!hasValue && !hasItems) {
    DeleteTag(source->Group, source->Element, true);
    return;
  }
  InsertTag(CloneTag(*source), true);
}

void TIEDicomTags::CopyTag(const TIEDicomTags* SourceTags, uint16_t Group, uint16_t Element) {
  if (SourceTags == nullptr) return;
  const int32_t i = SourceTags->IndexOf(Group, Element);
  if (i >= 0) CopyTag(SourceTags, i);
}

void TIEDicomTags::Assign(const TIEDicomTags* Source) {
  if (Source == nullptr || Source == this) return;
  Clear();
  for (const auto& tag : Source->fTags) fTags.push_back(CloneTag(*tag));
}

void TIEDicomTags::AnonymizeTag(uint16_t Group, uint16_t Element, const String& AnonymizeStr) {
  TIEDicomTagType vr = dvUnknown;
  if (!DictionaryVR(Group, Element, vr)) return;
  if (IsNumericVR(vr))
    SetTagNumeric(Group, Element, 0, true);
  else if (IsTextVR(vr))
    SetTagString(Group, Element, AnonymizeStr, true);
  else
    DeleteTag(Group, Element, false);
}

void TIEDicomTags::SaveToStream(TStream* Stream) const {
  WriteLE<uint8_t>(Stream, kStreamVersion);
  WriteLE<int32_t>(Stream, Count());
  for (const auto& tag : fTags) {
    uint8_t header[kTagHeaderSize] = {};
    header[0] = uint8_t(tag->Group);
    header[1] = uint8_t(tag->Group >> 8);
    header[2] = uint8_t(tag->Element);
    header[3] = uint8_t(tag->Element >> 8);
    header[4] = tag->DataType;
    const size_t size = ValueSize(*tag);
    const auto len = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) header[kLengthOffset + i] = uint8_t(len >> (8 * i));
    Stream->WriteBuffer(header, kTagHeaderSize);
    if (size > 0) Stream->WriteBuffer(tag->Data.data(), static_cast<int64_t>(size));
    const int32_t items = tag->Children ? static_cast<int32_t>(tag->Children->size()) : 0;
    WriteLE<int32_t>(Stream, items);
    if (tag->Children)
      for (const auto& item : *tag->Children) {
        if (item) {
          item->SaveToStream(Stream);
        } else {
          TIEDicomTags empty;
          empty.SaveToStream(Stream);
        }
      }
  }
}

void TIEDicomTags::LoadFromStream(TStream* Stream) { LoadLevel(Stream, 0); }

bool TIEDicomTags::LoadLevel(TStream* Stream, int Depth) {
  if (Depth > kMaxNestingDepth) throw EReadError(QStringLiteral("Stream read error"));
  uint8_t version = 0;
  if (!ReadLE(Stream, version)) return false;
  if (version == 0) return true;
  int32_t n = 0;
  if (!ReadLE(Stream, n)) return false;

  for (int32_t i = 0; i < n; ++i) {
    uint8_t header[kTagHeaderSize];
    if (Stream->Read(header, kTagHeaderSize) != kTagHeaderSize) return false;
    auto tag = std::make_unique<TIEDicomTag>();
    const TByteReader fields(header, kTagHeaderSize);
    tag->Group = fields.LE16At(0);
    tag->Element = fields.LE16At(2);
    tag->DataType = header[4] < kDicomTagTypeCount ? static_cast<TIEDicomTagType>(header[4]) : dvUnknown;
    const auto len = static_cast<int32_t>(fields.LE32At(kLengthOffset));
    if (len > 0) {
      if (!ReadBlock(Stream, len, tag->Data)) return false;
      tag->Data.push_back(0);
      tag->DataLen = len;
    }

    int64_t items = 0;
    if (version == 2) {
      uint8_t c = 0;
      if (!ReadLE(Stream, c)) return false;
      items = c;
    } else if (version >= 3) {
      int32_t c = 0;
      if (!ReadLE(Stream, c)) return false;
      items = c;
    }

    TIEDicomTag* added = tag.get();
    ForgetCharSetIf(tag->Group, tag->Element);
    fTags.push_back(std::move(tag));
    if (items <= 0) continue;
    // Each item list takes at least its version byte.
    if (items > BytesLeft(Stream)) return false;
    added->Children = std::make_unique<TIEDicomTagItems>();
    for (int64_t j = 0; j < items; ++j) {
      auto list = std::make_unique<TIEDicomTags>();
      const bool complete = list->LoadLevel(Stream, Depth + 1);
      added->Children->push_back(std::move(list));
      if (!complete) return false;
    }
  }
  return true;
}
