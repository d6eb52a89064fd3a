// The image store: placement of images in the backing store, the in-memory
// limit, lending, the stream form, and a store that cannot grow.
#include "imaging/container/virtual_image_list.h"

#include "container_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <functional>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ImageStoreTest : public ContainerSettingsTest {};

std::unique_ptr<TIEBitmap> Filled(int32_t W, int32_t H, TIEPixelFormat Format, uint8_t Seed) {
  auto b = std::make_unique<TIEBitmap>(W, H, Format);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    for (int64_t x = 0; x < b->RowLen(); ++x) row[x] = uint8_t(x * 31 + y * 17 + Seed);
  }
  return b;
}

// Every used byte of every row (the padding beyond the pixels is not compared).
bool SameRows(TIEBitmap* A, TIEBitmap* B) {
  if (A->Width() != B->Width() || A->Height() != B->Height() || A->PixelFormat() != B->PixelFormat()) return false;
  const int64_t bits = int64_t(A->Width()) * A->BitCount();
  for (int32_t y = 0; y < A->Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(A->GetScanline(y));
    std::vector<uint8_t> copy(a, a + A->RowLen());
    const auto* b = static_cast<const uint8_t*>(B->GetScanline(y));
    if (std::memcmp(copy.data(), b, size_t(bits / 8)) != 0) return false;
    if (bits % 8 && ((copy[size_t(bits / 8)] ^ b[bits / 8]) & uint8_t(0xFF00 >> (bits % 8)))) return false;
  }
  return true;
}

TEST_F(ImageStoreTest, IdentifierHashAndLookup) {
  EXPECT_EQ(IEHashIdentifier(QStringLiteral("abc")), 0x1C94221Bu);
  TIEVirtualImageList store(QStringLiteral("ILIST"), true);
  auto a = Filled(4, 4, ie24RGB, 1), b = Filled(4, 4, ie24RGB, 2);
  void* ha = store.AddIEBitmap(a.get());
  void* hb = store.AddIEBitmap(b.get());
  store.SetImageIdentifier(ha, QStringLiteral("first"));
  store.SetImageIdentifier(hb, QString());
  EXPECT_EQ(store.GetImageByIdentifier(QStringLiteral("first")), ha);
  EXPECT_EQ(store.GetImageByIdentifier(QString()), nullptr);
  EXPECT_EQ(store.GetImageByIdentifier(QStringLiteral("second")), nullptr);
  EXPECT_EQ(store.FindImageIndex(hb), 1);
  EXPECT_EQ(store.FindImageIndex(&store), -1);
  EXPECT_EQ(store.GetImageFromIndex(-1), nullptr);
  EXPECT_THROW(store.GetImageFromIndex(2), EListError);
}

TEST_F(ImageStoreTest, KeepsAtMostOneImageMoreThanTheLimitInMemory) {
  TIEVirtualImageList store(QString(), true);
  auto img = Filled(100, 100, ie24RGB, 3);
  // Room made first: growing the store would bring every image back to disk.
  store.PrepareSpaceFor(100, 100, 24, 12);
  std::vector<void*> handles;
  for (int i = 0; i < 11; ++i) handles.push_back(store.AddIEBitmap(img.get()));
  EXPECT_EQ(store.ImagesInMemory(), 11);
  handles.push_back(store.AddIEBitmap(img.get()));
  EXPECT_EQ(store.ImagesInMemory(), 11);
  // The first image went back to the backing store and still reads the same.
  TIEBitmap out;
  store.CopyToIEBitmap(handles[0], &out);
  EXPECT_TRUE(SameRows(&out, img.get()));
}

