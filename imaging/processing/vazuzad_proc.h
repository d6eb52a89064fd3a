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
#include "imaging/processing/convolution.h"
#include "imaging/processing/format_conversion.h"
#include "imaging/processing/histogram.h"
#include "imaging/processing/image_compare.h"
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
