// File attributes from the entry's type, name and permissions; file times
// from the file system.
#include "platform/os/file_info.h"

#include "platform/rtl/sysutils.h"

#include <QFileInfo>

#include <sys/stat.h>

uint32_t GetFileAttributes(const String& FileName) {
  if (FileName.isEmpty()) return INVALID_FILE_ATTRIBUTES;
  const QByteArray path = QFile::encodeName(FileName);
  struct stat entry {};
  if (lstat(path.constData(), &entry) != 0) return INVALID_FILE_ATTRIBUTES;
  uint32_t attributes = 0;
  bool isDirectory = S_ISDIR(entry.st_mode);
  if (S_ISLNK(entry.st_mode)) {
    attributes |= faSymLink;
    struct stat target {};
    if (stat(path.constData(), &target) == 0) {
      isDirectory = S_ISDIR(target.st_mode);
      entry = target;
    }
  }
  if (isDirectory) attributes |= faDirectory;
  if ((entry.st_mode & S_IWUSR) == 0) attributes |= faReadOnly;
  const String name = QFileInfo(FileName).fileName();
  if (name.startsWith(u'.') && name != QStringLiteral(".") && name != QStringLiteral("..")) attributes |= faHidden;
  return attributes == 0 ? faNormal : attributes;
}

bool SetFileAttributes(const String& FileName, uint32_t Attributes) {
  const QByteArray path = QFile::encodeName(FileName);
  struct stat entry {};
  if (FileName.isEmpty() || stat(path.constData(), &entry) != 0) return false;
  mode_t mode = entry.st_mode & 07777;
  if (Attributes & faReadOnly) {
    mode &= mode_t(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else {
    mode |= S_IWUSR;
  }
  return chmod(path.constData(), mode) == 0;
}

bool GetFileTimes(const String& FileName, TFileTimes& Times) {
  Times = TFileTimes{};
  const QFileInfo info(FileName);
  if (FileName.isEmpty() || !info.exists()) return false;
  Times.Modified = info.lastModified();
  Times.Accessed = info.lastRead();
  const QDateTime birth = info.birthTime();
  Times.Created = birth.isValid() ? birth : Times.Modified;
  return true;
}

bool GetFileTimes(const String& FileName, TDateTime& Created, TDateTime& Modified, TDateTime& Accessed) {
  Created = Modified = Accessed = 0;
  TFileTimes times;
  if (!GetFileTimes(FileName, times)) return false;
  Created = QDateTimeToDateTime(times.Created);
  Modified = QDateTimeToDateTime(times.Modified);
  Accessed = QDateTimeToDateTime(times.Accessed);
  return true;
}
