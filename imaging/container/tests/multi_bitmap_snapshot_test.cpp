// Snapshots of the multi-frame container, its clean-up operations, grid
// splitting and the display cache (transition frames: transition_effects_test).
#include "imaging/container/multi_bitmap.h"

#include "container_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap_services.h"
#include "imaging/metadata/image_info.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QFile>

#include <zlib.h>

namespace {

class SnapshotTest : public ContainerSettingsTest {};

std::unique_ptr<TIEBitmap> Solid(int32_t W, int32_t H, uint8_t Value) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  b->Fill(double(Value | Value << 8 | Value << 16));
  return b;
}

// A page that is white but for Dots black pixels.
std::unique_ptr<TIEBitmap> Page(int32_t Dots) {
  auto b = Solid(10, 10, 255);
  for (int32_t i = 0; i < Dots; ++i) b->SetPixels_ie24RGB(i % 10, i / 10, TRGB{0, 0, 0});
  return b;
}

void FillSample(TIEMultiBitmap& mb) {
  auto a = Solid(6, 4, 10), b = Solid(3, 9, 200);
  b->AlphaChannel()->Fill(128.0);
  b->AlphaChannel()->SetFull(false);
  mb.AppendImage(a.get());
  mb.AppendImage(b.get());
  mb.AppendImage();  // a frame without image
  mb.SetImageFilename(0, QStringLiteral("first.png"));
  mb.SetImageTag(1, 0x123456789);
  mb.GetParams(1)->JPEG_Quality = 33;
  mb.GetImageDictionary(2)->InsertString(QStringLiteral("note"), QStringLiteral("empty"));
}

void ExpectSample(TIEMultiBitmap& mb, bool WithParams) {
  ASSERT_EQ(mb.Count(), 3);
  EXPECT_EQ(mb.GetImageWidth(0), 6);
  EXPECT_EQ(mb.GetImageHeight(1), 9);
  EXPECT_EQ(mb.GetImageWidth(2), 0);
  EXPECT_EQ(mb.GetImageFilename(0), QStringLiteral("first.png"));
  EXPECT_EQ(mb.GetImageTag(1), 0x123456789);
  EXPECT_EQ(mb.GetImageDictionary(2)->GetString(QStringLiteral("note")), QStringLiteral("empty"));
  if (WithParams) {
    EXPECT_EQ(mb.GetParams(1)->JPEG_Quality, 33);
  }
  TIEBitmap out;
  mb.CopyToIEBitmap(1, &out);
  ASSERT_TRUE(out.HasAlphaChannel(false));
  EXPECT_EQ(out.GetAlpha(1, 1), 128);
  EXPECT_EQ(out.GetPixels_ie24RGB(2, 8).r, 200);
}

TEST_F(SnapshotTest, RoundTripsWithEveryOption) {
  for (TIESaveSnapshotOptions options : {0, 1, 2, 3}) {
    TIEMultiBitmap mb;
    FillSample(mb);
    TMemoryStream stream;
    mb.SaveSnapshot(&stream, options);
    stream.SetPosition(0);
    TIEMultiBitmap back;
    back.SetParamsEnabled(false);
    back.AppendImage(4, 4, ie8g);  // replaced by the snapshot
    ASSERT_TRUE(back.LoadSnapshot(&stream)) << int(options);
    EXPECT_EQ(back.ParamsEnabled(), (options & iessoSaveIOParams) != 0);
    ExpectSample(back, (options & iessoSaveIOParams) != 0);
    EXPECT_EQ(stream.Memory()[25], (options & iessoCompressed) ? 1 : 0);
  }
}

TEST_F(SnapshotTest, ThePlainLayoutIsHeadCountParameterByteStoreRecords) {
  TIEMultiBitmap mb;
  FillSample(mb);
  TMemoryStream stream;
  mb.SaveSnapshot(&stream, 0);
  const uint8_t* p = stream.Memory();
  EXPECT_EQ(p[0], 16);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 4), 16), "MULTIBMPSNAPSHOT");
  EXPECT_EQ(p[20], 133);
  EXPECT_EQ(p[21], 202);
  EXPECT_EQ(p[25], 0);
  EXPECT_EQ(p[26], 3);   // frame count
  EXPECT_EQ(p[30], 0);   // no parameter blocks
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 35), 16), "VIRTUALIMAGELIST");

  // The compressed body is a zlib stream of exactly those bytes.
  TMemoryStream packed;
  mb.SaveSnapshot(&packed, iessoCompressed);
  std::vector<uint8_t> body(size_t(stream.Size() - 26));
  uLongf n = uLongf(body.size());
  ASSERT_EQ(uncompress(body.data(), &n, packed.Memory() + 26, uLong(packed.Size() - 26)), Z_OK);
  ASSERT_EQ(int64_t(n), stream.Size() - 26);
  EXPECT_EQ(std::memcmp(body.data(), p + 26, body.size()), 0);

  // Parameters are written only while they are enabled.
  mb.SetParamsEnabled(false);
  TMemoryStream without;
  mb.SaveSnapshot(&without, iessoSaveIOParams);
  EXPECT_EQ(without.Memory()[30], 0);
}

