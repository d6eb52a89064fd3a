#include "imaging/container/dib_bitmap.h"

#include "container_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

namespace {

// Byte i of picture row r (0 = top), padding included.
uint8_t DibPattern(int32_t Row, int64_t i) { return uint8_t(Row * 41 + i * 7 + 3); }

void FillPattern(TIEBaseBitmap& b) {
  for (int32_t r = 0; r < b.Height(); ++r) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(r));
    for (int64_t i = 0; i < b.RowLen(); ++i) row[i] = DibPattern(r, i);
  }
}

::testing::AssertionResult HoldsPattern(TIEBaseBitmap& b) {
  for (int32_t r = 0; r < b.Height(); ++r) {
    auto* row = static_cast<const uint8_t*>(b.GetScanline(r));
    for (int64_t i = 0; i < b.RowLen(); ++i)
      if (row[i] != DibPattern(r, i))
        return ::testing::AssertionFailure() << "row " << r << " byte " << i << " is " << int(row[i]);
  }
  return ::testing::AssertionSuccess();
}

// The bitmap as a BMP file: file header, the streamed info header with its
// two colours, and the block exactly as it lies in memory.
QByteArray BmpFileOf(TIEDibbitmap& Dib) {
  const uint32_t pixels = uint32_t(Dib.RowLen() * Dib.Height());
  const uint32_t offset = 14 + uint32_t(kBitmapInfoHeader256Size);
  const uint32_t total = offset + pixels;
  TMemoryStream s;
  const uint8_t fileHeader[14] = {'B', 'M', uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16),
                                  uint8_t(total >> 24), 0, 0, 0, 0, uint8_t(offset), 0, 0, 0};
  s.WriteBuffer(fileHeader, 14);
  IEWriteBitmapInfoHeader256(&s, Dib.BitmapInfoHeader1());
  s.WriteBuffer(Dib.Bits(), pixels);
  return QByteArray(reinterpret_cast<const char*>(s.Memory()), qsizetype(s.Size()));
}

// netpbm's reading of a BMP file; a null image when the tool is missing.
QImage DecodeWithBmptopnm(const QByteArray& Bmp, bool& Missing) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("bmptopnm"));
  Missing = tool.isEmpty();
  if (Missing) return {};
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("dib.bmp"));
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly) || f.write(Bmp) != Bmp.size()) return {};
  f.close();
  QProcess p;
  p.start(tool, {QStringLiteral("-quiet"), file});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  QImage decoded;
  decoded.loadFromData(p.readAllStandardOutput());
  return decoded;
}

// ---- Layout --------------------------------------------------------------------

struct LayoutCase {
  uint32_t BitCount, Width, Height;
  int64_t RowLen;
  TIEPixelFormat Format;
};

const LayoutCase kLayouts[] = {
    {24, 3, 2, 12, ie24RGB}, {24, 5, 1, 16, ie24RGB}, {1, 9, 3, 4, ie1g},
    {1, 33, 2, 8, ie1g},     {32, 3, 2, 12, ieNull},
};

class DibLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DibLayout, RowsAreBottomUpAndPaddedToFourBytes) {
  const LayoutCase& c = GetParam();
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(c.Width, c.Height, c.BitCount));
  EXPECT_EQ(dib.Width(), int32_t(c.Width));
  EXPECT_EQ(dib.Height(), int32_t(c.Height));
  EXPECT_EQ(dib.BitCount(), int32_t(c.BitCount));
  EXPECT_EQ(dib.RowLen(), c.RowLen);
  EXPECT_EQ(dib.PixelFormat(), c.Format);
  uint8_t* bits = dib.Bits();
  for (int32_t r = 0; r < dib.Height(); ++r)
    EXPECT_EQ(dib.GetScanline(r), bits + (int64_t(c.Height) - 1 - r) * c.RowLen) << "row " << r;
  // Sections start zero-filled.
  for (int64_t i = 0; i < c.RowLen * c.Height; ++i) ASSERT_EQ(bits[i], 0) << i;
  const TBitmapInfoHeader256& h = dib.BitmapInfoHeader1();
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, int32_t(c.Width));
  EXPECT_EQ(h.biHeight, int32_t(c.Height));
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, c.BitCount);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, uint32_t(c.RowLen * c.Height));
}

