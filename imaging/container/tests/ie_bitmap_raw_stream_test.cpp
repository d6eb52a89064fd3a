#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Access = TIEBitmapStorageAccess;
using Bytes = std::vector<uint8_t>;

class RawStreamTest : public ContainerSettingsTest {};

// ---- A stream written field by field, independently of the writer --------------

void PutInt32(Bytes& b, int32_t v) {
  const auto u = uint32_t(v);
  for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(u >> s));
}
void PutDouble(Bytes& b, double v) {
  const auto u = std::bit_cast<uint64_t>(v);
  for (int s = 0; s < 64; s += 8) b.push_back(uint8_t(u >> s));
}

struct RawImage {
  int32_t Version = 13610;
  std::vector<TRGB> Palette;
  int32_t Width = 0, Height = 0;
  uint8_t PixelFormat = ieNull;
  uint8_t Full = 0;
  int32_t PaletteUsed = 256;
  double Black = 0, White = 0;
  int32_t Offsets[3] = {0, 0, 0};
  uint8_t OffsetsEnabled = 0;
  int32_t Contrast = 0;
  int32_t BitAlignment = 32;
  Bytes Rows;  // every row with its padding
  bool HasAlpha = false;
  Bytes AlphaRows;
  uint8_t AlphaFull = 0;

  Bytes Encode() const {
    Bytes b{'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
    PutInt32(b, Version);
    PutInt32(b, int32_t(Palette.size()));
    for (const TRGB& c : Palette) b.insert(b.end(), {c.b, c.g, c.r});
    PutInt32(b, Width);
    PutInt32(b, Height);
    b.push_back(PixelFormat);
    b.push_back(Full);
    PutInt32(b, PaletteUsed);
    PutDouble(b, Black);
    PutDouble(b, White);
    for (int32_t o : Offsets) PutInt32(b, o);
    if (Version < 13610) PutInt32(b, 0x5A5A5A5A);  // the unused fourth offset
    b.push_back(OffsetsEnabled);
    PutInt32(b, Contrast);
    PutInt32(b, BitAlignment);
    b.insert(b.end(), Rows.begin(), Rows.end());
    b.push_back(HasAlpha ? 1 : 0);
    if (HasAlpha) {
      b.insert(b.end(), AlphaRows.begin(), AlphaRows.end());
      b.push_back(AlphaFull);
    }
    return b;
  }
};

// A 3 x 2 ie24RGB image with its rows padded to 12 bytes.
RawImage SmallRgb() {
  RawImage r;
  r.Width = 3;
  r.Height = 2;
  r.PixelFormat = ie24RGB;
  for (int i = 0; i < 24; ++i) r.Rows.push_back(uint8_t(i * 7 + 1));
  return r;
}

Bytes SaveToBuffer(TIEBitmap& b) {
  const int32_t size = b.CalcRawSize();
  EXPECT_GT(size, 0);
  Bytes out(size_t(size > 0 ? size : 0));
  EXPECT_EQ(b.SaveRawToBufferOrStream(out.data(), int64_t(out.size()), nullptr, false), 0);
  return out;
}

Bytes SaveToStream(TIEBitmap& b, bool StreamHasSize) {
  TMemoryStream s;
  const int64_t written = b.SaveRawToBufferOrStream(nullptr, 0, &s, StreamHasSize);
  EXPECT_EQ(written, s.Size());
  return Bytes(s.Memory(), s.Memory() + s.Size());
}

bool LoadFromBuffer(TIEBitmap& b, const Bytes& bytes) {
  return b.LoadRawFromBufferOrStream(bytes.data(), int64_t(bytes.size()), nullptr);
}

bool LoadFromStream(TIEBitmap& b, const Bytes& bytes) {
  TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
  return b.LoadRawFromBufferOrStream(nullptr, 0, &s);
}

// ---- Golden layouts ---------------------------------------------------------------

TEST_F(RawStreamTest, EmptyContainerWritesTheHeaderAndANoAlphaByte) {
  TIEBitmap b;
  EXPECT_EQ(b.CalcRawSize(), 72);
  const Bytes saved = SaveToBuffer(b);
  RawImage expected;
  expected.BitAlignment = b.BitAlignment();
  EXPECT_EQ(saved, expected.Encode());
  EXPECT_EQ(Bytes(saved.begin() + 12, saved.begin() + 16), (Bytes{0x2A, 0x35, 0x00, 0x00}));

  TIEBitmap back;
  ASSERT_TRUE(LoadFromBuffer(back, saved));
  EXPECT_EQ(back.Width(), 0);
  EXPECT_EQ(back.Height(), 0);
}

TEST_F(RawStreamTest, PalettedImageCarriesItsPaletteAndPaddedRows) {
  TIEBitmap b(5, 3, ie8p, 0.0);
  std::vector<TRGB> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  for (int i = 0; i < 256; ++i) b.SetPalette(i, palette[size_t(i)]);
  ASSERT_EQ(b.PaletteLength(), 256);
  WritePattern(b);
  ASSERT_EQ(b.RowLen(), 8);

  const Bytes saved = SaveToBuffer(b);
  EXPECT_EQ(saved.size(), size_t(72 + 768 + 8 * 3));
  // Palette entries b, g, r from offset 20; the first row right after the header.
  EXPECT_EQ(saved[20 + 3 * 9 + 0], palette[9].b);
  EXPECT_EQ(saved[20 + 3 * 9 + 1], palette[9].g);
  EXPECT_EQ(saved[20 + 3 * 9 + 2], palette[9].r);
  EXPECT_EQ(saved[28 + 768], uint8_t(ie8p));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(saved[71 + 768 + size_t(i)], PatternByte(0, i)) << i;
  EXPECT_EQ(saved.back(), 0) << "no alpha";

  TIEBitmap back;
  ASSERT_TRUE(LoadFromBuffer(back, saved));
  EXPECT_EQ(back.PixelFormat(), ie8p);
  EXPECT_TRUE(HasPattern(back));
  for (int i = 0; i < 256; ++i) {
    const TRGB c = back.GetPalette(i);
    EXPECT_TRUE(c.r == palette[size_t(i)].r && c.g == palette[size_t(i)].g && c.b == palette[size_t(i)].b) << i;
  }
}

TEST_F(RawStreamTest, AlphaRowsFollowTheFlagAndTheStreamEndsWithAlphaFull) {
  TIEBitmap b(3, 2, ie24RGB, 0.0);
  TIEBitmap* alpha = b.AlphaChannel();
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) alpha->SetPixels_ie8(x, y, uint8_t(10 * y + x));
  alpha->SetFull(true);
  const Bytes saved = SaveToBuffer(b);
  ASSERT_EQ(saved.size(), size_t(72 + 12 * 2 + 1 + 4 * 2));
  EXPECT_EQ(saved[71 + 24], 1);
  EXPECT_EQ(Bytes(saved.begin() + 96, saved.begin() + 99), (Bytes{0, 1, 2}));
  EXPECT_EQ(Bytes(saved.begin() + 100, saved.begin() + 103), (Bytes{10, 11, 12}));
  EXPECT_EQ(saved.back(), 1);
}

