// Lossless JPEG transform wrappers: a progress record of their own around
// the codec, and file handling that replaces a file only when complete.
#include "imaging/jpeg/jpeg_file_transforms.h"

#include "imaging/jpeg/jpeg_transform.h"
#include "platform/rtl/safe_save.h"

#include <QFile>

#include <exception>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint8_t kLastTransformCode = 8;
constexpr uint8_t kLastCopyMarkersCode = 2;

// The file lacks its owner's write permission, or this process may not
// write it: what the platform calls a read-only file.
bool IsReadOnlyFile(const String& FileName) {
  const QByteArray path = QFile::encodeName(FileName);
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) return false;  // opening it will fail and tell
  return (st.st_mode & S_IWUSR) == 0 || ::access(path.constData(), W_OK) != 0;
}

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

bool TransformFileChecked(const TIEJpegStreamTransform& Codec, const String& InFile, const String& OutFile,
                          uint8_t Transform, uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF,
                          bool ReplaceReadOnly) {
  try {
    // The output's state before the read: another program's change made
    // meanwhile is kept.
    const TFileState read = TFileState::Of(OutFile);
    TFileStream input(InFile, fmOpenRead | fmShareDenyWrite);
    // Nothing reaches OutFile before Commit: a failure below leaves it as it
    // was (or absent), whichever way it fails.
    TSafeSaveStream output(OutFile, read, ReplaceReadOnly);
    if (!TransformStream(Codec, &input, &output, Transform, GrayScale, CopyMarkers, CropRect, UpdateEXIF)) return false;
    return output.Commit();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool TransformFile(const TIEJpegStreamTransform& Codec, const String& InFile, const String& OutFile,
                   uint8_t Transform, uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF) {
  return TransformFileChecked(Codec, InFile, OutFile, Transform, GrayScale, CopyMarkers, CropRect, UpdateEXIF, false);
}

bool TransformFileInPlace(const TIEJpegStreamTransform& Codec, const String& FileName, uint8_t Transform,
                          uint8_t GrayScale, uint8_t CopyMarkers, TRect CropRect, bool UpdateEXIF,
                          bool IgnoreReadOnly) {
  if (!IgnoreReadOnly && IsReadOnlyFile(FileName)) return false;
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
