// Printing the bound image: placed at a position in inches, or laid out on
// a page with margins, a heading, a size mode and tiling over sheets.
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/ie_printer.h"
#include "imaging/io/io_print_dialogs.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/pixel/debug_log.h"
#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/text_helpers.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

void Log(const char* Text) { WriteDebugLog(String::fromLatin1(Text)); }

// The dots per inch of a canvas: the printer's for its page, else the
// logical pixels of the screen.
int32_t CanvasDpiX(TCanvas* Canvas) { return IsPrinterPage(Canvas) ? IEPrinter().DpiX() : TFont::PixelsPerInch; }
int32_t CanvasDpiY(TCanvas* Canvas) { return IsPrinterPage(Canvas) ? IEPrinter().DpiY() : TFont::PixelsPerInch; }

[[noreturn]] void NoRoom() {
  throw EIEException(String::fromLatin1("The margins and heading leave no room on the page to print"));
}

}  // namespace

void TVazuzAdIO::PrintImagePosEx(TIEBitmap* PrintBMP, TCanvas* PrtCanvas, int32_t DpiX, int32_t DpiY, double x,
                                 double y, double Width, double Height, double GammaCorrection, bool MaintainAR) {
  Log("TVazuzAdIO.PrintImagePosEx: begin");
  int32_t xDst = int32_t(std::trunc(x * DpiX)), yDst = int32_t(std::trunc(y * DpiY));
  int32_t dxDst = int32_t(std::trunc(Width * DpiX)), dyDst = int32_t(std::trunc(Height * DpiY));
  if (MaintainAR) {
    const TRect r = FitRectKeepAspect(PrintBMP->Width(), PrintBMP->Height(), dxDst, dyDst, xDst, yDst, true, true,
                                      true, true, 0, false);
    xDst = r.Left, yDst = r.Top, dxDst = r.Right - r.Left, dyDst = r.Bottom - r.Top;
  }
  TResampleFilter filter = rfNone;
  if (fPrintingFilterOnSubsampling != rfNone && PrintBMP->Width() > 0 &&
      double(dxDst) / PrintBMP->Width() < 1) {
    Log("TVazuzAdIO.PrintImagePosEx: calling RenderToCanvas with subsampling filter");
    filter = fPrintingFilterOnSubsampling;
  } else {
    Log("TVazuzAdIO.PrintImagePosEx: calling RenderToCanvas without subsampling filter");
  }
  if (dxDst > 0 && dyDst > 0)
    PrintBMP->RenderToCanvas(PrtCanvas, xDst, yDst, dxDst, dyDst, filter, GammaCorrection, 0xFFFFFF, false);
  Log("TVazuzAdIO.PrintImagePosEx: end");
}

namespace {

// The bitmap that is printed: the bound image, or a private copy when its
// alpha channel must be blended or the view's layers are printed merged
// over white (the copy is owned by the holder).
struct TPrintBitmap {
  TIEBitmap* Bitmap = nullptr;
  std::unique_ptr<TIEBitmap> Own;
};

TPrintBitmap PreparePrintBitmap(TIEBitmap* Image, TIEIOView* View, bool PrintLayers) {
  TPrintBitmap pb;
  if (PrintLayers && View && View->LayersCount() > 1) {
    pb.Own = std::make_unique<TIEBitmap>();
    const TColor background = View->Background();
    View->SetBackground(0xFFFFFF);
    View->LayersSaveMergedTo(*pb.Own);
    View->SetBackground(background);
    pb.Bitmap = pb.Own.get();
  } else if (Image->HasAlphaChannel(false) && !Image->AlphaChannel()->Full()) {
    pb.Own = std::make_unique<TIEBitmap>();
    pb.Own->Assign(Image);
    pb.Bitmap = pb.Own.get();
  } else {
    pb.Bitmap = Image;
  }
  return pb;
}

bool HasImage(TIEBitmap* Image) { return Image != nullptr && Image->Width() > 0 && Image->Height() > 0; }

}  // namespace

