// Search's content phrase search over 1 GB of mixed text in 256 files
// (8-bit and UTF-8 prose, some with the phrase in another letter case),
// case-insensitive, beside grep -F -i -l over the same files and, where
// installed, ripgrep. Each side answers which files hold the phrase. grep
// runs as one process, so its start-up is part of its time. Target: within
// 2 x of grep.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_path_lists.h"
#include "bench/ratio_reporter.h"
#include "search/core/content_search.h"

namespace {

const char* const Phrase = "quartz-harbour";  // words are joined by blanks only, so it stands only where put

struct Fixture {
  QTemporaryDir Dir;
  QString Root;
  QStringList Files;
  TStringVariants Variants = MakeStringVariants(QString::fromLatin1(Phrase));

  Fixture() {
    Root = QDir(Dir.path()).canonicalPath();
    const char* words[] = {"lorem", "harbour", "quartz", "Straße", "café", "north", "window", "light", "stone",
                           "river", "QUARTZ", "ship", "über", "delta", "morning", "grain"};
    uint32_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    for (int n = 0; n < 256; ++n) {
      QByteArray block;
      while (block.size() < (1 << 20)) {
        block += words[next() % 16];
        block += (next() % 11 == 0) ? '\n' : ' ';
      }
      const QString path = QString("%1/text%2.txt").arg(Root).arg(n, 3, 10, QChar('0'));
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly)) std::exit(2);
      for (int i = 0; i < 4; ++i) {
        f.write(block);
        // The phrase lands in every seventh file, late, in mixed case.
        if (i == 3 && n % 7 == 0) f.write(n % 2 ? "Quartz-Harbour\n" : "QUARTZ-HARBOUR\n");
      }
      Files << path;
    }
  }

  QStringList Ours() const {
    QStringList out;
    for (const QString& file : Files)
      if (FileContainsPhrase(file, Variants, 0)) out << file;
    return out;
  }

  QStringList Peer(const QString& Tool) const {
    QProcess p;
    if (Tool == "grep")
      p.start("grep", QStringList{"-F", "-i", "-l", Phrase} + Files);
    else
      p.start(Tool, QStringList{"-F", "-i", "-l", "-j1", Phrase, Root});
    p.waitForFinished(-1);
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    out.sort();
    return out;
  }

  void Verify() {
    RequireSamePaths(Ours(), Peer("grep"), Root + QStringLiteral(" (1 GB in 256 files, those that hold the phrase)"),
                     "grep");
  }
};

Fixture* gFixture = nullptr;

void Register() {
  RegisterPathListPair("content/ours", [] { return gFixture->Ours(); }, "content/grep",
                       [] { return gFixture->Peer("grep"); });
  if (!QStandardPaths::findExecutable("rg").isEmpty())
    benchmark::RegisterBenchmark("content/ripgrep", [](benchmark::State& s) {
      for (auto _ : s) benchmark::DoNotOptimize(gFixture->Peer("rg").size());
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"content/ours", "content/grep", "1 GB of text, \"quartz-harbour\" without case",
                         "ours within 2 x of grep"}});
}
