// Stored effects applied through the processing object (alone, as a list
// and through an effects chain), its destinations and refusals, the
// previews dialog around what the user chose, and user filter files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "imaging/container/effects_chain.h"
#include "imaging/container/shape_outlines.h"
#include "imaging/processing/filter/filter_file.h"
#include "imaging/processing/engine/image_effect_apply.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/filter/fourier_image.h"
#include "platform/rtl/exceptions.h"

namespace {

using proc_test::AllBytes;
using proc_test::FillPattern;

// A view that is also an object, as the views of the widget layer are.
class TObjectView : public TObject, public TFakeView {};

std::unique_ptr<TIEImageEffect> Effect(TPreviewEffect Op) {
  auto e = std::make_unique<TIEImageEffect>();
  e->Operation = Op;
  return e;
}

// The same steps run directly, for comparison.
std::vector<uint8_t> Direct(const TIEBitmap& Source, const std::function<void(TVazuzAdProc&)>& Steps) {
  TIEBitmap copy;
  copy.Assign(const_cast<TIEBitmap*>(&Source));
  auto p = TVazuzAdProc::CreateFromBitmap(&copy);
  Steps(*p);
  return AllBytes(copy);
}

TEST(Previews, OneEffectIsAppliedAndDescribed) {
  TIEBitmap image;
  FillPattern(image, 12, 10);
  TIEBitmap original;
  original.Assign(&image);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.SetUndoLimit(10);
  auto e = Effect(peRGB);
  e->RGB_R = 20;
  e->RGB_B = -15;
  e->Enabled = false;  // not looked at for a single effect
  const String text = proc.ApplyPreviews(nullptr, e.get());
  EXPECT_EQ(text, e->Description(true));
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(AllBytes(image), Direct(original, [](TVazuzAdProc& p) { p.IntensityRGBAll(20, 0, -15); }));
  ASSERT_EQ(proc.UndoCount(), 1);
  TIEUndoSource s;
  int32_t op, idx;
  String caption;
  proc.GetUndoInfo(0, s, op, caption, idx);
  EXPECT_EQ(caption, text);
  EXPECT_EQ(op, 0);
  proc.Undo();
  EXPECT_EQ(AllBytes(image), AllBytes(original));

  // A null effect takes IPDialogParams.
  proc.IPDialogParams().Operation = peHSV;
  proc.IPDialogParams().HSV_V = -30;
  EXPECT_EQ(proc.ApplyPreviews(nullptr, nullptr), proc.IPDialogParams().Description(true));
  EXPECT_EQ(AllBytes(image), Direct(original, [](TVazuzAdProc& p) { p.HSVvar(0, 0, -30); }));
}

TEST(Previews, AListAppliesItsEnabledItemsInOneStep) {
  TIEBitmap image;
  FillPattern(image, 12, 10, 3);
  TIEBitmap original;
  original.Assign(&image);
  TIEImageEffectsList list(nullptr);
  auto a = Effect(peRGB);
  a->RGB_G = 40;
  auto b = Effect(peRotate);
  b->Flip_Horz = true;
  auto c = Effect(peHSL);
  c->HSL_L = 10;
  auto off = Effect(peRotate);
  off->Flip_Vert = true;
  off->Enabled = false;
  list.Add(*a);
  list.Add(*off);
  list.Add(*b);
  list.Add(*c);

  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.SetUndoLimit(10);
  std::vector<int32_t> progress;
  proc.OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  const String text = proc.ApplyPreviews(&image, &list, 0, -1);
  EXPECT_EQ(text, a->Description(true) + QStringLiteral(", ") + b->Description(true) + QStringLiteral(", ") +
                      c->Description(true));
  EXPECT_EQ(AllBytes(image), Direct(original, [](TVazuzAdProc& p) {
              p.IntensityRGBAll(0, 40, 0);
              p.Flip(fdHorizontal);
              p.HSLvar(0, 0, 10);
            }));
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), text);
  // MulDiv(i, 100, Count) before each item, then the end of the work.
  ASSERT_GE(progress.size(), 5u);
  EXPECT_EQ(std::vector<int32_t>(progress.begin(), progress.begin() + 4), (std::vector<int32_t>{0, 25, 50, 75}));
  EXPECT_EQ(progress.back(), 100);

  // A range, and a MaxIndex past the end meaning the last item.
  struct {
    int32_t Min, Max;
    String Want;
  } ranges[] = {
      {2, 2, b->Description(true)},
      {1, 1, String()},
      {2, 99, b->Description(true) + QStringLiteral(", ") + c->Description(true)},
      {3, -1, c->Description(true)},
  };
  for (const auto& r : ranges) {
    TIEBitmap img;
    FillPattern(img, 4, 4);
    auto p = TVazuzAdProc::CreateFromBitmap(&img);
    EXPECT_EQ(p->ApplyPreviews(nullptr, &list, r.Min, r.Max), r.Want) << r.Min << ".." << r.Max;
  }
}

