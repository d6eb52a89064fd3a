// Images on the system clipboard: a copy puts the picture there as a packed
// DIB and, by choice, in the library's raw format and as PNG; a paste takes
// the richest of the raw format, PNG, the DIB and a metafile that is there.
// The clipboard's bytes come from other programs and are read through the
// checked readers of each format.
#pragma once

#include "imaging/pixel/clipboard.h"
#include "imaging/pixel/image_memory.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEBitmap;
class TIEMask;

// What a clipboard command copies, cuts or pastes.
enum TIECopyPasteType : uint8_t { iecpAuto, iecpFullImage, iecpSelection, iecpLayer };

// Names of the library's own formats on the clipboard (registered at
// start-up too, under the same names).
inline constexpr char kIERawClipboardFormatName[] = "VAZUZAD RAW FORMAT";
inline constexpr char kIELayerClipboardFormatName[] = "VAZUZAD LAYER FORMAT";

// The clipboard formats by name: the raw bitmap and PNG for writing
// (registered on first use), and the ones present on the open clipboard.
TClipboardFormat IERawClipboardFormat();
TClipboardFormat IELayerClipboardFormat();
TClipboardFormat IEPNGClipboardFormat();

// Puts Bitmap on the clipboard. With OpenAndClose the clipboard is opened
// (with retries) and emptied first and closed afterwards; otherwise the
// caller holds it open. The DIB: without a mask (or with an empty one) the
// rectangle x1, y1 .. x2, y2 (x2 or y2 of 0: the width or height), with a
// mask its bounding rectangle with the unselected pixels in Background. The
// raw and PNG formats carry the selection's bounding rectangle as
// CopyWithMask1 gives it, or the whole bitmap without a mask. False for a
// bitmap under 2 x 2 pixels, a clipboard that cannot be opened, or a DIB
// that cannot be made or placed.
bool IECopyToClipboard(TIEBitmap* Bitmap, bool OpenAndClose, bool IncludeRaw, bool IncludePNG, int32_t x1,
                       int32_t y1, int32_t x2, int32_t y2, TIEMask* SourceMask, TColor Background, int32_t DpiX,
                       int32_t DpiY);
// The bounding rectangle of Mask, unselected pixels in Background, as a
// packed DIB; null when the mask is empty or memory is short.
TIEGlobalMemory IEMaskedBitmapToDIB(TIEBitmap* Bitmap, TIEMask* Mask, TColor Background, int32_t DpiX,
                                    int32_t DpiY);

// Whether a block read from the clipboard may be parsed at all: present,
// not empty, and no larger than the largest image the library decodes.
bool IEClipboardBlockFits(const TIEGlobalMemory& Data);

// Which formats a paste may take.
enum TIEPasteSources : uint8_t {
  iepsRaw = 1,
  iepsPNG = 2,
  iepsDIB = 4,
  iepsMetafile = 8,
  iepsAll = 15,
};

// CheckOnly: whether one of the image formats is on the clipboard.
// Otherwise Bitmap is replaced by the first of them that loads, in the
// order raw, PNG, DIB, metafile; False, with Bitmap as it was, when none
// does. OpenAndClose as for the copy.
bool IEPasteFromClipboard(TIEBitmap* Bitmap, bool OpenAndClose, bool CheckOnly);
// The same on the open clipboard with a choice of formats.
bool IEPasteFromOpenClipboard(TIEBitmap* Bitmap, uint8_t Sources, bool CheckOnly);
