// The custom show list editor as a user works it: entries clicked, settings
// changed and undone, lists loaded, cleaned and applied; what it writes is
// read back by the show's own reader.
#include "velora/windows/custom_show_editor.h"

#include "fake_window_host.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/controls/color_button.h"
#include "platform/widgets/controls/list_box.h"
#include "platform/widgets/controls/range_controls.h"
#include "platform/widgets/dialogs.h"
#include "suite/suite_folders.h"
#include "testsupport/outside_tools.h"
#include "velora/core/custom_show_entry.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

constexpr const char* Defaults = "|0|8|30|5|Seconds|clDefault|0|clDefault|";

TEST(AddedFiles, SortByLoweredAsciiLettersInCodeOrder) {
  QStringList files = {"/p/b.jpg", "/p/C.jpg", "/p/a.jpg", "/p/_x.jpg", "/p/Éa.jpg"};
  SortAddedFiles(files);
  // "C" sorts as "c"; "_" (95) comes before the small letters and "É" after
  // every ASCII one.
  EXPECT_EQ(files, (QStringList{"/p/_x.jpg", "/p/a.jpg", "/p/b.jpg", "/p/C.jpg", "/p/Éa.jpg"}));
}

class CustomShowEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("XDG_CONFIG_HOME", fHome.filePath(QStringLiteral("config")).toLocal8Bit());
    TDialogHandler answers;
    answers.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return fAnswer;
    };
    answers.OpenFile = [this](TFileDialogOptions& Options, QStringList& Names) {
      fOpenOptions = Options;
      if (fOpenNames.isEmpty()) return false;
      Names = fOpenNames;
      return true;
    };
    answers.SaveFile = [this](TFileDialogOptions& Options) {
      if (fSaveName.isEmpty()) return false;
      Options.FileName = fSaveName;
      return true;
    };
    fHandler = std::make_unique<TScopedDialogHandler>(answers);
    fEditor = std::make_unique<TCustomShowEditor>(fHost);
  }
  void TearDown() override {
    fEditor.reset();
    fHandler.reset();
    qunsetenv("XDG_CONFIG_HOME");
  }
  void Open(const QStringList& Custom = {}) {
    fHost.Custom = Custom;
    PrepareCustomShowEditor(fHost, *fEditor);
    fEditor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fEditor.get()));
  }
  TListBox* List() { return fEditor->CustomShowEditorListBox1; }
  void Click(int Row, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    QListWidgetItem* item = List()->item(Row);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Keys, List()->visualItemRect(item).center());
  }
  QString Image(const QString& Name) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = fHome.filePath(Name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }

  QTemporaryDir fHome;
  TFakeWindowHost fHost;
  QStringList fMessages;
  TModalResult fAnswer = mrOk;
  QStringList fOpenNames;
  TFileDialogOptions fOpenOptions;
  QString fSaveName;
  std::unique_ptr<TScopedDialogHandler> fHandler;
  std::unique_ptr<TCustomShowEditor> fEditor;
};

