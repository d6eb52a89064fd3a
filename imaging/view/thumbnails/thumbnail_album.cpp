#include "imaging/view/thumbnails/thumbnail_album.h"

#include "platform/rtl/byte_reader.h"
#include "platform/rtl/safe_save.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstring>
#include <span>

#include <zlib.h>

namespace {

constexpr char kMagic[8] = {'O', 'V', 'T', 'A', 'L', 'B', 'U', 'M'};
constexpr uint32_t kVersion = 1;
// The fixed part of an entry: five length or flag fields, two i64, three i32.
constexpr size_t kMinEntryBytes = 4 + 8 + 8 + 1 + 4 + 4 + 4 + 4 + 4;

uint32_t Crc(const uint8_t* Data, size_t Size) {
  uLong crc = crc32(0, nullptr, 0);
  // zlib takes a 32-bit length: feed large buffers a gigabyte at a time.
  while (Size > 0) {
    const uInt n = uInt(std::min<size_t>(Size, 1u << 30));
    crc = crc32(crc, Data, n);
    Data += n;
    Size -= n;
  }
  return uint32_t(crc);
}

void Put32(QByteArray& B, uint32_t V) {
  for (int s = 0; s < 32; s += 8) B.append(char(uint8_t(V >> s)));
}
void Put64(QByteArray& B, uint64_t V) {
  Put32(B, uint32_t(V));
  Put32(B, uint32_t(V >> 32));
}
void PutBytes(QByteArray& B, const QByteArray& Bytes) {
  Put32(B, uint32_t(Bytes.size()));
  B.append(Bytes);
}

// A length-prefixed field no longer than Max.
std::span<const uint8_t> Field(TByteReader& R, uint32_t Max, const char* What) {
  const uint32_t n = R.U32();
  if (n > Max) throw EReadError(QStringLiteral("%1 too long").arg(QLatin1String(What)));
  return R.Bytes(n);
}

String Utf8(std::span<const uint8_t> Bytes) {
  return String::fromUtf8(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size()));
}

bool ParseOrRaise(const uint8_t* Data, size_t Size, TThumbnailAlbum& Album) {
  if (Size < sizeof(kMagic) + 4 || std::memcmp(Data, kMagic, sizeof(kMagic)) != 0)
    throw EReadError(QStringLiteral("not an album"));
  const size_t body = Size - 4;
  TByteReader crc(Data + body, 4);
  if (crc.LE32At(0) != Crc(Data, body)) throw EReadError(QStringLiteral("checksum mismatch"));
  TByteReader r(Data, body);
  r.Skip(sizeof(kMagic));
  if (r.U32() != kVersion) throw EReadError(QStringLiteral("unknown version"));
  const int32_t w = int32_t(r.U32()), h = int32_t(r.U32());
  if (w < 1 || h < 1 || w > kMaxAlbumBoxSide || h > kMaxAlbumBoxSide)
    throw EReadError(QStringLiteral("bad thumbnail size"));
  Album.Box = QSize(w, h);
  Album.Options = r.U32();
  const uint32_t count = r.U32();
  if (count > r.Remaining() / kMinEntryBytes) throw EReadError(QStringLiteral("entry count too large"));
  Album.Entries.clear();
  Album.Entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TThumbnailAlbumEntry e;
    e.Path = Utf8(Field(r, kMaxAlbumPathBytes, "path"));
    if (e.Path.isEmpty()) throw EReadError(QStringLiteral("empty path"));
    e.Size = int64_t(r.U64());
    e.ModifiedMs = int64_t(r.U64());
    const uint8_t ok = r.U8();
    if (ok > 1) throw EReadError(QStringLiteral("bad entry flag"));
    e.Ok = ok == 1;
    e.ImageWidth = int32_t(r.U32());
    e.ImageHeight = int32_t(r.U32());
    e.Rating = int32_t(r.U32());
    e.UserComment = Utf8(Field(r, kMaxAlbumCommentBytes, "comment"));
    const std::span<const uint8_t> image = Field(r, kMaxAlbumImageBytes, "thumbnail");
    e.Encoded = QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    if (e.Ok && e.Encoded.isEmpty()) throw EReadError(QStringLiteral("thumbnail missing"));
    Album.Entries.push_back(std::move(e));
  }
  if (r.Remaining() != 0) throw EReadError(QStringLiteral("trailing bytes"));
  return true;
}

// Whether every pixel of Image is fully opaque.
bool Opaque(const QImage& Image) {
  if (!Image.hasAlphaChannel()) return true;
  const QImage argb = Image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x]) != 255) return false;
  }
  return true;
}

}  // namespace

uint32_t IEThumbnailOptionBits(const TThumbnailOptions& O) {
  return (O.UseExifThumbnail ? 1u : 0u) | (O.UseExifOrientation ? 2u : 0u) | (O.Stretch ? 4u : 0u) |
         (O.Subsampling ? 8u : 0u);
}

