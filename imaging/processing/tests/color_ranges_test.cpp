// Colour ranges, HSV matching, merges and bump mapping: the closed colour
// boxes, the tolerance form, the hue without wrap-around, merges checked
// against ImageMagick's blend, the mask merge's size rule under a
// selection, and the lamp's reach on a flat image.
#include "imaging/processing/color/color_ranges.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/graphics/bitmap.h"

namespace {

using proc_test::FillPattern;

TProgressRec NoProgress() { return ProgressInit(nullptr, nullptr, nullptr); }

void Flat(TIEBitmap& b, int32_t w, int32_t h, TRGB c) {
  b.Allocate(w, h, ie24RGB, -1, 255);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, c);
}

TEST(ColorRanges, CastColorRangeIsAClosedBoxPerChannel) {
  const TRGB lo{10, 20, 30}, hi{12, 22, 32}, cast{1, 2, 3};  // b, g, r
  struct {
    TRGB In;
    bool Cast;
  } cases[] = {
      {{10, 20, 30}, true}, {{12, 22, 32}, true},  {{11, 21, 31}, true},
      {{9, 20, 30}, false}, {{10, 23, 30}, false}, {{10, 20, 33}, false},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    Flat(b, 1, 1, c.In);
    IECastColorRangeBitmap(&b, lo, hi, cast, 0, 0, 1, 1, NoProgress());
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), c.Cast ? cast : c.In) << int(c.In.b) << " " << int(c.In.g);
  }
  // Other formats: untouched.
  TIEBitmap g(1, 1, ie8g, 11.0);
  IECastColorRangeBitmap(&g, TRGB{0, 0, 0}, TRGB{255, 255, 255}, cast, 0, 0, 1, 1, NoProgress());
  EXPECT_EQ(g.GetPixels_ie8(0, 0), 11);
}

TEST(ColorRanges, ToleranceFormBuildsTheBoxAroundTheColour) {
  // OldColor (r 10, g 20, b 30) with tolerance 15: (0, 5, 15) .. (25, 35, 45).
  const TRGB old{30, 20, 10};
  struct {
    TRGB In;
    bool Cast;
  } cases[] = {
      {{15, 5, 0}, true}, {{45, 35, 25}, true}, {{14, 5, 0}, false}, {{45, 36, 25}, false}, {{45, 35, 26}, false},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    Flat(b, 2, 1, c.In);
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->CastColorRange(old, TRGB{7, 7, 7}, 15);
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (c.Cast ? TRGB{7, 7, 7} : c.In)) << int(c.In.b);
  }
  // Tolerances far past the byte range take every colour, without overflow.
  TIEBitmap b;
  FillPattern(b, 4, 4);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->CastColorRange(old, TRGB{1, 1, 1}, std::numeric_limits<int32_t>::min());
  p->CastColorRange(old, TRGB{9, 9, 9}, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(b.GetPixels_ie24RGB(3, 3), (TRGB{9, 9, 9}));
}

TEST(ColorRanges, CommandsRecordUndoWithTheirCaptions) {
  TIEBitmap b, src;
  FillPattern(b, 6, 6);
  FillPattern(src, 6, 6, 3);
  TIEBitmap mask(6, 6, ie8g, 128.0);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&b);
  proc.SetUndoLimit(20);
  struct {
    std::function<void()> Run;
    const char* Caption;
    int32_t Op;
  } cases[] = {
      {[&] { proc.CastColorRange(TColor(0), TColor(0xFFFFFF), TColor(0x0000FF)); }, "Cast Color Range", 18},
      {[&] { proc.MatchHSVRange(0, 359, 0, 99, 0, 99, false, TRGB{}, false, TRGB{}); }, "Match HSV Range", 61},
      {[&] { proc.Merge(&src, 40); }, "Merge 40%", 64},
      {[&] { proc.Merge(&src, &mask); }, "Merge with Mask", 65},
      {[&] { proc.BumpMapping(1, 1, 0, 5, 50, TRGB{}); }, "Bump Map", 15},
  };
  for (const auto& c : cases) {
    c.Run();
    TIEUndoSource s;
    int32_t op, idx;
    String caption;
    proc.GetUndoInfo(0, s, op, caption, idx);
    EXPECT_EQ(caption, QString::fromLatin1(c.Caption));
    EXPECT_EQ(op, c.Op) << c.Caption;
    EXPECT_EQ(s, ieuImage);
  }
  // The first case cast every pixel red (TColor is 00BBGGRR): the entry
  // taken before the second holds that.
  proc.UndoAt(3);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 2), (TRGB{0, 0, 255}));
}

