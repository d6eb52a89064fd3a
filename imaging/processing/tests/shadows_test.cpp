// Soft, inner and frame shadows: the size rule, the composition against
// its formulas on small fixtures, the positions, refusals and the frame
// shadows on platform bitmaps.
#include "imaging/processing/drawing/shadows.h"

#include "imaging/processing/filter/gaussian_blur.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

using namespace proc_test;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(ShadowSize, GrowRule) {
  const struct {
    double Radius;
    int32_t X, Y;
    int64_t Want;
  } cases[] = {
      {5, 4, 4, 33},   {0, 0, 0, 1},      {0.1, 0, 0, 1},   {-10, 3, 0, 1},
      {1, -7, 2, 19},  {2.5, 0, -3, 18},  {0.39, 1, 1, 3},  {2.5, kMin, 0, 4294967308LL},
      {1e300, 0, 0, 1099511627776LL},
  };
  for (const auto& c : cases) EXPECT_EQ(IEShadowSize(c.Radius, c.X, c.Y), c.Want) << c.Radius << " " << c.X;
  try {
    IEShadowSize(std::nan(""), 0, 0);
    ADD_FAILURE();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid shadow radius");
  }
}

// A 24-bit picture with an alpha channel of transparent, partial and opaque
// parts; Soft: long runs of partial weights too, as a picture with soft
// edges or a ramp of alpha has.
void Shape(TIEBitmap& b, int32_t w, int32_t h, bool Soft = false) {
  FillPattern(b, w, h, 4);
  TIEBitmap* a = b.AlphaChannel();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t v = (x >= 3 && x < w - 4 && y >= 2 && y < h - 4) ? 255 : (x + y) % 5 == 0 ? 120 : 0;
      if (Soft && y % 3 != 0 && x + y % 4 < w - 2) v = 1 + (x * 37 + y * 11) % 254;
      a->SetPixels_ie8(x, y, uint8_t(v));
    }
}

// The soft shadow by its formulas, with the blur and the move of the
// container.
void ExpectedSoftShadow(TIEBitmap& b, double radius, int32_t ox, int32_t oy, int32_t intensity, const TRGB& sc,
                        int32_t threshold) {
  TIEBitmap* A = b.AlphaChannel();
  TIEBitmap O(A);
  for (int32_t y = 0; y < O.Height(); ++y)
    for (int32_t x = 0; x < O.Width(); ++x)
      if (threshold > 0 && O.GetPixels_ie8(x, y) < threshold) O.SetPixels_ie8(x, y, 0);
  IEGaussianBlur(A, radius, TIEProgressEvent(), nullptr);
  A->MoveRegion(0, 0, A->Width() - 1, A->Height() - 1, ox, oy, 0, true);
  const double d = 3 - std::clamp(intensity, 0, 100) / 100.0 * 2;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const int32_t o = O.GetPixels_ie8(x, y);
      int32_t s = A->GetPixels_ie8(x, y);
      TRGB p = b.GetPixels_ie24RGB(x, y);
      if (o == 0 && s != 0) {
        p = sc;
        if (d != 1) s = int32_t(s / d);
      } else if (o > 0 && o < 255) {
        const double fo = o / 255.0, fs = s / 255.0;
        auto mix = [&](uint8_t pc, uint8_t cc) {
          const int32_t under = int32_t(cc * fs + (1 - fs) * pc);
          return uint8_t(int32_t(pc * fo + (1 - fo) * under));
        };
        p = TRGB{mix(p.b, sc.b), mix(p.g, sc.g), mix(p.r, sc.r)};
        s = int32_t((fo + fs * (1 - fo)) * 255);
      } else {
        s = o;
      }
      b.SetPixels_ie24RGB(x, y, p);
      A->SetPixels_ie8(x, y, uint8_t(s));
    }
}

