// PSD and PSB: the probe, the reader on hand-made documents (layers, masks,
// unknown and zip-compressed channels, resources, hostile lengths), the
// writer read back by us, and our files judged by ImageMagick and exiftool.
#include "imaging/psd_postscript/psd_codec.h"

#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_layer.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian bytes of a hand-made document.
struct TBE {
  Bytes B;
  void u8(uint8_t v) { B.push_back(v); }
  void u16(uint16_t v) { u8(uint8_t(v >> 8)), u8(uint8_t(v)); }
  void u32(uint32_t v) { u16(uint16_t(v >> 16)), u16(uint16_t(v)); }
  void str(const char* s) { B.insert(B.end(), s, s + std::strlen(s)); }
  void bytes(const Bytes& b) { B.insert(B.end(), b.begin(), b.end()); }
  void patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) B[at + i] = uint8_t(v >> (24 - 8 * i));
  }
};

void Header(TBE& b, uint16_t Channels, uint32_t H, uint32_t W, uint16_t Depth, uint16_t Mode, uint16_t Version = 1) {
  b.str("8BPS"), b.u16(Version), b.u32(0), b.u16(0), b.u16(Channels), b.u32(H), b.u32(W), b.u16(Depth), b.u16(Mode);
}

void Resource(TBE& r, uint16_t ID, const Bytes& Data) {
  r.str("8BIM"), r.u16(ID), r.u16(0), r.u32(uint32_t(Data.size())), r.bytes(Data);
  if (Data.size() & 1) r.u8(0);
}

struct TChannel {
  int16_t ID;
  Bytes Data;  // compression code included
};

// A raw channel of W x H bytes.
Bytes RawChannel(const Bytes& Pixels) {
  Bytes d(2 + Pixels.size(), 0);
  std::copy(Pixels.begin(), Pixels.end(), d.begin() + 2);
  return d;
}

// A zip-compressed channel (code 2).
Bytes ZipChannel(const Bytes& Pixels) {
  uLongf len = compressBound(uLong(Pixels.size()));
  Bytes z(len);
  compress(z.data(), &len, Pixels.data(), uLong(Pixels.size()));
  z.resize(len);
  Bytes d(2 + z.size(), 0);
  d[1] = 2;
  std::copy(z.begin(), z.end(), d.begin() + 2);
  return d;
}

// An RGB 8-bit document of W x H with one layer covering Rect and the given
// channels, a raw merged image of Merged (RGB planes), and Resources.
Bytes LayeredDocument(int32_t W, int32_t H, const std::vector<TChannel>& Channels, const Bytes& Merged,
                      const Bytes& Resources = {}, const char* Name = "L1", int32_t Top = 0, int32_t Left = 0,
                      int32_t Bottom = -1, int32_t Right = -1) {
  if (Bottom < 0) Bottom = H;
  if (Right < 0) Right = W;
  TBE b;
  Header(b, 3, uint32_t(H), uint32_t(W), 8, 3);
  b.u32(0);
  b.u32(uint32_t(Resources.size())), b.bytes(Resources);
  TBE layer;
  layer.u16(1);
  layer.u32(uint32_t(Top)), layer.u32(uint32_t(Left)), layer.u32(uint32_t(Bottom)), layer.u32(uint32_t(Right));
  layer.u16(uint16_t(Channels.size()));
  for (const TChannel& c : Channels) layer.u16(uint16_t(c.ID)), layer.u32(uint32_t(c.Data.size()));
  layer.str("8BIM"), layer.str("mul "), layer.u8(128), layer.u8(0), layer.u8(0), layer.u8(0);
  TBE extra;
  extra.u32(0), extra.u32(0);
  const size_t n = std::strlen(Name);
  extra.u8(uint8_t(n)), extra.str(Name);
  for (size_t k = 1 + n; k % 4; ++k) extra.u8(0);
  layer.u32(uint32_t(extra.B.size())), layer.bytes(extra.B);
  for (const TChannel& c : Channels) layer.bytes(c.Data);
  if (layer.B.size() & 1) layer.u8(0);
  b.u32(uint32_t(layer.B.size() + 4 + 4));
  b.u32(uint32_t(layer.B.size())), b.bytes(layer.B);
  b.u32(0);
  b.u16(0), b.bytes(Merged);
  return b.B;
}