TEST(Previews, DestinationsAndRefusals) {
  TIEBitmap image;
  FillPattern(image, 8, 8);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  auto e = Effect(peRGB);
  e->RGB_R = 50;

  // Another bitmap: changed, no undo entry for it.
  TIEBitmap other;
  FillPattern(other, 5, 5, 2);
  const std::vector<uint8_t> otherBefore = AllBytes(other), imageBefore = AllBytes(image);
  EXPECT_FALSE(proc.ApplyPreviews(&other, e.get()).isEmpty());
  EXPECT_NE(AllBytes(other), otherBefore);
  EXPECT_EQ(AllBytes(image), imageBefore);
  EXPECT_EQ(proc.UndoCount(), 0);

  // An image view stands for its bitmap; a null destination is the attached view's.
  TObjectView view;
  FillPattern(view.Image, 6, 6);
  const std::vector<uint8_t> viewBefore = AllBytes(view.Image);
  EXPECT_FALSE(proc.ApplyPreviews(&view, e.get()).isEmpty());
  EXPECT_NE(AllBytes(view.Image), viewBefore);
  TVazuzAdProc attached;
  attached.SetAttachedVazuzAd(&view);
  const std::vector<uint8_t> once = AllBytes(view.Image);
  EXPECT_FALSE(attached.ApplyPreviews(nullptr, e.get()).isEmpty());
  EXPECT_NE(AllBytes(view.Image), once);
  EXPECT_EQ(attached.UndoCount(), 1);

  // Anything else, or no list.
  TIEImageEffect notADestination;
  struct {
    std::function<void()> Run;
    const char* Message;
  } refused[] = {
      {[&] { proc.ApplyPreviews(&notADestination, e.get()); }, "Invalid Destination"},
      {[&] { proc.ApplyPreviews(&notADestination, nullptr, 0, -1); }, "Invalid Source"},
      {[&] {
         TIEImageEffectsList l(nullptr);
         proc.ApplyPreviews(&notADestination, &l, 0, -1);
       },
       "Invalid Destination"},
  };
  for (const auto& r : refused) {
    try {
      r.Run();
      ADD_FAILURE() << "no exception: " << r.Message;
    } catch (const EIEException& x) {
      EXPECT_STREQ(x.what(), r.Message);
    }
  }

  // An effect this library does not do: no description, no change, no undo entry.
  TVazuzAdProc withUndo;
  withUndo.SetAttachedIEBitmap(&image);
  const std::vector<uint8_t> before = AllBytes(image);
  auto undone = [](TPreviewEffect op, int32_t Method) {
    auto x = Effect(op);
    x->Smooth_Method = Method;
    x->OtherEffect_Method = Method;
    return x;
  };
  // An FFT without a zone, a bilateral smoothing and a reflection (method 8
  // and 1): their parameters are not in the record.
  for (const auto& x : {undone(peFFT, 0), undone(peColorCurve, 0), undone(peSmoothing, 8), undone(peOtherEffects, 1)}) {
    EXPECT_TRUE(withUndo.ApplyPreviews(nullptr, x.get()).isEmpty()) << int(x->Operation);
    EXPECT_EQ(AllBytes(image), before);
  }
  EXPECT_EQ(withUndo.UndoCount(), 0);
  TIEBitmap empty;
  EXPECT_FALSE(IEApplyImageEffect(&empty, *e, ProgressInit(nullptr, nullptr, nullptr)));
}

