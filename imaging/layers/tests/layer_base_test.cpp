// The layer base and the image layer: the change notice and its lock,
// copying, ownership of bitmaps, aspect ratio, clearing and cropping, angle
// normalisation, group selection and point bases.
#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerBase, AssignCopiesInOneNoticeAndKeepsIdentity) {
  FakeLayerOwner o;
  auto* a = o.Add<TIEImageLayer>(20, 10);
  a->Bitmap()->Fill(double(clRed));
  a->SetName(QStringLiteral("a")), a->SetOpacity(0.5), a->SetUserData({9}), a->SetTag(3);
  a->SetRotate(15), a->SetFlip(fdHorizontal), a->SetResampleFilter(rfBicubic);
  auto* b = o.Add<TIEImageLayer>(2, 2);
  const int32_t before = o.ChangedCount;
  b->Assign(*a);
  EXPECT_EQ(o.ChangedCount, before + 1);
  EXPECT_EQ(b->Name(), QStringLiteral("a"));
  EXPECT_DOUBLE_EQ(b->Opacity(), 0.5);
  EXPECT_DOUBLE_EQ(b->Rotate(), 15);
  EXPECT_EQ(b->Flip(), fdHorizontal);
  EXPECT_EQ(b->ResampleFilter(), rfBicubic);
  EXPECT_EQ(b->Bitmap()->Width(), 20);
  EXPECT_EQ(b->Bitmap()->GetPixels_ie24RGB(3, 3), (TRGB{0, 0, 255}));
  EXPECT_NE(b->Bitmap(), a->Bitmap());
  EXPECT_TRUE(b->UserData().empty());
  EXPECT_EQ(b->Tag(), 0);
  EXPECT_NE(b->Guid(), a->Guid());
}

TEST(LayerBase, SwapExchangesBitmapsAndRepointsTheView) {
  FakeLayerOwner o;
  auto* a = o.Add<TIEImageLayer>(3, 3);
  auto* b = o.Add<TIEImageLayer>(5, 5);
  TIEBitmap* ba = a->Bitmap();
  TIEBitmap* bb = b->Bitmap();
  o.CurrentImage = bb;
  a->SetName(QStringLiteral("first"));
  a->Swap(*b);
  EXPECT_EQ(a->Bitmap(), bb);
  EXPECT_EQ(b->Bitmap(), ba);
  EXPECT_EQ(o.CurrentImage, bb);
  EXPECT_EQ(b->Name(), QStringLiteral("first"));
}

TEST(LayerBase, BitmapOwnershipIsExplicit) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEImageLayer>(4, 4);
  TIEBitmap mine(7, 2, ie24RGB);
  l->SetBitmapEx(mine);  // copied: ours stays ours
  EXPECT_NE(l->Bitmap(), &mine);
  EXPECT_EQ(l->Bitmap()->Width(), 7);
  auto given = std::make_unique<TIEBitmap>(9, 9, ie8g);
  TIEBitmap* raw = given.get();
  l->SetBitmapEx(std::move(given));  // taken: the layer frees it
  EXPECT_EQ(l->Bitmap(), raw);
  l->SetBitmapEx(std::unique_ptr<TIEBitmap>());  // nothing given, nothing changes
  EXPECT_EQ(l->Bitmap(), raw);
  std::unique_ptr<TIEBitmap> back = l->ReleaseBitmap();
  EXPECT_EQ(back.get(), raw);
  EXPECT_NE(l->Bitmap(), nullptr);
}

TEST(LayerBase, AspectRatioFeatureRoundsTheRatios) {
  struct TCase {
    int32_t W, H;
    bool Differs;
  };
  for (const TCase& c : {TCase{0, 0, false}, TCase{400, 201, false}, TCase{400, 203, true}, TCase{100, 100, true}}) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
    FakeLayerOwner o;
    auto* l = o.Add<TIEImageLayer>(200, 100);
    if (c.W > 0) l->SetWidth(c.W), l->SetHeight(c.H);
    EXPECT_EQ(l->SupportsFeature(ielfAspectRatio), c.Differs);
  }
}

TEST(LayerBase, ClearAndCropAlpha) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEImageLayer>(10, 10);
  l->SetPosX(5), l->SetPosY(6);
  l->Clear(clWhite, 50, 40);
  EXPECT_EQ(l->Bitmap()->Width(), 50);
  EXPECT_EQ(l->PosX(), 5);
  l->Clear(clWhite, 0, 0);
  EXPECT_EQ(l->Bitmap()->Width(), 1);
  EXPECT_EQ(l->PosX(), 1);
  EXPECT_EQ(l->PosY(), 1);

  struct TCase {
    const char* What;
    bool Alpha, AllClear;
    bool Result;
    int32_t W, H, X, Y;
  };
  const TCase cases[] = {
      {"no alpha", false, false, true, 20, 10, 0, 0},
      {"fully transparent", true, true, false, 20, 10, 0, 0},
      {"opaque block", true, false, true, 4, 3, 2 * 2, 5 * 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto* m = o.Add<TIEImageLayer>(20, 10);
    m->SetWidth(40), m->SetHeight(20);  // shown at twice the size
    if (c.Alpha) {
      TIEBitmap* a = m->Bitmap()->AlphaChannel();
      a->Fill(0.0);
      if (!c.AllClear)
        for (int32_t y = 5; y < 8; ++y)
          for (int32_t x = 2; x < 6; ++x) a->SetPixels_ie8(x, y, 255);
    }
    EXPECT_EQ(m->CropAlpha(), c.Result);
    EXPECT_EQ(m->Bitmap()->Width(), c.W);
    EXPECT_EQ(m->Bitmap()->Height(), c.H);
    EXPECT_EQ(m->PosX(), c.X);
    EXPECT_EQ(m->PosY(), c.Y);
    if (c.W == 4) {
      EXPECT_EQ(m->Width(), 8);
      EXPECT_EQ(m->Height(), 6);
    }
  }
}

