// The stored effect record: defaults and copying by group, the "IEPREVS"
// record (round trips and damaged streams), the text form over every
// operation, property keys and descriptions.
#include "imaging/container/image_effect.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/ie_language_words.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every key the text form and the property access know (the nine filter
// values and the FFT edges apart).
const char* const kKeys[] = {
    "OPERATION", "ENABLED", "DIALOGWIDTH", "DIALOGHEIGHT", "DIALOGLEFT", "DIALOGTOP", "CONTRAST_CONTRAST",
    "CONTRAST_BRIGHTNESS", "HSV_H", "HSV_S", "HSV_V", "HSL_H", "HSL_S", "HSL_L", "RGB_R", "RGB_G", "RGB_B",
    "USERFILTER_DIVISOR", "EQUALIZATION_THRESHOLDDOWN", "EQUALIZATION_THRESHOLDUP", "EQUALIZATION_EQDOWN",
    "EQUALIZATION_EQUP", "EQUALIZATION_AUTOEQUALIZE", "EQUALIZATION_GRAY", "EQUALIZATION_BLUE", "EQUALIZATION_GREEN",
    "EQUALIZATION_RED", "BUMPMAP_LEFT", "BUMPMAP_TOP", "BUMPMAP_WIDTH", "BUMPMAP_HEIGHT", "BUMPMAP_COL", "BUMPMAP_SRC",
    "BUMPMAP_AUTO", "LENS_LEFT", "LENS_TOP", "LENS_WIDTH", "LENS_HEIGHT", "LENS_REF", "LENS_AUTO", "MORPH_FILTER",
    "MORPH_WINSIZE", "ROTATE_ANGLE", "ROTATE_ANDCROP", "ROTATE_CROPALGORITHM", "ROTATE_BACKGROUNDCOLOR",
    "ROTATE_ANTIALIAS", "FLIP_HORZ", "FLIP_VERT", "GAMMACORRECTION_RED", "GAMMACORRECTION_GREEN",
    "GAMMACORRECTION_BLUE", "GAMMACORRECTION_VALUE", "SHARPEN_SHARPEN", "SHARPEN_SIZE", "SHARPEN_AUTOSHARP",
    "SMOOTH_METHOD", "SMOOTH_STRENGTH", "RESIZE_MAINTAINAR", "RESIZE_QUALITYFILTER", "RESIZE_HEIGHT", "RESIZE_WIDTH",
    "RESIZE_BYPERCENT", "SHADOW_COLOR", "SHADOW_POSITION", "SHADOW_RADIUS", "SHADOW_OFFSET", "AUTOENHANCE_METHOD",
    "AUTOENHANCE1_SLOPE", "AUTOENHANCE1_RANGE", "AUTOENHANCE1_QUALITY", "AUTOENHANCE3_GAMMA",
    "AUTOENHANCE3_SATURATION", "CROP_LEFT", "CROP_TOP", "CROP_RIGHT", "CROP_BOTTOM", "CROP_BACKGROUNDCOLOR",
    "CROP_SHAPE", "COLORCURVE_POINTS", "COLORCURVE_CHANNEL", "LEVELS_SHADOW", "LEVELS_MIDTONE", "LEVELS_HIGHLIGHT",
    "LEVELS_OUTSHADOW", "LEVELS_OUTHIGHLIGHT", "PIXELIZE_BLOCKSIZE", "TRANSPARENCY_METHOD", "TRANSPARENCY_ORIGINX",
    "TRANSPARENCY_ORIGINY", "TRANSPARENCY_SOURCECOLOR", "TRANSPARENCY_COLORTOLERANCE", "TRANSPARENCY_MAXFILTER",
    "TRANSPARENCY_FEATHERING", "TRANSPARENCY_CHROMATOLERANCE", "TRANSPARENCY_CHROMASATURATION", "OTHERCOLOR_METHOD",
    "COLORIZE_HUE", "COLORIZE_SATURATION", "COLORIZE_LUMINOSITY", "OTHEREFFECT_METHOD", "WAVE_AMPLITUDE",
    "WAVE_WAVELENGTH", "WAVE_PHASE", "WAVE_REFLECT", "SWIRL_LEFT", "SWIRL_TOP", "SWIRL_RADIUS", "SWIRL_TWISTS",
    "CARTOONIFY_LINECOLOR", "CARTOONIFY_OVERLAY", "CARTOONIFY_RADIUS", "CARTOONIFY_REMOVENOISESIZE",
    "FFT_GRAYSCALE", "FFT_LEFT", "FFT_TOP", "FFT_RIGHT", "FFT_BOTTOM"};

