// The two-step rename: names that swap, names refused before anything
// moves, and a name taken between the check and the run.
#include "viewer/info/batch_rename_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
  QTemporaryDir fDir;
};

TEST_F(BatchRenameRun, FilesMaySwapAndCycleNames) {
  Make("a.jpg", "A");
  Make("b.jpg", "B");
  Make("c.jpg", "C");
  Make("keep.jpg", "K");
  int lastDone = 0, lastTotal = 0;
  const TBatchRenameResult r = RunBatchRename(Preview({"a.jpg", "b.jpg", "c.jpg", "keep.jpg"}, {"b.jpg", "c.jpg", "a.jpg", "keep.jpg"}),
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
}

TEST_F(BatchRenameRun, APreviewWithProblemsRenamesNothing) {
  Make("a.jpg", "A");
  TRenamePreview p = Preview({"a.jpg"}, {"z.jpg"});
  p.Problems << QStringLiteral("a.jpg: two files would be named z.jpg");
  const TBatchRenameResult r = RunBatchRename(p);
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
  const TBatchRenameResult r = RunBatchRename(p);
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
  const TBatchRenameResult r = RunBatchRename(p);
  EXPECT_FALSE(r.Completed);
  EXPECT_EQ(r.Renamed, 0);
  ASSERT_EQ(r.Errors.size(), 1);
  EXPECT_TRUE(r.Errors[0].startsWith(fDir.filePath("gone.jpg") + QStringLiteral(": cannot be renamed (")))
      << r.Errors[0].toStdString();
  EXPECT_EQ(Names(), QStringList{"a.jpg"});
}

}  // namespace
