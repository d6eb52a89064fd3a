// The file lists a batch runs over: the image files of one folder, or the
// files a favourites list names. Both give full paths, so that a run never
// depends on the process's current folder.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

// The image files directly in Folder (no sub-folders), by the batch's mask,
// sorted by name without case. Empty when the folder holds none or cannot be
// read.
QStringList ListBatchFolder(const String& Folder);

struct TBatchFavourites {
  // The files in list order, each a full path.
  QStringList Files;
  // Lines that named no file on this computer.
  int32_t IgnoredLines = 0;
};

// The files of a favourites list's text: of every entry the path before its
// first "|"; lines that name no absolute local path are counted, not kept.
TBatchFavourites ParseBatchFavourites(const String& Text);
// Reads a favourites list; false with Error set when it cannot be read.
bool ReadBatchFavourites(const String& FileName, TBatchFavourites& List, String* Error = nullptr);
