// One thumbnail: check what the path is, read the header, refuse what would
// decode too large, load at the smallest size that still fills the box
// (embedded thumbnail or DCT scaling), then scale into the box.
#include "imaging/view/thumbnails/thumbnail_maker.h"

#include "imaging/view/thumbnails/thumbnail_album.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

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

// Pixels the decoder will produce: a JPEG too large to decode whole is
// decoded with DCT scaling whatever the options say, at an eighth of each
// side at the least.
int64_t DecodedPixels(const TIOParams& P, bool Subsampling) {
  int64_t w = P.Width(), h = P.Height();
  if (P.FileType == ioJPEG && (Subsampling || w * h > kMaxThumbnailSourcePixels)) {
    w = (w + 7) / 8;
    h = (h + 7) / 8;
  }
  return w * h;
}

QSize BoxOf(const TThumbnailOptions& O) { return {std::max(1, O.Width), std::max(1, O.Height)}; }

// The size a W x H picture takes in the box: kept as it is when it fits
// and is not to be stretched.
QSize FittedSize(int32_t W, int32_t H, const TThumbnailOptions& O) {
  const QSize box = BoxOf(O);
  if (!O.Stretch && W <= box.width() && H <= box.height()) return {W, H};
  return QSize(W, H).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The decoded picture into the box. A 24-bit picture is averaged block by
// block straight from its rows into an image at most twice the box, which
// Qt's smooth scaling then fits: a full-size decode is never copied whole,
// so its buffer is the only large block a thumbnail needs. Other formats
// (alpha, grey, 16 bits per channel) go through the platform bitmap.
QImage ScaleIntoBox(TIEBitmap& Bitmap, const TThumbnailOptions& O) {
  const int32_t w = Bitmap.Width(), h = Bitmap.Height();
  const QSize fitted = FittedSize(w, h, O);
  if (Bitmap.PixelFormat() != ie24RGB || Bitmap.HasAlphaChannel(false)) {
    TBitmap platformBitmap;
    Bitmap.CopyToTBitmap(&platformBitmap, true);
    const QImage pixels = platformBitmap.AsQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) return {};
    // A deep copy: the converted image may still share the platform bitmap's block.
    if (pixels.size() == fitted) return pixels.copy();
    return pixels.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Blocks of Step x Step source pixels, as many as keep the image at
  // least as large as the thumbnail.
  const int32_t step = std::max(1, std::min(w / std::max(1, fitted.width()), h / std::max(1, fitted.height())) / 2);
  const int32_t rw = std::max(1, w / step), rh = std::max(1, h / step);
  QImage reduced(rw, rh, QImage::Format_RGB32);
  if (reduced.isNull()) return {};
  std::vector<uint32_t> sums(size_t(rw) * 3);
  const uint32_t area = uint32_t(step) * uint32_t(step);
  for (int32_t ry = 0; ry < rh; ++ry) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int32_t dy = 0; dy < step; ++dy) {
      const auto* row = static_cast<const uint8_t*>(Bitmap.Scanline(ry * step + dy));
      if (row == nullptr) return {};
      // The container keeps blue first.
      for (int32_t rx = 0; rx < rw; ++rx) {
        const uint8_t* px = row + size_t(rx) * size_t(step) * 3;
        uint32_t* sum = &sums[size_t(rx) * 3];
        for (int32_t dx = 0; dx < step; ++dx, px += 3) {
          sum[0] += px[0];
          sum[1] += px[1];
          sum[2] += px[2];
        }
      }
    }
    auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(ry));
    for (int32_t rx = 0; rx < rw; ++rx) {
      const uint32_t* sum = &sums[size_t(rx) * 3];
      out[rx] = qRgb(int((sum[2] + area / 2) / area), int((sum[1] + area / 2) / area), int((sum[0] + area / 2) / area));
    }
  }
  if (reduced.size() == fitted) return reduced.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return reduced.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A drawing has no pixel size to read first: it is drawn straight at the
