// The small rules of the Viewer's preview: the zoom ladder the presets and
// the zoom steps walk, the text of the zoom in the status bar, the JPEG
// reduction a load used, the steps that turn an image upright by its EXIF
// orientation, and which files count as videos.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <array>
#include <cstdint>
#include <vector>

// The preset zooms in percent, smallest first.
inline constexpr std::array<int, 17> ZoomLadder{5, 10, 20, 30, 40, 50, 75, 100, 150, 200, 300, 400, 500, 600, 700, 800, 1600};
inline constexpr int MinPreviewZoom = 5;
inline constexpr int MaxPreviewZoom = 1600;

// The next larger (Up) or smaller ladder value after Percent, which must be
// on the ladder; 0 when there is none (at an end or off the ladder).
int ZoomLadderStep(int Percent, bool Up);

// "IMG_1.jpg -  (4000 x 3000) - 1:4 @ 25  %": the name, the full size, the
// reduction used and the zoom, left-aligned in four places. Scale 0 leaves
// out the reduction (the multi-page form).
String PreviewZoomText(const String& Name, int Width, int Height, int Scale, double Zoom);

// The reduction the preview shows: the option's index (0 automatic, then
// full, half, quarter, eighth), the file type of the load (3 JPEG, 20 camera
// raw) and the reduction the JPEG reader reports it used.
int UsedPreviewScale(int JpegScaleIndex, int FileType, int ReaderScaleUsed);

// The reduction (1, 2, 4 or 8) at which a picture decoded at Scale can be
// shown at Zoom percent of the decoded size without magnifying its pixels:
// Scale itself while Zoom stays at 100 or below, else the coarsest finer
// one that keeps the decoded pixels at 100 % or less.
int FinerPreviewScale(int Scale, double Zoom);
// The option index (1 full, 2 half, 3 quarter, 4 eighth) of a reduction.
int JpegScaleIndexOf(int Scale);

// The box a JPEG's automatic reduction is chosen for: the preview's
// BoxWidth x BoxHeight, turned a quarter for the orientations 5 to 8 when
// the image is to be turned upright (Upright), since the decoded picture
// fills the box only once turned.
struct TPreviewBox {
  int Width;
  int Height;
};
TPreviewBox PreviewDecodeBox(int BoxWidth, int BoxHeight, int Orientation, bool Upright);

// One step of turning an image upright.
enum class TUprightStep { Rotate90, Rotate180, Rotate270, FlipHorizontal, FlipVertical };
// The steps for an EXIF orientation (1 and unknown values need none).
std::vector<TUprightStep> UprightSteps(int Orientation);

class TVazuzAdView;
// Turns the view's image upright by its EXIF orientation (fast turns, the
// default background) and updates the view.
void ApplyUprightSteps(TVazuzAdView& View, int Orientation);

// The largest picture a preview decodes, in pixels: past it the preview
// says so instead of asking for the memory.
constexpr int64_t kMaxPreviewPixels = 120'000'000;

// Only regular files are opened: a FIFO or a device would block the read.
bool IsRegularFile(const String& Path);

// ".avi", ".mpg", ".mpeg" and ".wmv", whatever their case.
bool IsVideoFile(const String& Path);