TEST_P(DibLayout, CopyToTBitmapKeepsEveryRowInPlace) {
  const LayoutCase& c = GetParam();
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(c.Width, c.Height, c.BitCount));
  FillPattern(dib);
  TBitmap dest;
  dib.CopyToTBitmap(&dest);
  EXPECT_EQ(dest.Width(), int32_t(c.Width));
  EXPECT_EQ(dest.Height(), int32_t(c.Height));
  EXPECT_EQ(dest.BitsPerPixel(), int32_t(c.BitCount));
  ASSERT_EQ(dest.BytesPerScanline(), c.RowLen);
  for (int32_t r = 0; r < dib.Height(); ++r)
    EXPECT_EQ(std::memcmp(dest.ScanLine(r), dib.GetScanline(r), size_t(c.RowLen)), 0) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Depths, DibLayout, ::testing::ValuesIn(kLayouts));

// ---- Allocation ----------------------------------------------------------------

struct RefusedCase {
  uint32_t Width, Height, BitCount;
};

// Each keeps the section it had.
const RefusedCase kRefused[] = {
    {0, 10, 24},      {10, 0, 24},          {10, 10, 8},          {10, 10, 16}, {10, 10, 0},
    {100000, 100000, 24},  // 300,000 x 100,000 bytes: beyond 32-bit byte counts
    {46341, 46341, 32},    {0x80000000u, 1, 1}, {1, 0xFFFFFFFFu, 1},
};

class DibRefusedAllocation : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DibRefusedAllocation, LeavesTheCurrentSection) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(4, 4, 24));
  FillPattern(dib);
  uint8_t* bits = dib.Bits();
  EXPECT_FALSE(dib.AllocateBits(GetParam().Width, GetParam().Height, GetParam().BitCount));
  EXPECT_EQ(dib.Bits(), bits);
  EXPECT_EQ(dib.Width(), 4);
  EXPECT_EQ(dib.Height(), 4);
  EXPECT_EQ(dib.BitCount(), 24);
  EXPECT_TRUE(HoldsPattern(dib));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DibRefusedAllocation, ::testing::ValuesIn(kRefused));

struct FormatCase {
  TIEPixelFormat Format;
  bool Allocated;
  int32_t BitCount;
};

const FormatCase kFormats[] = {
    {ie24RGB, true, 24}, {ie1g, true, 1}, {ie8g, false, 0}, {ie8p, false, 0}, {ie32RGB, false, 0}, {ie16g, false, 0},
};

class DibAllocateFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DibAllocateFormat, TakesOnlyOneBitAndRGB) {
  TIEDibbitmap dib;
  TIEBaseBitmap& base = dib;
  EXPECT_EQ(base.Allocate(3, 2, GetParam().Format, 0, 128), GetParam().Allocated);
  EXPECT_EQ(dib.BitCount(), GetParam().BitCount);
  EXPECT_EQ(dib.Bits() != nullptr, GetParam().Allocated);
  EXPECT_EQ(dib.HDC() != nullptr, GetParam().Allocated);
  if (GetParam().Allocated) {
    EXPECT_EQ(dib.PixelFormat(), GetParam().Format);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DibAllocateFormat, ::testing::ValuesIn(kFormats));

TEST(DibBitmap, RGB3x2HasRowLength12) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(3, 2, ie24RGB));
  EXPECT_EQ(dib.RowLen(), 12);
  EXPECT_EQ(dib.PixelFormat(), ie24RGB);
}

TEST(DibBitmap, NegativeSidesAreRefused) {
  TIEDibbitmap dib;
  EXPECT_FALSE(dib.Allocate(-3, 2, ie24RGB));
  EXPECT_FALSE(dib.Allocate(3, -2, ie1g));
  EXPECT_EQ(dib.Bits(), nullptr);
}

