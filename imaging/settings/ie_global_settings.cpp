// The process-wide settings object: defaults, forwarding of extra instances
// to the global one, the instance list with its event handlers, and the
// accessors that do more than read or write a field.
#include "imaging/settings/ie_global_settings.h"

#include "imaging/settings/ie_settings_desktop.h"
#include "imaging/settings/io_param_defaults.h"
#include "imaging/pixel/settings_values.h"
#include "imaging/pixel/system_features.h"
#include "imaging/pixel/value_helpers.h"
#include "platform/graphics/colors.h"
#include "platform/os/system_info.h"
#include "platform/rtl/sysutils.h"

#include <QWidget>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

std::atomic<TIEGlobalSettings*> gGlobalSettings{nullptr};
std::mutex gGlobalSettingsLock;  // serialises creation and freeing

// Every instance alive, in creation order; the lock also guards each
// instance's event handlers.
std::mutex gInstancesLock;
std::vector<TIEGlobalSettings*>& Instances() {
  static std::vector<TIEGlobalSettings*> list;
  return list;
}

void AddInstance(TIEGlobalSettings* s) {
  std::lock_guard lock(gInstancesLock);
  Instances().push_back(s);
}

void RemoveInstance(TIEGlobalSettings* s) {
  std::lock_guard lock(gInstancesLock);
  auto& list = Instances();
  list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

constexpr TShortCut Key(char16_t VirtualKey, TShortCut Modifiers = 0) { return TShortCut(VirtualKey | Modifiers); }

constexpr TIEKeyboardShortcuts kDefaultShortcuts = {
    Key('L', scCtrl), Key('E', scCtrl), Key('R', scCtrl), Key('J', scCtrl),   // alignment
    Key('C', scCtrl), Key('X', scCtrl), Key('V', scCtrl),                      // clipboard
    Key('D', scCtrl), Key('B', scCtrl), Key('I', scCtrl), Key('U', scCtrl),   // font
    Key('G', scCtrl), Key(0xBE, scCtrl), Key(0xBC, scCtrl),                   // back colour, font size
    Key(0x20, scCtrl), Key('A', scCtrl), Key(0x0D, scAlt), Key(0x2E),         // clear, all, properties, Del
    Key('Z', scCtrl), Key('Y', scCtrl),                                       // undo, redo
    Key(0xBB, scCtrl), Key(0xBD, scCtrl), Key('0', scCtrl),                   // zoom
    Key(0xDB, scCtrl), Key(0xDD, scCtrl), Key(0x71),                          // order, F2
    Key(0xBE, scCtrl), Key(0xBC, scCtrl),                                     // border
    Key(0x26, scAlt), Key(0x28, scAlt), Key('I', scAlt),                      // curve, angle
    Key('F', scCtrl), Key(0x73, scShift), Key('H', scCtrl),                   // find, next, replace
    Key(0x71), Key(0x74), Key(0x25, scAlt), Key(0x79, scShift), Key(0x0D),    // rename .. open
};

const TIEMeasureUnits& DefaultMeasureUnits() {
  static const TIEMeasureUnits units = {
      QStringLiteral("Pixels"), QStringLiteral("Inches"), QStringLiteral("KM"), QStringLiteral("M"),
      QStringLiteral("CM"), QStringLiteral("MM"), QStringLiteral("Microns"), QStringLiteral("Nanometers"),
      QStringLiteral("Feet"), QStringLiteral("Yards"), QStringLiteral("Miles"),
  };
  return units;
}

const TVazuzAdViewToolbarParams kDefaultToolbars[kIEViewToolbarCount] = {
    {{ivbImageOpen, ivbImageSave, ivbImageSeek, ivbImagePrint, ivbImageZoom, ivbMouseZoomAndScroll,
      ivbMouseMeasure},
     iepBottom, ietaCenter},
    {{ivbImageOpen, ivbImageSave, ivbImageZoom, ivbImageClipboard, ivbMouseZoomAndScroll, ivbMouseSelect,
      ivbImageEditRotate, ivbImageEditFlip, ivbImageEditOther, ivbImageEditDialogPreview, ivbImageEditColors,
      ivbImageEditColorPreview, ivbImageEditTools, ivbImageEditUndo},
     iepBottom, ietaCenter},
    {{ivbImageClipboard, ivbImageEditOther, ivbImageEditDialogPreview, ivbImageEditColors,
      ivbImageEditColorPreview},
     iepAboveSelection, ietaCenter},
    {{ivbImageZoom, ivbImageClipboard, ivbMouseZoomAndScroll, ivbMouseLayerEditing, ivbImageEditUndo,
      ivbLayersOpenSave, ivbLayersEdit, ivbLayersEditCurrent, ivbLayersGroup, ivbLayersStyle, ivbLayersRotate,
      ivbLayersSize, ivbLayersFont, ivbLayersFontStyle, ivbLayersFontAlignment, ivbLayersProps, ivbLayersPropsDlg,
      ivbLayersMoveAndAlign},
     iepBottom, ietaCenter},
    {{ivbLayersStyle, ivbLayersRotate, ivbLayersSize, ivbLayersFont, ivbLayersFontStyle, ivbLayersProps,
      ivbLayersPropsDlg},
     iepAboveSelection, ietaCenter},
    {{ivbImageOpen, ivbImageSeek, ivbImagePrint, ivbImageZoom, ivbMouseZoomAndScroll, ivbMouseSelect},
     iepBottom, ietaCenter},
    {{ivbImageOpen, ivbImageSave, ivbImageSeek, ivbImagePrint, ivbImageZoom, ivbImageClipboard,
      ivbMouseZoomAndScroll, ivbMouseSelect, ivbImageEditRotate, ivbImageEditOther},
     iepBottom, ietaCenter},
};

const TVazuzAdViewButtons kDefaultPopupMenus[kIEViewToolbarCount] = {
    {ivbImagePrint, ivbImageZoom},
    {ivbImageZoom, ivbImageClipboard, ivbImageEditRotate, ivbImageEditOther, ivbImageEditUndo},
    {ivbImageClipboard, ivbImageEditOther},
    {ivbImageZoom, ivbImageClipboard, ivbImageEditUndo, ivbLayersEdit},
    {ivbLayersStyle, ivbLayersRotate, ivbLayersSize, ivbLayersProps, ivbLayersPropsDlg},
    {ivbImagePrint, ivbImageZoom},
    {ivbImagePrint, ivbImageZoom, ivbImageEditRotate, ivbImageEditOther},
};
const TVazuzAdMViewButtons kDefaultMViewPopupMenus[kIEMViewPopupMenuCount] = {
    {imbViewStyle, imbViewColumns, imbSorting},
    {imbSelect, imbImagePrint, imbImageRotate},
    {imbViewStyle, imbViewColumns, imbSorting, imbFolderRefresh, imbFolderEdit, imbFolderProperties},
    {imbImagePrint, imbImageRotate, imbFileExecute, imbFileClipboard, imbFileProperties},
};
const TVazuzAdLayerMViewButtons kDefaultLayerMViewPopupMenus[kIELayerMViewPopupMenuCount] = {
    {ilbViewStyle, ilbViewColumns, ilbLayersEdit, ilbLayersUndo},
    {ilbLayersEditCurrent, ilbLayersGroup, ilbLayersRename, ilbLayersProps},
};
const TIERichEditButtons kDefaultTextEditorPopupMenus[kIETextEditorPopupMenuCount] = {
    {irbRichEditSelect, irbRichEditClipboard, irbRichEditOther, irbRichEditUndo},
    {irbRichEditSelect, irbRichEditClipboard, irbRichEditUndo},
};

TPen DefaultGridPen() {
  TPen pen;
  pen.Mode = pmNot;
  pen.Style = psSolid;
  pen.Width = 1;
  pen.Color = clBlack;
  return pen;
}

int32_t& SizeRectMember(TIESizeRect& r, int32_t Index) {
  switch (Index) {
    case 0:
      return r.Left;
    case 1:
      return r.Top;
    case 2:
      return r.Width;
    default:
      return r.Height;
  }
}

std::mutex gPasswordPromptLock;
TIEPasswordPrompt& PasswordPrompt() {
  static TIEPasswordPrompt prompt;
  return prompt;
}

std::atomic<TIEConvertColorFunction> gDefaultConvertColor{nullptr};
std::atomic<TIEFileFormatCountFunction> gFileFormatCount{nullptr};
std::atomic<TIEGetFileFormatFunction> gGetFileFormat{nullptr};

}  // namespace