TEST(Previews, EffectsTurnIntoTheirCommands) {
  TIEBitmap image;
  FillPattern(image, 16, 12, 8);
  struct {
    const char* Name;
    std::function<void(TIEImageEffect&)> Set;
    std::function<void(TVazuzAdProc&)> Same;
    // False for an operation that may find nothing to change on the pattern.
    bool Changes = true;
  } cases[] = {
      {"contrast",
       [](TIEImageEffect& e) { e.Operation = peContrast, e.Contrast_Contrast = 30, e.Contrast_Brightness = -10; },
       [](TVazuzAdProc& p) { p.AdjustBrightnessContrastSaturation(-10, 30, 0); }},
      {"user filter",
       [](TIEImageEffect& e) {
         e.Operation = peUserFilt;
         e.UserFilter_Values = TGraphFilter{{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}, 1};
       },
       [](TVazuzAdProc& p) {
         p.ApplyFilter(TGraphFilter{{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}, 1});
       }},
      {"bump map",
       [](TIEImageEffect& e) {
         e.Operation = peBumpMap, e.BumpMap_Left = 4, e.BumpMap_Top = 3, e.BumpMap_Width = 9, e.BumpMap_Height = 7;
         e.BumpMap_Src = 40;
       },
       [](TVazuzAdProc& p) {
         p.BumpMapping(4, 3, 9, 7, 40, TRGB{255, 255, 255});
       }},
      {"morph", [](TIEImageEffect& e) { e.Operation = peMorph, e.Morph_Filter = 2, e.Morph_WinSize = 1; },
       [](TVazuzAdProc& p) { p.Opening(1); }},
      {"gamma",
       [](TIEImageEffect& e) { e.Operation = peGamma, e.GammaCorrection_Value = 1.8, e.GammaCorrection_Green = false; },
       [](TVazuzAdProc& p) {
         p.GammaCorrect(1.8, TIEChannels{iecRed, iecBlue});
       }},
      {"resize",
       [](TIEImageEffect& e) {
         e.Operation = peResize, e.Resize_Width = 50, e.Resize_Height = 50, e.Resize_QualityFilter = rfNone;
       },
       [](TVazuzAdProc& p) { p.Resample(8, 6, rfNone, true); }},
      {"levels", [](TIEImageEffect& e) { e.Operation = peLevels, e.Levels_Shadow = 20, e.Levels_Highlight = 200; },
       [](TVazuzAdProc& p) { p.AdjustLevels(20, 128, 200, 0, 255); }},
      {"crop",
       [](TIEImageEffect& e) {
         e.Operation = peCrop, e.Crop_Left = 2, e.Crop_Top = 1, e.Crop_Right = 10, e.Crop_Bottom = 9;
       },
       [](TVazuzAdProc& p) { p.Crop(2, 1, 10, 9, 0); }},
      {"shaped crop",
       [](TIEImageEffect& e) {
         e.Operation = peCrop, e.Crop_Left = 2, e.Crop_Top = 1, e.Crop_Right = 12, e.Crop_Bottom = 10;
         e.Crop_Shape = iesEllipse, e.Crop_BackgroundColor = clGreen;
       },
       [](TVazuzAdProc& p) { p.Crop(2, 1, 12, 10, iesEllipse, clGreen, false, 0, 0, true); }},
      {"auto sharpen", [](TIEImageEffect& e) { e.Operation = peSharpen, e.Sharpen_AutoSharp = true; },
       [](TVazuzAdProc& p) { p.AutoSharp(); }},
      {"lens",
       [](TIEImageEffect& e) {
         e.Operation = peLens, e.Lens_Left = 2, e.Lens_Top = 1, e.Lens_Width = 10, e.Lens_Height = 8;
         e.Lens_Ref = 2.0;
       },
       [](TVazuzAdProc& p) { p.Lens(7, 5, 10, 8, 2.0); }},
      {"soft shadow",
       [](TIEImageEffect& e) {
         e.Operation = peSoftShadow, e.Shadow_Radius = 2, e.Shadow_Offset = 3, e.Shadow_Color = clRed;
       },
       [](TVazuzAdProc& p) { p.AddSoftShadow(2, 3, iespBottomRight, true, clRed, 100, 128); }},
      {"general enhancement", [](TIEImageEffect& e) { e.Operation = peAutoEnhance, e.AutoEnhance1_Slope = 12; },
       [](TVazuzAdProc& p) { p.AutoVazuzAdhance1(60, 12, 25, 2); }},
      {"tone mapping",
       [](TIEImageEffect& e) {
         e.Operation = peAutoEnhance, e.AutoEnhance_Method = 1, e.AutoEnhance3_Gamma = 0.5;
         e.AutoEnhance3_Saturation = 60;
       },
       [](TVazuzAdProc& p) { p.AutoVazuzAdhance3(0.5, 60); }},
      {"stretched colours", [](TIEImageEffect& e) { e.Operation = peAutoEnhance, e.AutoEnhance_Method = 2; },
       [](TVazuzAdProc& p) { p.AdjustGainOffset(); }},
      {"enhanced contrast", [](TIEImageEffect& e) { e.Operation = peAutoEnhance, e.AutoEnhance_Method = 3; },
       [](TVazuzAdProc& p) { p.AutoVazuzAdhance2(); }},
      {"automatic white balance", [](TIEImageEffect& e) { e.Operation = peAutoEnhance, e.AutoEnhance_Method = 4; },
       [](TVazuzAdProc& p) { p.WhiteBalance_AutoWhite(); }, false},
      {"grey scale", [](TIEImageEffect& e) { e.Operation = peOtherColor, e.OtherColor_Method = 0; },
       [](TVazuzAdProc& p) { p.ConvertToGray(); }},
      {"sepia", [](TIEImageEffect& e) { e.Operation = peOtherColor, e.OtherColor_Method = 1; },
       [](TVazuzAdProc& p) { p.ConvertToSepia(); }},
      {"colorize",
       [](TIEImageEffect& e) {
         e.Operation = peOtherColor, e.OtherColor_Method = 2, e.Colorize_Hue = 120, e.Colorize_Saturation = 80;
         e.Colorize_Luminosity = 0.9;
       },
       [](TVazuzAdProc& p) { p.Colorize(120, 80, 0.9); }},
      {"negative", [](TIEImageEffect& e) { e.Operation = peOtherColor, e.OtherColor_Method = 3; },
       [](TVazuzAdProc& p) { p.Negative(); }},
      {"grey world", [](TIEImageEffect& e) { e.Operation = peOtherColor, e.OtherColor_Method = 4; },
       [](TVazuzAdProc& p) { p.WhiteBalance_GrayWorld(); }},
      {"wave",
       [](TIEImageEffect& e) {
         e.Operation = peOtherEffects, e.OtherEffect_Method = 0, e.Wave_Amplitude = 3, e.Wave_WaveLength = 5;
         e.Wave_Phase = 10, e.Wave_Reflect = true;
       },
       [](TVazuzAdProc& p) { p.Wave(3, 5, 10, true); }},
      {"swirl",
       [](TIEImageEffect& e) {
         e.Operation = peOtherEffects, e.OtherEffect_Method = 4, e.Swirl_Left = 8, e.Swirl_Top = 6, e.Swirl_Radius = 5;
         e.Swirl_Twists = 2;
       },
       [](TVazuzAdProc& p) { p.Swirl(8, 6, 5, 2.0); }},
      {"cartoon",
       [](TIEImageEffect& e) {
         e.Operation = peOtherEffects, e.OtherEffect_Method = 5, e.Cartoonify_LineColor = clBlue;
         e.Cartoonify_Overlay = true;
       },
       [](TVazuzAdProc& p) { p.Cartoonify(clBlue, true, 2, 20, 4, 4, 30); }},
      {"gaussian smoothing", [](TIEImageEffect& e) { e.Operation = peSmoothing, e.Smooth_Method = 6; },
       [](TVazuzAdProc& p) { p.Blur(3); }},
      {"frequency zone",
       [](TIEImageEffect& e) {
         e.Operation = peFFT, e.FFT_GrayScale = false;
         e.SetFFT_Left(0), e.SetFFT_Top(0), e.SetFFT_Right(3), e.SetFFT_Bottom(2);
       },
       [](TVazuzAdProc& p) { p.FTClearZone(0, 0, 3, 2, false); }},
      {"alpha cast from a point",
       [](TIEImageEffect& e) {
         e.Operation = peTransparency, e.Transparency_Method = 1, e.Transparency_OriginX = 3;
         e.Transparency_OriginY = 4, e.Transparency_ColorTolerance = 40;
       },
       [](TVazuzAdProc& p) { p.CastAlpha(3, 4, 0, 40, 0, false); }},
  };
  // The size, the pixels and the alpha channel.
  auto whole = [](TIEBitmap& b) {
    std::vector<uint8_t> all = AllBytes(b);
    all.push_back(uint8_t(b.Width()));
    all.push_back(uint8_t(b.Height()));
    if (b.HasAlphaChannel(false)) {
      const std::vector<uint8_t> alpha = AllBytes(*b.AlphaChannelOpt());
      all.insert(all.end(), alpha.begin(), alpha.end());
    }
    return all;
  };
  for (const auto& c : cases) {
    TIEImageEffect e;
    c.Set(e);
    TIEBitmap target;
    target.Assign(&image);
    EXPECT_TRUE(IEApplyImageEffect(&target, e, ProgressInit(nullptr, nullptr, nullptr))) << c.Name;
    TIEBitmap direct;
    direct.Assign(&image);
    c.Same(*TVazuzAdProc::CreateFromBitmap(&direct));
    EXPECT_EQ(whole(target), whole(direct)) << c.Name;
    if (c.Changes) {
      EXPECT_NE(whole(target), whole(image)) << c.Name;
    }
  }

  // The pencil sketches draw random strokes, so no two runs agree: the grey
  // one leaves no colour, the coloured one does.
  for (const bool grey : {true, false}) {
    TIEImageEffect e;
    e.Operation = peOtherEffects;
    e.OtherEffect_Method = grey ? 2 : 3;
    TIEBitmap target;
    target.Assign(&image);
    ASSERT_TRUE(IEApplyImageEffect(&target, e, ProgressInit(nullptr, nullptr, nullptr)));
    EXPECT_NE(AllBytes(target), AllBytes(image));
    int32_t coloured = 0;
    for (int32_t y = 0; y < target.Height(); ++y)
      for (int32_t x = 0; x < target.Width(); ++x) {
        const TRGB px = target.GetPixels_ie24RGB(x, y);
        coloured += !(px.r == px.g && px.g == px.b);
      }
    EXPECT_EQ(coloured == 0, grey);
  }
}

