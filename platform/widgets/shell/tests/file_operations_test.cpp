// The file operations engine: copies checked by diff, collision answers,
// moves within and across file systems, refusals, trash and delete, rename
// and new folder, the file clipboard and the file manager requests.
#include "platform/widgets/shell/file_operations.h"
#include "platform/widgets/shell/shell_clipboard.h"
#include "platform/widgets/shell/shell_verbs.h"

#include "platform/os/clipboard.h"

#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

TFileOpResult RunOp(TFileOpKind Kind, const QStringList& Sources, const QString& Target = {}) {
  TShellFileOperations ops;
  TFileOpResult result;
  bool finished = false;
  ops.OnFinished = [&](const TFileOpResult& R) {
    result = R;
    finished = true;
  };
  EXPECT_TRUE(ops.Start(Kind, Sources, Target));
  EXPECT_FALSE(ops.Start(Kind, Sources, Target));  // one at a time
  EXPECT_TRUE(WaitFor([&] { return finished; }));
  return result;
}

// Whether diff finds the two trees equal, links compared as links.
bool SameTrees(const QString& A, const QString& B) {
  QProcess p;
  p.start(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("--no-dereference"), A, B});
  p.waitForFinished(60000);
  if (p.exitCode() != 0) ADD_FAILURE() << p.readAllStandardOutput().toStdString();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Answers collision questions from a list, recording what was asked.
struct Answerer {
  explicit Answerer(std::vector<TModalResult> A)
      : answers(std::move(A)), scope([this] {
          TDialogHandler h;
          h.Message = [this](const TMessageRequest& R) {
            asked.push_back(R);
            if (answers.empty()) return mrCancel;
            const TModalResult a = answers.front();
            answers.erase(answers.begin());
            return a;
          };
          return h;
        }()) {}
  std::vector<TModalResult> answers;
  std::vector<TMessageRequest> asked;
  TScopedDialogHandler scope;
};

class FileOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.MakeFile(QStringLiteral("src/a.txt"), "new a");
    fx.MakeFile(QStringLiteral("src/b.txt"), "new b");
    fx.MakeFile(QStringLiteral("src/c.txt"), "new c");
    fx.MakeFile(QStringLiteral("src/tree/deep/leaf.bin"), QByteArray(3 << 20, '\x5a'));  // more than one buffer
    fx.MakeLink(QStringLiteral("../a.txt"), QStringLiteral("src/tree/link"));
    chmod(QFile::encodeName(fx.Path("src/c.txt")).constData(), 0640);
    fx.MakeFolder(QStringLiteral("dst"));
  }
  QStringList Src(const QStringList& Names) const {
    QStringList out;
    for (const QString& n : Names) out << fx.Path(QStringLiteral("src/") + n);
    return out;
  }
  TShellFixture fx;
};

TEST_F(FileOperationsTest, ACopyEqualsItsSourceAndLeavesNoTemporaryFiles) {
  const TFileOpResult r = RunOp(TFileOpKind::Copy, Src({"a.txt", "b.txt", "c.txt", "tree"}), fx.Path("dst"));
  EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
  EXPECT_EQ(r.Done, Src({"a.txt", "b.txt", "c.txt", "tree"}));
  EXPECT_EQ(r.Created.size(), 4);
  EXPECT_TRUE(SameTrees(fx.Path("src"), fx.Path("dst")));
  EXPECT_EQ(TShellFixture::FindNames(fx.Path("dst")), (QStringList{"a.txt", "b.txt", "c.txt", "tree"}));
  EXPECT_EQ(QFileInfo(fx.Path("dst/tree/link")).symLinkTarget(), fx.Path("src/tree/a.txt").replace("/src/tree/", "/dst/"));
  struct stat s {}, d {};
  stat(QFile::encodeName(fx.Path("src/c.txt")).constData(), &s);
  stat(QFile::encodeName(fx.Path("dst/c.txt")).constData(), &d);
  EXPECT_EQ(d.st_mode & 07777, 0640u);
  EXPECT_EQ(d.st_mtim.tv_sec, s.st_mtim.tv_sec);
}

