// TIEImageEffect: one stored image-processing step, an operation with the
// parameters of every operation side by side (only the group of Operation
// matters when the step is applied). Kept by the previews dialog, the
// effects chain and the processing object's previews application; read and
// written as the binary "IEPREVS" record and as a one-line text.
#pragma once

#include "imaging/pixel/graph_filter.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

// The operation of a stored effect (one byte, ordinals 0 .. 24).
enum TPreviewEffect : uint8_t {
  peAll, peContrast, peHSV, peHSL, peRGB, peUserFilt, peEqualize, peBumpMap, peLens, peMorph, peRotate, peFFT,
  peGamma, peSharpen, peResize, peSoftShadow, peAutoEnhance, peCrop, peColorCurve, peLevels, peSmoothing,
  pePixelize, peTransparency, peOtherColor, peOtherEffects,
};
constexpr int32_t kPreviewEffectCount = 25;

// A set of operations, bit n for ordinal n.
struct TPreviewEffects {
  uint32_t Bits = 0;
  constexpr TPreviewEffects() = default;
  constexpr TPreviewEffects(std::initializer_list<TPreviewEffect> List) {
    for (const TPreviewEffect e : List) Bits |= 1u << e;
  }
  constexpr bool Contains(TPreviewEffect e) const { return (Bits >> e) & 1u; }
  friend constexpr bool operator==(TPreviewEffects, TPreviewEffects) = default;
};

// The nine weights row by row, each followed by "/" and the divisor, with
// nothing between one entry and the next ("1/91/9..." for the blur preset).
String GraphFilterToText(const TGraphFilter& Filter);

// Ordinals of the one-byte enumerations the record keeps, for readers that
// check what a stream holds.
constexpr uint8_t kEffectCropAlgorithmCount = 2;   // iecaSkewedDocument, iecaAngledPhoto
constexpr uint8_t kEffectCropAngledPhoto = 1;
constexpr uint8_t kEffectShadowPositionCount = 6;  // iespTopLeft .. iespInner
constexpr uint8_t kEffectShadowBottomRight = 3;
constexpr uint8_t kEffectShadowInner = 5;
constexpr uint8_t kEffectCurveChannelCount = 4;    // ieccRGB, ieccRed, ieccGreen, ieccBlue
constexpr uint8_t kEffectAntialiasCount = 4;       // TIEAntialiasMode
constexpr uint8_t kEffectResampleFilterCount = 19; // TResampleFilter

// The version every record is written with.
constexpr int32_t kImageEffectStreamVersion = 13600;

// The fields of TIEImageEffectParams are used as the record's own.
// The parameter fields of a stored effect with their defaults, in
// declaration order (the FFT rectangle and selection are the record's own).
struct TIEImageEffectParams {
  bool Enabled = true;
  TPreviewEffect Operation = peColorCurve;
  int32_t DialogHeight = -1, DialogLeft = -1, DialogTop = -1, DialogWidth = -1;
  int32_t Contrast_Contrast = 0, Contrast_Brightness = 0;
  int32_t HSV_H = 0, HSV_S = 0, HSV_V = 0;
  int32_t HSL_H = 0, HSL_S = 0, HSL_L = 0;
  int32_t RGB_R = 0, RGB_G = 0, RGB_B = 0;
  TGraphFilter UserFilter_Values{{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 0};
  TRGB Equalization_ThresholdDown, Equalization_ThresholdUp{255, 255, 255}, Equalization_EqDown,
      Equalization_EqUp{255, 255, 255};
  bool Equalization_AutoEqualize = false;
  bool Equalization_Gray = true, Equalization_Blue = false, Equalization_Green = false, Equalization_Red = false;
  int32_t BumpMap_Left = 0, BumpMap_Top = 0, BumpMap_Width = 150, BumpMap_Height = 150;
  TRGB BumpMap_Col{255, 255, 255};
  int32_t BumpMap_Src = 0;
  bool BumpMap_Auto = true;
  int32_t Lens_Left = 0, Lens_Top = 0, Lens_Width = 150, Lens_Height = 150;
  double Lens_Ref = 1.7;
  bool Lens_Auto = true;
  int32_t Morph_Filter = 0, Morph_WinSize = 1;
  double Rotate_Angle = 0;
  bool Rotate_AndCrop = false;
  uint8_t Rotate_CropAlgorithm = kEffectCropAngledPhoto;  // TIECropAlgorithm
  TColor Rotate_BackgroundColor = 0;
  TIEAntialiasMode Rotate_Antialias = ierFast;
  bool Flip_Horz = false, Flip_Vert = false;
  bool GammaCorrection_Red = true, GammaCorrection_Green = true, GammaCorrection_Blue = true;
  double GammaCorrection_Value = 1.0;
  int32_t Sharpen_Sharpen = 10, Sharpen_Size = 4;
  bool Sharpen_AutoSharp = false;
  int32_t Smooth_Method = 0, Smooth_Strength = 3;
  bool Resize_MaintainAR = true;
  TResampleFilter Resize_QualityFilter = rfNone;
  double Resize_Height = 50.0, Resize_Width = 50.0;
  bool Resize_ByPercent = true;
  TColor Shadow_Color = 0;
  uint8_t Shadow_Position = kEffectShadowBottomRight;  // TIEShadowPosition
  int32_t Shadow_Radius = 3, Shadow_Offset = 3;
  int32_t AutoEnhance_Method = 0;
  int32_t AutoEnhance1_Slope = 20, AutoEnhance1_Range = 25, AutoEnhance1_Quality = 5;
  double AutoEnhance3_Gamma = 0.35;
  int32_t AutoEnhance3_Saturation = 80;
  int32_t Crop_Left = 0, Crop_Top = 0, Crop_Right = 0, Crop_Bottom = 0;
  TColor Crop_BackgroundColor = 0;
  uint8_t Crop_Shape = 4;  // TIEShape, iesRectangle
  double Crop_LockAspectRatio = -1.0;
  AnsiString ColorCurve_CurvePoints;
  uint8_t ColorCurve_Channel = 0;  // TIECurveChannel, ieccRGB
  uint8_t Levels_Shadow = 0, Levels_MidTone = 128, Levels_Highlight = 255, Levels_OutShadow = 0,
          Levels_OutHighlight = 255;
  double Pixelize_BlockSize = 0.02;
  int32_t Transparency_Method = 0, Transparency_OriginX = 0, Transparency_OriginY = 0;
  TColor Transparency_SourceColor = 0xFFFFFF;
  int32_t Transparency_ColorTolerance = 0;
  bool Transparency_MaxFilter = false;
  int32_t Transparency_Feathering = 0;
  double Transparency_ChromaTolerance = 0.21;
  int32_t Transparency_ChromaSaturation = 30;
  int32_t OtherColor_Method = 0;
  int32_t Colorize_Hue = 0, Colorize_Saturation = 99;
  double Colorize_Luminosity = 0.99;
  int32_t OtherEffect_Method = 0;
  int32_t Wave_Amplitude = 10, Wave_WaveLength = 10, Wave_Phase = 0;
  bool Wave_Reflect = false;
  int32_t Swirl_Left = -1, Swirl_Top = -1, Swirl_Radius = -1;
  double Swirl_Twists = 1.0;
  TColor Cartoonify_LineColor = 0;
  bool Cartoonify_Overlay = false;
  int32_t Cartoonify_Radius = 2, Cartoonify_RemoveNoiseSize = 20;
  bool FFT_GrayScale = true;
};

class TIEImageEffect : public TObject, public TIEImageEffectParams {
 public:
  TIEImageEffect();
  ~TIEImageEffect() override;
  TIEImageEffect(const TIEImageEffect&) = delete;
  TIEImageEffect& operator=(const TIEImageEffect&) = delete;

