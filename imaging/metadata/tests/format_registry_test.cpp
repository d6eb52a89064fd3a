#include "imaging/metadata/format_registry.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/startup/standard_codecs.h"

#include "imaging/pixel/progress.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every built-in code that has a row in the format table.
constexpr TIOFileType kBuiltInCodes[] = {ioTIFF, ioGIF, ioJPEG, ioPCX, ioBMP, ioBMPRAW, ioICO, ioCUR, ioPNG, ioDICOM,
                                         ioWMF,  ioEMF, ioTGA,  ioPXM, ioWBMP, ioJP2,   ioJ2K, ioPS,  ioPDF, ioDCX,
                                         ioRAW,  ioPSD, ioIEV,  ioALL, ioLYR,  ioSVG,   ioHDP, ioDDS, ioHEIF, ioWEBP,
                                         ioSYSTEM};

int gReads = 0;
void FakeRead(TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool) { ++gReads; }
void FakeWrite(TStream*, TIEBitmap*, TIOParams*, TProgressRec&) {}

std::vector<TIOFileType> RegisteredCodes() {
  std::vector<TIOFileType> codes;
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) codes.push_back(IEGetFileFormat(i)->FileType);
  return codes;
}

// Starts each test from a registry built with no codecs at all and the hooks
// at their defaults, and leaves the registry as the test program had it.
class FormatRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    fWasRegistered = IEFileFormatsRegistered();
    // Every format keeps its record, without a codec: load steps that read
    // by themselves go with it, or they would count as readers.
    for (TIOFileType code : kBuiltInCodes) IEUnregisterStandardCodec(code);
    IEGetGlobalSettings()->SetWICFileTypes(String());
    IESetVectorObjectsEnabled(false);
    IERegisterStandardFormats();
  }
  void TearDown() override {
    for (TIOFileType code : kBuiltInCodes) IEUnregisterStandardCodec(code);
    IEGetGlobalSettings()->SetWICFileTypes(String());
    IESetVectorObjectsEnabled(false);
    IEFreeFileFormats();
    IERegisterBuiltInCodecs();  // the library's own codecs again
    if (fWasRegistered) IERegisterStandardFormats();
  }
  // A codec that reads and writes every built-in code.
  static void RegisterAllCodecs() {
    for (TIOFileType code : kBuiltInCodes) IERegisterStandardCodec(code, FakeRead, FakeWrite);
    IERegisterStandardFormats();
  }
  static void SetWICFileTypes(const String& Value) {
    IEGetGlobalSettings()->SetWICFileTypes(Value);
  }

 private:
  bool fWasRegistered = false;
};

// The codes of the table rows that take part without the system decoder, in
// registration order (HD Photo has a codec of its own).
const std::vector<TIOFileType> kListedCodes = {1,  2,  3,  4,  5,  21, 6,  7,  8,  28, 9,  10, 11, 12, 16,
                                               13, 14, 17, 18, 19, 20, 24, 25, 27, 26, 31, 29, 34, 99};

TEST_F(FormatRegistry, WithoutCodecsEveryFormatIsListedButNoneIsReadable) {
  EXPECT_TRUE(IEFileFormatsRegistered());
  EXPECT_EQ(RegisteredCodes(), kListedCodes);
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) {
    const TIEFileFormatInfo* info = IEGetFileFormat(i);
    SCOPED_TRACE(info->FileType);
    EXPECT_TRUE(info->InternalFormat);
    EXPECT_FALSE(info->ReadFunction);
    EXPECT_FALSE(info->WriteFunction);
    EXPECT_FALSE(info->FullName.isEmpty());
  }
  struct Case {
    const char* extension;
    TIOFileType code;
    const char* name;
  };
  const Case cases[] = {{".pcx", ioPCX, "PaintBrush"},          {"dcm", ioDICOM, "DICOM Medical Image"},
                        {".TGA", ioTGA, "Targa Image"},         {"psb", ioPSD, "Photoshop PSD"},
                        {"j2c", ioJ2K, "JPEG2000 Code Stream"}, {"eps", ioPS, "PostScript"},
                        {"svg", ioSVG, "Scalable Vector Graphics"}, {"webp", ioWEBP, "WebP"},
                        {"jpg", ioJPEG, "JPEG Image"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(IEFileTypeFromExtension(QString::fromLatin1(c.extension)), c.code);
    const TIEFileFormatInfo* info = IEFormatInfoFromExtension(QString::fromLatin1(c.extension));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->FullName, QString::fromLatin1(c.name));
    // Named and known by extension, but never offered as readable.
    String ext = QString::fromLatin1(c.extension);
    if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
    EXPECT_FALSE(IECanReadFile(QStringLiteral("a") + ext, false));
  }
}

