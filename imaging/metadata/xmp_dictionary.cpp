// Turns an XMP packet (RDF in XML) into a dictionary of its properties.
#include "imaging/metadata/xmp_dictionary.h"

#include "imaging/metadata/ie_dictionary.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace {

// Elements nested deeper than this are skipped, so a hostile packet cannot
// drive the recursion below into the stack limit.
constexpr int kMaxDepth = 32;

bool IsDescription(QStringView Name) { return Name == QLatin1String("rdf:Description"); }

bool IsRdfContainer(QStringView Name) {
  return Name == QLatin1String("rdf:Seq") || Name == QLatin1String("rdf:Bag") || Name == QLatin1String("rdf:Alt");
}

// Properties and qualifiers written as attributes; namespace declarations and
// the description's subject are not metadata.
void InsertAttributes(const QXmlStreamAttributes& Attributes, TIEDictionary& Into) {
  for (const QXmlStreamAttribute& a : Attributes) {
    if (a.qualifiedName() == QLatin1String("xmlns") || a.prefix() == QLatin1String("xmlns")) continue;
    if (a.qualifiedName() == QLatin1String("rdf:about")) continue;
    Into.InsertString(a.qualifiedName().toString(), a.value().toString());
  }
}

TIEDictionaryValue ReadValue(QXmlStreamReader& Reader, int Depth);

// The child elements of the current element as properties of Into; a nested
// description adds its properties to Into as well.
void ReadProperties(QXmlStreamReader& Reader, int Depth, TIEDictionary& Into) {
  while (Reader.readNextStartElement()) {
    if (Depth >= kMaxDepth) {
      Reader.skipCurrentElement();
    } else if (IsDescription(Reader.qualifiedName())) {
      InsertAttributes(Reader.attributes(), Into);
      ReadProperties(Reader, Depth + 1, Into);
    } else {
      const String name = Reader.qualifiedName().toString();
      Into.Insert(name, ReadValue(Reader, Depth + 1));
    }
  }
}

// The items of an rdf:Seq, rdf:Bag or rdf:Alt.
void ReadItems(QXmlStreamReader& Reader, int Depth, TIEDictionaryList& Items) {
  while (Reader.readNextStartElement()) {
    if (Depth < kMaxDepth && Reader.qualifiedName() == QLatin1String("rdf:li"))
      Items.push_back(ReadValue(Reader, Depth + 1));
    else
      Reader.skipCurrentElement();
  }
}

// The value of the element the reader stands on, read up to its end: its
// text, a list for a container, else a dictionary of what it holds.
TIEDictionaryValue ReadValue(QXmlStreamReader& Reader, int Depth) {
  auto dict = std::make_unique<TIEDictionary>();
  InsertAttributes(Reader.attributes(), *dict);
  String text;
  TIEDictionaryList items;
  bool isList = false;
  bool hasChildElements = false;
  while (!Reader.atEnd()) {
    const QXmlStreamReader::TokenType token = Reader.readNext();
    if (token == QXmlStreamReader::EndElement) break;
    if (token == QXmlStreamReader::Characters) {
      text += Reader.text();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    hasChildElements = true;
    if (Depth >= kMaxDepth) {
      Reader.skipCurrentElement();
    } else if (IsRdfContainer(Reader.qualifiedName())) {
      isList = true;
      ReadItems(Reader, Depth + 1, items);
    } else if (IsDescription(Reader.qualifiedName())) {
      InsertAttributes(Reader.attributes(), *dict);
      ReadProperties(Reader, Depth + 1, *dict);
    } else {
      const String name = Reader.qualifiedName().toString();
      dict->Insert(name, ReadValue(Reader, Depth + 1));
    }
  }
  if (isList) return TIEDictionaryValue::MakeList(std::move(items));
  // A simple value keeps its text; its qualifiers (xml:lang) are dropped.
  if (!hasChildElements && (dict->IsEmpty() || !text.trimmed().isEmpty()))
    return TIEDictionaryValue::MakeString(text.trimmed());
  return TIEDictionaryValue::MakeDictionary(std::move(dict));
}

// The packet from its first "<" up to the first zero byte (padding).
QByteArray PacketXML(const AnsiString& Packet) {
  size_t begin = Packet.find('<');
  if (begin == AnsiString::npos) return QByteArray();
  size_t end = Packet.find('\0', begin);
  if (end == AnsiString::npos) end = Packet.size();
  return QByteArray(Packet.data() + begin, qsizetype(end - begin));
}

}  // namespace

std::unique_ptr<TIEDictionary> IEXMPToDictionary(const AnsiString& Packet) {
  auto result = std::make_unique<TIEDictionary>();
  const QByteArray xml = PacketXML(Packet);
  if (xml.isEmpty()) return result;

  QXmlStreamReader reader(xml);
  bool sawDescription = false;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement || !IsDescription(reader.qualifiedName())) continue;
    sawDescription = true;
    InsertAttributes(reader.attributes(), *result);
    ReadProperties(reader, 1, *result);
  }
  if (reader.hasError()) return std::make_unique<TIEDictionary>();
  if (sawDescription) return result;

  QXmlStreamReader structure(xml);
  if (structure.readNextStartElement()) {
    const String root = structure.qualifiedName().toString();
    result->Insert(root, ReadValue(structure, 1));
  }
  if (structure.hasError()) return std::make_unique<TIEDictionary>();
  return result;
}
