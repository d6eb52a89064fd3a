// Custom show lists come from other programs and from the user's own files:
// any bytes must parse without a crash, and every entry that is accepted
// must come back the same after it is written and read again.
#include "platform/rtl/text_encoding.h"
#include "velora/core/custom_show_entry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = DecodeText(data, size);
  const TCustomShowList list = ParseCustomShowLines(text.split(u'\n'));
  for (const TCustomShowEntry& e : list.Entries) {
    TCustomShowEntry again;
    String error;
    if (!ParseCustomShowEntry(FormatCustomShowEntry(e), again, error)) __builtin_trap();
    if (again.Path != e.Path || again.HasSettings != e.HasSettings || again.Style != e.Style ||
        again.Step != e.Step || again.Delay != e.Delay || again.Pause != e.Pause ||
        again.PauseUnit != e.PauseUnit || again.FrameWidth != e.FrameWidth)
      __builtin_trap();
    if (CustomShowEntryPath(FormatCustomShowEntry(e)) != e.Path) __builtin_trap();
  }
  return 0;
}