TEST_F(SnapshotTest, RefusedHeadsLeaveTheContainerAlone) {
  TIEMultiBitmap mb;
  FillSample(mb);
  TMemoryStream good;
  mb.SaveSnapshot(&good, 0);
  struct Case {
    const char* Name;
    int Offset;
    uint8_t Value;
  };
  for (const Case& c : {Case{"magic", 5, 'X'}, Case{"length", 0, 15}, Case{"field", 21, 201}}) {
    std::vector<uint8_t> bytes = good.Bytes();
    bytes[size_t(c.Offset)] = c.Value;
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    TIEMultiBitmap target;
    target.AppendImage(5, 5, ie24RGB);
    EXPECT_FALSE(target.LoadSnapshot(&s)) << c.Name;
    EXPECT_EQ(target.Count(), 1) << c.Name;
  }
}

TEST_F(SnapshotTest, OldVersionsHaveNoFieldAfterTheVersion) {
  // Version 92: the 202 field is left out (no frames, whose records would
  // have the older layout of that version).
  TIEMultiBitmap mb;
  TMemoryStream good;
  mb.SaveSnapshot(&good, 0);
  std::vector<uint8_t> bytes = good.Bytes();
  bytes[20] = 92;
  bytes.erase(bytes.begin() + 21, bytes.begin() + 25);
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  s.SetPosition(0);
  TIEMultiBitmap back;
  back.AppendImage(3, 3, ie24RGB);
  ASSERT_TRUE(back.LoadSnapshot(&s));
  EXPECT_EQ(back.Count(), 0);
}

TEST_F(SnapshotTest, DamagedBodiesFailWithoutAHalfBuiltContainer) {
  TIEMultiBitmap mb;
  FillSample(mb);
  TMemoryStream good, packed;
  mb.SaveSnapshot(&good, iessoSaveIOParams);
  mb.SaveSnapshot(&packed, iessoCompressed);
  auto load = [](std::vector<uint8_t> bytes, TIEMultiBitmap& target) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    return target.LoadSnapshot(&s);
  };
  // A cut inside the records raises the read error; the container is empty.
  std::vector<uint8_t> cut = good.Bytes();
  cut.resize(cut.size() - 30);
  TIEMultiBitmap a;
  a.AppendImage(2, 2, ie24RGB);
  EXPECT_THROW(load(cut, a), Exception);
  EXPECT_EQ(a.Count(), 0);
  // A damaged store block: False, empty.
  std::vector<uint8_t> store = good.Bytes();
  store[35 + 20 + 4 + 36] = 9;  // bit count of the first image
  TIEMultiBitmap b;
  EXPECT_FALSE(load(store, b));
  EXPECT_EQ(b.Count(), 0);
  // Damaged compressed data names the reason.
  std::vector<uint8_t> zip = packed.Bytes();
  zip.resize(zip.size() / 2);
  TIEMultiBitmap c;
  try {
    load(zip, c);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Broken snapshot: the compressed data ends early"));
  }
  EXPECT_EQ(c.Count(), 0);
}

TEST_F(SnapshotTest, FilesAreWrittenSafelyAndReadBack) {
  TIEMultiBitmap mb;
  FillSample(mb);
  const String path = TempFolder() + QStringLiteral("frames.snap");
  mb.SaveSnapshot(path, iessoCompressed | iessoSaveIOParams);
  TIEMultiBitmap back;
  ASSERT_TRUE(back.LoadSnapshot(path));
  ExpectSample(back, true);
  // A target that may not be replaced is refused with the file named, and kept.
  QFile::setPermissions(path, QFileDevice::ReadOwner);
  try {
    mb.SaveSnapshot(path, 0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("frames.snap"))) << e.Message().toStdString();
  }
  TIEMultiBitmap again;
  EXPECT_TRUE(again.LoadSnapshot(path));
  EXPECT_EQ(again.ParamsEnabled(), true);
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ---- Comparison and clean-up ----

