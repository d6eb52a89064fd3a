#include "imaging/metadata/dicom_tags.h"

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return {s.begin(), s.end()}; }

class DicomTags : public testing::Test {
 protected:
  void SetUp() override {
    fSavedSeparator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = QChar(u'.');
  }
  void TearDown() override { FormatSettings.DecimalSeparator = fSavedSeparator; }
  static Bytes Value(const TIEDicomTag* Tag) {
    return Tag ? Bytes(Tag->Data.begin(), Tag->Data.begin() + Tag->DataLen) : Bytes();
  }
  static std::vector<std::pair<int, int>> Keys(const TIEDicomTags& L) {
    std::vector<std::pair<int, int>> keys;
    for (int32_t i = 0; i < L.Count(); ++i) keys.emplace_back(L.GetTag(i)->Group, L.GetTag(i)->Element);
    return keys;
  }
  QChar fSavedSeparator;
};

// ---- Insertion order ---------------------------------------------------------

TEST_F(DicomTags, SortedListInsertsInTagOrder) {
  TIEDicomTags list;
  list.AddTag(0x0010, 0x0020, dvLO, B("first"), 5);
  EXPECT_EQ(list.AddTag(0x0008, 0x0020, dvDA, B("20240101"), 8), 0);
  EXPECT_EQ(list.AddTag(0x0010, 0x0020, dvLO, B("second"), 6), 2);
  EXPECT_EQ(list.AddTag(0x0010, 0x0010, dvPN, B("Doe"), 3), 1);
  EXPECT_EQ(list.AddTag(0xFFFE, 0x0001, dvUN, {}, 0), 4);
  EXPECT_EQ(Keys(list), (std::vector<std::pair<int, int>>{
                            {0x0008, 0x0020}, {0x0010, 0x0010}, {0x0010, 0x0020}, {0x0010, 0x0020}, {0xFFFE, 0x0001}}));
  EXPECT_EQ(Value(list.GetTag(2)), B("first"));
  EXPECT_EQ(Value(list.GetTag(3)), B("second"));
  EXPECT_EQ(list.IndexOf(0x0010, 0x0020), 2);
  EXPECT_EQ(list.IndexOf(0x0010, 0x0030), -1);
  EXPECT_EQ(list.GetTag(5), nullptr);
  EXPECT_EQ(list.GetTag(-1), nullptr);
}

TEST_F(DicomTags, UnsortedListAppends) {
  TIEDicomTags list;
  list.SetSorted(false);
  list.AddTag(0x0010, 0x0020, dvLO, B("a"), 1);
  list.AddTag(0x0008, 0x0020, dvDA, B("b"), 1);
  EXPECT_EQ(Keys(list), (std::vector<std::pair<int, int>>{{0x0010, 0x0020}, {0x0008, 0x0020}}));
}

TEST_F(DicomTags, AddTagWithoutValueStoresLengthZero) {
  TIEDicomTags list;
  list.AddTag(0x0010, 0x0010, dvPN, B("abc"), -1);
  list.AddTag(0x0010, 0x0020, dvLO, {}, 5);
  // A length beyond the bytes given is cut to them.
  list.AddTag(0x0010, 0x0030, dvDA, B("ab"), 100);
  EXPECT_EQ(list.GetTag(0)->DataLen, 0);
  EXPECT_TRUE(list.GetTag(0)->Data.empty());
  EXPECT_EQ(list.GetTag(1)->DataLen, 0);
  EXPECT_EQ(list.GetTag(2)->DataLen, 2);
  EXPECT_TRUE(list.GetTagString(0).isEmpty());
}

TEST_F(DicomTags, ReplacingSettersLeaveOneInstance) {
  TIEDicomTags list;
  list.AddTag(0x0010, 0x0010, dvPN, B("A"), 1);
  list.AddTag(0x0010, 0x0010, dvPN, B("B"), 1);
  list.AddTag(0x0010, 0x0020, dvLO, B("id"), 2);
  list.SetTagString(0x0010, 0x0010, QStringLiteral("Roe"), true);
  EXPECT_EQ(Keys(list), (std::vector<std::pair<int, int>>{{0x0010, 0x0010}, {0x0010, 0x0020}}));
  EXPECT_EQ(list.GetTagString(0x0010, 0x0010), QStringLiteral("Roe "));
  list.SetTagString(0x0010, 0x0010, QStringLiteral("Poe"), false);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetTagString(1), QStringLiteral("Poe "));
}