TEST_F(FormatRegistry, AllCodecsGiveTheRegistryOrderAndAbilities) {
  RegisterAllCodecs();
  struct Row {
    TIOFileType code;
    bool read, write;
  };
  // The system decoder is absent: WebP is read and written, and the other
  // images of code 99 come last through Qt's readers.
  const Row expected[] = {{1, true, true},   {2, true, true},   {3, true, true},   {4, true, true},
                          {5, true, true},   {21, true, true},  {6, true, true},   {7, true, false},
                          {8, true, true},   {28, true, true},  {9, true, false},  {10, true, false},
                          {11, true, true},  {12, true, true},  {16, true, true},  {13, true, true},
                          {14, true, true},  {17, false, true}, {18, true, true},  {19, true, true},
                          {20, true, false}, {24, true, true},  {25, true, true},  {27, true, true},
                          {26, true, true},  {31, true, true},  {29, true, true},  {34, true, true},
                          {99, true, false}};
  ASSERT_EQ(IEFileFormatCount(), int32_t(std::size(expected)));
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) {
    const TIEFileFormatInfo* info = IEGetFileFormat(i);
    SCOPED_TRACE(info->FileType);
    EXPECT_EQ(info->FileType, expected[i].code);
    EXPECT_EQ(bool(info->ReadFunction), expected[i].read);
    EXPECT_EQ(bool(info->WriteFunction), expected[i].write);
    EXPECT_TRUE(info->InternalFormat);
    ASSERT_TRUE(info->TryFunction);
    EXPECT_FALSE(info->TryFunction({}, info->FileType));
  }
  EXPECT_EQ(IEGetFileFormat(-1), nullptr);
  EXPECT_EQ(IEGetFileFormat(IEFileFormatCount()), nullptr);

  EXPECT_EQ(IEFormatInfoFromType(ioJPEG)->FullName, QStringLiteral("JPEG Image"));
  EXPECT_EQ(IEFormatInfoFromType(ioLYR)->Extensions(), QStringLiteral("IEN;VAZUZAD;LYR"));
  EXPECT_EQ(IEFormatInfoFromType(ioSYSTEM)->FullName, QStringLiteral("Other Windows Images"));
  EXPECT_EQ(RegisteredCodes(), kListedCodes);
  for (TIOFileType absent : {ioDDS, ioHEIF}) EXPECT_EQ(IEFormatInfoFromType(absent), nullptr) << absent;
}

TEST_F(FormatRegistry, CodecsEnableOnlyWhatTheFormatAllows) {
  IERegisterStandardCodec(ioJPEG, FakeRead, {});
  IERegisterStandardCodec(ioCUR, {}, FakeWrite);  // cursors are never written
  IERegisterStandardCodec(ioPS, FakeRead, {});     // PostScript is never read
  IERegisterStandardCodec(12345, FakeRead, FakeWrite);  // not a built-in code
  EXPECT_EQ(RegisteredCodes(), kListedCodes);
  EXPECT_EQ(IEFormatInfoFromType(12345), nullptr);
  const TIEFileFormatInfo* jpeg = IEFormatInfoFromType(ioJPEG);
  EXPECT_TRUE(jpeg->ReadFunction);
  EXPECT_FALSE(jpeg->WriteFunction);
  EXPECT_FALSE(IEFormatInfoFromType(ioCUR)->ReadFunction);
  EXPECT_FALSE(IEFormatInfoFromType(ioCUR)->WriteFunction);
  EXPECT_FALSE(IEFormatInfoFromType(ioPS)->ReadFunction);
  EXPECT_FALSE(IEFormatInfoFromType(ioPS)->WriteFunction);
  EXPECT_FALSE(IEHasStandardCodec(12345));

  // The entry's reader is the codec's own procedure.
  gReads = 0;
  TProgressRec progress;
  jpeg->ReadFunction(nullptr, nullptr, nullptr, progress, false);
  EXPECT_EQ(gReads, 1);
}

