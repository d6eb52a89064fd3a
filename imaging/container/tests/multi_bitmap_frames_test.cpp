// The multi-frame container's editing, on-demand and file-backed frames,
// virtual mode, update locking and a store that runs out of room.
#include "imaging/container/multi_bitmap.h"

#include "container_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/image_info.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace outside_tools;

namespace {

class MultiFrameTest : public ContainerSettingsTest {
 protected:
  // A file of W x H pixels in the format of its extension.
  String WriteImage(const String& Name, int32_t W, int32_t H, uint8_t Seed) {
    TIEBitmap b(W, H, ie24RGB);
    for (int32_t y = 0; y < H; ++y) {
      auto* row = static_cast<uint8_t*>(b.GetScanline(y));
      for (int32_t x = 0; x < W * 3; ++x) row[x] = uint8_t(x + y * 3 + Seed);
    }
    const String path = TempFolder() + Name;
    EXPECT_TRUE(b.Write(path)) << path.toStdString();
    return path;
  }
};

std::unique_ptr<TIEBitmap> Solid(int32_t W, int32_t H, uint8_t Value) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  b->Fill(double(Value | Value << 8 | Value << 16));
  return b;
}

// Records the change notifications.
struct ChangeLog {
  std::vector<int32_t> Indexes;
  void Attach(TIECustomMultiBitmap& MB) {
    MB.SetOnChanged([this](TObject*, int32_t idx) { Indexes.push_back(idx); });
  }
};

TEST_F(MultiFrameTest, InsertPastTheEndAppendsWithTheImage) {
  TIEMultiBitmap mb(10, 10, 3, ie24RGB);
  EXPECT_FALSE(mb.Modified());
  auto b = Solid(4, 6, 9);
  mb.InsertImage(7, b.get());
  ASSERT_EQ(mb.Count(), 4);
  EXPECT_EQ(mb.GetImageWidth(3), 4);
  EXPECT_EQ(mb.GetImageHeight(3), 6);
  EXPECT_EQ(mb.ParamsList()->Count(), 4);
  EXPECT_TRUE(mb.Modified());
}

TEST_F(MultiFrameTest, MoveSwapAndTheirNotifications) {
  TIEMultiBitmap mb;
  for (int i = 0; i < 4; ++i) {
    auto b = Solid(i + 1, 1 + i, uint8_t(i));
    mb.AppendImage(b.get());
    mb.GetParams(i)->JPEG_Quality = 10 + i;
  }
  ChangeLog log;
  log.Attach(mb);
  mb.MoveImage(2, 2);
  EXPECT_TRUE(log.Indexes.empty());
  mb.MoveImage(0, 10);
  EXPECT_EQ(log.Indexes, std::vector<int32_t>{-1});
  EXPECT_EQ(mb.GetImageWidth(3), 1);
  EXPECT_EQ(mb.GetImageWidth(0), 2);
  EXPECT_EQ(mb.GetParams(3)->JPEG_Quality, 10);
  mb.SwapImages(0, 3);
  EXPECT_EQ(mb.GetImageWidth(0), 1);
  EXPECT_EQ(mb.GetParams(0)->JPEG_Quality, 10);
  EXPECT_THROW(mb.SwapImages(0, 4), EListError);
}

TEST_F(MultiFrameTest, SetImageRectFromAPlatformBitmapStopsAtItsEdge) {
  TIEMultiBitmap mb;
  mb.AppendImage();
  TIEBitmap src(20, 10, ie24RGB);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) src.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), 7});
  TBitmap bmp;
  src.CopyToTBitmap(&bmp, false);
  mb.SetImageRect(0, &bmp, 12, 2, 40, 5);
  EXPECT_EQ(mb.GetImageWidth(0), 8);  // columns 12 to 19
  EXPECT_EQ(mb.GetImageHeight(0), 4);
  EXPECT_EQ(mb.GetImageOriginalWidth(0), 20);
  EXPECT_EQ(mb.GetImageOriginalHeight(0), 10);
  TIEBitmap out;
  mb.CopyToIEBitmap(0, &out);
  EXPECT_EQ(out.GetPixels_ie24RGB(7, 3).b, 19);
  EXPECT_EQ(out.GetPixels_ie24RGB(7, 3).g, 5);
}

