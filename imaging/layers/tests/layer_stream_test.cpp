// Layer records and layers documents: round trips at each version boundary,
// the image codings, an independent reader of the bytes, and damaged input.
#include "imaging/layers/layer_stream.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <random>

namespace {

std::unique_ptr<TIEBitmap> Pattern(int32_t W, int32_t H, int Seed = 0) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 7 + Seed), uint8_t(y * 13 + Seed), uint8_t((x ^ y) * 5 + 40)});
  return b;
}

// An image layer with every common field away from its default.
TIEImageLayer* Busy(FakeLayerOwner& O, int Seed) {
  auto* l = O.Add<TIEImageLayer>();
  l->SetBitmapEx(Pattern(6, 4, Seed));
  l->SetName(QStringLiteral("Layer \u00e4\u5c64 %1").arg(Seed));
  l->SetHint(QStringLiteral("hint"));
  l->SetURL(QStringLiteral("https://example.org/a"));
  l->SetPosXD(12.75), l->SetPosYD(-3.5);
  l->SetWidthD(9), l->SetHeightD(7);
  l->SetVisible(false);
  l->SetTransparency(200);
  l->SetOpacity(0.25);
  l->SetFillOpacity(0.5);
  l->SetOperation(ielScreen);
  l->SetUserData({1, 2, 3, 250});
  l->SetTag(-1);
  l->SetRotate(30);
  l->SetFlip(fdVertical);
  l->SetFillGradient(gpgVertical);
  l->SetBorderColor(TColor(0x00123456));
  l->SetBorderWidth(3);
  l->SetScaleLocking(ieslBorder | ieslSize);
  l->SoftShadow.Enabled = true;
  l->SoftShadow.OffsetX = 4, l->SoftShadow.OffsetY = -2;
  l->InnerGlow.Radius = 5.5;
  O.MultiSelect = true;  // the selection flag is the layer's own only then
  l->SetSelected(true);
  l->SetGroupIndex(7);
  return l;
}

std::vector<uint8_t> Bytes(TMemoryStream& S) { return std::vector<uint8_t>(S.Memory(), S.Memory() + S.Size()); }

std::unique_ptr<TIEImageLayer> ReadBack(FakeLayerOwner& O, const std::vector<uint8_t>& Data) {
  TReadOnlyMemoryStream s(Data.data(), int64_t(Data.size()));
  auto l = std::make_unique<TIEImageLayer>(&O);
  l->LoadFromStream(&s);
  EXPECT_EQ(s.Position(), int64_t(Data.size()));
  return l;
}

String Failure(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("(no failure)");
}

TEST(LayerRecord, CommonFieldsComeBackAtEachVersion) {
  struct TCase {
    int32_t Asked, Written;
    bool Hint, Url, LongShadow, ScaleLocking, FillOpacity;
  };
  const TCase cases[] = {
      {0, 13600, true, true, true, true, true},        {9000, 13600, true, true, true, true, true},
      {9010, 9010, false, false, false, false, true},  {10000, 10000, false, true, false, false, true},
      {10101, 10101, true, true, true, false, true},   {10310, 10310, true, true, true, false, true},
      {11310, 11310, true, true, true, true, true},    {13600, 13600, true, true, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Asked);
    FakeLayerOwner o;
    TIEImageLayer* src = Busy(o, 3);
    TMemoryStream s;
    src->SaveToStream(&s, false, -1, c.Asked);
    const std::vector<uint8_t> data = Bytes(s);
    int32_t version;
    std::memcpy(&version, data.data() + 4, 4);
    EXPECT_EQ(version, c.Written);
    EXPECT_EQ(src->LayerSize(), int32_t(data.size()));
    auto back = ReadBack(o, data);
    EXPECT_EQ(back->Name(), src->Name());
    EXPECT_EQ(back->Hint(), c.Hint ? src->Hint() : String());
    EXPECT_EQ(back->URL(), c.Url ? src->URL() : String());
    EXPECT_EQ(back->Guid(), src->Guid());
    EXPECT_EQ(back->PosX(), 12);  // truncated toward zero
    EXPECT_EQ(back->PosY(), -3);
    EXPECT_EQ(back->Width(), 9);
    EXPECT_EQ(back->Height(), 7);
    EXPECT_FALSE(back->Visible());
    EXPECT_EQ(back->Transparency(), 200);
    EXPECT_DOUBLE_EQ(back->Opacity(), 0.25);
    EXPECT_DOUBLE_EQ(back->FillOpacity(), 0.5);
    EXPECT_EQ(back->Operation(), ielScreen);
    EXPECT_EQ(back->UserData(), (std::vector<uint8_t>{1, 2, 3, 250}));
    EXPECT_EQ(back->Tag(), -1);  // the signed value it was
    EXPECT_DOUBLE_EQ(back->Rotate(), 30);
    EXPECT_EQ(back->Flip(), fdVertical);
    EXPECT_EQ(back->FillGradient(), gpgVertical);
    EXPECT_EQ(back->BorderColor(), TColor(0x00123456));
    EXPECT_EQ(back->BorderWidth(), 3);
    EXPECT_EQ(back->ScaleLocking(), c.ScaleLocking ? TIEScaleLocking(ieslBorder | ieslSize) : TIEScaleLocking(0));
    EXPECT_TRUE(back->SoftShadow.Enabled);
    EXPECT_EQ(back->SoftShadow.OffsetX, 4);
    EXPECT_EQ(back->SoftShadow.OffsetY, -2);
    EXPECT_DOUBLE_EQ(back->InnerGlow.Radius, 5.5);
    EXPECT_TRUE(back->Selected());
    EXPECT_EQ(back->GroupIndex(), 7);
    EXPECT_FALSE(back->Modified());
    EXPECT_EQ(back->Bitmap()->Width(), 6);
    EXPECT_EQ(back->Bitmap()->GetPixels_ie24RGB(5, 3), src->Bitmap()->GetPixels_ie24RGB(5, 3));
  }
}

