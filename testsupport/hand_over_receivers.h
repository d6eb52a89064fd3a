// The hand-over between the built programs, as a test sees it: photos whose
// names a hand-over list must keep whole (blanks, CJK, a line break), and for
// each program of the suite the script that reads what it was handed and the
// value that should come out. A test hands the scripts down (TProgramRun::
// HandDown), lets one program start the others, and checks each with Expect.
#pragma once

#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QStringList>

namespace hand_over {

// Three 40 x 30 JPEGs in Folder; their paths, sorted.
inline QStringList MakePhotos(const QString& Folder) {
  QDir().mkpath(Folder);
  QStringList paths;
  for (const QString& name : {QStringLiteral("a b.jpg"), QStringLiteral("line\nbreak.jpg"),
                              QStringLiteral("\u5199\u771F \u4E00.jpg")}) {
    paths << Folder + u'/' + name;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0x3070A0));
    EXPECT_TRUE(image.save(paths.last(), "JPEG")) << paths.last().toStdString();
  }
  paths.sort();
  return paths;
}

// A text as the test driver logs it.
inline QString Logged(QString Text) {
  Text.replace(u'\n', QStringLiteral("\\n"));
  Text.replace(u'\r', QStringLiteral("\\r"));
  return Text;
}

struct TReceiver {
  QString Program;
  QStringList Script;  // reads what came, then quits
  QString Key;         // the value it prints
  QString Expected;    // a "|"-joined list is compared sorted
};

// The Editor opens each file as a document, captioned with its path.
inline TReceiver Editor(const QStringList& Photos) {
  QStringList captions;
  for (const QString& p : Photos) captions << Logged(p) + QStringLiteral(" - (40 x 30) @ 100 %");
  return {QStringLiteral("Editor"),
          {QStringLiteral("until\tFormTabsBar\tcount\t%1").arg(Photos.size()), QStringLiteral("print\tMainForm\tDocuments")},
          QStringLiteral("MainForm.Documents"), captions.join(u'|')};
}

// TesselineViewer lists the files.
inline TReceiver TesselineViewer(const QStringList& Photos) {
  QStringList shown;
  for (const QString& p : Photos) shown << Logged(p);
  return {QStringLiteral("TesselineViewer"),
          {QStringLiteral("until\tJvListBox1\trows\t%1").arg(Photos.size()), QStringLiteral("print\tJvListBox1\tItems")},
          QStringLiteral("JvListBox1.Items"), shown.join(u'|')};
}

// Velora shows a folder handed over in its folder box.
inline TReceiver VeloraFolder(const QString& Folder) {
  return {QStringLiteral("Velora"),
          {QStringLiteral("until\tEdit_CurrentFolders\tcurrentText\t") + Logged(Folder),
           QStringLiteral("print\tEdit_CurrentFolders\tcurrentText")},
          QStringLiteral("Edit_CurrentFolders.currentText"), Logged(Folder)};
}

// Velora lists files handed over as its custom show.
inline TReceiver VeloraCustomShow(const QStringList& Photos) {
  QStringList shown;
  for (const QString& p : Photos) shown << Logged(p);
  return {QStringLiteral("Velora"),
          {QStringLiteral("until\tCustomShowListBox1\trows\t%1").arg(Photos.size()),
           QStringLiteral("print\tCustomShowListBox1\titems")},
          QStringLiteral("CustomShowListBox1.items"), shown.join(u'|')};
}

// Search starts on the folder.
inline TReceiver Search(const QString& Folder) {
  return {QStringLiteral("Search"),
          {QStringLiteral("until\tEdit_Location\tcurrentText\t") + Logged(Folder),
           QStringLiteral("print\tEdit_Location\tcurrentText")},
          QStringLiteral("Edit_Location.currentText"), Logged(Folder)};
}

// Quobbin only starts.
inline TReceiver Quobbin() {
  return {QStringLiteral("Quobbin"), {QStringLiteral("print\tQuobbinForm\tvisible")}, QStringLiteral("QuobbinForm.visible"),
          QStringLiteral("true")};
}

// Hands the receivers' scripts down for the next program Run starts.
inline void HandDown(TProgramRun& Run, const std::vector<TReceiver>& Receivers) {
  for (const TReceiver& r : Receivers) Run.HandDown(r.Program, r.Script + QStringList{QStringLiteral("quit")});
}

// Waits for the receiver started by another program, checks what it shows
// and that it said nothing, and waits for its end.
inline void Expect(const TProgramRun& Run, const TReceiver& R) {
  const QStringList log = Run.WaitForValue(R.Program, R.Key);
  const std::string all = R.Program.toStdString() + ":\n" + log.join(u'\n').toStdString();
  QString value = TProgramRun::Value(log, R.Key);
  if (R.Expected.contains(u'|')) {
    QStringList items = value.split(u'|');
    items.sort();
    value = items.join(u'|');
  }
  EXPECT_EQ(value, R.Expected) << all;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
  EXPECT_TRUE(Run.WaitForEnd(R.Program)) << all;
}

}  // namespace hand_over