TEST(Previews, EffectsChainsApplyThroughTheProcessingObject) {
  TIEBitmap image;
  FillPattern(image, 10, 8, 6);
  TIEBitmap original;
  original.Assign(&image);
  TIEImageEffectsList* chain = image.EffectsChain();
  chain->SetEnabled(true);
  auto e = Effect(peRGB);
  e->RGB_B = 60;
  chain->Add(*e);
  chain->Update(true);
  EXPECT_EQ(AllBytes(image), Direct(original, [](TVazuzAdProc& p) { p.IntensityRGBAll(0, 0, 60); }));
  chain->Clear();
  EXPECT_EQ(AllBytes(image), AllBytes(original));
}

// A previews dialog that answers as a user would, keeping what it was shown.
class TAnsweringDialog : public TIEPreviewsDialog {
 public:
  struct TSeen {
    TPreviewEffects Effects;
    int32_t Width, Height, Left, Top;
    bool Centred;
    TPreviewEffect Page;
    std::vector<uint8_t> Original;
    int32_t OriginalWidth, OriginalHeight;
  };
  std::function<bool(TIEImageEffect& Effect, TIEPreviewsDialogAnswer& Answer)> User;
  std::vector<TSeen> Seen;
  bool Execute(const TIEPreviewsDialogRequest& Request, TIEPreviewsDialogAnswer& Answer) override {
    EXPECT_EQ(Request.Original->PixelFormat(), ie24RGB);
    Seen.push_back({Request.Effects, Request.Width, Request.Height, Request.Left, Request.Top, Request.Centred,
                    Request.Effect->Operation, AllBytes(*Request.Original), Request.Original->Width(),
                    Request.Original->Height()});
    Answer.Params = Request.Params;
    Answer.Width = 700;
    Answer.Height = 500;
    Answer.Left = 10;
    Answer.Top = 20;
    return User(*Request.Effect, Answer);
  }
};