struct CollisionCase {
  const char* Label;
  std::vector<TModalResult> Answers;
  const char* A;  // contents of dst after the copy
  const char* B;
  const char* C;
  bool Cancelled;
  int Asked;
};

class FileOperationsCollision : public FileOperationsTest, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(FileOperationsCollision, TakenNamesAreReplacedOnlyWhenTheUserSaysSo) {
  const CollisionCase& c = GetParam();
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) fx.MakeFile(QStringLiteral("dst/") + n, "old");
  Answerer answer(c.Answers);
  const TFileOpResult r = RunOp(TFileOpKind::Copy, Src({"a.txt", "b.txt", "c.txt"}), fx.Path("dst"));
  EXPECT_EQ(fx.Read("dst/a.txt"), QByteArray(c.A));
  EXPECT_EQ(fx.Read("dst/b.txt"), QByteArray(c.B));
  EXPECT_EQ(fx.Read("dst/c.txt"), QByteArray(c.C));
  EXPECT_EQ(r.Cancelled, c.Cancelled);
  ASSERT_EQ(int(answer.asked.size()), c.Asked);
  EXPECT_EQ(answer.asked[0].Text, QStringLiteral("\"a.txt\" already exists in \"%1\".\n\nReplace it?").arg(fx.Path("dst")));
  EXPECT_EQ(answer.asked[0].Type, mtConfirmation);
  EXPECT_EQ(answer.asked[0].Buttons, (TMsgDlgButtons{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel}));
  EXPECT_EQ(TShellFixture::FindNames(fx.Path("dst")), (QStringList{"a.txt", "b.txt", "c.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FileOperationsCollision,
    ::testing::Values(CollisionCase{"each", {mrYes, mrNo, mrYes}, "new a", "old", "new c", false, 3},
                      CollisionCase{"yesToAll", {mrNo, mrYesToAll}, "old", "new b", "new c", false, 2},
                      CollisionCase{"noToAll", {mrYes, mrNoToAll}, "new a", "old", "old", false, 2},
                      CollisionCase{"cancel", {mrNo, mrCancel}, "old", "old", "old", true, 2},
                      // No handler answers: nobody can be asked, so nothing is replaced.
                      CollisionCase{"unanswered", {}, "old", "old", "old", true, 1}),
    [](const auto& Info) { return std::string(Info.param.Label); });

TEST_F(FileOperationsTest, AMoveWithinTheFileSystemRenames) {
  fx.MakeFile(QStringLiteral("dst/tree/deep/other.txt"), "kept");
  Answerer answer({mrYes});  // merge the two "tree" folders
  const TFileOpResult r = RunOp(TFileOpKind::Move, Src({"a.txt", "tree"}), fx.Path("dst"));
  EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
  EXPECT_EQ(r.Done, Src({"a.txt", "tree"}));
  EXPECT_FALSE(fx.Exists("src/a.txt"));
  EXPECT_FALSE(fx.Exists("src/tree"));
  EXPECT_EQ(fx.Read("dst/a.txt"), "new a");
  EXPECT_EQ(fx.Read("dst/tree/deep/other.txt"), "kept");
  EXPECT_EQ(fx.Read("dst/tree/deep/leaf.bin").size(), 3 << 20);
  ASSERT_EQ(answer.asked.size(), 1u);
  EXPECT_TRUE(answer.asked[0].Text.startsWith(QStringLiteral("The folder \"tree\" already exists in")));
}

TEST_F(FileOperationsTest, AMoveAcrossFileSystemsCopiesThenRemoves) {
  struct stat here {}, shm {};
  if (stat("/dev/shm", &shm) != 0 || stat(QFile::encodeName(fx.Path()).constData(), &here) != 0 ||
      here.st_dev == shm.st_dev)
    GTEST_SKIP() << "needs /dev/shm on a file system other than the temporary folder's";
  QTemporaryDir other(QStringLiteral("/dev/shm/shell-move-XXXXXX"));
  ASSERT_TRUE(other.isValid());
  QTemporaryDir copy;  // what the sources held, for diff afterwards
  ASSERT_TRUE(RunOp(TFileOpKind::Copy, Src({"b.txt", "tree"}), copy.path()).Errors.isEmpty());
  const TFileOpResult r = RunOp(TFileOpKind::Move, Src({"b.txt", "tree", "gone.txt"}), other.path());
  EXPECT_EQ(r.Done, Src({"b.txt", "tree"}));
  ASSERT_EQ(r.Errors.size(), 1);
  EXPECT_EQ(r.Errors[0], QStringLiteral("Cannot move \"%1\": it no longer exists.").arg(fx.Path("src/gone.txt")));
  EXPECT_FALSE(fx.Exists("src/b.txt"));
  EXPECT_FALSE(fx.Exists("src/tree"));
  EXPECT_TRUE(SameTrees(copy.path(), other.path()));
}

TEST_F(FileOperationsTest, RefusalsNameTheObjectAndChangeNothing) {
  fx.MakeFile(QStringLiteral("dst/tree"), "a file where a folder goes");
  struct Case {
    TFileOpKind Kind;
    QStringList Sources;
    QString Target;
    QString Error;
  } cases[] = {
      {TFileOpKind::Copy, Src({"tree"}), fx.Path("src/tree/deep"),
       QStringLiteral("Cannot copy the folder \"%1\" into itself.").arg(fx.Path("src/tree"))},
      {TFileOpKind::Move, Src({"tree"}), fx.Path("src/tree"),
       QStringLiteral("Cannot move the folder \"%1\" into itself.").arg(fx.Path("src/tree"))},
      {TFileOpKind::Copy, Src({"tree"}), fx.Path("dst"),
       QStringLiteral("Cannot put \"tree\" into \"%1\": an object of that name is there, and only one of the two is "
                      "a folder.")
           .arg(fx.Path("dst"))},
      {TFileOpKind::Delete, Src({"none"}), {},
       QStringLiteral("Cannot delete \"%1\": it no longer exists.").arg(fx.Path("src/none"))},
  };
  for (const Case& c : cases) {
    const TFileOpResult r = RunOp(c.Kind, c.Sources, c.Target);
    EXPECT_TRUE(r.Done.isEmpty());
    EXPECT_EQ(r.Errors, QStringList{c.Error});
  }
  EXPECT_EQ(TShellFixture::FindNames(fx.Path("src/tree")), (QStringList{"deep", "link"}));
  EXPECT_EQ(TShellFixture::FindNames(fx.Path("src/tree/deep")), QStringList{"leaf.bin"});
  EXPECT_EQ(fx.Read("dst/tree"), "a file where a folder goes");
}

TEST_F(FileOperationsTest, ACopyIntoItsOwnFolderTakesAFreeName) {
  fx.MakeFile(QStringLiteral("src/a (2).txt"), "taken");
  const TFileOpResult r = RunOp(TFileOpKind::Copy, Src({"a.txt", "tree"}), fx.Path("src"));
  EXPECT_EQ(r.Created, (QStringList{fx.Path("src/a (3).txt"), fx.Path("src/tree (2)")}));
  EXPECT_EQ(fx.Read("src/a (3).txt"), "new a");
  EXPECT_EQ(fx.Read("src/a (2).txt"), "taken");
  // A move into its own folder has nothing to do.
  const TFileOpResult m = RunOp(TFileOpKind::Move, Src({"a.txt"}), fx.Path("src"));
  EXPECT_TRUE(m.Done.isEmpty());
  EXPECT_TRUE(m.Errors.isEmpty());
  EXPECT_EQ(fx.Read("src/a.txt"), "new a");
}

TEST_F(FileOperationsTest, DeleteRemovesLinksNotWhatTheyPointTo) {
  fx.MakeFile(QStringLiteral("outside.txt"), "stays");
  fx.MakeLink(fx.Path("outside.txt"), QStringLiteral("src/tree/out"));
  fx.MakeLink(fx.Path("src"), QStringLiteral("src/tree/deep/back"));
  const TFileOpResult r = RunOp(TFileOpKind::Delete, Src({"tree", "a.txt"}));
  EXPECT_EQ(r.Done, Src({"tree", "a.txt"}));
  EXPECT_EQ(TShellFixture::FindNames(fx.Path("src")), (QStringList{"b.txt", "c.txt"}));
  EXPECT_EQ(fx.Read("outside.txt"), "stays");
}

TEST_F(FileOperationsTest, TheTrashTakesWhatItCanAndNamesTheRest) {
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  // The data folder does not exist yet: the trash must still end up in it,
  // not in whatever folder the program runs in.
  qputenv("XDG_DATA_HOME", QFile::encodeName(fx.Path("data")));
  const TFileOpResult r = RunOp(TFileOpKind::Trash, Src({"a.txt", "missing.txt", "tree"}));
  EXPECT_EQ(r.Done, Src({"a.txt", "tree"}));
  EXPECT_EQ(r.Errors, QStringList{QStringLiteral("Cannot move to the trash \"%1\": it no longer exists.")
                                      .arg(fx.Path("src/missing.txt"))});
  EXPECT_FALSE(fx.Exists("src/a.txt"));
  EXPECT_EQ(TShellFixture::FindNames(fx.Path("data/Trash/files")), (QStringList{"a.txt", "tree"}));
  EXPECT_EQ(fx.Read("data/Trash/files/a.txt"), "new a");
  EXPECT_TRUE(fx.Read("data/Trash/info/a.txt.trashinfo").contains("Path=" + QUrl::toPercentEncoding(fx.Path("src/a.txt"), "/")));
  QProcess gio;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), fx.Path("data"));
  gio.setProcessEnvironment(env);
  gio.start(QStringLiteral("gio"), {QStringLiteral("trash"), QStringLiteral("--list")});
  const bool ran = gio.waitForFinished(20000) && gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0;
  qputenv("XDG_DATA_HOME", oldData);
  if (!ran) GTEST_SKIP() << "gio cannot list the trash here (no gio, or no trash support in its session)";
  const QString listed = QString::fromUtf8(gio.readAllStandardOutput());
  EXPECT_TRUE(listed.contains(fx.Path("src/a.txt"))) << listed.toStdString();
  EXPECT_TRUE(listed.contains(fx.Path("src/tree"))) << listed.toStdString();
}

