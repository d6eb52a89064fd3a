// What one load may decode to. Small files whose compressed data could
// honestly stand for a huge picture (runs of zeros, deflated zeros) are
// refused with the reader's own message when the picture outgrows the image
// block limit, before its pixels are allocated: not in row fragments, not on
// disk. Work on a loaded image is not bounded that way.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "platform/os/system_info.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

void Le16(TBytes& B, uint32_t V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }
void Le32(TBytes& B, uint32_t V) { Le16(B, V & 0xFFFF), Le16(B, V >> 16); }
void Be16(TBytes& B, uint32_t V) { B.push_back(uint8_t(V >> 8)), B.push_back(uint8_t(V)); }
void Be32(TBytes& B, uint32_t V) { Be16(B, V >> 16), Be16(B, V & 0xFFFF); }

// An 8-bit run-length BMP of W x H whose every row is one "end of line".
TBytes BmpRle8(uint32_t W, uint32_t H, size_t DataBytes) {
  TBytes b{'B', 'M'};
  const uint32_t offset = 14 + 40 + 1024;
  Le32(b, uint32_t(offset + DataBytes)), Le32(b, 0), Le32(b, offset);
  Le32(b, 40), Le32(b, W), Le32(b, H), Le16(b, 1), Le16(b, 8), Le32(b, 1), Le32(b, uint32_t(DataBytes));
  Le32(b, 2835), Le32(b, 2835), Le32(b, 256), Le32(b, 0);
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  b.resize(b.size() + DataBytes, 0);  // 00 00: end of line
  return b;
}

// A run-length grey Targa of W x H: packets of 128 black pixels.
TBytes TgaRleGrey(uint32_t W, uint32_t H) {
  TBytes b{0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Le16(b, W), Le16(b, H), b.push_back(8), b.push_back(0);
  for (uint64_t n = 0; n < (uint64_t(W) * H + 127) / 128; ++n) b.insert(b.end(), {0xFF, 0x00});
  return b;
}

// A PackBits grey PSD of W x H (W a multiple of 128): runs of 128 zeros.
TBytes PsdPackBitsGrey(uint32_t W, uint32_t H) {
  TBytes b{'8', 'B', 'P', 'S'};
  Be16(b, 1), b.resize(b.size() + 6, 0);
  Be16(b, 1), Be32(b, H), Be32(b, W), Be16(b, 8), Be16(b, 1);
  Be32(b, 0), Be32(b, 0), Be32(b, 0);
  Be16(b, 1);
  const uint32_t rowBytes = W / 128 * 2;
  for (uint32_t y = 0; y < H; ++y) Be16(b, rowBytes);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t i = 0; i < W / 128; ++i) b.insert(b.end(), {0x81, 0x00});
  return b;
}

void PngChunk(TBytes& B, const char* Type, const TBytes& Data) {
  Be32(B, uint32_t(Data.size()));
  const size_t at = B.size();
  B.insert(B.end(), Type, Type + 4);
  B.insert(B.end(), Data.begin(), Data.end());
  Be32(B, uint32_t(crc32(0, B.data() + at, uInt(B.size() - at))));
}

// A grey PNG of W x H, all black, deflated as hard as zlib can.
TBytes PngGrey(uint32_t W, uint32_t H) {
  TBytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  TBytes ihdr;
  Be32(ihdr, W), Be32(ihdr, H), ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  PngChunk(b, "IHDR", ihdr);
  const TBytes raw(size_t(W + 1) * H, 0);
  uLongf packedSize = compressBound(uLong(raw.size()));
  TBytes packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
  packed.resize(packedSize);
  PngChunk(b, "IDAT", packed);
  PngChunk(b, "IEND", {});
  return b;
}

class LoadBudget : public ::testing::Test {
 protected:
  void TearDown() override { IESetImageBlockLimit(0); }
};

struct TBombCase {
  const char* Name;
  TIOFileType Code;
  std::function<TBytes()> Make;
  const char* Message;
};

// 4096 x 4096 pixels decode to at least 16 MiB, twice the budget set here:
// the readers' own ratio checks let each through, the budget does not.
constexpr int64_t kSmallBudget = int64_t(8) << 20;

TEST_F(LoadBudget, CompressionBombsAreRefusedOverTheBudget) {
  const TBombCase cases[] = {
      {"BMP RLE", ioBMP, [] { return BmpRle8(4096, 4096, 8192); }, "BMP image too large to load"},
      {"Targa RLE", ioTGA, [] { return TgaRleGrey(4096, 4096); }, "Targa image too large to load"},
      {"PSD PackBits", ioPSD, [] { return PsdPackBitsGrey(4096, 4096); }, "PSD image too large to allocate"},
      {"PNG", ioPNG, [] { return PngGrey(4096, 4096); }, "PNG image too large to load"},
  };
  IESetImageBlockLimit(kSmallBudget);
  for (const TBombCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBytes file = c.Make();
    EXPECT_LT(file.size(), size_t(300) << 10);
    TVazuzAdIO io;
    TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
    EXPECT_FALSE(io.LoadFromStream(&stream, c.Code));
    EXPECT_TRUE(io.Aborting());
    EXPECT_NE(io.LastError().toStdString().find(c.Message), std::string::npos) << io.LastError().toStdString();
    EXPECT_LE(int64_t(io.IEBitmap()->Width()) * io.IEBitmap()->Height(), 1);
  }
  // The same files load once the budget allows them.
  IESetImageBlockLimit(int64_t(256) << 20);
  for (const TBombCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBytes file = c.Make();
    TVazuzAdIO io;
    TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
    EXPECT_TRUE(io.LoadFromStream(&stream, c.Code)) << io.LastError().toStdString();
    EXPECT_EQ(io.IEBitmap()->Width(), 4096);
  }
}

TEST_F(LoadBudget, WorkOnALoadedImageIsNotBounded) {
  IESetImageBlockLimit(kSmallBudget);
  TIEBitmap big;
  EXPECT_TRUE(big.Allocate(4096, 4096, ie24RGB));  // in fragments
  EXPECT_EQ(big.Width(), 4096);
}

TEST_F(LoadBudget, DefaultIsAQuarterOfTheMachineAndHoldsBigPhotos) {
  const uint64_t physical = GetPhysicalMemorySize();
  if (physical == 0) GTEST_SKIP() << "the machine's memory is unknown";
  EXPECT_EQ(uint64_t(IEImageBlockLimit()), physical / 4);
  // A 24000 x 24000 photograph in 24-bit RGB fits from 8 GB up.
  if (physical >= (uint64_t(8) << 30)) {
    EXPECT_GE(IEImageBlockLimit(), int64_t(24000) * 24000 * 3);
  }
  // A 1 MiB run-length file that asks for 65535 x 65535 pixels (12.9 GB of
  // RGB) is refused before anything is allocated.
  const int64_t needed = int64_t(65535) * 65536 * 3;
  if (needed <= IEImageBlockLimit()) GTEST_SKIP() << "this machine could hold the picture";
  const TBytes file = BmpRle8(65535, 65535, size_t(1) << 20);
  TVazuzAdIO io;
  TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
  EXPECT_FALSE(io.LoadFromStream(&stream, ioBMP));
  EXPECT_EQ(io.LastError().toStdString(), "BMP image too large to load");
}

}  // namespace
