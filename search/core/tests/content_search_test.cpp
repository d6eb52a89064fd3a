#include "search/core/content_search.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

QByteArray Run(const QString& Program, const QStringList& Args, const QByteArray& Input, int* Exit = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C.UTF-8");
  p.setProcessEnvironment(env);
  p.start(Program, Args);
  p.write(Input);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(30000)) << Program.toStdString();
  if (Exit) *Exit = p.exitCode();
  return p.readAllStandardOutput();
}

// grep's answer for the UTF-8 text: at least one line holds the phrase.
bool GrepFinds(const QByteArray& Utf8Text, const QString& Phrase, TContentSearchOptions Options) {
  QStringList args{"-c", "-F"};
  if (!(Options & csoCaseSensitive)) args << "-i";
  if (Options & csoWholeWord) args << "-w";
  args << "--" << Phrase;
  return Run("grep", args, Utf8Text).trimmed().toInt() > 0;
}

// The text as stored in one of the encodings the search tells apart.
QByteArray Encode(const QByteArray& Utf8Text, const QString& Encoding) {
  if (Encoding == "utf-8 with mark") return QByteArray("\xEF\xBB\xBF") + Utf8Text;
  int exit = 0;
  if (Encoding == "windows-1252") return Run("iconv", {"-f", "UTF-8", "-t", "WINDOWS-1252"}, Utf8Text);
  if (Encoding == "utf-16le with mark")
    return QByteArray("\xFF\xFE") + Run("iconv", {"-f", "UTF-8", "-t", "UTF-16LE"}, Utf8Text, &exit);
  return QByteArray("\xFE\xFF") + Run("iconv", {"-f", "UTF-8", "-t", "UTF-16BE"}, Utf8Text, &exit);
}

bool Search(const QTemporaryDir& Dir, const QByteArray& Bytes, const QString& Phrase, TContentSearchOptions Options) {
  const QString path = Dir.filePath("content");
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(Bytes);
  f.close();
  return FileContainsPhrase(path, MakeStringVariants(Phrase), Options);
}

struct ContentCase {
  const char* Text;  // UTF-8
  const char* Phrase;
  TContentSearchOptions Options;
};

TEST(ContentSearch, AgreesWithGrepInEveryEncoding) {
  const ContentCase cases[] = {
      {"Hello World, the quick brown fox.", "world", 0},
      {"Hello World, the quick brown fox.", "world", csoCaseSensitive},
      {"Hello World, the quick brown fox.", "World", csoCaseSensitive},
      {"Hello World, the quick brown fox.", "QUICK BROWN", 0},
      {"Hello World, the quick brown fox.", "uick", csoWholeWord},
      {"Hello World, the quick brown fox.", "fox", csoWholeWord},
      {"Hello World, the quick brown fox.", "hello", csoWholeWord},
      {"Hello World, the quick brown fox", "FOX", csoWholeWord},
      {"foxes and a fox", "fox", csoWholeWord},  // the first hit is inside a word, the second counts
      {"x2fox fox2", "fox", csoWholeWord},
      {"aaab", "aab", 0},
      {"Größe und Ärger", "ärger", 0},
      {"Größe und Ärger", "GRÖSSE", 0},
      {"Größe und Ärger", "größe", csoWholeWord},
      {"Größe und Ärger", "ärger", csoCaseSensitive},
      {"un éclair", "clair", 0},  // right after a two-byte character
      {"un éclair", "clair", csoWholeWord},
      {"un éclair", "ÉCLAIR", csoWholeWord},
      {"", "a", 0},
      {"ab", "abc", 0},
  };
  const QStringList encodings{"windows-1252", "utf-8 with mark", "utf-16le with mark", "utf-16be with mark"};
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QByteArray text(c.Text);
    const QString phrase = QString::fromUtf8(c.Phrase);
    const bool expected = GrepFinds(text, phrase, c.Options);
    for (const QString& encoding : encodings)
      EXPECT_EQ(Search(dir, Encode(text, encoding), phrase, c.Options), expected)
          << c.Text << " / " << c.Phrase << " / " << int(c.Options) << " / " << encoding.toStdString();
  }
}

TEST(ContentSearch, MatchesAcrossBlockEdges) {
  // Phrases placed around the edge of the 61,440-byte blocks, in 8-bit and
  // UTF-16 text, with and without whole words; grep judges the same text.
  QTemporaryDir dir;
  struct { int Offset; const char* Tail; const char* Phrase; TContentSearchOptions Options; } cases[] = {
      {61440 - 3, " needle ", "needle", csoWholeWord},
      {61440 - 7, " needle ", "needle", csoWholeWord},  // the unit after the match is in the next block
      {61440 - 7, " needle", "needle", csoWholeWord},
      {61440 - 7, " needlex", "needle", csoWholeWord},
      {61440 - 1, "needle", "NEEDLE", 0},
      {2 * 61440 - 4, " needle", "needle", 0},
  };
  for (const auto& c : cases) {
    QByteArray text(c.Offset, 'x');
    text.append(c.Tail);
    text.append(QByteArray(100, 'y'));
    const bool expected = GrepFinds(text, c.Phrase, c.Options);
    for (const QString& encoding : {QStringLiteral("windows-1252"), QStringLiteral("utf-16le with mark"),
                                    QStringLiteral("utf-8 with mark")})
      EXPECT_EQ(Search(dir, Encode(text, encoding), c.Phrase, c.Options), expected)
          << c.Offset << c.Tail << " " << encoding.toStdString();
  }
}