TEST_F(ImageStoreTest, DirectAddsStayInMemoryWhileUnderTheLimitAndSurviveGrowth) {
  for (bool useDisk : {true, false}) {
    SCOPED_TRACE(useDisk ? "disk" : "memory");
    TIEVirtualImageList store(QString(), useDisk);
    store.SetMaxImagesInMemory(3);
    // Each image is larger than the growth step: every add grows the store.
    std::vector<std::unique_ptr<TIEBitmap>> images;
    std::vector<void*> handles;
    const std::vector<int32_t> inMemory = {1, 2, 3, 3, 3};
    for (int i = 0; i < 5; ++i) {
      images.push_back(Filled(300, 300, ie24RGB, uint8_t(10 * i)));
      const int64_t before = store.StorageSize();
      handles.push_back(store.AddIEBitmapNoMap(images.back().get()));
      ASSERT_NE(handles.back(), nullptr);
      EXPECT_GT(store.StorageSize(), before);
      EXPECT_EQ(store.ImagesInMemory(), inMemory[size_t(i)]) << "after image " << i;
      EXPECT_EQ(store.FileBuffer()->MappedCount(), inMemory[size_t(i)]);
    }
    // Reading an image in memory leaves it there; one from the backing store
    // comes in beside them, one more than the limit at most.
    for (int i : {0, 4, 3, 1, 2}) {
      TIEBitmap out;
      store.CopyToIEBitmap(handles[size_t(i)], &out);
      EXPECT_TRUE(SameRows(&out, images[size_t(i)].get())) << "image " << i;
      EXPECT_LE(store.ImagesInMemory(), 4);
    }
  }
}

TEST_F(ImageStoreTest, ALargeImageRaisesTheGrowthStep) {
  TIEVirtualImageList store(QString(), true);
  auto big = Filled(1000, 1000, ie24RGB, 4);
  ASSERT_NE(store.AddIEBitmap(big.get()), nullptr);
  EXPECT_EQ(store.AllocationBlock(), 3000000u);
  EXPECT_EQ(store.StorageSize(), 262144 + 3000000);
}

TEST_F(ImageStoreTest, FreedRegionsAreReusedUntilTheStoreGrows) {
  TIEVirtualImageList store(QString(), true);
  auto img = Filled(100, 100, ie24RGB, 5);  // 30,000 bytes
  auto twice = Filled(100, 200, ie24RGB, 6);  // 60,000 bytes
  void* a = store.AddIEBitmap(img.get());
  void* b = store.AddIEBitmap(img.get());
  void* c = store.AddIEBitmap(img.get());
  void* d = store.AddIEBitmap(img.get());
  (void)a;
  (void)d;
  const int64_t posB = store.GetImageFilePos(b);
  store.Delete(b);
  void* e = store.AddIEBitmap(img.get());
  EXPECT_EQ(store.GetImageFilePos(e), posB);

  // Two neighbours deleted in address order make one region.
  const int64_t posE = store.GetImageFilePos(e);
  store.Delete(e);
  store.Delete(c);
  void* f = store.AddIEBitmap(twice.get());
  EXPECT_EQ(store.GetImageFilePos(f), posE);

  // Growing gives up the recorded free regions.
  store.Delete(f);
  auto huge = Filled(300, 300, ie24RGB, 7);  // 270,000 bytes: more than is left
  void* g = store.AddIEBitmap(huge.get());
  void* h = store.AddIEBitmap(img.get());
  EXPECT_GT(store.GetImageFilePos(h), store.GetImageFilePos(g));
}

TEST_F(ImageStoreTest, DeletingTheLastImageShrinksTheStore) {
  TIEVirtualImageList store(QString(), true);
  auto img = Filled(300, 300, ie24RGB, 8);
  void* a = store.AddIEBitmap(img.get());
  void* b = store.AddIEBitmap(img.get());
  EXPECT_GT(store.StorageSize(), 262144);
  store.Delete(a);
  store.Delete(b);
  EXPECT_EQ(store.StorageSize(), int64_t(store.AllocationBlock()));
  void* c = store.AddIEBitmap(img.get());
  EXPECT_EQ(store.GetImageFilePos(c), 0);
}

