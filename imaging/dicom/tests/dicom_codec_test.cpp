// DICOM reading and writing against dcmtk and GDCM: files we write are
// checked by dcmdump and decoded by dcm2pnm, files the tools make in every
// transfer syntax (lossless JPEG with each predictor, run-length, JPEG 2000,
// big endian, implicit VR) are decoded by us and compared with the pixels
// they came from. Damaged copies fail with a message.
#include "imaging/container/ie_bitmap.h"
#include "imaging/dicom/dicom_reader.h"
#include "imaging/dicom/dicom_writer.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

namespace {

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

constexpr const char* kLittle = "1.2.840.10008.1.2.1";
constexpr const char* kRle = "1.2.840.10008.1.2.5";

// A test image whose samples all differ in their neighbourhood, so that a
// wrong predictor or a swapped byte shows.
std::unique_ptr<TIEBitmap> MakeImage(TIEPixelFormat Format, int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>();
  b->Allocate(W, H, Format);
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = static_cast<uint8_t*>(b->Scanline(y));
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t v = uint32_t(x * 37 + y * 101 + ((x * y) % 13) * 7);
      switch (Format) {
        case ie8g: row[x] = uint8_t(v); break;
        case ie16g: reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v * 97 + (x % 3) * 20000); break;
        case ie24RGB: {
          TRGB& p = reinterpret_cast<TRGB*>(row)[x];
          p = TRGB{uint8_t(v), uint8_t(v * 3 + 50), uint8_t(v * 7 + 9)};
          break;
        }
        case ie1g:
          if (x == 0) std::memset(row, 0, size_t((W + 7) / 8));
          if ((v % 3) == 0) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
          break;
        default: break;
      }
    }
  }
  return b;
}

// Bytes of each row that hold pixels (the container pads rows).
int64_t PixelBytes(const TIEBitmap& B) {
  switch (B.PixelFormat()) {
    case ie1g: return (B.Width() + 7) / 8;
    case ie8g: return B.Width();
    case ie16g: return int64_t(B.Width()) * 2;
    case ie24RGB: return int64_t(B.Width()) * 3;
    default: return 0;
  }
}

::testing::AssertionResult SamePixels(TIEBitmap& A, TIEBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat())
    return ::testing::AssertionFailure() << "size or format differ: " << A.Width() << "x" << A.Height() << " fmt "
                                         << int(A.PixelFormat()) << " vs " << B.Width() << "x" << B.Height()
                                         << " fmt " << int(B.PixelFormat());
  for (int32_t y = 0; y < A.Height(); ++y)
    if (std::memcmp(A.Scanline(y), B.Scanline(y), size_t(PixelBytes(A))) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  return ::testing::AssertionSuccess();
}

// Writes Frames (all of one size and format) with the transfer syntax.
std::vector<uint8_t> WriteDicom(const std::vector<TIEBitmap*>& Frames, const char* TransferSyntax) {
  TIOParams params;
  params.DICOM_Tags()->SetTagString(0x0002, 0x0010, TransferSyntax, true);
  params.DICOM_Tags()->SetTagString(0x0010, 0x0010, "Test^Patient", true);
  params.SetBitDepthFromPixelFormat(Frames[0]->PixelFormat());
  params.SetWidth(Frames[0]->Width());
  params.SetHeight(Frames[0]->Height());
  TMemoryStream out;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  auto context = IEDicomBeginWrite(&out, &params, int32_t(Frames.size()), progress, true);
  for (TIEBitmap* f : Frames) IEDicomWriteFrame(context.get(), f, nullptr);
  IEDicomEndWrite(std::move(context));
  return out.Bytes();
}

struct TRead {
  std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
  TIOParams Params;
  bool Aborted = false;
  std::string Failure;
};

// Reads frame Index with raw values (no window stretch on unsigned data).
std::unique_ptr<TRead> ReadDicom(const std::vector<uint8_t>& Bytes, int32_t Index = 0,
                                 TIEDicomRange Range = iedrSetBlackWhite) {
  auto r = std::make_unique<TRead>();
  TMemoryStream in;
  in.Bytes() = Bytes;
  in.SetPosition(0);
  r->Params.DICOM_Range = Range;
  r->Params.SetImageIndex(Index);
  TProgressRec progress = ProgressInitAbortOnly(r->Aborted, true);
  ProgressTakeFailure();
  IEReadDicomStream(&in, r->Bitmap.get(), &r->Params, progress, false);
  r->Failure = ProgressTakeFailure();
  return r;
}