TEST_F(RawStreamTest, HandWrittenStreamSetsEveryHeaderFieldAndSavesBackIdentically) {
  RawImage r = SmallRgb();
  r.Full = 1;
  r.PaletteUsed = 17;
  r.Black = 12.5;
  r.White = 240.25;
  r.Offsets[0] = -3;
  r.Offsets[1] = 4;
  r.Offsets[2] = 250;
  r.OffsetsEnabled = 1;
  r.Contrast = -20;
  r.Palette = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
  r.HasAlpha = true;
  r.AlphaRows.assign(8, 0);
  for (int i = 0; i < 8; ++i) r.AlphaRows[size_t(i)] = uint8_t(200 + i);
  r.AlphaFull = 0;
  const Bytes bytes = r.Encode();

  TIEBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(LoadFromBuffer(b, bytes));
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_TRUE(b.Full());
  EXPECT_EQ(b.PaletteUsed(), 17);
  EXPECT_EQ(b.BlackValue(), 12.5);
  EXPECT_EQ(b.WhiteValue(), 240.25);
  EXPECT_EQ(b.GetChannelOffset(iecRed), -3);
  EXPECT_EQ(b.GetChannelOffset(iecGreen), 4);
  EXPECT_EQ(b.GetChannelOffset(iecBlue), 250);
  EXPECT_TRUE(b.EnableChannelOffset());
  EXPECT_EQ(b.Contrast(), -20);
  EXPECT_EQ(b.PaletteLength(), 2);
  EXPECT_EQ(b.GetPalette(1).g, 5);
  EXPECT_FALSE(b.Modified());
  ASSERT_TRUE(b.HasAlphaChannel(false));
  EXPECT_EQ(b.AlphaChannel()->GetPixels_ie8(2, 1), 206);  // rows of 4 bytes
  EXPECT_FALSE(b.AlphaChannel()->Full());

  EXPECT_EQ(SaveToBuffer(b), bytes);
  EXPECT_EQ(SaveToStream(b, true), bytes);
}

