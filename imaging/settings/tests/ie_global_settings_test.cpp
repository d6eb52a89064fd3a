#include "imaging/settings/ie_global_settings.h"

#include "imaging/container/color_rows.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/settings/io_param_defaults.h"
#include "imaging/settings/tests/fresh_global_settings.h"

#include "imaging/pixel/ie_types.h"
#include "platform/graphics/colors.h"
#include "platform/os/system_info.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

class GlobalSettings : public FreshGlobalSettings {};

struct ScalarDefault {
  const char* Name;
  int64_t (*Get)(TIEGlobalSettings&);
  int64_t Expected;
};

#define IE_DEFAULT(Name, Expected) \
  { #Name, [](TIEGlobalSettings& s) { return int64_t(s.Name()); }, int64_t(Expected) }
#define IE_DEFAULT_BITS(Name, Expected) \
  { #Name, [](TIEGlobalSettings& s) { return int64_t(s.Name().Bits); }, int64_t(Expected) }

const ScalarDefault kScalarDefaults[] = {
    IE_DEFAULT(RedToGrayCoef, 21),
    IE_DEFAULT(GreenToGrayCoef, 71),
    IE_DEFAULT(BlueToGrayCoef, 8),
    IE_DEFAULT(DefMinFileSize, -1),
    IE_DEFAULT(AutoLocateOnDisk, true),
    IE_DEFAULT(AutoFragmentBitmap, true),
    IE_DEFAULT(AutoAdjustDPI, false),
    IE_DEFAULT(DefaultDpiX, 300),
    IE_DEFAULT(DefaultDpiY, 300),
    IE_DEFAULT(DefaultPreviewsZoomFilter, rfFastLinear),
    IE_DEFAULT(DefaultResampleFilter, rfFastLinear),
    IE_DEFAULT(DefaultRotateAntiAlias, ierFast),
    IE_DEFAULT(OpSys, ieosUnknown),
    IE_DEFAULT(UnicodeOS, true),
    IE_DEFAULT(MMX, false),
    IE_DEFAULT(DefaultCoresCount, -1),
    IE_DEFAULT(ApplyColorProfileOnRendering, true),
    IE_DEFAULT(UseCMYKProfile, true),
    IE_DEFAULT(EnableCMS, false),
    IE_DEFAULT(BufferedReadStreamSize, 1024),
    IE_DEFAULT(ColorReductionAlgorithm, -1),
    IE_DEFAULT(ColorReductionQuality, -1),
    IE_DEFAULT(ObjectsTIFFTag, 40101),
    IE_DEFAULT(UseRelativeStreams, false),
    IE_DEFAULT(EXIFInteroperabilityIndexUsage, ieiiApplyAndReset),
    IE_DEFAULT(EXIFMakerNotesHandling, iemhDecodeOrDiscardRaw),
    IE_DEFAULT(DICOMKeepMainImageTag, false),
    IE_DEFAULT(DICOMWindowingStrategy, iewsCalculateFromActualPixels),
    IE_DEFAULT(JPEG2000SliceMemoryThreshold, 300000000),
    IE_DEFAULT(DefaultAlphaThreshold, 225),
    IE_DEFAULT(UTF8EncodeImagingAnnot, true),
    IE_DEFAULT(EmbedPDFFontsAsCID, false),
    IE_DEFAULT(EMFBackgroundColor, 0x1FFFFFFF),
    IE_DEFAULT(MaxImageEMFSize, 8000),
    IE_DEFAULT(MaxImageEMFMatrixSize, 64000000),
    IE_DEFAULT(AutoSetBitDepth, false),
    IE_DEFAULT(AutoOptimizeOnSave, false),
    IE_DEFAULT(UseEXIFDateTime, false),
    IE_DEFAULT(ThumbnailSize, 250),
    IE_DEFAULT(UseDefaultFileExists, false),
    IE_DEFAULT_BITS(ClipboardCopyFormats, 3),
    IE_DEFAULT(ImageProcMaxThreads, 4),
    IE_DEFAULT(ImageProcThreadsMinSize, 65536),
    IE_DEFAULT(MsgLanguage, msSystem),
    IE_DEFAULT(DefaultMeasureUnit, ieuPixels),
    IE_DEFAULT(MeasureDecimalPlaces, 2),
    IE_DEFAULT(DefaultLayerShape, 0),  // iesEllipse
    IE_DEFAULT(DefaultLayerEnableFormatting, false),
    IE_DEFAULT(LayerCurveQuality, 4),
    IE_DEFAULT_BITS(LayerFastDrawingEffects, 439),
    IE_DEFAULT_BITS(LayerCacheMethods, 15),
    IE_DEFAULT(LayerShadowAlphaThreshold, 50),
    IE_DEFAULT(LayerPropertiesAdvancedTab, false),
    IE_DEFAULT(LayerRotationGripMaxDist, 70),
    IE_DEFAULT(PolygonAutoCloseDistance, 10),
    IE_DEFAULT(DialogMeasureUnit, ieduInches),
    IE_DEFAULT(UseButtonGlyphsInDialogs, false),
    IE_DEFAULT(UseWindowsOpenSaveDialogs, false),
    IE_DEFAULT(OpenDialogMaxMultiSelFiles, 1000),
    IE_DEFAULT(AutoPromptForPassword, true),
    IE_DEFAULT(AutoScale, iedsEnabled),
    IE_DEFAULT(EnableTheming, true),
    IE_DEFAULT(IOPreviewsDialogLeft, -1),
    IE_DEFAULT(IOPreviewsDialogTop, -1),
    IE_DEFAULT(IOPreviewsDialogWidth, 0),
    IE_DEFAULT(IOPreviewsDialogHeight, 0),
    IE_DEFAULT(LayerPropertiesDialogLeft, -1),
    IE_DEFAULT(LayerPropertiesDialogHeight, 0),
    IE_DEFAULT(DefaultPreviewHistogramScale, iehsLinearClipped),
    IE_DEFAULT(PreviewImageBackgroundStyle, iebsSolid),
    IE_DEFAULT(PreviewImageBackgroundColor, int32_t(0xFF00000F)),
    IE_DEFAULT(UseGDIPlus, true),
    IE_DEFAULT(ProcessingDelayInterval, 100),
    IE_DEFAULT(MinZoomDisplayGrid, 400),
    IE_DEFAULT(CustomHintTimeout, 10000),
    IE_DEFAULT(GridMajorStep, 0),
    IE_DEFAULT(GuidelineCount, 5),
    IE_DEFAULT(SelectionGridColor, 0xA0A0A0),
    IE_DEFAULT(EnableDLLMode, false),
    IE_DEFAULT(ToolbarsAllowExtraControls, true),
    IE_DEFAULT(PopupMenuImageHue, 0),
    IE_DEFAULT_BITS(TwainCompatibilityOptions, 1),
    IE_DEFAULT(TwainTransferBufferSize, 1048576),
    IE_DEFAULT(IsInsideTwain, false),
    IE_DEFAULT(TwainLoopTimeOut, 0),
    IE_DEFAULT(TwainDialogCentering, iecDefaultPosition),
    IE_DEFAULT(JPEGEngine, ieenAuto),
    IE_DEFAULT(PNGEngine, ieenAuto),
    IE_DEFAULT(JPEG2000Engine, ieenAuto),
    IE_DEFAULT(CameraRawEngine, ieenAuto),
    IE_DEFAULT(PDFEngine, ieenAuto),
    IE_DEFAULT(WebPEngine, ieenAuto),
    IE_DEFAULT_BITS(ActivePlugIns, 0),
    IE_DEFAULT_BITS(CheckedPlugIns, 0),
    IE_DEFAULT(DLLLoadingLogEnabled, false),
};

#undef IE_DEFAULT
#undef IE_DEFAULT_BITS

void OtherRowConversion(void*, TIECMSColorSpace, void*, TIECMSColorSpace, int32_t, TIOParams*) {}

// The library's own conversion is handed down at start-up; a program's own
// replaces it until it is cleared again.
TEST_F(GlobalSettings, ConvertColorFunctionFallsBackToTheLibrarysOwn) {
  S().SetConvertColorFunction(&OtherRowConversion);
  EXPECT_EQ(S().ConvertColorFunction(), &OtherRowConversion);
  S().SetConvertColorFunction(nullptr);
  EXPECT_EQ(S().ConvertColorFunction(), &IEConvertColorRow);
}

// The registry's list reaches the settings through the listing the start-up
// hands down; without it asking for the list says what is missing, rather
// than answering with an empty list.
TEST_F(GlobalSettings, FileFormatListFollowsTheHandedDownListing) {
  ASSERT_GT(IEFileFormatCount(), 0);
  EXPECT_EQ(S().GetFileFormat(0), IEGetFileFormat(0));
  EXPECT_EQ(S().GetFileFormat(IEFileFormatCount()), nullptr);
  IESetFileFormatListing(nullptr, nullptr);
  const std::function<void()> uses[] = {[&] { S().FileFormatCount(); }, [&] { S().GetFileFormat(0); }};
  for (const auto& use : uses) {
    try {
      use();
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("The format registry needs the imaging library's start-up"));
    }
  }
  IESetFileFormatListing(&IEFileFormatCount, &IEGetFileFormat);
  EXPECT_EQ(S().FileFormatCount(), IEFileFormatCount());
}

TEST_F(GlobalSettings, ScalarDefaults) {
  for (const ScalarDefault& d : kScalarDefaults) EXPECT_EQ(d.Get(S()), d.Expected) << d.Name;
  // The registry holds the formats whose codecs are built in.
  EXPECT_EQ(S().FileFormatCount(), IEFileFormatCount());
  EXPECT_TRUE(S().Authoritative());
  EXPECT_EQ(S().ConvertColorFunction(), &IEConvertColorRow);
  EXPECT_DOUBLE_EQ(S().DefaultDialogFont_Height(), 0.0);
  EXPECT_DOUBLE_EQ(S().PrintDialogMarginsIncrement(), 0.01);
  EXPECT_DOUBLE_EQ(S().PrintDialogMarginsMinValue(), 0.0);
  EXPECT_EQ(S().DefaultDialogFont(), nullptr);
}

TEST_F(GlobalSettings, GroupsOfDefaults) {
  ASSERT_NE(S().IOParamDefaults(), nullptr);
  EXPECT_EQ(S().IOParamDefaults(), &IEGlobalIOParamDefaults()) << "one set of values";
  EXPECT_EQ(S().IOParamDefaults()->JPEG_Quality, 80);

  const TIESVGParams svg = S().SVGParams();
  EXPECT_FALSE(svg.AllowWebDownload);
  EXPECT_EQ(svg.ForceBackground, clNone);
  EXPECT_EQ(svg.MaxLayerSize, 10000);
  EXPECT_EQ(svg.MaxPointCount, 5000);
  EXPECT_EQ(svg.MaxTagCount, 2000);

  TIEPdfViewerDefaults pdf = S().PdfViewerDefaults();
  EXPECT_EQ(pdf.Options.Bits, 135);
  EXPECT_EQ(pdf.SelectionColor, 0xFF901E);
  EXPECT_EQ(pdf.HighlightColor, 0x328EFE);
  EXPECT_EQ(pdf.FormFieldAlpha, 25);
  EXPECT_EQ(pdf.DPI, S().SystemDpiX()) << "the screen's logical pixels per inch";
  EXPECT_FALSE(pdf.DPIIsStored());
  pdf.DPI = pdf.DPI + 24;
  EXPECT_TRUE(pdf.DPIIsStored());
  EXPECT_EQ(TIEPdfViewerDefaults(1).DPI, 72);

  const TIEHintStyle hint = S().HintStyle();
  EXPECT_EQ(hint.BorderColor, TColor(0xFF000015));
  EXPECT_EQ(hint.FillColor, 0xFFFFFF);
  EXPECT_EQ(hint.Transparency, 128);

  // A new global settings object starts the groups afresh.
  S().IOParamDefaults()->JPEG_Quality = 90;
  S().SetThumbnailSize(120);
  Renew();
  EXPECT_EQ(S().IOParamDefaults()->JPEG_Quality, 80);
  EXPECT_EQ(IEGlobalThumbnailSize(), 250);
}

TEST_F(GlobalSettings, TextDefaults) {
  const struct {
    const char* Name;
    String Value;
    String Expected;
  } cases[] = {
      {"TempPath", S().TempPath(), String()},
      {"ProxyAddress", S().ProxyAddress(), String()},
      {"ProxyUser", S().ProxyUser(), String()},
      {"ProxyPassword", S().ProxyPassword(), String()},
      {"WICFileTypes", S().WICFileTypes(), String()},
      {"PreviewAdditionalMultipageExts", S().PreviewAdditionalMultipageExts(), String()},
      {"DefaultLayerText", S().DefaultLayerText(), String()},
      {"MViewExplorerThumbnailExts", S().MViewExplorerThumbnailExts(),
       "*.AVI;*.MPG;*.MPEG;*.WMV;*.ASF;*.IVF;*.WM;*.MP4;*.MOV;*.QT;*.RM;*.M2TS;*.MTS;*.MOD;*.MKV;"},
      {"AttributionStr", S().AttributionStr(), "Created with VazuzAd 14.2.7 - https://www.vazuzad.example"},
      {"DLLLoadingLog", S().DLLLoadingLog(), "No plug-ins loaded"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Value, c.Expected) << c.Name;

  const QStringList units = {"Pixels", "Inches", "KM", "M", "CM", "MM", "Microns", "Nanometers", "Feet", "Yards",
                             "Miles"};
  for (int u = 0; u < kIEUnitsCount; ++u) EXPECT_EQ(S().MeasureUnits(TIEUnits(u)), units[u]) << u;
}

TEST_F(GlobalSettings, ScreenValuesComeFromThePrimaryScreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int depth = screen && screen->depth() > 0 ? screen->depth() : 24;
  EXPECT_EQ(S().SystemColors(), depth);
  const int dpi = screen ? int(std::lrint(screen->logicalDotsPerInchX())) : 96;
  EXPECT_EQ(S().SystemDpiX(), dpi);
  EXPECT_GT(S().VScrollWidth(), 0);
  EXPECT_GT(S().EdgeX(), 0);
  EXPECT_EQ(S().BorderX(), 1);
  EXPECT_EQ(S().IsRemoteSession(), IsRemoteSession());
}

TEST_F(GlobalSettings, DefaultKeyboardShortcuts) {
  const struct {
    TIEKeyboardShortcut Key;
    TShortCut Expected;
  } cases[] = {
      {ieksLeftAlign, 0x404C},      // Ctrl+L
      {ieksIncreaseFontSize, 0x40BE},  // Ctrl+period
      {ieksClearFormatting, 0x4020},   // Ctrl+Space
      {ieksProperties, 0x800D},     // Alt+Enter
      {ieksDelete, 0x002E},         // Del
      {ieksResetZoom, 0x4030},      // Ctrl+0
      {ieksSendBackward, 0x40DB},   // Ctrl+[
      {ieksEditText, 0x0071},       // F2
      {ieksIncreaseCurve, 0x8026},  // Alt+Up
      {ieksFindNext, 0x2073},       // Shift+F4
      {ieksRefresh, 0x0074},        // F5
      {ieksOpenParent, 0x8025},     // Alt+Left
      {ieksSystemMenu, 0x2079},     // Shift+F10
      {ieksOpenFile, 0x000D},       // Enter
  };
  for (const auto& c : cases) EXPECT_EQ(S().KeyboardShortcuts(c.Key), c.Expected) << int(c.Key);
  S().SetKeyboardShortcuts(ieksFind, 0x4047);
  EXPECT_EQ(S().KeyboardShortcuts(ieksFind), 0x4047);
  EXPECT_EQ(TIEGlobalSettings::DefaultKeyboardShortcuts()[ieksFind], 0x4046);
}

TEST_F(GlobalSettings, DefaultToolbarsAndPopupMenus) {
  const TVazuzAdViewToolbarParams viewing = S().ImageViewingToolbar();
  EXPECT_EQ(viewing.Buttons, (TVazuzAdViewButtons{ivbImageOpen, ivbImageSave, ivbImageSeek, ivbImagePrint,
                                                  ivbImageZoom, ivbMouseZoomAndScroll, ivbMouseMeasure}));
  EXPECT_EQ(viewing.Position, iepBottom);
  EXPECT_EQ(S().LayerSelectionToolbar().Position, iepAboveSelection);
  EXPECT_EQ(S().RichEditorToolbar().Position, iepAbove);
  EXPECT_EQ(S().RichEditorToolbar().Alignment, ietaLeft);
  EXPECT_EQ(S().ImageViewingPopupMenu(), (TVazuzAdViewButtons{ivbImagePrint, ivbImageZoom}));
  EXPECT_EQ(S().MViewPopupMenuButtons(ieFolderMViewSelectionPopupMenu),
            (TVazuzAdMViewButtons{imbImagePrint, imbImageRotate, imbFileExecute, imbFileClipboard, imbFileProperties}));
  EXPECT_EQ(S().LayerMViewPopupMenuButtons(ieLayerMViewSelectionPopupMenu),
            (TVazuzAdLayerMViewButtons{ilbLayersEditCurrent, ilbLayersGroup, ilbLayersRename, ilbLayersProps}));
  EXPECT_EQ(S().TextEditorPopupMenuButtons(ieRichEditorPopupMenu),
            (TIERichEditButtons{irbRichEditSelect, irbRichEditClipboard, irbRichEditUndo}));
}

TEST_F(GlobalSettings, GridPenDefaultAndStoredState) {
  const TPen pen = S().GridPen();
  EXPECT_EQ(pen.Mode, pmNot);
  EXPECT_EQ(pen.Style, psSolid);
  EXPECT_EQ(pen.Width, 1);
  EXPECT_TRUE(TIEGlobalSettings::IsDefaultGridPen(pen));
  TPen red = pen;
  red.Color = clRed;
  EXPECT_FALSE(TIEGlobalSettings::IsDefaultGridPen(red)) << "a form stores a pen of another colour";
  S().SetGridPen(red);
  EXPECT_EQ(S().GridPen().Color, clRed);
}

TEST_F(GlobalSettings, SettersThatAdjustTheirValue) {
  for (const auto& [given, stored] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {12, 12}}) {
    S().SetImageProcMaxThreads(given);
    EXPECT_EQ(S().ImageProcMaxThreads(), stored) << given;
  }
  S().SetPreviewAdditionalMultipageExts(QStringLiteral(" *.TIF; *.Foo"));
  EXPECT_EQ(S().PreviewAdditionalMultipageExts(), QStringLiteral("*.tif;*.foo"));
  S().SetAttributionStr(QStringLiteral("  made here \t"));
  EXPECT_EQ(S().AttributionStr(), QStringLiteral("made here"));
}

TEST_F(GlobalSettings, RGBToGrayWithTheWeights) {
  const struct {
    TRGB Colour;
    int32_t Grey;
  } cases[] = {
      {{255, 255, 255}, 255},
      {{0, 0, 255}, 53},   // pure red: 21 × 255 / 100 truncated
      {{0, 255, 0}, 181},  // pure green
      {{255, 0, 0}, 20},   // pure blue
      {{0, 0, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(S().RGBToGray(c.Colour), c.Grey) << int(c.Colour.r) << int(c.Colour.g);

  // Weights far beyond percent must not overflow.
  S().SetColorToGrayCoefficients(2000000000, 0, 0);
  EXPECT_EQ(S().RGBToGray({0, 0, 255}), int32_t(int64_t(255) * 2000000000 / 100));
}

TEST_F(GlobalSettings, GreyCoefficientsFollowTheirProperties) {
  S().SetRedToGrayCoef(30);
  S().SetGreenToGrayCoef(59);
  S().SetBlueToGrayCoef(11);
  int32_t r = 0, g = 0, b = 0;
  S().GetColorToGrayCoefficients(r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{30, 59, 11}));
}

TEST_F(GlobalSettings, IndexedDialogRectangles) {
  S().SetIOPreviewsDialogSize(2, 640);
  S().SetIOPreviewsDialogHeight(480);
  EXPECT_EQ(S().IOPreviewsDialogRect(), (TIESizeRect{-1, -1, 640, 480}));
  S().SetIOPreviewsDialogSize(4, 99);  // ignored
  S().SetLayerPropertiesDialogSize(-1, 99);
  EXPECT_EQ(S().IOPreviewsDialogRect(), (TIESizeRect{-1, -1, 640, 480}));
  EXPECT_EQ(S().LayerPropertiesDialogRect(), TIESizeRect{});
  for (int bad : {-1, 4}) {
    try {
      S().GetLayerPropertiesDialogSize(bad);
      ADD_FAILURE() << "index " << bad << " read";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid"));
    }
  }
}

TEST_F(GlobalSettings, ColorDialogCustomColorsDefaultList) {
  const QStringList lines = S().ColorDialogCustomColors().split(QStringLiteral("\r\n"));
  const QStringList expected = {
      "ColorA=D670DA", "ColorB=8B3D48", "ColorC=FF901E", "ColorD=ED9564", "ColorE=EBCE87", "ColorF=908070",
      "ColorG=4F4F2F", "ColorH=2F6B55", "ColorI=008080", "ColorJ=7FFF00", "ColorK=00FC7C", "ColorL=32CD9A",
      "ColorM=B9DAFF", "ColorN=00D7FF", "ColorO=20A5DA", "ColorP=1E69D2",
  };
  EXPECT_EQ(lines, expected) << "sixteen lines joined by CR LF, none after the last";

  const String own = QStringLiteral("ColorA=FFFFFF\r\nColorB=000000\r\n");
  S().SetColorDialogCustomColors(own);
  EXPECT_EQ(S().ColorDialogCustomColors(), own) << "stored text comes back unchanged";
  S().SetColorDialogCustomColors(String());
  EXPECT_EQ(S().ColorDialogCustomColors(), TIEGlobalSettings::DefaultColorDialogCustomColors());
}

TEST_F(GlobalSettings, AnotherInstanceForwardsValuesButKeepsItsHandlers) {
  TIEGlobalSettings own;
  EXPECT_FALSE(own.Authoritative());
  own.SetDefaultDpiX(72);
  own.SetTempPath(QStringLiteral("/tmp/x/"));
  own.SetDialogMeasureUnit(ieduCm);
  EXPECT_EQ(S().DefaultDpiX(), 72);
  EXPECT_EQ(S().TempPath(), QStringLiteral("/tmp/x/"));
  EXPECT_EQ(S().DialogMeasureUnit(), ieduCm);
  S().SetAutoLocateOnDisk(false);
  EXPECT_FALSE(own.AutoLocateOnDisk());

  // Handlers are per instance, and the library raises them on every instance.
  int calls = 0;
  own.SetOnGetLanguageWord([&calls](TMsgLanguageWords, String& Word) {
    ++calls;
    Word += QStringLiteral("!");
  });
  EXPECT_FALSE(S().OnGetLanguageWord());
  EXPECT_EQ(S().GetLanguageWord(IEMsg_Blur), QStringLiteral("Blur!"));
  EXPECT_EQ(calls, 1);
}

TEST_F(GlobalSettings, InstanceListFollowsLifetimes) {
  const size_t before = TIEGlobalSettings::InstanceEvents().size();
  {
    TIEGlobalSettings a, b;
    const auto list = TIEGlobalSettings::InstanceEvents();
    ASSERT_EQ(list.size(), before + 2);
    EXPECT_EQ(list[before].first, &a) << "creation order";
    EXPECT_EQ(list[before + 1].first, &b);
  }
  EXPECT_EQ(TIEGlobalSettings::InstanceEvents().size(), before);
}

TEST_F(GlobalSettings, FreeingTheGlobalInstanceLeavesOthersUsable) {
  TIEGlobalSettings own;
  own.SetMaxImageEMFSize(99);
  IEFreeGlobalSettings();
  EXPECT_EQ(own.MaxImageEMFSize(), 8000) << "forwards to a fresh global instance";
}

TEST_F(GlobalSettings, FirstUseCreatesTheGlobalInstance) {
  IEFreeGlobalSettings();
  TIEGlobalSettings* s = IEGetGlobalSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(IEGetGlobalSettings(), s);
  EXPECT_EQ(s->DefaultDpiY(), 300);
}

TEST_F(GlobalSettings, DefaultDialogFontIsOwned) {
  auto font = std::make_unique<TFont>();
  font->Name = QStringLiteral("Test Sans");
  TFont* raw = font.get();
  S().SetDefaultDialogFont(std::move(font));
  EXPECT_EQ(S().DefaultDialogFont(), raw);
  S().SetDefaultDialogFont(std::make_unique<TFont>());  // frees the first; LeakSanitizer watches
  EXPECT_NE(S().DefaultDialogFont(), nullptr);
  // The last one goes with the settings object.
}

TEST_F(GlobalSettings, CoreCountIsCountedOnce) {
  const int32_t cores = S().CoreCount();
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, GetProcessorCount()) << "cores never outnumber the processors";
  EXPECT_EQ(S().DefaultCoresCount(), cores);
  S().SetDefaultCoresCount(3);
  EXPECT_EQ(S().CoreCount(), 3) << "a value set by the program is kept";
}

TEST_F(GlobalSettings, PopupMenuImageListFollowsTheHue) {
  const TIEPopupMenuImageList* first = S().PopupMenuImageList();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Hue, 0);
  EXPECT_EQ(S().PopupMenuImageList(), first) << "kept while the hue stays";
  S().SetPopupMenuImageHue(-900);
  EXPECT_EQ(S().PopupMenuImageList(), nullptr);
  S().SetPopupMenuImageHue(120);
  const TIEPopupMenuImageList* tinted = S().PopupMenuImageList();
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(tinted->Hue, 120);
}

class CountingToolbar : public IIESettingsToolbar {
 public:
  explicit CountingToolbar(bool follows) : fFollows(follows) {}
  bool FollowsGlobalSettings() const override { return fFollows; }
  void UpdateFromGlobalSettings(bool FullUpdate) override { Updates.push_back(FullUpdate); }
  std::vector<bool> Updates;

 private:
  bool fFollows;
};

TEST_F(GlobalSettings, UpdateToolbarsReachesThoseThatFollow) {
  CountingToolbar follows(true), own(false);
  S().RegisterToolbar(&follows);
  S().RegisterToolbar(&own);
  S().RegisterToolbar(&follows);  // once only
  S().UpdateToolbars(true);
  S().UnregisterToolbar(&follows);
  S().UpdateToolbars(false);
  EXPECT_EQ(follows.Updates, std::vector<bool>{true});
  EXPECT_TRUE(own.Updates.empty());
  S().UnregisterToolbar(&own);
}

// ---- Passwords ---------------------------------------------------------------------------------------------

class Passwords : public GlobalSettings {
 protected:
  void SetUp() override {
    GlobalSettings::SetUp();
    fPrevious = IESetPasswordPrompt([this](const String& Caption, const String& Prompt, String& Password) {
      Prompts.push_back(Caption + QStringLiteral("|") + Prompt);
      Password = Answer;
      return !Answer.isEmpty();
    });
  }
  void TearDown() override {
    IESetPasswordPrompt(std::move(fPrevious));
    GlobalSettings::TearDown();
  }
  QStringList Prompts;
  String Answer;

 private:
  TIEPasswordPrompt fPrevious;
};

TEST_F(Passwords, OnlyPDFAndZipAreAsked) {
  int handlerCalls = 0;
  S().SetOnPassword([&](TObject*, const String&, TIOFileType, String&, bool&) { ++handlerCalls; });
  String password = QStringLiteral("left over");
  EXPECT_FALSE(IEAskForPassword(nullptr, QStringLiteral("a.tif"), 1, password));
  EXPECT_EQ(handlerCalls, 0);
  EXPECT_TRUE(Prompts.isEmpty());
}

TEST_F(Passwords, TheFirstHandlerThatHandlesDecides) {
  TIEGlobalSettings second;
  QStringList order;
  S().SetOnPassword([&](TObject*, const String&, TIOFileType, String&, bool&) { order << "global"; });
  second.SetOnPassword([&](TObject*, const String& FileName, TIOFileType FileType, String& Password, bool& Handled) {
    order << "second";
    EXPECT_EQ(FileName, QStringLiteral("doc.pdf"));
    EXPECT_EQ(FileType, 18);
    Password = QStringLiteral("secret");
    Handled = true;
  });
  String password;
  EXPECT_TRUE(IEAskForPassword(nullptr, QStringLiteral("doc.pdf"), 18, password));
  EXPECT_EQ(password, QStringLiteral("secret"));
  EXPECT_EQ(order, (QStringList{"global", "second"}));
  EXPECT_TRUE(Prompts.isEmpty()) << "a handled request shows no prompt";
}

TEST_F(Passwords, PromptWhenNoHandlerAnswers) {
  Answer = QStringLiteral("typed");
  String password;
  EXPECT_TRUE(IEAskForPassword(nullptr, QStringLiteral("a.zip"), 8292, password));
  EXPECT_EQ(password, QStringLiteral("typed"));
  EXPECT_EQ(Prompts, QStringList{"Specify Password for ZIP File|Specify Password: "});

  Answer.clear();  // cancelled
  EXPECT_FALSE(IEAskForPassword(nullptr, QStringLiteral("b.pdf"), 18, password));
  EXPECT_TRUE(password.isEmpty());

  S().SetAutoPromptForPassword(false);
  Prompts.clear();
  EXPECT_FALSE(IEAskForPassword(nullptr, QStringLiteral("b.pdf"), 18, password));
  EXPECT_TRUE(Prompts.isEmpty());
}

TEST(VectorObjectsHooks, AnswerNothingWithoutAHook) {
  TObject view;
  EXPECT_FALSE(IEIsVectorObjectsView(&view));
  EXPECT_EQ(IEVectorObjectsCount(&view), 0);
}

// ---- Threads ---------------------------------------------------------------------------------------------------

// Worker threads read while the GUI thread writes. The readers check what
// must hold of every value they see; the sanitizers check the rest.
TEST_F(GlobalSettings, ConcurrentReadsWhileTheGuiThreadWrites) {
  constexpr std::array kTripleA{21, 71, 8};
  constexpr std::array kTripleB{30, 59, 11};
  std::atomic<bool> stop{false};
  std::atomic<int> mixedTriples{0}, badTexts{0}, badEngines{0};

  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        int32_t r, g, b;
        S().GetColorToGrayCoefficients(r, g, b);
        const std::array seen{r, g, b};
        if (seen != kTripleA && seen != kTripleB) ++mixedTriples;
        const String path = S().TempPath();
        if (!path.isEmpty() && path != QStringLiteral("/tmp/a/") && path != QStringLiteral("/tmp/bb/")) ++badTexts;
        const TIEImagingEngine jpeg = S().ActiveJPEGEngine();
        if (jpeg != ieenDLL && jpeg != ieenWIC && jpeg != ieenNone) ++badEngines;
        (void)S().DefaultResampleFilter();
        (void)S().PlugInAvailable({iepiDADar});
        (void)S().GetLanguageWord(IEMsg_Fill);
        String address, user, pass;
        S().GetProxy(address, user, pass);
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    const auto& t = (i % 2) ? kTripleA : kTripleB;
    S().SetColorToGrayCoefficients(t[0], t[1], t[2]);
    S().SetTempPath((i % 2) ? QStringLiteral("/tmp/a/") : QStringLiteral("/tmp/bb/"));
    S().SetJPEGEngine((i % 3) ? ieenAuto : ieenNone);
    S().SetDefaultResampleFilter((i % 2) ? rfBicubic : rfFastLinear);
    S().SetProxyUser(QString::number(i));
  }
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(mixedTriples.load(), 0) << "a reader saw the weights of two writes at once";
  EXPECT_EQ(badTexts.load(), 0);
  EXPECT_EQ(badEngines.load(), 0);
}

}  // namespace
