// The favourites window as a user works it: its commands triggered, its
// questions answered through the dialog hook, its files read back.
#include "viewer/favourites/favorites_form.h"

#include "platform/rtl/tests/qstring_printer.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "platform/widgets/dialogs.h"
#include "suite/favourites_file.h"
#include "suite/hand_over.h"
#include "testsupport/own_data_folders.h"
#include "viewer/core/program_hand_over.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace {

class FavoritesForm : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("XDG_CONFIG_HOME", fHome.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", fHome.filePath(QStringLiteral("data")).toLocal8Bit());
    TDialogHandler answers;
    answers.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return fAnswer;
    };
    answers.OpenFile = [this](TFileDialogOptions& Options, QStringList& Names) {
      fFilters << Options.Filter;
      if (fOpenName.isEmpty()) return false;
      Names = {fOpenName};
      return true;
    };
    answers.SaveFile = [this](TFileDialogOptions& Options) {
      if (fSaveName.isEmpty()) return false;
      Options.FileName = fSaveName;
      return true;
    };
    answers.Folder = [this](String& Folder, const String&) {
      if (fFolder.isEmpty()) return false;
      Folder = fFolder;
      return true;
    };
    fHandler = std::make_unique<TScopedDialogHandler>(answers);
    fForm = std::make_unique<TFavoritesForm1>();
    fForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
  }
  void TearDown() override {
    fForm.reset();
    fHandler.reset();
    qunsetenv("XDG_CONFIG_HOME");
    PutBackDataFolders();
  }
  QString Path(const QString& Name) const { return fHome.filePath(Name); }
  QString File(const QString& Name, const QByteArray& Bytes = "x") {
    QFile f(Path(Name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    return Path(Name);
  }
  QString Image(const QString& Name) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(Path(Name), "PNG"));
    return Path(Name);
  }
  void Select(const QList<int>& Rows) {
    fForm->JvListBox1->clearSelection();
    for (int r : Rows) fForm->JvListBox1->item(r)->setSelected(true);
    if (!Rows.isEmpty()) fForm->JvListBox1->setCurrentRow(Rows.last(), QItemSelectionModel::Select);
  }
  void WaitDone() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fForm->Busy(); }, 10000));
    QTest::qWait(50);  // the finished call comes through the event loop
  }

  QTemporaryDir fHome;
  std::unique_ptr<TScopedDialogHandler> fHandler;
  std::unique_ptr<TFavoritesForm1> fForm;
  QStringList fMessages;
  QStringList fFilters;
  TModalResult fAnswer = mrOk;
  QString fOpenName, fSaveName, fFolder;
};

TEST_F(FavoritesForm, LoadingAppendsTheFileAndSaysHowManyLinesWereLeftOut) {
  fForm->AddEntries({QStringLiteral("/old/first.jpg")});
  const QString vfl = Path(QStringLiteral("list.VFL"));
  ASSERT_TRUE(WriteFavouritesFile(vfl, {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/clip.WMV"),
                                        QStringLiteral("/p/b.png|12|5|3000|1|0|$000000|0|$FFFFFF|"),
                                        QStringLiteral("file:///p/c.jpg"), QStringLiteral("WPD:\\phone\\d.jpg")}));
  fOpenName = vfl;
  fForm->LoadFavoritesButton2->trigger();
  EXPECT_EQ(fForm->Entries(), (QStringList{QStringLiteral("/old/first.jpg"), QStringLiteral("/p/a.jpg"),
                                           QStringLiteral("/p/b.png|12|5|3000|1|0|$000000|0|$FFFFFF|")}));
  EXPECT_EQ(fFilters, QStringList{QStringLiteral("Favorites (*.VFL)|*.VFL")});
  EXPECT_EQ(fMessages, QStringList{IgnoredFavouritesMessage(vfl, 2)});
  EXPECT_TRUE(fForm->SaveFavoritesButton1->isEnabled());
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Favorites - 0 / 3"));

  // A file that cannot be read says so and leaves the list alone.
  fMessages.clear();
  fOpenName = Path(QStringLiteral("gone.VFL"));
  fForm->LoadFavorites1->trigger();
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].contains(QStringLiteral("cannot read"))) << fMessages[0].toStdString();
  EXPECT_EQ(fForm->Entries().size(), 3);
}