TIEGlobalSettings::TIEGlobalSettings() { AddInstance(this); }

TIEGlobalSettings::TIEGlobalSettings(AuthoritativeTag) : fAuthoritative(true) {
  StoreDefaults();
  AddInstance(this);
}

TIEGlobalSettings::~TIEGlobalSettings() { RemoveInstance(this); }

// The values of the authoritative instance before anyone changes them.
void TIEGlobalSettings::StoreDefaults() {
  const TIEDesktopMetrics desktop = IEReadDesktopMetrics();
  const int32_t grey[3] = {21, 71, 8};
  WriteGreyCoefficients(&grey[0], &grey[1], &grey[2]);
  fDefMinFileSize = -1;
  fAutoLocateOnDisk = true;
  fAutoFragmentBitmap = true;
  fAutoAdjustDPI = false;
  fDefaultDpiX = 300;
  fDefaultDpiY = 300;
  fSystemDpiX = desktop.DpiX;
  fSystemDpiY = desktop.DpiY;
  fDefaultPreviewsZoomFilter = rfFastLinear;
  fDefaultResampleFilter = rfFastLinear;
  fDefaultRotateAntiAlias = ierFast;
  fSystemColors = GetScreenColorDepth();
  fOpSys = ieosUnknown;
  fIsRemoteSession = ::IsRemoteSession();
  fMMX = CpuHasMMX();
  fEdgeX = desktop.EdgeX;
  fEdgeY = desktop.EdgeY;
  fBorderX = desktop.BorderX;
  fBorderY = desktop.BorderY;
  fVScrollWidth = desktop.VScrollWidth;
  fHScrollHeight = desktop.HScrollHeight;
  fDefaultCoresCount = -1;
  fApplyColorProfileOnRendering = true;
  fUseCMYKProfile = true;
  fEnableCMS = false;
  fConvertColorFunction = nullptr;  // the library's own, once handed down
  fBufferedReadStreamSize = 1024;
  fColorReductionAlgorithm = -1;
  fColorReductionQuality = -1;
  fObjectsTIFFTag = 40101;
  fUseRelativeStreams = false;
  fEXIFInteroperabilityIndexUsage = ieiiApplyAndReset;
  fEXIFMakerNotesHandling = iemhDecodeOrDiscardRaw;
  fDICOMKeepMainImageTag = false;
  fDICOMWindowingStrategy = iewsCalculateFromActualPixels;
  fJPEG2000SliceMemoryThreshold = 300000000;
  fDefaultAlphaThreshold = 225;
  fUTF8EncodeImagingAnnot = true;
  fEmbedPDFFontsAsCID = false;
  fEMFBackgroundColor = clNone;
  fMaxImageEMFSize = 8000;
  fMaxImageEMFMatrixSize = 64000000;
  fAutoSetBitDepth = false;
  fAutoOptimizeOnSave = false;
  fUseEXIFDateTime = false;
  IESetGlobalThumbnailSize(250);
  IEGlobalIOParamDefaults().Assign(TIOParamDefaults());
  fUseDefaultFileExists = false;
  fClipboardCopyFormats = TIEClipboardCopyFormats{iefVazuzAd, iefPNG};
  fImageProcMaxThreads = 4;
  fImageProcThreadsMinSize = 65536;
  fMsgLanguage = msSystem;
  fDefaultMeasureUnit = ieuPixels;
  fMeasureDecimalPlaces = 2;
  fDefaultLayerShape = 0;  // iesEllipse
  fDefaultLayerEnableFormatting = false;
  fLayerCurveQuality = 4;
  fLayerFastDrawingEffects = TIELayerFastDrawingEffects{
      ieleNoAntiAlias, ieleNoImageFilters, ieleNoFeathering, ieleNoRotationFilter, ieleNoSoftShadows,
      ieleNoUpdateWhileSizing, ieleCachingScaleLarge};
  fLayerCacheMethods = TIELayerCacheMethods{iecmImageLayerRendering, iecmImageLayerContent,
                                            iecmOtherLayerRendering, iecmOtherLayerContent};
  fLayerShadowAlphaThreshold = 50;
  fLayerPropertiesAdvancedTab = false;
  fLayerRotationGripMaxDist = 70;
  fPolygonAutoCloseDistance = 10;
  fDialogMeasureUnit = ieduInches;
  fDefaultDialogFont_Height = 0;
  fUseButtonGlyphsInDialogs = false;
  fUseWindowsOpenSaveDialogs = false;
  fOpenDialogMaxMultiSelFiles = 1000;
  fPrintDialogMarginsIncrement = 0.01;
  fPrintDialogMarginsMinValue = 0;
  fAutoPromptForPassword = true;
  fAutoScale = iedsEnabled;
  fEnableTheming = true;
  fDefaultPreviewHistogramScale = iehsLinearClipped;
  fPreviewImageBackgroundStyle = iebsSolid;
  fPreviewImageBackgroundColor = clBtnFace;
  fUseGDIPlus = true;
  fProcessingDelayInterval = 100;
  fMinZoomDisplayGrid = 400;
  fCustomHintTimeout = 10000;
  fGridMajorStep = 0;
  fGuidelineCount = 5;
  fSelectionGridColor = 0xA0A0A0;
  fEnableDLLMode = false;
  for (int k = 0; k < kIEKeyboardShortcutCount; ++k) fKeyboardShortcuts[k] = kDefaultShortcuts[k];
  fToolbarsAllowExtraControls = true;
  for (int i = 0; i < kIEViewToolbarCount; ++i) fPopupMenuButtons[i] = kDefaultPopupMenus[i].Bits;
  for (int i = 0; i < kIEMViewPopupMenuCount; ++i) fMViewPopupMenuButtons[i] = kDefaultMViewPopupMenus[i].Bits;
  for (int i = 0; i < kIELayerMViewPopupMenuCount; ++i)
    fLayerMViewPopupMenuButtons[i] = kDefaultLayerMViewPopupMenus[i].Bits;
  for (int i = 0; i < kIETextEditorPopupMenuCount; ++i)
    fTextEditorPopupMenuButtons[i] = kDefaultTextEditorPopupMenus[i].Bits;
  fPopupMenuImageHue = 0;
  fTwainCompatibilityOptions = TIETwainCompatibilityOptions{ietcCropBufferedTransferImage};
  fTwainTransferBufferSize = 1048576;
  fIsInsideTwain = false;
  fTwainLoopTimeOut = 0;
  fTwainDialogCentering = iecDefaultPosition;
  for (auto& slot : fEngineSlots) slot = uint16_t(ieenAuto | (ieenAuto << 8));
  fDLLLoadingLogEnabled = false;

  std::unique_lock lock(fLock);
  fMViewExplorerThumbnailExts = QStringLiteral(
      "*.AVI;*.MPG;*.MPEG;*.WMV;*.ASF;*.IVF;*.WM;*.MP4;*.MOV;*.QT;*.RM;*.M2TS;*.MTS;*.MOD;*.MKV;");
  fAttributionStr = QStringLiteral("Created with VazuzAd %1 - %2")
                        .arg(QLatin1String(kIEVersionStr), QLatin1String(kIEPackWebAddress));
  fMeasureUnits = DefaultMeasureUnits();
  fIOPreviewsDialogSize = TIESizeRect{};
  fLayerPropertiesDialogSize = TIESizeRect{};
  fGridPen = DefaultGridPen();
  fPdfViewerDefaults = TIEPdfViewerDefaults(desktop.DpiX);
  fSVGParams = TIESVGParams();
  fHintStyle = TIEHintStyle();
  for (int i = 0; i < kIEViewToolbarCount; ++i) fToolbarParams[i] = kDefaultToolbars[i];
  fRichEditorToolbar = TIERichEditToolbarParams{
      {irbRichEditFont, irbRichEditFontStyle, irbRichEditAlignment, irbRichEditBullets, irbRichEditSpellChecking},
      iepAbove,
      ietaLeft};
}

