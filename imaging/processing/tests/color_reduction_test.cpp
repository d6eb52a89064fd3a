// Colour reduction: the ordered dither's matrix and near-white rule, its
// density against ImageMagick's 8 x 8 ordered dither, threshold black and
// white, adaptive palettes against ImageMagick's -colors, error diffusion,
// the nearest palette entry, and the commands' colour-count rules and undo.
#include "imaging/processing/color/color_reduction.h"

#include <gtest/gtest.h>

#include <set>

#include "imaging/container/pixel_conversion.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"

namespace {

using proc_test::FillPattern;
using proc_test::TPnm;

TProgressRec NoProgress() { return ProgressInit(nullptr, nullptr, nullptr); }

void Flat(TIEBitmap& b, int32_t w, int32_t h, TRGB c) {
  b.Allocate(w, h, ie24RGB, -1, 255);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, c);
}

bool White(TIEBitmap& b, int32_t x, int32_t y) {
  return static_cast<const uint8_t*>(b.GetScanline(y))[x >> 3] & (0x80 >> (x & 7));
}

int32_t WhiteCount(TIEBitmap& b, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  int32_t n = 0;
  for (int32_t y = y0; y < y0 + h; ++y)
    for (int32_t x = x0; x < x0 + w; ++x) n += White(b, x, y);
  return n;
}

std::set<uint32_t> Colours(TIEBitmap& b) {
  std::set<uint32_t> s;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const TRGB c = b.GetPixels_ie24RGB(x, y);
      s.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
  return s;
}

TEST(ColorReduction, OrderedDitherFollowsTheMatrix) {
  struct {
    uint8_t Grey;
    int32_t Whites;  // of an 8 x 8 tile
  } cases[] = {{0, 0}, {255, 64}, {251, 64}, {250, 62}, {128, 32}, {4, 1}, {3, 0}};
  for (const auto& c : cases) {
    TIEBitmap b;
    Flat(b, 16, 8, TRGB{c.Grey, c.Grey, c.Grey});
    IEConvertToBWOrdered(&b, NoProgress());
    ASSERT_EQ(b.PixelFormat(), ie1g);
    EXPECT_EQ(WhiteCount(b, 0, 0, 8, 8), c.Whites) << int(c.Grey);
    EXPECT_EQ(WhiteCount(b, 8, 0, 8, 8), c.Whites) << int(c.Grey);
    // White exactly where the entry is below grey shr 2 (all near white).
    const int32_t level = c.Grey > 250 ? 64 : c.Grey >> 2;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(White(b, x, y), kIEOrderedDitherMatrix[x][y] < level);
  }
  // Near white needs all three channels above 250.
  TIEBitmap b;
  Flat(b, 8, 8, TRGB{251, 251, 250});
  IEConvertToBWOrdered(&b, NoProgress());
  EXPECT_LT(WhiteCount(b, 0, 0, 8, 8), 64);
}

TEST(ColorReduction, OrderedDitherDensityMatchesImageMagick) {
  // ImageMagick's "o8x8" is the same Bayer matrix with its own threshold
  // offsets: on flat greys the number of white pixels of a tile agrees
  // within two of 64.
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick convert not installed";
  IEGetGlobalSettings()->SetColorToGrayCoefficients(21, 71, 8);
  TIEBitmap ramp(8 * 32, 8, ie24RGB, 0.0);
  for (int32_t t = 0; t < 32; ++t) {
    const uint8_t g = uint8_t(t * 8 + 4);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) ramp.SetPixels_ie24RGB(t * 8 + x, y, TRGB{g, g, g});
  }
  const auto run =
      outside_tools::RunInstalledTool(QStringLiteral("convert"),
                                      {QStringLiteral("pnm:-"), QStringLiteral("-colorspace"), QStringLiteral("gray"),
                                       QStringLiteral("-ordered-dither"), QStringLiteral("o8x8"),
                                       QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("pgm:-")},
                                      outside_tools::EncodePnm(proc_test::ToPnm(ramp)));
  ASSERT_TRUE(run.Ok()) << run.Err.constData();
  TPnm want;
  ASSERT_TRUE(outside_tools::ParsePnm(run.Out, want));
  IEConvertToBWOrdered(&ramp, NoProgress());
  for (int32_t t = 0; t < 32; ++t) {
    int32_t theirs = 0;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) theirs += want.Row(y)[(t * 8 + x) * want.Channels] > 127;
    EXPECT_NEAR(WhiteCount(ramp, t * 8, 0, 8, 8), theirs, 2) << "grey " << t * 8 + 4;
  }
}

