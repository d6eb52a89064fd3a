// File > Batch Conversion in the built Editor, set up through its batch
// window as a user would, the results judged by ImageMagick.
#include "editor/tests/editor_run_fixture.h"
#include "editor/tests/editor_test_support.h"
#include "suite/favourites_file.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

// What an outside program prints (its errors with Errors); empty when it
// is missing.
QString Tool(const QString& Program, const QStringList& Arguments, bool Errors = false) {
  if (QStandardPaths::findExecutable(Program).isEmpty()) return {};
  QProcess p;
  p.start(Program, Arguments);
  p.waitForFinished(60000);
  return QString::fromUtf8(Errors ? p.readAllStandardError() : p.readAllStandardOutput()).trimmed();
}

// ImageMagick's peak signal-to-noise ratio of two images in dB.
double Psnr(const QString& A, const QString& B) {
  const QString out = Tool(QStringLiteral("compare"), {QStringLiteral("-quiet"), QStringLiteral("-metric"),
                                                       QStringLiteral("PSNR"), A, B, QStringLiteral("null:")},
                           true);
  return out.section(u' ', 0, 0).toDouble();
}

QByteArray Digest(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class EditorBatch : public EditorRunTest {
 protected:
  QString Folder(const QString& Name) {
    const QString path = fHome.filePath(Name);
    QDir().mkpath(path);
    return path;
  }
  // A sample photograph copied to Path; false when the samples are missing.
  static bool Copy(const QString& Sample, const QString& Path) {
    return QFile::exists(EditorSamples + u'/' + Sample) && QFile::copy(EditorSamples + u'/' + Sample, Path);
  }
  static void Write(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
  }
  // The lines that open the batch window and choose a source.
  static QStringList Source(const QString& Kind, const QString& Path) {
    return {QStringLiteral("click\tAutomate1"), QStringLiteral("until\tOkButton\tvisible\ttrue"),
            QStringLiteral("choose\tSourceComboBox1\t") + Kind, QStringLiteral("files\t") + Path,
            QStringLiteral("click\tBrowseButton1"), QStringLiteral("wait\t200")};
  }
  static QStringList Action(const QString& Name) {
    return {QStringLiteral("choose\tActionComboBox1\t") + Name, QStringLiteral("click\tAddToListButton")};
  }
  static QStringList Destination(const QString& Folder) {
    return {QStringLiteral("files\t") + Folder, QStringLiteral("click\tBrowseButton2")};
  }
  // OK, then the wait for the last file of Count.
  static QStringList Run(int Count) {
    return {QStringLiteral("click\tOkButton"),
            QStringLiteral("until\tBatchProcessForm/Panel1\ttext\t%1/%1 done......Please wait...").arg(Count),
            QStringLiteral("wait\t500")};
  }
};

TEST_F(EditorBatch, FolderRunConvertsOnlyTheListedFilesReportsTheOneThatFailsAndLeavesOpenDocumentsAlone) {
  const QString in = Folder(QStringLiteral("in")), out = Folder(QStringLiteral("out"));
  const QString open = fHome.filePath(QStringLiteral("open.jpg"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), in + QStringLiteral("/a.jpg"))) GTEST_SKIP() << NoEditorSamples;
  ASSERT_TRUE(Copy(QStringLiteral("bug143608-comment.jpg"), in + QStringLiteral("/B.JPEG")));
  ASSERT_TRUE(Copy(QStringLiteral("dpi.jpeg"), open));
  Write(in + QStringLiteral("/zz.jpg"), QByteArray("\xFF\xD8 not really a JPEG"));
  Write(in + QStringLiteral("/notes.txt"), QByteArray("not an image"));
  const QByteArray openBefore = Digest(open);
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("print\tMainForm\tDocuments")};
  script << Source(QStringLiteral("Folder"), in) << QStringLiteral("print\tBatchForm\tPictures")
         << QStringLiteral("click\tGoWithRadioGroup/Item1") << Action(QStringLiteral("Resize Image"))
         << QStringLiteral("choose\tComboBox2\tpercent") << QStringLiteral("key\tedtWidth\tCtrl+A")
         << QStringLiteral("type\tedtWidth\t50") << Destination(out)
         << QStringLiteral("choose\tcmbOutputTypeFilter\tPNG files (*.png)") << Run(3)
         << QStringLiteral("print\tMainForm\tDocuments") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {open}, script);
  // The listing is of full paths, sorted without case, images only.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("BatchForm.Pictures")),
            QStringList({in + QStringLiteral("/a.jpg"), in + QStringLiteral("/B.JPEG"), in + QStringLiteral("/zz.jpg")})
                .join(u'|'))
      << Text(log);
  const QStringList documents = TProgramRun::Values(log, QStringLiteral("MainForm.Documents"));
  ASSERT_EQ(documents.size(), 2) << Text(log);
  EXPECT_EQ(documents[1], documents[0]) << "the document open before the run was changed or closed";
  EXPECT_EQ(Digest(open), openBefore);
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The batch could not process this file:\\n") + in +
                                     QStringLiteral("/zz.jpg: JPEG file could not be read")))
      << messages[0].toStdString();
  // Written to temporary files renamed into place: nothing else is left.
  QStringList results = QDir(out).entryList(QDir::Files | QDir::Hidden);
  results.sort(Qt::CaseInsensitive);
  EXPECT_EQ(results.join(u' ').toStdString(), "a.png B.png");

  const QString size = Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"),
                                                         in + QStringLiteral("/a.jpg")});
  if (size.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  for (const QString& name : {QStringLiteral("a"), QStringLiteral("B")}) {
    // The photo as it opens: turned upright by its orientation.
    const QString source = fHome.filePath(name + QStringLiteral("-upright.png"));
    Tool(QStringLiteral("convert"), {in + u'/' + name + (name == u"a" ? QStringLiteral(".jpg") : QStringLiteral(".JPEG")),
                                     QStringLiteral("-auto-orient"), source});
    const QString result = out + u'/' + name + QStringLiteral(".png");
    const QStringList wh =
        Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), source}).split(u' ');
    ASSERT_EQ(wh.size(), 2);
    const int w = qRound(wh[0].toInt() / 2.0), h = qRound(wh[1].toInt() / 2.0);
    EXPECT_EQ(Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), result}),
              QStringLiteral("PNG %1 %2").arg(w).arg(h));
    // ImageMagick's bicubic resize of the same photo to the same size.
    const QString peer = fHome.filePath(name + QStringLiteral("-peer.png"));
    Tool(QStringLiteral("convert"), {source, QStringLiteral("-filter"), QStringLiteral("Catrom"), QStringLiteral("-resize"),
                                     QStringLiteral("%1x%2!").arg(w).arg(h), peer});
    EXPECT_GT(Psnr(result, peer), 30.0) << name.toStdString();
  }
}