// All fields of the record as text, the filter values and selection included.
std::vector<String> Snapshot(TIEImageEffect& e) {
  std::vector<String> s;
  for (const char* k : kKeys) s.push_back(e.GetProperty(QLatin1String(k)));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s.push_back(e.GetProperty(QStringLiteral("USERFILTER_VALUES%1%2").arg(r).arg(c)));
  s.push_back(String::fromLatin1(QByteArray(reinterpret_cast<const char*>(e.FFT_Selection->Memory()),
                                            qsizetype(e.FFT_Selection->Size()))
                                     .toHex()));
  return s;
}

// A record whose every field differs from its default.
void FillUnusual(TIEImageEffect& e) {
  int i = 0;
  for (const char* k : kKeys) {
    const String key = QLatin1String(k);
    ++i;
    String v = String::number(i % 3 + 1);
    if (key.endsWith("COL") || key.endsWith("DOWN") || key.endsWith("UP")) v = QStringLiteral("%1, %2, %3").arg(i).arg(i + 1).arg(i + 2);
    if (key == "OPERATION") v = "5";
    if (key.endsWith("COLOR") && key != "TRANSPARENCY_SOURCECOLOR") v = QStringLiteral("$00%1").arg(0x102030 + i, 6, 16);
    if (key == "COLORCURVE_POINTS") v = "0,0;128,140;255,255";
    if (key == "LENS_REF" || key.endsWith("GAMMA") || key.endsWith("_VALUE") || key.endsWith("TWISTS") ||
        key.endsWith("LUMINOSITY") || key.endsWith("BLOCKSIZE") || key.endsWith("CHROMATOLERANCE") ||
        key == "ROTATE_ANGLE" || key.startsWith("RESIZE_W") || key.startsWith("RESIZE_H"))
      v = QStringLiteral("%1.125").arg(i);
    if (key == "ENABLED" || key.endsWith("AUTO") || key.startsWith("FLIP") || key.endsWith("_RED") ||
        key.endsWith("_GREEN") || key.endsWith("_BLUE") || key.endsWith("GRAY") || key.endsWith("AUTOSHARP") ||
        key.endsWith("REFLECT") || key.endsWith("OVERLAY") || key.endsWith("MAXFILTER") || key.endsWith("ANDCROP") ||
        key.endsWith("MAINTAINAR") || key.endsWith("BYPERCENT") || key.endsWith("EQUALIZE") || key.endsWith("GRAYSCALE"))
      v = (k[0] == 'E' && key == "ENABLED") ? "false" : "true";
    e.SetProperty(key, v);
  }
  e.SetProperty("GAMMACORRECTION_RED", "false");
  e.SetProperty("EQUALIZATION_GRAY", "false");
  e.SetProperty("RESIZE_MAINTAINAR", "false");
  e.SetProperty("CROP_SHAPE", "40");
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) e.UserFilter_Values.Values[r][c] = 10 * r + c - 4;
  const uint8_t sel[] = {9, 8, 7, 0, 255};
  e.FFT_Selection->WriteBuffer(sel, sizeof sel);
}

std::vector<uint8_t> Bytes(TIEImageEffect& e) {
  TMemoryStream m;
  e.SaveToStream(&m);
  return std::vector<uint8_t>(m.Memory(), m.Memory() + m.Size());
}

void LoadBytes(TIEImageEffect& e, const std::vector<uint8_t>& b) {
  TMemoryStream m;
  if (!b.empty()) m.WriteBuffer(b.data(), int64_t(b.size()));
  m.SetPosition(0);
  e.LoadFromStream(&m);
}

void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