String IEThumbnailAlbumPath(const String& Repository, const String& Folder, const String& AlbumFileName) {
  const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(Folder).toUtf8(), QCryptographicHash::Sha1);
  const String dir = Repository.endsWith(QLatin1Char('/')) ? Repository : Repository + QLatin1Char('/');
  return dir + String::fromLatin1(key.toHex().left(16)) + QLatin1Char('-') + AlbumFileName;
}

bool IEParseThumbnailAlbum(const uint8_t* Data, size_t Size, TThumbnailAlbum& Album, String& Error) {
  Error.clear();
  try {
    return ParseOrRaise(Data, Size, Album);
  } catch (const EReadError& e) {
    Album = TThumbnailAlbum();
    Error = QStringLiteral("Thumbnail album damaged: %1").arg(e.Message());
    return false;
  }
}

QByteArray IEBuildThumbnailAlbum(const TThumbnailAlbum& Album) {
  QByteArray b(kMagic, sizeof(kMagic));
  Put32(b, kVersion);
  Put32(b, uint32_t(Album.Box.width()));
  Put32(b, uint32_t(Album.Box.height()));
  Put32(b, Album.Options);
  const qsizetype countAt = b.size();
  Put32(b, 0);
  uint32_t count = 0;
  for (const TThumbnailAlbumEntry& e : Album.Entries) {
    // Only what the reader takes back is written: an entry it would refuse
    // would cost the whole album.
    const QByteArray path = e.Path.toUtf8();
    if (path.isEmpty() || path.size() > qsizetype(kMaxAlbumPathBytes) || e.Encoded.size() > qsizetype(kMaxAlbumImageBytes) ||
        (e.Ok && e.Encoded.isEmpty()))
      continue;
    String comment = e.UserComment;
    QByteArray commentBytes = comment.toUtf8();
    while (commentBytes.size() > qsizetype(kMaxAlbumCommentBytes)) {
      comment.chop(std::max<qsizetype>(1, (commentBytes.size() - qsizetype(kMaxAlbumCommentBytes)) / 3));
      commentBytes = comment.toUtf8();
    }
    ++count;
    PutBytes(b, path);
    Put64(b, uint64_t(e.Size));
    Put64(b, uint64_t(e.ModifiedMs));
    b.append(char(e.Ok ? 1 : 0));
    Put32(b, uint32_t(e.ImageWidth));
    Put32(b, uint32_t(e.ImageHeight));
    Put32(b, uint32_t(e.Rating));
    PutBytes(b, commentBytes);
    PutBytes(b, e.Encoded);
  }
  for (int i = 0; i < 4; ++i) b[countAt + i] = char(uint8_t(count >> (8 * i)));
  Put32(b, Crc(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())));
  return b;
}

bool IELoadThumbnailAlbum(const String& FileName, TThumbnailAlbum& Album, String& Error) {
  Album = TThumbnailAlbum();
  Error.clear();
  QFile f(FileName);
  if (!f.exists()) return true;
  if (!QFileInfo(FileName).isFile() || !f.open(QIODevice::ReadOnly)) {
    Error = QStringLiteral("Cannot read thumbnail album \"%1\": %2").arg(FileName, f.errorString());
    return false;
  }
  const QByteArray bytes = f.readAll();
  return IEParseThumbnailAlbum(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), Album,
                               Error);
}

bool IESaveThumbnailAlbum(const String& FileName, const TThumbnailAlbum& Album, String& Error) {
  Error.clear();
  const String folder = QFileInfo(FileName).absolutePath();
  if (!QDir().mkpath(folder)) {
    Error = SaveFailureMessage(FileName, QStringLiteral("cannot make the folder"));
    return false;
  }
  const QByteArray bytes = IEBuildThumbnailAlbum(Album);
  return SafeSaveToFile(FileName, bytes.constData(), size_t(bytes.size()), &Error);
}

QByteArray IEEncodeThumbnail(const QImage& Image, bool Compressed) {
  if (Image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (Compressed) return Image.save(&buffer, "JPEG", 85) ? bytes : QByteArray();
  // The album is a cache, written often and read back whole at every
  // visit of the folder: the fastest deflate level (Qt's quality 80) costs
  // little beside making the thumbnail and halves the bytes of stored
  // pixels, and an opaque thumbnail leaves its alpha channel out.
  const QImage opaque = Opaque(Image) ? Image.convertToFormat(QImage::Format_RGB32) : Image;
  return opaque.save(&buffer, "PNG", 80) ? bytes : QByteArray();
}

QImage IEDecodeThumbnail(const QByteArray& Encoded) {
  if (Encoded.isEmpty()) return {};
  QByteArray copy = Encoded;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  // The header is checked first: no thumbnail is larger than a box may be.
  if (!size.isValid() || size.width() > kMaxAlbumBoxSide || size.height() > kMaxAlbumBoxSide) return {};
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg") return {};
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxAlbumBoxSide || image.height() > kMaxAlbumBoxSide) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
