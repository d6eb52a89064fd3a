// What the metadata windows let a user type into a JPEG's EXIF block, as
// edits of the camera's own entries: the texts, the XP rating and the GPS
// position. Only the tags the user changed are touched, so every other tag
// keeps its bytes and type, the thumbnail included. Both windows write
// through WriteJpegMetadataEdits, which replaces the file once for its EXIF
// and IPTC changes together.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/safe_save.h"
#include "viewer/core/exif_tag_patch.h"

#include <vector>

class TIEIPTCInfoList;

// The fields, in the order of the set image info window's rows 1 to 10.
enum class TExifCellField {
  ImageDescription,
  Copyright,
  UserComment,
  Artist,
  XPTitle,
  XPComment,
  XPAuthor,
  XPKeywords,
  XPSubject,
  XPRating,
};
inline constexpr int ExifCellFieldCount = 10;

// The GPS position as the windows hold it: the version ("2.2.0.0"), the
// references (N or S, E or W) and degrees, minutes and seconds.
struct TGpsCells {
  String Version, LatitudeRef, LongitudeRef;
  double Latitude[3] = {0, 0, 0};
  double Longitude[3] = {0, 0, 0};
};

// The edit that sets Field to Text (an empty text removes the tag; the
// rating is a whole number). Texts of ASCII tags are stored as UTF-8 where
// they are not plain ASCII, as other programs store and read them; the XP
// tags as UTF-16; a user comment in the "UNICODE" code unless the text is
// plain ASCII and the old comment was not Unicode. False with Error for a
// rating that is not a whole number from 0 to 65535.
bool ExifCellEdit(TExifCellField Field, const String& Text, bool WasUnicodeComment, TExifTagEdit& Edit,
                  String& Error);

// The edits of the GPS version, both references and both positions; false
// with Error for a value a GPS tag cannot hold.
bool GpsCellEdits(const TGpsCells& Gps, std::vector<TExifTagEdit>& Edits, String& Error);

// Writes the EXIF edits and, when given, Iptc (the whole IPTC record list)
// into the JPEG FileName in one replacement of the file. Expected is the
// file's state when its values were read: a file another program changed
// since is refused with the message of every save, and stays as it is. A
// JPEG without an EXIF block gets a new one first. False with the reason.
bool WriteJpegMetadataEdits(const String& FileName, const TFileState& Expected, const std::vector<TExifTagEdit>& Exif,
                            const TIEIPTCInfoList* Iptc, String& Error);