TEST_F(FormatRegistry, LateCodecsTakeTheirPlaceAndCanBeWithdrawn) {
  IERegisterStandardCodec(ioTIFF, FakeRead, FakeWrite);
  IERegisterStandardCodec(ioPNG, FakeRead, FakeWrite);
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      ioPLUGINFIRST, QStringLiteral("Plug-in"), QStringLiteral("PLG"), FakeRead, nullptr, nullptr, nullptr));
  IERegisterStandardCodec(ioSYSTEM, FakeRead, {});
  // A built-in entry removed (as a plug-in does with the ones it replaces)
  // comes back at its place among the built-in entries with its codec.
  IERemoveFileFormat(ioBMP);
  IERegisterStandardCodec(ioBMP, FakeRead, FakeWrite);
  std::vector<TIOFileType> withPlugIn = kListedCodes;
  withPlugIn.push_back(ioPLUGINFIRST);
  EXPECT_EQ(RegisteredCodes(), withPlugIn);
  EXPECT_TRUE(IEFormatInfoFromType(ioBMP)->ReadFunction);
  EXPECT_TRUE(IECanReadFile(QStringLiteral("x.bmp"), false));

  IERegisterStandardCodec(ioBMP, {}, FakeWrite);  // re-registration replaces the abilities
  EXPECT_FALSE(IEFormatInfoFromType(ioBMP)->ReadFunction);
  EXPECT_FALSE(IECanReadFile(QStringLiteral("x.bmp"), false));

  IEUnregisterStandardCodec(ioPNG);
  // The format stays known, without its abilities.
  ASSERT_NE(IEFormatInfoFromType(ioPNG), nullptr);
  EXPECT_FALSE(IEFormatInfoFromType(ioPNG)->ReadFunction);
  EXPECT_FALSE(IEFormatInfoFromType(ioPNG)->WriteFunction);
  EXPECT_FALSE(IECanReadFile(QStringLiteral("x.png"), false));
  EXPECT_FALSE(IEHasStandardCodec(ioPNG));
  // The next full registration lists every built-in format again and keeps
  // the codecs still registered.
  IERegisterStandardFormats();
  EXPECT_EQ(RegisteredCodes(), kListedCodes);
  EXPECT_TRUE(IEFormatInfoFromType(ioTIFF)->ReadFunction);
  EXPECT_TRUE(IEFormatInfoFromType(ioSYSTEM)->ReadFunction);
  EXPECT_FALSE(IEFormatInfoFromType(ioPNG)->ReadFunction);
}

bool FakeLoad(TVazuzAdIO&, const TIEFrontEndLoad&) { return true; }
int32_t FakeCountFile(const String&) { return 7; }

TEST_F(FormatRegistry, RecordsGiveTheirEntryWhatTheFormatAllows) {
  const struct {
    TIOFileType Code;
    bool WithRead;
    bool Readable;  // the entry offers reading
  } cases[] = {
      {ioPCX, true, true},     // a listed format with a codec and a load step
      {ioPDF, false, false},   // a listed format loaded by its step alone
      {ioPS, true, false},     // PostScript is never read, whatever a codec offers
      {ioMPEG, true, false},   // a format the registry lists no entry for
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    TIEFormatHandler record = *IEFormatHandler(c.Code);  // what the format is stays
    record.Read = c.WithRead ? TIEReadImageStream(FakeRead) : TIEReadImageStream{};
    record.CountFile = FakeCountFile;
    record.Load = FakeLoad;
    IERegisterFormatHandler(record);
    const TIEFileFormatInfo* entry = IEFormatInfoFromType(c.Code);
    EXPECT_EQ(entry != nullptr && entry->ReadFunction, c.Readable);
    EXPECT_EQ(entry != nullptr, c.Code != ioMPEG);
    EXPECT_EQ(IEHasStandardCodec(c.Code), true);
    const TIEFormatHandler* held = IEFormatHandler(c.Code);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(bool(held->Read), c.WithRead);
    EXPECT_TRUE(held->Load);
    EXPECT_EQ(held->CountFile ? held->CountFile(String()) : 0, 7);

    // Codecs come and go (an outside library unloads, the start-up hands the
    // codecs over again): the record's name and load step stay with the
    // code, nothing reads the format without its codec.
    IEUnregisterStandardCodec(c.Code);
    IERegisterStandardCodec(c.Code, FakeRead, {});
    EXPECT_EQ(IEFormatInfoFromType(c.Code) != nullptr && IEFormatInfoFromType(c.Code)->ReadFunction, c.Code != ioPS &&
                                                                                                       c.Code != ioMPEG);
    IEUnregisterStandardCodec(c.Code);
    held = IEFormatHandler(c.Code);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->Load);
    EXPECT_FALSE(held->CountFile);
    EXPECT_FALSE(held->Read);
    EXPECT_FALSE(IEHasStandardCodec(c.Code));
    EXPECT_EQ(held->FullName, record.FullName);
    entry = IEFormatInfoFromType(c.Code);
    EXPECT_FALSE(entry != nullptr && entry->ReadFunction);
  }
}

