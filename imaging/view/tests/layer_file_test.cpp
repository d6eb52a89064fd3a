// Layer files through the I/O components: saved from a view and loaded into
// another, loaded without a view as one flattened image, the stored
// thumbnail alone, the version written, the golden documents of earlier
// versions, appending, damaged and foreign files, and the multi-frame
// component. An independent reader (Python's struct module) checks what is
// written.
#include "imaging/view/layer_file.h"

#include "imaging/container/multi_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include "imaging/view/tests/layer_test_picture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>
#include <iostream>

#include <memory>
#include <string>

namespace {

constexpr int32_t kW = 48, kH = 36;
// The layer model keeps the golden documents and the independent reader.
const QString kLayersData = QDir::cleanPath(QStringLiteral(IE_TEST_DATA_DIR "/../../../layers/tests/data")) + "/";

std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, int Seed) { return LayerTestPicture(W, H, Seed); }

// A view of a background, a blended image layer and a shape layer.
std::unique_ptr<TVazuzAdView> ViewWithLayers() {
  auto v = std::make_unique<TVazuzAdView>();
  v->resize(kW, kH);
  v->IEBitmap()->Assign(Picture(kW, kH, 10).get());
  v->Update();
  const int32_t a = v->LayersAddEx(ielkImage, 4, 3, 0, 0, Picture(20, 12, 90).release(), false, false, false);
  v->GetLayer(a)->SetOperation(ielMul);
  v->GetLayer(a)->SetName("multiplied");
  const int32_t s = v->LayersAdd(ielkShape, 12, 8, 22, 16);
  v->GetLayer(s)->SetFillColor(TColor(0x3366CC));
  return v;
}

void ExpectSamePixels(TIEBitmap& A, TIEBitmap& B) {
  ASSERT_EQ(A.Width(), B.Width());
  ASSERT_EQ(A.Height(), B.Height());
  int32_t differing = 0;
  for (int32_t y = 0; y < A.Height(); ++y)
    for (int32_t x = 0; x < A.Width(); ++x)
      if (!(A.GetPixels_ie24RGB(x, y) == B.GetPixels_ie24RGB(x, y))) ++differing;
  EXPECT_EQ(differing, 0);
}

// What the independent reader makes of a file; an empty object when python3
// is missing.
QJsonObject ReadIndependently(const QString& Path) {
  const QString python = outside_tools::FindTool(QStringLiteral("python3"));
  if (python.isEmpty()) return {};
  const auto r = outside_tools::RunTool(python, {kLayersData + "read_layers.py", Path});
  EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
  return QJsonDocument::fromJson(r.Out).object();
}

TEST(LayerFile, SavedFromAViewLoadsIntoAnother) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("three.ien"));
  auto v = ViewWithLayers();
  TIEBitmap shown;
  v->LayersSaveMergedTo(shown);
  // Saved and loaded by extension, as any other format.
  v->IO()->SaveToFile(path);
  EXPECT_FALSE(v->IO()->Aborting()) << v->IO()->LastError().toStdString();

  const QJsonObject doc = ReadIndependently(path);
  if (doc.isEmpty()) {
    std::cout << "python3 not installed: the independent reader's check is skipped\n";
  } else {
    EXPECT_EQ(doc["Version"].toInt(), kIELayersVersion);
    EXPECT_EQ(doc["Count"].toInt(), 3);
    EXPECT_EQ(doc["Trailing"].toInt(), 0);
    EXPECT_EQ(doc["ThumbnailMagic"].toString().left(4), "ffd8");  // a JPEG thumbnail
    EXPECT_EQ(doc["Records"].toArray()[1].toObject()["Name"].toString(), "multiplied");
  }

  auto w = std::make_unique<TVazuzAdView>();
  ASSERT_TRUE(w->IO()->LoadFromFile(path));
  ASSERT_EQ(w->LayersCount(), 3);
  EXPECT_EQ(w->GetLayer(1)->Name(), "multiplied");
  EXPECT_EQ(w->GetLayer(2)->Kind(), ielkShape);
  EXPECT_EQ(w->IO()->Params()->FileType, ioLYR);
  EXPECT_EQ(w->IO()->Params()->Filename, path);
  EXPECT_EQ(w->IO()->Params()->IEN_LayerCount(), 3);
  TIEBitmap reloaded;
  w->LayersSaveMergedTo(reloaded);
  ExpectSamePixels(reloaded, shown);

  // Without a view the layers are flattened into the image.
  TIEBitmap flat;
  auto io = TVazuzAdIO::CreateFromBitmap(&flat);
  ASSERT_TRUE(io->LoadFromFile(path));
  ExpectSamePixels(flat, shown);
  EXPECT_EQ(io->Params()->Width(), kW);

  // So does the multi-frame component: one frame.
  TVazuzAdMIO mio;
  ASSERT_TRUE(mio.LoadFromFile(path, true)) << mio.LastError().toStdString();
  ASSERT_EQ(mio.IEMBitmap()->Count(), 1);
  TIEBitmap* frame = mio.IEMBitmap()->GetTIEBitmap(0);
  ExpectSamePixels(*frame, shown);
  mio.IEMBitmap()->ReleaseBitmap(0, false);
}

