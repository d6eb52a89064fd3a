// The GIF frame optimiser over arbitrary bytes in a file: it must end with
// a result or its EIEException, never an overread or a hang, and what it
// writes is itself a GIF that it can optimise again.
#include "fuzz/fuzz_support.h"
#include "imaging/processing/exchange/gif_optimize.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir& Folder() {
  static QTemporaryDir* dir = new QTemporaryDir();
  return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size > (1u << 20)) return 0;
  const QString source = Folder().filePath(QStringLiteral("in.gif")), result = Folder().filePath(QStringLiteral("out.gif"));
  QFile::remove(result);
  {
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(reinterpret_cast<const char*>(Data), qint64(Size));
  }
  bool written = false;
  IEFuzzRun([&] {
    IEOptimizeGifFrames(source, result);
    written = true;
  });
  if (written && !IEFuzzRun([&] { IEOptimizeGifFrames(result, result); })) __builtin_trap();
  return 0;
}
