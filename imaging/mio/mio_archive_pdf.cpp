// The multi-image component's archive and PDF sources: every entry of an
// archive as one frame, chosen entries into a folder, and every page of a
// PDF document as one frame. Entries and pages are read by the archive
// reader and the PDF source of this folder; frames reach the container or
// the bound view through the component's frame-access layer.
//
// Failures set Aborting and say why in LastError.
#include "imaging/mio/vazuzad_mio.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/exif_orientation.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/archive_image_head.h"
#include "imaging/mio/archive_reader.h"
#include "imaging/mio/pdf_source.h"
#include "imaging/pixel/progress.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kCardinalArraySize = int32_t(std::tuple_size_v<TCardinalArray>);

// Painting of the bound view stays locked for the scope.
class TPaintLock {
 public:
  explicit TPaintLock(TVazuzAdMIO& MIO) : fMIO(MIO) { fMIO.LockViewPaint(); }
  ~TPaintLock() { fMIO.UnlockViewPaint(); }
  TPaintLock(const TPaintLock&) = delete;
  TPaintLock& operator=(const TPaintLock&) = delete;

 private:
  TVazuzAdMIO& fMIO;
};

// DoFinishWork on every way out.
class TFinish {
 public:
  explicit TFinish(TVazuzAdMIO& MIO) : fMIO(MIO) {}
  ~TFinish() { fMIO.DoFinishWork(); }
  TFinish(const TFinish&) = delete;
  TFinish& operator=(const TFinish&) = delete;

 private:
  TVazuzAdMIO& fMIO;
};

int32_t Percent(int32_t i, int32_t n) { return n > 0 ? int32_t(std::trunc(100.0 / n * i)) : 0; }

void Progress(TVazuzAdMIO& MIO, int32_t Per) {
  if (MIO.OnProgress) MIO.OnProgress(&MIO, Per);
}

// Every entry of the archive as a frame, up to the first that is no image.
bool LoadFromArchive(TVazuzAdMIO& MIO, TStream* Stream, const String& FileName, const AnsiString& Password) {
  MIO.SetAborting(false);
  MIO.SetLastError(String());
  if (!MIO.IsBound()) return false;
  TPaintLock paint(MIO);
  TFinish finish(MIO);
  MIO.SetProgressTask(ietLoading);
  IEGetGlobalSettings()->PlugInAvailable({iepiSevenZip}, true);

  TIEArchiveReader reader(Stream != nullptr ? TIEArchiveKind::Zip : IEArchiveKindOfName(FileName));
  const bool opened = Stream != nullptr ? reader.OpenStream(Stream, Password) : reader.OpenFile(FileName, Password);
  if (!opened) {
    MIO.SetAborting(true);
    MIO.SetLastError(reader.LastError());
    return false;
  }
  int32_t idx = MIO.NextInsertIndex();
  const int32_t n = reader.Count();
  TIEMIOView* view = MIO.AttachedMView();
  for (int32_t i = 0; i < n; ++i) {
    const TIEArchiveEntry& entry = reader.Entry(i);
    // A folder is no frame and no reason to stop: archives made from a
    // folder tree list their folders first.
    if (entry.IsFolder) continue;
    MIO.InsertFrame(idx);
    auto bitmap = std::make_unique<TIEBitmap>();
    TMemoryStream bytes;
    TIOParams* params = MIO.Params(idx);
    if (params) params->NativePixelFormat = MIO.NativePixelFormat();
    TIOFileType type = ioUnknown;
    const bool image = IEArchiveEntryMayBeImage(reader, i, type);
    bool ok = image && reader.ExtractToStream(i, &bytes);
    if (image && !ok) MIO.SetLastError(reader.LastError());
    if (!image) MIO.SetLastError(QStringLiteral("The archive entry is not an image that can be read: %1").arg(entry.Path));
    if (ok) {
      bytes.SetPosition(0);
      ok = type != ioZIPARCHIVE && bitmap->Read(&bytes, type, params);
      if (!ok) MIO.SetLastError(QStringLiteral("The archive entry is not an image that can be read: %1").arg(entry.Path));
      if (params) params->Filename = entry.Path;
    }
    MIO.SetAborting(!ok);
    if (ok && MIO.AutoAdjustDPI() && params) IEResampleToSquarePixels(bitmap.get(), params, MIO.FilteredAdjustDPI());
    if (view != nullptr && view->IsMView()) {
      view->SetImageFileName(idx, entry.Path);
      view->SetImageFileSize(idx, entry.Size);
      view->SetImageCreateDate(idx, entry.Created);
      view->SetImageEditDate(idx, entry.Modified);
      view->SetImageTag(idx, i);
    }
    if (MIO.Aborting()) {
      MIO.DeleteFrame(idx);
      break;
    }
    MIO.StoreFrame(idx, bitmap.get());
    MIO.NotifyFrameLoaded(idx);
    Progress(MIO, Percent(i, n));
    if (MIO.Aborting()) break;
    ++idx;
  }
  MIO.Update();
  if (TIECustomMultiBitmap* container = MIO.IEMBitmap()) {
    container->SetModified(false);
    container->SetFilename(FileName);
  }
  return !MIO.Aborting();
}

