// The Fourier transform image: the transform against numpy's FFT, the round
// trip with its contrast stretch, placement in the square, the frequency
// edits (passes, zones, masks), the spectrum display, progress, the
// processing commands with their size checks and zone scaling, and the
// disks the previews dialog stores in an effect.
#include "imaging/processing/filter/fourier_image.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "imaging/container/ie_mask.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/image_effect_apply.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "testsupport/outside_tools.h"

namespace {

// Channel values of a small picture: red, green and blue patterns of
// their own so that a mixed-up channel shows.
TRGB PatternAt(int32_t x, int32_t y) {
  return TRGB{uint8_t(10 + (x * 7 + y * 3) % 190), uint8_t(10 + (x * x + 5 * y) % 190),
              uint8_t(10 + (x * 11 + y * y * 2) % 190)};
}

void FillFromPattern(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB, -1, 255);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, PatternAt(x, y));
}

using outside_tools::NumpyPython;

bool HaveNumpy() { return !NumpyPython().isEmpty(); }

// numpy's centred orthonormal FFT of the N x N real square Values, each
// row its real parts then its imaginary parts; empty when it fails.
std::vector<float> NumpyCentredFft(const std::vector<double>& Values, int32_t N) {
  const QString script = QStringLiteral(
      "import sys, numpy as np\n"
      "n = int(sys.argv[1])\n"
      "a = np.frombuffer(sys.stdin.buffer.read(), dtype='<f8').reshape(n, n)\n"
      "f = np.fft.fftshift(np.fft.fft2(a, norm='ortho'))\n"
      "sys.stdout.buffer.write(np.concatenate([f.real, f.imag], axis=1).astype('<f4').tobytes())\n");
  QByteArray in(reinterpret_cast<const char*>(Values.data()), qsizetype(Values.size() * sizeof(double)));
  const auto r = outside_tools::RunTool(NumpyPython(), {QStringLiteral("-c"), script, QString::number(N)}, in);
  if (!r.Ok() || r.Out.size() != qsizetype(size_t(N) * size_t(N) * 2 * sizeof(float))) return {};
  std::vector<float> out(size_t(N) * size_t(N) * 2);
  std::memcpy(out.data(), r.Out.constData(), size_t(r.Out.size()));
  return out;
}

// The plane of one channel as the transform should see it: the picture in
// the middle of a black square, divided by the channel's largest value.
std::vector<double> ExpectedInput(TIEBitmap& b, int32_t N, int32_t Channel) {
  std::vector<double> v(size_t(N) * size_t(N), 0.0);
  const int32_t ox = (N - b.Width()) / 2, oy = (N - b.Height()) / 2;
  double mx = 1;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const TRGB c = b.GetPixels_ie24RGB(x, y);
      const double value = Channel == 2 ? c.r : Channel == 1 ? c.g : c.b;
      v[size_t(y + oy) * size_t(N) + size_t(x + ox)] = value;
      mx = std::max(mx, value);
    }
  for (double& d : v) d /= mx;
  return v;
}

