// Merging two layers: geometry of the result, alpha weighting, masks, and
// ImageMagick's Over compositing as an outside judge of normal merging.
#include "imaging/layers/layer_merge.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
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
