// The built Editor started as a user starts it, with a settings folder of
// the test's own, and used through its windows.
#include "editor/tests/editor_run_fixture.h"
#include "editor/tests/editor_test_support.h"
#include "platform/widgets/storage/app_storage.h"
#include "suite/hand_over.h"
#include "testsupport/hand_over_receivers.h"
#include "testsupport/photo_metadata.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

// What an outside program prints, or an empty string when it is missing.
QString RunTool(const QString& Tool, const QStringList& Arguments) {
  if (QStandardPaths::findExecutable(Tool).isEmpty()) return {};
  QProcess p;
  p.start(Tool, Arguments);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class EditorProgram : public EditorRunTest {
 protected:
  QString File(const QString& Name, const QByteArray& Bytes) {
    const QString path = fHome.filePath(Name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    return path;
  }
  QString Settings(const QString& Name) const { return fRun->SettingsFolder() + u'/' + Name; }
};

TEST_F(EditorProgram, HandOverListAndCommandLineOpenTheirPhotosAndNameEveryFileThatFails) {
  const QString a = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("a.jpg"));
  const QString b = Photo(QStringLiteral("icc-profile.jpeg"), QStringLiteral("b.jpg"));
  if (a.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString bad = File(QStringLiteral("bad.jpg"), QByteArray("\xFF\xD8 not really a JPEG"));
  const QString notes = File(QStringLiteral("notes.txt"), QByteArray("text"));
  const QString missing = fHome.filePath(QStringLiteral("missing.png"));
  ASSERT_TRUE(WriteHandOverFile(Settings(QStringLiteral("EditorFiles.txt")), {a, bad}));
  {
    // Written a while ago: the list is complete and is taken at the start.
    QFile list(Settings(QStringLiteral("EditorFiles.txt")));
    ASSERT_TRUE(list.open(QIODevice::ReadWrite));
    list.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
  }
  const QStringList log =
      fRun->Run(Exe, {b, missing, notes},
                {QStringLiteral("until\tFormTabsBar\tcount\t2"), QStringLiteral("wait\t300"),
                 QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("print\tCrop1\tenabled"),
                 QStringLiteral("quit")});
  EXPECT_EQ(DocumentNames(TProgramRun::Value(log, QStringLiteral("MainForm.Documents"))), QStringList({a, b})) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Crop1.enabled")), QStringLiteral("true"));
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 2) << Text(log);
  // One message for each list run, each file named with its reason.
  EXPECT_EQ(messages[0], QStringLiteral("This file could not be opened:\\n") + bad +
                             QStringLiteral(": JPEG file could not be read: it is damaged, truncated or of a kind the "
                                            "reader does not know"));
  EXPECT_EQ(messages[1], QStringLiteral("These files could not be opened:\\n") + missing +
                             QStringLiteral(": the file does not exist\\n") + notes +
                             QStringLiteral(": the Editor cannot read files of this kind"));
  // The list is gone once its files were opened, and so is its claim.
  EXPECT_FALSE(QFile::exists(Settings(QStringLiteral("EditorFiles.txt"))));
  EXPECT_FALSE(QFile::exists(Settings(QStringLiteral("EditorFiles.txt.claimed"))));
}

TEST_F(EditorProgram, AHandedOverFileWhoseNameHoldsALineBreakIsOpenedWhole) {
  const QString a = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("a.jpg"));
  const QString odd = Photo(QStringLiteral("icc-profile.jpeg"), QStringLiteral("new\nline.jpg"));
  if (a.isEmpty() || odd.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  ASSERT_TRUE(WriteHandOverFile(Settings(QStringLiteral("EditorFiles.txt")), {odd, a}));
  {
    QFile list(Settings(QStringLiteral("EditorFiles.txt")));
    ASSERT_TRUE(list.open(QIODevice::ReadWrite));
    list.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
  }
  const QStringList log = fRun->Run(Exe, {},
                                    {QStringLiteral("until\tFormTabsBar\tcount\t2"), QStringLiteral("wait\t300"),
                                     QStringLiteral("print\tFormTabsBar\tcount"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FormTabsBar.count")), QStringLiteral("2")) << Text(log);
  EXPECT_EQ(TProgramRun::Messages(log), QStringList()) << Text(log);
  EXPECT_FALSE(QFile::exists(Settings(QStringLiteral("EditorFiles.txt"))));
}

// A name may end in a blank or a tab here: such a JPEG opens, handed over
// or on the command line, by its whole name; a text file so named is still
// refused with the reason.
TEST_F(EditorProgram, PhotosWhoseNamesEndInABlankOrATabOpenHandedOverAndFromTheCommandLine) {
  struct Case {
    const char* Name;
    bool HandedOver;
  } cases[] = {{"handed blank.jpg ", true},
               {"handed tab.jpg\t", true},
               {"argument blank.JPG ", false},
               {"argument tabs.jpeg\t\t", false}};
  QStringList handed, arguments, expected;
  for (const Case& c : cases) {
    const QString path = Photo(QStringLiteral("bug725582-testrotate.jpg"), QString::fromLatin1(c.Name));
    if (path.isEmpty()) GTEST_SKIP() << NoEditorSamples;
    ASSERT_TRUE(QFile::exists(path)) << c.Name;
    (c.HandedOver ? handed : arguments) << path;
  }
  // The captions show the names; the comparison leaves their ends out.
  for (const QString& p : handed + arguments) expected << p.trimmed();
  const QString notes = File(QStringLiteral("notes.txt "), QByteArray("text"));
  ASSERT_TRUE(WriteHandOverFile(Settings(QStringLiteral("EditorFiles.txt")), handed));
  {
    QFile list(Settings(QStringLiteral("EditorFiles.txt")));
    ASSERT_TRUE(list.open(QIODevice::ReadWrite));
    list.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
  }
  const QStringList log = fRun->Run(Exe, QStringList(arguments) << notes,
                                    {QStringLiteral("until\tFormTabsBar\tcount\t4"), QStringLiteral("wait\t300"),
                                     QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("quit")});
  QStringList opened = DocumentNames(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")));
  opened.sort();
  expected.sort();
  EXPECT_EQ(opened, expected) << Text(log);
  EXPECT_EQ(TProgramRun::Messages(log), QStringList{QStringLiteral("This file could not be opened:\\n") + notes +
                                                    QStringLiteral(": the Editor cannot read files of this kind")})
      << Text(log);
}

TEST_F(EditorProgram, SaveAsPngWritesWhatOutsideToolsReadAndAFailedSaveKeepsTheDocument) {
  const QString a = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("a.jpg"));
  if (a.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  QFile source(a);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray before = source.readAll();
  source.close();
  const QString nowhere = fHome.filePath(QStringLiteral("no such folder/a.png"));
  const QString png = fHome.filePath(QStringLiteral("a.png"));
  const QStringList log = fRun->Run(
      Exe, {a},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("files\t") + nowhere,
       QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300"), QStringLiteral("print\tMainForm\tDocuments"),
       QStringLiteral("files\t") + png, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300"),
       QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("quit")});
  const QStringList documents = TProgramRun::Values(log, QStringLiteral("MainForm.Documents"));
  ASSERT_EQ(documents.size(), 2) << Text(log);
  EXPECT_EQ(DocumentNames(documents[0]), QStringList{a}) << "a failed save renamed the document";
  EXPECT_EQ(DocumentNames(documents[1]), QStringList{png});
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Cannot save ") + nowhere + QStringLiteral(": ")))
      << messages[0].toStdString();
  EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\\nThe document keeps its changes.")));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  EXPECT_EQ(source.readAll(), before);

  // Another program reads the result as the photo's pixels, at its size.
  // The photo is turned upright as it opens, as other programs show it.
  const QString size = RunTool(QStringLiteral("convert"), {a, QStringLiteral("-auto-orient"), QStringLiteral("-format"),
                                                           QStringLiteral("%wx%h"), QStringLiteral("info:")});
  if (size.isEmpty()) GTEST_SKIP() << "convert (imagemagick) is not installed";
  EXPECT_EQ(RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), png}),
            QStringLiteral("PNG ") + size);
  const QString check = RunTool(QStringLiteral("pngcheck"), {png});
  if (!check.isEmpty()) {
    EXPECT_TRUE(check.startsWith(QStringLiteral("OK:"))) << check.toStdString();
  }
}

TEST_F(EditorProgram, SaveAsJpegOfACameraPhotoKeepsItsTags) {
  if (!photo_metadata::HaveTools()) GTEST_SKIP() << "exiftool or exiv2 is not installed";
  // What a Save As changes by design: the orientation reset and the
  // thumbnail made anew (both checked in Tools > Metadata), the size the
  // image has, and the markers of the new JPEG encoding.
  const QStringList tool = {"[IFD0] Orientation=", "[ExifIFD] ExifImageWidth=", "[ExifIFD] ExifImageHeight=",
                            "[IFD1] ", "[binary] ", "[JFIF] ", "[Adobe] "};
  const QStringList exiv = {"Exif.Image.Orientation", "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension",
                            "Exif.Thumbnail.", "Exif.Image.ExifTag", "Exif.Image.GPSTag",
                            "Exif.Photo.InteroperabilityTag", "Exif.Photo.MakerNote", "Exif.MakerNote."};
  // A camera's SLONG orientation and print matching data; a phone's padded
  // texts and blank description.
  for (const QString& sample : {QStringLiteral("bug143608-comment.jpg"), QStringLiteral("issue70.jpg")}) {
    SCOPED_TRACE(sample.toStdString());
    const QString photo = Photo(sample, QStringLiteral("in-") + sample);
    if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
    const QString saved = Path(QStringLiteral("out-") + sample);
    const QStringList log = fRun->Run(Exe, {photo},
                                      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("files\t") + saved,
                                       QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t500"),
                                       QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("quit")},
                                      sample);
    EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
    EXPECT_EQ(DocumentNames(TProgramRun::Value(log, QStringLiteral("MainForm.Documents"))), QStringList{saved});
    ASSERT_TRUE(QFile::exists(saved)) << Text(log);
    using photo_metadata::Without;
    const QStringList tags = photo_metadata::Changes(Without(photo_metadata::ExifToolRead(photo).Tags, tool),
                                                     Without(photo_metadata::ExifToolRead(saved).Tags, tool));
    EXPECT_EQ(tags, QStringList()) << tags.join(u'\n').toStdString();
    const QStringList entries = photo_metadata::Changes(Without(photo_metadata::Exiv2Entries(photo), exiv),
                                                        Without(photo_metadata::Exiv2Entries(saved), exiv));
    EXPECT_EQ(entries, QStringList()) << entries.join(u'\n').toStdString();
  }
}