TEST(ColorReduction, ThresholdBlackAndWhite) {
  // Half dark, half light: the mean grey splits them; a fixed threshold
  // is used as it stands.
  TIEBitmap b;
  b.Allocate(4, 1, ie24RGB, -1, 255);
  const uint8_t g[4] = {20, 60, 180, 220};
  for (int32_t x = 0; x < 4; ++x) b.SetPixels_ie24RGB(x, 0, TRGB{g[x], g[x], g[x]});
  TIEBitmap fixed;
  fixed.Assign(&b);
  TProgressRec p = NoProgress();
  const int32_t used = IEConvertToBWThreshold(&b, -1, p);
  EXPECT_EQ(used, 120);
  EXPECT_EQ(b.PixelFormat(), ie1g);
  EXPECT_EQ(static_cast<const uint8_t*>(b.GetScanline(0))[0] & 0xF0, 0x30);
  EXPECT_EQ(IEConvertToBWThreshold(&fixed, 200, p), 200);
  EXPECT_EQ(static_cast<const uint8_t*>(fixed.GetScanline(0))[0] & 0xF0, 0x10);

  // The command: 2 colours with ieThreshold uses the mean grey; undo
  // brings back the colour image.
  TIEBitmap c;
  FillPattern(c, 9, 9);
  const std::vector<uint8_t> before = proc_test::AllBytes(c);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&c);
  proc.ConvertTo(2, ieThreshold);
  EXPECT_EQ(c.PixelFormat(), ie1g);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Convert to 2 colors"));
  proc.Undo();
  EXPECT_EQ(c.PixelFormat(), ie24RGB);
  EXPECT_EQ(proc_test::AllBytes(c), before);
  EXPECT_GT(proc.ConvertToBWThreshold(100), 0);
  TIEUndoSource s;
  int32_t op, idx;
  String caption;
  proc.GetUndoInfo(0, s, op, caption, idx);
  EXPECT_EQ(caption, QStringLiteral("Monochrome"));
  EXPECT_EQ(op, 33);
  // No image: -1 and no undo entry.
  TIEBitmap grey(2, 2, ie8g, 0.0);
  auto gp = TVazuzAdProc::CreateFromBitmap(&grey);
  gp->SetAutoUndo(true);
  gp->SetAutoConvertFormat(false);
  EXPECT_EQ(gp->ConvertToBWThreshold(100), -1);
  EXPECT_EQ(gp->UndoCount(), 0);
}

TEST(ColorReduction, QuantisedImageIsAsGoodAsImageMagicks) {
  // Different quantisers, the same task: at most N colours, and an error
  // not much above what ImageMagick's -colors N leaves (our box split is
  // about 3 dB behind at 8 colours).
  TIEBitmap photo;
  FillPattern(photo, 64, 48, 5);
  const TPnm original = proc_test::ToPnm(photo);
  for (int32_t n : {8, 16, 64}) {
    TIEBitmap ours;
    ours.Assign(&photo);
    std::vector<TRGB> palette(static_cast<size_t>(n));
    IEQuantizeBitmap(&ours, n, palette.data(), NoProgress());
    const std::set<uint32_t> used = Colours(ours);
    EXPECT_LE(int32_t(used.size()), n);
    // Every colour used is a palette entry.
    std::set<uint32_t> entries;
    for (const TRGB& c : palette) entries.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    for (uint32_t c : used) EXPECT_TRUE(entries.count(c)) << std::hex << c;
    if (!proc_test::HaveMagick()) continue;
    TPnm theirs;
    ASSERT_TRUE(proc_test::Magick(original, {QStringLiteral("+dither"), QStringLiteral("-colors"), QString::number(n)},
                                  theirs));
    const double ourPsnr = proc_test::Psnr(original, proc_test::ToPnm(ours));
    const double theirPsnr = proc_test::Psnr(original, theirs);
    EXPECT_GT(ourPsnr, theirPsnr - 4) << n << " colours: ours " << ourPsnr << " dB, ImageMagick " << theirPsnr;
  }
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick convert not installed";
}