class TScopedPreviewsDialog {
 public:
  explicit TScopedPreviewsDialog(TIEPreviewsDialog* Dialog) : fPrevious(IESetPreviewsDialog(Dialog)) {}
  ~TScopedPreviewsDialog() { IESetPreviewsDialog(fPrevious); }

 private:
  TIEPreviewsDialog* fPrevious;
};

// The user's choice in every case below: more red, confirmed.
bool MoreRed(TIEImageEffect& Effect, TIEPreviewsDialogAnswer& Answer) {
  Effect.Operation = peRGB;
  Effect.RGB_R = 40;
  Answer.UndoCaption = QStringLiteral("RGB");
  return true;
}

TEST(Previews, WithoutTheDialogTheCommandsSaySo) {
  TScopedPreviewsDialog none(nullptr);
  TIEBitmap image;
  FillPattern(image, 8, 8);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  try {
    proc.DoPreviews();
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "The previews dialog is not available");
  }
  EXPECT_EQ(proc.UndoCount(), 0);
  TIEImageEffectsList* chain = image.EffectsChain();
  chain->SetEnabled(true);
  try {
    chain->Insert(-1, TPreviewEffects{peRGB});
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "The previews dialog is not available");
  }
  EXPECT_EQ(chain->Count(), 0);
}