TEST_F(FormatRegistry, ExtensionLookups) {
  RegisterAllCodecs();
  struct Case {
    const char* extension;
    TIOFileType code;
  };
  const Case cases[] = {
      {".JPG", ioJPEG}, {"jpg", ioJPEG},  {"Jpg", ioJPEG},   {"jfif", ioJPEG}, {".tif", ioTIFF},
      {"srw", ioRAW},   {"V2", ioDICOM},  {"webp", ioWEBP},  {"", ioUnknown},  {".", ioUnknown},
      {"jp", ioUnknown}, {"..jpg", ioUnknown}, {"avi", ioUnknown},
  };
  for (const Case& c : cases) {
    const TIEFileFormatInfo* info = IEFormatInfoFromExtension(QString::fromLatin1(c.extension));
    EXPECT_EQ(info ? info->FileType : ioUnknown, c.code) << c.extension;
  }
}

TEST_F(FormatRegistry, ExtensionLists) {
  RegisterAllCodecs();
  EXPECT_EQ(IEGetFileTypeExtension(ioJPEG, 0), QStringLiteral("JPEG"));
  EXPECT_EQ(IEGetFileTypeExtension(ioJPEG, 4), QStringLiteral("JFIF"));
  EXPECT_EQ(IEGetFileTypeExtension(ioJPEG, 5), QString());
  EXPECT_EQ(IEGetFileTypeExtension(ioJPEG, -1), QString());
  EXPECT_EQ(IEGetFileTypeExtension(ioLEGACYPDF, 0), QString());
  EXPECT_EQ(IEGetFileTypeExtensionCount(ioRAW), 36);
  EXPECT_EQ(IEGetFileTypeExtensionCount(ioBMPRAW), 0);
  EXPECT_EQ(IEGetFileTypeExtensionCount(ioLEGACYPDF), 0);
  EXPECT_EQ(IEFormatInfoFromType(ioTIFF)->SuitableExtension(), QStringLiteral("tiff"));
  EXPECT_EQ(IEFormatInfoFromType(ioBMPRAW)->SuitableExtension(), QString());

  // An empty token ends the count and the lookup walk; tokens behind it stay
  // readable by index.
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      ioPLUGINFIRST, QStringLiteral("Gap"), QStringLiteral("AAA;;BBB"), FakeRead, nullptr, nullptr, nullptr));
  EXPECT_EQ(IEGetFileTypeExtensionCount(ioPLUGINFIRST), 1);
  EXPECT_EQ(IEGetFileTypeExtension(ioPLUGINFIRST, 2), QStringLiteral("BBB"));
  EXPECT_EQ(IEFormatInfoFromExtension(QStringLiteral("bbb")), nullptr);
  // A token beyond ASCII matches in any case as well; a longer or shorter
  // one does not.
  const QChar upper(0xC4), lower(0xE4);  // A and a with diaeresis
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      TIOFileType(ioPLUGINFIRST + 1), QStringLiteral("Wide"), QStringLiteral("X") + upper + QStringLiteral("B;CD"),
      FakeRead, nullptr, nullptr, nullptr));
  for (const QString& ext : {QStringLiteral("x") + lower + u'b', QStringLiteral(".X") + upper + u'B',
                             QStringLiteral("cd"), QStringLiteral(".Cd")}) {
    const TIEFileFormatInfo* info = IEFormatInfoFromExtension(ext);
    EXPECT_EQ(info ? info->FileType : ioUnknown, TIOFileType(ioPLUGINFIRST + 1)) << ext.toStdString();
  }
  for (const QString& ext : {QStringLiteral("x") + lower, QStringLiteral("x") + lower + QStringLiteral("bc"),
                             QStringLiteral("c"), QStringLiteral("cde")})
    EXPECT_EQ(IEFormatInfoFromExtension(ext), nullptr) << ext.toStdString();
}