TEST(SoftShadow, ComposesByTheFormulas) {
  const TRGB sc{40, 80, 120};
  const struct {
    double Radius;
    int32_t X, Y, Intensity, Threshold;
  } cases[] = {
      {2, 3, 2, 100, 0}, {1.5, -2, 4, 0, 0}, {3, 0, 0, 50, 128}, {0, 2, 2, 150, 0}, {2, 1, -1, -20, 100},
      {1, -5, -3, 100, 0}, {1, 40, 0, 100, 0}, {1, 0, -30, 100, 0},
  };
  // On the calling thread alone, and with the rows shared out to workers.
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const int64_t oldMin = settings->ImageProcThreadsMinSize();
  const int32_t oldMax = settings->ImageProcMaxThreads();
  // Grown by the shadow's size or not: grown, the picture is first what the
  // container's centred resize makes of it.
  for (const int32_t threads : {1, 3})
    for (const bool grow : {false, true})
      for (const bool soft : {false, true})
        for (const auto& c : cases) {
          SCOPED_TRACE(testing::Message() << "radius " << c.Radius << " offsets " << c.X << "," << c.Y
                                          << " intensity " << c.Intensity << " threshold " << c.Threshold << ", "
                                          << threads << " threads" << (grow ? ", grown" : "")
                                          << (soft ? ", soft" : ""));
          settings->SetImageProcThreadsMinSize(threads == 1 ? INT64_MAX : 1);
          settings->SetImageProcMaxThreads(threads);
          TIEBitmap ours, want;
          Shape(ours, 16, 13, soft);
          Shape(want, 16, 13, soft);
          IEAddSoftShadow(&ours, c.Radius, c.X, c.Y, c.Intensity, grow, sc, c.Threshold, TIEProgressEvent(), nullptr);
          if (grow) {
            const auto more = int32_t(IEShadowSize(c.Radius, c.X, c.Y));
            want.Resize(16 + more, 13 + more, 0, 0, iehCenter, ievCenter);
          }
          ExpectedSoftShadow(want, c.Radius, c.X, c.Y, c.Intensity, sc, c.Threshold);
          ASSERT_EQ(ours.Width(), want.Width());
          ASSERT_EQ(ours.Height(), want.Height());
          EXPECT_EQ(AllBytes(ours), AllBytes(want));
          EXPECT_EQ(AllBytes(*ours.AlphaChannel()), AllBytes(*want.AlphaChannel()));
          EXPECT_FALSE(ours.AlphaChannel()->Full());
        }
  settings->SetImageProcThreadsMinSize(oldMin);
  settings->SetImageProcMaxThreads(oldMax);
}

TEST(SoftShadow, IntensityAndBackgroundThreshold) {
  // A transparent pixel under the shadow keeps the shadow's alpha at full
  // intensity and a third of it at none; values beyond 0 .. 100 clamp.
  auto shadowAlpha = [](int32_t intensity, int32_t threshold, uint8_t alpha) {
    TIEBitmap b(9, 9, ie24RGB, 0.0);
    TIEBitmap* a = b.AlphaChannel();
    a->Fill(0.0);
    a->SetPixels_ie8(4, 4, 255);
    a->SetPixels_ie8(5, 4, alpha);
    IEAddSoftShadow(&b, 0, 1, 0, intensity, false, TRGB{1, 2, 3}, threshold, TIEProgressEvent(), nullptr);
    const TRGB p = b.GetPixels_ie24RGB(5, 4);
    return std::pair<int32_t, bool>{b.AlphaChannel()->GetPixels_ie8(5, 4), p.b == 1 && p.g == 2 && p.r == 3};
  };
  EXPECT_EQ(shadowAlpha(100, 0, 0), (std::pair<int32_t, bool>{255, true}));
  EXPECT_EQ(shadowAlpha(0, 0, 0), (std::pair<int32_t, bool>{85, true}));
  EXPECT_EQ(shadowAlpha(150, 0, 0), shadowAlpha(100, 0, 0));
  EXPECT_EQ(shadowAlpha(-20, 0, 0), shadowAlpha(0, 0, 0));
  // Alpha 100 under a threshold of 128 counts as background: the shadow
  // colour covers it.
  EXPECT_EQ(shadowAlpha(100, 128, 100), (std::pair<int32_t, bool>{255, true}));
  EXPECT_FALSE(shadowAlpha(100, 0, 100).second);
}

