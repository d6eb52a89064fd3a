// The enumerations, sets and small records that the process-wide imaging
// settings hold: dialog units, measure units, keyboard shortcuts, EXIF and
// DICOM handling, layer drawing, toolbars and popup menus of the views.
// Ordinals are fixed; sets keep member n in bit 1 << n.
//
// Several of these describe the views, dialogs and toolbars of the component
// pack (only they read them). Where the settings name just the
// members they use, the enumeration holds exactly those, in a stable order.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

class TIEBitmap;
class TIOParams;
class QWidget;

// A set of up to 8 × sizeof(BitsT) members of the enumeration E.
template <typename E, typename BitsT>
struct TIESmallSet {
  static_assert(std::is_unsigned_v<BitsT>);
  BitsT Bits = 0;
  constexpr TIESmallSet() = default;
  constexpr TIESmallSet(std::initializer_list<E> Members) {
    for (E m : Members) Bits = BitsT(Bits | Bit(m));
  }
  static constexpr TIESmallSet FromBits(BitsT B) {
    TIESmallSet s;
    s.Bits = B;
    return s;
  }
  constexpr bool Contains(E m) const { return (Bits & Bit(m)) != 0; }
  constexpr bool IsEmpty() const { return Bits == 0; }
  constexpr void Include(E m) { Bits = BitsT(Bits | Bit(m)); }
  constexpr void Exclude(E m) { Bits = BitsT(Bits & BitsT(~Bit(m))); }
  friend constexpr bool operator==(TIESmallSet, TIESmallSet) = default;

 private:
  static constexpr BitsT Bit(E m) { return BitsT(BitsT(1) << unsigned(m)); }
};

// --- Dialogs -------------------------------------------------------------------------
enum TIEDialogsMeasureUnit : uint8_t { ieduInches, ieduCm, ieduSelectableDefInches, ieduSelectableDefCm };
enum TIEDialogCentering : uint8_t { iecDefaultPosition, iecOwnerFormCenter, iecScreenCenter };
// Positions a dialog window of the pack.
using TIEDialogCenter = std::function<void(QWidget* Wnd)>;

// A remembered dialog rectangle; Left and Top -1 mean "not placed yet".
struct TIESizeRect {
  int32_t Left = -1, Top = -1, Width = 0, Height = 0;
  friend constexpr bool operator==(const TIESizeRect&, const TIESizeRect&) = default;
};

// --- Units ---------------------------------------------------------------------------
enum TIEUnits : uint8_t {
  ieuPixels, ieuInches, ieuKM, ieuMeters, ieuCentimeters, ieuMillimeters, ieuMicrons, ieuNanometers,
  ieuFeet, ieuYards, ieuMiles,
};
constexpr int kIEUnitsCount = 11;
using TIEMeasureUnits = std::array<String, kIEUnitsCount>;

// --- Keyboard shortcuts of the pack's text and layer editors ----------------------------------
// Virtual key in the low byte; modifier bits above.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

enum TIEKeyboardShortcut : uint8_t {
  ieksLeftAlign, ieksCenterAlign, ieksRightAlign, ieksJustified, ieksCopy, ieksCut, ieksPaste,
  ieksFontSelect, ieksBold, ieksItalic, ieksUnderline, ieksBackColorSelect, ieksIncreaseFontSize,
  ieksDecreaseFontSize, ieksClearFormatting, ieksSelectAll, ieksProperties, ieksDelete, ieksUndo, ieksRedo,
  ieksZoomIn, ieksZoomOut, ieksResetZoom, ieksSendBackward, ieksBringForward, ieksEditText,
  ieksIncreaseBorder, ieksDecreaseBorder, ieksIncreaseCurve, ieksDecreaseCurve, ieksInvertAngle, ieksFind,
  ieksFindNext, ieksReplace, ieksRename, ieksRefresh, ieksOpenParent, ieksSystemMenu, ieksOpenFile,
};
constexpr int kIEKeyboardShortcutCount = 39;
using TIEKeyboardShortcuts = std::array<TShortCut, kIEKeyboardShortcutCount>;

// --- Previews and views (read by the pack's dialogs and views) ------------------------------------
// Only iehsLinearClipped is named by the settings; the others are ours.
enum THistogramScale : uint8_t { iehsLinear, iehsLinearClipped, iehsLogarithmic };
// Only iebsSolid is named by the settings; the others are ours.
enum TIEBackgroundStyle : uint8_t {
  iebsSolid, iebsHorizontal, iebsVertical, iebsFDiagonal, iebsBDiagonal, iebsCross, iebsDiagCross,
  iebsChessboard, iebsGradient,
};
enum TIEDPIScaling : uint8_t { iedsDisabled, iedsEnabled, iedsDisabledInternalEx, iedsDisabledInternalFontEx };

