// JP2 metadata: the ICC profile, EXIF and XMP that exiftool puts into our own
// JP2 files are read back into the parameters, for a full read and a
// parameters-only one; the box walk keeps to the bytes that are there.
#include "imaging/codecs/jp2_metadata.h"

#include "imaging/codecs/jpeg2000_codec.h"
#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "testsupport/outside_tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace outside_tools;
using namespace codectest;
using namespace std::string_literals;

const TReader kRead = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, bool Only) {
  LoadJ2000Stream(S, B, P, R, Only);
};

std::vector<uint8_t> OurJP2(int32_t W, int32_t H) {
  TIEBitmap b(W, H, ie24RGB, 0.0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 9), uint8_t(y * 9), 77});
  TIOParams p;
  p.J2000_Rate = 1;
  const TWriter write = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) { SaveJP2Stream(S, B, P, R); };
  return SaveBytes(write, b, p);
}

// A box with a plain 32-bit length.
std::vector<uint8_t> Box(const char* Type, const std::string& Body) {
  const uint32_t n = uint32_t(Body.size() + 8);
  std::vector<uint8_t> b = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  b.insert(b.end(), Type, Type + 4);
  b.insert(b.end(), Body.begin(), Body.end());
  return b;
}

std::string Str(const std::vector<uint8_t>& V) { return std::string(V.begin(), V.end()); }

const std::string kXmpUuid("\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC", 16);

TEST(JP2Metadata, ExiftoolTagsReadBack) {
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray profile;
  const std::vector<uint8_t> bytes = TagWithExiftool(dir.path(), QStringLiteral("tagged.jp2"), OurJP2(12, 8), profile);
  for (bool paramsOnly : {false, true}) {
    TIOParams p;
    TIEBitmap b;
    ASSERT_FALSE(LoadBytes(kRead, bytes, b, p, paramsOnly).Aborted) << paramsOnly;
    ExpectExiftoolTags(p, b, paramsOnly, profile);
  }
}

TEST(JP2Boxes, WalkKeepsToTheBytesThatAreThere) {
  auto cat = [](std::initializer_list<std::vector<uint8_t>> Parts) {
    std::vector<uint8_t> f;
    for (const auto& p : Parts) f.insert(f.end(), p.begin(), p.end());
    return f;
  };
  const std::vector<uint8_t> extended = {0, 0, 0, 1, 'x', 'x', 'x', 'x', 0, 0, 0, 0, 0, 0, 0, 18, 'a', 'b'};
  struct {
    const char* Name;
    std::vector<uint8_t> Data;
    std::vector<std::string> Types;
  } cases[] = {
      {"two boxes", cat({Box("abcd", "12"), Box("efgh", "")}), {"abcd", "efgh"}},
      {"extended length", cat({extended, Box("next", "")}), {"xxxx", "next"}},
      {"extended length cut short", {0, 0, 0, 1, 'x', 'x', 'x', 'x', 0, 0}, {}},
      {"extended length beyond the data", [&] { auto f = extended; f[8] = 1; return f; }(), {}},
      {"zero length runs to the end", cat({Box("abcd", ""), {0, 0, 0, 0, 'l', 'a', 's', 't', 1, 2, 3}}), {"abcd", "last"}},
      {"length shorter than its header", cat({Box("abcd", ""), {0, 0, 0, 7, 'b', 'a', 'd', ' ', 0, 0}}), {"abcd"}},
      {"length beyond the data", cat({Box("abcd", "x"), {0x7F, 0, 0, 0, 'b', 'i', 'g', ' ', 0}}), {"abcd"}},
      {"trailing bytes too few for a header", cat({Box("abcd", ""), {0, 0, 0}}), {"abcd"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const TJP2Box& b : IEJP2Boxes(c.Data.data(), c.Data.size())) {
      got.push_back(b.Type);
      EXPECT_LE(b.Offset + b.Size, c.Data.size()) << c.Name;
    }
    EXPECT_EQ(got, c.Types) << c.Name;
  }
  EXPECT_TRUE(IEJP2Boxes(nullptr, 100).empty());
}

TEST(JP2Metadata, ExifInEveryWrapping) {
  TIOParams source;
  source.EXIF_Model = "Wrapped";
  source.EXIF_HasEXIFData = true;
  std::vector<uint8_t> tiff, prefixed;
  IEWriteExifBlock(&source, tiff, false);
  IEWriteExifBlock(&source, prefixed, true);
  const std::vector<uint8_t> base = OurJP2(6, 5);
  struct {
    const char* Name;
    std::vector<uint8_t> Box;
    bool Read;
  } cases[] = {
      {"uuid, TIFF alone", Box("uuid", "JpgTiffExif->JP2" + Str(tiff)), true},
      {"uuid, behind Exif\\0\\0", Box("uuid", "JpgTiffExif->JP2" + Str(prefixed)), true},
      {"Exif box, offset zero", Box("Exif", std::string(4, '\0') + Str(tiff)), true},
      {"Exif box, offset past padding", Box("Exif", std::string("\0\0\0\2xx", 6) + Str(tiff)), true},
      {"Exif box, offset beyond the box", Box("Exif", std::string("\0\0\x10\0", 4) + Str(tiff)), false},
      {"other uuid", Box("uuid", "JpgTiffExif->JP3" + Str(tiff)), false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> f = base;
    f.insert(f.end(), c.Box.begin(), c.Box.end());
    TIOParams p;
    TIEBitmap b;
    ASSERT_FALSE(LoadBytes(kRead, f, b, p, true).Aborted) << c.Name;
    EXPECT_EQ(p.EXIF_HasEXIFData, c.Read) << c.Name;
    EXPECT_EQ(p.EXIF_Model, c.Read ? "Wrapped" : "") << c.Name;
  }
}

TEST(JP2Metadata, DamagedMetadataLeavesTheImageReadable) {
  std::vector<uint8_t> f = OurJP2(6, 5);
  for (const auto& box : {Box("uuid", "JpgTiffExif->JP2II*\0garbage that is no directory"s),
                          Box("Exif", "MM\0*\0\0\xFF\xFF"s), Box("uuid", kXmpUuid + std::string("<x/>\0tail", 9)),
                          Box("uuid", "short")})
    f.insert(f.end(), box.begin(), box.end());
  // A box that claims more than is there, last.
  f.insert(f.end(), {0x7F, 0, 0, 0, 'u', 'u', 'i', 'd'});
  TIOParams p;
  TIEBitmap b;
  ASSERT_FALSE(LoadBytes(kRead, f, b, p).Aborted);
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Height(), 5);
  EXPECT_EQ(p.XMP_Info(), "<x/>");
}

TEST(JP2Metadata, OnlyAnIccColourBoxGivesAProfile) {
  // Our writer puts an enumerated colour box into the header; a J2K code
  // stream has no boxes at all.
  TIOParams p;
  TIEBitmap b;
  ASSERT_FALSE(LoadBytes(kRead, OurJP2(6, 5), b, p, true).Aborted);
  EXPECT_TRUE(p.InputICCProfileOrNull() == nullptr || p.InputICCProfile()->RawLength() == 0);
  // The walk itself takes nothing from data without the signature.
  const std::vector<uint8_t> noSignature = Box("uuid", kXmpUuid + "<x/>");
  TIOParams q;
  ReadJP2Metadata(noSignature.data(), noSignature.size(), &q);
  EXPECT_EQ(q.XMP_Info(), "");
}

}  // namespace