TEST(SoftShadow, AnOpaqueImageGrowsAndStaysUnchangedInside) {
  TIEBitmap b;
  FillPattern(b, 30, 20);
  const std::vector<uint8_t> before = AllBytes(b);
  // Without growing nothing visible changes.
  TIEBitmap same(&b);
  IEAddSoftShadow(&same, 5, 4, 4, 100, false, TRGB{0, 0, 0}, 0, TIEProgressEvent(), nullptr);
  EXPECT_EQ(AllBytes(same), before);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(same.GetAlpha(x, y), 255);

  IEAddSoftShadow(&b, 5, 4, 4, 100, true, TRGB{10, 20, 30}, 0, TIEProgressEvent(), nullptr);
  ASSERT_EQ(b.Width(), 63);
  ASSERT_EQ(b.Height(), 53);
  for (int32_t y = 0; y < 20; ++y) {
    TIEBitmap row(30, 1, ie24RGB, 0.0);
    b.CopyRectTo(&row, 16, 16 + y, 0, 0, 30, 1, false);
    EXPECT_EQ(RowBytes(row, 0), std::vector<uint8_t>(before.begin() + y * 90, before.begin() + y * 90 + 90)) << y;
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(b.GetAlpha(16 + x, 16 + y), 255);
  }
  // Below and right of the picture the shadow: its colour, a soft alpha.
  const TRGB s = b.GetPixels_ie24RGB(16 + 30, 16 + 20 + 1);
  EXPECT_EQ(s.b, 10);
  EXPECT_EQ(s.r, 30);
  const int32_t a = b.GetAlpha(16 + 30, 16 + 20 + 1);
  EXPECT_GT(a, 0);
  EXPECT_LT(a, 255);
  // The far corner away from the offset stays empty.
  EXPECT_EQ(b.GetAlpha(0, 0), 0);
}

TEST(SoftShadow, GreyAndOneBitImages) {
  // ie8g: only the alpha channel changes, to the blurred and moved shape.
  TIEBitmap g(12, 10, ie8g, 77.0);
  g.AlphaChannel()->Fill(0.0);
  g.AlphaChannel()->FillRect(3, 3, 7, 6, 255);
  TIEBitmap shadow(g.AlphaChannel());
  IEGaussianBlur(&shadow, 1.5, TIEProgressEvent(), nullptr);
  shadow.MoveRegion(0, 0, 11, 9, 2, 1, 0, true);
  IEAddSoftShadow(&g, 1.5, 2, 1, 100, false, TRGB{0, 0, 0}, 0, TIEProgressEvent(), nullptr);
  EXPECT_EQ(AllBytes(*g.AlphaChannel()), AllBytes(shadow));
  EXPECT_EQ(AllBytes(g), std::vector<uint8_t>(120, 77));
  // ie1g: transparent white pixels under the shadow turn black.
  TIEBitmap bw(10, 8, ie1g, 1.0);
  bw.AlphaChannel()->Fill(0.0);
  bw.AlphaChannel()->FillRect(2, 2, 4, 4, 255);
  IEAddSoftShadow(&bw, 0, 2, 2, 100, false, TRGB{255, 255, 255}, 0, TIEProgressEvent(), nullptr);
  EXPECT_FALSE(bw.GetPixels_ie1g(6, 6));
  EXPECT_EQ(bw.GetAlpha(6, 6), 255);
  EXPECT_TRUE(bw.GetPixels_ie1g(3, 3));  // the shape itself
  EXPECT_TRUE(bw.GetPixels_ie1g(1, 1));
  EXPECT_EQ(bw.GetAlpha(1, 1), 0);
}

// The inner shadow by its formulas on a canvas of the full grow size.
void ExpectedInnerShadow(TIEBitmap& b, double radius, int32_t ox, int32_t oy, const TRGB& sc, int32_t grow = -1) {
  if (grow < 0) grow = int32_t(IEShadowSize(radius, ox, oy));
  TIEBitmap C(b.Width() + grow, b.Height() + grow, ie8g, 0.0);
  b.AlphaChannel()->CopyRectTo(&C, 0, 0, grow / 2, grow / 2, b.Width(), b.Height(), false);
  IEGaussianBlur(&C, radius, TIEProgressEvent(), nullptr);
  if (ox != 0 || oy != 0) C.MoveRegion(0, 0, C.Width() - 1, C.Height() - 1, ox, oy, 0, true);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const int32_t k = (255 - C.GetPixels_ie8(x + grow / 2, y + grow / 2)) * 1024;
      TRGB p = b.GetPixels_ie24RGB(x, y);
      auto step = [&](uint8_t v, uint8_t s) {
        return uint8_t(v + int32_t(std::floor(double((s - v) * k) / 262144)));
      };
      b.SetPixels_ie24RGB(x, y, TRGB{step(p.b, sc.b), step(p.g, sc.g), step(p.r, sc.r)});
    }
}

