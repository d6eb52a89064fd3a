// The Editor's image operation commands that go beyond one plain step:
// colour reduction and conversions, channel extraction and swaps, edge
// detection, soft shadows, red eyes, the free rotation, the canvas and image
// resize, merging and visual comparison of documents and the histogram.
// Each works on the active document and ends as every image command does:
// undo step named, redo list emptied, menus refreshed.
#pragma once

#include "platform/rtl/rtl_types.h"

class QMenu;
class TMainForm;

class TImageOps {
 public:
  // Image menu.
  static void Autoequalize1Click(TMainForm& Main);
  static void ConverttoTruecolor1Click(TMainForm& Main);
  static void ConverttoBW1Click(TMainForm& Main);
  static void Reducecolors1Click(TMainForm& Main);
  static void Calccolornumber1Click(TMainForm& Main);
  static void GetHSVchannels1Click(TMainForm& Main);
  static void GetRGBchannels1Click(TMainForm& Main);
  static void Edgedetection1Click(TMainForm& Main);
  static void SoftShadows1Click(TMainForm& Main);
  static void RemoveRedEyes1Click(TMainForm& Main);
  static void Histogram1Click(TMainForm& Main);
  static void Rotate1Click(TMainForm& Main);
  static void Resize1Click(TMainForm& Main);
  static void Resample1Click(TMainForm& Main);
  // The "Swap Channels" submenu with its eight items, under the menu item
  // of that name.
  static void AddSwapChannelsMenu(TMainForm& Main);
  // The shortcuts and hints of the items above.
  static void SetUpMenuItems(TMainForm& Main);
  // Color (and only it) becomes fully transparent in the active document.
  static void SetTransparent(TMainForm& Main, TColor Color);
  // Tools menu.
  static void Merge1Click(TMainForm& Main);
  static void VisualCompare1Click(TMainForm& Main);
  static void VisualCompare2Click(TMainForm& Main);
};
