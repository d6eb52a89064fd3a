// Drawing SVG text with our reader and with rsvg-convert, and comparing the
// two pictures laid on white, for the SVG reader's tests.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/svg_import.h"
#include "testsupport/outside_tools.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <optional>

namespace svg_test {

struct TDrawn {
  bool Ok = false;
  TIEBitmap Bitmap;
  TIESVGParser Parser;
};

// Our drawing of Svg at W x H (0 x 0: its own size); style sheets are read
// as the front end reads them.
inline std::unique_ptr<TDrawn> Draw(const QByteArray& Svg, int32_t W = 0, int32_t H = 0, bool Sheets = true) {
  auto d = std::make_unique<TDrawn>();
  d->Parser.ProcessDefines = Sheets;
  d->Ok = d->Parser.ParseSVGText(QString::fromUtf8(Svg), &d->Bitmap, W, H, false, false, false);
  return d;
}

inline QImage OnWhite(const QImage& Picture) {
  QImage out(Picture.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, Picture);
  return out;
}

// Our bitmap with its alpha, laid on white.
inline QImage OursOnWhite(TIEBitmap& B) {
  QImage out(B.Width(), B.Height(), QImage::Format_ARGB32);
  TIEBitmap* alpha = B.HasAlphaChannel(false) ? B.AlphaChannel() : nullptr;
  for (int32_t y = 0; y < B.Height(); ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* a = alpha ? static_cast<const uint8_t*>(alpha->Scanline(y)) : nullptr;
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB c = B.GetPixels_ie24RGB(x, y);
      dst[x] = qRgba(c.r, c.g, c.b, a ? a[x] : 255);
    }
  }
  return OnWhite(out);
}

// rsvg-convert's drawing of Svg at W x H laid on white; nullopt when the
// tool is not installed.
inline std::optional<QImage> Rsvg(const QByteArray& Svg, int32_t W, int32_t H) {
  if (!outside_tools::ToolAvailable(QStringLiteral("rsvg-convert"))) return std::nullopt;
  QTemporaryDir dir;
  const QString in = dir.filePath(QStringLiteral("d.svg")), out = dir.filePath(QStringLiteral("d.png"));
  if (!outside_tools::WriteFileBytes(in, Svg)) return std::nullopt;
  const auto r = outside_tools::RunInstalledTool(
      QStringLiteral("rsvg-convert"),
      {QStringLiteral("-w"), QString::number(W), QStringLiteral("-h"), QString::number(H), QStringLiteral("-o"), out, in});
  if (!r.Ok()) return std::nullopt;
  const QImage png(out);
  if (png.isNull()) return std::nullopt;
  return OnWhite(png.convertToFormat(QImage::Format_ARGB32));
}

// The PSNR of B against A in dB (99 for the same pixels; 0 for pictures
// of different sizes).
inline double Psnr(const QImage& A, const QImage& B) {
  if (A.size() != B.size() || A.isNull()) return 0;
  double sum = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      const double dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
      sum += dr * dr + dg * dg + db * db;
    }
  const double mse = sum / (3.0 * A.width() * A.height());
  return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace svg_test