bool ExtractFromArchive(TVazuzAdMIO& MIO, TStream* Stream, const String& FileName, const uint32_t* Indexes,
                        int32_t Count, const String& DestFolder, bool UseFullPath, const AnsiString& Password) {
  MIO.SetAborting(false);
  MIO.SetLastError(String());
  MIO.RelayArchiveProgress(true, 0);
  TFinish finish(MIO);
  MIO.SetProgressTask(ietLoading);
  IEGetGlobalSettings()->PlugInAvailable({iepiSevenZip}, true);

  const TIEArchivePath split = IESplitArchivePath(FileName);
  TIEArchiveReader reader(Stream != nullptr ? TIEArchiveKind::Zip : IEArchiveKindOfName(split.Archive));
  reader.OnProgress = [&MIO](bool IsMaximum, int64_t Value) { return MIO.RelayArchiveProgress(IsMaximum, Value); };
  const bool opened =
      Stream != nullptr ? reader.OpenStream(Stream, Password) : reader.OpenFile(split.Archive, Password);
  if (!opened) {
    MIO.SetAborting(true);
    MIO.SetLastError(reader.LastError());
    return false;
  }
  const bool all = Indexes == nullptr || Count < 0;
  std::vector<uint32_t> list;
  if (!all) list.assign(Indexes, Indexes + std::min(Count, kCardinalArraySize));
  if (Stream == nullptr && list.size() == 1 && !split.Item.isEmpty()) {
    const int32_t named = reader.IndexOf(split.Item);
    if (named < 0) {
      MIO.SetAborting(true);
      MIO.SetLastError(QStringLiteral("No item \"%1\" in the archive").arg(split.Item));
      return false;
    }
    list[0] = uint32_t(named);
  }
  const bool ok = reader.ExtractToFolder(all ? nullptr : &list, DestFolder, UseFullPath);
  // A cancel through the progress already set Aborting.
  if (!ok) {
    MIO.SetAborting(true);
    MIO.SetLastError(reader.LastError());
  }
  return !MIO.Aborting();
}

// The view's selection in index order, as the entry indexes tagged on it.
std::vector<uint32_t> SelectedEntries(TIEMIOView* View) {
  std::vector<int32_t> selected;
  for (int32_t i = 0; i < View->MultiSelectedImagesCount(); ++i) selected.push_back(View->MultiSelectedImages(i));
  std::sort(selected.begin(), selected.end());
  std::vector<uint32_t> tags;
  for (int32_t s : selected) tags.push_back(uint32_t(View->ImageTag(s)));
  return tags;
}

}  // namespace

// ---- Archives ------------------------------------------------------------------------------

bool TVazuzAdMIO::LoadFromFileZIP(const String& FileName, const AnsiString& Password) {
  return LoadFromArchive(*this, nullptr, FileName, Password);
}

bool TVazuzAdMIO::LoadFromStreamZIP(TStream* Stream, const AnsiString& Password) {
  return LoadFromArchive(*this, Stream, String(), Password);
}

bool TVazuzAdMIO::ExtractFromFileZIP(const String& FileName, int32_t FileIndex, const String& DestFolder,
                                     bool UseFullPath, const AnsiString& Password) {
  const uint32_t one = uint32_t(FileIndex);
  return ExtractFromArchive(*this, nullptr, FileName, &one, 1, DestFolder, UseFullPath, Password);
}

bool TVazuzAdMIO::ExtractFromFileZIP(const String& FileName, const TCardinalArray& FileIndexes, int32_t Count,
                                     const String& DestFolder, bool UseFullPath, const AnsiString& Password) {
  return ExtractFromArchive(*this, nullptr, FileName, FileIndexes.data(), Count, DestFolder, UseFullPath, Password);
}

bool TVazuzAdMIO::ExtractFromFileZIP(const String& FileName, bool SelectedOnly, const String& DestFolder,
                                     bool UseFullPath, const AnsiString& Password) {
  if (SelectedOnly && AttachedMView() != nullptr) {
    const std::vector<uint32_t> tags = SelectedEntries(AttachedMView());
    return ExtractFromArchive(*this, nullptr, FileName, tags.data(), int32_t(tags.size()), DestFolder, UseFullPath,
                              Password);
  }
  return ExtractFromArchive(*this, nullptr, FileName, nullptr, -1, DestFolder, UseFullPath, Password);
}

