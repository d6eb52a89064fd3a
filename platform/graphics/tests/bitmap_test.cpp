// TBitmap: row layout per format, colour tables, size and format changes,
// QImage views, and BMP files checked by an outside decoder.
#include "platform/graphics/bitmap.h"

#include "platform/graphics/canvas.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>

namespace {

struct LayoutCase {
  TPixelFormat Format;
  int32_t Width;
  int32_t Stride;
  int32_t PaletteCount;
};

class BitmapLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BitmapLayout, RowsArePaddedTopDownAndContiguous) {
  const LayoutCase& c = GetParam();
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(c.Width, 3);
  EXPECT_EQ(b.BytesPerScanline(), c.Stride);
  EXPECT_EQ(b.PaletteCount(), c.PaletteCount);
  EXPECT_EQ(b.ImageSize(), int64_t(c.Stride) * 3);
  auto* row0 = static_cast<uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row0, b.Bits());
  EXPECT_EQ(static_cast<uint8_t*>(b.ScanLine(1)), row0 + c.Stride);
  EXPECT_EQ(static_cast<uint8_t*>(b.ScanLine(2)), row0 + 2 * c.Stride);
  // A new block is zeroed.
  for (int64_t i = 0; i < b.ImageSize(); ++i) ASSERT_EQ(row0[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapLayout,
                         ::testing::Values(LayoutCase{pf1bit, 3, 4, 2}, LayoutCase{pf1bit, 33, 8, 2},
                                           LayoutCase{pf4bit, 3, 4, 16}, LayoutCase{pf4bit, 9, 8, 16},
                                           LayoutCase{pf8bit, 5, 8, 256}, LayoutCase{pf15bit, 3, 8, 0},
                                           LayoutCase{pf16bit, 2, 4, 0}, LayoutCase{pf24bit, 3, 12, 0},
                                           LayoutCase{pf24bit, 5, 16, 0}, LayoutCase{pfDevice, 1, 4, 0},
                                           LayoutCase{pf32bit, 3, 12, 0}));

TEST(Bitmap, ScanLineOutsideTheRowsRaises) {
  TBitmap b(4, 2);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
  TBitmap empty;
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.Bits(), nullptr);
  EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Bitmap, OneBitPixelsAreMostSignificantBitFirst) {
  TBitmap b;
  b.SetPixelFormat(pf1bit);
  b.SetSize(16, 1);
  b.Canvas()->SetPixels(0, 0, clWhite);
  b.Canvas()->SetPixels(9, 0, clWhite);
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[0], 0x80);
  EXPECT_EQ(row[1], 0x40);
  EXPECT_TRUE(b.Monochrome());
}

TEST(Bitmap, FourBitPixelsTakeTheHighNibbleFirst) {
  TBitmap b;
  b.SetPixelFormat(pf4bit);
  b.SetSize(3, 1);
  auto* row = static_cast<uint8_t*>(b.ScanLine(0));
  row[1] = 0x90;  // the third pixel: index 9, bright red in the standard colours
  EXPECT_EQ(b.Canvas()->Pixels(2, 0), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clBlack);
}

TEST(Bitmap, ColourTableHasTwoViewsOfOneTable) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(2, 2);
  const TRGBQuad quads[2] = {{10, 20, 30, 99}, {40, 50, 60, 0}};
  EXPECT_EQ(b.SetDIBColorTable(254, 2, quads), 2);
  TPaletteEntry entries[3];
  // Only the entries inside the table are copied.
  EXPECT_EQ(b.GetPaletteEntries(254, 3, entries), 2);
  EXPECT_EQ(entries[0], (TPaletteEntry{30, 20, 10, 0}));
  EXPECT_EQ(entries[1], (TPaletteEntry{60, 50, 40, 0}));
  const TPaletteEntry red{255, 0, 0, 0};
  EXPECT_EQ(b.SetPaletteEntries(3, 1, &red), 1);
  TRGBQuad back{};
  EXPECT_EQ(b.GetDIBColorTable(3, 1, &back), 1);
  EXPECT_EQ(back, (TRGBQuad{0, 0, 255, 0}));
  EXPECT_EQ(b.GetDIBColorTable(256, 1, &back), 0);
  EXPECT_EQ(b.SetDIBColorTable(-1, 1, quads), 0);
  static_cast<uint8_t*>(b.ScanLine(1))[1] = 3;
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
}

