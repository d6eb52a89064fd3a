// The colour matching of decoded camera raw images, handed to the camera raw
// reader at start-up (imaging/io/camera_raw/camera_raw.h).
#pragma once

class TIEBitmap;

// Gives a decoded 8-bit colour image (ie24RGB) the colours of the camera's
// own rendering, Reference (its preview or EXIF thumbnail), by matching the
// histograms channel by channel; nothing happens when either is empty.
void IERAWAutoAdjustColors(TIEBitmap* Reference, TIEBitmap* Target);
