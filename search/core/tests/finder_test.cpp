#include "search/core/find_file.h"

#include "platform/rtl/sysutils.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <mutex>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteFile(const QString& Path, qint64 Size, const QDateTime& Modified) {
  QDir().mkpath(QFileInfo(Path).path());
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  f.write(QByteArray(Size, 'x'));
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(Modified, QFileDevice::FileModificationTime));
}

// A tree with names in mixed case, hidden files and folders, three levels,
// sizes from 0 to 5000 bytes and modification days a month apart.
class FinderTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Root = QDir(Dir.path()).canonicalPath();
    const char* names[] = {"a.jpg",         "B.JPG",          "c.png",          "notes.txt",     "README",
                           "sub1/d.jpg",    "sub1/e.TXT",     "sub1/deep/f.jpg", "sub1/deep/g.png", "sub2/h.jpeg",
                           "sub2/.hidden.jpg", ".secret/i.jpg", "sub2/x.jpg.bak", "sub10/j.jpg"};
    int n = 0;
    for (const char* name : names) {
      WriteFile(Root + "/" + name, qint64(n) * 397, QDateTime(QDate(2026, 1 + n % 12, 15), QTime(10, 30)));
      ++n;
    }
  }

  QStringList Find(const QStringList& Tests) const {
    QProcess p;
    p.start(QStringLiteral("find"), QStringList{Root, QStringLiteral("-mindepth"), QStringLiteral("1")} + Tests);
    EXPECT_TRUE(p.waitForFinished(30000));
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    out.sort();
    return out;
  }

  QStringList Run(TFindFile& Finder) const {
    QStringList out;
    Finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { out << d.Location + d.Name; };
    Finder.Execute();
    out.sort();
    return out;
  }

  QTemporaryDir Dir;
  QString Root;
};

struct FindCase {
  const char* Label;
  std::function<void(TSearchCriteria&, const QString& Root)> Set;
  QStringList FindTests;
};

TEST_F(FinderTree, ReportsWhatFindReports) {
  const QStringList visible{"-not", "-path", "*/.*", "-not", "-type", "d"};
  const FindCase cases[] = {
      {"every visible file", [](TSearchCriteria&, const QString&) {}, visible},
      {"one mask, any case", [](TSearchCriteria& c, const QString&) { c.Files().SetFileName("*.jpg"); },
       visible + QStringList{"-iname", "*.jpg"}},
      {"two masks", [](TSearchCriteria& c, const QString&) { c.Files().SetFileName("*.jpg;*.txt"); },
       visible + QStringList{"(", "-iname", "*.jpg", "-o", "-iname", "*.txt", ")"}},
      {"no subfolders", [](TSearchCriteria& c, const QString&) { c.Files().SetSubfolders(false); },
       visible + QStringList{"-maxdepth", "1"}},
      {"maximum level 2", [](TSearchCriteria& c, const QString&) { c.Files().SetMaxLevel(2); },
       visible + QStringList{"-maxdepth", "2"}},
      {"minimum level 2", [](TSearchCriteria& c, const QString&) { c.Files().SetMinLevel(2); },
       visible + QStringList{"-mindepth", "2"}},
      {"levels in the location", [](TSearchCriteria& c, const QString& r) { c.Files().SetLocation("3-3>" + r); },
       visible + QStringList{"-mindepth", "3", "-maxdepth", "3"}},
      {"size range",
       [](TSearchCriteria& c, const QString&) {
         c.Size().Min = 794;
         c.Size().Max = 2382;
       },
       visible + QStringList{"-size", "+793c", "-size", "-2383c"}},
      {"masks and a size bound",
       [](TSearchCriteria& c, const QString&) {
         c.Files().SetFileName("*.jpg;*.png");
         c.Size().Min = 1000;
       },
       visible + QStringList{"(", "-iname", "*.jpg", "-o", "-iname", "*.png", ")", "-size", "+999c"}},
      {"read-only files",
       [](TSearchCriteria& c, const QString& r) {
         QFile::setPermissions(r + "/c.png", QFile::ReadOwner | QFile::ReadGroup);
         QFile::setPermissions(r + "/sub1/deep/f.jpg", QFile::ReadOwner);
         c.Attributes().SetReadonly(fsSet);
       },
       visible + QStringList{"-not", "-perm", "/222"}},
      {"modified after a date",
       [](TSearchCriteria& c, const QString&) { c.TimeStamp().ModifiedAfter = EncodeDate(2026, 6, 1); },
       visible + QStringList{"-newermt", "2026-06-01 00:00:00"}},
      {"modified before a date",
       [](TSearchCriteria& c, const QString&) { c.TimeStamp().ModifiedBefore = EncodeDate(2026, 4, 15); },
       visible + QStringList{"-not", "-newermt", "2026-04-16 00:00:00"}},
      {"exclusion filter", [](TSearchCriteria& c, const QString&) { c.Files().Filters().Add("*/SUB1/*"); },
       visible + QStringList{"-not", "-ipath", "*/sub1/*"}},
      {"hidden entries wanted",
       [](TSearchCriteria& c, const QString&) {
         c.Attributes().SetHidden(fsIgnore);
         c.Files().SetFileName("*.jpg");
       },
       QStringList{"-not", "-type", "d", "-iname", "*.jpg"}},
      {"folders only",
       [](TSearchCriteria& c, const QString&) { c.Attributes().SetDirectory(fsSet); },
       QStringList{"-type", "d", "-not", "-path", "*/.*"}},
  };
  for (const auto& c : cases) {
    TFindFile finder;
    finder.Criteria().Files().SetLocation(Root);
    c.Set(finder.Criteria(), Root);
    EXPECT_EQ(Run(finder), Find(c.FindTests)) << c.Label;
  }
}

