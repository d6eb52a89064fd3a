// The visual styles of the programs: eleven names, each a Qt palette on the
// Fusion style. "Windows" is Fusion's own palette, the system look; the
// others are light or dark schemes of their own. Besides the palette each
// style gives the colours that windows copy onto controls that do not follow
// the palette (shell trees and lists, thumbnail views, image backgrounds).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QPalette>
#include <QStringList>

// Colours of a style's surfaces.
enum TStyleColor {
  scGenericBackground,   // backgrounds of custom controls, image views
  scTreeView,            // tree and thumbnail list background
  scListView,            // list background
  scEdit,                // edit background
  scWindow,              // window background
  scToolBarGradientBase  // tool bar background
};

// Colours of a style's texts.
enum TStyleFont {
  sfTreeItemTextNormal,
  sfListItemTextNormal,
  sfTextLabelNormal,
  sfWindowTextNormal,
  sfEditBoxTextNormal
};

class TStyleManager {
 public:
  // The style names in the order of the programs' style lists (index 0 "Windows").
  static const QStringList& StyleNames();
  static bool IsValidStyle(const String& Name);

  // Switches the whole application to the style Name (exact spelling). A
  // name that is no style leaves the current style and, with
  // ShowErrorDialog, says so in an error box ("Style 'x' not found.").
  static bool TrySetStyle(const String& Name, bool ShowErrorDialog = true);
  static String ActiveStyleName();
  // True for the dark styles ("Windows10 Dark", "Windows11 Modern Dark",
  // "Windows11 Polar Dark").
  static bool IsDarkStyle(const String& Name);

  // The palette of a style (of "Windows" when the name is unknown).
  static QPalette StylePalette(const String& Name);
  // The active style's colours, 0x00BBGGRR.
  static TColor StyleColor(TStyleColor Which);
  static TColor StyleFontColor(TStyleFont Which);
  static TColor StyleColorOf(const String& Name, TStyleColor Which);
  static TColor StyleFontColorOf(const String& Name, TStyleFont Which);
};
