// Raster images in PDF documents: every encoding decoded by pdfimages gives
// back the source pixels exactly (JPEG within its loss), the soft mask of a
// translucent alpha channel, the box-size rule, page sizing and fitting, and
// the pixel-format rules; every document passes qpdf --check.
#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/pdf_builder.h"
#include "imaging/documents/pdf_objects.h"
#include "imaging/documents/tests/pdf_test_support.h"
#include "imaging/metadata/io_params.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::unique_ptr<TIEBitmap> Colour(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      // Smooth ramps (JPEG keeps them well), different in every channel.
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 255 / W), uint8_t(y * 255 / H), uint8_t(255 - (x + y) * 127 / (W + H))});
  return b;
}

std::unique_ptr<TIEBitmap> Bilevel(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie1g);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) b->SetPixels_ie1g(x, y, ((x / 3) + (y / 2)) % 2 == 0 || x == y);
  return b;
}

// How far the decoded image is from the source: the largest channel
// difference, or -1 when the sizes differ.
int MaxDifference(TIEBitmap& Source, const QImage& Decoded) {
  if (Decoded.width() != Source.Width() || Decoded.height() != Source.Height()) return -1;
  const QImage rgb = Decoded.convertToFormat(QImage::Format_RGB888);
  int worst = 0;
  for (int32_t y = 0; y < Source.Height(); ++y)
    for (int32_t x = 0; x < Source.Width(); ++x) {
      const QRgb d = rgb.pixel(x, y);
      int r, g, b;
      if (Source.PixelFormat() == ie1g) {
        r = g = b = Source.GetPixels_ie1g(x, y) ? 255 : 0;
      } else {
        const TRGB s = Source.GetPixels_ie24RGB(x, y);
        r = s.r, g = s.g, b = s.b;
      }
      worst = std::max({worst, std::abs(qRed(d) - r), std::abs(qGreen(d) - g), std::abs(qBlue(d) - b)});
    }
  return worst;
}

// The mean channel difference of a colour source and a rendering of its size.
double MeanDifference(TIEBitmap& Source, const QImage& Decoded) {
  if (Decoded.width() != Source.Width() || Decoded.height() != Source.Height()) return 255;
  const QImage rgb = Decoded.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int32_t y = 0; y < Source.Height(); ++y)
    for (int32_t x = 0; x < Source.Width(); ++x) {
      const QRgb d = rgb.pixel(x, y);
      const TRGB s = Source.GetPixels_ie24RGB(x, y);
      sum += std::abs(qRed(d) - s.r) + std::abs(qGreen(d) - s.g) + std::abs(qBlue(d) - s.b);
    }
  return sum / (3.0 * Source.Width() * Source.Height());
}

