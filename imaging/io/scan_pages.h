// Pages from SANE as the library's bitmaps, shared by the single-image and
// the multi-image components' acquisition.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <functional>
#include <memory>
#include <vector>

class TIEBitmap;

// The scanner chooser over the devices SANE lists, Source chosen at first;
// false when the user cancels (Error empty) or when there is none to choose
// (Error says why, in a message box too). Source becomes the choice.
bool IESelectScanSource(String& Source, String& Error);
// IESelectScanSource for a front end's SelectAcquireSource: a choice clears
// the front end's last error through SetLastError, a failure with a reason
// sets it, a cancel leaves it as it was.
bool IESelectAcquireSource(String& Source, const std::function<void(const String&)>& SetLastError);
// Whether SANE lists Device; Error says why not.
bool IEScannerListed(const String& Device, String& Error);
// Up to MaxPages pages from Device (the first device SANE lists when it is
// empty); MaxPages below 1 takes every sheet of a document feeder and one
// page from a flatbed. Each page is ie8g for grey scans or ie24RGB for colour. A scan that ends
// early keeps the pages received. False, with Error, when not one page came.
bool IEScanPages(const String& Device, int32_t MaxPages, std::vector<std::unique_ptr<TIEBitmap>>& Pages,
                 String& Error);