TEST(LayerRecord, OldGradientCodingAndTheTagsUpperBits) {
  struct TCase {
    TIEGDIPlusGradient Gradient;
    uint8_t Byte;
  };
  for (const TCase& c : {TCase{gpgVertical, 1}, TCase{gpgNone, 8}, TCase{gpgBottomRight, 15}}) {
    FakeLayerOwner o;
    auto* l = o.Add<TIEImageLayer>();
    l->SetFillGradient(c.Gradient);
    l->SetTag(int64_t(0x123456789));
    TMemoryStream s;
    l->SaveToStream(&s, true, -1, 9500);
    auto back = ReadBack(o, Bytes(s));
    EXPECT_EQ(back->FillGradient(), c.Gradient);
    EXPECT_EQ(back->Tag(), 0x23456789);  // the record holds 32 bits
  }
}

TEST(LayerRecord, ImageCodingsKeepThePixels) {
  struct TCase {
    TIOFileType Asked;
    bool Alpha;
    int32_t Stored;
    bool Exact;
  };
  const TCase cases[] = {
      {-1, false, -1, true},   {-2, true, -2, true},     {ioTIFF, false, -1, true}, {10001, false, -1, true},
      {ioPNG, true, ioPNG, true}, {ioJPEG, false, ioJPEG, false}, {10008, false, ioJPEG, false},
      {10008, true, ioPNG, true}, {9999, true, -1, true}, {9998, true, -2, true},  {ioBMP, false, -1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Asked << (c.Alpha ? " alpha" : ""));
    FakeLayerOwner o;
    auto* l = o.Add<TIEImageLayer>();
    l->SetBitmapEx(Pattern(17, 9, 5));
    if (c.Alpha) l->Bitmap()->AlphaChannel()->SetPixels_ie8(3, 2, 77);
    TMemoryStream s;
    l->SaveToStream(&s, false, c.Asked, 0);
    const std::vector<uint8_t> data = Bytes(s);
    // The coding follows the head: read it back through the independent reader's offsets below.
    auto back = ReadBack(o, data);
    ASSERT_EQ(back->Bitmap()->Width(), 17);
    ASSERT_EQ(back->Bitmap()->Height(), 9);
    for (int32_t y = 0; y < 9; ++y) {
      for (int32_t x = 0; x < 17; ++x) {
        const TRGB a = l->Bitmap()->GetPixels_ie24RGB(x, y), b = back->Bitmap()->GetPixels_ie24RGB(x, y);
        if (c.Exact) {
          ASSERT_EQ(a, b) << x << "," << y;
        } else {
          ASSERT_NEAR(a.r, b.r, 40) << x << "," << y;
        }
      }
    }
    if (c.Alpha) {
      EXPECT_EQ(back->Bitmap()->AlphaChannel()->GetPixels_ie8(3, 2), 77);
    }
    // The stored coding: the i32 before the data, found by a meta-only record's length.
    TMemoryStream meta;
    l->SaveToStream(&meta, true, c.Asked, 0);
    int32_t coding;
    std::memcpy(&coding, data.data() + meta.Size() - 4, 4);
    EXPECT_EQ(coding, c.Stored);
  }
}

