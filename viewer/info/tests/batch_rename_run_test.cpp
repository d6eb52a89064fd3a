// The two-step rename: names that swap, names refused before anything
// moves, a name taken between the check and the run, and runs killed
// between two moves, finished or undone by the next start.
#include "viewer/info/batch_rename_run.h"

#include "testsupport/child_run.h"
#include "testsupport/message_recorder.h"
#include "viewer/info/rename_selected_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <csignal>

#include <unistd.h>

#include "platform/rtl/tests/qstring_printer.h"

namespace {

class BatchRenameRun : public ::testing::Test {
 protected:
  QString Make(const QString& Name, const QByteArray& Body) {
    const QString path = fDir.filePath(Name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Body);
    return path;
  }
  QByteArray Body(const QString& Name) {
    QFile f(fDir.filePath(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QStringList Names() { return QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
  TRenamePreview Preview(const QStringList& From, const QStringList& To) {
    TRenamePreview p;
    for (int i = 0; i < From.size(); ++i) p.Rows.push_back({fDir.filePath(From[i]), fDir.filePath(To[i])});
    return p;
  }
  QStringList Journals() const { return QDir(fJournals.path()).entryList(QDir::Files | QDir::Hidden); }
  QTemporaryDir fDir;
  QTemporaryDir fJournals;
};

TEST_F(BatchRenameRun, FilesMaySwapAndCycleNames) {
  Make("a.jpg", "A");
  Make("b.jpg", "B");
  Make("c.jpg", "C");
  Make("keep.jpg", "K");
  int lastDone = 0, lastTotal = 0;
  const TBatchRenameResult r = RunBatchRename(Preview({"a.jpg", "b.jpg", "c.jpg", "keep.jpg"}, {"b.jpg", "c.jpg", "a.jpg", "keep.jpg"}), fJournals.path(),
                                              [&](int32_t Done, int32_t Total) {
                                                lastDone = Done;
                                                lastTotal = Total;
                                              });
  EXPECT_TRUE(r.Completed) << r.Errors.join(u'\n').toStdString();
  EXPECT_EQ(r.Renamed, 3);
  EXPECT_EQ(lastDone, 6);
  EXPECT_EQ(lastTotal, 6);
  EXPECT_EQ(Names(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "keep.jpg"}));
  EXPECT_EQ(Body("b.jpg"), "A");
  EXPECT_EQ(Body("c.jpg"), "B");
  EXPECT_EQ(Body("a.jpg"), "C");
  EXPECT_EQ(Body("keep.jpg"), "K");
  EXPECT_EQ(r.Log.size(), 3);
  EXPECT_EQ(Journals(), QStringList()) << "a finished run keeps no journal";
}

TEST_F(BatchRenameRun, APreviewWithProblemsRenamesNothing) {
  Make("a.jpg", "A");
  TRenamePreview p = Preview({"a.jpg"}, {"z.jpg"});
  p.Problems << QStringLiteral("a.jpg: two files would be named z.jpg");
  const TBatchRenameResult r = RunBatchRename(p, fJournals.path());
  EXPECT_FALSE(r.Completed);
  EXPECT_EQ(r.Renamed, 0);
  EXPECT_EQ(r.Errors, p.Problems);
  EXPECT_EQ(Names(), QStringList{"a.jpg"});
}

TEST_F(BatchRenameRun, ANameTakenMeanwhileKeepsBothFiles) {
  Make("a.jpg", "A");
  Make("b.jpg", "B");
  const TRenamePreview p = Preview({"a.jpg", "b.jpg"}, {"x.jpg", "y.jpg"});
  // Another program makes y.jpg after the names were checked.
  Make("y.jpg", "OTHER");
  const TBatchRenameResult r = RunBatchRename(p, fJournals.path());
  EXPECT_FALSE(r.Completed);
  EXPECT_EQ(r.Renamed, 1);
  ASSERT_EQ(r.Errors.size(), 1);
  EXPECT_TRUE(r.Errors[0].startsWith(fDir.filePath("b.jpg") + QStringLiteral(": not renamed to ") + fDir.filePath("y.jpg")))
      << r.Errors[0].toStdString();
  EXPECT_EQ(Names(), (QStringList{"b.jpg", "x.jpg", "y.jpg"}));
  EXPECT_EQ(Body("x.jpg"), "A");
  EXPECT_EQ(Body("b.jpg"), "B");
  EXPECT_EQ(Body("y.jpg"), "OTHER");
}

TEST_F(BatchRenameRun, AFileGoneBeforeTheRunPutsTheOthersBack) {
  Make("a.jpg", "A");
  const TRenamePreview p = Preview({"a.jpg", "gone.jpg"}, {"x.jpg", "y.jpg"});
  const TBatchRenameResult r = RunBatchRename(p, fJournals.path());
  EXPECT_FALSE(r.Completed);
  EXPECT_EQ(r.Renamed, 0);
  ASSERT_EQ(r.Errors.size(), 1);
  EXPECT_TRUE(r.Errors[0].startsWith(fDir.filePath("gone.jpg") + QStringLiteral(": cannot be renamed (")))
      << r.Errors[0].toStdString();
  EXPECT_EQ(Names(), QStringList{"a.jpg"});
}

// Runs Preview in a child process that kills itself right after move
// Point (0: never); the parent sees how the folder was left.
void RunAndKill(const TRenamePreview& Preview, const QString& Journals, int32_t Point) {
  InChild([&] {
    SetBatchRenameTestHook([Point](int32_t Move) {
      if (Move == Point) ::kill(::getpid(), SIGKILL);
    });
    RunBatchRename(Preview, Journals);
    return QByteArray();
  });
}

struct TKillCase {
  const char* Name;
  QStringList From, To;
};

const TKillCase kKillCases[] = {
    {"a swap", {"a.jpg", "b.jpg"}, {"b.jpg", "a.jpg"}},
    {"a chain", {"a.jpg", "b.jpg"}, {"b.jpg", "c.jpg"}},
    {"a cycle of three beside a file that keeps its name",
     {"a.jpg", "b.jpg", "c.jpg", "keep.jpg"},
     {"b.jpg", "c.jpg", "a.jpg", "keep.jpg"}},
    {"new names", {"a.jpg", "b.jpg", "c.jpg"}, {"x.jpg", "y.jpg", "z.jpg"}},
};

TEST_F(BatchRenameRun, AKillAtAnyMoveLeavesEveryFileUnderItsOldOrItsNewNameAfterTheNextStart) {
  for (const TKillCase& c : kKillCases) {
    QStringList moving;
    for (int i = 0; i < c.From.size(); ++i)
      if (c.From[i] != c.To[i]) moving << c.From[i];
    const int32_t moves = int32_t(moving.size()) * 2;
    for (int32_t point = 1; point <= moves; ++point) {
      SCOPED_TRACE(testing::Message() << c.Name << ", killed after move " << point << " of " << moves);
      for (const QString& name : Names()) QFile::remove(fDir.filePath(name));
      for (const QString& from : c.From) Make(from, from.toLatin1());
      RunAndKill(Preview(c.From, c.To), fJournals.path(), point);
      ASSERT_FALSE(Journals().isEmpty()) << "the plan is on disk before the first move";

      const TBatchRenameRecovery recovery = RecoverBatchRenames(fJournals.path());
      EXPECT_EQ(recovery.Errors, QStringList());
      EXPECT_EQ(Journals(), QStringList());
      // The whole run undone, or the whole run done.
      QStringList oldNames = c.From, newNames = c.To;
      oldNames.sort();
      newNames.sort();
      const bool done = Body(c.To[0]) == c.From[0].toLatin1();
      ASSERT_EQ(Names(), done ? newNames : oldNames) << Names().join(u' ').toStdString();
      for (int i = 0; i < c.From.size(); ++i)
        EXPECT_EQ(Body(done ? c.To[i] : c.From[i]), c.From[i].toLatin1()) << c.From[i].toStdString();
      // Killed once the files were away from their old names, the run is
      // completed; before, undone.
      EXPECT_EQ(done, point >= moving.size());
      const int32_t hidden = point < moving.size() ? point : (point < moves ? moves - point : 0);
      EXPECT_EQ(done ? recovery.Completed : recovery.Undone, hidden);
      EXPECT_EQ(done ? recovery.Undone : recovery.Completed, 0);
      EXPECT_EQ(recovery.Log.size(), hidden);
      if (hidden == 0) {
        EXPECT_TRUE(recovery.Empty());
        EXPECT_EQ(BatchRenameRecoveryMessage(recovery), String());
      }
      // The next start finds nothing more to do.
      EXPECT_TRUE(RecoverBatchRenames(fJournals.path()).Empty());
    }
  }
}

TEST_F(BatchRenameRun, TheRecoveryTellsWhatItDid) {
  struct {
    int32_t Undone, Completed;
    QStringList Errors;
    const char* Message;
  } const cases[] = {
      {0, 0, {}, ""},
      {1, 0, {}, "\n\rA batch rename was stopped before its end. 1 file has its old name again."},
      {0, 3, {}, "\n\rA batch rename was stopped before its end. 3 files were given their new names."},
      {2, 1, {"/p/.rename-x-1.tmp: why"},
       "\n\rA batch rename was stopped before its end. 2 files have their old names again. 1 file was given its new "
       "name.\nThese files are still under a temporary name:\n/p/.rename-x-1.tmp: why"},
  };
  for (const auto& c : cases) {
    TBatchRenameRecovery r;
    r.Undone = c.Undone;
    r.Completed = c.Completed;
    r.Errors = c.Errors;
    EXPECT_EQ(BatchRenameRecoveryMessage(r), QString::fromLatin1(c.Message));
  }
}

TEST_F(BatchRenameRun, ALivingRunsJournalIsLeftAlone) {
  Make("a.jpg", "A");
  Make("b.jpg", "B");
  bool checked = false;
  SetBatchRenameTestHook([&](int32_t Move) {
    if (Move != 1) return;
    // Another start of the program while this run is between its moves.
    EXPECT_TRUE(RecoverBatchRenames(fJournals.path()).Empty());
    EXPECT_EQ(Journals().size(), 1);
    checked = true;
  });
  const TBatchRenameResult r = RunBatchRename(Preview({"a.jpg", "b.jpg"}, {"b.jpg", "a.jpg"}), fJournals.path());
  SetBatchRenameTestHook(nullptr);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(r.Completed) << r.Errors.join(u'\n').toStdString();
  EXPECT_EQ(Body("a.jpg"), "B");
  EXPECT_EQ(Body("b.jpg"), "A");
  EXPECT_EQ(Journals(), QStringList());
}

TEST_F(BatchRenameRun, AFileThatCannotBeNamedKeepsTheJournalForTheNextStart) {
  Make("a.jpg", "A");
  Make("b.jpg", "B");
  // Killed with a.jpg away from its name; then other programs take both
  // of its names.
  RunAndKill(Preview({"a.jpg", "b.jpg"}, {"x.jpg", "y.jpg"}), fJournals.path(), 1);
  Make("a.jpg", "OTHER A");
  Make("x.jpg", "OTHER X");
  const TBatchRenameRecovery first = RecoverBatchRenames(fJournals.path());
  ASSERT_EQ(first.Errors.size(), 1);
  EXPECT_TRUE(first.Errors[0].contains(QStringLiteral(": neither ") + fDir.filePath("a.jpg") + QStringLiteral(" nor ") +
                                       fDir.filePath("x.jpg") + QStringLiteral(" can be its name (")))
      << first.Errors[0].toStdString();
  EXPECT_TRUE(BatchRenameRecoveryMessage(first).contains(QStringLiteral("still under a temporary name")));
  EXPECT_EQ(Journals().size(), 1);
  ASSERT_EQ(Names().size(), 4);
  // Once a name is free again, the next start gives it.
  QFile::remove(fDir.filePath("a.jpg"));
  const TBatchRenameRecovery second = RecoverBatchRenames(fJournals.path());
  EXPECT_EQ(second.Errors, QStringList());
  EXPECT_EQ(second.Undone, 1);
  EXPECT_EQ(Journals(), QStringList());
  EXPECT_EQ(Names(), (QStringList{"a.jpg", "b.jpg", "x.jpg"}));
  EXPECT_EQ(Body("a.jpg"), "A");
  EXPECT_EQ(Body("b.jpg"), "B");
}

// Replaces line Line (0 the header) of the one journal in Folder with Text.
void DamageJournalLine(const QString& Folder, int Line, const QByteArray& Text) {
  const QStringList names = QDir(Folder).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(names.size(), 1);
  QFile f(QDir(Folder).filePath(names[0]));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = f.readAll().split('\n');
  f.close();
  ASSERT_LT(Line, lines.size());
  lines[Line] = Text;
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(lines.join('\n'));
}

// A damaged line of a killed run's journal: the files of the readable
// lines get their names, the one of the damaged line stays hidden and is
// named to the user, and the journal stays until that file has a name.
TEST_F(BatchRenameRun, AJournalWithADamagedLineNamesTheRestAndTellsWhichFileIsStillHidden) {
  const struct {
    const char* What;
    QByteArray Line;
    bool TemporaryShown;  // the damaged line still shows the hidden file's name
  } cases[] = {
      {"identity garbled", "move x y ", true},
      {"line cut short", "move 12", false},
      {"bytes of nothing", QByteArray("\x01\x02\xFF\xFE", 4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (const QString& n : Names()) QFile::remove(fDir.filePath(n));
    Make("a.jpg", "A");
    Make("b.jpg", "B");
    Make("c.jpg", "C");
    // Killed with a.jpg and b.jpg away from their names; c.jpg still has its own.
    RunAndKill(Preview({"a.jpg", "b.jpg", "c.jpg"}, {"x.jpg", "y.jpg", "z.jpg"}), fJournals.path(), 2);
    const QStringList hidden = Names().filter(QStringLiteral(".rename-"));
    ASSERT_EQ(hidden.size(), 2);
    QByteArray line = c.Line;
    if (c.TemporaryShown) line += QFile::encodeName(fDir.filePath(hidden[1])).toPercentEncoding() + " %2Fy";
    DamageJournalLine(fJournals.path(), 2, line);  // the line of b.jpg
    const TBatchRenameRecovery first = RecoverBatchRenames(fJournals.path());
    EXPECT_EQ(first.Undone, 1);
    ASSERT_EQ(first.Errors.size(), 1);
    EXPECT_TRUE(first.Errors[0].startsWith(fDir.filePath(hidden[1]) + QStringLiteral(": its line in the list of the renames (")))
        << first.Errors[0].toStdString();
    EXPECT_TRUE(first.Errors[0].endsWith(QStringLiteral(") is damaged, so its old and new names are not known")))
        << first.Errors[0].toStdString();
    EXPECT_TRUE(BatchRenameRecoveryMessage(first).contains(QStringLiteral("\nThese files are still under a temporary name:\n") +
                                                           fDir.filePath(hidden[1])));
    EXPECT_EQ(Names(), (QStringList{hidden[1], "a.jpg", "c.jpg"}));
    EXPECT_EQ(Body("a.jpg"), "A");
    EXPECT_EQ(Journals().size(), 1) << "kept while a file is hidden";
    // The next start tells again; once the user gave the file its name the
    // journal goes.
    EXPECT_EQ(RecoverBatchRenames(fJournals.path()).Errors.size(), 1);
    ASSERT_TRUE(QFile::rename(fDir.filePath(hidden[1]), fDir.filePath("b.jpg")));
    EXPECT_TRUE(RecoverBatchRenames(fJournals.path()).Empty());
    EXPECT_EQ(Journals(), QStringList());
  }
}

// A journal whose every move line is damaged names no file to look for:
// it is kept and the user is told, rather than dropped as if its run had
// finished.
TEST_F(BatchRenameRun, AJournalThatNamesNoFileAnyMoreIsKeptAndTold) {
  QFile a(fJournals.filePath("BatchRename-1.journal"));
  ASSERT_TRUE(a.open(QIODevice::WriteOnly));
  a.write("batch rename journal 1\nmove 1\n\x01\x02\nend\n");
  a.close();
  const TBatchRenameRecovery r = RecoverBatchRenames(fJournals.path());
  ASSERT_EQ(r.Damaged.size(), 1);
  EXPECT_EQ(BatchRenameRecoveryMessage(r),
            QStringLiteral("\n\rA batch rename was stopped before its end.\nA list of the renames is damaged:\n") +
                fJournals.filePath("BatchRename-1.journal") +
                QStringLiteral(": 2 lines cannot be read, and it names no file to look for; files of its run may still be "
                               "under a temporary name \".rename-...tmp\" beside their old names. It is kept until you "
                               "remove it."));
  EXPECT_EQ(Journals(), QStringList{"BatchRename-1.journal"});
}

TEST_F(BatchRenameRun, AJournalThatCannotBeWrittenRenamesNothing) {
  Make("a.jpg", "A");
  // A file where the journal's folder should be.
  const QString blocked = fJournals.filePath("blocked");
  QFile f(blocked);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const TBatchRenameResult r = RunBatchRename(Preview({"a.jpg"}, {"z.jpg"}), blocked + QStringLiteral("/journals"));
  EXPECT_FALSE(r.Completed);
  EXPECT_EQ(r.Renamed, 0);
  EXPECT_EQ(r.Log, QStringList());
  ASSERT_EQ(r.Errors.size(), 1);
  EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("The list of the renames cannot be kept: ")))
      << r.Errors[0].toStdString();
  EXPECT_EQ(Names(), QStringList{"a.jpg"});
}

TEST_F(BatchRenameRun, WhatIsNotAJournalOfOursStays) {
  // A journal cut before its end (its run had moved nothing yet) goes, an
  // empty one or one cut in its first line too; a file of that name that is
  // not one of ours stays untouched.
  for (const char* text : {"batch rename journal 1\nmove 1 2 %2Fa %2F.t %2Fb\n", "", "batch ren"}) {
    QFile a(fJournals.filePath("BatchRename-1.journal"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write(text);
    a.close();
    EXPECT_TRUE(RecoverBatchRenames(fJournals.path()).Empty());
    EXPECT_EQ(Journals(), QStringList()) << text;
  }
  const QString foreign = fJournals.filePath("BatchRename-2.journal");
  QFile b(foreign);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  b.write("something else\n");
  b.close();
  EXPECT_TRUE(RecoverBatchRenames(fJournals.path()).Empty());
  EXPECT_EQ(Journals(), QStringList{"BatchRename-2.journal"});
}

// The batch rename window, readied for the next run, first names the files
// a killed run left hidden, so that it lists them under their real names.
TEST_F(BatchRenameRun, TheWindowFinishesAKilledRunBeforeItListsTheFiles) {
  qputenv("XDG_CONFIG_HOME", fJournals.path().toLocal8Bit());
  const QString journals = fJournals.filePath(QStringLiteral("Orlenta Viewer"));
  Make("a.jpg", "A");
  Make("b.jpg", "B");
  RunAndKill(Preview({"a.jpg", "b.jpg"}, {"x.jpg", "y.jpg"}), journals, 1);
  ASSERT_EQ(Names().size(), 2);
  TMessageRecorder messages;
  TRenameSelectedForm form;
  form.Prepare({fDir.filePath("a.jpg"), fDir.filePath("b.jpg")});
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(messages.Messages,
            QStringList{QStringLiteral("\n\rA batch rename was stopped before its end. 1 file has its old name again.")});
  EXPECT_EQ(Names(), (QStringList{"a.jpg", "b.jpg"}));
  EXPECT_EQ(Body("a.jpg"), "A");
  EXPECT_EQ(QDir(journals).entryList(QDir::Files), QStringList());
  EXPECT_EQ(form.VST1->item(0, 0)->text(), fDir.filePath("a.jpg"));
}

}  // namespace
