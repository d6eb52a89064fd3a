// WebP metadata: EXIF, XMP and ICC chunks that exiftool and webpmux put into
// our own WebP files are read back into the parameters, for a full read and
// a parameters-only one; the RIFF walk keeps to the bytes that are there.
#include "imaging/codecs/webp_metadata.h"

#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/codecs/webp_codec.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace outside_tools;

std::vector<uint8_t> OurWebP(int32_t W, int32_t H) {
  TIEBitmap b(W, H, ie24RGB, 0.0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 9), uint8_t(y * 9), 77});
  TIOParams p;
  p.Lossless = true;
  TMemoryStream out;
  bool abort = false;
  TProgressRec progress = ProgressInitAbortOnly(abort, true);
  SaveWebPStream(&out, &b, &p, progress);
  EXPECT_FALSE(abort);
  return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
}

// Reads Bytes as a WebP; false when the reader gave up.
bool Read(const std::vector<uint8_t>& Bytes, TIOParams& P, bool ParamsOnly, TIEBitmap* B = nullptr) {
  TIEBitmap own;
  TReadOnlyMemoryStream s(Bytes.data(), int64_t(Bytes.size()));
  bool abort = false;
  TProgressRec progress = ProgressInitAbortOnly(abort, true);
  LoadWebPStream(&s, B ? B : &own, &P, progress, ParamsOnly);
  ProgressTakeFailure();
  return !abort;
}

class WebPMetadata : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path(const char* Name) { return fDir.filePath(QString::fromLatin1(Name)); }
  QTemporaryDir fDir;
};

TEST_F(WebPMetadata, ExiftoolTagsReadBack) {
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  QByteArray profile;
  const std::vector<uint8_t> bytes =
      codectest::TagWithExiftool(fDir.path(), QStringLiteral("tagged.webp"), OurWebP(12, 8), profile);
  for (bool paramsOnly : {false, true}) {
    TIOParams p;
    TIEBitmap b;
    ASSERT_TRUE(Read(bytes, p, paramsOnly, &b)) << paramsOnly;
    codectest::ExpectExiftoolTags(p, b, paramsOnly, profile);
  }
}

// What a loaded photo carries goes out with it again: EXIF, XMP and the
// colour profile as chunks, which we and exiftool read back.
TEST_F(WebPMetadata, SavedMetadataComesBack) {
  TIEBitmap b(10, 6, ie24RGB, 0.0);
  TIOParams p;
  p.Lossless = true;
  p.EXIF_Make = "Camco";
  p.EXIF_Model = "Seven";
  p.EXIF_Artist = "Ada Lovelace";
  p.EXIF_HasEXIFData = true;
  p.SetXMP_Info("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/webp\"/>"
                "</rdf:RDF></x:xmpmeta>");
  p.InputICCProfile()->Assign_sRGBProfile();
  const int32_t iccLen = p.InputICCProfileOrNull()->RawLength();
  TMemoryStream out;
  bool abort = false;
  TProgressRec progress = ProgressInitAbortOnly(abort, true);
  SaveWebPStream(&out, &b, &p, progress);
  ASSERT_FALSE(abort);
  const std::vector<uint8_t> bytes(out.Memory(), out.Memory() + out.Size());

  TIOParams back;
  TIEBitmap pixels;
  ASSERT_TRUE(Read(bytes, back, false, &pixels));
  EXPECT_EQ(pixels.Width(), 10);
  EXPECT_EQ(back.EXIF_Make, "Camco");
  EXPECT_EQ(back.EXIF_Model, "Seven");
  EXPECT_EQ(back.XMP_Info(), p.XMP_Info());
  if (iccLen > 0) {
    ASSERT_TRUE(back.InputICCProfile_Assigned());
    EXPECT_EQ(back.InputICCProfileOrNull()->RawLength(), iccLen);
  }

  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  const QString file = Path("ours.webp");
  ASSERT_TRUE(WriteFileBytes(file, ToByteArray(bytes)));
  const auto r = RunInstalledTool(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-Make"), QStringLiteral("-Artist"),
                                                              QStringLiteral("-XMP:Format"), file});
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  EXPECT_EQ(QString::fromUtf8(r.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("Camco"), QStringLiteral("Ada Lovelace"), QStringLiteral("image/webp")}));
}

