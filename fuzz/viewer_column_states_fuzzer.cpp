// The Viewer's window and column file (ViewerWindowColumnStates.ini) from
// hostile bytes: judged as the window judges it, then its column sections
// applied to a header of the file list's columns. A section that does not
// fit is left alone; nothing crashes or hangs.
#include "platform/rtl/ini_file.h"
#include "platform/widgets/shell/shell_views.h"
#include "viewer/column_states.h"
#include "viewer/viewer_main.h"

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  static TShellFileList* list = new TShellFileList();
  (void)app;
  if (Size > (1u << 20)) return 0;
  QTemporaryFile file;
  if (!file.open() || file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  file.close();
  if (IsDamagedSettingsFile(file.fileName())) return 0;
  try {
    TMemIniFile ini(file.fileName());
    (void)ini.ReadInteger(WindowStateSection, QStringLiteral("MainForm1_Width"), 0);
    (void)LoadColumnStates(ini, FileListColumnSection, list->header());
    (void)LoadColumnStates(ini, ThumbListColumnSection, list->header());
  } catch (const std::exception&) {
    // A conversion the platform refuses is an expected end.
  }
  return 0;
}
