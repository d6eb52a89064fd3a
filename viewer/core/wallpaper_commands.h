// The wallpaper commands: the selected picture, its folder and one of five
// arrangements handed to the suite's wallpaper window, which asks, converts
// the picture and sets it.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <array>

class QWidget;
class TWallpaperForm1;

inline const std::array<String, 5> WallpaperModes = {QStringLiteral("Tiled"), QStringLiteral("Centered"),
                                                     QStringLiteral("Stretched"), QStringLiteral("Fitted"),
                                                     QStringLiteral("Filled")};

// What the wallpaper window's three labels show for a file and a mode.
struct TWallpaperRequest {
  String Picture;  // the file name without its folder
  String Folder;   // the folder with its trailing separator: Folder + Picture is the file
  String Mode;
};
TWallpaperRequest WallpaperRequest(const String& FileName, const String& Mode);

// Fills the window's labels and gives it the imaging library's reader, so
// that every format the Viewer shows can become the wallpaper. False, with
// the reason, for a mode that is not one of the five or an empty file name.
bool FillWallpaperForm(TWallpaperForm1* Form, const String& FileName, const String& Mode, String* Error = nullptr);

// Fills the window of Host (created on first use) and shows it modally.
bool ShowWallpaperForm(QWidget* Host, const String& FileName, const String& Mode, String* Error = nullptr);

// Reads Source with the imaging library and writes it as the wallpaper file.
bool SaveWallpaperFromFile(const String& Source, String& Error);
