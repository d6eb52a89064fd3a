// Loading one file into a view for showing, as the Viewer's preview, its
// full-screen and compare windows and Search's preview all do it: only a
// regular file is opened (a FIFO or device would block the read), the size
// is read first so that a picture too large for memory is refused before
// anything is decoded, the image is decoded at the reduction asked for and
// turned upright by its EXIF orientation when asked.
#pragma once

#include "platform/rtl/rtl_types.h"

class TVazuzAdView;

struct TPreviewLoadOptions {
  // The JPEG reduction: 0 automatic (for the box below), 1 full size, then
  // half, quarter and eighth; -1 leaves the view's reader as it is.
  int JpegScaleIndex = -1;
  // The box the automatic reduction is chosen for (0: the view's own size).
  int BoxWidth = 0;
  int BoxHeight = 0;
  // The box is turned a quarter for the orientations that turn the picture.
  bool BoxFollowsOrientation = false;
  bool Upright = false;
  // Camera raw files decoded at half size.
  bool RawHalfSize = false;
};

struct TPreviewLoaded {
  // The file's own size, before any reduction.
  int Width = 0;
  int Height = 0;
  int FileType = 0;
  int JpegScaleUsed = 0;
  int Orientation = 1;  // the file's EXIF orientation
};

// Loads Path into View. Empty on success; otherwise the reason ("the file
// cannot be opened", "the image is too large to show (W x H)", what the
// reader said) with the view blank.
String LoadPreviewImage(TVazuzAdView& View, const String& Path, const TPreviewLoadOptions& Options,
                        TPreviewLoaded* Loaded = nullptr);

// "Cannot show NAME: why", NAME without its folder.
String CannotShowText(const String& Path, const String& Why);