TIEGlobalSettings& TIEGlobalSettings::A() {
  if (fAuthoritative) return *this;
  return *IEGetGlobalSettings();
}

const TIEGlobalSettings& TIEGlobalSettings::A() const {
  if (fAuthoritative) return *this;
  return *IEGetGlobalSettings();
}

// ---- Grey weights: a sequence counter keeps the three together ---------------------------------------------

// Writers are serialised by fGreyWriteLock; a null weight stays as it is.
void TIEGlobalSettings::WriteGreyCoefficients(const int32_t* R, const int32_t* G, const int32_t* B) {
  std::lock_guard writer(fGreyWriteLock);
  const uint32_t seq = fGreySequence.load(kRelaxed);
  fGreySequence.store(seq + 1, kRelaxed);
  std::atomic_thread_fence(std::memory_order_release);
  if (R) fRedToGrayCoef.store(*R, kRelaxed);
  if (G) fGreenToGrayCoef.store(*G, kRelaxed);
  if (B) fBlueToGrayCoef.store(*B, kRelaxed);
  fGreySequence.store(seq + 2, std::memory_order_release);
}

void TIEGlobalSettings::GetColorToGrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB) const {
  const TIEGlobalSettings& a = A();
  for (;;) {
    const uint32_t before = a.fGreySequence.load(std::memory_order_acquire);
    if (before & 1u) {
      std::this_thread::yield();
      continue;
    }
    CoefR = a.fRedToGrayCoef.load(kRelaxed);
    CoefG = a.fGreenToGrayCoef.load(kRelaxed);
    CoefB = a.fBlueToGrayCoef.load(kRelaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (a.fGreySequence.load(kRelaxed) == before) return;
  }
}

void TIEGlobalSettings::SetColorToGrayCoefficients(int32_t CoefR, int32_t CoefG, int32_t CoefB) {
  A().WriteGreyCoefficients(&CoefR, &CoefG, &CoefB);
}
void TIEGlobalSettings::SetRedToGrayCoef(int32_t V) { A().WriteGreyCoefficients(&V, nullptr, nullptr); }
void TIEGlobalSettings::SetGreenToGrayCoef(int32_t V) { A().WriteGreyCoefficients(nullptr, &V, nullptr); }
void TIEGlobalSettings::SetBlueToGrayCoef(int32_t V) { A().WriteGreyCoefficients(nullptr, nullptr, &V); }

int32_t TIEGlobalSettings::RGBToGray(TRGB rgb) const {
  int32_t cr, cg, cb;
  GetColorToGrayCoefficients(cr, cg, cb);
  // 64-bit: weights are whatever a program set, and 255 × a large weight overflows 32 bits.
  const int64_t sum = int64_t(rgb.r) * cr + int64_t(rgb.g) * cg + int64_t(rgb.b) * cb;
  return int32_t(sum / 100);
}

// ---- Scalars: relaxed atomics of the authoritative instance ---------------------------------------------------

#define IE_SCALAR_PROPERTY(Type, Name)                                                    \
  Type TIEGlobalSettings::Name() const { return A().f##Name.load(kRelaxed); }             \
  void TIEGlobalSettings::Set##Name(Type V) { A().f##Name.store(V, kRelaxed); }

IE_SCALAR_PROPERTY(int64_t, DefMinFileSize)
IE_SCALAR_PROPERTY(bool, AutoLocateOnDisk)
IE_SCALAR_PROPERTY(bool, AutoFragmentBitmap)
IE_SCALAR_PROPERTY(int32_t, DefaultDpiX)
IE_SCALAR_PROPERTY(int32_t, DefaultDpiY)
IE_SCALAR_PROPERTY(bool, AutoAdjustDPI)
IE_SCALAR_PROPERTY(int32_t, SystemDpiX)
IE_SCALAR_PROPERTY(int32_t, SystemDpiY)
IE_SCALAR_PROPERTY(TResampleFilter, DefaultPreviewsZoomFilter)
IE_SCALAR_PROPERTY(TResampleFilter, DefaultResampleFilter)
IE_SCALAR_PROPERTY(TIEAntialiasMode, DefaultRotateAntiAlias)
IE_SCALAR_PROPERTY(int32_t, SystemColors)
IE_SCALAR_PROPERTY(bool, IsRemoteSession)
IE_SCALAR_PROPERTY(bool, MMX)
IE_SCALAR_PROPERTY(int32_t, EdgeX)
IE_SCALAR_PROPERTY(int32_t, EdgeY)
IE_SCALAR_PROPERTY(int32_t, BorderX)
IE_SCALAR_PROPERTY(int32_t, BorderY)
IE_SCALAR_PROPERTY(int32_t, VScrollWidth)
IE_SCALAR_PROPERTY(int32_t, HScrollHeight)
IE_SCALAR_PROPERTY(int32_t, DefaultCoresCount)
IE_SCALAR_PROPERTY(bool, ApplyColorProfileOnRendering)
IE_SCALAR_PROPERTY(bool, UseCMYKProfile)
IE_SCALAR_PROPERTY(bool, EnableCMS)
TIEConvertColorFunction TIEGlobalSettings::ConvertColorFunction() const {
  const TIEConvertColorFunction set = A().fConvertColorFunction.load(kRelaxed);
  if (set != nullptr) return set;
  const TIEConvertColorFunction library = gDefaultConvertColor.load(std::memory_order_acquire);
  if (library == nullptr) throw EIEException(kIEColorConversionNeedsStartup);
  return library;
}
void TIEGlobalSettings::SetConvertColorFunction(TIEConvertColorFunction V) {
  A().fConvertColorFunction.store(V, kRelaxed);
}
IE_SCALAR_PROPERTY(int32_t, BufferedReadStreamSize)
IE_SCALAR_PROPERTY(int32_t, ColorReductionAlgorithm)
IE_SCALAR_PROPERTY(int32_t, ColorReductionQuality)
IE_SCALAR_PROPERTY(int32_t, ObjectsTIFFTag)
IE_SCALAR_PROPERTY(bool, UseRelativeStreams)
IE_SCALAR_PROPERTY(TIEEXIFInteroperabilityIndexUsage, EXIFInteroperabilityIndexUsage)
IE_SCALAR_PROPERTY(TIEEXIFMakerNotesHandling, EXIFMakerNotesHandling)
IE_SCALAR_PROPERTY(bool, DICOMKeepMainImageTag)
IE_SCALAR_PROPERTY(TIEDICOMWindowingStrategy, DICOMWindowingStrategy)
IE_SCALAR_PROPERTY(int32_t, JPEG2000SliceMemoryThreshold)
IE_SCALAR_PROPERTY(int32_t, DefaultAlphaThreshold)
IE_SCALAR_PROPERTY(bool, UTF8EncodeImagingAnnot)
IE_SCALAR_PROPERTY(bool, EmbedPDFFontsAsCID)
IE_SCALAR_PROPERTY(TColor, EMFBackgroundColor)
IE_SCALAR_PROPERTY(int32_t, MaxImageEMFSize)
IE_SCALAR_PROPERTY(int32_t, MaxImageEMFMatrixSize)
IE_SCALAR_PROPERTY(bool, AutoSetBitDepth)
IE_SCALAR_PROPERTY(bool, AutoOptimizeOnSave)
IE_SCALAR_PROPERTY(bool, UseEXIFDateTime)
IE_SCALAR_PROPERTY(bool, UseDefaultFileExists)
IE_SCALAR_PROPERTY(TIEClipboardCopyFormats, ClipboardCopyFormats)
IE_SCALAR_PROPERTY(int64_t, ImageProcThreadsMinSize)
IE_SCALAR_PROPERTY(TIEUnits, DefaultMeasureUnit)
IE_SCALAR_PROPERTY(int32_t, MeasureDecimalPlaces)
IE_SCALAR_PROPERTY(bool, DefaultLayerEnableFormatting)
IE_SCALAR_PROPERTY(int32_t, LayerCurveQuality)
IE_SCALAR_PROPERTY(TIELayerFastDrawingEffects, LayerFastDrawingEffects)
IE_SCALAR_PROPERTY(TIELayerCacheMethods, LayerCacheMethods)
IE_SCALAR_PROPERTY(int32_t, LayerShadowAlphaThreshold)
IE_SCALAR_PROPERTY(bool, LayerPropertiesAdvancedTab)
IE_SCALAR_PROPERTY(int32_t, LayerRotationGripMaxDist)
IE_SCALAR_PROPERTY(int32_t, PolygonAutoCloseDistance)
IE_SCALAR_PROPERTY(TIEDialogsMeasureUnit, DialogMeasureUnit)
IE_SCALAR_PROPERTY(double, DefaultDialogFont_Height)
IE_SCALAR_PROPERTY(bool, UseButtonGlyphsInDialogs)
IE_SCALAR_PROPERTY(bool, UseWindowsOpenSaveDialogs)
IE_SCALAR_PROPERTY(int32_t, OpenDialogMaxMultiSelFiles)
IE_SCALAR_PROPERTY(double, PrintDialogMarginsIncrement)
IE_SCALAR_PROPERTY(double, PrintDialogMarginsMinValue)
IE_SCALAR_PROPERTY(bool, AutoPromptForPassword)
IE_SCALAR_PROPERTY(TIEDPIScaling, AutoScale)
IE_SCALAR_PROPERTY(bool, EnableTheming)
IE_SCALAR_PROPERTY(THistogramScale, DefaultPreviewHistogramScale)
IE_SCALAR_PROPERTY(TIEBackgroundStyle, PreviewImageBackgroundStyle)
IE_SCALAR_PROPERTY(TColor, PreviewImageBackgroundColor)
IE_SCALAR_PROPERTY(bool, UseGDIPlus)
IE_SCALAR_PROPERTY(int32_t, ProcessingDelayInterval)
IE_SCALAR_PROPERTY(int32_t, MinZoomDisplayGrid)
IE_SCALAR_PROPERTY(int32_t, CustomHintTimeout)
IE_SCALAR_PROPERTY(int32_t, GridMajorStep)
IE_SCALAR_PROPERTY(int32_t, GuidelineCount)
IE_SCALAR_PROPERTY(TColor, SelectionGridColor)
IE_SCALAR_PROPERTY(bool, EnableDLLMode)
IE_SCALAR_PROPERTY(bool, ToolbarsAllowExtraControls)
IE_SCALAR_PROPERTY(int32_t, PopupMenuImageHue)
IE_SCALAR_PROPERTY(TIETwainCompatibilityOptions, TwainCompatibilityOptions)
IE_SCALAR_PROPERTY(uint32_t, TwainTransferBufferSize)
IE_SCALAR_PROPERTY(bool, IsInsideTwain)
IE_SCALAR_PROPERTY(int32_t, TwainLoopTimeOut)
IE_SCALAR_PROPERTY(TIEDialogCentering, TwainDialogCentering)
IE_SCALAR_PROPERTY(bool, DLLLoadingLogEnabled)

#undef IE_SCALAR_PROPERTY

// ---- Texts and other values behind the lock ------------------------------------------------------------------

#define IE_TEXT_PROPERTY(Name)                                  \
  String TIEGlobalSettings::Name() const {                      \
    const TIEGlobalSettings& a = A();                           \
    std::shared_lock lock(a.fLock);                             \
    return a.f##Name;                                           \
  }                                                             \
  void TIEGlobalSettings::Set##Name(const String& V) {          \
    TIEGlobalSettings& a = A();                                 \
    std::unique_lock lock(a.fLock);                             \
    a.f##Name = V;                                              \
  }

IE_TEXT_PROPERTY(TempPath)
IE_TEXT_PROPERTY(ProxyAddress)
IE_TEXT_PROPERTY(ProxyUser)
IE_TEXT_PROPERTY(ProxyPassword)
IE_TEXT_PROPERTY(WICFileTypes)
IE_TEXT_PROPERTY(MViewExplorerThumbnailExts)
IE_TEXT_PROPERTY(DefaultLayerText)

#undef IE_TEXT_PROPERTY

void TIEGlobalSettings::GetProxy(String& Address, String& User, String& Password) const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  Address = a.fProxyAddress;
  User = a.fProxyUser;
  Password = a.fProxyPassword;
}

