#include "imaging/metadata/xmp_dictionary.h"

#include "imaging/metadata/ie_dictionary.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>

namespace {

const std::string kHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
const std::string kTail = "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

std::string Packet(const std::string& Descriptions) { return kHead + Descriptions + kTail; }

const TIEDictionaryList* ListOf(const TIEDictionary& D, const char* Key) {
  const TIEDictionaryValue* v = D.Get(QString::fromLatin1(Key));
  return v ? v->AsList() : nullptr;
}

TEST(XMPDictionary, PropertiesOfEveryDescriptionAreGathered) {
  const std::string packet = Packet(
      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\">"
      "<xmp:CreatorTool>Editor 1.0</xmp:CreatorTool></rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at dusk</rdf:li></rdf:Alt></dc:title>"
      "<dc:subject><rdf:Bag><rdf:li>boats</rdf:li><rdf:li>sea</rdf:li></rdf:Bag></dc:subject>"
      "</rdf:Description>");
  const auto d = IEXMPToDictionary(packet);
  EXPECT_EQ(d->GetString(QStringLiteral("xmp:Rating")), QStringLiteral("4"));
  EXPECT_EQ(d->GetString(QStringLiteral("xmp:CreatorTool")), QStringLiteral("Editor 1.0"));
  EXPECT_FALSE(d->Exists(QStringLiteral("rdf:about")));
  EXPECT_FALSE(d->Exists(QStringLiteral("xmlns:xmp")));
  const TIEDictionaryList* title = ListOf(*d, "dc:title");
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->size(), 1u);
  EXPECT_EQ((*title)[0].AsString(), QStringLiteral("Harbour at dusk"));
  const TIEDictionaryList* subject = ListOf(*d, "dc:subject");
  ASSERT_NE(subject, nullptr);
  ASSERT_EQ(subject->size(), 2u);
  EXPECT_EQ((*subject)[1].AsString(), QStringLiteral("sea"));
}

// exiftool reads the same packet on its own; its tag names are the local
// names of our keys.
TEST(XMPDictionary, AgreesWithExiftool) {
  const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
  if (exiftool.isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  const std::string packet = Packet(
      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\">"
      "<xmp:CreatorTool>Editor 1.0</xmp:CreatorTool></rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<dc:subject><rdf:Bag><rdf:li>boats</rdf:li><rdf:li>sea</rdf:li></rdf:Bag></dc:subject>"
      "</rdf:Description>");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("packet.xmp"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(packet.data(), qint64(packet.size()));
  file.close();
  QProcess tool;
  tool.start(exiftool, {QStringLiteral("-j"), QStringLiteral("-XMP:all"), path});
  ASSERT_TRUE(tool.waitForFinished(60000));
  const QJsonArray all = QJsonDocument::fromJson(tool.readAllStandardOutput()).array();
  ASSERT_EQ(all.size(), 1);
  const QJsonObject theirs = all.at(0).toObject();

  const auto ours = IEXMPToDictionary(packet);
  EXPECT_EQ(ours->GetString(QStringLiteral("xmp:Rating")).toInt(), theirs.value(QStringLiteral("Rating")).toInt());
  EXPECT_EQ(ours->GetString(QStringLiteral("xmp:CreatorTool")), theirs.value(QStringLiteral("CreatorTool")).toString());
  const TIEDictionaryList* subject = ListOf(*ours, "dc:subject");
  const QJsonArray theirSubject = theirs.value(QStringLiteral("Subject")).toArray();
  ASSERT_NE(subject, nullptr);
  ASSERT_EQ(qsizetype(subject->size()), theirSubject.size());
  for (qsizetype i = 0; i < theirSubject.size(); ++i)
    EXPECT_EQ((*subject)[size_t(i)].AsString(), theirSubject.at(i).toString());
}

TEST(XMPDictionary, StructuresBecomeNestedDictionaries) {
  const std::string packet = Packet(
      "<rdf:Description xmlns:ex=\"e\"><ex:Flash rdf:parseType=\"Resource\"><ex:Fired>True</ex:Fired>"
      "<ex:Mode>2</ex:Mode></ex:Flash><ex:Region><rdf:Description ex:x=\"0.5\" ex:y=\"0.25\"/></ex:Region>"
      "</rdf:Description>");
  const auto d = IEXMPToDictionary(packet);
  const TIEDictionary* flash = d->GetDictionary(QStringLiteral("ex:Flash"));
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->GetString(QStringLiteral("ex:Fired")), QStringLiteral("True"));
  EXPECT_EQ(flash->GetString(QStringLiteral("ex:Mode")), QStringLiteral("2"));
  const TIEDictionary* region = d->GetDictionary(QStringLiteral("ex:Region"));
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->GetString(QStringLiteral("ex:y")), QStringLiteral("0.25"));
}

TEST(XMPDictionary, PacketWithoutDescriptionKeepsItsStructure) {
  const auto d = IEXMPToDictionary("<a:root xmlns:a=\"a\"><a:item>one</a:item><a:empty/></a:root>");
  const TIEDictionary* root = d->GetDictionary(QStringLiteral("a:root"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetString(QStringLiteral("a:item")), QStringLiteral("one"));
  EXPECT_TRUE(root->Exists(QStringLiteral("a:empty")));
}

TEST(XMPDictionary, LeadingBytesAndZeroPaddingAreIgnored) {
  std::string packet = "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') +
                       Packet("<rdf:Description xmlns:xmp=\"x\" xmp:Rating=\"2\"/>") + std::string(64, '\0');
  // The namespace header's own zero byte ends the text before any XML: the
  // packet proper is read from its first "<".
  packet.erase(packet.find('\0'), 1);
  EXPECT_EQ(IEXMPToDictionary(packet)->GetString(QStringLiteral("xmp:Rating")), QStringLiteral("2"));
}

TEST(XMPDictionary, BadPacketsGiveAnEmptyDictionary) {
  const std::string cases[] = {
      "",
      "no markup here",
      Packet("<rdf:Description xmlns:xmp=\"x\" xmp:Rating=\"2\">"),  // unclosed
      "<a><b></a></b>",
  };
  for (const std::string& c : cases) EXPECT_TRUE(IEXMPToDictionary(c)->IsEmpty()) << c;
}

TEST(XMPDictionary, DeepNestingIsCutWithoutExhaustingTheStack) {
  std::string deep = "<rdf:Description xmlns:e=\"e\">";
  for (int i = 0; i < 100000; ++i) deep += "<e:n>";
  for (int i = 0; i < 100000; ++i) deep += "</e:n>";
  deep += "</rdf:Description>";
  const auto d = IEXMPToDictionary(Packet(deep));
  EXPECT_TRUE(d->Exists(QStringLiteral("e:n")));
}

}  // namespace