TEST(ColorReduction, ErrorDiffusionIntoAPaletteImage) {
  // Two colours: every pixel is one of them exactly, so nothing diffuses.
  TIEBitmap two;
  two.Allocate(6, 3, ie24RGB, -1, 255);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) two.SetPixels_ie24RGB(x, y, x < 3 ? TRGB{0, 0, 200} : TRGB{90, 90, 90});
  TIEBitmap dest;
  IEDiffuseToPalette(&two, &dest, 16);
  ASSERT_EQ(dest.PixelFormat(), ie8p);
  EXPECT_EQ(dest.PaletteUsed(), 16);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const TRGB c = dest.GetPalette(dest.GetPixels_ie8(x, y));
      EXPECT_EQ(c, two.GetPixels_ie24RGB(x, y)) << x << "," << y;
    }
  // A smooth ramp with few entries: the local mean follows the ramp
  // (diffusion), which plain nearest colours would not.
  TIEBitmap ramp(64, 16, ie24RGB, 0.0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint8_t g = uint8_t(x * 4);
      ramp.SetPixels_ie24RGB(x, y, TRGB{g, g, g});
    }
  TIEBitmap few;
  IEDiffuseToPalette(&ramp, &few, 4);
  EXPECT_EQ(few.PaletteUsed(), 4);
  for (int32_t x0 = 0; x0 < 64; x0 += 8) {
    double sum = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = x0; x < x0 + 8; ++x) sum += few.GetPalette(few.GetPixels_ie8(x, y)).g;
    EXPECT_NEAR(sum / 128, (x0 + 3.5) * 4, 24) << x0;
  }
  // One row and one column: no row below to carry into.
  TIEBitmap line, lineOut;
  FillPattern(line, 7, 1);
  IEDiffuseToPalette(&line, &lineOut, 3);
  EXPECT_EQ(lineOut.Width(), 7);
  TIEBitmap column, columnOut;
  FillPattern(column, 1, 7);
  IEDiffuseToPalette(&column, &columnOut, 3);
  EXPECT_EQ(columnOut.Height(), 7);
}

TEST(ColorReduction, NearestPaletteEntry) {
  const TRGB pal[4] = {{0, 0, 0}, {10, 10, 10}, {10, 10, 10}, {255, 255, 255}};
  struct {
    TRGB Colour;
    int32_t Count, Want;
  } cases[] = {
      {{9, 9, 9}, 4, 1},  // the first of equal entries
      {{6, 6, 6}, 4, 1},       {{4, 5, 5}, 4, 0},       {{5, 5, 5}, 4, 0}, {{250, 0, 0}, 4, 0},
      {{200, 200, 200}, 4, 3}, {{200, 200, 200}, 3, 1}, {{1, 2, 3}, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IEFindNearestPaletteColor(pal, c.Count, c.Colour), c.Want) << int(c.Colour.b) << " " << c.Count;
  EXPECT_EQ(IEFindNearestPaletteColor(nullptr, 5, TRGB{}), 0);
}

TEST(ColorReduction, ConvertToChoosesByColourCount) {
  struct {
    int32_t Colours;
    TIEDitherMethod Method;
    TIEPixelFormat Format;
    int32_t MaxDistinct;  // -1: unchanged
  } cases[] = {
      {2, ieOrdered, ie1g, 2},      {1, ieDithering, ie1g, 2},        {16, ieDithering, ie8p, 16},
      {16, ieOrdered, ie24RGB, 16}, {300, ieDithering, ie24RGB, 300}, {2000, ieDithering, ie24RGB, -1},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    FillPattern(b, 40, 30, 2);
    const std::vector<uint8_t> before = proc_test::AllBytes(b);
    TVazuzAdProc proc;
    proc.SetAttachedIEBitmap(&b);
    proc.ConvertTo(c.Colours, c.Method);
    EXPECT_EQ(b.PixelFormat(), c.Format) << c.Colours;
    EXPECT_EQ(proc.UndoCount(), 1) << c.Colours;
    EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Convert to %1 colors").arg(c.Colours));
    if (c.MaxDistinct < 0) {
      EXPECT_EQ(proc_test::AllBytes(b), before);
    } else if (c.Format == ie24RGB) {
      EXPECT_LE(int32_t(Colours(b).size()), c.MaxDistinct) << c.Colours;
      EXPECT_NE(proc_test::AllBytes(b), before);
    }
  }
  // White all white, black all black (ordered).
  for (uint8_t v : {uint8_t(0), uint8_t(255)}) {
    TIEBitmap b;
    Flat(b, 9, 9, TRGB{v, v, v});
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->ConvertTo(2, ieOrdered);
    EXPECT_EQ(WhiteCount(b, 0, 0, 9, 9), v ? 81 : 0);
  }
}

TEST(ColorReduction, ConvertToPaletteFillsThePalette) {
  TIEBitmap b;
  FillPattern(b, 20, 20);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&b);
  std::vector<TRGB> pal(2, TRGB{7, 7, 7});
  proc.ConvertToPalette(2, &pal, ieOrdered);
  EXPECT_EQ(pal[0], (TRGB{0, 0, 0}));
  EXPECT_EQ(pal[1], (TRGB{255, 255, 255}));
  EXPECT_EQ(b.PixelFormat(), ie1g);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Convert to Palette"));

  TIEBitmap c;
  FillPattern(c, 20, 20);
  TVazuzAdProc pc;
  pc.SetAttachedIEBitmap(&c);
  std::vector<TRGB> small;  // grown to the colour count
  pc.ConvertToPalette(8, &small, ieDithering);
  ASSERT_EQ(small.size(), 8u);
  EXPECT_EQ(c.PixelFormat(), ie24RGB);  // never diffused here
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x)
      EXPECT_NE(std::find(small.begin(), small.end(), c.GetPixels_ie24RGB(x, y)), small.end());
  // 0 colours: nothing at all.
  pc.ConvertToPalette(0, &small, ieOrdered);
  EXPECT_EQ(pc.UndoCount(), 1);
}