TEST(ColorRanges, MatchHSVRangeCountsAndColours) {
  // Red (hue 0), green (120), blue (240), grey (saturation 0).
  const TRGB px[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {128, 128, 128}};
  // Two rows: undo keeps no snapshot of an image one pixel tall.
  auto image = [&](TIEBitmap& b) {
    b.Allocate(4, 2, ie24RGB, -1, 255);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) b.SetPixels_ie24RGB(x, y, px[x]);
  };
  const TRGB M{1, 1, 1}, N{2, 2, 2};
  struct {
    int32_t H1, H2, S1, S2;
    bool CM, CN;
    int32_t Count;
    TRGB Want[4];
  } cases[] = {
      {0, 359, 0, 99, false, false, 4, {px[0], px[1], px[2], px[3]}},
      {100, 250, 50, 99, true, false, 2, {px[0], M, M, px[3]}},
      {100, 250, 50, 99, false, true, 2, {N, px[1], px[2], N}},
      {0, 359, 0, 0, true, true, 1, {N, N, N, M}},
      // No wrap-around: 300 .. 30 holds no hue.
      {300, 30, 0, 99, true, true, 0, {N, N, N, N}},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    image(b);
    EXPECT_EQ(IEMatchHSVRangeBitmap(&b, c.H1, c.H2, c.S1, c.S2, 0, 99, c.CM, M, c.CN, N, 0, 0, 4, 1, NoProgress()),
              c.Count)
        << c.H1 << ".." << c.H2;
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixels_ie24RGB(x, 0), c.Want[x]) << c.H1 << " x " << x;
  }
  // The command returns the count and records its undo step even when
  // nothing is coloured; without an image it answers 0.
  TIEBitmap b;
  image(b);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&b);
  EXPECT_EQ(proc.MatchHSVRange(100, 250, 50, 99, 0, 99, false, M, false, N), 4);
  EXPECT_EQ(proc.UndoCount(), 1);
  TIEBitmap empty;
  TVazuzAdProc none;
  none.SetAttachedIEBitmap(&empty);
  EXPECT_EQ(none.MatchHSVRange(0, 359, 0, 99, 0, 99, false, M, false, N), 0);
  TIEBitmap grey(2, 2, ie8g, 0.0);
  auto g = TVazuzAdProc::CreateFromBitmap(&grey);
  g->SetAutoConvertFormat(false);
  EXPECT_EQ(g->MatchHSVRange(0, 359, 0, 99, 0, 99, false, M, false, N), 0);
}

TEST(ColorRanges, MergeBlendsAsImageMagickDoes) {
  // ImageMagick's "blend" composite with args P takes P % of the source
  // and the rest of the destination: ours with pcf = 100 - P.
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick convert not installed";
  TIEBitmap dst0, src;
  FillPattern(dst0, 24, 16, 1);
  FillPattern(src, 24, 16, 9);
  QTemporaryDir dir;
  const QString srcFile = dir.filePath(QStringLiteral("src.ppm"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(srcFile, outside_tools::EncodePnm(proc_test::ToPnm(src))));
  for (int32_t pcf : {0, 25, 50, 73, 100}) {
    TIEBitmap dst;
    dst.Assign(&dst0);
    IEMergeBitmaps(&dst, &src, pcf, 0, 0, 24, 16, NoProgress());
    proc_test::TPnm want;
    ASSERT_TRUE(
        proc_test::Magick(proc_test::ToPnm(dst0),
                          {srcFile, QStringLiteral("-compose"), QStringLiteral("blend"), QStringLiteral("-define"),
                           QStringLiteral("compose:args=%1").arg(100 - pcf), QStringLiteral("-composite")},
                          want));
    const proc_test::TPnm ours = proc_test::ToPnm(dst);
    ASSERT_EQ(ours.Data.size(), want.Data.size());
    int worst = 0;
    for (size_t i = 0; i < ours.Data.size(); ++i) worst = std::max(worst, std::abs(ours.Data[i] - want.Data[i]));
    EXPECT_LE(worst, 1) << "pcf " << pcf;  // rounding of halves only
  }
}

TEST(ColorRanges, MergeStretchesTheSourceOverTheArea) {
  // pcf 100 keeps the image; pcf 0 gives the nearest-neighbour stretched
  // source, over the selection's rectangle only.
  TIEBitmap src;
  src.Allocate(2, 1, ie24RGB, -1, 255);
  src.SetPixels_ie24RGB(0, 0, TRGB{10, 10, 10});
  src.SetPixels_ie24RGB(1, 0, TRGB{200, 200, 200});
  TFakeView view;
  Flat(view.Image, 8, 3, TRGB{50, 60, 70});
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.Merge(&src, 100);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(7, 2), (TRGB{50, 60, 70}));
  view.Select(2, 1, 5, 1);
  proc.Merge(&src, 0);
  for (int32_t x = 0; x < 8; ++x) {
    const TRGB want = x < 2 || x > 5 ? TRGB{50, 60, 70} : x < 4 ? TRGB{10, 10, 10} : TRGB{200, 200, 200};
    EXPECT_EQ(view.Image.GetPixels_ie24RGB(x, 1), want) << x;
    EXPECT_EQ(view.Image.GetPixels_ie24RGB(x, 0), (TRGB{50, 60, 70}));
  }
  // A grey source is read as colour; a missing or empty one merges nothing.
  TIEBitmap grey(3, 3, ie8g, 90.0), b;
  Flat(b, 3, 3, TRGB{10, 20, 30});
  IEMergeBitmaps(&b, &grey, 50, 0, 0, 3, 3, NoProgress());
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), (TRGB{50, 55, 60}));
  TIEBitmap empty;
  IEMergeBitmaps(&b, &empty, 0, 0, 0, 3, 3, NoProgress());
  IEMergeBitmaps(&b, nullptr, 0, 0, 0, 3, 3, NoProgress());
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), (TRGB{50, 55, 60}));
}