TEST_F(SnapshotTest, EqualsComparesSizesAndPixels) {
  TIEMultiBitmap a, b;
  auto x = Solid(4, 4, 1), y = Solid(4, 4, 2);
  a.AppendImage(x.get());
  b.AppendImage(x.get());
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_TRUE(a.Equals(&a));
  b.SetImage(0, y.get());
  EXPECT_FALSE(a.Equals(&b));
  b.AppendImage(x.get());
  EXPECT_FALSE(a.Equals(&b));
}

TEST_F(SnapshotTest, RemoveBlankPagesByRunOrThroughout) {
  struct Case {
    double Tolerance;
    bool Complete, LeftToRight;
    int32_t Removed;
    int32_t Left;
  };
  // Pages: blank, blank, text (30 % black), blank, nearly blank (2 dots).
  for (const Case& c : {Case{0.05, false, true, 2, 3}, Case{0.05, true, true, 4, 1}, Case{0.05, false, false, 2, 3},
                        Case{0.0, true, true, 3, 2}}) {
    TIEMultiBitmap mb;
    for (int dots : {0, 0, 30, 0, 2}) {
      auto p = Page(dots);
      mb.AppendImage(p.get());
    }
    EXPECT_EQ(mb.RemoveBlankPages(c.Tolerance, c.Complete, c.LeftToRight), c.Removed)
        << c.Tolerance << c.Complete << c.LeftToRight;
    EXPECT_EQ(mb.Count(), c.Left);
  }
}

TEST_F(SnapshotTest, RemoveDuplicatesKeepsFirstOccurrences) {
  TIEMultiBitmap mb;
  auto a = Solid(3, 3, 1), b = Solid(3, 3, 2);
  for (TIEBitmap* p : {a.get(), b.get(), a.get(), a.get()}) mb.AppendImage(p);
  mb.AppendImage();  // no image: never a duplicate
  mb.AppendImage();
  EXPECT_EQ(mb.RemoveDuplicates(), 2);
  ASSERT_EQ(mb.Count(), 4);
  EXPECT_EQ(mb.IndexOf(b.get()), 1);
}

TEST_F(SnapshotTest, VirtualContainersRefuseTheCleanUps) {
  TIEMultiBitmap mb;
  mb.SetIsVirtual(true);
  for (auto op : {std::function<void()>([&] { mb.RemoveDuplicates(); }),
                  std::function<void()>([&] { mb.RemoveBlankPages(0, true, true); })}) {
    try {
      op();
      FAIL();
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unsupported operation for virtual multi-bitmap"));
    }
  }
}

TEST_F(SnapshotTest, AppendSplitCutsRowByRow) {
  TIEBitmap grid(100, 100, ie24RGB);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) grid.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), 1});
  TIEMultiBitmap mb;
  EXPECT_EQ(mb.AppendSplit(&grid, 30, 30), 16);
  ASSERT_EQ(mb.Count(), 16);
  EXPECT_EQ(mb.GetImageWidth(15), 30);
  TIEBitmap cell;
  mb.CopyToIEBitmap(5, &cell);  // second row, second column
  EXPECT_EQ(cell.GetPixels_ie24RGB(0, 0).b, 30);
  EXPECT_EQ(cell.GetPixels_ie24RGB(0, 0).g, 30);
  mb.CopyToIEBitmap(15, &cell);  // the corner cell: 10 x 10 inside the grid
  EXPECT_EQ(cell.GetPixels_ie24RGB(9, 9).b, 99);
  TIEMultiBitmap five;
  EXPECT_EQ(five.AppendSplit(&grid, 30, 30, 5), 5);
  EXPECT_THROW(five.AppendSplit(&grid, 0, 30), EIEException);
}

// ---- The display cache ----

TEST_F(SnapshotTest, TempBitmapIsCachedByIndexIdAndSize) {
  TIEMultiBitmap mb;
  auto a = Solid(40, 20, 5);
  mb.AppendImage(a.get());
  TBitmap* first = mb.GetAsTempBitmap(0, 1, 10, 10, 1.0);
  ASSERT_NE(first, nullptr);
  EXPECT_LE(first->Width(), 10);
  EXPECT_TRUE(first->PixelFormat() == pf24bit || first->PixelFormat() == pf32bit);
  EXPECT_EQ(mb.GetAsTempBitmap(0, 1, 10, 10, 1.0), first);
  TBitmap* other = mb.GetAsTempBitmap(0, 2, 0, 0, 0.5);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Width(), 20);
  mb.AppendImage();
  EXPECT_EQ(mb.GetAsTempBitmap(1, 1, 10, 10, 1.0), nullptr);
}

}  // namespace
