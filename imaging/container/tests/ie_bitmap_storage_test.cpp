#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"
#include "imaging/container/ie_file_buffer.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstring>
#include <vector>

namespace {

using Access = TIEBitmapStorageAccess;

class StorageTest : public ContainerSettingsTest {};

// ---- Placement rule -----------------------------------------------------------

struct PlacementCase {
  const char* Name;
  int64_t MinFileSize;
  TIELocation Requested;
  int32_t Width, Height;
  TIELocation Expected;
};

class Placement : public StorageTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, SizeDecidesBetweenMemoryAndFile) {
  const PlacementCase& c = GetParam();
  TIEBitmap b;
  b.SetMinFileSize(c.MinFileSize);
  b.SetLocation(c.Requested);  // an empty container only records the wish
  ASSERT_EQ(b.Location(), c.Requested);
  ASSERT_TRUE(b.Allocate(c.Width, c.Height, ie24RGB));
  EXPECT_EQ(b.Location(), c.Expected);
  EXPECT_FALSE(b.Full());
  WritePattern(b);
  EXPECT_TRUE(HasPattern(b));
}

INSTANTIATE_TEST_SUITE_P(
    Rule, Placement,
    ::testing::Values(
        // 100 x 100 ie24RGB: 30000 bytes; 10 x 10: rows of 32 bytes, 320 in all.
        PlacementCase{"LargeFromMemoryGoesToFile", 1000, ieMemory, 100, 100, ieFile},
        PlacementCase{"LargeStaysInFile", 1000, ieFile, 100, 100, ieFile},
        PlacementCase{"SmallFromFileGoesToMemory", 1000, ieFile, 10, 10, ieMemory},
        PlacementCase{"SmallStaysInMemory", 1000, ieMemory, 10, 10, ieMemory},
        PlacementCase{"ExactlyMinFileSizeIsMemory", 320, ieFile, 10, 10, ieMemory},
        PlacementCase{"MinusOneSendsEverythingToFile", -1, ieMemory, 10, 10, ieFile},
        PlacementCase{"PlatformBitmapIsNeverMoved", 1000, ieTBitmap, 100, 100, ieTBitmap}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StorageTest, RowLengthAndBlockAlignment) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 10, ie24RGB));
  EXPECT_EQ(b.RowLen(), 32);
  ASSERT_EQ(b.Location(), ieMemory);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Access::Memory(b)) % 64, 0u);
  EXPECT_LE(Access::Memory(b) - static_cast<uint8_t*>(Access::RealMemory(b)), 63);
}

TEST_F(StorageTest, FileThatCannotBeCreatedFallsBackToMemory) {
  IEGetGlobalSettings()->SetTempPath(QStringLiteral("/nonexistent-folder/for-ie-tests/"));
  TIEBitmap b;
  b.SetMinFileSize(-1);
  ASSERT_TRUE(b.Allocate(20, 20, ie8g));
  EXPECT_EQ(b.Location(), ieMemory);
  WritePattern(b);
  EXPECT_TRUE(HasPattern(b));
}

struct NoRoomCase {
  const char* Name;
  const char* TempPath;  // the folder of temporary files (nullptr: the test's own)
  bool AutoLocateOnDisk;
  bool AutoFragment;
};

class NoRoom : public StorageTest, public ::testing::WithParamInterface<NoRoomCase> {};

