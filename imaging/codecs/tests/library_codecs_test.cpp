// JPEG 2000, WebP and HD Photo: files made by each format's own tools
// (opj_compress, cwebp and img2webp, JxrEncApp) decoded by us and by the
// tool's own decoder must agree; files we write must decode with the tool
// to the pixels we wrote; damaged files fail with a reason.
#include "imaging/codecs/hdphoto_codec.h"
#include "imaging/codecs/jpeg2000_codec.h"
#include "imaging/codecs/webp_codec.h"

#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"

#include <QTemporaryDir>

#include <cstring>
#include <utility>
#include <vector>

#include <webp/encode.h>

namespace {

using namespace codectest;
using outside_tools::ReadFileBytes;
using outside_tools::WriteFileBytes;

const TReader kReadJ2000 = ReaderOf<LoadJ2000Stream>();
const TWriter kWriteJP2 = WriterOf<SaveJP2Stream>();
const TWriter kWriteJ2K = WriterOf<SaveJ2KStream>();
const TReader kReadWebP = ReaderOf<LoadWebPStream>();
const TWriter kWriteWebP = WriterOf<SaveWebPStream>();
const TReader kReadHDP = ReaderOf<LoadHDPStream>();
const TWriter kWriteHDP = WriterOf<SaveHDPStream>();

// ---- Images as the tools read and write them ----

// A PNM or PAM image with 8-bit samples: 1 (grey), 3 (RGB) or 4 (RGBA).
struct TImage {
  int W = 0, H = 0, Channels = 0;
  QByteArray Data;
};

// Reads P5, P6 and P7 files with maxval 255.
bool ParseNetpbm(const QByteArray& F, TImage& Out) {
  if (F.startsWith("P7")) {
    const int end = F.indexOf("ENDHDR\n");
    if (end < 0) return false;
    const QList<QByteArray> lines = F.left(end).split('\n');
    for (const QByteArray& l : lines) {
      const QList<QByteArray> kv = l.simplified().split(' ');
      if (kv.size() < 2) continue;
      if (kv[0] == "WIDTH") Out.W = kv[1].toInt();
      if (kv[0] == "HEIGHT") Out.H = kv[1].toInt();
      if (kv[0] == "DEPTH") Out.Channels = kv[1].toInt();
      if (kv[0] == "MAXVAL" && kv[1] != "255") return false;
    }
    Out.Data = F.mid(end + 7);
    return Out.Data.size() == qsizetype(Out.W) * Out.H * Out.Channels;
  }
  outside_tools::TPnm pnm;
  if (!outside_tools::ParsePnm(F, pnm)) return false;
  Out.W = pnm.Width, Out.H = pnm.Height, Out.Channels = pnm.Channels;
  Out.Data = outside_tools::ToByteArray(pnm.Data);
  return true;
}

QByteArray ToRGBA(const TImage& I) {
  QByteArray out;
  out.reserve(qsizetype(I.W) * I.H * 4);
  for (qsizetype i = 0; i < qsizetype(I.W) * I.H; ++i) {
    const char* p = I.Data.constData() + i * I.Channels;
    if (I.Channels == 1) out.append(p[0]).append(p[0]).append(p[0]).append(char(255));
    else out.append(p[0]).append(p[1]).append(p[2]).append(I.Channels == 4 ? p[3] : char(255));
  }
  return out;
}

QByteArray Header(const TImage& I) {
  if (I.Channels == 4)
    return "P7\nWIDTH " + QByteArray::number(I.W) + "\nHEIGHT " + QByteArray::number(I.H) +
           "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  return outside_tools::PnmHeader(I.Channels, I.W, I.H);
}

// A test pattern: gradients and a few sharp edges, alpha a ramp with holes.
TImage Pattern(int W, int H, int Channels) {
  TImage I{W, H, Channels, {}};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const char r = char(x * 255 / std::max(1, W - 1)), g = char(y * 255 / std::max(1, H - 1));
      const char b = char((x * 7 + y * 13) & 0xFF);
      if (Channels == 1) {
        I.Data.append(char((x * 3 + y * 5) & 0xFF));
        continue;
      }
      I.Data.append(r).append(g).append(b);
      if (Channels == 4) I.Data.append(char((x + y) % 5 == 0 ? 0 : (x * 37 + y) & 0xFF));
    }
  return I;
}

