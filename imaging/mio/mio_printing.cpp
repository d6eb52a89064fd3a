// Printing frames: one per page through a single-image component, or many
// as a contact sheet of cells on printer pages or on a bitmap.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/ie_printer.h"
#include "imaging/io/io_print_dialogs.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/pixel/text_helpers.h"
#include "platform/rtl/sysutils.h"
#include "platform/graphics/canvas.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A frame's bitmap, borrowed for one scope and given back unchanged.
class TBorrowedFrame {
 public:
  TBorrowedFrame(TVazuzAdMIO* MIO, int32_t Index, bool FullResolution)
      : fMIO(MIO), fIndex(Index), fBitmap(MIO->GetFrameBitmap(Index, FullResolution)) {
    if (fBitmap == nullptr) throw EIEException(String::fromLatin1("Bitmap is unavailable"));
  }
  ~TBorrowedFrame() { fMIO->ReleaseFrameBitmap(fIndex, false); }
  TBorrowedFrame(const TBorrowedFrame&) = delete;
  TBorrowedFrame& operator=(const TBorrowedFrame&) = delete;
  TIEBitmap* Bitmap() const { return fBitmap; }

 private:
  TVazuzAdMIO* fMIO;
  int32_t fIndex;
  TIEBitmap* fBitmap;
};



void CheckGrid(int32_t Columns, int32_t Rows) {
  if (Columns < 1 || Rows < 1)
    throw EIEException(String::fromLatin1("A contact sheet needs at least one column and one row"));
}

// A temporary single-image component for frame Index, with this
// component's printing options and the frame's resolution.
std::unique_ptr<TVazuzAdIO> FrameIO(TVazuzAdMIO* MIO, int32_t Index, TIEBitmap* Bitmap) {
  auto io = TVazuzAdIO::CreateFromBitmap(Bitmap);
  if (TIOParams* p = MIO->Params(Index)) {
    io->Params()->SetDpiX(p->DpiX());
    io->Params()->SetDpiY(p->DpiY());
  }
  io->SetPrintingMaintainAR(MIO->PrintingMaintainAR());
  io->SetPrintingFilterOnSubsampling(MIO->PrintingFilterOnSubsampling());
  return io;
}

}  // namespace

void TVazuzAdMIO::PrintImagePos(int32_t ImageIndex, TCanvas* PrtCanvas, double x, double y, double Width,
                                double Height, double GammaCorrection, bool PrintAnnotations) {
  TBorrowedFrame frame(this, ImageIndex, true);
  auto io = FrameIO(this, ImageIndex, frame.Bitmap());
  io->PrintImagePos(PrtCanvas, x, y, Width, Height, GammaCorrection, PrintAnnotations, false);
}

void TVazuzAdMIO::PrintImage(int32_t ImageIndex, TCanvas* PrtCanvas, double MarginLeft, double MarginTop,
                             double MarginRight, double MarginBottom, TIEVerticalPos VerticalPos,
                             TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth, double SpecHeight,
                             double GammaCorrection, bool PrintAnnotations, const String& Heading,
                             int32_t HeadingHeight, TColor HeadingColor, bool AutoOrient) {
  const bool onPrinter = PrtCanvas == nullptr;
  TIEPrintJob job(PrtCanvas);
  std::vector<int32_t> frames;
  const int32_t count = IEMBitmap() ? IEMBitmap()->Count() : 0;
  if (ImageIndex == -9) {
    if (fMView == nullptr) {
      if (count > 0) frames.push_back(0);
    } else {
      std::vector<bool> selected(size_t(count), false);
      for (int32_t i = 0; i < fMView->MultiSelectedImagesCount(); ++i) {
        const int32_t f = fMView->MultiSelectedImages(i);
        if (f >= 0 && f < count) selected[size_t(f)] = true;
      }
      for (int32_t f = 0; f < count; ++f)
        if (selected[size_t(f)]) frames.push_back(f);
    }
  } else if (ImageIndex == -7) {
    for (int32_t f = 0; f < count; ++f) frames.push_back(f);
  } else {
    frames.push_back(ImageIndex);
  }
  bool printed = false;
  for (int32_t f : frames) {
    if (printed && (onPrinter || IsPrinterPage(PrtCanvas))) IEPrinter().NewPage();
    TBorrowedFrame frame(this, f, true);
    auto io = FrameIO(this, f, frame.Bitmap());
    io->PrintImage(PrtCanvas, MarginLeft, MarginTop, MarginRight, MarginBottom, VerticalPos, HorizontalPos, Size,
                   SpecWidth, SpecHeight, GammaCorrection, PrintAnnotations, false, Heading, HeadingHeight,
                   HeadingColor, AutoOrient);
    printed = true;
  }
}