// ---- Setters -------------------------------------------------------------------

// A text goes through SetTagString, a number through SetTagNumeric.
struct SetCase {
  const char* name;
  uint16_t group, element;
  std::variant<QString, double> value;
  TIEDicomTagType vr;
  Bytes stored;
};

class DicomTagsSet : public DicomTags, public testing::WithParamInterface<SetCase> {};

TEST_P(DicomTagsSet, StoresTheDictionaryRepresentation) {
  const auto& c = GetParam();
  TIEDicomTags list;
  const bool text = std::holds_alternative<QString>(c.value);
  if (text)
    list.SetTagString(c.group, c.element, std::get<QString>(c.value), true);
  else
    list.SetTagNumeric(c.group, c.element, std::get<double>(c.value), true);
  const TIEDicomTag* tag = list.GetTag(c.group, c.element);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->DataType, c.vr);
  EXPECT_EQ(Value(tag), c.stored);
  if (text) {
    ASSERT_EQ(tag->Data.size(), size_t(tag->DataLen) + 1);
    EXPECT_EQ(tag->Data.back(), 0);  // the terminating zero
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DicomTagsSet,
    testing::Values(
        // Texts: padded to an even length of at least 2, UIDs with zero bytes.
        SetCase{"UidThreeChars", 0x0002, 0x0010, QStringLiteral("1.2"), dvUI, B(std::string("1.2\0", 4))},
        SetCase{"NameThreeChars", 0x0010, 0x0010, QStringLiteral("Doe"), dvPN, B("Doe ")},
        SetCase{"EmptyUid", 0x0002, 0x0010, QString(), dvUI, Bytes{0, 0}},
        SetCase{"EmptyName", 0x0010, 0x0010, QString(), dvPN, B("  ")},
        SetCase{"EvenStaysEven", 0x0010, 0x0020, QStringLiteral("ID42"), dvLO, B("ID42")},
        SetCase{"OneChar", 0x0010, 0x0020, QStringLiteral("X"), dvLO, B("X ")},
        SetCase{"Utf8", 0x0010, 0x0010, QString::fromUtf8("J\xC3\xB6rg"), dvPN, B("J\xC3\xB6rg ")},
        SetCase{"TextNotInDictionary", 0x0011, 0x0001, QStringLiteral("abc"), dvCS, B("abc ")},
        // Numbers: the dictionary's width, truncated toward zero, low bits kept.
        SetCase{"UsOrSsNegative", 0x0028, 0x0106, -5.0, dvSS, {0xFB, 0xFF}},
        SetCase{"UsOrSsPositive", 0x0028, 0x0106, 5.0, dvUS, {0x05, 0x00}},
        SetCase{"UsTruncated", 0x0028, 0x0010, 512.9, dvUS, {0x00, 0x02}},
        SetCase{"UsKeepsLowBits", 0x0028, 0x0010, 65537.0, dvUS, {0x01, 0x00}},
        SetCase{"SsTowardZero", 0x0018, 0x9219, -2.7, dvSS, {0xFE, 0xFF}},
        SetCase{"Sl", 0x0018, 0x6020, -1.0, dvSL, {0xFF, 0xFF, 0xFF, 0xFF}},
        SetCase{"Ul", 0x0008, 0x0000, 4000000000.0, dvUL, {0x00, 0x28, 0x6B, 0xEE}},
        SetCase{"Fl", 0x0018, 0x0013, 1.5, dvFL, {0x00, 0x00, 0xC0, 0x3F}},
        SetCase{"Fd", 0x0018, 0x9087, 2.0, dvFD, {0, 0, 0, 0, 0, 0, 0, 0x40}},
        SetCase{"NumberNotInDictionaryIsFd", 0x0011, 0x0001, -1.0, dvFD, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}},
        SetCase{"HugeValueSaturates", 0x0018, 0x6020, 1e300, dvSL, {0xFF, 0xFF, 0xFF, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

struct KindErrorCase {
  const char* name;
  int setter;  // 0 numeric, 1 string, 2 bytes
  uint16_t group, element;
  const char* message;
};

class DicomTagsKindError : public DicomTags, public testing::WithParamInterface<KindErrorCase> {};

TEST_P(DicomTagsKindError, RaisesAndLeavesTheListAlone) {
  const auto& c = GetParam();
  TIEDicomTags list;
  list.SetTagString(0x0010, 0x0010, QStringLiteral("Doe"), true);
  try {
    if (c.setter == 0) list.SetTagNumeric(c.group, c.element, 1, true);
    if (c.setter == 1) list.SetTagString(c.group, c.element, QStringLiteral("x"), true);
    if (c.setter == 2) list.SetTagByteBuffer(c.group, c.element, "ab", 2, true);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QLatin1String(c.message));
  }
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetTagString(0), QStringLiteral("Doe "));
}

INSTANTIATE_TEST_SUITE_P(Cases, DicomTagsKindError,
                         testing::Values(KindErrorCase{"DsIsNoNumber", 0, 0x0028, 0x1050, "Tag 0028,1050 cannot be a number"},
                                         KindErrorCase{"PnIsNoNumber", 0, 0x0010, 0x0010, "Tag 0010,0010 cannot be a number"},
                                         KindErrorCase{"UsIsNoString", 1, 0x0028, 0x0010, "Tag 0028,0010 cannot be a string"},
                                         KindErrorCase{"SqIsNoString", 1, 0x0040, 0xA730, "Tag 0040,A730 cannot be a string"},
                                         KindErrorCase{"OwIsNoByteString", 2, 0x7FE0, 0x0010,
                                                       "Tag 7FE0,0010 cannot be a byte string"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DicomTags, ByteBufferIsPaddedToEvenLength) {
  TIEDicomTags list;
  list.SetTagByteBuffer(0x0029, 0x1010, "abc", 3, true);
  list.SetTagByteBuffer(0x0011, 0x0002, "ab", 2, true);  // not in the dictionary: OB
  const TIEDicomTag* odd = list.GetTag(0x0029, 0x1010);
  EXPECT_EQ(odd->DataType, dvOB);
  EXPECT_EQ(Value(odd), B(std::string("abc\0", 4)));
  EXPECT_EQ(odd->Data.size(), 5u);
  EXPECT_EQ(Value(list.GetTag(0x0011, 0x0002)), B("ab"));
}

// ---- Reading values ------------------------------------------------------------

struct ReadCase {
  const char* name;
  TIEDicomTagType vr;
  Bytes value;
  QString text;
  double number;  // with Default -99
};

class DicomTagsRead : public DicomTags, public testing::WithParamInterface<ReadCase> {};

TEST_P(DicomTagsRead, TextAndNumberByRepresentation) {
  const auto& c = GetParam();
  TIEDicomTags list;
  Bytes data = c.value;
  data.push_back(0);
  list.AddTag(0x0011, 0x1000, c.vr, data, int32_t(c.value.size()));
  EXPECT_EQ(list.GetTagString(0x0011, 0x1000), c.text);
  EXPECT_EQ(list.GetTagNumeric(0x0011, 0x1000, -99), c.number);
  EXPECT_EQ(list.GetTagNumeric(0, -99), c.number);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DicomTagsRead,
    testing::Values(ReadCase{"Sl", dvSL, {0xF9, 0xFF, 0xFF, 0xFF}, QStringLiteral("-7"), -7},
                    ReadCase{"At", dvAT, {0x10, 0x00, 0x20, 0x00}, QStringLiteral("2097168"), -99},
                    ReadCase{"Ss", dvSS, {0xFE, 0xFF}, QStringLiteral("-2"), -2},
                    ReadCase{"Ul", dvUL, {0x00, 0x28, 0x6B, 0xEE}, QStringLiteral("4000000000"), 4000000000.0},
                    ReadCase{"Us", dvUS, {0xFF, 0xFF}, QStringLiteral("65535"), 65535},
                    ReadCase{"UsOrSsShownUnsigned", dvUSorSS, {0xFF, 0xFF}, QStringLiteral("65535"), -99},
                    ReadCase{"Fd", dvFD, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, QStringLiteral("1.500000"), 1.5},
                    ReadCase{"Fl", dvFL, {0x00, 0x00, 0x20, 0xC0}, QStringLiteral("-2.500000"), -2.5},
                    // Fewer bytes than the width: the missing ones count as zero.
                    ReadCase{"ShortSl", dvSL, {0x01, 0x01}, QStringLiteral("257"), 257},
                    ReadCase{"ShortFd", dvFD, {0x00}, QStringLiteral("0.000000"), 0},
                    ReadCase{"DsIsText", dvDS, B("12.5"), QStringLiteral("12.5"), -99},
                    ReadCase{"TextStopsAtZero", dvLO, B(std::string("ab\0cd", 5)), QStringLiteral("ab"), -99},
                    ReadCase{"TextIsWindows1252", dvLO, B("J\xF6rg"), QString::fromUtf8("J\xC3\xB6rg"), -99},
                    ReadCase{"Empty", dvUS, {}, QString(), -99}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DicomTags, MissingTagsGiveEmptyTextAndDefault) {
  TIEDicomTags list;
  EXPECT_TRUE(list.GetTagString(0x0010, 0x0010).isEmpty());
  EXPECT_EQ(list.GetTagNumeric(0x0028, 0x0010, 7.5), 7.5);
  EXPECT_EQ(list.GetTagChildren(0x0040, 0xA730), nullptr);
  EXPECT_EQ(list.GetTagChildren(3), nullptr);
}

TEST_F(DicomTags, CharacterSetDecidesTheTextDecoding) {
  TIEDicomTags list;
  list.AddTag(0x0010, 0x0010, dvPN, B("J\xC3\xB6rg"), 5);
  EXPECT_EQ(list.GetTagString(0x0010, 0x0010), QString::fromUtf8("J\xC3\x83\xC2\xB6rg"));  // Windows-1252
  list.SetCharacterSet(QStringLiteral("ISO_IR 192"));
  EXPECT_EQ(list.CharacterSet(), QStringLiteral("ISO_IR 192"));
  EXPECT_EQ(list.GetTagString(0x0008, 0x0005), QStringLiteral("ISO_IR 192"));
  EXPECT_EQ(list.GetTagString(0x0010, 0x0010), QString::fromUtf8("J\xC3\xB6rg"));
  // A new (0008,0005) makes the list read the character set again.
  list.AddTag(0x0008, 0x0005, dvCS, B("ISO_IR 100"), 10);
  list.DeleteTag(0x0008, 0x0005, false);
  EXPECT_EQ(list.CharacterSet(), QStringLiteral("ISO_IR 100"));
  list.Clear();
  EXPECT_TRUE(list.CharacterSet().isEmpty());
}

// ---- Deleting, finding, copying -------------------------------------------------

std::unique_ptr<TIEDicomTagItems> Items(std::initializer_list<std::vector<std::pair<uint16_t, std::string>>> Lists) {
  auto items = std::make_unique<TIEDicomTagItems>();
  for (const auto& tags : Lists) {
    auto list = std::make_unique<TIEDicomTags>();
    list->SetSorted(false);
    for (const auto& [element, value] : tags) list->AddTag(0x0040, element, dvLO, B(value), int32_t(value.size()));
    items->push_back(std::move(list));
  }
  return items;
}

TEST_F(DicomTags, DeleteVariants) {
  TIEDicomTags list;
  list.AddTag(0x0010, 0x0010, dvPN, B("a"), 1);
  list.AddTag(0x0010, 0x0010, dvPN, B("b"), 1);
  list.AddTag(0x0010, 0x0010, dvPN, B("c"), 1);
  list.AddTag(0x0008, 0x0020, dvDA, B("d"), 1);
  list.AddTag(0x0020, 0x0013, dvIS, B("1"), 1);
  list.DeleteTag(99);  // nothing
  list.DeleteTag(-1);
  EXPECT_EQ(list.Count(), 5);
  list.DeleteTag(0x0010, 0x0010, false);
  EXPECT_EQ(list.Count(), 4);
  list.DeleteTag(0x0010, 0x0010, true);
  EXPECT_EQ(list.IndexOf(0x0010, 0x0010), -1);
  list.AddTag(0x0010, 0x0020, dvLO, B("e"), 1);
  list.AddTag(0x0010, 0x0030, dvDA, B("f"), 1);
  list.DeleteGroup(0x0010);
  EXPECT_EQ(Keys(list), (std::vector<std::pair<int, int>>{{0x0008, 0x0020}, {0x0020, 0x0013}}));
}

TEST_F(DicomTags, FindNestedTagSearchesDepthFirst) {
  TIEDicomTags list;
  list.AddTag(0x0008, 0x0020, dvDA, B("d"), 1);
  list.AddTag(0x0040, 0xA730, dvSQ, {}, 0, Items({{{0xA040, "one"}}, {{0xA040, "two"}, {0xB000, "text"}}}));
  list.AddTag(0x0040, 0xB000, dvLO, B("top"), 3);  // after the sequence

  int32_t index = 99;
  TIEDicomTags* found = list.FindNestedTag(0x0040, 0xB000, index);
  TIEDicomTagItems* items = list.GetTagChildren(0x0040, 0xA730);
  ASSERT_NE(items, nullptr);
  // The sequence's items are searched before the later top-level tag.
  EXPECT_EQ(found, (*items)[1].get());
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.FindNestedTag(0x0040, 0xA040, index), (*items)[0].get());
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.FindNestedTag(0x0008, 0x0020, index), &list);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.FindNestedTag(0x0010, 0x0010, index), nullptr);
  EXPECT_EQ(index, -1);

  // Over the item lists, one after another.
  EXPECT_EQ(list.FindNestedTag(0x0040, 0xB000, index, items), (*items)[1].get());
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.FindNestedTag(0x0008, 0x0020, index, items), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(list.FindNestedTag(0x0040, 0xA040, index, (*items)[1].get()), (*items)[1].get());
  EXPECT_EQ(index, 0);
}

TEST_F(DicomTags, AssignMakesADeepCopy) {
  TIEDicomTags source;
  source.AddTag(0x0010, 0x0010, dvPN, B("Doe "), 4);
  source.AddTag(0x0040, 0xA730, dvSQ, {}, 0, Items({{{0xA040, "one"}}}));
  TIEDicomTags copy;
  copy.AddTag(0x0008, 0x0020, dvDA, B("x"), 1);
  copy.Assign(&source);
  copy.Assign(nullptr);
  ASSERT_EQ(copy.Count(), 2);
  source.Clear();
  EXPECT_EQ(copy.GetTagString(0x0010, 0x0010), QStringLiteral("Doe "));
  TIEDicomTagItems* items = copy.GetTagChildren(0x0040, 0xA730);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ((*items)[0]->GetTagString(0x0040, 0xA040), QStringLiteral("one"));
}

TEST_F(DicomTags, CopyTagReplacesEveryInstance) {
  TIEDicomTags source;
  source.AddTag(0x0010, 0x0010, dvPN, B("New "), 4);
  source.AddTag(0x0010, 0x0020, dvLO, {}, 0);  // empty
  source.AddTag(0x0040, 0xA730, dvSQ, {}, 0, Items({{{0xA040, "one"}}}));

  TIEDicomTags list;
  list.AddTag(0x0008, 0x0020, dvDA, B("d"), 1);
  list.AddTag(0x0010, 0x0010, dvPN, B("Old1"), 4);
  list.AddTag(0x0010, 0x0010, dvPN, B("Old2"), 4);
  list.AddTag(0x0010, 0x0020, dvLO, B("id"), 2);

  list.CopyTag(&source, 0x0010, 0x0010);
  EXPECT_EQ(Keys(list), (std::vector<std::pair<int, int>>{{0x0008, 0x0020}, {0x0010, 0x0010}, {0x0010, 0x0020}}));
  EXPECT_EQ(list.GetTagString(0x0010, 0x0010), QStringLiteral("New "));

  list.CopyTag(&source, 0x0040, 0xA730);
  ASSERT_NE(list.GetTagChildren(0x0040, 0xA730), nullptr);
  EXPECT_NE(list.GetTagChildren(0x0040, 0xA730), source.GetTagChildren(0x0040, 0xA730));

  // An empty source tag removes ours; a missing one changes nothing.
  list.CopyTag(&source, 0x0010, 0x0020);
  EXPECT_EQ(list.IndexOf(0x0010, 0x0020), -1);
  list.CopyTag(&source, 0x0020, 0x0013);
  list.CopyTag(&source, 17);
  list.CopyTag(nullptr, 0);
  EXPECT_EQ(list.Count(), 3);
}

struct AnonymizeCase {
  const char* name;
  uint16_t group, element;
  TIEDicomTagType vr;
  Bytes before;
  bool present;
  Bytes after;
};

class DicomTagsAnonymize : public DicomTags, public testing::WithParamInterface<AnonymizeCase> {};

TEST_P(DicomTagsAnonymize, ClearsOrDeletes) {
  const auto& c = GetParam();
  TIEDicomTags list;
  list.AddTag(c.group, c.element, c.vr, c.before, int32_t(c.before.size()));
  list.AddTag(c.group, c.element, c.vr, c.before, int32_t(c.before.size()));
  list.AnonymizeTag(c.group, c.element, QStringLiteral("ANON"));
  const int32_t i = list.IndexOf(c.group, c.element);
  ASSERT_EQ(i >= 0, c.present);
  if (c.present) {
    EXPECT_EQ(Value(list.GetTag(i)), c.after);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DicomTagsAnonymize,
    testing::Values(AnonymizeCase{"TextBecomesTheGivenText", 0x0010, 0x0010, dvPN, B("Doe "), true, B("ANON")},
                    AnonymizeCase{"NumberBecomesZero", 0x0028, 0x0010, dvUS, {0x00, 0x02}, true, {0x00, 0x00}},
                    AnonymizeCase{"OtherLosesTheFirstInstance", 0x7FE0, 0x0010, dvOW, {1, 2}, true, {1, 2}},
                    AnonymizeCase{"UnknownLeftAlone", 0x0011, 0x0001, dvLO, B("keep"), true, B("keep")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DicomTags, AnonymizingReplacesEveryInstance) {
  TIEDicomTags list;
  list.AddTag(0x0010, 0x0010, dvPN, B("A "), 2);
  list.AddTag(0x0010, 0x0010, dvPN, B("B "), 2);
  list.AnonymizeTag(0x0010, 0x0010, QStringLiteral("X"));
  EXPECT_EQ(list.Count(), 1);
  list.AddTag(0x7FE0, 0x0010, dvOW, {1, 2}, 2);
  list.AddTag(0x7FE0, 0x0010, dvOW, {3, 4}, 2);
  list.AnonymizeTag(0x7FE0, 0x0010, QString());
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Value(list.GetTag(0x7FE0, 0x0010)), (Bytes{3, 4}));
}

// ---- Value representation codes --------------------------------------------------

TEST(DicomVRCodes, FromAndToText) {
  const struct {
    const char* code;
    TIEDicomTagType vr;
  } cases[] = {{"AE", dvAE}, {"SS", dvSS}, {"UT", dvUT}, {"OW", dvOW}, {"??", dvUnknown}, {"XX", dvUnknown},
               {"", dvUnknown}, {"ss", dvUnknown}};
  for (const auto& c : cases) EXPECT_EQ(IEDicomVRFromString(c.code), c.vr) << c.code;
  EXPECT_EQ(IEDicomVRToString(dvUSorSS), "SS");
  EXPECT_EQ(IEDicomVRToString(dvUnknown), "??");
  EXPECT_EQ(IEDicomVRToString(dvUR), "UR");
  for (int i = 0; i < kDicomTagTypeCount - 2; ++i)
    EXPECT_EQ(IEDicomVRFromString(IEDicomVRToString(TIEDicomTagType(i))), TIEDicomTagType(i)) << i;
}

// ---- Stream form -----------------------------------------------------------------

TEST_F(DicomTags, StreamLayoutAndRoundTrip) {
  TIEDicomTags list;
  list.AddTag(0x0010, 0x0010, dvPN, B(std::string("Doe \0", 5)), 4);
  list.AddTag(0x0040, 0xA730, dvSQ, {}, 0, Items({{{0xA040, "one"}}, {}}));
  TMemoryStream s;
  list.SaveToStream(&s);

  const Bytes& b = s.Bytes();
  ASSERT_GE(b.size(), 5u + 32u + 4u + 4u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{3, 2, 0, 0, 0}));
  Bytes header(32, 0);
  header[0] = 0x10;
  header[2] = 0x10;
  header[4] = dvPN;
  header[16] = 4;
  EXPECT_EQ(Bytes(b.begin() + 5, b.begin() + 37), header);
  EXPECT_EQ(Bytes(b.begin() + 37, b.begin() + 45), (Bytes{'D', 'o', 'e', ' ', 0, 0, 0, 0}));

  s.SetPosition(0);
  TIEDicomTags back;
  back.AddTag(0x7FE0, 0x0010, dvOW, {9, 9}, 2);  // loaded tags come after it
  back.LoadFromStream(&s);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(Keys(back), (std::vector<std::pair<int, int>>{{0x7FE0, 0x0010}, {0x0010, 0x0010}, {0x0040, 0xA730}}));
  const TIEDicomTag* name = back.GetTag(1);
  EXPECT_EQ(Value(name), B("Doe "));
  ASSERT_EQ(name->Data.size(), 5u);
  EXPECT_EQ(name->Data[4], 0);
  TIEDicomTagItems* items = back.GetTagChildren(2);
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0]->GetTagString(0x0040, 0xA040), QStringLiteral("one"));
  EXPECT_EQ((*items)[1]->Count(), 0);
}