TEST_F(EditorBatch, ResultsOfOneRunNeverOverwriteEachOtherAndTheSummaryNamesEveryRenamedAndReplacedOne) {
  // Three pictures of one name in three formats, each its own colour, and
  // a fourth whose result is there from before the run.
  const struct {
    const char* Name;
    const char* Format;
    QRgb Colour;
  } inputs[] = {{"dup.bmp", "BMP", qRgb(250, 0, 0)},
                {"dup.jpg", "JPEG", qRgb(0, 250, 0)},
                {"dup.ppm", "PPM", qRgb(0, 0, 250)},
                {"kept.png", "PNG", qRgb(250, 250, 0)}};
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "Keep Original File ticked" : "Keep Original File unticked");
    const QString tag = keep ? QStringLiteral("keep") : QStringLiteral("replace");
    const QString in = Folder(tag + QStringLiteral("-in")), out = Folder(tag + QStringLiteral("-out"));
    for (const auto& i : inputs) {
      QImage img(40, 30, QImage::Format_RGB32);
      img.fill(i.Colour);
      ASSERT_TRUE(img.save(in + u'/' + QString::fromLatin1(i.Name), i.Format));
    }
    Write(out + QStringLiteral("/kept.png"), QByteArray("from before"));
    QStringList script{QStringLiteral("wait\t300")};
    script << Source(QStringLiteral("Folder"), in) << QStringLiteral("click\tGoWithRadioGroup/Item2") << Destination(out)
           << QStringLiteral("choose\tcmbOutputTypeFilter\tPNG files (*.png)");
    if (keep) script << QStringLiteral("click\tKeepOriginalFile");
    script << Run(4) << QStringLiteral("quit");
    const QStringList log = fRun->Run(Exe, {}, script, tag);
    QStringList results = QDir(out).entryList(QDir::Files | QDir::Hidden);
    results.sort();
    QStringList expected{QStringLiteral("1_dup.png"), QStringLiteral("2_dup.png"), QStringLiteral("dup.png"),
                         QStringLiteral("kept.png")};
    if (keep) expected << QStringLiteral("1_kept.png");
    expected.sort();
    EXPECT_EQ(results, expected) << Text(log);
    // Each of the three pictures has a result of its own.
    QSet<QString> colours;
    for (const QString& name : {QStringLiteral("dup.png"), QStringLiteral("1_dup.png"), QStringLiteral("2_dup.png")})
      colours << QImage(out + u'/' + name).pixelColor(20, 15).name();
    EXPECT_EQ(colours.size(), 3) << Text(log);
    QFile before(out + QStringLiteral("/kept.png"));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll() == QByteArray("from before"), keep) << "the file from before the run";
    const QStringList messages = TProgramRun::Messages(log);
    ASSERT_EQ(messages.size(), 1) << Text(log);
    const QString message = messages[0];
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("An earlier file of this run had already taken the result's name, so it was saved as:\\n")))
        << message.toStdString();
    for (const QString& name : {QStringLiteral("1_dup.png"), QStringLiteral("2_dup.png")})
      EXPECT_TRUE(message.contains(QStringLiteral(" -> ") + out + u'/' + name)) << message.toStdString();
    EXPECT_EQ(message.contains(QStringLiteral("This file was there before and was replaced:\\n") + out +
                               QStringLiteral("/kept.png")),
              !keep)
        << message.toStdString();
  }
}

