// One thumbnail: check what the path is, read the header, refuse what would
// decode too large, load at the smallest size that still fills the box
// (embedded thumbnail or DCT scaling), then scale into the box.
#include "imaging/view/thumbnails/thumbnail_maker.h"

#include "imaging/view/thumbnails/thumbnail_album.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Only a regular file can be read to its end without blocking.
bool CheckRegularFile(const String& FileName, String& Error) {
  struct stat st {};
  if (::stat(QFile::encodeName(FileName).constData(), &st) != 0) {
    Error = String::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    Error = QStringLiteral("Not a regular file");
    return false;
  }
  if (st.st_size == 0) {
    Error = QStringLiteral("Empty file");
    return false;
  }
  return true;
}

// Pixels the decoder will produce: a JPEG decoded with DCT scaling comes out
// at an eighth of each side at the least.
int64_t DecodedPixels(const TIOParams& P, bool Subsampling) {
  int64_t w = P.Width(), h = P.Height();
  if (P.FileType == ioJPEG && Subsampling) {
    w = (w + 7) / 8;
    h = (h + 7) / 8;
  }
  return w * h;
}

QImage FitIntoBox(const QImage& Source, const TThumbnailOptions& O) {
  const QSize box(std::max(1, O.Width), std::max(1, O.Height));
  if (!O.Stretch && Source.width() <= box.width() && Source.height() <= box.height()) return Source;
  return Source.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

bool IEMakeThumbnail(const String& FileName, const TThumbnailOptions& Options, const std::atomic<bool>* Cancel,
                     TThumbnailInfo& Info, String& Error) {
  Info = TThumbnailInfo();
  Error.clear();
  if (!CheckRegularFile(FileName, Error)) return false;

  TIEBitmap bitmap;
  std::unique_ptr<TVazuzAdIO> io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  TVazuzAdIO* component = io.get();
  io->OnProgress = [component, Cancel](TObject*, int32_t) {
    if (Cancel != nullptr && Cancel->load()) component->SetAborting(true);
  };
  const auto cancelled = [&] { return Cancel != nullptr && Cancel->load(); };

  if (!io->ParamsFromFile(FileName) || io->Aborting()) {
    if (cancelled()) {
      Error = QStringLiteral("Cancelled");
      return false;
    }
    Error = io->LastError().isEmpty() ? QStringLiteral("Not a readable image") : io->LastError();
    return false;
  }
  TIOParams& params = *io->Params();
  Info.ImageWidth = params.Width();
  Info.ImageHeight = params.Height();
  Info.Rating = params.EXIF_XPRating;
  Info.UserComment = params.EXIF_UserComment;
  if (Info.ImageWidth <= 0 || Info.ImageHeight <= 0) {
    Error = QStringLiteral("Not a readable image");
    return false;
  }
  if (DecodedPixels(params, Options.Subsampling) > kMaxThumbnailSourcePixels) {
    Error = QStringLiteral("Image too large for a thumbnail");
    return false;
  }
  if (cancelled()) {
    Error = QStringLiteral("Cancelled");
    return false;
  }

  const TIOFileType type = params.FileType;
  params.OptimizeLoadingParams(Options.Width, Options.Height, Options.UseExifThumbnail);
  if (!Options.Subsampling) params.JPEG_Scale = ioJPEG_FULLSIZE;
  params.SetEnableAdjustOrientation(Options.UseExifOrientation);
  const bool loaded = io->LoadFromFile(FileName, type);
  if (cancelled()) {
    Error = QStringLiteral("Cancelled");
    return false;
  }
  if (!loaded || io->Aborting() || bitmap.Width() <= 0 || bitmap.Height() <= 0) {
    Error = io->LastError().isEmpty() ? QStringLiteral("Not a readable image") : io->LastError();
    return false;
  }

  TBitmap platformBitmap;
  bitmap.CopyToTBitmap(&platformBitmap, true);
  const QImage pixels = platformBitmap.AsQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (pixels.isNull()) {
    Error = QStringLiteral("Not a readable image");
    return false;
  }
  // A deep copy: the converted image may still share the platform bitmap's block.
  Info.Image = FitIntoBox(pixels, Options).copy();
  if (Options.KeepEncoded) Info.Encoded = IEEncodeThumbnail(Info.Image, Options.EncodeCompressed);
  return true;
}