TEST(DibBitmap, FreeBitsEmptiesEverything) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(5, 5, 32));
  dib.FreeBits();
  EXPECT_EQ(dib.Width(), 0);
  EXPECT_EQ(dib.Height(), 0);
  EXPECT_EQ(dib.BitCount(), 0);
  EXPECT_EQ(dib.RowLen(), 0);
  EXPECT_EQ(dib.Bits(), nullptr);
  EXPECT_EQ(dib.HDC(), nullptr);
  EXPECT_EQ(dib.DIB(), nullptr);
  EXPECT_EQ(dib.GetScanline(0), nullptr);
}

TEST(DibBitmap, RowsOutsideTheBitmapAreNull) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(5, 5, 24));
  EXPECT_EQ(dib.GetScanline(-1), nullptr);
  EXPECT_EQ(dib.GetScanline(5), nullptr);
}

TEST(DibBitmap, CannotBeResized) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(5, 5, 24));
  for (auto resize : {&TIEDibbitmap::SetWidth, &TIEDibbitmap::SetHeight}) {
    try {
      (dib.*resize)(10);
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Cannot resize TIEDibBitmap");
    }
  }
  EXPECT_EQ(dib.Width(), 5);
}

TEST(DibBitmap, AllocateWithAColourIsNotProvided) {
  TIEDibbitmap dib;
  TIEBaseBitmap& base = dib;
  EXPECT_THROW(base.Allocate(3, 3, clRed, 255), EAbstractError);
}

TEST(DibBitmap, HasNoPaletteOfItsOwn) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(8, 1, 1));
  dib.SetPalette(1, TRGB{255, 255, 255});
  EXPECT_EQ(dib.GetPalette(1), TRGB());
  EXPECT_EQ(dib.GetPalette(0), TRGB());
  EXPECT_EQ(dib.PaletteBuffer(), nullptr);
  EXPECT_EQ(dib.PaletteLength(), 0);
  EXPECT_EQ(dib.PaletteUsed(), 0);
  // The header's own colours are black and white.
  const auto& p = dib.BitmapInfoHeader1().Palette;
  EXPECT_EQ(p[0].rgbRed + p[0].rgbGreen + p[0].rgbBlue, 0);
  EXPECT_EQ(p[1].rgbRed & p[1].rgbGreen & p[1].rgbBlue, 255);
}

// ---- Assignment ----------------------------------------------------------------

TEST(DibAssign, CopiesSizeDepthAndPixels) {
  TIEDibbitmap source;
  ASSERT_TRUE(source.AllocateBits(7, 3, 24));
  FillPattern(source);
  TIEDibbitmap copy;
  ASSERT_TRUE(copy.AllocateBits(2, 2, 1));
  copy.Assign(&source);
  EXPECT_EQ(copy.Width(), 7);
  EXPECT_EQ(copy.Height(), 3);
  EXPECT_EQ(copy.BitCount(), 24);
  EXPECT_NE(copy.Bits(), source.Bits());
  EXPECT_TRUE(HoldsPattern(copy));
}

TEST(DibAssign, CopiesASourceWhoseRowsLieTopDown) {
  TIEDibbitmap source;
  ASSERT_TRUE(source.AllocateBits(4, 3, 24));
  FillPattern(source);
  ASSERT_NE(source.HDC(), nullptr);
  TIEDibbitmap copy;
  copy.AssignImage(&source);
  EXPECT_TRUE(HoldsPattern(copy));
}

TEST(DibAssign, IgnoresItselfOtherClassesAndEmptySources) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(4, 3, 24));
  FillPattern(dib);
  dib.Assign(&dib);
  TIEBitmap container(4, 3, ie24RGB);
  dib.Assign(&container);
  TIEDibbitmap empty;
  dib.Assign(&empty);
  dib.Assign(nullptr);
  EXPECT_EQ(dib.Width(), 4);
  EXPECT_TRUE(HoldsPattern(dib));
}