void TVazuzAdMIO::PrintImagesEx(TCanvas* PrtCanvas, int32_t DpiX, int32_t DpiY, double PageWidth,
                                double PageHeight, bool SingleSheet, int32_t Columns, int32_t Rows,
                                double HorizSpace, double VertSpace, bool PrintSelected, double MarginLeft,
                                double MarginTop, double MarginRight, double MarginBottom, bool CellBorder,
                                bool ShowText, bool DropShadow, TColor BorderColor, TColor BackgroundColor,
                                const String& Heading, int32_t HeadingHeight, TColor HeadingColor, int32_t PageNo,
                                bool ImageBorder) {
  (void)ShowText, (void)DropShadow, (void)BackgroundColor;
  CheckGrid(Columns, Rows);
  if (DpiX < 1 || DpiY < 1) throw EIEException(String::fromLatin1("The page has no resolution to print at"));
  fAborting = false;
  SetProgressTask(ietPrinting);
  struct TFinish {
    TVazuzAdMIO* M;
    ~TFinish() { M->DoFinishWork(); }
  } finish{this};

  int32_t sheet = PageNo < 0 ? 0 : PageNo;
  double band = 0;
  auto drawHeading = [&](int32_t p) {
    String text = Heading;
    if (p == 0)
      text.remove(QStringLiteral("###"));
    else
      text.replace(QStringLiteral("###"), QStringLiteral(" Page %1").arg(p + 1));
    band = 0;
    if (text.isEmpty()) return;
    TFont* font = PrtCanvas->Font();
    font->Style = TFontStyles{fsBold};
    font->SetHeight(int32_t(std::lround(DpiY * PageHeight * HeadingHeight / 100.0)));
    font->Color = HeadingColor;
    const double avail = PageWidth - MarginLeft - MarginRight;
    text = ShortenTextToWidth(text, 0, PrtCanvas, int32_t(std::lround(avail * DpiX)));
    const TSize ext = PrtCanvas->TextExtent(text);
    band = double(ext.cy) / DpiY + HorizSpace;
    PrtCanvas->Brush()->Style = bsClear;
    PrtCanvas->TextOut(int32_t(std::trunc((MarginLeft + (avail - double(ext.cx) / DpiX) / 2) * DpiX)),
                       int32_t(std::trunc(MarginTop * DpiY)), text);
  };
  drawHeading(sheet);

  const double cellW = (PageWidth - (MarginLeft + MarginRight + (Columns - 1) * HorizSpace)) / Columns;
  const double cellH = (PageHeight - (MarginTop + band + MarginBottom + (Rows - 1) * VertSpace)) / Rows;
  if (!(cellW > 0) || !(cellH > 0))
    throw EIEException(String::fromLatin1("The margins and spaces leave no room on the page for the cells"));

  std::vector<int32_t> list;
  const int32_t frames = IEMBitmap() ? IEMBitmap()->Count() : 0;
  if (PrintSelected && fMView != nullptr) {
    for (int32_t i = 0; i < fMView->MultiSelectedImagesCount(); ++i) list.push_back(fMView->MultiSelectedImages(i));
  } else {
    for (int32_t f = 0; f < frames; ++f) list.push_back(f);
  }
  const int64_t first = PageNo >= 1 ? int64_t(PageNo) * Columns * Rows : 0;
  int64_t count = int64_t(list.size()) - first;
  if (SingleSheet) count = std::min<int64_t>(count, int64_t(Columns) * Rows);
  int32_t column = 0, row = 0;
  int64_t remaining = count;
  TIEBitmap cell;
  for (int64_t i = first; i < first + count; ++i) {
    const int32_t f = list[size_t(i)];
    {
      TBorrowedFrame frame(this, f, !SingleSheet);
      cell.Assign(frame.Bitmap());
    }
    const double cellX = MarginLeft + column * (cellW + HorizSpace);
    const double cellY = MarginTop + band + row * (cellH + VertSpace);
    if (cell.Width() > 0 && cell.Height() > 0) {
      const double w = cell.Width(), h = cell.Height();
      const double scale = std::min(cellW / (w / DpiX), cellH / (h / DpiY));
      const double imgW = w / DpiX * scale, imgH = h / DpiY * scale;
      const double imgX = cellX + (cellW - imgW) / 2, imgY = cellY + (cellH - imgH) / 2;
      auto io = TVazuzAdIO::CreateFromBitmap(&cell);
      io->SetPrintingFilterOnSubsampling(fPrintingFilterOnSubsampling);
      io->PrintImagePosEx(&cell, PrtCanvas, DpiX, DpiY, imgX, imgY, imgW, imgH, 1.0, fPrintingMaintainAR);
      if (CellBorder || ImageBorder) {
        PrtCanvas->Pen()->Color = BorderColor;
        PrtCanvas->Pen()->Style = psSolid;
        PrtCanvas->Brush()->Style = bsClear;
        auto frameRect = [&](double X, double Y, double W, double H) {
          PrtCanvas->Rectangle(int32_t(std::trunc(X * DpiX)) - 1, int32_t(std::trunc(Y * DpiY)) - 1,
                               int32_t(std::trunc((X + W) * DpiX)) + 1, int32_t(std::trunc((Y + H) * DpiY)) + 1);
        };
        if (CellBorder) frameRect(cellX, cellY, cellW, cellH);
        if (ImageBorder) frameRect(imgX, imgY, imgW, imgH);
      }
    }
    --remaining;
    if (++column == Columns) {
      column = 0;
      if (++row == Rows) {
        row = 0;
        if (!SingleSheet && remaining > 0) {
          ++sheet;
          if (IsPrinterPage(PrtCanvas)) IEPrinter().NewPage();
          drawHeading(sheet);
        }
      }
    }
    if (OnProgress) OnProgress(this, int32_t(std::trunc(double(i - first) / double(count) * 100)));
    if (fAborting) break;
  }
}