TEST(LayerRecord, ImagesOnePixelWideOrHighComeBackWithTheirPixels) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 5}, {5, 1}, {1, 1}};
  for (const TIOFileType coding : {TIOFileType(-1), TIOFileType(-2), TIOFileType(ioPNG)}) {
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << " coding " << coding);
      FakeLayerOwner o;
      auto* l = o.Add<TIEImageLayer>();
      l->SetBitmapEx(Pattern(w, h, 4));
      TMemoryStream s;
      l->SaveToStream(&s, false, coding, 0);
      auto reader = std::make_unique<TIEImageLayer>(&o);
      reader->SetBitmapEx(Pattern(3, 3, 9));
      const std::vector<uint8_t> data = Bytes(s);
      TReadOnlyMemoryStream in(data.data(), int64_t(data.size()));
      reader->LoadFromStream(&in);
      ASSERT_EQ(reader->Bitmap()->Width(), w);
      ASSERT_EQ(reader->Bitmap()->Height(), h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          EXPECT_EQ(reader->Bitmap()->GetPixels_ie24RGB(x, y), l->Bitmap()->GetPixels_ie24RGB(x, y)) << x << "," << y;
    }
  }
}

TEST(LayerRecord, ImageWithoutPixelsIsStoredWithoutDataAndKeepsTheReadersBitmap) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEImageLayer>();
  ASSERT_TRUE(l->Bitmap()->IsEmpty());
  TMemoryStream s, meta;
  l->SaveToStream(&s, false, -1, 0);
  l->SaveToStream(&meta, true, -1, 0);
  EXPECT_EQ(s.Size(), meta.Size());  // no image data follows the head
  auto reader = std::make_unique<TIEImageLayer>(&o);
  reader->SetBitmapEx(Pattern(3, 3, 9));
  const std::vector<uint8_t> data = Bytes(s);
  TReadOnlyMemoryStream in(data.data(), int64_t(data.size()));
  reader->LoadFromStream(&in);
  EXPECT_EQ(reader->Bitmap()->Width(), 3);
  EXPECT_EQ(reader->Bitmap()->GetPixels_ie24RGB(2, 2), Pattern(3, 3, 9)->GetPixels_ie24RGB(2, 2));
}

// ---- Documents ----

std::vector<uint8_t> Document(FakeLayerOwner& O, TIOFileType Compression, int32_t Version = 0,
                              const TIEBitmap* Thumb = nullptr) {
  std::vector<TIELayer*> records;
  for (auto& l : O.Layers) records.push_back(l.get());
  TIELayersSaveOptions opt;
  opt.Compression = Compression;
  opt.Version = Version;
  opt.Description = QStringLiteral("two layers");
  opt.Thumbnail = Thumb;
  TMemoryStream s;
  IELayersSaveToStream(&s, records, opt);
  return Bytes(s);
}

TEST(LayersDocument, ComesBackWithItsHead) {
  FakeLayerOwner o;
  auto* bg = o.Add<TIEImageLayer>();
  bg->SetBitmapEx(Pattern(40, 30));
  Busy(o, 1);
  auto thumb = Pattern(40, 30);
  const std::vector<uint8_t> file = Document(o, -1, 0, thumb.get());
  TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
  EXPECT_TRUE(IEIsLayersStream(&s));
  EXPECT_EQ(s.Position(), 0);
  FakeLayerOwner dest;
  TIELayerList read;
  TIELayersDocumentInfo info;
  ASSERT_TRUE(IELayersLoadFromStream(&s, &dest, read, info));
  EXPECT_EQ(s.Position(), int64_t(file.size()));
  EXPECT_EQ(info.Version, kIELayersVersion);
  EXPECT_EQ(info.LayerCount, 2);
  EXPECT_EQ(info.Description, QStringLiteral("two layers"));
  EXPECT_TRUE(info.HadThumbnail);
  EXPECT_EQ(info.Width, 40);
  EXPECT_EQ(info.Height, 30);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1]->Name(), o.Layers[1]->Name());
  EXPECT_EQ(read[0]->Owner(), &dest);
}