TEST_F(MultiFrameTest, TransformsNeedAnImageAndEmptyContainersStillUnlock) {
  TIEMultiBitmap mb;
  int progress = 0;
  mb.SetOnProgress([&](TObject*, int32_t) { ++progress; });
  mb.FlipAll(fdHorizontal);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(mb.LockUpdateCount(), 0);
  mb.AppendImage();
  try {
    mb.Flip(0, fdVertical);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Bitmap is unavailable"));
  }
  auto b = Solid(6, 3, 1);
  b->SetPixels_ie24RGB(0, 0, TRGB{200, 0, 0});
  mb.SetImage(0, b.get());
  mb.Flip(0, fdHorizontal);
  TIEBitmap out;
  mb.CopyToIEBitmap(0, &out);
  EXPECT_EQ(out.GetPixels_ie24RGB(5, 0).b, 200);
  mb.ResampleAll(12, 6);
  EXPECT_EQ(mb.GetImageWidth(0), 12);
  EXPECT_EQ(mb.LockUpdateCount(), 0);
}

TEST_F(MultiFrameTest, UnlockOnZeroStaysAtZeroAndStillUpdates) {
  struct Owner : TIEMultiBitmapOwner {
    int updates = 0, obtained = 0;
    bool IsDestroying() const override { return false; }
    void ObtainFrame(int32_t) override { ++obtained; }
    void ImageChangeHook(TIEUpdateParamsOp, int32_t, int32_t) override {}
    void Update() override { ++updates; }
  } owner;
  TIEMultiBitmap mb;
  mb.SetOwner(&owner);
  EXPECT_EQ(mb.UnlockUpdate(), 0);
  EXPECT_EQ(owner.updates, 1);
  mb.LockUpdate();
  mb.Update();
  EXPECT_EQ(owner.updates, 1);
  EXPECT_EQ(mb.UnlockUpdate(), 0);
  EXPECT_EQ(owner.updates, 2);
  mb.SetOwner(nullptr);
}

TEST_F(MultiFrameTest, SwitchingTheCacheToMemoryEmptiesTheContainer) {
  TIEMultiBitmap mb(8, 8, 2, ie24RGB);
  mb.SetImageCacheUseDisk(true);
  EXPECT_EQ(mb.Count(), 2);
  mb.SetImageCacheUseDisk(false);
  EXPECT_EQ(mb.Count(), 0);
  mb.AppendImage(4, 4, ie8g);
  EXPECT_FALSE(mb.ImageList()->UseDisk());
  EXPECT_EQ(mb.GetImageBitCount(0), 8);
}

TEST_F(MultiFrameTest, DictionariesAndFramesOfAnotherContainerAreCopied) {
  TIEMultiBitmap src;
  auto a = Solid(3, 3, 4);
  src.AppendImage(a.get());
  src.AppendImage();  // no image: an empty frame on the other side
  src.GetImageDictionary(0)->Insert(QStringLiteral("k"), TIEDictionaryValue::MakeInteger(5));
  TIEMultiBitmap dst(&src);
  ASSERT_EQ(dst.Count(), 2);
  EXPECT_FALSE(dst.Modified());
  EXPECT_EQ(dst.GetImageWidth(0), 3);
  EXPECT_EQ(dst.GetImageWidth(1), 0);
  EXPECT_EQ(dst.GetImageDictionary(0)->GetInteger(QStringLiteral("k")), 5);
}

TEST_F(MultiFrameTest, AppendingAContainerToItselfDoublesItsFrames) {
  TIEMultiBitmap mb;
  auto a = Solid(3, 3, 1), b = Solid(5, 5, 2);
  mb.AppendImage(a.get());
  mb.AppendImage(b.get());
  EXPECT_EQ(mb.AppendImage(&mb), 2);
  ASSERT_EQ(mb.Count(), 4);
  EXPECT_EQ(mb.GetImageWidth(2), 3);
  EXPECT_EQ(mb.GetImageWidth(3), 5);
}

TEST_F(MultiFrameTest, AssignTakesGraphicsBitmapsAndContainers) {
  TIEMultiBitmap mb;
  TIEBitmap src(6, 4, ie24RGB, 0.0);
  TBitmap bmp;
  src.CopyToTBitmap(&bmp, false);
  mb.AppendImage(2, 2, ie8g);
  mb.Assign(&bmp, true);  // a platform bitmap goes through the graphic path
  ASSERT_EQ(mb.Count(), 1);
  EXPECT_EQ(mb.GetImageWidth(0), 6);
  mb.Assign(&src, false);
  EXPECT_EQ(mb.Count(), 1);
  EXPECT_TRUE(mb.ParamsEnabled());  // restored after the assignment
  TIEMultiBitmap one;
  mb.AssignTo(0, &one);
  EXPECT_EQ(one.Count(), 1);
  EXPECT_EQ(one.GetImageHeight(0), 4);
  TIOParams notAnImage;
  try {
    mb.Assign(&notAnImage, true);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid Source"));
  }
  EXPECT_THROW(mb.AssignTo(3, &one), EIEException);
}