struct TLoad {
  bool Aborted = false;
  std::string Reason;
};

TLoad Load(const Bytes& File, TIEBitmap* Merged, TIOParams& Params, bool LoadLayers, TIEDocLayerList* Layers) {
  TReadOnlyMemoryStream s(File.data(), int64_t(File.size()));
  bool aborting = false;
  TProgressRec p = ProgressInitAbortOnly(aborting, true);
  ProgressTakeFailure();
  LoadPSDStream(&s, Merged, &Params, p, LoadLayers, Layers);
  return {aborting, ProgressTakeFailure()};
}

Bytes Save(TIEBitmap* Merged, TIOParams& Params, TIEDocLayerList& Layers, bool* Aborted = nullptr) {
  TMemoryStream s;
  bool aborting = false;
  TProgressRec p = ProgressInitAbortOnly(aborting, true);
  SavePSDStream(&s, &Params, p, Merged, Layers);
  if (Aborted) *Aborted = aborting;
  return Bytes(s.Memory(), s.Memory() + s.Size());
}

// A W x H ie24RGB pattern.
std::unique_ptr<TIEBitmap> Pattern(int32_t W, int32_t H, int Seed = 0) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 7 + Seed), uint8_t(y * 13 + Seed), uint8_t((x ^ y) * 5 + 40)});
  return b;
}

std::unique_ptr<TIEDocImageLayer> ImageLayer(std::unique_ptr<TIEBitmap> B, const String& Name, int32_t X, int32_t Y) {
  auto l = std::make_unique<TIEDocImageLayer>();
  l->GetBitmap()->Assign(B.get());
  l->Name = Name;
  l->PosX = X, l->PosY = Y;
  return l;
}

// ---- Probe ----

TEST(PSDProbe, AcceptsTheDocumentedRanges) {
  struct TCase {
    uint16_t Channels, Depth, Mode, Version;
    bool Expected;
  } cases[] = {
      {3, 8, 3, 1, true},   {3, 32, 3, 1, true},  {3, 24, 3, 1, false}, {3, 17, 3, 1, false},
      {3, 0, 3, 1, false},  {24, 8, 3, 1, true},  {25, 8, 3, 1, false}, {0, 8, 3, 1, false},
      {3, 8, 10, 1, false}, {3, 8, 9, 2, true},   {3, 8, 3, 3, false},
  };
  for (const TCase& c : cases) {
    TBE b;
    b.u8(0xAA);  // the probe works from the current position
    Header(b, c.Channels, 4, 4, c.Depth, c.Mode, c.Version);
    TReadOnlyMemoryStream s(b.B.data(), int64_t(b.B.size()));
    s.SetPosition(1);
    EXPECT_EQ(ProbePSDStream(&s), c.Expected) << c.Channels << " " << c.Depth << " " << c.Mode;
    EXPECT_EQ(s.Position(), 1);
  }
  const Bytes shortOne = {'8', 'B', 'P', 'S', 0, 1};
  TReadOnlyMemoryStream s(shortOne.data(), int64_t(shortOne.size()));
  EXPECT_FALSE(ProbePSDStream(&s));
}

TEST(PSDBlendKeys, MapBothWays) {
  EXPECT_EQ(PSDKeyToBlendMode("mul "), ielMul);
  EXPECT_EQ(PSDKeyToBlendMode("MUL "), ielNormal);  // case-sensitive
  EXPECT_EQ(PSDKeyToBlendMode("lum "), ielLuminosity);
  EXPECT_EQ(BlendModeToPSDKey(ielScreen), "scrn");
  EXPECT_EQ(BlendModeToPSDKey(ielAdd), "norm");
}

// ---- Reader ----

