// Start-up and shut-down of the I/O front end and the codecs: the shared
// tables the codecs read without locks are built here once.
#include "imaging/startup/startup_hooks.h"

#include "imaging/container/file_io_services.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/image_file_io_service.h"
#include "imaging/io/io_params_read.h"
#include "imaging/io/video_archive_io.h"
#include "imaging/metadata/params_reader.h"
#include "imaging/mio/linked_library_versions.h"
#include "imaging/mio/mio_container_services.h"
#include "imaging/mio/mio_format_handlers.h"
#include "imaging/mio/video_archive_service.h"
#include "imaging/settings/ie_version.h"
#include "imaging/codecs/ccitt.h"
#include "imaging/tiff/exif_thumbnails.h"
#include "imaging/view/view_annotations.h"

void IECodecsInitialization() {
  CCITTInitTables();
  // The container reads and writes images, and whole multi-frame containers,
  // through the front ends.
  IESetImageFileIO(&IEFrontEndImageFileIO());
  IESetMultiFrameFileIO(&IEMIOMultiFrameFileIO());
  // The single-image component reads video files and extracts archives
  // through the layer that links FFmpeg and libarchive.
  IESetVideoArchiveIO(&IEMIOVideoArchiveIO());
  // The annotation block of image files reaches the image view's layers.
  IESetAnnotationViews(&IEViewAnnotationViews());
  // With the PDF library as the engine, it counts a document's pages.
  IEDetectionHooks().PDFLibraryPageCount = &IEPdfLibraryPageCount;
  // Parameter records read the parameters of a file through the front end.
  IESetParamsReader(&IEFrontEndParamsReader());
  // The status text of the settings names the outside libraries linked in.
  IESetLinkedLibraryVersions(&IEPlugInLibraryVersion, &IELinkedLibrariesText);
  // Parameter records and EXIF blocks keep their thumbnails as TIFF pages,
  // which the TIFF codec decodes and encodes.
  IESetExifThumbnailImages(&IETIFFExifThumbnailImages());
}

void IECodecsFinalization() {
  IESetExifThumbnailImages(nullptr);
  IESetLinkedLibraryVersions(nullptr, nullptr);
  IEDetectionHooks().PDFLibraryPageCount = nullptr;
  IESetVideoArchiveIO(nullptr);
  IESetAnnotationViews(nullptr);
  IESetMultiFrameFileIO(nullptr);
  IESetImageFileIO(nullptr);
  IESetParamsReader(nullptr);
  CCITTFreeTables();
}