// ---- Versions -----------------------------------------------------------------------

struct VersionCase {
  const char* Name;
  int32_t Version;
  bool Accepted;
};

class RawVersion : public RawStreamTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RawVersion, OlderLayoutsReadTheFourOffsetFieldNegativeVersionsAreRefused) {
  const VersionCase& c = GetParam();
  RawImage r = SmallRgb();
  r.Version = c.Version;
  r.Offsets[0] = 7;
  r.Offsets[2] = -9;
  r.Contrast = 33;
  TIEBitmap b(4, 4, ie8g, 0.0);
  b.SetModified(true);
  EXPECT_EQ(LoadFromBuffer(b, r.Encode()), c.Accepted);
  EXPECT_FALSE(b.Modified());
  if (c.Accepted) {
    EXPECT_EQ(b.GetChannelOffset(iecRed), 7);
    EXPECT_EQ(b.GetChannelOffset(iecBlue), -9);
    EXPECT_EQ(b.Contrast(), 33);
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 1).r, uint8_t((12 + 8) * 7 + 1));
  } else {
    EXPECT_EQ(b.Width(), 4) << "a refused stream leaves the image as it was";
    EXPECT_EQ(b.PixelFormat(), ie8g);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, RawVersion,
                         ::testing::Values(VersionCase{"Current", 13610, true}, VersionCase{"Newer", 20000, true},
                                           VersionCase{"LastOldLayout", 13609, true},
                                           VersionCase{"Zero", 0, true}, VersionCase{"MinusOne", -1, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Round trips in every format and place -----------------------------------------

enum class Place { Block, Fragments, File, PlatformBitmap };

struct RoundTripCase {
  TIEPixelFormat Format;
  Place Where;
  bool WithAlpha;
};

std::string PlaceName(Place p) {
  switch (p) {
    case Place::Block: return "Block";
    case Place::Fragments: return "Fragments";
    case Place::File: return "File";
    case Place::PlatformBitmap: return "PlatformBitmap";
  }
  return "";
}

class RawRoundTrip : public RawStreamTest, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  static constexpr int32_t kWidth = 13;
  static constexpr int32_t kHeight = 5;

  // Lets the next allocations of the format land in the place.
  void Prepare(TIEBitmap& b, TIEPixelFormat Format, Place Where) {
    const int64_t size = ScanlineByteLength(kWidth, PixelFormatBitsPerPixel(Format), 32) * kHeight;
    if (Where == Place::Fragments) IESetImageBlockLimit(size / 2);
    b.SetMinFileSize(Where == Place::File ? -1 : INT64_MAX);
    if (Where == Place::PlatformBitmap) b.SetLocation(ieTBitmap);
  }
  static bool InPlace(const TIEBitmap& b, Place Where) {
    switch (Where) {
      case Place::Block: return b.Location() == ieMemory && b.FragmentsCount() == 0;
      case Place::Fragments: return b.Location() == ieMemory && b.FragmentsCount() > 0;
      case Place::File: return b.Location() == ieFile;
      case Place::PlatformBitmap: return b.Location() == ieTBitmap;
    }
    return false;
  }
};

TEST_P(RawRoundTrip, LoadGivesTheSamePixelsAndSavesTheSameBytes) {
  const RoundTripCase& c = GetParam();
  TIEBitmap b;
  Prepare(b, c.Format, c.Where);
  ASSERT_TRUE(b.Allocate(kWidth, kHeight, c.Format, 0.0));
  ASSERT_TRUE(InPlace(b, c.Where));
  WritePattern(b);
  if (c.Format == ie8p)
    for (int i = 0; i < 256; ++i) b.SetPalette(i, TRGB{uint8_t(i), uint8_t(i * 3), uint8_t(i * 5)});
  if (c.WithAlpha) {
    TIEBitmap* alpha = b.AlphaChannel();
    ASSERT_NE(alpha, nullptr);
    WritePattern(*alpha);
  }
  b.SetBlackValue(3);
  b.SetWhiteValue(99);

  const Bytes saved = SaveToBuffer(b);
  ASSERT_EQ(int64_t(saved.size()), b.CalcRawSize());
  EXPECT_EQ(SaveToStream(b, true), saved);
  EXPECT_EQ(SaveToStream(b, false), saved);

  for (bool fromStream : {false, true}) {
    SCOPED_TRACE(fromStream ? "from a stream" : "from a buffer");
    TIEBitmap back;
    Prepare(back, c.Format, c.Where);
    ASSERT_TRUE(fromStream ? LoadFromStream(back, saved) : LoadFromBuffer(back, saved));
    EXPECT_TRUE(InPlace(back, c.Where));
    EXPECT_EQ(back.PixelFormat(), c.Format);
    EXPECT_EQ(back.Width(), kWidth);
    EXPECT_EQ(back.Height(), kHeight);
    EXPECT_TRUE(HasPattern(back));
    EXPECT_EQ(back.HasAlphaChannel(false), c.WithAlpha);
    if (c.WithAlpha) {
      EXPECT_TRUE(HasPattern(*back.AlphaChannel()));
    }
    EXPECT_EQ(back.BlackValue(), 3);
    EXPECT_EQ(back.WhiteValue(), 99);
    EXPECT_EQ(SaveToBuffer(back), saved);
  }
}

std::vector<RoundTripCase> AllRoundTrips() {
  std::vector<RoundTripCase> cases;
  for (int f = ie1g; f < kPixelFormatCount; ++f)
    for (Place p : {Place::Block, Place::Fragments, Place::File, Place::PlatformBitmap})
      for (bool alpha : {false, true}) {
        const auto format = TIEPixelFormat(f);
        // The platform bitmap has no layout for these (16-bit grey becomes 8-bit there).
        if (p == Place::PlatformBitmap && (format == ie16g || format == ie32f || format == ieCMYK ||
                                           format == ieCIELab || format == ie48RGB))
          continue;
        cases.push_back({format, p, alpha});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFormatAndPlace, RawRoundTrip, ::testing::ValuesIn(AllRoundTrips()),
                         [](const auto& info) {
                           const RoundTripCase& c = info.param;
                           return "Format" + std::to_string(int(c.Format)) + PlaceName(c.Where) +
                                  (c.WithAlpha ? "Alpha" : "");
                         });

// ---- Behaviour around the rows ----------------------------------------------------

TEST_F(RawStreamTest, BothOriginsWriteTheSameStream) {
  TIEBitmap bottomUp;
  TIEBitmap topDown;
  Access::SetOrigin(topDown, ieboTOPLEFT);
  for (TIEBitmap* b : {&bottomUp, &topDown}) {
    b->SetMinFileSize(INT64_MAX);
    ASSERT_TRUE(b->Allocate(7, 4, ie24RGB, 0.0));
    WritePattern(*b);
  }
  ASSERT_EQ(topDown.Origin(), ieboTOPLEFT);
  ASSERT_EQ(bottomUp.Origin(), ieboBOTTOMLEFT);
  EXPECT_EQ(SaveToBuffer(topDown), SaveToBuffer(bottomUp));
}

TEST_F(RawStreamTest, StreamWithoutAlphaRemovesTheContainersAlphaChannel) {
  TIEBitmap b(3, 2, ie24RGB, 0.0);
  b.AlphaChannel();
  ASSERT_TRUE(b.HasAlphaChannel(false));
  ASSERT_TRUE(LoadFromBuffer(b, SmallRgb().Encode()));
  EXPECT_FALSE(b.HasAlphaChannel(false));
}

TEST_F(RawStreamTest, SameSizeAndFormatKeepsTheStorageAndOverwritesTheRows) {
  TIEBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b.Allocate(3, 2, ie24RGB, 0.0));
  const uint8_t* before = Access::Memory(b);
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(LoadFromBuffer(b, SmallRgb().Encode()));
  EXPECT_EQ(Access::Memory(b), before);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0).b, 1);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 1).b, uint8_t(12 * 7 + 1));
}

