// PDF pages against pdftoppm: the same size at a resolution and the same
// pixels within a small tolerance; documents made in the test (by hand, by
// ImageMagick and by Ghostscript for encryption) and broken ones, which must
// fail with their message.
#include "imaging/mio/pdf_source.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/tests/pdf_test_support.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace outside_tools;
using pdf_test::MakePdf;
using pdf_test::TPage;

namespace {

bool OpenBytes(TIEPdfDocument& Doc, const QByteArray& Bytes, const AnsiString& Password = AnsiString()) {
  TMemoryStream m;
  if (!Bytes.isEmpty()) m.WriteBuffer(Bytes.constData(), Bytes.size());
  m.SetPosition(0);
  return Doc.Open(&m, Password);
}

// The largest and the mean difference of two renderings of one page.
struct TDiff {
  int Max = 0;
  double Mean = 0;
};

TDiff Compare(TIEBitmap& Ours, const TPnm& Theirs) {
  TDiff d;
  int64_t sum = 0;
  for (int32_t y = 0; y < Theirs.Height; ++y) {
    const auto* o = static_cast<const uint8_t*>(Ours.Scanline(y));
    const uint8_t* t = Theirs.Row(y);
    for (int32_t x = 0; x < Theirs.Width; ++x) {
      // Ours is B, G, R; pdftoppm's R, G, B.
      for (int c = 0; c < 3; ++c) {
        const int diff = std::abs(int(o[x * 3 + 2 - c]) - int(t[x * 3 + c]));
        d.Max = std::max(d.Max, diff);
        sum += diff;
      }
    }
  }
  d.Mean = double(sum) / (double(Theirs.Width) * Theirs.Height * 3);
  return d;
}

// pdftoppm's rendering of page Index (zero-based) at Dpi.
bool Pdftoppm(const QString& Pdf, int Index, int Dpi, TPnm& Out) {
  const QString page = QString::number(Index + 1);
  const TToolResult r = RunInstalledTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(Dpi),
                                                                      QStringLiteral("-f"), page, QStringLiteral("-l"),
                                                                      page, QStringLiteral("-singlefile"), Pdf});
  return r.Ok() && ParsePnm(r.Out, Out);
}

const std::vector<TPage> kThreePages = {{200, 100, 1, 0, 0}, {612, 792, 0, 0.5, 1}, {90, 300, 0.2, 0.8, 0.2}};

}  // namespace

TEST(PdfSource, PageCountSizesAndInformation) {
  TIEPdfDocument doc;
  ASSERT_TRUE(OpenBytes(doc, MakePdf(kThreePages))) << doc.LastError().toStdString();
  EXPECT_EQ(doc.PageCount(), 3);
  struct Case {
    int Page;
    double Dpi;
    int W, H;
  } cases[] = {{0, 72, 200, 100}, {0, 144, 400, 200}, {1, 150, 1275, 1650}, {2, 300, 375, 1250}, {2, 36, 45, 150}};
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    ASSERT_TRUE(doc.PageSize(c.Page, c.Dpi, c.Dpi, w, h));
    EXPECT_EQ(w, c.W) << c.Page << " at " << c.Dpi;
    EXPECT_EQ(h, c.H) << c.Page << " at " << c.Dpi;
  }
  int32_t w = 0, h = 0;
  EXPECT_FALSE(doc.PageSize(3, 72, 72, w, h));
  EXPECT_EQ(doc.LastError(), QStringLiteral("PDF page 3 does not exist (the document has 3 pages)"));
  EXPECT_FALSE(doc.PageSize(0, 0, 72, w, h));
  EXPECT_TRUE(doc.LastError().startsWith(QStringLiteral("Unusable PDF resolution")));

  TIOParams params;
  doc.FillInfo(&params);
  EXPECT_EQ(params.PDF_Title, QStringLiteral("Test title"));
  EXPECT_EQ(params.PDF_Author, QStringLiteral("Tester"));
  EXPECT_EQ(params.PDF_Producer, QStringLiteral("pdf_test"));
  EXPECT_EQ(params.PDF_CreateDate, QStringLiteral("D:20240102030405Z"));
  EXPECT_EQ(params.PDF_FileVersion, QStringLiteral("1.5"));
}