// Memory refused (block limit below the image) and, as the case says, no
// fragments and no file: the allocation fails and leaves an empty container.
TEST_P(NoRoom, AllocationFailsCleanly) {
  const NoRoomCase& c = GetParam();
  auto* s = IEGetGlobalSettings();
  if (c.TempPath) s->SetTempPath(String::fromLatin1(c.TempPath));
  s->SetAutoLocateOnDisk(c.AutoLocateOnDisk);
  s->SetAutoFragmentBitmap(c.AutoFragment);
  IESetImageBlockLimit(1000);
  TIEBitmap b;
  b.SetMinFileSize(INT64_MAX);
  EXPECT_FALSE(b.Allocate(100, 100, ie24RGB));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.PixelFormat(), ie24RGB);  // the format is remembered
  EXPECT_EQ(b.GetScanline(0), nullptr);
  EXPECT_FALSE(b.FileBuffer()->IsAllocated());
  EXPECT_TRUE(QDir(TempFolder()).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoRoom,
                         ::testing::Values(NoRoomCase{"DiskNotAllowed", nullptr, false, false},
                                           NoRoomCase{"MissingTempFolder", "/nonexistent-folder/x/", true, false},
                                           NoRoomCase{"ReadOnlyTempFolder", "/proc/", true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StorageTest, MemoryThatCannotBeHadGoesToFileWhenAllowed) {
  IEGetGlobalSettings()->SetAutoFragmentBitmap(false);
  IESetImageBlockLimit(1000);
  TIEBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b.Allocate(100, 100, ie24RGB));
  EXPECT_EQ(b.Location(), ieFile);
}

struct ImpossibleCase {
  const char* Name;
  int32_t Width, Height;
  TIEPixelFormat Format;
};

class Impossible : public StorageTest, public ::testing::WithParamInterface<ImpossibleCase> {};

TEST_P(Impossible, FailsWithoutTouchingMemoryOrDisk) {
  const ImpossibleCase& c = GetParam();
  // A small file system stands in for "not on this machine": the file store
  // may take at most half of the free space.
  IEGetGlobalSettings()->SetTempPath(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/")
                                                                               : QStringLiteral("/nonexistent/"));
  TIEBitmap b;
  EXPECT_FALSE(b.Allocate(c.Width, c.Height, c.Format));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_EQ(b.RowLen(), 0);
  EXPECT_EQ(b.GetScanline(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Impossible,
    ::testing::Values(ImpossibleCase{"SixtyGigabytes", 100000, 100000, ie48RGB},
                      // Width x BitCount at 2^31 and beyond: the row length would leave 32 bits.
                      ImpossibleCase{"RowBitsAt2Pow31", 44739243, 1, ie48RGB},
                      ImpossibleCase{"RowBitsFarBeyond", INT32_MAX, 1, ie32RGB},
                      ImpossibleCase{"ZeroWidth", 0, 10, ie24RGB}, ImpossibleCase{"ZeroHeight", 10, 0, ie24RGB},
                      ImpossibleCase{"NegativeWidth", -5, 10, ie8g}, ImpossibleCase{"NegativeHeight", 5, -10, ie8g},
                      ImpossibleCase{"NullFormat", 10, 10, ieNull}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Fragments ----------------------------------------------------------------

TEST_F(StorageTest, BlockThatCannotBeHadIsTakenInFourFragments) {
  // 100 x 1000 ie24RGB: rows of 300 bytes, 300000 in all; fragments of 250 rows fit.
  IESetImageBlockLimit(200000);
  TIEBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b.Allocate(100, 1000, ie24RGB));
  EXPECT_EQ(b.Location(), ieMemory);
  EXPECT_EQ(Access::Memory(b), nullptr);
  ASSERT_NE(Access::Fragments(b), nullptr);
  EXPECT_EQ(b.FragmentsCount(), 4);
  EXPECT_EQ(b.RowsPerFragment(), 250);
  WritePattern(b);
  EXPECT_TRUE(HasPattern(b));
  // Stored row s lies in fragment s div 250 at (s mod 250) x RowLen.
  auto* expected = static_cast<uint8_t*>(Access::Fragments(b)[999 / 250]) + (999 % 250) * b.RowLen();
  EXPECT_EQ(b.GetScanline(999), expected);
  b.FreeImage(true);
  EXPECT_EQ(b.FragmentsCount(), 0);
  EXPECT_EQ(Access::Fragments(b), nullptr);
}

TEST_F(StorageTest, FragmentsTooSmallToSplitFurtherGiveWayToTheFile) {
  IESetImageBlockLimit(40000);  // not even a quarter of the image fits
  TIEBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b.Allocate(100, 1000, ie24RGB));
  EXPECT_EQ(b.Location(), ieFile);
  EXPECT_EQ(b.FragmentsCount(), 0);
}

// ---- Row order in every location and origin ------------------------------------

enum class Place { Block, Fragments, File, PlatformBitmap };

struct RowOrderCase {
  const char* Name;
  Place Where;
  TIEBitmapOrigin Origin;
};

class RowOrder : public StorageTest, public ::testing::WithParamInterface<RowOrderCase> {
 protected:
  // A 7 x 5 ie24RGB image (rows of 24 bytes, 21 of them pixels) in the place.
  void Make(TIEBitmap& b, Place Where) {
    if (Where == Place::Fragments) IESetImageBlockLimit(100);
    b.SetMinFileSize(Where == Place::File ? -1 : INT64_MAX);
    if (Where == Place::PlatformBitmap) b.SetLocation(ieTBitmap);
    ASSERT_TRUE(b.Allocate(7, 5, ie24RGB));
    IESetImageBlockLimit(0);
  }
  // Where stored row s of the image really lies, read through the storage itself.
  std::vector<uint8_t> StoredBytes(TIEBitmap& b, Place Where, int32_t s) {
    const size_t n = 21;
    switch (Where) {
      case Place::Block: {
        const uint8_t* p = Access::Memory(b) + (b.Height() - 1 - s) * b.RowLen();
        return {p, p + n};
      }
      case Place::Fragments: {
        const uint8_t* p = static_cast<uint8_t*>(Access::Fragments(b)[s / b.RowsPerFragment()]) +
                           (s % b.RowsPerFragment()) * b.RowLen();
        return {p, p + n};
      }
      case Place::File: {
        b.UnmapAllRows();
        const auto* p = static_cast<const uint8_t*>(b.FileBuffer()->Map(s * b.RowLen(), int64_t(n), iedRead));
        std::vector<uint8_t> v(p, p + n);
        b.FileBuffer()->UnMap(const_cast<uint8_t*>(p));
        return v;
      }
      case Place::PlatformBitmap: {
        const auto* p = static_cast<const uint8_t*>(Access::Bitmap(b)->ScanLine(s));
        return {p, p + n};
      }
    }
    return {};
  }
};

TEST_P(RowOrder, RowsCountFromTheTopWhateverTheStorageOrder) {
  const RowOrderCase& c = GetParam();
  TIEBitmap b;
  Make(b, c.Where);
  switch (c.Where) {
    case Place::Block: ASSERT_NE(Access::Memory(b), nullptr); break;
    case Place::Fragments: ASSERT_NE(Access::Fragments(b), nullptr); break;
    case Place::File: ASSERT_EQ(b.Location(), ieFile); break;
    case Place::PlatformBitmap: ASSERT_NE(Access::Bitmap(b), nullptr); break;
  }
  Access::SetOrigin(b, c.Origin);
  WritePattern(b);
  EXPECT_TRUE(HasPattern(b));
  for (int32_t r = 0; r < 5; ++r) {
    const int32_t s = c.Origin == ieboBOTTOMLEFT ? r : 4 - r;
    ASSERT_EQ(Access::StoredRow(b, r), s);
    const std::vector<uint8_t> bytes = StoredBytes(b, c.Where, s);
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], PatternByte(r, int64_t(i))) << "row " << r;
  }
  // Outside the image there is no row.
  EXPECT_EQ(b.GetScanline(-1), nullptr);
  EXPECT_EQ(b.GetScanline(5), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RowOrder,
    ::testing::Values(RowOrderCase{"BlockBottomLeft", Place::Block, ieboBOTTOMLEFT},
                      RowOrderCase{"BlockTopLeft", Place::Block, ieboTOPLEFT},
                      RowOrderCase{"FragmentsBottomLeft", Place::Fragments, ieboBOTTOMLEFT},
                      RowOrderCase{"FragmentsTopLeft", Place::Fragments, ieboTOPLEFT},
                      RowOrderCase{"FileBottomLeft", Place::File, ieboBOTTOMLEFT},
                      RowOrderCase{"FileTopLeft", Place::File, ieboTOPLEFT},
                      RowOrderCase{"PlatformBitmapBottomLeft", Place::PlatformBitmap, ieboBOTTOMLEFT},
                      RowOrderCase{"PlatformBitmapTopLeft", Place::PlatformBitmap, ieboTOPLEFT}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StorageTest, TopLeftRowOfOneBlockLiesAtItsRowNumber) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 6, ie8g));
  Access::SetOrigin(b, ieboTOPLEFT);
  for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(b.GetScanline(r), Access::Memory(b) + r * b.RowLen());
}