TEST_F(RawStreamTest, RowsOfAnotherAlignmentAreReadWithTheWritersRowLength) {
  // A container in a file keeps its own alignment of 32; the stream has byte rows.
  RawImage r;
  r.Width = 3;
  r.Height = 3;
  r.PixelFormat = ie24RGB;
  r.BitAlignment = 8;
  for (int i = 0; i < 27; ++i) r.Rows.push_back(uint8_t(i + 1));
  TIEBitmap b;
  b.SetMinFileSize(-1);
  ASSERT_TRUE(LoadFromBuffer(b, r.Encode()));
  ASSERT_EQ(b.Location(), ieFile);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixels_ie24RGB(x, y).b, uint8_t(y * 9 + x * 3 + 1)) << x << y;
}

TEST_F(RawStreamTest, BufferSmallerThanTheStreamIsRefused) {
  TIEBitmap b(3, 2, ie24RGB, 0.0);
  Bytes out(size_t(b.CalcRawSize() - 1));
  EXPECT_THROW(b.SaveRawToBufferOrStream(out.data(), int64_t(out.size()), nullptr, false), EIEException);
}

TEST_F(RawStreamTest, NothingToWriteToWritesNothing) {
  TIEBitmap b(3, 2, ie24RGB, 0.0);
  EXPECT_EQ(b.SaveRawToBufferOrStream(nullptr, 0, nullptr, false), 0);
  EXPECT_FALSE(b.LoadRawFromBufferOrStream(nullptr, 0, nullptr));
}