TEST(PdfImages, EveryEncodingDecodesToTheSource) {
  struct Case {
    const char* Name;
    bool OneBit;
    TIOPDFCompression Compression;
    const char* Filter;  // expected in the image dictionary; null: none
    int Tolerance;
  };
  const Case cases[] = {
      {"1-bit raw", true, ioPDF_UNCOMPRESSED, nullptr, 0},
      {"1-bit run-length", true, ioPDF_RLE, "/Filter [/RunLengthDecode ]", 0},
      {"1-bit G4", true, ioPDF_G4FAX, "/K -1", 0},
      {"1-bit G3", true, ioPDF_G3FAX2D, "/K 1", 0},
      {"1-bit LZW", true, ioPDF_LZW, "/Filter /LZWDecode", 0},
      // A bi-level image cannot be JPEG: it goes out as CCITT Group 3.
      {"1-bit asked JPEG", true, ioPDF_JPEG, "/K 1", 0},
      {"colour raw", false, ioPDF_UNCOMPRESSED, nullptr, 0},
      {"colour LZW", false, ioPDF_LZW, "/Filter /LZWDecode", 0},
      {"colour JPEG", false, ioPDF_JPEG, "/Filter /DCTDecode", 24},
      // The CCITT and run-length encodings are bi-level only: colour is raw.
      {"colour asked RLE", false, ioPDF_RLE, nullptr, 0},
      {"colour asked G4", false, ioPDF_G4FAX, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Odd widths put padding bits at the end of every 1-bit row.
    auto bitmap = c.OneBit ? Bilevel(61, 37) : Colour(45, 29);
    TIEPDFBuilder b;
    b.AddPage(200, 200);
    TIOParams params;
    params.PDF_Compression = c.Compression;
    params.JPEG_Quality = 95;
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    b.AddImage(10, 10, 0, 0, bitmap.get(), 0, 1, &params, progress);
    EXPECT_EQ(params.BitsPerSample, c.OneBit ? 1 : 8);
    EXPECT_EQ(params.SamplesPerPixel, c.OneBit ? 1 : 3);
    if (c.OneBit && c.Compression == ioPDF_JPEG) {
      EXPECT_EQ(params.PDF_Compression, ioPDF_G3FAX2D);
    }
    const std::string doc = pdf_test::Save(b);
    if (c.Filter) {
      EXPECT_NE(doc.find(c.Filter), std::string::npos);
    } else {
      EXPECT_EQ(doc.find("/Filter"), std::string::npos);
    }
    EXPECT_NE(doc.find(c.OneBit ? "/ColorSpace /DeviceGray\n/BitsPerComponent 1" : "/ColorSpace /DeviceRGB\n"
                                                                                    "/BitsPerComponent 8"),
              std::string::npos);
    QTemporaryDir dir;
    const QString path = pdf_test::WriteTo(dir, QStringLiteral("image.pdf"), doc);
    EXPECT_QPDF_OK(path);
    const auto images = pdf_test::ExtractImages(dir, path);
    if (!outside_tools::ToolAvailable(QStringLiteral("pdfimages"))) continue;
    ASSERT_EQ(images.size(), 1u);
    const int diff = MaxDifference(*bitmap, images[0]);
    EXPECT_GE(diff, 0) << "size " << images[0].width() << "x" << images[0].height();
    EXPECT_LE(diff, c.Tolerance);
  }
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfimages"))) GTEST_SKIP() << "pdfimages not installed";
}

TEST(PdfImages, TranslucentAlphaBecomesASoftMaskOpaqueAlphaNone) {
  auto translucent = Colour(20, 10);
  TIEBitmap* alpha = translucent->AlphaChannel();
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) static_cast<uint8_t*>(alpha->Scanline(y))[x] = uint8_t(x * 12);
  auto opaque = Colour(20, 10);
  opaque->AlphaChannel();  // every value 255

  TIEPDFBuilder b;
  b.AddPage(100, 100);
  b.AddImage(0, 0, 0, 0, translucent.get(), 0, 1, ioPDF_UNCOMPRESSED);
  b.AddImage(0, 50, 0, 0, opaque.get(), 0, 1, ioPDF_UNCOMPRESSED);
  const std::string doc = pdf_test::Save(b);
  // The mask takes position 0, so the first image is lm1 and the next lm2.
  EXPECT_NE(doc.find("/lm1 Do"), std::string::npos);
  EXPECT_NE(doc.find("/lm2 Do"), std::string::npos);
  EXPECT_EQ(doc.find("/lm0 "), std::string::npos);
  size_t masks = 0;
  for (size_t at = doc.find("/SMask"); at != std::string::npos; at = doc.find("/SMask", at + 1)) ++masks;
  EXPECT_EQ(masks, 1u);
  // The images handed in are read only.
  EXPECT_TRUE(opaque->HasAlphaChannel(false));
  QTemporaryDir dir;
  const QString path = pdf_test::WriteTo(dir, QStringLiteral("mask.pdf"), doc);
  EXPECT_QPDF_OK(path);
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfimages"))) GTEST_SKIP() << "pdfimages not installed";
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
  const QString list = QString::fromUtf8(r.Out);
  EXPECT_TRUE(list.contains(QStringLiteral("smask"))) << list.toStdString();
  // The mask's decoded values are the alpha channel's.
  const auto images = pdf_test::ExtractImages(dir, path);
  bool found = false;
  for (const QImage& im : images) {
    if (im.format() != QImage::Format_Grayscale8 && !im.isGrayscale()) continue;
    const QImage g = im.convertToFormat(QImage::Format_Grayscale8);
    if (g.width() != 20) continue;
    found = true;
    for (int x = 0; x < 20; ++x) EXPECT_EQ(qGray(g.pixel(x, 3)), x * 12) << x;
  }
  EXPECT_TRUE(found);
}

TEST(PdfImages, BoxSizeRule) {
  struct Case {
    int32_t W, H;
    const char* Scale;
  };
  const Case cases[] = {
      {-1, 100, "\n200.00 0. 0. 100.00 0. 0. cm"},
      {0, 0, "\n400.00 0. 0. 200.00 0. 0. cm"},
      {300, -1, "\n300.00 0. 0. 150.00 0. 0. cm"},
      {-50, -20, "\n-50.00 0. 0. -20.00 0. 0. cm"},  // both negative: as given
      {-30, 7, "\n30.00 0. 0. 7.00 0. 0. cm"},
  };
  auto bitmap = Colour(400, 200);
  for (const Case& c : cases) {
    TIEPDFBuilder b;
    b.AddPage(600, 600);
    b.AddImage(0, 0, c.W, c.H, bitmap.get(), 0, 1, ioPDF_UNCOMPRESSED);
    EXPECT_NE(pdf_test::Save(b).find(c.Scale), std::string::npos) << c.W << " " << c.H;
  }
}

