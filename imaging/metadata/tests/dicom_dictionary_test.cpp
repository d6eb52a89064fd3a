// The DICOM data dictionary: the generated table is sorted, and the rows the
// reader and the tag list depend on give their VR.
#include "imaging/metadata/dicom_dictionary.h"

#include <gtest/gtest.h>

namespace {

TEST(DicomDictionary, TableIsStrictlyAscending) {
  const auto table = IEDicomDictionary();
  ASSERT_GT(table.size(), 4000u);
  for (size_t i = 1; i < table.size(); ++i) {
    const uint32_t a = (uint32_t(table[i - 1].Group) << 16) | table[i - 1].Element;
    const uint32_t b = (uint32_t(table[i].Group) << 16) | table[i].Element;
    ASSERT_LT(a, b) << "row " << i;
  }
  EXPECT_EQ(table.front().Group, 0x0000);
  EXPECT_EQ(table.front().Element, 0x0000);
  EXPECT_EQ(table.back().Group, 0xFFFF);
  EXPECT_EQ(table.back().Element, 0xFFFF);
}

TEST(DicomDictionary, KnownRowsGiveTheirVR) {
  struct Row {
    uint16_t Group, Element;
    TIEDicomTagType VR;
    uint8_t Status;
  };
  const Row rows[] = {
      {0x0000, 0x0000, dvUL, 0},     {0x0002, 0x0010, dvUI, 0},     {0x0008, 0x0016, dvUI, 0},
      {0x0028, 0x0010, dvUS, 0},     {0x0028, 0x0106, dvUSorSS, 0}, {0x0028, 0x1050, dvDS, 0},
      {0x0028, 0x1101, dvUSorSS, 0}, {0x0028, 0x1201, dvOW, 0},     {0x0028, 0x3110, dvSQ, 0},
      {0x0040, 0xA730, dvSQ, 0},     {0x5200, 0x9229, dvSQ, 0},     {0x7FE0, 0x0010, dvOW, 0},
      {0xFFFE, 0xE000, dvUnknown, 0}, {0xFFFE, 0xE00D, dvUnknown, 0}, {0xFFFE, 0xE0DD, dvUnknown, 0},
      {0xFFFF, 0xFFFF, dvUSorSS, 2}, {0x0028, 0x0000, dvUL, 2},     {0x0028, 0x0040, dvCS, 1},
      {0x6000, 0x3000, dvOW, 0},
  };
  for (const Row& r : rows) {
    const TIEDicomDictEntry* e = IEFindDicomTag(r.Group, r.Element);
    ASSERT_NE(e, nullptr) << std::hex << r.Group << "," << r.Element;
    EXPECT_EQ(e->VR, r.VR) << std::hex << r.Group << "," << r.Element;
    EXPECT_EQ(e->Status, r.Status) << std::hex << r.Group << "," << r.Element;
    EXPECT_EQ(IEDicomDictionary()[size_t(IEFindDicomTagIndex(r.Group, r.Element))].Element, r.Element);
  }
}

TEST(DicomDictionary, UnknownElementsAreNotFound) {
  for (const auto& [g, e] : {std::pair<uint16_t, uint16_t>{0x0019, 0xFFFF}, {0x0028, 0x0001}, {0x0001, 0x0000},
                             {0xFFFF, 0xFFFE}}) {
    EXPECT_EQ(IEFindDicomTagIndex(g, e), -1);
    EXPECT_EQ(IEFindDicomTag(g, e), nullptr);
    TIEDicomTagType vr = dvAE;
    EXPECT_FALSE(IEDicomDictionaryLookup(g, e, vr));
  }
}

}  // namespace