TEST_F(FileOperationsTest, RenameRefusesTakenAndInvalidNames) {
  struct Case {
    QString NewName;
    bool Ok;
    QString Error;
  } cases[] = {
      {QStringLiteral("b.txt"), false, QStringLiteral("Cannot rename \"a.txt\" to \"b.txt\": an object of that name already exists.")},
      {QStringLiteral("tree"), false, QStringLiteral("Cannot rename \"a.txt\" to \"tree\": an object of that name already exists.")},
      {QString(), false, QStringLiteral("\"\" is not a valid name: a name cannot be empty, \".\" or \"..\", or hold a \"/\".")},
      {QStringLiteral(".."), false, QStringLiteral("\"..\" is not a valid name: a name cannot be empty, \".\" or \"..\", or hold a \"/\".")},
      {QStringLiteral("../dst/a.txt"), false,
       QStringLiteral("\"../dst/a.txt\" is not a valid name: a name cannot be empty, \".\" or \"..\", or hold a \"/\".")},
      {QStringLiteral("A.TXT"), true, {}},
  };
  for (const Case& c : cases) {
    String error, newPath;
    EXPECT_EQ(RenameShellObject(fx.Path("src/a.txt"), c.NewName, error, &newPath), c.Ok) << c.NewName.toStdString();
    EXPECT_EQ(error, c.Error);
    if (c.Ok) EXPECT_EQ(newPath, fx.Path("src/") + c.NewName);
  }
  EXPECT_EQ(fx.Read("src/A.TXT"), "new a");
  EXPECT_EQ(fx.Read("src/b.txt"), "new b");
  EXPECT_EQ(TShellFixture::FindNames(fx.Path("dst")), QStringList{});
}

