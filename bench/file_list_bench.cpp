// A folder of 100,000 files shown in the shell file list: from BrowseTo
// until every row is there and sorted (the folder is read on a worker, the
// rows reach the GUI thread in batches), the list shown in an 800 x 600
// window on the offscreen platform, beside `ls -l` over the same folder
// (a child process, output thrown away; it also reads every file's details
// and sorts by name). Beside the time, ours reports the longest gap of its
// event loop while the list fills ("gap_ms": the longest single pass of
// the loop, in which no input or paint could be handled), since a list
// that keeps the window frozen is the fault a user sees. Ours on its one
// reading worker beside the GUI thread; ls on 1 thread.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/ratio_reporter.h"
#include "platform/widgets/shell/shell_list_model.h"
#include "platform/widgets/shell/shell_views.h"

namespace {

constexpr int kFiles = 100000;

struct Fixture {
  QTemporaryDir dir;
  Fixture() {
    for (int i = 0; i < kFiles; ++i) {
      QFile f(dir.filePath(QStringLiteral("file%1.jpg").arg(i, 6, 10, QLatin1Char('0'))));
      if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot make the files in %s\n", qPrintable(dir.path()));
        std::exit(1);
      }
    }
  }
  void Verify();
};

Fixture* gFixture = nullptr;

struct TFilled {
  int Rows = 0;
  double LongestGapMs = 0;
  bool Ok = false;
};

TFilled OursFill() {
  TShellFileList list;
  list.resize(800, 600);
  list.show();
  bool finished = false, ok = false;
  list.Model().OnEnumFinished = [&](bool Ok, const String&) {
    finished = true;
    ok = Ok;
  };
  TFilled r;
  QElapsedTimer pass;
  list.BrowseTo(gFixture->dir.path());
  while (!finished || list.Model().Enumerating()) {
    pass.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    r.LongestGapMs = std::max(r.LongestGapMs, pass.nsecsElapsed() / 1e6);
  }
  r.Ok = ok;
  r.Rows = list.Model().rowCount();
  return r;
}

bool PeerList() {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(QStringLiteral("ls"), {QStringLiteral("-l"), gFixture->dir.path()});
  return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Fixture::Verify() {
  const TFilled r = OursFill();
  std::printf("file list: %d rows of %d files, longest event-loop gap %.1f ms\n", r.Rows, kFiles, r.LongestGapMs);
  if (!r.Ok || r.Rows != kFiles) {
    std::fprintf(stderr, "the list did not show every file\n");
    std::exit(1);
  }
  if (!PeerList()) {
    std::fprintf(stderr, "ls -l failed\n");
    std::exit(1);
  }
}

void BM_OursFileList(benchmark::State& state) {
  double gap = 0;
  for (auto _ : state) {
    const TFilled r = OursFill();
    if (!r.Ok || r.Rows != kFiles) state.SkipWithError("the list did not fill");
    gap = std::max(gap, r.LongestGapMs);
  }
  state.counters["gap_ms"] = gap;
}

void BM_LsLong(benchmark::State& state) {
  for (auto _ : state)
    if (!PeerList()) state.SkipWithError("ls -l failed");
}

void Register() {
  benchmark::RegisterBenchmark("BM_OursFileList", BM_OursFileList)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_LsLong", BM_LsLong)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks<Fixture, QApplication>(argc, argv, gFixture, Register,
                                               {{"BM_OursFileList", "BM_LsLong", "a folder of 100,000 files",
                                                 "ours 1 worker and the GUI thread, ls 1"}});
}