QByteArray FileOf(const TImage& I) { return Header(I) + I.Data; }

// The pattern as a bitmap of ours: ie8g, or ie24RGB with an alpha channel.
void ToBitmap(const TImage& I, TIEBitmap& B) {
  B.Allocate(I.W, I.H, I.Channels == 1 ? ie8g : ie24RGB);
  for (int y = 0; y < I.H; ++y) {
    auto* d = static_cast<uint8_t*>(B.Scanline(y));
    const char* s = I.Data.constData() + qsizetype(y) * I.W * I.Channels;
    for (int x = 0; x < I.W; ++x, s += I.Channels) {
      if (I.Channels == 1) {
        d[x] = uint8_t(s[0]);
        continue;
      }
      d[3 * x] = uint8_t(s[2]), d[3 * x + 1] = uint8_t(s[1]), d[3 * x + 2] = uint8_t(s[0]);
      if (I.Channels == 4) static_cast<uint8_t*>(B.AlphaChannel()->Scanline(y))[x] = uint8_t(s[3]);
    }
  }
}

class ToolDir : public ::testing::Test {
 protected:
  QString Path(const char* Name) const { return dir.filePath(QString::fromLatin1(Name)); }
  bool Run(const char* Tool, const QStringList& Args) {
    const auto r = RunInstalledTool(QString::fromLatin1(Tool), Args);
    if (!r.Ok()) ADD_FAILURE() << Tool << " failed: " << r.Err.toStdString() << r.Out.toStdString();
    return r.Ok();
  }
  // The tool's decoding in Decoded: PNM or PAM as it stands, PNG (for tools
  // that write alpha only there) through ImageMagick at the size given.
  static bool ReadDecoded(const QString& Decoded, TImage& Out, int W, int H) {
    if (!Decoded.endsWith(QStringLiteral(".png"))) return ParseNetpbm(ReadFileBytes(Decoded), Out);
    Out = TImage{W, H, 4, MagickRGBA(Decoded)};
    return Out.Data.size() == qsizetype(W) * H * 4;
  }
  // Our decoding of File equals the tool's decoding in Decoded.
  void ExpectSameAsTool(const TReader& Reader, const QString& File, const QString& Decoded, int W, int H) {
    TImage ref;
    ASSERT_TRUE(ReadDecoded(Decoded, ref, W, H)) << Decoded.toStdString();
    TIEBitmap b;
    TIOParams p;
    const TLoadResult r = LoadBytes(Reader, ToVector(ReadFileBytes(File)), b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_TRUE(SameRGBA(b, ToRGBA(ref), ref.W, ref.H)) << File.toStdString();
    EXPECT_EQ(p.Width(), ref.W);
    EXPECT_EQ(p.Height(), ref.H);
  }
  // Our writing of I, decoded by the tool into Decoded, gives I back: exactly
  // when lossless, else within MeanError on average per sample.
  void ExpectToolReadsOurs(const TWriter& Writer, TIOParams& P, const TImage& I, const QString& File,
                           const char* Tool, const QStringList& Args, const QString& Decoded, double MeanError = 0) {
    TIEBitmap b;
    ToBitmap(I, b);
    bool aborted = true;
    const Bytes out = SaveBytes(Writer, b, P, &aborted);
    ASSERT_FALSE(aborted);
    ASSERT_TRUE(WriteFileBytes(File, outside_tools::ToByteArray(out)));
    ASSERT_TRUE(Run(Tool, Args));
    TImage got;
    ASSERT_TRUE(ReadDecoded(Decoded, got, I.W, I.H)) << Decoded.toStdString();
    ASSERT_EQ(got.W, I.W);
    ASSERT_EQ(got.H, I.H);
    TIEBitmap expected;
    ToBitmap(I, expected);
    if (MeanError == 0) {
      EXPECT_TRUE(SameRGBA(expected, ToRGBA(got), got.W, got.H)) << File.toStdString();
      return;
    }
    const QByteArray a = ToRGBA(I), g = ToRGBA(got);
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(g[i])));
    EXPECT_LE(sum / double(a.size()), MeanError) << File.toStdString();
  }
  QTemporaryDir dir;
};