TEST(ColorRanges, MergeWithMaskWeighsByTheMaskAndNeedsOneSize) {
  TIEBitmap src, mask(3, 1, ie8g, 0.0);
  Flat(src, 3, 1, TRGB{200, 200, 200});
  mask.SetPixels_ie8(1, 0, 255);
  mask.SetPixels_ie8(2, 0, 128);
  TIEBitmap b;
  Flat(b, 3, 1, TRGB{0, 100, 190});
  IEMergeWithMask(&b, &src, &mask, 0, 0, 3, 1);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0, 100, 190}));
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{200, 200, 200}));
  // d x 127/255 + 200 x 128/255, truncated: 100.4, 150.2, 195.0.
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 0), (TRGB{100, 150, 195}));

  // Mismatched sizes or formats: nothing.
  struct {
    int32_t SrcW, MaskW;
    TIEPixelFormat MaskFormat;
  } refused[] = {{4, 3, ie8g}, {3, 4, ie8g}, {3, 3, ie24RGB}};
  for (const auto& c : refused) {
    TIEBitmap s, m(c.MaskW, 1, c.MaskFormat, 255.0), d;
    Flat(s, c.SrcW, 1, TRGB{255, 255, 255});
    Flat(d, 3, 1, TRGB{1, 2, 3});
    IEMergeWithMask(&d, &s, &m, 0, 0, 3, 1);
    EXPECT_EQ(d.GetPixels_ie24RGB(1, 0), (TRGB{1, 2, 3})) << c.SrcW << " " << c.MaskW;
  }

  // With a selection the processed area is the selection's rectangle: a
  // source of the image's size no longer fits and nothing is merged.
  TFakeView view;
  Flat(view.Image, 3, 2, TRGB{1, 2, 3});
  TIEBitmap full(3, 2, ie8g, 255.0), src2;
  Flat(src2, 3, 2, TRGB{200, 200, 200});
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.Merge(&src2, &full);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(2, 1), (TRGB{200, 200, 200}));
  Flat(view.Image, 3, 2, TRGB{1, 2, 3});
  view.Select(0, 0, 1, 1);
  proc.Merge(&src2, &full);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));
  EXPECT_GE(proc.UndoCount(), 1);
}