TEST_F(StorageTest, OneBitRowsAreMostSignificantBitFirst) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 1, ie1g, 0.0));
  EXPECT_EQ(b.RowLen(), 4);
  auto* row = static_cast<uint8_t*>(b.GetScanline(0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row[0], 0);
  // Pixel 9 is the bit of weight 128 shr 1 in byte 1.
  row[9 >> 3] |= uint8_t(0x80u >> (9 & 7));
  EXPECT_EQ(row[1], 0x40);
  // GetSegment of a 1-bit row is its start.
  EXPECT_EQ(b.GetSegment(0, 9, 1), row);
}

// ---- Rows of a file image ----------------------------------------------------

class FileRowsTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    fImage.SetMinFileSize(-1);
    ASSERT_TRUE(fImage.Allocate(8, 8, ie8g, 0.0));
    ASSERT_EQ(fImage.Location(), ieFile);
  }
  // Byte x of row r as the file holds it now (mapped rows not counted).
  uint8_t InFile(int32_t r, int32_t x) {
    const int64_t pos = Access::StoredRow(fImage, r) * fImage.RowLen() + x;
    auto* p = static_cast<uint8_t*>(fImage.FileBuffer()->Map(pos, 1, iedRead));
    const uint8_t v = p ? *p : 0xEE;
    fImage.FileBuffer()->UnMap(p);
    return v;
  }
  TIEBitmap fImage;
};