TEST_F(FavoritesForm, SavingWritesEveryEntryAndAFailedSaveKeepsTheList) {
  const QStringList entries{QStringLiteral("/p/b.jpg"), QStringLiteral("/p/b.jpg"), QStringLiteral("/p/c.png|1|2|")};
  fForm->AddEntries(entries);
  fSaveName = Path(QStringLiteral("mine.VFL"));
  fForm->SaveFavoritesButton1->trigger();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  TFavouritesFileContents back;
  ASSERT_TRUE(ReadFavouritesFile(fSaveName, back));
  EXPECT_EQ(back.Entries, entries);

  fSaveName = Path(QStringLiteral("no/such/folder/mine.VFL"));
  fForm->SaveFavorites1->trigger();
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].contains(QStringLiteral("cannot write"))) << fMessages[0].toStdString();
  EXPECT_EQ(fForm->Entries(), entries);
}

TEST_F(FavoritesForm, ANameWithALineBreakIsSavedAndLoadedBackWhole) {
  const QStringList entries{QStringLiteral("/p/new\nline.jpg"), QStringLiteral("/p/b.jpg"),
                            QStringLiteral("/p/c\r\nd.png|1|2|")};
  fForm->AddEntries(entries);
  fSaveName = Path(QStringLiteral("mine.VFL"));
  fForm->SaveFavoritesButton1->trigger();
  ASSERT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  auto loaded = std::make_unique<TFavoritesForm1>();
  fOpenName = fSaveName;
  loaded->LoadFavoritesButton2->trigger();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  EXPECT_EQ(loaded->Entries(), entries);
}

TEST_F(FavoritesForm, RemovingAndOrderingEntries) {
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Favorites"));
  EXPECT_FALSE(fForm->ClearAllButton1->isEnabled());
  fForm->AddEntries({QStringLiteral("/p/b.jpg"), QStringLiteral("/p/A.jpg"), QStringLiteral("/p/a.JPG")});
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Favorites - 0 / 3"));
  fForm->RemoveDuplicates1->trigger();
  EXPECT_EQ(fForm->Entries(), (QStringList{QStringLiteral("/p/A.jpg"), QStringLiteral("/p/b.jpg")}));

  fForm->AddEntries({QStringLiteral("/p/c.jpg")});
  Select({1});
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Favorites - 2 / 3"));
  fForm->ClearSelectionButton1->trigger();
  EXPECT_EQ(fForm->Entries(), (QStringList{QStringLiteral("/p/A.jpg"), QStringLiteral("/p/c.jpg")}));
  EXPECT_EQ(fForm->SelectedEntries().size(), 1);

  Select({1});
  fForm->SpeedButton1->trigger();
  EXPECT_EQ(fForm->Entries(), (QStringList{QStringLiteral("/p/c.jpg"), QStringLiteral("/p/A.jpg")}));
  EXPECT_EQ(fForm->SelectedEntries(), QStringList{QStringLiteral("/p/c.jpg")});
  fForm->SpeedButton2->trigger();
  EXPECT_EQ(fForm->Entries(), (QStringList{QStringLiteral("/p/A.jpg"), QStringLiteral("/p/c.jpg")}));

  fForm->ClearAllButton1->trigger();
  EXPECT_TRUE(fForm->Entries().isEmpty());
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Favorites"));
}

TEST_F(FavoritesForm, NonExistentImagesAreRemovedOnlyWhenTheUserSaysYes) {
  const QString here = File(QStringLiteral("here.jpg"));
  QDir(fHome.path()).mkdir(QStringLiteral("folder.jpg"));
  fForm->AddEntries({here, Path(QStringLiteral("gone.jpg")), Path(QStringLiteral("folder.jpg")) + QStringLiteral("|1|")});
  fAnswer = mrNo;
  fForm->RemoveNonExistentImages1->trigger();
  EXPECT_EQ(fForm->Entries().size(), 3);
  EXPECT_EQ(fForm->SelectedEntries().size(), 2);
  EXPECT_EQ(fMessages, QStringList{QStringLiteral("Are you sure you want to remove these items?")});
  fAnswer = mrYes;
  fForm->RemoveNonExistentImages1->trigger();
  EXPECT_EQ(fForm->Entries(), QStringList{here});
}