TEST(ImageEffect, DefaultsAndGroupCopies) {
  TIEImageEffect e;
  EXPECT_EQ(e.Operation, peColorCurve);
  EXPECT_TRUE(e.Enabled);
  EXPECT_EQ(e.FFT_Left(), -1);
  EXPECT_EQ(e.UserFilter_Values.Values[1][1], 1);
  EXPECT_EQ(e.Equalization_ThresholdUp, (TRGB{255, 255, 255}));
  TIEImageEffect src;
  FillUnusual(src);
  TIEImageEffect bump;
  bump.AssignEx(src, {peBumpMap});
  EXPECT_EQ(bump.BumpMap_Width, src.BumpMap_Width);
  EXPECT_EQ(bump.BumpMap_Col, src.BumpMap_Col);
  EXPECT_TRUE(bump.BumpMap_Auto) << "BumpMap_Auto travels only with a whole copy";
  EXPECT_EQ(bump.Contrast_Contrast, 0);
  TIEImageEffect other;
  other.AssignEx(src, {peOtherEffects});
  EXPECT_EQ(other.Cartoonify_Radius, src.Cartoonify_Radius);
  EXPECT_EQ(other.Swirl_Twists, src.Swirl_Twists);
  TIEImageEffect all;
  all.Assign(src);
  EXPECT_EQ(Snapshot(all), Snapshot(src));
  // An empty selection copied with the FFT group leaves the target's empty.
  TIEImageEffect blank, fft;
  fft.AssignEx(blank, {peFFT});
  EXPECT_EQ(fft.FFT_Selection->Size(), 0);
  src.SetFFT_Left(3);
  EXPECT_EQ(src.FFT_Selection->Size(), 0);
  e.SetDefaultParams();
  EXPECT_EQ(Snapshot(e), Snapshot(blank));
}

TEST(ImageEffectStream, RoundTripsEveryField) {
  TIEImageEffect a;
  FillUnusual(a);
  a.Crop_LockAspectRatio = 1.5;
  TIEImageEffect b;
  LoadBytes(b, Bytes(a));
  b.Crop_LockAspectRatio = 1.5;  // not part of the record
  EXPECT_EQ(Snapshot(b), Snapshot(a));
  // The record's length: 354 + selection, 53 + curve text, 78 to the end.
  EXPECT_EQ(Bytes(a).size(), 354u + 5 + 53 + a.ColorCurve_CurvePoints.size() + 78);
  TIEImageEffect fresh;
  EXPECT_EQ(Bytes(fresh).size(), 354u + 53 + 78);
  EXPECT_EQ(Bytes(fresh)[0], 0x20);  // 13600
}

// Every cut of a record and every bad count or ordinal is refused; the
// record keeps what it held and the stream stands where it began.
TEST(ImageEffectStream, DamagedRecordsChangeNothing) {
  TIEImageEffect a;
  FillUnusual(a);
  const std::vector<uint8_t> good = Bytes(a);
  TIEImageEffect target;
  target.Contrast_Contrast = 77;
  const std::vector<String> before = Snapshot(target);
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    EXPECT_THROW(LoadBytes(target, cut), EIEException) << n;
    ASSERT_EQ(Snapshot(target), before) << n;
  }
  const size_t S = 354 + 5;  // after the selection
  const size_t C = S + 53 + a.ColorCurve_CurvePoints.size();
  const struct {
    const char* Name;
    size_t At;
    int32_t Value;
    bool Byte;
    const char* Message;
  } cases[] = {
      {"magic length", 4, 8, false, "Invalid TIEImageEffect stream"},
      {"magic text", 8, 0x58585858, false, "Invalid TIEImageEffect stream"},
      {"operation", 15, 25, false, "File stream is corrupt"},
      {"negative operation", 15, -1, false, "File stream is corrupt"},
      {"quality filter", 54, 19, false, "File stream is corrupt"},
      {"shadow position", 66, 6, false, "File stream is corrupt"},
      {"crop algorithm", 291, 2, false, "File stream is corrupt"},
      {"antialias", 299, 4, false, "File stream is corrupt"},
      {"selection length", 350, 1 << 30, false, "File stream is corrupt"},
      {"negative selection", 350, -5, false, "File stream is corrupt"},
      {"crop shape", S + 48, 124, true, "File stream is corrupt"},
      {"curve length", S + 49, 1 << 29, false, "File stream is corrupt"},
      {"curve channel", C, 4, false, "File stream is corrupt"},
      {"end marker", C + 74, 41, false, "File stream is corrupt"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.Byte)
      bad[c.At] = uint8_t(c.Value);
    else
      PutI32(bad, c.At, c.Value);
    TMemoryStream m;
    m.WriteBuffer(bad.data(), int64_t(bad.size()));
    m.SetPosition(0);
    try {
      target.LoadFromStream(&m);
      ADD_FAILURE() << c.Name;
    } catch (const EIEException& x) {
      EXPECT_STREQ(x.what(), c.Message) << c.Name;
    }
    EXPECT_EQ(m.Position(), 0) << c.Name;
    EXPECT_EQ(Snapshot(target), before) << c.Name;
  }
}