// box's size, however large its own canvas.
bool DrawIntoBox(TVazuzAdIO& IO, const String& FileName, const TThumbnailOptions& O) {
  const QSize box = BoxOf(O);
  return IO.ImportFromFileSVG(FileName, box.width(), box.height(), true);
}

}  // namespace

bool IEMakeThumbnail(const String& FileName, const TThumbnailOptions& Options, const std::atomic<bool>* Cancel,
                     TThumbnailInfo& Info, String& Error) {
  TIEBitmap work;
  return IEMakeThumbnail(FileName, Options, Cancel, Info, Error, work);
}

bool IEMakeThumbnail(const String& FileName, const TThumbnailOptions& Options, const std::atomic<bool>* Cancel,
                     TThumbnailInfo& Info, String& Error, TIEBitmap& Work) {
  Info = TThumbnailInfo();
  Error.clear();
  if (!CheckRegularFile(FileName, Error)) return false;

  TIEBitmap& bitmap = Work;
  std::unique_ptr<TVazuzAdIO> io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  TVazuzAdIO* component = io.get();
  io->OnProgress = [component, Cancel](TObject*, int32_t) {
    if (Cancel != nullptr && Cancel->load()) component->SetAborting(true);
  };
  const auto cancelled = [&] { return Cancel != nullptr && Cancel->load(); };
  const auto unreadable = [&] {
    Error = io->LastError().isEmpty() ? QStringLiteral("Not a readable image") : io->LastError();
    return false;
  };

  const bool paramsRead = io->ParamsFromFile(FileName) && !io->Aborting();
  if (cancelled()) {
    Error = QStringLiteral("Cancelled");
    return false;
  }
  TIOParams& params = *io->Params();
  const bool drawing = (!paramsRead || params.Width() <= 0) && IEDetectFileType(FileName, iedmContent) == ioSVG;
  if (drawing) {
    if (!DrawIntoBox(*io, FileName, Options) || bitmap.Width() <= 0 || bitmap.Height() <= 0) return unreadable();
  } else {
    if (!paramsRead) return unreadable();
    if (params.Width() <= 0 || params.Height() <= 0) {
      Error = QStringLiteral("Not a readable image");
      return false;
    }
    if (DecodedPixels(params, Options.Subsampling) > kMaxThumbnailSourcePixels) {
      Info.ImageWidth = params.Width();
      Info.ImageHeight = params.Height();
      Error = QStringLiteral("Image too large for a thumbnail");
      return false;
    }
  }
  Info.ImageWidth = params.Width();
  Info.ImageHeight = params.Height();
  Info.Rating = params.EXIF_XPRating;
  Info.UserComment = params.EXIF_UserComment;
  if (cancelled()) {
    Error = QStringLiteral("Cancelled");
    return false;
  }

  if (!drawing) {
    const TIOFileType type = params.FileType;
    const bool wholeFits = int64_t(params.Width()) * params.Height() <= kMaxThumbnailSourcePixels;
    params.OptimizeLoadingParams(Options.Width, Options.Height, Options.UseExifThumbnail);
    if (!Options.Subsampling && wholeFits) params.JPEG_Scale = ioJPEG_FULLSIZE;
    params.SetEnableAdjustOrientation(Options.UseExifOrientation);
    const bool loaded = io->LoadFromFile(FileName, type);
    if (cancelled()) {
      Error = QStringLiteral("Cancelled");
      return false;
    }
    if (!loaded || io->Aborting() || bitmap.Width() <= 0 || bitmap.Height() <= 0) return unreadable();
  }

  Info.Image = ScaleIntoBox(bitmap, Options);
  if (Info.Image.isNull()) {
    Error = QStringLiteral("Not a readable image");
    return false;
  }
  if (Options.KeepEncoded) Info.Encoded = IEEncodeThumbnail(Info.Image, Options.EncodeCompressed);
  return true;
}
