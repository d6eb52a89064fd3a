#include "imaging/metadata/iptc_fields.h"

#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Record = std::tuple<int32_t, int32_t, std::string>;  // record, dataset, bytes
using Records = std::vector<Record>;

constexpr int32_t kCaption = 120;
constexpr int32_t kTitle = 5;

class IptcFields : public ::testing::Test {
 protected:
  void Fill(const Records& Items) {
    for (const auto& [rec, ds, text] : Items) params.IPTC_Info()->AddStringItem(rec, ds, text);
    params.IPTC_Info()->SetUserChanged(false);
  }

  Records Stored() const {
    Records out;
    const TIEIPTCInfoList& list = *params.IPTC_Info();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      const uint8_t* data = list.GetItemData(i);
      out.emplace_back(list.GetRecordNumber(i), list.GetDataSet(i),
                       data ? std::string(reinterpret_cast<const char*>(data), size_t(list.GetItemLength(i))) : "");
    }
    return out;
  }

  static QStringList Lines(const TStringList& List) { return List.ToStringList(); }

  TIOParams params;
};

// ---- Reading ------------------------------------------------------------------------------

TEST_F(IptcFields, KeywordsJoinFromTheFirstOnAndSkipOtherFields) {
  Fill({{2, 120, "caption"}, {2, 25, "a"}, {2, 5, "title"}, {2, 25, "b"}, {2, 25, "c"}, {1, 25, "envelope"}});
  EXPECT_EQ(params.ReadIPTCField(2, 25), QStringLiteral("a, b, c"));
  TStringList lines;
  lines.Add(QStringLiteral("stale"));
  params.ReadIPTCField(2, 25, &lines);
  EXPECT_EQ(Lines(lines), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(params.GetIPTC_Photoshop(25), QStringLiteral("a, b, c"));
}

TEST_F(IptcFields, OtherFieldsReadTheirFirstRecordOnly) {
  Fill({{2, kCaption, "first"}, {2, kCaption, "second"}});
  EXPECT_EQ(params.ReadIPTCField(2, kCaption), QStringLiteral("first"));
  EXPECT_EQ(params.GetIPTC_Photoshop(kCaption), QStringLiteral("first"));
  // The list form gives every repetition.
  TStringList lines;
  params.ReadIPTCField(2, kCaption, &lines);
  EXPECT_EQ(Lines(lines), QStringList({QStringLiteral("first"), QStringLiteral("second")}));
}

TEST_F(IptcFields, StoredTextsComeBackClean) {
  Fill({{2, kCaption, std::string("line one\rline two\0\0", 20)},
        {2, 25, std::string("key\0", 4)},
        {2, 25, std::string("in\0side", 7)}});
  EXPECT_EQ(params.ReadIPTCField(2, kCaption), QStringLiteral("line one line two"));
  // Only trailing zeros go.
  EXPECT_EQ(params.ReadIPTCField(2, 25), QStringLiteral("key, in") + QChar(u'\0') + QStringLiteral("side"));
  EXPECT_EQ(IECleanIPTCText(QString(3, QChar(u'\0'))), String());
}

TEST_F(IptcFields, AbsentFieldsReadEmpty) {
  Fill({{2, kCaption, "caption"}});
  EXPECT_EQ(params.ReadIPTCField(2, 25), String());
  EXPECT_EQ(params.ReadIPTCField(1, kCaption), String());
  TStringList lines;
  lines.Add(QStringLiteral("stale"));
  params.ReadIPTCField(2, 25, &lines);
  EXPECT_EQ(lines.Count(), 0);
  params.ReadIPTCField(2, 25, nullptr);
}

// ---- Writing ------------------------------------------------------------------------------

struct KeywordWriteCase {
  const char* value;
  std::vector<std::string> stored;  // the keyword records left at the end
};

class IptcKeywordsWrite : public IptcFields, public ::testing::WithParamInterface<KeywordWriteCase> {};

TEST_P(IptcKeywordsWrite, SplitsAtCommasTrimsAndAppendsAfterEverythingElse) {
  Fill({{2, 25, "old"}, {2, kCaption, "caption"}, {2, 25, "older"}, {2, kTitle, "title"}});
  params.WriteIPTCField(2, 25, String::fromLatin1(GetParam().value));
  Records expected{{2, kCaption, "caption"}, {2, kTitle, "title"}};
  for (const std::string& k : GetParam().stored) expected.emplace_back(2, 25, k);
  EXPECT_EQ(Stored(), expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Golden, IptcKeywordsWrite,
                         ::testing::Values(KeywordWriteCase{"red,,green", {"red", "green"}},
                                           KeywordWriteCase{" red ,\t, green\r\nblue ", {"red", "green", "blue"}},
                                           KeywordWriteCase{"sea", {"sea"}}, KeywordWriteCase{"", {}},
                                           KeywordWriteCase{" , ,", {}}));

TEST_F(IptcFields, WritingAFieldChangesOrDeletesItsFirstRecordOnly) {
  Fill({{2, kCaption, "first"}, {2, kTitle, "title"}, {2, kCaption, "second"}});

  params.WriteIPTCField(2, kCaption, QStringLiteral("first"));
  EXPECT_FALSE(params.IPTC_Info()->UserChanged()) << "the same text must not touch the list";

  params.WriteIPTCField(2, kCaption, QStringLiteral("First"));
  EXPECT_EQ(Stored(), (Records{{2, kCaption, "First"}, {2, kTitle, "title"}, {2, kCaption, "second"}}));

  params.WriteIPTCField(2, kCaption, String());
  EXPECT_EQ(Stored(), (Records{{2, kTitle, "title"}, {2, kCaption, "second"}}));

  params.SetIPTC_Photoshop(kTitle, String());
  EXPECT_EQ(Stored(), (Records{{2, kCaption, "second"}}));
}

TEST_F(IptcFields, ANewFieldIsAppendedInTheSystemCodePage) {
  Fill({{2, kCaption, "caption"}});
  params.WriteIPTCField(2, 80, QStringLiteral("Ren\u00E9e \u20AC \u03A9"));
  params.WriteIPTCField(2, 90, String());  // nothing to add
  EXPECT_EQ(Stored(), (Records{{2, kCaption, "caption"}, {2, 80, "Ren\xE9" "e \x80 ?"}}));
}

TEST_F(IptcFields, ListWritingReplacesEveryRecordAndSkipsEmptyLines) {
  Fill({{2, 25, "old"}, {2, kCaption, "caption"}, {2, 25, "older"}});
  TStringList values;
  for (const char* line : {" a ", "", "b"}) values.Add(String::fromLatin1(line));
  params.WriteIPTCField(2, 25, &values);
  // The list form keeps the lines as given: only the one-text form trims.
  EXPECT_EQ(Stored(), (Records{{2, kCaption, "caption"}, {2, 25, " a "}, {2, 25, "b"}}));
  params.WriteIPTCField(2, 25, static_cast<const TStringList*>(nullptr));
  EXPECT_EQ(Stored(), (Records{{2, kCaption, "caption"}}));
}

TEST_F(IptcFields, ClearingRemovesEveryRepetitionAndNothingElse) {
  const Records before{{2, kCaption, "caption"}, {2, 25, "a"}, {1, 90, "envelope"}, {2, 25, "b"}};
  Fill(before);
  params.ClearIPTCField(2, kTitle);
  EXPECT_EQ(Stored(), before);
  EXPECT_FALSE(params.IPTC_Info()->UserChanged());

  params.ClearIPTCField(2, 25);
  EXPECT_EQ(Stored(), (Records{{2, kCaption, "caption"}, {1, 90, "envelope"}}));
}

}  // namespace

// ---- The coded character set --------------------------------------------------------------

namespace {

struct TCodingCase {
  const char* Name;
  Records Before;
  QStringList Texts;
  Records After;
};

class IptcCoding : public IptcFields, public ::testing::WithParamInterface<TCodingCase> {};

}  // namespace

TEST_P(IptcCoding, ATextEightBitsCannotHoldTurnsTheRecordToUTF8) {
  const TCodingCase& c = GetParam();
  Fill(c.Before);
  TIEIPTCInfoList& list = *params.IPTC_Info();
  IEPrepareIPTCForTexts(list, c.Texts);
  EXPECT_EQ(Stored(), c.After);
  // Every text reads back as it was, in the coding the record now declares.
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (list.RecordNumber(i) == 2 && list.DataSet(i) == kCaption) {
      EXPECT_EQ(IEIPTCText(list, i), QStringLiteral("caf\u00e9"));
    }
  }
}