TEST_F(MultiFrameTest, AStoreOutOfRoomFailsTheAppendWithAReason) {
  TIEMultiBitmap mb;
  mb.ImageList()->SetMaxStorageSize(300000);
  auto small = Solid(100, 100, 1);
  for (int i = 0; i < 8; ++i) mb.AppendImage(small.get());
  try {
    mb.AppendImage(small.get());
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("more than its limit"))) << e.Message().toStdString();
  }
  EXPECT_EQ(mb.Count(), 8);
  EXPECT_EQ(mb.ParamsList()->Count(), 8);
  EXPECT_EQ(mb.GetImageWidth(7), 100);
  // Replacing a frame when there is no room keeps the frame as it was.
  auto large = Solid(200, 200, 2);
  EXPECT_THROW(mb.SetImage(3, large.get()), EIEException);
  EXPECT_EQ(mb.GetImageWidth(3), 100);
  TIEBitmap out;
  mb.CopyToIEBitmap(3, &out);
  EXPECT_EQ(out.GetPixels_ie24RGB(50, 50).r, 1);
}

TEST_F(MultiFrameTest, VirtualFramesComeFromTheHandler) {
  TIEMultiBitmap mb;
  int drawn = 0;
  mb.SetOnGetVirtual([&](TObject*, int32_t idx, int32_t& W, int32_t& H, TIEBitmap* Image, TIOParams* Params) {
    if (Image) {
      ++drawn;
      Image->Allocate(10 + idx, 5, ie24RGB, 0.0);
    } else if (Params) {
      Params->JPEG_Quality = 50 + idx;
    } else {
      W = 10 + idx;
      H = 5;
    }
  });
  mb.SetIsVirtual(true);
  mb.SetVirtualCount(5);
  EXPECT_EQ(mb.Count(), 5);
  EXPECT_EQ(mb.GetImageWidth(2), 12);
  EXPECT_EQ(mb.GetImageBitCount(2), 0);
  EXPECT_EQ(mb.GetParams(3)->JPEG_Quality, 53);
  EXPECT_EQ(mb.ParamsList()->Count(), 0);
  TIEBitmap* b = mb.GetTIEBitmap(4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 14);
  mb.ReleaseBitmap(4, false);
  EXPECT_EQ(drawn, 1);
  mb.SetImageTag(1, 77);
  mb.InsertImage(0);  // rebuilds the records: tags do not survive
  EXPECT_EQ(mb.Count(), 6);
  EXPECT_EQ(mb.GetImageTag(1), 0);
  try {
    mb.MoveImage(0, 1);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Not available for virtual multi-bitmaps"));
  }
  mb.SetIsVirtual(false);
  EXPECT_EQ(mb.Count(), 6);
  EXPECT_EQ(mb.GetImageWidth(2), 0);  // frames without records or images
  mb.AppendImage(3, 3, ie24RGB);
  EXPECT_EQ(mb.GetImageWidth(6), 3);
}

// ---- Frames read from files ----

TEST_F(MultiFrameTest, UnreadableFilesLeaveAnEmptyFrameOrNone) {
  TIEMultiBitmap mb;
  const String missing = TempFolder() + QStringLiteral("missing.png");
  EXPECT_EQ(mb.AppendImage(missing), -1);
  EXPECT_EQ(mb.Count(), 0);
  EXPECT_EQ(mb.LastError(), QStringLiteral("File not found"));
  EXPECT_FALSE(mb.InsertImage(0, missing));
  ASSERT_EQ(mb.Count(), 1);
  EXPECT_EQ(mb.GetImageWidth(0), 0);
  EXPECT_FALSE(mb.SetImage(0, missing));
  TMemoryStream junk;
  junk.WriteBuffer("not an image at all", 19);
  junk.SetPosition(0);
  EXPECT_EQ(mb.AppendImage(&junk, 0), -1);
  EXPECT_EQ(mb.Count(), 1);
  EXPECT_EQ(mb.LastError(), QStringLiteral("The image could not be read: unknown or damaged format"));
}