// --- Metadata handling ---------------------------------------------------------------------
enum TIEEXIFInteroperabilityIndexUsage : uint8_t { ieiiNone, ieiiApplyOnly, ieiiApplyAndReset };
enum TIEEXIFMakerNotesHandling : uint8_t {
  iemhDiscard, iemhDecodeOrDiscardRaw, iemhDecodeOrMaintainRaw, iemhDecodeAndSaveRaw, iemhMaintainRawOnly,
};
enum TIEDICOMWindowingStrategy : uint8_t {
  iewsUseProvidedPixelRanges, iewsCalculateFromBitsStored, iewsCalculateFromActualPixels,
};

// --- Acquisition -------------------------------------------------------------------------------
enum TIETwainCompatibilityOption : uint8_t { ietcCropBufferedTransferImage };
using TIETwainCompatibilityOptions = TIESmallSet<TIETwainCompatibilityOption, uint8_t>;

// --- Layers --------------------------------------------------------------------------------------
enum TIELayerFastDrawingEffect : uint8_t {
  ieleNoAntiAlias, ieleNoImageFilters, ieleNoFeathering, ieleNoMasks, ieleNoRotationFilter, ieleNoSoftShadows,
  ieleNoTextSmoothing, ieleNoUpdateWhileSizing, ieleCachingScaleLarge,
};
using TIELayerFastDrawingEffects = TIESmallSet<TIELayerFastDrawingEffect, uint16_t>;

enum TIELayerCacheMethod : uint8_t {
  iecmImageLayerRendering, iecmImageLayerContent, iecmOtherLayerRendering, iecmOtherLayerContent,
};
using TIELayerCacheMethods = TIESmallSet<TIELayerCacheMethod, uint8_t>;

// --- Clipboard -----------------------------------------------------------------------------------
enum TIEClipboardCopyFormat : uint8_t { iefVazuzAd, iefPNG };
using TIEClipboardCopyFormats = TIESmallSet<TIEClipboardCopyFormat, uint8_t>;

// --- Modules of the library ------------------------------------------------------------------------
// The optional modules; none of them is part of this build (no native codec
// is registered: JPEG, PNG and JPEG 2000 go through the codec libraries).
enum TVazuzAdModule : uint8_t {
  iemoIEIntegrateIEVect, iemoCMS, iemoNeuralNet, iemoNativeJPEG, iemoNativePNG, iemoNativeJPEG2000,
  iemoIEUseFileDialogClass,
};
using TVazuzAdModules = TIESmallSet<TVazuzAdModule, uint16_t>;

// --- Toolbars and popup menus of the views ----------------------------------------------------------
enum TIEToolbarPosition : uint8_t { iepAbove, iepBelow, iepTop, iepBottom, iepAboveSelection, iepBelowSelection };
enum TIEToolbarAlignment : uint8_t { ietaLeft, ietaRight, ietaCenter };

enum TVazuzAdViewButton : uint8_t {
  ivbImageOpen, ivbImageSave, ivbImageSeek, ivbImagePrint, ivbImageZoom, ivbImageClipboard,
  ivbMouseZoomAndScroll, ivbMouseSelect, ivbMouseMeasure, ivbMouseLayerEditing, ivbImageEditRotate,
  ivbImageEditFlip, ivbImageEditOther, ivbImageEditDialogPreview, ivbImageEditColors, ivbImageEditColorPreview,
  ivbImageEditTools, ivbImageEditUndo, ivbLayersOpenSave, ivbLayersEdit, ivbLayersEditCurrent, ivbLayersGroup,
  ivbLayersStyle, ivbLayersRotate, ivbLayersSize, ivbLayersFont, ivbLayersFontStyle, ivbLayersFontAlignment,
  ivbLayersProps, ivbLayersPropsDlg, ivbLayersMoveAndAlign,
};
using TVazuzAdViewButtons = TIESmallSet<TVazuzAdViewButton, uint32_t>;

enum TVazuzAdMViewButton : uint8_t {
  imbViewStyle, imbViewColumns, imbSorting, imbSelect, imbImagePrint, imbImageRotate, imbFolderRefresh,
  imbFolderEdit, imbFolderProperties, imbFileExecute, imbFileClipboard, imbFileProperties,
};
using TVazuzAdMViewButtons = TIESmallSet<TVazuzAdMViewButton, uint32_t>;

