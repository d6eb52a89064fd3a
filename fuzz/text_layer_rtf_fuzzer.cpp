// The text layer's RTF reader over hostile files, read as the layer reads a
// .rtf file (8-bit text): runs without a crash, a hang or an overread, and
// what it reads is what the layer then saves: once written, the runs read
// back the same from the writer's RTF.
#include "fuzz/fuzz_support.h"
#include "imaging/layers/rich_text.h"
#include "platform/rtl/code_page.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzGuiApplication();
  if (Size > (1u << 16)) return 0;
  const String rtf = AnsiToString(reinterpret_cast<const char*>(Data), Size);
  TIERichTextRuns runs;
  IEReadRtf(rtf, runs);
  for (const TIERichTextRun& r : runs)
    if (r.Text.isEmpty() || r.PointSize <= 0 || r.Alignment > iejJustify) std::abort();
  // Control characters carry no text: a first write drops them, and from
  // then on the runs must come back as they were written.
  TIERichTextRuns saved, again;
  if (!IEReadRtf(IEWriteRtf(runs), saved)) std::abort();
  if (!IEReadRtf(IEWriteRtf(saved), again) || again != saved) std::abort();
  // The layer's editor lays the text out from the same reading.
  if (Size <= 4096) {
    TIERichEdit editor;
    editor.SetRtf(rtf);
    (void)editor.TextSize(200, true);
  }
  return 0;
}
