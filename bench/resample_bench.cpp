// Resampling to 1920 x 1280 with the nearest, bilinear, bicubic and Lanczos
// filters, beside Qt's QImage::scaled (fast and smooth) and ImageMagick's
// -resize (Point, Triangle, Catrom, Lanczos), at 1 and at 4 threads on every
// side, on two ie24RGB inputs: a made 6000 x 4000 photograph-like picture
// and a real photograph (bench_images.h; its pairs are left out when it is
// not there).
//
// Threads: ours through ImageProcMaxThreads; Qt's smooth scaling spreads
// its rows over Qt's global thread pool, whose size is set to the same
// count (its fast scaling uses one thread whatever the pool: at 4 threads
// that pair gives Qt less than ours); ImageMagick's -bench reports one
// timing per thread count, and the one for the same count is taken.
// ImageMagick runs from its own memory-mapped copy of the input (.mpc) and
// -bench leaves its start-up and reading out, so its time is the resize
// alone; its CPU time is a child's, so only its wall ratios hold.
// Every side makes its result image on every call.
//
// Before the rounds each pair's outputs are compared once (PSNR), and our
// nearest stretch is checked against the source pixel its rule takes for
// each target pixel (column Trunc(i x sw / dw), row likewise), beside the
// share of samples where ImageMagick's point sampling agrees with it.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

constexpr int32_t kMadeW = 6000, kMadeH = 4000;
constexpr int32_t kDstW = 1920, kDstH = 1280;
constexpr int kThreadCounts[] = {1, 4};

// One input as every side sees it.
struct TInput {
  const char* Name;
  std::unique_ptr<TIEBitmap> Image;
  QImage Q888;  // the same bytes for Qt
  QString Mpc;  // ImageMagick's own memory-mapped copy
};

struct Fixture {
  QTemporaryDir dir;
  std::vector<std::unique_ptr<TInput>> inputs;
  Fixture() {
    auto made = BenchImage(kMadeW, kMadeH);
    PaintPhotoLike(*made);
    Add("made", std::move(made));
    if (auto photo = BenchPhoto())
      Add("photo", std::move(photo));
    else
      std::printf("no photograph (run bench/run once, or set IE_BENCH_PHOTO): made picture only\n");
  }
  void Add(const char* Name, std::unique_ptr<TIEBitmap> Image) {
    auto in = std::make_unique<TInput>();
    in->Name = Name;
    const int32_t w = Image->Width(), h = Image->Height();
    in->Q888 = QImage(w, h, QImage::Format_BGR888);
    for (int32_t y = 0; y < h; ++y) std::memcpy(in->Q888.scanLine(y), Image->GetScanline(y), size_t(w) * 3);
    in->Image = std::move(Image);
    const QString ppm = dir.filePath(QString::fromLatin1("%1.ppm").arg(QLatin1String(Name)));
    in->Q888.save(ppm, "PPM");
    in->Mpc = dir.filePath(QString::fromLatin1("%1.mpc").arg(QLatin1String(Name)));
    QProcess p;
    p.start(QStringLiteral("convert"), {ppm, in->Mpc});
    p.waitForFinished(-1);
    inputs.push_back(std::move(in));
  }
  void Verify();
};

Fixture* gFixture = nullptr;

void SetThreads(int Threads) {
  IEGetGlobalSettings()->SetImageProcMaxThreads(Threads);
  QThreadPool::globalInstance()->setMaxThreadCount(Threads);
}

std::unique_ptr<TIEBitmap> OurResize(const TInput& In, TResampleFilter Filter) {
  auto dst = BenchImage(kDstW, kDstH);
  IEResampleBitmap(In.Image.get(), dst.get(), Filter, TIEProgressEvent(), nullptr);
  return dst;
}

QImage QtResize(const TInput& In, Qt::TransformationMode Mode) {
  return In.Q888.scaled(kDstW, kDstH, Qt::IgnoreAspectRatio, Mode);
}

