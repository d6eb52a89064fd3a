// One drawing drawn by our SVG reader and by rsvg-convert at the same size,
// both laid on white, and how far apart they are as a PSNR in dB (99 for
// the same pixels). bench/svg_fidelity runs it over a few thousand real
// drawings; on its own:
//   svg_fidelity_compare DRAWING.svg WORK_DIR [LARGEST_SIDE]
// prints one line: PSNR, width, height, then "ok", "ours: <reason>" when our
// reader refused the drawing, or "peer: <reason>" when rsvg-convert did
// (such a drawing is not counted). Our picture and the peer's stay in
// WORK_DIR as ours.png and peer.png.
#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/svg_import.h"
#include "imaging/startup/ie_startup.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QImage OnWhite(const QImage& Picture) {
  QImage out(Picture.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, Picture);
  return out;
}

QImage Ours(TIEBitmap& B) {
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
  return out;
}

double Psnr(const QImage& A, const QImage& B) {
  double sum = 0;
  for (int y = 0; y < A.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(A.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(B.constScanLine(y));
    for (int x = 0; x < A.width(); ++x) {
      const double dr = qRed(a[x]) - qRed(b[x]), dg = qGreen(a[x]) - qGreen(b[x]), db = qBlue(a[x]) - qBlue(b[x]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  const double mse = sum / (3.0 * A.width() * A.height());
  return mse <= 0 ? 99 : std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse));
}

int Report(double Psnr, int W, int H, const QString& Status) {
  std::printf("%.2f\t%d\t%d\t%s\n", Psnr, W, H, Status.simplified().toUtf8().constData());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: svg_fidelity_compare DRAWING.svg WORK_DIR [LARGEST_SIDE]\n");
    return 2;
  }
  StaticInitialization();
  const QString file = QString::fromLocal8Bit(argv[1]);
  const QDir work(QString::fromLocal8Bit(argv[2]));
  const int largest = argc > 3 ? std::max(16, std::atoi(argv[3])) : 512;
  // The drawing's own size, fitted inside the largest side.
  TIESVGParser sizer;
  TIEBitmap unused;
  if (!sizer.ParseSVG(file, nullptr, &unused, 0, 0, false, false, true))
    return Report(0, 0, 0, QStringLiteral("ours: ") + sizer.LastError);
  double w = std::max(1.0, sizer.SvgWidth), h = std::max(1.0, sizer.SvgHeight);
  const double fit = std::min(1.0, largest / std::max(w, h));
  const int W = std::max(1, int(std::lround(w * fit))), H = std::max(1, int(std::lround(h * fit)));

  const QString peerPng = work.filePath(QStringLiteral("peer.png"));
  QFile::remove(peerPng);
  QProcess rsvg;
  rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-w"), QString::number(W), QStringLiteral("-h"),
                                              QString::number(H), QStringLiteral("-o"), peerPng, file});
  rsvg.waitForFinished(120000);
  const QImage peer = QImage(peerPng).convertToFormat(QImage::Format_ARGB32);
  if (rsvg.exitCode() != 0 || peer.isNull())
    return Report(0, W, H, QStringLiteral("peer: ") + QString::fromUtf8(rsvg.readAllStandardError()));

  TIESVGParser parser;
  parser.ProcessDefines = true;
  TIEBitmap drawn;
  if (!parser.ParseSVG(file, nullptr, &drawn, W, H, false, false, false))
    return Report(0, W, H, QStringLiteral("ours: ") + parser.LastError);
  QImage ours = Ours(drawn);
  ours.save(work.filePath(QStringLiteral("ours.png")));
  if (ours.size() != peer.size()) ours = ours.scaled(peer.size());
  return Report(Psnr(OnWhite(ours), OnWhite(peer)), W, H, QStringLiteral("ok"));
}