bool TVazuzAdMIO::ExtractFromStreamZIP(TStream* Stream, int32_t FileIndex, const String& DestFolder,
                                       bool UseFullPath, const AnsiString& Password) {
  const uint32_t one = uint32_t(FileIndex);
  return ExtractFromArchive(*this, Stream, String(), &one, 1, DestFolder, UseFullPath, Password);
}

bool TVazuzAdMIO::ExtractFromStreamZIP(TStream* Stream, const TCardinalArray& FileIndexes, int32_t Count,
                                       const String& DestFolder, bool UseFullPath, const AnsiString& Password) {
  return ExtractFromArchive(*this, Stream, String(), FileIndexes.data(), Count, DestFolder, UseFullPath, Password);
}

bool TVazuzAdMIO::ExtractFromStreamZIP(TStream* Stream, bool SelectedOnly, const String& DestFolder,
                                       bool UseFullPath, const AnsiString& Password) {
  if (SelectedOnly && AttachedMView() != nullptr) {
    const std::vector<uint32_t> tags = SelectedEntries(AttachedMView());
    return ExtractFromArchive(*this, Stream, String(), tags.data(), int32_t(tags.size()), DestFolder, UseFullPath,
                              Password);
  }
  return ExtractFromArchive(*this, Stream, String(), nullptr, -1, DestFolder, UseFullPath, Password);
}

bool TVazuzAdMIO::RelayArchiveProgress(bool IsMaximum, int64_t Value) {
  if (IsMaximum)
    fZipProgressMax = Value;
  else if (fZipProgressMax > 0 && OnProgress)
    OnProgress(this, int32_t(std::trunc(double(Value) / double(fZipProgressMax) * 100.0)));
  return fAborting;
}

// ---- PDF ------------------------------------------------------------------------------------

bool TVazuzAdMIO::LoadFromFilePDF(const String& FileName, int32_t LoadWidth, int32_t LoadHeight,
                                  const AnsiString& Password) {
  SetLastError(String());
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  const String before = LoadingFileName();
  SetLoadingFileName(FileName);
  // A file read for another load (a download kept in a temporary file) is
  // gone afterwards: its pages are all drawn now.
  if (before.isEmpty()) fPdfPagesFile = FileName;
  struct TRestore {
    TVazuzAdMIO& IO;
    const String& Before;
    ~TRestore() {
      IO.fPdfPagesFile.clear();
      IO.SetLoadingFileName(Before);
    }
  } restore{*this, before};
  const bool ok = LoadFromStreamPDF(&file, LoadWidth, LoadHeight, Password);
  SetLastFilename(FileName);
  if (TIECustomMultiBitmap* container = IEMBitmap()) container->SetFilename(FileName);
  return ok;
}

bool TVazuzAdMIO::LoadFromStreamPDF(TStream* Stream, int32_t LoadWidth, int32_t LoadHeight,
                                    const AnsiString& Password) {
  SetAborting(false);
  if (!IsBound()) return false;
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEImagingEngine engine = settings->ActivePDFEngine(true);
  if (engine == ieenDLL) {
    SetAborting(true);
    if (!settings->PlugInAvailable({iepiPDFium})) {
      SetLastError(TIEGlobalSettings::PlugInMissingMessage(iepiPDFium));
      return false;
    }
    RenderPDFPages(Stream, LoadWidth, LoadHeight, Password);
    return !Aborting();
  }
  if (engine != ieenLegacy) {
    SetLastError(QStringLiteral("No engine can read PDF documents"));
    return false;
  }
  TIEFileFormatInfo* entry = IEFormatInfoFromType(ioLEGACYPDF);
  if (entry == nullptr || !entry->ReadFunction) entry = IEFormatInfoFromType(ioIMAGEMAGICK_PDF);
  if (entry == nullptr || !entry->ReadFunction) {
    SetLastError(QStringLiteral("No PDF reader is registered"));
    return false;
  }
  TPaintLock paint(*this);
  TFinish finish(*this);
  SetProgressTask(ietLoading);
  bool aborting = false;
  TProgressRec reader = ProgressInitAbortOnly(aborting, false);
  const int64_t start = Stream->Position();
  int32_t idx = NextInsertIndex();
  const int32_t n = IEGetPDFPageCount(Stream, String::fromUtf8(Password));
  for (int32_t i = 0; i < n; ++i) {
    InsertFrame(idx);
    TIOParams* params = Params(idx);
    if (LoadWidth > 0 && LoadHeight > 0) {
      params->Dict()->InsertInteger(QStringLiteral("PDF:DesiredWidth"), LoadWidth);
      params->Dict()->InsertInteger(QStringLiteral("PDF:DesiredHeight"), LoadHeight);
    }
    if (!Password.empty()) params->Dict()->InsertString(QStringLiteral("PDF:Password"), String::fromUtf8(Password));
    Stream->Seek(start, soBeginning);
    params->SetImageIndex(i);
    params->NativePixelFormat = NativePixelFormat();
    auto bitmap = std::make_unique<TIEBitmap>();
    aborting = false;
    try {
      {
        TIELoadScope loading;
        entry->ReadFunction(Stream, bitmap.get(), params, reader, false);
      }
    } catch (const std::exception& E) {
      // A page the reader cannot draw ends the load; its frame goes.
      aborting = true;
      SetLastError(String::fromUtf8(E.what()));
    }
    params->UpdateDpi(dpiCheckValidity);
    if (!aborting && AutoAdjustDPI()) IEResampleToSquarePixels(bitmap.get(), params, FilteredAdjustDPI());
    params->SetImageIndex(idx);
    params->FileType = entry->FileType;
    params->Filename = LoadingFileName();
    SetAborting(aborting);
    if (Aborting()) {
      DeleteFrame(idx);
      break;
    }
    StoreFrame(idx, bitmap.get());
    NotifyFrameLoaded(idx);
    Progress(*this, Percent(i, n));
    if (Aborting()) break;
    ++idx;
  }
  Update();
  if (TIECustomMultiBitmap* container = IEMBitmap()) container->SetModified(false);
  if (Aborting() && LastError().isEmpty()) SetLastError(QStringLiteral("A PDF page cannot be read"));
  return !Aborting();
}

