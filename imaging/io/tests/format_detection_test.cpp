#include "imaging/io/format_detection.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromText(std::string_view Text) { return Bytes(Text.begin(), Text.end()); }
Bytes Padded(Bytes b, size_t Size, uint8_t Fill = 0x20) {
  b.resize(std::max(Size, b.size()), Fill);
  return b;
}
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A minimal classic little-endian TIFF: one 1x1 8-bit grey strip; with
// WithDngVersion the directory also names a DNG version.
Bytes TinyTiff(bool WithDngVersion = false) {
  Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) { u16(tag); u16(type); u32(count); u32(value); };
  const uint16_t entries = WithDngVersion ? 7 : 6;
  u16(entries);
  entry(256, 3, 1, 1);
  entry(257, 3, 1, 1);
  entry(258, 3, 1, 8);
  entry(262, 3, 1, 1);
  entry(273, 4, 1, 8 + 2 + uint32_t(entries) * 12 + 4);
  entry(279, 4, 1, 1);
  if (WithDngVersion) entry(50706, 1, 4, 0x00000401);
  u32(0);
  b.push_back(0x80);
  return b;
}

// Detection with test probes for the codecs that are not part of the
// library, and the hooks and registry as the program had them afterwards.
// A file named Name holding Content, and what each detection mode makes of it.
struct TFileCase {
  const char* Name;
  Bytes Content;
  TIOFileType Modes[3];  // content, verify extension, fall back to extension
};

class FormatDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    fSavedHooks = IEDetectionHooks();
    ReplaceProbe(ioPNG, iepoPNG, [](const TIEProbeInput& In) {
      uint8_t head[8] = {};
      return In.StreamSize > 8 && In.Stream->Read(head, 8) == 8 && std::memcmp(head, kPngSignature.data(), 8) == 0;
    });
  }
  void TearDown() override {
    IEDetectionHooks() = fSavedHooks;
    for (const auto& [code, handler] : fSavedHandlers) IERegisterFormatHandler(handler);
    for (TIOFileType code : fFakeCodecs) IEUnregisterStandardCodec(code);
  }
  // Stands in for the content probes of the code's handler until the test ends.
  void ReplaceProbe(TIOFileType Code, TIEProbeOrder Order, std::function<bool(const TIEProbeInput&)> Probe) {
    const TIEFormatHandler* held = IEFormatHandler(Code);
    ASSERT_NE(held, nullptr) << Code;
    fSavedHandlers.emplace(Code, *held);  // the first stays: it is the library's
    TIEFormatHandler handler = *held;
    handler.Probes = {{Order, [Code, Probe](const TIEProbeInput& In) { return Probe(In) ? Code : ioUnknown; }}};
    IERegisterFormatHandler(std::move(handler));
  }
  // Gives a code a registry entry when its codec is not part of the library.
  void EnsureEntry(TIOFileType Code) {
    if (IEFormatInfoFromType(Code) != nullptr) return;
    IERegisterStandardCodec(
        Code, [](TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool) {}, {});
    fFakeCodecs.push_back(Code);
  }
  String WriteFile(const String& Name, const Bytes& Content) {
    const String path = fDir.filePath(Name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(Content.data()), qint64(Content.size()));
    return path;
  }
  void ExpectDetected(const std::vector<TFileCase>& Cases) {
    for (const TFileCase& c : Cases) {
      const String path = WriteFile(QString::fromLatin1(c.Name), c.Content);
      for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(IEDetectFileType(path, mode), c.Modes[mode]) << c.Name << " mode " << mode;
    }
  }
  static TIOFileType Detect(const Bytes& Content) {
    TReadOnlyMemoryStream s(Content.data(), int64_t(Content.size()));
    return IEDetectStreamFileType(&s);
  }

  QTemporaryDir fDir;

 private:
  TIEDetectionHooks fSavedHooks;
  std::map<TIOFileType, TIEFormatHandler> fSavedHandlers;
  std::vector<TIOFileType> fFakeCodecs;
};

struct TStreamCase {
  const char* Name;
  Bytes Content;
  TIOFileType Expected;
};