// ---- JPEG 2000 ----

class J2000Files : public ToolDir {
 protected:
  void SetUp() override {
    if (!ToolAvailable(QStringLiteral("opj_compress")) || !ToolAvailable(QStringLiteral("opj_decompress")))
      GTEST_SKIP() << "OpenJPEG tools missing";
  }
};

TEST_F(J2000Files, ToolFilesDecodeAsTheToolDecodesThem) {
  struct Case {
    const char* Out;
    int Channels;
    QStringList Extra;
  };
  const Case cases[] = {{"rgb.jp2", 3, {}},
                        {"rgb.j2k", 3, {}},
                        {"grey.jp2", 1, {}},
                        {"lossy.jp2", 3, {QStringLiteral("-r"), QStringLiteral("20")}},
                        {"tiled.j2k", 3, {QStringLiteral("-t"), QStringLiteral("32,32")}},
                        {"rgba.jp2", 4, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    const TImage I = Pattern(67, 45, c.Channels);
    const QString src = Path(c.Channels == 4 ? "src.pam" : c.Channels == 3 ? "src.ppm" : "src.pgm");
    ASSERT_TRUE(WriteFileBytes(src, FileOf(I)));
    const QString file = Path(c.Out), decoded = file + (c.Channels == 4 ? ".png" : c.Channels == 3 ? ".ppm" : ".pgm");
    ASSERT_TRUE(Run("opj_compress", QStringList{QStringLiteral("-i"), src, QStringLiteral("-o"), file} + c.Extra));
    ASSERT_TRUE(Run("opj_decompress", {QStringLiteral("-i"), file, QStringLiteral("-o"), decoded}));
    ExpectSameAsTool(kReadJ2000, file, decoded, I.W, I.H);
  }
}

TEST_F(J2000Files, OurLosslessFilesDecodeWithTheToolToThePixelsWritten) {
  struct Case {
    const char* Out;
    TWriter Writer;
    int Channels;
  };
  const Case cases[] = {{"ours.jp2", kWriteJP2, 3}, {"ours.j2k", kWriteJ2K, 3}, {"grey.jp2", kWriteJP2, 1},
                        {"alpha.jp2", kWriteJP2, 4}, {"tiny.j2k", kWriteJ2K, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    const TImage I = std::strcmp(c.Out, "tiny.j2k") == 0 ? Pattern(1, 1, 3) : Pattern(53, 38, c.Channels);
    TIOParams p;
    p.J2000_Rate = 1;
    const QString file = Path(c.Out), decoded = file + (c.Channels == 4 ? ".png" : c.Channels == 3 ? ".ppm" : ".pgm");
    ExpectToolReadsOurs(c.Writer, p, I, file, "opj_decompress", {QStringLiteral("-i"), file, QStringLiteral("-o"), decoded},
                        decoded);
  }
}

TEST_F(J2000Files, LossyFilesStayCloseAndSmaller) {
  const TImage I = Pattern(64, 64, 3);
  TIOParams p;
  p.J2000_Rate = 0.1;
  const QString file = Path("lossy.jp2"), decoded = Path("lossy.ppm");
  ExpectToolReadsOurs(kWriteJP2, p, I, file, "opj_decompress", {QStringLiteral("-i"), file, QStringLiteral("-o"), decoded},
                      decoded, 6);
  EXPECT_LT(ReadFileBytes(file).size(), I.Data.size() / 5);
}

TEST_F(J2000Files, ParametersOnlyAndReduction) {
  const TImage I = Pattern(80, 60, 1);
  ASSERT_TRUE(WriteFileBytes(Path("g.pgm"), FileOf(I)));
  ASSERT_TRUE(Run("opj_compress", {QStringLiteral("-i"), Path("g.pgm"), QStringLiteral("-o"), Path("g.jp2")}));
  const Bytes data = ToVector(ReadFileBytes(Path("g.jp2")));
  TIEBitmap b;
  TIOParams p;
  ASSERT_FALSE(LoadBytes(kReadJ2000, data, b, p, true).Aborted);
  EXPECT_EQ(p.Width(), 80);
  EXPECT_EQ(p.Height(), 60);
  EXPECT_EQ(p.SamplesPerPixel, 1);
  EXPECT_EQ(p.J2000_ColorSpace, ioJ2000_GRAYLEV);
  EXPECT_EQ(b.Width(), 0) << "parameters only leave the bitmap alone";
  p.J2000_Reduce = 1;
  ASSERT_FALSE(LoadBytes(kReadJ2000, data, b, p).Aborted);
  EXPECT_EQ(b.Width(), 40);
  EXPECT_EQ(b.Height(), 30);
  EXPECT_EQ(b.PixelFormat(), ie8g);
}

TEST_F(J2000Files, DamagedFilesFailWithAReason) {
  const TImage I = Pattern(40, 40, 3);
  ASSERT_TRUE(WriteFileBytes(Path("s.ppm"), FileOf(I)));
  ASSERT_TRUE(Run("opj_compress", {QStringLiteral("-i"), Path("s.ppm"), QStringLiteral("-o"), Path("s.jp2")}));
  const Bytes whole = ToVector(ReadFileBytes(Path("s.jp2")));
  const Bytes half(whole.begin(), whole.begin() + long(whole.size() / 2));
  Bytes headerOnly(whole.begin(), whole.begin() + 12);
  ExpectFailsWithReason(kReadJ2000, {}, "Not a JPEG 2000 file");
  ExpectFailsWithReason(kReadJ2000, Bytes(100, 0x41), "Not a JPEG 2000 file");
  ExpectFailsWithReason(kReadJ2000, headerOnly, nullptr);
  ExpectFailsWithReason(kReadJ2000, {0xFF, 0x4F, 0xFF, 0x51, 0, 0}, nullptr);
  ExpectFailsWithReason(kReadJ2000, half, nullptr);
}

// ---- WebP ----

class WebPFiles : public ToolDir {
 protected:
  void SetUp() override {
    if (!ToolAvailable(QStringLiteral("cwebp")) || !ToolAvailable(QStringLiteral("dwebp")))
      GTEST_SKIP() << "WebP tools missing";
  }
};

TEST_F(WebPFiles, ToolFilesDecodeAsTheToolDecodesThem) {
  struct Case {
    const char* Out;
    int Channels;
    QStringList Extra;
  };
  const Case cases[] = {{"lossless.webp", 3, {QStringLiteral("-lossless")}},
                        {"lossy.webp", 3, {QStringLiteral("-q"), QStringLiteral("70")}},
                        {"alpha-lossless.webp", 4, {QStringLiteral("-lossless"), QStringLiteral("-exact")}},
                        {"alpha-lossy.webp", 4, {QStringLiteral("-q"), QStringLiteral("80")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    const TImage I = Pattern(61, 43, c.Channels);
    const QString src = Path(c.Channels == 4 ? "src.pam" : "src.ppm");
    ASSERT_TRUE(WriteFileBytes(src, FileOf(I)));
    const QString file = Path(c.Out), decoded = file + ".pam";
    ASSERT_TRUE(Run("cwebp", QStringList{QStringLiteral("-quiet")} + c.Extra + QStringList{src, QStringLiteral("-o"), file}));
    ASSERT_TRUE(Run("dwebp", {QStringLiteral("-quiet"), file, QStringLiteral("-pam"), QStringLiteral("-o"), decoded}));
    ExpectSameAsTool(kReadWebP, file, decoded, I.W, I.H);
  }
}

TEST_F(WebPFiles, OurFilesDecodeWithTheTool) {
  struct Case {
    const char* Out;
    bool Lossless;
    int Channels;
    double MeanError;
  };
  const Case cases[] = {{"ll.webp", true, 3, 0}, {"lla.webp", true, 4, 0}, {"lossy.webp", false, 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    TIOParams p;
    p.Lossless = c.Lossless;
    p.SetImageQuality(0.9);
    const QString file = Path(c.Out), decoded = file + ".pam";
    ExpectToolReadsOurs(kWriteWebP, p, Pattern(57, 31, c.Channels), file, "dwebp",
                        {QStringLiteral("-quiet"), file, QStringLiteral("-pam"), QStringLiteral("-o"), decoded}, decoded,
                        c.MeanError);
  }
}

TEST_F(WebPFiles, AnimationsGiveTheChosenFrameAndTheirFrameCount) {
  if (!ToolAvailable(QStringLiteral("img2webp"))) GTEST_SKIP() << "img2webp missing";
  TImage f0 = Pattern(32, 24, 3), f1 = Pattern(32, 24, 3);
  for (char& c : f1.Data) c = char(255 - uchar(c));
  // img2webp reads PNG, JPEG, TIFF, WebP and PNM.
  ASSERT_TRUE(WriteFileBytes(Path("f0.ppm"), FileOf(f0)));
  ASSERT_TRUE(WriteFileBytes(Path("f1.ppm"), FileOf(f1)));
  ASSERT_TRUE(Run("img2webp", {QStringLiteral("-lossless"), Path("f0.ppm"), Path("f1.ppm"), QStringLiteral("-o"),
                               Path("anim.webp")}));
  const Bytes data = ToVector(ReadFileBytes(Path("anim.webp")));
  for (int index = 0; index < 2; ++index) {
    TIEBitmap b;
    TIOParams p;
    p.SetImageIndex(index);
    const TLoadResult r = LoadBytes(kReadWebP, data, b, p);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(p.ImageCount(), 2);
    EXPECT_TRUE(SameRGBA(b, ToRGBA(index == 0 ? f0 : f1), 32, 24)) << "frame " << index;
  }
  TReadOnlyMemoryStream s(data.data(), int64_t(data.size()));
  EXPECT_EQ(WebPFrameCount(&s), 2);
  EXPECT_EQ(s.Position(), 0);
}

TEST_F(WebPFiles, DamagedFilesAndLimitsFailWithAReason) {
  const TImage I = Pattern(40, 40, 3);
  ASSERT_TRUE(WriteFileBytes(Path("s.ppm"), FileOf(I)));
  ASSERT_TRUE(Run("cwebp", {QStringLiteral("-quiet"), Path("s.ppm"), QStringLiteral("-o"), Path("s.webp")}));
  const Bytes whole = ToVector(ReadFileBytes(Path("s.webp")));
  Bytes damaged = whole;
  for (size_t i = 40; i < damaged.size(); i += 3) damaged[i] ^= 0x5A;
  ExpectFailsWithReason(kReadWebP, {}, "Not a WebP file, or its header is damaged");
  ExpectFailsWithReason(kReadWebP, Bytes(64, 0x41), "Not a WebP file, or its header is damaged");
  ExpectFailsWithReason(kReadWebP, Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)), "WebP file is truncated");
  ExpectFailsWithReason(kReadWebP, damaged, nullptr);
  // An animation whose header announces a canvas of 4194316 x 137 pixels
  // is refused before a decoder allocates it (a fuzzer find).
  ExpectFailsWithReason(kReadWebP,
                        ToVector(ReadFileBytes(QStringLiteral(IE_TEST_DATA_DIR "/../../../../fuzz/seeds/webp_reader/huge_animation_canvas"))),
                        "WebP image size out of range");

  TIEBitmap wide(16384, 1, ie24RGB, 0.0);
  TIOParams p;
  bool aborted = false;
  ProgressTakeFailure();
  EXPECT_TRUE(SaveBytes(kWriteWebP, wide, p, &aborted).empty());
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(), "WebP images can be at most 16383 pixels wide and high");
}

// Appends V as four bytes, least significant first (RIFF's order).
void Put32LE(Bytes& B, uint32_t V) { B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)}); }

