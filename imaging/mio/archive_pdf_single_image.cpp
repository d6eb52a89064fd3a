// The records of archives and of PDF reading, with their steps for the
// single-image component: one image out of an archive (kept in the
// component's one-item cache so that showing the same item again costs no
// extraction) and one PDF page rendered into the bound bitmap. They live
// here, over the archive reader and the PDF source, because those need
// libarchive and poppler, which the single-image layer does not link.
//
// Failures set Aborting and say why in LastError; a missing outside library
// raises its message as every plug-in member does.
#include "imaging/io/format_detection.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/archive_image_head.h"
#include "imaging/mio/archive_reader.h"
#include "imaging/mio/mio_format_handlers.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/mio/pdf_source.h"
#include "imaging/pixel/progress.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <cmath>
#include <vector>

namespace {

int32_t RoundPoints(double Points) { return int32_t(std::lrint(Points)); }

}  // namespace

// ---- Counting for detection -----------------------------------------------------------------

int32_t IEArchiveFileItemCount(const String& FileName) {
  const TIEArchivePath split = IESplitArchivePath(FileName);
  TIEArchiveReader reader(IEArchiveKindOfName(split.Archive));
  return reader.OpenFile(split.Archive, AnsiString()) ? reader.Count() : 0;
}

int32_t IEPdfLibraryPageCount(TStream* Stream, const AnsiString& Password) {
  TIEPdfDocument doc;
  return doc.Open(Stream, Password) ? doc.PageCount() : 0;
}

// ---- Archives ------------------------------------------------------------------------------

namespace {

bool ReadArchiveItem(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  TStream* const Stream = Load.Stream;
  const String& FileName = Load.FileName;
  IO.CheckBitmap(false);
  IO.SetAborting(false);
  IO.SetLastError(String());
  if (!IO.PrepareBitmap(false, {}, false)) {
    IO.DoFinishWork(ieftAfterLoad);
    return false;
  }
  IO.DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(&IO, ieftAfterLoad);
  IO.DoIntProgress(&IO, 0);
  TIOParams* params = IO.Params();
  TVazuzAdIO::TArchiveItemCache& cache = IO.ArchiveItemCache();
  params->ResetInfo();
  IEGetGlobalSettings()->PlugInAvailable({iepiSevenZip}, true);

  const TIEArchivePath split = IESplitArchivePath(FileName);
  TIEArchiveReader reader(Stream != nullptr ? TIEArchiveKind::Zip : IEArchiveKindOfName(split.Archive));
  const bool opened =
      Stream != nullptr ? reader.OpenStream(Stream, Load.Password) : reader.OpenFile(split.Archive, Load.Password);
  params->SetImageCount(reader.Count());
  params->SetWidth(0);
  params->SetHeight(0);
  params->OriginalWidth = 0;
  params->OriginalHeight = 0;
  params->FileType = ioUnknown;
  params->Filename = FileName;
  if (!opened) {
    IO.SetAborting(true);
    IO.SetLastError(reader.LastError());
    return finish.Finish(false);
  }

  int32_t index = Load.Index;
  if (!split.Item.isEmpty() && Stream == nullptr) {
    index = reader.IndexOf(split.Item);
    if (index < 0) {
      IO.SetAborting(true);
      IO.SetLastError(QStringLiteral("No item \"%1\" in the archive").arg(split.Item));
      return finish.Finish(false);
    }
  } else if (index == -1) {
    index = params->ImageIndex();
  }

  if (!Load.ParamsOnly) {
    const String key = FileName + String::number(index);
    if (Stream != nullptr || key != cache.Key) {
      cache.Stream.reset();
      cache.Key.clear();
    }
    TIOFileType headType = ioUnknown;
    if (!cache.Stream && index >= 0 && index < reader.Count() && !IEArchiveEntryMayBeImage(reader, index, headType)) {
      IO.SetAborting(true);
      IO.SetLastError(QStringLiteral("The archive item is not an image that can be read: %1").arg(reader.Entry(index).Path));
    }
    if (!cache.Stream && !IO.Aborting()) {
      auto bytes = std::make_shared<TMemoryStream>();
      if (reader.ExtractToStream(index, bytes.get())) {
        cache.Stream = std::move(bytes);
      } else {
        IO.SetAborting(true);
        IO.SetLastError(reader.LastError());
      }
    }
    if (!IO.Aborting()) {
      cache.Key = key;
      cache.Stream->SetPosition(0);
      const TIOFileType type = IEFileNameToFileType(reader.Entry(index).Path, false, false);
      // The item's own readers see page 0 of the item: the index chose the item.
      const int32_t archiveIndex = params->ImageIndex();
      params->SetImageIndex(0);
      if (type == ioZIPARCHIVE) {
        IO.SetAborting(true);
        IO.SetLastError(QStringLiteral("An archive inside an archive is not read: %1").arg(reader.Entry(index).Path));
      } else if (type == ioGIF) {
        IO.ReadGIFFrames(cache.Stream.get(), FileName);
      } else {
        IO.SetAborting(!IO.IEBitmap()->Read(cache.Stream.get(), type, params));
        if (IO.Aborting() && IO.LastError().isEmpty())
          IO.SetLastError(QStringLiteral("The archive item is not an image that can be read: %1").arg(reader.Entry(index).Path));
        IO.Update();
        IO.ClearModified(false);
      }
      params->SetImageIndex(archiveIndex);
      // The item's reader counted its own pages; the count that matters
      // for paging is the archive's.
      params->SetImageCount(reader.Count());
    }
    // Nothing from a stream is kept: the next stream may hold other bytes.
    if (Stream != nullptr) {
      cache.Stream.reset();
      cache.Key.clear();
    }
  }
  params->Filename = FileName;
  return finish.Finish(!IO.Aborting());
}

}  // namespace

