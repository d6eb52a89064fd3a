// The picture adapters: TPicture loading the library's formats by
// extension, assignment with platform bitmaps, the form-file form and the
// clipboard form.
#include "imaging/io/picture_adapters.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

void FillPattern(TIEBitmap& B) {
  for (int32_t y = 0; y < B.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(B.Scanline(y));
    for (int32_t x = 0; x < B.Width() * 3; ++x) row[x] = uint8_t(x * 37 + y * 11);
  }
}

TEST(PictureAdapters, RegisteredExtensionsPickTheirClass) {
  IERegisterPictureAdapters();
  IERegisterPictureAdapters();  // a second run changes nothing
  struct {
    const char* ext;
    TGraphicClass cls;
    const char* description;
  } cases[] = {
      {"JPE", &CreateGraphicOf<TIEJpegImage>, "JPEG Image"},
      {"g3f", &CreateGraphicOf<TIETIFFImage>, "TIFF Image"},
      {"RLE", &CreateGraphicOf<TIEBMPImage>, "Windows Bitmap"},
      {"vst", &CreateGraphicOf<TIETGAImage>, "Targa Image"},
      {"PBM", &CreateGraphicOf<TIEPXMImage>, "Portable Pixmap, Greymap, Bitmap"},
      {"J2C", &CreateGraphicOf<TIEJ2KImage>, "JPEG2000 Code Stream"},
      {"IEN", &CreateGraphicOf<TIENativeImage>, "VazuzAd Image"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TPicture::GraphicClassOf(QString::fromLatin1(c.ext)), c.cls) << c.ext;
    EXPECT_EQ(TPicture::FileFormatDescription(QString::fromLatin1(c.ext)), QString::fromLatin1(c.description));
  }
  // Icons have a class but no extension; plain BMP stays the platform's.
  EXPECT_NE(TPicture::GraphicClassOf(QStringLiteral("ICO")), &CreateGraphicOf<TIEICOImage>);
  EXPECT_NE(TPicture::GraphicClassOf(QStringLiteral("BMP")), &CreateGraphicOf<TIEBMPImage>);
  const bool pdf = IEGetGlobalSettings()->PlugInAvailable({iepiPDFium}, false);
  EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("PDF")) == &CreateGraphicOf<TIEPDFImage>, pdf);
}

TEST(PictureAdapters, FileTypesOfTheClasses) {
  EXPECT_EQ(TIEGraphicBase().FileType(), 0);
  EXPECT_EQ(TIEJpegImage().FileType(), 3);
  EXPECT_EQ(TIEPXMImage().FileType(), 12);
  EXPECT_EQ(TIENativeImage().FileType(), 26);
  EXPECT_EQ(TIEPNGImage().ResampleFilter(), rfNone);
  EXPECT_FALSE(TIEPNGImage().Empty());
}

TEST(PictureAdapters, PictureLoadsAJpeUnderTheJpegClass) {
  IERegisterPictureAdapters();
  QTemporaryDir dir;
  const String name = QDir(dir.path()).filePath(QStringLiteral("photo.jpe"));
  TIEBitmap image(24, 16, ie24RGB, 0.0);
  FillPattern(image);
  {
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(&image);
    io.SaveToFile(name, ioJPEG);
  }
  // Qt's reader agrees that the file is the JPEG we wrote.
  EXPECT_EQ(QImage(name, "JPEG").width(), 24);
  TPicture picture;
  picture.LoadFromFile(name);
  auto* graphic = dynamic_cast<TIEJpegImage*>(picture.Graphic());
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(graphic->Width(), 24);
  EXPECT_EQ(graphic->Height(), 16);
  EXPECT_EQ(graphic->IO()->Params()->FileType, ioJPEG);
}

TEST(PictureAdapters, BrokenDataRaisesWithTheReason) {
  TIEPNGImage png;
  TMemoryStream junk;
  junk.WriteBuffer("not a png at all", 16);
  junk.SetPosition(0);
  try {
    png.LoadFromStream(&junk);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
  }
}

TEST(PictureAdapters, BaseClassDetectsTheFormat) {
  TIEBitmap image(5, 4, ie24RGB, 0.0);
  FillPattern(image);
  TMemoryStream png;
  {
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(&image);
    io.SaveToStream(&png, ioPNG);
  }
  png.SetPosition(0);
  TIEGraphicBase graphic;
  graphic.LoadFromStream(&png);
  EXPECT_EQ(graphic.IO()->Params()->FileType, ioPNG);
  EXPECT_TRUE(graphic.IEBitmap()->Equals(&image));
}

TEST(PictureAdapters, FormDataRoundTripsAndEmptyDataLoadsNothing) {
  TIEBMPImage source;
  source.IEBitmap()->Allocate(7, 3, ie24RGB);
  FillPattern(*source.IEBitmap());
  TMemoryStream form;
  source.WriteData(&form);
  form.WriteBuffer("TAIL", 4);  // what follows in a form stream
  form.SetPosition(0);
  TIEBMPImage copy;
  copy.ReadData(&form);
  EXPECT_TRUE(copy.IEBitmap()->Equals(source.IEBitmap()));
  // The loader stopped at the picture's own bytes.
  char tail[4] = {};
  EXPECT_EQ(form.Read(tail, 4), 4);
  EXPECT_EQ(std::string(tail, 4), "TAIL");

  TMemoryStream zero;
  const int32_t none = 0;
  zero.WriteBuffer(&none, 4);
  zero.SetPosition(0);
  TIEBMPImage empty;
  empty.ReadData(&zero);
  EXPECT_EQ(empty.Width(), 0);
}

TEST(PictureAdapters, AssignWithPlatformBitmaps) {
  TBitmap grey;
  grey.SetPixelFormat(pf8bit);
  grey.SetWidth(6);
  grey.SetHeight(4);
  TIEPNGImage png;
  png.Assign(&grey);
  EXPECT_EQ(grey.PixelFormat(), pf24bit);  // converted before the copy
  EXPECT_EQ(png.Width(), 6);
  EXPECT_EQ(png.IEBitmap()->PixelFormat(), ie24RGB);

  FillPattern(*png.IEBitmap());
  TBitmap out;
  png.AssignTo(&out);
  EXPECT_EQ(out.Width(), 6);
  TIEJpegImage other;
  png.AssignTo(&other);
  EXPECT_TRUE(other.IEBitmap()->Equals(png.IEBitmap()));
  TIEGIFImage third;
  third.Assign(&other);
  EXPECT_TRUE(third.IEBitmap()->Equals(png.IEBitmap()));
}

TEST(PictureAdapters, ClipboardFormIsAPackedDibAt200Dpi) {
  TIEPNGImage png;
  png.IEBitmap()->Allocate(5, 3, ie24RGB);
  FillPattern(*png.IEBitmap());
  uint16_t format = 0;
  std::vector<uint8_t> data;
  png.SaveToClipboardFormat(format, data);
  EXPECT_EQ(format, 8);
  ASSERT_GE(data.size(), 40u);
  const int32_t ppm = int32_t(data[24] | data[25] << 8 | data[26] << 16 | data[27] << 24);
  EXPECT_EQ(ppm, 7874);

  TIEPNGImage back;
  back.LoadFromClipboardFormat(2, data);  // not CF_DIB: ignored
  EXPECT_EQ(back.Width(), 0);
  back.LoadFromClipboardFormat(8, data);
  EXPECT_TRUE(back.IEBitmap()->Equals(png.IEBitmap()));
}

}  // namespace