TEST_F(EditorBatch, OkWithoutReloadSaysNothingIsListedAndKeptNamesNeverOverwriteAResult) {
  const QString in = Folder(QStringLiteral("in")), out = Folder(QStringLiteral("out"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), in + QStringLiteral("/a.jpg"))) GTEST_SKIP() << NoEditorSamples;
  // Results of earlier runs: the first one, and the numbered one of the third run.
  Write(out + QStringLiteral("/a.png"), QByteArray("earlier"));
  Write(out + QStringLiteral("/3_a.png"), QByteArray("earlier too"));
  QStringList script{QStringLiteral("wait\t300")};
  // Run 1: a kept name, numbered since a.png exists.
  script << Source(QStringLiteral("Folder"), in) << QStringLiteral("click\tGoWithRadioGroup/Item2") << Destination(out) << QStringLiteral("choose\tcmbOutputTypeFilter\tPNG files (*.png)")
         << QStringLiteral("click\tKeepOriginalFile") << Run(1);
  // Run 2: the folder still shown, but nothing listed for this showing.
  script << QStringLiteral("click\tAutomate1") << QStringLiteral("until\tOkButton\tvisible\ttrue")
         << QStringLiteral("print\tSourceEdit\ttext") << QStringLiteral("print\tOkButton\tenabled")
         << QStringLiteral("click\tOkButton") << QStringLiteral("wait\t500");
  // Run 3: reloaded; its numbered name exists as well and is kept.
  script << QStringLiteral("click\tAutomate1") << QStringLiteral("until\tOkButton\tvisible\ttrue")
         << QStringLiteral("click\tReloadFolder1") << QStringLiteral("wait\t200") << Run(1) << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {}, script);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SourceEdit.text")), in);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("OkButton.enabled")), QStringLiteral("true"));
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 2) << Text(log);
  EXPECT_EQ(messages[0], QStringLiteral("No image files are listed for this batch: browse for the folder or choose "
                                        "Reload, then Ok."));
  EXPECT_EQ(messages[1], QStringLiteral("The batch could not process this file:\\n") + in +
                             QStringLiteral("/a.jpg: not saved: ") + out +
                             QStringLiteral("/3_a.png exists already and is kept"));
  const QStringList files = QDir(out).entryList(QDir::Files);
  EXPECT_EQ(files, QStringList({QStringLiteral("1_a.png"), QStringLiteral("3_a.png"), QStringLiteral("a.png")}));
  QFile earlier(out + QStringLiteral("/3_a.png"));
  ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
  EXPECT_EQ(earlier.readAll(), QByteArray("earlier too"));
  const QString type = Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"),
                                                         out + QStringLiteral("/1_a.png")});
  if (type.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_EQ(type, QStringLiteral("PNG 428x640"));
}