TEST(Previews, TooSmallAnImageShowsNoDialog) {
  TAnsweringDialog dialog;
  dialog.User = MoreRed;
  TScopedPreviewsDialog installed(&dialog);
  TIEBitmap tiny(1, 5, ie24RGB, 0.0);
  TVazuzAdProc small;
  small.SetAttachedIEBitmap(&tiny);
  EXPECT_FALSE(small.DoPreviews());
  TIEImageEffect dest;
  EXPECT_FALSE(small.DoPreviews(TPreviewEffects{peRGB}, dest));
  EXPECT_TRUE(dialog.Seen.empty());
  EXPECT_EQ(small.UndoCount(), 0);

  // Properties keep what they are given.
  TFont font;
  font.Name = QStringLiteral("Serif");
  small.SetPreviewFont(font);
  small.SetPreviewFontEnabled(true);
  EXPECT_EQ(small.PreviewFont().Name, QStringLiteral("Serif"));
  EXPECT_TRUE(small.PreviewFontEnabled());
  EXPECT_EQ(small.PreviewsParams(), (TPRPreviewsParams{prppShowResetButton, prppHardReset}));
}

TEST(Previews, TheDialogWorksOnTheSelectionAndOkChangesOnlyThatInOneUndoStep) {
  TAnsweringDialog dialog;
  dialog.User = MoreRed;
  TScopedPreviewsDialog installed(&dialog);
  TSelectedPart part(16, 12, 3, 2, 9, 7);
  const std::vector<uint8_t> region = AllBytes(part.region);
  part.proc.SetAutoUndo(true);
  part.proc.SetUndoLimit(5);
  ASSERT_TRUE(part.proc.DoPreviews());
  ASSERT_EQ(dialog.Seen.size(), 1u);
  // An empty set offers every page; the dialog is shown the selected part.
  EXPECT_EQ(dialog.Seen[0].Effects, TPreviewEffects{peAll});
  EXPECT_EQ(dialog.Seen[0].OriginalWidth, 7);
  EXPECT_EQ(dialog.Seen[0].OriginalHeight, 6);
  EXPECT_EQ(dialog.Seen[0].Original, region);

  auto p = TVazuzAdProc::CreateFromBitmap(&part.region);
  p->IntensityRGBAll(40, 0, 0);
  EXPECT_TRUE(part.ViewMatches());
  ASSERT_EQ(part.proc.UndoCount(), 1);
  EXPECT_EQ(part.proc.UndoCaptions(0), QStringLiteral("RGB"));
  EXPECT_EQ(part.proc.IPDialogParams().Operation, peRGB);
  EXPECT_TRUE(part.proc.IPDialogParams().Enabled);
  part.proc.Undo();
  EXPECT_EQ(AllBytes(part.view.Image), AllBytes(part.before));
}

TEST(Previews, TurnsAndCropsGiveTheLayerBackItsAspectRatio) {
  class TLayerView : public TFakeView {
   public:
    int32_t Restores = 0;
    void RestoreCurrentLayerAspectRatio() override { ++Restores; }
  };
  const struct {
    TPreviewEffect Op;
    int32_t Restores;
  } cases[] = {{peRotate, 1}, {peCrop, 1}, {peRGB, 0}, {peResize, 0}};
  for (const auto& c : cases) {
    TAnsweringDialog dialog;
    dialog.User = [&](TIEImageEffect& Effect, TIEPreviewsDialogAnswer&) {
      Effect.Operation = c.Op;
      Effect.Rotate_Angle = 30;
      Effect.Crop_Right = 6;
      Effect.Crop_Bottom = 5;
      Effect.RGB_G = 10;
      return true;
    };
    TScopedPreviewsDialog installed(&dialog);
    TLayerView view;
    FillPattern(view.Image, 12, 9);
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    ASSERT_TRUE(proc.DoPreviews());
    EXPECT_EQ(view.Restores, c.Restores) << EffectOperationName(c.Op, true).toStdString();
  }
}