TEST(FourierImage, ForwardTransformMatchesNumpy) {
  if (!HaveNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  struct Case {
    int32_t w, h;
  };
  // Square powers of two, padded shapes, and the smallest squares (N = 2
  // has no quarter turn in its sine table).
  for (const Case c : {Case{16, 16}, Case{13, 6}, Case{2, 1}, Case{1, 1}, Case{4, 3}, Case{64, 40}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    TIEBitmap b;
    FillFromPattern(b, c.w, c.h);
    TIEFtImage ft;
    ft.BuildFT(&b, ieitRGB);
    const int32_t N = ft.ComplexWidth();
    const struct {
      TIEComplexPlane* plane;
      int32_t channel;
    } planes[] = {{ft.RedPlane(), 2}, {ft.GreenPlane(), 1}, {ft.BluePlane(), 0}};
    for (const auto& p : planes) {
      ASSERT_NE(p.plane, nullptr);
      const std::vector<float> want = NumpyCentredFft(ExpectedInput(b, N, p.channel), N);
      ASSERT_FALSE(want.empty());
      double worst = 0;
      for (int32_t y = 0; y < N; ++y)
        for (int32_t x = 0; x < 2 * N; ++x)
          worst = std::max(worst, std::fabs(double(p.plane->Row(y)[x]) - want[size_t(y) * size_t(2 * N) + size_t(x)]));
      EXPECT_LT(worst, 1e-4) << "channel " << p.channel;
    }
  }
}

TEST(FourierImage, RoundTripGivesTheImageBackStretched) {
  struct Case {
    int32_t w, h, N, ox, oy;
  };
  for (const Case c : {Case{256, 256, 256, 0, 0}, Case{300, 200, 512, 106, 156}, Case{2, 2, 2, 0, 0},
                       Case{1, 1, 1, 0, 0}, Case{5, 1, 8, 1, 3}, Case{3, 17, 32, 14, 7}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    TIEBitmap b;
    FillFromPattern(b, c.w, c.h);
    for (const TIEFtImageType type : {ieitRGB, ieitGrayscale}) {
      TIEFtImage ft;
      ft.BuildFT(&b, type);
      EXPECT_EQ(ft.ComplexWidth(), c.N);
      EXPECT_EQ(ft.ComplexHeight(), c.N);
      EXPECT_EQ(ft.OX(), c.ox);
      EXPECT_EQ(ft.OY(), c.oy);
      EXPECT_EQ(ft.Imagetype(), type);
      TIEBitmap out(7, 3, ie8g, 0.0);
      ft.BuildBitmap(&out);
      ASSERT_EQ(out.Width(), c.w);
      ASSERT_EQ(out.Height(), c.h);
      ASSERT_EQ(out.PixelFormat(), ie24RGB);
      const bool padded = c.N * c.N != c.w * c.h;
      int32_t cr = 0, cg = 0, cb = 0;
      IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
      // Each channel's values stretched to 0..255; a black border takes part.
      for (int32_t ch = 0; ch < 3; ++ch) {
        auto value = [&](int32_t x, int32_t y) -> double {
          const TRGB p = PatternAt(x, y);
          if (type == ieitGrayscale) return (p.r * cr + p.g * cg + p.b * cb) / 100;
          return ch == 2 ? p.r : ch == 1 ? p.g : p.b;
        };
        double lo = padded ? 0 : 1e9, hi = 0;
        for (int32_t y = 0; y < c.h; ++y)
          for (int32_t x = 0; x < c.w; ++x) {
            lo = std::min(lo, value(x, y));
            hi = std::max(hi, value(x, y));
          }
        for (int32_t y = 0; y < c.h; ++y)
          for (int32_t x = 0; x < c.w; ++x) {
            const uint8_t* px = static_cast<uint8_t*>(out.GetScanline(y)) + x * 3;
            const double want = hi > lo ? (value(x, y) - lo) * 255 / (hi - lo) : 0;
            ASSERT_NEAR(px[ch], want, 1.01) << x << "," << y << " channel " << ch;
          }
      }
    }
  }
}

TEST(FourierImage, SizeProposals) {
  struct Case {
    int32_t w, h, nw, nh;
  };
  for (const Case c : {Case{3000, 2000, 1000, 666}, Case{300, 200, 128, 85}, Case{200, 300, 85, 128},
                       Case{100, 100, 128, 128}, Case{6000, 10, 2000, 3}}) {
    int32_t nw = -5, nh = -5;
    TIEFtImage::CalcSuitableSourceSize(c.w, c.h, nw, nh);
    EXPECT_EQ(nw, c.nw) << c.w << "x" << c.h;
    EXPECT_EQ(nh, c.nh) << c.w << "x" << c.h;
  }
  struct Side {
    int32_t w, h, n;
  };
  for (const Side c : {Side{300, 200, 512}, Side{256, 256, 256}, Side{257, 3, 512}, Side{1, 1, 1}, Side{0, 0, 1},
                       Side{2, 3, 4}}) {
    int32_t n = -1;
    TIEFtImage::CalcFFTImageSize(c.w, c.h, n);
    EXPECT_EQ(n, c.n) << c.w << "x" << c.h;
  }
}

// Points of the plane that are exactly zero (real and imaginary).
int32_t ZeroCount(TIEFtImage& ft) {
  int32_t n = 0;
  for (int32_t y = 0; y < ft.ComplexHeight(); ++y)
    for (int32_t x = 0; x < ft.ComplexWidth(); ++x) {
      const TIEComplexColor c = ft.GetComplexImage(x, y);
      if (*c.real_gray == 0 && *c.imag_gray == 0) ++n;
    }
  return n;
}

TEST(FourierImage, PassesAndZonesEditEveryPlane) {
  TIEBitmap b;
  proc_test::FillPattern(b, 16, 16);
  TIEFtImage base;
  base.BuildFT(&b, ieitGrayscale);
  ASSERT_EQ(ZeroCount(base), 0);
  struct Case {
    const char* name;
    std::function<void(TIEFtImage&)> edit;
    int32_t zeros;
  };
  const Case cases[] = {
      {"HiPass 0 removes only the mean", [](TIEFtImage& f) { f.HiPass(0); }, 1},
      {"LoPass 0 keeps only the mean", [](TIEFtImage& f) { f.LoPass(0); }, 255},
      // Truncated distances up to 1: the 3 x 3 block round the centre.
      {"HiPass 1", [](TIEFtImage& f) { f.HiPass(1); }, 9},
      {"zone", [](TIEFtImage& f) { f.ClearZone(2, 3, 4, 3, 0, 0); }, 3},
      {"zone clipped at the square", [](TIEFtImage& f) { f.ClearZone(-5, -5, 1, 0, 0, 0); }, 2},
      {"zone wholly outside", [](TIEFtImage& f) { f.ClearZone(16, 0, 40, 40, 0, 0); }, 0},
      {"zone far outside", [](TIEFtImage& f) { f.ClearZone(-2147483647, 5, -2000000000, 5, 0, 0); }, 0},
      {"reversed zone", [](TIEFtImage& f) { f.ClearZone(4, 0, 3, 0, 0, 0); }, 0},
  };
  for (const Case& c : cases) {
    TIEFtImage ft;
    ft.Assign(base);
    c.edit(ft);
    EXPECT_EQ(ZeroCount(ft), c.zeros) << c.name;
    // The copy it came from stays as it was.
    EXPECT_EQ(ZeroCount(base), 0) << c.name;
  }
  // The mean is the centre: LoPass 0 leaves a flat image, which stretches to 0.
  TIEFtImage flat;
  flat.Assign(base);
  flat.LoPass(0);
  EXPECT_NE(*flat.GetComplexImage(8, 8).real_gray, 0);
  TIEBitmap out;
  flat.BuildBitmap(&out);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(out.GetPixels_ie24RGB(x, y), (TRGB{0, 0, 0}));

  // A zone set to a value in all three colour planes.
  TIEFtImage rgb;
  rgb.BuildFT(&b, ieitRGB);
  rgb.ClearZone(1, 1, 1, 1, 2.5f, -1.5f);
  const TIEComplexColor c = rgb.GetComplexImage(1, 1);
  for (float* v : {c.real_Red, c.real_Green, c.real_Blue}) EXPECT_EQ(*v, 2.5f);
  for (float* v : {c.imag_Red, c.imag_Green, c.imag_Blue}) EXPECT_EQ(*v, -1.5f);
  EXPECT_EQ(c.real_gray, nullptr);
  EXPECT_EQ(c.imag_gray, nullptr);
}

TEST(FourierImage, MaskZoneAndPointerAccess) {
  TIEBitmap b;
  proc_test::FillPattern(b, 16, 16);
  TIEFtImage ft;
  ft.BuildFT(&b, ieitGrayscale);
  // A mask larger than the square: only its points inside the square count.
  TIEMask mask;
  mask.AllocateBits(40, 40, 1, 0, true);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {3, 2}, {15, 15}, {30, 30}})
    mask.SetPixel(x, y, 255);
  mask.SyncRect();
  ft.ClearZone(&mask, 0, 0);
  EXPECT_EQ(ZeroCount(ft), 3);
  EXPECT_EQ(*ft.GetComplexImage(3, 2).real_gray, 0);
  // An empty mask changes nothing.
  TIEMask empty;
  ft.ClearZone(&empty, 0, 0);
  ft.ClearZone(nullptr, 0, 0);
  EXPECT_EQ(ZeroCount(ft), 3);

  // A grey transform has no colour pointers; outside the square there are none.
  const TIEComplexColor c = ft.GetComplexImage(5, 5);
  EXPECT_NE(c.real_gray, nullptr);
  for (float* p : {c.real_Red, c.imag_Red, c.real_Green, c.imag_Green, c.real_Blue, c.imag_Blue})
    EXPECT_EQ(p, nullptr);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {16, 0}, {0, 16}}) {
    const TIEComplexColor o = ft.GetComplexImage(x, y);
    EXPECT_EQ(o.real_gray, nullptr) << x << "," << y;
  }
  // Writing through the pointers edits the transform.
  *c.real_gray = 0;
  *c.imag_gray = 0;
  EXPECT_EQ(ZeroCount(ft), 4);
}

