// Lossless JPEG transform wrappers: a progress record of their own around
// the codec, and file handling that replaces a file only when complete.
#include "imaging/jpeg/jpeg_file_transforms.h"

#include "imaging/jpeg/jpeg_transform.h"
#include "platform/rtl/safe_save.h"

#include <exception>
#include <memory>

namespace {

constexpr uint8_t kLastTransformCode = 8;
constexpr uint8_t kLastCopyMarkersCode = 2;

}  // namespace

void TransformJPEGStream(TStream* InStream, TStream* OutStream, TProgressRec& Progress, uint8_t Transform,
                         uint8_t GrayScale, uint8_t CopyMarkers, TRect& CropRect, bool UpdateEXIF) {
  IETransformJPEGStream(InStream, OutStream, Progress, Transform, GrayScale, CopyMarkers, CropRect, UpdateEXIF);
}

namespace ie_jpeg_transform_detail {

bool TransformStream(const TIEJpegStreamTransform& Codec, TStream* InStream, TStream* OutStream, uint8_t Transform,
                     uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF) {
  if (!Codec || InStream == nullptr || OutStream == nullptr) return false;
  if (Transform > kLastTransformCode || CopyMarkers > kLastCopyMarkersCode) return false;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  try {
    Codec(InStream, OutStream, progress, Transform, GrayScale, CopyMarkers, CropRect, UpdateEXIF);
  } catch (const std::exception&) {
    return false;
  }
  return !aborting;
}

namespace {

// The result is the flag; why it failed is LastSafeSaveFailure (a read-only
// or changed file, a full disk, an input that cannot be read, a codec's
// reason).
bool TransformFileChecked(const TIEJpegStreamTransform& Codec, const String& InFile, const String& OutFile,
                          uint8_t Transform, uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF,
                          bool ReplaceReadOnly) {
  SetLastSafeSaveFailure(String());
  std::unique_ptr<TSafeSaveStream> output;
  try {
    // The output's state before the read: another program's change made
    // meanwhile is kept.
    const TFileState read = TFileState::Of(OutFile);
    TFileStream input(InFile, fmOpenRead | fmShareDenyWrite);
    // Nothing reaches OutFile before Commit: a failure below leaves it as it
    // was (or absent), whichever way it fails. A read-only file is refused
    // here, before any work, unless the caller said to replace it.
    output = std::make_unique<TSafeSaveStream>(OutFile, read, ReplaceReadOnly);
    ProgressTakeFailure();
    if (!TransformStream(Codec, &input, output.get(), Transform, GrayScale, CopyMarkers, CropRect, UpdateEXIF)) {
      const std::string reason = ProgressTakeFailure();
      output->Discard();  // after a short write this records the disk-full message
      if (LastSafeSaveFailure().isEmpty())
        SetLastSafeSaveFailure(SaveFailureMessage(
            OutFile, reason.empty() ? QStringLiteral("the lossless transform failed") : String::fromStdString(reason)));
      return false;
    }
    return output->Commit();
  } catch (const Exception& e) {
    if (output) output->Discard();
    if (LastSafeSaveFailure().isEmpty()) SetLastSafeSaveFailure(e.Message());
  } catch (const std::exception& e) {
    if (output) output->Discard();
    if (LastSafeSaveFailure().isEmpty()) SetLastSafeSaveFailure(SaveFailureMessage(OutFile, String::fromUtf8(e.what())));
  }
  return false;
}

}  // namespace

bool TransformFile(const TIEJpegStreamTransform& Codec, const String& InFile, const String& OutFile,
                   uint8_t Transform, uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF) {
  return TransformFileChecked(Codec, InFile, OutFile, Transform, GrayScale, CopyMarkers, CropRect, UpdateEXIF, false);
}

bool TransformFileInPlace(const TIEJpegStreamTransform& Codec, const String& FileName, uint8_t Transform,
                          uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF,
                          bool IgnoreReadOnly) {
  // The original is read while the result goes to a temporary file beside
  // it, which replaces it in one rename: no moment without the file, and no
  // partly written file under its name.
  return TransformFileChecked(Codec, FileName, FileName, Transform, GrayScale, CopyMarkers, CropRect, UpdateEXIF,
                              IgnoreReadOnly);
}

}  // namespace ie_jpeg_transform_detail

bool IEJpegTransformStream(TStream* InStream, TStream* OutStream, uint8_t Transform, uint8_t GrayScale,
                           uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF) {
  return ie_jpeg_transform_detail::TransformStream(TransformJPEGStream, InStream, OutStream, Transform, GrayScale,
                                                   CopyMarkers, CropRect, UpdateEXIF);
}

bool IEJpegTransformFile(const String& InFile, const String& OutFile, uint8_t Transform, uint8_t GrayScale,
                         uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF) {
  return ie_jpeg_transform_detail::TransformFile(TransformJPEGStream, InFile, OutFile, Transform, GrayScale,
                                                 CopyMarkers, CropRect, UpdateEXIF);
}

bool IEJpegTransformFileInPlace(const String& FileName, uint8_t Transform, uint8_t GrayScale, uint8_t CopyMarkers,
                                TRect CropRect, bool UpdateEXIF, bool IgnoreReadOnly) {
  return ie_jpeg_transform_detail::TransformFileInPlace(TransformJPEGStream, FileName, Transform, GrayScale,
                                                        CopyMarkers, CropRect, UpdateEXIF, IgnoreReadOnly);
}