TEST_F(FormatRegistry, SystemDecoderListComesFirst) {
  RegisterAllCodecs();
  SetWICFileTypes(QStringLiteral("*.jpg;*.nef"));
  EXPECT_EQ(IEWICExtensionList(), QStringLiteral("JPG;NEF"));
  EXPECT_EQ(IEFileTypeFromExtension(QStringLiteral("jpg")), ioSYSTEM);
  EXPECT_EQ(IEFileTypeFromExtension(QStringLiteral(".NEF")), ioSYSTEM);
  EXPECT_EQ(IEFileTypeFromExtension(QStringLiteral("jpeg")), ioJPEG);
  EXPECT_EQ(IEFormatInfoFromType(ioSYSTEM)->Extensions(), QStringLiteral("JPG;NEF"));
  EXPECT_EQ(IEGetFileTypeExtension(ioSYSTEM, 1), QStringLiteral("NEF"));
  EXPECT_EQ(IEFormatInfoFromType(ioSYSTEM)->SuitableExtension(), QStringLiteral("jpg"));
  EXPECT_TRUE(IECanReadFile(QStringLiteral("a.nef"), false));

  // Without the system decoder's codec an extension it names still belongs to
  // it, but is no longer readable.
  IEUnregisterStandardCodec(ioSYSTEM);
  EXPECT_EQ(IEFileTypeFromExtension(QStringLiteral("jpg")), ioSYSTEM);
  EXPECT_FALSE(IECanReadFile(QStringLiteral("a.nef"), false));
}

TEST_F(FormatRegistry, FileTypeFromExtensionKnowsVideos) {
  RegisterAllCodecs();
  struct Case {
    const char* name;
    TIOFileType code;
  };
  const Case cases[] = {{".mp4", ioMPEG}, {"mkv", ioMPEG},  {".MPG", ioMPEG},    {".wmv", ioWMV},
                        {".avi", ioUnknown}, {".mp", ioUnknown}, {"m", ioUnknown}, {".png", ioPNG}};
  for (const Case& c : cases) EXPECT_EQ(IEFileTypeFromExtension(QString::fromLatin1(c.name)), c.code) << c.name;
  EXPECT_EQ(IEFileTypeFromFileName(QStringLiteral("/photos/a.b/Holiday.JPEG")), ioJPEG);
  EXPECT_EQ(IEFileTypeFromFileName(QStringLiteral("/photos/README")), ioUnknown);
}