void TVazuzAdIO::PrintImagePos(TCanvas* PrtCanvas, double x, double y, double Width, double Height,
                               double GammaCorrection, bool PrintAnnotations, bool PrintLayers) {
  (void)PrintAnnotations;
  if (!HasImage(IEBitmap())) return;
  TIEPrintJob job(PrtCanvas);
  TPrintBitmap pb = PreparePrintBitmap(IEBitmap(), fVazuzAdView, PrintLayers);
  PrintImagePosEx(pb.Bitmap, PrtCanvas, CanvasDpiX(PrtCanvas), CanvasDpiY(PrtCanvas), x, y, Width, Height,
                  GammaCorrection, fPrintingMaintainAR);
}

void TVazuzAdIO::PrintImagePos(double x, double y, double Width, double Height, double GammaCorrection,
                               bool PrintAnnotations, bool PrintLayers) {
  PrintImagePos(nullptr, x, y, Width, Height, GammaCorrection, PrintAnnotations, PrintLayers);
}

void TVazuzAdIO::PrintImageEx(TIEBitmap* PrintBMP, TCanvas* PrtCanvas, int32_t DpiX, int32_t DpiY,
                              double PageWidth, double PageHeight, double MarginLeft, double MarginTop,
                              double MarginRight, double MarginBottom, TIEVerticalPos VerticalPos,
                              TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth, double SpecHeight,
                              double GammaCorrection, const String& Heading, int32_t HeadingHeight,
                              TColor HeadingColor, bool bPrinting, int32_t PreviewPage, bool AutoOrient) {
  Log("TVazuzAdIO.PrintImageEx: begin");
  if (!HasImage(PrintBMP)) throw EIEException(String::fromLatin1("Bitmap is not valid"));
  const bool onPrinter = PrtCanvas == nullptr;
  TIEPrintJob job(PrtCanvas);
  TIEPrinter& printer = IEPrinter();
  bool rotated = false;
  // Undoes the rotation on every way out.
  struct TRotateBack {
    TIEBitmap* B;
    bool& R;
    ~TRotateBack() {
      if (R) B->Rotate(-90, ierFast, 0xFFFFFF);
    }
  } rotateBack{PrintBMP, rotated};
  if (AutoOrient && PageWidth == -1) {
    const bool imageLandscape = PrintBMP->Width() > PrintBMP->Height();
    if (imageLandscape != printer.Landscape()) {
      PrintBMP->Rotate(90, ierFast, 0xFFFFFF);
      rotated = true;
    }
  }
  const bool printerPage = onPrinter || IsPrinterPage(PrtCanvas);
  if (DpiX == -1) DpiX = CanvasDpiX(PrtCanvas);
  if (DpiY == -1) DpiY = CanvasDpiY(PrtCanvas);
  if (DpiX < 1 || DpiY < 1) throw EIEException(String::fromLatin1("The page has no resolution to print at"));
  if (PageWidth == -1) PageWidth = double(printerPage ? printer.PageWidth() : PrtCanvas->Size().cx) / DpiX;
  if (PageHeight == -1) PageHeight = double(printerPage ? printer.PageHeight() : PrtCanvas->Size().cy) / DpiY;

  double imageDpiX = Params()->DpiX(), imageDpiY = Params()->DpiY();
  if (imageDpiX <= 1) imageDpiX = DpiX;
  if (imageDpiY <= 1) imageDpiY = DpiY;

  String text = Heading;
  text.remove(QStringLiteral("###"));
  TFont* font = PrtCanvas->Font();
  if (!text.isEmpty()) {
    font->Style = TFontStyles{fsBold};
    font->SetHeight(int32_t(std::lround(PageHeight * DpiY * HeadingHeight / 100.0)));
    font->Color = HeadingColor;
  }
  double band = 0;
  if (!text.isEmpty()) {
    const double avail = PageWidth - MarginLeft - MarginRight;
    text = ShortenTextToWidth(text, 0, PrtCanvas, int32_t(std::lround(avail * DpiX)));
    const TSize ext = PrtCanvas->TextExtent(text);
    PrtCanvas->Brush()->Style = bsClear;
    PrtCanvas->TextOut(int32_t(std::trunc((MarginLeft + (avail - double(ext.cx) / DpiX) / 2) * DpiX)),
                       int32_t(std::trunc(MarginTop * DpiY)), text);
    band = double(ext.cy) / DpiY * 1.15;
  }

  Log("TVazuzAdIO.PrintImageEx: setting page sizes");
  const double PW = PageWidth - MarginLeft - MarginRight;
  const double PH = PageHeight - MarginTop - band - MarginBottom;
  if (!(PW > 0) || !(PH > 0)) NoRoom();
  const double imgW = double(PrintBMP->Width()) / DpiX, imgH = double(PrintBMP->Height()) / DpiY;
  double W = 0, H = 0, scale = 1;
  int32_t pagesAcross = 1, pagesDown = 1;
  bool keep = fPrintingMaintainAR;
  auto fit = [&](double s) {
    scale = s;
    W = imgW * scale, H = imgH * scale;
  };
  switch (Size) {
    case iesNormal:
      W = PrintBMP->Width() / imageDpiX, H = PrintBMP->Height() / imageDpiY;
      break;
    case iesFitToPage:
      fit(std::min(PW / imgW, PH / imgH));
      keep = true;
      break;
    case iesFitToPageStretch:
      W = PW, H = PH, keep = false;
      break;
    case iesFillPage:
      fit(std::max(PW / imgW, PH / imgH));
      break;
    case iesSpecifiedSize:
      if (fPrintingMaintainAR)
        fit(std::min(SpecWidth / imgW, SpecHeight / imgH));
      else
        W = SpecWidth, H = SpecHeight;
      break;
    case iesMultiplePages: {
      // At least one sheet each way: a request of none would divide by zero.
      const double nx = std::max(1.0, std::trunc(SpecWidth)), ny = std::max(1.0, std::trunc(SpecHeight));
      fit(std::min(nx * PW / imgW, ny * PH / imgH));
      pagesAcross = int32_t(std::nearbyint(W / PW + 0.49999));
      pagesDown = int32_t(std::nearbyint(H / PH + 0.49999));
      break;
    }
  }
  const double offX = HorizontalPos == iehpCenter ? (pagesAcross * PW - W) / 2
                      : HorizontalPos == iehpRight ? pagesAcross * PW - W
                                                   : 0;
  const double offY = VerticalPos == ievpCenter ? (pagesDown * PH - H) / 2
                      : VerticalPos == ievpBottom ? pagesDown * PH - H
                                                  : 0;
  if (Size != iesMultiplePages) {
    PrintImagePosEx(PrintBMP, PrtCanvas, DpiX, DpiY, MarginLeft + offX, MarginTop + band + offY, W, H,
                    GammaCorrection, keep);
  } else if (scale > 0) {
    TIEBitmap tile;
    double srcY = 0;
    bool stop = false;
    for (int32_t r = 0; r < pagesDown && !stop; ++r) {
      double top = r == 0 ? offY : 0, tileH = r == 0 ? PH - offY : PH;
      tileH = std::min(tileH, H - srcY);
      double srcX = 0;
      for (int32_t c = 0; c < pagesAcross; ++c) {
        double left = c == 0 ? offX : 0, tileW = c == 0 ? PW - offX : PW;
        tileW = std::min(tileW, W - srcX);
        const int32_t tw = int32_t(std::trunc(tileW * DpiX / scale)), th = int32_t(std::trunc(tileH * DpiY / scale));
        if (bPrinting && r + c > 0) {
          if (printerPage) printer.NewPage();
        }
        if (tw > 0 && th > 0 && (PreviewPage < 0 || PreviewPage == r * pagesAcross + c)) {
          tile.Allocate(tw, th, PrintBMP->PixelFormat());
          PrintBMP->CopyRectTo(&tile, int32_t(std::trunc(srcX * DpiX / scale)),
                               int32_t(std::trunc(srcY * DpiY / scale)), 0, 0, tw, th, false);
          PrintImagePosEx(&tile, PrtCanvas, DpiX, DpiY, MarginLeft + left, MarginTop + band + top, tileW, tileH,
                          GammaCorrection, keep);
        }
        srcX += tileW;
        if (!bPrinting && r * pagesAcross + c >= PreviewPage) {
          stop = true;
          break;
        }
      }
      srcY += tileH;
    }
  }
  Log("TVazuzAdIO.PrintImageEx: end");
}

