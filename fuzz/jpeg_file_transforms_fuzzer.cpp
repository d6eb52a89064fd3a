// The lossless JPEG transform with the EXIF block renewed, on streams and on
// files, over arbitrary bytes. The renewal loads the transformed image again
// and injects a new block, so hostile bytes meet the loader and the injector
// too. Files live in a folder of their own: a failed transform leaves the
// target as it was and no temporary file behind.
#include "fuzz/fuzz_support.h"
#include "imaging/jpeg/jpeg_file_transforms.h"
#include "imaging/jpeg/jpeg_transform.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir& Folder() {
  static QTemporaryDir* dir = new QTemporaryDir();
  return *dir;
}

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 2 || Size > (1u << 22)) return 0;
  // The last bytes pick the transform and the crop; the whole is the file.
  const uint8_t mode = Data[Size - 1];
  const uint8_t crop = Data[Size - 2];
  const uint8_t transform = uint8_t(mode % 9);
  const uint8_t grey = uint8_t(mode & 16);
  const uint8_t markers = uint8_t((mode >> 5) % 3);
  const TRect rect(crop & 15, crop >> 4, (crop & 15) + 31, (crop >> 4) + 23);
  const QByteArray original(reinterpret_cast<const char*>(Data), qsizetype(Size));

  {
    TReadOnlyMemoryStream in(Data, int64_t(Size));
    TMemoryStream out;
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    TRect r = rect;
    IEFuzzRun([&] { IETransformJPEGStream(&in, &out, progress, transform, grey, markers, r, true); });
  }

  QDir dir(Folder().path());
  const QString in = dir.filePath(QStringLiteral("in.jpg"));
  const QString out = dir.filePath(QStringLiteral("out.jpg"));
  {
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(original) != original.size()) abort();
  }
  QFile::remove(out);
  const bool made = IEJpegTransformFile(in, out, transform, grey, markers, rect, true);
  if (!made && QFile::exists(out)) abort();
  if (ReadAll(in) != original) abort();
  const bool inPlace = IEJpegTransformFileInPlace(in, transform, grey, markers, rect, true, false);
  if (!inPlace && ReadAll(in) != original) abort();
  // Nothing but the two files may stay.
  if (dir.entryList(QDir::Files | QDir::Hidden).size() > 2) abort();
  return 0;
}
