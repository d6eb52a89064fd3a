// System colours through the desktop palette, and the TColor <-> QColor bridge.
#include "platform/graphics/colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>

namespace {

struct SystemColorRole {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  uint32_t fallback;  // 0x00BBGGRR of the classic desktop scheme
};

// What paints each system colour's part on a Qt desktop. Index 25 names no
// colour on the platform; it keeps black.
constexpr std::array<SystemColorRole, kSystemColorCount> kRoles = {{
    {QPalette::Active, QPalette::Button, 0xC8C8C8},           // scroll bar
    {QPalette::Active, QPalette::Dark, 0x000000},             // desktop
    {QPalette::Active, QPalette::Highlight, 0xD1B499},        // active caption
    {QPalette::Inactive, QPalette::Highlight, 0xDBCDBF},      // inactive caption
    {QPalette::Active, QPalette::Window, 0xF0F0F0},           // menu
    {QPalette::Active, QPalette::Base, 0xFFFFFF},             // window
    {QPalette::Active, QPalette::Shadow, 0x646464},           // window frame
    {QPalette::Active, QPalette::WindowText, 0x000000},       // menu text
    {QPalette::Active, QPalette::Text, 0x000000},             // window text
    {QPalette::Active, QPalette::HighlightedText, 0x000000},  // caption text
    {QPalette::Active, QPalette::Window, 0xB4B4B4},           // active border
    {QPalette::Inactive, QPalette::Window, 0xFCF7F4},         // inactive border
    {QPalette::Active, QPalette::Mid, 0xABABAB},              // application workspace
    {QPalette::Active, QPalette::Highlight, 0xD77800},        // highlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},  // highlighted text
    {QPalette::Active, QPalette::Button, 0xF0F0F0},           // button face
    {QPalette::Active, QPalette::Dark, 0xA0A0A0},             // button shadow
    {QPalette::Disabled, QPalette::Text, 0x6D6D6D},           // grey text
    {QPalette::Active, QPalette::ButtonText, 0x000000},       // button text
    {QPalette::Inactive, QPalette::HighlightedText, 0x000000},  // inactive caption text
    {QPalette::Active, QPalette::Light, 0xFFFFFF},            // button highlight
    {QPalette::Active, QPalette::Shadow, 0x696969},           // 3-D dark shadow
    {QPalette::Active, QPalette::Midlight, 0xE3E3E3},         // 3-D light
    {QPalette::Active, QPalette::ToolTipText, 0x000000},      // tool-tip text
    {QPalette::Active, QPalette::ToolTipBase, 0xE1FFFF},      // tool-tip background
    {QPalette::Active, QPalette::NoRole, 0x000000},           // (no colour)
    {QPalette::Active, QPalette::Link, 0xCC6600},             // hot-tracked item
    {QPalette::Active, QPalette::Highlight, 0xEAD1B9},        // active caption gradient
    {QPalette::Inactive, QPalette::Highlight, 0xF2E4D7},      // inactive caption gradient
    {QPalette::Active, QPalette::Highlight, 0xD77800},        // menu highlight
    {QPalette::Active, QPalette::Window, 0xF0F0F0},           // menu bar
}};

// What other threads read; the GUI thread keeps it current.
struct ColorCache {
  std::array<std::atomic<uint32_t>, kSystemColorCount> values;
  ColorCache() {
    for (int i = 0; i < kSystemColorCount; ++i) values[size_t(i)].store(kRoles[size_t(i)].fallback);
  }
};

std::array<std::atomic<uint32_t>, kSystemColorCount>& Cache() {
  static ColorCache cache;
  return cache.values;
}

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && qobject_cast<QGuiApplication*>(app) != nullptr && QThread::currentThread() == app->thread();
}

uint32_t FromPalette(const QPalette& palette, int index) {
  const SystemColorRole& r = kRoles[size_t(index)];
  if (r.role == QPalette::NoRole) return r.fallback;
  return uint32_t(QColorToTColor(palette.color(r.group, r.role)));
}

}  // namespace

void RefreshSystemColors() {
  if (!OnGuiThread()) return;
  const QPalette palette = QGuiApplication::palette();
  for (int i = 0; i < kSystemColorCount; ++i) Cache()[size_t(i)].store(FromPalette(palette, i));
}

TColor GetSysColor(int Index) {
  if (Index < 0 || Index >= kSystemColorCount) return 0;
  if (OnGuiThread()) {
    const uint32_t value = FromPalette(QGuiApplication::palette(), Index);
    Cache()[size_t(Index)].store(value);
    return TColor(value);
  }
  return TColor(Cache()[size_t(Index)].load());
}

TColor ColorToRGB(TColor Color) {
  if (IsSystemColorValue(Color)) return GetSysColor(int(uint32_t(Color) & 0xFFu));
  return Color;
}

QColor TColorToQColor(TColor Color) {
  if (Color == clNone) return QColor(255, 255, 255, 0);
  const uint32_t c = uint32_t(ColorToRGB(Color));
  return QColor(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
}

TColor QColorToTColor(const QColor& Color) {
  const QRgb rgb = Color.rgb();
  return TColor(uint32_t(qRed(rgb)) | (uint32_t(qGreen(rgb)) << 8) | (uint32_t(qBlue(rgb)) << 16));
}

namespace {

struct TColorName {
  TColor Color;
  const char* Name;
};

constexpr TColorName kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"}, {clNavy, "clNavy"},
    {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"}, {clSilver, "clSilver"}, {clRed, "clRed"},
    {clLime, "clLime"}, {clYellow, "clYellow"}, {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},
    {clWhite, "clWhite"}, {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"}};

}  // namespace

String ColorToString(TColor Color) {
  for (const TColorName& n : kColorNames)
    if (n.Color == Color) return QString::fromLatin1(n.Name);
  return QStringLiteral("$%1").arg(uint32_t(Color), 8, 16, QChar(u'0')).toUpper();
}

bool TryStringToColor(const String& Text, TColor& Color) {
  const String t = Text.trimmed();
  for (const TColorName& n : kColorNames)
    if (t.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) {
      Color = n.Color;
      return true;
    }
  bool ok = false;
  uint32_t value = 0;
  if (t.startsWith(u'$')) {
    if (t.size() > 9) return false;
    value = t.mid(1).toUInt(&ok, 16);
  } else {
    const qlonglong v = t.toLongLong(&ok, 10);
    ok = ok && v >= INT32_MIN && v <= UINT32_MAX;
    value = uint32_t(v);
  }
  if (!ok) return false;
  Color = TColor(value);
  return true;
}