void TVazuzAdIO::PrintImage(TCanvas* PrtCanvas, double MarginLeft, double MarginTop, double MarginRight,
                            double MarginBottom, TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos,
                            TIESize Size, double SpecWidth, double SpecHeight, double GammaCorrection,
                            bool PrintAnnotations, bool PrintLayers, const String& Heading, int32_t HeadingHeight,
                            TColor HeadingColor, bool AutoOrient) {
  (void)PrintAnnotations;
  Log("TVazuzAdIO.PrintImage: begin");
  if (!HasImage(IEBitmap())) return;
  TPrintBitmap pb = PreparePrintBitmap(IEBitmap(), fVazuzAdView, PrintLayers);
  PrintImageEx(pb.Bitmap, PrtCanvas, -1, -1, -1.0, -1.0, MarginLeft, MarginTop, MarginRight, MarginBottom,
               VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight, GammaCorrection, Heading, HeadingHeight,
               HeadingColor, true, -1, AutoOrient);
  Log("TVazuzAdIO.PrintImage: end");
}

void TVazuzAdIO::PrintImage(double Margins, TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos,
                            TIESize Size, double SpecWidth, double SpecHeight, double GammaCorrection,
                            bool PrintAnnotations, bool PrintLayers, const String& Heading, int32_t HeadingHeight,
                            TColor HeadingColor, bool AutoOrient) {
  PrintImage(nullptr, Margins, Margins, Margins, Margins, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight,
             GammaCorrection, PrintAnnotations, PrintLayers, Heading, HeadingHeight, HeadingColor, AutoOrient);
}

