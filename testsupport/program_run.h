// Runs a built program of the suite on the offscreen platform as a user
// would use it: a settings folder and a runtime folder of the test's own,
// monitors of a given layout, and a script of user steps (suite/test_driver.h)
// whose log lines come back.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <vector>

#include <grp.h>
#include <unistd.h>

class TProgramRun {
 public:
  // Home holds the settings (XDG_CONFIG_HOME) and the runtime folder.
  explicit TProgramRun(const QString& Home) : fHome(Home) {
    QFile::setPermissions(RuntimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Short, whatever the home's name: a local socket's path has a small limit.
  QString RuntimeFolder() const { return fRuntime.path(); }
  QString SettingsFolder() const { return fHome + QStringLiteral("/Orlenta Viewer"); }

  // The monitors, left to right as given; the first is the primary one.
  std::vector<QRect> Screens{QRect(0, 0, 1280, 1024)};
  // Run as an ordinary user even when the test runs as root, so that folder
  // permissions hold for the program (the home is handed to that user).
  bool Unprivileged = false;
  static constexpr uid_t NobodyId = 65534;
  // Variables set for the program over the test's own environment.
  QMap<QString, QString> Variables;

  QProcessEnvironment Environment(const QStringList& Script, const QString& Tag) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), fHome);
    // The data and cache folders too, so that nothing a program keeps lands
    // in the real home of whoever runs the tests.
    env.insert(QStringLiteral("XDG_DATA_HOME"), fHome + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), fHome + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder());
    // A program that listens takes any free port: runs side by side, or a
    // user's own Velora, never meet on a fixed one.
    env.insert(QStringLiteral("VELORA_REMOTE_PORT"), QStringLiteral("0"));
    QJsonArray screens;
    for (size_t i = 0; i < Screens.size(); ++i)
      screens.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("screen%1").arg(i)},
                                 {QStringLiteral("x"), Screens[i].x()},
                                 {QStringLiteral("y"), Screens[i].y()},
                                 {QStringLiteral("width"), Screens[i].width()},
                                 {QStringLiteral("height"), Screens[i].height()},
                                 {QStringLiteral("logicalDpi"), 96},
                                 {QStringLiteral("dpr"), 1}});
    const QString config = fHome + QStringLiteral("/screens-") + Tag + QStringLiteral(".json");
    QFile c(config);
    if (c.open(QIODevice::WriteOnly)) c.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), screens}}).toJson());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    const QString script = fHome + QStringLiteral("/script-") + Tag + QStringLiteral(".txt");
    QFile s(script);
    if (s.open(QIODevice::WriteOnly)) s.write((Script.join(u'\n') + u'\n').toUtf8());
    env.insert(QStringLiteral("ORLENTA_TEST_SCRIPT"), script);
    env.insert(QStringLiteral("ORLENTA_TEST_LOG"), LogName(Tag));
    QFile::remove(LogName(Tag));
    env.remove(QStringLiteral("ORLENTA_TEST_CHILD_SCRIPT"));
    env.remove(QStringLiteral("ORLENTA_TEST_CHILD_LOG"));
    if (!fChildScripts.isEmpty()) {
      for (auto it = fChildScripts.cbegin(); it != fChildScripts.cend(); ++it) {
        QFile c(fHome + QStringLiteral("/script-") + it.key() + QStringLiteral(".txt"));
        if (c.open(QIODevice::WriteOnly)) c.write((it.value().join(u'\n') + u'\n').toUtf8());
        QFile::remove(LogName(it.key()));
      }
      env.insert(QStringLiteral("ORLENTA_TEST_CHILD_SCRIPT"), fHome + QStringLiteral("/script-{program}.txt"));
      env.insert(QStringLiteral("ORLENTA_TEST_CHILD_LOG"), LogName(QStringLiteral("{program}")));
    }
    for (auto it = Variables.cbegin(); it != Variables.cend(); ++it) env.insert(it.key(), it.value());
    return env;
  }

  // The script that Program (a bare executable name, "Editor") runs when
  // the next started program starts it in turn (a hand-over); its log is
  // kept under the program's name.
  void HandDown(const QString& Program, const QStringList& Script) { fChildScripts[Program] = Script; }

  QString LogName(const QString& Tag) const { return fHome + QStringLiteral("/log-") + Tag + QStringLiteral(".txt"); }

  QStringList Log(const QString& Tag) const {
    QFile f(LogName(Tag));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    lines.removeAll(QString());
    return lines;
  }

  // Starts Program with Arguments and the script; the caller waits.
  void Start(QProcess& Process, const QString& Program, const QStringList& Arguments, const QStringList& Script,
             const QString& Tag) const {
    Process.setProcessEnvironment(Environment(Script, Tag));
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (Unprivileged && ::geteuid() == 0) {
      for (const QString& root : {fHome, RuntimeFolder()}) {
        HandOver(root);
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) HandOver(it.next());
      }
      Process.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0) ::_exit(127);
      });
    }
    Process.start(Program, Arguments);
  }

  // Runs Program to its end (at most a minute) and returns the log. A run
  // that does not end by itself with 0 (a sanitizer report included) fails
  // the test.
  QStringList Run(const QString& Program, const QStringList& Arguments, const QStringList& Script,
                  const QString& Tag = QStringLiteral("run")) const {
    QProcess p;
    Start(p, Program, Arguments, Script, Tag);
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << Tag.toStdString() << ": the program did not end";
    } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      ADD_FAILURE() << Tag.toStdString() << ": the program ended with " << p.exitCode();
    }
    return Log(Tag);
  }

  // Waits while Process runs (at most a minute) until the log of Tag holds
  // the line Line Times times: the script's sign that the program got so
  // far. A fixed sleep instead is too short on a busy machine.
  bool WaitForLog(QProcess& Process, const QString& Tag, const QString& Line, int Times = 1) const {
    if (!Process.waitForStarted()) return false;
    for (int i = 0; i < 1200; ++i) {
      if (Log(Tag).count(Line) >= Times) return true;
      if (Process.state() != QProcess::Running) break;
      Process.waitForFinished(50);
    }
    return Log(Tag).count(Line) >= Times;
  }

  // Waits (at most a minute) until the log of Tag holds a value of Key (a
  // "print" line) and returns the log: for a program that another one
  // started, whose process the test does not hold.
  QStringList WaitForValue(const QString& Tag, const QString& Key) const {
    for (int i = 0; i < 1200; ++i) {
      const QStringList log = Log(Tag);
      if (Value(log, Key) != QStringLiteral("<none>")) return log;
      QThread::msleep(50);
    }
    return Log(Tag);
  }

  // Waits (at most a minute) until the program logging under Tag has ended:
  // its last line says so.
  bool WaitForEnd(const QString& Tag) const {
    for (int i = 0; i < 1200; ++i) {
      const QStringList log = Log(Tag);
      if (!log.isEmpty() && log.last().startsWith(QStringLiteral("end="))) return true;
      QThread::msleep(50);
    }
    return false;
  }

  // The value a "print" line logged for Target.Property; "<none>" when none did.
  static QString Value(const QStringList& Log, const QString& Key) {
    for (const QString& line : Log)
      if (line.startsWith(Key + u'=')) return line.mid(Key.size() + 1);
    return QStringLiteral("<none>");
  }
  static QStringList Values(const QStringList& Log, const QString& Key) {
    QStringList v;
    for (const QString& line : Log)
      if (line.startsWith(Key + u'=')) v << line.mid(Key.size() + 1);
    return v;
  }
  static QStringList Messages(const QStringList& Log) {
    QStringList m;
    for (const QString& line : Log)
      if (line.startsWith(QStringLiteral("message="))) m << line.mid(8);
    return m;
  }

  // What an outside program (the oracle of a test) prints, trimmed; empty
  // when it is not installed.
  static QString ToolOutput(const QString& Tool, const QStringList& Arguments) {
    if (QStandardPaths::findExecutable(Tool).isEmpty()) return {};
    QProcess p;
    p.start(Tool, Arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

 private:
  QTemporaryDir fRuntime{QStringLiteral("/tmp/rt-XXXXXX")};
  static void HandOver(const QString& Path) {
    if (::lchown(QFile::encodeName(Path).constData(), NobodyId, NobodyId) != 0) return;
  }
  QString fHome;
  QMap<QString, QStringList> fChildScripts;
};
