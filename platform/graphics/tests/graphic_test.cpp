// TPicture: the class chosen by extension, registration, copies and files.
#include "platform/graphics/graphic.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// A graphic of its own class, to see the registry pick it.
class TTestGraphic : public TGraphic {
 public:
  void Draw(TCanvas*, const TRect&) override {}
  bool Empty() const override { return false; }
  int32_t Width() const override { return 11; }
  int32_t Height() const override { return 22; }
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void LoadFromStream(TStream* Stream) override { Loaded = Stream->Size(); }
  void SaveToStream(TStream*) override {}
  int64_t Loaded = -1;
};

TEST(Picture, LoadsABmpFileAsATBitmap) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pic.BMP"));
  TBitmap source(5, 3);
  source.Canvas()->SetPixels(4, 2, clRed);
  source.SaveToFile(file);
  TPicture picture;
  picture.LoadFromFile(file);
  auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(picture.Width(), 5);
  EXPECT_EQ(picture.Height(), 3);
  EXPECT_EQ(bitmap->Canvas()->Pixels(4, 2), clRed);
}

TEST(Picture, RegisteredExtensionsPickTheirClassWithoutRegardToCase) {
  TPicture::RegisterFileFormat(QStringLiteral("TST"), QStringLiteral("Test Image"), &CreateGraphicOf<TTestGraphic>);
  EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral(".tst")), &CreateGraphicOf<TTestGraphic>);
  EXPECT_EQ(TPicture::FileFormatDescription(QStringLiteral("tSt")), QStringLiteral("Test Image"));
  EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("bmp")), &CreateGraphicOf<TBitmap>);
  EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("nope")), nullptr);

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("x.tst"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("12345");
  f.close();
  TPicture picture;
  picture.LoadFromFile(file);
  auto* g = dynamic_cast<TTestGraphic*>(picture.Graphic());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Loaded, 5);
}

TEST(Picture, UnknownExtensionsAndFailedLoadsKeepTheOldGraphic) {
  QTemporaryDir dir;
  TPicture picture;
  picture.Bitmap()->SetSize(2, 2);
  EXPECT_THROW(picture.LoadFromFile(dir.filePath(QStringLiteral("a.unknownext"))), EInvalidGraphic);
  const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("BM not really");
  f.close();
  EXPECT_THROW(picture.LoadFromFile(broken), EInvalidGraphic);
  EXPECT_THROW(picture.LoadFromFile(dir.filePath(QStringLiteral("missing.bmp"))), EFOpenError);
  EXPECT_EQ(picture.Width(), 2);
}

TEST(Picture, AssignCopiesTheGraphic) {
  TPicture a;
  a.Bitmap()->SetSize(3, 1);
  a.Bitmap()->Canvas()->SetPixels(1, 0, clBlue);
  TPicture b;
  b.Assign(&a);
  ASSERT_NE(b.Graphic(), a.Graphic());
  EXPECT_EQ(b.Bitmap()->Canvas()->Pixels(1, 0), clBlue);
  TPicture empty;
  b.Assign(&empty);
  EXPECT_EQ(b.Graphic(), nullptr);
  EXPECT_THROW(empty.SaveToFile(QStringLiteral("/nonexistent/x.bmp")), EInvalidGraphicOperation);
}

TEST(Picture, BitmapReplacesAnotherClass) {
  TPicture picture;
  picture.SetGraphic(std::make_unique<TTestGraphic>());
  TBitmap* b = picture.Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(picture.Graphic(), b);
  EXPECT_TRUE(b->Empty());
}

TEST(Graphic, ChangesAreReported) {
  TBitmap b;
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.SetSize(2, 2);
  b.Canvas()->FillRect(TRect(0, 0, 1, 1));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(b.Modified());
}

}  // namespace
