// The default filter texts of the open and save image dialogs, built from
// the format registry so that they always match the codes, names,
// extensions and engines in force, and the mask lists of all formats or of
// one. A filter text is description and mask-list pairs, every part
// separated from the next by "|"; a mask list is masks such as *.tif joined
// by ";".
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

// Which formats an open dialog offers.
enum TIEShowFormats : uint8_t {
  iesfImagesAndVideos, iesfImagesOnly, iesfVideosOnly, iesfAllOnly, iesfLayerFormatsOnly,
  iesfLayerFormatsPriority, iesfMultiImagesAndVideos, iesfMultiImagesOnly,
};

// The filter of an open dialog (Save false) or a save dialog. A
// DefaultFileType other than 0 puts that format first (a save filter then
// holds only it); ExtendedFilters are further pairs of the dialog's own,
// added at the end; MaxExtensions limits how many masks of each format the
// all-formats group holds (0: all).
String IEBuildFileDialogFilter(bool Save, TIEShowFormats ShowFormats, TIOFileType DefaultFileType,
                               const String& ExtendedFilters, int32_t MaxExtensions);
// The masks of every registry format that can be read (Load) or written
// (Save), ";"-joined, with the video masks when IncludeVideo is set.
String IEGetAllExtensionMasks(bool Load, bool Save, bool IncludeVideo);
// The masks of one code, ";"-joined ("*.tif;*.tiff"), the video codes 15, 22
// and 23 included; empty for a code without extensions.
String IEGetFileTypeMasks(TIOFileType FileType);
// List cut just before its Count-th ";", followed by "..." when Ellipsis is
// set; the whole list when it has fewer separators (or Count is below 1).
String IECutExtensionList(const String& List, int32_t Count, bool Ellipsis);