TEST_F(FileRowsTest, TheNextScanlineWritesThePreviousOneBack) {
  auto* first = static_cast<uint8_t*>(fImage.GetScanline(2));
  ASSERT_NE(first, nullptr);
  first[0] = 77;
  EXPECT_EQ(InFile(2, 0), 0);  // still only in the private copy
  ASSERT_NE(fImage.GetScanline(3), nullptr);
  EXPECT_EQ(InFile(2, 0), 77);
}

TEST_F(FileRowsTest, ReadOnlyAccessNeverWritesBack) {
  fImage.SetAccess(iedRead);
  auto* row = static_cast<uint8_t*>(fImage.GetScanline(2));
  ASSERT_NE(row, nullptr);
  row[0] = 77;
  fImage.GetScanline(3);
  fImage.UnmapAllRows();
  EXPECT_EQ(InFile(2, 0), 0);
}

TEST_F(FileRowsTest, WriteOnlyAccessDoesNotReadTheRow) {
  auto* row = static_cast<uint8_t*>(fImage.GetScanline(1));
  row[0] = 5;
  fImage.UnmapAllRows();
  fImage.SetAccess(iedWrite);
  row = static_cast<uint8_t*>(fImage.GetScanline(1));
  ASSERT_NE(row, nullptr);
  row[0] = 6;
  fImage.SetAccess(iedRead | iedWrite);
  fImage.UnmapAllRows();
  EXPECT_EQ(InFile(1, 0), 6);
}

TEST_F(FileRowsTest, HeldRowsStayValidUntilFreed) {
  auto* row3 = static_cast<uint8_t*>(fImage.GetRow(3));
  auto* row5 = static_cast<uint8_t*>(fImage.GetRow(5));
  ASSERT_NE(row3, nullptr);
  ASSERT_NE(row5, nullptr);
  EXPECT_NE(row3, row5);
  EXPECT_EQ(Access::MappedRows(fImage), 2);
  row3[1] = 33;
  row5[1] = 55;
  fImage.FreeRow(3);
  EXPECT_EQ(InFile(3, 1), 33);
  EXPECT_EQ(InFile(5, 1), 0);  // row 5 is still held
  EXPECT_EQ(Access::MappedRows(fImage), 1);
  fImage.FreeRow(3);  // not held any more: nothing
  fImage.FreeRow(5);
  EXPECT_EQ(InFile(5, 1), 55);
  EXPECT_EQ(Access::MappedRows(fImage), 0);
}

