#include "imaging/metadata/ie_dictionary.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

// A dictionary with one value of every kind, nested twice.
TIEDictionary Sample() {
  TIEDictionary d;
  d.InsertString(QStringLiteral("title"), QStringLiteral("Caf\u00e9 \"quoted\" \\ tab\t nl\n ctl\x01 \U0001F600"));
  d.InsertInteger(QStringLiteral("width"), 4000000000LL);
  d.InsertInteger(QStringLiteral("negative"), -7);
  d.InsertDouble(QStringLiteral("ratio"), 0.1);
  d.InsertDouble(QStringLiteral("whole"), 100.0);
  d.InsertBoolean(QStringLiteral("flag"), true);
  auto inner = std::make_unique<TIEDictionary>();
  inner->InsertString(QStringLiteral("XMP"), QStringLiteral("deep"));
  TIEDictionaryList list;
  list.push_back(TIEDictionaryValue::MakeInteger(1));
  list.push_back(TIEDictionaryValue::MakeString(QStringLiteral("two")));
  list.push_back(TIEDictionaryValue::MakeDictionary(nullptr));
  inner->InsertList(QStringLiteral("items"), std::move(list));
  d.InsertDictionary(QStringLiteral("inner"), std::move(inner));
  return d;
}

TEST(IEDictionary, InsertReplacesInPlaceAndKeepsOrder) {
  TIEDictionary d;
  d.InsertInteger(QStringLiteral("b"), 1);
  d.InsertInteger(QStringLiteral("a"), 2);
  d.InsertString(QStringLiteral("b"), QStringLiteral("x"));
  EXPECT_EQ(d.Keys(), (std::vector<String>{QStringLiteral("b"), QStringLiteral("a")}));
  EXPECT_EQ(d.GetString(QStringLiteral("b")), QStringLiteral("x"));
  EXPECT_EQ(d.GetInteger(QStringLiteral("b"), -1), -1);  // wrong kind gives the default
  EXPECT_EQ(d.GetDouble(QStringLiteral("a")), 2.0);      // an integer reads as a double
  EXPECT_FALSE(d.Exists(QStringLiteral("B")));           // keys are case-sensitive
  EXPECT_TRUE(d.Remove(QStringLiteral("b")));
  EXPECT_FALSE(d.Remove(QStringLiteral("b")));
  EXPECT_EQ(d.Count(), 1);
  d.Clear();
  EXPECT_TRUE(d.IsEmpty());
}

TEST(IEDictionary, RecursiveLookupReachesNestedAndListedDictionaries) {
  TIEDictionary d = Sample();
  EXPECT_FALSE(d.Exists(QStringLiteral("XMP")));
  ASSERT_TRUE(d.Exists(QStringLiteral("XMP"), true));
  EXPECT_EQ(d.Get(QStringLiteral("XMP"), true)->AsString(), QStringLiteral("deep"));

  auto* listed = d.GetDictionary(QStringLiteral("inner"))->GetList(QStringLiteral("items"))->at(2).AsDictionary();
  ASSERT_NE(listed, nullptr);
  listed->InsertBoolean(QStringLiteral("hidden"), true);
  EXPECT_TRUE(d.Get(QStringLiteral("hidden"), true)->AsBoolean());
  // An entry of this level wins over nested ones.
  d.InsertInteger(QStringLiteral("XMP"), 5);
  EXPECT_EQ(d.Get(QStringLiteral("XMP"), true)->AsInteger(), 5);
}

TEST(IEDictionary, CopiesAreDeep) {
  TIEDictionary original = Sample();
  TIEDictionary copy;
  copy.Assign(original);
  EXPECT_EQ(copy, original);
  copy.GetDictionary(QStringLiteral("inner"))->InsertString(QStringLiteral("XMP"), QStringLiteral("changed"));
  EXPECT_EQ(original.GetDictionary(QStringLiteral("inner"))->GetString(QStringLiteral("XMP")), QStringLiteral("deep"));
  EXPECT_FALSE(copy == original);
}

TEST(IEDictionary, JsonRoundTripKeepsKindsOrderAndContent) {
  const TIEDictionary original = Sample();
  const String json = original.DumpJSON();
  TIEDictionary back;
  ASSERT_TRUE(back.ParseJSON(json)) << json.toStdString();
  EXPECT_EQ(back, original);
  EXPECT_EQ(back.Keys(), original.Keys());
  EXPECT_EQ(back.Get(QStringLiteral("whole"))->Kind(), TIEDictionaryValueKind::Double);
  EXPECT_EQ(back.Get(QStringLiteral("negative"))->Kind(), TIEDictionaryValueKind::Integer);
  EXPECT_EQ(back.DumpJSON(), json);
}

