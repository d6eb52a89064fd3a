// What another program may leave on the clipboard in the library's own
// formats, over arbitrary bytes: a layers block pasted as new layers into a
// view, and a raw image block pasted as the whole image and into a
// selection. Either the paste takes what is sound or it refuses; nothing
// reads past the block or asks for memory the block cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/pixel/clipboard.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/exchange/clipboard_exchange.h"
#include "imaging/view/vazuzad_view.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

namespace {

// The view is a widget: this target needs the widget application, made
// here instead of the one the other targets share.
void Startup() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
  static const bool started = (StaticInitialization(), IESetImageBlockLimit(kFuzzImageBlockLimit), true);
  (void)started;
}

void Put(TClipboardFormat Format, const uint8_t* Data, size_t Size) {
  if (!OpenClipboard()) return;
  EmptyClipboard();
  SetClipboardData(Format, Data, Size);
  CloseClipboard();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Startup();
  if (Size < 1 || Size > (1u << 22)) return 0;
  // The first byte picks the format and the paste; the rest is the block.
  const uint8_t road = Data[0];
  const uint8_t* block = Data + 1;
  const size_t size = Size - 1;

  TVazuzAdView view;
  view.IEBitmap()->Allocate(16, 12, ie24RGB);
  view.Update();
  TVazuzAdProc& proc = *view.Proc();
  if (road % 3 == 0) {
    Put(IELayerClipboardFormat(), block, size);
    IEFuzzRun([&] { proc.PasteFromClipboard(iecpLayer, true, true, true); });
  } else {
    Put(IERawClipboardFormat(), block, size);
    if (road % 3 == 2) view.Select(2, 2, 10, 9);
    IEFuzzRun([&] { proc.PasteFromClipboard(road % 3 == 2 ? iecpSelection : iecpFullImage, true, true, true); });
  }
  for (int32_t i = 0; i < view.LayersCount(); ++i)
    if (TIELayer* l = view.GetLayer(i)) (void)l->Kind();
  IEFuzzTouchRows(*view.IEBitmap());
  return 0;
}