TEST(FourierImage, UnknownTypesAndEmptySourcesBuildNothing) {
  TIEBitmap b;
  proc_test::FillPattern(b, 8, 8);
  TIEFtImage ft;
  ft.BuildFT(&b, ieitUnknown);
  EXPECT_EQ(ft.RedPlane(), nullptr);
  EXPECT_EQ(ft.GrayPlane(), nullptr);
  EXPECT_EQ(ft.GetComplexImage(0, 0).real_Red, nullptr);
  ft.HiPass(3);
  ft.ClearZone(0, 0, 7, 7, 0, 0);
  TIEBitmap shown;
  ft.GetFTImage(&shown);
  EXPECT_EQ(shown.Width(), 8);
  EXPECT_EQ(shown.GetPixels_ie24RGB(4, 4), (TRGB{0, 0, 0}));

  TIEBitmap none;
  TIEFtImage emptyFt;
  emptyFt.BuildFT(&none, ieitRGB);
  EXPECT_EQ(emptyFt.ComplexWidth(), 0);
  TIEBitmap back(3, 3, ie24RGB, 0.0);
  emptyFt.BuildBitmap(&back);
  EXPECT_EQ(back.Width(), 0);
}

TEST(FourierImage, SpectrumShowsTheZeroFrequencyInTheMiddle) {
  TIEBitmap b;
  FillFromPattern(b, 20, 12);
  TIEFtImage ft;
  ft.BuildFT(&b, ieitRGB);
  TIEBitmap s;
  ft.GetFTImage(&s);
  ASSERT_EQ(s.Width(), 32);
  ASSERT_EQ(s.Height(), 32);
  ASSERT_EQ(s.PixelFormat(), ie24RGB);
  // A picture of positive values has its largest amplitude at the mean.
  EXPECT_EQ(s.GetPixels_ie24RGB(16, 16), (TRGB{255, 255, 255}));
  // The log scale: the amplitude ln(sqrt(m)) of a point against the extremes.
  const TIEComplexColor c = ft.GetComplexImage(3, 5);
  const float m = std::sqrt(*c.real_Red * *c.real_Red + *c.imag_Red * *c.imag_Red);
  const TIEComplexColor mid = ft.GetComplexImage(16, 16);
  const float top = std::log(std::sqrt(std::fabs(*mid.real_Red)));
  float lo = 1e9f;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const TIEComplexColor p = ft.GetComplexImage(x, y);
      const float mm = std::sqrt(*p.real_Red * *p.real_Red + *p.imag_Red * *p.imag_Red);
      lo = std::min(lo, mm == 0 ? 0.0f : std::log(std::sqrt(mm)));
    }
  if (std::fabs(lo) < 1e-5f) lo = 0;
  const double want = (std::log(std::sqrt(m)) - lo) * 255 / (top - lo);
  EXPECT_NEAR(s.GetPixels_ie24RGB(3, 5).r, want, 1.0);
}

