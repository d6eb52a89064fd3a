// The image-information window's XMP tree from hostile packets: a tree or a
// refusal that says why, never a crash, a hang, a node deeper than the cap
// or a title longer than the window shows.
#include "viewer/info/xmp_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  const String packet = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const TXmpTree tree = ReadXmpTree(packet);
  if (!tree.Complete && tree.Error.isEmpty()) std::abort();
  for (const TXmpTreeNode& node : tree.Nodes)
    if (node.Depth < 0 || node.Depth > XmpMaxDepth || node.Title.size() > XmpTitleLength) std::abort();
  (void)XmpTreeText(tree);
  return 0;
}
