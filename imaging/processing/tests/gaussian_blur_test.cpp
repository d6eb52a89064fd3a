// The Gaussian blur: kernel widths, neutral cases, and the result against
// ImageMagick's -gaussian-blur.
#include "imaging/processing/filter/gaussian_blur.h"

#include "imaging/processing/tests/processing_test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace proc_test;

TEST(GaussianKernel, HalfWidthFollowsTheRadius) {
  const std::pair<double, int32_t> cases[] = {{0.1, 1}, {1, 4}, {2, 9}, {5, 21}, {10, 41}, {20, 79}, {30, 100}, {80, 100}};
  for (auto [radius, half] : cases) {
    TIEGaussianKernel k;
    IEMakeGaussianKernel(k, radius);
    EXPECT_EQ(k.HalfWidth, half) << radius;
  }
  TIEGaussianKernel k;
  IEMakeGaussianKernel(k, 0.1);
  EXPECT_EQ(k.Tap(0), 65536);
}

TEST(GaussianBlur, NeutralCasesLeaveThePixels) {
  TIEBitmap image;
  FillPattern(image, 30, 20);
  const std::vector<uint8_t> before = AllBytes(image);
  for (double r : {0.0, -3.0, 0.1}) {
    IEGaussianBlur(&image, r, TIEProgressEvent(), nullptr);
    EXPECT_EQ(AllBytes(image), before) << r;
  }
  TIEBitmap uniform(25, 25, ie24RGB, double(TColor(0x406080)));
  const std::vector<uint8_t> flat = AllBytes(uniform);
  for (double r : {1.0, 7.5, 40.0}) {
    IEGaussianBlur(&uniform, r, TIEProgressEvent(), nullptr);
    EXPECT_EQ(AllBytes(uniform), flat) << r;
  }
  TIEBitmap white(20, 20, ie8g, 255.0);  // taps summing above 65536 stay inside a byte
  IEGaussianBlur(&white, 20, TIEProgressEvent(), nullptr);
  EXPECT_EQ(white.GetPixels_ie8(10, 10), 255);
}

TEST(GaussianBlur, AOnePixelWideImageBlursOnlyDownwards) {
  TIEBitmap column(1, 20, ie8g, 0.0);
  column.SetPixels_ie8(0, 10, 255);
  IEGaussianBlur(&column, 2, TIEProgressEvent(), nullptr);
  EXPECT_LT(column.GetPixels_ie8(0, 10), 255);
  EXPECT_GT(column.GetPixels_ie8(0, 11), 0);
}

TEST(GaussianBlur, OtherFormatsAreLeftAlone) {
  TIEBitmap image(8, 8, ie16g, 0.0);
  image.SetPixels_ie16g(4, 4, 60000);
  IEGaussianBlur(&image, 2, TIEProgressEvent(), nullptr);
  EXPECT_EQ(image.GetPixels_ie16g(4, 4), 60000);
}

// The whole-image blur gives the bytes of the one-line filter run along
// every row and then down every column. The sizes reach past a work chunk
// of samples, fall under the kernel's width, and come down to one pixel.
TEST(GaussianBlur, EqualsTheLineFilterAlongRowsThenColumns) {
  const struct {
    int32_t W, H;
    double Radius;
  } cases[] = {{700, 9, 2.0}, {9, 130, 5.0}, {1, 1, 3.0}, {1, 40, 1.0}, {40, 1, 1.0}, {25, 17, 30.0}, {6, 5, 0.4}};
  for (const auto& c : cases) {
    for (TIEPixelFormat f : {ie24RGB, ie8g}) {
      SCOPED_TRACE(QString::fromLatin1("%1 x %2 radius %3 format %4").arg(c.W).arg(c.H).arg(c.Radius).arg(int(f))
                       .toStdString());
      TIEBitmap image;
      FillPattern(image, c.W, c.H, 7);
      image.SetPixelFormat(f);
      const size_t C = f == ie8g ? 1 : 3, rowBytes = size_t(c.W) * C;
      TIEGaussianKernel k;
      IEMakeGaussianKernel(k, c.Radius);
      auto line = [&](const uint8_t* src, uint8_t* dst, int32_t n) {
        if (C == 1)
          IEGaussianRow8(k, src, dst, n);
        else
          IEGaussianRow24(k, src, dst, n);
      };
      std::vector<uint8_t> expected = AllBytes(image), in, out;
      for (int32_t y = 0; y < c.H; ++y) {
        in.assign(expected.begin() + ptrdiff_t(size_t(y) * rowBytes), expected.begin() + ptrdiff_t(size_t(y + 1) * rowBytes));
        out.resize(in.size());
        line(in.data(), out.data(), c.W);
        std::copy(out.begin(), out.end(), expected.begin() + ptrdiff_t(size_t(y) * rowBytes));
      }
      for (int32_t x = 0; x < c.W; ++x) {
        in.resize(size_t(c.H) * C);
        out.resize(in.size());
        for (int32_t y = 0; y < c.H; ++y)
          for (size_t b = 0; b < C; ++b) in[size_t(y) * C + b] = expected[size_t(y) * rowBytes + size_t(x) * C + b];
        line(in.data(), out.data(), c.H);
        for (int32_t y = 0; y < c.H; ++y)
          for (size_t b = 0; b < C; ++b) expected[size_t(y) * rowBytes + size_t(x) * C + b] = out[size_t(y) * C + b];
      }
      IEGaussianBlur(&image, c.Radius, TIEProgressEvent(), nullptr);
      EXPECT_TRUE(AllBytes(image) == expected);
    }
  }
}

