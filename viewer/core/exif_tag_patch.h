// Tags of a JPEG's EXIF block set or removed in place. Rebuilding the
// block from the decoded fields would drop or move what the decoder does not
// know (private tags, offsets inside maker notes, print-matching data), so
// this edits the camera's own bytes: an entry changed where it stands, a
// value longer than the old one appended at the block's end, a directory
// that gains an entry copied whole to the end and its pointer turned to the
// copy. Nothing else in the block, and nothing outside its segment, moves.
// The camera's offsets are trusted only where they point a directory or a
// value at bytes of its own: one that lies over the header, a directory,
// another value or past the block's end fails the edit, with nothing written.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

inline constexpr uint16_t kExifTagXPRating = 0x4746;    // first directory, SHORT
inline constexpr uint16_t kExifTagUserComment = 0x9286;  // EXIF directory, UNDEFINED

enum class TExifDirectory { Image, Exif, Gps };

struct TExifTagEdit {
  enum class TKind {
    Remove,
    SetShort,
    SetUndefined,
    // Type and Count as given; Bytes holds the values little-endian, each
    // value (each half of a rational) turned into the block's byte order.
    SetValue,
    // A user comment of the "UNICODE" code: Text as UTF-16 in the block's
    // byte order, which is how readers take it.
    SetUnicodeComment,
  };
  TExifDirectory Directory = TExifDirectory::Image;
  uint16_t Tag = 0;
  TKind Kind = TKind::Remove;
  uint16_t Short = 0;          // SetShort: one SHORT, written in the block's byte order
  std::vector<uint8_t> Bytes;  // SetUndefined: the bytes as they are; SetValue: see above
  uint16_t Type = 0;           // SetValue
  uint32_t Count = 0;          // SetValue
  String Text;                 // SetUnicodeComment
};

enum class TExifPatchResult {
  Patched,      // Out holds the new file
  Unchanged,    // the edit changes nothing (removing a tag that is not there)
  NoExifBlock,  // the file has no EXIF segment: the caller writes a new one
  Failed,       // not a well-formed JPEG header or EXIF block, or too large; Reason says which
};

// Applies Edit to the first EXIF APP1 segment of Jpeg.
TExifPatchResult PatchJpegExifTag(const std::vector<uint8_t>& Jpeg, const TExifTagEdit& Edit,
                                  std::vector<uint8_t>& Out, String& Reason);
// Applies the edits one after another; Unchanged when none changes anything.
TExifPatchResult PatchJpegExifTags(const std::vector<uint8_t>& Jpeg, const std::vector<TExifTagEdit>& Edits,
                                   std::vector<uint8_t>& Out, String& Reason);