TEST_F(RawStreamTest, StreamIsWrittenAtItsPositionAndTheAdvanceReturned) {
  TIEBitmap b(3, 2, ie24RGB, 0.0);
  TMemoryStream s;
  s.Write("prefix", 6);
  EXPECT_EQ(b.SaveRawToBufferOrStream(nullptr, 0, &s, true), b.CalcRawSize());
  EXPECT_EQ(s.Size(), 6 + b.CalcRawSize());
  s.SetPosition(6);
  TIEBitmap back;
  EXPECT_TRUE(back.LoadRawFromBufferOrStream(nullptr, 0, &s));
  EXPECT_EQ(s.Position(), s.Size());
}

// ---- Hostile streams -------------------------------------------------------------

TEST_F(RawStreamTest, WrongMagicLeavesTheContainerAlone) {
  Bytes bytes = SmallRgb().Encode();
  bytes[3] = 'X';
  TIEBitmap b(4, 4, ie8g, 0.0);
  b.SetModified(true);
  EXPECT_FALSE(LoadFromBuffer(b, bytes));
  EXPECT_EQ(b.Width(), 4);
  EXPECT_TRUE(b.Modified());
}

TEST_F(RawStreamTest, EveryTruncationFailsCleanly) {
  RawImage r = SmallRgb();
  r.Palette = {TRGB{1, 2, 3}};
  r.HasAlpha = true;
  r.AlphaRows.assign(8, 77);
  const Bytes full = r.Encode();
  for (size_t n = 0; n < full.size(); ++n) {
    const Bytes cut(full.begin(), full.begin() + ptrdiff_t(n));
    for (bool fromStream : {false, true}) {
      TIEBitmap b(4, 4, ie8g, 0.0);
      EXPECT_FALSE(fromStream ? LoadFromStream(b, cut) : LoadFromBuffer(b, cut)) << n << " bytes";
      // Either untouched, or emptied once the pixels had begun to arrive.
      EXPECT_TRUE((b.Width() == 4 && b.PixelFormat() == ie8g) || b.IsEmpty()) << n << " bytes";
      EXPECT_FALSE(b.HasAlphaChannel(false) && b.IsEmpty()) << n << " bytes";
    }
  }
  TIEBitmap b;
  EXPECT_TRUE(LoadFromBuffer(b, full));
}

struct HostileCase {
  const char* Name;
  void (*Spoil)(RawImage&);
};

