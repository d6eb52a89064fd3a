// Raw bitmaps: row lengths by alignment, channel order, planes, the text
// forms, the header skip and short data.
#include "imaging/tiff/headerless_pixels.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Save(TIEBitmap& B, TIOParams& P) {
  TMemoryStream s;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  SaveRawBitmapStream(&s, &B, &P, progress);
  EXPECT_FALSE(aborting);
  return Bytes(s.Memory(), s.Memory() + s.Size());
}

void Load(const Bytes& Data, TIEBitmap& B, TIOParams& P) {
  TReadOnlyMemoryStream s(Data.data(), int64_t(Data.size()));
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  LoadRawBitmapStream(&s, &B, &P, progress);
}

std::string Text(const Bytes& B) { return std::string(B.begin(), B.end()); }

TEST(RawBitmap, RowLengthFollowsTheAlignment) {
  TIEBitmap b(3, 2, ie24RGB, 0.0);
  TIOParams p;
  EXPECT_EQ(Save(b, p).size(), 18u);
  p.BMPRAW_RowAlign = 32;
  EXPECT_EQ(Save(b, p).size(), 24u);
}

TEST(RawBitmap, TextSamplesInChannelOrder) {
  TIEBitmap b(1, 1, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(0, 0, TRGB{30, 20, 10});  // red 10, green 20, blue 30
  TIOParams p;
  p.BMPRAW_DataFormat = dfTextDecimal;
  EXPECT_EQ(Text(Save(b, p)), "10\n20\n30\n");
  p.BMPRAW_ChannelOrder = coBGR;
  EXPECT_EQ(Text(Save(b, p)), "30\n20\n10\n");
  TIEBitmap g(1, 1, ie8g, 255.0);
  p.BMPRAW_DataFormat = dfTextHex;
  EXPECT_EQ(Text(Save(g, p)), "00FF\n");
  // Anything that is no digit separates values.
  TIEBitmap back(3, 1, ie8g, 0.0);
  p.BMPRAW_DataFormat = dfTextDecimal;
  const std::string in = "7, -8;9.5";
  Load(Bytes(in.begin(), in.end()), back, p);
  const auto* row = static_cast<uint8_t*>(back.Scanline(0));
  EXPECT_EQ(row[0], 7);
  EXPECT_EQ(row[1], 8);
  EXPECT_EQ(row[2], 9);
}

TEST(RawBitmap, PlanarBGRFirstPlaneIsBlue) {
  TIEBitmap b(2, 1, ie24RGB, 0.0);
  TIOParams p;
  p.BMPRAW_Planes = plPlanar;
  p.BMPRAW_ChannelOrder = coBGR;
  Load({1, 2, 3, 4, 5, 6}, b, p);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{1, 3, 5}));
  p.BMPRAW_ChannelOrder = coRGB;
  Load({1, 2, 3, 4, 5, 6}, b, p);
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{6, 4, 2}));
}

TEST(RawBitmap, RoundTripsEveryLayout) {
  const TIEPixelFormat formats[] = {ie1g, ie8g, ie16g, ie24RGB, ie48RGB, ieCMYK, ie32f};
  for (TIEPixelFormat f : formats)
    for (TIOBMPRAWDataFormat d : {dfBinary, dfTextDecimal, dfTextHex})
      for (TIOBMPRAWPlanes pl : {plInterleaved, plPlanar})
        for (TIOBMPRAWChannelOrder o : {coRGB, coBGR})
          for (int align : {8, 32}) {
            if (f == ie32f && d == dfTextHex) continue;
            SCOPED_TRACE(testing::Message() << int(f) << " " << int(d) << " " << int(pl) << " " << int(o) << " " << align);
            TIEBitmap b(5, 3, f, 0.0);
            for (int32_t y = 0; y < 3; ++y) {
              auto* row = static_cast<uint8_t*>(b.Scanline(y));
              for (int64_t i = 0; i < b.RowLen(); ++i) row[i] = uint8_t(i * 31 + y * 7 + 1);
              if (f == ie32f)
                for (int32_t x = 0; x < 5; ++x) static_cast<float*>(b.Scanline(y))[x] = float(x + y);  // text floats carry no fraction
              if (f == ie1g) row[0] &= 0xF8;  // the 5 pixels only
            }
            TIOParams p;
            p.BMPRAW_DataFormat = d, p.BMPRAW_Planes = pl, p.BMPRAW_ChannelOrder = o, p.BMPRAW_RowAlign = align;
            const Bytes data = Save(b, p);
            TIEBitmap back(5, 3, f, 0.0);
            Load(data, back, p);
            for (int32_t y = 0; y < 3; ++y) {
              const int64_t used = (int64_t(5) * b.BitCount() + 7) / 8;
              EXPECT_EQ(std::memcmp(b.Scanline(y), back.Scanline(y), size_t(used)), 0) << "row " << y;
            }
          }
}

TEST(RawBitmap, HeaderSkipShortDataAndHexFloats) {
  TIEBitmap b(2, 2, ie8g, 99.0);
  TIOParams p;
  p.BMPRAW_HeaderSize = 3;
  Load({0xEE, 0xEE, 0xEE, 1, 2, 3}, b, p);
  EXPECT_EQ(static_cast<uint8_t*>(b.Scanline(0))[1], 2);
  EXPECT_EQ(static_cast<uint8_t*>(b.Scanline(1))[0], 3);
  EXPECT_EQ(static_cast<uint8_t*>(b.Scanline(1))[1], 99);  // data ended: left as it was

  TIEBitmap f(1, 1, ie32f, 0.0);
  TIOParams hex;
  hex.BMPRAW_DataFormat = dfTextHex;
  EXPECT_THROW(Load({'1', '\n'}, f, hex), EIEException);
  try {
    Load({'1', '\n'}, f, hex);
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Format unsupported");
  }
}

}  // namespace