TEST(LayersDocument, IndependentReaderAgreesWithTheBytes) {
  const String python = outside_tools::FindTool(QStringLiteral("python3"));
  if (python.isEmpty()) GTEST_SKIP() << "python3 not installed";
  for (int32_t version : {9010, 10000, 10310, 13600}) {
    for (TIOFileType coding : {-1, -2, ioPNG}) {
      SCOPED_TRACE(testing::Message() << version << " coding " << coding);
      FakeLayerOwner o;
      Busy(o, 1);
      auto* plain = o.Add<TIEImageLayer>();
      plain->SetBitmapEx(Pattern(8, 8, 2));
      plain->SetTag(42);
      auto thumb = Pattern(20, 10);
      QTemporaryDir dir;
      const QString path = dir.filePath(QStringLiteral("doc.lyr"));
      ASSERT_TRUE(outside_tools::WriteFileBytes(path, outside_tools::ToByteArray(Document(o, coding, version, thumb.get()))));
      const auto r = outside_tools::RunTool(
          python, {QStringLiteral(IE_TEST_DATA_DIR "/read_layers.py"), path});
      ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
      const QJsonObject doc = QJsonDocument::fromJson(r.Out).object();
      EXPECT_EQ(doc["Version"].toInt(), version);
      EXPECT_EQ(doc["Count"].toInt(), 2);
      EXPECT_EQ(doc["Trailing"].toInt(), 0);
      EXPECT_EQ(doc["ThumbnailMagic"].toString().left(4), version < 9030 ? "8950" : "ffd8");
      const QJsonArray recs = doc["Records"].toArray();
      ASSERT_EQ(recs.size(), 2);
      const QJsonObject a = recs[0].toObject(), b = recs[1].toObject();
      EXPECT_EQ(a["Version"].toInt(), version);
      EXPECT_EQ(a["End"].toInt(), a["Size"].toInt());
      EXPECT_EQ(a["Name"].toString(), o.Layers[0]->Name());
      EXPECT_EQ(a["PosX"].toInt(), 12);
      EXPECT_EQ(a["PosY"].toInt(), -3);
      EXPECT_EQ(a["Tag"].toInt(), -1);
      EXPECT_EQ(a["Operation"].toInt(), int(ielScreen));
      EXPECT_EQ(a["UserData"].toString(), "010203fa");
      EXPECT_EQ(a["FillGradientByte"].toInt(), version >= 10000 ? 2 : 1);
      EXPECT_EQ(a.contains("Hint"), version >= 10100);
      EXPECT_EQ(a.contains("ScaleLockingPad"), version >= 10310 && version < 11310);
      EXPECT_TRUE(b["HasBitmap"].toBool());
      EXPECT_EQ(b["Coding"].toInt(), coding);
      EXPECT_EQ(b["Tag"].toInt(), 42);
      if (coding == ioPNG) {
        EXPECT_EQ(b["FileMagic"].toString().left(8), "89504e47");
      } else {
        EXPECT_GT(b["RawSize"].toInt(), 8 * 8 * 3);
      }
    }
  }
}