TEST(PSDReader, RawMergedImageAndResources) {
  TBE res;
  TBE dpi;
  dpi.u32(300u << 16), dpi.u16(1), dpi.u16(1), dpi.u32(150u << 16), dpi.u16(1), dpi.u16(1);
  Resource(res, 1005, dpi.B);
  const std::string xmp = "<x:xmpmeta>hello</x:xmpmeta>";
  Resource(res, 1060, Bytes(xmp.begin(), xmp.end()));
  TBE b;
  Header(b, 3, 2, 2, 8, 3);
  b.u32(0), b.u32(uint32_t(res.B.size())), b.bytes(res.B), b.u32(0);
  b.u16(0);
  b.bytes({10, 20, 30, 40}), b.bytes({50, 60, 70, 80}), b.bytes({90, 100, 110, 120});
  TIEBitmap merged;
  TIOParams params;
  const TLoad r = Load(b.B, &merged, params, false, nullptr);
  ASSERT_FALSE(r.Aborted) << r.Reason;
  EXPECT_EQ(params.DpiX(), 300);
  EXPECT_EQ(params.DpiY(), 150);
  EXPECT_EQ(params.XMP_Info(), xmp);
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(params.SamplesPerPixel, 3);
  ASSERT_EQ(merged.PixelFormat(), ie24RGB);
  EXPECT_EQ(merged.GetPixels_ie24RGB(1, 0), (TRGB{100, 60, 20}));
  EXPECT_EQ(merged.GetPixels_ie24RGB(1, 1), (TRGB{120, 80, 40}));
}

