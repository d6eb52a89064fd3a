#include "suite/test_driver.h"

#include "platform/widgets/base/styles.h"
#include "platform/widgets/dialogs.h"
#include "suite/about_box.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QKeySequence>
#include <QRect>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <ctime>
#include <deque>
#include <memory>

// Qt's own entry for a key from the window system, which Qt Test's key
// clicks use too: the one way in that runs the shortcut map.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);
// Qt's own entry for a key that may be a shortcut (what its test library
// calls before it delivers a key press).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

constexpr int StepPauseMs = 30;
constexpr int UntilLimitMs = 10000;

// A text as one line of the log: line breaks written as \n and \r.
String OneLogLine(String Text) {
  Text.replace(u'\n', QStringLiteral("\\n"));
  Text.replace(u'\r', QStringLiteral("\\r"));
  return Text;
}

class TTestDriver : public QObject {
 public:
  TTestDriver(QStringList Lines, const String& LogName)
      : QObject(QCoreApplication::instance()), fLines(std::move(Lines)), fLog(LogName) {
    fLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    // Nothing reaches the desktop's browser or viewers during a test run,
    // unless the test gives the program a desktop of its own to open with.
    if (qEnvironmentVariableIsEmpty("ORLENTA_TEST_DESKTOP"))
      SetDocumentOpener([this](const String& FileOrUrl) { Log(QStringLiteral("opened=") + FileOrUrl); });
    TDialogHandler handler;
    handler.Message = [this](const TMessageRequest& Request) {
      Log(QStringLiteral("message=") + OneLogLine(Request.Text));
      LogOwner();
      if (fAnswers.empty()) return mrOk;
      const TModalResult answer = fAnswers.front();
      fAnswers.pop_front();
      return answer;
    };
    handler.OpenFile = [this](TFileDialogOptions& Options, QStringList& FileNames) {
      Log(QStringLiteral("open=") + Options.Title);
      LogOwner();
      if (fFiles.empty()) return false;
      FileNames = fFiles.front();
      fFiles.pop_front();
      if (FileNames.isEmpty()) return false;
      Options.FileName = FileNames.first();
      return true;
    };
    handler.SaveFile = [this](TFileDialogOptions& Options) {
      Log(QStringLiteral("save=") + Options.Title);
      LogOwner();
      if (fFiles.empty()) return false;
      const QStringList names = fFiles.front();
      fFiles.pop_front();
      if (names.isEmpty()) return false;
      Options.FileName = names.first();
      return true;
    };
    handler.Folder = [this](String& Folder, const String& Title) {
      Log(QStringLiteral("folder=") + Title);
      LogOwner();
      if (fFiles.empty()) return false;
      const QStringList names = fFiles.front();
      fFiles.pop_front();
      if (names.isEmpty()) return false;
      Folder = names.first();
      return true;
    };
    handler.Input = [this](const String& Caption, const String& Prompt, String& Value) {
      Log(QStringLiteral("input=") + Prompt);
      LogOwner();
      (void)Caption;
      if (fInputs.empty()) return false;
      const String answer = fInputs.front();
      fInputs.pop_front();
      if (answer == u"<cancel>") return false;
      Value = answer;
      return true;
    };
    SetDialogHandler(std::move(handler));
    QTimer::singleShot(StepPauseMs, this, [this] { Step(); });
  }

  // The program's last word: everything it saves at its end is saved.
  ~TTestDriver() override { Log(QStringLiteral("end=") + QCoreApplication::applicationName()); }

 private:
  void Log(const String& Line) {
    fLog.write((Line + u'\n').toUtf8());
    fLog.flush();
    fLogged << Line;
  }

  // Which window the dialog just logged opens over.
  void LogOwner() {
    const QWidget* owner = DialogOwner();
    Log(QStringLiteral("over=") + (owner != nullptr ? owner->objectName() : String()));
  }

  static QObject* FindIn(QObject* Root, const String& Name) {
    if (Root->objectName() == Name) return Root;
    return Root->findChild<QObject*>(Name, Qt::FindChildrenRecursively);
  }