  // Every field but ValidEffect back to its default; the FFT selection emptied.
  void SetDefaultParams();
  void Assign(const TIEImageEffect& Source);
  // Copies the groups Effects names; peAll copies everything.
  void AssignEx(const TIEImageEffect& Source, TPreviewEffects Effects);

  // The FFT rectangle; setting an edge empties the FFT selection.
  int32_t FFT_Left() const { return fFFT.Left; }
  int32_t FFT_Top() const { return fFFT.Top; }
  int32_t FFT_Right() const { return fFFT.Right; }
  int32_t FFT_Bottom() const { return fFFT.Bottom; }
  void SetFFT_Left(int32_t V);
  void SetFFT_Top(int32_t V);
  void SetFFT_Right(int32_t V);
  void SetFFT_Bottom(int32_t V);

  // The "IEPREVS" record at the stream's position. Loading reads a record of
  // any version; on a damaged record (wrong magic, a count or enumeration
  // out of range, bytes missing, a wrong end marker) it raises EIEException
  // and leaves every field as it was and the stream where the record began;
  // StoppedAt, when given, then receives where the reading stopped, for a
  // reader of many records that goes on after a bad one.
  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream, int64_t* StoppedAt = nullptr);
  void SaveToFile(const String& FileName) const;
  void LoadFromFile(const String& FileName);

  // The one-line text form: the operation's key, "/", the enabled flag, then
  // "/" and each parameter of the operation.
  String AsString() const;
  void SetAsString(const String& Value);
  // A fingerprint of AsString.
  uint32_t AsHash() const;
  // Single fields by key (EIEException "Invalid Property" for an unknown key).
  String GetProperty(const String& Prop) const;
  void SetProperty(const String& Prop, const String& Value);
  // GetProperty(Prop) equals Val ignoring ASCII case; False on any error.
  bool MatchesProperty(const String& Prop, const String& Val) const;
  // Whether the last text given to SetAsString was a recognised effect.
  bool ValidEffect() const { return fValidEffect; }

  // A readable description: for lists (LoggingStr false) or with the
  // parameter values, for logs and undo captions.
  String Description(bool LoggingStr = false) const;

  // The FFT dialog's stored selection, kept as opaque bytes.
  std::unique_ptr<TMemoryStream> FFT_Selection;

 private:
  TRect fFFT{-1, -1, -1, -1};
  bool fValidEffect = false;

  friend struct TIEImageEffectFields;
};

// The operation's three-letter key (Short) or its display name. The display
// name of an ordinal outside 0 .. 24 raises "Unexpected Error (#11025)"; its
// key is empty.
String EffectOperationName(TPreviewEffect Operation, bool Short);
// One of the 25 keys (any case) or an ordinal text 0 .. 24; otherwise False
// and Operation peColorCurve.
bool EffectNameToOperation(const String& Name, TPreviewEffect& Operation);
// A colour as the text form writes it: its name ("clBlack") when it has
// one, else "$" and eight hexadecimal digits.
String EffectColorText(TColor Color);