TEST_F(FileRowsTest, FreeingTheImageWritesAndForgetsEveryRow) {
  static_cast<uint8_t*>(fImage.GetRow(4))[0] = 9;
  EXPECT_EQ(fImage.FileBuffer()->MappedCount(), 1);
  fImage.FreeImage(true);
  EXPECT_FALSE(fImage.FileBuffer()->IsAllocated());
  EXPECT_EQ(Access::MappedRows(fImage), 0);
  EXPECT_EQ(fImage.PixelFormat(), ie8g);  // the format stays
  EXPECT_TRUE(fImage.IsEmpty());
}

// ---- Encapsulation and copies ------------------------------------------------

TEST_F(StorageTest, EncapsulatedMemoryIsReadInPlaceAndNeverFreed) {
  // 3 x 2 ie8g with the default alignment: rows of 4 bytes, top row first.
  std::vector<uint8_t> pixels = {1, 2, 3, 0, 4, 5, 6, 0};
  {
    TIEBitmap b;
    b.EncapsulateMemory(pixels.data(), 3, 2, ie8g, true, ieboTOPLEFT);
    EXPECT_EQ(b.Location(), ieMemory);
    EXPECT_TRUE(b.EncapsulatedFromMemory());
    EXPECT_EQ(b.RowLen(), 4);
    EXPECT_EQ(b.GetScanline(0), pixels.data());
    EXPECT_EQ(b.GetScanline(1), pixels.data() + 4);
    static_cast<uint8_t*>(b.GetScanline(1))[2] = 60;
  }  // the destructor must leave the caller's block alone (ASan checks)
  EXPECT_EQ(pixels[6], 60);
}

TEST_F(StorageTest, EncapsulatedFragmentsMustCoverTheImage) {
  std::vector<uint8_t> a(8), c(8);
  void* fragments[2] = {a.data(), c.data()};
  TIEBitmap b;
  // Two fragments of one row cannot hold three rows: refused.
  b.EncapsulateFragmentedMemory(2, 1, fragments, 4, 3, ie8g, true);
  EXPECT_TRUE(b.IsEmpty());
  b.EncapsulateFragmentedMemory(2, 1, fragments, 4, 2, ie8g, true, ieboTOPLEFT);
  ASSERT_FALSE(b.IsEmpty());
  EXPECT_EQ(b.GetScanline(0), c.data());  // stored row 1: the second fragment
  EXPECT_EQ(b.GetScanline(1), a.data());
}

TEST_F(StorageTest, EncapsulatedPlatformBitmapStaysTheCallers) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(5, 3);
  {
    TIEBitmap b;
    b.EncapsulateTBitmap(&bitmap, true);
    EXPECT_EQ(b.Location(), ieTBitmap);
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_TRUE(b.EncapsulatedFromTBitmap());
    EXPECT_EQ(b.GetScanline(2), bitmap.ScanLine(2));
    EXPECT_EQ(b.TBitmapScanlines().size(), 3u);
  }
  EXPECT_EQ(bitmap.Width(), 5);  // still alive and whole
}

TEST_F(StorageTest, CopyFromMemoryTakesRowsOfTheCallersLength) {
  // 2 x 3 ie24RGB rows packed at 6 bytes, bottom row first.
  const uint8_t src[18] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
  TIEBitmap b;
  b.CopyFromMemory(src, 2, 3, ie24RGB, ieboBOTTOMLEFT, 6);
  ASSERT_EQ(b.Width(), 2);
  EXPECT_EQ(b.RowLen(), 8);
  EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(0))[5], 3);  // the top row is the last in the block
  EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(2))[0], 1);
  EXPECT_FALSE(b.EncapsulatedFromMemory());
}

