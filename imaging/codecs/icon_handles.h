// File and theme icons as bitmaps with alpha. An icon (a QIcon: the desktop
// theme's icon for a MIME type, or the file-icon provider's) is rendered at
// the size asked for, written into an in-memory icon stream as one 32-bit
// image with its AND mask, and read back with the icon reader, so that the
// reader's rules for alpha, masks and small images in a 256-pixel canvas
// apply to it as to any icon file.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QIcon>

class TIEBitmap;
class TStream;

// The pixel sizes a caller may ask for; an icon stream holds sides up to 256.
inline constexpr int kIEMaxIconSide = 256;

// Writes Image (taken as ARGB) as a one-image icon stream at the stream's
// position; false when the image is empty or too large for an icon.
bool IEIconHandleToStream(TStream* Stream, const QImage& Image);
// Fills Bitmap from Icon rendered at Side x Side pixels. IconMode 0 is the
// plain load; 1 refuses a small image drawn in a 256-pixel canvas (the
// caller then asks for a smaller size); 2 crops such an image to its
// visible part. False when the icon gives no image or the reader refused it.
bool IEIconToBitmap(const QIcon& Icon, TIEBitmap* Bitmap, int IconMode, int Side = 48);
// The icon of Path's type: a folder's, else the theme icon of its MIME type
// (by name only, so a FIFO or a vanished file is never opened), else the
// generic file icon. Never null.
QIcon IEGetShellFileIcon(const String& Path);
// IEGetShellFileIcon then IEIconToBitmap with IconMode 0.
bool IEFileIconToBitmap(const String& Path, TIEBitmap* Bitmap, int Side = 48);