TEST_F(FinderTree, ReportsDetailsAsStatSeesThem) {
  TFindFile finder;
  finder.Criteria().Files().SetLocation(Root);
  finder.Criteria().Files().SetFileName("notes.txt");
  QFile::setPermissions(Root + "/notes.txt", QFile::ReadOwner | QFile::ReadGroup);
  std::vector<TFileDetails> found;
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { found.push_back(d); };
  finder.Execute();
  ASSERT_EQ(found.size(), 1u);
  const QFileInfo info(Root + "/notes.txt");
  EXPECT_EQ(found[0].Location, Root + "/");
  EXPECT_EQ(found[0].Size(), info.size());
  EXPECT_EQ(found[0].Attributes(), uint32_t(FILE_ATTRIBUTE_READONLY));
  EXPECT_NEAR(found[0].ModifiedTime(), EncodeDate(2026, 4, 15) + EncodeTime(10, 30, 0, 0), 1e-6);
}

// A search by name alone reports a file as its folder listed it; its size,
// times and attributes are read the first time one is asked for, and kept.
// A file gone by then has size 0, no times and the attributes its listing
// told. A search whose criteria need them read them while it ran.
TEST_F(FinderTree, DetailsAreReadWhenFirstAskedAndKept) {
  const QDateTime later(QDate(2026, 11, 2), QTime(8, 5));
  const TDateTime laterValue = EncodeDate(2026, 11, 2) + EncodeTime(8, 5, 0, 0);
  const TDateTime listedValue = EncodeDate(2026, 4, 15) + EncodeTime(10, 30, 0, 0);
  const qint64 listedSize = 3 * 397;
  struct Case {
    const char* Label;
    bool SizeBound;      // the search has a size bound (it must read the file)
    bool AskFirst;       // the record is asked once before the file changes
    bool Remove;         // the file is removed, else rewritten to 5 bytes at `later`
    int64_t Size;
    bool LaterTime;      // the modification time expected is `later`'s
    bool NoTimes;        // every time is 0
  };
  const Case cases[] = {
      {"name alone, changed before asked", false, false, false, 5, true, false},
      {"name alone, removed before asked", false, false, true, 0, false, true},
      {"name alone, asked before removed", false, true, true, listedSize, false, false},
      {"size bound, removed after the search", true, false, true, listedSize, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    const QString path = Root + "/notes.txt";
    WriteFile(path, listedSize, QDateTime(QDate(2026, 4, 15), QTime(10, 30)));
    TFindFile finder;
    finder.Criteria().Files().SetLocation(Root);
    finder.Criteria().Files().SetFileName("NOTES.*");
    if (c.SizeBound) finder.Criteria().Size().Min = 1;
    std::vector<TFileDetails> found;
    finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { found.push_back(d); };
    finder.Execute();
    ASSERT_EQ(found.size(), 1u);
    if (c.AskFirst) EXPECT_EQ(found[0].Size(), listedSize);
    if (c.Remove)
      ASSERT_TRUE(QFile::remove(path));
    else
      WriteFile(path, 5, later);
    const TFileDetails copy = found[0];  // a copy asks the file as the record would
    for (const TFileDetails* d : {static_cast<const TFileDetails*>(&found[0]), &copy}) {
      EXPECT_EQ(d->Name, "notes.txt");
      EXPECT_EQ(d->Size(), c.Size);
      EXPECT_EQ(d->Attributes(), 0u);
      if (c.NoTimes) {
        EXPECT_EQ(d->ModifiedTime(), 0);
        EXPECT_EQ(d->CreatedTime(), 0);
        EXPECT_EQ(d->AccessedTime(), 0);
      } else {
        EXPECT_NEAR(d->ModifiedTime(), c.LaterTime ? laterValue : listedValue, 1e-6);
        EXPECT_NE(d->AccessedTime(), 0);
      }
    }
    // Once read, a record keeps its answers whatever happens to the file.
    const int64_t kept = found[0].Size();
    WriteFile(path, 77, later);
    EXPECT_EQ(found[0].Size(), kept);
  }
}

// A gone hidden file keeps the hidden bit its name gave in the listing.
TEST_F(FinderTree, AGoneFileKeepsTheAttributesItsListingTold) {
  TFindFile finder;
  finder.Criteria().Files().SetLocation(Root + "/sub2");
  finder.Criteria().Files().SetFileName(".hidden.jpg");
  finder.Criteria().Attributes().SetHidden(fsIgnore);
  std::vector<TFileDetails> found;
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { found.push_back(d); };
  finder.Execute();
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(QFile::remove(Root + "/sub2/.hidden.jpg"));
  EXPECT_EQ(found[0].Attributes(), uint32_t(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(found[0].Size(), 0);
}

TEST_F(FinderTree, FolderNamedTwiceAndOverlappingMasksReportOnce) {
  TFindFile finder;
  finder.Criteria().Files().SetLocation(Root + ";" + Root + "/;" + Root + "/sub1");
  finder.Criteria().Files().SetFileName("*.jpg;a*");
  QStringList expected = Find({"-not", "-path", "*/.*", "-iname", "*.jpg"});
  EXPECT_EQ(Run(finder), expected);
}

TEST_F(FinderTree, FolderAnswersSkipFilesOrSubfolders) {
  struct { TFolderIgnore Answer; QStringList FindTests; } cases[] = {
      {fiJustThis, {"-not", "-path", "*/.*", "-type", "f", "-not", "-regex", ".*/sub1/[^/]*"}},
      {fiJustSubfolders, {"-not", "-path", "*/.*", "-type", "f", "-not", "-path", "*/sub1/*/*"}},
      {fiThisAndSubfolders, {"-not", "-path", "*/.*", "-type", "f", "-not", "-path", "*/sub1/*"}},
  };
  for (const auto& c : cases) {
    TFindFile finder;
    finder.Criteria().Files().SetLocation(Root);
    QStringList folders;
    finder.OnFolderChange = [&](TObject*, const String& Folder, TFolderIgnore& Ignore) {
      folders << Folder;
      if (Folder == Root + "/sub1/") Ignore = c.Answer;
    };
    QStringList got = Run(finder);
    EXPECT_EQ(got, Find(c.FindTests)) << int(c.Answer);
    EXPECT_TRUE(folders.contains(Root + "/")) << int(c.Answer);
  }
}

TEST_F(FinderTree, AbortStopsTheWalkAndTheRemainingTargets) {
  TFindFile finder;
  finder.Criteria().Files().SetLocation(Root + "/sub2;" + Root + "/sub1;" + Root);
  QStringList folders;
  int finished = 0;
  bool abortedInFinish = false;
  finder.OnFolderChange = [&](TObject*, const String& Folder, TFolderIgnore&) {
    folders << Folder;
    finder.Execute();  // busy: returns at once, no nested search
    if (Folder == Root + "/sub1/") finder.Abort();
  };
  finder.OnSearchFinish = [&](TObject*) {
    ++finished;
    abortedInFinish = finder.Aborted();
    EXPECT_FALSE(finder.Busy());
  };
  QStringList files;
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { files << d.Location + d.Name; };
  finder.Execute();
  EXPECT_EQ(folders, (QStringList{Root + "/sub2/", Root + "/sub1/"}));
  files.sort();
  EXPECT_EQ(files, (QStringList{Root + "/sub2/h.jpeg", Root + "/sub2/x.jpg.bak"}));
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(abortedInFinish);
  finder.Abort();  // idle: nothing changes
  EXPECT_TRUE(finder.Aborted());
  EXPECT_FALSE(finder.Busy());
}

TEST_F(FinderTree, AThrowingHandlerStillFinishesTheSearch) {
  TFindFile finder;
  finder.Criteria().Files().SetLocation(Root);
  int finished = 0;
  finder.OnSearchFinish = [&](TObject*) { ++finished; };
  finder.OnFileMatch = [&](TObject*, const TFileDetails&) { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(finder.Execute(), std::runtime_error);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(finder.Busy());
  EXPECT_EQ(finder.CurrentLevel(), 0);
}

TEST_F(FinderTree, ThreadedSearchFinishesInTheCreatingThread) {
  TFindFile finder;
  finder.Threaded = true;
  finder.Criteria().Files().SetLocation(Root);
  finder.Criteria().Files().SetFileName("*.jpg");
  QStringList files;
  std::mutex lock;
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) {
    std::lock_guard<std::mutex> hold(lock);
    files << d.Location + d.Name;
  };
  bool finishedHere = false;
  finder.OnSearchFinish = [&](TObject*) { finishedHere = QThread::currentThread() == qApp->thread(); };
  finder.Execute();
  finder.Execute();  // busy: no second search
  ASSERT_TRUE(QTest::qWaitFor([&] { return !finder.Busy(); }, 20000));
  EXPECT_TRUE(finishedHere);
  files.sort();
  EXPECT_EQ(files, Find({"-not", "-path", "*/.*", "-iname", "*.jpg"}));
}

TEST_F(FinderTree, DestroyingARunningThreadedSearchWaitsForIt) {
  for (int i = 0; i < 50; ++i) WriteFile(Root + QString("/many/%1.jpg").arg(i), 1, QDateTime::currentDateTime());
  int finished = 0;
  {
    TFindFile finder;
    finder.Threaded = true;
    finder.Criteria().Files().SetLocation(Root);
    finder.OnFileMatch = [&](TObject*, const TFileDetails&) {};
    finder.OnSearchFinish = [&](TObject*) { ++finished; };
    finder.Execute();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(finished, 0);  // not fired while being destroyed
}

TEST(Finder, SymlinkLoopsEndAndLinksAreEnteredOnlyWhenAsked) {
  QTemporaryDir dir;
  const QString root = QDir(dir.path()).canonicalPath();
  WriteFile(root + "/a/one.txt", 3, QDateTime::currentDateTime());
  WriteFile(root + "/other/two.txt", 3, QDateTime::currentDateTime());
  ASSERT_EQ(::symlink("..", QFile::encodeName(root + "/a/up").constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(root + "/other").constData(), QFile::encodeName(root + "/a/out").constData()), 0);
  ASSERT_EQ(::symlink("loop2", QFile::encodeName(root + "/a/loop1").constData()), 0);
  ASSERT_EQ(::symlink("loop1", QFile::encodeName(root + "/a/loop2").constData()), 0);
  for (bool follow : {false, true}) {
    TFindFile finder;
    finder.FollowLinks = follow;
    finder.Criteria().Files().SetLocation(root + "/a");
    finder.Criteria().Files().SetFileName("*.txt");
    QStringList files;
    finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { files << d.Location + d.Name; };
    finder.Execute();
    files.sort();
    // Following links, "other" is reached twice (through "up" and "out")
    // but walked once, and "a" is not walked again through "up".
    const QStringList expected = follow ? QStringList{root + "/a/one.txt", root + "/a/up/other/two.txt"}
                                        : QStringList{root + "/a/one.txt"};
    EXPECT_EQ(files, expected) << follow;
  }
  // The links themselves are entries with the link attribute.
  TFindFile finder;
  finder.Criteria().Files().SetLocation(root + "/a");
  finder.Criteria().Attributes().Clear();
  finder.Criteria().Attributes().SetReparsePoint(fsSet);
  finder.Criteria().Files().SetSubfolders(false);
  QStringList links;
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { links << d.Name; };
  finder.Execute();
  links.sort();
  EXPECT_EQ(links, (QStringList{"loop1", "loop2", "out", "up"}));
}

TEST(Finder, AFifoIsListedButNeverOpened) {
  QTemporaryDir dir;
  const QString root = QDir(dir.path()).canonicalPath();
  ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
  WriteFile(root + "/text.txt", 0, QDateTime::currentDateTime());
  QFile f(root + "/text.txt");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("the phrase is here");
  f.close();
  TFindFile finder;
  finder.Criteria().Files().SetLocation(root);
  finder.Criteria().Content().SetPhrase("phrase");
  QStringList files;
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { files << d.Name; };
  finder.Execute();  // would block for ever if the FIFO were opened for reading
  EXPECT_EQ(files, QStringList{"text.txt"});
  finder.Criteria().Content().SetPhrase(String());
  files.clear();
  finder.Execute();
  files.sort();
  EXPECT_EQ(files, (QStringList{"pipe", "text.txt"}));
}

// Folders are opened in their open parents down to a depth, and by their
// paths below it; a tree deeper than that is walked all the same, every
// sibling too.
TEST(Finder, ADeepTreeIsWalkedToTheBottom) {
  QTemporaryDir dir;
  const QString root = QDir(dir.path()).canonicalPath();
  QString folder = root;
  for (int level = 1; level <= 150; ++level) {
    folder += "/d";
    if (level % 25 == 0 || (level >= 126 && level <= 131)) {
      WriteFile(folder + QStringLiteral("/f%1.jpg").arg(level), 1, QDateTime::currentDateTime());
      WriteFile(folder + "/side/s.JPG", 1, QDateTime::currentDateTime());
    }
  }
  WriteFile(folder + "/bottom.jpg", 1, QDateTime::currentDateTime());
  TFindFile finder;
  finder.Criteria().Files().SetLocation(root);
  finder.Criteria().Files().SetFileName("*.jpg");
  QStringList found;
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { found << d.Location + d.Name; };
  QStringList errors;
  finder.OnFolderError = [&](TObject*, const String&, const String& Message) { errors << Message; };
  finder.Execute();
  found.sort();
  QProcess p;
  p.start("find", {root, "-iname", "*.jpg"});
  ASSERT_TRUE(p.waitForFinished(30000));
  QStringList expected = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  expected.sort();
  EXPECT_EQ(expected.size(), 25);
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Names of ASCII alone are matched as their bytes, any other after decoding;
// a mask with a character beyond ASCII may still take an ASCII name (the
// Kelvin sign folds to 'k'), and a mask ending in ".*" takes names without a dot.
TEST(Finder, MasksFoldNamesAndMasksBeyondAscii) {
  QTemporaryDir dir;
  const QString root = QDir(dir.path()).canonicalPath();
  for (const char16_t* name : {u"a.kpg", u"b.jpg", u"\u00e9t\u00e9.JPG", u"noext", u"c.JPEG", u"\u00c9T\u00c9"})
    WriteFile(root + "/" + String::fromUtf16(name), 1, QDateTime::currentDateTime());
  struct { const char16_t* Masks; QStringList Expected; } cases[] = {
      {u"*.jpg", {"b.jpg", "\u00e9t\u00e9.JPG"}},
      {u"*.\u212apg", {"a.kpg"}},
      {u"*.JPG;*.\u212aPG", {"a.kpg", "b.jpg", "\u00e9t\u00e9.JPG"}},
      {u"?.jp*", {"b.jpg", "c.JPEG"}},
      {u"*.jpeg;*XT", {"c.JPEG", "noext"}},
      {u"*.longer-than-any-name", {}},
      {u"noext.*", {"noext"}},
      {u"\u00e9t\u00e9.*", {"\u00c9T\u00c9", "\u00e9t\u00e9.JPG"}},
      {u"*.*", {"a.kpg", "b.jpg", "c.JPEG", "noext", "\u00c9T\u00c9", "\u00e9t\u00e9.JPG"}},
  };
  for (const auto& c : cases) {
    TFindFile finder;
    finder.Criteria().Files().SetLocation(root);
    finder.Criteria().Files().SetFileName(String::fromUtf16(c.Masks));
    QStringList files;
    finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { files << d.Name; };
    finder.Execute();
    files.sort();
    EXPECT_EQ(files, c.Expected) << String::fromUtf16(c.Masks).toStdString();
  }
}

TEST(Finder, MissingTargetIsReportedAndTheOthersAreStillSearched) {
  QTemporaryDir dir;
  const QString root = QDir(dir.path()).canonicalPath();
  WriteFile(root + "/ok/one.txt", 1, QDateTime::currentDateTime());
  TFindFile finder;
  finder.Criteria().Files().SetLocation(root + "/gone;" + root + "/ok");
  QStringList errors, files;
  finder.OnFolderError = [&](TObject*, const String&, const String& Message) { errors << Message; };
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { files << d.Name; };
  finder.Execute();
  EXPECT_EQ(errors, QStringList{"Cannot read folder \"" + root + "/gone/\": No such file or directory"});
  EXPECT_EQ(files, QStringList{"one.txt"});
}

// Runs Body as a user that cannot read a folder. As root (where permissions
// do not stop reading) the walk runs in a child process that gives up root.
TEST(Finder, UnreadableFolderIsReportedNotFatal) {
  QTemporaryDir dir;
  const QString root = QDir(dir.path()).canonicalPath();
  WriteFile(root + "/open/one.txt", 1, QDateTime::currentDateTime());
  WriteFile(root + "/shut/two.txt", 1, QDateTime::currentDateTime());
  WriteFile(root + "/z.txt", 1, QDateTime::currentDateTime());
  ::chmod(QFile::encodeName(root).constData(), 0755);
  ::chmod(QFile::encodeName(root + "/open").constData(), 0755);
  ::chmod(QFile::encodeName(root + "/shut").constData(), 0700);
  auto walk = [&] {
    TFindFile finder;
    finder.Criteria().Files().SetLocation(root);
    QStringList out;
    finder.OnFolderError = [&](TObject*, const String&, const String& Message) { out << "error: " + Message; };
    finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { out << d.Location + d.Name; };
    finder.Execute();
    out.sort();
    return out;
  };
  const QStringList expected{root + "/open/one.txt", root + "/z.txt",
                             "error: Cannot read folder \"" + root + "/shut/\": Permission denied"};
  QStringList sortedExpected = expected;
  sortedExpected.sort();
  if (::geteuid() != 0) {
    ::chmod(QFile::encodeName(root + "/shut").constData(), 0);
    EXPECT_EQ(walk(), sortedExpected);
    ::chmod(QFile::encodeName(root + "/shut").constData(), 0700);
    return;
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const QByteArray text = walk().join('\n').toUtf8();
    const ssize_t written = ::write(fds[1], text.constData(), size_t(text.size()));
    ::_exit(written == text.size() ? 0 : 4);
  }
  ::close(fds[1]);
  QByteArray text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(QString::fromUtf8(text).split('\n'), sortedExpected);
}

// File times become local date-times with the zone's offset of that very
// second, also in the hour a zone changes its offset, where the offset kept
// from the hour before no longer holds: on the hour (central Europe) and on
// the half hour (Lord Howe Island, whose change falls mid-way through an
// hour of UTC). The times go in order, as a folder's files would.
TEST(LocalTimes, FollowTheZonesOffsetAcrossItsChanges) {
  struct TZone {
    const char* Rule;
    int64_t Change;  // a change of offset, seconds since 1970 (UTC)
  };
  const TZone zones[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1774746000},      // 2026-03-29 01:00 UTC
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1792890000},      // 2026-10-25 01:00 UTC
      {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", 1791041400},  // 2026-10-03 15:30 UTC
  };
  const QByteArray oldZone = qgetenv("TZ");
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  for (const TZone& z : zones) {
    SCOPED_TRACE(z.Rule);
    qputenv("TZ", z.Rule);
    ::tzset();
    TLocalTimes times;
    for (int64_t t = z.Change - 5400; t <= z.Change + 5400; t += 599) {
      const time_t at = time_t(t);
      struct tm local {};
      ASSERT_NE(::localtime_r(&at, &local), nullptr);
      const int32_t tenths = int32_t(t % 7) * 1234567;  // a part of a second, in 100 ns
      const TIEFileTime fileTime = TIEFileTime(t + 11644473600LL) * 10000000u + TIEFileTime(tenths);
      const double expected = double((t + local.tm_gmtoff) * 1000 + tenths / 10000) / 86400000.0 + 25569.0;
      EXPECT_EQ(times.Of(fileTime), expected) << "at " << t;
    }
  }
  if (hadZone)
    qputenv("TZ", oldZone);
  else
    qunsetenv("TZ");
  ::tzset();
}

}  // namespace