TEST_F(FormatDetection, FixedByteTestsAndTheirSizeLimits) {
  Bytes jpegAfter149 = Concat(Bytes(149, 0x11), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10});
  Bytes jpegAfter150 = Concat(Bytes(150, 0x11), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10});
  Bytes rawThenJpeg = Concat(Padded(FromText("IIRO"), 16, 1), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10});
  Bytes pcx = Padded({0x0A, 5, 1, 8}, 129, 0);
  const TStreamCase cases[] = {
      {"GIF of 13 bytes is too short", Padded(FromText("GIF89a"), 13), ioUnknown},
      {"GIF of 14 bytes", Padded(FromText("GIF89a"), 14), ioGIF},
      {"JPEG stream header", Padded(FromText("JFIF"), 13, 0), ioJPEG},
      {"JPEG stream header of 12 bytes", Padded(FromText("JFIF"), 12, 0), ioUnknown},
      {"PCX stream header", Padded(FromText("PCX2"), 13, 0), ioPCX},
      {"older PCX header", Padded(FromText("PCX"), 5, 0), ioPCX},
      {"PCX file header", pcx, ioPCX},
      {"PCX file header of 128 bytes", Padded({0x0A, 5, 1, 8}, 128, 0), ioUnknown},
      {"PCX version above 5", Padded({0x0A, 6, 1, 8}, 129, 0), ioUnknown},
      {"TIFF stream header", Padded(FromText("TIFF"), 13, 0), ioTIFF},
      {"TIFF file", TinyTiff(), ioTIFF},
      {"DNG is not taken as TIFF", TinyTiff(true), ioUnknown},
      {"PNG", Padded(kPngSignature, 20, 0), ioPNG},
      {"JPEG 2000 file", Padded({0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, 20, 0), ioJP2},
      {"JPEG 2000 code stream", Padded({0xFF, 0x4F, 0xFF, 0x51}, 20, 0), ioJ2K},
      {"AVI", Padded(Concat(FromText("RIFF...."), FromText("AVI LIST")), 40, 0), ioAVI},
      {"JPEG at 0", Padded({0xFF, 0xD8, 0xFF, 0xE0}, 20, 0), ioJPEG},
      {"JPEG after 149 bytes", jpegAfter149, ioJPEG},
      {"JPEG after 150 bytes", jpegAfter150, ioUnknown},
      {"camera raw header hides a JPEG", rawThenJpeg, ioUnknown},
      {"BMP", Padded(FromText("BM"), 15, 0), ioBMP},
      {"BMP of 14 bytes", Padded(FromText("BM"), 14, 0), ioUnknown},
      {"SVG", FromText("<?xml version=\"1.0\"?>\n<svg width=\"10\"/>"), ioSVG},
      {"SVG in upper case", FromText("<SVG width=\"10\"/>"), ioUnknown},
      {"SVG beyond 500 bytes", Concat(Bytes(497, ' '), FromText("<svg/>")), ioUnknown},
      {"empty stream", {}, ioUnknown},
      {"text", FromText("just some words of text, nothing more"), ioUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(Detect(c.Content), c.Expected) << c.Name;
}

TEST_F(FormatDetection, PositionIsRestoredAndTestsCountFromIt) {
  const Bytes prefix(37, 0x00);
  for (const Bytes& body : {Padded(FromText("GIF89a"), 20), FromText("nothing here at all")}) {
    const Bytes content = Concat(prefix, body);
    TReadOnlyMemoryStream s(content.data(), int64_t(content.size()));
    s.SetPosition(37);
    const TIOFileType found = IEDetectStreamFileType(&s);
    EXPECT_EQ(s.Position(), 37);
    EXPECT_EQ(found, body[0] == 'G' ? ioGIF : ioUnknown);
  }
}

TEST_F(FormatDetection, AFailingProbeEndsDetectionWithoutRaising) {
  ReplaceProbe(ioICO, iepoICO, [](const TIEProbeInput& In) -> bool {
    uint8_t b[3];
    In.Stream->Read(b, 3);
    throw std::runtime_error("probe gave up");
  });
  // A BMP comes after the icon probe: detection ends before reaching it.
  const Bytes bmp = Padded(FromText("BM"), 40, 0);
  TReadOnlyMemoryStream s(bmp.data(), int64_t(bmp.size()));
  s.SetPosition(0);
  EXPECT_EQ(IEDetectStreamFileType(&s), ioUnknown);
  EXPECT_EQ(s.Position(), 0);
}

TEST_F(FormatDetection, ProbesStartAtTheStartPositionEvenAfterOthersMovedIt) {
  std::vector<int64_t> seen;
  auto record = [&seen](const TIEProbeInput& In) {
    seen.push_back(In.Stream->Position());
    uint8_t b[7];
    In.Stream->Read(b, 7);
    return false;
  };
  ReplaceProbe(ioICO, iepoICO, record);
  ReplaceProbe(ioCUR, iepoCUR, record);
  ReplaceProbe(ioTGA, iepoTGA, record);
  const Bytes content = Concat(Bytes(5, 0), FromText("nothing to see here, move along please"));
  TReadOnlyMemoryStream s(content.data(), int64_t(content.size()));
  s.SetPosition(5);
  IEDetectStreamFileType(&s);
  EXPECT_EQ(seen, (std::vector<int64_t>{5, 5, 5}));
}

TEST_F(FormatDetection, PlugInContentTestsRunInRegistryOrderOnTheHead) {
  constexpr TIOFileType kPlugIn = 8300;
  auto info = std::make_unique<TIEFileFormatInfo>(
      kPlugIn, QStringLiteral("Test format"), QStringLiteral("TST"),
      [](TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool) {}, TIEWriteImageStream{},
      [](std::span<const uint8_t> Head, TIOFileType Trying) {
        return Trying == 8300 && Head.size() >= 4 && std::memcmp(Head.data(), "TST!", 4) == 0;
      },
      TIECountImageStream{});
  TIEFileFormatInfo::AddToRegistry(std::move(info));
  EXPECT_EQ(Detect(FromText("TST! some test format content")), kPlugIn);
  EXPECT_EQ(Detect(FromText("TSX! some test format content")), ioUnknown);
  IERemoveFileFormat(kPlugIn);
}

struct TRawHeaderCase {
  const char* Name;
  Bytes Head;
  bool Expected;
};

TEST(CameraRawHeader, HeaderTable) {
  Bytes cr2 = {'I', 'I', 42, 0, 0x10, 0, 0, 0, 'C', 'R', 2, 0, 0, 0, 0, 0, 0};
  Bytes crw = {'I', 'I', 0x1A, 0, 0, 0, 'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R', 2, 0, 0};
  Bytes plainTiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 12, 0, 0, 1, 3, 0, 1, 0, 0};
  const TRawHeaderCase cases[] = {
      {"Olympus IIRO", Padded(FromText("IIRO"), 17, 1), true},
      {"Olympus MMOR", Padded(FromText("MMOR"), 17, 1), true},
      {"Panasonic IIRS", Padded(FromText("IIRS"), 17, 1), true},
      {"Fujifilm", Padded(FromText("FUJIFILMCCD-RAW "), 17, 1), true},
      {"Minolta MRM", Padded(FromText("\x7FMRM"), 17, 1), true},
      {"Minolta MRM after a zero byte", Padded(Concat({0}, FromText("MRM")), 17, 1), false},
      {"Canon CR2", cr2, true},
      {"Canon CRW", crw, true},
      {"plain TIFF", plainTiff, false},
      {"16 bytes only", Padded(FromText("IIRO"), 16, 1), false},
  };
  for (const auto& c : cases) {
    TReadOnlyMemoryStream s(c.Head.data(), int64_t(c.Head.size()));
    EXPECT_EQ(IEIsCameraRawHeader(&s), c.Expected) << c.Name;
    EXPECT_EQ(s.Position(), 0) << c.Name;
  }
}

TEST(OwnProbes, RiffKindsAndSvg) {
  const Bytes riff = {'R', 'I', 'F', 'F', 0x10, 0, 0, 0};
  const Bytes webp = Padded(Concat(riff, FromText("WEBPVP8 ")), 30, 0);
  const Bytes avi = Padded(Concat(riff, FromText("AVI LIST")), 30, 0);
  TReadOnlyMemoryStream w(webp.data(), int64_t(webp.size())), a(avi.data(), int64_t(avi.size()));
  EXPECT_TRUE(IEIsWebPStream(&w));
  EXPECT_FALSE(IEIsAVIStream(&w));
  EXPECT_TRUE(IEIsAVIStream(&a));
  EXPECT_FALSE(IEIsWebPStream(&a));
  const Bytes svg = FromText("<svg/>");
  TReadOnlyMemoryStream s(svg.data(), int64_t(svg.size()));
  EXPECT_TRUE(IEIsSVGStream(&s));
  EXPECT_EQ(s.Position(), 0);
}

// Little-endian fields put into a byte buffer at an offset.
Bytes& PutLE(Bytes& b, size_t Offset, uint32_t Value, int Width) {
  if (b.size() < Offset + size_t(Width)) b.resize(Offset + size_t(Width), 0);
  for (int i = 0; i < Width; ++i) b[Offset + size_t(i)] = uint8_t(Value >> (8 * i));
  return b;
}
Bytes& PutBE(Bytes& b, size_t Offset, uint32_t Value, int Width) {
  if (b.size() < Offset + size_t(Width)) b.resize(Offset + size_t(Width), 0);
  for (int i = 0; i < Width; ++i) b[Offset + size_t(i)] = uint8_t(Value >> (8 * (Width - 1 - i)));
  return b;
}

// An 18-byte Targa header of the given image type and depth, 4 x 3 pixels.
Bytes TargaHeader(uint8_t ImageType, uint8_t Depth, uint8_t ColorMapType = 0) {
  Bytes b(18, 0);
  b[1] = ColorMapType;
  b[2] = ImageType;
  PutLE(b, 12, 4, 2);
  PutLE(b, 14, 3, 2);
  b[16] = Depth;
  return Padded(b, 18 + 4 * 3 * 3, 0x40);
}

// A 26-byte Photoshop header followed by a little padding.
Bytes PsdHeader(uint16_t Version, uint16_t Channels, uint16_t Depth, uint16_t Mode) {
  Bytes b = FromText("8BPS");
  PutBE(b, 4, Version, 2);
  PutBE(b, 12, Channels, 2);
  PutBE(b, 14, 2, 4);
  PutBE(b, 18, 2, 4);
  PutBE(b, 22, Depth, 2);
  PutBE(b, 24, Mode, 2);
  return Padded(b, 40, 0);
}

Bytes DicomFile(bool WithPreamble) {
  Bytes b = WithPreamble ? Bytes(128, 0) : Bytes();
  b = Concat(b, FromText("DICM"));
  return Concat(b, {0x02, 0x00, 0x00, 0x00, 'U', 'L', 0x04, 0x00, 0, 0, 0, 0});
}

// A data set without preamble and marker: two elements of group 8, the
// first implicit (Explicit false) or explicit VR, little- or big-endian.
Bytes BareDicomDataSet(bool Explicit, uint16_t SecondElement = 0x0016, bool BigEndian = false) {
  auto u16 = [&](uint16_t v) {
    return BigEndian ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
  };
  Bytes b = Concat(u16(0x0008), u16(0x0008));
  if (Explicit) b = Concat(Concat(b, FromText("CS")), u16(4));
  else b = BigEndian ? Concat(Concat(b, u16(0)), u16(4)) : Concat(Concat(b, u16(4)), u16(0));
  b = Concat(b, FromText("ORIG"));
  b = Concat(Concat(b, u16(0x0008)), u16(SecondElement));
  return Padded(b, 40, 0);
}

// A DCX file with one page offset (and the table's closing zero).
Bytes DcxFile(uint32_t PageOffset) {
  Bytes b;
  PutLE(b, 0, 987654321u, 4);
  PutLE(b, 4, PageOffset, 4);
  PutLE(b, 8, 0, 4);
  return Concat(b, Padded({0x0A, 5, 1, 8}, 128, 0));
}

// The 18-byte Windows metafile header (type 1, nine words, no parameters),
// behind a placeable header when asked.
Bytes WmfFile(bool Placeable, uint16_t Parameters = 0) {
  Bytes b;
  size_t at = 0;
  if (Placeable) {
    PutLE(b, 0, 0x9AC6CDD7u, 4);
    at = 22;
  }
  PutLE(b, at, 1, 2);
  PutLE(b, at + 2, 9, 2);
  PutLE(b, at + 4, 0x0300, 2);
  PutLE(b, at + 6, 100, 4);
  PutLE(b, at + 16, Parameters, 2);
  return Padded(b, at + 40, 0);
}

Bytes EmfFile(uint32_t Signature) {
  Bytes b;
  PutLE(b, 0, 1, 4);
  PutLE(b, 4, 108, 4);
  PutLE(b, 40, Signature, 4);
  return Padded(b, 108, 0);
}

Bytes LayersFile(int32_t Version) {
  Bytes b = FromText("VAZUZADLAYERS");
  PutLE(b, 13, uint32_t(Version), 4);
  PutLE(b, 17, 0, 4);
  PutLE(b, 21, 0, 4);
  return Padded(b, 40, 0);
}

// The formats whose codec is not in the library are still recognised by
// their signatures, and near misses are not.
TEST_F(FormatDetection, SignaturesOfFormatsWithoutTheirCodec) {
  Bytes shortTarga = TargaHeader(2, 24);
  shortTarga.resize(17);
  const TStreamCase cases[] = {
      {"DICOM with preamble", DicomFile(true), ioDICOM},
      {"DICOM marker without preamble", DicomFile(false), ioUnknown},
      {"DICOM data set, implicit VR, without preamble", BareDicomDataSet(false), ioDICOM},
      {"DICOM data set, explicit VR, without preamble", BareDicomDataSet(true), ioDICOM},
      {"DICOM-like elements out of order", BareDicomDataSet(false, 0x0005), ioUnknown},
      {"DICOM data set, big-endian explicit VR, without preamble", BareDicomDataSet(true, 0x0016, true), ioDICOM},
      {"DICOM-like big-endian elements out of order", BareDicomDataSet(true, 0x0005, true), ioUnknown},
      // No transfer syntax is implicit VR big-endian.
      {"DICOM-like big-endian elements without VR", BareDicomDataSet(false, 0x0016, true), ioUnknown},
      {"Targa true colour", TargaHeader(2, 24), ioTGA},
      {"Targa run-length grey", TargaHeader(11, 8), ioTGA},
      {"Targa colour-mapped", TargaHeader(1, 8, 1), ioTGA},
      {"Targa of depth 7", TargaHeader(2, 7), ioUnknown},
      {"Targa of image type 4", TargaHeader(4, 24), ioUnknown},
      {"Targa of colour-map type 2", TargaHeader(2, 24, 2), ioUnknown},
      {"Targa header cut short", shortTarga, ioUnknown},
      {"DCX", DcxFile(12), ioDCX},
      {"DCX page beyond the end", DcxFile(100000), ioUnknown},
      {"placeable Windows metafile", WmfFile(true), ioWMF},
      {"plain Windows metafile", WmfFile(false), ioWMF},
      {"Windows metafile with parameters", WmfFile(false, 3), ioUnknown},
      {"enhanced metafile", EmfFile(0x464D4520u), ioEMF},
      {"enhanced metafile without its signature", EmfFile(0x464D4521u), ioUnknown},
      {"PSD", PsdHeader(1, 3, 8, 3), ioPSD},
      {"PSB of 32-bit channels", PsdHeader(2, 4, 32, 4), ioPSD},
      {"PSD of version 3", PsdHeader(3, 3, 8, 3), ioUnknown},
      {"PSD of 25 channels", PsdHeader(1, 25, 8, 3), ioUnknown},
      {"PSD of depth 17", PsdHeader(1, 3, 17, 3), ioUnknown},
      {"PSD of colour mode 10", PsdHeader(1, 3, 8, 10), ioUnknown},
      {"layers file", LayersFile(13600), ioLYR},
      {"layers file of version 0", LayersFile(0), ioUnknown},
      {"JPEG 2000 file", Padded({0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, 20, 0), ioJP2},
      {"JPEG 2000 code stream", Padded({0xFF, 0x4F, 0xFF, 0x51}, 20, 0), ioJ2K},
      {"PCX", Padded({0x0A, 5, 1, 8}, 129, 0), ioPCX},
      {"SVG", FromText("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), ioSVG},
  };
  for (const auto& c : cases) EXPECT_EQ(Detect(c.Content), c.Expected) << c.Name;
}

// Formats without a codec keep their entries, so the extension rules know them.
TEST_F(FormatDetection, ExtensionRulesKnowFormatsWithoutTheirCodec) {
  const Bytes text = FromText("not an image, just text that is long enough");
  ExpectDetected({
      {"x.tga", text, {ioUnknown, ioUnknown, ioTGA}},
      {"x.tga", TargaHeader(2, 24), {ioTGA, ioTGA, ioTGA}},
      {"x.dcm", DicomFile(true), {ioDICOM, ioDICOM, ioDICOM}},
      {"x.pcx", text, {ioUnknown, ioUnknown, ioPCX}},
      {"x.psd", PsdHeader(1, 3, 8, 3), {ioPSD, ioPSD, ioPSD}},
      {"x.tga", PsdHeader(1, 3, 8, 3), {ioPSD, ioUnknown, ioPSD}},
  });
}

TEST_F(FormatDetection, FileRulesWeighContentAgainstTheExtension) {
  for (TIOFileType code : {ioPNG, ioRAW, ioJPEG, ioTIFF}) EnsureEntry(code);
  const Bytes png = Padded(kPngSignature, 40, 0);
  const Bytes text = FromText("not an image, just text that is long enough");
  ExpectDetected({
      {"x.nef", TinyTiff(), {ioRAW, ioRAW, ioRAW}},
      {"x.jpg", png, {ioPNG, ioUnknown, ioPNG}},
      {"x.png", text, {ioUnknown, ioUnknown, ioPNG}},
      {"x.png", png, {ioPNG, ioPNG, ioPNG}},
      {"x.tif", TinyTiff(), {ioTIFF, ioTIFF, ioTIFF}},
      {"x.unknownext", text, {ioUnknown, ioUnknown, ioUnknown}},
  });
  EXPECT_EQ(IEDetectFileType(QString(), iedmContent), ioUnknown);
  EXPECT_EQ(IEDetectFileType(fDir.filePath(QStringLiteral("missing.png")), iedmFallbackExtension), ioUnknown);
}

TEST_F(FormatDetection, ImageCountOfTiffPages) {
  const String tiffcp = QStandardPaths::findExecutable(QStringLiteral("tiffcp"));
  if (tiffcp.isEmpty()) GTEST_SKIP() << "tiffcp is not installed";
  const String one = WriteFile(QStringLiteral("one.tif"), TinyTiff());
  const String three = fDir.filePath(QStringLiteral("three.tif"));
  QProcess p;
  p.start(tiffcp, {one, one, one, three});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0);
  EXPECT_EQ(IEGetFileImageCount(three), 3);
  EXPECT_EQ(IEGetFileImageCount(one), 1);
  // A format without a counter has one image.
  EXPECT_EQ(IEGetFileImageCount(WriteFile(QStringLiteral("a.bmp"), Padded(FromText("BM"), 40, 0))), 1);
}

// The viewer counts a file's images only for the kinds that may hold more
// than one: those a format record counts, files no signature tells (they
// may be videos), videos and PDFs; every other kind holds one.
TEST_F(FormatDetection, KindsThatCountTheirImages) {
  const struct {
    TIOFileType Type;
    bool Counts;
  } cases[] = {
      {ioUnknown, true}, {ioAVI, true}, {ioPDF, true}, {ioIMAGEMAGICK_PDF, true}, {ioLEGACYPDF, true},
      {ioTIFF, true},    {ioGIF, true}, {ioBMP, false}, {ioPNG, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IEFileTypeCountsImages(c.Type), c.Counts) << int(c.Type);
}

struct TPdfCase {
  const char* Name;
  const char* Content;
  int32_t Pages;
};

TEST(PdfPageCount, ScanOfThePageTreeRoot) {
  // The scan counts when no PDF library is the engine.
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEImagingEngine engine = settings->PDFEngine();
  settings->SetPDFEngine(ieenNone);
  struct TRestore {
    TIEGlobalSettings* Settings;
    TIEImagingEngine Engine;
    ~TRestore() { Settings->SetPDFEngine(Engine); }
  } restore{settings, engine};
  const TPdfCase cases[] = {
      {"root", "%PDF-1.4\n1 0 obj << /Type /Pages /Kids [3 0 R] /Count 7 >> endobj", 7},
      {"page nodes are skipped",
       "<< /Type /Pages /Parent 1 0 R /Count 2 >> << /Type /Catalog >> << /Type /Pages /Count 12 >>", 12},
      {"no blank between /Type and /Pages", "<< /Type/Pages /Count 3 >>", 0},
      {"count without a blank after it", "<< /Type /Pages /Count 3>>", 0},
      {"count that is no number", "<< /Type /Pages /Count x3 >>", 0},
      {"unterminated dictionary", "<< /Type /Pages /Count 3 ", 0},
      {"no dictionary", "%PDF-1.4 nothing", 0},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("      ") + c.Content;
    TReadOnlyMemoryStream s(text.data(), int64_t(text.size()));
    s.SetPosition(3);
    EXPECT_EQ(IEGetPDFPageCount(&s, QString()), c.Pages) << c.Name;
    EXPECT_EQ(s.Position(), 3) << c.Name;
  }
}

// Real files of every kind through detection: any answer is fine, nothing
// may overread or hang.
TEST(FormatDetectionSamples, HostileAndRealFiles) {
  const QStringList folders = {
      QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images"),
      QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/fail"),
      QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified"),
      QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/corrupt"),
      QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples"),
  };
  int files = 0;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
      const String path = dir.filePath(name);
      for (int mode = 0; mode < 3; ++mode) IEDetectFileType(path, mode);
      ++files;
    }
  }
  if (files == 0) GTEST_SKIP() << "no sample images installed";
}

}  // namespace
