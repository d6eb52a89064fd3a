// Screen metrics, processor cores, pointer devices, the password prompt and
// the popup-menu glyphs, as the settings read or offer them.
#include "imaging/settings/ie_settings_desktop.h"

#include "platform/os/system_info.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QInputDevice>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QThread>

#include <sched.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace {

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Reads a small integer file of sysfs; -1 when it cannot be read.
int ReadSysInt(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  bool ok = false;
  const int v = QString::fromLatin1(f.read(32)).trimmed().toInt(&ok);
  return ok ? v : -1;
}

}  // namespace

TIEDesktopMetrics IEReadDesktopMetrics() {
  TIEDesktopMetrics m;
  if (!OnGuiThread()) return m;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const double dx = screen->logicalDotsPerInchX();
      const double dy = screen->logicalDotsPerInchY();
      if (dx >= 1 && dx < 10000) m.DpiX = int32_t(std::lrint(dx));
      if (dy >= 1 && dy < 10000) m.DpiY = int32_t(std::lrint(dy));
    }
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    if (const QStyle* style = QApplication::style()) {
      const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
      const int scroll = style->pixelMetric(QStyle::PM_ScrollBarExtent);
      if (frame > 0) m.EdgeX = m.EdgeY = frame;
      if (scroll > 0) m.VScrollWidth = m.HScrollHeight = scroll;
    }
  }
  return m;
}

int32_t IECountProcessorCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return GetProcessorCount();
  std::set<std::pair<int, int>> cores;  // (package, core)
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    const QString base = QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
    const int package = ReadSysInt(base + QStringLiteral("physical_package_id"));
    const int core = ReadSysInt(base + QStringLiteral("core_id"));
    if (package < 0 || core < 0) return GetProcessorCount();
    cores.emplace(package, core);
  }
  return cores.empty() ? GetProcessorCount() : int32_t(cores.size());
}

int32_t IECountPointerDevices() {
  if (!OnGuiThread() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  int32_t count = 0;
  for (const QInputDevice* d : QInputDevice::devices()) {
    switch (d->type()) {
      case QInputDevice::DeviceType::TouchScreen:
      case QInputDevice::DeviceType::TouchPad:
      case QInputDevice::DeviceType::Stylus:
      case QInputDevice::DeviceType::Airbrush:
        ++count;
        break;
      default:
        break;
    }
  }
  return count;
}

bool IEDefaultPasswordPrompt(const String& Caption, const String& Prompt, String& Password) {
  Password.clear();
  const QString platform = QGuiApplication::platformName();
  if (!OnGuiThread() || !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
      platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
    std::fprintf(stderr, "password prompt \"%s\" cannot be shown here: cancelled\n", qPrintable(Caption));
    return false;
  }
  bool ok = false;
  const QString text = QInputDialog::getText(QApplication::activeWindow(), Caption, Prompt, QLineEdit::Password,
                                             QString(), &ok);
  if (ok) Password = text;
  return ok;
}

std::unique_ptr<TIEPopupMenuImageList> IEBuildPopupMenuImageList(int32_t Hue) {
  auto list = std::make_unique<TIEPopupMenuImageList>();
  list->Hue = Hue;
  for (int id = TIEPopupMenuImageList::kFirstGlyph; id <= TIEPopupMenuImageList::kLastGlyph; ++id) {
    QImage glyph(QStringLiteral(":/IETB_%1").arg(id));
    if (glyph.isNull()) continue;
    glyph = glyph.convertToFormat(QImage::Format_ARGB32);
    if (Hue != 0) {
      // Turn each pixel's hue by Hue degrees; grey pixels have no hue and stay.
      for (int y = 0; y < glyph.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(glyph.scanLine(y));
        for (int x = 0; x < glyph.width(); ++x) {
          QColor c = QColor::fromRgba(row[x]);
          const int h = c.hsvHue();
          if (h < 0) continue;
          const int turned = int(((int64_t(h) + Hue) % 360 + 360) % 360);
          c.setHsv(turned, c.hsvSaturation(), c.value(), c.alpha());
          row[x] = c.rgba();
        }
      }
    }
    list->Images.push_back(std::move(glyph));
  }
  return list;
}