TEST(InnerShadow, TintsTowardsTheShadowByTheFormulas) {
  const TRGB sc{200, 30, 90};
  const struct {
    double Radius;
    int32_t X, Y;
  } cases[] = {{2, 0, 0}, {1, 3, -2}, {0.3, 0, 0}, {0, 2, 2}, {-4, 1, 0}, {40, 3, 1}, {12, -30, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.Radius << " offsets " << c.X << "," << c.Y);
    TIEBitmap ours, want;
    Shape(ours, 18, 14);
    Shape(want, 18, 14);
    const std::vector<uint8_t> alpha = AllBytes(*ours.AlphaChannel());
    IEAddInnerShadow(&ours, c.Radius, c.X, c.Y, sc, TIEProgressEvent(), nullptr);
    ExpectedInnerShadow(want, c.Radius, c.X, c.Y, sc);
    EXPECT_EQ(AllBytes(ours), AllBytes(want));
    EXPECT_EQ(AllBytes(*ours.AlphaChannel()), alpha);
  }
}

TEST(InnerShadow, OpaqueBordersFadeInwardsAndHugeArgumentsCostNothing) {
  TIEBitmap b(40, 30, ie24RGB, double(TColor(0xFFFFFF)));
  IEAddInnerShadow(&b, 3, 0, 0, TRGB{0, 0, 0}, TIEProgressEvent(), nullptr);
  EXPECT_LT(b.GetPixels_ie24RGB(0, 15).g, b.GetPixels_ie24RGB(2, 15).g);
  EXPECT_LT(b.GetPixels_ie24RGB(2, 15).g, b.GetPixels_ie24RGB(5, 15).g);
  EXPECT_EQ(b.GetPixels_ie24RGB(20, 15).g, 255);
  // An offset beyond the image leaves no alpha over it: every pixel moves
  // 255/256 of the way; a huge radius blurs at most 100 pixels a side.
  TIEBitmap far(20, 10, ie24RGB, double(TColor(0x808080)));
  IEAddInnerShadow(&far, 1e9, kMax, kMin, TRGB{0, 0, 0}, TIEProgressEvent(), nullptr);
  EXPECT_EQ(far.GetPixels_ie24RGB(10, 5).g, 128 + ((-128 * 255 * 1024) >> 18));
  // Against a margin wider than any blur reaches (100 pixels a side).
  TIEBitmap wide, want;
  Shape(wide, 20, 10);
  Shape(want, 20, 10);
  IEAddInnerShadow(&wide, 1e7, 0, 0, TRGB{0, 0, 0}, TIEProgressEvent(), nullptr);
  ExpectedInnerShadow(want, 1e7, 0, 0, TRGB{0, 0, 0}, 202);
  EXPECT_EQ(AllBytes(wide), AllBytes(want));
  // Only 24-bit images change.
  TIEBitmap g(10, 10, ie8g, 50.0);
  IEAddInnerShadow(&g, 3, 0, 0, TRGB{255, 255, 255}, TIEProgressEvent(), nullptr);
  EXPECT_EQ(AllBytes(g), std::vector<uint8_t>(100, 50));
}