TEST_F(FileOperationsTest, NewFoldersTakeTheFirstFreeName) {
  String error;
  EXPECT_EQ(CreateNewFolder(fx.Path("dst"), error), fx.Path("dst/New Folder"));
  fx.MakeFile(QStringLiteral("dst/New Folder (2)"));
  EXPECT_EQ(CreateNewFolder(fx.Path("dst"), error), fx.Path("dst/New Folder (3)"));
  EXPECT_TRUE(QFileInfo(fx.Path("dst/New Folder (3)")).isDir());
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(CreateNewFolder(fx.Path("none"), error).isEmpty());
  EXPECT_EQ(error, QStringLiteral("Cannot create a folder in \"%1\": No such file or directory").arg(fx.Path("none")));
}

TEST(ShellClipboard, FilesTravelAsFileManagersExchangeThem) {
  const QStringList paths{QStringLiteral("/tmp/with space/#1;$(x).jpg"), QStringLiteral("/tmp/ü.png")};
  for (bool cut : {true, false}) {
    ASSERT_TRUE(ShellClipboardSetFiles(paths, cut));
    QStringList back;
    bool wasCut = !cut;
    ASSERT_TRUE(ShellClipboardGetFiles(back, wasCut));
    EXPECT_EQ(back, paths);
    EXPECT_EQ(wasCut, cut);
  }
  const std::vector<uint8_t> gnome = ClipboardGetData(QStringLiteral("x-special/gnome-copied-files"));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(gnome.data()), qsizetype(gnome.size())),
            QByteArray("copy\nfile:///tmp/with%20space/%231;$(x).jpg\nfile:///tmp/%C3%BC.png"));
  // Another program's list: comments and remote locations are left out.
  const QByteArray foreign = "# from a browser\r\nhttps://example.org/a.jpg\r\nfile:///srv/b%20c.tif\r\n";
  ASSERT_TRUE(ClipboardSetData(QStringLiteral("text/uri-list"), {foreign.begin(), foreign.end()}));
  QStringList back;
  bool cut = true;
  ASSERT_TRUE(ShellClipboardGetFiles(back, cut));
  EXPECT_EQ(back, QStringList{QStringLiteral("/srv/b c.tif")});
  EXPECT_FALSE(cut);
  ClipboardSetText(QStringLiteral("/just/text"));
  EXPECT_FALSE(ShellClipboardGetFiles(back, cut));
}