String TIEGlobalSettings::PreviewAdditionalMultipageExts() const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  return a.fPreviewAdditionalMultipageExts;
}

void TIEGlobalSettings::SetPreviewAdditionalMultipageExts(const String& V) {
  String cleaned = V;
  cleaned.remove(QLatin1Char(' '));
  cleaned = cleaned.toLower();
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  a.fPreviewAdditionalMultipageExts = cleaned;
}

String TIEGlobalSettings::AttributionStr() const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  return Trim(a.fAttributionStr);
}

void TIEGlobalSettings::SetAttributionStr(const String& V) {
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  a.fAttributionStr = V;
}

String TIEGlobalSettings::MeasureUnits(TIEUnits u) const {
  if (unsigned(u) >= unsigned(kIEUnitsCount)) return {};
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  return a.fMeasureUnits[u];
}

void TIEGlobalSettings::SetMeasureUnits(TIEUnits u, const String& V) {
  if (unsigned(u) >= unsigned(kIEUnitsCount)) return;
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  a.fMeasureUnits[u] = V;
}

void TIEGlobalSettings::SetImageProcMaxThreads(int32_t V) { A().fImageProcMaxThreads.store(IntMax(1, V), kRelaxed); }

int32_t TIEGlobalSettings::CoreCount() {
  TIEGlobalSettings& a = A();
  int32_t count = a.fDefaultCoresCount.load(kRelaxed);
  if (count == -1) {
    // Two threads may count at once; the first result stays.
    a.fDefaultCoresCount.compare_exchange_strong(count, IECountProcessorCores(), kRelaxed);
    count = a.fDefaultCoresCount.load(kRelaxed);
  }
  return count;
}

