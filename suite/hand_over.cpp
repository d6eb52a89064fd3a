// Reading and writing the hand-over lists.
#include "suite/hand_over.h"

#include "platform/rtl/safe_save.h"
#include "platform/rtl/text_encoding.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A hand-over list is a few paths; anything far larger is not one.
constexpr qint64 MaxHandOverFileSize = 64 * 1024 * 1024;

// Without a byte-order mark, UTF-16 shows itself by zero bytes in the high
// halves of the mostly-ASCII characters of a path.
TEncoding GuessEncoding(const QByteArray& Bytes) {
  if (Bytes.size() < 2 || Bytes.size() % 2 != 0) return TEncoding::Detect;
  qsizetype zeroOdd = 0, zeroEven = 0;
  for (qsizetype i = 0; i + 1 < Bytes.size(); i += 2) {
    if (Bytes[i] == 0) ++zeroEven;
    if (Bytes[i + 1] == 0) ++zeroOdd;
  }
  const qsizetype units = Bytes.size() / 2;
  if (zeroOdd * 2 > units && zeroEven == 0) return TEncoding::Unicode;
  if (zeroEven * 2 > units && zeroOdd == 0) return TEncoding::BigEndianUnicode;
  return TEncoding::Detect;
}

}  // namespace

String ListFileLine(const String& Entry) {
  const bool plain = !Entry.contains(u'\n') && !Entry.contains(u'\r') && !Entry.startsWith(u'"') &&
                     Entry.trimmed().size() == Entry.size();
  if (plain) return Entry;
  String line = QStringLiteral("\"");
  for (const QChar c : Entry) {
    switch (c.unicode()) {
      case u'\\': line += QStringLiteral("\\\\"); break;
      case u'"': line += QStringLiteral("\\\""); break;
      case u'\n': line += QStringLiteral("\\n"); break;
      case u'\r': line += QStringLiteral("\\r"); break;
      default: line += c;
    }
  }
  return line + u'"';
}

String ListFileEntry(const String& Line) {
  if (Line.size() < 2 || !Line.startsWith(u'"') || !Line.endsWith(u'"')) return Line;
  String entry;
  const qsizetype end = Line.size() - 1;
  for (qsizetype i = 1; i < end; ++i) {
    const QChar c = Line[i];
    // A bare quote or a lone last backslash: not a line we wrote.
    if (c == u'"') return Line;
    if (c != u'\\') {
      entry += c;
      continue;
    }
    if (i + 1 >= end) return Line;
    switch (Line[++i].unicode()) {
      case u'\\': entry += u'\\'; break;
      case u'"': entry += u'"'; break;
      case u'n': entry += u'\n'; break;
      case u'r': entry += u'\r'; break;
      default: return Line;
    }
  }
  return entry;
}

bool ReadListFileText(const String& FileName, String& Text, String* Error) {
  Text.clear();
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (Error) *Error = QStringLiteral("\n\rSorry, cannot read ") + FileName + QStringLiteral(": ") + file.errorString();
    return false;
  }
  if (file.size() > MaxHandOverFileSize) {
    if (Error) *Error = QStringLiteral("\n\rSorry, ") + FileName + QStringLiteral(" is too large to be a list of files");
    return false;
  }
  const QByteArray bytes = file.readAll();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const size_t size = size_t(bytes.size());
  const bool bom = (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) ||
                   (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF);
  Text = DecodeText(data, size, bom ? TEncoding::Detect : GuessEncoding(bytes));
  return true;
}

bool ReadHandOverFile(const String& FileName, QStringList& Lines, String* Error) {
  Lines.clear();
  String text;
  if (!ReadListFileText(FileName, text, Error)) return false;
  for (String line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    // A quoted empty name ("") names no file either.
    const String entry = ListFileEntry(line.trimmed());
    if (!entry.isEmpty()) Lines << entry;
  }
  return true;
}

bool WriteHandOverFile(const String& FileName, const QStringList& Lines, String* Error) {
  String text;
  for (const String& line : Lines) text += ListFileLine(line) + QStringLiteral("\r\n");
  const std::vector<uint8_t> bytes = EncodeText(text, TEncoding::Unicode, true);
  String why;
  if (!SafeSaveToFile(FileName, bytes, &why)) {
    if (Error) *Error = QStringLiteral("\n\rSorry, cannot write ") + FileName + QStringLiteral(": ") + why;
    return false;
  }
  return true;
}

bool AppendToHandOverFile(const String& FileName, const QStringList& Lines, String* Error) {
  QStringList lines;
  if (QFileInfo::exists(FileName)) ReadHandOverFile(FileName, lines);
  return WriteHandOverFile(FileName, lines + Lines, Error);
}

bool HandOverFileInUse(const String& FileName) {
  // A read lease is granted only while no one has the file open for writing.
  const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool inUse = ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && (errno == EAGAIN || errno == EBUSY);
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  return inUse;
}

String HandOverClaimName(const String& FileName) { return FileName + QStringLiteral(".claimed"); }

bool ClaimHandOverFile(const String& FileName) {
  const String claimed = HandOverClaimName(FileName);
  return !QFileInfo::exists(claimed) && RenameNoReplace(FileName, claimed);
}
