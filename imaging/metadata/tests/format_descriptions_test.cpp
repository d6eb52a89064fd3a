#include "imaging/metadata/format_descriptions.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/ie_language.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

void FakeRead(TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool) {}

constexpr TIOFileType kDescribedCodes[] = {ioTIFF, ioGIF, ioJPEG, ioBMP, ioPNG, ioJP2, ioJ2K, ioRAW, ioPCX};

// A registry that knows the described formats, whatever codecs the test
// program has; the registry and the message language are given back after.
class FormatDescriptions : public ::testing::Test {
 protected:
  void SetUp() override {
    fWasRegistered = IEFileFormatsRegistered();
    for (TIOFileType code : kDescribedCodes) {
      fHadCodec.push_back(IEHasStandardCodec(code));
      if (!IEHasStandardCodec(code)) IERegisterStandardCodec(code, FakeRead, {});
    }
    IERegisterStandardFormats();
    fLanguage = IEGetGlobalSettings()->MsgLanguage();
    IEGetGlobalSettings()->SetMsgLanguage(msEnglish);
  }
  void TearDown() override {
    IESetSystemLanguageId(std::nullopt);
    IEGetGlobalSettings()->SetMsgLanguage(fLanguage);
    for (size_t i = 0; i < std::size(kDescribedCodes); ++i)
      if (!fHadCodec[i]) IEUnregisterStandardCodec(kDescribedCodes[i]);
    if (fWasRegistered)
      IERegisterStandardFormats();
    else
      IEFreeFileFormats();
  }

 private:
  bool fWasRegistered = false;
  std::vector<bool> fHadCodec;
  TMsgLanguage fLanguage = msSystem;
};

struct FileTypeCase {
  const char* Name;
  std::function<void(TIOParams&)> Set;
  String Expected;
};

TEST_F(FormatDescriptions, FileTypeStrNamesFormatExtensionAndDetail) {
  const FileTypeCase cases[] = {
      {"fresh record", [](TIOParams&) {}, QString()},
      {"code without entry", [](TIOParams& p) { p.FileType = 9999; }, QString()},
      {"TIFF LZW",
       [](TIOParams& p) {
         p.FileType = ioTIFF;
         p.TIFF_Compression = ioTIFF_LZW;
       },
       QStringLiteral("TIFF Image (TIFF LZW)")},
      {"TIFF Group 3 2D",
       [](TIOParams& p) {
         p.FileType = ioTIFF;
         p.TIFF_Compression = ioTIFF_G3FAX2D;
       },
       QStringLiteral("TIFF Image (TIFF Group 3 Fax 2D)")},
      {"TIFF old JPEG",
       [](TIOParams& p) {
         p.FileType = ioTIFF;
         p.TIFF_Compression = ioTIFF_OLDJPEG;
       },
       QStringLiteral("TIFF Image (TIFF Jpeg v5)")},
      {"TIFF unknown compression",
       [](TIOParams& p) {
         p.FileType = ioTIFF;
         p.TIFF_Compression = ioTIFF_UNKNOWN;
       },
       QStringLiteral("TIFF Image (TIFF)")},
      {"GIF interlaced",
       [](TIOParams& p) {
         p.FileType = ioGIF;
         p.GIF_Interlaced = true;
       },
       QStringLiteral("GIF Image (GIF Interlaced)")},
      {"GIF plain", [](TIOParams& p) { p.FileType = ioGIF; }, QStringLiteral("GIF Image (GIF)")},
      {"JPEG YCbCr",
       [](TIOParams& p) {
         p.FileType = ioJPEG;
         p.JPEG_ColorSpace = ioJPEG_YCbCr;
       },
       QStringLiteral("JPEG Image (JPEG YCbCr)")},
      {"JPEG RGB",
       [](TIOParams& p) {
         p.FileType = ioJPEG;
         p.JPEG_ColorSpace = ioJPEG_RGB;
       },
       QStringLiteral("JPEG Image (JPEG)")},
      {"JPEG grey",
       [](TIOParams& p) {
         p.FileType = ioJPEG;
         p.JPEG_ColorSpace = ioJPEG_GRAYLEV;
       },
       QStringLiteral("JPEG Image (JPEG Gray Scale)")},
      {"BMP v3 header",
       [](TIOParams& p) {
         p.FileType = ioBMP;
         p.BMP_Version = ioBMP_V3;
       },
       QStringLiteral("Windows Bitmap (BMP)")},
      {"BMP OS/2",
       [](TIOParams& p) {
         p.FileType = ioBMP;
         p.BMP_Version = ioBMP_BMOS2V2;
       },
       QStringLiteral("Windows Bitmap (BMP OS/2 v2)")},
      {"PNG interlaced",
       [](TIOParams& p) {
         p.FileType = ioPNG;
         p.PNG_Interlaced = true;
       },
       QStringLiteral("Portable Network Graphics (PNG Interlaced)")},
      {"JPEG 2000 file",
       [](TIOParams& p) {
         p.FileType = ioJP2;
         p.J2000_ColorSpace = ioJ2000_GRAYLEV;
       },
       QStringLiteral("JPEG2000 (JP2 Gray Scale)")},
      {"JPEG 2000 code stream",
       [](TIOParams& p) {
         p.FileType = ioJ2K;
         p.J2000_ColorSpace = ioJ2000_YCbCr;
       },
       QStringLiteral("JPEG2000 Code Stream (J2K YCbCr)")},
      {"camera name trimmed",
       [](TIOParams& p) {
         p.FileType = ioRAW;
         p.RAW_Camera = " Canon EOS\t\r";
       },
       QStringLiteral("Camera Raw Image (CRW Canon EOS)")},
      {"camera name of 15 bytes",
       [](TIOParams& p) {
         p.FileType = ioRAW;
         p.RAW_Camera = "NIKON D850 Pro5";
       },
       QStringLiteral("Camera Raw Image (CRW NIKON D850 Pro5)")},
      {"camera name of 16 bytes",
       [](TIOParams& p) {
         p.FileType = ioRAW;
         p.RAW_Camera = "NIKON D850 Pro56";
       },
       QStringLiteral("Camera Raw Image (CRW)")},
      {"format without details", [](TIOParams& p) { p.FileType = ioPCX; }, QStringLiteral("PaintBrush (PCX)")},
  };
  for (const FileTypeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIOParams p;
    c.Set(p);
    EXPECT_EQ(p.FileTypeStr(), c.Expected);
  }
}