void TVazuzAdIO::PrintImage(double Margins, TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos,
                            const String& Heading, int32_t HeadingHeight, TColor HeadingColor, bool AutoOrient) {
  PrintImage(nullptr, Margins, Margins, Margins, Margins, VerticalPos, HorizontalPos, iesFitToPage, 0, 0, 1.0, false,
             false, Heading, HeadingHeight, HeadingColor, AutoOrient);
}

void TVazuzAdIO::PreviewPrintImageEx(TIEBitmap* PrintBMP, TBitmap* DestBitmap, int32_t MaxBitmapWidth,
                                     int32_t MaxBitmapHeight, TIEPrinter* PrinterObj, double MarginLeft,
                                     double MarginTop, double MarginRight, double MarginBottom,
                                     TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos, TIESize Size,
                                     double SpecWidth, double SpecHeight, double GammaCorrection,
                                     const String& Heading, int32_t HeadingHeight, TColor HeadingColor,
                                     int32_t PreviewPage) {
  TIEPrinter& printer = PrinterObj ? *PrinterObj : IEPrinter();
  const double pageW = printer.PageWidth(), pageH = printer.PageHeight();
  if (pageW < 1 || pageH < 1) return;
  const double f = std::min((MaxBitmapWidth - 5) / (pageW / 100), (MaxBitmapHeight - 5) / (pageH / 100)) / 100;
  const int32_t width = int32_t(std::trunc(pageW * f)), height = int32_t(std::trunc(pageH * f));
  if (width < 1 || height < 1) return;
  const int32_t resX = int32_t(std::trunc(printer.DpiX() * f)), resY = int32_t(std::trunc(printer.DpiY() * f));
  DestBitmap->SetSize(1, 1);
  DestBitmap->SetPixelFormat(pf24bit);
  DestBitmap->SetSize(width, height);
  TCanvas* canvas = DestBitmap->Canvas();
  canvas->Brush()->Style = bsSolid;
  canvas->Brush()->Color = 0xFFFFFF;
  canvas->FillRect(TRect(0, 0, width, height));
  if (resX < 1 || resY < 1) return;
  PrintImageEx(PrintBMP, canvas, resX, resY, double(width) / resX, double(height) / resY, MarginLeft, MarginTop,
               MarginRight, MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight, GammaCorrection,
               Heading, HeadingHeight, HeadingColor, false, PreviewPage, false);
  canvas->Brush()->Style = bsClear;
  canvas->Pen()->Color = 0xC0C0C0;
  canvas->Pen()->Style = psDot;
  canvas->Pen()->Width = 1;
  canvas->Rectangle(int32_t(std::trunc(MarginLeft * resX)), int32_t(std::trunc(MarginTop * resY)),
                    int32_t(std::trunc(width - MarginRight * resX)), int32_t(std::trunc(height - MarginBottom * resY)));
}

