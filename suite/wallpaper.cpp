#include "suite/wallpaper.h"

#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/dialogs.h"
#include "suite/suite_folders.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// gsettings' picture-options by style number; the same words serve GNOME,
// Cinnamon and MATE.
String GnomeOption(int32_t Style, bool Clear) {
  if (Clear) return QStringLiteral("none");
  switch (Style) {
    case 0: return QStringLiteral("wallpaper");
    case 1: return QStringLiteral("centered");
    case 6: return QStringLiteral("scaled");
    case 10: return QStringLiteral("zoom");
    default: return QStringLiteral("stretched");
  }
}

// Plasma's FillMode: 0 stretch, 1 fit, 2 crop to fill, 3 tile, 6 centre.
int PlasmaFillMode(int32_t Style) {
  switch (Style) {
    case 0: return 3;
    case 1: return 6;
    case 6: return 1;
    case 10: return 2;
    default: return 0;
  }
}

// Xfce's image-style: 0 none, 1 centred, 2 tiled, 3 stretched, 4 scaled, 5 zoomed.
int XfceStyle(int32_t Style, bool Clear) {
  if (Clear) return 0;
  switch (Style) {
    case 0: return 2;
    case 1: return 1;
    case 6: return 4;
    case 10: return 5;
    default: return 3;
  }
}

// A text as a single-quoted script literal: nothing in it can end the literal.
String ScriptLiteral(const String& Text) {
  String result = QStringLiteral("'");
  for (QChar c : Text) {
    if (c == u'\\' || c == u'\'') result += u'\\', result += c;
    else if (c.unicode() < 0x20) result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    else result += c;
  }
  return result + u'\'';
}

TProgramCall Gsettings(const char* Schema, const char* Key, const String& Value, bool Optional = false) {
  return {QStringLiteral("gsettings"), {QStringLiteral("set"), QString::fromLatin1(Schema), QString::fromLatin1(Key), Value}, Optional};
}

String DesktopName() { return qEnvironmentVariable("XDG_CURRENT_DESKTOP"); }

}  // namespace

TDesktopKind DetectDesktop(const String& CurrentDesktop) {
  for (const String& part : CurrentDesktop.split(u':', Qt::SkipEmptyParts)) {
    const String name = part.trimmed().toLower();
    if (name == u"gnome" || name == u"ubuntu" || name == u"unity" || name == u"pop" || name == u"budgie" ||
        name == u"gnome-classic" || name == u"gnome-flashback")
      return TDesktopKind::Gnome;
    if (name == u"x-cinnamon" || name == u"cinnamon") return TDesktopKind::Cinnamon;
    if (name == u"mate") return TDesktopKind::Mate;
    if (name == u"kde") return TDesktopKind::Plasma;
    if (name == u"xfce") return TDesktopKind::Xfce;
  }
  return TDesktopKind::Unknown;
}

TDesktopKind DetectDesktop() { return DetectDesktop(DesktopName()); }