void TVazuzAdMIO::PrintImages(TCanvas* PrtCanvas, int32_t Columns, int32_t Rows, double HorizSpace,
                              double VertSpace, bool PrintSelected, double MarginLeft, double MarginTop,
                              double MarginRight, double MarginBottom, bool CellBorder, bool ShowText,
                              bool DropShadow, TColor BorderColor, const String& Heading, int32_t HeadingHeight,
                              TColor HeadingColor, bool ImageBorder) {
  CheckGrid(Columns, Rows);
  // Unlike the bare routine, a call with no running job starts one, so that
  // the pages it adds have a document to go to.
  TIEPrintJob job(PrtCanvas);
  TIEPrinter& printer = IEPrinter();
  const bool printerPage = IsPrinterPage(PrtCanvas);
  const int32_t dpiX = printerPage ? printer.DpiX() : TFont::PixelsPerInch;
  const int32_t dpiY = printerPage ? printer.DpiY() : TFont::PixelsPerInch;
  const double pageW = double(printerPage ? printer.PageWidth() : PrtCanvas->Size().cx) / dpiX;
  const double pageH = double(printerPage ? printer.PageHeight() : PrtCanvas->Size().cy) / dpiY;
  PrintImagesEx(PrtCanvas, dpiX, dpiY, pageW, pageH, false, Columns, Rows, HorizSpace, VertSpace, PrintSelected,
                MarginLeft, MarginTop, MarginRight, MarginBottom, CellBorder, ShowText, DropShadow, BorderColor,
                0xFFFFFF, Heading, HeadingHeight, HeadingColor, 0, ImageBorder);
}

int32_t TVazuzAdMIO::PrintImagesToBitmap(TIEBitmap* Dest, int32_t iImageWidth, int32_t iImageHeight,
                                         int32_t iColumns, int32_t iRows, int32_t iHorzSpace, int32_t iVertSpace,
                                         bool bPrintSelectedOnly, int32_t iHorzMargin, int32_t iVertMargin,
                                         bool CellBorder, bool ShowText, bool DropShadow, TColor BackgroundColor,
                                         TColor BorderColor, const String& Heading, int32_t HeadingHeight,
                                         TColor HeadingColor, int32_t iPageNo, bool ImageBorder) {
  CheckGrid(iColumns, iRows);
  const int32_t count = bPrintSelectedOnly && fMView ? fMView->MultiSelectedImagesCount()
                        : IEMBitmap()                ? IEMBitmap()->Count()
                                                     : 0;
  const int32_t perSheet = iColumns * iRows;
  const int32_t sheets = count / perSheet + (count % perSheet ? 1 : 0);
  if (Dest == nullptr) return sheets;
  if (iImageWidth < 1 || iImageHeight < 1)
    throw EIEException(String::fromLatin1("A contact sheet image needs a width and a height"));
  int32_t resX = 1, resY = 1;
  if (Dest->ParamsEnabled()) {
    resX = std::max(1, Dest->Params()->DpiX());
    resY = std::max(1, Dest->Params()->DpiY());
  }
  Dest->Allocate(iImageWidth, iImageHeight, ie24RGB);
  Dest->Fill(double(BackgroundColor));
  PrintImagesEx(Dest->Canvas(), resX, resY, double(iImageWidth) / resX, double(iImageHeight) / resY, true, iColumns,
                iRows, double(iHorzSpace) / resX, double(iVertSpace) / resY, bPrintSelectedOnly,
                double(iHorzMargin) / resX, double(iVertMargin) / resY, double(iHorzMargin) / resX,
                double(iVertMargin) / resY, CellBorder, ShowText, DropShadow, BorderColor, BackgroundColor, Heading,
                HeadingHeight, HeadingColor, iPageNo, ImageBorder);
  DoFinishWork();
  return sheets;
}