// ---- Drawing through the device context ----------------------------------------

TEST(DibDrawing, PixelsKeepTheirPlaceWhileTheRowOrderSwitches) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(6, 5, 24));
  FillPattern(dib);
  QImage* image = dib.DIB();
  ASSERT_NE(image, nullptr);
  // The image sees the picture upright: its row y is picture row y.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const QColor c = image->pixelColor(x, y);
      ASSERT_EQ(c.blue(), DibPattern(y, 3 * x));
      ASSERT_EQ(c.green(), DibPattern(y, 3 * x + 1));
      ASSERT_EQ(c.red(), DibPattern(y, 3 * x + 2));
    }
  EXPECT_TRUE(HoldsPattern(dib)) << "rows while drawing";
  uint8_t* bits = dib.Bits();
  EXPECT_EQ(dib.GetScanline(0), bits + 4 * dib.RowLen());
  EXPECT_TRUE(HoldsPattern(dib)) << "rows back bottom-up";
  EXPECT_EQ(dib.DIB()->constBits(), bits) << "the image is over the same block";
}

// What the canvas draws lands in the block, upright in the BMP the bytes
// make, as an outside decoder reads it.
TEST(DibDrawing, CanvasDrawingIsUprightInTheBlock) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(7, 5, 24));
  TCanvas* canvas = dib.HDC();
  ASSERT_NE(canvas, nullptr);
  canvas->Brush()->Color = clRed;
  canvas->FillRect(TRect(0, 0, 3, 2));
  canvas->SetPixels(6, 4, clBlue);
  EXPECT_EQ(canvas->Pixels(1, 1), clRed);
  auto* top = static_cast<const TRGB*>(dib.GetScanline(0));
  EXPECT_EQ(top[2], (TRGB{0, 0, 255}));
  EXPECT_EQ(top[3], TRGB());
  EXPECT_EQ(static_cast<const TRGB*>(dib.GetScanline(4))[6], (TRGB{255, 0, 0}));
  EXPECT_EQ(dib.DIB()->constBits(), dib.Bits()) << "drawing went to a copy of the block";

  bool missing = false;
  const QImage decoded = DecodeWithBmptopnm(BmpFileOf(dib), missing);
  if (missing) GTEST_SKIP() << "netpbm's bmptopnm is not installed";
  ASSERT_EQ(decoded.size(), QSize(7, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const QColor expected = (x < 3 && y < 2) ? QColor(Qt::red) : (x == 6 && y == 4) ? QColor(Qt::blue)
                                                                                       : QColor(Qt::black);
      EXPECT_EQ(decoded.pixelColor(x, y), expected) << x << "," << y;
    }
}

TEST(DibDrawing, OneBitPixelsAreWhiteForOne) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(10, 3, 1));
  TCanvas* canvas = dib.HDC();
  ASSERT_NE(canvas, nullptr);
  canvas->SetPixels(1, 0, clWhite);
  canvas->SetPixels(9, 2, clWhite);
  EXPECT_EQ(static_cast<const uint8_t*>(dib.GetScanline(0))[0], 64);
  EXPECT_EQ(static_cast<const uint8_t*>(dib.GetScanline(2))[1], 64);

  bool missing = false;
  const QImage decoded = DecodeWithBmptopnm(BmpFileOf(dib), missing);
  if (missing) GTEST_SKIP() << "netpbm's bmptopnm is not installed";
  ASSERT_EQ(decoded.size(), QSize(10, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool white = (x == 1 && y == 0) || (x == 9 && y == 2);
      EXPECT_EQ(decoded.pixelColor(x, y), white ? QColor(Qt::white) : QColor(Qt::black)) << x << "," << y;
    }
}

// ---- The streamed header -------------------------------------------------------