TEST(ShadowCommands, CaptionsPositionsAndRefusals) {
  // Positions turn into offsets; iespInner into the inner shadow.
  const struct {
    TIEShadowPosition Position;
    int32_t X, Y;
  } positions[] = {{iespTopLeft, -3, -3}, {iespTopRight, 3, -3}, {iespBottomLeft, -3, 3},
                   {iespBottomRight, 3, 3}, {iespAll, 0, 0}};
  for (const auto& c : positions) {
    TIEBitmap a, b;
    Shape(a, 16, 12);
    Shape(b, 16, 12);
    auto pa = TVazuzAdProc::CreateFromBitmap(&a);
    auto pb = TVazuzAdProc::CreateFromBitmap(&b);
    pa->AddSoftShadow(2, -3, c.Position, true, TColor(0x102030), 70, 0);
    pb->AddSoftShadow(2, c.X, c.Y, true, TColor(0x102030), 70, 0);
    EXPECT_EQ(a.Width(), b.Width()) << int(c.Position);
    EXPECT_EQ(AllBytes(a), AllBytes(b)) << int(c.Position);
    EXPECT_EQ(AllBytes(*a.AlphaChannel()), AllBytes(*b.AlphaChannel())) << int(c.Position);
  }
  TIEBitmap a, b;
  Shape(a, 16, 12);
  Shape(b, 16, 12);
  auto pa = TVazuzAdProc::CreateFromBitmap(&a);
  pa->SetAutoUndo(true);
  pa->AddSoftShadow(2, 9, iespInner, true, TColor(0x102030), 10, 200);
  IEAddInnerShadow(&b, 2, 0, 0, TRGB{0x10, 0x20, 0x30}, TIEProgressEvent(), nullptr);
  EXPECT_EQ(AllBytes(a), AllBytes(b));
  ASSERT_EQ(pa->UndoCount(), 1);
  EXPECT_EQ(pa->UndoCaptions(0), QStringLiteral("Add Inner Shadow"));
  TIEUndoSource source;
  int32_t op = 0, index = 0;
  String caption;
  pa->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(op, 1);
  pa->AddSoftShadow(1, 1, 1, false, clBlack, 100, 0);
  EXPECT_EQ(pa->UndoCaptions(0), QStringLiteral("Add Soft Shadow"));
  pa->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(op, 2);

  // Refusals: before the undo entry, the image untouched.
  const struct {
    std::function<void(TVazuzAdProc&)> Call;
    const char* Message;
  } refusals[] = {
      {[](TVazuzAdProc& p) { p.AddSoftShadow(std::nan(""), 1, 1, false, clBlack, 100, 0); }, "Invalid shadow radius"},
      {[](TVazuzAdProc& p) { p.AddInnerShadow(std::nan(""), 0, 0, clBlack); }, "Invalid shadow radius"},
      {[](TVazuzAdProc& p) { p.AddSoftShadow(2, kMax, 0, true, clBlack, 100, 0); }, "Not enough memory for the shadow"},
      {[](TVazuzAdProc& p) { p.AddSoftShadow(2, kMin, iespBottomRight, true, clBlack, 100, 0); },
       "Not enough memory for the shadow"},
      {[](TVazuzAdProc& p) { p.AddSoftShadow(1e12, 0, 0, true, clBlack, 100, 0); }, "Not enough memory for the shadow"},
      {[](TVazuzAdProc& p) { p.AddSoftShadow(2, 1, TIEShadowPosition(9), true, clBlack, 100, 0); },
       "Invalid shadow position"},
  };
  for (const auto& r : refusals) {
    TIEBitmap img;
    Shape(img, 16, 12);
    const std::vector<uint8_t> before = AllBytes(img);
    auto p = TVazuzAdProc::CreateFromBitmap(&img);
    p->SetAutoUndo(true);
    try {
      r.Call(*p);
      ADD_FAILURE() << r.Message;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), r.Message);
    }
    EXPECT_EQ(p->UndoCount(), 0) << r.Message;
    EXPECT_EQ(img.Width(), 16);
    EXPECT_EQ(AllBytes(img), before) << r.Message;
  }
}

// ---- Frame shadows -------------------------------------------------------------

std::unique_ptr<TBitmap> Grey24(int32_t w, int32_t h, uint8_t v) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) std::memset(b->ScanLine(y), v, size_t(w) * 3);
  return b;
}

uint8_t At(TBitmap& b, int32_t x, int32_t y, int c = 0) {
  return static_cast<const uint8_t*>(b.ScanLine(y))[x * 3 + c];
}