TEST_F(EditorBatch, FavouritesListNamesItsFilesWhateverTheCurrentFolderAndLeavesOutLinesThatNameNone) {
  const QString in = Folder(QStringLiteral("photos")), out = Folder(QStringLiteral("out"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), in + QStringLiteral("/a.jpg"))) GTEST_SKIP() << NoEditorSamples;
  ASSERT_TRUE(Copy(QStringLiteral("dpi.jpeg"), in + QStringLiteral("/c.jpeg")));
  const QString list = fHome.filePath(QStringLiteral("show.vfl"));
  ASSERT_TRUE(WriteFavouritesFile(list, {in + QStringLiteral("/c.jpeg|5|shown|"), QStringLiteral("a.jpg"),
                                         in + QStringLiteral("/a.jpg")}));
  QStringList script{QStringLiteral("wait\t300")};
  script << Source(QStringLiteral("Favorites"), list) << QStringLiteral("print\tBatchForm\tPictures")
         << QStringLiteral("click\tGoWithRadioGroup/Item1") << Action(QStringLiteral("Grayscale")) << Destination(out)
         << QStringLiteral("choose\tcmbOutputTypeFilter\tBitmap files (*.bmp)") << Run(2) << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {}, script);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("BatchForm.Pictures")),
            in + QStringLiteral("/c.jpeg|") + in + QStringLiteral("/a.jpg"))
      << Text(log);
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_EQ(messages[0], QStringLiteral("1 line of ") + list +
                             QStringLiteral(" did not name a file on this computer and was left out."));
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList({QStringLiteral("a.bmp"), QStringLiteral("c.bmp")}));
  const QString type = Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %[type]"),
                                                         out + QStringLiteral("/c.bmp")});
  if (type.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_EQ(type, QStringLiteral("BMP3 Grayscale"));
}

TEST_F(EditorBatch, OpenedFilesRunsEveryActionOnEveryDocumentAndConvertingClosesThem) {
  const QString a = fHome.filePath(QStringLiteral("a.jpg")), b = fHome.filePath(QStringLiteral("b.jpg"));
  const QString out = Folder(QStringLiteral("out"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), a)) GTEST_SKIP() << NoEditorSamples;
  ASSERT_TRUE(Copy(QStringLiteral("icc-profile.jpeg"), b));
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t2"), QStringLiteral("click\tAutomate1"),
                     QStringLiteral("until\tOkButton\tvisible\ttrue"), QStringLiteral("print\tSourceComboBox1\tcurrentText"),
                     QStringLiteral("print\tBrowseButton1\tvisible")};
  // Rotated twice: an action that stands twice runs twice.
  script << Action(QStringLiteral("Rotate CW")) << Action(QStringLiteral("Rotate CW"))
         << QStringLiteral("print\tOkButton\tenabled") << QStringLiteral("click\tGoWithRadioGroup/Item1")
         << QStringLiteral("print\tOkButton\tenabled") << Destination(out)
         << QStringLiteral("choose\tcmbOutputTypeFilter\tTIF Files (*.tif)") << QStringLiteral("print\tOkButton\tenabled")
         << QStringLiteral("click\tOkButton") << QStringLiteral("until\tFormTabsBar\tcount\t0") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {a, b}, script);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SourceComboBox1.currentText")), QStringLiteral("Opened Files"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("BrowseButton1.visible")), QStringLiteral("false"));
  // Actions alone need no destination; converting does.
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("OkButton.enabled")), QStringList({"true", "false", "true"}))
      << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const QString size = Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"),
                                                         out + QStringLiteral("/a.tif")});
  if (size.isEmpty()) GTEST_SKIP() << "identify (imagemagick) is not installed";
  EXPECT_EQ(size, QStringLiteral("TIFF 428x640"));
  // The window's TIFF compression, LZW unless chosen otherwise.
  EXPECT_EQ(Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%C"), out + QStringLiteral("/a.tif")}),
            QStringLiteral("LZW"));
  // Turned upside down: ImageMagick's half turn of the source matches.
  const QString peer = fHome.filePath(QStringLiteral("peer.png"));
  // The photo opens upright, as ImageMagick turns it.
  Tool(QStringLiteral("convert"), {a, QStringLiteral("-auto-orient"), QStringLiteral("-rotate"), QStringLiteral("180"), peer});
  EXPECT_GT(Psnr(out + QStringLiteral("/a.tif"), peer), 40.0);
  EXPECT_EQ(Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m"), out + QStringLiteral("/b.tif")}),
            QStringLiteral("TIFF"));
}