TEST_F(ImageStoreTest, LentImagesAnswerFromTheLentBitmapAndDropUnsavedChanges) {
  TIEVirtualImageList store(QString(), true);
  auto img = Filled(10, 6, ie24RGB, 9);
  void* h = store.AddIEBitmap(img.get());
  TIEBitmap* lent = store.GetBitmap(h);
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(store.GetBitmap(h), lent);  // counted
  lent->Resample(20, 6);
  EXPECT_EQ(store.GetImageWidth(h), 20);
  store.ReleaseBitmap(lent, false);
  store.ReleaseBitmap(lent, false);
  EXPECT_EQ(store.GetImageWidth(h), 10);
  TIEBitmap out;
  store.CopyToIEBitmap(h, &out);
  EXPECT_TRUE(SameRows(&out, img.get()));

  lent = store.GetBitmap(h);
  lent->Resample(20, 6);
  store.ReleaseBitmap(lent, true);
  EXPECT_EQ(store.GetImageWidth(h), 20);
}

TEST_F(ImageStoreTest, AlphaBitsAreNoneForAnOpaqueChannel) {
  TIEVirtualImageList store(QString(), true);
  auto opaque = Filled(5, 5, ie24RGB, 10);
  opaque->AlphaChannel()->Fill(255.0);
  opaque->AlphaChannel()->SetFull(true);
  auto translucent = Filled(5, 5, ie24RGB, 11);
  translucent->AlphaChannel()->Fill(100.0);
  translucent->AlphaChannel()->SetFull(false);
  void* a = store.AddIEBitmap(opaque.get());
  void* b = store.AddIEBitmap(translucent.get());
  TIEBitmapOrigin origin;
  EXPECT_EQ(store.GetAlphaBits(a, origin), nullptr);
  auto* bits = static_cast<uint8_t*>(store.GetAlphaBits(b, origin));
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(origin, ieboBOTTOMLEFT);
  EXPECT_EQ(bits[0], 100);
  TIEBitmap out;
  store.CopyToIEBitmap(b, &out);
  ASSERT_TRUE(out.HasAlphaChannel(false));
  EXPECT_EQ(out.GetAlpha(2, 3), 100);
}

struct FormatCase {
  TIEPixelFormat Format;
  int32_t Width, Height;
};

