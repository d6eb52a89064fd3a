// Lossless JPEG transforms (rotate, flip, crop without recompression) from a
// stream to a stream, from one file to another, or on one file in place.
//
// Codes of the JPEG codec's lossless transform:
//   Transform   0 none, 1 crop to CropRect, 2 mirror left-right, 3 mirror
//               top-bottom, 4 transpose, 5 transverse, 6 rotate 90 degrees
//               clockwise, 7 rotate 180 degrees, 8 rotate 270 degrees clockwise;
//   GrayScale   non-zero drops the colour components;
//   CopyMarkers 0 no extra markers, 1 comment markers only, 2 all of them.
//
// Files are never damaged: the result is written to a temporary file beside
// the target and renamed over it only when the transform succeeded, so on
// any failure the target (and, in place, the original) stays as it was and
// no temporary file is left behind.
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <functional>

// The JPEG codec's lossless transform from InStream to OutStream; a failure
// sets the abort flag of Progress. The codec may adjust CropRect to its
// block grid. Until the codec is built in, every call fails: the flag is set
// and EIEException says that the codec is missing.
void TransformJPEGStream(TStream* InStream, TStream* OutStream, TProgressRec& Progress, uint8_t Transform,
                         uint8_t GrayScale, uint8_t CopyMarkers, TRect& CropRect, bool UpdateEXIF);

// Runs the transform with a progress record of its own; true when it did not
// fail. An exception of the codec and an unknown code count as failures.
bool IEJpegTransformStream(TStream* InStream, TStream* OutStream, uint8_t Transform, uint8_t GrayScale,
                           uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF);

// InFile (read with writes by others denied) to OutFile, which is created or
// replaced only when the transform succeeds. InFile and OutFile may be the
// same file. False on every failure; no exception
// escapes.
bool IEJpegTransformFile(const String& InFile, const String& OutFile, uint8_t Transform, uint8_t GrayScale,
                         uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF);

// Transforms FileName in place. Unless IgnoreReadOnly, a read-only file (no
// owner write permission, or one this process may not write) is refused.
// The file keeps its permissions.
bool IEJpegTransformFileInPlace(const String& FileName, uint8_t Transform, uint8_t GrayScale, uint8_t CopyMarkers,
                                TRect CropRect, bool UpdateEXIF, bool IgnoreReadOnly);

// The stream transform the file routines run, as a value, so the file
// handling can be exercised with a stand-in for the codec.
using TIEJpegStreamTransform = std::function<void(TStream* InStream, TStream* OutStream, TProgressRec& Progress,
                                                  uint8_t Transform, uint8_t GrayScale, uint8_t CopyMarkers,
                                                  TRect& CropRect, bool UpdateEXIF)>;
namespace ie_jpeg_transform_detail {
bool TransformStream(const TIEJpegStreamTransform& Codec, TStream* InStream, TStream* OutStream, uint8_t Transform,
                     uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF);
bool TransformFile(const TIEJpegStreamTransform& Codec, const String& InFile, const String& OutFile,
                   uint8_t Transform, uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF);
bool TransformFileInPlace(const TIEJpegStreamTransform& Codec, const String& FileName, uint8_t Transform,
                          uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF,
                          bool IgnoreReadOnly);
}  // namespace ie_jpeg_transform_detail