TEST_F(EditorBatch, TheBatchWindowOpensTallEnoughForAllItHoldsOnA1080HighScreen) {
  fRun->Screens = {QRect(0, 0, 1920, 1080)};
  const QStringList log = fRun->Run(
      Exe, {},
      {QStringLiteral("wait\t300"), QStringLiteral("click\tAutomate1"), QStringLiteral("until\tOkButton\tvisible\ttrue"),
       QStringLiteral("wait\t300"), QStringLiteral("print\tScrollBox1VertScrollBar\tmaximum"),
       QStringLiteral("print\tBatchForm\tgeometry"), QStringLiteral("click\tBatchForm/CancelButton"),
       QStringLiteral("quit")});
  // Nothing is hidden below the window's edge.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ScrollBox1VertScrollBar.maximum")), QStringLiteral("0")) << Text(log);
  const QStringList g = TProgramRun::Value(log, QStringLiteral("BatchForm.geometry")).split(u',');
  ASSERT_EQ(g.size(), 4) << Text(log);
  EXPECT_GE(g[1].toInt(), 0);
  EXPECT_LE(g[1].toInt() + g[3].toInt(), 1080) << Text(log);
}

TEST_F(EditorBatch, BatchWindowRulesKeepASetUpThatCanRun) {
  QStringList script{QStringLiteral("wait\t300"), QStringLiteral("click\tAutomate1"),
                     QStringLiteral("until\tOkButton\tvisible\ttrue")};
  // No source chosen: OK stays off whatever else is set.
  script << QStringLiteral("choose\tSourceComboBox1\t") << Action(QStringLiteral("Negative"))
         << QStringLiteral("print\tOkButton\tenabled");
  // A folder source forces "Close after transform" on.
  script << QStringLiteral("choose\tSourceComboBox1\tFolder") << QStringLiteral("print\tCheckBoxCloseafterTransform\tchecked")
         << QStringLiteral("print\tCheckBoxCloseafterTransform\tenabled");
  // A lossless transform runs alone: the list is emptied, Go With locked.
  script << QStringLiteral("click\tGoWithRadioGroup/Item1") << Action(QStringLiteral("Sepia"))
         << Action(QStringLiteral("Lossless Transform")) << QStringLiteral("print\tActionListJvListBox\tcount")
         << QStringLiteral("print\tGoWithRadioGroup\tenabled") << QStringLiteral("print\tGoWithRadioGroup/Item0\tchecked")
         << QStringLiteral("print\tAddToListButton\tenabled") << QStringLiteral("pick\tActionListJvListBox\t0")
         << QStringLiteral("click\tRemoveFromListButton") << QStringLiteral("print\tGoWithRadioGroup\tenabled")
         << QStringLiteral("print\tAddToListButton\tenabled");
  // The gamma channels never end all unchecked.
  script << QStringLiteral("choose\tActionComboBox1\tGamma Correction")
         << QStringLiteral("print\tGammaCorrectionGroupBox\tvisible") << QStringLiteral("print\tResizeImageGroupBox\tvisible")
         << QStringLiteral("click\tGammaRedChannel") << QStringLiteral("click\tGammaGreenChannel")
         << QStringLiteral("print\tGammaBlueChannel\tchecked") << QStringLiteral("click\tGammaBlueChannel")
         << QStringLiteral("print\tGammaRedChannel\tchecked") << QStringLiteral("print\tGammaGreenChannel\tchecked")
         << QStringLiteral("print\tGammaBlueChannel\tchecked");
  // Keeping the aspect ratio, the checked box names the dimension typed.
  script << QStringLiteral("choose\tActionComboBox1\tResize Image") << QStringLiteral("click\tCheckBoxHeight")
         << QStringLiteral("print\tedtWidth\tenabled") << QStringLiteral("print\tedtHeight\tenabled")
         << QStringLiteral("print\tCheckBoxWidth\tchecked") << QStringLiteral("click\tcbAspectRatio")
         << QStringLiteral("print\tedtWidth\tenabled") << QStringLiteral("print\tCheckBoxWidth\tenabled")
         << QStringLiteral("click\tCancelButton") << QStringLiteral("wait\t200") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {}, script);
  const auto value = [&](const char* Key) { return TProgramRun::Values(log, QString::fromLatin1(Key)); };
  EXPECT_EQ(value("OkButton.enabled"), QStringList{"false"}) << Text(log);
  EXPECT_EQ(value("CheckBoxCloseafterTransform.checked"), QStringList{"true"});
  EXPECT_EQ(value("CheckBoxCloseafterTransform.enabled"), QStringList{"false"});
  EXPECT_EQ(value("ActionListJvListBox.count"), QStringList{"1"});
  EXPECT_EQ(value("GoWithRadioGroup.enabled"), QStringList({"false", "true"}));
  EXPECT_EQ(value("GoWithRadioGroup/Item0.checked"), QStringList{"true"});
  EXPECT_EQ(value("AddToListButton.enabled"), QStringList({"false", "true"}));
  EXPECT_EQ(value("GammaCorrectionGroupBox.visible"), QStringList{"true"});
  EXPECT_EQ(value("ResizeImageGroupBox.visible"), QStringList{"false"});
  EXPECT_EQ(value("GammaBlueChannel.checked"), QStringList({"true", "true"}));
  EXPECT_EQ(value("GammaRedChannel.checked"), QStringList{"true"});
  EXPECT_EQ(value("GammaGreenChannel.checked"), QStringList{"true"});
  EXPECT_EQ(value("edtWidth.enabled"), QStringList({"false", "true"}));
  EXPECT_EQ(value("edtHeight.enabled"), QStringList{"true"});
  EXPECT_EQ(value("CheckBoxWidth.checked"), QStringList{"false"});
  EXPECT_EQ(value("CheckBoxWidth.enabled"), QStringList{"false"});
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
}