// ---- Moving storage ----------------------------------------------------------

TEST_F(StorageTest, SwitchToAndBackRestoresPixelsStorageAndPointers) {
  TIEBitmap a, t;
  ASSERT_TRUE(a.Allocate(9, 4, ie24RGB));
  WritePattern(a);
  a.Changed();
  void* row0 = a.GetScanline(0);
  a.SwitchTo(&t);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.PixelFormat(), ieNull);
  EXPECT_EQ(a.GetScanline(0), nullptr);
  EXPECT_TRUE(Access::FullReallocate(a));
  EXPECT_EQ(t.Width(), 9);
  EXPECT_TRUE(t.Modified());
  EXPECT_EQ(t.GetScanline(0), row0);
  t.SwitchTo(&a);
  EXPECT_EQ(a.GetScanline(0), row0);
  EXPECT_TRUE(HasPattern(a));
  EXPECT_TRUE(t.IsEmpty());
}

TEST_F(StorageTest, SwitchToMovesAFileImageWithItsStore) {
  TIEBitmap a, t;
  a.SetMinFileSize(-1);
  ASSERT_TRUE(a.Allocate(6, 6, ie8g));
  WritePattern(a);
  TIEFileBuffer* store = a.FileBuffer();
  a.SwitchTo(&t);
  EXPECT_EQ(t.FileBuffer(), store);
  EXPECT_NE(a.FileBuffer(), store);
  EXPECT_FALSE(a.FileBuffer()->IsAllocated());
  EXPECT_EQ(t.Location(), ieFile);
  EXPECT_TRUE(HasPattern(t));
}

TEST_F(StorageTest, SwapExchangesStorageButNotTheContainersOwnSettings) {
  TIEBitmap a, b;
  a.SetMinFileSize(111111);
  b.SetMinFileSize(222222);
  ASSERT_TRUE(a.Allocate(5, 5, ie24RGB));
  WritePattern(a);
  ASSERT_TRUE(b.Allocate(3, 2, ie8g, 7.0));
  int changes = 0;
  a.SetOnChanged([&](TObject*) { ++changes; });
  b.Swap(&a);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_TRUE(HasPattern(b));
  EXPECT_EQ(a.Width(), 3);
  EXPECT_EQ(static_cast<uint8_t*>(a.GetScanline(1))[2], 7);
  EXPECT_EQ(a.MinFileSize(), 111111);
  EXPECT_EQ(b.MinFileSize(), 222222);
  // The change event moved with the storage.
  b.Changed();
  EXPECT_EQ(changes, 1);
}

// Every kind of storage goes whole through each hand-off: the rows, the
// platform bitmap and who frees it, the alpha channel, the palette. A field
// left behind or doubled shows as wrong pixels here, or as a double free or
// a leak under the sanitizers when the containers go.
enum class HandOff { SwitchTo, Swap, TakeImage };

// What a storage case builds; the caller's memory and bitmap outlive both
// containers, as an encapsulating caller's must.
struct CallerStorage {
  std::vector<uint8_t> Memory;
  TBitmap Bitmap;
};

struct StorageKindCase {
  const char* Name;
  void (*Make)(TIEBitmap& b, CallerStorage& caller);
  TIELocation Location;
  TIEPixelFormat Format;
  bool CallerBitmap;
  bool CallerMemory;
  bool WithAlpha;
  // TakeImage moves the rows themselves (else it copies them).
  bool TakenWhole;
};

void AddAlpha(TIEBitmap& b) {
  TIEBitmap* alpha = b.EnsureAlphaChannel();
  static_cast<uint8_t*>(alpha->GetScanline(1))[1] = 77;
  alpha->UnmapAllRows();
}