TEST(Bitmap, MonochromeNeedsTheBlackWhiteTable) {
  TBitmap b(4, 4);
  b.SetMonochrome(true);
  EXPECT_EQ(b.PixelFormat(), pf1bit);
  EXPECT_TRUE(b.Monochrome());
  const TRGBQuad blue{255, 0, 0, 0};
  b.SetDIBColorTable(1, 1, &blue);
  EXPECT_FALSE(b.Monochrome());
  b.SetMonochrome(false);
  EXPECT_EQ(b.PixelFormat(), pfDevice);
}

TEST(Bitmap, ResizingKeepsTheSharedPixelsAndZeroesTheRest) {
  TBitmap b;
  b.SetPixelFormat(pf1bit);
  b.SetSize(3, 2);
  // Padding bits set behind the three pixels must not come back as pixels.
  static_cast<uint8_t*>(b.ScanLine(0))[0] = 0xFF;
  b.SetSize(10, 3);
  const auto* row0 = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row0[0], 0xE0);
  EXPECT_EQ(row0[1], 0x00);
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(2))[0], 0x00);

  TBitmap c(3, 3);
  c.Canvas()->SetPixels(2, 2, clBlue);
  c.SetSize(2, 4);
  EXPECT_EQ(c.Width(), 2);
  EXPECT_EQ(c.Canvas()->Pixels(1, 1), clBlack);
  c.SetSize(3, 3);
  EXPECT_EQ(c.Canvas()->Pixels(2, 2), clBlack);
}

TEST(Bitmap, RefusedSizesLeaveTheBitmapAsItWas) {
  TBitmap b(5, 6);
  b.Canvas()->SetPixels(1, 1, clRed);
  EXPECT_THROW(b.SetSize(-1, 6), EInvalidGraphic);
  EXPECT_THROW(b.SetSize(TBitmap::MaxDimension + 1, 1), EInvalidGraphic);
  // Within the limits, but no machine has 2^58 bytes.
  EXPECT_THROW(b.SetSize(TBitmap::MaxDimension, TBitmap::MaxDimension), EOutOfMemory);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 6);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
  EXPECT_THROW(b.SetPixelFormat(pfCustom), EInvalidGraphic);
  EXPECT_EQ(b.PixelFormat(), pfDevice);
}

struct ReadCase {
  TPixelFormat Format;
  uint16_t Word;
  TColor Expected;
};

class SixteenBitReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SixteenBitReads, ChannelsShiftUpWithoutFilling) {
  const ReadCase& c = GetParam();
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(1, 1);
  auto* row = static_cast<uint8_t*>(b.ScanLine(0));
  row[0] = uint8_t(c.Word & 0xFF);
  row[1] = uint8_t(c.Word >> 8);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Words, SixteenBitReads,
                         ::testing::Values(ReadCase{pf16bit, 0xFFFF, 0xF8FCF8}, ReadCase{pf15bit, 0x7FFF, 0xF8F8F8},
                                           ReadCase{pf16bit, 0xF800, 0x0000F8}, ReadCase{pf15bit, 0x001F, 0xF80000}));

TEST(BitmapFormat, DeviceAndTwentyFourBitShareOneLayout) {
  TBitmap b(3, 3);
  b.Canvas()->SetPixels(0, 0, clRed);
  const uint8_t* before = b.Bits();
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.Bits(), before);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
}

TEST(BitmapFormat, EightBitsTakeTheImagesOwnColoursWhenTheyFit) {
  TBitmap b(4, 1);
  const TColor colours[4] = {0x123456, 0x654321, 0x123456, 0x0A0B0C};
  for (int x = 0; x < 4; ++x) b.Canvas()->SetPixels(x, 0, colours[x]);
  b.SetPixelFormat(pf8bit);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(b.Canvas()->Pixels(x, 0), colours[x]) << x;
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[0], row[2]);
  EXPECT_NE(row[0], row[1]);
  // Back to 24 bits through the table.
  b.SetPixelFormat(pf32bit);
  const auto* p = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(p[0], 0x12);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x56);
  EXPECT_EQ(p[3], 0xFF);
}

