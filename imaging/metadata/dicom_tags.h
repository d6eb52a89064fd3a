// The DICOM data elements (tags) of an image: group, element, value
// representation, value bytes and, for sequences, nested item lists. The
// DICOM reader fills the list, the writer writes it back, and the programs
// read, edit and anonymise patient and study fields through it.
//
// Stream form (little-endian, version 3): version byte, 32-bit tag count,
// then per tag a 32-byte header (group, element, VR byte, padding, 32-bit
// value length at +16), the value bytes, a 32-bit item count and each item
// list in this same form.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <memory>
#include <vector>

// Value representations; the ordinals are stored in streams and in the
// DICOM data dictionary.
enum TIEDicomTagType : uint8_t {
  dvAE, dvAS, dvAT, dvCS, dvDA, dvDS, dvDT, dvFD, dvFL, dvIS,
  dvLO, dvLT, dvOB, dvOF, dvOW, dvPN, dvSH, dvSL, dvSQ, dvSS,
  dvST, dvTM, dvUI, dvUL, dvUN, dvUR, dvUS, dvUT, dvUSorSS, dvUnknown,
};
constexpr int kDicomTagTypeCount = 30;

class TIEDicomTags;
// The item lists of a sequence, one tag list per item.
using TIEDicomTagItems = std::vector<std::unique_ptr<TIEDicomTags>>;

struct TIEDicomTag {
  uint16_t Group = 0;
  uint16_t Element = 0;
  TIEDicomTagType DataType = dvUnknown;
  // The value bytes as the reader stored them (numbers little-endian); a value
  // from a file or a text setter is followed by one zero byte that DataLen
  // does not count. Empty when the tag has no value.
  std::vector<uint8_t> Data;
  // Bytes of the value; never more than Data holds.
  int32_t DataLen = 0;
  std::unique_ptr<TIEDicomTagItems> Children;
};

class TIEDicomTags {
 public:
  TIEDicomTags() = default;
  ~TIEDicomTags() = default;
  TIEDicomTags(const TIEDicomTags&) = delete;
  TIEDicomTags& operator=(const TIEDicomTags&) = delete;

  int32_t Count() const { return static_cast<int32_t>(fTags.size()); }
  int32_t GetCount() const { return Count(); }
  // A sorted list inserts in ascending (group, element) order, an unsorted
  // one (the reader's item lists) appends.
  bool Sorted() const { return fSorted; }
  void SetSorted(bool Value) { fSorted = Value; }
  // The text of (0008,0005), blanks trimmed; setting stores it (replacing).
  String CharacterSet() const;
  void SetCharacterSet(const String& Value);

  void Clear();

  // Takes Data and Children; an empty Data or a negative DataLen stores no
  // value and length 0. Inserts without replacing. Returns the tag's index.
  int32_t AddTag(uint16_t Group, uint16_t Element, TIEDicomTagType DataType, std::vector<uint8_t> Data,
                 int32_t DataLen, std::unique_ptr<TIEDicomTagItems> Children = nullptr);
  int32_t IndexOf(uint16_t Group, uint16_t Element) const;
  // Null outside the list / when absent.
  TIEDicomTag* GetTag(int32_t Index) const;
  TIEDicomTag* GetTag(uint16_t Group, uint16_t Element) const;
  // Empty when the tag is missing or has no value.
  String GetTagString(int32_t Index) const;
  String GetTagString(uint16_t Group, uint16_t Element) const;
  // The value of a numeric tag (FD, FL, SL, SS, UL, US); Default otherwise.
  double GetTagNumeric(int32_t Index, double Default) const;
  double GetTagNumeric(uint16_t Group, uint16_t Element, double Default) const;
  // Null when the tag is missing or has no item lists.
  TIEDicomTagItems* GetTagChildren(uint16_t Group, uint16_t Element) const;
  TIEDicomTagItems* GetTagChildren(int32_t Index) const;

  // The VR comes from the dictionary. A VR that does not fit the kind of
  // value raises EIEException and leaves the list unchanged.
  void SetTagNumeric(uint16_t Group, uint16_t Element, double Value, bool ReplaceIfExist);
  void SetTagString(uint16_t Group, uint16_t Element, const String& Value, bool ReplaceIfExist);
  void SetTagByteBuffer(uint16_t Group, uint16_t Element, const void* Buffer, int32_t Length, bool ReplaceIfExist);

  void DeleteTag(int32_t Index);
  void DeleteTag(uint16_t Group, uint16_t Element, bool DeleteAllInstances);
  void DeleteGroup(uint16_t Group);

  // Depth first in list order; returns the list holding the tag and its
  // index there, or null and -1. StartFrom null searches this list.
  TIEDicomTags* FindNestedTag(uint16_t Group, uint16_t Element, int32_t& Index,
                              const TIEDicomTags* StartFrom = nullptr) const;
  // The same over a sequence's item lists, one after another.
  TIEDicomTags* FindNestedTag(uint16_t Group, uint16_t Element, int32_t& Index,
                              const TIEDicomTagItems* StartFrom) const;

  // A deep copy of the source's tag, replacing every instance here. A tag
  // that is empty in the source (no value, no items) removes this list's
  // tags of that group and element; a tag missing in the source changes
  // nothing.
  void CopyTag(const TIEDicomTags* SourceTags, int32_t Index);
  void CopyTag(const TIEDicomTags* SourceTags, uint16_t Group, uint16_t Element);
  // Deep copy after clearing; a null Source changes nothing.
  void Assign(const TIEDicomTags* Source);

  // Numbers become 0, texts AnonymizeStr, other values lose the tag's first
  // instance; tags the dictionary does not know are left alone.
  void AnonymizeTag(uint16_t Group, uint16_t Element, const String& AnonymizeStr);

  void SaveToStream(TStream* Stream) const;
  // Appends the stream's tags after those already here. A stream that ends
  // early leaves what was read; item lists nested deeper than the limit raise
  // EReadError.
  void LoadFromStream(TStream* Stream);

 private:
  // The insertion rule shared by AddTag and the setters.
  int32_t InsertTag(std::unique_ptr<TIEDicomTag> Tag, bool ReplaceIfExist);
  void ForgetCharSetIf(uint16_t Group, uint16_t Element) const;
  // False when the stream ended (reading stops everywhere above too).
  bool LoadLevel(TStream* Stream, int Depth);
  static TIEDicomTags* FindIn(const TIEDicomTags* List, uint16_t Group, uint16_t Element, int32_t& Index);

  std::vector<std::unique_ptr<TIEDicomTag>> fTags;
  bool fSorted = true;
  mutable String fCharSet;
  mutable bool fCharSetValid = false;
};

// The first VR whose two-letter code is Code ("SS" gives dvSS); dvUnknown
// when none matches.
TIEDicomTagType IEDicomVRFromString(const AnsiString& Code);
// The two-letter code of a VR: dvUSorSS "SS", dvUnknown "??".
AnsiString IEDicomVRToString(TIEDicomTagType Value);