// The same Gaussian of standard deviation r, edges repeated on both sides;
// ours rounds taps to 1/65536 and each pass to a byte, ImageMagick keeps
// 16 bits between its passes: the results differ by at most a level or two
// (measured about 50 dB). Bound 45 dB; half the radius stays under 42.
TEST(GaussianBlur, MatchesImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  for (double r : {1.0, 2.5, 6.0}) {
    for (TIEPixelFormat f : {ie24RGB, ie8g}) {
      SCOPED_TRACE(QString::fromLatin1("radius %1 format %2").arg(r).arg(int(f)).toStdString());
      // Coarse random blocks: detail at every scale the radii reach.
      TIEBitmap image(120, 90, ie24RGB, 0.0);
      uint32_t seed = 11;
      for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 120; ++x) {
          seed = seed * 1664525u + 1013904223u;
          const uint8_t v = uint8_t(((x / 3 + y / 2) % 5) * 50 + (seed >> 28));
          image.SetPixels_ie24RGB(x, y, TRGB{v, uint8_t(255 - v), uint8_t(v / 2 + 60)});
        }
      if (f == ie8g) image.SetPixelFormat(ie8g);
      TPnm theirs;
      ASSERT_TRUE(Magick(ToPnm(image), {"-gaussian-blur", QString::fromLatin1("0x%1").arg(r)}, theirs));
      TIEBitmap blurred(&image), half(&image);
      IEGaussianBlur(&blurred, r, TIEProgressEvent(), nullptr);
      IEGaussianBlur(&half, r / 2, TIEProgressEvent(), nullptr);
      const double psnr = Psnr(ToPnm(blurred), theirs);
      RecordProperty(QString::fromLatin1("psnr_%1_%2").arg(r).arg(int(f)).toStdString(),
                     QString::number(psnr, 'f', 2).toStdString());
      EXPECT_GE(psnr, 45.0);
      EXPECT_LT(Psnr(ToPnm(half), theirs), 42.0);  // the bound tells the radius
    }
  }
}

TEST(GaussianBlur, ReportsRisingProgress) {
  TIEBitmap image;
  FillPattern(image, 50, 30);
  std::vector<int32_t> seen;
  IEGaussianBlur(&image, 2, [&](TObject*, int32_t per) { seen.push_back(per); }, nullptr);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_LE(seen.back(), 100);
}

// The rows of an image in memory are shared out over the worker pool; the
// bytes must be those of one thread working down the image, and of an image
// kept in a file (whose rows are reached one at a time).
TEST(GaussianBlur, TheResultDoesNotDependOnTheThreadsOrWhereTheRowsAre) {
  for (TIEPixelFormat format : {ie24RGB, ie8g}) {
    TIEBitmap source;
    FillPattern(source, 173, 131);
    source.SetPixelFormat(format);
    std::vector<uint8_t> first;
    for (int32_t threads : {1, 2, 3, 4, 7, 16})
      for (bool inFile : {false, true}) {
        SCOPED_TRACE(testing::Message() << "format " << int(format) << ", " << threads << " threads"
                                        << (inFile ? ", in a file" : ""));
        TThreadCount count(threads);
        TIEBitmap image;
        if (inFile) image.SetMinFileSize(0);
        image.Assign(&source);
        if (inFile) image.SetLocation(ieFile);
        ASSERT_EQ(image.Location(), inFile ? ieFile : ieMemory);
        IEGaussianBlur(&image, 3.5, TIEProgressEvent(), nullptr);
        if (first.empty())
          first = AllBytes(image);
        else
          EXPECT_EQ(AllBytes(image), first);
      }
  }
}

TEST(GaussianBlur, ProgressRisesOnTheCallingThreadWhateverTheThreads) {
  const std::thread::id caller = std::this_thread::get_id();
  for (int32_t threads : {1, 4}) {
    TThreadCount count(threads);
    TIEBitmap image;
    FillPattern(image, 300, 200);
    std::vector<int32_t> seen;
    int offThread = 0;
    IEGaussianBlur(
        &image, 2,
        [&](TObject*, int32_t per) {
          seen.push_back(per);
          if (std::this_thread::get_id() != caller) ++offThread;
        },
        nullptr);
    ASSERT_FALSE(seen.empty()) << threads;
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << threads;
    EXPECT_LE(seen.back(), 100);
    EXPECT_EQ(offThread, 0) << threads;
  }
}

}  // namespace