TEST(FrameShadows, RightAndBottomStripsFadeOutwards) {
  // A strip of 6 columns at x 20..25 beside a picture, rows 10..60.
  auto pb = Grey24(40, 80, 200);
  TBitmap& b = *pb;
  IEDrawRightShadow(nullptr, &b, 20, 10, 25, 60);
  const double s = 6 / 3.0;
  for (int32_t i = 0; i < 6; ++i) {
    const double t = (6 - i) / s;
    const uint8_t want = uint8_t(200 * std::exp(-0.1 - t * t / 6));
    // Rows 10 + 6 .. 60 - 6 + i + 3.
    EXPECT_EQ(At(b, 20 + i, 16), want) << i;
    EXPECT_EQ(At(b, 20 + i, 57 + i), want) << i;
    EXPECT_EQ(At(b, 20 + i, 58 + i), 200) << i;
    EXPECT_EQ(At(b, 20 + i, 15), 200) << i;
  }
  EXPECT_EQ(At(b, 19, 30), 200);
  EXPECT_EQ(At(b, 26, 30), 200);

  auto pc = Grey24(80, 40, 100);
  TBitmap& c = *pc;
  IEDrawBottomShadow(nullptr, &c, 10, 20, 60, 24);
  for (int32_t i = 0; i < 5; ++i) {
    const double t = (i - 5) / (5 / 3.0);
    const uint8_t want = uint8_t(100 * std::exp(-0.1 - t * t / 6));
    // Columns 10 + 5 .. 60 - 5 + i + 1.
    EXPECT_EQ(At(c, 15, 20 + i), want) << i;
    EXPECT_EQ(At(c, 56 + i, 20 + i), want) << i;
    EXPECT_EQ(At(c, 57 + i, 20 + i), 100) << i;
    EXPECT_EQ(At(c, 14, 20 + i), 100) << i;
  }
  // Through the canvas when there is no bitmap: the same pixels.
  auto pv = Grey24(40, 80, 200);
  TBitmap& viaCanvas = *pv;
  IEDrawRightShadow(viaCanvas.Canvas(), nullptr, 20, 10, 25, 60);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(At(viaCanvas, x, y), At(b, x, y)) << x << "," << y;
  // Empty strips and strips off the bitmap change nothing.
  auto pd = Grey24(10, 10, 50);
  TBitmap& d = *pd;
  IEDrawRightShadow(nullptr, &d, 5, 0, 4, 9);
  IEDrawBottomShadow(nullptr, &d, 0, 0, 9, -1);
  IEDrawRightShadow(nullptr, &d, 100, 0, 105, 50);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(At(d, x, y), 50);
}

TEST(FrameShadows, SoftRectangleShadowAroundAPicture) {
  auto pb = Grey24(60, 50, 255);
  TBitmap& b = *pb;
  // Rectangle 20..39 x 15..29, 6 pixels of shadow, red (low byte).
  IEDrawSoftRectShadow(&b, 20, 15, 40, 30, 6, 3, 3, TColor(0x0000FF));
  // The rectangle itself (right and bottom exclusive) is left.
  for (int32_t y = 15; y < 30; ++y)
    for (int32_t x = 20; x < 40; ++x) ASSERT_EQ(At(b, x, y, 1), 255);
  // Beyond the shadow's reach nothing changes.
  EXPECT_EQ(At(b, 5, 5, 1), 255);
  EXPECT_EQ(At(b, 47, 37, 0), 255);
  // Next to the rectangle: red stays, green and blue fall.
  EXPECT_EQ(At(b, 41, 22, 2), 255);
  EXPECT_LT(At(b, 41, 22, 1), 200);
  EXPECT_LT(At(b, 41, 22, 0), 200);
  // The extra reach makes the right side darker than the left.
  EXPECT_LT(At(b, 42, 22, 1), At(b, 17, 22, 1));
  try {
    IEDrawSoftRectShadow(&b, 0, 0, 10, 10, kMax / 2, 0, 0, 0);
    ADD_FAILURE();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid shadow size");
  }
  auto ps = Grey24(8, 8, 9);
  TBitmap& small = *ps;
  IEDrawSoftRectShadow(&small, 2, 2, 5, 5, -9, 0, 0, 0);
  EXPECT_EQ(At(small, 0, 0), 9);
}

}  // namespace
