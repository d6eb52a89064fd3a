// HD Photo metadata: the XMP, ICC profile and EXIF tags that exiftool puts
// into our own HD Photo files are read back into the parameters, for a full
// read and a parameters-only one; the directory read keeps to the bytes that
// are there.
#include "imaging/codecs/hdphoto_metadata.h"

#include "imaging/codecs/hdphoto_codec.h"
#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "testsupport/outside_tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace outside_tools;
using namespace codectest;

const TReader kRead = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, bool Only) {
  LoadHDPStream(S, B, P, R, Only);
};

std::vector<uint8_t> OurHDP(int32_t W, int32_t H) {
  TIEBitmap b(W, H, ie24RGB, 0.0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 9), uint8_t(y * 9), 77});
  TIOParams p;
  p.Lossless = true;
  const TWriter write = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) { SaveHDPStream(S, B, P, R); };
  return SaveBytes(write, b, p);
}

TEST(HDPMetadata, ExiftoolTagsReadBack) {
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray profile;
  const std::vector<uint8_t> bytes = TagWithExiftool(dir.path(), QStringLiteral("tagged.jxr"), OurHDP(12, 8), profile,
                                                     {QStringLiteral("-ExposureTime=1/250")});
  for (bool paramsOnly : {false, true}) {
    TIOParams p;
    TIEBitmap b;
    ASSERT_FALSE(LoadBytes(kRead, bytes, b, p, paramsOnly).Aborted) << paramsOnly;
    ExpectExiftoolTags(p, b, paramsOnly, profile);
    EXPECT_NEAR(p.EXIF_ExposureTime(), 1.0 / 250, 1e-9) << "from the EXIF directory; " << paramsOnly;
  }
}

TEST(HDPMetadata, OurPlainFileHasNoExif) {
  TIOParams p;
  TIEBitmap b;
  ASSERT_FALSE(LoadBytes(kRead, OurHDP(6, 5), b, p, true).Aborted);
  EXPECT_FALSE(p.EXIF_HasEXIFData) << "the image's own tags are no EXIF data";
  EXPECT_EQ(p.XMP_Info(), "");
}

// An HD Photo header and one directory right after it; each entry is tag,
// type, count and the four value bytes; Extra follows the directory.
std::vector<uint8_t> Directory(const std::vector<std::array<uint32_t, 4>>& Entries, const std::string& Extra = {},
                               uint32_t DirOffset = 8) {
  std::vector<uint8_t> f = {'I', 'I', 0xBC, 1};
  auto put16 = [&](uint32_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  put32(DirOffset);
  put16(uint32_t(Entries.size()));
  for (const auto& e : Entries) put16(e[0]), put16(e[1]), put32(e[2]), put32(e[3]);
  put32(0);
  f.insert(f.end(), Extra.begin(), Extra.end());
  return f;
}

TEST(HDPEntries, ReadKeepsToTheBytesThatAreThere) {
  const uint32_t extraAt = 8 + 2 + 12 * 2 + 4;  // with two entries
  struct {
    const char* Name;
    std::vector<uint8_t> Data;
    std::vector<uint16_t> Tags;
  } cases[] = {
      {"value inside and outside the entry", Directory({{0xBC01, 1, 4, 0}, {0x02BC, 1, 5, extraAt}}, "<x/>!"),
       {0xBC01, 0x02BC}},
      {"value past the end is dropped", Directory({{0xBC01, 1, 4, 0}, {0x02BC, 1, 6, extraAt}}, "<x/>!"), {0xBC01}},
      {"value offset far away", Directory({{0x02BC, 1, 5, 0xFFFFFFF0}, {0xBC01, 1, 1, 0}}), {0xBC01}},
      {"huge count of a wide type", Directory({{0x8773, 5, 0x40000000, extraAt}, {0xBC01, 1, 1, 0}}, "abcdefgh"),
       {0xBC01}},
      {"unknown type has no size", Directory({{0x9999, 99, 0xFFFFFFFF, 0}}), {0x9999}},
      {"not HD Photo", [] { auto f = Directory({{0xBC01, 1, 1, 0}}); f[2] = 42; return f; }(), {}},
      {"directory offset past the end", Directory({{0xBC01, 1, 1, 0}}, {}, 0xFFFFFFFF), {}},
      {"entries cut short", [] { auto f = Directory({{0xBC01, 1, 1, 0}, {0xBC02, 1, 1, 0}}); f.resize(8 + 2 + 12 + 5); return f; }(),
       {}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> got;
    for (const THDPEntry& e : IEHDPEntries(c.Data.data(), c.Data.size())) {
      got.push_back(e.Tag);
      EXPECT_LE(e.Offset + e.Size, c.Data.size()) << c.Name;
    }
    EXPECT_EQ(got, c.Tags) << c.Name;
  }
  EXPECT_TRUE(IEHDPEntries(nullptr, 100).empty());
}

TEST(HDPMetadata, DamagedValuesLeaveTheImageReadable) {
  // Our file with its first directory replaced by one whose XMP holds a NUL,
  // whose ICC profile is garbage and whose EXIF pointer leads nowhere; the
  // image's own entries are copied over so the pixels still decode.
  std::vector<uint8_t> f = OurHDP(6, 5);
  const std::vector<THDPEntry> own = IEHDPEntries(f.data(), f.size());
  ASSERT_FALSE(own.empty());
  const uint32_t at = uint32_t(f.size());
  const std::string xmp("<x/>\0tail", 9), icc(40, '\x01');
  const uint32_t count = uint32_t(own.size() + 3);
  const uint32_t values = at + 2 + 12 * count + 4;
  auto put16 = [&](uint32_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  // Entries go in tag order: the XMP tag first, the EXIF and ICC tags before
  // the image's 0xBCxx tags.
  put16(count);
  put16(0x02BC), put16(1), put32(uint32_t(xmp.size())), put32(values);
  put16(0x8769), put16(4), put32(1), put32(0x7FFFFFF0);
  put16(0x8773), put16(7), put32(uint32_t(icc.size())), put32(values + uint32_t(xmp.size()));
  const std::vector<uint8_t> copy = f;
  const size_t firstEntry = size_t(copy[4] | copy[5] << 8 | copy[6] << 16 | copy[7] << 24) + 2;
  for (size_t i = 0; i < own.size(); ++i) {
    const uint8_t* src = copy.data() + firstEntry + 12 * i;
    f.insert(f.end(), src, src + 12);
  }
  put32(0);
  f.insert(f.end(), xmp.begin(), xmp.end());
  f.insert(f.end(), icc.begin(), icc.end());
  for (int k = 0; k < 4; ++k) f[size_t(4 + k)] = uint8_t(at >> (8 * k));
  TIOParams p;
  TIEBitmap b;
  ASSERT_FALSE(LoadBytes(kRead, f, b, p).Aborted);
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Height(), 5);
  EXPECT_EQ(p.XMP_Info(), "<x/>");
}

}  // namespace
