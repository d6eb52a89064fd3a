#include "imaging/metadata/jpeg_marker_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> ICCChunk(uint8_t Sequence, uint8_t Total) {
  std::vector<uint8_t> b = Bytes(std::string("ICC_PROFILE", 12));
  b.push_back(Sequence);
  b.push_back(Total);
  b.push_back(0xAA);  // a first profile byte, so the payload is longer than 13
  return b;
}

std::vector<uint8_t> Payload(const TIEMarkerList& L, int32_t i) {
  const uint8_t* d = L.MarkerData(i);
  return d ? std::vector<uint8_t>(d, d + L.MarkerLength(i)) : std::vector<uint8_t>();
}

void Add(TIEMarkerList& L, uint8_t Code, const std::vector<uint8_t>& Data) {
  L.AddMarker(Code, Data.data(), static_cast<uint16_t>(Data.size()));
}

TEST(JpegMarkerList, AddKeepsA65535BytePayloadWhole) {
  std::vector<uint8_t> big(65535);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  TIEMarkerList list;
  EXPECT_EQ(list.AddMarker(0xED, big.data(), 65535), 0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.MarkerType(0), 0xED);
  EXPECT_EQ(list.MarkerLength(0), 65535);
  EXPECT_EQ(Payload(list, 0), big);
  TMemoryStream* s = list.MarkerStream(0);
  s->SetPosition(100);
  EXPECT_EQ(list.MarkerStream(0)->Position(), 0);
}

// A payload handed over reads as one copied in: whole up to 65535 bytes,
// cut there beyond, and empty as no data.
TEST(JpegMarkerList, HandedOverPayloadsReadAsCopiedOnes) {
  for (size_t size : {size_t(0), size_t(5), size_t(65535), size_t(70000)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 13 + 1);
    const std::vector<uint8_t> kept(data.begin(), data.begin() + std::ptrdiff_t(std::min<size_t>(size, 65535)));
    TIEMarkerList list;
    Add(list, 0xE1, Bytes("first"));
    EXPECT_EQ(list.AddMarker(0xE6, std::move(data)), 1);
    EXPECT_EQ(list.MarkerType(1), 0xE6);
    EXPECT_EQ(list.MarkerLength(1), int32_t(kept.size()));
    EXPECT_EQ(Payload(list, 1), kept);
    EXPECT_EQ(list.MarkerStream(1)->Position(), 0);
  }
}

TEST(JpegMarkerList, EditingOperations) {
  TIEMarkerList list;
  Add(list, 0xE0, Bytes("JFIF"));
  Add(list, 0xFE, Bytes("comment"));
  Add(list, 0xE1, Bytes("one"));
  Add(list, 0xE1, Bytes("two"));
  list.InsertMarker(1, 0xE2, nullptr, 0);
  EXPECT_EQ(list.MarkerType(1), 0xE2);
  EXPECT_EQ(list.MarkerLength(1), 0);
  EXPECT_EQ(list.MarkerData(1), nullptr);
  EXPECT_EQ(list.IndexOf(0xE1), 3);
  EXPECT_EQ(list.IndexOf(0xEE), -1);

  list.SetMarker(0, 0xEE, "Adobe", 5);
  EXPECT_EQ(list.MarkerType(0), 0xEE);
  EXPECT_EQ(Payload(list, 0), Bytes("Adobe"));

  list.DeleteMarkerInstances(0xE1);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(0xE1), -1);
  list.DeleteMarker(0);
  EXPECT_EQ(list.MarkerType(0), 0xE2);

  TIEMarkerList copy;
  copy.Assign(&list);
  copy.Assign(nullptr);  // changes nothing
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(Payload(copy, 1), Bytes("comment"));
  EXPECT_NE(copy.MarkerData(1), list.MarkerData(1));  // copies, not shared
}

TEST(JpegMarkerList, IndexOutsideTheListRaisesListError) {
  TIEMarkerList list;
  Add(list, 0xE0, Bytes("x"));
  EXPECT_THROW(list.MarkerType(1), EListError);
  EXPECT_THROW(list.MarkerData(-1), EListError);
  EXPECT_THROW(list.DeleteMarker(1), EListError);
  EXPECT_THROW(list.SetMarker(5, 0xE0, nullptr, 0), EListError);
}

struct ClearExceptCase {
  const char* name;
  std::vector<uint8_t> keep;
  std::vector<int32_t> expected;
};

class JpegMarkerListClearExcept : public testing::TestWithParam<ClearExceptCase> {};

