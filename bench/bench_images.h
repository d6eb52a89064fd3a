// Test pictures the benchmarks share: containers kept in memory (the pixels
// are measured, not the disk), a photograph-like 24-bit content, smooth
// gradients with grain, that neither side can take a shortcut through, and
// a real photograph (out-of-focus background, fine bark) decoded at set-up.
#pragma once

#include <QFileInfo>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "imaging/container/ie_bitmap.h"

inline std::unique_ptr<TIEBitmap> BenchImage(int32_t W, int32_t H, TIEPixelFormat Format = ie24RGB) {
  auto b = std::make_unique<TIEBitmap>();
  b->SetMinFileSize(int64_t(1) << 40);
  if (!b->Allocate(W, H, Format, -1, 255)) {
    std::fprintf(stderr, "cannot allocate %d x %d\n", W, H);
    std::exit(1);
  }
  return b;
}

// Waves of a different period per channel, with 4 bits of noise.
inline void PaintPhotoLike(TIEBitmap& B, uint32_t Seed = 7) {
  std::mt19937 gen(Seed);
  for (int32_t y = 0; y < B.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(B.GetScanline(y));
    for (int32_t x = 0; x < B.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = uint8_t(int(127 + 100 * std::sin((x * (c + 1)) / 97.0 + y / 61.0)) + int(gen() % 16));
  }
}

// The real photograph: the JPEG that IE_BENCH_PHOTO names, else the one
// bench/run fetches once into the build folder (from Debian's
// lomiri-wallpapers-20.04: a bird on a tree, 6028 x 3391). Empty when
// neither is there.
inline QString BenchPhotoPath() {
  const QString named = qEnvironmentVariable("IE_BENCH_PHOTO");
  if (!named.isEmpty()) return named;
  // build/bench/bench/<program> beside build/bench/photos (asked of the
  // system, so that no application object need exist yet).
  const QString fetched = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path() +
                          QStringLiteral("/../photos/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg");
  return QFileInfo::exists(fetched) ? QFileInfo(fetched).canonicalFilePath() : QString();
}

// That photograph decoded by Qt's reader into an ie24RGB container in
// memory (blue first, as the container keeps it); null when there is none.
inline std::unique_ptr<TIEBitmap> BenchPhoto() {
  const QString path = BenchPhotoPath();
  if (path.isEmpty()) return nullptr;
  const QImage q = QImage(path).convertToFormat(QImage::Format_BGR888);
  if (q.isNull()) {
    std::fprintf(stderr, "cannot decode %s\n", qPrintable(path));
    return nullptr;
  }
  auto b = BenchImage(q.width(), q.height());
  for (int32_t y = 0; y < q.height(); ++y) std::memcpy(b->GetScanline(y), q.constScanLine(y), size_t(q.width()) * 3);
  return b;
}
