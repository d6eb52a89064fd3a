// Video files, AVI sessions and archive extraction for the single-image
// component (video_archive_io.h), over this layer's video sources and
// archive reader.
#include "imaging/mio/video_archive_service.h"

#include "imaging/io/video_archive_io.h"
#include "imaging/mio/archive_reader.h"
#include "imaging/mio/avi_file.h"
#include "imaging/mio/media_file.h"

#include <memory>
#include <vector>

namespace {

class TMIOVideoArchiveIO final : public TIEVideoArchiveIO {
 public:
  std::shared_ptr<TIEMediaFileReader> NewMediaFile() override { return std::make_shared<TIEMediaFile>(); }
  std::shared_ptr<TIEAVISession> NewAVIFile() override { return std::make_shared<TIEAVIFile>(); }
  bool ExtractArchive(const TIEArchiveExtraction& Request, String& Error) override;
};

bool TMIOVideoArchiveIO::ExtractArchive(const TIEArchiveExtraction& Request, String& Error) {
  const TIEArchivePath split = IESplitArchivePath(Request.FileName);
  TIEArchiveReader reader(Request.Stream != nullptr ? TIEArchiveKind::Zip : IEArchiveKindOfName(split.Archive));
  const bool opened = Request.Stream != nullptr ? reader.OpenStream(Request.Stream, Request.Password)
                                                : reader.OpenFile(split.Archive, Request.Password);
  if (!opened) {
    Error = reader.LastError();
    return false;
  }
  std::vector<uint32_t> list;
  if (Request.Items != nullptr) list = *Request.Items;
  // One index of an archive path that names its item extracts that item.
  if (Request.Stream == nullptr && list.size() == 1 && !split.Item.isEmpty()) {
    const int32_t named = reader.IndexOf(split.Item);
    if (named < 0) {
      Error = QStringLiteral("No item \"%1\" in the archive").arg(split.Item);
      return false;
    }
    list[0] = uint32_t(named);
  }
  reader.OnProgress = Request.OnProgress;
  if (reader.ExtractToFolder(Request.Items == nullptr ? nullptr : &list, Request.DestFolder, Request.UseFullPath))
    return true;
  Error = reader.LastError();
  return false;
}

}  // namespace

TIEVideoArchiveIO& IEMIOVideoArchiveIO() {
  static TMIOVideoArchiveIO videoArchiveIO;
  return videoArchiveIO;
}
