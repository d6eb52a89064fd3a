// What the tests of the Viewer's main window share: a home of their own
// (settings, data and cache folders in a temporary folder, and a "tree"
// folder to browse), the message boxes recorded, the window dropped before
// the dialog answers at the end, and selecting files in the file list.
#pragma once

#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_views.h"
#include "testsupport/own_data_folders.h"
#include "viewer/viewer_main.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

class TViewerWindowTest : public ::testing::Test {
 protected:
  // Points the settings, data and cache folders into the home and makes
  // the tree (with the sub-folders given).
  void UseOwnHome(const QStringList& SubFolders = {}) {
    qputenv("XDG_CONFIG_HOME", fHome.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", fHome.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", fHome.filePath(QStringLiteral("cache")).toLocal8Bit());
    QDir().mkpath(Tree());
    for (const QString& sub : SubFolders) QDir().mkpath(Tree(sub));
  }
  void TearDown() override {
    fForm.reset();
    fHandler.reset();
    qunsetenv("XDG_CONFIG_HOME");
    PutBackDataFolders();
  }
  QString Tree(const QString& Name = {}) const {
    return Name.isEmpty() ? fHome.filePath(QStringLiteral("tree")) : fHome.filePath(QStringLiteral("tree/") + Name);
  }
  // Exactly these files of the tree selected in the file list.
  void SelectInList(const QStringList& Names) {
    TShellFileList* list = fForm->VirtualExplorerListview1;
    list->setFocus();
    list->clearSelection();
    for (const QString& name : Names) {
      const int row = list->Model().RowOf(Tree(name));
      ASSERT_GE(row, 0) << name.toStdString();
      list->selectionModel()->select(list->Model().index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  QTemporaryDir fHome;
  std::unique_ptr<TScopedDialogHandler> fHandler;
  std::unique_ptr<TMainForm1> fForm;
  QStringList fMessages;
};