// A destination typed into its box counts as one chosen with Browse: OK
// comes on with it, goes off when it is emptied, and the run writes there.
TEST_F(EditorBatch, ATypedDestinationFolderEnablesOkAndReceivesTheResults) {
  const QString in = Folder(QStringLiteral("in")), out = Folder(QStringLiteral("typed out"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), in + QStringLiteral("/a.jpg"))) GTEST_SKIP() << NoEditorSamples;
  QStringList script{QStringLiteral("wait\t300")};
  script << Source(QStringLiteral("Folder"), in) << QStringLiteral("click\tGoWithRadioGroup/Item2")
         << QStringLiteral("print\tOkButton\tenabled") << QStringLiteral("type\tedtOutputFolder\t") + out
         << QStringLiteral("print\tOkButton\tenabled") << QStringLiteral("key\tedtOutputFolder\tCtrl+A")
         << QStringLiteral("key\tedtOutputFolder\tBackspace") << QStringLiteral("print\tOkButton\tenabled")
         << QStringLiteral("type\tedtOutputFolder\t") + out << QStringLiteral("print\tOkButton\tenabled")
         << QStringLiteral("choose\tcmbOutputTypeFilter\tPNG files (*.png)") << Run(1) << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {}, script);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("OkButton.enabled")),
            QStringList({"false", "true", "false", "true"}))
      << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.png")});
  const QString format = Tool(QStringLiteral("identify"),
                              {QStringLiteral("-format"), QStringLiteral("%m"), out + QStringLiteral("/a.png")});
  if (!format.isEmpty()) EXPECT_EQ(format, QStringLiteral("PNG"));
}

TEST_F(EditorBatch, CancelInTheProgressWindowStopsTheRunAndSaysHowFarItGot) {
  const QString in = Folder(QStringLiteral("in")), out = Folder(QStringLiteral("out"));
  constexpr int Count = 8;
  for (int i = 0; i < Count; ++i)
    if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), in + QStringLiteral("/p%1.jpg").arg(i))) GTEST_SKIP() << NoEditorSamples;
  QStringList script{QStringLiteral("wait\t300")};
  script << Source(QStringLiteral("Folder"), in) << QStringLiteral("click\tGoWithRadioGroup/Item1")
         << Action(QStringLiteral("Sepia")) << Destination(out) << QStringLiteral("click\tOkButton")
         << QStringLiteral("until\tBatchProcessForm/Panel1\ttext\t1/%1 done......Please wait...").arg(Count)
         << QStringLiteral("click\tBatchCancelButton") << QStringLiteral("until\tBatchProcessForm\tvisible\tfalse")
         << QStringLiteral("wait\t300") << QStringLiteral("print\tFileOpenItem\tenabled") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {}, script);
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  const int converted = int(QDir(out).entryList(QDir::Files).size());
  EXPECT_GE(converted, 1);
  EXPECT_LT(converted, Count);
  EXPECT_EQ(messages[0], QStringLiteral("The batch was cancelled after %1 of %2 files.")
                             .arg(converted)
                             .arg(Count));
  // The menus are back once the run ended.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FileOpenItem.enabled")), QStringLiteral("true"));
}

