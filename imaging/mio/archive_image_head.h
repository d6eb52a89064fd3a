// Whether an archive entry can be an image, judged by its first bytes before
// the whole entry is inflated: an entry of a few kilobytes may expand to
// hundreds of megabytes, and a load that stops at the first entry that is no
// image should not pay for inflating it first.
#pragma once

#include "imaging/metadata/format_registry.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEArchiveReader;

// The bytes of an entry read to judge it.
inline constexpr int64_t kIEArchiveHeadBytes = int64_t(256) << 10;

// The file type to read entry Index as: the one its name gives (ioUnknown
// when the name gives none and the content is to decide). False when the
// head shows it is no image: the name gives no type and no codec knows the
// content, or the type is one whose parameters stand at the file's start
// and its reader refuses them. An entry no larger than the head, and one
// whose head cannot be read, are left for the full read to judge.
bool IEArchiveEntryMayBeImage(TIEArchiveReader& Reader, int32_t Index, TIOFileType& Type);
