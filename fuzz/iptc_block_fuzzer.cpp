// Feeds arbitrary bytes to the IPTC readers: the standard IIM block (plain or
// in the "Photoshop 3.0" / 8BIM wrapper) and the list's own stream form. What
// was read is written back in both block forms and read again, so the writer
// sees every shape of list the reader can make; its texts are read in the
// coding the list declares, and turned to UTF-8.
#include "imaging/metadata/iptc_fields.h"
#include "imaging/metadata/iptc_record_list.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > size_t(std::numeric_limits<int32_t>::max())) return 0;

  TIEIPTCInfoList list;
  list.LoadFromStandardBuffer(Data, static_cast<int32_t>(Size));
  for (bool header : {true, false}) {
    std::vector<uint8_t> block;
    int32_t length = 0;
    list.SaveToStandardBuffer(block, length, header);
    TIEIPTCInfoList again;
    again.LoadFromStandardBuffer(block.data(), length);
  }
  for (int32_t i = 0; i < list.Count(); ++i) (void)list.GetStrings(i);
  // The texts as their coded character set says, and the turn to UTF-8 a
  // text beyond 8 bits asks for.
  for (int32_t i = 0; i < list.Count(); ++i) (void)IEIPTCText(list, i);
  IEPrepareIPTCForTexts(list, {QStringLiteral("\u5199")});
  for (int32_t i = 0; i < list.Count(); ++i) (void)IEIPTCText(list, i);

  TReadOnlyMemoryStream stream(Data, static_cast<int64_t>(Size));
  TIEIPTCInfoList fromStream;
  fromStream.LoadFromStream(&stream);
  TMemoryStream out;
  fromStream.SaveToStream(&out);
  return 0;
}