const std::string kUtf8Set("\x1b%G", 3);
const std::string kVersion4("\0\x04", 2);

INSTANTIATE_TEST_SUITE_P(
    Cases, IptcCoding,
    ::testing::Values(
        // Windows-1252 holds it: the 8-bit record stays as it is.
        TCodingCase{"8-bit", {{2, kCaption, "caf\xe9"}}, {QStringLiteral("\u00e9t\u00e9 \u20ac")}, {{2, kCaption, "caf\xe9"}}},
        // CJK: recoded, the set and the envelope's version put first.
        TCodingCase{"CJK",
                    {{2, 0, kVersion4}, {2, kCaption, "caf\xe9"}},
                    {QStringLiteral("ok"), QStringLiteral("\u5199\u771f")},
                    {{1, 0, kVersion4}, {1, 90, kUtf8Set}, {2, 0, kVersion4}, {2, kCaption, "caf\xc3\xa9"}}},
        // An envelope of its own keeps its datasets in order.
        TCodingCase{"envelope",
                    {{1, 0, kVersion4}, {1, 20, "1"}, {1, 100, "x"}, {2, kCaption, "caf\xe9"}},
                    {QStringLiteral("\u0416")},
                    {{1, 0, kVersion4}, {1, 20, "1"}, {1, 90, kUtf8Set}, {1, 100, "x"}, {2, kCaption, "caf\xc3\xa9"}}},
        // Already UTF-8: nothing to do.
        TCodingCase{"UTF-8",
                    {{1, 90, kUtf8Set}, {2, kCaption, "caf\xc3\xa9"}},
                    {QStringLiteral("\u5199")},
                    {{1, 90, kUtf8Set}, {2, kCaption, "caf\xc3\xa9"}}}),
    [](const ::testing::TestParamInfo<TCodingCase>& Info) {
      std::string name = Info.param.Name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(IptcFields, TextsAreAddedInTheCodingTheRecordDeclares) {
  TIEIPTCInfoList& list = *params.IPTC_Info();
  IEAddIPTCText(list, 2, kTitle, QStringLiteral("\u00e9"));
  IEPrepareIPTCForTexts(list, {QStringLiteral("\u5199")});
  IEAddIPTCText(list, 2, kCaption, QStringLiteral("\u5199\u00e9"));
  EXPECT_EQ(Stored(), (Records{{1, 0, kVersion4}, {1, 90, kUtf8Set}, {2, kTitle, "\xc3\xa9"}, {2, kCaption, "\xe5\x86\x99\xc3\xa9"}}));
  EXPECT_EQ(IEIPTCText(list, 3), QStringLiteral("\u5199\u00e9"));
  EXPECT_EQ(IEIPTCText(list, 99), String());
}