TEST_F(EditorProgram, APortraitPhotoOpensUprightAndSavedUneditedStaysUprightForEveryOtherProgram) {
  // A camera's portrait shot: stored on its side, with Orientation 6.
  const QString photo = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("portrait.jpg"));
  if (photo.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString upright = RunTool(QStringLiteral("convert"), {photo, QStringLiteral("-auto-orient"), QStringLiteral("-format"),
                                                              QStringLiteral("%wx%h"), QStringLiteral("info:")});
  if (upright.isEmpty()) GTEST_SKIP() << "convert (imagemagick) is not installed";
  ASSERT_EQ(upright, QStringLiteral("428x640"));
  const QString saved = fHome.filePath(QStringLiteral("saved.jpg"));
  const QStringList log = fRun->Run(Exe, {photo},
                                    {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("wait\t200"),
                                     QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("files\t") + saved,
                                     QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t500"),
                                     QStringLiteral("quit")});
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")).contains(QStringLiteral("(428 x 640)")))
      << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  // Whatever a program makes of the tag, it shows the saved photo as the
  // camera meant it: upright, the same picture.
  EXPECT_EQ(RunTool(QStringLiteral("convert"), {saved, QStringLiteral("-auto-orient"), QStringLiteral("-format"),
                                                QStringLiteral("%wx%h"), QStringLiteral("info:")}),
            upright);
  EXPECT_EQ(RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), saved}), upright);
  const QString difference =
      RunTool(QStringLiteral("convert"), {photo, QStringLiteral("-auto-orient"), saved, QStringLiteral("-auto-orient"),
                                          QStringLiteral("-compose"), QStringLiteral("difference"), QStringLiteral("-composite"),
                                          QStringLiteral("-format"), QStringLiteral("%[fx:mean]"), QStringLiteral("info:")});
  bool ok = false;
  EXPECT_LT(difference.toDouble(&ok), 0.03) << difference.toStdString();
  EXPECT_TRUE(ok) << difference.toStdString();
  const QString orientation = RunTool(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-n"),
                                                                    QStringLiteral("-Orientation"), saved});
  EXPECT_TRUE(orientation.isEmpty() || orientation == u"1") << orientation.toStdString();
}