TEST(BitmapFormat, IndexedGrowthKeepsIndicesAndTable) {
  TBitmap b;
  b.SetPixelFormat(pf1bit);
  b.SetSize(9, 1);
  const TRGBQuad odd[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  b.SetDIBColorTable(0, 2, odd);
  static_cast<uint8_t*>(b.ScanLine(0))[1] = 0x80;  // pixel 8 has index 1
  b.SetPixelFormat(pf8bit);
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[8], 1);
  EXPECT_EQ(row[0], 0);
  TRGBQuad q[2];
  b.GetDIBColorTable(0, 2, q);
  EXPECT_EQ(q[1], odd[1]);
}

TEST(BitmapFormat, OneBitConversionIsAgainstBlackAndWhite) {
  TBitmap b(2, 1);
  b.Canvas()->SetPixels(0, 0, 0x202020);
  b.Canvas()->SetPixels(1, 0, 0xE0E0E0);
  b.SetPixelFormat(pf1bit);
  EXPECT_TRUE(b.Monochrome());
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(0))[0], 0x40);
}

TEST(Bitmap, AssignCopiesEverything) {
  TBitmap a;
  a.SetPixelFormat(pf8bit);
  a.SetSize(3, 2);
  const TRGBQuad green{0, 200, 0, 0};
  a.SetDIBColorTable(7, 1, &green);
  static_cast<uint8_t*>(a.ScanLine(1))[2] = 7;
  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_NE(b.Bits(), a.Bits());
  EXPECT_EQ(b.Canvas()->Pixels(2, 1), 0x00C800);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, AsQImageWrapsTheSamePixels) {
  TBitmap b(4, 3);
  QImage view = b.AsQImage();
  EXPECT_EQ(view.format(), QImage::Format_BGR888);
  EXPECT_EQ(view.constBits(), b.Bits());
  EXPECT_EQ(view.bytesPerLine(), b.BytesPerScanline());
  b.Canvas()->SetPixels(3, 2, clLime);
  EXPECT_EQ(view.pixelColor(3, 2), QColor(0, 255, 0));

  TBitmap mono;
  mono.SetPixelFormat(pf1bit);
  mono.SetSize(8, 1);
  QImage m = mono.AsQImage();
  EXPECT_EQ(m.format(), QImage::Format_Mono);
  EXPECT_EQ(m.constBits(), mono.Bits());
}

TEST(Bitmap, AssignQImageKeepsIndicesOrAlpha) {
  QImage indexed(3, 1, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 0), qRgb(9, 8, 7)});
  indexed.fill(1);
  TBitmap b;
  b.AssignQImage(indexed);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(0))[2], 1);
  EXPECT_EQ(b.Canvas()->Pixels(2, 0), 0x070809);

  QImage alpha(2, 2, QImage::Format_ARGB32);
  alpha.fill(qRgba(10, 20, 30, 40));
  b.AssignQImage(alpha);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_EQ(b.AlphaFormat(), afDefined);
  const auto* p = static_cast<const uint8_t*>(b.ScanLine(1));
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[3], 40);
}

// BMP files: round trips through our own reader, and the bytes we write
// read back by netpbm's bmptopnm when it is installed.
struct BmpCase {
  TPixelFormat Format;
};

class BitmapFile : public ::testing::TestWithParam<BmpCase> {};

void Paint(TBitmap& b) {
  b.SetSize(7, 5);
  b.Canvas()->Brush()->Color = clWhite;
  b.Canvas()->FillRect(TRect(0, 0, 7, 5));
  b.Canvas()->SetPixels(0, 0, clBlack);
  b.Canvas()->SetPixels(6, 4, clBlack);
  b.Canvas()->SetPixels(3, 2, clBlack);
}

