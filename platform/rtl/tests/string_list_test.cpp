// String lists: text, delimited and name=value forms, sorted lists with
// duplicates, ownership of objects, and files in their encodings.
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

TStringList* Fill(TStringList& L, const QStringList& Lines) {
  L.Clear();
  L.AddStrings(Lines);
  return &L;
}

QByteArray FileBytes(const String& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- Text ----

struct TTextCase {
  const char* Text;
  QStringList Lines;
};

class SetTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(SetTextTest, SplitsAtEveryLineBreak) {
  TStringList l;
  l.SetText(QString::fromLatin1(GetParam().Text));
  EXPECT_EQ(l.ToStringList(), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(LineBreaks, SetTextTest,
                         ::testing::Values(TTextCase{"", {}}, TTextCase{"a", {"a"}}, TTextCase{"a\r\nb", {"a", "b"}},
                                           TTextCase{"a\r\nb\r\n", {"a", "b"}}, TTextCase{"\r\n", {""}},
                                           TTextCase{"a\rb\nc", {"a", "b", "c"}}, TTextCase{"a\n\rb", {"a", "", "b"}},
                                           TTextCase{"a\r\n\r\n", {"a", ""}}));

TEST(StringListTest, TextEndsEveryLineWithCrLf) {
  TStringList l;
  EXPECT_EQ(l.Text(), "");
  Fill(l, {"a", "", "b"});
  EXPECT_EQ(l.Text(), "a\r\n\r\nb\r\n");
  l.TrailingLineBreak = false;
  EXPECT_EQ(l.Text(), "a\r\n\r\nb");
}

// ---- Delimited text ----

struct TDelimitedCase {
  const char* Name;
  QStringList Lines;
  const char* Text;
};

class DelimitedTextTest : public ::testing::TestWithParam<TDelimitedCase> {};

// The remote-control lists join with ':' and quote with '"'.
TEST_P(DelimitedTextTest, JoinsAndSplitsBack) {
  TStringList l;
  l.Delimiter = QLatin1Char(':');
  Fill(l, GetParam().Lines);
  EXPECT_EQ(l.DelimitedText(), QString::fromLatin1(GetParam().Text));
  TStringList back;
  back.Delimiter = QLatin1Char(':');
  back.SetDelimitedText(l.DelimitedText());
  EXPECT_EQ(back.ToStringList(), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(
    Quoting, DelimitedTextTest,
    ::testing::Values(TDelimitedCase{"Plain", {"a", "b"}, "a:b"}, TDelimitedCase{"Blank", {"b c"}, "\"b c\""},
                      TDelimitedCase{"Quote", {"x\"y"}, "\"x\"\"y\""}, TDelimitedCase{"Delimiter", {"p:q"}, "\"p:q\""},
                      TDelimitedCase{"Control", {"t\tu"}, "\"t\tu\""},
                      TDelimitedCase{"EmptyInside", {"a", "", "b"}, "a::b"},
                      TDelimitedCase{"EmptyLast", {"a", ""}, "a:"},
                      TDelimitedCase{"OnlyLineEmpty", {""}, "\"\""}, TDelimitedCase{"NoLines", {}, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TCommaCase {
  const char* Name;
  const char* Text;
  QStringList Lines;
};

class CommaTextTest : public ::testing::TestWithParam<TCommaCase> {};

TEST_P(CommaTextTest, Parses) {
  TStringList l;
  l.SetCommaText(QString::fromLatin1(GetParam().Text));
  EXPECT_EQ(l.ToStringList(), GetParam().Lines);
  EXPECT_EQ(l.Delimiter, QLatin1Char(',')) << "the list's own settings stay";
}

INSTANTIATE_TEST_SUITE_P(
    Parsing, CommaTextTest,
    ::testing::Values(TCommaCase{"Blanks", "  a , b  ", {"a", "b"}},
                      TCommaCase{"BlankSeparates", "a b", {"a", "b"}},
                      TCommaCase{"Quoted", "\"c d\",e", {"c d", "e"}},
                      TCommaCase{"Empties", "a,,", {"a", "", ""}},
                      TCommaCase{"Unterminated", "\"open", {"open"}},
                      TCommaCase{"QuoteThenText", "\"ab\"cd", {"ab", "cd"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(StringListTest, DelimitedTextEndsAtNul) {
  TStringList l;
  l.SetCommaText(String("a,b") + QChar(0) + String(",c"));
  EXPECT_EQ(l.ToStringList(), (QStringList{"a", "b"}));
  l.StrictDelimiter = true;
  l.SetDelimitedText(String("x") + QChar(0) + String("y"));
  EXPECT_EQ(l.ToStringList(), (QStringList{"x"}));
}

TEST(StringListTest, StrictDelimiterKeepsBlanks) {
  TStringList l;
  l.Delimiter = QLatin1Char(';');
  l.StrictDelimiter = true;
  l.SetDelimitedText(" a b ;c");
  EXPECT_EQ(l.ToStringList(), (QStringList{" a b ", "c"}));
  EXPECT_EQ(l.DelimitedText(), " a b ;c");
  EXPECT_EQ(l.CommaText(), "\" a b \",c") << "CommaText uses its own rules";
}

// ---- name=value ----

TEST(StringListTest, NamesAndValues) {
  TStringList l;
  Fill(l, {"Width=640", "novalue", "Path=a=b", "empty="});
  EXPECT_EQ(l.Values("WIDTH"), "640") << "names match without regard to case";
  EXPECT_EQ(l.Values("Path"), "a=b") << "only the first separator splits";
  EXPECT_EQ(l.Names(1), "");
  EXPECT_EQ(l.ValueFromIndex(1), "") << "a line without separator has no value";
  EXPECT_EQ(l.Names(3), "empty");
  EXPECT_EQ(l.IndexOfName("missing"), -1);
  l.SetValues("width", "800");
  EXPECT_EQ(l[0], "width=800");
  l.SetValues("Height", "480");
  EXPECT_EQ(l[4], "Height=480");
  l.SetValues("Path", "");
  EXPECT_EQ(l.IndexOfName("Path"), -1) << "an empty value deletes the line";
  EXPECT_EQ(l.Count(), 4);
}

TEST(StringListTest, SetValuesOnSortedList) {
  TStringList l;
  l.SetSorted(true);
  l.Add("b=2");
  l.SetValues("a", "1");
  l.SetValues("b", "3");
  EXPECT_EQ(l.ToStringList(), (QStringList{"a=1", "b=3"}));
}

// ---- Sorted lists ----

TEST(StringListTest, SortedIgnoresDuplicatesKeepingTheFirst) {
  TStringList l;
  l.SetSorted(true);
  l.Add("pear");
  l.Add("Apple");
  EXPECT_EQ(l.Add("apple"), 0) << "equal without regard to case: the index of the one kept";
  l.Add("fig");
  EXPECT_EQ(l.ToStringList(), (QStringList{"Apple", "fig", "pear"}));
  int index = -1;
  EXPECT_TRUE(l.Find("FIG", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(l.Find("grape", index));
  EXPECT_EQ(index, 2) << "where it would go";
  EXPECT_EQ(l.IndexOf("PEAR"), 2);
}

TEST(StringListTest, SortedDuplicateModes) {
  TStringList l;
  l.SetSorted(true);
  l.Duplicates = dupError;
  l.Add("a");
  try {
    l.Add("A");
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  l.Duplicates = dupAccept;
  TObject second;
  l.AddObject("A", &second);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Objects(1), &second) << "an accepted duplicate goes after the equal line";
  EXPECT_THROW(l.Insert(0, "z"), EListError);
  EXPECT_THROW(l.SetStrings(0, "z"), EListError);
  EXPECT_THROW(l.Move(0, 1), EListError);
}

TEST(StringListTest, CaseSensitiveListKeepsBoth) {
  TStringList l;
  l.SetCaseSensitive(true);
  l.SetSorted(true);
  l.Add("a");
  l.Add("A");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.IndexOf("A") >= 0, true);
  l.SetCaseSensitive(false);
  EXPECT_EQ(l.IndexOf("a"), 0);
}

TEST(StringListTest, CustomSortMoveExchange) {
  TStringList l;
  Fill(l, {"1", "2", "3", "4"});
  l.CustomSort([](TStringList* List, int A, int B) { return List->Strings(B).compare(List->Strings(A)); });
  EXPECT_EQ(l.ToStringList(), (QStringList{"4", "3", "2", "1"}));
  l.Move(0, 3);
  EXPECT_EQ(l.ToStringList(), (QStringList{"3", "2", "1", "4"}));
  l.Move(3, 1);
  EXPECT_EQ(l.ToStringList(), (QStringList{"3", "4", "2", "1"}));
  l.Exchange(0, 3);
  EXPECT_EQ(l.ToStringList(), (QStringList{"1", "4", "2", "3"}));
}

TEST(StringListTest, IndexErrorsNameTheIndex) {
  TStringList l;
  Fill(l, {"a"});
  try {
    l.Get(1);
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }
  EXPECT_THROW(l.Delete(-1), EListError);
  EXPECT_THROW(l.Insert(2, "x"), EListError);
  EXPECT_NO_THROW(l.Insert(1, "x")) << "inserting at Count appends";
}

// ---- Objects and change events ----

class TCounted : public TObject {
 public:
  explicit TCounted(int& Count) : fCount(Count) { ++fCount; }
  ~TCounted() override { --fCount; }

 private:
  int& fCount;
};

TEST(StringListTest, OwnedObjectsAreFreedWithTheirLines) {
  int alive = 0;
  {
    TStringList l(true);
    l.AddObject("a", new TCounted(alive));
    l.AddObject("b", new TCounted(alive));
    l.AddObject("c", new TCounted(alive));
    l.Delete(0);
    EXPECT_EQ(alive, 2);
    l.Clear();
    EXPECT_EQ(alive, 0);
    l.AddObject("d", new TCounted(alive));
  }
  EXPECT_EQ(alive, 0);
}

TEST(StringListTest, UpdateBracketGivesOneChangeEvent) {
  TStringList l;
  int changes = 0;
  l.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &l);
    ++changes;
  };
  l.Add("a");
  EXPECT_EQ(changes, 1);
  l.BeginUpdate();
  l.BeginUpdate();
  l.Add("b");
  l.Add("c");
  l.EndUpdate();
  EXPECT_EQ(changes, 1);
  l.EndUpdate();
  EXPECT_EQ(changes, 2);
}

TEST(StringListTest, AddStringsOfItselfAndAssign) {
  TStringList l;
  Fill(l, {"a", "b"});
  l.AddStrings(l);
  EXPECT_EQ(l.ToStringList(), (QStringList{"a", "b", "a", "b"}));
  TStringList m;
  l.Delimiter = QLatin1Char(';');
  m.Assign(l);
  EXPECT_TRUE(m.Equals(l));
  EXPECT_EQ(m.Delimiter, QLatin1Char(';'));
}

// ---- Files ----

class StringListFileTest : public ::testing::Test {
 protected:
  String Path(const char* Name) const { return fDir.filePath(Name); }
  static void Put(const String& Name, const QByteArray& Data) {
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
  }
  QTemporaryDir fDir;
};

TEST_F(StringListFileTest, DefaultSaveIsAnsiWithCrLf) {
  TStringList l;
  l.Add("Started as portable");
  l.Add(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"));
  l.SaveToFile(Path("Portable.txt"));
  EXPECT_EQ(FileBytes(Path("Portable.txt")), QByteArray("Started as portable\r\ncaf\xE9 \x80 ?\r\n"));
}

TEST_F(StringListFileTest, HandOverListIsUtf16LeWithMark) {
  TStringList l;
  l.Add("/home/u/a.jpg");
  l.Add(QString::fromUtf8("/home/u/\xC3\xA9.png"));
  l.SaveToFile(Path("EditorFiles.txt"), TEncoding::Unicode);
  const QByteArray bytes = FileBytes(Path("EditorFiles.txt"));
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE"));
  EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4))) << "the last line ends with CR LF too";
  TStringList back;
  back.LoadFromFile(Path("EditorFiles.txt"));
  EXPECT_TRUE(back.Equals(l));
  EXPECT_EQ(back.Encoding(), TEncoding::Unicode);
}

TEST_F(StringListFileTest, ReloadedFileIsSavedInItsOwnEncoding) {
  const QByteArray utf8 = "caf\xC3\xA9\r\n";
  Put(Path("u.txt"), utf8);
  TStringList l;
  l.LoadFromFile(Path("u.txt"));
  EXPECT_EQ(l[0], QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(l.Encoding(), TEncoding::UTF8);
  l.SaveToFile(Path("u.txt"));
  EXPECT_EQ(FileBytes(Path("u.txt")), utf8) << "UTF-8 without a mark stays so";

  Put(Path("a.txt"), "caf\xE9\r\n");
  l.LoadFromFile(Path("a.txt"));
  EXPECT_EQ(l[0], QString::fromUtf8("caf\xC3\xA9")) << "not UTF-8: Windows-1252";
}

TEST_F(StringListFileTest, FailedSaveRaisesAndMissingFileRaises) {
  TStringList l;
  l.Add("x");
  EXPECT_THROW(l.SaveToFile(Path("no/folder/x.txt")), EFCreateError);
  EXPECT_THROW(l.LoadFromFile(Path("missing.txt")), EFOpenError);
  EXPECT_EQ(l.Count(), 1) << "a failed load leaves the list";
}

TEST_F(StringListFileTest, StreamLoadReadsFromThePosition) {
  TMemoryStream s;
  s.WriteBuffer("skip|a\r\nb", 9);
  s.SetPosition(5);
  TStringList l;
  l.LoadFromStream(&s);
  EXPECT_EQ(l.ToStringList(), (QStringList{"a", "b"}));
}

}  // namespace
