// Loading every frame of a multi-frame file through TVazuzAdMIO, beside
// ImageMagick decoding the same file in the same run (the command
// `convert FILE null:`, which reads and composes every frame and writes
// nothing; ImageMagick is not linked, so its side includes starting the
// program). Two files, made by ImageMagick from generated pictures:
// - a 200-frame animated GIF of 320 x 240, each frame a moving patch over
//   the first (frames of their own size at an offset, disposal "none");
// - a 50-page TIFF of 640 x 480 RGB pages, LZW-compressed.
// Verify checks once that both sides see the same frame count and sizes.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/ratio_reporter.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/mio/vazuzad_mio.h"

namespace {

QString Convert() { return QStandardPaths::findExecutable(QStringLiteral("convert")); }

bool Run(const QString& Program, const QStringList& Args, QByteArray* Out = nullptr) {
  QProcess p;
  p.start(Program, Args);
  if (!p.waitForStarted(30000) || !p.waitForFinished(600000)) return false;
  if (Out) *Out = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A P6 picture of W x H with a pattern of its own.
QByteArray Ppm(int W, int H, int Seed) {
  QByteArray b = QByteArray("P6\n") + QByteArray::number(W) + ' ' + QByteArray::number(H) + "\n255\n";
  std::mt19937 gen{unsigned(Seed)};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      b += char((x * 3 + Seed * 7) & 0xFF);
      b += char((y * 2 + Seed) & 0xFF);
      b += char(((x ^ y) + gen() % 8) & 0xFF);
    }
  return b;
}

struct Fixture {
  QTemporaryDir temp;
  QString gif, tiff;

  Fixture() {
    if (Convert().isEmpty()) {
      std::fprintf(stderr, "ImageMagick's convert is not installed\n");
      std::exit(1);
    }
    gif = temp.filePath(QStringLiteral("anim.gif"));
    tiff = temp.filePath(QStringLiteral("pages.tif"));
    // The GIF: a full first frame, then 199 moving 64 x 48 patches.
    QStringList gifArgs = {QStringLiteral("-delay"), QStringLiteral("4"), QStringLiteral("-dispose"),
                           QStringLiteral("none")};
    for (int i = 0; i < 200; ++i) {
      const bool first = i == 0;
      const QString name = temp.filePath(QStringLiteral("f%1.ppm").arg(i));
      QFile f(name);
      if (!f.open(QIODevice::WriteOnly) || f.write(first ? Ppm(320, 240, i) : Ppm(64, 48, i)) < 0) std::exit(1);
      f.close();
      if (first) {
        gifArgs << name;
      } else {
        gifArgs << QStringLiteral("-page") << QStringLiteral("+%1+%2").arg((i * 7) % 256).arg((i * 5) % 192) << name;
      }
    }
    gifArgs << QStringLiteral("-loop") << QStringLiteral("0") << gif;
    QStringList tiffArgs;
    for (int i = 0; i < 50; ++i) {
      const QString name = temp.filePath(QStringLiteral("p%1.ppm").arg(i));
      QFile f(name);
      if (!f.open(QIODevice::WriteOnly) || f.write(Ppm(640, 480, i + 300)) < 0) std::exit(1);
      f.close();
      tiffArgs << name;
    }
    tiffArgs << QStringLiteral("-compress") << QStringLiteral("lzw") << tiff;
    if (!Run(Convert(), gifArgs) || !Run(Convert(), tiffArgs)) {
      std::fprintf(stderr, "convert could not make the files\n");
      std::exit(1);
    }
    // The pictures were only the material.
    for (const QString& name : QDir(temp.path()).entryList({QStringLiteral("*.ppm")}, QDir::Files))
      QFile::remove(temp.filePath(name));
  }

  static QString OurSizes(const QString& File) {
    TIEMultiBitmap frames;
    auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
    if (!mio->LoadFromFile(File, false)) return QStringLiteral("failed: ") + mio->LastError();
    QString s = QString::number(frames.Count());
    for (int i = 0; i < frames.Count(); ++i)
      s += QStringLiteral(" %1x%2,").arg(frames.GetImageWidth(i)).arg(frames.GetImageHeight(i));
    return s;
  }

  static QString PeerSizes(const QString& File) {
    QByteArray out;
    if (!Run(Convert(), {File, QStringLiteral("-coalesce"), QStringLiteral("-format"), QStringLiteral(" %wx%h,"),
                         QStringLiteral("info:")},
             &out))
      return QStringLiteral("failed");
    const QString sizes = QString::fromLatin1(out);
    return QString::number(sizes.count(QLatin1Char('x'))) + sizes;
  }

  void Verify() {
    for (const QString& file : {gif, tiff}) {
      // ImageMagick drops the blanks of its format text: compare without them.
      const QString ours = OurSizes(file).remove(QLatin1Char(' ')), peer = PeerSizes(file).remove(QLatin1Char(' '));
      std::printf("%s: %s\n", qPrintable(QFileInfo(file).fileName()),
                  ours == peer ? "same frame count and sizes" : "DIFFERENT frames");
      if (ours != peer) std::printf("  ours %s\n  peer %s\n", qPrintable(ours.left(200)), qPrintable(peer.left(200)));
    }
  }
};

Fixture* gFixture = nullptr;

void Ours(benchmark::State& state, const QString* File) {
  for (auto _ : state) {
    TIEMultiBitmap frames;
    auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
    if (!mio->LoadFromFile(*File, false)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(frames.Count());
  }
}

void Peer(benchmark::State& state, const QString* File) {
  for (auto _ : state)
    if (!Run(Convert(), {*File, QStringLiteral("null:")})) state.SkipWithError("convert failed");
}

void Register() {
  Fixture& f = *gFixture;
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("gif200/ours", [&f](benchmark::State& s) { Ours(s, &f.gif); });
  add("gif200/convert", [&f](benchmark::State& s) { Peer(s, &f.gif); });
  add("tiff50/ours", [&f](benchmark::State& s) { Ours(s, &f.tiff); });
  add("tiff50/convert", [&f](benchmark::State& s) { Peer(s, &f.tiff); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"gif200/ours", "gif200/convert", "200-frame 320 x 240 animated GIF made by ImageMagick",
                         "ours 1; convert its OpenMP threads, in a child process (its CPU time is not counted)"},
                        {"tiff50/ours", "tiff50/convert", "50-page 640 x 480 RGB LZW TIFF made by ImageMagick",
                         "ours 1; convert its OpenMP threads, in a child process (its CPU time is not counted)"}});
}
