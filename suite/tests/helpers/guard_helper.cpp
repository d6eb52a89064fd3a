// Takes the single-instance guard under the name given as the first
// argument and says on stdout what happened: "registered" (then stays until
// killed or its standard input closes, saying "raised" each time a later
// start asks it to come forward) or "refused" (then ends at once).
#include "suite/single_instance.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <unistd.h>

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  try {
    if (ActivatePreviousInstance(nullptr, QString::fromLocal8Bit(argv[1]), 1)) {
      std::puts("refused");
      std::fflush(stdout);
      return 0;
    }
  } catch (const std::exception& e) {
    std::printf("error %s\n", e.what());
    return 3;
  }
  QWidget window;
  window.show();
  SetInstanceWindow(&window);
  SetInstanceRequestHandler([] {
    std::puts("raised");
    std::fflush(stdout);
  });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[64];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
  });
  std::puts("registered");
  std::fflush(stdout);
  const int result = app.exec();
  ReleaseInstanceGuard();
  return result;
}
