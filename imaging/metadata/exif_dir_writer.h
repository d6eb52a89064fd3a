// The EXIF, GPS and interoperability directories of a page written from its
// TIOParams. When the parameters carry EXIF data, the TIFF writer hands its
// main-directory writer here instead of writing its own ImageDescription and
// resolution tags: this adds the EXIF-derived main-directory tags, writes the
// EXIF directory (with its interoperability directory) and the GPS directory
// as sub-directories, each followed by its values, and links them from the
// main directory with tags 34665 and 34853.
//
// Numeric values with an absent value (-1, or 0 where the field says so) are
// written unless absent; the tracked ones (EXIF_Tags) only when their tag is
// listed. Texts are absent when empty; texts of at most four bytes sit in
// their entry, longer ones are written out of line with a terminating NUL.
// The GPS directory is written only when EXIF_GPSVersionID is not empty.
//
// Short writes set Abort (the remaining tags are still collected); stream
// positions beyond the 32-bit range raise EIEException "DWord out of range".
//
// Entries read from the source that no field holds are passed through
// (TIOEXIFFields::EXIF_Unmodelled); a field still holding what its source
// entry said is written in that entry's form (TIOEXIFFields::EXIF_SourceForms).
#pragma once

#include "imaging/metadata/exif_source_entries.h"  // IEExifTagModelled

#include <cstdint>

class TIETIFFIFDWriter;
class TIOParams;
class TStream;

// While one lives on this thread, the EXIF blocks written go into a file
// whose pixels stay as they were (an in-place metadata write): a maker note
// kept from the read is written whatever the maker-note setting.
class TIEExifInPlaceScope {
 public:
  TIEExifInPlaceScope() : fOuter(sActive) { sActive = true; }
  ~TIEExifInPlaceScope() { sActive = fOuter; }
  TIEExifInPlaceScope(const TIEExifInPlaceScope&) = delete;
  TIEExifInPlaceScope& operator=(const TIEExifInPlaceScope&) = delete;
  static bool Active() { return sActive; }

 private:
  static inline thread_local bool sActive = false;
  bool fOuter;
};

// Adds the main-directory tags to Writer (the page's directory writer, whose
// positions are those of Stream) and writes the out-of-line values and the
// EXIF and GPS sub-directories to Stream at its position. ExifBlock: the
// directory is an EXIF block's, with no pixels of its own, so a field may
// keep its source entry's type where a TIFF page's readers expect another (a
// camera's SLONG orientation).
void WriteTIFFEXIFDirectories(TIETIFFIFDWriter* Writer, TStream* Stream, TIOParams* Params, bool ExifBlock,
                              bool& Abort);

// Adds Offset to every offset of the directory at Position of Stream whose
// value lies out of line, and relocates the sub-directories (34665, 34853,
// 40965) and the maker note (37500) it points to inside DataStream by the
// same Offset first. Entries are rewritten in place; Stream's position is
// restored. Offsets that would leave the 32-bit range, and directories or
// notes that point outside their streams, are left as they are.
void RelocateTIFFDirectory(TStream* Stream, int64_t Position, int64_t Offset, TStream* DataStream);