TEST(ImageEffectStream, OlderLayouts) {
  // A version 13000 record knew no transparency step: its 22 is peOtherColor.
  TIEImageEffect a;
  a.Operation = peTransparency;
  std::vector<uint8_t> b = Bytes(a);
  TIEImageEffect t;
  LoadBytes(t, b);
  EXPECT_EQ(t.Operation, peTransparency);
  // A header-less record: its first word is the contrast.
  std::vector<uint8_t> old;
  auto i32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) old.push_back(uint8_t(uint32_t(v) >> (8 * k)));
  };
  auto f64 = [&](double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int k = 0; k < 8; ++k) old.push_back(uint8_t(u >> (8 * k)));
  };
  i32(500);
  for (int k = 0; k < 10; ++k) i32(k);  // brightness .. RGB_B
  for (int k = 0; k < 10; ++k) i32(k == 4 ? 1 : 0);  // filter
  for (int k = 0; k < 12; ++k) old.push_back(uint8_t(k));  // equalisation colours
  for (int k = 0; k < 4; ++k) i32(20 + k);  // bump map box
  old.insert(old.end(), {1, 2, 3});
  i32(6);
  old.push_back(0);
  for (int k = 0; k < 4; ++k) i32(30 + k);  // lens box
  f64(2.5);
  old.push_back(0);
  for (int k = 0; k < 3; ++k) i32(40 + k);  // wave
  old.push_back(1);
  i32(2), i32(3);  // morph
  f64(12.0);       // angle
  f64(1.8);        // gamma
  i32(7), i32(8);  // sharpen
  for (int k = 0; k < 4; ++k) i32(k);  // FFT box
  old.push_back(0);
  TIEImageEffect h;
  h.Enabled = false;
  h.Operation = peCrop;
  LoadBytes(h, old);
  EXPECT_EQ(h.Contrast_Contrast, 500);
  EXPECT_EQ(h.Operation, peColorCurve);
  EXPECT_FALSE(h.Enabled) << "no header: Enabled stays";
  EXPECT_EQ(h.Lens_Ref, 2.5);
  EXPECT_EQ(h.Rotate_Angle, 12.0);
  EXPECT_EQ(h.FFT_Right(), 2);
  EXPECT_EQ(h.DialogWidth, -1);
}

// Every operation's text reads back as the record it came from.
TEST(ImageEffectText, RoundTripsEveryOperation) {
  for (int op = 0; op < kPreviewEffectCount; ++op) {
    TIEImageEffect a;
    FillUnusual(a);
    a.Operation = TPreviewEffect(op);
    const String text = a.AsString();
    TIEImageEffect b;
    b.SetAsString(text);
    EXPECT_TRUE(b.ValidEffect()) << op;
    EXPECT_EQ(b.Operation, a.Operation) << op;
    EXPECT_EQ(b.AsString(), text) << op;
    EXPECT_EQ(b.AsHash(), a.AsHash()) << op;
  }
  // The transparency tail: feathering, then the chroma-key values, whatever
  // the method.
  TIEImageEffect t;
  t.Operation = peTransparency;
  t.Transparency_Feathering = 4;
  t.Transparency_ChromaTolerance = 0.5;
  t.Transparency_ChromaSaturation = 12;
  EXPECT_EQ(t.AsString(), "TRN/1/0/0/0/16777215/0/false/4/0.5/12");
  TIEImageEffect u;
  u.SetAsString(t.AsString());
  EXPECT_EQ(u.Transparency_Feathering, 4);
  EXPECT_EQ(u.Transparency_ChromaTolerance, 0.5);
  EXPECT_EQ(u.Transparency_ChromaSaturation, 12);
}