class RawHostile : public RawStreamTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(RawHostile, IsRefusedBeforeAnythingIsAllocated) {
  RawImage r = SmallRgb();
  GetParam().Spoil(r);
  const Bytes bytes = r.Encode();
  for (bool fromStream : {false, true}) {
    TIEBitmap b(4, 4, ie8g, 0.0);
    EXPECT_FALSE(fromStream ? LoadFromStream(b, bytes) : LoadFromBuffer(b, bytes));
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.PixelFormat(), ie8g);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RawHostile,
    ::testing::Values(
        HostileCase{"HugeWidthAndHeight", [](RawImage& r) { r.Width = r.Height = 0x7FFFFFFF; }},
        HostileCase{"HugeHeight", [](RawImage& r) { r.Height = 0x40000000; }},
        HostileCase{"RowsOneByteShort", [](RawImage& r) { r.Rows.pop_back(); }},
        HostileCase{"NegativeWidth", [](RawImage& r) { r.Width = -3; }},
        HostileCase{"NegativeHeight", [](RawImage& r) { r.Height = -1; }},
        HostileCase{"UnknownPixelFormat", [](RawImage& r) { r.PixelFormat = 200; }},
        HostileCase{"NullFormatWithPixels", [](RawImage& r) { r.PixelFormat = ieNull; }},
        HostileCase{"ZeroAlignment", [](RawImage& r) { r.BitAlignment = 0; }},
        HostileCase{"AlignmentNotInBytes", [](RawImage& r) { r.BitAlignment = 12; }},
        HostileCase{"NotANumberBlack", [](RawImage& r) { r.Black = std::numeric_limits<double>::quiet_NaN(); }},
        HostileCase{"HugeChannelOffset", [](RawImage& r) { r.Offsets[1] = 0x7FFFFFFF; }},
        HostileCase{"HugeContrast", [](RawImage& r) { r.Contrast = -0x7FFFFFFF; }},
        HostileCase{"NegativePaletteUsed", [](RawImage& r) { r.PaletteUsed = -1; }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RawStreamTest, PaletteCountBeyondTheBytesIsRefused) {
  for (int32_t count : {-1, 0x7FFFFFFF, 1000}) {
    Bytes bytes = SmallRgb().Encode();
    for (int i = 0; i < 4; ++i) bytes[size_t(16 + i)] = uint8_t(uint32_t(count) >> (8 * i));
    TIEBitmap b(4, 4, ie8g, 0.0);
    EXPECT_FALSE(LoadFromBuffer(b, bytes)) << count;
    EXPECT_EQ(b.Width(), 4) << count;
  }
}

TEST_F(RawStreamTest, AlphaRowsMissingLeaveAnEmptyContainer) {
  RawImage r = SmallRgb();
  r.HasAlpha = true;
  r.AlphaRows.assign(3, 1);  // 8 needed
  TIEBitmap b(4, 4, ie8g, 0.0);
  EXPECT_FALSE(LoadFromBuffer(b, r.Encode()));
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.HasAlphaChannel(false));
}

}  // namespace

namespace {

TEST_F(RawStreamTest, MissingResourceRaisesAndClearsTheResourceFlag) {
  TIEBitmap b;
  EXPECT_THROW(b.LoadFromResource(0, u"NO_SUCH_IMAGE"_s, u"PNG"_s, 0), EIEException);
  EXPECT_THROW(b.LoadFromResource(0, 4711, u"PNG"_s, 0), EIEException);
  EXPECT_FALSE(b.IsResource());
}

}  // namespace

namespace {

// A memory stream whose size cannot be set ahead, and one that takes only so
// many bytes.
class FixedSizeStream : public TMemoryStream {
 public:
  void SetSize(int64_t) override { throw EStreamError(u"no"_s); }
};
class ShortStream : public TMemoryStream {
 public:
  int64_t Write(const void* Buffer, int64_t Count) override {
    const int64_t n = std::min<int64_t>(Count, 50 - Size());
    return n > 0 ? TMemoryStream::Write(Buffer, n) : 0;
  }
};

TEST_F(RawStreamTest, StreamThatCannotBeExtendedAheadIsStillWrittenWhole) {
  TIEBitmap b(5, 4, ie24RGB, 0.0);
  WritePattern(b);
  b.AlphaChannel();
  FixedSizeStream s;
  EXPECT_EQ(b.SaveRawToBufferOrStream(nullptr, 0, &s, true), b.CalcRawSize());
  EXPECT_EQ(Bytes(s.Memory(), s.Memory() + s.Size()), SaveToBuffer(b));
}

TEST_F(RawStreamTest, ShortWriteIsReportedNotHidden) {
  TIEBitmap b(5, 4, ie24RGB, 0.0);
  ShortStream s;
  EXPECT_THROW(b.SaveRawToBufferOrStream(nullptr, 0, &s, false), EStreamError);
}

}  // namespace