String TIEGlobalSettings::CurrentMonitorProfile() const { return String(); }

int32_t TIEGlobalSettings::PointerDeviceCount() const { return IECountPointerDevices(); }

// ---- Dialogs ---------------------------------------------------------------------------------------------

TFont* TIEGlobalSettings::DefaultDialogFont() const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  return a.fDefaultDialogFont.get();
}

void TIEGlobalSettings::SetDefaultDialogFont(std::unique_ptr<TFont> Font) {
  TIEGlobalSettings& a = A();
  std::unique_ptr<TFont> old;
  {
    std::unique_lock lock(a.fLock);
    old = std::exchange(a.fDefaultDialogFont, std::move(Font));
  }
}

String TIEGlobalSettings::DefaultColorDialogCustomColors() {
  return QStringLiteral(
      "ColorA=D670DA\r\nColorB=8B3D48\r\nColorC=FF901E\r\nColorD=ED9564\r\n"
      "ColorE=EBCE87\r\nColorF=908070\r\nColorG=4F4F2F\r\nColorH=2F6B55\r\n"
      "ColorI=008080\r\nColorJ=7FFF00\r\nColorK=00FC7C\r\nColorL=32CD9A\r\n"
      "ColorM=B9DAFF\r\nColorN=00D7FF\r\nColorO=20A5DA\r\nColorP=1E69D2");
}