TEST_F(EditorProgram, QuickImageCommandsChangeThePixelsAndUndoAndRedoTakeThemBackAndForth) {
  const QString a = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("a.jpg"));
  if (a.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const QString png = fHome.filePath(QStringLiteral("grey.png"));
  const QStringList log = fRun->Run(
      Exe, {a},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("print\tMainForm\tDocuments"),
       QStringLiteral("print\tUndo1\tenabled"), QStringLiteral("click\tRotateCW1"), QStringLiteral("wait\t300"),
       QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("print\tUndo1\ttext"), QStringLiteral("click\tUndo1"),
       QStringLiteral("wait\t300"), QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("print\tUndo1\tenabled"),
       QStringLiteral("print\tRedo1\ttext"), QStringLiteral("click\tRedo1"), QStringLiteral("wait\t300"),
       QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("print\tRedo1\tenabled"), QStringLiteral("click\tUndo1"),
       QStringLiteral("wait\t300"), QStringLiteral("click\tGrayscale1"), QStringLiteral("wait\t300"), QStringLiteral("print\tUndo1\ttext"),
       QStringLiteral("files\t") + png, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300"),
       QStringLiteral("quit")});
  const QStringList documents = TProgramRun::Values(log, QStringLiteral("MainForm.Documents"));
  ASSERT_EQ(documents.size(), 4) << Text(log);
  // The portrait photo opens upright; a quarter turn lays it on its side.
  EXPECT_TRUE(documents[0].contains(QStringLiteral(" - (428 x 640) @ "))) << documents[0].toStdString();
  EXPECT_TRUE(documents[1].contains(QStringLiteral(" - (640 x 428) @ "))) << documents[1].toStdString();
  EXPECT_TRUE(documents[2].contains(QStringLiteral(" - (428 x 640) @ "))) << documents[2].toStdString();
  EXPECT_TRUE(documents[3].contains(QStringLiteral(" - (640 x 428) @ "))) << documents[3].toStdString();
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.enabled")), QStringList({"false", "false"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Redo1.text")), QStringLiteral("&Redo Rotate CW"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Redo1.enabled")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")), QStringList({"&Undo Rotate CW", "&Undo Gray Scale"}));
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const QString type = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%[type] %wx%h"), png});
  if (type.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_EQ(type, QStringLiteral("Grayscale 428x640"));
}

