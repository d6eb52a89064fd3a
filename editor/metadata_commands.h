// The Editor's metadata commands on the JPEG file behind the active
// document (Tools > Metadata and Tools > Rating && Color Labels): clearing
// EXIF, its thumbnail, its GPS data, IPTC, XMP or everything, replacing the
// EXIF thumbnail, and writing a rating or a colour label.
//
// Every change is made to the file losslessly: the metadata segments are
// rewritten or removed and the compressed image is copied as it is. The
// document is not saved over its file, so unsaved edits stay in the
// document (and it stays marked as changed) whatever is cleared.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TMainForm;

// What a clear command takes out of the file and the document's metadata.
enum class TMetadataClear : uint8_t { EXIF, EXIFThumbnail, EXIFGPS, IPTC, EXIFAndIPTC, XMP, All };

// Tools > Metadata > Clear Metadata in menu order: each command's action
// name, caption and what it clears. The batch conversion's Metadata choice
// offers the same clears in the same order and runs these actions.
struct TMetadataClearCommand {
  const char* Name;
  const char* Caption;
  TMetadataClear What;
};
inline constexpr TMetadataClearCommand MetadataClearCommands[] = {
    {"Exif1", "EXIF", TMetadataClear::EXIF},
    {"ExifThumbnail1", "EXIF Thumbnail", TMetadataClear::EXIFThumbnail},
    {"EXIFGPS1", "EXIF GPS", TMetadataClear::EXIFGPS},
    {"IPTC1", "IPTC", TMetadataClear::IPTC},
    {"XMP1", "XMP", TMetadataClear::XMP},
    {"ClearBoth1", "EXIF and IPTC", TMetadataClear::EXIFAndIPTC},
    {"ClearAll1", "All", TMetadataClear::All}};

// The clear commands; a document that is no JPEG is left alone silently. A
// file that cannot be rewritten stays as it was and the reason is shown.
void ClearDocumentMetadata(TMainForm& Main, TMetadataClear What);
// The replacement picture is resampled to 160 pixels wide.
void ReplaceDocumentExifThumbnail(TMainForm& Main);
// Rating 1..5, or -1 to remove it; a label word, or the empty text.
void SetDocumentRating(TMainForm& Main, int32_t Rating);
void SetDocumentColorLabel(TMainForm& Main, const String& Label);