TEST(LayerFile, ThumbnailAloneWhenAskedFor) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("thumb.ien"));
  auto v = ViewWithLayers();
  v->IO()->SaveToFileIEN(path, false);
  ASSERT_FALSE(v->IO()->Aborting());
  TIEBitmap thumb;
  auto io = TVazuzAdIO::CreateFromBitmap(&thumb);
  io->Params()->IEN_GetThumbnail = true;
  ASSERT_TRUE(io->LoadFromFileIEN(path, false));
  EXPECT_GT(thumb.Width(), 1);
  EXPECT_LE(std::max(thumb.Width(), thumb.Height()), std::max(kW, IEGetGlobalSettings()->ThumbnailSize()));
  EXPECT_EQ(io->Params()->Width(), kW);  // the canvas, from the head
  EXPECT_EQ(io->Params()->IEN_LayerCount(), 3);
  EXPECT_EQ(io->Params()->Filename, path);

  // A file without a thumbnail gives the whole document flattened.
  TMemoryStream noThumb;
  v->LayersSaveToStream(&noThumb, -1, false, false, false, false);
  noThumb.SetPosition(0);
  ASSERT_TRUE(io->LoadFromStreamIEN(&noThumb, false));
  EXPECT_EQ(thumb.Width(), kW);
  EXPECT_TRUE(io->Params()->Filename.isEmpty());
}

// Files of versions 7000 to 7002 keep their thumbnail, when they have one,
// as a PNG without a length; without one the layer records follow the
// flag at once, and the whole document is what a thumbnail load gives.
TEST(LayerFile, OldFilesWithOrWithoutAThumbnail) {
  const std::unique_ptr<TIEBitmap> layerPicture = Picture(30, 20, 44), thumbPicture = Picture(8, 6, 45);
  TMemoryStream png;
  TVazuzAdIO::CreateFromBitmap(thumbPicture.get())->SaveToStream(&png, ioPNG);
  ASSERT_GT(png.Size(), 8);
  const auto build = [&](int32_t Version, bool WithThumbnail) {
    TMemoryStream s;
    TIELayerWriter w(&s);
    w.Bytes("VAZUZADLAYERS", 13);
    w.I32(Version), w.I32(-1), w.I32(1);
    w.I32(30), w.I32(20);
    w.Text(QStringLiteral("old"));
    w.Bool(WithThumbnail);
    if (WithThumbnail) w.Bytes(png.Memory(), png.Size());
    TIEImageLayer layer(nullptr);
    layer.SetBitmapEx(*layerPicture);
    layer.SaveToStream(&s, false, -1, 0);
    s.SetPosition(0);
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
  };
  struct Case {
    int32_t Version;
    bool WithThumbnail;
  };
  for (const Case c : {Case{7000, false}, Case{7001, false}, Case{7002, false}, Case{7001, true}}) {
    SCOPED_TRACE(c.Version);
    SCOPED_TRACE(c.WithThumbnail);
    const std::vector<uint8_t> file = build(c.Version, c.WithThumbnail);
    TIEBitmap shown;
    auto io = TVazuzAdIO::CreateFromBitmap(&shown);
    io->Params()->IEN_GetThumbnail = true;
    TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
    ASSERT_TRUE(io->LoadFromStreamIEN(&s, false)) << io->LastError().toStdString();
    EXPECT_EQ(io->Params()->IEN_Version(), c.Version);
    EXPECT_EQ(io->Params()->IEN_Description, "old");
    ExpectSamePixels(shown, c.WithThumbnail ? *thumbPicture : *layerPicture);
  }
}