TEST_F(EditorProgram, EveryOneStepCommandNamesItsUndoStep) {
  const QString a = Photo(QStringLiteral("icc-profile.jpeg"), QStringLiteral("a.jpg"));
  if (a.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  const std::pair<const char*, const char*> commands[] = {
      {"Verticalflip1", "Vertical flip"},   {"Horizontalflip1", "Horizontal flip"},
      {"Sepia1", "Sepia"},                  {"Autoluminosity1", "Auto Luminosity"},
      {"Autosharpness1", "Auto Sharpness"}, {"AutoWhiteBalance1", "Auto White Balance"},
      {"AutoWhiteBalanceGrayWorld1", "Auto White Balance (Gray World)"}, {"RotateCCW1", "Rotate CCW"},
      {"Clear1", "Clear"}};
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1")};
  QStringList expected;
  for (const auto& [name, caption] : commands) {
    script << QStringLiteral("click\t") + QString::fromLatin1(name) << QStringLiteral("wait\t150")
           << QStringLiteral("print\tUndo1\ttext");
    expected << QStringLiteral("&Undo ") + QString::fromLatin1(caption);
  }
  script << QStringLiteral("answer\tNo") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {a}, script);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")), expected) << Text(log);
  // The one message is the question whether to save the changed document.
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Save changes to ") + a)) << messages[0].toStdString();
}

