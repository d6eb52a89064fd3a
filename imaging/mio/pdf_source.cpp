// PDF pages through poppler-cpp. poppler parses and draws the document;
// this file keeps what it is given within bounds (document size, page
// index, pixel count) and turns poppler's null results and locked
// documents into messages.
#include "imaging/mio/pdf_source.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/debug_log.h"
#include "platform/rtl/streams.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

void QuietPoppler(const std::string& Message, void*) {
  WriteDebugLog(QStringLiteral("poppler: ") + String::fromStdString(Message));
}

void InstallQuietPoppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(QuietPoppler, nullptr); });
}

String FromUstring(const poppler::ustring& Text) {
  const poppler::byte_array utf8 = Text.to_utf8();
  return String::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The pixel count of a side as poppler's renderer rounds it.
int64_t RenderedSide(double Points, double Dpi) { return int64_t(Points * Dpi / 72.0 + 0.5); }

}  // namespace

TIEPdfDocument::TIEPdfDocument() { InstallQuietPoppler(); }
TIEPdfDocument::~TIEPdfDocument() = default;

bool TIEPdfDocument::Fail(const String& Why) {
  fLastError = Why;
  return false;
}

bool TIEPdfDocument::Open(TStream* Stream, const AnsiString& Password) {
  fLastError.clear();
  fDoc.reset();
  fData.clear();
  if (Stream == nullptr) return Fail(QStringLiteral("No PDF stream"));
  try {
    const int64_t left = Stream->Size() - Stream->Position();
    if (left <= 0) return Fail(QStringLiteral("The PDF document is empty"));
    if (left > kIEPdfMaxBytes) return Fail(QStringLiteral("The PDF document is too large (%1 bytes)").arg(left));
    fData.resize(size_t(left));
    Stream->ReadBuffer(fData.data(), left);
  } catch (const std::exception& E) {
    fData.clear();
    return Fail(QStringLiteral("The PDF document cannot be read: %1").arg(String::fromUtf8(E.what())));
  }
  if (fData.size() < 5 || std::memcmp(fData.data(), "%PDF-", 5) != 0) {
    // poppler looks for the header anywhere in the first kilobyte, as readers do.
    const size_t head = std::min<size_t>(fData.size(), 1024);
    if (std::string_view(fData.data(), head).find("%PDF-") == std::string_view::npos)
      return Fail(QStringLiteral("Not a PDF document"));
  }
  fDoc.reset(poppler::document::load_from_raw_data(fData.data(), int(fData.size()), Password, Password));
  if (!fDoc) return Fail(QStringLiteral("The PDF document is damaged and cannot be read"));
  if (fDoc->is_locked()) {
    fDoc.reset();
    return Fail(Password.empty() ? QStringLiteral("The PDF document is encrypted: a password is needed")
                                 : QStringLiteral("Wrong password for the encrypted PDF document"));
  }
  if (fDoc->pages() < 1) {
    fDoc.reset();
    return Fail(QStringLiteral("The PDF document has no pages"));
  }
  return true;
}

bool TIEPdfDocument::OpenFile(const String& FileName, const AnsiString& Password) {
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return Open(&file, Password);
  } catch (const std::exception& E) {
    fDoc.reset();
    return Fail(QStringLiteral("The PDF document cannot be opened: %1").arg(String::fromUtf8(E.what())));
  }
}

int32_t TIEPdfDocument::PageCount() const { return fDoc ? fDoc->pages() : 0; }

bool TIEPdfDocument::CheckIndex(int32_t Index) {
  if (!fDoc) return Fail(QStringLiteral("No PDF document is open"));
  if (Index < 0 || Index >= fDoc->pages())
    return Fail(QStringLiteral("PDF page %1 does not exist (the document has %2 pages)").arg(Index).arg(fDoc->pages()));
  return true;
}

bool TIEPdfDocument::PageSizePoints(int32_t Index, double& Width, double& Height) {
  if (!CheckIndex(Index)) return false;
  std::unique_ptr<poppler::page> page(fDoc->create_page(Index));
  if (!page) return Fail(QStringLiteral("PDF page %1 is damaged").arg(Index));
  const poppler::rectf box = page->page_rect();
  Width = std::fabs(box.width());
  Height = std::fabs(box.height());
  const auto o = page->orientation();
  if (o == poppler::page::landscape || o == poppler::page::seascape) std::swap(Width, Height);
  if (!(Width > 0) || !(Height > 0) || !std::isfinite(Width) || !std::isfinite(Height))
    return Fail(QStringLiteral("PDF page %1 has no usable size").arg(Index));
  return true;
}