TEST(LayersDocument, DamageFailsWithAReasonAndChangesNothing) {
  FakeLayerOwner o;
  auto* bg = o.Add<TIEImageLayer>();
  bg->SetBitmapEx(Pattern(10, 10));
  Busy(o, 4);
  const std::vector<uint8_t> good = Document(o, -1);
  // Offsets in the first record, found from the document head.
  const size_t head = 25 + 4 + 4 + 4 + 2 * 10 + 1 + 1;  // head, rectangle, description "two layers", two bools
  const size_t rec = head;
  auto put32 = [](std::vector<uint8_t>& d, size_t at, int32_t v) { std::memcpy(d.data() + at, &v, 4); };
  struct TCase {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Damage;
    const char* Message;
  };
  const size_t nameAt = rec + 4 + 4 + 4 + 16 + 4 + 4 + 3 + 4 + 8 + 8 + 4 + 4 + 16 + 2 + 1 + 4;  // user data 0
  const TCase cases[] = {
      {"record version too new", [&](auto& d) { put32(d, rec + 4, 20000); },
       "Unsupported IEN file version. Update software to newer version"},
      {"record version nonsense", [&](auto& d) { put32(d, rec + 4, 100000); }, "File stream is corrupt"},
      {"record version too old", [&](auto& d) { put32(d, rec + 4, 6399); }, "File stream is corrupt"},
      {"record size past the end", [&](auto& d) { put32(d, rec, 0x7FFFFFF0); }, "Layer record size does not fit the stream"},
      {"record size too small", [&](auto& d) { put32(d, rec, 3); }, "Layer record size does not fit the stream"},
      {"name length huge", [&](auto& d) { put32(d, nameAt, 0x40000000); }, "Layer text length is out of range"},
      {"name length negative", [&](auto& d) { put32(d, nameAt, -5); }, "Layer text length is out of range"},
      {"user data huge", [&](auto& d) { put32(d, nameAt - 4, 0x7FFFFFFF); }, "Layer user data length is out of range"},
      {"layer count huge", [&](auto& d) { put32(d, 21, 900000); }, "Layer count is out of range"},
      {"layer count negative", [&](auto& d) { put32(d, 21, -1); }, "Layer count is out of range"},
      {"document version too new", [&](auto& d) { put32(d, 13, 13601); },
       "Unsupported IEN file version. Update software to newer version"},
      {"unknown kind", [&](auto& d) { put32(d, rec + 8, 9); }, "Unknown layer kind"},
      {"description length huge", [&](auto& d) { put32(d, 33, 0x10000000); }, "Layer text length is out of range"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<uint8_t> bad = good;
    c.Damage(bad);
    TReadOnlyMemoryStream s(bad.data(), int64_t(bad.size()));
    FakeLayerOwner dest;
    TIELayerList read;
    read.push_back(std::make_unique<TIEImageLayer>(&dest));
    TIELayer* kept = read.front().get();
    TIELayersDocumentInfo info;
    EXPECT_EQ(Failure([&] { IELayersLoadFromStream(&s, &dest, read, info); }), QString::fromLatin1(c.Message));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().get(), kept);
  }
}

TEST(LayersDocument, EveryTruncationFailsCleanly) {
  FakeLayerOwner o;
  auto* bg = o.Add<TIEImageLayer>();
  bg->SetBitmapEx(Pattern(6, 5));
  Busy(o, 2);
  for (TIOFileType coding : {-1, -2, ioPNG}) {
    const std::vector<uint8_t> good = Document(o, coding);
    for (size_t n = 0; n < good.size(); ++n) {
      std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
      TReadOnlyMemoryStream s(cut.data(), int64_t(cut.size()));
      FakeLayerOwner dest;
      TIELayerList read;
      TIELayersDocumentInfo info;
      bool ok = false;
      const String why = Failure([&] { ok = IELayersLoadFromStream(&s, &dest, read, info); });
      if (n < 25) {
        EXPECT_EQ(why, QStringLiteral("(no failure)")) << n;
        EXPECT_FALSE(ok);
      } else {
        EXPECT_TRUE(why == QStringLiteral("Layer stream is truncated") ||
                    why == QStringLiteral("Layer record size does not fit the stream") ||
                    why == QStringLiteral("Layer count is out of range") ||
                    why == QStringLiteral("Layer text length is out of range") ||
                    why == QStringLiteral("Layer image data size is out of range") ||
                    why == QStringLiteral("Layer image data ends early") ||
                    why == QStringLiteral("Layer thumbnail size is out of range") ||
                    why == QStringLiteral("The layer's image data cannot be read"))
            << n << ": " << why.toStdString();
        EXPECT_TRUE(read.empty());
      }
    }
  }
}

