// The one process-wide settings object of the imaging library: every default
// that is not a property of a single image (resolutions, resampling, where new
// pixel memory goes, EXIF and DICOM handling, colour management, grey
// weights, message language and unit names, proxy, the engine per format and
// the outside libraries, the defaults of the views' dialogs, toolbars and
// popup menus).
//
// The start-up sequence creates the global instance and frees it last; code
// reaches it through IEGetGlobalSettings(), which also creates it when asked
// before start-up. Further instances may be made: only the global instance
// (the authoritative one) holds values, every other forwards each read and
// write to it, so the whole process sees one set of values. Event handlers
// and the version object are each instance's own; the library raises the
// events on every instance alive, in creation order.
//
// Threads: the programs write the settings from the GUI thread and worker
// threads read them; every value is race-free to read from any thread.
// - Scalars are relaxed atomics: each value is read whole. Values set one by
//   one are seen one by one, as they are written.
// - The grey weights are one group: GetColorToGrayCoefficients and RGBToGray
//   read the three together under a sequence counter, so a worker never mixes
//   the weights of two SetColorToGrayCoefficients calls.
// - Texts, unit names, dialog rectangles (read whole through ...DialogRect),
//   toolbar parameters, owned objects and the dialog font sit behind a
//   reader-writer lock; getters return copies.
// - The engine cache packs the configured and the resolved engine of a slot
//   into one atomic, so a resolution never caches a result computed from an
//   engine that was replaced meanwhile.
// - Event handlers and the instance list are guarded by one lock; handlers are
//   copied out and called without it.
// Objects handed out by pointer (the dialog font, the popup-menu images, the
// sub-objects of other units) are for the GUI thread, or live as long as the
// settings do.
#pragma once

#include "imaging/settings/ie_language.h"
#include "imaging/settings/ie_settings_records.h"
#include "imaging/settings/ie_settings_types.h"
#include "imaging/settings/imaging_engines.h"
#include "imaging/pixel/ie_types.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/rtl/rtl_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

class TIOParamDefaults;
class TIEVersion;
class TIEFileFormatInfo;
class TIEPixelSettings;
class QWidget;

// Operating-system generation. This platform is none of the listed ones.
enum TIEOpSys : uint8_t {
  ieosWin95, ieosWin98, ieosWinME, ieosWinNT4, ieosWin2000, ieosWinXP, ieosWin2003,
  ieosWinVista, ieosWin7, ieosWin8, ieosWin10, ieosWin11, ieosUnknown,
};

// Asked for the password of a protected PDF (file type 18) or archive (8292).
using TIEPasswordEvent = std::function<void(TObject* Sender, const String& FileName, TIOFileType FileType,
                                            String& Password, bool& Handled)>;

// The handlers of one settings instance.
struct TIESettingsEvents {
  TIEGetLanguageWordEvent OnGetLanguageWord;
  TIEAddButtonEvent OnAddToolbarButton;
  TIEAddButtonImageEvent OnAddToolbarButtonImage;
  TIEAddCustomButtonEvent OnAddCustomToolbarButton;
  TIEAddButtonEvent OnAddPopupMenuItem;
  TIEAddCustomButtonEvent OnAddCustomPopupMenuItem;
  TIEActionEvent OnToolbarButtonExecute;
  TIEActionEvent OnToolbarButtonUpdate;
  TIEPasswordEvent OnPassword;
  TIELoadPlugInEvent OnLoadPlugIn;
  TIEDialogCenter DefDialogCenter;
};

// The built-in defaults that callers compare against.
constexpr const char kIEVersionStr[] = "14.2.7";
constexpr const char kIEDADarVersionStr[] = "8.1.6.0";
constexpr const char kIEPackWebAddress[] = "https://www.vazuzad.example";

class TIEGlobalSettings : public TObject {
 public:
  // An instance of one's own: it holds nothing and forwards to the global
  // instance (creating that one when there is none).
  TIEGlobalSettings();
  ~TIEGlobalSettings() override;
  TIEGlobalSettings(const TIEGlobalSettings&) = delete;
  TIEGlobalSettings& operator=(const TIEGlobalSettings&) = delete;

  bool Authoritative() const { return fAuthoritative; }

