// The benchmarks' real photographs: made once by bench/prepare-photos (from
// Debian's mate-backgrounds and the goexif camera JPEGs) into photos/ of the
// build folder, and found there by name. photos.txt there says what each
// file was made from.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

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
