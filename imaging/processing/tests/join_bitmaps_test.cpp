// The join command: placement checked against ImageMagick's -append, the
// strip search through the processing object, missing sources and the
// image itself as a source, sources left as they were, alpha over the
// background, no undo entry and the refusals.
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using proc_test::AllBytes;
using proc_test::FillPattern;
using proc_test::ToPnm;

// ImageMagick's join of two images, centred across the join on Background
// ("#rrggbb"); false when the tool is missing or fails.
bool MagickJoin(TIEBitmap& a, TIEBitmap& b, bool Vertical, const char* Background, outside_tools::TPnm& Out) {
  QTemporaryDir dir;
  const QString pa = dir.filePath(QStringLiteral("a.pnm")), pb = dir.filePath(QStringLiteral("b.pnm"));
  if (!outside_tools::WriteFileBytes(pa, outside_tools::EncodePnm(ToPnm(a))) ||
      !outside_tools::WriteFileBytes(pb, outside_tools::EncodePnm(ToPnm(b))))
    return false;
  const auto r = outside_tools::RunInstalledTool(
      QStringLiteral("convert"), {pa, pb, QStringLiteral("-background"), QString::fromLatin1(Background),
                                  QStringLiteral("-gravity"), QStringLiteral("center"),
                                  Vertical ? QStringLiteral("-append") : QStringLiteral("+append"),
                                  QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("ppm:-")});
  return r.Ok() && outside_tools::ParsePnm(r.Out, Out);
}

TEST(JoinBitmaps, PlacementAgreesWithImageMagick) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  struct {
    int32_t w1, h1, w2, h2;
    bool Vertical;
  } cases[] = {
      {100, 50, 100, 50, true},  // the first on top
      {100, 50, 80, 50, true},   // the narrower one starts at x = 10
      {40, 30, 60, 50, true},
      {30, 40, 20, 60, false},   // side by side, centred across the height
      {25, 25, 25, 25, false},
  };
  for (const auto& c : cases) {
    TIEBitmap a, b;
    FillPattern(a, c.w1, c.h1, 3);
    FillPattern(b, c.w2, c.h2, 4);
    outside_tools::TPnm expected;
    ASSERT_TRUE(MagickJoin(a, b, c.Vertical, "#00ff00", expected));
    TIEBitmap dest(5, 5, ie24RGB, 0.0);
    auto p = TVazuzAdProc::CreateFromBitmap(&dest);
    EXPECT_EQ(p->JoinBitmaps(&a, &b, c.Vertical, clLime), 0);
    const outside_tools::TPnm ours = ToPnm(dest);
    EXPECT_EQ(ours.Width, expected.Width) << c.w1 << "x" << c.h1;
    EXPECT_EQ(ours.Height, expected.Height) << c.w1 << "x" << c.h1;
    EXPECT_TRUE(ours.Data == expected.Data) << c.w1 << "x" << c.h1 << " with " << c.w2 << "x" << c.h2;
  }
}

// Noise of its own per seed, so that no strip matches by chance.
void Noise(TIEBitmap& b, int32_t w, int32_t h, uint32_t seed) {
  b.Allocate(w, h, ie24RGB, 0.0);
  uint32_t s = seed;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8)});
    }
}

TEST(JoinBitmaps, StripSearchLeavesTheSharedRowsOutOnce) {
  struct {
    bool Vertical, Exhaustive;
    int32_t Shared, Result;
  } cases[] = {
      {true, false, 12, 12}, {true, true, 12, 12}, {false, false, 7, 7}, {false, true, 7, 7}, {true, true, 0, 0},
  };
  for (const auto& c : cases) {
    TIEBitmap a, b;
    Noise(a, 40, 40, 11);
    Noise(b, 40, 40, 12);
    // The end of a repeated at the start of b.
    if (c.Vertical)
      a.CopyRectTo(&b, 0, 40 - c.Shared, 0, 0, 40, c.Shared);
    else
      a.CopyRectTo(&b, 40 - c.Shared, 0, 0, 0, c.Shared, 40);
    const std::vector<uint8_t> aBefore = AllBytes(a), bBefore = AllBytes(b);
    TIEBitmap dest(1, 1, ie24RGB, 0.0);
    auto p = TVazuzAdProc::CreateFromBitmap(&dest);
    p->SetAutoUndo(true);
    std::vector<int32_t> seen;
    p->OnProgress = [&](TObject*, int32_t v) { seen.push_back(v); };
    EXPECT_EQ(p->JoinBitmaps(&a, &b, c.Vertical, clBlack, true, 0.99, c.Exhaustive, 1.0), c.Result)
        << c.Vertical << c.Exhaustive;
    EXPECT_EQ(dest.Width(), c.Vertical ? 40 : 80 - c.Result);
    EXPECT_EQ(dest.Height(), c.Vertical ? 80 - c.Result : 40);
    EXPECT_EQ(AllBytes(a), aBefore);
    EXPECT_EQ(AllBytes(b), bBefore);
    EXPECT_EQ(p->UndoCount(), 0) << "the join takes no undo entry";
    // Progress runs over the strip heights up to half the smaller height;
    // the end-of-work notice adds its 100.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(seen[seen.size() - 2], c.Exhaustive || c.Result == 0 ? 100 : int(std::nearbyint(c.Result * 100.0 / 20)));
    // b follows right after a's kept part.
    if (c.Vertical)
      EXPECT_EQ(dest.GetPixels_ie24RGB(5, 40 - c.Result), b.GetPixels_ie24RGB(5, 0));
    else
      EXPECT_EQ(dest.GetPixels_ie24RGB(40 - c.Result, 5), b.GetPixels_ie24RGB(0, 5));
  }
}