TEST_F(FavoritesForm, MoveTakesFromTheListOnlyWhatReallyMoved) {
  const QString a = File(QStringLiteral("a.jpg"));
  const QString gone = Path(QStringLiteral("gone.jpg"));
  const QString c = File(QStringLiteral("c.jpg"));
  fForm->AddEntries({a, gone, c});
  QDir(fHome.path()).mkdir(QStringLiteral("target"));
  Select({0, 1});

  // The folder question cancelled: nothing moves, nothing leaves the list.
  fForm->MoveAllTo1->trigger();
  WaitDone();
  EXPECT_EQ(fForm->Entries(), (QStringList{a, gone, c}));
  EXPECT_TRUE(QFile::exists(a));

  fFolder = Path(QStringLiteral("target"));
  fForm->MoveAllTo1->trigger();
  WaitDone();
  EXPECT_EQ(fForm->Entries(), (QStringList{gone, c}));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("target/a.jpg"))));
  EXPECT_FALSE(QFile::exists(a));
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].contains(QStringLiteral("gone.jpg"))) << fMessages[0].toStdString();

  // Copy leaves the list as it is.
  fMessages.clear();
  Select({1});
  fForm->CopyAllTo1->trigger();
  WaitDone();
  EXPECT_EQ(fForm->Entries(), (QStringList{gone, c}));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("target/c.jpg"))));
  EXPECT_TRUE(QFile::exists(c));
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(FavoritesForm, DropAcceptsReadableLocalImagesOnly) {
  const QString png = Image(QStringLiteral("shot.png"));
  const QString avi = File(QStringLiteral("clip.avi"), "RIFF....AVI ");
  const QString junk = File(QStringLiteral("junk.xyz"), "not an image at all");
  QDir(fHome.path()).mkdir(QStringLiteral("folder"));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("folder"))), QUrl::fromLocalFile(avi), QUrl::fromLocalFile(junk),
                QUrl(QStringLiteral("https://example.org/remote.png")), QUrl::fromLocalFile(png)});
  // As the window system delivers a drop: the drag enters, then it is dropped.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fForm.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fForm.get(), &drop);
  EXPECT_TRUE(IECanReadFile(png, false));
  EXPECT_EQ(fForm->Entries(), QStringList{png});
}

TEST_F(FavoritesForm, CompareHandsTheLaterEntryLeftAndTheHandOversWriteTheirLists) {
  for (int i = 1; i <= 8; ++i) fForm->AddEntries({QStringLiteral("/p/%1.jpg").arg(i)});
  fForm->AddEntries({QStringLiteral("/p/9.jpg|12|5|3000|1|0|$000000|0|$FFFFFF|")});
  Select({2});
  EXPECT_FALSE(fForm->CompareButton1->isEnabled());
  Select({2, 6});
  EXPECT_TRUE(fForm->CompareButton1->isEnabled());
  QStringList compared;
  fForm->OnCompare = [&](const String& One, const String& Two) { compared = {One, Two}; };
  fForm->CompareButton1->trigger();
  EXPECT_EQ(compared, (QStringList{QStringLiteral("/p/7.jpg"), QStringLiteral("/p/3.jpg")}));

  // Velora gets every entry unchanged even though Velora is not here.
  fForm->VeloraButton1->trigger();
  QStringList show;
  ASSERT_TRUE(ReadHandOverFile(QDir(THandOverPlaces::Default().SettingsDir).filePath(CustomShowName), show));
  EXPECT_EQ(show, fForm->Entries());
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(FavoritesForm, BrowseAllShowsTheEntriesAsThumbnailsBesideTheList) {
  const QString a = Image(QStringLiteral("a.png"));
  const QString b = Image(QStringLiteral("b.png"));
  const QString shown = b + QStringLiteral("|12|5|3000|1|0|$000000|0|$FFFFFF|");
  fForm->AddEntries({a, shown});
  Select({0});
  const QSize before = fForm->size();
  QStringList previewed;
  fForm->OnPreview = [&](const String& File) { previewed << File; };
  fForm->BrowseAll2->trigger();
  EXPECT_TRUE(fForm->BrowseAllMode());
  EXPECT_TRUE(fForm->BrowseAll2->isChecked());
  EXPECT_TRUE(fForm->Reload1->isEnabled());
  // Entering selects every entry; the pane holds each file once.
  EXPECT_EQ(fForm->SelectedEntries(), (QStringList{a, shown}));
  TVirtualExplorerEasyListview* pane = fForm->VirtualExplorerEasyListview2;
  ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->Model().rowCount() == 2; }, 5000));
  // A thumbnail chosen: the first entry starting with its path is the one
  // selected, and it is previewed by its path alone.
  ASSERT_TRUE(pane->SelectPath(b));
  ASSERT_TRUE(QTest::qWaitFor([this, shown] { return fForm->SelectedEntries() == QStringList{shown}; }, 2000));
  EXPECT_EQ(previewed, QStringList{b});
  // Leaving: the pane goes and the window has its old size.
  fForm->BrowseAll1->trigger();
  EXPECT_FALSE(fForm->BrowseAllMode());
  EXPECT_FALSE(fForm->BrowseAll2->isChecked());
  EXPECT_FALSE(fForm->Reload1->isEnabled());
  EXPECT_EQ(fForm->size(), before);
  // Closing and emptying the list leave the mode too.
  fForm->BrowseAll2->trigger();
  fForm->close();
  EXPECT_FALSE(fForm->BrowseAllMode());
  fForm->show();
  fForm->BrowseAll2->trigger();
  fForm->ClearAllButton1->trigger();
  EXPECT_FALSE(fForm->BrowseAllMode());
  EXPECT_FALSE(fForm->BrowseAll2->isEnabled());
}