std::vector<TProgramCall> WallpaperCalls(TDesktopKind Desktop, const String& Path, int32_t Style,
                                         const QStringList& XfceProperties) {
  const bool clear = Path.isEmpty();
  const String uri = clear ? String() : QUrl::fromLocalFile(Path).toString(QUrl::FullyEncoded);
  std::vector<TProgramCall> calls;
  switch (Desktop) {
    case TDesktopKind::Gnome:
      if (!clear) {
        calls.push_back(Gsettings("org.gnome.desktop.background", "picture-uri", uri));
        calls.push_back(Gsettings("org.gnome.desktop.background", "picture-uri-dark", uri, true));
      }
      calls.push_back(Gsettings("org.gnome.desktop.background", "picture-options", GnomeOption(Style, clear)));
      break;
    case TDesktopKind::Cinnamon:
      if (!clear) calls.push_back(Gsettings("org.cinnamon.desktop.background", "picture-uri", uri));
      calls.push_back(Gsettings("org.cinnamon.desktop.background", "picture-options", GnomeOption(Style, clear)));
      break;
    case TDesktopKind::Mate:
      if (!clear) calls.push_back(Gsettings("org.mate.background", "picture-filename", Path));
      calls.push_back(Gsettings("org.mate.background", "picture-options", GnomeOption(Style, clear)));
      break;
    case TDesktopKind::Plasma: {
      const String script =
          QStringLiteral(
              "var all = desktops(); for (var i = 0; i < all.length; i++) { var d = all[i]; "
              "d.wallpaperPlugin = 'org.kde.image'; d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General']; "
              "d.writeConfig('Image', %1); d.writeConfig('FillMode', %2); }")
              .arg(ScriptLiteral(uri))
              .arg(PlasmaFillMode(Style));
      calls.push_back({QStringLiteral("dbus-send"),
                       {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                        QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                        QStringLiteral("org.kde.PlasmaShell.evaluateScript"), QStringLiteral("string:") + script}});
      break;
    }
    case TDesktopKind::Xfce: {
      QStringList images;
      for (const String& property : XfceProperties)
        if (property.trimmed().startsWith(u"/backdrop/") && property.trimmed().endsWith(u"/last-image"))
          images << property.trimmed();
      if (images.isEmpty()) images << QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image");
      for (const String& image : images) {
        const String styleProperty = image.left(image.size() - int(sizeof("last-image") - 1)) + QStringLiteral("image-style");
        if (!clear)
          calls.push_back({QStringLiteral("xfconf-query"),
                           {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), image,
                            QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), Path}});
        calls.push_back({QStringLiteral("xfconf-query"),
                         {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), styleProperty,
                          QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                          String::number(XfceStyle(Style, clear))}});
      }
      break;
    }
    case TDesktopKind::Unknown: break;
  }
  return calls;
}

namespace {

bool RunCall(const TProgramCall& Call, QByteArray* Output, String* Error) {
  if (QStandardPaths::findExecutable(Call.Program).isEmpty()) {
    if (Error) *Error = Call.Program + QStringLiteral(" is not installed");
    return false;
  }
  QProcess process;
  process.start(Call.Program, Call.Arguments);
  // Bounded: a desktop service that hangs must not hang the program.
  if (!process.waitForStarted(5000) || !process.waitForFinished(15000)) {
    process.kill();
    process.waitForFinished(1000);
    if (Error) *Error = Call.Program + QStringLiteral(" did not finish: ") + process.errorString();
    return false;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    if (Error)
      *Error = Call.Program + QStringLiteral(" failed: ") + String::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return false;
  }
  if (Output) *Output = process.readAllStandardOutput();
  return true;
}

}  // namespace