TEST_F(EditorBatch, ColourChoiceAndCompressionReachTheWrittenFiles) {
  struct TCase {
    QString Colours, Type, Option, Value, Format, Expected;
  };
  const TCase cases[] = {
      {QStringLiteral("256 Shades of Gray"), QStringLiteral("JPEG files (*.jpg)"), QStringLiteral("cmbJPEG_Quality"),
       QStringLiteral("50"), QStringLiteral("%m %[type] %Q"), QStringLiteral("JPEG Grayscale 50")},
      {QStringLiteral("Black and White"), QStringLiteral("TIF Files (*.tif)"), QStringLiteral("cmbTIFF_Compression"),
       QStringLiteral("TIFF_G4FAX"), QStringLiteral("%m %[type] %C"), QStringLiteral("TIFF Bilevel Group4")},
  };
  const QString a = fHome.filePath(QStringLiteral("a.jpg"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), a)) GTEST_SKIP() << NoEditorSamples;
  if (Tool(QStringLiteral("identify"), {QStringLiteral("-version")}).isEmpty())
    GTEST_SKIP() << "identify (imagemagick) is not installed";
  int run = 0;
  for (const TCase& c : cases) {
    const QString out = Folder(QStringLiteral("out%1").arg(++run));
    QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tAutomate1"),
                       QStringLiteral("until\tOkButton\tvisible\ttrue"), QStringLiteral("click\tGoWithRadioGroup/Item1")};
    script << Action(QStringLiteral("Change Image Colors")) << QStringLiteral("choose\tcmbOutputColor\t") + c.Colours
           << Destination(out) << QStringLiteral("choose\tcmbOutputTypeFilter\t") + c.Type
           << QStringLiteral("choose\t") + c.Option + u'\t' + c.Value << QStringLiteral("click\tOkButton")
           << QStringLiteral("until\tFormTabsBar\tcount\t0") << QStringLiteral("quit");
    const QStringList log = fRun->Run(Exe, {a}, script);
    EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
    const QStringList files = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << c.Colours.toStdString() << "\n" << Text(log);
    EXPECT_EQ(Tool(QStringLiteral("identify"), {QStringLiteral("-format"), c.Format, out + u'/' + files[0]}), c.Expected)
        << c.Colours.toStdString();
  }
}

TEST_F(EditorBatch, MetadataUpdateWritesUprightOrientationAndANewThumbnailOfTheImage) {
  const QString a = fHome.filePath(QStringLiteral("a.jpg")), out = Folder(QStringLiteral("out"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), a)) GTEST_SKIP() << NoEditorSamples;
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tAutomate1"),
                     QStringLiteral("until\tOkButton\tvisible\ttrue"), QStringLiteral("click\tGoWithRadioGroup/Item1")};
  script << Action(QStringLiteral("Metadata")) << QStringLiteral("click\tMetadataRadioGroup/Item7") << Destination(out)
         << QStringLiteral("choose\tcmbOutputTypeFilter\tJPEG files (*.jpg)") << QStringLiteral("click\tOkButton")
         << QStringLiteral("until\tFormTabsBar\tcount\t0") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {a}, script);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const QString result = out + QStringLiteral("/a.jpg");
  ASSERT_TRUE(QFile::exists(result)) << Text(log);
  // The source said "Rotate 90 CW" and held a thumbnail of its own.
  const QString orientation = Tool(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-n"),
                                                                QStringLiteral("-Orientation"), result});
  if (orientation.isEmpty() && Tool(QStringLiteral("exiftool"), {QStringLiteral("-ver")}).isEmpty())
    GTEST_SKIP() << "exiftool is not installed";
  EXPECT_EQ(orientation, QStringLiteral("1"));
  const QString thumbnail = fHome.filePath(QStringLiteral("thumbnail.jpg"));
  {
    QProcess p;
    p.setStandardOutputFile(thumbnail);
    p.start(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), result});
    p.waitForFinished(60000);
  }
  // Of the photo as it opened, upright.
  EXPECT_EQ(Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), thumbnail}),
            QStringLiteral("107x160"));
}

