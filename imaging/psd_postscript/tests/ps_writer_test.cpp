// PostScript writer: the document's structure, the encodings, text from
// outside kept inside its comment, and the pages rendered by Ghostscript
// compared with our pixels.
#include "imaging/psd_postscript/ps_writer.h"

#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

std::string Document(TIEBitmap& B, TIOParams& P, bool* Aborted = nullptr) {
  TMemoryStream s;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  SavePSStream(&s, &B, &P, progress);
  if (Aborted) *Aborted = aborting;
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

std::vector<std::string> Lines(const std::string& Doc) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < Doc.size()) {
    const size_t end = Doc.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(Doc.substr(at));
      break;
    }
    out.push_back(Doc.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

std::unique_ptr<TIEBitmap> Colour(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 6), uint8_t(y * 8), uint8_t(x < W / 2 ? 250 : 10)});
  return b;
}

// Smooth colours, for the lossy JPEG path.
std::unique_ptr<TIEBitmap> Smooth(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(200 - x * 2), uint8_t(y * 4 + 40), uint8_t(x * 3 + 20)});
  return b;
}

std::unique_ptr<TIEBitmap> Bilevel(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie1g);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b->SetPixels_ie1g(x, y, ((x / 3) + (y / 2)) % 2 == 0);
  return b;
}

