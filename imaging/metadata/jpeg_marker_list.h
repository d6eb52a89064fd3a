// The application (APP0-APP15) and comment segments of a JPEG file, kept so
// that they survive a load and a later save: one payload (the bytes after the
// segment's 2-byte length) per entry, with its marker code.
//
// Stream form (little-endian): format byte 0, signed 32-bit entry count, then
// per entry the code byte, a signed 32-bit payload length and the payload.
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEMarkerList {
 public:
  TIEMarkerList() = default;
  ~TIEMarkerList() = default;
  TIEMarkerList(const TIEMarkerList&) = delete;
  TIEMarkerList& operator=(const TIEMarkerList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(fData.size()); }
  int32_t GetCount() const { return Count(); }

  // An index outside 0..Count-1 raises EListError, as the platform's lists do.
  int32_t MarkerType(int32_t Index) const;
  int32_t GetMarkerType(int32_t Index) const { return MarkerType(Index); }
  // The payload bytes (null for an empty payload) and their count.
  uint8_t* MarkerData(int32_t Index) const;
  uint8_t* GetMarkerData(int32_t Index) const { return MarkerData(Index); }
  int32_t MarkerLength(int32_t Index) const;
  int32_t GetMarkerLength(int32_t Index) const { return MarkerLength(Index); }
  // The entry's own stream, rewound to 0 each time it is handed out.
  TMemoryStream* MarkerStream(int32_t Index) const;
  TMemoryStream* GetMarkerStream(int32_t Index) const { return MarkerStream(Index); }

  int32_t AddMarker(uint8_t marker, const void* data, uint16_t datalen);
  // The same with a payload handed over, not copied (at most 65535 bytes
  // are kept, as a segment holds).
  int32_t AddMarker(uint8_t marker, std::vector<uint8_t>&& data);
  void InsertMarker(int32_t Index, uint8_t marker, const void* data, uint16_t datalen);
  void SetMarker(int32_t Index, uint8_t marker, const void* data, uint16_t datalen);
  void DeleteMarker(int32_t Index);
  void DeleteMarkerInstances(uint8_t markerType);
  void Clear();
  // Keeps only the entries whose code is in types.
  void ClearExcept(const std::vector<uint8_t>& types);
  int32_t IndexOf(uint8_t marker) const;
  void Assign(const TIEMarkerList* Source);

  void SaveToStream(TStream* Stream) const;
  // Clears first; a stream that ends early leaves the entries read so far.
  void LoadFromStream(TStream* Stream);

  // Marker order for the writer: by code, ICC_PROFILE chunks of APP2 by their
  // sequence number, and EXIF blocks ahead of the other APP1 blocks.
  void Sort();

 private:
  void CheckIndex(int32_t Index) const;
  static std::unique_ptr<TMemoryStream> MakeStream(const void* data, int64_t datalen);
  int CompareEntries(int32_t A, int32_t B) const;
  void Exchange(int32_t A, int32_t B);
  void QuickSort(int32_t L, int32_t R);

  std::vector<std::unique_ptr<TMemoryStream>> fData;
  std::vector<int32_t> fType;
};