String TIEGlobalSettings::ColorDialogCustomColors() const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  return a.fColorDialogCustomColors.isEmpty() ? DefaultColorDialogCustomColors() : a.fColorDialogCustomColors;
}

void TIEGlobalSettings::SetColorDialogCustomColors(const String& V) {
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  a.fColorDialogCustomColors = V;
}

#define IE_SIZE_RECT_PROPERTY(Name)                                                \
  TIESizeRect TIEGlobalSettings::Name##Rect() const {                              \
    const TIEGlobalSettings& a = A();                                              \
    std::shared_lock lock(a.fLock);                                                \
    return a.f##Name##Size;                                                        \
  }                                                                                \
  void TIEGlobalSettings::Set##Name##Rect(const TIESizeRect& V) {                  \
    TIEGlobalSettings& a = A();                                                    \
    std::unique_lock lock(a.fLock);                                                \
    a.f##Name##Size = V;                                                           \
  }                                                                                \
  int32_t TIEGlobalSettings::Get##Name##Size(int32_t Index) const {                \
    if (Index < 0 || Index > 3) throw Exception(QStringLiteral("Invalid"));        \
    TIESizeRect r = Name##Rect();                                                  \
    return SizeRectMember(r, Index);                                               \
  }                                                                                \
  void TIEGlobalSettings::Set##Name##Size(int32_t Index, int32_t Value) {          \
    if (Index < 0 || Index > 3) return;                                            \
    TIEGlobalSettings& a = A();                                                    \
    std::unique_lock lock(a.fLock);                                                \
    SizeRectMember(a.f##Name##Size, Index) = Value;                                \
  }

IE_SIZE_RECT_PROPERTY(IOPreviewsDialog)
IE_SIZE_RECT_PROPERTY(LayerPropertiesDialog)

#undef IE_SIZE_RECT_PROPERTY

// ---- Views ---------------------------------------------------------------------------------------------------

TPen TIEGlobalSettings::GridPen() const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  return a.fGridPen;
}

void TIEGlobalSettings::SetGridPen(const TPen& V) {
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  a.fGridPen = V;
}

bool TIEGlobalSettings::IsDefaultGridPen(const TPen& Pen) {
  const TPen d = DefaultGridPen();
  return Pen.Mode == d.Mode && Pen.Style == d.Style && Pen.Width == d.Width && Pen.Color == d.Color;
}

TShortCut TIEGlobalSettings::KeyboardShortcuts(TIEKeyboardShortcut k) const {
  if (unsigned(k) >= unsigned(kIEKeyboardShortcutCount)) return 0;
  return A().fKeyboardShortcuts[k].load(kRelaxed);
}

void TIEGlobalSettings::SetKeyboardShortcuts(TIEKeyboardShortcut k, TShortCut V) {
  if (unsigned(k) >= unsigned(kIEKeyboardShortcutCount)) return;
  A().fKeyboardShortcuts[k].store(V, kRelaxed);
}

TIEKeyboardShortcuts TIEGlobalSettings::DefaultKeyboardShortcuts() { return kDefaultShortcuts; }

TVazuzAdViewToolbarParams TIEGlobalSettings::ToolbarParams(TIEViewToolbarIndex Index) const {
  if (unsigned(Index) >= unsigned(kIEViewToolbarCount)) return {};
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  return a.fToolbarParams[Index];
}

void TIEGlobalSettings::SetToolbarParams(TIEViewToolbarIndex Index, const TVazuzAdViewToolbarParams& V) {
  if (unsigned(Index) >= unsigned(kIEViewToolbarCount)) return;
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  a.fToolbarParams[Index] = V;
}

TIERichEditToolbarParams TIEGlobalSettings::RichEditorToolbar() const {
  const TIEGlobalSettings& a = A();
  std::shared_lock lock(a.fLock);
  return a.fRichEditorToolbar;
}

void TIEGlobalSettings::SetRichEditorToolbar(const TIERichEditToolbarParams& V) {
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  a.fRichEditorToolbar = V;
}