TEST_F(CustomShowEditor, OpensWithTheMainWindowsListAndHidesItsApply) {
  fHost.Folder = QStringLiteral("/photos");
  Open({"/p/a.jpg", "/p/b.jpg"});
  EXPECT_EQ(fHost.Calls, QStringList{"StopShow"});
  EXPECT_FALSE(fHost.ApplyVisible);
  EXPECT_EQ(fEditor->Lines(), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
  EXPECT_TRUE(fEditor->ClearAllButton1->isEnabled());
  EXPECT_TRUE(fEditor->SaveCustomShowButton1->isEnabled());
  EXPECT_EQ(fEditor->InitialFolder, QStringLiteral("/photos"));
  EXPECT_EQ(fEditor->BackgroundColorEditor->CustomColors(), fHost.BackgroundCustomColors());
}

TEST_F(CustomShowEditor, ChangeWritesTheSettingsAndUndoGivesThePlainPath) {
  Open({"/p/a.jpg", "/p/b.jpg|3|9|31|7|Minutes|clRed|2|clBlue|"});
  Click(0);
  EXPECT_EQ(fEditor->windowTitle(), QStringLiteral("Custom Show List Editor - 1 / 2"));
  EXPECT_FALSE(fEditor->UndoButton->isEnabled());
  QTest::mouseClick(fEditor->ChangeButton, Qt::LeftButton);
  EXPECT_EQ(List()->Items()->Get(0), QStringLiteral("/p/a.jpg") + QString::fromLatin1(Defaults));

  // A full entry's settings come into the editors; a change replaces all eight.
  Click(1);
  EXPECT_EQ(fEditor->StyleEditor->Value(), 3);
  EXPECT_EQ(fEditor->TimeButtonEditor->Caption(), QStringLiteral("Minutes"));
  EXPECT_EQ(fEditor->FrameWidthEditor->Value(), 2);
  fEditor->StyleEditor->SetValue(176);  // every style the show knows
  fEditor->TimeButtonEditor->SetCaption(QStringLiteral("Hours"));
  QTest::mouseClick(fEditor->ChangeButton, Qt::LeftButton);
  EXPECT_EQ(List()->Items()->Get(1), QStringLiteral("/p/b.jpg|176|9|31|7|Hours|clRed|2|clBlue|"));
  QTest::mouseClick(fEditor->ChangeButton, Qt::LeftButton);
  QTest::mouseClick(fEditor->UndoButton, Qt::LeftButton);
  EXPECT_EQ(List()->Items()->Get(1), QStringLiteral("/p/b.jpg"));
  EXPECT_FALSE(fEditor->UndoButton->isEnabled());
}

TEST_F(CustomShowEditor, EnterInASettingRunsChangeForOneSelectedEntryOnly) {
  Open({"/p/a.jpg", "/p/b.jpg"});
  Click(1);
  fEditor->DelayEditor->setFocus();
  fEditor->DelayEditor->SetValue(44);
  QTest::keyClick(fEditor->DelayEditor, Qt::Key_Return);
  EXPECT_EQ(List()->Items()->Get(1), QStringLiteral("/p/b.jpg|0|8|44|5|Seconds|clDefault|0|clDefault|"));
  Click(0, Qt::ControlModifier);  // two selected: Enter changes nothing
  fEditor->DelayEditor->setFocus();
  QTest::keyClick(fEditor->DelayEditor, Qt::Key_Return);
  EXPECT_EQ(List()->Items()->Get(0), QStringLiteral("/p/a.jpg"));
  QTest::keyClick(fEditor.get(), Qt::Key_F1);
  EXPECT_EQ(fHost.Calls.last(), QStringLiteral("Help"));
}

TEST_F(CustomShowEditor, ChangeWithoutSelectionAsksForOne) {
  Open({"/p/a.jpg"});
  List()->ClearSelection();
  QTest::mouseClick(fEditor->ChangeButton, Qt::LeftButton);
  EXPECT_EQ(fMessages, QStringList{"Please select image from the list"});
  EXPECT_EQ(fEditor->Lines(), QStringList{"/p/a.jpg"});
}

TEST_F(CustomShowEditor, AnEntryWithABrokenFieldIsReportedAndLeftAlone) {
  Open({"/p/a.jpg|3|x|31|7|Minutes|clRed|2|clBlue|"});
  fEditor->StepEditor->SetValue(12);
  Click(0);
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages.first().contains(QStringLiteral("\"x\""))) << (fMessages.first()).toStdString();
  EXPECT_EQ(fEditor->StepEditor->Value(), 12);
  // Undo repairs it into the bare path.
  QTest::mouseClick(fEditor->UndoButton, Qt::LeftButton);
  EXPECT_EQ(fEditor->Lines(), QStringList{"/p/a.jpg"});
}

TEST_F(CustomShowEditor, ApplyHandsTheListOverAndKeepsItInCustomShowTxt) {
  const QString barred = fHome.filePath(QStringLiteral("a|b.png"));
  Image(QStringLiteral("a|b.png"));
  const QString plain = Image(QStringLiteral("c.png"));
  Open();
  fOpenNames = {plain, barred};
  QTest::mouseClick(fEditor->AddToFavoritesButton1, Qt::LeftButton);
  ASSERT_EQ(fEditor->Lines().size(), 2);
  EXPECT_EQ(fEditor->Lines()[0], barred + QString::fromLatin1(Defaults));  // sorted, kept whole
  EXPECT_EQ(fEditor->Lines()[1], plain);
  EXPECT_TRUE(fOpenOptions.Filter.startsWith(QStringLiteral("All Known Image Formats|*.tif;")));
  EXPECT_TRUE(fOpenOptions.AllowMultiSelect);

  QTest::mouseClick(fEditor->ApplyButton1, Qt::LeftButton);
  EXPECT_FALSE(fEditor->isVisible());
  EXPECT_TRUE(fHost.Calls.contains(QStringLiteral("ApplyCustomShow")));
  EXPECT_EQ(fHost.Custom, fEditor->Lines());
  // iconv reads the file as UTF-16 with its byte-order mark, line for line.
  if (outside_tools::ToolAvailable(QStringLiteral("iconv"))) {
    const auto decoded = outside_tools::RunTool(QStringLiteral("iconv"),
                                                {QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"),
                                                 QStringLiteral("UTF-8"), SettingsFile(CustomShowFileName)});
    ASSERT_TRUE(decoded.Ok()) << decoded.Err.toStdString();
    EXPECT_EQ(QString::fromUtf8(decoded.Out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), fHost.Custom);
  } else {
    GTEST_LOG_(INFO) << "iconv is not installed: CustomShow.txt is checked by our reader alone";
  }
  TCustomShowList read;
  String error;
  ASSERT_TRUE(ReadCustomShowFile(SettingsFile(CustomShowFileName), read, error)) << (error).toStdString();
  ASSERT_EQ(read.Entries.size(), 2u);
  EXPECT_EQ(read.Entries[0].Path, barred);
  EXPECT_TRUE(read.Entries[0].HasSettings);
  EXPECT_EQ(read.Entries[1].Path, plain);
  EXPECT_TRUE(read.Problems.isEmpty()) << (read.Problems.join(u'\n')).toStdString();
}