// Seconds of one resize by ImageMagick at Threads threads, or a negative
// value when the tool is missing or reports nothing.
double MagickSeconds(const TInput& In, const QString& Filter, int Threads) {
  QProcess p;
  p.start(QStringLiteral("convert"),
          {In.Mpc, QStringLiteral("-filter"), Filter, QStringLiteral("-bench"), QStringLiteral("2"),
           QStringLiteral("-resize"), QString::fromLatin1("%1x%2!").arg(kDstW).arg(kDstH), QStringLiteral("null:")});
  if (!p.waitForFinished(-1)) return -1;
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
  const QRegularExpression line(QString::fromLatin1("Performance\\[%1\\]: \\S+ ([0-9.]+)ips").arg(Threads));
  const QRegularExpressionMatch m = line.match(out);
  if (!m.hasMatch()) return -1;
  return 1.0 / m.captured(1).toDouble();
}

QImage MagickImage(const TInput& In, const char* Filter) {
  QProcess p;
  const QString out = gFixture->dir.filePath(QStringLiteral("out.ppm"));
  p.start(QStringLiteral("convert"), {In.Mpc, QStringLiteral("-filter"), QString::fromLatin1(Filter),
                                      QStringLiteral("-resize"),
                                      QString::fromLatin1("%1x%2!").arg(kDstW).arg(kDstH), out});
  p.waitForFinished(-1);
  return QImage(out).convertToFormat(QImage::Format_BGR888);
}

// The PSNR between our result and a peer's.
double Psnr(TIEBitmap& Ours, const QImage& Peer) {
  const QImage p = Peer.convertToFormat(QImage::Format_BGR888);
  if (p.width() != kDstW || p.height() != kDstH) return -1;
  double se = 0;
  for (int32_t y = 0; y < kDstH; ++y) {
    const auto* a = static_cast<const uint8_t*>(Ours.GetScanline(y));
    const uint8_t* b = p.constScanLine(y);
    for (int32_t i = 0; i < kDstW * 3; ++i) se += double(a[i] - b[i]) * double(a[i] - b[i]);
  }
  return se == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (se / (double(kDstW) * kDstH * 3)));
}

// Whether our nearest result takes, for every target pixel, the source
// pixel its rule names: column Trunc(i x (sw / dw)), row Trunc(r x (sh / dh)).
bool NearestFollowsItsRule(const TInput& In, TIEBitmap& Ours) {
  const int32_t sw = In.Image->Width(), sh = In.Image->Height();
  for (int32_t r = 0; r < kDstH; ++r) {
    const int32_t sy = std::min(sh - 1, int32_t(std::trunc(r * (double(sh) / kDstH))));
    const auto* s = static_cast<const uint8_t*>(In.Image->GetScanline(sy));
    const auto* d = static_cast<const uint8_t*>(Ours.GetScanline(r));
    for (int32_t i = 0; i < kDstW; ++i) {
      const int32_t sx = std::min(sw - 1, int32_t(std::trunc(i * (double(sw) / kDstW))));
      if (std::memcmp(d + size_t(i) * 3, s + size_t(sx) * 3, 3) != 0) return false;
    }
  }
  return true;
}

// The share of samples equal in ours and the peer's.
double EqualShare(TIEBitmap& Ours, const QImage& Peer) {
  if (Peer.width() != kDstW || Peer.height() != kDstH) return 0;
  int64_t equal = 0;
  for (int32_t y = 0; y < kDstH; ++y) {
    const auto* a = static_cast<const uint8_t*>(Ours.GetScanline(y));
    const uint8_t* b = Peer.constScanLine(y);
    for (int32_t i = 0; i < kDstW * 3; ++i) equal += a[i] == b[i];
  }
  return double(equal) / (double(kDstW) * kDstH * 3);
}

struct TKernelCase {
  const char* Name;
  TResampleFilter Filter;
  const char* Magick;
  int Qt;  // -1 none, else the transformation mode
};
constexpr TKernelCase kKernels[] = {{"nearest", rfNone, "Point", Qt::FastTransformation},
                                    {"bilinear", rfBilinear, "Triangle", Qt::SmoothTransformation},
                                    {"bicubic", rfBicubic, "Catrom", -1},
                                    {"lanczos", rfLanczos3, "Lanczos", -1}};