#define IE_BUTTON_SET_PROPERTY(SetType, Name, IndexType, Count)                            \
  SetType TIEGlobalSettings::Name(IndexType Index) const {                                 \
    if (unsigned(Index) >= unsigned(Count)) return {};                                     \
    return SetType::FromBits(A().f##Name[Index].load(kRelaxed));                           \
  }                                                                                        \
  void TIEGlobalSettings::Set##Name(IndexType Index, SetType V) {                          \
    if (unsigned(Index) >= unsigned(Count)) return;                                        \
    A().f##Name[Index].store(V.Bits, kRelaxed);                                            \
  }

IE_BUTTON_SET_PROPERTY(TVazuzAdViewButtons, PopupMenuButtons, TIEViewToolbarIndex, kIEViewToolbarCount)
IE_BUTTON_SET_PROPERTY(TVazuzAdMViewButtons, MViewPopupMenuButtons, TIEMViewPopupMenuIndex, kIEMViewPopupMenuCount)
IE_BUTTON_SET_PROPERTY(TVazuzAdLayerMViewButtons, LayerMViewPopupMenuButtons, TIELayerMViewPopupMenuIndex,
                       kIELayerMViewPopupMenuCount)
IE_BUTTON_SET_PROPERTY(TIERichEditButtons, TextEditorPopupMenuButtons, TIETextEditorPopupMenuIndex,
                       kIETextEditorPopupMenuCount)

#undef IE_BUTTON_SET_PROPERTY

const TIEPopupMenuImageList* TIEGlobalSettings::PopupMenuImageList() {
  TIEGlobalSettings& a = A();
  const int32_t hue = a.fPopupMenuImageHue.load(kRelaxed);
  std::unique_lock lock(a.fLock);
  if (hue == -900 || (a.fPopupMenuImageList && a.fPopupMenuImageList->Hue != hue)) a.fPopupMenuImageList.reset();
  if (!a.fPopupMenuImageList && hue != -900) a.fPopupMenuImageList = IEBuildPopupMenuImageList(hue);
  return a.fPopupMenuImageList.get();
}

void TIEGlobalSettings::RegisterToolbar(IIESettingsToolbar* Toolbar) {
  if (!Toolbar) return;
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  if (std::find(a.fToolbarList.begin(), a.fToolbarList.end(), Toolbar) == a.fToolbarList.end())
    a.fToolbarList.push_back(Toolbar);
}

void TIEGlobalSettings::UnregisterToolbar(IIESettingsToolbar* Toolbar) {
  TIEGlobalSettings& a = A();
  std::unique_lock lock(a.fLock);
  a.fToolbarList.erase(std::remove(a.fToolbarList.begin(), a.fToolbarList.end(), Toolbar), a.fToolbarList.end());
}

void TIEGlobalSettings::UpdateToolbars(bool FullUpdate) {
  TIEGlobalSettings& a = A();
  std::vector<IIESettingsToolbar*> toolbars;
  {
    std::shared_lock lock(a.fLock);
    toolbars = a.fToolbarList;
  }
  // Outside the lock: a toolbar reads the settings while it refreshes.
  for (IIESettingsToolbar* t : toolbars)
    if (t->FollowsGlobalSettings()) t->UpdateFromGlobalSettings(FullUpdate);
}

void TIEGlobalSettings::ImageWindowKeyPress(QWidget* Form, char16_t& Key) {
  if (Key == 27 && Form) Form->close();
}

// ---- Groups of defaults ------------------------------------------------------------------------------------

int32_t TIEGlobalSettings::ThumbnailSize() const { return IEGlobalThumbnailSize(); }
void TIEGlobalSettings::SetThumbnailSize(int32_t V) { IESetGlobalThumbnailSize(V); }

TIOParamDefaults* TIEGlobalSettings::IOParamDefaults() const { return &IEGlobalIOParamDefaults(); }
void TIEGlobalSettings::SetIOParamDefaults(const TIOParamDefaults& V) { IEGlobalIOParamDefaults().Assign(V); }

#define IE_RECORD_PROPERTY(Type, Name)                       \
  Type TIEGlobalSettings::Name() const {                     \
    const TIEGlobalSettings& a = A();                        \
    std::shared_lock lock(a.fLock);                          \
    return a.f##Name;                                        \
  }                                                          \
  void TIEGlobalSettings::Set##Name(const Type& V) {         \
    TIEGlobalSettings& a = A();                              \
    std::unique_lock lock(a.fLock);                          \
    a.f##Name = V;                                           \
  }

IE_RECORD_PROPERTY(TIEPdfViewerDefaults, PdfViewerDefaults)
IE_RECORD_PROPERTY(TIESVGParams, SVGParams)
IE_RECORD_PROPERTY(TIEHintStyle, HintStyle)

#undef IE_RECORD_PROPERTY

TIEVersion* TIEGlobalSettings::VazuzAdVersion() const {
  std::shared_lock lock(fLock);
  return fVazuzAdVersion.get();
}

void TIEGlobalSettings::SetVazuzAdVersion(std::shared_ptr<TIEVersion> V) {
  std::shared_ptr<TIEVersion> old;
  std::unique_lock lock(fLock);
  old = std::exchange(fVazuzAdVersion, std::move(V));
}


// ---- Events ------------------------------------------------------------------------------------------------

#define IE_EVENT_PROPERTY(Type, Name)                         \
  Type TIEGlobalSettings::Name() const {                      \
    std::lock_guard lock(gInstancesLock);                     \
    return fEvents.Name;                                      \
  }                                                           \
  void TIEGlobalSettings::Set##Name(Type V) {                 \
    Type old;                                                 \
    std::lock_guard lock(gInstancesLock);                     \
    old = std::exchange(fEvents.Name, std::move(V));          \
  }