TEST(BitmapInfoHeader256, IsStreamedFieldByFieldLittleEndian) {
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(3, 2, 24));
  TMemoryStream s;
  IEWriteBitmapInfoHeader256(&s, dib.BitmapInfoHeader1());
  const std::vector<uint8_t> expected = {
      40, 0, 0, 0,  3, 0, 0, 0,  2, 0, 0, 0,  1, 0,  24, 0,  0, 0, 0, 0,  24, 0, 0, 0,
      0,  0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  255, 255, 255, 0};
  EXPECT_EQ(s.Bytes(), expected);

  TBitmapInfoHeader256 h;
  h.biXPelsPerMeter = -2835;
  h.biClrUsed = 0x01020304;
  h.Palette[0] = {1, 2, 3, 4};
  TMemoryStream t;
  IEWriteBitmapInfoHeader256(&t, h);
  t.SetPosition(0);
  TBitmapInfoHeader256 back;
  ASSERT_TRUE(IEReadBitmapInfoHeader256(&t, back));
  EXPECT_EQ(back.biXPelsPerMeter, -2835);
  EXPECT_EQ(back.biClrUsed, 0x01020304u);
  EXPECT_EQ(back.Palette[0].rgbRed, 3);
  EXPECT_EQ(back.Palette[0].rgbReserved, 4);
  EXPECT_EQ(t.Position(), kBitmapInfoHeader256Size);
}

TEST(BitmapInfoHeader256, ShortStreamReadsNothing) {
  TMemoryStream s;
  const std::vector<uint8_t> bytes(47, 0xAB);
  s.WriteBuffer(bytes.data(), 47);
  s.SetPosition(0);
  TBitmapInfoHeader256 h;
  h.biWidth = 5;
  EXPECT_FALSE(IEReadBitmapInfoHeader256(&s, h));
  EXPECT_EQ(h.biWidth, 5);
  EXPECT_EQ(s.Position(), 0);
}

// ---- Work bitmap ---------------------------------------------------------------

class WorkBitmapTest : public ContainerSettingsTest {
 protected:
  void TearDown() override {
    IESetWorkBitmapContiguousLimit(0);
    ContainerSettingsTest::TearDown();
  }
};

struct WorkRowCase {
  int32_t Width, BitCount, RowLen;
};

const WorkRowCase kWorkRows[] = {{10, 8, 12}, {10, 1, 4}, {33, 1, 8}, {3, 24, 12}, {7, 16, 16}, {5, 64, 40}, {0, 8, 0}};

class WorkBitmapRows : public ::testing::TestWithParam<WorkRowCase> {};

TEST_P(WorkBitmapRows, RowLengthIsPaddedToFourBytes) {
  TIEWorkBitmap w;
  w.AllocateBits(GetParam().Width, 3, GetParam().BitCount);
  EXPECT_EQ(w.RowLen(), GetParam().RowLen);
}

INSTANTIATE_TEST_SUITE_P(Widths, WorkBitmapRows, ::testing::ValuesIn(kWorkRows));

TEST_F(WorkBitmapTest, OneBlockIsBottomUp) {
  TIEWorkBitmap w(10, 10, 8);
  ASSERT_NE(w.Bits(), nullptr);
  EXPECT_EQ(w.FragmentsCount(), 0);
  EXPECT_EQ(w.RowsPerFragment(), 0);
  EXPECT_EQ(w.GetScanline(0), static_cast<uint8_t*>(w.Bits()) + 9 * w.RowLen());
  EXPECT_EQ(w.GetScanline(9), w.Bits());
  EXPECT_EQ(w.GetPRGB(2, 3), reinterpret_cast<TRGB*>(static_cast<uint8_t*>(w.GetScanline(2)) + 9));
  // Wide samples are read and written in place: the block is aligned for them.
  TIEWorkBitmap d(3, 3, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d.GetPDouble(1, 1)) % alignof(double), 0u);
}

