// File times and attributes in the platform's terms.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDateTime>

#include <cstdint>

// Attribute bits as the platform reports them.
constexpr uint32_t faReadOnly = 0x00000001;
constexpr uint32_t faHidden = 0x00000002;
constexpr uint32_t faSysFile = 0x00000004;
constexpr uint32_t faDirectory = 0x00000010;
constexpr uint32_t faArchive = 0x00000020;
constexpr uint32_t faNormal = 0x00000080;
constexpr uint32_t faSymLink = 0x00000400;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of a file or folder, INVALID_FILE_ATTRIBUTES when it does
// not exist. Read-only: the owner may not write it. Hidden: its name begins
// with a dot. Directory and symbolic link as the entry is. There is no
// archive or system bit here; an entry with none of the others is faNormal.
uint32_t GetFileAttributes(const String& FileName);
// Read-only set removes every write permission; cleared, it gives the
// owner write permission back. The other bits cannot be set and are
// ignored. False when the entry is missing or its permissions cannot be
// changed.
bool SetFileAttributes(const String& FileName, uint32_t Attributes);

struct TFileTimes {
  QDateTime Created;   // when the file system records it, else the modification time
  QDateTime Modified;
  QDateTime Accessed;
};

// Local times of the entry; false (and invalid times) when it does not exist.
bool GetFileTimes(const String& FileName, TFileTimes& Times);
// The same as TDateTime values (days since 1899-12-30, local time); all 0
// when the entry does not exist.
bool GetFileTimes(const String& FileName, TDateTime& Created, TDateTime& Modified, TDateTime& Accessed);
