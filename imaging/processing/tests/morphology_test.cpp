// Morphology: dilation and erosion of colour and 1-bit images, the order in
// which equal neighbours win, the selection's rectangle as the border, and
// ImageMagick's square-kernel morphology as an outside check on grey images.
#include "imaging/processing/morphology/morphology.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

namespace {

using proc_test::AllBytes;

const TRGB kBlack{0, 0, 0}, kWhite{255, 255, 255};

std::unique_ptr<TIEBitmap> Solid(int32_t w, int32_t h, TIEPixelFormat f, int32_t value) {
  auto b = std::make_unique<TIEBitmap>();
  b->Allocate(w, h, f, value);
  return b;
}

void Put(TIEBitmap& b, int32_t x, int32_t y, bool white) {
  if (b.PixelFormat() == ie1g)
    b.SetPixels_ie1g(x, y, white);
  else
    b.SetPixels_ie24RGB(x, y, white ? kWhite : kBlack);
}

bool IsWhite(TIEBitmap& b, int32_t x, int32_t y) {
  return b.PixelFormat() == ie1g ? b.GetPixels_ie1g(x, y) : b.GetPixels_ie24RGB(x, y) == kWhite;
}

// The white pixels of b as a picture of rows ('#' white, '.' black).
std::vector<std::string> Picture(TIEBitmap& b) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < b.Height(); ++y) {
    std::string r;
    for (int32_t x = 0; x < b.Width(); ++x) r += IsWhite(b, x, y) ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

struct TSpotCase {
  const char* Name;
  std::function<void(TVazuzAdProc&)> Run;
  bool WhiteBackground;  // an isolated black pixel instead of a white one
  std::vector<std::string> Expected;
};

TEST(Morphology, IsolatedPixelsGrowAndVanish) {
  const std::vector<std::string> square = {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."};
  const std::vector<std::string> allBlack(7, "......."), allWhite(7, "#######");
  const TSpotCase cases[] = {
      {"Maximum 1", [](TVazuzAdProc& p) { p.Maximum(1); }, false, square},
      {"Minimum 1", [](TVazuzAdProc& p) { p.Minimum(1); }, false, allBlack},
      {"Opening 1", [](TVazuzAdProc& p) { p.Opening(1); }, false, allBlack},
      {"Closing 1 keeps a lone white pixel", [](TVazuzAdProc& p) { p.Closing(1); }, false,
       {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
      {"Closing 1 fills a lone black pixel", [](TVazuzAdProc& p) { p.Closing(1); }, true, allWhite},
      {"Maximum 0", [](TVazuzAdProc& p) { p.Maximum(0); }, false,
       {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
      {"Maximum 2 reaches the border", [](TVazuzAdProc& p) { p.Maximum(2); }, false,
       {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
  };
  for (TIEPixelFormat f : {ie24RGB, ie1g})
    for (const TSpotCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (f == ie1g ? " (1 bit)" : " (24 bit)"));
      auto b = Solid(7, 7, f, c.WhiteBackground ? (f == ie1g ? 1 : 0xFFFFFF) : 0);
      Put(*b, 3, 3, !c.WhiteBackground);
      auto proc = TVazuzAdProc::CreateFromBitmap(b.get());
      c.Run(*proc);
      EXPECT_EQ(b->PixelFormat(), f);
      EXPECT_EQ(Picture(*b), c.Expected);
    }
}

TEST(Morphology, OneBitRegionKeepsTheBitsAroundIt) {
  // A region that starts and ends inside a byte: the bits beside it stay.
  auto b = Solid(20, 3, ie1g, 0);
  b->SetPixels_ie1g(7, 1, true);
  b->SetPixels_ie1g(0, 0, true);
  b->SetPixels_ie1g(19, 2, true);
  IEMorphology(b.get(), 1, kMorphMaximum, 5, 0, 11, 3, nullptr, nullptr);
  EXPECT_EQ(Picture(*b), (std::vector<std::string>{"#.....###...........", "......###...........",
                                                   "......###..........#"}));
}

TEST(Morphology, ColoursMoveWholeAndTheFirstOfEqualsWins) {
  // (80, 0, 0) and (0, 0, 200) share grey 16 with the default weights.
  const TRGB a{0, 0, 80}, bl{200, 0, 0}, red{0, 0, 255}, green{0, 255, 0};
  struct Case {
    const char* Name;
    TPoint PosA;
    TRGB ColorA;
    TPoint PosB;
    TRGB ColorB;
    TRGB Winner;
  } cases[] = {
      {"upper row first", {1, 3}, a, {3, 1}, bl, bl},
      {"then the left column", {1, 1}, a, {3, 1}, bl, a},
      {"green is brighter than red", {1, 1}, red, {3, 3}, green, green},
  };
  int32_t r, g, bb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(r, g, bb);
  ASSERT_EQ(r, 21);
  ASSERT_EQ(g, 71);
  ASSERT_EQ(bb, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto b = Solid(5, 5, ie24RGB, 0);
    b->SetPixels_ie24RGB(c.PosA.X, c.PosA.Y, c.ColorA);
    b->SetPixels_ie24RGB(c.PosB.X, c.PosB.Y, c.ColorB);
    IEMorphology(b.get(), 1, kMorphMaximum, 0, 0, 5, 5, nullptr, nullptr);
    EXPECT_EQ(b->GetPixels_ie24RGB(2, 2), c.Winner);
  }
  // Minimum: of two equally dark neighbours the first met wins as well.
  auto b = Solid(5, 5, ie24RGB, 0xFFFFFF);
  b->SetPixels_ie24RGB(3, 1, bl);
  b->SetPixels_ie24RGB(1, 3, a);
  IEMorphology(b.get(), 1, kMorphMinimum, 0, 0, 5, 5, nullptr, nullptr);
  EXPECT_EQ(b->GetPixels_ie24RGB(2, 2), bl);
}

TEST(Morphology, SelectionRectangleIsTheBorder) {
  TFakeView view;
  view.Image.Allocate(12, 10, ie24RGB, 0);
  view.Image.SetPixels_ie24RGB(2, 4, kWhite);   // just left of the selection: never read
  view.Image.SetPixels_ie24RGB(3, 2, kWhite);   // inside, on its top row
  view.Select(3, 2, 8, 7);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLocation(ieMemory);
  proc.Maximum(1);
  EXPECT_EQ(Picture(view.Image), (std::vector<std::string>{
                                     "............",
                                     "............",
                                     "...##.......",
                                     "...##.......",
                                     "..#.........",
                                     "............",
                                     "............",
                                     "............",
                                     "............",
                                     "............",
                                 }));
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Maximum"));
  TIEUndoSource source;
  int32_t op, index;
  String caption;
  proc.GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(op, 62);
  proc.Undo();
  EXPECT_FALSE(IsWhite(view.Image, 4, 3));
}

TEST(Morphology, OperationIdentifiersAndGreyImages) {
  struct Case {
    std::function<void(TVazuzAdProc&)> Run;
    const char* Caption;
    int32_t Op;
  } cases[] = {{[](TVazuzAdProc& p) { p.Maximum(1); }, "Maximum", 62},
               {[](TVazuzAdProc& p) { p.Minimum(1); }, "Minimum", 66},
               {[](TVazuzAdProc& p) { p.Opening(1); }, "Opening", 69},
               {[](TVazuzAdProc& p) { p.Closing(1); }, "Closing", 21}};
  for (const Case& c : cases)
    for (bool convert : {true, false}) {
      SCOPED_TRACE(std::string(c.Caption) + (convert ? " converting" : " not converting"));
      TIEBitmap image;
      image.Allocate(5, 5, ie8g, 0);
      image.SetPixels_ie8(2, 2, 255);
      TVazuzAdProc proc;
      proc.SetAttachedIEBitmap(&image);
      proc.SetUndoLocation(ieMemory);
      proc.SetAutoConvertFormat(convert);
      c.Run(proc);
      if (convert) {
        EXPECT_TRUE(image.PixelFormat() == ie24RGB || image.PixelFormat() == ie1g);
        ASSERT_EQ(proc.UndoCount(), 1);
        EXPECT_EQ(proc.UndoCaptions(0), QString::fromLatin1(c.Caption));
        TIEUndoSource source;
        int32_t op, index;
        String caption;
        proc.GetUndoInfo(0, source, op, caption, index);
        EXPECT_EQ(op, c.Op);
      } else {
        EXPECT_EQ(image.PixelFormat(), ie8g);
        EXPECT_EQ(image.GetPixels_ie8(2, 2), 255);
        EXPECT_EQ(image.GetPixels_ie8(1, 2), 0);
        EXPECT_EQ(proc.UndoCount(), 0) << "no undo for an operation that does not run";
      }
    }
}

TEST(Morphology, ProgressRisesToTheEndOnTheCallingThread) {
  for (int32_t kind : {kMorphMaximum, kMorphOpening}) {
    TIEBitmap b;
    proc_test::FillPattern(b, 320, 240);
    std::vector<int32_t> seen;
    const auto caller = std::this_thread::get_id();
    bool otherThread = false;
    TIEProgressEvent progress = [&](TObject*, int32_t per) {
      seen.push_back(per);
      otherThread |= std::this_thread::get_id() != caller;
    };
    IEMorphology(&b, 1, kind, 0, 0, 320, 240, progress, nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(otherThread);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
  }
  // Two rows: the per-row step would pass 100 on the last one.
  TIEBitmap small;
  proc_test::FillPattern(small, 5, 2);
  int32_t highest = 0;
  IEMorphology(&small, 1, kMorphClosing, 0, 0, 5, 2, [&](TObject*, int32_t per) { highest = std::max(highest, per); },
               nullptr);
  EXPECT_EQ(highest, 100);
}

TEST(Morphology, SameResultOnAnyThreadCountAndInATemporaryFile) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const int64_t oldMin = s->ImageProcThreadsMinSize();
  const int32_t oldMax = s->ImageProcMaxThreads();
  TIEBitmap src;
  proc_test::FillPattern(src, 97, 61, 3);
  std::vector<uint8_t> first;
  struct Case {
    int32_t Threads;
    TIELocation Location;
  } cases[] = {{1, ieMemory}, {3, ieMemory}, {8, ieMemory}, {4, ieFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Threads);
    s->SetImageProcThreadsMinSize(c.Threads == 1 ? INT64_MAX : 1);
    s->SetImageProcMaxThreads(c.Threads);
    TIEBitmap work;
    // A minimum file size of -1 puts every image into a temporary file.
    work.SetMinFileSize(c.Location == ieFile ? -1 : int64_t(1) << 40);
    work.Allocate(97, 61, ie24RGB, 0);
    src.CopyRectTo(&work, 0, 0, 0, 0, 97, 61, false);
    ASSERT_EQ(work.Location(), c.Location);
    IEMorphology(&work, 2, kMorphClosing, 5, 3, 90, 58, nullptr, nullptr);
    if (first.empty()) {
      first = AllBytes(work);
    } else {
      EXPECT_EQ(AllBytes(work), first);
    }
  }
  s->SetImageProcThreadsMinSize(oldMin);
  s->SetImageProcMaxThreads(oldMax);
}

// Grey pictures (red = green = blue) have the pixel's own level as grey, so
// that ImageMagick's square kernels give the same bytes: the maximum of
// equal values is the value whichever position wins, and both sides repeat
// the edge pixels.
TEST(Morphology, MatchesImageMagickOnGreyImages) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const int32_t w = 300, h = 230;  // large enough to be split over threads
  std::mt19937 gen(7);
  TIEBitmap src;
  src.Allocate(w, h, ie24RGB, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Blobs and noise, so that both kinds of structure meet the kernel.
      const uint8_t v = uint8_t(((x / 9 + y / 7) % 3 == 0 ? 200 : 40) + gen() % 40);
      src.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
    }
  struct Case {
    int32_t Kind;
    const char* Method;
    int32_t Radius;
  } cases[] = {{kMorphMaximum, "Dilate", 1}, {kMorphMinimum, "Erode", 2}, {kMorphOpening, "Open", 1},
               {kMorphClosing, "Close", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Method);
    TIEBitmap ours;
    ours.Assign(&src);
    IEMorphology(&ours, c.Radius, c.Kind, 0, 0, w, h, nullptr, nullptr);
    proc_test::TPnm theirs;
    ASSERT_TRUE(proc_test::Magick(proc_test::ToPnm(src),
                                  {QStringLiteral("-morphology"), QString::fromLatin1(c.Method),
                                   QStringLiteral("Square:%1").arg(c.Radius)},
                                  theirs));
    proc_test::TPnm mine = proc_test::ToPnm(ours);
    ASSERT_EQ(theirs.Width, w);
    ASSERT_EQ(theirs.Height, h);
    if (theirs.Channels == 1) {
      // ImageMagick writes a grey picture as PGM: compare one channel.
      std::vector<uint8_t> gray;
      for (size_t i = 0; i < mine.Data.size(); i += 3) gray.push_back(mine.Data[i]);
      mine.Data = gray;
    }
    EXPECT_TRUE(mine.Data == theirs.Data);
  }
}

}  // namespace
