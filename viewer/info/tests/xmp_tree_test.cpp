// The XMP tree: the shape the window shows, and packets that must not cost
// more than their size or reach outside the packet.
#include "viewer/info/xmp_tree.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

#include "platform/rtl/tests/qstring_printer.h"

namespace {

QStringList Lines(const TXmpTree& Tree) {
  QStringList lines;
  for (const TXmpTreeNode& n : Tree.Nodes) lines << String(n.Depth, u'.') + n.Title;
  return lines;
}

TEST(XmpTree, ShowsElementsAttributesAndTextInDocumentOrder) {
  const String packet = QStringLiteral(
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
      " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      "  <rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
      "   <dc:creator>Ann</dc:creator>\n"
      "   <!-- a note -->\n"
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end='w'?>");
  const TXmpTree tree = ReadXmpTree(packet);
  EXPECT_TRUE(tree.Complete) << tree.Error.toStdString();
  EXPECT_EQ(Lines(tree), (QStringList{"xpacket", "x:xmpmeta", ".@xmlns:x=adobe:ns:meta/", ".rdf:RDF",
                                      "..@xmlns:rdf=http://www.w3.org/1999/02/22-rdf-syntax",
                                      "..rdf:Description", "...@xmlns:dc=http://purl.org/dc/elements/1.1/", "...@rdf:about=",
                                      "...dc:creator", "....Ann", "... a note ", "xpacket"}));
  EXPECT_EQ(XmpTreeText(tree).section(QStringLiteral("\r\n"), 3, 3), QStringLiteral("\trdf:RDF"));
}

TEST(XmpTree, CutsLongTitlesToFiftyCharacters) {
  const String name = String(70, u'n');
  const TXmpTree tree = ReadXmpTree(u'<' + name + QStringLiteral(" a='") + String(80, u'v') + QStringLiteral("'/>"));
  ASSERT_EQ(tree.Nodes.size(), 2u);
  EXPECT_EQ(tree.Nodes[0].Title, String(50, u'n'));
  EXPECT_EQ(tree.Nodes[1].Title, QStringLiteral("@a=") + String(47, u'v'));
}

TEST(XmpTree, DamagedOrHostilePacketsEndWithAReason) {
  struct TCase {
    const char* Name;
    String Packet;
    const char* ErrorPart;
  } cases[] = {
      {"unclosed", QStringLiteral("<a><b>text</a>"), "line 1"},
      {"truncated", QStringLiteral("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF"), "line 1"},
      {"deep", QStringLiteral("<a>").repeated(XmpMaxDepth + 5), "nested deeper than 64"},
      // Entities that expand a few bytes into gigabytes.
      {"laughs",
       QStringLiteral("<!DOCTYPE l [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                      "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]>"
                      "<l>&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;</l>"),
       ""},
  };
  for (const TCase& c : cases) {
    const TXmpTree tree = ReadXmpTree(c.Packet);
    EXPECT_FALSE(tree.Complete) << c.Name;
    EXPECT_TRUE(tree.Error.contains(QString::fromLatin1(c.ErrorPart))) << c.Name << ": " << tree.Error.toStdString();
    int64_t chars = 0;
    for (const TXmpTreeNode& n : tree.Nodes) chars += n.Title.size();
    EXPECT_LE(chars, 50 * 200) << c.Name;
  }
}

TEST(XmpTree, AnExternalEntityIsNeverRead) {
  QTemporaryDir dir;
  const QString secret = dir.filePath(QStringLiteral("secret.txt"));
  QFile f(secret);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("TOPSECRET");
  f.close();
  const TXmpTree tree = ReadXmpTree(QStringLiteral("<!DOCTYPE x [<!ENTITY s SYSTEM 'file://") + secret +
                                    QStringLiteral("'>]><x>&s;</x>"));
  for (const TXmpTreeNode& n : tree.Nodes) EXPECT_FALSE(n.Title.contains(QStringLiteral("TOPSECRET")));
}

}  // namespace