TEST(ImageEffectText, Forms) {
  TIEImageEffect e;
  e.Operation = peContrast;
  EXPECT_EQ(e.AsString(), "CON/1/0/0");
  e.Enabled = false;
  EXPECT_EQ(e.AsString(), "CON/0/0/0");
  TIEImageEffect r;
  r.SetAsString("CON/0/0/0");
  EXPECT_FALSE(r.Enabled);
  r.SetAsString("ALL/1");
  EXPECT_TRUE(r.ValidEffect());
  r.SetAsString("ALL");
  EXPECT_FALSE(r.ValidEffect());
  for (const char* t : {"con/1/10/-5", "1/1/10/-5"}) {
    TIEImageEffect c;
    c.SetAsString(t);
    EXPECT_EQ(c.Operation, peContrast) << t;
    EXPECT_EQ(c.Contrast_Contrast, 10) << t;
    EXPECT_EQ(c.Contrast_Brightness, -5) << t;
  }
  TIEImageEffect x;
  x.SetAsString("XYZ/1/2/abc");
  EXPECT_FALSE(x.ValidEffect());
  EXPECT_EQ(x.Operation, peColorCurve);
  EXPECT_EQ(x.ColorCurve_Channel, 2);
  EXPECT_EQ(x.ColorCurve_CurvePoints, "abc");
  TIEImageEffect crop;
  crop.Operation = peCrop;
  EXPECT_EQ(crop.AsString().count('/'), 7);
  crop.Crop_Shape = 40;
  EXPECT_EQ(crop.AsString().count('/'), 8);
  crop.SetAsString("CRP/1/0/0/0/0/clBlack/-1");
  EXPECT_EQ(crop.Crop_Shape, 4);
  TIEImageEffect f;
  f.Operation = peUserFilt;
  EXPECT_EQ(f.AsString(), "FLT/1/0/00/00/00/01/00/00/00/00/0");
}

TEST(ImageEffectText, Properties) {
  TIEImageEffect e;
  EXPECT_EQ(e.GetProperty("ipp_contrast_contrast"), e.GetProperty("CONTRAST_CONTRAST"));
  const struct {
    const char* Key;
    const char* Value;
    const char* Stored;
  } cases[] = {
      {"LEVELS_SHADOW", "300", "44"},      {"LEVELS_MIDTONE", "x", "128"},    {"LENS_REF", "2,5", "2.5"},
      {"LENS_REF", "2.5", "2.5"},          {"LENS_REF", "nan", "1.7"},       {"BUMPMAP_COL", " 10 ,x, 300", "10, 0, 44"},
      {"BUMPMAP_COL", "7", "7, 0, 0"},     {"USERFILTER_VALUES21", "7", "7"}, {"OPERATION", "99", "18"},
      {"SHADOW_POSITION", "9", "3"},       {"CROP_SHAPE", "200", "4"},        {"ENABLED", "f", "false"},
      {"ENABLED", "maybe", "true"},        {"ROTATE_BACKGROUNDCOLOR", "$FF", "clRed"},
      {"SHADOW_COLOR", "clBlue", "clBlue"}, {"SHADOW_COLOR", "4660", "$00001234"},
      {"TRANSPARENCY_SOURCECOLOR", "clRed", "255"}, {"SMOOTH_RADIUS", "q", "3"},
      {"CONTRAST_CONTRAST", "$10", "16"},
  };
  for (const auto& c : cases) {
    e.SetProperty(c.Key, c.Value);
    EXPECT_EQ(e.GetProperty(c.Key), String(c.Stored)) << c.Key << " " << c.Value;
  }
  EXPECT_EQ(e.UserFilter_Values.Values[2][1], 7);
  EXPECT_THROW(e.SetProperty("NOPE", "1"), EIEException);
  EXPECT_THROW(e.GetProperty("USERFILTER_VALUES33"), EIEException);
  EXPECT_THROW(e.SetProperty("SHADOW_COLOR", "blue-ish"), EConvertError);
  EXPECT_FALSE(e.MatchesProperty("NOPE", "1"));
  e.Flip_Horz = true;
  EXPECT_TRUE(e.MatchesProperty("FLIP_HORZ", "TRUE"));
  TPreviewEffect op = peAll;
  EXPECT_FALSE(EffectNameToOperation("25", op));
  EXPECT_EQ(op, peColorCurve);
  EXPECT_TRUE(EffectNameToOperation("eff", op));
  EXPECT_EQ(op, peOtherEffects);
}