// A lossless still whose header claims Width x Height, followed by Fill:
// bytes that cannot be its coding header.
Bytes LosslessHeaderOver(uint32_t Width, uint32_t Height, const Bytes& Fill) {
  const uint32_t size = (Width - 1) | (Height - 1) << 14;
  Bytes payload{0x2F, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  payload.insert(payload.end(), Fill.begin(), Fill.end());
  Bytes b{'R', 'I', 'F', 'F'};
  Put32LE(b, uint32_t(12 + payload.size()));
  b.insert(b.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
  Put32LE(b, uint32_t(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// A 171-byte file that claims 8460 x 11265 pixels is refused before the
// picture is sized: the bitmap handed in keeps its size, and the user hears
// that the image data is damaged.
TEST(WebPDamagedHeader, AHugeClaimOverBytesThatHoldNoHeaderIsRefusedBeforeSizing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct TCase {
    const char* Name;
    Bytes Fill;
  };
  Bytes counting(146);
  for (size_t i = 0; i < counting.size(); ++i) counting[i] = uint8_t(i * 37 + 11);
  const TCase cases[] = {{"all ones", Bytes(146, 0xFF)}, {"alternating bits", Bytes(146, 0xA5)}, {"counting", counting}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes file = LosslessHeaderOver(8460, 11265, c.Fill);
    ASSERT_EQ(file.size(), 171u);
    TIEBitmap b(3, 2, ie24RGB, 0.0);
    TIOParams p;
    const TLoadResult r = LoadBytes(kReadWebP, file, b, p);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.Reason, "WebP image data is damaged");
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);

    const QString path = dir.filePath(QStringLiteral("damaged.webp"));
    ASSERT_TRUE(WriteFileBytes(path, outside_tools::ToByteArray(file)));
    TIEBitmap shown;
    auto io = TVazuzAdIO::CreateFromBitmap(&shown);
    EXPECT_FALSE(io->LoadFromFile(path));
    EXPECT_EQ(io->LastError().toStdString(), "WebP image data is damaged");
    // Its parameters are only its header's claim, read without decoding.
    EXPECT_TRUE(io->ParamsFromFile(path));
    EXPECT_EQ(io->Params()->Width(), 8460);
  }
}

// A large picture of one colour is a few hundred bytes: what the header
// claims is not judged by the file's size, and such a file loads as the
// tool that made it decodes it.
TEST_F(WebPFiles, ALargePictureOfOneColourInFewBytesLoads) {
  TImage I;
  I.W = 2400, I.H = 1800, I.Channels = 3;
  I.Data = QByteArray(qsizetype(I.W) * I.H * 3, '\0');
  for (qsizetype i = 0; i < I.Data.size(); i += 3) I.Data[i] = char(20), I.Data[i + 1] = char(140), I.Data[i + 2] = char(230);
  ASSERT_TRUE(WriteFileBytes(Path("flat.ppm"), FileOf(I)));
  ASSERT_TRUE(Run("cwebp", {QStringLiteral("-quiet"), QStringLiteral("-lossless"), Path("flat.ppm"), QStringLiteral("-o"),
                            Path("flat.webp")}));
  ASSERT_TRUE(Run("dwebp", {QStringLiteral("-quiet"), Path("flat.webp"), QStringLiteral("-pam"), QStringLiteral("-o"),
                            Path("flat.pam")}));
  EXPECT_LT(ReadFileBytes(Path("flat.webp")).size(), 1000);
  ExpectSameAsTool(kReadWebP, Path("flat.webp"), Path("flat.pam"), I.W, I.H);
}

// An animation built here: a VP8X canvas of W x H and frames of a 2 x 2
// lossless picture, each at its (even) offset.
Bytes AnimationOnCanvas(uint32_t W, uint32_t H, const std::vector<std::pair<uint32_t, uint32_t>>& At) {
  const uint8_t pixels[16] = {};
  uint8_t* still = nullptr;
  const size_t stillSize = WebPEncodeLosslessBGRA(pixels, 2, 2, 8, &still);
  const Bytes vp8l(still + 12, still + stillSize);  // the VP8L chunk, padded
  WebPFree(still);
  auto put24 = [](Bytes& B, uint32_t V) { B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16)}); };
  Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x02, 0, 0, 0};
  put24(b, W - 1), put24(b, H - 1);
  b.insert(b.end(), {'A', 'N', 'I', 'M', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const auto& [x, y] : At) {
    b.insert(b.end(), {'A', 'N', 'M', 'F'});
    Put32LE(b, uint32_t(16 + vp8l.size()));
    put24(b, x / 2), put24(b, y / 2), put24(b, 1), put24(b, 1), put24(b, 100), b.push_back(0);
    b.insert(b.end(), vp8l.begin(), vp8l.end());
  }
  const uint32_t riff = uint32_t(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + size_t(i)] = uint8_t(riff >> (8 * i));
  return b;
}