class ImageStoreFormats : public ImageStoreTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ImageStoreFormats, EveryFormatRoundTripsThroughMemoryDiskAndStream) {
  const FormatCase c = GetParam();
  auto img = Filled(c.Width, c.Height, c.Format, uint8_t(c.Format * 5));
  if (c.Format == ie8p)
    for (int i = 0; i < 256; ++i) img->SetPalette(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  for (bool useDisk : {true, false}) {
    TIEVirtualImageList store(QString(), useDisk);
    void* mapped = store.AddIEBitmap(img.get());
    void* direct = store.AddIEBitmapNoMap(img.get());
    TMemoryStream stream;
    store.SaveToStream(&stream);
    stream.SetPosition(0);
    TIEVirtualImageList copy(QString(), true);
    ASSERT_TRUE(copy.LoadFromStream(&stream));
    ASSERT_EQ(copy.ImageCount(), 2);
    for (void* h : {mapped, direct, copy.GetImageFromIndex(0), copy.GetImageFromIndex(1)}) {
      TIEBitmap out;
      (h == mapped || h == direct ? store : copy).CopyToIEBitmap(h, &out);
      EXPECT_TRUE(SameRows(&out, img.get())) << "format " << int(c.Format) << " disk " << useDisk;
      if (c.Format == ie8p) {
        EXPECT_EQ(out.GetPalette(200).r, 200 / 2);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageStoreFormats,
                         ::testing::Values(FormatCase{ie1g, 13, 5}, FormatCase{ie8p, 7, 3}, FormatCase{ie8g, 9, 4},
                                           FormatCase{ie16g, 5, 5}, FormatCase{ie24RGB, 11, 2},
                                           FormatCase{ie32f, 3, 3}, FormatCase{ieCMYK, 6, 2},
                                           FormatCase{ie48RGB, 4, 3}, FormatCase{ieCIELab, 5, 2},
                                           FormatCase{ie32RGB, 7, 7}));

TEST_F(ImageStoreTest, StreamRoundTripPacksTheImagesFromPositionZero) {
  TIEVirtualImageList store(QString(), true);
  auto a = Filled(30, 20, ie24RGB, 12), b = Filled(8, 8, ie8g, 13), c = Filled(50, 10, ie24RGB, 14);
  void* ha = store.AddIEBitmap(a.get());
  void* hb = store.AddIEBitmap(b.get());
  store.AddIEBitmap(c.get());
  store.Delete(ha);  // leaves a gap at the start
  store.SetImageIdentifier(hb, QStringLiteral("bee"));
  TMemoryStream stream;
  store.SaveToStream(&stream);
  stream.SetPosition(0);
  TIEVirtualImageList copy(QString(), false);
  ASSERT_TRUE(copy.LoadFromStream(&stream));
  ASSERT_EQ(copy.ImageCount(), 2);
  EXPECT_EQ(copy.GetImageFilePos(copy.GetImageFromIndex(0)), 0);
  EXPECT_EQ(copy.GetImageFilePos(copy.GetImageFromIndex(1)), 8 * 8);
  EXPECT_EQ(copy.GetImageByIdentifier(QStringLiteral("bee")), copy.GetImageFromIndex(0));
  EXPECT_EQ(copy.GetImagePixelFormat(copy.GetImageFromIndex(0)), ie8g);
  EXPECT_EQ(copy.GetImageWidth(copy.GetImageFromIndex(1)), 50);
}

TEST_F(ImageStoreTest, StreamsWithoutImagesOrWithAnotherTag) {
  TIEVirtualImageList store(QString(), true);
  auto a = Filled(4, 4, ie24RGB, 15);
  store.AddIEBitmap(a.get());

  TMemoryStream empty;
  TIEVirtualImageList none(QString(), true);
  none.SaveToStream(&empty);
  empty.SetPosition(0);
  EXPECT_TRUE(store.LoadFromStream(&empty));
  EXPECT_EQ(store.ImageCount(), 1);

  TMemoryStream other;
  const uint8_t bytes[] = {16, 0, 0, 0, 'N', 'O', 'T', 'A', 'N', 'I', 'M', 'A', 'G', 'E', 'S', 'T', 'O', 'R', 'E', '!', 1};
  other.WriteBuffer(bytes, sizeof bytes);
  other.SetPosition(0);
  EXPECT_FALSE(store.LoadFromStream(&other));
  EXPECT_EQ(store.ImageCount(), 1);
  EXPECT_EQ(store.LastError(), QStringLiteral("Not an image store stream"));
}

// Damaged streams: each is refused with the store left empty and a reason.
struct BrokenCase {
  const char* Name;
  std::function<void(std::vector<uint8_t>&)> Damage;
  const char* Reason;
};

class ImageStoreBrokenStreams : public ImageStoreTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ImageStoreBrokenStreams, AreRefusedWithAReason) {
  TIEVirtualImageList store(QString(), true);
  auto a = Filled(6, 4, ie24RGB, 16);
  store.AddIEBitmap(a.get());
  store.AddIEBitmap(a.get());
  TMemoryStream stream;
  store.SaveToStream(&stream);
  std::vector<uint8_t> bytes = stream.Bytes();
  GetParam().Damage(bytes);
  TMemoryStream damaged;
  damaged.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  damaged.SetPosition(0);
  TIEVirtualImageList target(QString(), true);
  target.AddIEBitmap(a.get());
  EXPECT_FALSE(target.LoadFromStream(&damaged));
  EXPECT_EQ(target.ImageCount(), 0);
  EXPECT_TRUE(target.LastError().contains(QString::fromLatin1(GetParam().Reason))) << target.LastError().toStdString();
}

// Offsets: tag 0..19, version 20, count 21..24, records from 25 (48 bytes each).
INSTANTIATE_TEST_SUITE_P(
    Damages, ImageStoreBrokenStreams,
    ::testing::Values(
        BrokenCase{"HugeCount", [](std::vector<uint8_t>& b) { b[24] = 0x7F; }, "image records do not fit"},
        BrokenCase{"WrongBitCount", [](std::vector<uint8_t>& b) { b[25 + 36] = 8; }, "invalid size or format"},
        BrokenCase{"UnknownFormat", [](std::vector<uint8_t>& b) { b[25 + 40] = 77; }, "invalid size or format"},
        BrokenCase{"NegativeWidth", [](std::vector<uint8_t>& b) { b[25 + 31] = 0x80; }, "invalid size or format"},
        BrokenCase{"BlockSizeLies", [](std::vector<uint8_t>& b) { b[25 + 8] ^= 0x40; }, "wrong block size"},
        // Sizes whose block would not fit in 64 bits must not overflow on the way.
        BrokenCase{"HugeDimensions",
                   [](std::vector<uint8_t>& b) {
                     for (int i : {28, 29, 30, 32, 33, 34}) b[size_t(25 + i)] = 0xFF;
                     b[25 + 31] = 0x7F;
                     b[25 + 35] = 0x7F;
                   },
                   "wrong block size"},
        BrokenCase{"DataCut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }, "ends early"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ImageStoreTest, TheTemporaryFileIsPrivateUnnamedAndInTheConfiguredFolder) {
  TIEVirtualImageList store(QStringLiteral("ILIST"), true);
  const String name = store.FileBuffer()->FileName();
  ASSERT_TRUE(name.startsWith(TempFolder() + QStringLiteral("ILIST-"))) << name.toStdString();
  EXPECT_FALSE(QFile::exists(name));  // unlinked at once: gone even after a crash
  EXPECT_TRUE(QDir(TempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // Find the open descriptor and check its mode.
  bool found = false;
  DIR* d = ::opendir("/proc/self/fd");
  ASSERT_NE(d, nullptr);
  while (dirent* e = ::readdir(d)) {
    const std::string path = std::string("/proc/self/fd/") + e->d_name;
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (std::string(target).find(QFile::encodeName(name).toStdString()) != 0) continue;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    found = true;
  }
  ::closedir(d);
  EXPECT_TRUE(found);
}

TEST_F(ImageStoreTest, AStoreThatCannotGrowRefusesTheImageWithAReason) {
  for (bool useDisk : {true, false}) {
    TIEVirtualImageList store(QString(), useDisk);
    store.SetMaxStorageSize(300000);
    auto img = Filled(100, 100, ie24RGB, 17);  // 30,000 bytes each
    std::vector<void*> kept;
    void* h;
    while ((h = store.AddIEBitmap(img.get())) != nullptr) {
      kept.push_back(h);
      ASSERT_LT(kept.size(), 20u);
    }
    EXPECT_EQ(kept.size(), 8u);  // 262,144 bytes hold eight, growing to 524,288 is refused
    EXPECT_TRUE(store.LastError().contains(QStringLiteral("more than its limit of 300000 bytes")))
        << store.LastError().toStdString();
    EXPECT_EQ(store.ImageCount(), 8);
    EXPECT_EQ(store.AddIEBitmapNoMap(img.get()), nullptr);
    // What was stored before is intact.
    for (void* k : kept) {
      TIEBitmap out;
      store.CopyToIEBitmap(k, &out);
      EXPECT_TRUE(SameRows(&out, img.get()));
    }
  }
}

TEST_F(ImageStoreTest, PlatformBitmapRegionsKeepTheirPixelsAndStayInside) {
  TIEVirtualImageList store(QString(), true);
  auto src = Filled(20, 10, ie24RGB, 18);
  TBitmap bmp;
  src->CopyToTBitmap(&bmp, false);
  void* h = store.AddBitmapRect(&bmp, 15, 2, 10, 4);  // reaches 5 columns past the edge
  ASSERT_NE(h, nullptr);
  TIEBitmap out;
  store.CopyToIEBitmap(h, &out);
  ASSERT_EQ(out.Width(), 10);
  ASSERT_EQ(out.Height(), 4);
  EXPECT_EQ(out.GetPixels_ie24RGB(0, 0).r, src->GetPixels_ie24RGB(15, 2).r);
  EXPECT_EQ(out.GetPixels_ie24RGB(4, 3).g, src->GetPixels_ie24RGB(19, 5).g);
  EXPECT_EQ(out.GetPixels_ie24RGB(7, 1).b, 0);
}

}  // namespace
