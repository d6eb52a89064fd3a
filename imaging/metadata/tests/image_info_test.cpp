#include "imaging/metadata/image_info.h"

#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stands in for the image store: handles are addresses of its cells.
struct FakeImageList {
  int cells[4] = {};
  int32_t FindImageIndex(void* Image) const {
    for (int32_t i = 0; i < 4; ++i)
      if (Image == &cells[i]) return i;
    return -1;
  }
  void* GetImageFromIndex(int32_t Index) { return Index >= 0 && Index < 4 ? &cells[Index] : nullptr; }
};

// Little-endian field writer for hand-made records of older versions.
class RecordBuilder {
 public:
  RecordBuilder& I32(int32_t v) { return Raw(&v, 4); }
  RecordBuilder& I64(int64_t v) { return Raw(&v, 8); }
  RecordBuilder& F64(double v) { return Raw(&v, 8); }
  RecordBuilder& U8(uint8_t v) { return Raw(&v, 1); }
  RecordBuilder& Wide(const String& s) {
    I32(int32_t(s.size()));
    return Raw(s.utf16(), size_t(s.size()) * 2);
  }
  RecordBuilder& Ansi(const std::string& s) {
    I32(int32_t(s.size()));
    return Raw(s.data(), s.size());
  }
  // The caption record of snapshots up to version 7.
  RecordBuilder& LegacyText(const String& s) {
    U8(1).Wide(s).U8(2).I32(3).I32(4).Ansi("font").U8(5).U8(6).I32(7).U8(8).U8(9).U8(10);
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return fBytes; }

 private:
  RecordBuilder& Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    fBytes.insert(fBytes.end(), b, b + n);
    return *this;
  }
  std::vector<uint8_t> fBytes;
};

std::unique_ptr<TIEImageInfo> ReadRecord(const std::vector<uint8_t>& Bytes, uint8_t Version, bool LoadCache,
                                         FakeImageList* List, int64_t* Consumed = nullptr) {
  TReadOnlyMemoryStream stream(Bytes.data(), int64_t(Bytes.size()));
  auto info = TIEImageInfo::CreateFromStream(nullptr, &stream, Version, LoadCache, List, List);
  if (Consumed) *Consumed = stream.Position();
  return info;
}

TEST(ImageInfo, NewRecordHasTheDefaults) {
  TObject owner;
  TIEImageInfo info(&owner);
  EXPECT_EQ(info.parent, &owner);
  EXPECT_EQ(info.ID, -1);
  EXPECT_EQ(info.DTime, 100.0);
  EXPECT_EQ(info.Background, clWhite);
  EXPECT_EQ(info.userDict, nullptr);
  EXPECT_EQ(info.image, nullptr);
  EXPECT_EQ(info.SourceType, iestDefault);
  EXPECT_FALSE(info.Checked);
  EXPECT_EQ(info.Tag, 0);
}

class ImageInfoRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(ImageInfoRoundTrip, StoredFieldsComeBackAndOthersStayDefault) {
  const bool withCache = GetParam();
  FakeImageList list;
  TIEImageInfo info(nullptr);
  info.image = &list.cells[2];
  info.cacheImage = &list.cells[3];
  info.Background = 0x00123456;
  info.Filename = QStringLiteral("/photos/\u00e9t\u00e9.jpg");
  info.ID = 77;
  info.DTime = 250.5;
  info.Tag = -(int64_t(1) << 40);
  info.TopText = QStringLiteral("top");
  info.InfoText = QStringLiteral("info");
  info.BottomText = QStringLiteral("bottom");
  info.Checked = true;
  info.X = 5;
  info.Hash = "abc";
  info.FileSize = 99;
  info.userDict = std::make_unique<TIEDictionary>();
  info.userDict->InsertString(QStringLiteral("k"), QStringLiteral("v"));

