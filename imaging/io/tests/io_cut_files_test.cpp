// Files cut short inside their pixels, through both front ends: a picture
// whose data ends early loads with what the data held and says so in
// LastError; the whole file loads without a word. Each format's file is
// made by our writer from a small pattern, then cut.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int32_t kW = 64, kH = 48;

// 216 colours in a pattern that neither run-length coding nor LZW packs
// well, so that a cut lands inside the pixels.
std::unique_ptr<TIEBitmap> Pattern() {
  auto b = std::make_unique<TIEBitmap>(kW, kH, ie24RGB);
  uint32_t v = 12345;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      v = v * 1103515245u + 12345u;
      const uint32_t c = (v >> 16) % 216;
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(c % 6 * 51), uint8_t(c / 6 % 6 * 51), uint8_t(c / 36 * 51)});
    }
  return b;
}

void Put16(QByteArray& Out, uint32_t V) {
  Out.append(char(V & 0xFF)).append(char((V >> 8) & 0xFF));
}
void Put32(QByteArray& Out, uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}

// The pattern as an uncompressed RGB TIFF in strips of 8 rows, its
// directory before the pixels as scanners and cameras write it (our writer
// puts it after them, where a cut takes it away).
QByteArray TiffWithTheDirectoryFirst() {
  auto picture = Pattern();
  constexpr uint32_t kRows = 8, kStrips = (kH + kRows - 1) / kRows, kEntries = 9;
  const uint32_t values = 8 + 2 + 12 * kEntries + 4;  // bits per sample, then the strip tables
  const uint32_t offsets = values + 6, counts = offsets + 4 * kStrips, data = counts + 4 * kStrips;
  QByteArray t("II*\0", 4);
  Put32(t, 8);
  Put16(t, kEntries);
  auto entry = [&](uint32_t Tag, uint32_t Type, uint32_t Count, uint32_t Value) {
    Put16(t, Tag);
    Put16(t, Type);
    Put32(t, Count);
    if (Type == 3 && Count == 1) {
      Put16(t, Value);
      Put16(t, 0);
    } else {
      Put32(t, Value);
    }
  };
  entry(256, 3, 1, kW);
  entry(257, 3, 1, kH);
  entry(258, 3, 3, values);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, kStrips, offsets);
  entry(277, 3, 1, 3);
  entry(278, 3, 1, kRows);
  entry(279, 4, kStrips, counts);
  Put32(t, 0);
  for (int k = 0; k < 3; ++k) Put16(t, 8);
  for (uint32_t i = 0; i < kStrips; ++i) Put32(t, data + i * kRows * kW * 3);
  for (uint32_t i = 0; i < kStrips; ++i) Put32(t, std::min(kRows, kH - i * kRows) * kW * 3);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const TRGB c = picture->GetPixels_ie24RGB(x, y);
      t.append(char(c.r)).append(char(c.g)).append(char(c.b));
    }
  return t;
}

struct TCutCase {
  const char* Name;
  TIOFileType Type;
  const char* Extension;
  std::function<void(TIOParams&)> Options;  // for our writer
  std::function<QByteArray()> Make;         // the file made otherwise
  double Keep;              // the share of the file the cut copy keeps
  bool BottomUp;            // the file stores the bottom row first
  bool RowsInOrder;         // whole rows are stored one after another
  const char* Message;      // what LastError says of the cut copy
};

void SaveAs(const QString& Path, const TCutCase& C) {
  auto picture = Pattern();
  auto io = TVazuzAdIO::CreateFromBitmap(picture.get());
  if (C.Options) C.Options(*io->GetParams());
  io->SaveToFile(Path, C.Type);
  ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
}

class CutFiles : public ::testing::TestWithParam<TCutCase> {};