TEST_P(BitmapFile, StreamRoundTripKeepsFormatAndPixels) {
  TBitmap b;
  b.SetPixelFormat(GetParam().Format);
  Paint(b);
  TMemoryStream stream;
  b.SaveToStream(&stream);
  stream.SetPosition(0);
  TBitmap back;
  back.LoadFromStream(&stream);
  EXPECT_EQ(back.PixelFormat(), GetParam().Format);
  ASSERT_EQ(back.Width(), 7);
  ASSERT_EQ(back.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back.Canvas()->Pixels(x, y), b.Canvas()->Pixels(x, y)) << x << "," << y;
}

TEST_P(BitmapFile, OutsideDecoderReadsWhatWeWrite) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("bmptopnm"));
  if (tool.isEmpty()) GTEST_SKIP() << "netpbm's bmptopnm is not installed";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("b.bmp"));
  TBitmap b;
  b.SetPixelFormat(GetParam().Format);
  Paint(b);
  b.SaveToFile(file);
  QProcess p;
  p.start(tool, {QStringLiteral("-quiet"), file});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(p.readAllStandardOutput()));
  ASSERT_EQ(decoded.size(), QSize(7, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool black = (x == 0 && y == 0) || (x == 6 && y == 4) || (x == 3 && y == 2);
      EXPECT_EQ(decoded.pixelColor(x, y), black ? QColor(Qt::black) : QColor(Qt::white)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapFile,
                         ::testing::Values(BmpCase{pf1bit}, BmpCase{pf4bit}, BmpCase{pf8bit}, BmpCase{pf15bit}, BmpCase{pf16bit}, BmpCase{pf24bit},
                                           BmpCase{pf32bit}));

TEST(BitmapStream, ABitmapInsideALongerStreamLeavesTheRest) {
  TBitmap b(3, 2);
  TMemoryStream stream;
  b.SaveToStream(&stream);
  const int64_t end = stream.Position();
  const uint32_t trailer = 0xA1B2C3D4;
  stream.WriteBuffer(&trailer, 4);
  stream.SetPosition(0);
  TBitmap back;
  back.LoadFromStream(&stream);
  EXPECT_EQ(stream.Position(), end);
  EXPECT_EQ(back.Width(), 3);
}

TEST(BitmapStream, BadBytesRaiseAndKeepTheBitmap) {
  TBitmap b(2, 2);
  const char garbage[] = "BM this is no bitmap at all, just text";
  for (int64_t length : {int64_t(0), int64_t(2), int64_t(sizeof garbage)}) {
    TReadOnlyMemoryStream stream(garbage, length);
    EXPECT_THROW(b.LoadFromStream(&stream), EInvalidGraphic) << length;
    EXPECT_EQ(b.Width(), 2);
  }
  // A real header cut short.
  TMemoryStream whole;
  TBitmap(16, 16).SaveToStream(&whole);
  TReadOnlyMemoryStream cut(whole.Memory(), 60);
  EXPECT_THROW(b.LoadFromStream(&cut), EInvalidGraphic);
}

TEST(BitmapStream, CorruptHeadersGiveAnErrorOrABitmapNeverACrash) {
  for (TPixelFormat format : {pf1bit, pf8bit, pf16bit, pf24bit}) {
    TBitmap source;
    source.SetPixelFormat(format);
    source.SetSize(5, 4);
    TMemoryStream good;
    source.SaveToStream(&good);
    const std::vector<uint8_t> bytes(good.Memory(), good.Memory() + good.Size());
    const size_t headerBytes = std::min<size_t>(bytes.size(), 14 + 40 + 12 + 8);
    for (size_t offset = 0; offset < headerBytes; ++offset)
      for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
        std::vector<uint8_t> bad = bytes;
        bad[offset] = value;
        TReadOnlyMemoryStream stream(bad.data(), int64_t(bad.size()));
        TBitmap b;
        try {
          b.LoadFromStream(&stream);
          EXPECT_LE(int64_t(b.Width()) * b.Height(), int64_t(bad.size()) * 8) << offset;
        } catch (const EInvalidGraphic&) {
        }
      }
  }
}

}  // namespace
