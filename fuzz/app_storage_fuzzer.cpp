// The suite's settings storage over a hostile settings file: every typed
// read (text, number, Boolean, float, string list) of every key the file
// holds, and of the list sections, in whatever encoding the bytes suggest.
// Values or defaults, never a crash, a hang or an allocation the file
// cannot justify.
#include "fuzz/fuzz_support.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/string_list.h"
#include "platform/widgets/storage/app_storage.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzGuiApplication();
  if (Size > (1u << 16)) return 0;
  QTemporaryFile file;
  if (!file.open() || file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  file.close();
  TAppIniFileStorage storage(file.fileName());
  TMemIniFile ini(file.fileName());
  TStringList sections;
  ini.ReadSections(&sections);
  for (int32_t s = 0; s < sections.Count() && s < 64; ++s) {
    const String section = sections[s];
    TStringList keys;
    ini.ReadSection(section, &keys);
    for (int32_t k = 0; k < keys.Count() && k < 64; ++k) {
      const String key = keys[k];
      (void)storage.ReadString(section, key, String());
      (void)storage.ReadInteger(section, key, -1);
      (void)storage.ReadBoolean(section, key, false);
      (void)storage.ReadFloat(section, key, 0.5);
      (void)storage.ValueExists(section, key);
      // A list named after the part of the section after its last "\".
      const qsizetype cut = section.lastIndexOf(u'\\');
      if (cut > 0) {
        TStringList list;
        storage.ReadStringList(section.left(cut), section.mid(cut + 1), &list);
      }
    }
  }
  return 0;
}