void TVazuzAdIO::PreviewPrintImage(TBitmap* DestBitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight,
                                   TIEPrinter* PrinterObj, double MarginLeft, double MarginTop, double MarginRight,
                                   double MarginBottom, TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos,
                                   TIESize Size, double SpecWidth, double SpecHeight, double GammaCorrection,
                                   bool PrintAnnotations, bool PrintLayers, const String& Heading,
                                   int32_t HeadingHeight, TColor HeadingColor, int32_t PreviewPage) {
  (void)PrintAnnotations;
  if (!HasImage(IEBitmap())) return;
  TPrintBitmap pb = PreparePrintBitmap(IEBitmap(), fVazuzAdView, PrintLayers);
  PreviewPrintImageEx(pb.Bitmap, DestBitmap, MaxBitmapWidth, MaxBitmapHeight, PrinterObj, MarginLeft, MarginTop,
                      MarginRight, MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight,
                      GammaCorrection, Heading, HeadingHeight, HeadingColor, PreviewPage);
}

namespace {

std::atomic<TIEPrintPreviewDialogs*> gPrintPreviewDialogs{nullptr};

}  // namespace

TIEPrintPreviewDialogs* IESetPrintPreviewDialogs(TIEPrintPreviewDialogs* Dialogs) {
  return gPrintPreviewDialogs.exchange(Dialogs);
}

TIEPrintPreviewDialogs* IEPrintPreviewDialogs() { return gPrintPreviewDialogs.load(); }

bool IECheckPrinter() {
  try {
    IEPrinter().Reselect();
  } catch (const EIEException&) {
    MessageDlg(String::fromLatin1("The Print Preview could not be displayed because a printer has not been "
                                  "configured on this computer."),
               mtError, {mbOK});
    return false;
  }
  return true;
}

String IEDefaultPrintTaskName(const String& TaskName) {
  return TaskName.isEmpty() ? ExtractFileNameNoExt(QCoreApplication::applicationFilePath()) : TaskName;
}

bool TVazuzAdIO::DoPrintPreviewDialog(TIEDialogType DialogType, const String& TaskName, bool PrintAnnotations,
                                      const String& Caption, bool PrintLayers) {
  if (fResetPrinter && !IECheckPrinter()) return false;
  TIEBitmap* image = IEBitmap();
  if (!HasImage(image)) return false;
  TPrintBitmap pb = PreparePrintBitmap(image, fVazuzAdView, PrintLayers);
  if (pb.Bitmap->Width() <= 1 && pb.Bitmap->Height() <= 1) return false;
  TIEPrintPreviewDialogs* dialogs = IEPrintPreviewDialogs();
  if (!dialogs) throw EIEException(String::fromLatin1("Print preview dialogs are not available"));
  TIEPrintPreviewRequest request;
  request.PrintBitmap = pb.Bitmap;
  TIEBitmap* bitmap = pb.Bitmap;
  TIOPrintPreviewParams* params = &fPrintPreviewParams;
  request.Draw = [this, bitmap, params](TCanvas* Canvas, int32_t Dpi, double PageWidth, double PageHeight) {
    const TIOPrintPreviewParams& p = *params;
    PrintImageEx(bitmap, Canvas, Dpi, Dpi, PageWidth, PageHeight, p.MarginLeft, p.MarginTop, p.MarginRight,
                 p.MarginBottom, TIEVerticalPos(p.Position / 3), TIEHorizontalPos(p.Position % 3), TIESize(p.Size),
                 p.Width, p.Height, p.Gamma, String(), 0, 0, Canvas == nullptr, 0, false);
  };
  request.Params = &fPrintPreviewParams;
  request.Maxi = DialogType == iedtMaxi;
  request.TaskName = IEDefaultPrintTaskName(TaskName);
  request.Caption = Caption.isEmpty() ? String::fromLatin1("Print") : Caption;
  request.PrintAnnotations = PrintAnnotations;
  request.MaintainAR = fPrintingMaintainAR;
  return dialogs->Execute(request);
}
