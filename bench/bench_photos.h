// The benchmarks' photographs: the real ones, made once by
// bench/prepare-photos (from Debian's mate-backgrounds and the goexif camera
// JPEGs) into photos/ of the build folder and found there by name
// (photos.txt there says what each file was made from); and camera-like
// JPEGs made here and copied under many names, for the benchmarks that
// measure exiftool's work on a folder of them.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_images.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"

inline QString BenchPhotoDir() { return QStringLiteral(IE_BENCH_PHOTO_DIR); }

// The path of the prepared file Name, preparing the set first when it is
// missing; exits when that fails.
inline std::string BenchPhoto(const char* Name) {
  const QString path = QDir(BenchPhotoDir()).filePath(QString::fromUtf8(Name));
  if (!QFileInfo::exists(path)) {
    std::printf("preparing the photographs in %s\n", IE_BENCH_PHOTO_DIR);
    std::fflush(stdout);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(IE_BENCH_SOURCE_DIR "/bench/prepare-photos"), {BenchPhotoDir()});
    if (!p.waitForFinished(-1) || p.exitCode() != 0 || !QFileInfo::exists(path)) {
      std::fprintf(stderr, "cannot prepare %s\n", Name);
      std::exit(1);
    }
  }
  return path.toStdString();
}

// The exiftool program; exits saying how to install it when it is missing.
inline QString RequireExiftool() {
  const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
  if (exiftool.isEmpty()) {
    std::fprintf(stderr, "exiftool is not installed (apt-get install libimage-exiftool-perl)\n");
    std::exit(1);
  }
  return exiftool;
}

// Saves a photograph-like W x H JPEG as File with the EXIF block of camera
// "BenchCam" model "One", and DateTimeOriginal when one is given.
inline void SaveCameraLikeJpeg(const QString& File, int32_t W, int32_t H, const char* DateTimeOriginal = nullptr) {
  auto made = BenchImage(W, H);
  PaintPhotoLike(*made);
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(made.get());
  io.Params()->EXIF_Make = "BenchCam";
  io.Params()->EXIF_Model = "One";
  if (DateTimeOriginal) io.Params()->EXIF_DateTimeOriginal = DateTimeOriginal;
  io.Params()->EXIF_HasEXIFData = true;
  io.SaveToFile(File);
}

// A fresh copy of Original under every name in Files (what was there is
// replaced); exits when one cannot be made.
inline void CopyPhotoTo(const QString& Original, const QStringList& Files) {
  for (const QString& f : Files) {
    QFile::remove(f);
    if (!QFile::copy(Original, f)) {
      std::fprintf(stderr, "cannot copy to %s\n", qPrintable(f));
      std::exit(1);
    }
  }
}