IE_EVENT_PROPERTY(TIEGetLanguageWordEvent, OnGetLanguageWord)
IE_EVENT_PROPERTY(TIEAddButtonEvent, OnAddToolbarButton)
IE_EVENT_PROPERTY(TIEAddButtonImageEvent, OnAddToolbarButtonImage)
IE_EVENT_PROPERTY(TIEAddCustomButtonEvent, OnAddCustomToolbarButton)
IE_EVENT_PROPERTY(TIEAddButtonEvent, OnAddPopupMenuItem)
IE_EVENT_PROPERTY(TIEAddCustomButtonEvent, OnAddCustomPopupMenuItem)
IE_EVENT_PROPERTY(TIEActionEvent, OnToolbarButtonExecute)
IE_EVENT_PROPERTY(TIEActionEvent, OnToolbarButtonUpdate)
IE_EVENT_PROPERTY(TIEPasswordEvent, OnPassword)
IE_EVENT_PROPERTY(TIELoadPlugInEvent, OnLoadPlugIn)
IE_EVENT_PROPERTY(TIEDialogCenter, DefDialogCenter)

#undef IE_EVENT_PROPERTY

std::vector<std::pair<TIEGlobalSettings*, TIESettingsEvents>> TIEGlobalSettings::InstanceEvents() {
  std::lock_guard lock(gInstancesLock);
  std::vector<std::pair<TIEGlobalSettings*, TIESettingsEvents>> result;
  result.reserve(Instances().size());
  for (TIEGlobalSettings* s : Instances()) result.emplace_back(s, s->fEvents);
  return result;
}

// ---- Unit-level operations -------------------------------------------------------------------------------------

TIEGlobalSettings* IEGetGlobalSettings() {
  TIEGlobalSettings* s = gGlobalSettings.load(std::memory_order_acquire);
  if (s) return s;
  IECreateGlobalSettings();
  return gGlobalSettings.load(std::memory_order_acquire);
}

void IECreateGlobalSettings() {
  std::lock_guard lock(gGlobalSettingsLock);
  if (gGlobalSettings.load(std::memory_order_relaxed)) return;
  gGlobalSettings.store(new TIEGlobalSettings(TIEGlobalSettings::AuthoritativeTag{}), std::memory_order_release);
}

namespace {

// What the pixel helpers read, answered from the current global settings
// (created on first use, as every other reader of them does).
class TGlobalPixelSettings final : public TIEPixelSettings {
 public:
  void GrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB) const override {
    IEGetGlobalSettings()->GetColorToGrayCoefficients(CoefR, CoefG, CoefB);
  }
  String TempPath() const override { return IEGetGlobalSettings()->TempPath(); }
  bool UseDefaultFileExists() const override { return IEGetGlobalSettings()->UseDefaultFileExists(); }
  String ColorDialogCustomColors() const override { return IEGetGlobalSettings()->ColorDialogCustomColors(); }
  void SetColorDialogCustomColors(const String& Colors) override {
    IEGetGlobalSettings()->SetColorDialogCustomColors(Colors);
  }
};

}  // namespace

TIEPixelSettings& IEGlobalPixelSettings() {
  // Never destroyed: helpers may still run while statics go.
  static TGlobalPixelSettings* const settings = new TGlobalPixelSettings;
  return *settings;
}

void IEFreeGlobalSettings() {
  std::lock_guard lock(gGlobalSettingsLock);
  delete gGlobalSettings.exchange(nullptr, std::memory_order_acq_rel);
}

bool IEAskForPassword(TObject* Sender, const String& FileName, TIOFileType FileType, String& Password) {
  if (FileType != 18 && FileType != 8292) return false;
  Password.clear();
  for (auto& [settings, events] : TIEGlobalSettings::InstanceEvents()) {
    (void)settings;
    if (!events.OnPassword) continue;
    bool handled = false;
    events.OnPassword(Sender, FileName, FileType, Password, handled);
    if (handled) return !Password.isEmpty();
  }
  if (!IEGetGlobalSettings()->AutoPromptForPassword()) return false;

  const TIEGlobalSettings* gs = IEGetGlobalSettings();
  const String caption = gs->GetLanguageWord(IEMsg_SpecifyPasswordFor_File)
                             .replace(QStringLiteral("%s"), FileType == 18 ? QStringLiteral("PDF") : QStringLiteral("ZIP"));
  const String prompt = gs->GetLanguageWord(IEMsg_SpecifyPassword) + QStringLiteral(": ");
  TIEPasswordPrompt ask;
  {
    std::lock_guard lock(gPasswordPromptLock);
    ask = PasswordPrompt();
  }
  String typed;
  const bool ok = ask ? ask(caption, prompt, typed) : IEDefaultPasswordPrompt(caption, prompt, typed);
  Password = ok ? typed : String();
  return !Password.isEmpty();
}

TIEPasswordPrompt IESetPasswordPrompt(TIEPasswordPrompt Prompt) {
  std::lock_guard lock(gPasswordPromptLock);
  return std::exchange(PasswordPrompt(), std::move(Prompt));
}

void IESetDefaultConvertColorFunction(TIEConvertColorFunction Function) {
  gDefaultConvertColor.store(Function, std::memory_order_release);
}

void IESetFileFormatListing(TIEFileFormatCountFunction Count, TIEGetFileFormatFunction Get) {
  gFileFormatCount.store(Count, std::memory_order_release);
  gGetFileFormat.store(Get, std::memory_order_release);
}

int32_t TIEGlobalSettings::FileFormatCount() const {
  const TIEFileFormatCountFunction count = gFileFormatCount.load(std::memory_order_acquire);
  if (count == nullptr) throw EIEException(kIEFormatRegistryNeedsStartup);
  return count();
}

TIEFileFormatInfo* TIEGlobalSettings::GetFileFormat(int32_t Index) const {
  const TIEGetFileFormatFunction get = gGetFileFormat.load(std::memory_order_acquire);
  if (get == nullptr) throw EIEException(kIEFormatRegistryNeedsStartup);
  return get(Index);
}

bool IEIsVectorObjectsView(TObject* /*View*/) { return false; }

int32_t IEVectorObjectsCount(TObject* /*View*/) { return 0; }