TEST(LayerFile, VersionWrittenFollowsTheSaveAsSetting) {
  const struct {
    int32_t Asked, Written;
  } cases[] = {{-1, kIELayersVersion}, {9009, kIELayersVersion}, {9010, 9010}, {10000, 10000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Asked);
    auto v = ViewWithLayers();
    v->IO()->Params()->IEN_SaveAsVersion = c.Asked;
    TMemoryStream s;
    v->IO()->SaveToStreamIEN(&s, false);
    ASSERT_FALSE(v->IO()->Aborting()) << v->IO()->LastError().toStdString();
    TIEBitmap b;
    auto io = TVazuzAdIO::CreateFromBitmap(&b);
    s.SetPosition(0);
    ASSERT_TRUE(IEReadLayerFileHeader(&s, io->Params(), nullptr));
    EXPECT_EQ(io->Params()->IEN_Version(), c.Written);
    EXPECT_EQ(s.Position(), 0);
  }
}

TEST(LayerFile, SelectedOnlyAndWithoutBackground) {
  auto v = ViewWithLayers();
  v->SetLayersCurrent(1);
  TMemoryStream s;
  v->IO()->Params()->IEN_StoreBackground = false;
  v->IO()->SaveToStreamIEN(&s, true);
  auto w = std::make_unique<TVazuzAdView>();
  s.SetPosition(0);
  ASSERT_TRUE(w->IO()->LoadFromStreamIEN(&s, false));
  // The background stays the view's own; the one selected layer joins it.
  ASSERT_EQ(w->LayersCount(), 2);
  EXPECT_EQ(w->GetLayer(1)->Name(), "multiplied");
}

