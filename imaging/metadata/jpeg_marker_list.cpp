// JPEG marker list: payload streams with their marker codes, their stream
// form and the order in which the JPEG writer emits them.
#include "imaging/metadata/jpeg_marker_list.h"

#include "imaging/metadata/exif_fields.h"
#include "imaging/metadata/metadata_stream_io.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace ie_metadata_io;

namespace {

constexpr int32_t kAPP1 = 0xE1;
constexpr int32_t kAPP2 = 0xE2;
// "ICC_PROFILE" and its terminator, then the chunk's sequence number.
constexpr char kICCChunkTag[] = "ICC_PROFILE";
constexpr size_t kICCChunkTagSize = sizeof(kICCChunkTag);  // 12, with the zero
constexpr size_t kICCSequenceOffset = 12;

bool IsICCChunk(TMemoryStream& S) {
  return S.Bytes().size() > 13 && std::memcmp(S.Memory(), kICCChunkTag, kICCChunkTagSize) == 0;
}

// At least four bytes that read "Exif" up to the first zero byte.
bool HoldsExifBlock(TMemoryStream& S) { return IEIsExifHeader(S.Memory(), S.Size()); }

}  // namespace

void TIEMarkerList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

std::unique_ptr<TMemoryStream> TIEMarkerList::MakeStream(const void* data, int64_t datalen) {
  auto stream = std::make_unique<TMemoryStream>();
  if (data != nullptr && datalen > 0) stream->WriteBuffer(data, datalen);
  stream->SetPosition(0);
  return stream;
}

int32_t TIEMarkerList::MarkerType(int32_t Index) const {
  CheckIndex(Index);
  return fType[Index];
}

uint8_t* TIEMarkerList::MarkerData(int32_t Index) const {
  CheckIndex(Index);
  auto& s = *fData[Index];
  return s.Bytes().empty() ? nullptr : s.Memory();
}

int32_t TIEMarkerList::MarkerLength(int32_t Index) const {
  CheckIndex(Index);
  return static_cast<int32_t>(fData[Index]->Size());
}

TMemoryStream* TIEMarkerList::MarkerStream(int32_t Index) const {
  CheckIndex(Index);
  fData[Index]->SetPosition(0);
  return fData[Index].get();
}

int32_t TIEMarkerList::AddMarker(uint8_t marker, const void* data, uint16_t datalen) {
  fData.push_back(MakeStream(data, datalen));
  fType.push_back(marker);
  return Count() - 1;
}

int32_t TIEMarkerList::AddMarker(uint8_t marker, std::vector<uint8_t>&& data) {
  auto stream = std::make_unique<TMemoryStream>();
  if (data.size() > 65535) data.resize(65535);
  stream->Bytes() = std::move(data);
  fData.push_back(std::move(stream));
  fType.push_back(marker);
  return Count() - 1;
}

void TIEMarkerList::InsertMarker(int32_t Index, uint8_t marker, const void* data, uint16_t datalen) {
  // Inserting at Count appends, as the platform's lists allow.
  if (Index != Count()) CheckIndex(Index);
  fData.insert(fData.begin() + Index, MakeStream(data, datalen));
  fType.insert(fType.begin() + Index, marker);
}

void TIEMarkerList::SetMarker(int32_t Index, uint8_t marker, const void* data, uint16_t datalen) {
  CheckIndex(Index);
  fData[Index] = MakeStream(data, datalen);
  fType[Index] = marker;
}

void TIEMarkerList::DeleteMarker(int32_t Index) {
  CheckIndex(Index);
  fData.erase(fData.begin() + Index);
  fType.erase(fType.begin() + Index);
}

void TIEMarkerList::DeleteMarkerInstances(uint8_t markerType) {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (fType[i] == markerType) DeleteMarker(i);
}

void TIEMarkerList::Clear() {
  fData.clear();
  fType.clear();
}

void TIEMarkerList::ClearExcept(const std::vector<uint8_t>& types) {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (std::find(types.begin(), types.end(), fType[i]) == types.end()) DeleteMarker(i);
}

int32_t TIEMarkerList::IndexOf(uint8_t marker) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fType[i] == marker) return i;
  return -1;
}

void TIEMarkerList::Assign(const TIEMarkerList* Source) {
  if (Source == nullptr || Source == this) return;
  Clear();
  for (int32_t i = 0; i < Source->Count(); ++i) {
    auto& s = *Source->fData[i];
    fData.push_back(MakeStream(s.Memory(), s.Size()));
    fType.push_back(Source->fType[i]);
  }
}

void TIEMarkerList::SaveToStream(TStream* Stream) const {
  WriteLE<uint8_t>(Stream, 0);
  WriteLE<int32_t>(Stream, Count());
  for (int32_t i = 0; i < Count(); ++i) {
    auto& s = *fData[i];
    WriteLE<uint8_t>(Stream, static_cast<uint8_t>(fType[i]));
    WriteLE<int32_t>(Stream, static_cast<int32_t>(s.Size()));
    if (s.Size() > 0) Stream->WriteBuffer(s.Memory(), s.Size());
  }
}

void TIEMarkerList::LoadFromStream(TStream* Stream) {
  Clear();
  uint8_t format = 0;
  int32_t n = 0;
  if (!ReadLE(Stream, format) || !ReadLE(Stream, n)) return;
  std::vector<uint8_t> payload;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t code = 0;
    int32_t len = 0;
    if (!ReadLE(Stream, code) || !ReadLE(Stream, len)) return;
    if (!ReadBlock(Stream, len, payload)) return;
    fData.push_back(MakeStream(payload.data(), len));
    fType.push_back(code);
  }
}

int TIEMarkerList::CompareEntries(int32_t A, int32_t B) const {
  const int32_t ta = fType[A];
  const int32_t tb = fType[B];
  if (ta == kAPP2 && tb == kAPP2 && IsICCChunk(*fData[A]) && IsICCChunk(*fData[B]))
    return int(fData[A]->Bytes()[kICCSequenceOffset]) - int(fData[B]->Bytes()[kICCSequenceOffset]);
  return ta - tb;
}

void TIEMarkerList::Exchange(int32_t A, int32_t B) {
  std::swap(fData[A], fData[B]);
  std::swap(fType[A], fType[B]);
}

// Hoare partition around the middle entry, the pivot index following the
// entry it names when that is swapped. The smaller side is recursed into and
// the larger one looped over, which sorts the same way with a stack depth
// that stays logarithmic for any input.
void TIEMarkerList::QuickSort(int32_t L, int32_t R) {
  while (L < R) {
    int32_t i = L;
    int32_t j = R;
    int32_t p = L + (R - L) / 2;
    do {
      while (CompareEntries(i, p) < 0) ++i;
      while (CompareEntries(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) Exchange(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - L < R - i) {
      if (L < j) QuickSort(L, j);
      L = i;
    } else {
      if (i < R) QuickSort(i, R);
      R = j;
    }
  }
}

void TIEMarkerList::Sort() {
  if (Count() > 1) QuickSort(0, Count() - 1);
  const int32_t first = IndexOf(kAPP1);
  if (first < 0) return;
  for (int32_t i = first + 1; i < Count(); ++i)
    if (fType[i] == kAPP1 && HoldsExifBlock(*fData[i])) Exchange(i, first);
}