TEST_P(JpegMarkerListClearExcept, KeepsOnlyListedCodes) {
  TIEMarkerList list;
  for (uint8_t code : {0xE0, 0xE1, 0xFE, 0xE1, 0xED}) Add(list, code, Bytes("d"));
  list.ClearExcept(GetParam().keep);
  std::vector<int32_t> codes;
  for (int32_t i = 0; i < list.Count(); ++i) codes.push_back(list.MarkerType(i));
  EXPECT_EQ(codes, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegMarkerListClearExcept,
                         testing::Values(ClearExceptCase{"EmptyArray", {}, {}},
                                         ClearExceptCase{"App1", {0xE1}, {0xE1, 0xE1}},
                                         ClearExceptCase{"TwoCodes", {0xFE, 0xE0}, {0xE0, 0xFE}},
                                         ClearExceptCase{"Absent", {0xEF}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SortCase {
  const char* name;
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> input;
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> expected;
};

class JpegMarkerListSort : public testing::TestWithParam<SortCase> {};

TEST_P(JpegMarkerListSort, OrdersForTheWriter) {
  TIEMarkerList list;
  for (const auto& [code, data] : GetParam().input) Add(list, code, data);
  list.Sort();
  ASSERT_EQ(list.Count(), int32_t(GetParam().expected.size()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.MarkerType(i), GetParam().expected[i].first) << i;
    EXPECT_EQ(Payload(list, i), GetParam().expected[i].second) << i;
  }
}

const std::vector<uint8_t> kExif = Bytes(std::string("Exif\0\0MM", 8));
const std::vector<uint8_t> kXmp = Bytes(std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34));

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegMarkerListSort,
    testing::Values(
        SortCase{"IccChunksBySequence",
                 {{0xE2, ICCChunk(3, 3)}, {0xE2, ICCChunk(1, 3)}, {0xE2, ICCChunk(2, 3)}},
                 {{0xE2, ICCChunk(1, 3)}, {0xE2, ICCChunk(2, 3)}, {0xE2, ICCChunk(3, 3)}}},
        SortCase{"ExifBeforeXmp", {{0xE1, kXmp}, {0xE1, kExif}}, {{0xE1, kExif}, {0xE1, kXmp}}},
        SortCase{"ByCode",
                 {{0xFE, Bytes("c")}, {0xED, Bytes("p")}, {0xE1, kExif}, {0xE0, Bytes("j")}},
                 {{0xE0, Bytes("j")}, {0xE1, kExif}, {0xED, Bytes("p")}, {0xFE, Bytes("c")}}},
        // The partition swaps two entries of equal code, so EXIF given first
        // comes out behind XMP and has to be moved ahead again.
        SortCase{"ExifGivenFirst", {{0xE1, kExif}, {0xE1, kXmp}}, {{0xE1, kExif}, {0xE1, kXmp}}},
        // Four bytes "Exif" suffice; a fifth byte that is not zero makes another text.
        SortCase{"BareExifWord", {{0xE1, Bytes("Exif")}, {0xE1, kXmp}}, {{0xE1, Bytes("Exif")}, {0xE1, kXmp}}},
        SortCase{"NotExif", {{0xE1, Bytes("Exifx")}, {0xE1, kXmp}}, {{0xE1, kXmp}, {0xE1, Bytes("Exifx")}}},
        SortCase{"ExifAfterSortAcrossCodes",
                 {{0xE2, ICCChunk(2, 2)}, {0xE1, kXmp}, {0xE0, Bytes("j")}, {0xE1, kExif}, {0xE2, ICCChunk(1, 2)}},
                 {{0xE0, Bytes("j")}, {0xE1, kExif}, {0xE1, kXmp}, {0xE2, ICCChunk(1, 2)}, {0xE2, ICCChunk(2, 2)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegMarkerList, SortHandlesManyEntries) {
  TIEMarkerList list;
  for (int i = 0; i < 4000; ++i) {
    const uint8_t code = uint8_t(0xE0 + (i * 7919) % 16);
    list.AddMarker(code, nullptr, 0);
  }
  list.Sort();
  for (int32_t i = 1; i < list.Count(); ++i) ASSERT_LE(list.MarkerType(i - 1), list.MarkerType(i)) << i;
}

TEST(JpegMarkerListStream, EmptyListWritesFiveBytes) {
  TIEMarkerList list;
  TMemoryStream s;
  list.SaveToStream(&s);
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
}

TEST(JpegMarkerListStream, RoundTripAndLayout) {
  TIEMarkerList list;
  Add(list, 0xE1, Bytes("abc"));
  Add(list, 0xFE, {});
  TMemoryStream s;
  list.SaveToStream(&s);
  const std::vector<uint8_t> expected = {0, 2, 0, 0, 0, 0xE1, 3, 0, 0, 0, 'a', 'b', 'c', 0xFE, 0, 0, 0, 0};
  EXPECT_EQ(s.Bytes(), expected);

  TIEMarkerList back;
  Add(back, 0xE0, Bytes("old"));  // loading clears first
  s.SetPosition(0);
  back.LoadFromStream(&s);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.MarkerType(0), 0xE1);
  EXPECT_EQ(Payload(back, 0), Bytes("abc"));
  EXPECT_EQ(back.MarkerType(1), 0xFE);
  EXPECT_EQ(back.MarkerLength(1), 0);
}

struct DamagedStreamCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t expectedCount;
};

class JpegMarkerListDamagedStream : public testing::TestWithParam<DamagedStreamCase> {};

TEST_P(JpegMarkerListDamagedStream, KeepsTheEntriesReadSoFar) {
  TReadOnlyMemoryStream s(GetParam().bytes.data(), int64_t(GetParam().bytes.size()));
  TIEMarkerList list;
  list.LoadFromStream(&s);
  EXPECT_EQ(list.Count(), GetParam().expectedCount);
  if (list.Count() > 0) {
    EXPECT_EQ(Payload(list, 0), Bytes("ab"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegMarkerListDamagedStream,
    testing::Values(
        DamagedStreamCase{"Empty", {}, 0},
        DamagedStreamCase{"CountCut", {0, 2, 0}, 0},
        DamagedStreamCase{"SecondEntryCut", {0, 2, 0, 0, 0, 0xE1, 2, 0, 0, 0, 'a', 'b', 0xE2, 9, 0, 0, 0, 1}, 1},
        // A length far beyond the stream's end allocates nothing and stops.
        DamagedStreamCase{"HugeLength", {0, 2, 0, 0, 0, 0xE1, 2, 0, 0, 0, 'a', 'b', 0xE2, 0xFF, 0xFF, 0xFF, 0x7F}, 1},
        DamagedStreamCase{"NegativeLength", {0, 2, 0, 0, 0, 0xE1, 2, 0, 0, 0, 'a', 'b', 0xE2, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
        DamagedStreamCase{"CountBeyondEntries", {0, 0xFF, 0xFF, 0xFF, 0x7F, 0xE1, 2, 0, 0, 0, 'a', 'b'}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