// ---- PDF ------------------------------------------------------------------------------------

namespace {

// The body shared by the file and the stream loader.
void ReadPDFPage(TVazuzAdIO& IO, TStream* Stream, const String& FileName, int32_t Width, int32_t Height,
                 const AnsiString& Password, bool ParamsOnly);

bool LoadPDFBody(TVazuzAdIO& IO, TStream* Stream, const String& FileName, int32_t Width, int32_t Height,
                 const AnsiString& Password) {
  IO.SetAborting(false);
  IO.DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(&IO, ieftAfterLoad);
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  // No view of this system shows PDF documents live: the page is rendered.
  const TIEImagingEngine engine = settings->ActivePDFEngine(true);
  if (engine == ieenDLL) {
    IO.SetAborting(true);
    if (settings->PlugInAvailable({iepiPDFium}, !IO.AsyncMode()))
      ReadPDFPage(IO, Stream, FileName, Width, Height, Password, false);
    else
      IO.SetLastError(TIEGlobalSettings::PlugInMissingMessage(iepiPDFium));
    return finish.Finish(!IO.Aborting());
  }
  if (engine == ieenLegacy) {
    TIEFileFormatInfo* entry = IEFormatInfoFromType(ioLEGACYPDF);
    if (entry == nullptr || !entry->ReadFunction) entry = IEFormatInfoFromType(ioIMAGEMAGICK_PDF);
    if (entry == nullptr || !entry->ReadFunction) {
      IO.SetAborting(true);
      IO.SetLastError(QStringLiteral("No PDF reader is registered"));
      return finish.Finish(false);
    }
    TProgressRec progress = IO.MakeProgress();
    if (!IO.PrepareBitmap(false, {}, false)) return finish.Finish(false);
    TIOParams* params = IO.Params();
    params->ResetInfo();
    IO.IEBitmap()->RemoveAlphaChannel(false);
    if (Width > 0 && Height > 0) {
      params->Dict()->InsertInteger(QStringLiteral("PDF:DesiredWidth"), Width);
      params->Dict()->InsertInteger(QStringLiteral("PDF:DesiredHeight"), Height);
    }
    if (!Password.empty()) params->Dict()->InsertString(QStringLiteral("PDF:Password"), String::fromUtf8(Password));
    {
      TIELoadScope loading;
      entry->ReadFunction(Stream, IO.IEBitmap(), params, progress, false);
    }
    params->UpdateDpi(dpiCheckValidity);
    if (IO.AutoAdjustDPI()) IO.AdjustDPI();
    params->Filename = FileName;
    params->FileType = ioPDF;
    IO.Update();
    IO.ClearModified(false);
    return finish.Finish(!IO.Aborting());
  }
  IO.SetAborting(true);
  IO.SetLastError(QStringLiteral("No engine can read PDF documents"));
  return finish.Finish(false);
}

void ReadPDFPage(TVazuzAdIO& IO, TStream* Stream, const String& FileName, int32_t Width, int32_t Height,
                 const AnsiString& Password, bool ParamsOnly) {
  IO.SetAborting(false);
  if (!IO.PrepareBitmap(false, {}, false)) {
    IO.DoFinishWork(ieftAfterLoad);
    return;
  }
  IO.DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(&IO, ieftAfterLoad);
  IO.DoIntProgress(&IO, 0);
  TIOParams* params = IO.Params();
  TIEBitmap* bitmap = IO.IEBitmap();
  params->ResetInfo();

  TIEPdfDocument doc;
  const int32_t page = params->ImageIndex();
  bool ok = doc.Open(Stream, Password);
  const int32_t pages = ok ? doc.PageCount() : 0;
  double dpiX = 0, dpiY = 0, pointsW = 0, pointsH = 0;
  int32_t w = 0, h = 0;
  if (ok) {
    doc.FillInfo(params);
    ok = doc.PageSizePoints(page, pointsW, pointsH) && doc.ResolutionForSize(page, Width, Height, dpiX, dpiY);
  }
  if (ok && ParamsOnly) {
    ok = doc.PageSize(page, dpiX, dpiY, w, h);
  } else if (ok) {
    bitmap->RemoveAlphaChannel(false);
    ok = doc.RenderPage(page, dpiX, dpiY, bitmap);
    w = bitmap->Width();
    h = bitmap->Height();
    params->UpdateDpi(dpiX, dpiY);
    if (ok && IO.AutoAdjustDPI()) IO.AdjustDPI();
  }
  params->SetImageCount(pages);
  params->SetWidth(w);
  params->OriginalWidth = w;
  params->SetHeight(h);
  params->OriginalHeight = h;
  // The paper size in points, the unit it has for the PDF writer.
  params->PDF_PaperWidth = RoundPoints(pointsW);
  params->PDF_PaperHeight = RoundPoints(pointsH);
  if (dpiX > 0) params->UpdateDpi(dpiX, dpiY);
  params->Filename = FileName;
  params->FileType = ioPDF;
  if (!ParamsOnly) {
    IO.Update();
    IO.ClearModified(false);
  }
  if (!ok || pages < 1) {
    IO.SetAborting(true);
    IO.SetLastError(doc.LastError());
  }
  finish.Finish();
}

bool LoadPDF(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  if (Load.ParamsOnly) {
    ReadPDFPage(IO, Load.Stream, Load.FileName, Load.Width, Load.Height, Load.Password, true);
    return !IO.Aborting();
  }
  IO.SetLastError(String());
  if (Load.Stream != nullptr) return LoadPDFBody(IO, Load.Stream, String(), Load.Width, Load.Height, Load.Password);
  IO.CheckBitmap(false);
  IO.SetAborting(true);
  TFileStream file(Load.FileName, fmOpenRead | fmShareDenyWrite);
  return LoadPDFBody(IO, &file, Load.FileName, Load.Width, Load.Height, Load.Password);
}

}  // namespace

