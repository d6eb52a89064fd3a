// Button and menu pictures by name ("arrow_left", "rotate_right",
// "window-delete", "button_blue_play", "Tag_Red", "1" .. "5" ...). A program
// may register its own picture for a name; every name the windows use has a
// drawn picture of its own, so no window is left without one. Pictures are
// drawn at logical size: Qt scales them for the screen.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QStyle>

class TCustomImageList;

// Registers Icon under Name (exact spelling), replacing the drawn one.
void RegisterNamedIcon(const String& Name, const QIcon& Icon);
// The names with a drawn picture.
const QStringList& BuiltInIconNames();
// The icon of Name: the registered one, else the drawn one; a null icon
// for a name that has neither.
QIcon NamedIcon(const String& Name);
// A tool button's picture as the desktop draws it: the icon theme's picture
// of Theme (a freedesktop name, "go-previous"), else the style's Standard
// one, else our drawn picture of Drawn; a null icon when none has one.
QIcon ThemeIcon(const char* Theme, QStyle::StandardPixmap Standard = QStyle::SP_CustomBase,
                const String& Drawn = String());
// The picture of Name at Size x Size pixels with alpha; a null image for an
// unknown name.
QImage NamedIconImage(const String& Name, int Size = 16);
// Fills List with the pictures of Names in order (a fully transparent
// picture for an unknown name, so that indices keep their meaning).
void FillImageList(TCustomImageList& List, const QStringList& Names);
