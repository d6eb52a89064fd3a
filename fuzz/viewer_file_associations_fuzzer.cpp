// The files the Viewer's file associations read back, from hostile bytes
// (a user's mimeapps.list, our own desktop entry edited by hand): the
// desktop entry's MIME types, and the defaults list without our entry.
// Unregistering touches only our entry on the lines of the types named,
// keeps every other line as it was, and twice changes nothing more.
#include "viewer/core/file_associations.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 16)) return 0;
  const String text = String::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));

  const QStringList types = DesktopEntryMimeTypes(text);
  for (const String& type : types)
    if (type.isEmpty() || type != type.trimmed() || type.contains(u';')) std::abort();
  String error;
  const String entry = ViewerDesktopEntry(QStringLiteral("/opt/orlenta/Viewer"), types, &error);
  if (entry.isEmpty() || DesktopEntryMimeTypes(entry) != types) std::abort();

  // The types our entry registers: those it lists, and some of the usual.
  QStringList ours = types;
  ours << QStringLiteral("image/jpeg") << QStringLiteral("image/png") << QStringLiteral("image/x-orlenta-pxm");
  bool changed = false;
  const String without = MimeAppsWithoutOurDefaults(text, ours, changed);
  if (!changed && without != text) std::abort();
  const QStringList before = text.split(u'\n'), after = without.split(u'\n');
  if (after.size() > before.size()) std::abort();
  // Every line comes through as it was, as an edited copy, or (when our
  // entry was its only program) not at all; order kept.
  qsizetype j = 0;
  for (const String& line : before) {
    if (j < after.size() && after[j] == line) {
      ++j;
      continue;
    }
    if (j < after.size() && !line.startsWith(u'[') && line.contains(u'=') &&
        after[j].section(u'=', 0, 0) == line.section(u'=', 0, 0))
      ++j;
  }
  if (j != after.size()) std::abort();
  bool again = true;
  if (MimeAppsWithoutOurDefaults(without, ours, again) != without || again) std::abort();
  return 0;
}