TEST_F(EditorProgram, LaterStartsHandTheirFilesAndTheirListToTheRunningEditor) {
  const QString a = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("a.jpg"));
  const QString b = Photo(QStringLiteral("icc-profile.jpeg"), QStringLiteral("b.jpg"));
  const QString c = Photo(QStringLiteral("dpi.jpeg"), QStringLiteral("c.jpg"));
  const QString d = Photo(QStringLiteral("dpi.jpeg"), QStringLiteral("d.jpg"));
  if (a.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  // The running Editor ends only with the last start's file: it may take
  // the list on its own before the start that nudges it arrives, and that
  // start must still find it running (else it would stay as an Editor of
  // its own).
  QProcess first;
  fRun->Start(first, Exe, {a},
              {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("print\tFormTabsBar\tcount"),
               QStringLiteral("until\tFormTabsBar\tcount\t2"), QStringLiteral("print\tFormTabsBar\tcount"),
               QStringLiteral("until\tFormTabsBar\tcount\t3"), QStringLiteral("print\tFormTabsBar\tcount"),
               QStringLiteral("until\tFormTabsBar\tcount\t4"), QStringLiteral("print\tMainForm\tDocuments"),
               QStringLiteral("quit")},
              QStringLiteral("first"));
  ASSERT_TRUE(fRun->WaitForLog(first, QStringLiteral("first"), QStringLiteral("FormTabsBar.count=1")));
  // A later start with a file, from another folder and with a relative name.
  QProcess second;
  second.setWorkingDirectory(fHome.path());
  fRun->Start(second, Exe, {QStringLiteral("b.jpg")}, {}, QStringLiteral("second"));
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(fRun->WaitForLog(first, QStringLiteral("first"), QStringLiteral("FormTabsBar.count=2")));
  // Another program's list, then a start without files that nudges the
  // Editor. The list is made whole and old beside the folder and then
  // moved in: the running Editor, which looks for it too, may take it at
  // any moment, and touching it in place afterwards would make it anew.
  const QString written = fHome.filePath(QStringLiteral("EditorFiles.txt"));
  ASSERT_TRUE(WriteHandOverFile(written, {c}));
  {
    QFile list(written);
    ASSERT_TRUE(list.open(QIODevice::ReadWrite));
    list.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
  }
  ASSERT_TRUE(QFile::rename(written, Settings(QStringLiteral("EditorFiles.txt"))));
  QProcess third;
  fRun->Start(third, Exe, {}, {}, QStringLiteral("third"));
  ASSERT_TRUE(third.waitForFinished(30000));
  EXPECT_EQ(third.exitCode(), 0);
  ASSERT_TRUE(fRun->WaitForLog(first, QStringLiteral("first"), QStringLiteral("FormTabsBar.count=3")));
  QProcess fourth;
  fRun->Start(fourth, Exe, {d}, {}, QStringLiteral("fourth"));
  ASSERT_TRUE(fourth.waitForFinished(30000));
  EXPECT_EQ(fourth.exitCode(), 0);
  if (!first.waitForFinished(60000)) {
    first.kill();
    first.waitForFinished();
  }
  const QStringList log = fRun->Log(QStringLiteral("first"));
  EXPECT_EQ(DocumentNames(TProgramRun::Value(log, QStringLiteral("MainForm.Documents"))), QStringList({a, b, c, d}))
      << Text(log);
  EXPECT_FALSE(QFile::exists(Settings(QStringLiteral("EditorFiles.txt"))));
}