TEST(ShellVerbs, TheFileManagerGetsLocationsNeverACommandLine) {
  std::vector<std::pair<String, QStringList>> calls;
  bool answer = true;
  SetShellVerbHookForTest([&](const String& Method, const QStringList& Uris) {
    calls.emplace_back(Method, Uris);
    return answer;
  });
  String error;
  EXPECT_TRUE(ShellExploreFolder(QStringLiteral("/tmp/a b;rm -rf x"), error));
  EXPECT_TRUE(ShellShowProperties({QStringLiteral("/tmp/$(id)"), QStringLiteral("/tmp/'q'")}, error));
  answer = false;
  EXPECT_FALSE(ShellShowProperties({QStringLiteral("/tmp/x")}, error));
  EXPECT_EQ(error, QStringLiteral("Cannot show the properties: no file manager answers."));
  SetShellVerbHookForTest(nullptr);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first, QStringLiteral("ShowFolders"));
  EXPECT_EQ(calls[0].second, QStringList{QStringLiteral("file:///tmp/a%20b;rm%20-rf%20x")});
  EXPECT_EQ(calls[1].first, QStringLiteral("ShowItemProperties"));
  EXPECT_EQ(calls[1].second, (QStringList{QStringLiteral("file:///tmp/$(id)"), QStringLiteral("file:///tmp/'q'")}));
}

}  // namespace
