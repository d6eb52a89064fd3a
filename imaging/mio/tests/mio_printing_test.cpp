// Contact sheets of frames: how many sheets a grid needs, which frames land
// in which cell, refusals of grids that cannot be laid out, and printer
// pages read back from a PDF file by pdfinfo.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/ie_printer.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/pixel/color_packing.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Frame i is a 40 x 20 rectangle of its own grey-blue shade.
TColor Shade(int32_t i) { return TColor(0x800000 | (i * 10)); }

void AddFrames(TIEMultiBitmap& Frames, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    TIEBitmap b(40, 20, Shade(i), 255);
    Frames.AppendImage(&b);
  }
}

// The red value at the centre of cell (c, r) of a 4 x 5 grid on a 400 x 500
// sheet without margins or spaces (cells of 100 x 100).
int RedAt(TIEBitmap& Sheet, int c, int r) { return Sheet.GetPixels_ie24RGB(c * 100 + 50, r * 100 + 50).r; }

TEST(ContactSheet, SheetsAndTheFramesOnThem) {
  TIEMultiBitmap frames;
  AddFrames(frames, 23);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  EXPECT_EQ(mio->PrintImagesToBitmap(nullptr, 400, 500, 4, 5, 0, 0, false, 0, 0, false, false, false, 0xFFFFFF, 0,
                                     String(), 0, 0, 0, false),
            2);
  TIEBitmap sheet;
  for (int32_t page : {0, 1}) {
    SCOPED_TRACE(page);
    mio->PrintImagesToBitmap(&sheet, 400, 500, 4, 5, 0, 0, false, 0, 0, false, false, false, 0xFFFFFF, 0, String(),
                             0, 0, page, false);
    ASSERT_EQ(sheet.Width(), 400);
    const int32_t onSheet = page == 0 ? 20 : 3;
    for (int32_t cell = 0; cell < 20; ++cell) {
      const int expected = cell < onSheet ? (Shade(page * 20 + cell) & 0xFF) : 255;
      EXPECT_EQ(RedAt(sheet, cell % 4, cell / 4), expected) << "cell " << cell;
    }
  }
  EXPECT_EQ(mio->ProgressTask(), ietUnknown);
}

TEST(ContactSheet, GridsThatCannotBeLaidOutAreRefused) {
  TIEMultiBitmap frames;
  AddFrames(frames, 2);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  TIEBitmap sheet;
  struct Case {
    const char* Name;
    int32_t Columns, Rows, Width, Margin;
    const char* Message;
  };
  const Case cases[] = {
      {"no columns", 0, 5, 400, 0, "A contact sheet needs at least one column and one row"},
      {"no rows", 4, 0, 400, 0, "A contact sheet needs at least one column and one row"},
      {"margins fill the sheet", 4, 5, 400, 200, "The margins and spaces leave no room on the page for the cells"},
      {"no width", 4, 5, 0, 0, "A contact sheet image needs a width and a height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      mio->PrintImagesToBitmap(&sheet, c.Width, 500, c.Columns, c.Rows, 0, 0, false, c.Margin, 0, false, false,
                               false, 0xFFFFFF, 0, String(), 0, 0, 0, false);
      ADD_FAILURE() << "no error";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
    }
  }
}

// 23 frames in cells of 4 x 5 on printer pages: two pages in the PDF file.
TEST(ContactSheet, PrinterPagesInAPdfFile) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
    GTEST_SKIP() << "poppler-utils (pdfinfo) not installed";
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
  QPrinter& p = IEPrinter().Printer();
  p.setOutputFormat(QPrinter::PdfFormat);
  p.setOutputFileName(pdf);
  p.setPageSize(QPageSize(QPageSize::A4));
  TIEMultiBitmap frames;
  AddFrames(frames, 23);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  mio->PrintImages(nullptr, 4, 5, 0.1, 0.1, false, 0.5, 0.5, 0.5, 0.5, true, false, false, 0, QStringLiteral("Sheet###"),
                   3, 0, false);
  EXPECT_FALSE(IEPrinter().Printing());
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_TRUE(info.waitForFinished(60000));
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("595 x 842 pts (A4)"))) << out.toStdString();
}

}  // namespace