TEST(LayerBase, AnglesAndBorderScaling) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEImageLayer>(4, 4);
  struct TCase {
    double Set, Read;
  };
  for (const TCase& c : {TCase{-90, 270}, TCase{720, 0}, TCase{359.5, 359.5}, TCase{-360, 0}}) {
    l->SetRotate(c.Set);
    EXPECT_DOUBLE_EQ(l->Rotate(), c.Read) << c.Set;
  }
  l->SetBorderWidth(3);
  EXPECT_EQ(l->ScaledBorderWidth(2.5), 0);  // no border colour, no border
  l->SetBorderColor(clRed);
  EXPECT_EQ(l->ScaledBorderWidth(2.5), 8);  // 7.5 rounds to even
  EXPECT_EQ(l->ScaledBorderWidth(1.5), 4);  // 4.5 rounds to even
}

TEST(LayerBase, GroupIndexFollowsTheGroupsFirstLayer) {
  struct TCase {
    bool FirstSelected;
    int32_t Group;
    bool Becomes;
  };
  for (const TCase& c : {TCase{true, 5, true}, TCase{false, 5, false}, TCase{true, 0, false}}) {
    FakeLayerOwner o;
    o.MultiSelect = true;
    o.Add<TIEImageLayer>(2, 2);
    auto* first = o.Add<TIEImageLayer>(2, 2);
    auto* l = o.Add<TIEImageLayer>(2, 2);
    first->SetGroupIndex(5);
    first->SetSelected(c.FirstSelected);
    l->SetGroupIndex(c.Group);
    EXPECT_EQ(l->Selected(), c.Becomes) << c.FirstSelected << " " << c.Group;
  }
}

TEST(LayerBase, PointBasesConvertThroughTheBox) {
  FakeLayerOwner o;
  o.Zoom = 200, o.OffsetX = 10, o.OffsetY = 20;
  auto* l = o.Add<TIEImageLayer>(4, 4);
  struct TCase {
    TIEPointBase From, To;
    double X, Y, WantX, WantY;
  };
  // The box: 100, 50, 200 x 0 (a zero height counts as 1).
  const TCase cases[] = {
      {iepbBitmap, iepbRange, 150, 51, 250, 1000},  {iepbRange, iepbBitmap, 500, 1000, 200, 51},
      {iepbBitmap, iepbClientArea, 15, 7, 40, 34},   {iepbClientArea, iepbBitmap, 40, 34, 15, 7},
      {iepbClientArea, iepbRange, 310, 120, 250, 0}, {iepbRange, iepbRange, 1, 2, 1, 2},
      {iepbBitmap, iepbRange, 1048575, 1048575, 1048575, 1048575},
  };
  for (const TCase& c : cases) {
    double x = c.X, y = c.Y;
    l->ConvertXYBase(x, y, c.From, c.To, 100, 50, 200, 0);
    EXPECT_DOUBLE_EQ(x, c.WantX) << int(c.From) << "->" << int(c.To);
    EXPECT_DOUBLE_EQ(y, c.WantY) << int(c.From) << "->" << int(c.To);
  }
  double x = 0, y = 0;
  try {
    l->ConvertXYBase(x, y, iepbBitmap, TIEPointBase(7), 0, 0, 1, 1);
    ADD_FAILURE() << "no failure";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Base Conversion Error"));
  }
}

}  // namespace

namespace {

TEST(LayerBase, ImageLayerFromATemplateLayer) {
  struct TCase {
    int32_t W, H;
    double Quality;
    int32_t BitmapW, BitmapH;
    bool Original;
  };
  for (const TCase& c : {TCase{500, 400, 2.0, 500, 400, true}, TCase{1200, 1000, 2.0, 2400, 2000, false},
                         TCase{100, 50, 0.5, 50, 25, false}}) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << c.Quality);
    FakeLayerOwner o;
    auto* t = o.Add<TIEImageLayer>(10, 10);
    t->Bitmap()->Fill(double(clBlue));
    t->SetWidth(c.W), t->SetHeight(c.H);
    t->SetRotate(30);
    t->SetBorderColor(clRed);
    t->SetName(QStringLiteral("template"));
    TIEImageLayer copy(&o, *t, c.Quality, false);
    EXPECT_EQ(copy.Bitmap()->Width(), c.BitmapW);
    EXPECT_EQ(copy.Bitmap()->Height(), c.BitmapH);
    EXPECT_EQ(copy.IsOriginalSize(), c.Original);
    EXPECT_EQ(copy.Width(), c.Original ? c.BitmapW : c.W);
    EXPECT_DOUBLE_EQ(copy.Rotate(), 0);
    EXPECT_EQ(copy.BorderColor(), clNone);
    EXPECT_EQ(copy.Name(), QStringLiteral("template"));
    EXPECT_EQ(copy.Bitmap()->GetPixels_ie24RGB(c.BitmapW / 2, c.BitmapH / 2), (TRGB{255, 0, 0}));
  }
}

}  // namespace
