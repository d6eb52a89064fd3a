// Channel images: the red, green and blue channels, the hue, saturation and
// value, or the cyan, magenta, yellow and black shares of an ie24RGB image
// as grey ie24RGB images (three equal bytes a pixel), and an image rebuilt
// from three channel images. Progress: Trunc(100 / height x row) once a
// row, when it changed.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

// Position: the byte of the pixel (0 blue, 1 green, 2 red), held to 0..2.
// Null for a source that is not ie24RGB. Pct, when given, receives the
// channel's mean in percent.
std::unique_ptr<TIEBitmap> IEGetRGBChannelBitmap(TIEBitmap* Source, int32_t Position, double* Pct,
                                                 const TProgressRec& Progress);
// Red into BitmapR, green into BitmapG, blue into BitmapB, each reallocated
// at the source's size; null targets are skipped. Nothing for a source that
// is not ie24RGB.
void IEGetRGBChannelsBitmaps(TIEBitmap* Source, TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB,
                             const TProgressRec& Progress);
// Channel 0 hue (Trunc(h / 359 x 255)), 1 saturation, 2 value (Trunc(v / 99
// x 255)); any other number hue.
std::unique_ptr<TIEBitmap> IEGetHSVChannelBitmap(TIEBitmap* Source, int32_t Channel, const TProgressRec& Progress);
void IEGetHSVChannelsBitmaps(TIEBitmap* Source, TIEBitmap* BitmapH, TIEBitmap* BitmapS, TIEBitmap* BitmapV,
                             const TProgressRec& Progress);
// Channel 0 cyan, 1 magenta, 2 yellow, any other black, as the CMYK
// conversion gives them.
std::unique_ptr<TIEBitmap> IEGetCMYKChannelBitmap(TIEBitmap* Source, int32_t Channel, const TProgressRec& Progress);
void IEGetCMYKChannelsBitmaps(TIEBitmap* Source, TIEBitmap* BitmapC, TIEBitmap* BitmapM, TIEBitmap* BitmapY,
                              TIEBitmap* BitmapK, const TProgressRec& Progress);
// Bitmap becomes ie24RGB with red from BitmapR, green from BitmapG and blue
// from BitmapB (grey channel images give their value back). A channel
// image may be Bitmap itself. EIEException "Bitmaps are not 24bit" or
// "Bitmaps are not same size"; Bitmap is unchanged then.
void IESetFromRGBChannelsBitmap(TIEBitmap* Bitmap, TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB,
                                const TProgressRec& Progress);