TEST(ImageEffectNames, Descriptions) {
  auto described = [](auto setup, bool log) {
    TIEImageEffect e;
    setup(e);
    return e.Description(log);
  };
  const struct {
    std::function<void(TIEImageEffect&)> Setup;
    bool Log;
    const char* Text;
  } cases[] = {
      {[](TIEImageEffect& e) { e.Operation = peContrast; }, false, "Contrast/Brightness"},
      {[](TIEImageEffect& e) { e.Operation = peContrast; }, true, "Contrast 0 Brightness 0"},
      {[](TIEImageEffect& e) { e.Operation = peContrast, e.Contrast_Contrast = 10, e.Contrast_Brightness = -5; },
       false, "Contrast +10/Brightness -5"},
      {[](TIEImageEffect& e) { e.Operation = peRotate, e.Flip_Horz = e.Flip_Vert = true; }, false,
       "Flip Horizontal, Flip Vertical"},
      {[](TIEImageEffect& e) { e.Operation = peRotate, e.Rotate_Angle = 90.5; }, false, "Rotate 90\u00B0"},
      {[](TIEImageEffect& e) { e.Operation = peRotate; }, false, "Rotate"},
      {[](TIEImageEffect& e) { e.Operation = peResize; }, false, "Resize - 50%"},
      {[](TIEImageEffect& e) { e.Operation = peResize, e.Resize_Width = 40, e.Resize_Height = 60, e.Resize_MaintainAR = false; },
       false, "Resize - 40% / 60%"},
      {[](TIEImageEffect& e) { e.Operation = peResize, e.Resize_Width = 640, e.Resize_Height = 480, e.Resize_ByPercent = false; },
       false, "Resize - 640x480"},
      {[](TIEImageEffect& e) { e.Operation = pePixelize; }, true, "Pixelize 2%"},
      {[](TIEImageEffect& e) { e.Operation = peFFT; }, true, "FFT  GRAYSCALE "},
      {[](TIEImageEffect& e) { e.Operation = peAutoEnhance, e.AutoEnhance_Method = 3; }, true,
       "Auto-Enhance - Enhance Contrast"},
      {[](TIEImageEffect& e) { e.Operation = peAutoEnhance, e.AutoEnhance_Method = 1; }, true, "Auto-Enhancement"},
      {[](TIEImageEffect& e) { e.Operation = peAutoEnhance, e.AutoEnhance_Method = 1; }, false,
       "Auto-Enhance - Tone Mapping"},
      {[](TIEImageEffect& e) { e.Operation = peSmoothing, e.Smooth_Method = 6; }, false, "Smoothing - Gaussian"},
      {[](TIEImageEffect& e) { e.Operation = peSmoothing, e.Smooth_Method = 6; }, true, "Smoothing 3"},
      {[](TIEImageEffect& e) { e.Operation = peTransparency; }, true, "SetTransparentColor: clWhite"},
      {[](TIEImageEffect& e) { e.Operation = peLevels; }, true, "AdjustLevels, In 0 128 255, Out 0 255"},
      {[](TIEImageEffect& e) { e.Operation = peOtherEffects; }, true, "Wave 10 10 0 0"},
      {[](TIEImageEffect& e) { e.Operation = peOtherColor, e.OtherColor_Method = 1; }, false, "Sepia"},
  };
  for (const auto& c : cases) EXPECT_EQ(described(c.Setup, c.Log), String::fromUtf8(c.Text)) << c.Text;
  EXPECT_EQ(EffectOperationName(peGamma, true), "GAM");
  // Display words follow the language table; keys and log lines do not.
  TIEGlobalSettings* g = IEGetGlobalSettings();
  const TIEGetLanguageWordEvent old = g->OnGetLanguageWord();
  g->SetOnGetLanguageWord([](TMsgLanguageWords msg, String& word) {
    if (msg == IEMsg_Sharpen) word = "Nachschärfen";
  });
  TIEImageEffect sharpen;
  sharpen.Operation = peSharpen;
  EXPECT_EQ(sharpen.Description(false), String::fromUtf8("Nachschärfen"));
  EXPECT_EQ(sharpen.Description(true), "Sharpen 10 4");
  EXPECT_EQ(EffectOperationName(peSharpen, true), "SHP");
  g->SetOnGetLanguageWord(old);
  EXPECT_EQ(EffectOperationName(TPreviewEffect(25), true), String());
  try {
    EffectOperationName(TPreviewEffect(25), false);
    FAIL();
  } catch (const EIEException& x) {
    EXPECT_STREQ(x.what(), "Unexpected Error (#11025)");
  }
}

}  // namespace