TEST(ColorRanges, BumpMappingOnAFlatImage) {
  // Flat grey: the relief has no slope, so only the lamp's distance counts.
  const TRGB grey{100, 100, 100};
  TIEBitmap b;
  Flat(b, 40, 1, grey);
  IEBumpMappingBitmap(&b, 10, 0, 8, 8, 50, TRGB{255, 255, 255}, 0, 0, 40, 1, NoProgress());
  // At the light: lamp table centre (T[129][129] + T[127][127]) div 2.
  const double u = 1 / 128.0;
  const int32_t t1 = int32_t(std::trunc((1 - std::sqrt(2 * u * u)) * 256));
  const int32_t centre = (t1 + t1) / 2;
  EXPECT_EQ(b.GetPixels_ie24RGB(10, 0).r, uint8_t(std::nearbyint(50 + 0.5 * centre)));
  int32_t brightest = -1, at = -1;
  for (int32_t x = 0; x < 40; ++x) {
    const int32_t v = b.GetPixels_ie24RGB(x, 0).r;
    if (v > brightest) {
      brightest = v;
      at = x;
    }
    // From LampX right of the light only the pcf share of the pixel is
    // left; as far to the left the slope is held at 255, where the table
    // still gives 2 (Trunc(256 / 128)), so the lamp adds 1 at most.
    if (x - 10 >= 8) {
      EXPECT_EQ(b.GetPixels_ie24RGB(x, 0), (TRGB{50, 50, 50})) << x;
    } else if (10 - x >= 8) {
      EXPECT_EQ(b.GetPixels_ie24RGB(x, 0), (TRGB{51, 51, 51})) << x;
    }
  }
  EXPECT_EQ(at, 10);

  struct {
    int32_t LampX, LampY, pcf;
  } unchanged[] = {{0, 8, 50}, {8, 0, 50}, {8, 8, 100}};
  for (const auto& c : unchanged) {
    TIEBitmap p;
    FillPattern(p, 12, 9);
    TIEBitmap before;
    before.Assign(&p);
    IEBumpMappingBitmap(&p, 5, 5, c.LampX, c.LampY, c.pcf, TRGB{255, 255, 255}, 0, 0, 12, 9, NoProgress());
    EXPECT_EQ(proc_test::AllBytes(p), proc_test::AllBytes(before)) << c.LampX << " " << c.LampY << " " << c.pcf;
  }
  // Lamps far off the image or tiny are held, not overflowed.
  TIEBitmap far;
  FillPattern(far, 5, 5);
  IEBumpMappingBitmap(&far, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 1, -1, 30,
                      TRGB{1, 2, 3}, 0, 0, 5, 5, NoProgress());
  // The command records its step even when the lamp is off.
  TIEBitmap c;
  FillPattern(c, 4, 4);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&c);
  proc.BumpMapping(1, 1, 0, 0, 50, TRGB{});
  EXPECT_EQ(proc.UndoCount(), 1);
}

TEST(ColorRanges, RowProgressReachesTheEnd) {
  TIEBitmap b;
  FillPattern(b, 5, 7);
  std::vector<int32_t> seen;
  const TProgressRec p = ProgressInit(
      nullptr, [&](TObject*, int32_t per) { seen.push_back(per); }, nullptr);
  IECastColorRangeBitmap(&b, TRGB{}, TRGB{}, TRGB{}, 0, 0, 5, 7, p);
  // Trunc(100 / (rows - 0.5) x done): 15, 30, .. for seven rows, as every
  // point operation reports; the last step (107) reaches receivers as 100.
  EXPECT_EQ(seen, (std::vector<int32_t>{15, 30, 46, 61, 76, 92, 100}));
}

}  // namespace

namespace {

TEST(ColorRanges, MergeTakesAPlatformBitmapAsSource) {
  // A 24-bit platform bitmap of one colour, wrapped for the merge and
  // left as it was.
  TBitmap bmp;
  proc_test::Fill24BitBitmap(bmp, 3, 2, [](int32_t, int32_t) { return 200; });
  TIEBitmap image;
  Flat(image, 6, 4, TRGB{0, 100, 50});
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  int32_t finished = 0;
  proc.OnFinishWork = [&](TObject*) { ++finished; };
  proc.Merge(&bmp, 50);
  EXPECT_EQ(image.GetPixels_ie24RGB(5, 3), (TRGB{100, 150, 125}));
  EXPECT_EQ(static_cast<uint8_t*>(bmp.ScanLine(1))[8], 200);
  EXPECT_GE(finished, 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Merge 50%"));
  // No source, or an empty one: refused, no undo entry.
  proc.SetUndoLimit(5);
  const int32_t entries = proc.UndoCount();
  TIEBitmap empty;
  proc.Merge(static_cast<TBitmap*>(nullptr), 0);
  proc.Merge(static_cast<TIEBitmap*>(nullptr), 0);
  proc.Merge(&empty, 0);
  proc.Merge(&empty, static_cast<TIEBitmap*>(nullptr));
  EXPECT_EQ(image.GetPixels_ie24RGB(5, 3), (TRGB{100, 150, 125}));
  EXPECT_EQ(proc.UndoCount(), entries);
}

}  // namespace
