// The Editor's batch conversion of a folder of 12 MP JPEGs resized to 1920
// pixels wide and saved as PNG, beside ImageMagick's mogrify and libvips'
// thumbnail on copies of the same files.
//   ours: what the batch does with each file, one after the other: loaded by
//     the document's I/O object, resampled to 1920 wide with the batch's
//     default filter (Bicubic) by the processing object with its automatic
//     undo on (the document keeps the step), saved as PNG. The document
//     window itself is left out.
//   mogrify: `mogrify -path OUT -resize 1920x -format png` over the folder,
//     in a child process (its start is inside its timing).
//   vips: vips_thumbnail to 1920 wide and vips_pngsave, per file, in process
//     (what `vips thumbnail` does, without a process per file).
// The three save their PNGs alike, at deflate level kPngLevel with adaptive
// row filters (ImageMagick's png:compression-filter 5, libvips' filter
// "all", our ioPNG_FILTER_ALL), and each is held to kThreads threads (our
// ImageProcMaxThreads, mogrify's -limit thread, vips_concurrency_set); the
// sizes of the three PNGs are printed beside the check.
// Inputs: the real photograph of bench_images.h resampled once to 12 MP and
// saved as a JPEG, then copied under kFiles names. The check before the
// rounds: all three give kFiles PNGs of the same size, and ours and
// mogrify's agree within a PSNR bound.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// Fewer than a camera card's worth: five rounds of three sides stay within
// minutes on a shared machine.
constexpr int kFiles = 24;
constexpr int32_t kWidth = 1920;
// 12 MP with the photograph's aspect.
constexpr double kPixels = 12.0e6;
constexpr int kPngLevel = 6;
constexpr int kThreads = 4;

QString Out(const QString& Dir, const QString& In) {
  return Dir + u'/' + QFileInfo(In).completeBaseName() + QStringLiteral(".png");
}

int Ours(const QStringList& Files, const QString& OutDir) {
  int made = 0;
  for (const QString& f : Files) {
    TVazuzAdIO io;
    if (!io.LoadFromFile(f, true)) continue;
    TVazuzAdProc proc;
    proc.SetAttachedIEBitmap(io.IEBitmap());
    proc.SetAutoUndo(true);
    const TIEBitmap* b = io.IEBitmap();
    const int32_t h = int32_t(std::nearbyint(double(b->Height()) * kWidth / b->Width()));
    proc.Resample(kWidth, h, rfBicubic);
    io.Params()->PNG_Compression = kPngLevel;
    io.Params()->PNG_Filter = ioPNG_FILTER_ALL;
    io.SaveToFile(Out(OutDir, f));
    if (!io.Aborting()) ++made;
  }
  return made;
}

int Mogrify(const QString& InDir, const QString& OutDir) {
  QProcess p;
  p.start(QStringLiteral("mogrify"),
          {QStringLiteral("-limit"), QStringLiteral("thread"), QString::number(kThreads), QStringLiteral("-path"), OutDir,
           QStringLiteral("-resize"), QStringLiteral("%1x").arg(kWidth), QStringLiteral("-define"),
           QStringLiteral("png:compression-level=%1").arg(kPngLevel), QStringLiteral("-define"),
           QStringLiteral("png:compression-filter=5"), QStringLiteral("-format"), QStringLiteral("png"),
           InDir + QStringLiteral("/*.jpg")});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return 0;
  return int(QDir(OutDir).entryList({QStringLiteral("*.png")}, QDir::Files).size());
}

int Vips(const QStringList& Files, const QString& OutDir) {
  int made = 0;
  for (const QString& f : Files) {
    VipsImage* out = nullptr;
    if (vips_thumbnail(f.toLocal8Bit().constData(), &out, kWidth, "height", 100000, nullptr) != 0) continue;
    if (vips_pngsave(out, Out(OutDir, f).toLocal8Bit().constData(), "compression", kPngLevel, "filter",
                     VIPS_FOREIGN_PNG_FILTER_ALL, nullptr) == 0)
      ++made;
    g_object_unref(out);
  }
  return made;
}

QString Size(const QString& File) {
  TVazuzAdIO io;
  if (!io.LoadFromFile(File, true)) return QStringLiteral("unreadable");
  return QStringLiteral("%1x%2").arg(io.IEBitmap()->Width()).arg(io.IEBitmap()->Height());
}