  // ---- Grey weights ---------------------------------------------------------------------------------
  // In percent: 21, 71, 8 unless changed. The three are read together.
  void GetColorToGrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB) const;
  void SetColorToGrayCoefficients(int32_t CoefR, int32_t CoefG, int32_t CoefB);
  int32_t RedToGrayCoef() const { return A().fRedToGrayCoef.load(kRelaxed); }
  int32_t GreenToGrayCoef() const { return A().fGreenToGrayCoef.load(kRelaxed); }
  int32_t BlueToGrayCoef() const { return A().fBlueToGrayCoef.load(kRelaxed); }
  void SetRedToGrayCoef(int32_t V);
  void SetGreenToGrayCoef(int32_t V);
  void SetBlueToGrayCoef(int32_t V);
  // (R × red + G × green + B × blue) div 100, truncated toward zero.
  int32_t RGBToGray(TRGB rgb) const;

  // ---- Memory of new containers ------------------------------------------------------------------------
  // Initial MinFileSize of every new container; below 0 the container derives
  // it from the physical memory.
  int64_t DefMinFileSize() const;
  void SetDefMinFileSize(int64_t V);
  // Pixels that cannot be had in memory may move to a temporary file.
  bool AutoLocateOnDisk() const;
  void SetAutoLocateOnDisk(bool V);
  // Pixel memory may be taken in row fragments.
  bool AutoFragmentBitmap() const;
  void SetAutoFragmentBitmap(bool V);
  // Folder of temporary files, with its trailing delimiter; empty: the system's.
  String TempPath() const;
  void SetTempPath(const String& V);

  // ---- Resolution, resampling, rotation -------------------------------------------------------------------
  // Resolution given to images that carry none.
  int32_t DefaultDpiX() const;
  void SetDefaultDpiX(int32_t V);
  int32_t DefaultDpiY() const;
  void SetDefaultDpiY(int32_t V);
  // The containers' own load methods resample images whose two resolutions differ.
  bool AutoAdjustDPI() const;
  void SetAutoAdjustDPI(bool V);
  // Logical pixels per inch of the screen, read at construction (96 without a screen).
  int32_t SystemDpiX() const;
  void SetSystemDpiX(int32_t V);
  int32_t SystemDpiY() const;
  void SetSystemDpiY(int32_t V);
  TResampleFilter DefaultPreviewsZoomFilter() const;
  void SetDefaultPreviewsZoomFilter(TResampleFilter V);
  TResampleFilter DefaultResampleFilter() const;
  void SetDefaultResampleFilter(TResampleFilter V);
  TIEAntialiasMode DefaultRotateAntiAlias() const;
  void SetDefaultRotateAntiAlias(TIEAntialiasMode V);

  // ---- Screen and system --------------------------------------------------------------------------------
  // Bits per pixel of the screen, read once at construction (24 without a screen).
  int32_t SystemColors() const;
  void SetSystemColors(int32_t V);
  // Operating-system generation, detected at construction: ieosUnknown here.
  TIEOpSys OpSys() const { return A().fOpSys.load(kRelaxed); }
  // The system takes wide-character file names: True unless OpSys is a 9x generation.
  bool UnicodeOS() const { return OpSys() > ieosWinME; }
  // Read once at construction.
  bool IsRemoteSession() const;
  void SetIsRemoteSession(bool V);
  bool MMX() const;
  void SetMMX(bool V);
  // Frame and scroll-bar sizes of the widget style, read at construction.
  int32_t EdgeX() const;
  void SetEdgeX(int32_t V);
  int32_t EdgeY() const;
  void SetEdgeY(int32_t V);
  int32_t BorderX() const;
  void SetBorderX(int32_t V);
  int32_t BorderY() const;
  void SetBorderY(int32_t V);
  int32_t VScrollWidth() const;
  void SetVScrollWidth(int32_t V);
  int32_t HScrollHeight() const;
  void SetHScrollHeight(int32_t V);
  // -1 until CoreCount has counted.
  int32_t DefaultCoresCount() const;
  void SetDefaultCoresCount(int32_t V);
  // Processor cores this process may run on, counted once; 1 when they cannot be counted.
  int32_t CoreCount();
  // File name of the colour profile of the display that shows the active
  // window. No colour-managed display setting is known to this platform's
  // windowing layer, so the text is empty.
  String CurrentMonitorProfile() const;
  // Touch screens, touch pads and pens the windowing system reports; 0 without
  // one, and 0 when asked off the GUI thread.
  int32_t PointerDeviceCount() const;
  // The optional modules of this build: none.
  static constexpr TVazuzAdModules VazuzAdModules() { return {}; }

  // ---- Colour management ----------------------------------------------------------------------------------
  // CMYK images are drawn through their ICC profile when they have one.
  bool ApplyColorProfileOnRendering() const;
  void SetApplyColorProfileOnRendering(bool V);
  // CMYK conversions go through the built-in profiles.
  bool UseCMYKProfile() const;
  void SetUseCMYKProfile(bool V);
  // Colour management of loaded images; each program switches it on from its options.
  bool EnableCMS() const;
  void SetEnableCMS(bool V);
  // The row conversion the JPEG and TIFF readers call: the library's own
  // (IESetDefaultConvertColorFunction) unless replaced; null returns to it.
  TIEConvertColorFunction ConvertColorFunction() const;
  void SetConvertColorFunction(TIEConvertColorFunction V);

  // ---- Codecs ----------------------------------------------------------------------------------------------
  // Buffer of the readers' buffered read streams, in bytes.
  int32_t BufferedReadStreamSize() const;
  void SetBufferedReadStreamSize(int32_t V);
  // Colour quantiser: -1 automatic, 0 NeuQuant, 1 box split; quality -1 automatic or 0..100.
  int32_t ColorReductionAlgorithm() const;
  void SetColorReductionAlgorithm(int32_t V);
  int32_t ColorReductionQuality() const;
  void SetColorReductionQuality(int32_t V);
  // Private TIFF tag of the vector-object annotation block.
  int32_t ObjectsTIFFTag() const;
  void SetObjectsTIFFTag(int32_t V);
  // Stream offsets count from the stream's position at the start of a read or write.
  bool UseRelativeStreams() const;
  void SetUseRelativeStreams(bool V);
  TIEEXIFInteroperabilityIndexUsage EXIFInteroperabilityIndexUsage() const;
  void SetEXIFInteroperabilityIndexUsage(TIEEXIFInteroperabilityIndexUsage V);
  TIEEXIFMakerNotesHandling EXIFMakerNotesHandling() const;
  void SetEXIFMakerNotesHandling(TIEEXIFMakerNotesHandling V);
  bool DICOMKeepMainImageTag() const;
  void SetDICOMKeepMainImageTag(bool V);
  TIEDICOMWindowingStrategy DICOMWindowingStrategy() const;
  void SetDICOMWindowingStrategy(TIEDICOMWindowingStrategy V);
  // Bytes.
  int32_t JPEG2000SliceMemoryThreshold() const;
  void SetJPEG2000SliceMemoryThreshold(int32_t V);
  // Alpha below which a pixel counts as transparent for palette output.
  int32_t DefaultAlphaThreshold() const;
  void SetDefaultAlphaThreshold(int32_t V);
  // Text encoding of TIFF imaging annotations.
  bool UTF8EncodeImagingAnnot() const;
  void SetUTF8EncodeImagingAnnot(bool V);
  bool EmbedPDFFontsAsCID() const;
  void SetEmbedPDFFontsAsCID(bool V);
  // Metafile import: background (clNone: none), largest side, largest pixel count.
  TColor EMFBackgroundColor() const;
  void SetEMFBackgroundColor(TColor V);
  int32_t MaxImageEMFSize() const;
  void SetMaxImageEMFSize(int32_t V);
  int32_t MaxImageEMFMatrixSize() const;
  void SetMaxImageEMFMatrixSize(int32_t V);
  // Extensions handled by the Windows Imaging Component; "-" switches its detection off.
  String WICFileTypes() const;
  void SetWICFileTypes(const String& V);
  // Before a save, the parameter record's bit depth follows the pixel format.
  bool AutoSetBitDepth() const;
  void SetAutoSetBitDepth(bool V);
  // A save that synchronises the alpha channel also smooths it.
  bool AutoOptimizeOnSave() const;
  void SetAutoOptimizeOnSave(bool V);
  // Multi-image containers take an image's date from its EXIF.
  bool UseEXIFDateTime() const;
  void SetUseEXIFDateTime(bool V);
  // Pixels; loading-parameter tuning for thumbnails. The parameter record's
  // tuning keeps the value (IEGlobalThumbnailSize); this is its front door.
  int32_t ThumbnailSize() const;
  void SetThumbnailSize(int32_t V);
  // The file-exists test uses the platform's test instead of the attribute query.
  bool UseDefaultFileExists() const;
  void SetUseDefaultFileExists(bool V);
  // Formats put on the clipboard besides the bitmap.
  TIEClipboardCopyFormats ClipboardCopyFormats() const;
  void SetClipboardCopyFormats(TIEClipboardCopyFormats V);

  // ---- Processing threads ---------------------------------------------------------------------------------
  // Upper bound of the strip-parallel filters' threads; the setter keeps it at 1 or more.
  int32_t ImageProcMaxThreads() const { return A().fImageProcMaxThreads.load(kRelaxed); }
  void SetImageProcMaxThreads(int32_t V);
  // Pixel count below which those filters stay on one thread.
  int64_t ImageProcThreadsMinSize() const;
  void SetImageProcThreadsMinSize(int64_t V);

  // ---- Proxy of URL loads ---------------------------------------------------------------------------------
  String ProxyAddress() const;
  void SetProxyAddress(const String& V);
  String ProxyUser() const;
  void SetProxyUser(const String& V);
  String ProxyPassword() const;
  void SetProxyPassword(const String& V);
  // The three read together.
  void GetProxy(String& Address, String& User, String& Password) const;

  // ---- Message language and words ---------------------------------------------------------------------------
  TMsgLanguage MsgLanguage() const { return A().fMsgLanguage.load(kRelaxed); }
  // A foreign language on an English session demands the language library
  // (raising EIEException while it is missing, the language unchanged); then
  // the language is stored and UpdateLanguage runs.
  void SetMsgLanguage(TMsgLanguage V);
  // MsgLanguage, or for msSystem the session's language.
  TMsgLanguage CurrentMsgLanguage() const;
  static TMsgLanguages GetLanguages();
  bool MsgLanguage_IsEnglish() const;
  String MsgLanguage_IfEnglish(const String& EngMsg, const String& OtherMsg) const;
  // The word in the current language: the language library's (absent here) or
  // the English one, then a custom word, then every instance's OnGetLanguageWord.
  String GetLanguageWord(TMsgLanguageWords msg) const;
  // Adds or replaces a custom word; custom English words become the fallback of every language.
  void SetLanguageWord(TMsgLanguage lang, TMsgLanguageWords msg, const String& trans);
  void SetLanguageWordA(TMsgLanguage lang, TMsgLanguageWords msg, const AnsiString& trans);
  // Asks every language-aware object of the application to re-read its words.
  void UpdateLanguage();

  // ---- Units and measures -------------------------------------------------------------------------------
  String MeasureUnits(TIEUnits u) const;
  void SetMeasureUnits(TIEUnits u, const String& V);
  TIEUnits DefaultMeasureUnit() const;
  void SetDefaultMeasureUnit(TIEUnits V);
  int32_t MeasureDecimalPlaces() const;
  void SetMeasureDecimalPlaces(int32_t V);

  // ---- Layers ----------------------------------------------------------------------------------------------
  // The shape of new shape layers (iesEllipse, ordinal 0, unless changed).
  TIEShape DefaultLayerShape() const { return TIEShape(A().fDefaultLayerShape.load(kRelaxed)); }
  void SetDefaultLayerShape(TIEShape V) { A().fDefaultLayerShape.store(int32_t(V), kRelaxed); }
  String DefaultLayerText() const;
  void SetDefaultLayerText(const String& V);
  bool DefaultLayerEnableFormatting() const;
  void SetDefaultLayerEnableFormatting(bool V);
  // Degrees of arc per generated point of layer curves.
  int32_t LayerCurveQuality() const;
  void SetLayerCurveQuality(int32_t V);
  TIELayerFastDrawingEffects LayerFastDrawingEffects() const;
  void SetLayerFastDrawingEffects(TIELayerFastDrawingEffects V);
  TIELayerCacheMethods LayerCacheMethods() const;
  void SetLayerCacheMethods(TIELayerCacheMethods V);
  int32_t LayerShadowAlphaThreshold() const;
  void SetLayerShadowAlphaThreshold(int32_t V);
  bool LayerPropertiesAdvancedTab() const;
  void SetLayerPropertiesAdvancedTab(bool V);
  int32_t LayerRotationGripMaxDist() const;
  void SetLayerRotationGripMaxDist(int32_t V);
  int32_t PolygonAutoCloseDistance() const;
  void SetPolygonAutoCloseDistance(int32_t V);
  // Attribution text of the SVG writer; the getter trims blanks.
  String AttributionStr() const;
  void SetAttributionStr(const String& V);

  // ---- Dialogs -----------------------------------------------------------------------------------------
  TIEDialogsMeasureUnit DialogMeasureUnit() const;
  void SetDialogMeasureUnit(TIEDialogsMeasureUnit V);
  // Font the dialogs start from; may be null. The settings own it: setting a
  // new one frees the old, and the library's shut-down frees and clears it.
  // Use the font object on the GUI thread only.
  TFont* DefaultDialogFont() const;
  void SetDefaultDialogFont(std::unique_ptr<TFont> Font);
  double DefaultDialogFont_Height() const;
  void SetDefaultDialogFont_Height(double V);
  // Custom colours of the colour dialog: lines "ColorA=BBGGRR" .. "ColorP=...";
  // while none are stored, reading gives the built-in sixteen.
  String ColorDialogCustomColors() const;
  void SetColorDialogCustomColors(const String& V);
  static String DefaultColorDialogCustomColors();
  bool UseButtonGlyphsInDialogs() const;
  void SetUseButtonGlyphsInDialogs(bool V);
  bool UseWindowsOpenSaveDialogs() const;
  void SetUseWindowsOpenSaveDialogs(bool V);
  int32_t OpenDialogMaxMultiSelFiles() const;
  void SetOpenDialogMaxMultiSelFiles(int32_t V);
  double PrintDialogMarginsIncrement() const;
  void SetPrintDialogMarginsIncrement(double V);
  double PrintDialogMarginsMinValue() const;
  void SetPrintDialogMarginsMinValue(double V);
  bool AutoPromptForPassword() const;
  void SetAutoPromptForPassword(bool V);
  TIEDPIScaling AutoScale() const;
  void SetAutoScale(TIEDPIScaling V);
  bool EnableTheming() const;
  void SetEnableTheming(bool V);
  // Remembered rectangles of the parameters dialog and the layer dialog. The
  // indexed forms take 0 Left, 1 Top, 2 Width, 3 Height: reading another
  // index raises Exception "Invalid", writing one does nothing.
  TIESizeRect IOPreviewsDialogRect() const;
  void SetIOPreviewsDialogRect(const TIESizeRect& V);
  int32_t GetIOPreviewsDialogSize(int32_t Index) const;
  void SetIOPreviewsDialogSize(int32_t Index, int32_t Value);
  int32_t IOPreviewsDialogLeft() const { return GetIOPreviewsDialogSize(0); }
  int32_t IOPreviewsDialogTop() const { return GetIOPreviewsDialogSize(1); }
  int32_t IOPreviewsDialogWidth() const { return GetIOPreviewsDialogSize(2); }
  int32_t IOPreviewsDialogHeight() const { return GetIOPreviewsDialogSize(3); }
  void SetIOPreviewsDialogLeft(int32_t V) { SetIOPreviewsDialogSize(0, V); }
  void SetIOPreviewsDialogTop(int32_t V) { SetIOPreviewsDialogSize(1, V); }
  void SetIOPreviewsDialogWidth(int32_t V) { SetIOPreviewsDialogSize(2, V); }
  void SetIOPreviewsDialogHeight(int32_t V) { SetIOPreviewsDialogSize(3, V); }
  TIESizeRect LayerPropertiesDialogRect() const;
  void SetLayerPropertiesDialogRect(const TIESizeRect& V);
  int32_t GetLayerPropertiesDialogSize(int32_t Index) const;
  void SetLayerPropertiesDialogSize(int32_t Index, int32_t Value);
  int32_t LayerPropertiesDialogLeft() const { return GetLayerPropertiesDialogSize(0); }
  int32_t LayerPropertiesDialogTop() const { return GetLayerPropertiesDialogSize(1); }
  int32_t LayerPropertiesDialogWidth() const { return GetLayerPropertiesDialogSize(2); }
  int32_t LayerPropertiesDialogHeight() const { return GetLayerPropertiesDialogSize(3); }
  void SetLayerPropertiesDialogLeft(int32_t V) { SetLayerPropertiesDialogSize(0, V); }
  void SetLayerPropertiesDialogTop(int32_t V) { SetLayerPropertiesDialogSize(1, V); }
  void SetLayerPropertiesDialogWidth(int32_t V) { SetLayerPropertiesDialogSize(2, V); }
  void SetLayerPropertiesDialogHeight(int32_t V) { SetLayerPropertiesDialogSize(3, V); }

  // ---- Previews, views and hints (read by the pack's views) ------------------------------------------------------
  THistogramScale DefaultPreviewHistogramScale() const;
  void SetDefaultPreviewHistogramScale(THistogramScale V);
  TIEBackgroundStyle PreviewImageBackgroundStyle() const;
  void SetPreviewImageBackgroundStyle(TIEBackgroundStyle V);
  TColor PreviewImageBackgroundColor() const;
  void SetPreviewImageBackgroundColor(TColor V);
  // The setter removes every blank and lowers the case ("*.tif;*.foo").
  String PreviewAdditionalMultipageExts() const;
  void SetPreviewAdditionalMultipageExts(const String& V);
  String MViewExplorerThumbnailExts() const;
  void SetMViewExplorerThumbnailExts(const String& V);
  bool UseGDIPlus() const;
  void SetUseGDIPlus(bool V);
  int32_t ProcessingDelayInterval() const;
  void SetProcessingDelayInterval(int32_t V);
  // Percent.
  int32_t MinZoomDisplayGrid() const;
  void SetMinZoomDisplayGrid(int32_t V);
  int32_t CustomHintTimeout() const;
  void SetCustomHintTimeout(int32_t V);
  int32_t GridMajorStep() const;
  void SetGridMajorStep(int32_t V);
  int32_t GuidelineCount() const;
  void SetGuidelineCount(int32_t V);
  TColor SelectionGridColor() const;
  void SetSelectionGridColor(TColor V);
  // The pen of the pixel grid (mode pmNot, solid, width 1, black unless changed).
  TPen GridPen() const;
  void SetGridPen(const TPen& V);
  // Whether a pen equals the default grid pen (a form stores GridPen only when not).
  static bool IsDefaultGridPen(const TPen& Pen);
  bool EnableDLLMode() const;
  void SetEnableDLLMode(bool V);

  // ---- Keyboard shortcuts ----------------------------------------------------------------------------------
  TShortCut KeyboardShortcuts(TIEKeyboardShortcut k) const;
  void SetKeyboardShortcuts(TIEKeyboardShortcut k, TShortCut V);
  static TIEKeyboardShortcuts DefaultKeyboardShortcuts();

  // ---- Toolbars and popup menus of the views --------------------------------------------------------------
  TVazuzAdViewToolbarParams ToolbarParams(TIEViewToolbarIndex Index) const;
  void SetToolbarParams(TIEViewToolbarIndex Index, const TVazuzAdViewToolbarParams& V);
  TVazuzAdViewToolbarParams ImageViewingToolbar() const { return ToolbarParams(ieImageViewingToolbar); }
  TVazuzAdViewToolbarParams ImageEditingToolbar() const { return ToolbarParams(ieImageEditingToolbar); }
  TVazuzAdViewToolbarParams ImageSelectionToolbar() const { return ToolbarParams(ieImageSelectionToolbar); }
  TVazuzAdViewToolbarParams LayerEditingToolbar() const { return ToolbarParams(ieLayerEditingToolbar); }
  TVazuzAdViewToolbarParams LayerSelectionToolbar() const { return ToolbarParams(ieLayerSelectionToolbar); }
  TVazuzAdViewToolbarParams PdfViewingToolbar() const { return ToolbarParams(iePdfViewingToolbar); }
  TVazuzAdViewToolbarParams PdfEditingToolbar() const { return ToolbarParams(iePdfEditingToolbar); }
  TIERichEditToolbarParams RichEditorToolbar() const;
  void SetRichEditorToolbar(const TIERichEditToolbarParams& V);
  bool ToolbarsAllowExtraControls() const;
  void SetToolbarsAllowExtraControls(bool V);

  TVazuzAdViewButtons PopupMenuButtons(TIEViewToolbarIndex Index) const;
  void SetPopupMenuButtons(TIEViewToolbarIndex Index, TVazuzAdViewButtons V);
  TVazuzAdViewButtons ImageViewingPopupMenu() const { return PopupMenuButtons(ieImageViewingToolbar); }
  TVazuzAdViewButtons ImageEditingPopupMenu() const { return PopupMenuButtons(ieImageEditingToolbar); }
  TVazuzAdViewButtons ImageSelectionPopupMenu() const { return PopupMenuButtons(ieImageSelectionToolbar); }
  TVazuzAdViewButtons LayerEditingPopupMenu() const { return PopupMenuButtons(ieLayerEditingToolbar); }
  TVazuzAdViewButtons LayerSelectionPopupMenu() const { return PopupMenuButtons(ieLayerSelectionToolbar); }
  TVazuzAdViewButtons PdfViewingPopupMenu() const { return PopupMenuButtons(iePdfViewingToolbar); }
  TVazuzAdViewButtons PdfEditingPopupMenu() const { return PopupMenuButtons(iePdfEditingToolbar); }
  TVazuzAdMViewButtons MViewPopupMenuButtons(TIEMViewPopupMenuIndex Index) const;
  void SetMViewPopupMenuButtons(TIEMViewPopupMenuIndex Index, TVazuzAdMViewButtons V);
  TVazuzAdLayerMViewButtons LayerMViewPopupMenuButtons(TIELayerMViewPopupMenuIndex Index) const;
  void SetLayerMViewPopupMenuButtons(TIELayerMViewPopupMenuIndex Index, TVazuzAdLayerMViewButtons V);
  TIERichEditButtons TextEditorPopupMenuButtons(TIETextEditorPopupMenuIndex Index) const;
  void SetTextEditorPopupMenuButtons(TIETextEditorPopupMenuIndex Index, TIERichEditButtons V);

  // Hue of the popup-menu glyphs; -900 means no glyphs.
  int32_t PopupMenuImageHue() const;
  void SetPopupMenuImageHue(int32_t V);
  // The glyphs for the current hue, built on first use (null for hue -900,
  // which also drops a list built before). GUI thread.
  const TIEPopupMenuImageList* PopupMenuImageList();

  // Platform toolbars register while they live; UpdateToolbars asks those that
  // follow the global settings to refresh themselves.
  void RegisterToolbar(IIESettingsToolbar* Toolbar);
  void UnregisterToolbar(IIESettingsToolbar* Toolbar);
  void UpdateToolbars(bool FullUpdate);

  // Closes Form when Key is Escape (27): the key handler of the image window.
  void ImageWindowKeyPress(QWidget* Form, char16_t& Key);

  // ---- Groups of defaults ----------------------------------------------------------------------------------
  // The defaults of new parameter records: the one process-wide object of
  // the parameter record's unit (IEGlobalIOParamDefaults), reset to its
  // construction values whenever a global settings object is made. Its
  // fields are plain: write them on the GUI thread before the records that
  // read them are made. The setter copies every value.
  TIOParamDefaults* IOParamDefaults() const;
  void SetIOParamDefaults(const TIOParamDefaults& V);
  // Read and written whole (copies).
  TIEPdfViewerDefaults PdfViewerDefaults() const;
  void SetPdfViewerDefaults(const TIEPdfViewerDefaults& V);
  TIESVGParams SVGParams() const;
  void SetSVGParams(const TIESVGParams& V);
  TIEHintStyle HintStyle() const;
  void SetHintStyle(const TIEHintStyle& V);
  // This instance's own version object, held for the unit that defines it.
  TIEVersion* VazuzAdVersion() const;
  void SetVazuzAdVersion(std::shared_ptr<TIEVersion> V);
  // The format registry keeps its own list; these read it through the
  // listing the start-up hands down (IESetFileFormatListing): an empty list
  // until then.
  int32_t FileFormatCount() const;
  // The entry at Index; null outside the list.
  TIEFileFormatInfo* GetFileFormat(int32_t Index) const;

  // ---- Acquisition -------------------------------------------------------------------------------------
  TIETwainCompatibilityOptions TwainCompatibilityOptions() const;
  void SetTwainCompatibilityOptions(TIETwainCompatibilityOptions V);
  uint32_t TwainTransferBufferSize() const;
  void SetTwainTransferBufferSize(uint32_t V);
  bool IsInsideTwain() const;
  void SetIsInsideTwain(bool V);
  int32_t TwainLoopTimeOut() const;
  void SetTwainLoopTimeOut(int32_t V);
  TIEDialogCentering TwainDialogCentering() const;
  void SetTwainDialogCentering(TIEDialogCentering V);

  // ---- Engines per format ---------------------------------------------------------
  // The configured engine; writing it also forgets the slot's resolved engine.
  TIEImagingEngine JPEGEngine() const { return ConfiguredEngine(TIEEngineSlot::JPEG); }
  TIEImagingEngine PNGEngine() const { return ConfiguredEngine(TIEEngineSlot::PNG); }
  TIEImagingEngine JPEG2000Engine() const { return ConfiguredEngine(TIEEngineSlot::JPEG2000); }
  TIEImagingEngine CameraRawEngine() const { return ConfiguredEngine(TIEEngineSlot::CameraRaw); }
  TIEImagingEngine PDFEngine() const { return ConfiguredEngine(TIEEngineSlot::PDF); }
  TIEImagingEngine WebPEngine() const { return ConfiguredEngine(TIEEngineSlot::WebP); }
  void SetJPEGEngine(TIEImagingEngine V) { SetConfiguredEngine(TIEEngineSlot::JPEG, V); }
  void SetPNGEngine(TIEImagingEngine V) { SetConfiguredEngine(TIEEngineSlot::PNG, V); }
  void SetJPEG2000Engine(TIEImagingEngine V) { SetConfiguredEngine(TIEEngineSlot::JPEG2000, V); }
  void SetCameraRawEngine(TIEImagingEngine V) { SetConfiguredEngine(TIEEngineSlot::CameraRaw, V); }
  void SetPDFEngine(TIEImagingEngine V) { SetConfiguredEngine(TIEEngineSlot::PDF, V); }
  void SetWebPEngine(TIEImagingEngine V) { SetConfiguredEngine(TIEEngineSlot::WebP, V); }
  TIEImagingEngine ConfiguredEngine(TIEEngineSlot Slot) const;
  void SetConfiguredEngine(TIEEngineSlot Slot, TIEImagingEngine Engine);
  // JPEG, PNG, JPEG 2000 and camera raw at once; PDF and WebP stay.
  void SetImagingEngines(TIEImagingEngine Engine);
  // The resolved engine, cached per slot until the slot is written or Recheck is set.
  TIEImagingEngine ActiveJPEGEngine(bool Recheck = false);
  TIEImagingEngine ActivePNGEngine(bool Recheck = false);
  TIEImagingEngine ActiveJPEG2000Engine(bool Recheck = false);
  TIEImagingEngine ActiveCameraRawEngine(bool Recheck = false);
  // Resolved on every call; Loading True for reading, False for writing.
  TIEImagingEngine ActivePDFEngine(bool Loading);
  TIEImagingEngine ActiveWebPEngine(bool Loading);

  // ---- Outside libraries --------------------------------------------------------------
  // Loaded and usable; tried.
  TIEPlugIns ActivePlugIns() const { return TIEPlugIns::FromBits(A().fActivePlugIns.load(kRelaxed)); }
  void SetActivePlugIns(TIEPlugIns V) { A().fActivePlugIns.store(V.Bits, kRelaxed); }
  TIEPlugIns CheckedPlugIns() const { return TIEPlugIns::FromBits(A().fCheckedPlugIns.load(kRelaxed)); }
  // True when every asked library is active (False for the empty set). Each
  // library is tried once by plain tests; with RaiseException it is tried
  // again and EIEException names the first one still missing.
  bool PlugInAvailable(TIEPlugIns PlugIns, bool RaiseException = false);
  // Loads the asked libraries (empty: all) that are not active yet, without
  // raising; the result is ActivePlugIns. ExeFolderOnly looks in the
  // program's folder first.
  TIEPlugIns RegisterPlugIns(TIEPlugIns PlugIns, bool ExeFolderOnly);
  TIEPlugIns RegisterPlugIns(const String& DLLPath, TIEPlugIns PlugIns);
  // The failure text for a missing library.
  static String PlugInMissingMessage(TIEPlugIn PlugIn) { return IEPlugInMissingMessage(PlugIn); }
  bool DLLLoadingLogEnabled() const;
  void SetDLLLoadingLogEnabled(bool V);
  // The log; "No plug-ins loaded" while it is empty.
  String DLLLoadingLog() const;
  // Line Index (0 to 12) of the status text; empty for any other index.
  String GetDebugStr(int32_t Index);
  // Puts the status and/or, while logging is on, the loading log on the
  // clipboard (an empty text when neither applies).
  void CopyIEStatusToClipboard(bool Status, bool DLLLog);

  // ---- Events of this instance ---------------------------------------------------------------------------------
  TIEGetLanguageWordEvent OnGetLanguageWord() const;
  void SetOnGetLanguageWord(TIEGetLanguageWordEvent V);
  TIEAddButtonEvent OnAddToolbarButton() const;
  void SetOnAddToolbarButton(TIEAddButtonEvent V);
  TIEAddButtonImageEvent OnAddToolbarButtonImage() const;
  void SetOnAddToolbarButtonImage(TIEAddButtonImageEvent V);
  TIEAddCustomButtonEvent OnAddCustomToolbarButton() const;
  void SetOnAddCustomToolbarButton(TIEAddCustomButtonEvent V);
  TIEAddButtonEvent OnAddPopupMenuItem() const;
  void SetOnAddPopupMenuItem(TIEAddButtonEvent V);
  TIEAddCustomButtonEvent OnAddCustomPopupMenuItem() const;
  void SetOnAddCustomPopupMenuItem(TIEAddCustomButtonEvent V);
  TIEActionEvent OnToolbarButtonExecute() const;
  void SetOnToolbarButtonExecute(TIEActionEvent V);
  TIEActionEvent OnToolbarButtonUpdate() const;
  void SetOnToolbarButtonUpdate(TIEActionEvent V);
  TIEPasswordEvent OnPassword() const;
  void SetOnPassword(TIEPasswordEvent V);
  TIELoadPlugInEvent OnLoadPlugIn() const;
  void SetOnLoadPlugIn(TIELoadPlugInEvent V);
  TIEDialogCenter DefDialogCenter() const;
  void SetDefDialogCenter(TIEDialogCenter V);
  // Every instance alive, in creation order, with a copy of its handlers:
  // raise an event by calling each handler that is set.
  static std::vector<std::pair<TIEGlobalSettings*, TIESettingsEvents>> InstanceEvents();

 private:
  static constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

  // The instance that holds the values: this one, or the global one it forwards to.
  TIEGlobalSettings& A();
  const TIEGlobalSettings& A() const;
  void StoreDefaults();
  void WriteGreyCoefficients(const int32_t* R, const int32_t* G, const int32_t* B);
  TIEImagingEngine ResolveCachedEngine(TIEEngineSlot Slot, bool Recheck);
  bool TryLoadPlugIn(TIEPlugIn PlugIn, const String& Path, bool RaiseException);

  struct AuthoritativeTag {};
  explicit TIEGlobalSettings(AuthoritativeTag);
  friend void IECreateGlobalSettings();
  friend void IELogDLLLoading(const String& Text, bool NewSection);
  friend void IEReleasePlugInLibraries();

  bool fAuthoritative = false;

  // Grey weights and the sequence counter that keeps their group whole
  // (odd while a write is under way; writers are serialised by fGreyWriteLock).
  std::atomic<int32_t> fRedToGrayCoef{0}, fGreenToGrayCoef{0}, fBlueToGrayCoef{0};
  std::atomic<uint32_t> fGreySequence{0};
  std::mutex fGreyWriteLock;

  std::atomic<int64_t> fDefMinFileSize{0};
  std::atomic<bool> fAutoLocateOnDisk{false}, fAutoFragmentBitmap{false}, fAutoAdjustDPI{false};
  std::atomic<int32_t> fDefaultDpiX{0}, fDefaultDpiY{0}, fSystemDpiX{0}, fSystemDpiY{0};
  std::atomic<TResampleFilter> fDefaultPreviewsZoomFilter{rfNone}, fDefaultResampleFilter{rfNone};
  std::atomic<TIEAntialiasMode> fDefaultRotateAntiAlias{ierNone};
  std::atomic<int32_t> fSystemColors{0};
  std::atomic<TIEOpSys> fOpSys{ieosUnknown};
  std::atomic<bool> fIsRemoteSession{false}, fMMX{false};
  std::atomic<int32_t> fEdgeX{0}, fEdgeY{0}, fBorderX{0}, fBorderY{0}, fVScrollWidth{0}, fHScrollHeight{0};
  std::atomic<int32_t> fDefaultCoresCount{0};
  std::atomic<bool> fApplyColorProfileOnRendering{false}, fUseCMYKProfile{false}, fEnableCMS{false};
  std::atomic<TIEConvertColorFunction> fConvertColorFunction{nullptr};
  std::atomic<int32_t> fBufferedReadStreamSize{0}, fColorReductionAlgorithm{0}, fColorReductionQuality{0};
  std::atomic<int32_t> fObjectsTIFFTag{0};
  std::atomic<bool> fUseRelativeStreams{false};
  std::atomic<TIEEXIFInteroperabilityIndexUsage> fEXIFInteroperabilityIndexUsage{ieiiNone};
  std::atomic<TIEEXIFMakerNotesHandling> fEXIFMakerNotesHandling{iemhDiscard};
  std::atomic<bool> fDICOMKeepMainImageTag{false};
  std::atomic<TIEDICOMWindowingStrategy> fDICOMWindowingStrategy{iewsUseProvidedPixelRanges};
  std::atomic<int32_t> fJPEG2000SliceMemoryThreshold{0}, fDefaultAlphaThreshold{0};
  std::atomic<bool> fUTF8EncodeImagingAnnot{false}, fEmbedPDFFontsAsCID{false};
  std::atomic<TColor> fEMFBackgroundColor{0};
  std::atomic<int32_t> fMaxImageEMFSize{0}, fMaxImageEMFMatrixSize{0};
  std::atomic<bool> fAutoSetBitDepth{false}, fAutoOptimizeOnSave{false}, fUseEXIFDateTime{false};
  std::atomic<bool> fUseDefaultFileExists{false};
  std::atomic<TIEClipboardCopyFormats> fClipboardCopyFormats{};
  std::atomic<int32_t> fImageProcMaxThreads{0};
  std::atomic<int64_t> fImageProcThreadsMinSize{0};
  std::atomic<TMsgLanguage> fMsgLanguage{msSystem};
  std::atomic<TIEUnits> fDefaultMeasureUnit{ieuPixels};
  std::atomic<int32_t> fMeasureDecimalPlaces{0};
  std::atomic<int32_t> fDefaultLayerShape{0};
  std::atomic<bool> fDefaultLayerEnableFormatting{false};
  std::atomic<int32_t> fLayerCurveQuality{0};
  std::atomic<TIELayerFastDrawingEffects> fLayerFastDrawingEffects{};
  std::atomic<TIELayerCacheMethods> fLayerCacheMethods{};
  std::atomic<int32_t> fLayerShadowAlphaThreshold{0};
  std::atomic<bool> fLayerPropertiesAdvancedTab{false};
  std::atomic<int32_t> fLayerRotationGripMaxDist{0}, fPolygonAutoCloseDistance{0};
  std::atomic<TIEDialogsMeasureUnit> fDialogMeasureUnit{ieduInches};
  std::atomic<double> fDefaultDialogFont_Height{0};
  std::atomic<bool> fUseButtonGlyphsInDialogs{false}, fUseWindowsOpenSaveDialogs{false};
  std::atomic<int32_t> fOpenDialogMaxMultiSelFiles{0};
  std::atomic<double> fPrintDialogMarginsIncrement{0}, fPrintDialogMarginsMinValue{0};
  std::atomic<bool> fAutoPromptForPassword{false};
  std::atomic<TIEDPIScaling> fAutoScale{iedsDisabled};
  std::atomic<bool> fEnableTheming{false};
  std::atomic<THistogramScale> fDefaultPreviewHistogramScale{iehsLinear};
  std::atomic<TIEBackgroundStyle> fPreviewImageBackgroundStyle{iebsSolid};
  std::atomic<TColor> fPreviewImageBackgroundColor{0};
  std::atomic<bool> fUseGDIPlus{false};
  std::atomic<int32_t> fProcessingDelayInterval{0}, fMinZoomDisplayGrid{0}, fCustomHintTimeout{0};
  std::atomic<int32_t> fGridMajorStep{0}, fGuidelineCount{0};
  std::atomic<TColor> fSelectionGridColor{0};
  std::atomic<bool> fEnableDLLMode{false};
  std::atomic<TShortCut> fKeyboardShortcuts[kIEKeyboardShortcutCount] = {};
  std::atomic<bool> fToolbarsAllowExtraControls{false};
  std::atomic<uint32_t> fPopupMenuButtons[kIEViewToolbarCount] = {};
  std::atomic<uint32_t> fMViewPopupMenuButtons[kIEMViewPopupMenuCount] = {};
  std::atomic<uint16_t> fLayerMViewPopupMenuButtons[kIELayerMViewPopupMenuCount] = {};
  std::atomic<uint16_t> fTextEditorPopupMenuButtons[kIETextEditorPopupMenuCount] = {};
  std::atomic<int32_t> fPopupMenuImageHue{0};
  std::atomic<TIETwainCompatibilityOptions> fTwainCompatibilityOptions{};
  std::atomic<uint32_t> fTwainTransferBufferSize{0};
  std::atomic<bool> fIsInsideTwain{false};
  std::atomic<int32_t> fTwainLoopTimeOut{0};
  std::atomic<TIEDialogCentering> fTwainDialogCentering{iecDefaultPosition};

  // Per slot: the configured engine in the low byte, the resolved one (ieenAuto:
  // not resolved) in the high byte.
  std::atomic<uint16_t> fEngineSlots[kIEEngineSlotCount] = {};
  std::atomic<uint8_t> fActivePlugIns{0}, fCheckedPlugIns{0};
  std::atomic<bool> fDLLLoadingLogEnabled{false};
  String fDLLLoadingLog;  // guarded by the log's own lock

  mutable std::shared_mutex fLock;  // guards everything below
  String fTempPath;
  String fProxyAddress, fProxyUser, fProxyPassword;
  String fColorDialogCustomColors;
  String fWICFileTypes, fPreviewAdditionalMultipageExts, fMViewExplorerThumbnailExts;
  String fDefaultLayerText, fAttributionStr;
  TIEMeasureUnits fMeasureUnits;
  TIESizeRect fIOPreviewsDialogSize, fLayerPropertiesDialogSize;
  TPen fGridPen;
  TVazuzAdViewToolbarParams fToolbarParams[kIEViewToolbarCount];
  TIERichEditToolbarParams fRichEditorToolbar;
  std::vector<IIESettingsToolbar*> fToolbarList;
  std::unique_ptr<TIEPopupMenuImageList> fPopupMenuImageList;
  std::unique_ptr<TFont> fDefaultDialogFont;
  TIEPdfViewerDefaults fPdfViewerDefaults;
  TIESVGParams fSVGParams;
  TIEHintStyle fHintStyle;
  std::shared_ptr<TIEVersion> fVazuzAdVersion;  // this instance's own

  TIESettingsEvents fEvents;  // guarded by the instance list's lock
};