bool SetDesktopWallpaper(const String& Path, int32_t Style, String* Error) {
  const TDesktopKind desktop = DetectDesktop();
  if (desktop == TDesktopKind::Unknown) {
    if (Error)
      *Error = QStringLiteral("the desktop \"") + DesktopName() +
               QStringLiteral("\" is not one whose wallpaper can be set (GNOME, Cinnamon, MATE, KDE Plasma and Xfce can)");
    return false;
  }
  QStringList xfceProperties;
  if (desktop == TDesktopKind::Xfce) {
    QByteArray list;
    if (RunCall({QStringLiteral("xfconf-query"), {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")}},
                &list, nullptr))
      xfceProperties = String::fromLocal8Bit(list).split(u'\n', Qt::SkipEmptyParts);
  }
  for (const TProgramCall& call : WallpaperCalls(desktop, Path, Style, xfceProperties)) {
    String why;
    if (!RunCall(call, nullptr, &why) && !call.Optional) {
      if (Error) *Error = why;
      return false;
    }
  }
  return true;
}

String WallpaperImagePath() { return LocalSettingsFolder() + u'/' + WallpaperFileName; }

bool SaveWallpaperImage(const QImage& Image, String* Error) {
  if (Image.isNull()) {
    if (Error) *Error = QStringLiteral("there is no picture to save");
    return false;
  }
  QDir().mkpath(LocalSettingsFolder());
  QSaveFile file(WallpaperImagePath());
  if (!file.open(QIODevice::WriteOnly)) {
    if (Error) *Error = file.errorString();
    return false;
  }
  if (!Image.save(&file, "BMP")) {
    file.cancelWriting();
    if (Error) *Error = QStringLiteral("the picture cannot be written as a bitmap");
    return false;
  }
  if (!file.commit()) {
    if (Error) *Error = file.errorString();
    return false;
  }
  return true;
}

TWallpaperForm1::TWallpaperForm1(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("WallpaperForm1"));
  setWindowTitle(QStringLiteral("Set Wallpaper..."));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const auto addRow = [&](int Row, const char* Name, const String& Caption) {
    auto* label = new QLabel(Caption, this);
    auto* value = new QLabel(this);
    value->setObjectName(QString::fromLatin1(Name));
    grid->addWidget(label, Row, 0);
    grid->addWidget(value, Row, 1);
    return value;
  };
  PictureValueLabel = addRow(0, "PictureValueLabel", QStringLiteral("Picture:"));
  inValueLabel = addRow(1, "inValueLabel", QStringLiteral("in:"));
  ModeValueLabel = addRow(2, "ModeValueLabel", QStringLiteral("Mode:"));
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  const TOkCancelButtons setCancel = AddOkCancelButtons(this, buttons, QStringLiteral("Set &Wallpaper"),
                                                        QStringLiteral("&Cancel"), "SetWallpaperButton", false);
  SetWallpaperButton = setCancel.Ok;
  CancelButton = setCancel.Cancel;
  layout->addLayout(buttons);
  connect(SetWallpaperButton, &QPushButton::clicked, this, &TWallpaperForm1::SetWallpaperButtonClick);
}

void TWallpaperForm1::SetWallpaperButtonClick() {
  struct TMode {
    const char* Text;
    int32_t Style;
    bool Save;
  };
  static const TMode modes[] = {{"Centered", 1, true}, {"Tiled", 0, true},   {"Stretched", 2, true},
                                {"Fitted", 6, true},   {"Filled", 10, true}, {"Smart with Centered", 1, false}};
  const String mode = ModeValueLabel->text();
  const String source = inValueLabel->text() + PictureValueLabel->text();
  String error;
  bool apply = false;
  String path;
  int32_t style = 2;
  if (mode == u"Clear Wallpaper") {
    apply = true;
  } else {
    for (const TMode& m : modes) {
      if (mode != QString::fromLatin1(m.Text)) continue;
      style = m.Style;
      if (m.Save) {
        String why;
        bool saved = false;
        if (OnSaveWallpaperImage) {
          saved = OnSaveWallpaperImage(source, why);
        } else {
          QImageReader reader(source);
          const QImage image = reader.read();
          saved = image.isNull() ? (why = QStringLiteral("cannot read ") + source + QStringLiteral(": ") + reader.errorString(), false)
                                 : SaveWallpaperImage(image, &why);
        }
        if (!saved) {
          // An older wallpaper file is not the picture the user chose: apply nothing.
          MessageDlg(QStringLiteral("\n\rSorry, cannot save image\n") + why, mtWarning, {mbOK});
          break;
        }
      }
      if (QFileInfo::exists(WallpaperImagePath())) {
        apply = true;
        path = WallpaperImagePath();
      }
      break;
    }
  }
  if (apply && !SetDesktopWallpaper(path, style, &error))
    MessageDlg(QStringLiteral("\n\rSorry, cannot set the wallpaper: ") + error, mtWarning, {mbOK});
  accept();
}

TWallpaperForm1* GetWallpaperForm1(QWidget* Host) {
  static QPointer<TWallpaperForm1> form;
  if (!form) form = new TWallpaperForm1(Host);
  return form;
}
