// TIEPDFBuilder: a PDF 1.4 document assembled in memory page by page and
// written in one pass at the end. Pages share one resource dictionary;
// images are encoded as they are added and moved to unnamed temporary
// files, so a document of many large pages holds only its dictionaries and
// content streams in memory. Drawing calls take points with the origin at
// the page's top-left corner and Y growing downwards.
//
// The cross-reference table holds ten-digit offsets: a document that would
// pass 9,999,999,999 bytes is refused with "PDF document too large" before
// anything past that limit is written.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"
#include "imaging/settings/format_options.h"
#include "platform/graphics/font.h"
#include "platform/rtl/rtl_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParams;
class TIEPDFObject;
class TIEPDFDictionaryObject;
class TIEPDFStreamObject;
enum TIEShape : int32_t;

enum TIEPDFRenderingMode : uint8_t { iepdfFillText, iepdfStrokeText, iepdfFillStroke };
enum TIEPDFEndingCap : uint8_t { iepdfButtCaps, iepdfRoundCaps, iepdfProjectingSqCaps };

// The largest offset the ten-digit cross-reference entries can hold.
inline constexpr int64_t kPDFMaxOffset = 9999999999LL;

class TIEPDFBuilder {
 public:
  TIEPDFBuilder();
  ~TIEPDFBuilder();
  TIEPDFBuilder(const TIEPDFBuilder&) = delete;
  TIEPDFBuilder& operator=(const TIEPDFBuilder&) = delete;

  // ---- Pages ----
  // Adds a page of the size in points; InsertIndex -1 appends. The new page
  // becomes current; its index is returned.
  int32_t AddPage(int32_t PaperWidth, int32_t PaperHeight, int32_t InsertIndex = -1);
  int32_t AddPage(TIOPDFPaperSize Size, TIEPageLayout Layout, int32_t InsertIndex = -1);
  int32_t CurrentPageIndex() const { return fPageIndex; }
  // EIEException "Invalid page index" outside 0..PageCount-1.
  void SetCurrentPageIndex(int32_t Value);
  int32_t PageCount() const { return int32_t(fPages.size()); }

  // ---- Saving ----
  // CreationDateTime 0 means now. A builder is saved at most once.
  void SaveToStream(TStream* fs, const String& Title, const String& Author, const String& Subject,
                    const String& Keywords, const String& Creator, const String& Producer,
                    TDateTime CreationDateTime = 0);
  // The same into FileName, through a temporary file renamed over it when
  // complete; the old file stays as it was when anything fails.
  void SaveToFile(const String& FileName, const String& Title, const String& Author, const String& Subject,
                  const String& Keywords, const String& Creator, const String& Producer,
                  TDateTime CreationDateTime = 0);
  // Commits drawing of the current page; nothing to do in this builder.
  void ApplyChanges(bool ClosePage) { (void)ClosePage; }

  // ---- Page content ----
  void AddText(double X, double Y, const String& Text, double FontSize, const String& FontName, double Rotation,
               TColor FillColor, double FillOpacity, TColor BorderColor, double BorderOpacity,
               TIEPDFRenderingMode RenderingMode, double LineWidth);
  void AddText(double X, double Y, const String& Text, double FontSize, const TFont& Font, double Rotation,
               double Opacity);
  // Word-wrapped into Rect's width; lines continue below Rect.Bottom.
  void AddText(const TRect& Rect, const String& Text, double FontSize, const TFont& Font, double Rotation,
               double Opacity);
  void AddLinePath(std::vector<TDPoint> Points, bool Closed, TColor LineColor, double LineWidth, double LineOpacity,
                   TIEPDFEndingCap EndingCap, bool Filled, TColor FillColor, double FillOpacity);
  // Points may hold separator points (both coordinates 0xFFFFF, or 0xFFFEE
  // for a run that is closed) between sub-paths.
  void AddLinePath(const TPoint* Points, int32_t PointCount, bool Closed, TColor LineColor, double LineWidth,
                   double LineOpacity, TIEPDFEndingCap EndingCap, bool Filled, TColor FillColor, double FillOpacity);
  void AddEllipse(double X1, double Y1, double X2, double Y2, TColor LineColor, double LineWidth, double LineOpacity,
                  bool Filled, TColor FillColor, double FillOpacity);
  void AddShape(double X1, double Y1, double X2, double Y2, TIEShape Shape, int32_t Angle, TColor LineColor,
                double LineWidth, double LineOpacity, bool Filled, TColor FillColor, double FillOpacity);