// The global instance, created on first use.
TIEGlobalSettings* IEGetGlobalSettings();
// Creates the global instance when there is none.
void IECreateGlobalSettings();
// Frees the global instance; the next IEGetGlobalSettings() makes a fresh one.
// Only for the shut-down (and tests): no other thread may be using the settings.
// Other instances stay alive (their owners free them) and forward to the next
// global instance.
void IEFreeGlobalSettings();

// What the pixel helpers read (imaging/pixel/settings_values.h), answered
// from the current global settings; the start-up installs it with them.
TIEPixelSettings& IEGlobalPixelSettings();

// Asks for the password of a protected PDF (FileType 18) or zip archive
// (8292): first every instance's OnPassword, in creation order, until one sets
// Handled; else, with AutoPromptForPassword, the password prompt. True when a
// password is at hand. Any other file type gives False at once.
bool IEAskForPassword(TObject* Sender, const String& FileName, TIOFileType FileType, String& Password);
// The prompt behind IEAskForPassword: Caption, Prompt, and the typed text on
// OK (masked while typed). The default shows an input dialog on the GUI
// thread, and cancels where no dialog can be shown (offscreen, no
// application, another thread). Returns the prompt it replaces.
using TIEPasswordPrompt = std::function<bool(const String& Caption, const String& Prompt, String& Password)>;
TIEPasswordPrompt IESetPasswordPrompt(TIEPasswordPrompt Prompt);

// The library's own row conversion, which the start-up hands down from the
// container's colour rows; ConvertColorFunction answers it while no other is
// set, and raises EIEException "The colour conversion needs the imaging
// library's start-up" while neither is.
inline constexpr char kIEColorConversionNeedsStartup[] = "The colour conversion needs the imaging library's start-up";
void IESetDefaultConvertColorFunction(TIEConvertColorFunction Function);

// The format registry's count and entries, which the start-up hands down
// (FileFormatCount, GetFileFormat); nulls take them away again. Without them
// both raise EIEException "The format registry needs the imaging library's
// start-up", as does the engine rules' test of a registered plug-in format
// (imaging_engines.h).
using TIEFileFormatCountFunction = int32_t (*)();
using TIEGetFileFormatFunction = TIEFileFormatInfo* (*)(int32_t Index);
void IESetFileFormatListing(TIEFileFormatCountFunction Count, TIEGetFileFormatFunction Get);

// Whether View is a vector-object view, and how many objects it holds. The
// system has no vector-object view, so the answers are always False and 0.
bool IEIsVectorObjectsView(TObject* View);
int32_t IEVectorObjectsCount(TObject* View);
