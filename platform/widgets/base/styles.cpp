// Style palettes on Fusion.
#include "platform/widgets/base/styles.h"

#include "platform/graphics/colors.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <array>

namespace {

// The few colours a scheme is made of; the palette is derived from them.
struct Scheme {
  const char16_t* Name;
  bool Dark;
  QRgb Window, Base, Text, Button, Highlight, HighlightedText;
};

constexpr std::array<Scheme, 11> kSchemes = {{
    {u"Windows", false, 0, 0, 0, 0, 0, 0},
    {u"Windows10", false, 0xF0F0F0, 0xFFFFFF, 0x000000, 0xE1E1E1, 0x0078D7, 0xFFFFFF},
    {u"Windows10 Blue", false, 0xD6E4F5, 0xF4F8FD, 0x0B2545, 0xBCD3EE, 0x1E5AA8, 0xFFFFFF},
    {u"Windows10 Dark", true, 0x2B2B2B, 0x1E1E1E, 0xF0F0F0, 0x3C3C3C, 0x0078D7, 0xFFFFFF},
    {u"Windows10 Green", false, 0xDCEFDC, 0xF5FBF5, 0x0F3010, 0xC3E3C3, 0x2E8B3A, 0xFFFFFF},
    {u"Windows10 Purple", false, 0xE8DDF2, 0xFAF6FD, 0x2D1046, 0xD5C2E8, 0x7030A0, 0xFFFFFF},
    {u"Windows10 SlateGray", false, 0xC9D1D9, 0xEEF1F4, 0x1C2631, 0xB4BFCA, 0x4F6B87, 0xFFFFFF},
    {u"Windows11 Modern Dark", true, 0x202020, 0x2B2B2B, 0xFFFFFF, 0x373737, 0x4CC2FF, 0x000000},
    {u"Windows11 Modern Light", false, 0xF3F3F3, 0xFFFFFF, 0x1B1B1B, 0xFBFBFB, 0x005FB8, 0xFFFFFF},
    {u"Windows11 Polar Dark", true, 0x1C2128, 0x22272E, 0xE6EDF3, 0x2D333B, 0x539BF5, 0xFFFFFF},
    {u"Windows11 Polar Light", false, 0xEEF2F6, 0xFFFFFF, 0x1F2328, 0xF6F8FA, 0x0969DA, 0xFFFFFF},
}};

const Scheme* FindScheme(const String& Name) {
  for (const Scheme& s : kSchemes)
    if (Name == QString::fromUtf16(s.Name)) return &s;
  return nullptr;
}

QPalette FusionPalette() {
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  if (fusion == nullptr) return QPalette();
  const QPalette p = fusion->standardPalette();
  delete fusion;
  return p;
}

QPalette MakePalette(const Scheme& s) {
  if (s.Window == 0 && s.Base == 0 && s.Text == 0) return FusionPalette();
  const QColor window(s.Window), base(s.Base), text(s.Text), button(s.Button), highlight(s.Highlight),
      highlighted(s.HighlightedText);
  QPalette p(button, window);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, s.Dark ? base.lighter(115) : base.darker(104));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, highlighted);
  p.setColor(QPalette::ToolTipBase, s.Dark ? window.lighter(130) : QColor(0xFFFFE1));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, s.Dark ? text.darker(160) : text.lighter(300));
  p.setColor(QPalette::Link, highlight);
  p.setColor(QPalette::Light, s.Dark ? button.lighter(150) : QColor(Qt::white));
  p.setColor(QPalette::Midlight, s.Dark ? button.lighter(125) : button.lighter(110));
  p.setColor(QPalette::Mid, s.Dark ? button.darker(120) : button.darker(130));
  p.setColor(QPalette::Dark, s.Dark ? button.darker(150) : button.darker(160));
  p.setColor(QPalette::Shadow, Qt::black);
  const QColor grey = s.Dark ? QColor(0x808080) : QColor(0x787878);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, grey);
  p.setColor(QPalette::Disabled, QPalette::Highlight, s.Dark ? QColor(0x505050) : QColor(0xC0C0C0));
  return p;
}

String& Active() {
  static String name = QStringLiteral("Windows");
  return name;
}

}  // namespace

const QStringList& TStyleManager::StyleNames() {
  static const QStringList names = [] {
    QStringList n;
    for (const Scheme& s : kSchemes) n << QString::fromUtf16(s.Name);
    return n;
  }();
  return names;
}

bool TStyleManager::IsValidStyle(const String& Name) { return FindScheme(Name) != nullptr; }

bool TStyleManager::IsDarkStyle(const String& Name) {
  const Scheme* s = FindScheme(Name);
  return s != nullptr && s->Dark;
}

QPalette TStyleManager::StylePalette(const String& Name) {
  const Scheme* s = FindScheme(Name);
  return MakePalette(s != nullptr ? *s : kSchemes[0]);
}

bool TStyleManager::TrySetStyle(const String& Name, bool ShowErrorDialog) {
  const Scheme* s = FindScheme(Name);
  if (s == nullptr) {
    if (ShowErrorDialog) MessageDlg(QStringLiteral("Style '%1' not found.").arg(Name), mtError, {mbOK});
    return false;
  }
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(MakePalette(*s));
    RefreshSystemColors();
    (void)app;
  }
  Active() = Name;
  return true;
}

String TStyleManager::ActiveStyleName() { return Active(); }

TColor TStyleManager::StyleColorOf(const String& Name, TStyleColor Which) {
  const QPalette p = StylePalette(Name);
  switch (Which) {
    case scGenericBackground:
    case scWindow: return QColorToTColor(p.color(QPalette::Window));
    case scTreeView:
    case scListView:
    case scEdit: return QColorToTColor(p.color(QPalette::Base));
    case scToolBarGradientBase: return QColorToTColor(p.color(QPalette::Button));
  }
  return QColorToTColor(p.color(QPalette::Window));
}

TColor TStyleManager::StyleFontColorOf(const String& Name, TStyleFont Which) {
  const QPalette p = StylePalette(Name);
  switch (Which) {
    case sfTreeItemTextNormal:
    case sfListItemTextNormal:
    case sfEditBoxTextNormal: return QColorToTColor(p.color(QPalette::Text));
    case sfTextLabelNormal:
    case sfWindowTextNormal: return QColorToTColor(p.color(QPalette::WindowText));
  }
  return QColorToTColor(p.color(QPalette::Text));
}

TColor TStyleManager::StyleColor(TStyleColor Which) { return StyleColorOf(Active(), Which); }
TColor TStyleManager::StyleFontColor(TStyleFont Which) { return StyleFontColorOf(Active(), Which); }