TEST(LayersDocument, RecognitionNeedsTheWholeHead) {
  FakeLayerOwner o;
  o.Add<TIEImageLayer>();
  const std::vector<uint8_t> good = Document(o, -1);
  struct TCase {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Change;
    bool Is;
  };
  const TCase cases[] = {
      {"as written", [](auto&) {}, true},
      {"version 0", [](auto& d) { std::memset(d.data() + 13, 0, 4); }, false},
      {"lower-case magic", [](auto& d) { d[0] = 'v'; }, false},
      {"24 bytes", [](auto& d) { d.resize(24); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<uint8_t> d = good;
    c.Change(d);
    TReadOnlyMemoryStream s(d.data(), int64_t(d.size()));
    EXPECT_EQ(IEIsLayersStream(&s), c.Is);
    FakeLayerOwner dest;
    TIELayerList read;
    TIELayersDocumentInfo info;
    EXPECT_EQ(IELayersLoadFromStream(&s, &dest, read, info), c.Is);
  }
}

TEST(LayersDocument, PeekTellsSizeKindAndGuid) {
  FakeLayerOwner o;
  auto* l = Busy(o, 1);
  TMemoryStream s;
  l->SaveToStream(&s, false, -1, 0);
  s.SetPosition(0);
  int32_t size = 0;
  TIELayerKind kind = ielkAngle;
  std::array<uint8_t, 16> guid{};
  IEPeekLayerHeader(&s, true, size, kind, guid);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(size, int32_t(s.Size()));
  EXPECT_EQ(kind, ielkImage);
  EXPECT_EQ(guid, l->Guid());
}

TEST(LayersDocument, LegacyRecordsNeedAnOwnerAndReadTheirBitmap) {
  // A version 9 legacy document made by hand: head, one record, then its raw data.
  TIEBitmap src(4, 3, ie24RGB);
  src.Fill(0.0);
  src.SetPixels_ie24RGB(2, 1, TRGB{10, 20, 30});
  TMemoryStream raw;
  src.SaveRawToBufferOrStream(nullptr, 0, &raw, false);
  TMemoryStream s;
  TIELayerWriter w(&s);
  w.Bytes("VAZUZADLAYERS", 13);
  w.I32(9), w.I32(-2), w.I32(1);
  w.Bool(true), w.Bool(false), w.I32(128), w.F64(0.5), w.I32(5), w.I32(6), w.Bool(false), w.Bool(true);
  const uint8_t pad[16] = {};
  w.Bytes(pad, 1 + 8 + 1 + 1);
  w.U8(uint8_t(ielMul));
  w.I32(4), w.I32(3);
  w.Bytes(pad, 2);
  w.I32(3), w.Bytes("Alt", 3);
  w.I32(0);
  w.Bool(false), w.Bool(true), w.Bool(false), w.I32(0);
  w.F64(0.5), w.F64(0.5), w.F64(0);
  w.I32(0), w.Bool(false);
  const int64_t at = w.Position();
  w.I32(0), w.I32(0);
  const int64_t data = w.Position();
  w.I32(int32_t(raw.Size()));
  w.Bytes(raw.Memory(), raw.Size());
  w.PatchI32(at, int32_t(data));
  const std::vector<uint8_t> file = Bytes(s);

  TReadOnlyMemoryStream in(file.data(), int64_t(file.size()));
  FakeLayerOwner dest;
  TIELayerList read;
  TIELayersDocumentInfo info;
  ASSERT_TRUE(IELayersLoadFromStream(&in, &dest, read, info));
  ASSERT_EQ(read.size(), 1u);
  auto* l = static_cast<TIEImageLayer*>(read[0].get());
  EXPECT_EQ(l->Name(), QStringLiteral("Alt"));
  EXPECT_EQ(l->Transparency(), 128);
  EXPECT_EQ(l->Operation(), ielMul);
  EXPECT_EQ(l->PosX(), 5);
  EXPECT_EQ(l->Bitmap()->GetPixels_ie24RGB(2, 1), (TRGB{10, 20, 30}));
  EXPECT_EQ(info.Width, 4);

  TReadOnlyMemoryStream again(file.data(), int64_t(file.size()));
  TIELayerList none;
  EXPECT_EQ(Failure([&] { IELayersLoadFromStream(&again, nullptr, none, info); }), QStringLiteral("Owner not assigned"));
}

}  // namespace

namespace {

// Documents written by an independent writer (Python's struct module) at
// three version boundaries; the image records carry no pixels.
TEST(LayersDocument, GoldenFilesOfEarlierVersionsLoad) {
  struct TCase {
    const char* File;
    int32_t Version, Records;
    const char* Hint;
    const char* Url;
    TIEGDIPlusGradient Gradient;
    TIEScaleLocking Locking;
    int32_t ShadowX, ShadowY;
    double Modified;
  };
  const TCase cases[] = {
      {"golden_13600.lyr", 13600, 2, "hint", "url", gpgVertical, ieslBorder, 2, 2, 46000.5},
      {"golden_10000.lyr", 10000, 1, "", "url", gpgVertical, 0, 1, 2, -1},
      {"golden_9010.lyr", 9010, 1, "", "", gpgHorzCenter, 0, 1, 2, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const QByteArray bytes = outside_tools::ReadFileBytes(QStringLiteral(IE_TEST_DATA_DIR "/") + QString::fromLatin1(c.File));
    ASSERT_FALSE(bytes.isEmpty());
    TReadOnlyMemoryStream s(bytes.constData(), bytes.size());
    FakeLayerOwner o;
    TIELayerList read;
    TIELayersDocumentInfo info;
    ASSERT_TRUE(IELayersLoadFromStream(&s, &o, read, info));
    EXPECT_EQ(info.Version, c.Version);
    EXPECT_EQ(info.Description, QStringLiteral("seed"));
    ASSERT_EQ(int32_t(read.size()), c.Records);
    auto* l = static_cast<TIEImageLayer*>(read[0].get());
    EXPECT_EQ(l->Name(), QStringLiteral("Layer"));
    EXPECT_EQ(l->Hint(), QString::fromLatin1(c.Hint));
    EXPECT_EQ(l->URL(), QString::fromLatin1(c.Url));
    EXPECT_EQ(l->PosX(), 3);
    EXPECT_EQ(l->PosY(), 4);
    EXPECT_EQ(l->Width(), 8);
    EXPECT_EQ(l->Operation(), ielScreen);
    EXPECT_EQ(l->UserData(), (std::vector<uint8_t>{1, 2}));
    EXPECT_DOUBLE_EQ(l->Rotate(), 10);
    EXPECT_EQ(l->Tag(), -1);
    EXPECT_EQ(l->Flip(), fdNone);
    EXPECT_EQ(l->FillColor2(), clNone);
    EXPECT_EQ(l->FillGradient(), c.Gradient);
    EXPECT_EQ(l->ScaleLocking(), c.Locking);
    EXPECT_EQ(l->SoftShadow.OffsetX, c.ShadowX);
    EXPECT_EQ(l->SoftShadow.OffsetY, c.ShadowY);
    if (c.Modified > 0) {
      EXPECT_DOUBLE_EQ(l->ModifiedDate(), c.Modified);
    }
    EXPECT_EQ(l->Magnify.Source, iemCanvas);
    EXPECT_EQ(l->ResampleFilter(), rfFastLinear);
    EXPECT_EQ(s.Position(), bytes.size());
  }
}

}  // namespace

namespace {

// Damaged copies of a real document (bytes changed at random places, with
// a fixed seed so that a failure repeats): each is read or refused with a
// message, never past its bytes (the sanitizers watch) and never half
// handed over.
TEST(LayersDocument, DamagedCopiesAreReadOrRefused) {
  FakeLayerOwner o;
  auto* bg = o.Add<TIEImageLayer>();
  bg->SetBitmapEx(Pattern(12, 9));
  Busy(o, 6);
  auto* png = o.Add<TIEImageLayer>();
  png->SetBitmapEx(Pattern(5, 5, 1));
  o.Add<TIEShapeLayer>();
  o.Add<TIELineLayer>()->SetLabelText(QStringLiteral("label"));
  o.Add<TIEPolylineLayer>()->SetPointsD({{1, 1}, {20, 5}, {9, 17}}, 3, iepbBitmap);
  o.Add<TIETextLayer>();
  o.Add<TIEAngleLayer>();
  std::vector<uint8_t> good = Document(o, -1);
  {
    const std::vector<uint8_t> more = Document(o, ioPNG);
    good.insert(good.end(), more.begin(), more.end());
  }
  std::mt19937 random(20261229);
  for (int round = 0; round < 2500; ++round) {
    std::vector<uint8_t> bad = good;
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; ++i) bad[random() % bad.size()] = uint8_t(random());
    TReadOnlyMemoryStream s(bad.data(), int64_t(bad.size()));
    FakeLayerOwner dest;
    TIELayerList read;
    TIELayersDocumentInfo info;
    try {
      if (IELayersLoadFromStream(&s, &dest, read, info)) {
        EXPECT_EQ(int32_t(read.size()), info.LayerCount) << round;
      }
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message().isEmpty()) << round;
      EXPECT_TRUE(read.empty()) << round;
    }
  }
}

}  // namespace