  // The first window (or child of one) of the first name, then within it
  // each later name in turn.
  static QObject* Find(const String& Target) {
    if (Target == u":focus") return QApplication::focusWidget();
    const QStringList names = Target.split(u'/');
    QObject* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if ((found = FindIn(w, names.first()))) break;
    for (qsizetype i = 1; found && i < names.size(); ++i) found = found->findChild<QObject*>(names[i]);
    return found;
  }

  static String Shown(const QVariant& Value) {
    if (Value.typeId() == QMetaType::QRect) {
      const QRect r = Value.toRect();
      return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    if (Value.typeId() == QMetaType::QStringList) return Value.toStringList().join(u'|');
    return Value.toString();
  }

  static String Read(QObject* Object, const String& Property) {
    if (Property == u"items") {
      if (auto* combo = qobject_cast<QComboBox*>(Object)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items.join(u'|');
      }
      // A menu's captions in order, a separator as "-".
      if (auto* menu = qobject_cast<QMenu*>(Object)) {
        QStringList items;
        for (const QAction* a : menu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return items.join(u'|');
      }
    }
    // "cell:Row,Column" of a table, counted from 0 below its header.
    if (auto* table = qobject_cast<QTableWidget*>(Object); table != nullptr && Property.startsWith(u"cell:")) {
      const QStringList rc = Property.mid(5).split(u',');
      const QTableWidgetItem* item = table->item(rc.value(0).toInt(), rc.value(1).toInt());
      return item != nullptr ? item->text() : String();
    }
    // The rows a list or table holds (top-level ones of a tree), and the
    // texts of their first column.
    if (auto* view = qobject_cast<QAbstractItemView*>(Object); view && view->model()) {
      const QAbstractItemModel* model = view->model();
      const int rows = model->rowCount(view->rootIndex());
      if (Property == u"rows") return QString::number(rows);
      if (Property == u"items") {
        QStringList items;
        for (int r = 0; r < rows; ++r) items << model->index(r, 0, view->rootIndex()).data().toString();
        return items.join(u'|');
      }
    }
    if (auto* action = qobject_cast<QAction*>(Object)) {
      // Whether a toolbar button shows it, not hidden behind the overflow.
      if (Property == u"onToolBar") {
        for (QObject* o : action->associatedObjects())
          if (auto* bar = qobject_cast<QToolBar*>(o)) {
            QWidget* button = bar->widgetForAction(action);
            if (button && button->isVisible()) return QStringLiteral("true");
          }
        return QStringLiteral("false");
      }
      if (Property == u"hasIcon") return action->icon().isNull() ? QStringLiteral("false") : QStringLiteral("true");
    }
    if (auto* button = qobject_cast<QAbstractButton*>(Object); button != nullptr && Property == u"hasIcon")
      return button->icon().isNull() ? QStringLiteral("false") : QStringLiteral("true");
    if (auto* widget = qobject_cast<QWidget*>(Object)) {
      // The caption as the window system shows it: Qt adds the application's
      // display name unless the title already ends with it.
      if (Property == u"shownTitle") {
        const String title = widget->windowTitle();
        const String name = QGuiApplication::applicationDisplayName();
        if (name.isEmpty() || name == QCoreApplication::applicationName() || title.endsWith(name)) return title;
        return title.isEmpty() ? name : title + QStringLiteral(" \u2014 ") + name;
      }
      if (Property == u"screen") return widget->screen() ? widget->screen()->name() : String();
      if (Property == u"visible") return widget->isVisible() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return Shown(Object->property(Property.toUtf8().constData()));
  }

  static void SendKey(QObject* Target, int Key, Qt::KeyboardModifiers Modifiers, const String& Text) {
    QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Text);
    QCoreApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Modifiers, Text);
    QCoreApplication::sendEvent(Target, &release);
  }

  // "x,y" in the widget's pixels; a number ending in % is that share of
  // its width or height, for widgets whose size the script cannot know.
  static QPointF PointIn(const QWidget* Widget, const String& Text) {
    const QStringList xy = Text.split(u',');
    const auto coordinate = [](const String& V, int Extent) {
      const String t = V.trimmed();
      return t.endsWith(u'%') ? t.chopped(1).toDouble() * Extent / 100.0 : t.toDouble();
    };
    return QPointF(coordinate(xy.value(0), Widget->width()), coordinate(xy.value(1), Widget->height()));
  }

  static void SendMouse(QWidget* Widget, QEvent::Type Type, const QPointF& At, Qt::MouseButton Button,
                        Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers) {
    QMouseEvent event(Type, At, Widget->mapToGlobal(At), Button, Buttons, Modifiers);
    QCoreApplication::sendEvent(Widget, &event);
  }

  // Runs one line; false while it has to be tried again (until).
  bool Run(const QStringList& F) {
    const String command = F.value(0);
    if (command == u"answer") {
      const String a = F.value(1);
      fAnswers.push_back(a == u"Yes" ? mrYes : a == u"No" ? mrNo : a == u"Cancel" ? mrCancel : mrOk);
      return true;
    }
    if (command == u"files") {
      const String names = F.value(1);
      fFiles.push_back(names.isEmpty() ? QStringList() : names.split(u'|'));
      return true;
    }
    if (command == u"input") {
      fInputs.push_back(F.value(1));
      return true;
    }
    if (command == u"wait") {
      fPause = F.value(1).toInt();
      return true;
    }
    if (command == u"untillogged") {
      for (const String& line : fLogged)
        if (line.startsWith(F.value(1))) return true;
      return false;
    }
    if (command == u"cputime") {
      // The script runs on the GUI thread: its clock is the window's work.
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      Log(QStringLiteral("cputime=") + QString::number(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000));
      return true;
    }
    if (command == u"style") {
      Log(QStringLiteral("style=") + TStyleManager::ActiveStyleName());
      return true;
    }
    if (command == u"keyboard") {
      // Through the window system's door, as a keyboard gives it: the
      // shortcuts and mnemonics of the window come first, then the widget
      // with the focus, whatever it hands the key on to.
      QWindow* window = QGuiApplication::focusWindow();
      if (window == nullptr) {
        Log(QStringLiteral("missing=:focus"));
        return true;
      }
      const QKeyCombination key = QKeySequence::fromString(F.value(1))[0];
      if (key.key() == Qt::Key(0)) {
        Log(QStringLiteral("missing=") + F.value(1));
        return true;
      }
      const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
      String text;
      if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && key.key() < 0x1000000)
        text = modifiers & Qt::ShiftModifier ? QString(QChar(key.key())) : QString(QChar(key.key())).toLower();
      qt_handleKeyEvent(window, QEvent::KeyPress, key.key(), modifiers, text);
      qt_handleKeyEvent(window, QEvent::KeyRelease, key.key(), modifiers, text);
      return true;
    }
    if (command == u"quit") {
      QApplication::closeAllWindows();
      QTimer::singleShot(1000, qApp, [] { QCoreApplication::quit(); });
      return true;
    }
    QObject* target = Find(F.value(1));
    if (!target) {
      if (command == u"until" || command == u"untilprefix") return false;
      Log(QStringLiteral("missing=") + F.value(1));
      return true;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (command == u"click") {
      // Queued: a click that opens a modal window must not hold up the
      // script, whose later lines act in that window.
      if (auto* button = qobject_cast<QAbstractButton*>(target))
        QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
      else if (auto* action = qobject_cast<QAction*>(target))
        QMetaObject::invokeMethod(action, [action] { action->trigger(); }, Qt::QueuedConnection);
    } else if (command == u"type" && widget) {
      for (QChar c : F.value(2)) SendKey(widget, 0, Qt::NoModifier, String(c));
    } else if (command == u"choose") {
      if (auto* combo = qobject_cast<QComboBox*>(target)) {
        const int index = combo->findText(F.value(2));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        emit combo->textActivated(combo->currentText());
      }
    } else if (command == u"tab") {
      // The page whose tab reads so, as a click on the tab picks it; the
      // caption's "&" marks are not part of what a user reads.
      if (auto* tabs = qobject_cast<QTabWidget*>(target)) {
        int index = -1;
        for (int i = 0; i < tabs->count() && index < 0; ++i)
          if (String(tabs->tabText(i)).remove(u'&') == F.value(2)) index = i;
        if (index < 0)
          Log(QStringLiteral("missing=") + F.value(1) + u'/' + F.value(2));
        else
          tabs->setCurrentIndex(index);
      }
    } else if (command == u"pick") {
      // A left click on the list's line, as the mouse gives it.
      auto* view = qobject_cast<QAbstractItemView*>(target);
      const QModelIndex index = view != nullptr && view->model() != nullptr
                                    ? view->model()->index(F.value(2).toInt(), 0, view->rootIndex())
                                    : QModelIndex();
      if (index.isValid()) {
        view->scrollTo(index);
        const QPointF at = QPointF(view->visualRect(index).center());
        SendMouse(view->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        SendMouse(view->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      }
    } else if (command == u"cell") {
      // A double click on the cell opens its editor, as it does for a user;
      // a cell that cannot be edited opens none.
      auto* view = qobject_cast<QAbstractItemView*>(target);
      const QStringList rc = F.value(2).split(u',');
      const QModelIndex index = view != nullptr && view->model() != nullptr
                                    ? view->model()->index(rc.value(0).toInt(), rc.value(1).toInt())
                                    : QModelIndex();
      QWidget* editor = nullptr;
      if (index.isValid()) {
        view->scrollTo(index);
        QWidget* port = view->viewport();
        const QPointF at = QPointF(view->visualRect(index).center());
        SendMouse(port, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        SendMouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        SendMouse(port, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        SendMouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        editor = view->indexWidget(index);
      }
      if (editor == nullptr) {
        Log(QStringLiteral("missing=") + F.value(1) + u' ' + F.value(2));
      } else {
        SendKey(editor, Qt::Key_A, Qt::ControlModifier, String());
        for (QChar c : F.value(3)) SendKey(editor, 0, Qt::NoModifier, String(c));
        SendKey(editor, Qt::Key_Return, Qt::NoModifier, String());
      }
    } else if (command == u"drag" && widget) {
      // The left button pressed at the first of the points ("x,y x,y ..."),
      // moved through the others and released at the last; a third field
      // "Ctrl" or "Shift" holds that key throughout.
      const QStringList points = F.value(2).split(u' ', Qt::SkipEmptyParts);
      Qt::KeyboardModifiers modifiers;
      if (F.value(3).contains(QStringLiteral("Ctrl"))) modifiers |= Qt::ControlModifier;
      if (F.value(3).contains(QStringLiteral("Shift"))) modifiers |= Qt::ShiftModifier;
      if (!points.isEmpty()) {
        SendMouse(widget, QEvent::MouseButtonPress, PointIn(widget, points.first()), Qt::LeftButton, Qt::LeftButton,
                  modifiers);
        for (qsizetype i = 1; i < points.size(); ++i)
          SendMouse(widget, QEvent::MouseMove, PointIn(widget, points[i]), Qt::NoButton, Qt::LeftButton, modifiers);
        SendMouse(widget, QEvent::MouseButtonRelease, PointIn(widget, points.last()), Qt::LeftButton, Qt::NoButton,
                  modifiers);
      }
    } else if (command == u"dblclick" && widget) {
      // A double click at "x,y" as the window system gives it: press,
      // release, the double click in place of the second press, release.
      const QPointF at = PointIn(widget, F.value(2));
      SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      SendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    } else if (command == u"rightclick" && widget) {
      // The right button pressed and released at "x,y", then the context
      // menu request the window system sends after it.
      const QPointF at = PointIn(widget, F.value(2));
      SendMouse(widget, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
      SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
      QContextMenuEvent menu(QContextMenuEvent::Mouse, at.toPoint(), widget->mapToGlobal(at.toPoint()));
      QCoreApplication::sendEvent(widget, &menu);
    } else if (command == u"hover" && widget) {
      // The mouse moved to "x,y" with no button down.
      SendMouse(widget, QEvent::MouseMove, PointIn(widget, F.value(2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    } else if (command == u"key") {
      const QKeyCombination key = QKeySequence::fromString(F.value(2))[0];
      SendKey(target, key.key(), key.keyboardModifiers(), String());
    } else if (command == u"press") {
      const QKeyCombination key = QKeySequence::fromString(F.value(2))[0];
      if (!qt_sendShortcutOverrideEvent(target, 0, key.key(), key.keyboardModifiers(), String(), false, 1))
        SendKey(target, key.key(), key.keyboardModifiers(), String());
    } else if (command == u"print") {
      Log(F.value(1) + u'.' + F.value(2) + u'=' + OneLogLine(Read(target, F.value(2))));
    } else if (command == u"until") {
      return OneLogLine(Read(target, F.value(2))) == F.value(3);
    } else if (command == u"untilprefix") {
      return OneLogLine(Read(target, F.value(2))).startsWith(F.value(3));
    } else if (command == u"grab" && widget) {
      widget->window()->grab().save(F.value(2), "PNG");
    } else if (command == u"close" && widget) {
      widget->close();
    }
    return true;
  }

  void Step() {
    if (fNext >= fLines.size()) return;
    const QStringList fields = fLines[fNext].split(u'\t');
    fPause = StepPauseMs;
    if (!Run(fields)) {
      if (!fWaiting.isValid()) fWaiting.start();
      if (fWaiting.elapsed() < UntilLimitMs) {
        QTimer::singleShot(StepPauseMs, this, [this] { Step(); });
        return;
      }
      Log(QStringLiteral("timeout=") + fLines[fNext]);
    }
    fWaiting.invalidate();
    ++fNext;
    QTimer::singleShot(fPause, this, [this] { Step(); });
  }

  QStringList fLines;
  qsizetype fNext = 0;
  int fPause = StepPauseMs;
  QElapsedTimer fWaiting;
  QFile fLog;
  QStringList fLogged;  // what this run wrote to the log
  std::deque<TModalResult> fAnswers;
  std::deque<QStringList> fFiles;
  std::deque<String> fInputs;
};

}  // namespace

void StartTestDriver() {
  // "{program}" in the names stands for this program's name: the programs
  // one program starts each find their own script.
  const String name = QCoreApplication::applicationName();
  const String script = qEnvironmentVariable("ORLENTA_TEST_SCRIPT").replace(QStringLiteral("{program}"), name);
  const String log = qEnvironmentVariable("ORLENTA_TEST_LOG").replace(QStringLiteral("{program}"), name);
  // A program this one starts runs the script handed down for it, if any,
  // and never this one's again.
  const QByteArray childScript = qgetenv("ORLENTA_TEST_CHILD_SCRIPT");
  const QByteArray childLog = qgetenv("ORLENTA_TEST_CHILD_LOG");
  qunsetenv("ORLENTA_TEST_CHILD_SCRIPT");
  qunsetenv("ORLENTA_TEST_CHILD_LOG");
  if (childScript.isEmpty() || childLog.isEmpty()) {
    qunsetenv("ORLENTA_TEST_SCRIPT");
    qunsetenv("ORLENTA_TEST_LOG");
  } else {
    qputenv("ORLENTA_TEST_SCRIPT", childScript);
    qputenv("ORLENTA_TEST_LOG", childLog);
  }
  if (script.isEmpty() || log.isEmpty()) return;
  QFile file(script);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QStringList lines;
  for (const String& line : String::fromUtf8(file.readAll()).split(u'\n'))
    if (!line.trimmed().isEmpty() && !line.startsWith(u'#')) lines << line;
  new TTestDriver(std::move(lines), log);  // owned by the application object
}