TEST_F(WebPMetadata, WebpmuxChunksWithAndWithoutExifPrefix) {
  if (!ToolAvailable(QStringLiteral("webpmux"))) GTEST_SKIP() << "webpmux missing";
  TIOParams source;
  source.EXIF_Model = "Prefix Test";
  source.EXIF_HasEXIFData = true;
  for (bool withHeader : {false, true}) {
    std::vector<uint8_t> exif;
    IEWriteExifBlock(&source, exif, withHeader);
    const QString in = Path("plain.webp"), out = Path("muxed.webp"), chunk = Path("exif.bin"), xmp = Path("xmp.bin");
    ASSERT_TRUE(WriteFileBytes(in, ToByteArray(OurWebP(9, 9))));
    ASSERT_TRUE(WriteFileBytes(chunk, ToByteArray(exif)));
    ASSERT_TRUE(WriteFileBytes(xmp, QByteArray("<x:xmpmeta>odd</x:xmpmeta>")));  // 27 bytes: a padded chunk
    auto r = RunInstalledTool(QStringLiteral("webpmux"), {QStringLiteral("-set"), QStringLiteral("exif"), chunk, in,
                                                          QStringLiteral("-o"), out});
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    r = RunInstalledTool(QStringLiteral("webpmux"),
                         {QStringLiteral("-set"), QStringLiteral("xmp"), xmp, out, QStringLiteral("-o"), out});
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    TIOParams p;
    ASSERT_TRUE(Read(ToVector(ReadFileBytes(out)), p, true));
    EXPECT_EQ(p.EXIF_Model, "Prefix Test") << withHeader;
    EXPECT_EQ(p.XMP_Info(), "<x:xmpmeta>odd</x:xmpmeta>") << withHeader;
  }
}

// A RIFF file built by hand from its chunks (fourcc and payload), the RIFF
// size as given or, when -1, as it should be.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::string>>& Chunks, int64_t RiffSize = -1) {
  std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  for (const auto& [cc, body] : Chunks) {
    f.insert(f.end(), cc.begin(), cc.end());
    const uint32_t n = uint32_t(body.size());
    for (int k = 0; k < 4; ++k) f.push_back(uint8_t(n >> (8 * k)));
    f.insert(f.end(), body.begin(), body.end());
    if (n & 1) f.push_back(0);
  }
  const uint32_t size = RiffSize < 0 ? uint32_t(f.size() - 8) : uint32_t(RiffSize);
  for (int k = 0; k < 4; ++k) f[size_t(4 + k)] = uint8_t(size >> (8 * k));
  return f;
}

TEST(WebPChunks, WalkKeepsToTheBytesThatAreThere) {
  struct {
    const char* Name;
    std::vector<uint8_t> File;
    std::vector<std::string> FourCCs;
  } cases[] = {
      {"three chunks, one odd", Riff({{"VP8X", std::string(10, 'v')}, {"XMP ", "abc"}, {"EXIF", "ab"}}),
       {"VP8X", "XMP ", "EXIF"}},
      {"not RIFF", [] { auto f = Riff({{"EXIF", "ab"}}); f[0] = 'X'; return f; }(), {}},
      {"not WEBP", [] { auto f = Riff({{"EXIF", "ab"}}); f[11] = 'X'; return f; }(), {}},
      {"header only", Riff({}), {}},
      {"chunk longer than the file", [] {
         auto f = Riff({{"XMP ", "abc"}, {"EXIF", "abcd"}});
         f[f.size() - 8] = 0xFF;  // the EXIF size's low byte
         f[f.size() - 5] = 0x7F;
         return f;
       }(), {"XMP "}},
      {"RIFF size cuts the last chunk", Riff({{"XMP ", "abc"}, {"EXIF", "abcd"}}, 4 + 12 + 6), {"XMP "}},
      {"bytes after the RIFF end", [] { auto f = Riff({{"XMP ", "ab"}}); f.insert(f.end(), {'E', 'X', 'I', 'F', 2, 0, 0, 0, 1, 2}); return f; }(),
       {"XMP "}},
      {"huge RIFF size on a short file", Riff({{"XMP ", "ab"}}, 0xFFFFFFF0), {"XMP "}},
      {"last odd chunk without its pad byte", [] { auto f = Riff({{"XMP ", "abc"}}); f.pop_back(); f[4] -= 1; return f; }(),
       {"XMP "}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const TWebPChunk& k : IEWebPChunks(c.File.data(), c.File.size())) {
      got.push_back(k.FourCC);
      EXPECT_LE(k.Offset + k.Size, c.File.size()) << c.Name;
    }
    EXPECT_EQ(got, c.FourCCs) << c.Name;
  }
  EXPECT_TRUE(IEWebPChunks(nullptr, 100).empty());
}

TEST(WebPChunks, DamagedMetadataLeavesTheImageReadable) {
  // Our file with garbage EXIF and ICC chunks and an XMP chunk with a NUL.
  std::vector<uint8_t> f = OurWebP(6, 5);
  auto add = [&](const char* cc, const std::string& body) {
    f.insert(f.end(), cc, cc + 4);
    const uint32_t n = uint32_t(body.size());
    for (int k = 0; k < 4; ++k) f.push_back(uint8_t(n >> (8 * k)));
    f.insert(f.end(), body.begin(), body.end());
    if (n & 1) f.push_back(0);
  };
  add("EXIF", "II*\0garbage that is no directory");
  add("ICCP", std::string(40, '\x01'));
  add("XMP ", std::string("<x/>\0tail", 9));
  const uint32_t size = uint32_t(f.size() - 8);
  for (int k = 0; k < 4; ++k) f[size_t(4 + k)] = uint8_t(size >> (8 * k));
  TIOParams p;
  TIEBitmap b;
  ASSERT_TRUE(Read(f, p, false, &b));
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Height(), 5);
  EXPECT_EQ(p.XMP_Info(), "<x/>");
}

}  // namespace