TEST(PSDReader, UnknownAndZipChannelsKeepLaterChannelsInStep) {
  const Bytes red = {1, 2, 3, 4}, green = {5, 6, 7, 8}, blue = {9, 10, 11, 12};
  struct TCase {
    const char* What;
    std::vector<TChannel> Channels;
  } cases[] = {
      {"unknown ID with odd data", {{0, RawChannel(red)}, {7, {0, 0, 0xFF, 0xFE, 0xFD}}, {1, RawChannel(green)},
                                    {2, RawChannel(blue)}}},
      {"zip-compressed green", {{0, RawChannel(red)}, {1, ZipChannel(green)}, {2, RawChannel(blue)}}},
      {"unknown compression", {{0, RawChannel(red)}, {1, {0, 9, 1, 2, 3}}, {2, RawChannel(blue)}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const Bytes file = LayeredDocument(2, 2, c.Channels, Bytes(12, 0));
    TIOParams params;
    TIEDocLayerList layers;
    const TLoad r = Load(file, nullptr, params, true, &layers);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    ASSERT_EQ(layers.size(), 1u);
    TIEBitmap* b = layers[0]->AsImageLayer()->GetBitmap();
    EXPECT_EQ(b->GetPixels_ie24RGB(1, 1).r, 4);
    EXPECT_EQ(b->GetPixels_ie24RGB(1, 1).b, 12);
    if (std::string(c.What) != "unknown compression") {
      EXPECT_EQ(b->GetPixels_ie24RGB(0, 1).g, 7);
    }
    EXPECT_EQ(layers[0]->Name, String::fromLatin1("L1"));
    EXPECT_EQ(layers[0]->Operation, ielMul);
    EXPECT_NEAR(layers[0]->Opacity, 128 / 255.0, 1e-9);
  }
}

TEST(PSDReader, DamagedLengthsFailWithAReason) {
  const Bytes px = {1, 2, 3, 4};
  const Bytes good = LayeredDocument(2, 2, {{0, RawChannel(px)}, {1, RawChannel(px)}, {2, RawChannel(px)}}, Bytes(12, 0));
  struct TCase {
    const char* What;
    Bytes File;
    const char* Reason;
  } cases[] = {
      {"layer rectangle beyond the data",
       LayeredDocument(2, 2, {{0, RawChannel(px)}}, Bytes(12, 0), {}, "L1", 0, 0, 20000, 20000),
       "PSD channel shorter than its rectangle"},
      {"impossible rectangle", LayeredDocument(2, 2, {{0, RawChannel(px)}}, Bytes(12, 0), {}, "L1", 0, 0, 2, 400000),
       "PSD layer with an impossible rectangle"},
      {"compressed rows claiming a huge layer",
       LayeredDocument(2, 2, {{0, {0, 1, 0, 2, 0, 2, 0xFD, 1}}}, Bytes(12, 0), {}, "L1", 0, 0, 2, 100000),
       "PSD layer larger than its compressed data"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TIOParams params;
    TIEDocLayerList layers;
    TIEBitmap merged;
    const TLoad r = Load(c.File, &merged, params, true, &layers);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.Reason, c.Reason);
    EXPECT_TRUE(layers.empty());
  }
  // A channel length that runs past the section.
  Bytes bad = good;
  // The first channel's length field: header 26, colour 4, resources 4,
  // section 4, info 4, count 2, rectangle 16, channel count 2, ID 2.
  const size_t at = 26 + 4 + 4 + 4 + 4 + 2 + 16 + 2 + 2;
  bad[at] = 0x7F;
  TIOParams params;
  TIEDocLayerList layers;
  const TLoad r = Load(bad, nullptr, params, true, &layers);
  EXPECT_TRUE(r.Aborted);
  EXPECT_EQ(r.Reason, "PSD layer channel data past the layer section");

  // Every truncation of a good file ends cleanly.
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    TIOParams p;
    TIEDocLayerList l;
    TIEBitmap m;
    const TLoad t = Load(cut, &m, p, true, &l);
    if (t.Aborted) {
      EXPECT_FALSE(t.Reason.empty()) << n;
    }
  }
}

TEST(PSDReader, BadHeaderLeavesEverythingUntouched) {
  Bytes file = LayeredDocument(2, 2, {}, Bytes(12, 0));
  file[0] = 'X';
  TIOParams params;
  params.SetWidth(77);
  TIEBitmap merged;
  const TLoad r = Load(file, &merged, params, false, nullptr);
  EXPECT_TRUE(r.Aborted);
  EXPECT_EQ(r.Reason, "Not a PSD file: invalid header");
  EXPECT_EQ(params.Width(), 77);
  EXPECT_TRUE(merged.IsEmpty());
}

TEST(PSDReader, IndexedTransparencyAndDepths) {
  // Indexed 2x1 with a colour table and transparent index 5.
  TBE res;
  TBE ti;
  ti.u16(5);
  Resource(res, 1047, ti.B);
  TBE b;
  Header(b, 1, 1, 2, 8, 2);
  b.u32(768);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) b.u8(uint8_t(c == 0 ? i : c == 1 ? 255 - i : 7));
  b.u32(uint32_t(res.B.size())), b.bytes(res.B), b.u32(0);
  b.u16(0), b.bytes({5, 9});
  TIEBitmap merged;
  TIOParams params;
  params.NativePixelFormat = true;
  ASSERT_FALSE(Load(b.B, &merged, params, false, nullptr).Aborted);
  ASSERT_EQ(merged.PixelFormat(), ie8p);
  EXPECT_EQ(merged.Palette(9), (TRGB{7, 246, 9}));
  ASSERT_TRUE(merged.HasAlphaChannel(false));
  EXPECT_EQ(static_cast<uint8_t*>(merged.AlphaChannel()->Scanline(0))[0], 0);
  EXPECT_EQ(static_cast<uint8_t*>(merged.AlphaChannel()->Scanline(0))[1], 255);

  // 16-bit RGB: native keeps ie48RGB, otherwise ie24RGB.
  for (bool native : {true, false}) {
    TBE d;
    Header(d, 3, 1, 1, 16, 3);
    d.u32(0), d.u32(0), d.u32(0), d.u16(0);
    d.u16(0x1234), d.u16(0x5678), d.u16(0x9ABC);
    TIEBitmap m;
    TIOParams p;
    p.NativePixelFormat = native;
    ASSERT_FALSE(Load(d.B, &m, p, false, nullptr).Aborted);
    if (native) {
      ASSERT_EQ(m.PixelFormat(), ie48RGB);
      const auto* s = static_cast<const uint16_t*>(m.Scanline(0));
      EXPECT_EQ(s[0], 0x1234);
      EXPECT_EQ(s[2], 0x9ABC);
    } else {
      EXPECT_EQ(m.PixelFormat(), ie24RGB);
    }
  }
  // Lab with native pixels holds a and b signed.
  TBE lab;
  Header(lab, 3, 1, 1, 8, 9);
  lab.u32(0), lab.u32(0), lab.u32(0), lab.u16(0), lab.bytes({200, 100, 150});
  TIEBitmap m;
  TIOParams p;
  p.NativePixelFormat = true;
  ASSERT_FALSE(Load(lab.B, &m, p, false, nullptr).Aborted);
  ASSERT_EQ(m.PixelFormat(), ieCIELab);
  const auto* px = static_cast<const int8_t*>(m.Scanline(0));
  EXPECT_EQ(uint8_t(px[0]), 200);
  EXPECT_EQ(px[1], -28);
  EXPECT_EQ(px[2], 22);
}