TEST(ContentSearch, SkippingAheadMissesNoOverlap) {
  // Phrases that overlap themselves, or whose last letter stands earlier
  // in them too, in 8-bit text where the search skips ahead; grep judges.
  QTemporaryDir dir;
  struct { const char* Text; const char* Phrase; TContentSearchOptions Options; } cases[] = {
      {"aaaaab", "aab", 0},           {"abababac", "ababac", 0},      {"xxAAAB", "aab", 0},
      {"abcabd abcabc", "abcabc", 0}, {"nanananaXnana", "anana", 0},  {"banana", "nab", 0},
      {"a ab aab", "aab", csoWholeWord}, {"aaab aab", "aab", csoWholeWord}, {"ABC", "abc", csoCaseSensitive},
  };
  for (const auto& c : cases) {
    QByteArray text(61440 - 3, 'z');
    text.append(c.Text);
    for (const QByteArray& body : {QByteArray(c.Text), text})
      EXPECT_EQ(Search(dir, Encode(body, QStringLiteral("windows-1252")), c.Phrase, c.Options),
                GrepFinds(body, c.Phrase, c.Options))
          << c.Text << " " << c.Phrase << " " << body.size();
  }
}

TEST(ContentSearch, Utf8CharactersCutByABlockEdge) {
  // UTF-8 text after its mark is read in blocks from the byte after the
  // mark: each case puts its bytes so the first block ends inside them. A
  // damaged character reads as the replacement characters the whole text
  // decoded at once gives, wherever the block ends and at the text's end.
  QTemporaryDir dir;
  struct { const char* Bytes; const char* Phrase; bool Found; } cases[] = {
      {"\xC3\xA9t\xC3\xA9", "x\xC3\xA9t\xC3\xA9", true},              // a whole character split in two
      {"\xE2\x82\xAC!", "x\xE2\x82\xAC!", true},                      // three bytes split
      {"\xC3\xC3y", "x\xEF\xBF\xBD\xEF\xBF\xBDy", true},            // two lone lead bytes
      {"\xC3\xC3y", "x\xEF\xBF\xBDy", false},
      {"\xC3", "x\xEF\xBF\xBD", true},  // the text's last character cut
      // a cut sequence (a replacement per byte), then a whole one
      {"\xE2\x82\xE2\x82\xACz", "x\xEF\xBF\xBD\xEF\xBF\xBD\xE2\x82\xACz", true},
  };
  for (const auto& c : cases) {
    for (int before = 1; before <= 3; ++before) {
      QByteArray text("\xEF\xBB\xBF");
      text.append(QByteArray(61440 - before, 'x'));
      text.append(c.Bytes);
      EXPECT_EQ(Search(dir, text, QString::fromUtf8(c.Phrase), csoCaseSensitive), c.Found)
          << c.Phrase << " with the edge " << before << " bytes into them";
    }
  }
}

TEST(ContentSearch, MarksAndOddBytes) {
  QTemporaryDir dir;
  // EF BB without BF is 8-bit text from the first byte.
  EXPECT_TRUE(Search(dir, QByteArray("\xEF\xBBxyz"), QString::fromUtf8("\xC3\xAF\xC2\xBBx"), 0));
  // A final odd byte of UTF-16 text is ignored.
  QByteArray wide = Encode("abc", "utf-16le with mark");
  wide.append('d');
  EXPECT_TRUE(Search(dir, wide, "abc", csoWholeWord));
  EXPECT_FALSE(Search(dir, wide, "d", 0));
  // A bare mark is an empty text.
  EXPECT_FALSE(Search(dir, QByteArray("\xFF\xFE"), "a", 0));
}

TEST(ContentSearch, FilesThatCannotBeSearched) {
  QTemporaryDir dir;
  try {
    FileContainsPhrase(dir.filePath("missing"), MakeStringVariants("a"), 0);
    ADD_FAILURE() << "a missing file was searched";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open \"" + dir.filePath("missing") + "\": No such file or directory");
  }
  // A folder holds no phrase, and the criteria turn a failure into no match.
  EXPECT_FALSE(FileContainsPhrase(dir.path(), MakeStringVariants("a"), 0));
  // A device is never read, however much it would hand out.
  EXPECT_FALSE(FileContainsPhrase("/dev/zero", MakeStringVariants(QString(QChar(0))), csoCaseSensitive));
  TContentCriteria content;
  content.SetPhrase("a");
  EXPECT_FALSE(content.Matches(dir.filePath("missing")));
}

}  // namespace