TEST(FourierImage, ProgressCountsColumnsOfEveryPlane) {
  TIEBitmap b;
  proc_test::FillPattern(b, 8, 8);
  for (const auto& [type, planes] : std::vector<std::pair<TIEFtImageType, int>>{{ieitRGB, 3}, {ieitGrayscale, 1}}) {
    TIEFtImage ft;
    std::vector<int32_t> seen;
    ft.OnProgress = [&](TObject* Sender, int32_t per) {
      EXPECT_EQ(Sender, &ft);
      seen.push_back(per);
    };
    ft.BuildFT(&b, type);
    ASSERT_EQ(seen.size(), size_t(8 * planes));
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), int32_t(std::trunc(100.0 / (8 * planes) * (8 * planes - 1))));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    seen.clear();
    TIEBitmap out;
    ft.BuildBitmap(&out);
    EXPECT_EQ(seen.size(), size_t(8 * planes));
  }
}

TEST(FourierImage, AlphaFollowsTheRebuiltImage) {
  TIEBitmap b;
  proc_test::FillPattern(b, 6, 4);
  TIEFtImage ft;
  ft.BuildFT(&b, ieitRGB);
  // The target had an alpha channel of another size: it is stretched.
  TIEBitmap out;
  out.Allocate(3, 2, ie24RGB, 0.0, 255);
  out.AlphaChannel()->SetPixels_ie8(0, 0, 10);
  out.AlphaChannel()->SetPixels_ie8(2, 1, 20);
  ft.BuildBitmap(&out);
  ASSERT_TRUE(out.HasAlphaChannel(false));
  ASSERT_EQ(out.AlphaChannel()->Width(), 6);
  EXPECT_EQ(out.GetAlpha(0, 0), 10);
  EXPECT_EQ(out.GetAlpha(1, 1), 10);
  EXPECT_EQ(out.GetAlpha(5, 3), 20);
  EXPECT_EQ(out.GetAlpha(2, 0), 255);
}