TEST(IEDictionary, DumpIsCompactJsonInKeyOrder) {
  TIEDictionary d;
  d.InsertInteger(QStringLiteral("z"), 1);
  d.InsertDouble(QStringLiteral("a"), 2.5);
  d.InsertList(QStringLiteral("l"), {});
  d.InsertDictionary(QStringLiteral("d"), nullptr);
  d.InsertDouble(QStringLiteral("n"), std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(d.DumpJSON(), QStringLiteral(R"({"z":1,"a":2.5,"l":[],"d":{},"n":null})"));
  EXPECT_EQ(TIEDictionary().DumpJSON(), QStringLiteral("{}"));
}

TEST(IEDictionary, ParseRefusesWhatIsNotOneStrictJsonObject) {
  const char* bad[] = {
      "",           R"([1,2])",     R"("text")",     R"({"a":)",      R"({"a":1} trailing)", "nonsense",
      R"({"a":01})", R"({"a":1,})",  R"({"a":.5})",   "{\"a\":\"\t\"}", R"({"a":tru})",        R"({"a":"\x"})",
      R"({"a":"\u12"})", R"({"a":1e400})", R"({a:1})", R"({"a" 1})",    R"({"a":[1 2]})",     R"({"a":-})",
      R"({"a":1.})", R"({"a":"open})",
  };
  for (const char* text : bad) {
    TIEDictionary d = Sample();
    EXPECT_FALSE(d.ParseJSON(QString::fromLatin1(text))) << text;
    EXPECT_TRUE(d.IsEmpty()) << text;
  }
}

TEST(IEDictionary, ParseReadsNumbersEscapesNullsAndRepeatedKeys) {
  TIEDictionary d;
  ASSERT_TRUE(d.ParseJSON(QStringLiteral(
      R"( { "a" : null, "b":[null,3], "c":1e3, "d":-0.5E-1, "e":9223372036854775807, "f":9223372036854775808,)"
      R"( "g":"\u00e9\ud83d\ude00\/\"", "h":1, "h":2, "i":{}, "j":[[],{}] } )")));
  EXPECT_FALSE(d.Exists(QStringLiteral("a")));
  ASSERT_EQ(d.GetList(QStringLiteral("b"))->size(), 1u);
  EXPECT_EQ(d.Get(QStringLiteral("c"))->Kind(), TIEDictionaryValueKind::Double);
  EXPECT_EQ(d.GetDouble(QStringLiteral("c")), 1000.0);
  EXPECT_EQ(d.GetDouble(QStringLiteral("d")), -0.05);
  EXPECT_EQ(d.GetInteger(QStringLiteral("e")), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(d.Get(QStringLiteral("f"))->Kind(), TIEDictionaryValueKind::Double);  // past 64 bits
  EXPECT_EQ(d.GetString(QStringLiteral("g")), QStringLiteral("\u00e9\U0001F600/\""));
  EXPECT_EQ(d.GetInteger(QStringLiteral("h")), 2);
  EXPECT_EQ(d.Keys().size(), 9u);  // "a" was a null
}

TEST(IEDictionary, NestingIsBounded) {
  auto nested = [](int depth) {
    return QStringLiteral("{\"a\":") + QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']')) +
           QLatin1Char('}');
  };
  TIEDictionary d;
  EXPECT_TRUE(d.ParseJSON(nested(500)));
  EXPECT_FALSE(d.ParseJSON(nested(100000)));
  EXPECT_TRUE(d.IsEmpty());
}

// Python's own JSON reader checks the escapes and number forms of the dump.
TEST(IEDictionary, DumpReadsBackInPython) {
  const String python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) GTEST_SKIP() << "python3 not installed";
  const TIEDictionary d = Sample();
  QProcess p;
  p.start(python, {QStringLiteral("-c"),
                   QStringLiteral("import json,sys; d=json.loads(sys.stdin.buffer.read().decode('utf-8')); "
                                  "print(d['title']==sys.argv[1], type(d['whole']).__name__, "
                                  "d['width'], d['inner']['items'][1])"),
                   d.GetString(QStringLiteral("title"))});
  ASSERT_TRUE(p.waitForStarted());
  p.write(d.DumpJSON().toUtf8());
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("True float 4000000000 two"))
      << QString::fromUtf8(p.readAllStandardError()).toStdString();
}

}  // namespace
