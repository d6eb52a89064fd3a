// The Viewer's folder-button file (ViewerToolBarSettings.cfg) from hostile
// bytes, loaded into the button bar as the window does: buttons or a
// refusal with a message, never more buttons than the bar holds.
#include "platform/widgets/shell/shell_toolbar.h"

#include <QApplication>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  if (Size > (1u << 20)) return 0;
  QTemporaryFile file;
  if (!file.open() || file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  file.close();
  TShellToolbar bar;
  String error;
  const bool ok = bar.LoadFromFile(file.fileName(), error);
  if (!ok && error.isEmpty()) std::abort();
  if (bar.Count() > bar.MaxButtons()) std::abort();
  String saved;
  QTemporaryFile out;
  if (out.open()) (void)bar.SaveToFile(out.fileName(), saved);
  return 0;
}
