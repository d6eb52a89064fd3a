// The line of image information written into a corner of each slide: a mask
// of free text and tokens in angle brackets ("<File Name> - <Size>"), each
// token replaced by a value from the file, its picture parameters or its
// EXIF, GPS and IPTC metadata.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <optional>
#include <vector>

class TIOParams;

struct TImageInfoSource {
  String Path;                         // the shown file
  String PositionInfo;                 // "3 / 10"
  const TIOParams* Params = nullptr;   // its parameters and metadata; null: none read
};

// A token with the menu item that inserts it. Value gives the text, or
// nothing when the token is to stay in the text as written.
struct TImageInfoToken {
  const char* Token;
  const char* ItemName;   // the menu item's object name
  const char* Menu;       // "" for the file items, else "Image", "EXIF", "IPTC"
  const char* Caption;
  std::optional<String> (*Value)(const TImageInfoSource& Source);
};

// Every token, in the order the mask is expanded in.
const std::vector<TImageInfoToken>& ImageInfoTokens();

// The separators of the "Formatting" menu: item name, caption, text.
struct TImageInfoSeparator {
  const char* ItemName;
  const char* Caption;
  const char* Text;
};
const std::vector<TImageInfoSeparator>& ImageInfoSeparators();

// Replaces each token of the table, in table order, everywhere in Mask.
// Tokens are matched exactly, letter case included.
String ExpandImageInfoMask(const String& Mask, const TImageInfoSource& Source);

// "2023:07:14 18:05:09" as "20230714 18.05.09".
String ImageInfoDateText(const String& ExifDateTime);
// The GPS position in the full or the short form, or nothing when neither
// fits (the token then stays).
std::optional<String> ImageInfoGpsText(const TIOParams& Params);
