// TVazuzAdProc: the processing object. It is attached to one image (a
// TIEBitmap of the caller, a platform bitmap it wraps, a view's current
// bitmap, or an empty bitmap of its own) and runs every image operation
// through one bracket: format check, undo snapshot, the selection's
// rectangle, the worker, the merge back through the selection mask, the
// refresh and the end-of-work notice. It keeps an undo and a redo store.
//
// An object is used by one thread at a time (the one that owns its view).
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/transition_effects.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/exchange/clipboard_exchange.h"
#include "imaging/processing/filter/convolution.h"
#include "imaging/processing/geometry/crop_regions.h"
#include "imaging/processing/color/cube_lut.h"
#include "imaging/processing/exchange/format_conversion.h"
#include "imaging/processing/filter/fourier_image.h"
#include "imaging/processing/filter/frame_effects.h"
#include "imaging/processing/analysis/histogram.h"
#include "imaging/processing/analysis/histogram_compare.h"
#include "imaging/processing/analysis/image_compare.h"
#include "imaging/processing/drawing/fills.h"
#include "imaging/processing/color/local_threshold.h"
#include "imaging/processing/exchange/pixel_encryption.h"
#include "imaging/processing/filter/median_filter.h"
#include "imaging/processing/drawing/shadows.h"
#include "imaging/processing/geometry/perspective_draw.h"
#include "imaging/processing/engine/previews.h"
#include "imaging/processing/drawing/text_block.h"
#include "imaging/processing/engine/undo_store.h"
#include "platform/graphics/font.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TBitmap;
class TIEMask;
class TIEProcessingView;


using TIESaveUndoEvent = std::function<void(TObject* Sender, TIEUndoSource Source)>;
using TIEOnUndoRedoEvent = std::function<void(TObject* Sender, bool bIsUndo, TIEUndoSource Source, TObject* UndoObj,
                                              int32_t iIndex, bool& Handled)>;

// Operation identifiers kept by undo entries.
enum : int32_t {
  kOpApplyFilter = 9,
  kOpBlur = 14,
  kOpClear = 19,
  kOpClearSel = 20,
  kOpConvolve = 37,
  kOpConvertToGray = 34,
  kOpConvertToSepia = 36,
  kOpConvertToPaletteType = 27,
  kOpConvertTo24Bit = 28,
  kOpConvertToPalette = 29,
  kOpContrast = 23,
  kOpIntensityRGBAll = 57,
  kOpAdjustLevels = 135,
  kOpThresholdRGB = 94,
  kOpThresholdLevels = 95,
  kOpCropSel = 39,
  kOpFlipHorizontal = 48,
  kOpFlipVertical = 49,
  kOpHistAutoEqualize = 52,
  kOpHistEqualize = 53,
  kOpHSLvar = 54,
  kOpHSVvar = 55,
  kOpNegative = 68,
  kOpResample = 82,
  kOpImageResize = 83,
  kOpRotate = 84,
};

// Operation identifiers of morphology and fills.
enum : int32_t { kOpClosing = 21, kOpFill = 47, kOpMaximum = 62, kOpMinimum = 66, kOpOpening = 69 };

class TVazuzAdProc : public TObject {
 public:
  // WithOwner: made by a form or view, which turns automatic undo on.
  explicit TVazuzAdProc(bool WithOwner = true);
  // Works on Bitmap (borrowed), automatic undo off.
  static std::unique_ptr<TVazuzAdProc> CreateFromBitmap(TIEBitmap* Bitmap);
  static std::unique_ptr<TVazuzAdProc> CreateFromBitmap(TBitmap* Bitmap);
  ~TVazuzAdProc() override;
  TVazuzAdProc(const TVazuzAdProc&) = delete;
  TVazuzAdProc& operator=(const TVazuzAdProc&) = delete;

  // ---- Attachment ----

  TIEProcessingView* AttachedVazuzAd() const { return fView; }
  void SetAttachedVazuzAd(TIEProcessingView* Value);
  TIEBitmap* AttachedIEBitmap() const { return fIEBitmap; }
  void SetAttachedIEBitmap(TIEBitmap* Value);
  TBitmap* AttachedBitmap() const { return fBitmap; }
  void SetAttachedBitmap(TBitmap* Value);
  // Kind 0: the view's bitmap changed; kind 1: the view goes away.
  void ViewBitmapChanged(int32_t Kind);
  // The image operations change.
  TIEBitmap* IEBitmap() const { return fIEBitmap; }

  // ---- Properties ----

  bool AutoUndo() const { return fAutoUndo; }
  void SetAutoUndo(bool Value) { fAutoUndo = Value; }
  bool AutoConvertFormat() const { return fAutoConvertFormat; }
  void SetAutoConvertFormat(bool Value) { fAutoConvertFormat = Value; }
  TColor Background() const;
  void SetBackground(TColor Value);
  bool Selected() const;
  void SetSelected(bool Value) { fSelected = Value; }
  TRect SelectedRect();
  void SetSelectedRect(const TRect& Value) { fSelectedRect = Value; }
  int32_t MViewIndex() const { return fMViewIndex; }
  void SetMViewIndex(int32_t Value) { fMViewIndex = Value; }
  TIETask ProgressTask() const { return fProgressTask; }
  static String VazuzAdVersion() { return QStringLiteral("14.2.7"); }

  TIEProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TIESaveUndoEvent OnSaveUndo;
  TIEOnUndoRedoEvent OnUndoRedo;

  // ---- Undo and redo ----

  int32_t UndoLimit() const { return fUndoLimit; }
  void SetUndoLimit(int32_t Value) { fUndoLimit = Value; }
  TIELocation UndoLocation() const { return fUndoLocation; }
  void SetUndoLocation(TIELocation Value);
  bool CanUndo() const { return fUndoList.Count() > 0; }
  bool CanRedo() const { return fRedoList.Count() > 0; }
  int32_t UndoCount() const { return fUndoList.Count(); }
  int32_t RedoCount() const { return fRedoList.Count(); }
  // Positions count from the newest entry (0).
  String UndoCaptions(int32_t Position) const;
  void SetUndoCaptions(int32_t Position, const String& Value);
  String RedoCaptions(int32_t Position) const;
  void GetUndoInfo(int32_t Position, TIEUndoSource& Source, int32_t& Operation, String& Caption,
                   int32_t& Index) const;
  void GetRedoInfo(int32_t Position, TIEUndoSource& Source, int32_t& Operation, String& Caption,
                   int32_t& Index) const;
  const TIEUndoStore& UndoStore() const { return fUndoList; }
  const TIEUndoStore& RedoStore() const { return fRedoList; }

  // True when a snapshot was stored.
  bool SaveUndo(const String& Caption, TIEUndoSource Source, bool ClearRedo, int32_t Operation,
                TIEBitmap* UndoBmp = nullptr);
  bool SaveUndo(TIEUndoSource Source = ieuImage, bool ClearRedo = true);
  bool SaveUndoCaptioned(const String& Caption, TIEUndoSource Source);
  bool SaveRedo(TIEUndoSource Source = ieuImage);
  bool SaveRedo(const String& Caption, TIEUndoSource Source);
  void Undo(bool AutoUndoRedo = false) { UndoAt(0, AutoUndoRedo); }
  void UndoAt(int32_t Position, bool AutoUndoRedo = false);
  void Redo(bool AutoUndoRedo = false) { RedoAt(0, AutoUndoRedo); }
  void RedoAt(int32_t Position, bool AutoUndoRedo = false);
  // Copies the inclusive rectangle back from the newest image snapshot.
  void UndoRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void ClearUndo() { fUndoList.ClearAt(fUndoList.Count() - 1); }
  void ClearUndoAt(int32_t Position) { fUndoList.ClearAt(fUndoList.Count() - Position - 1); }
  void ClearAllUndo() { fUndoList.ClearAll(); }
  void ClearRedo() { ClearRedoAt(0); }
  void ClearRedoAt(int32_t Position) { fRedoList.ClearAt(fRedoList.Count() - Position - 1); }
  void ClearAllRedo() { fRedoList.ClearAll(); }
  void ClearUndoOfLayer(int32_t LayerIdx);