TEST_F(FavoritesForm, ImageInfoOfEveryEntryGoesToTheChosenFile) {
  const QString a = Image(QStringLiteral("a.png"));
  const QString b = Image(QStringLiteral("b.png"));
  fForm->AddEntries({b + QStringLiteral("|12|5|3000|1|0|$000000|0|$FFFFFF|"), a});
  Select({1});
  // Cancelled: nothing written.
  fForm->GenerateImageInfotoCSV1->trigger();
  EXPECT_EQ(fForm->SelectedEntries().size(), 2);
  fSaveName = Path(QStringLiteral("info.txt"));
  fForm->GenerateImageInfotoCSV1->trigger();
  QFile f(fSaveName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_TRUE(bytes.startsWith("\xff\xfe"));
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << text.toStdString();
  // Each entry by its path, in list order.
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("b.png"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("a.png"))) << lines[2].toStdString();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  // A folder that cannot take the file says so.
  fSaveName = Path(QStringLiteral("missing/info.txt"));
  fForm->GenerateImageInfotoCSV1->trigger();
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("\n\rSorry, "))) << fMessages[0].toStdString();
}

TEST_F(FavoritesForm, ThePreviewIsEmptiedWhenItsEntryMayHaveGone) {
  int blanked = 0, closed = 0;
  fForm->OnBlankPreview = [&] { ++blanked; };
  fForm->OnClosed = [&] { ++closed; };
  fForm->AddEntries({Image(QStringLiteral("a.png")), Image(QStringLiteral("b.png")), Image(QStringLiteral("c.png"))});
  struct TCase {
    const char* Name;
    std::function<void()> Act;
    int Blanked;
  };
  const TCase cases[] = {
      {"a step down the list", [this] { QTest::keyClick(fForm->JvListBox1, Qt::Key_Down); }, 1},
      {"Delete", [this] { QTest::keyClick(fForm->JvListBox1, Qt::Key_Delete); }, 1},
      {"Clear All", [this] { fForm->ClearAllButton1->trigger(); }, 1},
      {"a step in the emptied list", [this] { QTest::keyClick(fForm->JvListBox1, Qt::Key_Down); }, 0},
  };
  Select({0});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    blanked = 0;
    c.Act();
    EXPECT_EQ(blanked, c.Blanked);
  }
  EXPECT_EQ(closed, 0);
  fForm->CloseButton1->trigger();
  EXPECT_EQ(closed, 1);
}

}  // namespace
