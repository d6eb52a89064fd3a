// The main window's favourites and mail commands as a user reaches them:
// files selected in the file list, added, the favourites window shown with
// them, and the same files handed to the mail program.
#include "viewer/viewer_main.h"

#include "platform/rtl/tests/qstring_printer.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_views.h"
#include "testsupport/own_data_folders.h"
#include "viewer/favourites/favorites_form.h"
#include "viewer/fullscreen/big_picture.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/compare_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

TEST(ViewerFavouritesCommands, AddedSelectionShowsInTheFavouritesWindow) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
  QStringList messages;
  TDialogHandler answers;
  answers.Message = [&](const TMessageRequest& r) {
    messages << r.Text;
    return mrOk;
  };
  TScopedDialogHandler handler(answers);
  const QString tree = home.filePath(QStringLiteral("tree"));
  ASSERT_TRUE(QDir().mkpath(tree));
  QImage image(16, 12, QImage::Format_RGB32);
  image.fill(Qt::darkYellow);
  for (const char* name : {"a.png", "b.png", "c.png"}) ASSERT_TRUE(image.save(tree + u'/' + QLatin1String(name)));
  {
    auto form = std::make_unique<TMainForm1>(QStringList{tree});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TShellFileList* list = form->VirtualExplorerListview1;
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->Model().Enumerating(); }, 10000));
    for (const char* name : {"c.png", "a.png"}) {
      const int row = list->Model().RowOf(tree + u'/' + QLatin1String(name));
      ASSERT_GE(row, 0) << name;
      list->selectionModel()->select(list->Model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    form->AddToFavorites1->trigger();
    form->Favorites1->trigger();
    TFavoritesForm1* favourites = form->findChild<TFavoritesForm1*>();
    ASSERT_NE(favourites, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(favourites));
    QStringList entries = favourites->Entries();
    entries.sort();
    EXPECT_EQ(entries, (QStringList{tree + QStringLiteral("/a.png"), tree + QStringLiteral("/c.png")}));
    EXPECT_EQ(favourites->windowTitle(), QStringLiteral("Favorites - 0 / 2"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Compare with both entries: the compare window shows them, maximised.
    favourites->JvListBox1->selectAll();
    favourites->CompareButton1->trigger();
    TCompareForm1* compare = form->Companions().GetCompareForm1();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(compare));
    EXPECT_TRUE(compare->isMaximized());
    EXPECT_EQ(QStringList({compare->CompareFile1(), compare->CompareFile2()}),
              QStringList({favourites->Entries()[1], favourites->Entries()[0]}));
    compare->CloseButton->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // A double click shows the entry full screen; the steps walk the
    // favourites, which follow with one selection at a time until it closes.
    QListWidget* entriesList = favourites->JvListBox1;
    const QRect first = entriesList->visualItemRect(entriesList->item(0));
    QTest::mouseClick(entriesList->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(entriesList->viewport(), Qt::LeftButton, {}, first.center());
    TBigPicture* full = form->Companions().GetBigPicture();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(full));
    EXPECT_EQ(full->ShownPath(), favourites->EntryPath(0));
    EXPECT_EQ(entriesList->selectionMode(), QAbstractItemView::SingleSelection);
    // The list stepped through takes no entries from the full-screen window.
    EXPECT_FALSE(full->AddToFavorites2->isEnabled());
    full->NextImageExecute();
    EXPECT_FALSE(full->AddToFavorites2->isEnabled());
    EXPECT_EQ(full->ShownPath(), favourites->EntryPath(1));
    EXPECT_EQ(favourites->CurrentEntryRow(), 1);
    full->close();
    EXPECT_EQ(entriesList->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(favourites->SelectedEntries(), QStringList{favourites->Entries()[1]});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    favourites->CloseButton1->trigger();
    EXPECT_FALSE(favourites->isVisible());

    // Email Selected hands the same files to xdg-email; a desktop without a
    // mail program says so.
    const QString fake = home.filePath(QStringLiteral("bin/xdg-email"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("bin"))));
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit 3\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", home.filePath(QStringLiteral("bin")).toLocal8Bit() + ":" + oldPath);
    // The selection was made through the model, which leaves the commands' enabled
    // state to the click handler: the command's handler runs as the menu would.
    form->EmailSelected1Click();
    qputenv("PATH", oldPath);
    QFile args(fake + QStringLiteral(".args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    QStringList passed = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(passed.size(), 5) << passed.join(u' ').toStdString();
    EXPECT_EQ(passed[0], QStringLiteral("--utf8"));
    EXPECT_EQ(QStringList({passed[2], passed[4]}) == QStringList({tree + QStringLiteral("/a.png"), tree + QStringLiteral("/c.png")}) ||
                  QStringList({passed[4], passed[2]}) == QStringList({tree + QStringLiteral("/a.png"), tree + QStringLiteral("/c.png")}),
              true)
        << passed.join(u' ').toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("No default MAPI client")});
  }
  qunsetenv("XDG_CONFIG_HOME");
  PutBackDataFolders();
}

}  // namespace