  // ---- The operation bracket ----

  // Waits for the view, checks the layer, re-wraps a platform bitmap and
  // checks (or converts) the pixel format. False: no image, or a format
  // that is neither allowed nor convertible.
  bool PrepareBitmap(TIEPixelFormats AllowedFormats, bool CheckLayer);
  // Raises EIEException "Active layer does not contain bitmap".
  void CheckLayerBitmap();
  // The rectangle to process (right and bottom exclusive) and the mask.
  bool GetReSel(int32_t& SelX1, int32_t& SelY1, int32_t& SelX2, int32_t& SelY2, TIEMask*& Mask);
  bool BeginImageProcessing(TIEPixelFormats AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                            const String& OpName, TIEBitmap*& ProcBitmap, TIEMask*& Mask, int32_t OpID,
                            bool ExtractROI = true);
  void EndImageProcessing(TIEBitmap* ProcBitmap, TIEMask* Mask);
  bool BeginImageAnalysis(TIEPixelFormats AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                          TIEBitmap*& ProcBitmap, TIEMask*& Mask);
  void EndImageAnalysis(TIEBitmap* ProcBitmap);
  // Refresh after a change.
  void Update();
  // Progress 100, OnFinishWork, task back to ietUnknown.
  virtual void DoFinishWork();
  // Also shown by the attached view.
  void SetProgressTask(TIETask Task);

  // ---- Geometry ----