// ---- Writer and reader together ----

TEST(PSDWriter, LayersWithMaskAndUnicodeNamesComeBack) {
  for (bool psb : {false, true}) {
    SCOPED_TRACE(psb ? "PSB" : "PSD");
    auto merged = Pattern(8, 6);
    TIEDocLayerList layers;
    layers.push_back(ImageLayer(Pattern(8, 6, 3), String::fromUtf8("Hintergrund äöü"), 0, 0));
    auto second = ImageLayer(Pattern(4, 3, 9), String::fromUtf8("Ебене 2 — 層"), 2, 1);
    second->Operation = ielScreen;
    second->Opacity = 0.5;
    second->Visible = false;
    layers.push_back(std::move(second));
    auto mask = std::make_unique<TIEDocImageLayer>();
    mask->GetBitmap()->Allocate(4, 3, ie8g, 200.0);
    mask->IsMask = true;
    mask->PosX = 2, mask->PosY = 1;
    layers.push_back(std::move(mask));
    TIOParams params;
    params.PSD_LargeDocumentFormat = psb;
    bool aborted = true;
    const Bytes file = Save(merged.get(), params, layers, &aborted);
    ASSERT_FALSE(aborted);
    EXPECT_EQ(file[5], psb ? 2 : 1);

    TIOParams back;
    TIEDocLayerList read;
    TIEBitmap m;
    const TLoad r = Load(file, &m, back, true, &read);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]->Name, String::fromUtf8("Hintergrund äöü"));
    EXPECT_EQ(read[1]->Name, String::fromUtf8("Ебене 2 — 層"));
    EXPECT_EQ(read[1]->Operation, ielScreen);
    EXPECT_FALSE(read[1]->Visible);
    EXPECT_EQ(read[1]->PosX, 2);
    EXPECT_EQ(read[1]->PosY, 1);
    EXPECT_TRUE(read[2]->IsMask);
    EXPECT_EQ(static_cast<uint8_t*>(read[2]->AsImageLayer()->GetBitmap()->Scanline(2))[3], 200);
    TIEBitmap* l1 = read[1]->AsImageLayer()->GetBitmap();
    auto expect = Pattern(4, 3, 9);
    EXPECT_EQ(l1->GetPixels_ie24RGB(3, 2), expect->GetPixels_ie24RGB(3, 2));
    EXPECT_TRUE(l1->HasAlphaChannel(false));  // every RGB layer gets its alpha channel
  }
}

TEST(PSDWriter, EmptyListWritesTheMergedImageOnly) {
  auto merged = Pattern(5, 4);
  TIEDocLayerList none;
  TIOParams params;
  params.PSD_HasMergedImage = false;
  const Bytes file = Save(merged.get(), params, none);
  EXPECT_TRUE(params.PSD_HasMergedImage);
  TIOParams back;
  TIEBitmap m;
  TIEDocLayerList read;
  ASSERT_FALSE(Load(file, &m, back, true, &read).Aborted);
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(m.GetPixels_ie24RGB(4, 3), merged->GetPixels_ie24RGB(4, 3));
}

TEST(PSDWriter, NoMergedImageWritesWhiteAndSaysSo) {
  auto merged = Pattern(3, 3);
  TIEDocLayerList layers;
  layers.push_back(ImageLayer(Pattern(3, 3), String::fromLatin1("a"), 0, 0));
  layers.push_back(ImageLayer(Pattern(3, 3, 1), String::fromLatin1("b"), 0, 0));
  TIOParams params;
  params.PSD_HasMergedImage = false;
  const Bytes file = Save(merged.get(), params, layers);
  // Read without layers: the version info forces them on, so no merged image is decoded.
  TIOParams back;
  TIEBitmap m;
  TIEDocLayerList read;
  ASSERT_FALSE(Load(file, &m, back, false, &read).Aborted);
  EXPECT_FALSE(back.PSD_HasMergedImage);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_TRUE(m.IsEmpty());
}

