// The IPTC-IIM datasets of an image as a list of (record number, dataset
// number, bytes), and its conversion to and from the standard IIM block that
// JPEG APP13 segments, TIFF and PSD files carry, with or without the
// "Photoshop 3.0" / 8BIM 0x0404 resource wrapper.
//
// Stream form (little-endian): a 32-bit 0, a 32-bit item count, then per item
// record number, dataset number and length L (signed 32-bit each) and L bytes.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <vector>

class TIEIPTCInfoList {
 public:
  TIEIPTCInfoList() = default;
  ~TIEIPTCInfoList() = default;
  TIEIPTCInfoList(const TIEIPTCInfoList&) = delete;
  TIEIPTCInfoList& operator=(const TIEIPTCInfoList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(fInfo.size()); }
  int32_t GetCount() const { return Count(); }
  // True when the content changed through the list's own operations since it
  // was last read from a standard block.
  bool UserChanged() const { return fUserChanged; }
  void SetUserChanged(bool Value) { fUserChanged = Value; }

  // An index outside 0..Count-1 raises EListError, as the platform's lists do.
  int32_t GetRecordNumber(int32_t Index) const;
  int32_t GetDataSet(int32_t Index) const;
  void SetRecordNumber(int32_t Index, int32_t Value);
  void SetDataSet(int32_t Index, int32_t Value);
  int32_t RecordNumber(int32_t Index) const { return GetRecordNumber(Index); }
  int32_t DataSet(int32_t Index) const { return GetDataSet(Index); }

  // The data as text in the system 8-bit code page; empty outside the list.
  String GetStrings(int32_t Index) const;
  // Value, in the system 8-bit code page, replaces the data.
  void SetStrings(int32_t Index, const String& Value);
  String Strings(int32_t Index) const { return GetStrings(Index); }
  String StringItem(int32_t Index) const { return GetStrings(Index); }
  void SetStringItem(int32_t Index, const String& Value) { SetStrings(Index, Value); }

  // Null / 0 outside the list (and null for an item without data).
  const uint8_t* GetItemData(int32_t Index) const;
  int32_t GetItemLength(int32_t Index) const;

  void Clear();
  int32_t AddStringItem(int32_t ARecordNumber, int32_t ADataSet, const AnsiString& Value);
  int32_t AddBufferItem(int32_t ARecordNumber, int32_t ADataSet, const void* Buffer, int32_t BufferLength);
  void InsertStringItem(int32_t Index, int32_t ARecordNumber, int32_t ADataSet, const AnsiString& Value);
  void DeleteItem(int32_t Index);
  int32_t IndexOf(int32_t ARecordNumber, int32_t ADataSet) const;
  void Assign(const TIEIPTCInfoList* Source);

  void SaveToStream(TStream* Stream) const;
  // Clears first; a stream that ends early leaves the items read so far.
  void LoadFromStream(TStream* Stream);

  // The standard block; an empty list gives an empty Buffer and length 0.
  void SaveToStandardBuffer(std::vector<uint8_t>& Buffer, int32_t& BufferLength, bool WriteHeader) const;
  // Replaces the content with the datasets of a standard block; true when at
  // least one was read. Never raises: reading stops at the first dataset that
  // does not fit and keeps those before it. Clears UserChanged.
  bool LoadFromStandardBuffer(const void* Buffer, int32_t BufferLength);

 private:
  struct TItem {
    int32_t RecordNumber = 0;
    int32_t DataSet = 0;
    std::vector<uint8_t> Data;  // its size is the item's length
  };

  void CheckIndex(int32_t Index) const;
  bool InRange(int32_t Index) const { return Index >= 0 && Index < Count(); }

  std::vector<TItem> fInfo;
  bool fUserChanged = false;
};