TEST_F(EditorProgram, NewMultiPageDocumentGainsMovesAndLosesPagesAndSavesThemAll) {
  const QString tif = fHome.filePath(QStringLiteral("pages.tif"));
  const QStringList log = fRun->Run(
      Exe, {},
      {QStringLiteral("click\tMultipage1"), QStringLiteral("until\tFormTabsBar\tcount\t1"),
       QStringLiteral("print\tMDIChild\tPages"), QStringLiteral("print\tMainForm\tDocuments"),
       QStringLiteral("click\tAddPageButton"), QStringLiteral("click\tAddPageButton"), QStringLiteral("click\tMoveDownButton"),
       QStringLiteral("click\tMoveUpButton"), QStringLiteral("click\tMoveUpButton"), QStringLiteral("wait\t200"),
       QStringLiteral("print\tMDIChild\tPages"), QStringLiteral("click\tDeletePageButton"), QStringLiteral("wait\t200"),
       QStringLiteral("print\tMDIChild\tPages"), QStringLiteral("files\t") + tif, QStringLiteral("click\tFileSaveAsItem"),
       QStringLiteral("wait\t300"), QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("quit")});
  const QString page = QStringLiteral("800 x 600");
  const auto pages = [&](int N) {
    QStringList p;
    for (int i = 0; i < N; ++i) p << QStringLiteral("Image %1 ").arg(i) + page;
    return p.join(u'|');
  };
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("MDIChild.Pages")), QStringList({pages(1), pages(3), pages(2)}))
      << Text(log);
  const QStringList documents = TProgramRun::Values(log, QStringLiteral("MainForm.Documents"));
  ASSERT_EQ(documents.size(), 2) << Text(log);
  EXPECT_EQ(documents[0], QStringLiteral("New1 - (800 x 600) @ 100 %"));
  EXPECT_EQ(DocumentNames(documents[1]), QStringList{tif});
  // Saved, so closing asked nothing.
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const QString frames = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h\n"), tif});
  if (frames.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_EQ(frames, QStringLiteral("TIFF 800x600\nTIFF 800x600"));
}

TEST_F(EditorProgram, ZoomStepsAndKeysShowInTheCaption) {
  const QString a = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("a.jpg"));
  if (a.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  struct Step {
    QString Line;
    const char* Zoom;  // the caption's end after the step
  };
  const Step steps[] = {
      {QStringLiteral("click\tZoom33Item"), "@ 33  %"},
      {QStringLiteral("click\tZoomIn1"), "@ 66  %"},
      {QStringLiteral("key\tVazuzAdView1\t+"), "@ 132 %"},
      {QStringLiteral("key\tVazuzAdView1\t-"), "@ 66  %"},
      {QStringLiteral("click\tZoom1600Item"), "@ 1600 %"},
      {QStringLiteral("click\tActualPixels1"), "@ 100 %"},
      {QStringLiteral("click\tZoomOut1"), "@ 50  %"},
  };
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1")};
  QStringList expected;
  for (const Step& s : steps) {
    script << s.Line << QStringLiteral("wait\t100") << QStringLiteral("print\tMainForm\tDocuments");
    expected << a + QStringLiteral(" - (428 x 640) ") + QString::fromLatin1(s.Zoom);
  }
  script << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {a}, script);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("MainForm.Documents")), expected) << Text(log);
}