namespace {

// Documents before 7003 carry their thumbnail as a PNG file without a size
// field; the reader walks its chunks to find the records behind it.
TEST(LayersDocument, OldThumbnailWithoutSizeIsSkipped) {
  FakeLayerOwner o;
  auto* l = Busy(o, 2);
  TMemoryStream png;
  auto thumb = Pattern(8, 6);
  TVazuzAdIO::CreateFromBitmap(thumb.get())->SaveToStream(&png, ioPNG);
  ASSERT_GT(png.Size(), 8);
  auto build = [&](const std::function<void(std::vector<uint8_t>&)>& DamagePng) {
    TMemoryStream s;
    TIELayerWriter w(&s);
    w.Bytes("VAZUZADLAYERS", 13);
    w.I32(7001), w.I32(-1), w.I32(1);
    w.I32(8), w.I32(6);
    w.Text(QStringLiteral("old"));
    w.Bool(true);
    std::vector<uint8_t> p(png.Memory(), png.Memory() + png.Size());
    DamagePng(p);
    w.Bytes(p.data(), int64_t(p.size()));
    l->SaveToStream(&s, false, -1, 0);
    return Bytes(s);
  };
  struct TCase {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Damage;
    const char* Message;  // null: loads
  };
  const TCase cases[] = {
      {"intact", [](auto&) {}, nullptr},
      {"not a PNG", [](auto& p) { p[1] = 'X'; }, "Layer thumbnail is damaged"},
      {"chunk length huge", [](auto& p) { p[8] = 0x7F; }, "Layer stream is truncated"},
      {"chunk length beyond 31 bits", [](auto& p) { p[8] = 0xFF; }, "Layer thumbnail is damaged"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<uint8_t> file = build(c.Damage);
    TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
    FakeLayerOwner dest;
    TIELayerList read;
    TIELayersDocumentInfo info;
    if (!c.Message) {
      ASSERT_TRUE(IELayersLoadFromStream(&s, &dest, read, info));
      EXPECT_TRUE(info.HadThumbnail);
      ASSERT_EQ(read.size(), 1u);
      EXPECT_EQ(read[0]->Name(), l->Name());
    } else {
      EXPECT_EQ(Failure([&] { IELayersLoadFromStream(&s, &dest, read, info); }), QString::fromLatin1(c.Message));
      EXPECT_TRUE(read.empty());
    }
  }
}

}  // namespace

namespace {

// A document of every kind comes back kind for kind, and the independent
// reader finds each record where its size says.
TEST(LayersDocument, EveryKindComesBack) {
  FakeLayerOwner o;
  auto* bg = o.Add<TIEImageLayer>();
  bg->SetBitmapEx(Pattern(30, 20));
  o.Add<TIEShapeLayer>()->SetName(QStringLiteral("shape"));
  o.Add<TIELineLayer>()->SetName(QStringLiteral("line"));
  auto* poly = o.Add<TIEPolylineLayer>();
  poly->SetPointsD({{1, 1}, {20, 5}, {9, 17}}, 3, iepbBitmap);
  poly->SetName(QStringLiteral("polyline"));
  o.Add<TIETextLayer>()->SetName(QStringLiteral("text"));
  o.Add<TIEAngleLayer>()->SetName(QStringLiteral("angle"));
  for (int32_t version : {9010, 13600}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> file = Document(o, -1, version);
    TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
    FakeLayerOwner dest;
    TIELayerList read;
    TIELayersDocumentInfo info;
    ASSERT_TRUE(IELayersLoadFromStream(&s, &dest, read, info));
    ASSERT_EQ(read.size(), o.Layers.size());
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i]->Kind(), o.Layers[i]->Kind()) << i;
      EXPECT_EQ(read[i]->Name(), o.Layers[i]->Name()) << i;
    }
    EXPECT_EQ(static_cast<TIEPolylineLayer*>(read[3].get())->PointCount(), 3);

    const String python = outside_tools::FindTool(QStringLiteral("python3"));
    if (python.isEmpty()) continue;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.lyr"));
    ASSERT_TRUE(outside_tools::WriteFileBytes(path, outside_tools::ToByteArray(file)));
    const auto r = outside_tools::RunTool(python, {QStringLiteral(IE_TEST_DATA_DIR "/read_layers.py"), path});
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(r.Out).object();
    EXPECT_EQ(doc["Trailing"].toInt(), 0);
    const QJsonArray recs = doc["Records"].toArray();
    ASSERT_EQ(recs.size(), 6);
    for (int i = 0; i < 6; ++i) {
      const QJsonObject rec = recs[i].toObject();
      EXPECT_EQ(rec["Kind"].toInt(), int(o.Layers[size_t(i)]->Kind())) << i;
      EXPECT_EQ(rec["Name"].toString(), o.Layers[size_t(i)]->Name()) << i;
      EXPECT_LE(rec["HeadSize"].toInt(), rec["Size"].toInt()) << i;
    }
  }
}

}  // namespace