TEST(PSDRegistryReader, MergesLayersOfADocumentWithoutMergedImage) {
  TIEBitmap merged(4, 4, ie24RGB, 0.0);
  TIEDocLayerList layers;
  auto page = std::make_unique<TIEDocImageLayer>();
  page->GetBitmap()->Allocate(4, 4, ie24RGB, 0.0);
  layers.push_back(std::move(page));
  layers.push_back(ImageLayer(Pattern(2, 2, 5), String::fromLatin1("top"), 1, 1));
  TIOParams params;
  params.PSD_HasMergedImage = false;
  const Bytes file = Save(&merged, params, layers);
  TIEBitmap out;
  TIOParams back;
  TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
  bool aborting = false;
  TProgressRec p = ProgressInitAbortOnly(aborting, true);
  IEReadPSDStream(&s, &out, &back, p, false);
  ASSERT_FALSE(aborting);
  ASSERT_EQ(out.Width(), 4);
  EXPECT_EQ(out.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(out.GetPixels_ie24RGB(2, 2), Pattern(2, 2, 5)->GetPixels_ie24RGB(1, 1));

  // A page of 300000 x 300000 pixels around one small layer is not allocated.
  Bytes huge = file;
  const uint8_t side[4] = {0x00, 0x04, 0x93, 0xE0};
  std::copy(side, side + 4, huge.begin() + 14);
  std::copy(side, side + 4, huge.begin() + 18);
  TReadOnlyMemoryStream hs(huge.data(), int64_t(huge.size()));
  TIEBitmap none;
  TIOParams hp;
  aborting = false;
  ProgressTakeFailure();
  IEReadPSDStream(&hs, &none, &hp, p, false);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(ProgressTakeFailure(), "PSD page too large for its layers");
}

TEST(PSDWriter, RefusesFormatsItCannotStore) {
  TIEBitmap f(2, 2, ie32f);
  TIEDocLayerList none;
  TIOParams params;
  bool aborted = false;
  TMemoryStream s;
  TProgressRec p = ProgressInitAbortOnly(aborted, true);
  ProgressTakeFailure();
  SavePSDStream(&s, &params, p, &f, none);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(), "PSD cannot store this pixel format");
  EXPECT_EQ(s.Size(), 0);
}