TEST(ColorReduction, CalcImagePaletteOfTheSelection) {
  TFakeView view;
  view.Image.Allocate(6, 2, ie24RGB, -1, 255);
  for (int32_t x = 0; x < 6; ++x)
    for (int32_t y = 0; y < 2; ++y)
      view.Image.SetPixels_ie24RGB(x, y, x < 2 ? TRGB{1, 2, 3} : x < 4 ? TRGB{4, 5, 6} : TRGB{7, 8, 9});
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  std::vector<TRGB> pal(16, TRGB{0, 0, 0});
  EXPECT_EQ(proc.CalcImagePalette(pal, 16), 3);
  for (size_t i = 3; i < 16; ++i) EXPECT_EQ(pal[i], (TRGB{255, 255, 255})) << i;
  // Two colours selected.
  view.Select(0, 0, 3, 1);
  std::fill(pal.begin(), pal.end(), TRGB{0, 0, 0});
  EXPECT_EQ(proc.CalcImagePalette(pal, 16), 2);
  std::set<uint32_t> found{uint32_t(pal[0].b), uint32_t(pal[1].b)};
  EXPECT_EQ(found, (std::set<uint32_t>{1, 4}));
  EXPECT_EQ(pal[2], (TRGB{255, 255, 255}));
  EXPECT_EQ(proc.UndoCount(), 0);
  // A shorter array than the colours found takes what fits.
  std::vector<TRGB> one(1);
  view.Deselect();
  EXPECT_EQ(proc.CalcImagePalette(one, 16), 3);
  TIEBitmap none;
  TVazuzAdProc np;
  np.SetAttachedIEBitmap(&none);
  EXPECT_EQ(np.CalcImagePalette(pal, 16), -1);
}

}  // namespace

namespace {

TEST(ColorReduction, DiffusionIntoAPlatformBitmapStays24Bit) {
  TBitmap bmp;
  proc_test::Fill24BitBitmap(bmp, 16, 8, [](int32_t y, int32_t i) { return i * 5 + y * 20; });
  auto proc = TVazuzAdProc::CreateFromBitmap(&bmp);
  proc->ConvertTo(4, ieDithering);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < 8; ++y) {
    const auto* row = static_cast<const uint8_t*>(bmp.ScanLine(y));
    for (int32_t x = 0; x < 16; ++x)
      colours.insert(uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2]);
  }
  EXPECT_LE(colours.size(), 4u);
  EXPECT_GE(colours.size(), 2u);
}

}  // namespace

namespace {

TEST(ColorReduction, BlackAndWhiteAgreesWithTheContainersConversion) {
  // The container's ie1g conversion follows the same rules for its
  // ordered and threshold methods.
  for (TIEDitherMethod m : {ieOrdered, ieThreshold}) {
    TIEBitmap ours, theirs;
    FillPattern(ours, 37, 21, 11);
    theirs.Assign(&ours);
    TProgressRec p = NoProgress();
    if (m == ieOrdered)
      IEConvertToBWOrdered(&ours, p);
    else
      IEConvertToBWThreshold(&ours, -1, p);
    theirs.SetDefaultDitherMethod(m);
    theirs.SetPixelFormat(ie1g);
    ASSERT_EQ(theirs.PixelFormat(), ie1g);
    for (int32_t y = 0; y < 21; ++y)
      for (int32_t x = 0; x < 37; ++x)
        ASSERT_EQ(White(ours, x, y), White(theirs, x, y)) << int(m) << " " << x << "," << y;
  }
}

}  // namespace
