// The head check of archive entries: the entry's first bytes through format
// detection and, for formats whose parameters come first, through the
// format's own parameter reader.
#include "imaging/mio/archive_image_head.h"

#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/archive_reader.h"
#include "platform/rtl/streams.h"

namespace {

// A head the format's reader refuses is no image of its own when its
// record says its parameters come first.
bool ParamsComeFirst(TIOFileType Type) {
  const TIEFormatHandler* record = IEFormatHandler(Type);
  return record != nullptr && record->ParamsAtStart;
}

}  // namespace

bool IEArchiveEntryMayBeImage(TIEArchiveReader& Reader, int32_t Index, TIOFileType& Type) {
  const TIEArchiveEntry& entry = Reader.Entry(Index);
  Type = IEFileNameToFileType(entry.Path, false, false);
  if (Type == ioZIPARCHIVE) return true;  // the caller refuses it by name
  if (entry.Size >= 0 && entry.Size <= kIEArchiveHeadBytes) return true;
  TMemoryStream head;
  if (!Reader.ExtractHeadToStream(Index, &head, kIEArchiveHeadBytes)) return true;
  head.SetPosition(0);
  const TIOFileType content = IEDetectStreamFileType(&head);
  if (Type == ioUnknown) return content != ioUnknown;
  if (!ParamsComeFirst(Type) || head.Size() < kIEArchiveHeadBytes) return true;
  head.SetPosition(0);
  TVazuzAdIO io;
  if (!io.ParamsFromStream(&head, Type)) return false;
  // A GIF reader passes over bytes that start no block: a GIF header with
  // no frame in the head holds none further on either (its frames start
  // right after the header and its extensions).
  return Type != ioGIF || io.GetParams()->ImageCount() > 0;
}
