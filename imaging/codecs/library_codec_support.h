// Small pieces shared by the codecs that hand a whole file to an outside
// library (JPEG 2000, WebP, HD Photo): the file's bytes taken from the
// stream, the writer's output handed back to it, the limits on what a file
// may ask for, and the fields every such reader fills alike; the image size
// is filled alike by the codecs of our own too.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>
#include <vector>

class TStream;
class TIOParams;

// Sides a file may ask for, and the pixel count of one image, checked before
// the library is asked to allocate anything.
inline constexpr int64_t kLibraryCodecMaxSide = 65535;
inline constexpr int64_t kLibraryCodecMaxPixels = int64_t(1) << 28;

// Reads everything from the stream's position to its end into Bytes; false
// when the stream holds more than the largest file these codecs take (1 GiB).
bool ReadRemainingBytes(TStream* Stream, std::vector<uint8_t>& Bytes);

// Writes Bytes at the stream's position through SafeStreamWrite; a short
// write fails the progress record with Reason.
void WriteAllBytes(TStream* Stream, const std::vector<uint8_t>& Bytes, TProgressRec& Progress, const char* Reason);

// Whether W x H is an image these codecs will allocate.
bool LibraryCodecSizeAllowed(int64_t W, int64_t H);

// The size of the image a reader found: its width and height, the size it
// will be loaded at and its original size, all W x H.
void SetImageSize(TIOParams* Params, int32_t W, int32_t H);

// Fills the fields a reader sets for a single image of W x H with the given
// sample layout; the colour map is freed and one image counted.
void SetSingleImageParams(TIOParams* Params, int32_t W, int32_t H, int32_t BitsPerSample, int32_t SamplesPerPixel);