void TVazuzAdMIO::RenderPDFPages(TStream* Stream, int32_t Width, int32_t Height, const AnsiString& Password) {
  SetAborting(false);
  SetLastError(String());
  TPaintLock paint(*this);
  TFinish finish(*this);
  SetProgressTask(ietLoading);
  TIEPdfDocument doc;
  if (!doc.Open(Stream, Password)) {
    SetAborting(true);
    SetLastError(doc.LastError());
    return;
  }
  int32_t idx = NextInsertIndex();
  const int32_t n = doc.PageCount();
  // A document read from a file at the engine's own size has each page drawn
  // when its frame is first asked for: the container reads "file::page" on
  // demand, through the single-image front end, which draws it just so.
  // Drawing every page at load cost a tenth of a second and a page's pixels
  // for each page of documents of hundreds. The frame's parameters, its
  // size among them, are known at once.
  const String file = LoadingFileName();
  TIECustomMultiBitmap* container = IEMBitmap();
  const bool onDemand = container != nullptr && !fPdfPagesFile.isEmpty() && fPdfPagesFile == file && Password.empty() &&
                        !(Width > 0 && Height > 0);
  for (int32_t i = 0; i < n; ++i) {
    InsertFrame(idx);
    TIOParams* params = Params(idx);
    params->SetImageIndex(i);
    params->NativePixelFormat = NativePixelFormat();
    auto bitmap = std::make_unique<TIEBitmap>();
    double dpiX = 0, dpiY = 0;
    int32_t w = 0, h = 0;
    const bool ok = onDemand ? doc.ResolutionForSize(i, Width, Height, dpiX, dpiY) && doc.PageSize(i, dpiX, dpiY, w, h)
                             : doc.RenderPageAtSize(i, Width, Height, bitmap.get(), dpiX, dpiY);
    if (!ok) {
      // A page that cannot be drawn ends the load without a frame of its
      // own; the pages before it stay.
      DeleteFrame(idx);
      SetAborting(true);
      SetLastError(doc.LastError());
      break;
    }
    params->UpdateDpi(dpiX, dpiY);
    if (!onDemand) {
      if (AutoAdjustDPI()) IEResampleToSquarePixels(bitmap.get(), params, FilteredAdjustDPI());
      w = bitmap->Width();
      h = bitmap->Height();
    }
    params->SetImageIndex(idx);
    params->FileType = ioPDF;
    params->Filename = file;
    params->SetImageCount(n);
    params->SetWidth(w);
    params->SetHeight(h);
    doc.FillInfo(params);
    if (onDemand)
      container->SetImageFilename(idx, fPdfPagesFile + QStringLiteral("::") + String::number(i));
    else
      StoreFrame(idx, bitmap.get());
    NotifyFrameLoaded(idx);
    Progress(*this, Percent(i, n));
    if (Aborting()) break;
    ++idx;
  }
  Update();
  if (TIECustomMultiBitmap* container = IEMBitmap()) container->SetModified(false);
}