TEST(LayerFile, GoldenDocumentsOfEveryVersionLoad) {
  const struct {
    const char* File;
    int32_t Version, Records;
  } cases[] = {{"golden_13600.lyr", 13600, 2}, {"golden_10000.lyr", 10000, 1}, {"golden_9010.lyr", 9010, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    auto v = std::make_unique<TVazuzAdView>();
    ASSERT_TRUE(v->IO()->LoadFromFileIEN(kLayersData + c.File, false)) << v->IO()->LastError().toStdString();
    EXPECT_EQ(v->IO()->Params()->IEN_Version(), c.Version);
    EXPECT_EQ(v->IO()->Params()->IEN_Description, "seed");
    // The first record is the background.
    EXPECT_EQ(v->LayersCount(), c.Records);
    EXPECT_EQ(v->GetLayer(0)->Name(), "Layer");
    EXPECT_EQ(v->GetLayer(0)->Operation(), ielScreen);
  }
}

TEST(LayerFile, AppendingKeepsTheFirstName) {
  QTemporaryDir dir;
  const QString first = dir.filePath(QStringLiteral("a.ien")), second = dir.filePath(QStringLiteral("b.ien"));
  auto v = ViewWithLayers();
  v->IO()->SaveToFileIEN(first, false);
  v->IO()->SaveToFileIEN(second, false);
  auto w = std::make_unique<TVazuzAdView>();
  ASSERT_TRUE(w->IO()->LoadFromFileIEN(first, false));
  ASSERT_TRUE(w->IO()->LoadFromFileIEN(second, true));
  EXPECT_EQ(w->LayersCount(), 6);
  EXPECT_EQ(w->IO()->Params()->Filename, first);
}

TEST(LayerFile, DamagedOrForeignFilesLeaveTheViewsLayers) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.ien"));
  auto v = ViewWithLayers();
  v->IO()->SaveToFileIEN(good, false);
  const QByteArray bytes = outside_tools::ReadFileBytes(good);
  ASSERT_GT(bytes.size(), 200);

  const struct {
    const char* Name;
    QByteArray Content;
    bool Raises;
  } cases[] = {
      {"cut short", bytes.left(bytes.size() - 60), true},
      {"head only", bytes.left(kIELayersHeadSize + 4), true},
      {"unknown newer version", [&] {
         QByteArray b = bytes;
         const int32_t v = 20000;
         std::memcpy(b.data() + 13, &v, 4);
         return b;
       }(), true},
      {"not a layer file", QByteArray("plain text, nothing more, long enough for a head"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = dir.filePath(QStringLiteral("bad.ien"));
    ASSERT_TRUE(outside_tools::WriteFileBytes(path, c.Content));
    auto w = ViewWithLayers();
    std::vector<TIELayer*> before;
    for (int32_t i = 0; i < w->LayersCount(); ++i) before.push_back(w->GetLayer(i));
    bool loaded = true;
    if (c.Raises) {
      try {
        w->IO()->LoadFromFileIEN(path, false);
        ADD_FAILURE() << "the file was read";
      } catch (const EIEException& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
        loaded = false;
      }
    } else {
      loaded = w->IO()->LoadFromFileIEN(path, false);
      EXPECT_EQ(w->IO()->LastError(), "This is not a layer file");
    }
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(w->IO()->Aborting());
    EXPECT_FALSE(w->IO()->LastError().isEmpty());
    ASSERT_EQ(w->LayersCount(), int32_t(before.size()));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(w->GetLayer(int32_t(i)), before[i]);
  }
}

TEST(LayerFile, ImageWithoutAViewIsSavedAsOneLayer) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("single.ien"));
  auto picture = Picture(kW, kH, 3);
  auto io = TVazuzAdIO::CreateFromBitmap(picture.get());
  io->SaveToFileIEN(path, false);
  ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
  const QJsonObject doc = ReadIndependently(path);
  if (!doc.isEmpty()) {
    EXPECT_EQ(doc["Count"].toInt(), 1);
  }
  auto w = std::make_unique<TVazuzAdView>();
  ASSERT_TRUE(w->IO()->LoadFromFile(path));
  EXPECT_EQ(w->LayersCount(), 1);
  ExpectSamePixels(*w->IEBitmap(), *picture);
}

// Images one pixel wide or high are whole documents too: saved through the
// registry and loaded again, with a view and without one.
TEST(LayerFile, ImagesOnePixelWideOrHighRoundTrip) {
  QTemporaryDir dir;
  const std::pair<int32_t, int32_t> sizes[] = {{1, 7}, {7, 1}, {1, 1}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const QString path = dir.filePath(QStringLiteral("narrow_%1x%2.lyr").arg(w).arg(h));
    auto picture = Picture(w, h, 5);
    auto io = TVazuzAdIO::CreateFromBitmap(picture.get());
    io->SaveToFile(path, ioLYR);
    ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
    TIEBitmap flat;
    auto plain = TVazuzAdIO::CreateFromBitmap(&flat);
    ASSERT_TRUE(plain->LoadFromFile(path, ioLYR)) << plain->LastError().toStdString();
    EXPECT_EQ(plain->GetParams()->Width(), w);
    EXPECT_EQ(plain->GetParams()->Height(), h);
    ExpectSamePixels(flat, *picture);
    auto view = std::make_unique<TVazuzAdView>();
    ASSERT_TRUE(view->IO()->LoadFromFile(path));
    ExpectSamePixels(*view->IEBitmap(), *picture);
  }
}

TEST(LayerFile, SaveFailureIsReportedNotRaised) {
  auto v = ViewWithLayers();
  v->IO()->SaveToFileIEN(QStringLiteral("/nonexistent-folder/x.ien"), false);
  EXPECT_TRUE(v->IO()->Aborting());
  EXPECT_FALSE(v->IO()->LastError().isEmpty());
}

}  // namespace
