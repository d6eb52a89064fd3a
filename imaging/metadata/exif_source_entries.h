// The entries of an EXIF block as the reader found them, kept in the
// parameter record for the EXIF writers: those no field holds are passed
// through (TIOEXIFFields::EXIF_Unmodelled), those a field holds give the
// type and bytes the field is written back with while its value is what
// the entry said (TIOEXIFFields::EXIF_SourceForms). Which tags the fields
// hold is said here too, so that the reader and the writers agree on it.
#pragma once

#include "imaging/metadata/io_params.h"

#include <cstdint>

class TIETIFFIFDReader;

// Whether the EXIF writers write the tag of the EXIF (Gps false) or GPS
// directory from a field of the record.
bool IEExifTagModelled(bool Gps, uint16_t Tag);
// The same for the first directory of an EXIF block (the description, the
// camera's name, the resolution, the orientation, the XP tags, ...).
bool IEExifImageTagModelled(uint16_t Tag);
// Tags of a first directory that describe a TIFF page rather than the photo
// (its size, samples, strips, tiles, compression), point to data elsewhere
// in the file, or hold a block the record keeps apart (XMP, IPTC, ICC,
// Photoshop data): never carried from one image into another.
bool IEExifImageTagOfThePage(uint16_t Tag);

// Adds the entries of Dir (a directory of an EXIF block, read in the byte
// order LittleEndian) to Into's lists, values little-endian. Pointers to
// further directories, page tags, unknown types and values over 64 KB are
// not kept. A maker note is kept among the unmodelled entries only when the
// settings discard it on reading (for writes in place); otherwise its own
// writer carries it.
void IECollectExifEntries(TIETIFFIFDReader& Dir, TIOEXIFFields::TUnmodelledEntry::TDirectory Directory,
                          bool LittleEndian, TIOEXIFFields& Into);
