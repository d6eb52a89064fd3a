// The records of the formats whose outside libraries this layer links:
// archives (libarchive), video files (FFmpeg), and the reading of PDF
// documents (poppler), whose record the document layer completes with its
// writer. The start-up hands them to the format registry, through which
// both front ends and detection reach them.
#pragma once

#include "imaging/metadata/format_registry.h"

// Archives (code 8292): one item read into the component, by the archive
// path's item or the load's index, with the component's one-item cache;
// the item count of an archive file; every item into the multi-frame
// container.
TIEFormatHandler IEZipArchiveFormat();
// Video files (codes 15, 22 and 23): frame Params->ImageIndex as ie24RGB,
// the frame count, every frame into the multi-frame container; AVI files
// are written too.
TIEFormatHandler IEAVIFormat();
TIEFormatHandler IEMPEGFormat();
TIEFormatHandler IEWMVFormat();
// The reading of PDF documents (codes 18, 8196 and 9222): one page rendered
// by the PDF engine in use, or only the page count and size; every page into
// the multi-frame container.
TIEFormatHandler IEPdfReading(TIOFileType Code);

// Items of an archive file (0 when it cannot be read); the archive path may
// run into the archive ("photos.zip/a.jpg").
int32_t IEArchiveFileItemCount(const String& FileName);
// Pages of a PDF stream through the PDF library (0 when it cannot be read).
int32_t IEPdfLibraryPageCount(TStream* Stream, const AnsiString& Password);
// Frames of a video file (0 when it cannot be read as one).
int32_t IEVideoFileFrameCount(const String& FileName);
