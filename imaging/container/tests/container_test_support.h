// Helpers shared by the container's tests: a fixture that puts the global
// storage settings back after each test, a look at where a container keeps
// its rows, and row patterns that tell every row and byte apart.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_file_buffer.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <vector>

// Friend of TIEBitmap: the storage layout as the tests check it.
class TIEBitmapStorageAccess {
 public:
  static uint8_t* Memory(const TIEBitmap& b) { return b.fMemory; }
  static void* RealMemory(const TIEBitmap& b) { return b.fRealMemory; }
  static void** Fragments(const TIEBitmap& b) { return b.fFragments; }
  static TBitmap* Bitmap(const TIEBitmap& b) { return b.fBitmap; }
  static int32_t StoredRow(const TIEBitmap& b, int32_t Row) { return b.StoredRow(Row); }
  // Stands for the origin writer on an image whose content does not matter yet.
  static void SetOrigin(TIEBitmap& b, TIEBitmapOrigin Origin) { b.fOrigin = Origin; }
  static bool FullReallocate(const TIEBitmap& b) { return b.fFullReallocate; }
  static int32_t MappedRows(const TIEBitmap& b) { return int32_t(b.fScanlinesToUnMapPtr->size()); }
};

// Saves the storage settings that the tests change and restores them.
class ContainerSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* s = IEGetGlobalSettings();
    fTempPath = s->TempPath();
    fDefMinFileSize = s->DefMinFileSize();
    fAutoLocateOnDisk = s->AutoLocateOnDisk();
    fAutoFragment = s->AutoFragmentBitmap();
    ASSERT_TRUE(fDir.isValid());
    s->SetTempPath(fDir.path() + u'/');
  }
  void TearDown() override {
    auto* s = IEGetGlobalSettings();
    s->SetTempPath(fTempPath);
    s->SetDefMinFileSize(fDefMinFileSize);
    s->SetAutoLocateOnDisk(fAutoLocateOnDisk);
    s->SetAutoFragmentBitmap(fAutoFragment);
    IESetImageBlockLimit(0);
  }
  // The folder every test's temporary files go to.
  String TempFolder() const { return fDir.path() + u'/'; }

  QTemporaryDir fDir;

 private:
  String fTempPath;
  int64_t fDefMinFileSize = 0;
  bool fAutoLocateOnDisk = true;
  bool fAutoFragment = true;
};

// Byte i of row r: different for every row and every byte of a small image.
inline uint8_t PatternByte(int32_t Row, int64_t i) { return uint8_t(Row * 37 + i * 11 + 5); }

// Writes the pattern into the pixel bytes of every row (padding left alone).
inline void WritePattern(TIEBitmap& b) {
  const int64_t bytes = (int64_t(b.Width()) * b.BitCount() + 7) / 8;
  for (int32_t r = 0; r < b.Height(); ++r) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(r));
    ASSERT_NE(row, nullptr) << "row " << r;
    for (int64_t i = 0; i < bytes; ++i) row[i] = PatternByte(r, i);
  }
  b.UnmapAllRows();
}

// True when every row holds the pattern.
inline ::testing::AssertionResult HasPattern(TIEBitmap& b) {
  const int64_t bytes = (int64_t(b.Width()) * b.BitCount() + 7) / 8;
  for (int32_t r = 0; r < b.Height(); ++r) {
    auto* row = static_cast<const uint8_t*>(b.GetScanline(r));
    if (!row) return ::testing::AssertionFailure() << "row " << r << " is missing";
    for (int64_t i = 0; i < bytes; ++i)
      if (row[i] != PatternByte(r, i))
        return ::testing::AssertionFailure() << "row " << r << " byte " << i << " is " << int(row[i]) << ", not "
                                             << int(PatternByte(r, i));
  }
  b.UnmapAllRows();
  return ::testing::AssertionSuccess();
}

// Counts the container's change events.
struct ChangeCounter {
  int Count = 0;
  explicit ChangeCounter(TIEBitmap& b) {
    b.SetOnChanged([this](TObject*) { ++Count; });
  }
};