TEST_F(EditorBatch, GammaOnTheGreenChannelAloneLeavesRedAndBlueAsTheyWere) {
  const QString a = fHome.filePath(QStringLiteral("a.jpg")), out = Folder(QStringLiteral("out"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), a)) GTEST_SKIP() << NoEditorSamples;
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tAutomate1"),
                     QStringLiteral("until\tOkButton\tvisible\ttrue"), QStringLiteral("click\tGoWithRadioGroup/Item1")};
  // One page up the bar: gamma 2.
  script << Action(QStringLiteral("Gamma Correction")) << QStringLiteral("key\tTrackBar1\tPgUp")
         << QStringLiteral("print\tGammaValue\ttext") << QStringLiteral("click\tGammaRedChannel")
         << QStringLiteral("click\tGammaBlueChannel") << Destination(out)
         << QStringLiteral("choose\tcmbOutputTypeFilter\tPNG files (*.png)") << QStringLiteral("click\tOkButton")
         << QStringLiteral("until\tFormTabsBar\tcount\t0") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {a}, script);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("GammaValue.text")), QStringLiteral("2")) << Text(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const QString result = out + QStringLiteral("/a.png");
  ASSERT_TRUE(QFile::exists(result)) << Text(log);
  if (Tool(QStringLiteral("compare"), {QStringLiteral("-version")}).isEmpty())
    GTEST_SKIP() << "compare (imagemagick) is not installed";
  // Against ImageMagick's own decoding of the source, turned upright as the
  // Editor opens it: red and blue differ by the decoders' rounding only,
  // green by the correction.
  const QString upright = fHome.filePath(QStringLiteral("upright.png"));
  Tool(QStringLiteral("convert"), {a, QStringLiteral("-auto-orient"), upright});
  const auto channel = [&](const char* Channel) {
    const QString o = Tool(QStringLiteral("compare"), {QStringLiteral("-quiet"), QStringLiteral("-channel"),
                                                       QString::fromLatin1(Channel), QStringLiteral("-metric"),
                                                       QStringLiteral("PSNR"), upright, result, QStringLiteral("null:")},
                           true);
    return o.section(u' ', 0, 0).toDouble();
  };
  EXPECT_GT(channel("R"), 40.0);
  EXPECT_GT(channel("B"), 40.0);
  EXPECT_LT(channel("G"), 25.0);
}

TEST_F(EditorBatch, LosslessTransformWritesEachJpegBesideItsSourceAndPassesOverOtherDocuments) {
  const QString a = fHome.filePath(QStringLiteral("a.jpg")), png = fHome.filePath(QStringLiteral("p.png"));
  if (!Copy(QStringLiteral("bug725582-testrotate.jpg"), a)) GTEST_SKIP() << NoEditorSamples;
  const QString jpegtran = QStandardPaths::findExecutable(QStringLiteral("jpegtran"));
  if (jpegtran.isEmpty()) GTEST_SKIP() << "jpegtran is not installed";
  QImage(40, 30, QImage::Format_RGB32).save(png, "PNG");
  const QByteArray source = Digest(a), picture = Digest(png);
  // Rotate 90 degrees clockwise, the original kept; the documents stay open.
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t2"), QStringLiteral("click\tAutomate1"),
                     QStringLiteral("until\tOkButton\tvisible\ttrue")};
  script << Action(QStringLiteral("Lossless Transform")) << QStringLiteral("click\tTransformationRadioGroup/Item5")
         << QStringLiteral("click\tOkButton") << QStringLiteral("wait\t1500") << QStringLiteral("print\tMainForm\tDocuments")
         << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {a, png}, script);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const QString result = fHome.filePath(QStringLiteral("a_LosslessTransform.jpg"));
  EXPECT_EQ(DocumentNames(TProgramRun::Value(log, QStringLiteral("MainForm.Documents"))), QStringList({result, png})) << Text(log);
  EXPECT_EQ(Digest(a), source);
  EXPECT_EQ(Digest(png), picture);
  // jpegtran's turn of the same file, its partial edge blocks dropped,
  // decodes to the same picture.
  const QString peer = fHome.filePath(QStringLiteral("peer.jpg"));
  Tool(jpegtran, {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-trim"), QStringLiteral("-outfile"), peer, a});
  ASSERT_TRUE(QFile::exists(result)) << Text(log);
  EXPECT_EQ(Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), result}),
            Tool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), peer}));
  EXPECT_GT(Psnr(result, peer), 40.0);
}

}  // namespace
