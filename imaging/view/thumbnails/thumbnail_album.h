// The album: the thumbnails of one folder kept on disk, so that a folder
// shown again needs no image decoded. Each entry is keyed by the file's path,
// size and modification time; an entry whose file changed is made again.
// An album made for another thumbnail box or other options counts as empty.
//
// The file, little-endian:
//   "OVTALBUM", version u32 (1), box width and height i32, option bits u32,
//   entry count u32, then per entry:
//   path (u32 length + UTF-8), size i64, modified (ms since 1970) i64,
//   ok u8, image width and height i32, rating i32,
//   user comment (u32 length + UTF-8), encoded thumbnail (u32 length + bytes,
//   PNG or JPEG, empty when the file gave none),
//   and last the CRC-32 of everything before it.
// A file that does not parse in full is refused as a whole (and rebuilt by
// the next save); it is written atomically, so a killed save leaves the old
// album or the new one, never half of one.
#pragma once

#include "imaging/view/thumbnails/thumbnail_maker.h"

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <vector>

struct TThumbnailAlbumEntry {
  String Path;
  int64_t Size = 0;
  int64_t ModifiedMs = 0;
  bool Ok = false;  // false: the file gave no thumbnail (kept so it is not tried again)
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  int32_t Rating = -1;
  String UserComment;
  QByteArray Encoded;  // the thumbnail as PNG or JPEG bytes
};

struct TThumbnailAlbum {
  QSize Box;             // the box the thumbnails were made for
  uint32_t Options = 0;  // IEThumbnailOptionBits of the options they were made with
  std::vector<TThumbnailAlbumEntry> Entries;
};

// Limits on what an album may claim, checked before anything is taken.
inline constexpr uint32_t kMaxAlbumPathBytes = 16 * 1024;
inline constexpr uint32_t kMaxAlbumCommentBytes = 64 * 1024;
inline constexpr uint32_t kMaxAlbumImageBytes = 8 * 1024 * 1024;
inline constexpr int32_t kMaxAlbumBoxSide = 4096;

// The options that change how a thumbnail looks, as bits.
uint32_t IEThumbnailOptionBits(const TThumbnailOptions& Options);

// The album file of Folder inside Repository: a name made of the folder's
// path hash and AlbumFileName, so one repository holds every folder's album.
String IEThumbnailAlbumPath(const String& Repository, const String& Folder, const String& AlbumFileName);

// Parses an album; false with Error ("Thumbnail album damaged: REASON") when
// the bytes do not make a whole album.
bool IEParseThumbnailAlbum(const uint8_t* Data, size_t Size, TThumbnailAlbum& Album, String& Error);
QByteArray IEBuildThumbnailAlbum(const TThumbnailAlbum& Album);

// Reads FileName; false with Error when it cannot be read or does not parse
// (a missing file is not an error: an empty album and true).
bool IELoadThumbnailAlbum(const String& FileName, TThumbnailAlbum& Album, String& Error);
// Writes FileName atomically, making its folder; false with Error.
bool IESaveThumbnailAlbum(const String& FileName, const TThumbnailAlbum& Album, String& Error);

// The encoded form of a thumbnail (PNG, or JPEG when Compressed) and back.
// Decoding refuses anything larger than a box side allows.
QByteArray IEEncodeThumbnail(const QImage& Image, bool Compressed);
QImage IEDecodeThumbnail(const QByteArray& Encoded);