TEST(WebPAnimationCanvas, ALargeCanvasMustBeReachedByItsFrames) {
  struct TCase {
    const char* Name;
    uint32_t W, H;
    std::vector<std::pair<uint32_t, uint32_t>> Frames;
    const char* Reason;  // nullptr: loads
  };
  const TCase cases[] = {
      {"five tiny frames on 16384 squared", 16384, 16384, {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}},
       "WebP animation canvas larger than its frames"},
      {"tiny frames on a canvas just over the free size", 2050, 2050, {{0, 0}, {2048, 0}},
       "WebP animation canvas larger than its frames"},
      {"a frame in the far corner", 2050, 2050, {{0, 0}, {2048, 2048}}, nullptr},
      {"a small canvas needs no frames reaching it", 2048, 2048, {{0, 0}}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes file = AnimationOnCanvas(c.W, c.H, c.Frames);
    EXPECT_LT(file.size(), 400u);
    for (const bool paramsOnly : {true, false}) {
      TIEBitmap b;
      TIOParams p;
      const TLoadResult r = LoadBytes(kReadWebP, file, b, p, paramsOnly);
      EXPECT_EQ(r.Aborted, c.Reason != nullptr) << r.Reason;
      if (c.Reason) {
        EXPECT_EQ(r.Reason, c.Reason);
      } else {
        EXPECT_EQ(p.Width(), int32_t(c.W));
        EXPECT_EQ(b.Width(), paramsOnly ? 0 : int32_t(c.W));
      }
    }
  }
}

