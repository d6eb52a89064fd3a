// The stored effect record: defaults, copying by operation group, and the
// binary "IEPREVS" record.
//
// A record is read into a scratch copy and taken over only when the whole
// record is sound, so a damaged stream never leaves a half-read record and
// a chain reading many records can reject a stream as a whole.
#include "imaging/container/image_effect.h"

#include "imaging/container/shape_outlines.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <cstring>
#include <limits>

namespace {

constexpr char kMagic[] = "IEPREVS";
constexpr int32_t kEndMarker = 42;
// Longest curve text a record may carry; the curve editor writes a few
// hundred bytes.
constexpr int64_t kMaxCurveText = 1 << 20;

[[noreturn]] void Corrupt() { throw EIEException("File stream is corrupt"); }

// Little-endian reads that raise "File stream is corrupt" when the stream
// ends early.
class RecordReader {
 public:
  explicit RecordReader(TStream* S) : fStream(S) {}
  void Bytes(void* Buffer, int64_t Count) {
    if (Count < 0 || Remaining() < Count || fStream->Read(Buffer, Count) != Count) Corrupt();
  }
  int64_t Remaining() {
    const int64_t left = fStream->Size() - fStream->Position();
    return left < 0 ? 0 : left;
  }
  int32_t I32() {
    uint8_t b[4];
    Bytes(b, 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  }
  uint8_t U8() {
    uint8_t b;
    Bytes(&b, 1);
    return b;
  }
  bool Bool() { return U8() != 0; }
  double F64() {
    uint8_t b[8];
    Bytes(b, 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  TRGB Rgb() {
    TRGB c;
    c.b = U8();
    c.g = U8();
    c.r = U8();
    return c;
  }
  // An i32 count, checked against what the stream still holds.
  int32_t Count(int64_t Limit) {
    const int32_t n = I32();
    if (n < 0 || n > Limit || n > Remaining()) Corrupt();
    return n;
  }
  AnsiString Text(int64_t Limit) {
    const int32_t n = Count(Limit);
    AnsiString s(size_t(n), '\0');
    if (n) Bytes(s.data(), n);
    return s;
  }
  // An enumeration stored in an i32 or a byte, checked against its range.
  uint8_t Enum32(int32_t Count) {
    const int32_t v = I32();
    if (v < 0 || v >= Count) Corrupt();
    return uint8_t(v);
  }
  uint8_t Enum8(int32_t Count) {
    const uint8_t v = U8();
    if (v >= Count) Corrupt();
    return v;
  }

 private:
  TStream* fStream;
};

class RecordWriter {
 public:
  explicit RecordWriter(TStream* S) : fStream(S) {}
  void Bytes(const void* Buffer, int64_t Count) { fStream->WriteBuffer(Buffer, Count); }
  void I32(int32_t v) {
    const uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    Bytes(b, 4);
  }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void F64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
    Bytes(b, 8);
  }
  void Rgb(const TRGB& c) {
    U8(c.b);
    U8(c.g);
    U8(c.r);
  }
  void Text(const AnsiString& s) {
    if (s.size() > size_t(std::numeric_limits<int32_t>::max())) throw EIEException("File stream is corrupt");
    I32(int32_t(s.size()));
    if (!s.empty()) Bytes(s.data(), int64_t(s.size()));
  }

 private:
  TStream* fStream;
};

void CopySelection(TMemoryStream& To, TMemoryStream& From) {
  To.Clear();
  if (From.Size() > 0) {
    To.WriteBuffer(From.Memory(), From.Size());
    To.SetPosition(0);
  }
}

}  // namespace

// Reads and writes the fields in record order; a friend of the record so
// that the FFT rectangle travels with the rest.
struct TIEImageEffectFields {
  static void Write(const TIEImageEffect& e, TStream* Stream);
  static void Read(TIEImageEffect& e, TStream* Stream);
};

TIEImageEffect::TIEImageEffect() : FFT_Selection(std::make_unique<TMemoryStream>()) { SetDefaultParams(); }

TIEImageEffect::~TIEImageEffect() = default;

void TIEImageEffect::SetDefaultParams() {
  static_cast<TIEImageEffectParams&>(*this) = TIEImageEffectParams();
  fFFT = TRect{-1, -1, -1, -1};
  FFT_Selection->Clear();
  const TIEGlobalSettings* g = IEGetGlobalSettings();
  Rotate_Antialias = g->DefaultRotateAntiAlias();
  Resize_QualityFilter = g->DefaultResampleFilter();
}

void TIEImageEffect::SetFFT_Left(int32_t V) {
  fFFT.Left = V;
  FFT_Selection->Clear();
}
void TIEImageEffect::SetFFT_Top(int32_t V) {
  fFFT.Top = V;
  FFT_Selection->Clear();
}
void TIEImageEffect::SetFFT_Right(int32_t V) {
  fFFT.Right = V;
  FFT_Selection->Clear();
}
void TIEImageEffect::SetFFT_Bottom(int32_t V) {
  fFFT.Bottom = V;
  FFT_Selection->Clear();
}

void TIEImageEffect::Assign(const TIEImageEffect& Source) { AssignEx(Source, TPreviewEffects{peAll}); }

void TIEImageEffect::AssignEx(const TIEImageEffect& S, TPreviewEffects Effects) {
  if (&S == this) return;
  using E = TIEImageEffect;
  const bool all = Effects.Contains(peAll);
  auto has = [&](TPreviewEffect e) { return all || Effects.Contains(e); };
  // Takes over the named fields of the source.
  auto copy = [&](auto... fields) { ((this->*fields = S.*fields), ...); };
  if (all)
    copy(&E::Operation, &E::Enabled, &E::DialogHeight, &E::DialogLeft, &E::DialogTop, &E::DialogWidth,
         &E::BumpMap_Auto, &E::Lens_Auto);
  if (has(peContrast)) copy(&E::Contrast_Contrast, &E::Contrast_Brightness);
  if (has(peHSV)) copy(&E::HSV_H, &E::HSV_S, &E::HSV_V);
  if (has(peHSL)) copy(&E::HSL_H, &E::HSL_S, &E::HSL_L);
  if (has(peRGB)) copy(&E::RGB_R, &E::RGB_G, &E::RGB_B);
  if (has(peUserFilt)) copy(&E::UserFilter_Values);
  if (has(peEqualize))
    copy(&E::Equalization_ThresholdDown, &E::Equalization_ThresholdUp, &E::Equalization_EqDown, &E::Equalization_EqUp,
         &E::Equalization_AutoEqualize, &E::Equalization_Gray, &E::Equalization_Blue, &E::Equalization_Green,
         &E::Equalization_Red);
  if (has(peLevels))
    copy(&E::Levels_Shadow, &E::Levels_MidTone, &E::Levels_Highlight, &E::Levels_OutShadow, &E::Levels_OutHighlight);
  if (has(peColorCurve)) copy(&E::ColorCurve_CurvePoints, &E::ColorCurve_Channel);
  if (has(peBumpMap))
    copy(&E::BumpMap_Left, &E::BumpMap_Top, &E::BumpMap_Width, &E::BumpMap_Height, &E::BumpMap_Col, &E::BumpMap_Src);
  if (has(peLens)) copy(&E::Lens_Left, &E::Lens_Top, &E::Lens_Width, &E::Lens_Height, &E::Lens_Ref);
  if (has(peMorph)) copy(&E::Morph_Filter, &E::Morph_WinSize);
  if (has(peFFT)) {
    CopySelection(*FFT_Selection, *S.FFT_Selection);
    copy(&E::fFFT, &E::FFT_GrayScale);
  }
  if (has(peGamma))
    copy(&E::GammaCorrection_Value, &E::GammaCorrection_Red, &E::GammaCorrection_Green, &E::GammaCorrection_Blue);
  if (has(peSharpen)) copy(&E::Sharpen_Sharpen, &E::Sharpen_Size, &E::Sharpen_AutoSharp);
  if (has(peSmoothing)) copy(&E::Smooth_Method, &E::Smooth_Strength);
  if (has(peRotate))
    copy(&E::Rotate_Angle, &E::Rotate_AndCrop, &E::Rotate_CropAlgorithm, &E::Rotate_BackgroundColor,
         &E::Rotate_Antialias, &E::Flip_Horz, &E::Flip_Vert);
  if (has(peResize))
    copy(&E::Resize_Width, &E::Resize_Height, &E::Resize_MaintainAR, &E::Resize_QualityFilter, &E::Resize_ByPercent);
  if (has(peSoftShadow)) copy(&E::Shadow_Color, &E::Shadow_Position, &E::Shadow_Radius, &E::Shadow_Offset);
  if (has(peAutoEnhance))
    copy(&E::AutoEnhance_Method, &E::AutoEnhance1_Slope, &E::AutoEnhance1_Range, &E::AutoEnhance1_Quality,
         &E::AutoEnhance3_Gamma, &E::AutoEnhance3_Saturation);
  if (has(peCrop))
    copy(&E::Crop_Left, &E::Crop_Top, &E::Crop_Right, &E::Crop_Bottom, &E::Crop_BackgroundColor, &E::Crop_Shape,
         &E::Crop_LockAspectRatio);
  if (has(pePixelize)) copy(&E::Pixelize_BlockSize);
  if (has(peTransparency))
    copy(&E::Transparency_Method, &E::Transparency_OriginX, &E::Transparency_OriginY, &E::Transparency_SourceColor,
         &E::Transparency_ColorTolerance, &E::Transparency_MaxFilter, &E::Transparency_Feathering,
         &E::Transparency_ChromaTolerance, &E::Transparency_ChromaSaturation);
  if (has(peOtherColor))
    copy(&E::OtherColor_Method, &E::Colorize_Hue, &E::Colorize_Saturation, &E::Colorize_Luminosity);
  if (has(peOtherEffects))
    copy(&E::OtherEffect_Method, &E::Wave_Amplitude, &E::Wave_WaveLength, &E::Wave_Phase, &E::Wave_Reflect,
         &E::Swirl_Left, &E::Swirl_Top, &E::Swirl_Radius, &E::Swirl_Twists, &E::Cartoonify_LineColor,
         &E::Cartoonify_Overlay, &E::Cartoonify_Radius, &E::Cartoonify_RemoveNoiseSize);
}

// ---- The "IEPREVS" record ------------------------------------------------------------

void TIEImageEffectFields::Write(const TIEImageEffect& e, TStream* Stream) {
  RecordWriter w(Stream);
  w.I32(kImageEffectStreamVersion);
  w.Text(kMagic);
  w.I32(e.Operation);
  w.Bool(e.Enabled);
  w.I32(e.DialogWidth);
  w.I32(e.DialogHeight);
  w.F64(e.Resize_Width);
  w.F64(e.Resize_Height);
  w.Bool(e.Resize_MaintainAR);
  w.Bool(e.Resize_ByPercent);
  w.I32(e.DialogLeft);
  w.I32(e.DialogTop);
  w.I32(e.Resize_QualityFilter);
  w.I32(e.Shadow_Radius);
  w.I32(e.Shadow_Offset);
  w.I32(e.Shadow_Position);
  w.I32(e.Shadow_Color);
  for (const int32_t v : {e.Contrast_Contrast, e.Contrast_Brightness, e.HSV_H, e.HSV_S, e.HSV_V, e.HSL_H, e.HSL_S,
                          e.HSL_L, e.RGB_R, e.RGB_G, e.RGB_B})
    w.I32(v);
  for (const auto& row : e.UserFilter_Values.Values)
    for (const int32_t v : row) w.I32(v);
  w.I32(e.UserFilter_Values.Divisor);
  w.Rgb(e.Equalization_ThresholdDown);
  w.Rgb(e.Equalization_ThresholdUp);
  w.Rgb(e.Equalization_EqDown);
  w.Rgb(e.Equalization_EqUp);
  w.Bool(e.Equalization_AutoEqualize);
  w.Bool(e.Equalization_Gray);
  w.Bool(e.Equalization_Blue);
  w.Bool(e.Equalization_Green);
  w.Bool(e.Equalization_Red);
  for (const int32_t v : {e.BumpMap_Left, e.BumpMap_Top, e.BumpMap_Width, e.BumpMap_Height}) w.I32(v);
  w.Rgb(e.BumpMap_Col);
  w.I32(e.BumpMap_Src);
  w.Bool(e.BumpMap_Auto);
  for (const int32_t v : {e.Lens_Left, e.Lens_Top, e.Lens_Width, e.Lens_Height}) w.I32(v);
  w.F64(e.Lens_Ref);
  w.Bool(e.Lens_Auto);
  w.I32(e.OtherEffect_Method);
  for (const int32_t v : {e.Wave_Amplitude, e.Wave_WaveLength, e.Wave_Phase}) w.I32(v);
  w.Bool(e.Wave_Reflect);
  for (const int32_t v : {e.Swirl_Left, e.Swirl_Top, e.Swirl_Radius}) w.I32(v);
  w.F64(e.Swirl_Twists);
  w.I32(e.Cartoonify_LineColor);
  w.Bool(e.Cartoonify_Overlay);
  w.I32(e.Cartoonify_Radius);
  w.I32(e.Cartoonify_RemoveNoiseSize);
  w.I32(e.Morph_Filter);
  w.I32(e.Morph_WinSize);
  w.F64(e.Rotate_Angle);
  w.Bool(e.Rotate_AndCrop);
  w.I32(e.Rotate_CropAlgorithm);
  w.I32(e.Rotate_BackgroundColor);
  w.I32(e.Rotate_Antialias);
  w.Bool(e.Flip_Horz);
  w.Bool(e.Flip_Vert);
  w.F64(e.GammaCorrection_Value);
  w.Bool(e.GammaCorrection_Red);
  w.Bool(e.GammaCorrection_Green);
  w.Bool(e.GammaCorrection_Blue);
  w.I32(e.Sharpen_Sharpen);
  w.I32(e.Sharpen_Size);
  w.Bool(e.Sharpen_AutoSharp);
  w.I32(e.Smooth_Method);
  w.I32(e.Smooth_Strength);
  for (const int32_t v : {e.fFFT.Left, e.fFFT.Top, e.fFFT.Right, e.fFFT.Bottom}) w.I32(v);
  w.Bool(e.FFT_GrayScale);
  const int64_t n = e.FFT_Selection->Size();
  if (n > std::numeric_limits<int32_t>::max()) throw EIEException("File stream is corrupt");
  w.I32(int32_t(n));
  if (n > 0) w.Bytes(e.FFT_Selection->Memory(), n);
  w.I32(e.AutoEnhance_Method);
  w.I32(e.AutoEnhance1_Slope);
  w.I32(e.AutoEnhance1_Range);
  w.I32(e.AutoEnhance1_Quality);
  w.F64(e.AutoEnhance3_Gamma);
  w.I32(e.AutoEnhance3_Saturation);
  for (const int32_t v : {e.Crop_Left, e.Crop_Top, e.Crop_Right, e.Crop_Bottom, e.Crop_BackgroundColor}) w.I32(v);
  w.U8(e.Crop_Shape);
  w.Text(e.ColorCurve_CurvePoints);
  w.I32(e.ColorCurve_Channel);
  for (const uint8_t v : {e.Levels_Shadow, e.Levels_MidTone, e.Levels_Highlight, e.Levels_OutShadow,
                          e.Levels_OutHighlight})
    w.U8(v);
  w.F64(e.Pixelize_BlockSize);
  for (const int32_t v : {e.Transparency_Method, e.Transparency_OriginX, e.Transparency_OriginY,
                          e.Transparency_SourceColor, e.Transparency_ColorTolerance})
    w.I32(v);
  w.Bool(e.Transparency_MaxFilter);
  w.F64(e.Transparency_ChromaTolerance);
  w.I32(e.Transparency_ChromaSaturation);
  w.I32(e.Transparency_Feathering);
  w.I32(e.OtherColor_Method);
  w.I32(e.Colorize_Hue);
  w.I32(e.Colorize_Saturation);
  w.F64(e.Colorize_Luminosity);
  w.I32(kEndMarker);
}

void TIEImageEffectFields::Read(TIEImageEffect& e, TStream* Stream) {
  RecordReader r(Stream);
  const int64_t start = Stream->Position();
  int32_t v = r.I32();
  // Records older than the versioned ones have no header: read from the
  // record's own start with every versioned field skipped.
  if (v < 10000) {
    Stream->SetPosition(start);
    v = 0;
  }
  auto since = [&](int32_t version) { return v >= version; };
  if (since(11300)) {
    const int32_t length = r.I32();
    char magic[7];
    if (length != 7 || r.Remaining() < 7) throw EIEException("Invalid TIEImageEffect stream");
    r.Bytes(magic, 7);
    if (std::memcmp(magic, kMagic, 7) != 0) throw EIEException("Invalid TIEImageEffect stream");
    int32_t op = r.I32();
    // Those versions knew no transparency step.
    if (v < 13100 && (op == 22 || op == 23)) ++op;
    if (op < 0 || op >= kPreviewEffectCount) Corrupt();
    e.Operation = TPreviewEffect(op);
    e.Enabled = r.Bool();
  } else {
    e.Operation = peColorCurve;
  }
  if (since(10001)) {
    e.DialogWidth = r.I32();
    e.DialogHeight = r.I32();
    e.Resize_Width = since(11300) ? r.F64() : double(r.I32());
  }
  if (since(10004)) {
    e.Resize_Height = since(11300) ? r.F64() : double(r.I32());
    e.Resize_MaintainAR = r.Bool();
    e.Resize_ByPercent = r.Bool();
  } else {
    e.Resize_Height = e.Resize_Width;
    e.Resize_MaintainAR = true;
    e.Resize_ByPercent = true;
  }
  if (since(11000)) {
    e.DialogLeft = r.I32();
    e.DialogTop = r.I32();
  }
  if (since(11300))
    e.Resize_QualityFilter = TResampleFilter(r.Enum32(kEffectResampleFilterCount));
  else if (since(10008))
    e.Resize_QualityFilter = TResampleFilter(r.Enum8(kEffectResampleFilterCount));
  if (since(10002)) {
    e.Shadow_Radius = r.I32();
    e.Shadow_Offset = r.I32();
  }
  if (since(10004)) {
    e.Shadow_Position = r.Enum32(kEffectShadowPositionCount);
    e.Shadow_Color = r.I32();
  }
  for (int32_t* f : {&e.Contrast_Contrast, &e.Contrast_Brightness, &e.HSV_H, &e.HSV_S, &e.HSV_V, &e.HSL_H, &e.HSL_S,
                     &e.HSL_L, &e.RGB_R, &e.RGB_G, &e.RGB_B})
    *f = r.I32();
  for (auto& row : e.UserFilter_Values.Values)
    for (int32_t& f : row) f = r.I32();
  e.UserFilter_Values.Divisor = r.I32();
  e.Equalization_ThresholdDown = r.Rgb();
  e.Equalization_ThresholdUp = r.Rgb();
  e.Equalization_EqDown = r.Rgb();
  e.Equalization_EqUp = r.Rgb();
  if (since(10000)) e.Equalization_AutoEqualize = r.Bool();
  if (since(10004)) {
    e.Equalization_Gray = r.Bool();
    e.Equalization_Blue = r.Bool();
    e.Equalization_Green = r.Bool();
    e.Equalization_Red = r.Bool();
  }
  for (int32_t* f : {&e.BumpMap_Left, &e.BumpMap_Top, &e.BumpMap_Width, &e.BumpMap_Height}) *f = r.I32();
  e.BumpMap_Col = r.Rgb();
  e.BumpMap_Src = r.I32();
  e.BumpMap_Auto = r.Bool();
  for (int32_t* f : {&e.Lens_Left, &e.Lens_Top, &e.Lens_Width, &e.Lens_Height}) *f = r.I32();
  e.Lens_Ref = r.F64();
  e.Lens_Auto = r.Bool();
  if (since(11300)) e.OtherEffect_Method = r.I32();
  for (int32_t* f : {&e.Wave_Amplitude, &e.Wave_WaveLength, &e.Wave_Phase}) *f = r.I32();
  e.Wave_Reflect = r.Bool();
  if (since(13200)) {
    for (int32_t* f : {&e.Swirl_Left, &e.Swirl_Top, &e.Swirl_Radius}) *f = r.I32();
    e.Swirl_Twists = r.F64();
  }
  if (since(13600)) {
    e.Cartoonify_LineColor = r.I32();
    e.Cartoonify_Overlay = r.Bool();
    e.Cartoonify_Radius = r.I32();
    e.Cartoonify_RemoveNoiseSize = r.I32();
  }
  e.Morph_Filter = r.I32();
  e.Morph_WinSize = r.I32();
  e.Rotate_Angle = r.F64();
  if (since(10300)) {
    e.Rotate_AndCrop = r.Bool();
    e.Rotate_CropAlgorithm = r.Enum32(kEffectCropAlgorithmCount);
  }
  if (since(11300)) {
    e.Rotate_BackgroundColor = r.I32();
    e.Rotate_Antialias = TIEAntialiasMode(r.Enum32(kEffectAntialiasCount));
  }
  if (since(10003)) {
    e.Flip_Horz = r.Bool();
    e.Flip_Vert = r.Bool();
  }
  e.GammaCorrection_Value = r.F64();
  if (since(10004)) {
    e.GammaCorrection_Red = r.Bool();
    e.GammaCorrection_Green = r.Bool();
    e.GammaCorrection_Blue = r.Bool();
  }
  e.Sharpen_Sharpen = r.I32();
  e.Sharpen_Size = r.I32();
  if (since(11300)) e.Sharpen_AutoSharp = r.Bool();
  if (since(11300)) e.Smooth_Method = r.I32();
  if (since(10300)) e.Smooth_Strength = r.I32();
  for (int32_t* f : {&e.fFFT.Left, &e.fFFT.Top, &e.fFFT.Right, &e.fFFT.Bottom}) *f = r.I32();
  e.FFT_GrayScale = r.Bool();
  e.FFT_Selection->Clear();
  // The oldest records may end before the selection's length.
  if (r.Remaining() >= 4 || since(10000)) {
    const int32_t n = r.Count(std::numeric_limits<int32_t>::max());
    if (n > 0) {
      e.FFT_Selection->SetSize(n);
      r.Bytes(e.FFT_Selection->Memory(), n);
      e.FFT_Selection->SetPosition(0);
    }
  }
  if (since(11300)) e.AutoEnhance_Method = r.I32();
  if (since(10004)) {
    e.AutoEnhance1_Slope = r.I32();
    e.AutoEnhance1_Range = r.I32();
  }
  if (since(10006)) e.AutoEnhance1_Quality = r.I32();
  if (since(10004)) {
    e.AutoEnhance3_Gamma = r.F64();
    e.AutoEnhance3_Saturation = r.I32();
    for (int32_t* f : {&e.Crop_Left, &e.Crop_Top, &e.Crop_Right, &e.Crop_Bottom, &e.Crop_BackgroundColor})
      *f = r.I32();
  }
  if (since(13100)) e.Crop_Shape = r.Enum8(kShapeCount);
  if (since(10005)) {
    e.ColorCurve_CurvePoints = r.Text(kMaxCurveText);
    e.ColorCurve_Channel = r.Enum32(kEffectCurveChannelCount);
  }
  if (since(10007))
    for (uint8_t* f : {&e.Levels_Shadow, &e.Levels_MidTone, &e.Levels_Highlight, &e.Levels_OutShadow,
                       &e.Levels_OutHighlight})
      *f = r.U8();
  if (since(10300)) e.Pixelize_BlockSize = r.F64();
  if (since(13100)) {
    for (int32_t* f : {&e.Transparency_Method, &e.Transparency_OriginX, &e.Transparency_OriginY,
                       &e.Transparency_SourceColor, &e.Transparency_ColorTolerance})
      *f = r.I32();
    e.Transparency_MaxFilter = r.Bool();
    e.Transparency_ChromaTolerance = r.F64();
    e.Transparency_ChromaSaturation = r.I32();
    e.Transparency_Feathering = r.I32();
  }
  if (since(11300)) {
    e.OtherColor_Method = r.I32();
    e.Colorize_Hue = r.I32();
    e.Colorize_Saturation = r.I32();
    e.Colorize_Luminosity = r.F64();
    if (r.I32() != kEndMarker) Corrupt();
  }
}

void TIEImageEffect::SaveToStream(TStream* Stream) const { TIEImageEffectFields::Write(*this, Stream); }

void TIEImageEffect::LoadFromStream(TStream* Stream, int64_t* StoppedAt) {
  if (!Stream) throw EIEException("Invalid TIEImageEffect stream");
  const int64_t start = Stream->Position();
  // Fields the record's version does not hold keep their values, so the
  // scratch copy starts as this record.
  TIEImageEffect scratch;
  scratch.Assign(*this);
  scratch.Crop_LockAspectRatio = Crop_LockAspectRatio;
  try {
    TIEImageEffectFields::Read(scratch, Stream);
  } catch (...) {
    if (StoppedAt) *StoppedAt = Stream->Position();
    Stream->SetPosition(start);
    throw;
  }
  Assign(scratch);
}

void TIEImageEffect::SaveToFile(const String& FileName) const {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
}

void TIEImageEffect::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}