struct Fixture {
  QTemporaryDir Work;
  QString InDir, OursDir, MogrifyDir, VipsDir;
  QStringList Files;
  Fixture() {
    const QByteArray photo = BenchPhotoPath().toLocal8Bit();
    if (photo.isEmpty()) {
      std::fprintf(stderr, "no photograph: run through bench/run, or set IE_BENCH_PHOTO to a real JPEG\n");
      std::exit(1);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("mogrify")).isEmpty()) {
      std::fprintf(stderr, "mogrify is not installed (apt-get install imagemagick)\n");
      std::exit(1);
    }
    if (VIPS_INIT("batch_bench") != 0) std::exit(1);
    vips_cache_set_max(0);
    vips_concurrency_set(kThreads);
    IEGetGlobalSettings()->SetImageProcMaxThreads(kThreads);
    InDir = Work.filePath(QStringLiteral("in"));
    OursDir = Work.filePath(QStringLiteral("ours"));
    MogrifyDir = Work.filePath(QStringLiteral("mogrify"));
    VipsDir = Work.filePath(QStringLiteral("vips"));
    for (const QString& d : {InDir, OursDir, MogrifyDir, VipsDir}) QDir().mkpath(d);
    // The photograph resampled once to 12 MP, then copied.
    TVazuzAdIO io;
    if (!io.LoadFromFile(QString::fromLocal8Bit(photo), true)) std::exit(1);
    TVazuzAdProc proc;
    proc.SetAttachedIEBitmap(io.IEBitmap());
    const double scale = std::sqrt(kPixels / (double(io.IEBitmap()->Width()) * io.IEBitmap()->Height()));
    proc.Resample(int32_t(io.IEBitmap()->Width() * scale), int32_t(io.IEBitmap()->Height() * scale), rfLanczos3);
    io.Params()->JPEG_Quality = 90;
    const QString first = InDir + QStringLiteral("/photo_000.jpg");
    io.SaveToFile(first);
    for (int i = 1; i < kFiles; ++i)
      QFile::copy(first, InDir + QStringLiteral("/photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    for (const QString& n : QDir(InDir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
      Files << InDir + u'/' + n;
    std::printf("%d JPEGs of %s made from %s\n", int(Files.size()), qPrintable(Size(first)), photo.constData());
  }
  ~Fixture() { vips_shutdown(); }

  void Verify() {
    const int ours = Ours(Files, OursDir), mogrify = Mogrify(InDir, MogrifyDir), vips = Vips(Files, VipsDir);
    const QString a = Out(OursDir, Files[0]), m = Out(MogrifyDir, Files[0]), v = Out(VipsDir, Files[0]);
    QProcess compare;
    compare.start(QStringLiteral("compare"), {QStringLiteral("-quiet"), QStringLiteral("-metric"), QStringLiteral("PSNR"),
                                              a, m, QStringLiteral("null:")});
    compare.waitForFinished(-1);
    const double psnr = QString::fromUtf8(compare.readAllStandardError()).section(u' ', 0, 0).toDouble();
    const bool same = ours == kFiles && mogrify == kFiles && vips == kFiles && Size(a) == Size(m) && Size(a) == Size(v) &&
                      psnr > 35.0;
    std::printf("PNGs: ours %d (%s), mogrify %d (%s), libvips %d (%s); PSNR ours against mogrify %.1f dB; same: %s\n",
                ours, qPrintable(Size(a)), mogrify, qPrintable(Size(m)), vips, qPrintable(Size(v)), psnr,
                same ? "yes" : "NO");
    std::printf("bytes of the first PNG, level %d with adaptive filters: ours %lld, mogrify %lld, libvips %lld\n",
                kPngLevel, static_cast<long long>(QFileInfo(a).size()), static_cast<long long>(QFileInfo(m).size()),
                static_cast<long long>(QFileInfo(v).size()));
    if (!same) std::exit(1);
  }
};

Fixture* gFixture = nullptr;

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("batch/ours", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Ours(gFixture->Files, gFixture->OursDir));
  });
  add("batch/mogrify", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Mogrify(gFixture->InDir, gFixture->MogrifyDir));
  });
  add("batch/vips_thumbnail", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Vips(gFixture->Files, gFixture->VipsDir));
  });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"batch/ours", "batch/mogrify", "24 JPEGs of 12 MP to 1920 wide, PNG level 6, adaptive filters",
                         kThreads},
                        {"batch/ours", "batch/vips_thumbnail",
                         "24 JPEGs of 12 MP to 1920 wide, PNG level 6, adaptive filters", kThreads}});
}
