// The desktop clipboard through Qt: text, and data under MIME types for the
// image formats. Every call works only on the GUI thread of a running Qt
// GUI application; elsewhere it does nothing and reports failure (false, or
// an empty result).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>
#include <vector>

struct TClipboardItem {
  String Mime;
  std::vector<uint8_t> Data;
};

// Replaces the clipboard's content by the text.
bool ClipboardSetText(const String& Text);
// The clipboard's text; empty when it holds none.
String ClipboardGetText();

// Replaces the clipboard's content by one item.
bool ClipboardSetData(const String& Mime, const std::vector<uint8_t>& Data);
// Replaces the clipboard's content by all the items at once (one format
// each; a later item of the same type wins).
bool ClipboardSetItems(const std::vector<TClipboardItem>& Items);
// The bytes held under Mime; empty when the type is absent.
std::vector<uint8_t> ClipboardGetData(const String& Mime);
bool ClipboardHasFormat(const String& Mime);
// The MIME types on the clipboard now.
QStringList ClipboardFormats();
void ClipboardClear();
