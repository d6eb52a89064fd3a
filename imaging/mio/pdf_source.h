// PDF pages through poppler: the page count, a page's size at a
// resolution, a page rendered into a TIEBitmap (24-bit, on white paper, text
// and lines anti-aliased as pdftoppm draws them) and the document
// information for a parameter record.
//
// A damaged, truncated, hostile or locked document ends in false with
// LastError, never a crash; a page that would render to more than
// kIEPdfMaxPixels pixels is refused before anything is allocated.
// poppler's own complaints about damaged files go to the debug log, not to
// the terminal.
//
// Threads: one document per thread.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;
class TIOParams;
class TStream;

namespace poppler {
class document;
}

// The resolution a page is drawn at when no size is asked for (as pdftoppm's).
constexpr double kIEPdfDefaultDpi = 150.0;
// The most pixels one rendered page may have (and the longest side).
constexpr int64_t kIEPdfMaxPixels = int64_t(1) << 27;
constexpr int32_t kIEPdfMaxSide = 65535;
// Larger documents are refused before they are read into memory.
constexpr int64_t kIEPdfMaxBytes = int64_t(1) << 30;

class TIEPdfDocument {
 public:
  TIEPdfDocument();
  ~TIEPdfDocument();
  TIEPdfDocument(const TIEPdfDocument&) = delete;
  TIEPdfDocument& operator=(const TIEPdfDocument&) = delete;

  // Reads the document from the stream's position to its end (the position
  // is left at the end) or from a file. Password (UTF-8) opens an encrypted
  // one as its owner or its user. False with LastError when the bytes are
  // no PDF, it is damaged beyond repair, or it stays locked.
  bool Open(TStream* Stream, const AnsiString& Password);
  bool OpenFile(const String& FileName, const AnsiString& Password);

  int32_t PageCount() const;
  // The page's visible size in points (1/72 inch), turned as it is shown.
  bool PageSizePoints(int32_t Index, double& Width, double& Height);
  // The page's size in pixels at DpiX x DpiY, as the renderer makes it.
  bool PageSize(int32_t Index, double DpiX, double DpiY, int32_t& Width, int32_t& Height);
  // Page Index drawn at DpiX x DpiY into Dest (ie24RGB).
  bool RenderPage(int32_t Index, double DpiX, double DpiY, TIEBitmap* Dest);
  // Page Index drawn at Width x Height pixels when both are above 0 (the
  // resolutions used come back), else at kIEPdfDefaultDpi.
  bool RenderPageAtSize(int32_t Index, int32_t Width, int32_t Height, TIEBitmap* Dest, double& DpiX, double& DpiY);
  // The resolutions RenderPageAtSize would use.
  bool ResolutionForSize(int32_t Index, int32_t Width, int32_t Height, double& DpiX, double& DpiY);

  // PDF_Title ... PDF_Producer, the two date texts as stored ("D:..."), and
  // PDF_FileVersion ("1.5").
  void FillInfo(TIOParams* Params) const;

  const String& LastError() const { return fLastError; }

 private:
  bool Fail(const String& Why);
  bool CheckIndex(int32_t Index);

  std::vector<char> fData;  // poppler reads the document from here
  std::unique_ptr<poppler::document> fDoc;
  String fLastError;
};
