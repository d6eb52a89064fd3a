#include "imaging/io/ie_global_settings.h"

#include "imaging/pixel/ie_types.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <array>

namespace {

// Every test starts from a freshly made global instance and leaves one behind.
class GlobalSettings : public ::testing::Test {
 protected:
  void SetUp() override { Renew(); }
  void TearDown() override { Renew(); }
  static void Renew() {
    IEFreeGlobalSettings();
    IECreateGlobalSettings();
  }
};

TEST_F(GlobalSettings, DefaultsOfANewInstance) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->Authoritative());
  int32_t r = 0, g = 0, b = 0;
  s->GetColorToGrayCoefficients(r, g, b);
  EXPECT_EQ(r, 21);
  EXPECT_EQ(g, 71);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(s->DefMinFileSize(), -1);
  EXPECT_TRUE(s->AutoLocateOnDisk());
  EXPECT_TRUE(s->AutoFragmentBitmap());
  EXPECT_FALSE(s->AutoAdjustDPI());
  EXPECT_TRUE(s->TempPath().isEmpty());
  EXPECT_EQ(s->DefaultDpiX(), 300);
  EXPECT_EQ(s->DefaultDpiY(), 300);
  EXPECT_TRUE(s->ApplyColorProfileOnRendering());
  EXPECT_FALSE(s->UseEXIFDateTime());
  EXPECT_TRUE(s->ProxyAddress().isEmpty());
  EXPECT_TRUE(s->ProxyUser().isEmpty());
  EXPECT_TRUE(s->ProxyPassword().isEmpty());
  EXPECT_TRUE(s->UseCMYKProfile());
  EXPECT_FALSE(s->EnableCMS());
  EXPECT_FALSE(s->UseDefaultFileExists());
  EXPECT_EQ(s->OpSys(), ieosUnknown);
  EXPECT_TRUE(s->UnicodeOS());
  EXPECT_FALSE(s->MMX());
  EXPECT_EQ(s->DefaultDialogFont(), nullptr);
  EXPECT_TRUE(s->ActivePlugIns().IsEmpty());
}

TEST_F(GlobalSettings, SystemColorsIsTheScreenDepth) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int expected = screen && screen->depth() > 0 ? screen->depth() : 24;
  EXPECT_EQ(IEGetGlobalSettings()->SystemColors(), expected);
}

TEST_F(GlobalSettings, GreyCoefficientsFollowTheirProperties) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  s->SetRedToGrayCoef(30);
  s->SetGreenToGrayCoef(59);
  s->SetBlueToGrayCoef(11);
  int32_t r = 0, g = 0, b = 0;
  s->GetColorToGrayCoefficients(r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{30, 59, 11}));
}

TEST_F(GlobalSettings, ColorDialogCustomColorsDefaultList) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const QStringList lines = s->ColorDialogCustomColors().split(QStringLiteral("\r\n"));
  const QStringList expected = {
      "ColorA=D670DA", "ColorB=8B3D48", "ColorC=FF901E", "ColorD=ED9564", "ColorE=EBCE87", "ColorF=908070",
      "ColorG=4F4F2F", "ColorH=2F6B55", "ColorI=008080", "ColorJ=7FFF00", "ColorK=00FC7C", "ColorL=32CD9A",
      "ColorM=B9DAFF", "ColorN=00D7FF", "ColorO=20A5DA", "ColorP=1E69D2",
  };
  EXPECT_EQ(lines, expected) << "sixteen lines joined by CR LF, none after the last";

  const String own = QStringLiteral("ColorA=FFFFFF\r\nColorB=000000\r\n");
  s->SetColorDialogCustomColors(own);
  EXPECT_EQ(s->ColorDialogCustomColors(), own) << "stored text comes back unchanged";
  s->SetColorDialogCustomColors(String());
  EXPECT_EQ(s->ColorDialogCustomColors(), TIEGlobalSettings::DefaultColorDialogCustomColors());
}

TEST_F(GlobalSettings, AnotherInstanceForwardsToTheGlobalOne) {
  TIEGlobalSettings own;
  EXPECT_FALSE(own.Authoritative());
  own.SetDefaultDpiX(72);
  own.SetTempPath(QStringLiteral("/tmp/x/"));
  EXPECT_EQ(IEGetGlobalSettings()->DefaultDpiX(), 72);
  EXPECT_EQ(IEGetGlobalSettings()->TempPath(), QStringLiteral("/tmp/x/"));
  IEGetGlobalSettings()->SetAutoLocateOnDisk(false);
  EXPECT_FALSE(own.AutoLocateOnDisk());
  int32_t r = 0, g = 0, b = 0;
  own.GetColorToGrayCoefficients(r, g, b);
  EXPECT_EQ(r, 21);
}

TEST_F(GlobalSettings, FirstUseCreatesTheGlobalInstance) {
  IEFreeGlobalSettings();
  TIEGlobalSettings* s = IEGetGlobalSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(IEGetGlobalSettings(), s);
  EXPECT_EQ(s->DefaultDpiY(), 300);
}

TEST_F(GlobalSettings, DefaultDialogFontIsOwned) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  auto font = std::make_unique<TFont>();
  font->Name = QStringLiteral("Test Sans");
  TFont* raw = font.get();
  s->SetDefaultDialogFont(std::move(font));
  EXPECT_EQ(s->DefaultDialogFont(), raw);
  s->SetDefaultDialogFont(std::make_unique<TFont>());  // frees the first; LeakSanitizer watches
  EXPECT_NE(s->DefaultDialogFont(), nullptr);
  // The last one goes with the settings object.
}

TEST_F(GlobalSettings, NoPlugInIsAvailable) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  EXPECT_FALSE(s->PlugInAvailable(TIEPlugIns{}));
  EXPECT_TRUE(s->CheckedPlugIns().IsEmpty()) << "the empty set tries nothing";

  EXPECT_FALSE(s->PlugInAvailable({iepiPDFium}));
  EXPECT_TRUE(s->CheckedPlugIns().Contains(iepiPDFium));
  EXPECT_FALSE(s->PlugInAvailable({iepiPDFium, iepiWebP}));
}

TEST_F(GlobalSettings, DemandingAMissingPlugInRaisesItsMessage) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  try {
    s->PlugInAvailable({iepiWebP, iepiPDFium}, true);
    FAIL() << "expected EIEException";
  } catch (const EIEException& e) {
    // PDFium is handled before WebP.
    EXPECT_EQ(e.Message(), QStringLiteral("A required library file (zuzov64.dll) was not found"));
  }
  EXPECT_FALSE(s->CheckedPlugIns().Contains(iepiWebP)) << "a raising call leaves the checked set alone";
  EXPECT_EQ(TIEGlobalSettings::PlugInMissingMessage(iepiDADar),
            QStringLiteral("A required library file (vodadevi64.dll or vazod64.dll) was not found or is "
                           "outdated (Version expected: 8.1.6.0)"));
  EXPECT_EQ(TIEGlobalSettings::PlugInMissingMessage(iepiImageMagick),
            QStringLiteral("The ImageMagick library could not be found on this system"));
}

TEST_F(GlobalSettings, ActivatedPlugInsCount) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  s->SetActivePlugIns({iepiRUDeduvi});
  EXPECT_TRUE(s->PlugInAvailable({iepiRUDeduvi}, true));
  EXPECT_EQ(s->ActivePlugIns().Bits, 2) << "the vision library has bit value 2";
  EXPECT_FALSE(s->PlugInAvailable({iepiRUDeduvi, iepiPDFium}));
}

}  // namespace