TEST(FourierImageCommands, CreateShowAndConvert) {
  TIEBitmap b;
  FillFromPattern(b, 30, 20);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  int32_t finished = 0;
  p->OnFinishWork = [&](TObject*) { ++finished; };
  std::unique_ptr<TIEFtImage> ft(p->FTCreateImage(ieitRGB, -1, -1));
  ASSERT_TRUE(ft);
  EXPECT_EQ(ft->ComplexWidth(), 32);
  EXPECT_EQ(finished, 1);
  // A negative side keeps the aspect ratio of the image.
  struct Case {
    int32_t w, h, ow, oh;
  };
  for (const Case c : {Case{15, -1, 15, 10}, Case{-1, 40, 60, 40}, Case{8, 8, 8, 8}}) {
    std::unique_ptr<TIEFtImage> s(p->FTCreateImage(ieitGrayscale, c.w, c.h));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->OrigBitmapWidth(), c.ow);
    EXPECT_EQ(s->OrigBitmapHeight(), c.oh);
  }
  p->FTDisplayFrom(ft.get());
  EXPECT_EQ(b.Width(), 32);
  EXPECT_EQ(b.Height(), 32);
  p->FTConvertFrom(ft.get());
  EXPECT_EQ(b.Width(), 30);
  EXPECT_EQ(b.Height(), 20);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  // No undo entries are taken by these commands.
  EXPECT_EQ(p->UndoCount(), 0);
  // A square too large for memory is refused before any copy is made.
  try {
    std::unique_ptr<TIEFtImage> big(p->FTCreateImage(ieitRGB, 5000, -1));
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Image too large for the Fourier transform"));
  }
  // The zone clearing refuses such an image before taking its undo entry.
  TIEBitmap huge(4097, 1, ie24RGB, 0.0);
  auto ph = TVazuzAdProc::CreateFromBitmap(&huge);
  ph->SetAutoUndo(true);
  try {
    ph->FTClearZone(0, 0, 1, 1, false);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Image too large for the Fourier transform"));
  }
  EXPECT_EQ(ph->UndoCount(), 0);
  TIEBitmap wide(5000, 2, ie24RGB, 0.0);
  TIEFtImage direct;
  try {
    direct.BuildFT(&wide, ieitGrayscale);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Image too large for the Fourier transform"));
  }
  // No pixels: no transform.
  TVazuzAdProc empty(false);
  EXPECT_EQ(empty.FTCreateImage(ieitRGB, -1, -1), nullptr);
  TIEBitmap none;
  EXPECT_EQ(TVazuzAdProc::CreateFromBitmap(&none)->FTCreateImage(ieitGrayscale, 10, 10), nullptr);
}

