// Before a JPEG save the writer's marker list (JPEG_MarkerList) is brought in
// line with what the application edits elsewhere in the parameter record:
// the resolution, the IPTC records, the EXIF fields, the XMP packet and the
// vector-object annotations. The list is changed in place, so a second save
// finds its own markers again and replaces them instead of adding more.
//
// A new block that does not fit one JPEG segment (more than 65533 bytes of
// payload) is never cut short: the marker it would replace stays as it was.
#include "imaging/exif/exif_block.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/xmp_app1.h"
#include "imaging/metadata/vector_annotations.h"
#include "platform/rtl/byte_reader.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kAPP1 = 0xE1;
constexpr uint8_t kAPP13 = 0xED;
// The largest payload of one segment: its 16-bit length counts itself too.
constexpr size_t kMaxSegmentPayload = 65533;

void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// Index of the first marker of Type whose payload satisfies Test; -1 if none.
template <class Pred>
int32_t FindMarker(const TIEMarkerList& List, uint8_t Type, Pred Test) {
  for (int32_t i = 0; i < List.Count(); ++i) {
    if (List.MarkerType(i) != Type) continue;
    if (Test(List.MarkerData(i), List.MarkerLength(i))) return i;
  }
  return -1;
}

bool FitsSegment(size_t Size) { return Size <= kMaxSegmentPayload; }

// Writes the resolution into the Photoshop resolution resource (0x03ED) of
// an APP13 payload; false when the payload holds no usable one.
bool WriteResolutionResource(uint8_t* Data, int64_t Length, int32_t DpiX, int32_t DpiY) {
  static const uint8_t kSignature[6] = {'8', 'B', 'I', 'M', 0x03, 0xED};
  for (int64_t pos = 0; pos + 6 <= Length; ++pos) {
    if (std::memcmp(Data + pos, kSignature, 6) != 0) continue;
    // Only the first hit counts.
    int64_t q = pos + 6;
    if (q >= Length) return false;
    int64_t nameSize = 1 + int64_t(Data[q]);
    if (nameSize % 2) ++nameSize;
    q += nameSize;
    if (q + 4 > Length) return false;
    const uint32_t size = TByteReader(Data, size_t(Length), false).BE32At(size_t(q));
    q += 4;
    if (size < 16 || q + 16 > Length) return false;
    // 16.16 fixed point; the multiplication keeps its low 32 bits.
    PutBE32(Data + q, uint32_t(DpiX) * 65536u);
    PutBE16(Data + q + 4, 1);
    PutBE16(Data + q + 6, 1);
    PutBE32(Data + q + 8, uint32_t(DpiY) * 65536u);
    PutBE16(Data + q + 12, 1);
    PutBE16(Data + q + 14, 1);
    return true;
  }
  return false;
}

void UpdateResolution(TIOParams& Params) {
  TIEMarkerList& list = *Params.JPEG_MarkerList();
  const int32_t i = list.IndexOf(kAPP13);
  if (i < 0) return;
  WriteResolutionResource(list.MarkerData(i), list.MarkerLength(i), Params.DpiX(), Params.DpiY());
}

void UpdateIPTC(TIOParams& Params) {
  TIEMarkerList& list = *Params.JPEG_MarkerList();
  TIEIPTCInfoList& iptc = *Params.IPTC_Info();
  if (!(iptc.UserChanged() || (iptc.Count() > 0 && list.Count() == 0))) return;
  std::vector<uint8_t> buffer;
  int32_t length = 0;
  iptc.SaveToStandardBuffer(buffer, length, true);
  const int32_t i = list.IndexOf(kAPP13);
  if (length > 0 && size_t(length) <= buffer.size()) {
    if (!FitsSegment(size_t(length))) return;
    if (i >= 0)
      list.SetMarker(i, kAPP13, buffer.data(), uint16_t(length));
    else
      list.AddMarker(kAPP13, buffer.data(), uint16_t(length));
  } else if (i >= 0) {
    list.DeleteMarker(i);
  }
}

void UpdateEXIF(TIOParams& Params) {
  if (!Params.EXIF_HasEXIFData) return;
  TIEMarkerList& list = *Params.JPEG_MarkerList();
  std::vector<uint8_t> block;
  IEWriteExifBlock(&Params, block, true);
  if (block.empty() || !FitsSegment(block.size())) return;
  const int32_t i = FindMarker(list, kAPP1, [](const uint8_t* d, int32_t n) { return IEIsExifHeader(d, n); });
  if (i >= 0) list.DeleteMarker(i);
  list.AddMarker(kAPP1, block.data(), uint16_t(block.size()));
}

void UpdateXMP(TIOParams& Params) {
  TIEMarkerList& list = *Params.JPEG_MarkerList();
  std::vector<uint8_t> payload;
  if (!Params.XMP_Info().empty()) {
    payload = IEMakeXMPAPP1(&Params);
    if (!FitsSegment(payload.size())) return;
  }
  const int32_t i =
      FindMarker(list, kAPP1, [](const uint8_t* d, int32_t n) { return IEFindXMPPacket(d, n) != nullptr; });
  if (i >= 0) list.DeleteMarker(i);
  if (!payload.empty()) list.AddMarker(kAPP1, payload.data(), uint16_t(payload.size()));
}

void UpdateAnnotations(TIOParams& Params) {
  TIEMarkerList& list = *Params.JPEG_MarkerList();
  const TIEVazuzAdAnnot* annot = Params.VazuzAdAnnot();
  std::vector<uint8_t> block;
  if (annot && !annot->IsEmpty()) {
    block = annot->SaveToBuffer();
    if (!FitsSegment(block.size())) return;
  }
  const int32_t i = FindMarker(list, kAPP1, [](const uint8_t* d, int32_t n) {
    bool isVect = false;
    return TIEVazuzAdAnnot::BufferContainsVazuzAdAnnot(d, n, isVect);
  });
  if (i >= 0) list.DeleteMarker(i);
  if (!block.empty()) list.AddMarker(kAPP1, block.data(), uint16_t(block.size()));
}

}  // namespace

void IEPrepareJpegSaveMarkers(TIOParams& Params) {
  if (!Params.JPEG_MarkerList()) return;
  UpdateResolution(Params);
  UpdateIPTC(Params);
  UpdateEXIF(Params);
  UpdateXMP(Params);
  UpdateAnnotations(Params);
}

void TVazuzAdIO::UpdateAPP13Resolution() {
  TIOParams* params = GetParams();
  if (params && params->JPEG_MarkerList()) UpdateResolution(*params);
}