enum TVazuzAdLayerMViewButton : uint8_t {
  ilbViewStyle, ilbViewColumns, ilbLayersEdit, ilbLayersUndo, ilbLayersEditCurrent, ilbLayersGroup,
  ilbLayersRename, ilbLayersProps,
};
using TVazuzAdLayerMViewButtons = TIESmallSet<TVazuzAdLayerMViewButton, uint16_t>;

enum TIERichEditButton : uint8_t {
  irbRichEditFont, irbRichEditFontStyle, irbRichEditAlignment, irbRichEditBullets, irbRichEditSpellChecking,
  irbRichEditSelect, irbRichEditClipboard, irbRichEditOther, irbRichEditUndo,
};
using TIERichEditButtons = TIESmallSet<TIERichEditButton, uint16_t>;

// What a view's toolbar starts with.
struct TVazuzAdViewToolbarParams {
  TVazuzAdViewButtons Buttons;
  TIEToolbarPosition Position = iepBottom;
  TIEToolbarAlignment Alignment = ietaCenter;
  friend bool operator==(const TVazuzAdViewToolbarParams&, const TVazuzAdViewToolbarParams&) = default;
};
struct TIERichEditToolbarParams {
  TIERichEditButtons Buttons;
  TIEToolbarPosition Position = iepAbove;
  TIEToolbarAlignment Alignment = ietaLeft;
  friend bool operator==(const TIERichEditToolbarParams&, const TIERichEditToolbarParams&) = default;
};

// Indexes of the toolbar, popup-menu and text-editor properties.
enum TIEViewToolbarIndex : uint8_t {
  ieImageViewingToolbar, ieImageEditingToolbar, ieImageSelectionToolbar, ieLayerEditingToolbar,
  ieLayerSelectionToolbar, iePdfViewingToolbar, iePdfEditingToolbar,
};
constexpr int kIEViewToolbarCount = 7;
enum TIEMViewPopupMenuIndex : uint8_t {
  ieMViewDefaultPopupMenu, ieMViewSelectionPopupMenu, ieFolderMViewDefaultPopupMenu,
  ieFolderMViewSelectionPopupMenu,
};
constexpr int kIEMViewPopupMenuCount = 4;
enum TIELayerMViewPopupMenuIndex : uint8_t { ieLayerMViewDefaultPopupMenu, ieLayerMViewSelectionPopupMenu };
constexpr int kIELayerMViewPopupMenuCount = 2;
enum TIETextEditorPopupMenuIndex : uint8_t { ieTextEditorPopupMenu, ieRichEditorPopupMenu };
constexpr int kIETextEditorPopupMenuCount = 2;

// A platform toolbar that registers itself with the settings. Those that
// follow the global settings refresh themselves when asked.
class IIESettingsToolbar {
 public:
  virtual ~IIESettingsToolbar() = default;
  virtual bool FollowsGlobalSettings() const = 0;
  virtual void UpdateFromGlobalSettings(bool FullUpdate) = 0;
};

// Glyphs of the views' popup menus, tinted with one hue.
struct TIEPopupMenuImageList {
  int32_t Hue = 0;
  std::vector<QImage> Images;  // in glyph order (identifiers kFirstGlyph ..)
  static constexpr int kFirstGlyph = 2000;
  static constexpr int kLastGlyph = 2142;
};

// --- Events of the pack's toolbars and menus --------------------------------------------------------
using TIEAddButtonEvent = std::function<void(TObject* Sender, int32_t ToolbarID, int32_t ButtonID, bool& Include)>;
using TIEAddButtonImageEvent = std::function<void(TObject* Sender, int32_t ButtonImageID, TIEBitmap*& Bitmap)>;
using TIEAddCustomButtonEvent =
    std::function<void(TObject* Sender, int32_t BeforeButtonID, bool& AddButton, int32_t& BtnID, String& BtnCaption,
                       String& BtnHint, int32_t& BtnImgID)>;
using TIEActionEvent = std::function<void(TObject* Sender, int32_t ButtonID, bool& Handled)>;

// The form of the row conversion the readers call. The input row is not
// const: an iecmsCMYK6 row may be inverted in place on its way (the
// container's IEConvertColorRow does).
using TIEConvertColorFunction = void (*)(void* InputScanline, TIECMSColorSpace InputColorSpace,
                                         void* OutputScanline, TIECMSColorSpace OutputColorSpace,
                                         int32_t ImageWidth, TIOParams* IOParams);