const StorageKindCase kStorageKinds[] = {
    {"Memory", [](TIEBitmap& b, CallerStorage&) { ASSERT_TRUE(b.Allocate(7, 5, ie24RGB)); }, ieMemory, ie24RGB,
     false, false, false, true},
    {"MemoryWithAlpha",
     [](TIEBitmap& b, CallerStorage&) {
       ASSERT_TRUE(b.Allocate(7, 5, ie24RGB));
       AddAlpha(b);
     },
     ieMemory, ie24RGB, false, false, true, true},
    {"PaletteMemory",
     [](TIEBitmap& b, CallerStorage&) {
       ASSERT_TRUE(b.Allocate(6, 3, ie8p));
       b.SetPalette(3, TRGB{10, 20, 30});
     },
     ieMemory, ie8p, false, false, false, true},
    {"Fragments",
     [](TIEBitmap& b, CallerStorage&) {
       IESetImageBlockLimit(200000);  // 300000 bytes in one block cannot be had
       b.SetMinFileSize(INT64_MAX);
       ASSERT_TRUE(b.Allocate(100, 1000, ie24RGB));
       IESetImageBlockLimit(0);
       ASSERT_NE(Access::Fragments(b), nullptr);
     },
     ieMemory, ie24RGB, false, false, false, true},
    {"FileWithAlpha",
     [](TIEBitmap& b, CallerStorage&) {
       b.SetMinFileSize(-1);
       ASSERT_TRUE(b.Allocate(6, 6, ie8g));
       AddAlpha(b);
     },
     ieFile, ie8g, false, false, true, true},
    {"CallersMemory",
     [](TIEBitmap& b, CallerStorage& caller) {
       caller.Memory.assign(4 * 3, 0);
       b.EncapsulateMemory(caller.Memory.data(), 4, 3, ie8g, true, ieboTOPLEFT);
     },
     ieMemory, ie8g, false, true, false, false},
    {"OwnPlatformBitmapWithAlpha",
     [](TIEBitmap& b, CallerStorage&) {
       b.SetLocation(ieTBitmap);
       ASSERT_TRUE(b.Allocate(5, 4, ie24RGB));
       AddAlpha(b);
     },
     ieTBitmap, ie24RGB, false, false, true, false},
    {"CallersPlatformBitmap",
     [](TIEBitmap& b, CallerStorage& caller) {
       caller.Bitmap.SetPixelFormat(pf24bit);
       caller.Bitmap.SetSize(5, 3);
       b.EncapsulateTBitmap(&caller.Bitmap, true);
     },
     ieTBitmap, ie24RGB, true, false, false, false},
};

struct HandOffCase {
  StorageKindCase Kind;
  HandOff Op;
};

std::vector<HandOffCase> AllHandOffs() {
  std::vector<HandOffCase> cases;
  for (const StorageKindCase& k : kStorageKinds)
    for (HandOff op : {HandOff::SwitchTo, HandOff::Swap, HandOff::TakeImage}) cases.push_back({k, op});
  return cases;
}

class HandOffs : public StorageTest, public ::testing::WithParamInterface<HandOffCase> {
 protected:
  void TearDown() override {
    IESetImageBlockLimit(0);
    StorageTest::TearDown();
  }
};

