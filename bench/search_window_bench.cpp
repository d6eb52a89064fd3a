// The Search window from Find to its list shown: 50,000 files in 2,500
// folders, every one matching the masks *.jpg;*.png, found by the window's
// own Find (its finder on the window's thread, the rows added, sorted by
// name, the first row selected and the list painted; the change watch of
// the result, set up in slices after that, is timed once on its own),
// beside find(1) listing the same files (-iname for the masks, hidden
// entries left out as the window's default attributes leave them). find
// runs as a process, so its start-up is part of its time; its output is
// read whole. Both sides work on one thread and list the same paths.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bench_path_lists.h"
#include "bench/ratio_reporter.h"
#include "search/search_window.h"

namespace {

constexpr const char* kMasks = "*.jpg;*.png";

struct Fixture {
  QTemporaryDir Dir;
  QString Root, Settings;
  std::unique_ptr<TSearchFilesForm> Form;

  Fixture() {
    Root = QDir(Dir.path()).canonicalPath() + "/tree";
    Settings = Dir.path() + "/settings";
    QDir().mkpath(Settings);
    MakeFileTree(Root, "f", {".jpg", ".PNG", ".png", ".JPG", ".jpg"}, {}, 25);
    Form = std::make_unique<TSearchFilesForm>(QStringList{Root}, Settings);
    Form->resize(1200, 800);
    Form->show();
    QApplication::processEvents();
  }

  // Find pressed; back when the list of what it found has been painted.
  QStringList Ours() const {
    Form->Edit_Filename->setCurrentText(QString::fromLatin1(kMasks));
    Form->Edit_Location->setCurrentText(Root);
    Form->Button_Find->click();
    Form->SearchResult->viewport()->repaint();
    QApplication::processEvents();
    QStringList out;
    const int n = Form->SearchResult->topLevelItemCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i) out << Form->SearchResult->topLevelItem(i)->data(rcName, Qt::UserRole).toString();
    return out;
  }

  QStringList Peer() const {
    QProcess p;
    p.start("find", {Root, "-mindepth", "1", "-not", "-path", "*/.*", "-type", "f", "(", "-iname", "*.jpg", "-o",
                     "-iname", "*.png", ")"});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

  void Verify() {
    const double cold = ColdCall([&] { RequireSamePaths(Ours(), Peer(), "the window's list", "find"); });
    std::printf("first search with the window: %.0f ms (with find's)\n", cold);
    // Not in the rounds: the change watch the window sets up after the list
    // is shown, a slice at a time while the window is idle.
    const double watch = ColdCall([&] {
      while (Form->WatchSetUpPending()) QApplication::processEvents();
    });
    std::printf("the change watch set up after the list was shown: %.0f ms\n", watch);
  }
};

Fixture* gFixture = nullptr;

void Register() {
  RegisterPathListPair("search_window/ours", [] { return gFixture->Ours(); }, "search_window/find",
                       [] { return gFixture->Peer(); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks<Fixture, QApplication>(
      argc, argv, gFixture, &Register,
      {{"search_window/ours", "search_window/find", "50,000 matching files in 2,500 folders, masks *.jpg;*.png",
        "ours 1, find 1"}});
}