TEST(JoinBitmaps, MissingSourceOrItselfJoinsACopy) {
  for (int mode = 0; mode < 3; ++mode) {
    TIEBitmap img;
    Noise(img, 20, 10, 5);
    TIEBitmap other;
    Noise(other, 20, 10, 6);
    const TRGB first = img.GetPixels_ie24RGB(3, 4), second = other.GetPixels_ie24RGB(3, 4);
    auto p = TVazuzAdProc::CreateFromBitmap(&img);
    if (mode == 0) p->JoinBitmaps(nullptr, &other, true, clBlack);  // itself on top
    if (mode == 1) p->JoinBitmaps(&other, nullptr, true, clBlack);  // itself below
    if (mode == 2) p->JoinBitmaps(&img, &img, false, clBlack);      // twice side by side
    ASSERT_EQ(img.Width(), mode == 2 ? 40 : 20) << mode;
    ASSERT_EQ(img.Height(), mode == 2 ? 10 : 20) << mode;
    EXPECT_EQ(img.GetPixels_ie24RGB(3, 4), mode == 1 ? second : first) << mode;
    if (mode == 2) {
      EXPECT_EQ(img.GetPixels_ie24RGB(23, 4), first);
    }
    else EXPECT_EQ(img.GetPixels_ie24RGB(3, 14), mode == 0 ? second : first) << mode;
  }
}

TEST(JoinBitmaps, AlphaSourceBlendsOverTheBackground) {
  TIEBitmap a;
  a.Allocate(10, 10, TColor(0x0000FF), 255);  // red
  TIEBitmap* alpha = a.AlphaChannel();
  alpha->Fill(0.0);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 10; ++x) alpha->SetPixels_ie8(x, y, 255);
  alpha->SyncFull();
  TIEBitmap b(10, 10, ie24RGB, 0.0);
  TIEBitmap dest(1, 1, ie24RGB, 0.0);
  auto p = TVazuzAdProc::CreateFromBitmap(&dest);
  p->JoinBitmaps(&a, &b, true, clBlue);
  const TRGB opaque = dest.GetPixels_ie24RGB(5, 2), clear = dest.GetPixels_ie24RGB(5, 7);
  EXPECT_EQ(opaque.r, 255);
  EXPECT_EQ(opaque.b, 0);
  EXPECT_EQ(clear.r, 0) << "the transparent half shows the background";
  EXPECT_EQ(clear.b, 255);
}

TEST(JoinBitmaps, RefusalsAndNotices) {
  struct TEmptyView : TFakeView {
    bool IsIEBitmapValid() override { return false; }
  } view;
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  TIEBitmap a(4, 4, ie24RGB, 0.0);
  try {
    proc.JoinBitmaps(&a, &a, true, clBlack);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Active layer does not contain bitmap"));
  }
  // A format that may not be converted: 0 and nothing changes.
  TIEBitmap grey(6, 6, ie8g, 0.0);
  auto p = TVazuzAdProc::CreateFromBitmap(&grey);
  p->SetAutoConvertFormat(false);
  int32_t finished = 0;
  p->OnFinishWork = [&](TObject*) { ++finished; };
  EXPECT_EQ(p->JoinBitmaps(&a, &a, true, clBlack), 0);
  EXPECT_EQ(grey.Width(), 6);
  EXPECT_EQ(finished, 0);
  p->SetAutoConvertFormat(true);
  EXPECT_EQ(p->JoinBitmaps(&a, &a, true, clBlack), 0);
  EXPECT_EQ(grey.Height(), 8);
  EXPECT_EQ(finished, 1);
}

}  // namespace