  TMemoryStream stream;
  info.SaveToStream(&stream, withCache, &list, &list);
  stream.SetPosition(0);
  auto back = TIEImageInfo::CreateFromStream(nullptr, &stream, 133, withCache, &list, &list);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(back->image, &list.cells[2]);
  EXPECT_EQ(back->cacheImage, withCache ? static_cast<void*>(&list.cells[3]) : nullptr);
  EXPECT_EQ(back->Background, info.Background);
  EXPECT_EQ(back->Filename, info.Filename);
  EXPECT_EQ(back->ID, 77);
  EXPECT_EQ(back->DTime, 250.5);
  EXPECT_EQ(back->Tag, info.Tag);
  EXPECT_EQ(back->TopText, info.TopText);
  EXPECT_EQ(back->InfoText, info.InfoText);
  EXPECT_EQ(back->BottomText, info.BottomText);
  EXPECT_TRUE(back->Checked);
  ASSERT_NE(back->userDict, nullptr);
  EXPECT_EQ(*back->userDict, *info.userDict);
  // Not stored: these keep their defaults.
  EXPECT_EQ(back->X, 0);
  EXPECT_TRUE(back->Hash.empty());
  EXPECT_EQ(back->FileSize, 0);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCache, ImageInfoRoundTrip, ::testing::Bool());

TEST(ImageInfo, WrittenLayoutWithoutDictionary) {
  TIEImageInfo info(nullptr);
  info.TopText = QStringLiteral("T");
  TMemoryStream stream;
  info.SaveToStream<FakeImageList>(&stream, false, nullptr, nullptr);
  const std::vector<uint8_t> expected = RecordBuilder()
                                            .I32(-1)         // no image
                                            .I32(0xFFFFFF)   // white
                                            .Wide({})        // file name
                                            .I32(-1)         // ID
                                            .F64(100)        // display time
                                            .I64(0)          // tag
                                            .Wide(QStringLiteral("T"))
                                            .Wide({})
                                            .Wide({})
                                            .U8(0)           // not checked
                                            .Wide({})        // no dictionary: a 0 count
                                            .Bytes();
  EXPECT_EQ(stream.Bytes(), expected);
  stream.SetPosition(0);
  auto back = TIEImageInfo::CreateFromStream<FakeImageList>(nullptr, &stream, 133, false, nullptr, nullptr);
  EXPECT_EQ(back->userDict, nullptr);
  EXPECT_EQ(back->TopText, QStringLiteral("T"));
}

// Older snapshot versions, each read from a record made in its own layout.
struct VersionCase {
  uint8_t version;
  std::vector<uint8_t> bytes;
  String filename;
  double dtime;
  int64_t tag;
  bool checked;
  bool hasDict;
};

std::vector<VersionCase> VersionCases() {
  auto head = [](RecordBuilder& b) -> RecordBuilder& { return b.I32(1).I32(0x0000FF); };
  std::vector<VersionCase> cases;
  {  // version 1: an 8-bit file name in the system code page, i32 time, legacy texts
    RecordBuilder b;
    head(b).Ansi("caf\xE9").I32(9).I32(40);
    b.LegacyText(QStringLiteral("t")).LegacyText(QStringLiteral("i")).LegacyText(QStringLiteral("b"));
    cases.push_back({1, b.Bytes(), QStringLiteral("caf\u00e9"), 40, 0, false, false});
  }
  {  // version 4: 32-bit display time and no tag
    RecordBuilder b;
    head(b).Wide(QStringLiteral("f")).I32(9).I32(40);
    b.LegacyText(QStringLiteral("t")).LegacyText(QStringLiteral("i")).LegacyText(QStringLiteral("b"));
    cases.push_back({4, b.Bytes(), QStringLiteral("f"), 40, 0, false, false});
  }
  {  // version 6: double time, 32-bit tag, no Checked byte
    RecordBuilder b;
    head(b).Wide(QStringLiteral("f")).I32(9).F64(12.5).I32(-3);
    b.LegacyText(QStringLiteral("t")).LegacyText(QStringLiteral("i")).LegacyText(QStringLiteral("b"));
    cases.push_back({6, b.Bytes(), QStringLiteral("f"), 12.5, -3, false, false});
  }
  {  // version 7: legacy texts and a Checked byte
    RecordBuilder b;
    head(b).Wide(QStringLiteral("f")).I32(9).F64(12.5).I32(-3);
    b.LegacyText(QStringLiteral("t")).LegacyText(QStringLiteral("i")).LegacyText(QStringLiteral("b")).U8(1);
    cases.push_back({7, b.Bytes(), QStringLiteral("f"), 12.5, -3, true, false});
  }
  {  // version 100: plain texts, 32-bit tag (negative stays negative), dictionary
    RecordBuilder b;
    head(b).Wide(QStringLiteral("f")).I32(9).F64(12.5).I32(-5);
    b.Wide(QStringLiteral("t")).Wide(QStringLiteral("i")).Wide(QStringLiteral("b")).U8(1).Wide(
        QStringLiteral(R"({"a":1})"));
    cases.push_back({100, b.Bytes(), QStringLiteral("f"), 12.5, -5, true, true});
  }
  {  // version 133: 64-bit tag
    RecordBuilder b;
    head(b).Wide(QStringLiteral("f")).I32(9).F64(12.5).I64(int64_t(1) << 33);
    b.Wide(QStringLiteral("t")).Wide(QStringLiteral("i")).Wide(QStringLiteral("b")).U8(0).Wide({});
    cases.push_back({133, b.Bytes(), QStringLiteral("f"), 12.5, int64_t(1) << 33, false, false});
  }
  return cases;
}

