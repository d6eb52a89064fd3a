// Settings files are outside bytes: any encoding guess and any line shape
// must parse without a crash, and every key that reads back must be found
// again by the same name.
#include "platform/rtl/ini_file.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text_encoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = DecodeText(data, size);
  TStringList lines;
  lines.SetText(text);

  TMemIniFile ini(String{});
  ini.SetStrings(&lines);
  TStringList sections;
  ini.ReadSections(&sections);
  for (int32_t s = 0; s < sections.Count(); ++s) {
    TStringList keys;
    ini.ReadSection(sections[s], &keys);
    for (int32_t k = 0; k < keys.Count(); ++k) {
      if (!ini.ValueExists(sections[s], keys[k])) __builtin_trap();
      ini.ReadBool(sections[s], keys[k], false);
      ini.ReadInteger(sections[s], keys[k], 0);
    }
  }
  return 0;
}