std::vector<uint8_t> ReadFileBytes(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return std::vector<uint8_t>(a.begin(), a.end());
}

void WriteFileBytes(const QString& Path, const std::vector<uint8_t>& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(Bytes.data()), qint64(Bytes.size()));
}

// A file made from ours by an outside converter.
struct TConversion {
  const char* Name;
  TIEPixelFormat Format;
  const char* Tool;
  QStringList Args;  // input and output paths are appended
};

class DicomToolInput : public ::testing::TestWithParam<TConversion> {};

TEST_P(DicomToolInput, DecodesToTheOriginalPixels) {
  const TConversion& c = GetParam();
  if (!ToolAvailable(c.Tool)) GTEST_SKIP() << c.Tool << " is not installed";
  QTemporaryDir dir;
  auto image = MakeImage(c.Format, 67, 45);
  const QString in = dir.filePath("in.dcm"), out = dir.filePath("out.dcm");
  WriteFileBytes(in, WriteDicom({image.get()}, kLittle));
  const auto result = RunTool(c.Tool, QStringList(c.Args) << in << out);
  ASSERT_TRUE(result.Ok()) << c.Tool << " refused our file: " << result.Err.toStdString();
  auto read = ReadDicom(ReadFileBytes(out));
  ASSERT_FALSE(read->Aborted) << read->Failure;
  EXPECT_TRUE(SamePixels(*read->Bitmap, *image));
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, DicomToolInput,
    ::testing::Values(
        TConversion{"BigEndian16", ie16g, "dcmconv", {"+tb"}}, TConversion{"BigEndian8", ie8g, "dcmconv", {"+tb"}},
        TConversion{"BigEndianRGB", ie24RGB, "dcmconv", {"+tb"}},
        TConversion{"Implicit16", ie16g, "dcmconv", {"+ti"}}, TConversion{"Implicit1bit", ie1g, "dcmconv", {"+ti"}},
        TConversion{"LosslessSv1_16", ie16g, "dcmcjpeg", {"+el", "+sv", "1"}},
        TConversion{"LosslessSv2_16", ie16g, "dcmcjpeg", {"+el", "+sv", "2"}},
        TConversion{"LosslessSv3_16", ie16g, "dcmcjpeg", {"+el", "+sv", "3"}},
        TConversion{"LosslessSv4_16", ie16g, "dcmcjpeg", {"+el", "+sv", "4"}},
        TConversion{"LosslessSv5_16", ie16g, "dcmcjpeg", {"+el", "+sv", "5"}},
        TConversion{"LosslessSv6_16", ie16g, "dcmcjpeg", {"+el", "+sv", "6"}},
        TConversion{"LosslessSv7_16", ie16g, "dcmcjpeg", {"+el", "+sv", "7"}},
        TConversion{"LosslessSv1First", ie16g, "dcmcjpeg", {"+e1"}},
        TConversion{"LosslessSv1_8", ie8g, "dcmcjpeg", {"+e1"}},
        TConversion{"LosslessSv7_8", ie8g, "dcmcjpeg", {"+el", "+sv", "7"}},
        TConversion{"LosslessRGB", ie24RGB, "dcmcjpeg", {"+e1"}},
        TConversion{"LosslessSv4RGB", ie24RGB, "dcmcjpeg", {"+el", "+sv", "4"}},
        TConversion{"LosslessSv7RGB", ie24RGB, "dcmcjpeg", {"+el", "+sv", "7"}},
        TConversion{"Rle16", ie16g, "dcmcrle", {}},
        TConversion{"Rle8", ie8g, "dcmcrle", {}}, TConversion{"RleRGB", ie24RGB, "dcmcrle", {}},
        TConversion{"GdcmRle16", ie16g, "gdcmconv", {"--rle"}},
        TConversion{"GdcmJ2k16", ie16g, "gdcmconv", {"--j2k"}}, TConversion{"GdcmJ2k8", ie8g, "gdcmconv", {"--j2k"}},
        TConversion{"GdcmLosslessJpeg16", ie16g, "gdcmconv", {"--jpeg"}},
        TConversion{"Deflated16", ie16g, "dcmconv", {"+td"}}, TConversion{"Deflated8", ie8g, "dcmconv", {"+td"}},
        TConversion{"DeflatedRGB", ie24RGB, "dcmconv", {"+td"}},
        TConversion{"GdcmDeflated16", ie16g, "gdcmconv", {"--deflated"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// What we write is read by dcmtk to the same pixels.
struct TWriteCase {
  const char* Name;
  TIEPixelFormat Format;
  const char* TransferSyntax;
};

class DicomWrittenFile : public ::testing::TestWithParam<TWriteCase> {};

// The pixels of a 16-bit ASCII PGM or PPM from dcm2pnm +opw.
std::vector<uint32_t> ReadAsciiPnm(const QByteArray& Text, int& W, int& H) {
  const QList<QByteArray> words = Text.simplified().split(' ');
  std::vector<uint32_t> v;
  if (words.size() < 4) return v;
  W = words[1].toInt();
  H = words[2].toInt();
  for (qsizetype i = 4; i < words.size(); ++i) v.push_back(words[i].toUInt());
  return v;
}

TEST_P(DicomWrittenFile, DcmtkAcceptsAndDecodesIt) {
  const TWriteCase& c = GetParam();
  auto image = MakeImage(c.Format, 33, 21);
  const std::vector<uint8_t> bytes = WriteDicom({image.get()}, c.TransferSyntax);
  // Our own reader gives the pixels back.
  auto read = ReadDicom(bytes);
  ASSERT_FALSE(read->Aborted) << read->Failure;
  EXPECT_TRUE(SamePixels(*read->Bitmap, *image));
  if (!ToolAvailable("dcmdump") || !ToolAvailable("dcm2pnm")) GTEST_SKIP() << "dcmtk is not installed";
  QTemporaryDir dir;
  const QString path = dir.filePath("ours.dcm");
  WriteFileBytes(path, bytes);
  const auto dump = RunTool("dcmdump", {"-ll", "warn", path});
  ASSERT_TRUE(dump.Ok()) << dump.Err.toStdString();
  EXPECT_TRUE(dump.Err.isEmpty()) << dump.Err.toStdString();
  // The pixel data's VR and the bits as another reader sees them.
  const bool words = c.Format == ie16g && std::strcmp(c.TransferSyntax, kRle) != 0;
  EXPECT_TRUE(dump.Out.contains(words ? "(7fe0,0010) OW" : "(7fe0,0010) OB")) << dump.Out.toStdString();
  const int bits = c.Format == ie16g ? 16 : c.Format == ie1g ? 1 : 8;
  EXPECT_TRUE(dump.Out.contains(QByteArray("(0028,0100) US ") + QByteArray::number(bits))) << dump.Out.toStdString();
  // The validator of the standard's object definitions finds no error but
  // one it cannot decide: laterality is required only of paired body parts,
  // which a secondary capture does not name (and claiming one would be
  // false).
  if (ToolAvailable("dciodvfy")) {
    const auto check = RunTool("dciodvfy", {path});
    for (const QByteArray& line : (check.Out + check.Err).split('\n'))
      if (line.startsWith("Error") && !line.contains("Element=<Laterality>"))
        ADD_FAILURE() << c.Name << ": " << line.toStdString();
  }
  if (c.Format == ie1g) return;  // dcm2pnm scales bi-level output; dcmdump is the check
  // 16-bit output for 16-bit data, 8-bit otherwise: both exact.
  const auto pnm = RunTool("dcm2pnm", {c.Format == ie16g ? "+opw" : "+opb", path});
  ASSERT_TRUE(pnm.Ok()) << pnm.Err.toStdString();
  int w = 0, h = 0;
  const std::vector<uint32_t> v = ReadAsciiPnm(pnm.Out, w, h);
  ASSERT_EQ(w, image->Width());
  ASSERT_EQ(h, image->Height());
  const int samples = c.Format == ie24RGB ? 3 : 1;
  ASSERT_EQ(v.size(), size_t(w) * size_t(h) * size_t(samples));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t* p = &v[(size_t(y) * size_t(w) + size_t(x)) * size_t(samples)];
      const uint8_t* row = static_cast<const uint8_t*>(image->Scanline(y));
      switch (c.Format) {
        case ie16g: ASSERT_EQ(p[0], reinterpret_cast<const uint16_t*>(row)[x]) << x << "," << y; break;
        case ie8g: ASSERT_EQ(p[0], row[x]) << x << "," << y; break;
        default: {
          const TRGB& q = reinterpret_cast<const TRGB*>(row)[x];
          ASSERT_EQ(p[0], q.r) << x << "," << y;
          ASSERT_EQ(p[1], q.g) << x << "," << y;
          ASSERT_EQ(p[2], q.b) << x << "," << y;
        }
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DicomWrittenFile,
                         ::testing::Values(TWriteCase{"Native16", ie16g, kLittle},
                                           TWriteCase{"Native8", ie8g, kLittle},
                                           TWriteCase{"NativeRGB", ie24RGB, kLittle},
                                           TWriteCase{"Native1bit", ie1g, kLittle},
                                           TWriteCase{"BigEndian16", ie16g, "1.2.840.10008.1.2.2"},
                                           TWriteCase{"Rle16", ie16g, kRle}, TWriteCase{"Rle8", ie8g, kRle},
                                           TWriteCase{"RleRGB", ie24RGB, kRle},
                                           TWriteCase{"ImplicitBecomesExplicit", ie16g, "1.2.840.10008.1.2"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Progressive JPEG frames (spectral selection, full progression), which
// libjpeg decodes, come out as dcmdjpeg decodes them.
struct TProgressiveCase {
  const char* Name;
  TIEPixelFormat Format;
  const char* Process;  // dcmcjpeg's option
};

class DicomProgressiveJpeg : public ::testing::TestWithParam<TProgressiveCase> {};

TEST_P(DicomProgressiveJpeg, DecodesAsDcmtkDoes) {
  const TProgressiveCase& c = GetParam();
  if (!ToolAvailable("dcmcjpeg") || !ToolAvailable("dcmdjpeg")) GTEST_SKIP() << "dcmtk is not installed";
  QTemporaryDir dir;
  auto image = MakeImage(c.Format, 67, 45);
  const QString in = dir.filePath("in.dcm"), coded = dir.filePath("coded.dcm"), back = dir.filePath("back.dcm");
  WriteFileBytes(in, WriteDicom({image.get()}, kLittle));
  const auto enc = RunTool("dcmcjpeg", {c.Process, in, coded});
  ASSERT_TRUE(enc.Ok()) << enc.Err.toStdString();
  const auto dec = RunTool("dcmdjpeg", {coded, back});
  ASSERT_TRUE(dec.Ok()) << dec.Err.toStdString();
  auto ours = ReadDicom(ReadFileBytes(coded));
  ASSERT_FALSE(ours->Aborted) << ours->Failure;
  auto theirs = ReadDicom(ReadFileBytes(back));
  ASSERT_FALSE(theirs->Aborted) << theirs->Failure;
  ASSERT_EQ(ours->Bitmap->PixelFormat(), theirs->Bitmap->PixelFormat());
  ASSERT_EQ(ours->Bitmap->Width(), 67);
  ASSERT_EQ(ours->Bitmap->Height(), 45);
  // The same inverse transform on both sides, up to its rounding.
  int maxDiff = 0;
  for (int32_t y = 0; y < 45; ++y) {
    const uint8_t* a = static_cast<const uint8_t*>(ours->Bitmap->Scanline(y));
    const uint8_t* b = static_cast<const uint8_t*>(theirs->Bitmap->Scanline(y));
    for (int64_t i = 0; i < PixelBytes(*ours->Bitmap); ++i)
      maxDiff = std::max(maxDiff, std::abs(int(a[i]) - int(b[i])));
  }
  EXPECT_LE(maxDiff, 1);
}

INSTANTIATE_TEST_SUITE_P(Processes, DicomProgressiveJpeg,
                         ::testing::Values(TProgressiveCase{"Progressive8", ie8g, "+ep"},
                                           TProgressiveCase{"ProgressiveRGB", ie24RGB, "+ep"},
                                           TProgressiveCase{"Spectral8", ie8g, "+es"},
                                           TProgressiveCase{"SpectralRGB", ie24RGB, "+es"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// JPEG-LS frames (no decoder here) are refused by name, not as damage.
TEST(DicomJpegLs, ToolMadeFilesSayTheyAreNotSupported) {
  if (!ToolAvailable("dcmcjpls")) GTEST_SKIP() << "dcmcjpls is not installed";
  struct TCase {
    const char* Option;
    const char* Message;
  };
  const TCase cases[] = {
      {"+el", "DICOM transfer syntax 1.2.840.10008.1.2.4.80 (JPEG-LS lossless) is not supported"},
      {"+en", "DICOM transfer syntax 1.2.840.10008.1.2.4.81 (JPEG-LS near-lossless) is not supported"},
  };
  QTemporaryDir dir;
  auto image = MakeImage(ie16g, 30, 20);
  const QString in = dir.filePath("in.dcm"), coded = dir.filePath("ls.dcm");
  WriteFileBytes(in, WriteDicom({image.get()}, kLittle));
  for (const TCase& c : cases) {
    const auto enc = RunTool("dcmcjpls", {c.Option, in, coded});
    ASSERT_TRUE(enc.Ok()) << enc.Err.toStdString();
    const std::vector<uint8_t> bytes = ReadFileBytes(coded);
    auto read = ReadDicom(bytes);
    EXPECT_TRUE(read->Aborted) << c.Option;
    EXPECT_EQ(read->Failure, c.Message) << c.Option;
    // The frame count and the tags are still read.
    TMemoryStream s;
    s.Bytes() = bytes;
    EXPECT_EQ(IEDicomStreamImageCount(&s), 1) << c.Option;
  }
}

TEST(DicomMultiFrame, EachFrameReadsBackAndAnIndexPastTheEndGivesTheLast) {
  std::vector<std::unique_ptr<TIEBitmap>> frames;
  std::vector<TIEBitmap*> raw;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(MakeImage(ie16g, 20 + 0, 10));
    uint16_t* first = static_cast<uint16_t*>(frames.back()->Scanline(0));
    first[0] = uint16_t(1000 * (i + 1));
    raw.push_back(frames.back().get());
  }
  for (const char* ts : {kLittle, kRle}) {
    const std::vector<uint8_t> bytes = WriteDicom(raw, ts);
    TMemoryStream in;
    in.Bytes() = bytes;
    EXPECT_EQ(IEDicomStreamImageCount(&in), 3) << ts;
    for (int index : {0, 1, 2, 10}) {
      auto read = ReadDicom(bytes, index);
      ASSERT_FALSE(read->Aborted) << ts << " frame " << index << ": " << read->Failure;
      EXPECT_TRUE(SamePixels(*read->Bitmap, *frames[size_t(std::min(index, 2))])) << ts << " frame " << index;
    }
  }
}

TEST(DicomDamagedFile, TruncatedCopiesFailWithAMessage) {
  auto image = MakeImage(ie16g, 40, 30);
  const std::vector<uint8_t> whole = WriteDicom({image.get()}, kLittle);
  const std::vector<uint8_t> rle = WriteDicom({image.get()}, kRle);
  struct TCut {
    const char* Name;
    const std::vector<uint8_t>* Source;
    size_t Keep;
    const char* Message;
  };
  const TCut cuts[] = {
      {"native pixel data cut", &whole, whole.size() - 100, "DICOM file truncated: the pixel data stops short"},
      {"native cut before pixels", &whole, 300, "DICOM file truncated before its pixel data"},
      {"run-length frame cut", &rle, rle.size() - 200, "DICOM file truncated: the frame runs past the end"},
  };
  for (const TCut& c : cuts) {
    std::vector<uint8_t> bytes(c.Source->begin(), c.Source->begin() + std::ptrdiff_t(c.Keep));
    auto read = ReadDicom(bytes);
    EXPECT_TRUE(read->Aborted) << c.Name;
    EXPECT_EQ(read->Failure, c.Message) << c.Name;
  }
  // Pixel data that ends exactly where the file ends is whole.
  auto read = ReadDicom(whole);
  EXPECT_FALSE(read->Aborted) << read->Failure;
}

}  // namespace
