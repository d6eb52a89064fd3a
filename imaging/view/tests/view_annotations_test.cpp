// The annotation block and the image view's layers: the non-image layers
// kept in a JPEG or TIFF file and back in another view (the block found in
// the file by outside tools), the refusals, the size limit, and the block
// drawn over a bitmap.
#include "imaging/view/view_annotations.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/line_layer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/vazuzad_view.h"
#include "testsupport/outside_tools.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <iostream>
#include <string>

namespace {

constexpr int32_t kW = 64, kH = 48;

// A view of a grey picture, an image layer, a red filled shape and a line.
std::unique_ptr<TVazuzAdView> AnnotatedView() {
  auto v = std::make_unique<TVazuzAdView>();
  v->resize(kW, kH);
  v->IEBitmap()->Allocate(kW, kH, TColor(0x808080), 255);
  v->Update();
  auto small = std::make_unique<TIEBitmap>();
  small->Allocate(8, 8, clWhite, 255);
  v->LayersAddEx(ielkImage, 1, 1, 0, 0, small.release(), false, false, false);
  const int32_t s = v->LayersAdd(ielkShape, 20, 10, 16, 12);
  v->GetLayer(s)->SetFillColor(TColor(0x0000FF));
  v->GetLayer(s)->SetBorderColor(clNone);
  v->GetLayer(s)->SetName("red box");
  v->LayersAdd(ielkLine, 4, 30, 40, 10);
  return v;
}

std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EIEException& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// The APP1 markers of a JPEG file that start with Tag, counted by Python
// walking the markers; -1 when python3 is missing.
int CountJpegMarkers(const QString& Path, const char* Tag) {
  const QString python = outside_tools::FindTool(QStringLiteral("python3"));
  if (python.isEmpty()) return -1;
  const char* script =
      "import sys,struct\n"
      "d=open(sys.argv[1],'rb').read(); p=2; n=0\n"
      "while p+4<=len(d) and d[p]==0xFF:\n"
      "  m=d[p+1]\n"
      "  if m==0xDA: break\n"
      "  l=struct.unpack('>H',d[p+2:p+4])[0]\n"
      "  if m==0xE1 and d[p+4:p+4+len(sys.argv[2])]==sys.argv[2].encode(): n+=1\n"
      "  p+=2+l\n"
      "print(n)\n";
  const auto r = outside_tools::RunTool(python, {QStringLiteral("-c"), QString::fromLatin1(script), Path,
                                                 QString::fromLatin1(Tag)});
  EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
  return r.Out.trimmed().toInt();
}

TEST(ViewAnnotations, NonImageLayersTravelInsideJpegAndTiffFiles) {
  for (const char* name : {"annotated.jpg", "annotated.tif"}) {
    SCOPED_TRACE(name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    auto v = AnnotatedView();
    TIEVazuzAdAnnot* block = v->IO()->Params()->VazuzAdAnnot();
    // No target: the view the record's component is attached to.
    block->CopyFromTVazuzAdView(nullptr);
    EXPECT_FALSE(block->HasVectorialObjects());
    EXPECT_EQ(block->ObjectsCount(), 2);  // the image layer stays out
    v->IO()->SaveToFile(path);
    ASSERT_FALSE(v->IO()->Aborting()) << v->IO()->LastError().toStdString();

    if (QString::fromLatin1(name).endsWith(".jpg")) {
      const int found = CountJpegMarkers(path, "IENVIEWANNOT");
      if (found < 0)
        std::cout << "python3 not installed: the marker walk is skipped\n";
      else
        EXPECT_EQ(found, 1);
    } else if (outside_tools::ToolAvailable(QStringLiteral("tiffdump"))) {
      const auto r = outside_tools::RunInstalledTool(QStringLiteral("tiffdump"), {path});
      ASSERT_TRUE(r.Ok());
      EXPECT_TRUE(r.Out.contains(QByteArray::number(IEGetGlobalSettings()->ObjectsTIFFTag()) + " (0x"))
          << r.Out.toStdString();
    } else {
      std::cout << "tiffdump not installed: the tag check is skipped\n";
    }

    auto w = std::make_unique<TVazuzAdView>();
    ASSERT_TRUE(w->IO()->LoadFromFile(path));
    TIEVazuzAdAnnot* read = w->IO()->Params()->VazuzAdAnnot();
    ASSERT_FALSE(read->IsEmpty());
    EXPECT_EQ(read->Data(), block->Data());
    read->CopyToTVazuzAdView(w.get());
    ASSERT_EQ(w->LayersCount(), 3);
    EXPECT_EQ(w->GetLayer(1)->Kind(), ielkShape);
    EXPECT_EQ(w->GetLayer(1)->Name(), "red box");
    EXPECT_EQ(w->GetLayer(1)->LayerRect(), (TRect{20, 10, 36, 22}));
    EXPECT_EQ(w->GetLayer(2)->Kind(), ielkLine);
  }
}

TEST(ViewAnnotations, RefusalsAndLimits) {
  auto v = AnnotatedView();
  TIOParams params;  // a record of no component
  TIEVazuzAdAnnot* lone = params.VazuzAdAnnot();
  TIEBitmap notAView;
  EXPECT_EQ(MessageOf([&] { lone->CopyFromTVazuzAdView(nullptr); }), "Target not a TVazuzAdView");
  EXPECT_EQ(MessageOf([&] { lone->CopyToTVazuzAdView(&notAView); }), "Target not a TVazuzAdView");
  // A new block holds vector objects, which no view here reads.
  EXPECT_EQ(MessageOf([&] { lone->CopyToTVazuzAdView(v.get()); }), "IEVect is Unavailable");
  EXPECT_EQ(MessageOf([&] { lone->DrawToBitmap(&notAView, true); }), "IEVect is Unavailable");

  // Only the background: a layers stream without layers.
  auto plain = std::make_unique<TVazuzAdView>();
  lone->CopyFromTVazuzAdView(plain.get());
  EXPECT_FALSE(lone->IsEmpty());
  EXPECT_EQ(lone->ObjectsCount(), 0);

  // Past 65535 bytes the block stays empty.
  v->GetLayer(2)->SetName(String(40000, QChar('x')));
  EXPECT_EQ(MessageOf([&] { lone->CopyFromTVazuzAdView(v.get()); }), "Annotation block too large");
  EXPECT_TRUE(lone->IsEmpty());
  EXPECT_FALSE(lone->HasVectorialObjects());

  // A layer stating a size past what one image may hold is refused before
  // the merge makes anything of it.
  // The largest sides a file can state overflow a 64-bit byte count.
  v->GetLayer(2)->SetName("line");
  for (const int32_t side : {200000, INT32_MAX}) {
    SCOPED_TRACE(side);
    v->GetLayer(3)->SetWidth(side);
    v->GetLayer(3)->SetHeight(side);
    lone->CopyFromTVazuzAdView(v.get());
    TIEBitmap picture;
    picture.Allocate(kW, kH, clWhite, 255);
    EXPECT_EQ(MessageOf([&] { lone->DrawToBitmap(&picture, true); }), "A layer is too large to be drawn");
    EXPECT_EQ(picture.GetPixels_ie24RGB(1, 1), (TRGB{255, 255, 255}));
  }
  // A small layer whose stated shadow widens it past that limit too.
  v->GetLayer(3)->SetWidth(20);
  v->GetLayer(3)->SetHeight(20);
  v->GetLayer(3)->SoftShadow.Enabled = true;
  v->GetLayer(3)->SoftShadow.Radius = 1e9;
  lone->CopyFromTVazuzAdView(v.get());
  TIEBitmap shadowed;
  shadowed.Allocate(kW, kH, clWhite, 255);
  EXPECT_EQ(MessageOf([&] { lone->DrawToBitmap(&shadowed, true); }), "A layer is too large to be drawn");
}

TEST(ViewAnnotations, BlockDrawnOverABitmapAsTheViewDrawsIt) {
  auto v = AnnotatedView();
  TIOParams params;
  TIEVazuzAdAnnot* block = params.VazuzAdAnnot();
  block->CopyFromTVazuzAdView(v.get());
  TIEBitmap drawn;
  drawn.Allocate(kW, kH, clWhite, 255);
  block->DrawToBitmap(&drawn, true);
  EXPECT_EQ(drawn.GetPixels_ie24RGB(25, 15), (TRGB{0, 0, 255}));  // the red box
  EXPECT_EQ(drawn.GetPixels_ie24RGB(60, 45), (TRGB{255, 255, 255}));

  // The same as the view's own drawing of those layers over that picture.
  v->LayersRemove(1);  // the image layer is not in the block
  TIEBitmap byView;
  byView.Allocate(kW, kH, clWhite, 255);
  v->LayersDrawTo(byView);
  ASSERT_EQ(byView.Width(), drawn.Width());
  int32_t differing = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      if (!(byView.GetPixels_ie24RGB(x, y) == drawn.GetPixels_ie24RGB(x, y))) ++differing;
  EXPECT_EQ(differing, 0);
}

}  // namespace
