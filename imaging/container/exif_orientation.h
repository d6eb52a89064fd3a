// Small routines shared by the codecs, the I/O front end and the views:
// turning an image upright from its EXIF orientation, squaring non-square
// pixels, the XMP packet of a JPEG APP1 segment, copying a platform bitmap's
// palette, deleting a frame or page of a GIF or TIFF file in place, and a
// two-way choice of integers or floats.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>
#include <vector>

class TIEBitmap;
class TIOParams;
class TBitmap;
class QDialog;

inline int32_t IEChooseInt(bool Condition, int32_t A, int32_t B) { return Condition ? A : B; }
inline double IEChooseFloat(bool Condition, double A, double B) { return Condition ? A : B; }

// Turns the image (and its alpha channel) so that it shows as the EXIF/TIFF
// Orientation value says it should be seen: 2 mirror horizontally, 3 rotate
// 180, 4 mirror vertically, 5 transpose, 6 rotate 90 clockwise, 7
// transverse, 8 rotate 270 clockwise; 1 and any other value change nothing.
// Pixels move exactly (no resampling); the palette stays.
void IEApplyExifOrientation(TIEBitmap* Bitmap, int32_t Orientation);

// Stretches the image so that its pixels are square, when the record's two
// resolutions differ and are positive and the record and the bitmap have a
// size: the longer side of the record keeps its length, the other is scaled
// by the ratio of the resolutions, and the record's size and resolution
// follow. Filtered resamples a 24-bit copy with the global default filter;
// otherwise a nearest-neighbour stretch keeps the pixel format.
void IEResampleToSquarePixels(TIEBitmap* Bitmap, TIOParams* Params, bool Filtered);

// The XMP namespace identifier that starts an XMP APP1 payload, zero byte
// included (29 bytes).
inline constexpr char kIEXMPAPP1Identifier[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr int32_t kIEXMPAPP1IdentifierSize = 29;

// The packet inside an XMP APP1 payload (after the first zero byte), or null
// when the payload is shorter than 30 bytes or does not start with the
// identifier. Never reads beyond Length.
const uint8_t* IEFindXMPPacket(const uint8_t* Data, int64_t Length);
// Stores the packet of an XMP APP1 payload as the record's XMP_Info; false
// when the payload holds none.
bool IEReadXMPFromAPP1(const uint8_t* Data, int64_t Length, TIOParams* Params);
// The APP1 payload of the record's XMP_Info: the identifier, then the packet.
std::vector<uint8_t> IEMakeXMPAPP1(const TIOParams* Params);

// The colour table of an 8-bit platform bitmap into the palette of an ie8p
// bitmap (up to 256 entries); nothing for other depths or formats.
void IECopyTBitmapPalette(TBitmap* PlatformBitmap, TIEBitmap* Bitmap);

// Removes frame Index of a GIF file (rewritten safely in place); the number
// of frames kept (defined with the GIF writer).
int32_t IEDeleteGIFFrameFromFile(const String& FileName, int32_t Index);
// Removes page Index of a TIFF file (rewritten safely in place); the number
// of pages kept.
int32_t IEDeleteTIFFPageFromFile(const String& FileName, int32_t Index);

// Shows Bitmap in a modal tool window "FM1" holding an image view "IEV":
// caption Caption, else the bitmap's file name without folder, else
// "Preview"; the view's background from the global preview settings; the
// image fitted to the view when it is larger (AutoShrink) or smaller
// (AutoStretch), centred otherwise. Width and Height (<= 0: the bitmap's size
// plus twice the global BorderX / BorderY) are the client size, at least 200
// and at most 80% of the screen. ShowButtons adds zoom-in and zoom-out buttons
// when both sides exceed 200. Escape closes the window. A null Bitmap raises
// "Bitmap is invalid". Where no window can be shown without blocking (the
// offscreen and minimal platforms) and no hook is installed, nothing is shown.
void IEShowImageWindow(TIEBitmap* Bitmap, const String& Caption = String(), bool AutoShrink = true,
                       bool AutoStretch = false, int32_t Width = -1, int32_t Height = -1, bool Maximized = false,
                       bool ShowButtons = true);
// Replaces showing the window (tests inspect and close it); returns the
// previous hook. An empty hook shows the window modally again.
using TIEImageWindowHook = std::function<void(QDialog* Form)>;
TIEImageWindowHook IESetImageWindowHook(TIEImageWindowHook Hook);