bool TVazuzAdMIO::DoPrintPreviewDialog(const String& TaskName, bool PrintAnnotations, const String& Caption,
                                       bool ThumbnailPrinting) {
  if (fResetPrinter && !IECheckPrinter()) return false;
  TIEPrintPreviewDialogs* dialogs = IEPrintPreviewDialogs();
  if (!dialogs) throw EIEException(String::fromLatin1("Print preview dialogs are not available"));
  if (ThumbnailPrinting) fPrintPreviewParams.PrintThumbnails = true;
  TIEPrintPreviewRequest request;
  request.Params = &fPrintPreviewParams;
  request.Thumbnails = true;
  request.TaskName = IEDefaultPrintTaskName(TaskName);
  request.Caption = Caption.isEmpty() ? String::fromLatin1("Print") : Caption;
  request.PrintAnnotations = PrintAnnotations;
  request.MaintainAR = fPrintingMaintainAR;
  request.Draw = [this, PrintAnnotations](TCanvas* Canvas, int32_t Dpi, double PageWidth, double PageHeight) {
    const TIOPrintPreviewParams& p = fPrintPreviewParams;
    const auto v = TIEVerticalPos(p.Position / 3);
    const auto h = TIEHorizontalPos(p.Position % 3);
    if (p.PrintThumbnails && Canvas == nullptr) {
      PrintImages(nullptr, p.ThumbnailColumns, p.ThumbnailRows, p.ThumbnailSpacing, p.ThumbnailSpacing,
                  p.PrintSelected, p.MarginLeft, p.MarginTop, p.MarginRight, p.MarginBottom,
                  p.ThumbnailStyle == ptCellBorder, p.ThumbnailShowText, p.ThumbnailStyle == ptSoftShadow, 0,
                  String(), 0, 0, p.ThumbnailStyle == ptBorder);
    } else if (p.PrintThumbnails) {
      PrintImagesEx(Canvas, Dpi, Dpi, PageWidth, PageHeight, true, p.ThumbnailColumns, p.ThumbnailRows,
                    p.ThumbnailSpacing, p.ThumbnailSpacing, p.PrintSelected, p.MarginLeft, p.MarginTop,
                    p.MarginRight, p.MarginBottom, p.ThumbnailStyle == ptCellBorder, p.ThumbnailShowText,
                    p.ThumbnailStyle == ptSoftShadow, 0, 0xFFFFFF, String(), 0, 0, 0, p.ThumbnailStyle == ptBorder);
    } else if (Canvas == nullptr) {
      PrintImage(p.PrintSelected ? -9 : -7, nullptr, p.MarginLeft, p.MarginTop, p.MarginRight, p.MarginBottom, v, h,
                 TIESize(p.Size), p.Width, p.Height, p.Gamma, PrintAnnotations, String(), 0, 0, false);
    } else if (IEMBitmap() && IEMBitmap()->Count() > 0) {
      // The preview shows the first page: the first frame.
      TBorrowedFrame frame(this, 0, false);
      auto io = FrameIO(this, 0, frame.Bitmap());
      io->PrintImageEx(frame.Bitmap(), Canvas, Dpi, Dpi, PageWidth, PageHeight, p.MarginLeft, p.MarginTop,
                       p.MarginRight, p.MarginBottom, v, h, TIESize(p.Size), p.Width, p.Height, p.Gamma, String(), 0,
                       0, false, 0, false);
    }
  };
  return dialogs->Execute(request);
}