TEST_F(MultiFrameTest, FilesLoadIntoFramesWithTheirNames) {
  const String png = WriteImage(QStringLiteral("a.png"), 9, 4, 1);
  TIEMultiBitmap mb;
  ASSERT_EQ(mb.AppendImage(png), 0);
  EXPECT_EQ(mb.GetImageWidth(0), 9);
  EXPECT_EQ(mb.GetImageFilename(0), png);
  EXPECT_EQ(mb.GetParams(0)->FileType, 8);
  TMemoryStream stream;
  stream.LoadFromFile(png);
  stream.SetPosition(0);
  ASSERT_EQ(mb.AppendImage(&stream, 0), 1);
  EXPECT_EQ(mb.GetImageHeight(1), 4);
  EXPECT_TRUE(mb.GetImageFilename(1).isEmpty());
  EXPECT_EQ(mb.GetImageHash(0), mb.GetImageHash(1));
  EXPECT_EQ(mb.IndexOf(mb.GetImageHash(1)), 0);
}

TEST_F(MultiFrameTest, OnDemandFramesLoadWhenTouchedAndDropTheirIndex) {
  const String tiny = WriteImage(QStringLiteral("tiny.png"), 1, 1, 2);
  const String thin = WriteImage(QStringLiteral("thin.png"), 1, 5, 3);
  TIEMultiBitmap mb;
  mb.AppendImage();
  mb.SetImageFilename(0, tiny + QStringLiteral("::0"));
  mb.AppendImage();
  mb.SetImageFilename(1, thin + QStringLiteral("::zz"));  // no number: frame 0
  EXPECT_TRUE(mb.GetImageInfo(0)->OnDemand);
  EXPECT_EQ(mb.GetImageWidth(0), 0);  // a 1 x 1 result is no image
  EXPECT_EQ(mb.GetImageHeight(1), 5);
  EXPECT_EQ(mb.GetImageFilename(1), thin);
  EXPECT_EQ(mb.GetImageOriginalHeight(1), 5);
}

// A frame whose source fails, or a change handler that fails, leaves the
// container working and says why in LastError.
TEST_F(MultiFrameTest, FailuresOfFrameSourcesAndHandlersShowInLastError) {
  struct NoFrames : TIEMultiBitmap {
    bool CanFetchByID() override { return true; }
    void FetchByID(TObject*, int32_t, int32_t, TIEBitmap*& Bitmap, TIOParams*) override { Bitmap = nullptr; }
  } mb;
  mb.AppendImage();
  mb.GetImageInfo(0)->ID = 7;
  EXPECT_EQ(mb.GetImageWidth(0), 0);
  EXPECT_EQ(mb.LastError(), QStringLiteral("Read Error"));

  TIEMultiBitmap watched;
  watched.SetOnChanged([](TObject*, int32_t) { throw EIEException("The handler gave up"); });
  EXPECT_EQ(watched.AppendImage(4, 3, ie24RGB), 0);
  EXPECT_EQ(watched.Count(), 1);
  EXPECT_EQ(watched.GetImageWidth(0), 4);
  EXPECT_EQ(watched.LastError(), QStringLiteral("The handler gave up"));
}

TEST_F(MultiFrameTest, OnDemandReadOfAMultiPageFileLoadsTheRightPage) {
  if (!ToolAvailable(QStringLiteral("tiffcp"))) GTEST_SKIP() << "tiffcp is not installed";
  QStringList args;
  for (int i = 0; i < 4; ++i)
    args << WriteImage(QStringLiteral("p%1.tif").arg(i), 10 + i, 20 + i, uint8_t(i * 40));
  const String multi = TempFolder() + QStringLiteral("multi.tif");
  args << multi;
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("tiffcp"), args).Ok());
  TIEMultiBitmap mb;
  auto b = Solid(2, 2, 1);
  mb.AppendImage(b.get());
  // The on-demand part of Read (the rest of it needs the multi-frame loader).
  ASSERT_EQ(mb.InsertOnDemandFrames(multi), 4);
  ASSERT_EQ(mb.Count(), 5);
  EXPECT_EQ(mb.GetImageFilename(3), multi + QStringLiteral("::3"));
  EXPECT_EQ(mb.GetImageWidth(4), 2);  // the frame that was there is now last
  EXPECT_EQ(mb.GetImageWidth(3), 13);
  EXPECT_EQ(mb.GetImageHeight(3), 23);
  EXPECT_EQ(mb.GetImageFilename(3), multi);
  EXPECT_EQ(mb.GetImageHeight(1), 21);
  TIEMultiBitmap none;
  EXPECT_EQ(none.InsertOnDemandFrames(TempFolder() + QStringLiteral("missing.tif")), 0);
}

