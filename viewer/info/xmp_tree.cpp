// The XMP tree of the image-information window over QXmlStreamReader.
#include "viewer/info/xmp_tree.h"

#include <QXmlStreamReader>

namespace {

String Cut(const String& Title) { return Title.left(XmpTitleLength); }

}  // namespace

TXmpTree ReadXmpTree(const String& Packet) {
  TXmpTree tree;
  QXmlStreamReader xml(Packet);
  // Internal entities may be declared in a DTD; their expansion is bounded so
  // that a few bytes cannot grow into gigabytes. External ones are never read.
  xml.setEntityExpansionLimit(1024);
  int32_t depth = 0;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement: {
        if (depth >= XmpMaxDepth) {
          tree.Complete = false;
          tree.Error = QStringLiteral("elements nested deeper than %1 levels at line %2")
                           .arg(XmpMaxDepth)
                           .arg(xml.lineNumber());
          return tree;
        }
        tree.Nodes.push_back({Cut(xml.qualifiedName().toString()), depth});
        // Namespace declarations are attributes to a reader of the packet.
        for (const QXmlStreamNamespaceDeclaration& ns : xml.namespaceDeclarations()) {
          const String name = ns.prefix().isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + ns.prefix().toString();
          tree.Nodes.push_back({Cut(u'@' + name + u'=' + ns.namespaceUri().toString()), depth + 1});
        }
        for (const QXmlStreamAttribute& a : xml.attributes())
          tree.Nodes.push_back({Cut(u'@' + a.qualifiedName().toString() + u'=' + a.value().toString()), depth + 1});
        ++depth;
        break;
      }
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      case QXmlStreamReader::Characters:
        if (!xml.isWhitespace()) tree.Nodes.push_back({Cut(xml.text().toString()), depth});
        break;
      case QXmlStreamReader::Comment: {
        const String text = xml.text().toString();
        tree.Nodes.push_back({Cut(text.isEmpty() ? QStringLiteral("#comment (empty text)") : text), depth});
        break;
      }
      case QXmlStreamReader::ProcessingInstruction:
        tree.Nodes.push_back({Cut(xml.processingInstructionTarget().toString()), depth});
        break;
      case QXmlStreamReader::DTD:
        tree.Nodes.push_back({Cut(xml.dtdName().toString()), depth});
        break;
      default:
        break;
    }
  }
  if (xml.hasError()) {
    tree.Complete = false;
    tree.Error = QStringLiteral("%1 at line %2, column %3")
                     .arg(xml.errorString())
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber());
  }
  return tree;
}

String XmpTreeText(const TXmpTree& Tree) {
  String text;
  for (const TXmpTreeNode& node : Tree.Nodes)
    text += String(node.Depth, u'\t') + node.Title + QStringLiteral("\r\n");
  return text;
}