TEST_F(WorkBitmapTest, FallsBackToZeroFilledFragmentsTopDown) {
  IEGetGlobalSettings()->SetAutoFragmentBitmap(true);
  IESetWorkBitmapContiguousLimit(16);
  TIEWorkBitmap w(10, 10, 8);
  EXPECT_EQ(w.Bits(), nullptr);
  ASSERT_EQ(w.FragmentsCount(), 4);
  EXPECT_EQ(w.RowsPerFragment(), 3);
  EXPECT_EQ(w.GetScanline(0), w.Fragment(0));
  EXPECT_EQ(w.GetScanline(1), static_cast<uint8_t*>(w.Fragment(0)) + w.RowLen());
  EXPECT_EQ(w.GetScanline(3), w.Fragment(1));
  EXPECT_EQ(w.GetScanline(9), w.Fragment(3));
  for (int32_t r = 0; r < 10; ++r)
    for (int32_t c = 0; c < w.RowLen(); ++c) ASSERT_EQ(*w.GetPByte(r, c), 0) << r << "," << c;
}

TEST_F(WorkBitmapTest, WithoutFragmentsFailureRaisesOutOfMemory) {
  IEGetGlobalSettings()->SetAutoFragmentBitmap(false);
  IESetWorkBitmapContiguousLimit(16);
  TIEWorkBitmap w;
  EXPECT_THROW(w.AllocateBits(10, 10, 8), EOutOfMemory);
  // The sizes describe a bitmap without samples.
  EXPECT_EQ(w.Width(), 10);
  EXPECT_EQ(w.Bits(), nullptr);
  EXPECT_EQ(w.FragmentsCount(), 0);
}

TEST_F(WorkBitmapTest, TheSameSizeKeepsTheSamples) {
  TIEWorkBitmap w(4, 4, 32);
  *w.GetPInteger(1, 2) = 12345;
  void* bits = w.Bits();
  w.AllocateBits(4, 4, 32);
  EXPECT_EQ(w.Bits(), bits);
  EXPECT_EQ(*w.GetPInteger(1, 2), 12345);
}

struct InvalidWorkCase {
  int32_t Width, Height, BitCount;
};

const InvalidWorkCase kInvalidWork[] = {
    {-1, 5, 8}, {5, -1, 8}, {5, 5, -8}, {100000, 100000, 32}, {INT32_MAX, 1, 64}, {2, INT32_MAX, 8},
};

class WorkBitmapInvalid : public ::testing::TestWithParam<InvalidWorkCase> {};

TEST_P(WorkBitmapInvalid, RaisesInvalidSizeAndKeepsTheBitmap) {
  TIEWorkBitmap w(3, 3, 8);
  *w.GetPByte(0, 0) = 9;
  try {
    w.AllocateBits(GetParam().Width, GetParam().Height, GetParam().BitCount);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid size");
  }
  EXPECT_EQ(w.Width(), 3);
  EXPECT_EQ(*w.GetPByte(0, 0), 9);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorkBitmapInvalid, ::testing::ValuesIn(kInvalidWork));

TEST(WorkBitmapBits, SetBitTouchesOneBit) {
  TIEWorkBitmap w(16, 2, 1);
  auto* row = static_cast<uint8_t*>(w.GetScanline(0));
  row[0] = 0;
  row[1] = 0x81;
  w.SetBit(0, 9, 1);
  EXPECT_EQ(row[1], 0x81 | 64);
  EXPECT_EQ(row[0], 0);
  w.SetBit(0, 15, 0);
  EXPECT_EQ(row[1], 0x80 | 64);
  w.SetBit(0, 9, 0);
  EXPECT_EQ(row[1], 0x80);
}

TEST(WorkBitmapBits, FreeBitsEmptiesIt) {
  TIEWorkBitmap w(4, 4, 8);
  w.FreeBits();
  EXPECT_EQ(w.Width(), 0);
  EXPECT_EQ(w.Height(), 0);
  EXPECT_EQ(w.BitCount(), 0);
  EXPECT_EQ(w.RowLen(), 0);
  EXPECT_EQ(w.Bits(), nullptr);
}

}  // namespace
