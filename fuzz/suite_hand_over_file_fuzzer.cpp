// A hand-over list (TesselineViewerFiles.txt, EditorFiles.txt) from hostile
// bytes in any encoding: trimmed lines, none empty, and the list a reader
// takes is the list a writer's file gives back.
#include "suite/hand_over.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 16)) return 0;
  static QTemporaryDir dir;
  const String path = dir.filePath(QStringLiteral("EditorFiles.txt"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    if (file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  }
  QStringList lines;
  String error;
  if (!ReadHandOverFile(path, lines, &error)) std::abort();  // a readable file always reads
  for (const String& line : lines)
    if (line.isEmpty()) std::abort();
  if (!WriteHandOverFile(path, lines, &error)) return 0;
  QStringList again;
  if (!ReadHandOverFile(path, again, &error) || again != lines) std::abort();
  for (const String& line : lines)
    if (ListFileEntry(ListFileLine(line)) != line) std::abort();
  return 0;
}