void TVazuzAdMIO::PrintImagesToFile(const String& sFilename, int32_t iJpegQuality, int32_t iImageWidth,
                                    int32_t iImageHeight, int32_t iColumns, int32_t iRows, int32_t iHorzSpace,
                                    int32_t iVertSpace, bool bPrintSelectedOnly, int32_t iHorzMargin,
                                    int32_t iVertMargin, bool CellBorder, bool ShowText, bool DropShadow,
                                    TColor BackgroundColor, TColor BorderColor, const String& Heading,
                                    int32_t HeadingHeight, TColor HeadingColor, int32_t iPageNo, bool ImageBorder) {
  SetAborting(false);
  SetProgressTask(ietPrinting);
  struct TFinish {
    TVazuzAdMIO* M;
    ~TFinish() { M->DoFinishWork(); }
  } finish{this};
  const auto sheet = [&](int32_t Page, const String& Name) {
    TIEBitmap b;
    PrintImagesToBitmap(&b, iImageWidth, iImageHeight, iColumns, iRows, iHorzSpace, iVertSpace, bPrintSelectedOnly,
                        iHorzMargin, iVertMargin, CellBorder, ShowText, DropShadow, BackgroundColor, BorderColor,
                        Heading, HeadingHeight, HeadingColor, Page, ImageBorder);
    auto io = TVazuzAdIO::CreateFromBitmap(&b);
    io->Params()->JPEG_Quality = iJpegQuality;
    io->SaveToFile(Name);
    if (io->Aborting()) throw EIEException(String::fromLatin1("Unable to save to %1").arg(Name));
  };
  if (iPageNo >= 0) return sheet(iPageNo, sFilename);
  const int32_t sheets = PrintImagesToBitmap(nullptr, iImageWidth, iImageHeight, iColumns, iRows, iHorzSpace,
                                             iVertSpace, bPrintSelectedOnly, iHorzMargin, iVertMargin, CellBorder,
                                             ShowText, DropShadow, BackgroundColor, BorderColor, Heading,
                                             HeadingHeight, HeadingColor, 0, ImageBorder);
  const String ext = ExtractFileExt(sFilename);
  for (int32_t s = 0; s < sheets && !Aborting(); ++s) {
    sheet(s, s == 0 ? sFilename : ChangeFileExt(sFilename, String::fromLatin1("_%1%2").arg(s + 1).arg(ext)));
    if (OnProgress) OnProgress(this, int32_t(std::trunc(double(s) / sheets * 100)));
  }
}

bool TVazuzAdMIO::DoSavePreviewDialog(const String& Caption, const String& Heading) {
  TIEPrintPreviewDialogs* dialogs = IEPrintPreviewDialogs();
  if (!dialogs) throw EIEException(String::fromLatin1("Print preview dialogs are not available"));
  String heading = Heading;
  TIEPrintPreviewRequest request;
  request.Params = &fPrintPreviewParams;
  request.Thumbnails = true;
  request.SaveSheets = true;
  request.Heading = &heading;
  request.Caption = Caption.isEmpty() ? String::fromLatin1("Save Contact Sheets") : Caption;
  const auto grid = [this](double Scale) {
    const TIOPrintPreviewParams& p = fPrintPreviewParams;
    struct {
      int32_t Margin, Spacing;
      bool CellBorder, DropShadow, ImageBorder;
    } g{int32_t(std::lround(p.ContactSheetMargins * Scale)), int32_t(std::lround(p.ContactSheetSpacing * Scale)),
        p.ThumbnailStyle == ptCellBorder, p.ThumbnailStyle == ptSoftShadow, p.ThumbnailStyle == ptBorder};
    return g;
  };
  request.Draw = [this, grid, &heading](TCanvas* Canvas, int32_t, double PageWidth, double PageHeight) {
    const TIOPrintPreviewParams& p = fPrintPreviewParams;
    if (!Canvas || p.ContactSheetWidth < 1) return;
    const auto g = grid(PageWidth / p.ContactSheetWidth);
    PrintImagesEx(Canvas, 1, 1, PageWidth, PageHeight, true, p.ThumbnailColumns, p.ThumbnailRows, g.Spacing,
                  g.Spacing, p.PrintSelected, g.Margin, g.Margin, g.Margin, g.Margin, g.CellBorder, p.ThumbnailShowText,
                  g.DropShadow, 0, 0xFFFFFF, heading, p.HeadingSize, p.HeadingColor, 0, g.ImageBorder);
  };
  request.Save = [this, grid, &heading](const String& FileName) {
    const TIOPrintPreviewParams& p = fPrintPreviewParams;
    const auto g = grid(1.0);
    PrintImagesToFile(FileName, 90, p.ContactSheetWidth, p.ContactSheetHeight, p.ThumbnailColumns, p.ThumbnailRows,
                      g.Spacing, g.Spacing, p.PrintSelected, g.Margin, g.Margin, g.CellBorder, p.ThumbnailShowText,
                      g.DropShadow, 0xFFFFFF, 0, heading, p.HeadingSize, p.HeadingColor, -1, g.ImageBorder);
  };
  return dialogs->Execute(request);
}
