// Capture of the whole X11 desktop into the I/O component's bitmap beside
// ImageMagick's `import -window root` writing the same screen as a PPM to
// /dev/null. import runs as a process, so its start-up is part of its time.
// Run it on a 3840 x 2160 virtual screen:
//   xvfb-run -a -s '-screen 0 3840x2160x24' build/bench/bench/screen_capture_bench
// Target: faster than import.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <cstdio>
#include <cstdlib>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"

namespace {

struct Fixture {
  bool Ours(TVazuzAdIO& IO) const { return IO.CaptureFromScreen(iecsScreen, crNone); }

  static bool Peer() {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("ppm:-")});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  void Verify() {
    TVazuzAdIO io;
    if (!Ours(io)) {
      std::fprintf(stderr, "capture failed: %s\n", qPrintable(io.LastError()));
      std::exit(1);
    }
    if (!Peer()) {
      std::fprintf(stderr, "import -window root failed\n");
      std::exit(1);
    }
    std::printf("capture: %d x %d\n", io.IEBitmap()->Width(), io.IEBitmap()->Height());
  }
};

Fixture* gFixture = nullptr;

void BM_OursCapture(benchmark::State& state) {
  TVazuzAdIO io;
  for (auto _ : state)
    if (!gFixture->Ours(io)) state.SkipWithError("capture failed");
}

void BM_ImportRoot(benchmark::State& state) {
  for (auto _ : state)
    if (!Fixture::Peer()) state.SkipWithError("import failed");
}

void Register() {
  benchmark::RegisterBenchmark("BM_OursCapture", BM_OursCapture)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_ImportRoot", BM_ImportRoot)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, Register,
                       {{"BM_OursCapture", "BM_ImportRoot", "the whole virtual screen", "ours 1, import 1"}});
}
