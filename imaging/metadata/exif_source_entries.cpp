// The entries of an EXIF block kept as read, and the tags the EXIF writers
// write from the record's fields.
#include "imaging/metadata/exif_source_entries.h"

#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <iterator>

bool IEExifTagModelled(bool Gps, uint16_t Tag) {
  if (Gps) return Tag <= 26 || Tag == 29;
  // Every tag the EXIF directory writer writes, the maker note and the interoperability directory.
  static constexpr uint16_t kExif[] = {
      33434, 33437, 34850, 34855, 36864, 36867, 36868, 37122, 37377, 37378, 37379, 37380, 37381, 37382,
      37383, 37384, 37385, 37386, 37396, 37500, 37510, 37520, 37521, 37522, 40960, 40961, 40962, 40963,
      40964, 40965, 41486, 41487, 41488, 41492, 41493, 41495, 41728, 41729, 41986, 41987, 41988, 41989,
      41990, 41991, 41992, 41993, 41994, 41996, 42016, 42032, 42033, 42035, 42036, 42037, 42240};
  return std::find(std::begin(kExif), std::end(kExif), Tag) != std::end(kExif);
}

bool IEExifImageTagModelled(uint16_t Tag) {
  // What the EXIF writers put into the first directory from the fields, and
  // the pointers to the EXIF and GPS directories.
  static constexpr uint16_t kImage[] = {
      kTagImageDescription, kTagMake,      kTagModel,  kTagOrientation, kTagXResolution, kTagYResolution,
      kTagResolutionUnit,   kTagSoftware,  kTagDateTime, kTagArtist,    kTagWhitePoint,  kTagPrimaryChromaticities,
      kTagYCbCrCoefficients, kTagYCbCrPositioning, kTagReferenceBlackWhite, kTagCopyright, 18246, 40091, 40092,
      40093, 40094, 40095, kTagExifIFD, kTagGpsIFD};
  return std::find(std::begin(kImage), std::end(kImage), Tag) != std::end(kImage);
}

bool IEExifImageTagOfThePage(uint16_t Tag) {
  // The baseline and extension tags of a page (254 to 532) describe its
  // pixels and where they lie; DNG tags describe a raw image's.
  if (Tag >= kTagNewSubfileType && Tag <= kTagReferenceBlackWhite) return true;
  if (Tag >= kTagDNGVersion) return true;
  if (Tag >= kTagHDPhotoImageOffset && Tag <= kTagHDPhotoAlphaByteCount) return true;
  switch (Tag) {
    case kTagXMP:
    case kTagImagingAnnot:
    case kTagIPTC:
    case kTagPhotoshop:
    case kTagICC:
    case kTagPhotoshopSource:
    case kTagExifIFD:
    case kTagGpsIFD:
    case kTagInteropIFD: return true;
    default: break;
  }
  const int32_t objects = IEGetGlobalSettings()->ObjectsTIFFTag();
  return objects > 0 && Tag == uint16_t(objects);
}

void IECollectExifEntries(TIETIFFIFDReader& Dir, TIOEXIFFields::TUnmodelledEntry::TDirectory Directory,
                          bool LittleEndian, TIOEXIFFields& Into) {
  using TEntry = TIOEXIFFields::TUnmodelledEntry;
  constexpr int64_t kMaxKeptBytes = 1 << 16;
  const bool gps = Directory == TEntry::Gps;
  const bool image = Directory == TEntry::Image;
  for (int32_t i = 0; i < Dir.NumTags; ++i) {
    const uint16_t tag = Dir.GetIdTag(i);
    const uint16_t type = Dir.GetDataType(i);
    if (type == ttLongOffset || type == ttUnknown || type > ttDouble) continue;
    // Offsets to further directories would mean nothing in a new block.
    if (tag == kTagExifIFD || tag == kTagGpsIFD || (!gps && tag == kTagInteropIFD)) continue;
    bool modelled = false;
    if (image) {
      modelled = IEExifImageTagModelled(tag);
      if (!modelled && IEExifImageTagOfThePage(tag)) continue;
    } else {
      modelled = IEExifTagModelled(gps, tag);
    }
    if (!gps && !image && tag == kTagMakerNote) {
      // A maker note the settings discard is still kept, for in-place
      // writes; any other goes through its own writer, which moves its
      // offsets with it.
      if (IEGetGlobalSettings()->EXIFMakerNotesHandling() != iemhDiscard) continue;
      modelled = false;
    }
    const int64_t count = Dir.GetDataNum(i);
    if (count <= 0 || count > kMaxKeptBytes) continue;
    TIEArrayOfByte bytes = Dir.ReadValueBytes(i);
    if (bytes.empty() || int64_t(bytes.size()) > kMaxKeptBytes) continue;
    const int32_t unit = IETiffSwapUnit(type);
    if (bytes.size() % size_t(unit) != 0) continue;
    if (!LittleEndian && unit > 1)
      for (size_t at = 0; at < bytes.size(); at += size_t(unit))
        std::reverse(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at) + unit);
    TEntry entry;
    entry.Directory = Directory;
    entry.Tag = tag;
    entry.Type = type;
    entry.Count = uint32_t(count);
    entry.Value = std::move(bytes);
    (modelled ? Into.EXIF_SourceForms : Into.EXIF_Unmodelled).push_back(std::move(entry));
  }
}