  void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType = rfNone,
                bool MaintainAspectRatio = false);
  void Resample(double ScaleBy, TResampleFilter FilterType = rfNone);
  void ResampleTo(TIEBitmap* Target, int32_t TargetWidth, int32_t TargetHeight, TResampleFilter FilterType = rfNone,
                  bool MaintainAspectRatio = false);
  // BackgroundColor -1: Background().
  void Rotate(double Angle, TIEAntialiasMode AntiAliasMode = ierFast, TColor BackgroundColor = TColor(-1));
  void Rotate(double Angle, bool AntiAlias, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor);
  void Flip(TFlipDir Dir);
  void ImageResize(int32_t NewWidth, int32_t NewHeight, TIEHAlign HorizAlign = iehLeft,
                   TIEVAlign VertAlign = ievTop, int32_t FillAlpha = 255, TColor BackgroundColor = TColor(-1));
  void ImageResize(int32_t AddLeft, int32_t AddTop, int32_t AddRight, int32_t AddBottom, int32_t FillAlpha,
                   TColor BackgroundColor);
  void Clear();
  void ClearSel(bool ClearAlpha = false, uint8_t Alpha = 0);
  void CropSel(bool TransparencyOnly = false, TColor FillColor = clNone);
  void Negative();
  void Negative(TIEChannels Ch);

  // ---- Filters and statistics ----

  void Blur(double Radius);
  // Kernel: KernelWidth x KernelHeight weights (odd sizes), top row first.
  void Convolve(const std::vector<double>& Kernel, int32_t KernelWidth, int32_t KernelHeight, double Factor);
  void ApplyFilter(const TGraphFilter& Filter);
  void ApplyFilterPreset(TIEFilterPresets Filter);
  void HSLvar(int32_t Hue, int32_t Sat, int32_t Lum);
  void HSVvar(int32_t Hue, int32_t Sat, int32_t Val);
  // SampleCount > 0: sampled; -9: the eight border points; else exact.
  TRGB CalcAverageRGB(int32_t SampleCount);
  double CalcStdDev();

  // ---- Grey, sepia, contrast, levels, thresholds ----

  void ConvertToGray();
  void ConvertToSepia(int32_t Depth = 32);
  void Contrast(double vv);
  void IntensityRGBAll(int32_t R, int32_t G, int32_t B);
  void AdjustLevels(int32_t Shadow, int32_t MidTone, int32_t Highlight, int32_t OutShadow, int32_t OutHighlight);
  void Threshold(const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal, const TRGB& UpVal);
  void Threshold(int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green, bool Blue);
  // ---- Pixel-format conversion ----

  // Through the system's format converter, which this platform lacks: the
  // answer is always False and the image stays as it was.
  bool ConvertTo(TIEPixelFormat PixelFormat, TIEPaletteType PaletteType, TIEDitherType DitherType,
                 bool CheckParametersOnly = false);
  bool ConvertTo(TIEPixelFormat PixelFormat, const std::vector<TRGB>& Palette, TIEDitherType DitherType,
                 bool CheckParametersOnly = false);
  // A 1-bit image becomes ie24RGB; other formats are left alone.
  void ConvertTo24Bit();

  // ---- Histograms and colour statistics ----

  void HistAutoEqualize();
  void HistEqualize(TRGB LoThresh, TRGB HiThresh);
  // The selection's histogram: 256 entries of an ie24RGB image into Hist
  // (left as it was when the image cannot be prepared).
  void GetHistogram(TIEHistogram& Hist, THistogramKind Content);
  // ie8g, ie16g and ie24RGB, at the length of the format.
  TIEHistogram GetHistogram(THistogramKind Content);
  int32_t CalcImageNumColors();
  // Percentage of the whole image's pixels with alpha at most MaxAlpha.
  double CalcImageTransparency(uint8_t MaxAlpha);

  void Threshold2(int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green, bool Blue) {
    Threshold(LoThreshold, HiThreshold, Red, Green, Blue);
  }

  // ---- Comparison, gamma, noise and isolated pixels ----

  enum : int32_t { kOpGammaCorrect = 51, kOpRemoveIsolatedPixels = 79, kOpRemoveNoise = 80 };
  // True when both images are ie24RGB of one size and no sample differs;
  // the out values stay as they were unless both are ie24RGB of one size.
  bool ComputeImageEquality(TIEBitmap* SecondImage, double& psnr_min, double& psnr_max, double& mse_min,
                            double& mse_max, double& rmse_min, double& rmse_max, double& pae_min, double& pae_max,
                            double& mae_min, double& mae_max);
  // Similarity 0..1 (1 identical) of the common area; -1 without an image.
  double CompareWith(TIEBitmap* SecondImage, TIEBitmap* DiffBitmap = nullptr, bool CheckAlpha = false,
                     double Coverage = 1, TIECompareMethod CompareMethod = iecwGrayScale);
  double CompareWith(const TRect& Rect, TIEBitmap* SecondImage, const TRect& SecondImageRect, TIEBitmap* DiffBitmap,
                     double Coverage, TIECompareMethod CompareMethod);
  // A gamma that is not a positive finite number is refused (no undo).
  void GammaCorrect(double Gamma, TIEChannels Channel = TIEChannels{iecRed, iecGreen, iecBlue});
  // 1-bit images; Iterations below 1 does nothing.
  void RemoveNoise(int32_t Iterations = 10, bool InvertImage = false);
  // NoiseColor 0 or 1: 1-bit groups of that value; otherwise 24-bit groups
  // of one colour. PixelsCount below 1 does nothing.
  void RemoveIsolatedPixels(int32_t NoiseColor, int32_t PixelsCount, bool CheckDiagonals = false);

  // ---- Morphology and fills ----

  // WindowSize: the radius of the square window (0 changes nothing).
  void Maximum(int32_t WindowSize);
  void Minimum(int32_t WindowSize);
  void Opening(int32_t WindowSize);
  void Closing(int32_t WindowSize);
  // Opacity below 1 blends the colour over the pixels.
  void Fill(const TRGB& FillColor, double Opacity = 1);
  void Fill(TColor FillColor, double Opacity = 1);
  void GradientFill(TColor StartColor, TColor EndColor, TIEGradientDir Direction);
  void GradientFill(TColor StartColor, TColor EndColor, TIEGDIPlusGradient Direction);
  void AlphaFill(uint8_t Value);
  void AlphaFill(uint8_t StartValue, uint8_t EndValue, TIEGradientDir Direction);

  // ---- Cropping, automatic cropping and rotate-and-crop ----

  enum : int32_t { kOpCrop = 38, kOpRotateAndCrop = 85 };
  // Whole-bitmap crops (no selection bracket). FillColor -1: Background().
  // The rectangle forms refuse the whole image and reversed rectangles.
  void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor FillColor = TColor(-1));
  void Crop(const TRect& Rect, TColor FillColor = TColor(-1));
  void Crop(const TRect& Rect, double Rotation, TIEAntialiasMode AntialiasMode = ierFast);
  // ie8g, ie24RGB, ieCMYK, ieCIELab and ie32RGB; at least four points.
  void Crop(const std::vector<TDPoint>& Quadrilater);
  // FillColor clNone keeps the outside of the shape transparent.
  void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEShape Shape, TColor FillColor, bool AdjustAspectRatio,
            int32_t Angle, int32_t ShapeModifier, bool AntiAlias);
  // The bounds (Right, Bottom inclusive); (0, 0, 0, 0) without an image.
  TRect AutoCrop(int32_t Tolerance, TRGB Background, bool DoCrop, bool InnerCrop, double CropThreshold);
  // Background clNone: the average of eight border samples.
  TRect AutoCrop(int32_t Tolerance, TColor Background, bool DoCrop, bool InnerCrop, double CropThreshold);
  // (0, 0, 0, 0) without an image or with BorderRate <= 0.
  TRect AutoCrop2(double BorderRate, bool DoCrop);
  // Rotates (its own undo entry, then the rotation's and the resize's) and
  // trims to the rule's size about the centre; a rule that gives no positive
  // size leaves the rotated image untrimmed.
  void RotateAndCrop(double Angle, TIEAntialiasMode AntiAliasMode, double Rate, TIECropAlgorithm CropAlgorithm);
  void RotateAndCrop(double Angle, bool AntiAlias, TIEAntialiasMode AntiAliasMode, double Rate);

  // ---- Flood fill, dithering, channel moves, colorize, tiling and frame effects ----

  enum : int32_t {
    kOpAlphaFill = 16,
    kOpFloodFill = 17,
    kOpColorize = 22,
    kOpMonochrome = 30,
    kOpDeinterlace = 41,
    kOpDisposeChannels = 42,
    kOpEdgeDetect = 44,
    kOpFeatherEdges = 46,
    kOpTileImage = 59,
    kOpReflection = 77,
    kOpShiftChannel = 92
  };
  // Paints the area around the seed (in the coordinates of the selection's
  // rectangle when there is one); NewAlpha negative leaves the alpha.
  void CastColor(int32_t BmpX, int32_t BmpY, TColor NewColor, int32_t Tolerance, int32_t SampleSize = 0,
                 bool MaxFilter = false, int32_t NewAlpha = -1);
  void CastColor(int32_t BmpX, int32_t BmpY, const TRGB& NewColor, int32_t Tolerance, int32_t SampleSize = 0,
                 bool MaxFilter = false, int32_t NewAlpha = -1);
  // Sets the alpha of the area; ColorFill clNone leaves the colours.
  void CastAlpha(int32_t BmpX, int32_t BmpY, int32_t NewAlpha, int32_t Tolerance, int32_t SampleSize = 0,
                 bool MaxFilter = false, TColor ClrFill = clNone);
  // The whole image becomes ie1g by serpentine error diffusion.
  void ConvertToBW_FloydSteinberg();
  // Blue, green and red from the first three characters of newDispo
  // ("B", "G", "R" or "0", either case); "RGB" swaps red and blue.
  void DisposeChannels(const String& newDispo);
  // A Channel other than red, green or blue does nothing (no undo).
  void ShiftChannel(int32_t OffsetX, int32_t OffsetY, TIEChannel Channel, int32_t FillValue = -1);
  void Colorize(int32_t Hue, int32_t Saturation, double Luminosity);
  // The image repeated columns x rows times; fewer than one column or row,
  // or a result wider or taller than an int holds, is refused (no undo).
  void MakeTile(int32_t columns, int32_t rows);
  // Softens the alpha channel's edges; without an alpha channel nothing
  // changes (the undo entry is still taken).
  void FeatherAlphaEdges(int32_t FeatherDepth);
  // iedIntelliMerge discards a field only when the rows alternate strongly.
  void Deinterlace(TIEDeinterlaceMode mode);
  void EdgeDetect_Sobel();
  void Reflection(int32_t minAlpha, int32_t maxAlpha, int32_t percentage);
  // Crops the fully transparent margins (no undo entry); returns the kept
  // rectangle (inclusive), or (0, 0, width, height) when all is transparent.
  TRect CropTransparentBorder();

  // ---- Enhancement and effects: transparency, thresholds, equalisation, encryption ----

  // Transparency by colour range and chroma key.
  enum : int32_t { kOpRemoveChromaKey = 78, kOpTransparentColor = 90 };
  // ie1g, ie24RGB, ie32RGB; on ie1g MinColor.r > 0 picks the white pixels.
  void SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha);
  void SetTransparentColors(TColor MinColor, TColor MaxColor, int32_t Alpha);
  void SetTransparentColors(const TRGB& Color, int32_t Tolerance, int32_t Alpha);
  // Key (-1, -1): guessed. A key pixel outside the processed area is
  // refused before any snapshot.
  void RemoveChromaKey(int32_t KeyPixelX, int32_t KeyPixelY, double Tolerance, int32_t Saturation,
                       int32_t FeatherEdges, int32_t HueReduction, bool RemoveNoise);
  void RemoveChromaKey(const TRGB& KeyColorRGB, double Tolerance, int32_t Saturation, int32_t FeatherEdges,
                       int32_t HueReduction, bool RemoveNoise);
  // Black (and tolerance 210) when there is no usable image.
  TRGB GuessChromaKeyColor();
  TRGB GuessChromaKeyColor(double& Tolerance);
  void DoGuessChromaKeyColor(TRGB& Key, bool WantTolerance, double& Tolerance);

  // Local-threshold black and white, and histogram comparison.
  enum : int32_t { kOpMonochromeLocalThreshold = 31 };
  // The whole image becomes ie1g (see LocalThresholdBWBitmap).
  void ConvertToBWLocalThreshold(int32_t WinSize = 4, TIEThreshMode Mode = ietMean, int32_t Offset = 4);
  // 1 for alike histograms; 0 without an image (this one is made ie24RGB).
  double CompareHistogramWith(TIEBitmap* SecondImage, TIECmpMode Mode, bool GrayScale);

  // Weighted histogram equalisation of value and saturation.
  enum : int32_t { kOpAdjustLumSatHistogram = 5, kOpContrast2 = 24 };
  // Exponents: 1 equalises, 0 keeps the levels (see weighted_equalize.h).
  void Contrast2(double Amount);
  void AdjustLumSatHistogram(double Saturation, double Luminance);

  // Pixel encryption.
  enum : int32_t { kOpDecrypt = 40, kOpEncrypt = 45 };
  // The whole image and its alpha channel. Passkey bytes: the first 16
  // (fewer are padded with zeros); a text gives its key by PasskeyFromText.
  // An undo entry taken here holds the image as it was before the call.
  void Encrypt(const std::vector<uint8_t>& Passkey, TIEEncryptionAlgorithm Algorithm);
  void Encrypt(const AnsiString& Passkey, TIEEncryptionAlgorithm Algorithm);
  void Decrypt(const std::vector<uint8_t>& Passkey, TIEEncryptionAlgorithm Algorithm);
  void Decrypt(const AnsiString& Passkey, TIEEncryptionAlgorithm Algorithm);
  // Encrypt and Decrypt once the key is made.
  void RunEncryption(const TIEPasskey& Key, TIEEncryptionAlgorithm Algorithm, bool Encipher);

  // ---- Effects: motion blur, pixelize, swirl, cube LUTs, temperature, grey map, random fill, cartoon ----

  enum : int32_t { kOpMotionBlur = 67, kOpPixelize = 109, kOpSwirl = 139 };
  // ie8g and ie24RGB, on the selection; Sigma below 1 changes nothing.
  void MotionBlur(double Angle, int32_t Radius, int32_t Sigma);
  // Amount <= 0 (or not a number) does nothing, not even an undo entry;
  // otherwise blocks of ceil(Amount) pixels, or of ceil(mean side x Amount)
  // when AmountIsPercentage. Only pixels inside the selection change.
  void Pixelize(double Amount, bool AmountIsPercentage);
  // The largest circle inside the selection's rectangle.
  void Swirl(double Twists);
  // -1 for the image's centre or the largest radius.
  void Swirl(int32_t CenterX, int32_t CenterY, int32_t Radius, double Twists);

  enum : int32_t { kOpApplyCubeLUT = 141 };
  // ie24RGB, on the selection.
  void ApplyCubeLUT(const TIE3DLutArray& LUT3D, bool Interpolate);
  // The cube file is read whole first: a file that fails raises before any
  // undo entry or change to the image.
  void ApplyCubeLUT(const String& LUTFile, bool Interpolate);

  enum : int32_t { kOpAdjustTemperature = 7, kOpMapGrayToColor = 60, kOpRandom = 76 };
  // ie24RGB: channels scaled by the black body's colour at Temperature K.
  void AdjustTemperature(int32_t Temperature);
  // ie24RGB: each pixel the map entry of its grey level; an empty map is
  // refused before any undo entry.
  void MapGrayToColor(const std::vector<TRGB>& Map);
  // ie1g, ie8g, ie24RGB: replaced by Gaussian noise (scale 0 .. 1).
  void Random(double Mean, double StdDev);

  enum : int32_t { kOpCartoonify = 140 };
  // ie24RGB: the whole image (a selection is ignored) becomes outlines.
  void Cartoonify(int32_t Radius, int32_t RemoveNoiseSize, int32_t ThresholdWinSize, int32_t ThresholdOffset,
                  int32_t ContrastLevel);
  // Any format: outlines in LineColor over the picture or on white.
  void Cartoonify(TColor LineColor, bool Overlay, int32_t Radius, int32_t RemoveNoiseSize, int32_t ThresholdWinSize,
                  int32_t ThresholdOffset, int32_t ContrastLevel);

  // ---- Dominant colour, white balance, colour and tone adjustments ----
  // Share in percent of the most frequent colour of the selection's bounding
  // rectangle (every pixel of it, the mask aside); -1 when the image cannot
  // be analysed or no colour is left.
  double GetDominantColor(TRGB& Color);
  double GetDominantColor(TColor& Color);
  double GetDominantColor(TColor& Color, const std::vector<TColor>& ExcludeColors);
  // Up to Count colours, most frequent first, the rest clNone; the number
  // stored, -1 when the image cannot be analysed. Lightness limits of -1
  // are off.
  int32_t GetDominantColor(std::vector<TColor>& DominantColors, int32_t Count, double ExcludeLighterThan,
                           double ExcludeDarkerThan);
  enum : int32_t {
    kOpAdjustBrightnessContrastSaturation = 3,
    kOpAdjustGainOffset = 4,
    kOpAdjustSaturation = 6,
    kOpAdjustTint = 8,
    kOpContrast3 = 25,
    kOpIntensity = 56,
    kOpWhiteBalanceAutoWhite = 103,
    kOpWhiteBalanceCoef = 104,
    kOpWhiteBalanceGrayWorld = 105,
    kOpWhiteBalanceWhiteAt = 106,
  };
  void WhiteBalance_Coef(double Red, double Green, double Blue);
  void WhiteBalance_GrayWorld();
  // In the coordinates of the selection's bounding rectangle; a position
  // outside it changes nothing.
  void WhiteBalance_WhiteAt(int32_t WhiteX, int32_t WhiteY);
  void WhiteBalance_AutoWhite();
  void AdjustGainOffset();
  void AdjustSaturation(int32_t Amount);
  void AdjustTint(int32_t Amount);
  void AdjustTint(int32_t Amount, TRGB FixedColorStart, TRGB FixedColorEnd);
  // FixedColorPos is relative to the selection's bounding rectangle; a
  // position outside it protects nothing.
  void AdjustTint(int32_t Amount, TPoint FixedColorPos);
  void AdjustBrightnessContrastSaturation(int32_t Brightness, int32_t Contrast, int32_t Saturation);
  void Contrast3(int32_t Change, int32_t Midpoint, bool DoRed, bool DoGreen, bool DoBlue);
  void Intensity(int32_t LoLimit, int32_t HiLimit, int32_t Change, bool UseAverageRGB, bool DoRed, bool DoGreen,
                 bool DoBlue);

  // ---- Sharpening, smoothing, median filters and red-eye removal ----

  enum : int32_t {
    kOpMedianFilter = 63,
    kOpRemoveRedEyes = 81,
    kOpSharpen = 91,
    kOpUnsharpMask = 100,
    kOpSymmetricNearestNeighbour = 108
  };
  // Intensity / 10 is the gain; Neighbourhood the window size.
  void Sharpen(int32_t Intensity, int32_t Neighbourhood);
  // Values that are not finite numbers are refused (no undo).
  void UnsharpMask(double Radius, double Amount, double Threshold);
  // Works on the selection (or the whole image): no eye detection.
  void RemoveRedEyes();
  // Window sizes with fewer than two pixels change nothing.
  void MedianFilter(int32_t WindowX, int32_t WindowY, int32_t Brightness, int32_t Contrast, int32_t Multiplier,
                    int32_t Threshold, TIEMedFilType MedianOp);
  // Edge-preserving smoothing ("Smoothing"); a negative radius is refused.
  void SymmetricNearestNeighbour(int32_t Radius);

  // ---- Edge detection, skew, density histograms, marks and shadows ----

  enum : int32_t { kOpAddInnerShadow = 1, kOpAddSoftShadow = 2, kOpEdgeDetectShenCastan = 43, kOpPaintMark = 70 };
  // The whole image (ie24RGB) becomes its 1-bit edge map, whatever the
  // selection (see IEEdgeDetectShenCastan); bad factors raise before the
  // undo entry.
  void EdgeDetect_ShenCastan(double Ratio, double Smooth, int32_t WindowSize, int32_t ThinFactor,
                             bool DoHysteresis);
  // The tilt in degrees of the lines of the selection's bounding box (see
  // IESkewDetection); 0 when the image cannot be analysed. No undo entry.
  double SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect);
  // Brightness sums of every row and column of the selection's bounding box
  // (the whole image without one), scaled so that the largest becomes
  // VertMax and HorzMax; each vector gets one entry per row or column.
  void CalcDensityHistogram(std::vector<int32_t>& VertHist, std::vector<int32_t>& HorzHist, int32_t VertMax,
                            int32_t HorzMax);
  // Dots of Color at every (Frequency + 1)-th row and column of the selection.
  void PaintMark(int32_t Frequency, const TRGB& Color);
  // The whole image, any pixel format (see IEAddSoftShadow).
  void AddSoftShadow(double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize, TColor ShadowColor,
                     int32_t Intensity, int32_t BGAlphaThreshold);
  // Offsets of |Offset| towards Position; iespAll has none, and iespInner
  // makes the inner shadow without offsets (the other arguments unused).
  void AddSoftShadow(double Radius, int32_t Offset, TIEShadowPosition Position, bool AdaptSize, TColor ShadowColor,
                     int32_t Intensity, int32_t BGAlphaThreshold);
  void AddInnerShadow(double Radius, int32_t OffsetX, int32_t OffsetY, TColor ShadowColor);
  // One dab of the marker pen (see IEPaintPenMarker); no undo entry, and
  // only the dab's part of an attached view is repainted.
  void PaintPenMarker(int32_t x, int32_t y, int32_t Width, TColor Color, TColor BackgroundColor, int32_t Tolerance);
  // ---- Luminance adaptation, object separation, pencil sketch, perspective drawing, resolution ----

  enum : int32_t { kOpAutoEnhance3 = 12, kOpPerspectiveDraw = 72, kOpProjectDraw = 74, kOpPencilSketch = 110 };
  // ie24RGB: shadows brightened and highlights held back by the local
  // luminance, then the saturation scaled (100 keeps it). Gamma not above 0
  // is refused with "Invalid Gamma value" before any undo entry.
  void AutoVazuzAdhance3(double Gamma = 0.35, int32_t Saturation = 80);
  // The bounding rectangles (inclusive) of the objects on a uniform
  // background, relative to the selection's rectangle; none when the image
  // cannot be analysed. Quality (at least 1) is the tracing magnification;
  // a box smaller than MinSize on both sides is dropped. The second form
  // takes the background as the colours between the two given.
  std::optional<std::vector<TRect>> SeparateObjects(int32_t Quality, bool MergeCommonAreas, int32_t MinSize);
  std::optional<std::vector<TRect>> SeparateObjects(int32_t Quality, bool MergeCommonAreas,
                                                    TRGB BackgroundColorBegin, TRGB BackgroundColorEnd,
                                                    int32_t MinSize);
  // Parameters the effect cannot work with are refused before any undo
  // entry (see PencilSketchCheckParams).
  void PencilSketch(bool GrayScale, int32_t LevelSteps, int32_t MaxTextures, int32_t EdgeBlurAmount, double EdgeAmount,
                    double LineThickness, double DarkeningFactor, double LineAlpha, double LineDensity,
                    double Lightness, bool AntialiasedLines);
  // The whole Source into the quadrilateral (top-left, top-right,
  // bottom-right, bottom-left corners, in the selection's coordinates).
  // alphaMin and alphaMax of 0 or more fade the source along its rows.
  void PerspectiveDraw(TIEBitmap* Source, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t x3, int32_t y3, int32_t alphaMin = -1, int32_t alphaMax = -1, bool mergeAlpha = true);
  // Source as a card fitted into destWidth x destHeight (or scaled by
  // scale), turned by rotateX and rotateY degrees and projected from depth;
  // specular alphas of 0 or more add a fading reflection below it. Returns
  // the corners drawn; a corner that cannot be projected is refused with
  // "Invalid projection" before any undo entry.
  TIEQuadCoords ProjectDraw(TIEBitmap* Source, int32_t centerDestX, int32_t centerDestY, int32_t destWidth,
                            int32_t destHeight, double depth, int32_t translateX, int32_t translateY, double rotateX,
                            double rotateY, int32_t specularAlphaMin = -1, int32_t specularAlphaMax = -1,
                            bool mergeAlpha = true);
  TIEQuadCoords ProjectDraw(TIEBitmap* Source, int32_t centerDestX, int32_t centerDestY, double scale, double depth,
                            int32_t translateX, int32_t translateY, double rotateX, double rotateY,
                            int32_t specularAlphaMin = -1, int32_t specularAlphaMax = -1, bool mergeAlpha = true);
  // The resolution images copied to the clipboard carry: the attached
  // view's image, else the global default.
  int32_t GetDpiX() const;
  int32_t GetDpiY() const;
  // ---- Colour ranges, merging, bump mapping, channels, colour reduction, stored effects ----

  enum : int32_t {
    kOpBumpMap = 15,
    kOpCastColorRange = 18,
    kOpConvertToColors = 26,
    kOpMonochromeOrdered = 32,
    kOpMonochromeThreshold = 33,
    kOpConvertToPaletteColors = 35,
    kOpMatchHSVRange = 61,
    kOpMerge = 64,
    kOpMergeWithMask = 65,
    kOpSetFromRGBChannels = 133
  };
  // ie24RGB, on the selection: a pixel inside the colour box becomes CastColor.
  void CastColorRange(const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor);
  void CastColorRange(TColor BeginColor, TColor EndColor, TColor CastColor);
  // The box OldColor -/+ Tolerance on every channel (held to 0..255).
  void CastColorRange(const TRGB& OldColor, const TRGB& NewColor, int32_t Tolerance);
  // The number of pixels in the HSV box (hue 0..359 without wrap-around,
  // saturation and value 0..99); 0 when the image cannot be prepared.
  int32_t MatchHSVRange(int32_t HueBegin, int32_t HueEnd, int32_t SatBegin, int32_t SatEnd, int32_t ValBegin,
                        int32_t ValEnd, bool ColorizeMatched, const TRGB& MatchColor, bool ColorizeNonMatched,
                        const TRGB& NonMatchColor);
  // SrcBitmap stretched over the selection; pcf is the current image's
  // share in percent (100 keeps it, 0 takes the source).
  void Merge(TIEBitmap* SrcBitmap, int32_t pcf);
  void Merge(TBitmap* SrcBitmap, int32_t pcf);
  // SrcBitmap (ie24RGB) through the ie8g Mask; both must have the size of
  // the processed area (the selection's rectangle when there is one), or
  // nothing is merged.
  void Merge(TIEBitmap* SrcBitmap, TIEBitmap* Mask);
  // A lamp of LampX x LampY at (LightX, LightY) over the image's relief;
  // pcf is the share of the pixel kept. LampX or LampY 0 changes nothing.
  void BumpMapping(int32_t LightX, int32_t LightY, int32_t LampX, int32_t LampY, int32_t pcf, const TRGB& Color);

  // Grey images of the channels of the whole image (a selection is
  // ignored), each an ie24RGB bitmap with three equal bytes; null when the
  // image cannot be prepared as ie24RGB. Nothing is changed or undone.
  // Pct receives the channel's mean in percent.
  std::unique_ptr<TIEBitmap> GetRGBChannel(TIEChannel ch, double& Pct);
  std::unique_ptr<TIEBitmap> GetRGBChannel(TIEChannel ch);
  // ch: the byte position in the pixel, 0 blue, 1 green, 2 red (held to 0..2).
  std::unique_ptr<TIEBitmap> GetRGBChannel(int32_t ch);
  // The three targets are reallocated; a null target is skipped.
  void GetRGBChannel(TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB);
  void GetRGBChannelAll(TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB) {
    GetRGBChannel(BitmapR, BitmapG, BitmapB);
  }
  // Channel 0 hue, 1 saturation, 2 value, any other hue.
  std::unique_ptr<TIEBitmap> GetHSVChannel(int32_t Channel);
  void GetHSVChannel(TIEBitmap* BitmapH, TIEBitmap* BitmapS, TIEBitmap* BitmapV);
  void GetHSVChannelAll(TIEBitmap* BitmapH, TIEBitmap* BitmapS, TIEBitmap* BitmapV) {
    GetHSVChannel(BitmapH, BitmapS, BitmapV);
  }
  // Channel 0 cyan, 1 magenta, 2 yellow, any other black.
  std::unique_ptr<TIEBitmap> GetCMYKChannels(int32_t Channel);
  void GetCMYKChannels(TIEBitmap* BitmapC, TIEBitmap* BitmapM, TIEBitmap* BitmapY, TIEBitmap* BitmapK);
  // The image rebuilt as ie24RGB from three channel images. EIEException
  // "Bitmaps are not 24bit" or "Bitmaps are not same size" (the undo entry
  // taken before the check stays).
  void SetFromRGBChannels(TIEBitmap* BitmapR, TIEBitmap* BitmapG, TIEBitmap* BitmapB);

  // The whole image: below 3 colours black and white (ie1g) by DitherMethod;
  // 3..1024 an adaptive palette (ieDithering up to 256 colours: an ie8p
  // image by error diffusion, else ie24RGB in place); above 1024 unchanged.
  void ConvertTo(int32_t NumColors, TIEDitherMethod DitherMethod);
  // As ConvertTo without error diffusion; OutPalette, when given, receives
  // NumColors entries (black and white below 3). NumColors 0 does nothing.
  void ConvertToPalette(int32_t NumColors, std::vector<TRGB>* OutPalette, TIEDitherMethod DitherMethod);
  void ConvertToBWOrdered();
  // The threshold used (-1 mean grey, -2 maximum entropy); -1 when the
  // image cannot be prepared.
  int32_t ConvertToBWThreshold(int32_t Threshold = -1);
  // The selection's palette of at most MaxCol colours into Palette (the
  // entries past those found white); the number found, -1 without an image.
  int32_t CalcImagePalette(std::vector<TRGB>& Palette, int32_t MaxCol);

  // The previews dialog (installed by the start-up; without it both forms
  // raise "The previews dialog is not available" once the image is usable).
  // False when the image cannot be prepared, is smaller than 2 x 2 or the
  // user cancels. The first form applies the chosen effect to the image
  // (inside the selection) and keeps it in IPDialogParams; the second only
  // returns it in Dest.
  bool DoPreviews(TPreviewEffects pe = TPreviewEffects(), bool IsResizeable = true, int32_t FormWidth = -1,
                  int32_t FormHeight = -1, int32_t FormLeft = -1, int32_t FormTop = -1);
  bool DoPreviews(TPreviewEffects pe, TIEImageEffect& Dest);
  // Applies a stored effect to Dest (null: the attached view's bitmap, else
  // the image; a TIEBitmap or an image view); SourceParams null takes
  // IPDialogParams. Returns the effect's logging description, empty when
  // it could not be applied. EIEException "Invalid Destination".
  String ApplyPreviews(TObject* Dest, const TIEImageEffect* SourceParams);
  // The enabled items MinIndex .. MaxIndex (MaxIndex outside the list: the
  // last) in order; their descriptions joined by ", ". EIEException
  // "Invalid Source" for a null list, "Invalid Destination".
  String ApplyPreviews(TObject* Dest, TIEImageEffectsList* SourceParamsList, int32_t MinIndex, int32_t MaxIndex);
  TPRPreviewsParams PreviewsParams() const { return fPreviews.Params; }
  void SetPreviewsParams(TPRPreviewsParams Value) { fPreviews.Params = Value; }
  const TFont& PreviewFont() const { return fPreviews.Font; }
  void SetPreviewFont(const TFont& Value) { fPreviews.Font.Assign(Value); }
  bool PreviewFontEnabled() const { return fPreviews.FontEnabled; }
  void SetPreviewFontEnabled(bool Value) { fPreviews.FontEnabled = Value; }
  const String& FiltersInitialDir() const { return fPreviews.FiltersInitialDir; }
  void SetFiltersInitialDir(const String& Value) { fPreviews.FiltersInitialDir = Value; }
  TIEImageEffect& IPDialogParams() { return fPreviews.DialogParams; }
  TStringList& PreviewsLog() { return fPreviews.Log; }
  TIEPreviewEvent OnPreview;

 private:
  // ProjectDraw at a worked-out size w x h: the corners first (a failing
  // projection takes no undo entry), then the drawing in the bracket.
  TIEQuadCoords ProjectDrawAt(TIEBitmap* Source, int32_t centerDestX, int32_t centerDestY, int32_t w, int32_t h,
                              double depth, int32_t translateX, int32_t translateY, double rotateX, double rotateY,
                              int32_t specularAlphaMin, int32_t specularAlphaMax, bool mergeAlpha);
  // Applies the effects to the destination in one undo step. A list
  // (ListCount >= 0) applies only its enabled items and reports progress
  // once an item, FirstIndex being the first item's index in it.
  String ApplyEffects(TObject* Dest, const std::vector<const TIEImageEffect*>& Effects, int32_t FirstIndex,
                      int32_t ListCount);
  // Both DoPreviews forms: Effect gives the page and values shown and the
  // stored geometry, and receives the choice; Apply applies it on OK.
  bool ShowPreviewsDialog(TPreviewEffects pe, bool IsResizeable, int32_t FormWidth, int32_t FormHeight,
                          int32_t FormLeft, int32_t FormTop, TIEImageEffect& Effect, bool Apply);
  TIEPreviewsState fPreviews;

 public:
  // ---- Local contrast, automatic enhancement and sharpening, corners, radial stretch ----

  enum : int32_t {
    kOpAutoEnhance1 = 10,
    kOpAutoEnhance2 = 11,
    kOpAutoSharp = 13,
    kOpRadialStretch = 75,
    kOpRoundImage = 86,
    kOpWallisFilter = 101
  };
  // ie24RGB; see WallisFilterBitmap.
  void WallisFilter(int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev, int32_t InGain, int32_t Edge,
                    int32_t Limit, bool Thresholding);
  // Any format: transparent corners. A negative size is refused with
  // EIEException "Invalid corner size" (no undo).
  void RoundImage(int32_t RoundWidth, int32_t RoundHeight);
  // ie24RGB; one cubic f(r) = ((A r + B) r + C) r + D per channel.
  void RadialStretch(double ARed, double BRed, double CRed, double DRed, double AGreen, double BGreen, double CGreen,
                     double DGreen, double ABlue, double BBlue, double CBlue, double DBlue);
  // ie24RGB, local contrast on a reduced copy; parameters that cannot run
  // on the selection raise EIEException before any undo entry (see
  // IECheckAutoEnhance1).
  void AutoVazuzAdhance1(int32_t SubsampledSize = 60, int32_t Slope = 20, int32_t Cut = 25, int32_t Neighbour = 2);
  // ie24RGB, multi-scale retinex; a ScaleCount outside 1 .. 256 raises
  // EIEException "Invalid scale count" before any undo entry.
  void AutoVazuzAdhance2(int32_t ScaleCount = 3, int32_t ScaleCurve = 2, double Variance = 1.8, int32_t ScaleHigh = 200,
                         bool Luminance = true);
  // ie24RGB: sharper where the image's edge map is dark. A Rate that is not
  // a finite number raises before any undo entry.
  void AutoSharp(int32_t Intensity = 68, double Rate = 0.035);
  // Text pages, no undo entry: 90 when the lines run down the page (the
  // column profile jumps more than the row profile), else 0; 0 without an
  // image. Formats other than ie1g and ie24RGB are measured on a 24-bit copy.
  int32_t CalcOrientation();
  // The angle near StartingAngle that levels the text lines of the image
  // (or of the selection mask's bounding box); StartingAngle when the format
  // is refused, 0 for an image at most 1 pixel wide or high. Unusable
  // resolutions raise (see IESkewCandidateOffsets).
  double SkewDetectionFine(double StartingAngle, double resolution, int32_t range, bool maxQuality);
  // ---- Fourier transform image, zone clearing and brush warp ----

  enum : int32_t { kOpFTClearZone = 50, kOpWarp = 137 };
  // A new transform of the image (the caller owns it), of the image itself
  // when both sizes are negative, else of a nearest-neighbour copy at that
  // size (a negative side keeps the aspect ratio); null when the image
  // cannot be prepared. A square side beyond TIEFtImage::kMaxComplexSide is
  // refused.
  TIEFtImage* FTCreateImage(TIEFtImageType ImageType, int32_t NewWidth, int32_t NewHeight);
  // The image becomes the inverse transform, or the spectrum (no undo).
  void FTConvertFrom(TIEFtImage* ft);
  void FTDisplayFrom(TIEFtImage* ft);
  // Clears the zone of the transform, given in the coordinates of the
  // frequency image of the suitable source size, on the selection's
  // rectangle.
  void FTClearZone(int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, bool GrayScale);
  // One brush stroke in the coordinates of the selection's rectangle; an
  // origin outside it or a brush size below 1 is refused (no undo).
  void Warp(TPoint Origin, TPoint Dest, int32_t BrushSize);
  void Warp(TPoint Origin, int32_t WarpX, int32_t WarpY, int32_t BrushSize);

  // ---- Text drawing and transition frames ----

  enum : int32_t { kOpTextOut = 93 };
  // Position codes of the text methods' X and Y: at the margin (a twentieth
  // of the side) from the left or top, centred, at the margin from the
  // right or bottom, flush with the right or bottom.
  enum : int32_t { kTextPosMargin = -901, kTextPosCentre = -902, kTextPosMarginFar = -903, kTextPosFlushFar = -904 };
  // The largest side and pixel count AutoEnlarge grows the image to; a text
  // placed further out is refused ("Text position too far outside the
  // image").
  static constexpr int64_t kMaxTextEnlargedSide = 65536;
  static constexpr int64_t kMaxTextEnlargedPixels = int64_t(1) << 28;
  // Text on the whole image (the selection is not used), turned Angle
  // degrees counter-clockwise; the result is the text's box at its resolved
  // position. AFont null: the image canvas's font. MeasureOnly draws
  // nothing, yet takes the undo entry. (0, 0, 0, 0) without an image.
  TRect TextOut(int32_t X, int32_t Y, const String& Text, const TFont* AFont, int32_t Angle, bool AntiAlias,
                bool AutoEnlarge, bool MeasureOnly);
  // An empty name or a size of 0 or less keeps the canvas font's.
  TRect TextOut(int32_t X, int32_t Y, const String& Text, const String& sFontName, int32_t iFontSize,
                TColor cFontColor, TFontStyles Style, int32_t Angle, bool AntiAlias, bool AutoEnlarge,
                bool MeasureOnly);
  // Clipped to the rectangle; never enlarges.
  TRect TextOut(const TRect& Rect, const String& Text, const TFont* AFont, int32_t Angle, bool MeasureOnly);
  TRect TextOut(const TRect& Rect, const String& Text, const String& sFontName, int32_t iFontSize,
                TColor cFontColor, TFontStyles Style, int32_t Angle, bool MeasureOnly);
  // A text block W x H (0: what the text needs) placed at X, Y (position
  // codes against the block's size), on the whole image; the block's size.
  TSize TextOutEx(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont* Font,
                  int32_t TextAngle, TIEAlignment TextAlign, TIELayout TextLayout, int32_t TextBorderWidth,
                  TColor TextBorderColor, int32_t TextFillTransparency1, int32_t TextFillTransparency2,
                  TColor TextFillColor2, TIEGDIPlusGradient TextFillGradient, TIEShape FrameShape, int32_t FrameWidth,
                  TColor FrameBorderColor, TColor FrameFillColor, TColor FrameFillColor2,
                  TIEGDIPlusGradient FrameFillGradient, double FrameMargin, double TextVertOffset, bool WordWrap,
                  bool AutoShrink, bool AntiAlias, bool CalculateOnly);
  // No frame: a rectangle of width 0 with no fill.
  TSize TextOutEx(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont* Font,
                  int32_t TextAngle, TIEAlignment TextAlign, TIELayout TextLayout, int32_t TextBorderWidth,
                  TColor TextBorderColor, int32_t TextFillTransparency1, int32_t TextFillTransparency2,
                  TColor TextFillColor2, TIEGDIPlusGradient TextFillGradient, bool WordWrap, bool AutoShrink,
                  bool AntiAlias, bool CalculateOnly);
  // No frame, no border, the font colour opaque.
  TSize TextOutEx(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont* Font,
                  int32_t TextAngle, TIEAlignment TextAlign, TIELayout TextLayout, bool WordWrap, bool AutoShrink,
                  bool AntiAlias, bool CalculateOnly);

  // Fits both pictures (changed in place) into the frame size (negative:
  // the larger of the two, or the start's for pan-zoom), centred on
  // BackgroundColor (-1: Background()), and prepares the transition between
  // them (transition_effects.h: iettNone, iettCrossDissolve, iettPanZoom).
  // Raises "EndBitmap not assigned" (every effect but pan-zoom), "StartBitmap
  // not assigned", "Transition style <name> is not available" and "Invalid
  // transition frame size", each before anything is changed.
  void PrepareTransitionBitmaps(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect, const TRect& StartRect,
                                const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                                TIETransitionParams* Params);
  void PrepareTransitionBitmaps(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect, int32_t iWidth,
                                int32_t iHeight, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                                TIETransitionParams* Params);
  // Timing: 0 linear, 1 exponential, 2 logarithmic.
  void PrepareTransitionBitmaps(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect, const TRect& StartRect,
                                const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                                int32_t Smoothing, int32_t Timing);
  // On copies of the platform bitmaps, which stay as they are.
  void PrepareTransitionBitmapsEx(TBitmap* StartBitmap, TBitmap* EndBitmap, int32_t Effect, const TRect& StartRect,
                                  const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                  bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                                  int32_t Smoothing, int32_t Timing);
  void PrepareTransitionBitmaps(TBitmap* StartBitmap, TBitmap* EndBitmap, int32_t Effect, int32_t iWidth,
                                int32_t iHeight, TColor BackgroundColor, TResampleFilter ResamplingFilter);
  // The frame at TransitionProgress percent; "Transition has not been
  // prepared!" before a successful preparation.
  void CreateTransitionBitmap(float TransitionProgress, TBitmap* DestBitmap);
  void CreateTransitionBitmap(float TransitionProgress, TIEBitmap* DestBitmap);

 private:
  TRect DoTextOut(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont& Font, int32_t Angle,
                  bool AntiAlias, bool AutoEnlarge, bool MeasureOnly, bool InRect);
  TFont TextBaseFont();
  TSize DoTextOutEx(int32_t X, int32_t Y, int32_t W, int32_t H, const String& Text, const TFont* Font,
                    const TIETextBlockStyle& Style, bool CalculateOnly);
  TFont TextFontOf(const String& sFontName, int32_t iFontSize, TColor cFontColor, TFontStyles Style);
  void PrepareTransition(TIEBitmap* StartBitmap, TIEBitmap* EndBitmap, int32_t Effect, const TRect& StartRect,
                         const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                         bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                         const TIETransitionParams* Params);
  std::unique_ptr<TIETransitionEffects> fTransition;  // made on first use

 public:
  // ---- Lens and wave distortions, hidden data in pixel samples ----

  enum : int32_t { kOpLens = 58, kOpWave = 102, kOpWriteHiddenData = 107 };
  // ie24RGB: the lens of Width x Height centred on (cx, cy) in the
  // coordinates of the selection's rectangle; abs(Refraction) below 1
  // changes nothing (see lens_wave.h).
  void Lens(int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction);
  // ie8g, ie24RGB, ieCMYK, ie32RGB: waves about the centre of the
  // selection's rectangle.
  void Wave(int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflective);
  // The lowest bit of each colour sample of an ie24RGB image carries an
  // 8-byte header and the data; one level of change at most per sample, no
  // protection of any kind. Every call returns 0 when the image cannot be
  // prepared. Writing returns count even when the image ends first; count
  // -1 writes a block that reads as none; other negative counts, or data
  // missing for a positive count, are refused (0, no undo entry).
  int32_t WriteHiddenData(const char* data, int32_t count);
  int32_t WriteHiddenText(const AnsiString& text);
  // Copies up to maxlen bytes into data (none when data is null or maxlen
  // is not positive) and returns the stored count, 0 without a valid block.
  // A query with maxlen 0 reads only the first row.
  int32_t ReadHiddenData(char* data, int32_t maxlen);
  // At most GetHiddenDataSpace bytes, whatever count the image holds.
  AnsiString ReadHiddenText();
  // Zeros over the whole space, then an empty block (two undo entries);
  // an image of fewer than 64 samples is left alone.
  void ClearHiddenText();
  // Samples div 8, less the header: the data bytes that fit.
  int32_t GetHiddenDataSpace();

  // ---- Joining two images ----

  // This image (ie24RGB) becomes Source1 followed by Source2, below it when
  // JoinVertically, else to its right, centred across the join on BGColor
  // (see join_two_bitmaps.h). A missing source, or this image, stands for a
  // copy of this image as it was; the sources never change. StripOverlap
  // first leaves out the strip the two share. No undo entry. Returns the
  // rows (columns) left out; 0 when the image cannot be prepared.
  int32_t JoinBitmaps(TIEBitmap* Source1, TIEBitmap* Source2, bool JoinVertically, TColor BGColor,
                      bool StripOverlap = false, double MinEquality = 0.99, bool Exhaustive = false,
                      double Coverage = 1.0);
  // ---- Clipboard exchange ----

  enum : int32_t {
    kOpPaste = 71,
    kOpPointPaste = 73,
    kOpCutSelection = 87,
    kOpPasteIntoSelection = 88,
    kOpPasteIntoSelectionStretched = 89,
    kOpCut = 111,
    kOpCutLayers = 112,
    kOpPasteLayers = 113,
    kOpDeleteSelection = 131
  };
  // iecpFullImage: an image of at least 2 x 2; iecpSelection: a view with a
  // selection; iecpLayer: a view with a selected layer besides the
  // background; iecpAuto: the PDF viewer's answer when it is enabled, else
  // the first of those that holds.
  bool CanCopyToClipboard(TIECopyPasteType Source = iecpAuto);
  // iecpAuto never cuts the whole image.
  bool CanCutToClipboard(TIECopyPasteType Source = iecpAuto);
  // iecpAuto: the selection, else the selected layers, else the whole image.
  bool CopyToClipboard(TIECopyPasteType Source = iecpAuto);
  // A cut selection takes the background colour (and with CutAlpha full
  // transparency); DeleteOnly removes without touching the clipboard.
  bool CutToClipboard(TIECopyPasteType Source = iecpAuto, bool CutAlpha = true, bool DeleteOnly = false);
  bool CanPasteFromClipboard(TIECopyPasteType Dest = iecpAuto, bool InclImagesAsLayers = true);
  // iecpAuto: as a layer when layers are there, into the selection when
  // there is one, else as the whole image.
  bool PasteFromClipboard(TIECopyPasteType Dest = iecpAuto, bool MergeAlpha = true, bool MaintainAspectRatio = true,
                          bool CanStretch = false);
  // The clipboard image with its top-left corner at the point (client
  // pixels for a view that measures selections so).
  bool PointPasteFromClip(int32_t XDest, int32_t YDest, bool MergeAlpha = true);
  // Older forms: the argument IncludeVazuzAdFormat has no effect (the
  // global ClipboardCopyFormats decides).
  bool CopyToClipboard(bool IncludeVazuzAdFormat);
  bool SelCopyToClip(bool IncludeVazuzAdFormat = true);
  bool SelCutToClip(bool IncludeVazuzAdFormat = true, bool CutAlpha = true);
  bool IsClipboardAvailable() { return CanPasteFromClipboard(iecpAuto, true); }
  bool SelPasteFromClip(bool MergeAlpha = true, bool MaintainAspectRatio = false, bool CanStretch = true);
  bool SelPasteFromClipStretch(bool MergeAlpha = true) { return SelPasteFromClip(MergeAlpha, false, true); }

 private:
  bool CopyImageToClipboard(bool Cut, bool DeleteOnly);
  bool CopySelectionToClipboard(bool Cut, bool CutAlpha, bool DeleteOnly);
  bool CopyLayersToClipboard(bool Cut, bool DeleteOnly);
  bool PasteImageFromClipboard(bool ProcessMessages, bool EmptyAfterwards);
  bool PasteIntoSelection(bool MergeAlpha, bool MaintainAspectRatio, bool CanStretch);
  int32_t PasteAsLayer();
  bool HasViewSelection() const;
  bool HasViewLayers() const;
  bool PdfEnabled() const;

 private:
  struct FromBitmapTag {};
  // Stores the snapshot into Store within the limit. False: nothing stored.
  bool SaveSnapshot(TIEUndoStore& Store, const String& Caption, TIEUndoSource Source, int32_t Operation,
                    TIEBitmap* UndoBmp);
  void UndoRedo(bool bIsUndo, TIEUndoStore& From, TIEUndoStore& To, int32_t Position, bool AutoUndoRedo);
  // Where an image snapshot taken on layer LayerIndex goes back: that
  // layer's bitmap with a view of layers, else the image. EIEException when
  // that layer holds no image now.
  TIEBitmap* ImageUndoTarget(int32_t LayerIndex);
  // fIEBitmap is the attached view's current bitmap again, whatever the
  // view changed since it last said so.
  void FollowView();
  // Update for a bitmap of the attached view that was changed.
  void UpdateBitmap(TIEBitmap* Changed);
  // Whether PrepareBitmap would accept the format (without converting).
  bool FormatAcceptable(TIEPixelFormats AllowedFormats) const;
  // For the commands that work on the whole image in 24-bit RGB: the undo
  // snapshot is taken before the conversion, so that undo restores the
  // original format, and dropped again when the conversion fails. False:
  // nothing to do.
  bool BeginWholeImageIn24Bit(const String& UndoCaption, int32_t OpID);
  // fIEBitmap becomes Bitmap (the caller's); an own bitmap is freed.
  void UseBitmap(TIEBitmap* Bitmap);
  void LeaveView();
  TColor ResolveBackground(TColor Value) const { return Value == TColor(-1) ? Background() : Value; }
  // Runs Work(bitmap, x1, y1, x2, y2, progress) in the bracket.
  using TRectWorker = std::function<void(TIEBitmap*, int32_t, int32_t, int32_t, int32_t, const TProgressRec&)>;
  void RunPointOperation(TIEPixelFormats Formats, const String& Caption, int32_t OpID, const TRectWorker& Work);

  bool fAutoUndo = true;
  bool fAutoConvertFormat = true;
  TIEProcessingView* fView = nullptr;  // borrowed
  TBitmap* fBitmap = nullptr;          // borrowed
  TIEBitmap* fIEBitmap = nullptr;      // owned when fOwnBitmap holds it
  std::unique_ptr<TIEBitmap> fOwnBitmap;
  TColor fBackground = 0;
  bool fSelected = false;
  TRect fSelectedRect;
  TIEUndoStore fUndoList;
  TIEUndoStore fRedoList;
  TIELocation fUndoLocation = ieFile;
  int32_t fUndoLimit = 1;
  TIETask fProgressTask = ietUnknown;
  int32_t fMViewIndex = -1;
};
