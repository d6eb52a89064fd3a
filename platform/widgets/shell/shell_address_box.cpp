#include "platform/widgets/shell/shell_address_box.h"

#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/folder_history.h"
#include "platform/widgets/shell/shell_views.h"

#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>

TShellAddressBox::TShellAddressBox(QWidget* Parent) : QComboBox(Parent), fCompletion(new QFileSystemModel(this)) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(15);
  // The file-system model reads folders on its own thread as the completer
  // asks for them.
  fCompletion->setRootPath(QString());
  fCompletion->setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  auto* completer = new QCompleter(fCompletion, this);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  completer->setCaseSensitivity(Qt::CaseSensitive);
  setCompleter(completer);
  // Enter is taken before the line edit, the completer and the combo box
  // see it, so that one Enter is one Go. The box itself holds the focus and
  // hands its keys to the line edit without passing its filters, so both
  // are watched.
  lineEdit()->installEventFilter(this);
  installEventFilter(this);
  connect(this, &QComboBox::activated, this, [this](int Index) { Go(itemText(Index)); });
}

String TShellAddressBox::Resolve(const String& Text) const {
  String t = Text.trimmed();
  if (t == QStringLiteral("~") || t.startsWith(QStringLiteral("~/"))) t = QDir::homePath() + t.mid(1);
  if (t.isEmpty()) return {};
  if (QDir::isRelativePath(t)) t = (fPath.isEmpty() ? QDir::homePath() : fPath) + QLatin1Char('/') + t;
  return QDir::cleanPath(t);
}

bool TShellAddressBox::eventFilter(QObject* Watched, QEvent* Event) {
  if ((Watched == lineEdit() || Watched == this) && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Go(lineEdit()->text());
      return true;
    }
  }
  return QComboBox::eventFilter(Watched, Event);
}

void TShellAddressBox::SetPath(const String& Folder) {
  fPath = QDir::cleanPath(Folder);
  setEditText(fPath);
}

bool TShellAddressBox::Go(const String& Text) {
  const String path = Resolve(Text);
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) {
    MessageDlg(QStringLiteral("\"%1\" cannot be found. Check the spelling and try again.").arg(Text.trimmed()), mtError,
               TMsgDlgButtons{mbOK});
    setEditText(fPath);
    return false;
  }
  const String folder = info.isDir() ? path : info.absolutePath();
  SetPath(folder);
  if (fTree) fTree->BrowseTo(folder);
  if (OnPathChosen) OnPathChosen(this, folder);
  if (!info.isDir() && OnFileChosen) OnFileChosen(this, path);
  return true;
}

void TShellAddressBox::SetRecentFolders(const TShellMRU& MRU) {
  const String text = currentText();
  clear();
  addItems(MRU.Items());
  setEditText(text);
}