bool TIEPdfDocument::PageSize(int32_t Index, double DpiX, double DpiY, int32_t& Width, int32_t& Height) {
  double w = 0, h = 0;
  if (!PageSizePoints(Index, w, h)) return false;
  if (!(DpiX > 0) || !(DpiY > 0) || DpiX > 1e5 || DpiY > 1e5)
    return Fail(QStringLiteral("Unusable PDF resolution %1 x %2").arg(DpiX).arg(DpiY));
  const int64_t pw = RenderedSide(w, DpiX), ph = RenderedSide(h, DpiY);
  if (pw < 1 || ph < 1 || pw > kIEPdfMaxSide || ph > kIEPdfMaxSide || pw * ph > kIEPdfMaxPixels)
    return Fail(QStringLiteral("PDF page %1 is too large to render at %2 x %3 dpi (%4 x %5 pixels)")
                    .arg(Index)
                    .arg(DpiX)
                    .arg(DpiY)
                    .arg(pw)
                    .arg(ph));
  Width = int32_t(pw);
  Height = int32_t(ph);
  return true;
}

bool TIEPdfDocument::RenderPage(int32_t Index, double DpiX, double DpiY, TIEBitmap* Dest) {
  int32_t w = 0, h = 0;
  if (!PageSize(Index, DpiX, DpiY, w, h)) return false;
  std::unique_ptr<poppler::page> page(fDoc->create_page(Index));
  if (!page) return Fail(QStringLiteral("PDF page %1 is damaged").arg(Index));
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_paper_color(0xFFFFFFFFu);
  renderer.set_image_format(poppler::image::format_argb32);
  const poppler::image img = renderer.render_page(page.get(), DpiX, DpiY);
  if (!img.is_valid() || img.width() < 1 || img.height() < 1 || img.format() != poppler::image::format_argb32)
    return Fail(QStringLiteral("PDF page %1 cannot be rendered").arg(Index));
  if (!Dest->Allocate(img.width(), img.height(), ie24RGB))
    return Fail(QStringLiteral("Out of memory for PDF page %1").arg(Index));
  // 0xAARRGGBB words are B, G, R, A in memory: the first three are our pixel.
  const char* src = img.const_data();
  const int stride = img.bytes_per_row();
  for (int y = 0; y < img.height(); ++y) {
    const auto* s = reinterpret_cast<const uint8_t*>(src + int64_t(y) * stride);
    auto* d = static_cast<uint8_t*>(Dest->Scanline(y));
    for (int x = 0; x < img.width(); ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return true;
}

bool TIEPdfDocument::ResolutionForSize(int32_t Index, int32_t Width, int32_t Height, double& DpiX, double& DpiY) {
  if (Width > 0 && Height > 0) {
    double w = 0, h = 0;
    if (!PageSizePoints(Index, w, h)) return false;
    DpiX = 72.0 * Width / w;
    DpiY = 72.0 * Height / h;
  } else {
    if (!CheckIndex(Index)) return false;
    DpiX = DpiY = kIEPdfDefaultDpi;
  }
  return true;
}

bool TIEPdfDocument::RenderPageAtSize(int32_t Index, int32_t Width, int32_t Height, TIEBitmap* Dest, double& DpiX,
                                      double& DpiY) {
  return ResolutionForSize(Index, Width, Height, DpiX, DpiY) && RenderPage(Index, DpiX, DpiY, Dest);
}

void TIEPdfDocument::FillInfo(TIOParams* Params) const {
  if (!fDoc || Params == nullptr) return;
  Params->PDF_Title = FromUstring(fDoc->info_key("Title"));
  Params->PDF_Author = FromUstring(fDoc->info_key("Author"));
  Params->PDF_Subject = FromUstring(fDoc->info_key("Subject"));
  Params->PDF_Keywords = FromUstring(fDoc->info_key("Keywords"));
  Params->PDF_Creator = FromUstring(fDoc->info_key("Creator"));
  Params->PDF_Producer = FromUstring(fDoc->info_key("Producer"));
  Params->PDF_CreateDate = FromUstring(fDoc->info_key("CreationDate"));
  Params->PDF_ModifyDate = FromUstring(fDoc->info_key("ModDate"));
  int major = 0, minor = 0;
  fDoc->get_pdf_version(&major, &minor);
  Params->PDF_FileVersion = QStringLiteral("%1.%2").arg(major).arg(minor);
}
