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
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/clipboard_exchange.h"
#include "imaging/processing/convolution.h"
#include "imaging/processing/crop_regions.h"
#include "imaging/processing/cube_lut.h"
#include "imaging/processing/format_conversion.h"
#include "imaging/processing/frame_effects.h"
#include "imaging/processing/histogram.h"
#include "imaging/processing/histogram_compare.h"
#include "imaging/processing/image_compare.h"
#include "imaging/processing/fills.h"
#include "imaging/processing/local_threshold.h"
#include "imaging/processing/pixel_encryption.h"
#include "imaging/processing/median_filter.h"
#include "imaging/processing/undo_store.h"

#include <cstdint>
#include <functional>
#include <memory>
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
  void SetProgressTask(TIETask Task) { fProgressTask = Task; }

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
  // The resolution written into a copied DIB: the view's image's, else the
  // global default.
  int32_t GetDpiX() const;
  int32_t GetDpiY() const;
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

 public:

 private:
  struct FromBitmapTag {};
  // Stores the snapshot into Store within the limit. False: nothing stored.
  bool SaveSnapshot(TIEUndoStore& Store, const String& Caption, TIEUndoSource Source, int32_t Operation,
                    TIEBitmap* UndoBmp);
  void UndoRedo(bool bIsUndo, TIEUndoStore& From, TIEUndoStore& To, int32_t Position, bool AutoUndoRedo);
  // Whether PrepareBitmap would accept the format (without converting).
  bool FormatAcceptable(TIEPixelFormats AllowedFormats) const;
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
