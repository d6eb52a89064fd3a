// An XMP packet as the tree the image-information window shows: one node per
// element, processing instruction, comment and non-blank text, each
// element's attributes as "@name=value" children before its child nodes.
// Titles are cut to 50 characters. The reader resolves no external entity
// and gives up past a fixed nesting depth, so a hostile packet costs at most
// its own size; a packet that does not parse keeps the nodes read before the
// fault and says where it is.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>
#include <vector>

struct TXmpTreeNode {
  String Title;
  int32_t Depth = 0;  // 0 for a top-level node
};

struct TXmpTree {
  std::vector<TXmpTreeNode> Nodes;  // parents before their children, in document order
  bool Complete = true;
  String Error;  // why the packet is not complete, with its line and column
};

// Elements nested deeper than this end the reading.
inline constexpr int32_t XmpMaxDepth = 64;
inline constexpr int32_t XmpTitleLength = 50;

TXmpTree ReadXmpTree(const String& Packet);

// The tree as text: one line per node, one tab per level before its title,
// every line ended by CR LF.
String XmpTreeText(const TXmpTree& Tree);