struct ImageInfoCase {
  int32_t Width, Height, Samples, Bits;
  const char* Expected;  // "," stands for the thousands separator
};

String WithSeparator(const char* Text) {
  return QString::fromUtf8(Text)
      .replace(u',', FormatSettings.ThousandSeparator)
      .replace(QStringLiteral("%c"), QStringLiteral(","));
}

void ExpectImageInfo(const ImageInfoCase& c) {
  SCOPED_TRACE(QStringLiteral("%1x%2 %3x%4").arg(c.Width).arg(c.Height).arg(c.Samples).arg(c.Bits).toStdString());
  TIOParams p;
  p.OriginalWidth = c.Width;
  p.OriginalHeight = c.Height;
  p.SamplesPerPixel = c.Samples;
  p.BitsPerSample = c.Bits;
  EXPECT_EQ(p.ImageInfoStr(), WithSeparator(c.Expected));
}

TEST_F(FormatDescriptions, ImageInfoStrInEnglish) {
  // "%c" is the comma between the two parts.
  const ImageInfoCase cases[] = {
      {640, 480, 3, 8, "640 x 480 pixels%c 16M Colors"},
      {640, 480, 1, 8, "640 x 480 pixels%c 256 Colors"},
      {640, 480, 1, 1, "640 x 480 pixels%c 2 Colors"},
      {640, 480, 4, 8, "640 x 480 pixels%c 16M Colors"},
      {640, 480, 1, 16, "640 x 480 pixels%c 65,536 Colors"},
      {640, 480, 2, 8, "640 x 480 pixels%c 65,536 Colors"},
      {640, 480, 1, 4, "640 x 480 pixels%c 16 Colors"},
      {640, 480, 3, 16, "640 x 480 pixels%c 48 bit Colors"},
      {640, 480, 3, 32, "640 x 480 pixels%c RGB HDR"},
      {0, 480, 3, 8, "16M Colors"},
      {640, 0, 1, 1, "2 Colors"},
      {640, 480, 0, 8, "640 x 480 pixels"},
      {0, 0, 0, 0, ""},
      // Depths of 2^32 colours and more name their bits.
      {640, 480, 1, 32, "640 x 480 pixels%c 32 bit Colors"},
      {640, 480, 4, 16, "640 x 480 pixels%c 64 bit Colors"},
      {640, 480, 1, 31, "640 x 480 pixels%c 2,147,483,648 Colors"},
  };
  for (const ImageInfoCase& c : cases) ExpectImageInfo(c);
}

TEST_F(FormatDescriptions, SixteenMillionIsAWordOnlyInEnglish) {
  // An English session with the language left to the system is English.
  IEGetGlobalSettings()->SetMsgLanguage(msSystem);
  IESetSystemLanguageId(TIELanguageId{9, 1});
  ExpectImageInfo({640, 480, 3, 8, "640 x 480 pixels%c 16M Colors"});
  IESetSystemLanguageId(TIELanguageId{7, 1});
  ExpectImageInfo({640, 480, 3, 8, "640 x 480 pixels%c 16,777,216 Colors"});
  ExpectImageInfo({640, 480, 4, 8, "640 x 480 pixels%c 16,777,216 Colors"});
  ExpectImageInfo({640, 480, 1, 8, "640 x 480 pixels%c 256 Colors"});
}

TEST_F(FormatDescriptions, DescriptionsChangeNothing) {
  TIOParams p;
  p.FileType = ioJPEG;
  p.OriginalWidth = 10;
  p.OriginalHeight = 20;
  (void)p.FileTypeStr();
  (void)p.ImageInfoStr();
  EXPECT_EQ(p.DICOM_TagsOrNull(), nullptr);
  EXPECT_FALSE(p.OutputICCProfile_Assigned());
  EXPECT_EQ(p.OriginalWidth, 10);
}

}  // namespace
