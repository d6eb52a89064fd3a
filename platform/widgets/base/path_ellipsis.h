// Shortening a path to a width by dropping folders after its root:
// "C:\Photos\2024\Summer\img.jpg" becomes "C:\…\Summer\img.jpg", then
// "C:\…\img.jpg", then "…\img.jpg"; "/home/ann/pics/a.jpg" becomes
// "/…/pics/a.jpg" and so on. The file name itself is never cut, so the
// shortest form may still be wider than asked (unlike Qt's middle elision,
// which cuts anywhere). The path's own separator is kept.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <functional>

class QFontMetrics;

// The forms a path shortens through, from the whole path to "…\name".
QStringList PathEllipsisSteps(const String& FileName);
// The first form of PathEllipsisSteps whose TextWidth is at most MaxWidth,
// else the last (shortest) one.
String MinimizeName(const String& FileName, const std::function<int(const String&)>& TextWidth, int MaxWidth);
String MinimizeName(const String& FileName, const QFontMetrics& Metrics, int MaxWidth);