TEST(PSWriter, OnePageDocumentStructure) {
  auto b = Colour(100, 50);
  TIOParams p;
  p.PS_Compression = ioPS_RLE;
  const std::string doc = Document(*b, p);
  const auto lines = Lines(doc);
  ASSERT_GT(lines.size(), 16u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
  EXPECT_EQ(lines[2], "%%Title: No Title");
  EXPECT_EQ(lines[6], "%%Pages: 1     ");
  EXPECT_EQ(lines[7], "%%BoundingBox: 0 0 594 841");
  EXPECT_EQ(lines[9], "%%Page: 1 1");
  EXPECT_EQ(lines[10], "0 842 translate");
  EXPECT_EQ(lines[11], "595 -298 scale");
  EXPECT_EQ(lines[12], "100 50 8");
  EXPECT_EQ(lines[13], "[ 100 0 0 50 0 0 ]");
  EXPECT_EQ(lines[lines.size() - 3], "showpage");
  EXPECT_EQ(lines[lines.size() - 2], "%%Trailer");
  EXPECT_EQ(lines[lines.size() - 1], "%%EOF");
  // Three pieces per row, each closed.
  size_t closes = 0;
  for (size_t at = doc.find("~>"); at != std::string::npos; at = doc.find("~>", at + 2)) ++closes;
  EXPECT_EQ(closes, 3u * 50);
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(p.SamplesPerPixel, 3);
}

TEST(PSWriter, FitsTheImageIntoThePage) {
  struct TCase {
    int32_t W, H;
    const char* Scale;
  } cases[] = {{100, 50, "595 -298 scale"}, {2000, 4000, "421 -842 scale"}, {595, 842, "595 -842 scale"}};
  for (const TCase& c : cases) {
    TIEBitmap b(c.W, c.H, ie1g);
    TIOParams p;
    p.PS_Compression = ioPS_RLE;
    EXPECT_EQ(Lines(Document(b, p))[11], c.Scale) << c.W << "x" << c.H;
  }
}

TEST(PSWriter, BeginDataCountsEveryByteUpToEndData) {
  for (TIOPSCompression c : {ioPS_RLE, ioPS_G4FAX, ioPS_G3FAX2D, ioPS_JPEG}) {
    for (bool oneBit : {true, false}) {
      auto b = oneBit ? Bilevel(33, 17) : Colour(33, 17);
      TIOParams p;
      p.PS_Compression = c;
      bool aborted = true;
      const std::string doc = Document(*b, p, &aborted);
      ASSERT_FALSE(aborted);
      const size_t begin = doc.find("%%BeginData:      ");
      ASSERT_NE(begin, std::string::npos);
      const size_t lineEnd = doc.find("\r\n", begin) + 2;
      const size_t end = doc.find("%%EndData\r\n", lineEnd);
      const long count = std::stol(doc.substr(begin + 18));
      EXPECT_EQ(size_t(count), end - lineEnd) << int(c) << " " << oneBit;
      EXPECT_NE(doc.find(" ASCII Bytes\r\n", begin), std::string::npos);
      // 1-bit pages with the JPEG choice still carry data, run-length coded.
      if (oneBit && c == ioPS_JPEG) {
        EXPECT_NE(doc.find("/RunLengthDecode filter\r\n"), std::string::npos);
      }
    }
  }
}

TEST(PSWriter, TextFromOutsideStaysInItsComment) {
  auto b = Bilevel(8, 8);
  struct TCase {
    const char* Title;
    const char* Line;
  } cases[] = {
      {"Holiday", "%%Title: Holiday"},
      {"a\r\n%%EOF\nshowpage", "%%Title: (a\\015\\012%%EOF\\012showpage)"},
      {"x) (y\\", "%%Title: (x\\) \\(y\\\\)"},
      {"caf\xe9", "%%Title: (caf\\351)"},
  };
  for (const TCase& c : cases) {
    TIOParams p;
    p.PS_Compression = ioPS_RLE;
    p.PS_Title = c.Title;
    const auto lines = Lines(Document(*b, p));
    EXPECT_EQ(lines[2], c.Line);
    EXPECT_EQ(lines[3].rfind("%%CreationDate: ", 0), 0u);
    EXPECT_EQ(lines[4], "%%DocumentData: Clean7Bit");
  }
}

TEST(PSWriter, AddingPagesRewritesTheCountInPlace) {
  TMemoryStream s;
  TIOParams p;
  p.PS_Compression = ioPS_RLE;
  auto rec = BeginPSStream(&s, &p);
  const int64_t headerLength = rec->End;
  auto b = Bilevel(10, 10);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  for (int i = 0; i < 10; ++i) AddPSPage(rec.get(), &s, b.get(), &p, progress);
  const int64_t end = rec->End;
  EndPSStream(std::move(rec), &s);
  EndPSStream(nullptr, &s);  // nothing
  const std::string doc(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
  EXPECT_NE(doc.find("%%Pages: 10    \r\n"), std::string::npos);
  EXPECT_NE(doc.find("%%Page: 10 10\r\n"), std::string::npos);
  EXPECT_EQ(doc.find("%%EndComments\r\n") + 15, size_t(headerLength));
  EXPECT_EQ(doc.substr(size_t(end)), "%%Trailer\r\n%%EOF\r\n");
}

TEST(PSWriter, Encodings) {
  std::vector<uint8_t> rle;
  const std::vector<uint8_t> run(200, 7);
  IEEncodePSRunLength(run.data(), run.size(), rle);
  EXPECT_EQ(rle, (std::vector<uint8_t>{129, 7, 185, 7, 128}));
  const uint8_t one = 42;
  IEEncodePSRunLength(&one, 1, rle);
  EXPECT_EQ(rle, (std::vector<uint8_t>{0, 42, 128}));
  const uint8_t mixed[] = {1, 2, 3, 3, 3};
  IEEncodePSRunLength(mixed, 5, rle);
  EXPECT_EQ(rle, (std::vector<uint8_t>{2, 1, 2, 3, 255, 3, 128}));

  std::string a85;
  const uint8_t zeros[4] = {};
  EXPECT_EQ(IEEncodeASCII85(zeros, 4, a85), 1);
  EXPECT_EQ(a85, "z~>\r\n");
  a85.clear();
  std::vector<uint8_t> sixty(60, 0x55);
  EXPECT_EQ(IEEncodeASCII85(sixty.data(), sixty.size(), a85), 75);
  EXPECT_EQ(a85.size(), 75u + 2 + 4);
  EXPECT_EQ(a85.substr(75), "\r\n~>\r\n");
  a85.clear();
  const uint8_t three[] = {'M', 'a', 'n'};
  IEEncodeASCII85(three, 3, a85);
  EXPECT_EQ(a85, "9jqo~>\r\n");
}

TEST(PSWriter, RefusesWhatItCannotDraw) {
  TIOParams p;
  TIEBitmap empty;
  bool aborted = false;
  TMemoryStream s;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  ProgressTakeFailure();
  SavePSStream(&s, &empty, &p, progress);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(), "PostScript page of an empty image");
  EXPECT_EQ(s.Size(), 0);
}

// Ghostscript renders the page at one pixel a point; the paper is the image.
class PSGhostscript : public ::testing::Test {
 protected:
  QByteArray Render(TIEBitmap& B, TIOPSCompression C) {
    TIOParams p;
    p.PS_Compression = C;
    p.PS_PaperWidth = B.Width(), p.PS_PaperHeight = B.Height();
    const std::string doc = Document(B, p);
    const QString ps = fDir.filePath(QStringLiteral("page.ps")), png = fDir.filePath(QStringLiteral("page.png"));
    outside_tools::WriteFileBytes(ps, QByteArray(doc.data(), qsizetype(doc.size())));
    const auto r = outside_tools::RunInstalledTool(
        QStringLiteral("gs"), {QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                               QStringLiteral("-q"), QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"),
                               QStringLiteral("-g%1x%2").arg(B.Width()).arg(B.Height()), QStringLiteral("-dFIXEDMEDIA"),
                               QStringLiteral("-sOutputFile=") + png, ps});
    EXPECT_TRUE(r.Ok()) << r.Err.constData() << r.Out.constData();
    return codectest::MagickRGBA(png);
  }
  QTemporaryDir fDir;
};

TEST_F(PSGhostscript, RendersOurPixels) {
  if (!outside_tools::ToolAvailable(QStringLiteral("gs")) || !outside_tools::ToolAvailable(QStringLiteral("convert")))
    GTEST_SKIP() << "Ghostscript or ImageMagick not installed";
  struct TCase {
    bool OneBit;
    TIOPSCompression C;
    int Tolerance;
  } cases[] = {{true, ioPS_RLE, 0},   {true, ioPS_G4FAX, 0}, {true, ioPS_G3FAX2D, 0},
               {true, ioPS_JPEG, 0},  {false, ioPS_RLE, 0}, {false, ioPS_JPEG, 12}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "1-bit " << c.OneBit << " compression " << int(c.C));
    auto b = c.OneBit ? Bilevel(40, 30) : c.C == ioPS_JPEG ? Smooth(40, 30) : Colour(40, 30);
    const QByteArray rgba = Render(*b, c.C);
    ASSERT_FALSE(rgba.isEmpty());
    TIEBitmap ours(b.get());
    if (c.OneBit) ours.SetPixelFormat(ie24RGB);
    EXPECT_TRUE(codectest::SameRGBA(ours, rgba, 40, 30, c.Tolerance));
  }
}

}  // namespace