TEST(PdfImages, PlacementFragmentsAndRotation) {
  auto bitmap = Colour(10, 10);
  TIEPDFBuilder b;
  b.AddPage(100, 200);
  b.AddImage(10, 20, 40, 30, bitmap.get(), 90, 0.5, ioPDF_UNCOMPRESSED);
  const std::string doc = pdf_test::Save(b);
  // Centre of the box in PDF's bottom-up coordinates: (30, 200 - 20 - 15).
  EXPECT_NE(doc.find("\nq\n1. 0. 0. 1. 30.00 165.00 cm\n0.00 1.00 -1.00 0.00 0 0 cm\n40.00 0. 0. 30.00 0. 0. cm"
                     "\n1. 0. 0. 1. -0.50 -0.50 cm\n/GSF127 gs\n/lm0 Do\nQ"),
            std::string::npos);
  EXPECT_NE(doc.find("/GSF127 << /ca 0.50\n>>"), std::string::npos);
  QTemporaryDir dir;
  EXPECT_QPDF_OK(pdf_test::WriteTo(dir, QStringLiteral("placed.pdf"), doc));
}

TEST(PdfImages, PageSizedAndFittedFromTheRecord) {
  struct Case {
    const char* Name;
    int32_t PaperW, PaperH, Margin, BitmapW, BitmapH;
    bool ShrinkOnly, Centered;
    const char* MediaBox;
    const char* Placement;  // translate to the box centre, then the scale
  };
  const Case cases[] = {
      {"sized from the image", 0, 0, 10, 1100, 550, false, false, "[0 0 740 380 ]",
       "1. 0. 0. 1. 370.00 190.00 cm\n720.00 0. 0. 360.00 0. 0. cm"},
      {"A4 enlarged", 595, 842, 0, 100, 50, false, false, "[0 0 595 842 ]",
       "1. 0. 0. 1. 297.50 693.00 cm\n595.00 0. 0. 298.00 0. 0. cm"},
      {"A4 shrink only", 595, 842, 0, 100, 50, true, false, "[0 0 595 842 ]",
       "1. 0. 0. 1. 50.00 817.00 cm\n100.00 0. 0. 50.00 0. 0. cm"},
      {"A4 shrink only, centred", 595, 842, 0, 100, 50, true, true, "[0 0 595 842 ]",
       "1. 0. 0. 1. 297.00 421.00 cm\n100.00 0. 0. 50.00 0. 0. cm"},
      {"tall image reduced", 200, 200, 0, 50, 400, true, false, "[0 0 200 200 ]",
       "1. 0. 0. 1. 12.50 100.00 cm\n25.00 0. 0. 200.00 0. 0. cm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto bitmap = Colour(c.BitmapW, c.BitmapH);
    TIOParams params;
    params.PDF_PaperWidth = c.PaperW;
    params.PDF_PaperHeight = c.PaperH;
    params.PDF_PageMargin = c.Margin;
    params.PDF_Compression = ioPDF_LZW;
    if (c.ShrinkOnly) params.PDF_ImageOptions.Include(iepioShrinkOnly);
    if (c.Centered) params.PDF_ImageOptions.Include(iepioCentered);
    TIEPDFBuilder b;
    EXPECT_EQ(b.AddPageWithImage(bitmap.get(), &params), 0);
    const std::string doc = pdf_test::Save(b);
    EXPECT_NE(doc.find(std::string("/MediaBox ") + c.MediaBox), std::string::npos);
    EXPECT_NE(doc.find(c.Placement), std::string::npos);
    QTemporaryDir dir;
    EXPECT_QPDF_OK(pdf_test::WriteTo(dir, QStringLiteral("page.pdf"), doc));
  }
}

TEST(PdfImages, RenderedPageShowsTheImage) {
  // One point per pixel at 72 dpi: the rendered page is the image itself.
  auto bitmap = Colour(48, 32);
  TIOParams params;
  params.PDF_PaperWidth = 48;
  params.PDF_PaperHeight = 32;
  params.PDF_Compression = ioPDF_LZW;
  TIEPDFBuilder b;
  b.AddPageWithImage(bitmap.get(), &params);
  QTemporaryDir dir;
  const QString path = pdf_test::WriteTo(dir, QStringLiteral("render.pdf"), pdf_test::Save(b));
  for (const QString& renderer : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
    const QImage page = pdf_test::Render(dir, path, 72, renderer);
    if (page.isNull()) continue;
    // Poppler resamples even at one pixel per point (a row may shift by one);
    // MuPDF draws the pixels as they are.
    if (renderer == QStringLiteral("mutool")) {
      EXPECT_LE(MaxDifference(*bitmap, page), 2);
    } else {
      EXPECT_LE(MeanDifference(*bitmap, page), 4.0);
    }
  }
}

TEST(PdfImages, EmptyOrUnsupportedBitmapsRefused) {
  TIEPDFBuilder b;
  b.AddPage(100, 100);
  TIEBitmap empty;
  TIEBitmap grey(10, 10, ie8g);
  struct Case {
    TIEBitmap* Bitmap;
    const char* Message;
  };
  const Case cases[] = {{&empty, "PDF image of an empty image"},
                        {&grey, "PDF images take 1-bit or 24-bit images only"}};
  for (const Case& c : cases) {
    try {
      b.AddImage(0, 0, 0, 0, c.Bitmap, 0, 1, ioPDF_LZW);
      ADD_FAILURE() << "accepted";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
    }
  }
}

}  // namespace