  // ---- Images ----
  // The box is in points from the page's top-left; Width or Height -1 keeps
  // the bitmap's aspect from the other, 0 takes the bitmap's size. Bitmap:
  // ie1g or ie24RGB; it is read, never changed. IOParams gets the image's
  // BitsPerSample and SamplesPerPixel (and a bi-level image asked for JPEG
  // reads ioPDF_G3FAX2D afterwards).
  void AddImage(double X, double Y, int32_t Width, int32_t Height, TIEBitmap* Bitmap, double Rotation,
                double Opacity, TIOParams* IOParams, TProgressRec& Progress);
  void AddImage(double X, double Y, int32_t Width, int32_t Height, TIEBitmap* Bitmap, double Rotation,
                double Opacity, TIOPDFCompression Compression);
  // A page sized from IOParams (PDF_PaperWidth/Height, PDF_PageMargin,
  // PDF_ImageOptions) holding the bitmap; returns the page index.
  int32_t AddPageWithImage(TIEBitmap* Bitmap, TIOParams* IOParams, int32_t InsertIndex = -1);
  int32_t AddPageWithImage(TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, int32_t InsertIndex = -1);

  // ---- Internal operations of the drawing calls ----
  int32_t AddIndirectObject(TIEPDFObject* Object);
  void AppendPageContent(int32_t PageIndex, const std::string& Text);
  void FlipToPageY(int32_t PageIndex, double& Y) const;
  std::string StrokeOpacityState(double Opacity);
  std::string FillOpacityState(double Opacity);

 private:
  void AddExtGState(const std::string& Name, const char* Key, double Opacity);
  int32_t RegisterFont(const std::string& BaseName);
  TIEPDFDictionaryObject* ResourceDictionary(const char* Key) const;
  void RequirePage() const;

  int32_t fPageIndex = -1;
  std::vector<TIEPDFObject*> fIndirectObjects;  // borrowed, in number order
  std::vector<std::unique_ptr<TIEPDFDictionaryObject>> fPages;
  std::vector<std::unique_ptr<TIEPDFStreamObject>> fImages;
  std::vector<std::unique_ptr<TIEPDFStreamObject>> fContentStreams;
  std::unique_ptr<TIEPDFDictionaryObject> fResources;
  std::unique_ptr<TIEPDFDictionaryObject> fCatalog;
  std::unique_ptr<TIEPDFDictionaryObject> fInfo;
  std::vector<std::string> fFonts;
  std::array<bool, 256> fUsedStrokeTransps{};
  std::array<bool, 256> fUsedFillTransps{};
  std::vector<std::array<double, 2>> fPagesSizes;
  bool fSaved = false;
};

// Round(Pixels / 110 x 72), halves to even.
int32_t IEPixelsToPDFPoints(int32_t Pixels);
// "D:yyyymmddhhmmss" and the local zone ("+01'00'"); empty for 0.
String IEDateTimeToPDFDate(TDateTime DateTime);
// The local offset from UTC now: sign, two-digit hours, and with the
// separator "'" "hh'mm'", with any other separator "hh:mm".
String IEPDFTimeZoneText(const String& Separator);
// The same for a bias in minutes (UTC minus local time, as the system
// reports it: -60 for one hour east of Greenwich).
String IEPDFTimeZoneTextForBias(int32_t BiasMinutes, const String& Separator);
// The standard Type1 font for a platform font, or empty.
String IEPDFStandardFontName(const String& Name, TFontStyles Style, bool DefaultToHelvetica);
