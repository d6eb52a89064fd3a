// The SVG reader's element tree: a tokenizer of our own (no XML library)
// turns the document text into elements with their attributes and text
// pieces, expands the document's own entities and decodes character
// references. Used by the SVG reader only.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Elements and text pieces kept at most, whatever the settings say.
inline constexpr int32_t kSVGMaxNodes = 1000000;
// Deeper nesting than any drawing needs; it also bounds every recursion
// over the tree.
inline constexpr int32_t kSVGMaxDepth = 128;
// Characters the document's own entities may add, at most: a few entities
// standing for a namespace or a style are used thousands of times in real
// drawings, while an entity bomb asks for gigabytes.
inline constexpr qsizetype kSVGMaxEntityText = 16 * 1024 * 1024;

// Why the document text could not be read: the message says where or which
// limit was reached.
struct TSVGError {
  String Message;
};
[[noreturn]] void IESVGFail(const String& Message);
[[noreturn]] void IESVGFail(const char* Message);

struct TSVGNode {
  String Name;  // empty: a piece of text
  String Text;  // of a text piece
  std::vector<std::pair<String, String>> Attrs;
  std::vector<std::unique_ptr<TSVGNode>> Children;
  TSVGNode* Parent = nullptr;
  // Where the element stands in the (entity-expanded) text: its "<" and one
  // past its end tag's ">".
  qsizetype Begin = 0, End = 0;
  int32_t Depth = 0;

  const String* Attr(const QString& Key) const;
  String AttrOr(const QString& Key, const String& Default = String()) const;
  // All text below, in order.
  String InnerText() const;
};

struct TSVGDocument {
  std::unique_ptr<TSVGNode> Root;  // "#document", the elements below it
  String Text;                     // the text the elements' places refer to
};

// Reads Text into elements; TSVGError for text that is not well formed
// ("Unexpected tag closure at ", "Invalid tag at " with the 1-based
// position; "The SVG file ends early or is damaged" with the line, for a
// tag, comment or declaration without its end and for elements never
// closed), past kSVGMaxNodes or kSVGMaxDepth, or whose entities expand
// past kSVGMaxEntityText.
// Progress tells the percentage of the text read each time it changes (from
// 0 up to 100); when it returns false the reading ends there, the elements
// read so far kept and the open ones ending where the reading stopped.
using TSVGReadProgress = std::function<bool(int32_t Percent)>;
TSVGDocument IEReadSVGTree(const String& Text, const TSVGReadProgress& Progress = {});

// Decodes the predefined entities and character references of Text.
String IESVGDecodeEntities(QStringView Text);
