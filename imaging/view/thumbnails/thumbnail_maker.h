// Makes one thumbnail: a file's image scaled to fit a cell, with the few
// metadata the thumbnail list draws beside it (rating and colour label), so
// that a file is opened once for all of them.
//
// Only regular files are read (a FIFO or a device would block or never
// end), and only images whose decoded size stays within a bound: the
// header is read first, and a JPEG counts at the size its DCT scaling will
// decode to (a JPEG too large to decode whole is always decoded scaled). A
// drawing (SVG) is drawn at the box's size. Safe on any thread; each call
// uses objects of its own.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <cstdint>

class TIEBitmap;

struct TThumbnailOptions {
  int32_t Width = 156;   // the box the thumbnail must fit in
  int32_t Height = 179;
  bool UseExifThumbnail = true;    // an embedded thumbnail where it is large enough
  bool UseExifOrientation = true;  // turn by the EXIF orientation
  bool Stretch = false;            // enlarge images smaller than the box
  bool Subsampling = true;         // let the JPEG decoder scale by 1/2, 1/4, 1/8
  bool KeepEncoded = false;        // also encode the thumbnail for the album (on the worker)
  bool EncodeCompressed = false;   // as JPEG rather than PNG
};

struct TThumbnailInfo {
  QImage Image;               // empty when the file gave no thumbnail
  int32_t ImageWidth = 0;     // the stored image's size
  int32_t ImageHeight = 0;
  int32_t Rating = -1;        // EXIF XP rating, -1 when none
  String UserComment;         // EXIF user comment (the colour label)
  QByteArray Encoded;         // the thumbnail as the album keeps it, when asked for
};

// Decoded pixels an image may need before it is scaled: 64 megapixels, the
// size of a large camera sensor, about 256 MB while it is decoded.
inline constexpr int64_t kMaxThumbnailSourcePixels = int64_t(64) * 1000 * 1000;

// Fills Info from FileName; false with Error set (a short readable reason)
// when the file is not a regular file, cannot be read, is too large or was
// cancelled (Cancel set while it was read).
bool IEMakeThumbnail(const String& FileName, const TThumbnailOptions& Options, const std::atomic<bool>* Cancel,
                     TThumbnailInfo& Info, String& Error);
// The same with the decode's buffer borrowed: a worker that makes one
// thumbnail after another hands the same Work each time, so pictures of one
// size reuse one block instead of allocating their own.
bool IEMakeThumbnail(const String& FileName, const TThumbnailOptions& Options, const std::atomic<bool>* Cancel,
                     TThumbnailInfo& Info, String& Error, TIEBitmap& Work);
