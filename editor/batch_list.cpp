#include "editor/batch_list.h"

#include "suite/favourites_file.h"
#include "suite/hand_over.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace {

// The extensions of the image files a folder batch takes.
const char* const BatchMask =
    "tif tiff fax g3n g3f xif gif jpg jpeg jpe jif pcx bmp dib rle ico cur png dcm dic dicom v2 wmf emf tga targa vda "
    "icb vst pix pxm ppm pgm pbm wbmp jp2 j2k jpc j2c dcx crw cr2 cr3 dng nef raw raf x3f orf srf mrw dcr bay pef sr2 "
    "arw kdc mef 3fr k25 erf cam cs1 dc2 dcs fff mdc mos nrw ptx pxn rdc rw2 rwl iiq srw psd psb svg ien webp wdp hdp "
    "jxr dds heic heif heics avcs heifs";

}  // namespace

QStringList ListBatchFolder(const String& Folder) {
  QStringList filters;
  for (const String& e : String::fromLatin1(BatchMask).split(u' ')) filters << QStringLiteral("*.") + e;
  QDir dir(Folder);
  dir.setNameFilters(filters);
  dir.setFilter(QDir::Files | QDir::Hidden);
  QStringList names = dir.entryList();
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(false);
  std::stable_sort(names.begin(), names.end(),
                   [&](const String& A, const String& B) { return collator.compare(A, B) < 0; });
  QStringList paths;
  paths.reserve(names.size());
  for (const String& n : names) paths << dir.absoluteFilePath(n);
  return paths;
}

TBatchFavourites ParseBatchFavourites(const String& Text) {
  const TFavouritesFileContents contents = ParseFavouritesText(Text);
  TBatchFavourites list;
  list.IgnoredLines = contents.IgnoredLines;
  for (const String& entry : contents.Entries) list.Files << QDir::cleanPath(FavouriteEntryPath(entry));
  return list;
}

bool ReadBatchFavourites(const String& FileName, TBatchFavourites& List, String* Error) {
  List = TBatchFavourites();
  String text;
  if (!ReadListFileText(FileName, text, Error)) return false;
  List = ParseBatchFavourites(text);
  return true;
}