TEST(PdfSource, RenderedPagesMatchPdftoppm) {
  if (!ToolAvailable(QStringLiteral("pdftoppm"))) GTEST_SKIP() << "pdftoppm is not installed";
  QTemporaryDir dir;
  const QString handmade = dir.filePath(QStringLiteral("pages.pdf"));
  ASSERT_TRUE(WriteFileBytes(handmade, MakePdf(kThreePages)));

  // A photo-like picture placed by ImageMagick as the page's image.
  QString picture;
  if (ToolAvailable(QStringLiteral("convert"))) {
    QImage img(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    const QString png = dir.filePath(QStringLiteral("p.png"));
    img.save(png);
    picture = dir.filePath(QStringLiteral("picture.pdf"));
    if (!RunInstalledTool(QStringLiteral("convert"), {png, picture}).Ok()) picture.clear();
  }

  struct Case {
    QString File;
    int Page;
    int Dpi;
  };
  std::vector<Case> cases = {{handmade, 0, 72}, {handmade, 1, 50}, {handmade, 2, 150}};
  if (!picture.isEmpty()) cases.push_back({picture, 0, 144});
  for (const Case& c : cases) {
    TIEPdfDocument doc;
    ASSERT_TRUE(doc.OpenFile(c.File, AnsiString())) << doc.LastError().toStdString();
    TIEBitmap ours;
    ASSERT_TRUE(doc.RenderPage(c.Page, c.Dpi, c.Dpi, &ours)) << doc.LastError().toStdString();
    TPnm theirs;
    ASSERT_TRUE(Pdftoppm(c.File, c.Page, c.Dpi, theirs));
    ASSERT_EQ(ours.Width(), theirs.Width) << c.Page;
    ASSERT_EQ(ours.Height(), theirs.Height) << c.Page;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(doc.PageSize(c.Page, c.Dpi, c.Dpi, w, h));
    EXPECT_EQ(w, ours.Width());
    EXPECT_EQ(h, ours.Height());
    EXPECT_EQ(ours.PixelFormat(), ie24RGB);
    const TDiff d = Compare(ours, theirs);
    EXPECT_LE(d.Max, 16) << c.File.toStdString() << " page " << c.Page;
    EXPECT_LT(d.Mean, 0.5) << c.File.toStdString() << " page " << c.Page;
  }

  // A size asked in pixels is the size given, whatever the page's aspect.
  TIEPdfDocument doc;
  ASSERT_TRUE(doc.OpenFile(handmade, AnsiString()));
  TIEBitmap sized;
  double dx = 0, dy = 0;
  ASSERT_TRUE(doc.RenderPageAtSize(0, 300, 300, &sized, dx, dy));
  EXPECT_EQ(sized.Width(), 300);
  EXPECT_EQ(sized.Height(), 300);
  EXPECT_DOUBLE_EQ(dx, 108.0);
  EXPECT_DOUBLE_EQ(dy, 216.0);
  ASSERT_TRUE(doc.RenderPageAtSize(0, 0, 300, &sized, dx, dy));
  EXPECT_EQ(dx, kIEPdfDefaultDpi);
  EXPECT_EQ(sized.Width(), 417);
}

TEST(PdfSource, EncryptedDocumentsNeedTheirPassword) {
  if (!ToolAvailable(QStringLiteral("gs"))) GTEST_SKIP() << "gs is not installed";
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.pdf")), locked = dir.filePath(QStringLiteral("locked.pdf"));
  ASSERT_TRUE(WriteFileBytes(plain, MakePdf({{100, 100, 0, 0, 1}})));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                                                      QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
                                                      QStringLiteral("-sDEVICE=pdfwrite"),
                                                      QStringLiteral("-sOwnerPassword=own"),
                                                      QStringLiteral("-sUserPassword=usr"),
                                                      QStringLiteral("-o"), locked, plain})
                  .Ok());
  struct Case {
    const char* Password;
    const char* Message;  // empty: opens
  } cases[] = {{"", "The PDF document is encrypted: a password is needed"},
               {"bad", "Wrong password for the encrypted PDF document"},
               {"usr", ""},
               {"own", ""}};
  for (const Case& c : cases) {
    TIEPdfDocument doc;
    const bool ok = doc.OpenFile(locked, c.Password);
    EXPECT_EQ(ok, *c.Message == 0) << c.Password;
    EXPECT_EQ(doc.LastError(), QString::fromUtf8(c.Message)) << c.Password;
    EXPECT_EQ(doc.PageCount(), ok ? 1 : 0);
    if (ok) {
      TIEBitmap b;
      EXPECT_TRUE(doc.RenderPage(0, 72, 72, &b));
      EXPECT_EQ(b.Width(), 100);
    }
  }
}

TEST(PdfSource, BrokenAndHostileDocumentsFailWithAMessage) {
  const QByteArray good = MakePdf(kThreePages);
  QByteArray hugeBox = MakePdf({{200, 100}});
  hugeBox.replace("/MediaBox [0 0 200 100]", "/MediaBox [0 0 90000000 90000000]");
  QByteArray liarCount = MakePdf({{200, 100}});
  liarCount.replace("/Count 1", "/Count 2000000000");

  struct Case {
    const char* What;
    QByteArray Bytes;
    const char* OpenMessage;  // empty: may open; every page must then render or fail with a message
  } cases[] = {
      {"empty", QByteArray(), "The PDF document is empty"},
      {"not a pdf", QByteArray("GIF89a not a document at all"), "Not a PDF document"},
      {"header only", QByteArray("%PDF-1.4\n"), "The PDF document is damaged and cannot be read"},
      {"truncated", good.left(good.size() / 2), ""},
      {"garbage after the header", QByteArray("%PDF-1.7\n") + QByteArray(5000, '\xAB'), ""},
      {"huge page", hugeBox, ""},
      {"page count that lies", liarCount, ""},
  };
  for (const Case& c : cases) {
    TIEPdfDocument doc;
    const bool opened = OpenBytes(doc, c.Bytes);
    if (*c.OpenMessage != 0) {
      EXPECT_FALSE(opened) << c.What;
      EXPECT_EQ(doc.LastError(), QString::fromUtf8(c.OpenMessage)) << c.What;
      EXPECT_EQ(doc.PageCount(), 0) << c.What;
      continue;
    }
    if (!opened) {
      EXPECT_FALSE(doc.LastError().isEmpty()) << c.What;
      continue;
    }
    for (int32_t i = 0; i < std::min(doc.PageCount(), 4); ++i) {
      TIEBitmap b;
      if (!doc.RenderPage(i, 72, 72, &b)) {
        EXPECT_FALSE(doc.LastError().isEmpty()) << c.What;
      }
    }
  }

  TIEPdfDocument huge;
  ASSERT_TRUE(OpenBytes(huge, hugeBox));
  TIEBitmap b;
  EXPECT_FALSE(huge.RenderPage(0, 72, 72, &b));
  EXPECT_EQ(huge.LastError(),
            QStringLiteral("PDF page 0 is too large to render at 72 x 72 dpi (90000000 x 90000000 pixels)"));
  EXPECT_EQ(b.Width(), 0) << "nothing allocated";
}