TEST_F(CustomShowEditor, DroppedFilesJoinWhenTheyAreImages) {
  const QString image = Image(QStringLiteral("dropped.png"));
  const QString text = fHome.filePath(QStringLiteral("notes.txt"));
  QFile(text).open(QIODevice::WriteOnly);
  Open();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(image), QUrl::fromLocalFile(text), QUrl::fromLocalFile(fHome.filePath("clip.mp4"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fEditor.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fEditor.get(), &drop);
  EXPECT_EQ(fEditor->Lines(), QStringList{image});
  EXPECT_TRUE(fEditor->ClearAllButton1->isEnabled());
  EXPECT_TRUE(fEditor->SaveCustomShowButton1->isEnabled());
}

TEST_F(CustomShowEditor, ApplyingAnEmptyListClearsTheShowAndWritesNothing) {
  Open();
  QTest::mouseClick(fEditor->ApplyButton1, Qt::LeftButton);
  EXPECT_EQ(fHost.Calls.last(), QStringLiteral("ClearCustomShow"));
  EXPECT_FALSE(QFile::exists(SettingsFile(CustomShowFileName)));
}

TEST_F(CustomShowEditor, LoadAppendsAndReportsSkippedLinesSaveWritesBack) {
  const QString vfl = fHome.filePath(QStringLiteral("show.VFL"));
  String error;
  ASSERT_TRUE(WriteCustomShowFile(vfl, {"/q/one.jpg", "/q/two.jpg|1|x|1|1|Seconds|clBlack|0|clBlack|", "/q/three.jpg"}, error));
  Open({"/p/a.jpg"});
  fOpenNames = {vfl};
  QTest::mouseClick(fEditor->LoadCustomShowButton2, Qt::LeftButton);
  EXPECT_EQ(fEditor->Lines(), (QStringList{"/p/a.jpg", "/q/one.jpg", "/q/three.jpg"}));
  EXPECT_EQ(fOpenOptions.Filter, CustomShowFileFilter);
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages.first().contains(QStringLiteral("two.jpg"))) << (fMessages.first()).toStdString();

  fSaveName = fHome.filePath(QStringLiteral("saved.VFL"));
  QTest::mouseClick(fEditor->SaveCustomShowButton1, Qt::LeftButton);
  QFile saved(fSaveName);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.read(2) == QByteArray("\xFF\xFE", 2));
  TCustomShowList read;
  ASSERT_TRUE(ReadCustomShowFile(fSaveName, read, error)) << (error).toStdString();
  EXPECT_EQ(read.Lines, fEditor->Lines());
}

TEST_F(CustomShowEditor, CleanUpCommands) {
  const QString kept = Image(QStringLiteral("kept.png"));
  Open({"/p/B.jpg", "/p/a.jpg", "/p/b.jpg", kept, "/p/a.jpg|1|1|1|1|Seconds|clBlack|0|clBlack|"});
  EXPECT_FALSE(fEditor->RemoveDuplicatesAndSort1->isEnabled());
  Click(0);  // a click in the list offers the clean-up commands
  fEditor->RemoveDuplicatesAndSort1->trigger();
  // Lines differing only in case are one; one image with settings stays twice.
  EXPECT_EQ(fEditor->Lines().size(), 4);
  EXPECT_EQ(fEditor->Lines().filter(QStringLiteral("/p/b.jpg"), Qt::CaseInsensitive).size(), 1);

  fAnswer = mrNo;
  fEditor->RemoveNonExistentImages1->trigger();
  EXPECT_EQ(fMessages, QStringList{"Are you sure you want to remove these items?"});
  EXPECT_EQ(fEditor->Lines().size(), 4);
  EXPECT_EQ(List()->SelCount(), 3);
  fAnswer = mrYes;
  fEditor->RemoveNonExistentImages1->trigger();
  EXPECT_EQ(fEditor->Lines(), QStringList{kept});
}

TEST_F(CustomShowEditor, ClearingEverythingDisablesTheListCommands) {
  Open({"/p/a.jpg", "/p/b.jpg"});
  Click(0);
  Click(1, Qt::ControlModifier);
  EXPECT_FALSE(fEditor->ChangeButton->isEnabled());  // more than one selected
  QTest::keyClick(List(), Qt::Key_Delete);
  EXPECT_TRUE(fEditor->Lines().isEmpty());
  EXPECT_EQ(fEditor->windowTitle(), CustomShowEditorTitle);
  for (QToolButton* b : {fEditor->ClearAllButton1, fEditor->ClearSelectionButton1, fEditor->MoveSelectedUpButton,
                         fEditor->SaveCustomShowButton1})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_FALSE(fEditor->SaveCustomShow2->isEnabled());
}

}  // namespace