TEST(ImageInfo, ReadsEveryStreamVersionLayout) {
  FakeImageList list;
  for (const VersionCase& c : VersionCases()) {
    SCOPED_TRACE(int(c.version));
    int64_t consumed = 0;
    auto info = ReadRecord(c.bytes, c.version, false, &list, &consumed);
    EXPECT_EQ(consumed, int64_t(c.bytes.size()));
    EXPECT_EQ(info->image, &list.cells[1]);
    EXPECT_EQ(info->Background, 0x0000FF);
    EXPECT_EQ(info->Filename, c.filename);
    EXPECT_EQ(info->ID, 9);
    EXPECT_EQ(info->DTime, c.dtime);
    EXPECT_EQ(info->Tag, c.tag);
    EXPECT_EQ(info->TopText, QStringLiteral("t"));
    EXPECT_EQ(info->InfoText, QStringLiteral("i"));
    EXPECT_EQ(info->BottomText, QStringLiteral("b"));
    EXPECT_EQ(info->Checked, c.checked);
    EXPECT_EQ(info->userDict != nullptr, c.hasDict);
  }
}

TEST(ImageInfo, EveryTruncationRaisesAReadError) {
  FakeImageList list;
  for (const VersionCase& c : VersionCases()) {
    for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
      const std::vector<uint8_t> part(c.bytes.begin(), c.bytes.begin() + ptrdiff_t(cut));
      EXPECT_THROW(ReadRecord(part, c.version, false, &list), EReadError) << int(c.version) << " cut " << cut;
    }
  }
}

TEST(ImageInfo, HostileCountsFailWithoutHugeAllocations) {
  FakeImageList list;
  // A file name that claims two billion characters, and one with a negative count.
  for (int32_t count : {0x7FFFFFFF, -1}) {
    const auto bytes = RecordBuilder().I32(0).I32(0).I32(count).I32(0).Bytes();
    EXPECT_THROW(ReadRecord(bytes, 133, false, &list), EReadError) << count;
  }
}

TEST(ImageInfo, DictionaryTextThatIsNoJsonObjectLeavesAnEmptyDictionary) {
  RecordBuilder b;
  b.I32(0).I32(0).Wide({}).I32(0).F64(1).I64(0).Wide({}).Wide({}).Wide({}).U8(0).Wide(QStringLiteral("[not"));
  auto info = ReadRecord(b.Bytes(), 133, false, nullptr);
  ASSERT_NE(info->userDict, nullptr);
  EXPECT_TRUE(info->userDict->IsEmpty());
  EXPECT_EQ(info->image, nullptr);  // no list, no handle
}

}  // namespace