TEST_F(MultiFrameTest, FillFromDirectoryFiltersAndLimits) {
  WriteImage(QStringLiteral("one.png"), 3, 3, 1);
  WriteImage(QStringLiteral("two.jpg"), 4, 4, 2);
  WriteImage(QStringLiteral("three.bmp"), 5, 5, 3);
  QFile junk(TempFolder() + QStringLiteral("broken.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("no png here");
  junk.close();
  struct Case {
    int32_t Limit;
    const char* Exclude;
    const char* Filter;
    int32_t Expected;
  };
  const Case cases[] = {
      {0, "", "", 0},           // Limit 0 adds nothing
      {-1, "", "", 3},          // every readable file; the broken one is skipped
      {2, "", "", 2},           //
      {-1, "", "jpg,png", 2},   // only those extensions
      {-1, "png", "jpg png", 1} // exclusion wins
  };
  for (const Case& c : cases) {
    TIEMultiBitmap mb;
    mb.FillFromDirectory(TempFolder(), c.Limit, false, QString::fromLatin1(c.Exclude), false,
                         QString::fromLatin1(c.Filter));
    EXPECT_EQ(mb.Count(), c.Expected) << c.Limit << " " << c.Exclude << " " << c.Filter;
    EXPECT_EQ(mb.LockUpdateCount(), 0);
    // Each frame's record has its file's size and dates.
    for (int32_t i = 0; i < mb.Count(); ++i) {
      const QFileInfo file(mb.GetImageFilename(i));
      ASSERT_TRUE(file.exists()) << qPrintable(mb.GetImageFilename(i));
      EXPECT_EQ(mb.GetImageInfo(i)->FileSize, file.size());
      EXPECT_EQ(mb.GetImageInfo(i)->EditDate, QDateTimeToDateTime(file.lastModified()));
    }
  }
}

// The fill takes the folder's files in name order and leaves folders out,
// links to folders too, and hidden files unless asked for them.
TEST_F(MultiFrameTest, FillFromDirectoryTakesFilesInNameOrder) {
  for (const char* name : {"b.png", "\xC3\xA9.png", "a.png", "A.png", ".hidden.png"})
    WriteImage(QString::fromUtf8(name), 2, 2, 1);
  ASSERT_TRUE(QDir(TempFolder()).mkdir(QStringLiteral("folder.png")));
  ASSERT_TRUE(QFile::link(TempFolder() + QStringLiteral("folder.png"), TempFolder() + QStringLiteral("c.png")));
  ASSERT_TRUE(QFile::link(TempFolder() + QStringLiteral("b.png"), TempFolder() + QStringLiteral("d.png")));
  ASSERT_TRUE(QFile::link(TempFolder() + QStringLiteral("gone.png"), TempFolder() + QStringLiteral("e.png")));
  const struct {
    bool Hidden;
    int32_t Limit;
    const char* Expected;
  } cases[] = {
      {false, -1, "A.png a.png b.png d.png \xC3\xA9.png"},
      {true, -1, ".hidden.png A.png a.png b.png d.png \xC3\xA9.png"},
      {false, 1, "A.png"},
  };
  for (const auto& c : cases) {
    TIEMultiBitmap mb;
    mb.FillFromDirectory(TempFolder(), c.Limit, false, String(), false, String(), c.Hidden);
    QStringList names;
    for (int32_t i = 0; i < mb.Count(); ++i) names << QFileInfo(mb.GetImageFilename(i)).fileName();
    EXPECT_EQ(names.join(QLatin1Char(' ')), QString::fromUtf8(c.Expected)) << c.Hidden << " " << c.Limit;
  }
  // A folder that cannot be read fills nothing.
  TIEMultiBitmap none;
  none.FillFromDirectory(TempFolder() + QStringLiteral("missing"));
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(MultiFrameTest, HandingAFrameOutWritesItsFile) {
  TIEMultiBitmap mb;
  auto b = Solid(7, 3, 60);
  mb.AppendImage(b.get());
  mb.AppendImage();
  const String out = TempFolder() + QStringLiteral("out.png");
  mb.GetImageToFile(0, out);
  TIEBitmap back;
  ASSERT_TRUE(back.Read(out));
  EXPECT_EQ(back.Width(), 7);
  EXPECT_THROW(mb.GetImageToFile(1, out), EIEException);
  if (ToolAvailable(QStringLiteral("identify"))) {
    const TToolResult r = RunInstalledTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), out});
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Out.trimmed(), QByteArray("7 3"));
  }
}

}  // namespace