void Fixture::Verify() {
  SetThreads(4);
  for (const auto& in : inputs) {
    std::printf("Same work? %s %d x %d: PSNR of ours against each peer (dB):\n", in->Name, in->Image->Width(),
                in->Image->Height());
    for (const TKernelCase& c : kKernels) {
      auto dst = OurResize(*in, c.Filter);
      const QImage magick = MagickImage(*in, c.Magick);
      std::printf("  %-9s ImageMagick %6.2f", c.Name, Psnr(*dst, magick));
      if (c.Qt >= 0) std::printf("   Qt %6.2f", Psnr(*dst, QtResize(*in, Qt::TransformationMode(c.Qt))));
      if (c.Filter == rfNone)
        std::printf("   takes column Trunc(i x sw / dw), row Trunc(r x sh / dh): %s; %.1f %% of samples equal to "
                    "ImageMagick's (which samples pixel centres)",
                    NearestFollowsItsRule(*in, *dst) ? "yes" : "NO", 100 * EqualShare(*dst, magick));
      std::printf("\n");
    }
  }
  std::fflush(stdout);
}

std::deque<std::string>& Names() {
  static std::deque<std::string> names;  // what the pairs and benchmarks point at
  return names;
}

const char* Kept(std::string Name) { return Names().emplace_back(std::move(Name)).c_str(); }

void Register() {
  auto add = [](const std::string& name, auto fn, bool manual) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond);
    if (manual)
      b->UseManualTime();
    else
      b->UseRealTime()->MeasureProcessCPUTime();
  };
  for (const auto& input : gFixture->inputs)
    for (const int threads : kThreadCounts) {
      const TInput* in = input.get();
      const std::string suffix = std::string("/") + in->Name + "/t" + std::to_string(threads);
      for (const TKernelCase& c : kKernels) {
        const std::string base = c.Name + suffix;
        const TResampleFilter filter = c.Filter;
        add(
            base + "/ours",
            [in, threads, filter](benchmark::State& s) {
              SetThreads(threads);
              for (auto _ : s) benchmark::DoNotOptimize(OurResize(*in, filter)->GetScanline(0));
            },
            false);
        if (c.Qt >= 0) {
          const auto mode = Qt::TransformationMode(c.Qt);
          add(
              base + "/qt",
              [in, threads, mode](benchmark::State& s) {
                SetThreads(threads);
                for (auto _ : s) benchmark::DoNotOptimize(QtResize(*in, mode).constBits());
              },
              false);
        }
        const char* magick = c.Magick;
        add(
            base + "/magick",
            [in, threads, magick](benchmark::State& s) {
              for (auto _ : s) {
                const double t = MagickSeconds(*in, QString::fromLatin1(magick), threads);
                if (t < 0) {
                  s.SkipWithError("ImageMagick's convert is missing or gave no timing");
                  break;
                }
                s.SetIterationTime(t);
              }
            },
            true);
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  // The pairs depend on the inputs found: the photograph's are left out
  // when it is not there.
  std::vector<std::string> inputs = {"made"};
  if (!BenchPhotoPath().isEmpty()) inputs.emplace_back("photo");
  std::vector<TBenchPair> pairs;
  for (const std::string& input : inputs)
    for (const int threads : kThreadCounts)
      for (const TKernelCase& c : kKernels) {
        const std::string base = std::string(c.Name) + "/" + input + "/t" + std::to_string(threads);
        const char* ours = Kept(base + "/ours");
        const char* in = Kept(input);
        if (c.Qt >= 0) pairs.push_back({ours, Kept(base + "/qt"), in, threads});
        pairs.push_back({ours, Kept(base + "/magick"), in, threads});
      }
  return RunBenchmarks(argc, argv, gFixture, &Register, std::move(pairs));
}