Bytes TagRecord(uint16_t Group, uint16_t Element, TIEDicomTagType VR, const Bytes& Value) {
  Bytes out(32, 0);
  out[0] = uint8_t(Group);
  out[1] = uint8_t(Group >> 8);
  out[2] = uint8_t(Element);
  out[3] = uint8_t(Element >> 8);
  out[4] = VR;
  out[16] = uint8_t(Value.size());
  out.insert(out.end(), Value.begin(), Value.end());
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct LoadCase {
  const char* name;
  Bytes stream;
  std::vector<std::pair<int, int>> keys;
  int64_t consumed;  // -1: all
};

class DicomTagsLoad : public DicomTags, public testing::WithParamInterface<LoadCase> {};

TEST_P(DicomTagsLoad, ReadsEveryVersionAndStopsAtTheEnd) {
  const auto& c = GetParam();
  TReadOnlyMemoryStream s(c.stream.data(), int64_t(c.stream.size()));
  TIEDicomTags list;
  list.LoadFromStream(&s);
  EXPECT_EQ(Keys(list), c.keys);
  EXPECT_EQ(s.Position(), c.consumed < 0 ? int64_t(c.stream.size()) : c.consumed);
}

const Bytes kPN = TagRecord(0x0010, 0x0010, dvPN, B("Doe "));
const Bytes kSQ = TagRecord(0x0040, 0xA730, dvSQ, {});

INSTANTIATE_TEST_SUITE_P(
    Cases, DicomTagsLoad,
    testing::Values(
        LoadCase{"Version0ReadsOneByte", {0, 1, 0, 0, 0, 9, 9}, {}, 1},
        LoadCase{"Version1HasNoItemCount", Cat({{1, 2, 0, 0, 0}, kPN, kSQ}), {{0x0010, 0x0010}, {0x0040, 0xA730}}, -1},
        LoadCase{"Version2ItemCountInOneByte",
                 Cat({{2, 1, 0, 0, 0}, kSQ, {1}, {2, 1, 0, 0, 0}, kPN, {0}}), {{0x0040, 0xA730}}, -1},
        LoadCase{"Version3", Cat({{3, 1, 0, 0, 0}, kSQ, {1, 0, 0, 0}, {3, 1, 0, 0, 0}, kPN, {0, 0, 0, 0}}),
                 {{0x0040, 0xA730}}, -1},
        // The cut value is not read: the position stays after its header.
        LoadCase{"ValueCut", Cat({{3, 2, 0, 0, 0}, kPN, {0, 0, 0, 0}, Bytes(kPN.begin(), kPN.end() - 2)}),
                 {{0x0010, 0x0010}}, 77},
        LoadCase{"HugeValueLength",
                 Cat({{3, 2, 0, 0, 0}, kPN, {0, 0, 0, 0}, Bytes(16, 0), {0xFF, 0xFF, 0xFF, 0x7F}, Bytes(12, 0)}),
                 {{0x0010, 0x0010}}, -1},
        LoadCase{"HugeItemCount", Cat({{3, 1, 0, 0, 0}, kSQ, {0xFF, 0xFF, 0xFF, 0x7F}, {3, 0, 0, 0, 0}}),
                 {{0x0040, 0xA730}}, 41},
        LoadCase{"HugeTagCount", Cat({{3, 0xFF, 0xFF, 0xFF, 0x7F}, kPN, {0, 0, 0, 0}}), {{0x0010, 0x0010}}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DicomTags, DeeplyNestedStreamIsRefused) {
  // Each level: version 3, one tag, a sequence with one item.
  Bytes level = Cat({{3, 1, 0, 0, 0}, kSQ, {1, 0, 0, 0}});
  Bytes stream;
  for (int i = 0; i < 1000; ++i) stream.insert(stream.end(), level.begin(), level.end());
  stream.push_back(0);
  TReadOnlyMemoryStream s(stream.data(), int64_t(stream.size()));
  TIEDicomTags list;
  EXPECT_THROW(list.LoadFromStream(&s), EReadError);
}

}  // namespace