// ---- The records ----------------------------------------------------------------------------

namespace {

// "PK" once the archive library is loaded; loaded means used once already:
// detection itself never loads it. The settings may be missing in odd
// start-up orders, which counts as every default.
TIOFileType ArchiveSignature(const TIEProbeInput& In) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return IEProbeAnswer(settings != nullptr && settings->ActivePlugIns().Contains(iepiSevenZip) &&
                           TIEProbeHead(In).BytesAre(0, "PK"),
                       ioZIPARCHIVE);
}

TIOFileType PDFSignature(const TIEProbeInput& In) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return IEProbeAnswer(settings != nullptr && settings->PlugInAvailable(TIEPlugIns{iepiPDFium}) &&
                           TIEProbeHead(In).BytesAre(0, "%PDF-"),
                       ioPDF);
}

// Documents and archives open without a password and at the pages' own size.
bool MultiLoadFilePDF(TVazuzAdMIO& MIO, const String& FileName) {
  return MIO.LoadFromFilePDF(FileName, -1, -1, AnsiString());
}
bool MultiLoadStreamPDF(TVazuzAdMIO& MIO, TStream* Stream) {
  return MIO.LoadFromStreamPDF(Stream, -1, -1, AnsiString());
}

}  // namespace

TIEFormatHandler IEZipArchiveFormat() {
  TIEFormatHandler f;
  f.Code = ioZIPARCHIVE;
  f.Extensions = QStringLiteral("7Z;TAR;ZIP;ZIPX;BZIP2;BZ2;GZIP;CAB;RAR;EPUB;ISO;CHM;LZH");
  // The archive plug-in lists its own entry when it registers.
  f.Listing = TIEFormatListing::NotListed;
  f.MultiFrame = true;
  f.Probes = {{iepoArchive, &ArchiveSignature}};
  f.CountFile = &IEArchiveFileItemCount;
  f.Load = &ReadArchiveItem;
  f.LoadsWithoutCodec = true;
  // The archive library reads a download from a file.
  f.MultiLoadFile = [](TVazuzAdMIO& MIO, const String& FileName) { return MIO.LoadFromFileZIP(FileName, AnsiString()); };
  f.MultiLoadStream = [](TVazuzAdMIO& MIO, TStream* Stream) { return MIO.LoadFromStreamZIP(Stream, AnsiString()); };
  f.MultiLoadsDownloadFromFile = true;
  return f;
}

TIEFormatHandler IEPdfReading(TIOFileType Code) {
  TIEFormatHandler f;
  f.Code = Code;
  f.MultiFrame = true;
  if (Code == ioPDF) f.Probes = {{iepoPDF, &PDFSignature}};
  f.Load = &LoadPDF;
  f.LoadsWithoutCodec = true;
  // The PDF library reads a download from a file.
  f.MultiLoadFile = &MultiLoadFilePDF;
  f.MultiLoadStream = &MultiLoadStreamPDF;
  f.MultiLoadsDownloadFromFile = true;
  return f;
}
