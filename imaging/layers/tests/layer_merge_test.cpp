// Merging two layers: geometry of the result, alpha weighting, masks, and
// ImageMagick's Over compositing as an outside judge of normal merging.
#include "imaging/layers/layer_merge.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/settings/ie_global_settings.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// A W x H picture with alpha: colours and alpha vary over the area.
std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, int Seed, bool Alpha) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 23 + Seed), uint8_t(y * 31 + Seed * 3), uint8_t((x + y) * 11 + 60)});
  if (Alpha) {
    TIEBitmap* a = b->AlphaChannel();
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) a->SetPixels_ie8(x, y, uint8_t((x * 40 + y * 17 + Seed * 50) % 256));
  }
  return b;
}

TIEImageLayer* AddLayer(FakeLayerOwner& O, std::unique_ptr<TIEBitmap> B, int32_t X, int32_t Y) {
  auto* l = O.Add<TIEImageLayer>();
  l->SetBitmapEx(std::move(B));
  l->SetPosX(X), l->SetPosY(Y);
  return l;
}

uint8_t AlphaAt(TIEBitmap& B, int32_t X, int32_t Y) {
  TIEBitmap* a = B.AlphaChannelOpt();
  return a ? a->GetPixels_ie8(X, Y) : 255;
}

TEST(LayerMerge, ResultRectangleAndCoverage) {
  struct TCase {
    const char* What;
    int32_t UpX, UpY;
    bool Crop, UpVisible;
    int32_t W, H;
    // A pixel of the result and what covers it: 0 none, 1 lower, 2 upper, 3 both.
    int32_t Px, Py, Cover;
  };
  const TCase cases[] = {
      {"upper inside", 2, 2, false, true, 10, 8, 3, 3, 3},
      {"upper left and above", -3, -2, false, true, 13, 10, 0, 0, 2},
      {"upper left and above, cropped", -3, -2, true, true, 10, 8, 0, 0, 3},
      {"upper right and below", 8, 6, false, true, 12, 10, 11, 0, 0},
      {"upper right and below, lower only", 8, 6, false, true, 12, 10, 1, 1, 1},
      {"invisible upper", 2, 2, false, false, 10, 8, 3, 3, 1},
      {"invisible upper outside the lower", 8, 6, false, false, 12, 10, 10, 9, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakeLayerOwner o;
    TIEImageLayer* lo = AddLayer(o, Picture(10, 8, 1, false), 0, 0);
    TIEImageLayer* up = AddLayer(o, Picture(4, 4, 2, false), c.UpX, c.UpY);
    up->SetVisible(c.UpVisible);
    TIEBitmap dest;
    IEMergeLayers(lo, up, nullptr, dest, rfNone, clWhite, false, c.Crop);
    ASSERT_EQ(dest.Width(), c.W);
    ASSERT_EQ(dest.Height(), c.H);
    const int32_t ox = std::max(0, -c.UpX) * !c.Crop, oy = std::max(0, -c.UpY) * !c.Crop;
    switch (c.Cover) {
      case 0:
        EXPECT_EQ(AlphaAt(dest, c.Px, c.Py), 0);
        EXPECT_EQ(dest.GetPixels_ie24RGB(c.Px, c.Py), (TRGB{255, 255, 255}));
        break;
      case 1:
        EXPECT_EQ(AlphaAt(dest, c.Px, c.Py), 255);
        EXPECT_EQ(dest.GetPixels_ie24RGB(c.Px, c.Py), lo->Bitmap()->GetPixels_ie24RGB(c.Px - ox, c.Py - oy));
        break;
      default: {
        EXPECT_EQ(AlphaAt(dest, c.Px, c.Py), 255);
        const int32_t ux = c.Px - ox - c.UpX, uy = c.Py - oy - c.UpY;
        EXPECT_EQ(dest.GetPixels_ie24RGB(c.Px, c.Py), up->Bitmap()->GetPixels_ie24RGB(ux, uy));
      }
    }
  }
}

// Effect sizes come from layers files and may be anything: far beyond the
// 32-bit range they are held to it instead of overflowing the conversion.
TEST(LayerMerge, HugeEffectSizesFromAFileMergeWithoutOverflow) {
  for (const double size : {1e90, -1e90}) {
    SCOPED_TRACE(size);
    FakeLayerOwner o;
    TIEImageLayer* lo = AddLayer(o, Picture(10, 8, 1, false), 0, 0);
    TIEImageLayer* up = AddLayer(o, Picture(4, 4, 2, false), 2, 2);
    up->InnerGlow.Enabled = true;
    up->InnerGlow.Radius = size;
    TIEBitmap dest;
    try {
      IEMergeLayers(lo, up, nullptr, dest, rfNone, clWhite, false, true);
      EXPECT_EQ(dest.Width(), 10);
    } catch (const EIEException& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
}

TEST(LayerMerge, HalfOpacityAveragesAndOpaqueResultDropsAlpha) {
  FakeLayerOwner o;
  auto white = std::make_unique<TIEBitmap>(4, 4, ie24RGB);
  white->Fill(double(clWhite));
  auto black = std::make_unique<TIEBitmap>(4, 4, ie24RGB);
  black->Fill(double(clBlack));
  TIEImageLayer* lo = AddLayer(o, std::move(white), 0, 0);
  TIEImageLayer* up = AddLayer(o, std::move(black), 0, 0);
  up->SetOpacity(0.5);
  TIEBitmap dest;
  IEMergeLayers(lo, up, nullptr, dest, rfNone, clWhite, false, false);
  EXPECT_EQ(dest.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(dest.GetPixels_ie24RGB(1, 1), (TRGB{128, 128, 128}));  // 127.5 rounds to even
}

TEST(LayerMerge, MaskShapesTheUpperLayer) {
  FakeLayerOwner o;
  TIEImageLayer* lo = AddLayer(o, Picture(8, 8, 1, false), 0, 0);
  TIEImageLayer* up = AddLayer(o, Picture(8, 8, 2, false), 0, 0);
  auto m = std::make_unique<TIEBitmap>(4, 8, ie8g);
  m->Fill(255.0);
  TIEImageLayer* mask = AddLayer(o, std::move(m), 0, 0);
  mask->SetIsMask(true);
  TIEBitmap dest;
  IEMergeLayers(lo, up, mask, dest, rfNone, clWhite, false, false);
  EXPECT_EQ(dest.GetPixels_ie24RGB(1, 1), up->Bitmap()->GetPixels_ie24RGB(1, 1));  // inside the mask
  EXPECT_EQ(dest.GetPixels_ie24RGB(6, 1), lo->Bitmap()->GetPixels_ie24RGB(6, 1));  // outside it
}

TEST(LayerMerge, MaskUnionKeepsTheLargerValue) {
  FakeLayerOwner o;
  auto a = std::make_unique<TIEBitmap>(4, 4, ie8g);
  a->Fill(100.0);
  auto b = std::make_unique<TIEBitmap>(4, 4, ie8g);
  b->Fill(200.0);
  TIEImageLayer* ma = AddLayer(o, std::move(a), 2, 2);
  TIEImageLayer* mb = AddLayer(o, std::move(b), 4, 0);
  ma->MergeMaskLayer(*mb);
  EXPECT_EQ(ma->PosX(), 2);
  EXPECT_EQ(ma->PosY(), 0);
  ASSERT_EQ(ma->Bitmap()->Width(), 6);
  ASSERT_EQ(ma->Bitmap()->Height(), 6);
  struct TPx {
    int32_t X, Y, V;
  };
  for (const TPx& p : {TPx{0, 2, 100}, TPx{3, 3, 200}, TPx{0, 0, 0}, TPx{5, 0, 200}, TPx{5, 5, 0}})
    EXPECT_EQ(ma->Bitmap()->GetPixels_ie8(p.X, p.Y), p.V) << p.X << "," << p.Y;
}

TEST(LayerMerge, PrepareRenderBitmapKeepsAMatchingObject) {
  auto b = std::make_unique<TIEBitmap>(100, 50, ie24RGB);
  TIEBitmap* before = b.get();
  IEPrepareRenderBitmap(b, 100, 50, clRed);
  EXPECT_EQ(b.get(), before);
  EXPECT_EQ(b->GetPixels_ie24RGB(3, 3), (TRGB{0, 0, 255}));
  auto c = std::make_unique<TIEBitmap>(100, 50, ie32RGB);
  IEPrepareRenderBitmap(c, 100, 50, clWhite);
  EXPECT_EQ(c->PixelFormat(), ie24RGB);
  std::unique_ptr<TIEBitmap> none;
  IEPrepareRenderBitmapAlpha(none, 3, 2);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->PixelFormat(), ie32RGB);
  EXPECT_EQ(none->AlphaChannel()->GetPixels_ie8(1, 1), 0);
  EXPECT_NE(IELayersWorkBitmap(), nullptr);
  IELayersFinalization();
}

// ---- A stack merged in one work bitmap ----

// The stack merged two layers at a time, each step a new bitmap cropped to
// the bottom: what the one work bitmap must give.
std::unique_ptr<TIEBitmap> MergeStepByStep(FakeLayerOwner& O) {
  TIELayer* lower = O.Layers.front().get();
  std::unique_ptr<TIEImageLayer> merged;
  for (size_t i = 1; i < O.Layers.size(); ++i) {
    TIELayer* upper = O.Layers[i].get();
    if (upper->IsMask()) continue;
    TIELayer* mask = i + 1 < O.Layers.size() && O.Layers[i + 1]->IsMask() ? O.Layers[i + 1].get() : nullptr;
    auto out = std::make_unique<TIEBitmap>();
    IEMergeLayers(lower, upper, mask, *out, rfNone, clWhite, false, true);
    const int32_t x = lower->PosX(), y = lower->PosY();
    merged = std::make_unique<TIEImageLayer>(nullptr, std::move(out));
    merged->SetBorderWidth(0);
    merged->SetPosX(x), merged->SetPosY(y);
    lower = merged.get();
  }
  return merged ? merged->ReleaseBitmap() : nullptr;
}

// The stack merged one Add at a time, or with AddAll (whose layers may be
// rendered several at once).
std::unique_ptr<TIEBitmap> MergeStack(FakeLayerOwner& O, bool All = false) {
  TIELayerStackMerge stack(O.Layers.front().get(), rfNone);
  std::vector<TIELayerStackMerge::TEntry> entries;
  for (size_t i = 1; i < O.Layers.size(); ++i) {
    if (O.Layers[i]->IsMask()) continue;
    entries.push_back(
        {O.Layers[i].get(), i + 1 < O.Layers.size() && O.Layers[i + 1]->IsMask() ? O.Layers[i + 1].get() : nullptr});
  }
  if (All)
    stack.AddAll(entries);
  else
    for (const TIELayerStackMerge::TEntry& e : entries) stack.Add(e.Upper, e.Mask);
  return stack.Take();
}

// The first pixel where two merged pictures differ, or "" when they agree.
std::string FirstDifference(TIEBitmap& A, TIEBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height())
    return "size " + std::to_string(A.Width()) + "x" + std::to_string(A.Height()) + " against " +
           std::to_string(B.Width()) + "x" + std::to_string(B.Height());
  if ((A.AlphaChannelOpt() == nullptr) != (B.AlphaChannelOpt() == nullptr)) return "alpha channel present in one";
  for (int32_t y = 0; y < A.Height(); ++y)
    for (int32_t x = 0; x < A.Width(); ++x)
      if (!(A.GetPixels_ie24RGB(x, y) == B.GetPixels_ie24RGB(x, y)) || AlphaAt(A, x, y) != AlphaAt(B, x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

TEST(LayerStackMerge, EqualsMergingTwoAtATime) {
  enum TKind { kImageAlpha, kImageOpaque, kShape, kLine, kMask, kText };
  struct TUpper {
    TKind Kind;
    int32_t X, Y;
    double Opacity = 1.0;
    int32_t Transparency = 255;
    TIERenderOperation Operation = ielNormal;
    double Rotate = 0;
    bool Visible = true;
    bool Shadow = false;
    int32_t W = 14, H = 11;  // a picture's size
  };
  struct TCase {
    const char* What;
    int32_t BackW, BackH;
    bool BackAlpha;
    double BackOpacity;
    int32_t BackTransparency;
    std::vector<TUpper> Uppers;
  };
  const TCase cases[] = {
      {"pictures with alpha inside and across every edge", 40, 30, false, 1.0, 255,
       {{kImageAlpha, 5, 4}, {kImageAlpha, -6, -3}, {kImageOpaque, 30, 22}, {kImageAlpha, 36, -5}}},
      {"opacity, transparency and blend modes", 40, 30, false, 1.0, 255,
       {{kImageAlpha, 3, 3, 0.5, 255, ielMul},
        {kImageOpaque, 10, 8, 1.0, 120, ielScreen},
        {kImageAlpha, 20, 12, 0.3, 200, ielOverlay},
        {kImageOpaque, 2, 15, 1.0, 255, ielStereoEven},
        {kImageAlpha, 25, 1, 0.8, 255, ielExclusion}}},
      {"bottom with alpha, opacity and transparency", 40, 30, true, 0.6, 180,
       {{kImageAlpha, 8, 6, 0.7}, {kImageOpaque, 30, 25}}},
      {"bottom weights apply where the upper layer lies outside", 20, 16, false, 0.5, 255,
       {{kImageAlpha, 50, 50}, {kImageOpaque, 2, 2}}},
      {"shapes and lines, rotated", 48, 36, false, 1.0, 255,
       {{kShape, 6, 5, 1.0, 255, ielNormal, 30}, {kLine, -4, 10, 0.9, 255, ielNormal, 0},
        {kShape, 30, 20, 0.6, 255, ielAdd, 100}, {kImageAlpha, 10, 10, 1.0, 255, ielNormal, 45}}},
      {"masked picture and hidden layers", 40, 30, false, 1.0, 255,
       {{kImageAlpha, 4, 4}, {kMask, 6, 2}, {kImageOpaque, 12, 10, 1.0, 255, ielNormal, 0, false},
        {kShape, 15, 5, 1.0, 255, ielNormal, 0, false}, {kImageOpaque, 18, 9}}},
      // Rows long enough for the composition's vector steps, with pixels left over.
      {"wide pictures over an opaque bottom", 90, 12, false, 1.0, 255,
       {{kImageAlpha, 1, 1, 1.0, 255, ielNormal, 0, true, false, 53, 9},
        {kImageAlpha, -7, 2, 1.0, 140, ielNormal, 0, true, false, 96, 5},
        {kImageAlpha, 40, 6, 1.0, 255, ielNormal, 0, true, false, 32, 10}}},
      {"one-pixel bottom", 1, 1, false, 1.0, 255, {{kImageAlpha, 0, 0}, {kImageOpaque, 0, 0, 0.5}}},
      {"upper entirely outside", 20, 16, false, 1.0, 255, {{kImageOpaque, -40, 3}, {kImageAlpha, 2, 40}}},
      {"every kind with a soft shadow, more layers than threads", 64, 48, false, 1.0, 255,
       {{kImageAlpha, 3, 2, 1.0, 255, ielNormal, 0, true, true},
        {kText, 8, 6, 1.0, 255, ielNormal, 0, true, true},
        {kShape, 20, 14, 0.8, 255, ielNormal, 0, true, true},
        {kLine, 2, 24, 1.0, 255, ielNormal, 0, true, true},
        {kImageOpaque, 40, 30, 1.0, 200, ielMul, 0, true, true},
        {kMask, 38, 28},
        {kText, 30, 2, 1.0, 255, ielNormal, 20, true, true},
        {kImageAlpha, 50, 40, 1.0, 255, ielNormal, 0, true, true}}},
  };
  // Small pictures go to the pool too, so that the bands are tested.
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const int64_t minSize = settings->ImageProcThreadsMinSize();
  const int32_t maxThreads = settings->ImageProcMaxThreads();
  settings->SetImageProcThreadsMinSize(1);
  settings->SetImageProcMaxThreads(4);
  int seed = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakeLayerOwner o;
    TIEImageLayer* back = AddLayer(o, Picture(c.BackW, c.BackH, seed++, c.BackAlpha), 0, 0);
    back->SetOpacity(c.BackOpacity);
    back->SetTransparency(c.BackTransparency);
    for (const TUpper& u : c.Uppers) {
      TIELayer* l = nullptr;
      switch (u.Kind) {
        case kImageAlpha:
        case kImageOpaque:
          l = AddLayer(o, Picture(u.W, u.H, seed++, u.Kind == kImageAlpha), u.X, u.Y);
          break;
        case kShape: {
          auto* s = o.Add<TIEShapeLayer>();
          s->SetShape(iesStar5);
          s->SetFillColor(TColor(0x3060C0 + seed++));
          s->SetPosX(u.X), s->SetPosY(u.Y);
          s->SetWidth(16), s->SetHeight(12);
          l = s;
          break;
        }
        case kLine: {
          auto* s = o.Add<TIELineLayer>();
          s->SetPointsD({{double(u.X), double(u.Y)}, {double(u.X) + 30, double(u.Y) + 14}}, iepbBitmap);
          s->SetBorderWidth(3);
          s->Update(false);
          l = s;
          break;
        }
        case kText: {
          auto* t = o.Add<TIETextLayer>();
          t->SetText(QStringLiteral("Ag %1").arg(seed++));
          t->SetFillColor(TColor(0x20E0F0));
          t->SetPosX(u.X), t->SetPosY(u.Y);
          t->SetWidth(30), t->SetHeight(14);
          l = t;
          break;
        }
        case kMask: {
          auto m = std::make_unique<TIEBitmap>(8, 9, ie8g);
          for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 8; ++x) m->SetPixels_ie8(x, y, uint8_t(x * 30 + y * 7));
          l = AddLayer(o, std::move(m), u.X, u.Y);
          l->SetIsMask(true);
          break;
        }
      }
      l->SetOpacity(u.Opacity);
      l->SetTransparency(u.Transparency);
      l->SetOperation(u.Operation);
      if (u.Rotate != 0) l->SetRotate(u.Rotate);
      l->SetVisible(u.Visible);
      if (u.Shadow) {
        l->SoftShadow.Enabled = true;
        l->SoftShadow.Radius = 3;
        l->SoftShadow.OffsetX = 2, l->SoftShadow.OffsetY = 2;
      }
    }
    std::unique_ptr<TIEBitmap> expected = MergeStepByStep(o);
    std::unique_ptr<TIEBitmap> got = MergeStack(o);
    ASSERT_TRUE(expected && got);
    EXPECT_EQ(FirstDifference(*got, *expected), "");
    // Rendering layers several at a time gives the same bytes, on one thread
    // or more, and when memory lets only one layer wait at a time.
    struct TWay {
      const char* What;
      int32_t Threads;
      int64_t BlockLimit;  // 0: the default
    };
    const TWay ways[] = {{"all at once, 4 threads", 4, 0},
                         {"all at once, 1 thread", 1, 0},
                         {"all at once, 3 threads, room for few layers at a time", 3, 12 * 1024}};
    for (const TWay& w : ways) {
      SCOPED_TRACE(w.What);
      settings->SetImageProcMaxThreads(w.Threads);
      IESetImageBlockLimit(w.BlockLimit);
      std::unique_ptr<TIEBitmap> all = MergeStack(o, true);
      IESetImageBlockLimit(0);
      ASSERT_TRUE(all);
      EXPECT_EQ(FirstDifference(*all, *expected), "");
    }
    settings->SetImageProcMaxThreads(4);
    EXPECT_EQ(back->Bitmap()->Width(), c.BackW);  // the bottom layer's own picture is left as it was
  }
  settings->SetImageProcThreadsMinSize(minSize);
  settings->SetImageProcMaxThreads(maxThreads);
}

// A line layer merged over a clear picture and over an opaque one covers
// the same pixels, and a second merge gives the same picture: its rectangle
// (the points grown by the pen, the ends and the shadow) is measured before
// the merge sizes the layer's picture by it.
TEST(LayerStackMerge, LineCoversTheSamePixelsOverAnyPicture) {
  struct TCase {
    const char* What;
    int32_t Pen;
    TIELineEndShape End;
    bool Shadow;
  };
  const TCase cases[] = {
      {"thin", 1, ieesNone, false},
      {"wide", 12, ieesNone, false},
      {"wide, with an arrow", 12, ieesArrow, false},
      {"wide, with a soft shadow", 12, ieesNone, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakeLayerOwner o;
    AddLayer(o, Picture(4, 4, 0, false), 0, 0);  // the bottom layer: the line above it casts a shadow
    auto* line = o.Add<TIELineLayer>();
    line->SetBorderColor(TColor(0x00A0FF));
    line->SetBorderWidth(c.Pen);
    line->SetEndShape(c.End);
    line->SetPointsD({{40, 30}, {180, 120}}, iepbBitmap);
    line->SetPosX(50), line->SetPosY(40);
    if (c.Shadow) {
      line->SoftShadow.Enabled = true;
      line->SoftShadow.Radius = 6;
      line->SoftShadow.OffsetX = 4, line->SoftShadow.OffsetY = 4;
    }
    const auto mergeOver = [&](bool Clear) {
      auto b = std::make_unique<TIEBitmap>(320, 260, ie24RGB);
      b->Fill(double(clWhite));
      if (Clear) b->AlphaChannel()->Fill(0.0);
      TIEImageLayer under(&o, std::move(b));
      TIELayerStackMerge m(&under, rfNone);
      m.Add(line, nullptr);
      return m.Take();
    };
    const std::unique_ptr<TIEBitmap> clear = mergeOver(true), opaque = mergeOver(false), again = mergeOver(true);
    ASSERT_TRUE(clear && opaque && again);
    int32_t covered = 0;
    for (int32_t y = 0; y < clear->Height(); ++y)
      for (int32_t x = 0; x < clear->Width(); ++x) {
        const uint8_t a = AlphaAt(*clear, x, y);
        ASSERT_EQ(AlphaAt(*again, x, y), a) << x << "," << y;
        if (a > 0) {
          ASSERT_EQ(again->GetPixels_ie24RGB(x, y), clear->GetPixels_ie24RGB(x, y)) << x << "," << y;
        }
        const bool changed = opaque->GetPixels_ie24RGB(x, y) != (TRGB{255, 255, 255});
        if (a == 0 || a >= 16) {
          ASSERT_EQ(changed, a >= 16) << x << "," << y << ", alpha " << int(a);
        }
        covered += a > 0;
      }
    EXPECT_GT(covered, 140 * c.Pen / 2);  // at least half the pen along the whole line
  }
}

TEST(LayerStackMerge, NothingAddedGivesNothing) {
  FakeLayerOwner o;
  TIEImageLayer* back = AddLayer(o, Picture(6, 5, 1, false), 0, 0);
  TIELayerStackMerge stack(back, rfNone);
  EXPECT_EQ(stack.Take(), nullptr);
}

// ---- ImageMagick as judge ----

QByteArray Pam(TIEBitmap& B, int32_t Transparency, double Opacity) {
  QByteArray out = QStringLiteral("P7\nWIDTH %1\nHEIGHT %2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n")
                       .arg(B.Width())
                       .arg(B.Height())
                       .toLatin1();
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB p = B.GetPixels_ie24RGB(x, y);
      const int a = int(std::min<int>(AlphaAt(B, x, y), Transparency) * Opacity);
      out.append(char(p.r)).append(char(p.g)).append(char(p.b)).append(char(a));
    }
  return out;
}

TEST(LayerMerge, NormalMergeAgreesWithImageMagickOver) {
  const QString composite = outside_tools::FindTool(QStringLiteral("composite"));
  if (composite.isEmpty()) GTEST_SKIP() << "ImageMagick's composite not installed";
  struct TCase {
    const char* What;
    bool LowerAlpha, UpperAlpha;
    int32_t Transparency;
    double Opacity;
  };
  const TCase cases[] = {
      {"opaque over opaque", false, false, 255, 1.0},
      {"alpha over opaque", false, true, 255, 1.0},
      {"alpha over alpha", true, true, 255, 1.0},
      {"opacity and transparency", true, false, 180, 0.6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakeLayerOwner o;
    TIEImageLayer* lo = AddLayer(o, Picture(16, 12, 1, c.LowerAlpha), 0, 0);
    TIEImageLayer* up = AddLayer(o, Picture(9, 7, 4, c.UpperAlpha), 5, 3);
    up->SetTransparency(c.Transparency);
    up->SetOpacity(c.Opacity);
    TIEBitmap ours;
    IEMergeLayers(lo, up, nullptr, ours, rfNone, clWhite, false, false);
    ASSERT_EQ(ours.Width(), 16);
    ASSERT_EQ(ours.Height(), 12);

    QTemporaryDir dir;
    const QString lp = dir.filePath(QStringLiteral("lower.pam")), upp = dir.filePath(QStringLiteral("upper.pam"));
    ASSERT_TRUE(outside_tools::WriteFileBytes(lp, Pam(*lo->Bitmap(), 255, 1.0)));
    ASSERT_TRUE(outside_tools::WriteFileBytes(upp, Pam(*up->Bitmap(), c.Transparency, c.Opacity)));
    const QString out = dir.filePath(QStringLiteral("out.rgba"));
    const auto r = outside_tools::RunTool(composite, {QStringLiteral("-compose"), QStringLiteral("Over"),
                                                      QStringLiteral("-geometry"), QStringLiteral("+5+3"), upp, lp,
                                                      QStringLiteral("-depth"), QStringLiteral("8"),
                                                      QStringLiteral("RGBA:") + out});
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    const QByteArray im = outside_tools::ReadFileBytes(out);
    ASSERT_EQ(im.size(), 16 * 12 * 4);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const auto* q = reinterpret_cast<const uint8_t*>(im.constData()) + (y * 16 + x) * 4;
        const uint8_t a = AlphaAt(ours, x, y);
        ASSERT_NEAR(a, q[3], 1) << x << "," << y;
        if (q[3] < 8) continue;  // colour means little where nearly nothing shows
        const TRGB p = ours.GetPixels_ie24RGB(x, y);
        ASSERT_NEAR(p.r, q[0], 2) << x << "," << y;
        ASSERT_NEAR(p.g, q[1], 2) << x << "," << y;
        ASSERT_NEAR(p.b, q[2], 2) << x << "," << y;
      }
  }
}

}  // namespace