// ---- HD Photo ----

class HDPFiles : public ToolDir {
 protected:
  void SetUp() override {
    if (!ToolAvailable(QStringLiteral("JxrEncApp")) || !ToolAvailable(QStringLiteral("JxrDecApp")))
      GTEST_SKIP() << "jxrlib tools missing";
  }
};

TEST_F(HDPFiles, ToolFilesDecodeAsTheToolDecodesThem) {
  struct Case {
    const char* Out;
    int Channels;
    QStringList Extra;
  };
  // JxrEncApp reads PNM for grey and RGB; quality 1 is lossless.
  const Case cases[] = {{"rgb.jxr", 3, {QStringLiteral("-q"), QStringLiteral("1")}},
                        {"lossy.jxr", 3, {QStringLiteral("-q"), QStringLiteral("40")}},
                        {"grey.jxr", 1, {QStringLiteral("-q"), QStringLiteral("1")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    const TImage I = Pattern(70, 50, c.Channels);
    const QString src = Path(c.Channels == 3 ? "src.pnm" : "srcg.pnm");
    ASSERT_TRUE(WriteFileBytes(src, FileOf(I)));
    const QString file = Path(c.Out), decoded = file + ".pnm";
    ASSERT_TRUE(Run("JxrEncApp", QStringList{QStringLiteral("-i"), src, QStringLiteral("-o"), file} + c.Extra));
    ASSERT_TRUE(Run("JxrDecApp", {QStringLiteral("-i"), file, QStringLiteral("-o"), decoded}));
    ExpectSameAsTool(kReadHDP, file, decoded, I.W, I.H);
  }
}

TEST_F(HDPFiles, OurFilesDecodeWithTheTool) {
  struct Case {
    const char* Out;
    bool Lossless;
    int Channels;
    double MeanError;
  };
  const Case cases[] = {{"ours.jxr", true, 3, 0}, {"grey.jxr", true, 1, 0}, {"lossy.jxr", false, 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Out);
    TIOParams p;
    p.SetHDP_Lossless(c.Lossless);
    p.SetHDP_ImageQuality(0.9);
    const QString file = Path(c.Out), decoded = file + ".pnm";
    ExpectToolReadsOurs(kWriteHDP, p, Pattern(45, 37, c.Channels), file, "JxrDecApp",
                        {QStringLiteral("-i"), file, QStringLiteral("-o"), decoded}, decoded, c.MeanError);
  }
}

TEST_F(HDPFiles, AlphaRoundTripsThroughOurReaderAndWriter) {
  const TImage I = Pattern(33, 21, 4);
  TIEBitmap b;
  ToBitmap(I, b);
  TIOParams p;
  p.SetHDP_Lossless(true);
  bool aborted = true;
  const Bytes out = SaveBytes(kWriteHDP, b, p, &aborted);
  ASSERT_FALSE(aborted);
  TIEBitmap back;
  TIOParams q;
  const TLoadResult r = LoadBytes(kReadHDP, out, back, q);
  ASSERT_FALSE(r.Aborted) << r.Reason;
  EXPECT_EQ(q.SamplesPerPixel, 4);
  EXPECT_TRUE(SameRGBA(back, ToRGBA(I), I.W, I.H));
}

TEST_F(HDPFiles, AlphaFromTheToolReadsAsTheToolDecodesIt) {
  if (!ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick missing";
  // JxrEncApp takes alpha from TIFF only.
  const TImage I = Pattern(34, 19, 4);
  ASSERT_TRUE(WriteFileBytes(Path("a.pam"), FileOf(I)));
  ASSERT_TRUE(Run("convert", {Path("a.pam"), QStringLiteral("-depth"), QStringLiteral("8"), Path("a.tif")}));
  ASSERT_TRUE(Run("JxrEncApp", {QStringLiteral("-i"), Path("a.tif"), QStringLiteral("-o"), Path("a.jxr"),
                                QStringLiteral("-q"), QStringLiteral("1")}));
  TIEBitmap b;
  TIOParams p;
  const TLoadResult r = LoadBytes(kReadHDP, ToVector(ReadFileBytes(Path("a.jxr"))), b, p);
  ASSERT_FALSE(r.Aborted) << r.Reason;
  EXPECT_EQ(p.SamplesPerPixel, 4);
  EXPECT_TRUE(SameRGBA(b, ToRGBA(I), I.W, I.H));
}

TEST_F(HDPFiles, DamagedFilesFailWithAReason) {
  const TImage I = Pattern(48, 48, 3);
  ASSERT_TRUE(WriteFileBytes(Path("s.pnm"), FileOf(I)));
  ASSERT_TRUE(Run("JxrEncApp", {QStringLiteral("-i"), Path("s.pnm"), QStringLiteral("-o"), Path("s.jxr")}));
  const Bytes whole = ToVector(ReadFileBytes(Path("s.jxr")));
  ExpectFailsWithReason(kReadHDP, {}, "Not an HD Photo file");
  ExpectFailsWithReason(kReadHDP, Bytes(64, 0x49), "Not an HD Photo file");
  ExpectFailsWithReason(kReadHDP, Bytes(whole.begin(), whole.begin() + 24), nullptr);
  ExpectFailsWithReason(kReadHDP, Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)), nullptr);
}

// A file on which jxrlib writes through a null pointer: the decoder runs in
// a child process, so the load fails and the program goes on.
TEST(HDPHostile, AFileThatCrashesTheLibraryOnlyFailsTheLoad) {
  const QByteArray file = ReadFileBytes(QStringLiteral(IE_TEST_DATA_DIR "/hdphoto_decoder_crash.jxr"));
  ASSERT_FALSE(file.isEmpty());
  TIEBitmap b;
  TIOParams p;
  const TLoadResult r = LoadBytes(kReadHDP, ToVector(file), b, p);
  EXPECT_TRUE(r.Aborted);
  EXPECT_EQ(r.Reason, "HD Photo image data is damaged: the decoder failed");
  EXPECT_EQ(b.Width(), 0);
  // The header alone is read without trouble.
  TIOParams q;
  EXPECT_FALSE(LoadBytes(kReadHDP, ToVector(file), b, q, true).Aborted);
  EXPECT_EQ(q.Width(), 12);
}

}  // namespace