TEST_P(CutFiles, LoadWhatTheyHoldAndSaySo) {
  const TCutCase& c = GetParam();
  QTemporaryDir dir;
  const QString whole = dir.filePath(QStringLiteral("whole.") + QString::fromLatin1(c.Extension));
  const QString cut = dir.filePath(QStringLiteral("cut.") + QString::fromLatin1(c.Extension));
  if (c.Make)
    ASSERT_TRUE(iotest::WriteAll(whole, c.Make()));
  else
    SaveAs(whole, c);
  const QByteArray bytes = iotest::ReadAll(whole);
  ASSERT_TRUE(iotest::WriteAll(cut, bytes.left(qsizetype(double(bytes.size()) * c.Keep))));

  TIEBitmap full, part;
  auto a = TVazuzAdIO::CreateFromBitmap(&full);
  ASSERT_TRUE(a->LoadFromFile(whole, ioUnknown)) << a->LastError().toStdString();
  EXPECT_EQ(a->LastError(), String());
  auto b = TVazuzAdIO::CreateFromBitmap(&part);
  ASSERT_TRUE(b->LoadFromFile(cut, ioUnknown)) << b->LastError().toStdString();
  EXPECT_FALSE(b->Aborting());
  EXPECT_EQ(b->LastError(), QString::fromLatin1(c.Message));
  ASSERT_EQ(part.Width(), kW);
  ASSERT_EQ(part.Height(), kH);
  if (c.RowsInOrder) {
    // The row stored first came before the cut.
    const int32_t y = c.BottomUp ? kH - 1 : 0;
    for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(part.GetPixels_ie24RGB(x, y), full.GetPixels_ie24RGB(x, y)) << x;
  }

  // The multi-frame component says the same of its frame.
  TIEMultiBitmap frames, wholeFrames;
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  ASSERT_TRUE(mio->LoadFromFile(cut, true)) << mio->LastError().toStdString();
  ASSERT_EQ(frames.Count(), 1);
  EXPECT_EQ(mio->LastError(), QString::fromLatin1(c.Message));
  auto wholeMio = TVazuzAdMIO::CreateFromIEMBitmap(&wholeFrames);
  ASSERT_TRUE(wholeMio->LoadFromFile(whole, true)) << wholeMio->LastError().toStdString();
  EXPECT_EQ(wholeMio->LastError(), String());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CutFiles,
    ::testing::Values(
        TCutCase{"Gif", ioGIF, "gif", nullptr, nullptr, 0.6, false, true, "GIF image data ends early"},
        TCutCase{"GifInterlaced", ioGIF, "gif", [](TIOParams& P) { P.GIF_Interlaced = true; }, nullptr, 0.6, false, false,
                 "GIF image data ends early"},
        TCutCase{"Pcx256Colours", ioPCX, "pcx",
                 [](TIOParams& P) {
                   P.BitsPerSample = 8;
                   P.SamplesPerPixel = 1;
                 },
                 // The cut takes the palette at the end with it: the colours
                 // are not the file's.
                 nullptr, 0.8, false, false, "PCX image data ends early"},
        TCutCase{"PcxTrueColour", ioPCX, "pcx", nullptr, nullptr, 0.6, false, true, "PCX image data ends early"},
        TCutCase{"TargaRunLength", ioTGA, "tga", [](TIOParams& P) { P.TGA_Compressed = true; }, nullptr, 0.6, false, true,
                 "Targa image data ends early"},
        TCutCase{"BmpRunLength", ioBMP, "bmp",
                 [](TIOParams& P) {
                   P.BitsPerSample = 8;
                   P.SamplesPerPixel = 1;
                   P.BMP_Compression = ioBMP_RLE;
                 },
                 nullptr, 0.6, true, true, "BMP image data ends early"},
        TCutCase{"PsdRunLength", ioPSD, "psd", nullptr, nullptr, 0.9, false, false, "PSD image data ends early"},
        TCutCase{"TiffDirectoryFirst", ioTIFF, "tif", nullptr, &TiffWithTheDirectoryFirst, 0.6, false, true,
                 "TIFF image data ends early"},
        TCutCase{"Jpeg", ioJPEG, "jpg", nullptr, nullptr, 0.6, false, false, "JPEG image data ends early"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