TEST(FourierImageCommands, ClearZoneScalesToTheDisplayedFrequencyImage) {
  struct Case {
    int32_t w, h;
    bool gray;
  };
  // 100 x 100: the shown image and the transform are both 128 wide; 300 x
  // 200: the shown one is 128 wide, the transform 512, so the zone is x4.
  for (const Case c : {Case{100, 100, false}, Case{300, 200, true}, Case{300, 200, false}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.gray ? " grey" : " colour"));
    TIEBitmap b;
    proc_test::FillPattern(b, c.w, c.h);
    TIEBitmap want;
    want.Assign(&b);
    TIEFtImage ft;
    ft.BuildFT(&want, c.gray ? ieitGrayscale : ieitRGB);
    const int32_t s = ft.ComplexWidth() / 128;
    ft.ClearZone(60 * s, 61 * s, 66 * s, 63 * s, 0, 0);
    ft.BuildBitmap(&want);

    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->SetAutoUndo(true);
    p->FTClearZone(60, 61, 66, 63, c.gray);
    ASSERT_EQ(b.Width(), c.w);
    EXPECT_EQ(proc_test::Psnr(proc_test::ToPnm(b), proc_test::ToPnm(want)), std::numeric_limits<double>::infinity());
    ASSERT_EQ(p->UndoCount(), 1);
    TIEUndoSource source;
    int32_t op = 0, index = 0;
    String caption;
    p->GetUndoInfo(0, source, op, caption, index);
    EXPECT_EQ(op, 50);
    EXPECT_EQ(caption, QStringLiteral("Clear FFT Zone"));
  }
}

TEST(FourierImageCommands, StoredDisksScaleLikeTheZoneAndForeignSelectionsAreRefused) {
  // The stored form reads back; any other bytes leave the disks alone.
  const TIEFtDisks disks{3, 40};
  const std::vector<uint8_t> bytes = IEFtDisksToBytes(disks);
  TIEFtDisks back;
  ASSERT_TRUE(IEFtDisksFromBytes(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.HiPass, 3);
  EXPECT_EQ(back.LoPass, 40);
  std::vector<uint8_t> otherMagic = bytes;
  otherMagic[0] = 'X';
  const std::vector<uint8_t> longer = [&] {
    auto v = bytes;
    v.push_back(0);
    return v;
  }();
  for (const auto& bad : {otherMagic, longer, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)}) {
    TIEFtDisks kept{7, 8};
    EXPECT_FALSE(IEFtDisksFromBytes(bad.data(), bad.size(), kept));
    EXPECT_EQ(kept.HiPass, 7);
    EXPECT_EQ(kept.LoPass, 8);
  }
  EXPECT_FALSE(IEFtDisksFromBytes(nullptr, 0, back));

  // 300 x 200: the shown frequency image is 128 wide, the transform 512, so
  // the disks grow x4 as the zone does; applied as a stored effect.
  TIEBitmap b;
  proc_test::FillPattern(b, 300, 200);
  TIEBitmap want;
  want.Assign(&b);
  TIEFtImage ft;
  ft.BuildFT(&want, ieitRGB);
  ft.HiPass(3 * 4);
  ft.LoPass(40 * 4);
  ft.ClearZone(60 * 4, 61 * 4, 66 * 4, 63 * 4, 0, 0);
  ft.BuildBitmap(&want);
  TIEImageEffect e;
  e.Operation = peFFT;
  e.FFT_GrayScale = false;
  e.SetFFT_Left(60), e.SetFFT_Top(61), e.SetFFT_Right(66), e.SetFFT_Bottom(63);
  e.FFT_Selection->Write(bytes.data(), int64_t(bytes.size()));
  TIEBitmap applied;
  applied.Assign(&b);
  ASSERT_TRUE(IEApplyImageEffect(&applied, e, ProgressInit(nullptr, nullptr, nullptr)));
  EXPECT_EQ(proc_test::AllBytes(applied), proc_test::AllBytes(want));

  e.FFT_Selection->Clear();
  e.FFT_Selection->Write("\x01\x02\x03\x04", 4);
  applied.Assign(&b);
  EXPECT_FALSE(IEApplyImageEffect(&applied, e, ProgressInit(nullptr, nullptr, nullptr)));
  EXPECT_EQ(proc_test::AllBytes(applied), proc_test::AllBytes(b));
}

TEST(FourierImageCommands, ClearZoneWorksInsideTheSelection) {
  TSelectedPart s(40, 30, 5, 4, 24, 19);
  FTClearZoneCore(&s.region, 0, 0, 200, 200, false, nullptr, nullptr);
  s.proc.FTClearZone(0, 0, 200, 200, false);
  EXPECT_EQ(s.proc.UndoCount(), 1);
  ASSERT_TRUE(s.ViewMatches());
}

}  // namespace