TEST_F(EditorProgram, CancellingAListLeavesTheRestUnopenedAndALaterListOpens) {
  const QString a = Photo(QStringLiteral("bug725582-testrotate.jpg"), QStringLiteral("a.jpg"));
  const QString b = Photo(QStringLiteral("icc-profile.jpeg"), QStringLiteral("b.jpg"));
  if (a.isEmpty()) GTEST_SKIP() << NoEditorSamples;
  // A claim an earlier run left when it ended before its files were opened.
  ASSERT_TRUE(WriteHandOverFile(Settings(QStringLiteral("EditorFiles.txt.claimed")), QStringList(10, a)));
  QProcess p;
  fRun->Start(p, Exe, {},
              {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tCancelOpeningAction"),
               QStringLiteral("wait\t1000"), QStringLiteral("print\tFormTabsBar\tcount"),
               QStringLiteral("print\tFile1\tenabled"), QStringLiteral("print\tCancelOpeningAction\tenabled"),
               QStringLiteral("until\tMainForm\tshownTitle\tnever"), QStringLiteral("quit")},
              QStringLiteral("run"));
  ASSERT_TRUE(p.waitForStarted());
  const auto waitFor = [&](const QString& Line) {
    for (int i = 0; i < 600 && !fRun->Log(QStringLiteral("run")).join(u'\n').contains(Line); ++i) p.waitForFinished(50);
    return fRun->Log(QStringLiteral("run")).join(u'\n').contains(Line);
  };
  ASSERT_TRUE(waitFor(QStringLiteral("CancelOpeningAction.enabled=")));
  const QStringList log = fRun->Log(QStringLiteral("run"));
  const int opened = TProgramRun::Value(log, QStringLiteral("FormTabsBar.count")).toInt();
  EXPECT_GE(opened, 1);
  EXPECT_LT(opened, 10) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("File1.enabled")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CancelOpeningAction.enabled")), QStringLiteral("false"));
  EXPECT_FALSE(QFile::exists(Settings(QStringLiteral("EditorFiles.txt.claimed"))));
  // A list written afterwards opens whole.
  ASSERT_TRUE(WriteHandOverFile(Settings(QStringLiteral("EditorFiles.txt")), {b}));
  for (int i = 0; i < 400 && QFile::exists(Settings(QStringLiteral("EditorFiles.txt"))); ++i) p.waitForFinished(50);
  EXPECT_FALSE(QFile::exists(Settings(QStringLiteral("EditorFiles.txt")))) << "the later list was not taken";
  p.terminate();
  p.waitForFinished(30000);
}

TEST_F(EditorProgram, CloseQuestionSavesDiscardsOrKeepsTheChangedDocument) {
  if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
    GTEST_SKIP() << "convert (imagemagick) is needed to make the animation";
  struct Case {
    const char* Name;
    QStringList Steps;  // queued answers before File > Close
    bool Closed;
    bool Saved;
  };
  const QString out = fHome.filePath(QStringLiteral("saved.gif"));
  const Case cases[] = {
      {"No", {QStringLiteral("answer\tNo")}, true, false},
      {"Cancel", {QStringLiteral("answer\tCancel")}, false, false},
      {"Yes then the save dialog cancelled", {QStringLiteral("answer\tYes"), QStringLiteral("files\t")}, false, false},
      {"Yes then saved", {QStringLiteral("answer\tYes"), QStringLiteral("files\t") + out}, true, true},
  };
  const QString gif = fHome.filePath(QStringLiteral("anim.gif"));
  QProcess convert;
  convert.start(QStringLiteral("convert"), {QStringLiteral("-delay"), QStringLiteral("10"), QStringLiteral("-size"),
                                            QStringLiteral("32x24"), QStringLiteral("xc:red"), QStringLiteral("xc:lime"),
                                            QStringLiteral("xc:blue"), gif});
  ASSERT_TRUE(convert.waitForFinished(30000) && QFile::exists(gif));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(out);
    QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("print\tVazuzAdMView1\tvisible"),
                       QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("type\tFrameDelayEdit\t5")};
    script << c.Steps;
    script << QStringLiteral("click\tFileCloseItem") << QStringLiteral("wait\t400")
           << QStringLiteral("print\tFormTabsBar\tcount") << QStringLiteral("print\tFileSaveAsItem\tenabled")
           << QStringLiteral("answer\tNo") << QStringLiteral("quit");
    const QStringList log = fRun->Run(Exe, {gif}, script, QString::fromLatin1(c.Name).replace(u' ', u'-'));
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("VazuzAdMView1.visible")), QStringLiteral("true")) << Text(log);
    EXPECT_EQ(DocumentNames(TProgramRun::Value(log, QStringLiteral("MainForm.Documents"))), QStringList{gif});
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FormTabsBar.count")), c.Closed ? QStringLiteral("0") : QStringLiteral("1"))
        << Text(log);
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FileSaveAsItem.enabled")),
              c.Closed ? QStringLiteral("false") : QStringLiteral("true"));
    const QStringList messages = TProgramRun::Messages(log);
    ASSERT_FALSE(messages.isEmpty()) << Text(log);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Save changes to ") + gif + QStringLiteral(" - (32 x 24) @ ")))
        << messages[0].toStdString();
    EXPECT_EQ(QFile::exists(out), c.Saved);
    if (c.Saved) {
      const QString frames = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h\\n"), out});
      EXPECT_EQ(frames, QStringLiteral("GIF 32x24\nGIF 32x24\nGIF 32x24"));
    }
  }
}