TEST_F(FormatRegistry, CanReadFile) {
  RegisterAllCodecs();
  struct Case {
    const char* name;
    bool includeVideo;
    bool expected;
  };
  const Case cases[] = {
      {"a.mkv", false, false}, {"a.mkv", true, true}, {"a.AVI", true, true}, {"a.ps", false, false},
      {"a.iev", false, false}, {"a.all", false, false}, {"a.cur", false, true},
      {"a.jpg", false, true},  {"folder", false, false}, {"a.xyz", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IECanReadFile(QString::fromLatin1(c.name), c.includeVideo), c.expected) << c.name;

  IESetVectorObjectsEnabled(true);
  EXPECT_TRUE(IECanReadFile(QStringLiteral("a.iev"), false));
  // PDF files count as readable exactly when a PDF engine can load them.
  EXPECT_EQ(IECanReadFile(QStringLiteral("a.PDF"), false), IEGetGlobalSettings()->ActivePDFEngine(true) != ieenNone);

  // Without their codecs neither the switch nor a PDF engine makes them readable.
  for (TIOFileType code : {ioIEV, ioPDF, ioPCX}) IEUnregisterStandardCodec(code);
  EXPECT_FALSE(IECanReadFile(QStringLiteral("a.iev"), false));
  EXPECT_FALSE(IECanReadFile(QStringLiteral("a.pdf"), false));
  EXPECT_FALSE(IECanReadFile(QStringLiteral("a.pcx"), false));
}

TEST_F(FormatRegistry, PlugInEntriesAndRemoval) {
  RegisterAllCodecs();
  EXPECT_EQ(IEFormatInfoFromType(ioUnknown), nullptr);
  EXPECT_EQ(IEFormatInfoFromType(ioLEGACYPDF), nullptr);

  int tries = 0;
  auto* plugin = TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      ioLEGACYPDF, QStringLiteral("PDF plug-in"), QStringLiteral("PDF;JPG"), FakeRead, nullptr,
      [&tries](std::span<const uint8_t> Head, TIOFileType) {
        ++tries;
        return Head.size() >= 4;
      },
      nullptr));
  EXPECT_FALSE(plugin->InternalFormat);
  EXPECT_EQ(IEFormatInfoFromType(ioLEGACYPDF), plugin);
  // An extension already registered stays with the earlier entry.
  EXPECT_EQ(IEFileTypeFromExtension(QStringLiteral("pdf")), ioPDF);
  const uint8_t head[] = {'%', 'P', 'D', 'F'};
  EXPECT_TRUE(plugin->TryFunction(head, ioLEGACYPDF));
  EXPECT_EQ(tries, 1);

  // Removing the built-in entry lets the plug-in's extensions resolve to it.
  IERemoveFileFormat(ioPDF);
  EXPECT_EQ(IEFileTypeFromExtension(QStringLiteral("pdf")), ioLEGACYPDF);
  IERemoveFileFormat(ioPDF);  // nothing left to remove
  IERemoveFileFormat(ioLEGACYPDF);
  EXPECT_EQ(IEFormatInfoFromType(ioLEGACYPDF), nullptr);

  EXPECT_EQ(IEAddStandardFormat(500, QStringLiteral("None"), QStringLiteral("NONE"), false, false, {}), nullptr);
  EXPECT_EQ(IEFormatInfoFromType(500), nullptr);
  TIEFileFormatInfo* added = IEAddStandardFormat(500, QStringLiteral("W"), QStringLiteral("WWW"), false, true, {});
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->InternalFormat);
  EXPECT_FALSE(added->ReadFunction);
  EXPECT_TRUE(added->WriteFunction);
}

TEST_F(FormatRegistry, FreeAndAddWithoutRegistry) {
  RegisterAllCodecs();
  IEFreeFileFormats();
  EXPECT_FALSE(IEFileFormatsRegistered());
  EXPECT_EQ(IEFileFormatCount(), 0);
  EXPECT_EQ(IEFormatInfoFromType(ioJPEG), nullptr);
  EXPECT_EQ(IEFormatInfoFromExtension(QStringLiteral("jpg")), nullptr);
  IERemoveFileFormat(ioJPEG);
  // A codec registered while there is no registry waits for the next one.
  IERegisterStandardCodec(ioGIF, FakeRead, FakeWrite);
  EXPECT_FALSE(IEFileFormatsRegistered());
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>());
  EXPECT_EQ(IEFileFormatCount(), 1);
}

TEST(FormatRegistrySupportedInfo, KindsPerCode) {
  struct Case {
    TIOFileType code;
    uint16_t bits;
  };
  const Case cases[] = {{ioTIFF, 1 | 4 | 8 | 16 | 64 | 128 | 256},
                        {ioJPEG, 1 | 4 | 8 | 16 | 32 | 64},
                        {ioPNG, 4 | 8 | 64 | 128},
                        {ioPSD, 4 | 8 | 64},
                        {ioRAW, 4},
                        {ioHDP, 4},
                        {ioDICOM, 2},
                        {ioGIF, 128},
                        {ioTGA, 128},
                        {ioPXM, 128},
                        {ioPDF, 128},
                        {ioLYR, 128},
                        {ioWEBP, 0},
                        {ioBMP, 0},
                        {ioUnknown, 0}};
  for (const Case& c : cases) EXPECT_EQ(IEFileTypeSupportedInfo(c.code).Bits, c.bits) << c.code;
  EXPECT_TRUE(IEFileTypeSupportedInfo(ioJPEG).Contains(ierJPEGMarkers));
}

}  // namespace