TEST(Previews, AnEffectTheImageRefusesIsReportedAndLeavesNoUndoStep) {
  struct Case {
    const char* what;
    int32_t w, h;
    std::function<void(TIEImageEffect&)> choose;
    const char* message;
  };
  const Case cases[] = {
      {"a resize past any image", 10, 8,
       [](TIEImageEffect& e) {
         e.Operation = peResize;
         e.Resize_ByPercent = false;
         e.Resize_Width = 5e6;  // no image is that wide
       },
       "The effect could not be applied to the image"},
      // Its transform would be 8192 on the side: refused by the transform
      // itself, in its own words.
      {"a Fourier transform past its largest side", 5000, 4,
       [](TIEImageEffect& e) {
         e.Operation = peFFT;
         e.FFT_Selection->Clear();
         const std::vector<uint8_t> disks = IEFtDisksToBytes(TIEFtDisks{0, -1});
         e.FFT_Selection->Write(disks.data(), int64_t(disks.size()));
       },
       "Image too large for the Fourier transform"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAnsweringDialog dialog;
    dialog.User = [&c](TIEImageEffect& Effect, TIEPreviewsDialogAnswer& Answer) {
      c.choose(Effect);
      Answer.UndoCaption = EffectOperationName(Effect.Operation, false);
      return true;
    };
    TScopedPreviewsDialog installed(&dialog);
    TIEBitmap image;
    FillPattern(image, c.w, c.h);
    const std::vector<uint8_t> before = AllBytes(image);
    TVazuzAdProc proc;
    proc.SetAttachedIEBitmap(&image);
    proc.SetAutoUndo(true);
    try {
      proc.DoPreviews(TPreviewEffects{peResize, peFFT});
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(AllBytes(image), before);
    EXPECT_EQ(image.Width(), c.w);
    EXPECT_EQ(proc.UndoCount(), 0);
  }
}

TEST(Previews, TheDialogsGeometryIsKeptForTheNextTime) {
  TAnsweringDialog dialog;
  TScopedPreviewsDialog installed(&dialog);
  TIEBitmap image;
  FillPattern(image, 10, 10);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  const TIEImageEffect& kept = proc.IPDialogParams();

  // First time: default size, centred; closed unmoved, only the size stays.
  dialog.User = [](TIEImageEffect&, TIEPreviewsDialogAnswer&) { return false; };
  EXPECT_FALSE(proc.DoPreviews(TPreviewEffects{peContrast}));
  EXPECT_EQ(dialog.Seen[0].Width, -1);
  EXPECT_EQ(dialog.Seen[0].Height, -1);
  EXPECT_TRUE(dialog.Seen[0].Centred);
  EXPECT_EQ(std::make_pair(kept.DialogWidth, kept.DialogHeight), std::make_pair(700, 500));
  EXPECT_EQ(std::make_pair(kept.DialogLeft, kept.DialogTop), std::make_pair(-1, -1));
  EXPECT_EQ(proc.UndoCount(), 0) << "a cancelled dialog changed the image";

  // Moved by the user: the place stays too, and the next dialog opens there.
  dialog.User = [](TIEImageEffect&, TIEPreviewsDialogAnswer& Answer) {
    Answer.Moved = true;
    return false;
  };
  proc.DoPreviews(TPreviewEffects{peContrast});
  EXPECT_EQ(dialog.Seen[1].Width, 700);
  EXPECT_EQ(std::make_pair(kept.DialogLeft, kept.DialogTop), std::make_pair(10, 20));
  proc.DoPreviews(TPreviewEffects{peContrast});
  EXPECT_FALSE(dialog.Seen[2].Centred);
  EXPECT_EQ(std::make_pair(dialog.Seen[2].Left, dialog.Seen[2].Top), std::make_pair(10, 20));

  // A size and place given by the caller win over the stored ones.
  proc.DoPreviews(TPreviewEffects{peContrast}, true, 400, 300, 5, 6);
  EXPECT_EQ(std::make_pair(dialog.Seen[3].Width, dialog.Seen[3].Height), std::make_pair(400, 300));
  EXPECT_EQ(std::make_pair(dialog.Seen[3].Left, dialog.Seen[3].Top), std::make_pair(5, 6));
  EXPECT_EQ(AllBytes(image), Direct(image, [](TVazuzAdProc&) {}));
}

TEST(Previews, TheSecondFormOnlyReturnsTheChoice) {
  TAnsweringDialog dialog;
  dialog.User = MoreRed;
  TScopedPreviewsDialog installed(&dialog);
  TIEBitmap image;
  FillPattern(image, 10, 8);
  const std::vector<uint8_t> before = AllBytes(image);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.IPDialogParams().DialogWidth = 640;
  proc.IPDialogParams().DialogHeight = 480;
  TIEImageEffect dest;
  dest.Operation = peHSV;
  ASSERT_TRUE(proc.DoPreviews(TPreviewEffects{peRGB, peHSV}, dest));
  // The caller's page is shown first, at the last dialog's size.
  EXPECT_EQ(dialog.Seen[0].Page, peHSV);
  EXPECT_EQ(dialog.Seen[0].Width, 640);
  EXPECT_EQ(dest.Operation, peRGB);
  EXPECT_EQ(dest.RGB_R, 40);
  EXPECT_EQ(AllBytes(image), before);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(proc.IPDialogParams().DialogWidth, 700);
  EXPECT_EQ(proc.IPDialogParams().Operation, peColorCurve) << "the stored effect was replaced";

  // An effects chain chooses its new item the same way.
  TIEImageEffectsList* chain = image.EffectsChain();
  chain->SetEnabled(true);
  EXPECT_EQ(chain->Insert(-1, TPreviewEffects{peRGB}), 0);
  ASSERT_EQ(chain->Count(), 1);
  EXPECT_EQ(chain->GetItem(0)->RGB_R, 40);
}

TEST(Previews, FilterFilesRoundTripAndKeepTheFilterOnOtherHeaders) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("sharpen.flt"));
  const TGraphFilter f{{{-1, 2, -3}, {400000, 5, -600000}, {7, -8, 9}}, -3};
  IESaveFilterFile(name, f);
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();
  ASSERT_EQ(bytes.size(), 43);
  EXPECT_EQ(bytes.left(3), QByteArray("\x01\x03\x03", 3));
  // Little-endian: -1 is FF FF FF FF, 400000 is 80 1A 06 00.
  EXPECT_EQ(bytes.mid(3, 4), QByteArray("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(bytes.mid(15, 4), QByteArray("\x80\x1A\x06\x00", 4));
  TGraphFilter back;
  IELoadFilterFile(back, name);
  EXPECT_EQ(back, f);

  const TGraphFilter keep{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9};
  struct {
    const char* Name;
    QByteArray Bytes;
  } others[] = {
      {"header 1 3 5", QByteArray("\x01\x03\x05", 3) + bytes.mid(3)},
      {"cut short", bytes.left(30)},
      {"header only", bytes.left(3)},
      {"empty", QByteArray()},
  };
  for (const auto& o : others) {
    const QString path = dir.filePath(QString::fromLatin1(o.Name));
    ASSERT_TRUE(outside_tools::WriteFileBytes(path, o.Bytes));
    TGraphFilter g = keep;
    IELoadFilterFile(g, path);
    EXPECT_EQ(g, keep) << o.Name;
  }
  TGraphFilter g = keep;
  EXPECT_THROW(IELoadFilterFile(g, dir.filePath(QStringLiteral("missing.flt"))), EFOpenError);
  EXPECT_EQ(g, keep);
  EXPECT_THROW(IESaveFilterFile(dir.filePath(QStringLiteral("no/such/folder.flt")), f), EStreamError);
}

}  // namespace

namespace {

TEST(Previews, HostileUserFilterKernelsAreApplied) {
  // A filter file may hold any values: the extremes and a zero divisor.
  const TGraphFilter kernels[] = {
      {{{INT32_MIN, INT32_MAX, INT32_MIN}, {INT32_MAX, -1, INT32_MAX}, {INT32_MIN, 0, INT32_MAX}}, INT32_MIN},
      {{{INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX}}, 1},
      {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}, 0},
  };
  for (const TGraphFilter& k : kernels) {
    TIEBitmap image;
    FillPattern(image, 7, 5);
    TIEImageEffect e;
    e.Operation = peUserFilt;
    e.UserFilter_Values = k;
    EXPECT_TRUE(IEApplyImageEffect(&image, e, ProgressInit(nullptr, nullptr, nullptr)));
  }
}

}  // namespace

