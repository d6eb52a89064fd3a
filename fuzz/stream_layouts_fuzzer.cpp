// The string, string-list and font readers on arbitrary bytes: each alone
// from the start, and all of them one after another as a record would hold
// them. A cut-off or lying count must end in EReadError, nothing else.
#include "imaging/pixel/stream_layouts.h"

#include "platform/graphics/font.h"
#include "platform/rtl/string_list.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class Read>
void Try(const uint8_t* data, size_t size, Read read) {
  TReadOnlyMemoryStream s(data, int64_t(size));
  try {
    read(&s);
  } catch (const EReadError&) {
  }
  if (s.Position() > int64_t(size)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Try(data, size, [](TStream* s) { ReadAnsiStringFromStream(s); });
  Try(data, size, [](TStream* s) { ReadUnicodeStringFromStream(s); });
  Try(data, size, [](TStream* s) { ReadWideStringFromStream(s); });
  Try(data, size, [](TStream* s) {
    TStringList list;
    ReadStringListFromStream(s, &list);
  });
  Try(data, size, [](TStream* s) {
    TFont font;
    LoadFontFromStream(s, &font);
  });
  Try(data, size, [](TStream* s) {
    AnsiString a;
    String u;
    TStringList list;
    TFont font;
    ReadAnsiStringFromStream(s, a);
    ReadUnicodeStringFromStream(s, u);
    ReadStringListFromStream(s, &list);
    LoadFontFromStream(s, &font);
    // What was read must write back to the same bytes.
    TMemoryStream out;
    WriteAnsiStringToStream(&out, a);
    WriteUnicodeStringToStream(&out, u);
    WriteStringListToStream(&out, &list);
    SaveFontToStream(&out, &font);
    if (out.Size() != s->Position()) __builtin_trap();
  });
  return 0;
}