TEST(PSDWriter, MetadataResourcesComeBack) {
  auto merged = Pattern(6, 6);
  TIEDocLayerList none;
  TIOParams params;
  params.SetDpiX(200), params.SetDpiY(120);
  params.SetXMP_Info("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>");
  params.IPTC_Info()->AddStringItem(2, 5, "Title of the picture");
  params.SetEXIF_Bitmap(Pattern(4, 4));
  const Bytes file = Save(merged.get(), params, none);
  TIOParams back;
  TIEBitmap m;
  ASSERT_FALSE(Load(file, &m, back, false, nullptr).Aborted);
  EXPECT_EQ(back.DpiX(), 200);
  EXPECT_EQ(back.DpiY(), 120);
  EXPECT_EQ(back.XMP_Info(), params.XMP_Info());
  EXPECT_EQ(back.IPTC_Info()->StringItem(back.IPTC_Info()->IndexOf(2, 5)), String::fromLatin1("Title of the picture"));
  ASSERT_NE(back.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(back.EXIF_Bitmap()->Width(), 4);

  // With GetThumbnail the thumbnail becomes the merged bitmap.
  TIOParams thumb;
  thumb.SetGetThumbnail(true);
  TIEBitmap t;
  ASSERT_FALSE(Load(file, &t, thumb, false, nullptr).Aborted);
  EXPECT_EQ(t.Width(), 4);
}

// ---- Outside judges ----

class PSDOracle : public ::testing::Test {
 protected:
  QString Write(const Bytes& File, const char* Name) {
    const QString path = fDir.filePath(QString::fromLatin1(Name));
    outside_tools::WriteFileBytes(path, outside_tools::ToByteArray(File));
    return path;
  }
  QTemporaryDir fDir;
};

TEST_F(PSDOracle, ImageMagickReadsOurMergedImageAndLayers) {
  if (!outside_tools::ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick not installed";
  for (bool psb : {false, true}) {
    SCOPED_TRACE(psb ? "PSB" : "PSD");
    auto merged = Pattern(9, 7);
    TIEDocLayerList layers;
    layers.push_back(ImageLayer(Pattern(9, 7), String::fromUtf8("Ünïcode"), 0, 0));
    layers.push_back(ImageLayer(Pattern(5, 4, 2), String::fromLatin1("Top"), 3, 2));
    TIOParams params;
    params.PSD_LargeDocumentFormat = psb;
    const QString path = Write(Save(merged.get(), params, layers), psb ? "ours.psb" : "ours.psd");
    const QByteArray rgba = codectest::MagickRGBA(path + QStringLiteral("[0]"));
    ASSERT_FALSE(rgba.isEmpty());
    EXPECT_TRUE(codectest::SameRGBA(*merged, rgba, 9, 7));
    const auto id = outside_tools::RunInstalledTool(QStringLiteral("identify"), {path});
    ASSERT_TRUE(id.Ok()) << id.Err.constData();
    EXPECT_EQ(id.Out.count('\n'), 3) << id.Out.constData();  // the merged image and two layers
    const auto names = outside_tools::RunInstalledTool(QStringLiteral("identify"), {QStringLiteral("-format"),
                                                                                  QStringLiteral("%l\n"), path});
    EXPECT_TRUE(names.Out.contains("Top")) << names.Out.constData();
    // The Unicode name block, as an independent reader sees it.
    if (outside_tools::ToolAvailable(QStringLiteral("exiftool"))) {
      const auto ex = outside_tools::RunInstalledTool(
          QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-LayerUnicodeNames"), path});
      EXPECT_TRUE(QString::fromUtf8(ex.Out).contains(QString::fromUtf8("Ünïcode"))) << ex.Out.constData();
    }
  }
}

TEST_F(PSDOracle, ExiftoolReadsOurResources) {
  if (!outside_tools::ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool not installed";
  auto merged = Pattern(6, 6);
  TIEDocLayerList none;
  TIOParams params;
  params.SetDpiX(240), params.SetDpiY(240);
  params.SetXMP_Info(
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/vnd.adobe.photoshop\"/>"
      "</rdf:RDF></x:xmpmeta>");
  params.IPTC_Info()->AddStringItem(2, 120, "A caption");
  params.SetEXIF_Bitmap(Pattern(4, 4));
  const QString path = Write(Save(merged.get(), params, none), "meta.psd");
  const auto r = outside_tools::RunInstalledTool(
      QStringLiteral("exiftool"), {QStringLiteral("-s"), QStringLiteral("-XResolution"), QStringLiteral("-Caption-Abstract"),
                                   QStringLiteral("-Format"), QStringLiteral("-PhotoshopThumbnail"),
                                   QStringLiteral("-ImageWidth"), path});
  ASSERT_TRUE(r.Ok()) << r.Err.constData();
  const QString out = QString::fromUtf8(r.Out);
  EXPECT_TRUE(out.contains(QStringLiteral("XResolution                     : 240"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("A caption"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("image/vnd.adobe.photoshop"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("PhotoshopThumbnail"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("ImageWidth                      : 6"))) << out.toStdString();
}

TEST_F(PSDOracle, OurReaderAgreesWithImageMagickOnItsFiles) {
  if (!outside_tools::ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick not installed";
  // ImageMagick writes a layered PSD (RLE channels, its own resources).
  const QString src = fDir.filePath(QStringLiteral("src.png"));
  const QString psd = fDir.filePath(QStringLiteral("magick.psd"));
  ASSERT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("convert"),
                                              {QStringLiteral("-size"), QStringLiteral("13x9"),
                                               QStringLiteral("gradient:red-blue"), src})
                  .Ok());
  ASSERT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("convert"), {src, src, psd}).Ok());
  const Bytes file = outside_tools::ToVector(outside_tools::ReadFileBytes(psd));
  TIOParams params;
  TIEBitmap merged;
  TIEDocLayerList layers;
  const TLoad r = Load(file, &merged, params, true, &layers);
  ASSERT_FALSE(r.Aborted) << r.Reason;
  const QByteArray rgba = codectest::MagickRGBA(psd + QStringLiteral("[0]"));
  TIOParams p2;
  TIEBitmap m2;
  ASSERT_FALSE(Load(file, &m2, p2, false, nullptr).Aborted);
  EXPECT_TRUE(codectest::SameRGBA(m2, rgba, 13, 9, 1));
  const auto id = outside_tools::RunInstalledTool(QStringLiteral("identify"), {psd});
  EXPECT_EQ(qsizetype(layers.size()) + 1, id.Out.count('\n'));
}

}  // namespace
