// Feeds arbitrary bytes to the stream forms of the parameter record's
// metadata lists: the JPEG marker list, the DICOM tag list (with its nested
// item lists) and the ICC profile (its length form and its header texts).
// Each list is written back and read again from what it wrote.
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/jpeg_marker_list.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class List>
void ReadWriteRead(const uint8_t* Data, size_t Size) {
  TReadOnlyMemoryStream in(Data, static_cast<int64_t>(Size));
  List list;
  list.LoadFromStream(&in);
  TMemoryStream out;
  list.SaveToStream(&out);
  out.SetPosition(0);
  List again;
  again.LoadFromStream(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ReadWriteRead<TIEMarkerList>(Data, Size);
  try {
    ReadWriteRead<TIEDicomTags>(Data, Size);
  } catch (const EReadError&) {
    // Item lists nested beyond the limit are refused.
  }
  {
    TIEDicomTags tags;
    TReadOnlyMemoryStream in(Data, static_cast<int64_t>(Size));
    try {
      tags.LoadFromStream(&in);
    } catch (const EReadError&) {
    }
    for (int32_t i = 0; i < tags.Count(); ++i) {
      (void)tags.GetTagString(i);
      (void)tags.GetTagNumeric(i, 0);
    }
    int32_t index = -1;
    (void)tags.FindNestedTag(0x0040, 0xA730, index);
  }
  {
    TReadOnlyMemoryStream in(Data, static_cast<int64_t>(Size));
    TIEICC icc;
    icc.LoadFromStream(&in, false);
    TIEICC whole;
    whole.LoadFromBuffer(Data, static_cast<int32_t>(Size > 0x7FFFFFFF ? 0x7FFFFFFF : Size));
  }
  return 0;
}