TEST_P(HandOffs, CarryTheWholeStorage) {
  const StorageKindCase& k = GetParam().Kind;
  const HandOff op = GetParam().Op;
  CallerStorage caller;
  TIEBitmap source, dest;
  k.Make(source, caller);
  ASSERT_FALSE(source.IsEmpty());
  WritePattern(source);
  const int32_t width = source.Width(), height = source.Height();
  void* memory = Access::Memory(source);
  void** fragments = Access::Fragments(source);
  TBitmap* bitmap = Access::Bitmap(source);
  TIEFileBuffer* file = source.FileBuffer();
  // Swap gives the destination's own image back to the source.
  ASSERT_TRUE(dest.Allocate(2, 2, ie8g, 9.0));
  // TakeImage moves rows only to where the destination's own size rule
  // would place them.
  dest.SetMinFileSize(source.MinFileSize());

  switch (op) {
    case HandOff::SwitchTo: source.SwitchTo(&dest); break;
    case HandOff::Swap: dest.Swap(&source); break;
    case HandOff::TakeImage: dest.TakeImage(&source); break;
  }

  EXPECT_EQ(dest.Width(), width);
  EXPECT_EQ(dest.Height(), height);
  EXPECT_EQ(dest.PixelFormat(), k.Format);
  EXPECT_TRUE(HasPattern(dest));
  if (k.Format == ie8p) {
    EXPECT_EQ(dest.Palette(3), (TRGB{10, 20, 30}));
  }
  const bool whole = op != HandOff::TakeImage || k.TakenWhole;
  if (whole) {
    EXPECT_EQ(dest.Location(), k.Location);
    EXPECT_EQ(dest.EncapsulatedFromTBitmap(), k.CallerBitmap);
    EXPECT_EQ(dest.EncapsulatedFromMemory(), k.CallerMemory);
    EXPECT_EQ(Access::Memory(dest), memory);
    EXPECT_EQ(Access::Fragments(dest), fragments);
    EXPECT_EQ(Access::Bitmap(dest), bitmap);
    if (k.Location == ieFile) {
      EXPECT_EQ(dest.FileBuffer(), file);
    }
  } else {
    // A copy into storage of the destination's own: the caller's stays the caller's.
    EXPECT_FALSE(dest.EncapsulatedFromTBitmap());
    EXPECT_FALSE(dest.EncapsulatedFromMemory());
    EXPECT_TRUE(HasPattern(source));
  }
  // TakeImage never takes the alpha channel: the destination keeps its own (none).
  const bool alphaMoves = k.WithAlpha && op != HandOff::TakeImage;
  ASSERT_EQ(dest.AlphaChannelOpt() != nullptr, alphaMoves);
  if (alphaMoves) {
    EXPECT_EQ(static_cast<uint8_t*>(dest.AlphaChannelOpt()->GetScanline(1))[1], 77);
  }

  switch (op) {
    case HandOff::SwitchTo:
      EXPECT_TRUE(source.IsEmpty());
      EXPECT_EQ(source.AlphaChannelOpt(), nullptr);
      EXPECT_EQ(source.Location(), k.Location);  // the wish stays with the container
      EXPECT_FALSE(source.EncapsulatedFromTBitmap());
      EXPECT_FALSE(source.EncapsulatedFromMemory());
      break;
    case HandOff::Swap:
      ASSERT_EQ(source.Width(), 2);
      EXPECT_EQ(source.PixelFormat(), ie8g);
      EXPECT_EQ(static_cast<uint8_t*>(source.GetScanline(1))[1], 9);
      EXPECT_EQ(source.AlphaChannelOpt(), nullptr);
      // Back again: the source is whole as it was made.
      source.Swap(&dest);
      EXPECT_TRUE(HasPattern(source));
      EXPECT_EQ(Access::Bitmap(source), bitmap);
      EXPECT_EQ(source.AlphaChannelOpt() != nullptr, k.WithAlpha);
      break;
    case HandOff::TakeImage:
      if (k.TakenWhole) {
        EXPECT_TRUE(source.IsEmpty());
      }
      break;
  }
}

std::string HandOffName(const ::testing::TestParamInfo<HandOffCase>& info) {
  static const char* const kOps[] = {"SwitchTo", "Swap", "TakeImage"};
  return std::string(info.param.Kind.Name) + "_" + kOps[int(info.param.Op)];
}

INSTANTIATE_TEST_SUITE_P(StorageKinds, HandOffs, ::testing::ValuesIn(AllHandOffs()), HandOffName);

TEST_F(StorageTest, ChangingTheAllocatorDiscardsTheImage) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie8g));
  b.SetMemoryAllocator(iemaVCL);
  EXPECT_TRUE(b.IsEmpty());
  ASSERT_TRUE(b.Allocate(4, 4, ie8g, 3.0));
  EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(3))[3], 3);
  EXPECT_EQ(b.MemoryAllocator(), iemaVCL);
}

}  // namespace
