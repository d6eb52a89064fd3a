// A poster-sized progressive JPEG made small: a 64 x 64 progressive photo
// whose frame header claims 22500 x 16400, so that its coefficients in full
// outgrow the codec's working memory while the file stays a few hundred
// bytes. Empty when Qt's JPEG writer did not write a progressive frame.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

inline QByteArray PosterSizedProgressiveJpeg() {
  QImage img(64, 64, QImage::Format_RGB32);
  img.fill(QColor(230, 200, 60));
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(img)) return {};
  }
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC2", 2));
  if (sof <= 0) return {};
  const char size[] = {char(0x40), char(0x10), char(0x57), char(0xE4)};  // 16400 rows, 22500 columns
  bytes.replace(sof + 5, 4, QByteArray(size, 4));
  return bytes;
}

// The poster written to Path; false when it could not be made or written.
inline bool WritePosterSizedProgressiveJpeg(const QString& Path) {
  const QByteArray bytes = PosterSizedProgressiveJpeg();
  QFile f(Path);
  return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