TEST_F(EditorProgram, EditorIniIsWrittenWithItsDefaultsAtFirstStartAndABrokenOneIsKeptWithAMessage) {
  const QString ini = Settings(QStringLiteral("Editor.ini"));
  {
    const QStringList log = fRun->Run(Exe, {}, {QStringLiteral("print\tZoomFilterBox\tcurrentIndex"), QStringLiteral("quit")},
                                      QStringLiteral("first"));
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ZoomFilterBox.currentIndex")), QStringLiteral("9"));
    EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
    TAppIniFileStorage storage(ini);
    EXPECT_TRUE(storage.ReadBoolean(QStringLiteral("Editor Options"), QStringLiteral("LaunchAsMaxiMized_Checked"), false));
    EXPECT_EQ(storage.ReadInteger(QStringLiteral("Editor Options"), QStringLiteral("CaptureDelayValue_Value"), 0), 50);
    EXPECT_EQ(storage.ReadInteger(QStringLiteral("Editor Options"), QStringLiteral("LayerPreviewQuality_ItemIndex"), 0), 1);
    // The main window's size and place are kept beside the options.
    EXPECT_GT(storage.ReadInteger(QStringLiteral("Editor Options"), QStringLiteral("MainForm_Width"), 0), 0);
  }
  const QByteArray broken("[Editor Options]\r\nZoomFilterBox_ItemIndex=3\r\nthis line is no setting\r\n");
  File(QStringLiteral("broken"), broken);
  QFile::remove(ini);
  ASSERT_TRUE(QFile::copy(fHome.filePath(QStringLiteral("broken")), ini));
  const QStringList log = fRun->Run(Exe, {}, {QStringLiteral("wait\t300"), QStringLiteral("print\tZoomFilterBox\tcurrentIndex"),
                                              QStringLiteral("quit")},
                                    QStringLiteral("broken"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ZoomFilterBox.currentIndex")), QStringLiteral("9")) << Text(log);
  EXPECT_EQ(TProgramRun::Messages(log),
            QStringList{ini + QStringLiteral(" does not parse: line 3 is neither a [section] nor a key=value pair; the "
                                             "default options are used, and the file is kept until you close the "
                                             "options window")});
  QFile kept(ini);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), broken);
}

// Tools > Search on the document shown: Search starts from beside the
// Editor on the document's folder, its name whole.
TEST_F(EditorProgram, HandsTheDocumentsFolderToSearch) {
  const QString folder = fHome.filePath(QStringLiteral("hand over \u5199\u771F"));
  const QStringList photos = hand_over::MakePhotos(folder);
  const std::vector<hand_over::TReceiver> receivers{hand_over::Search(folder)};
  hand_over::HandDown(*fRun, receivers);
  const QStringList log = fRun->Run(Exe, {photos.last()},
                                    {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tSearch1"),
                                     QStringLiteral("wait\t300"), QStringLiteral("quit")});
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join(u'\n').toStdString();
  for (const auto& r : receivers) hand_over::Expect(*fRun, r);
}

}  // namespace
