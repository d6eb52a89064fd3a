// Load and save dispatch of TVazuzAdMIO: a file-type code is chosen (from
// the caller, the name's extension or the content, as the single-image
// front end chooses it) and the work handed to what the format's record
// names: its own steps (documents, archives and videos an outside library
// opens), the frame roads that read and write every frame through the
// record's codec, or else the container's (or view's) own one-frame
// loading, as many frames as the format's registry entry counts.
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/mio/mio_frame_loop.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/small_conversions.h"
#include "imaging/pixel/temp_files.h"
#include "platform/rtl/streams.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <array>

namespace {

bool IsAddress(const String& Name) { return UrlSchemeOfW(Name) != 0; }

// The registry code of a name that may run into an archive
// ("photos.zip/a.jpg"): the archive's own code when it exists on disk, else
// the code of the name's extension.
TIOFileType ArchiveAwareFileType(const String& FileName) {
  static const std::array<const char*, 13> kArchives = {".zip", ".zipx", ".epub", ".7z",  ".bzip2", ".bz2", ".gzip",
                                                       ".cab", ".rar",  ".tar",  ".iso", ".chm",   ".lzh"};
  const String lowered = FileName.toLower() + QLatin1Char('/');
  for (const char* ext : kArchives) {
    const String marker = String::fromLatin1(ext) + QLatin1Char('/');
    const int at = lowered.indexOf(marker);
    if (at < 0) continue;
    const String archive = FileName.left(at + int(qstrlen(ext)));
    if (QFileInfo(archive).isFile()) return IEFileTypeFromFileName(archive);
  }
  return IEFileTypeFromFileName(FileName);
}

// An extension taken from an address, used only when it is plain letters
// and digits: nothing from outside shapes the temporary file's name.
String SafeExtensionOf(const String& URL) {
  const String ext = QFileInfo(QUrl(URL).path()).suffix();
  if (ext.isEmpty() || ext.size() > 8) return QStringLiteral(".tmp");
  for (const QChar c : ext)
    if (!(c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z') || (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z')))
      return QStringLiteral(".tmp");
  return QLatin1Char('.') + ext;
}

}  // namespace

bool IEMIOFormatIsMultiFrame(TIOFileType FileType) {
  const TIEFormatHandler* record = IEFormatHandler(FileType);
  return record != nullptr && record->MultiFrame;
}

bool IEMIOCanSaveFormat(TIOFileType FileType) {
  const TIEFormatHandler* record = IEFormatHandler(FileType);
  return record != nullptr && (record->MultiSaveFile || record->BeginDocument);
}

// ---- Loading ----

bool TVazuzAdMIO::LoadFromFile(const String& FileName, bool bCheckUnknown) {
  fAborting = true;
  bool result = false;
  if (FileName.isEmpty()) {
    fLastError = QStringLiteral("No file name given");
    return false;
  }
  if (IsAddress(FileName)) return LoadFromURL(FileName);
  TIOFileType t = IEFileNameToFileType(FileName, true, false);
  if (t == ioUnknown) t = ArchiveAwareFileType(FileName);
  if (t != ioUnknown) result = LoadFromFile(FileName, t);
  if (bCheckUnknown && !result) {
    const TIOFileType u = IEDetectFileType(FileName, iedmFallbackExtension);
    if (u != ioUnknown && u != t) result = LoadFromFile(FileName, u);
  }
  if (t == ioUnknown && !result && fLastError.isEmpty()) fLastError = QStringLiteral("Unknown file format");
  return result;
}

bool TVazuzAdMIO::LoadFromFileFormat(const String& FileName, TIOFileType FileFormat) {
  return LoadFromFile(FileName, FileFormat);
}

bool TVazuzAdMIO::LoadFromFile(const String& FileName, TIOFileType FileFormat) {
  if (FileName.isEmpty()) {
    fAborting = true;
    fLastError = QStringLiteral("No file name given");
    DoFinishWork();
    return false;
  }
  if (IsAddress(FileName)) return LoadFromURL(FileName);
  if (FileFormat == ioUnknown) FileFormat = IEFileTypeOfFile(FileName);
  if (FileFormat == ioUnknown) {
    fAborting = true;
    fLastError = QStringLiteral("Unknown file format");
    DoFinishWork();
    return false;
  }
  if (const TIEFormatHandler* record = IEFormatHandler(FileFormat)) {
    if (record->MultiLoadFile) return record->MultiLoadFile(*this, FileName);
    if (record->Frames.Walk) return iemio::LoadFramesFromFile(*this, FileFormat, FileName);
  }

  // Any other format: one frame per frame the registry counts, each read by
  // the container's own loading.
  fAborting = true;
  fLastError = String();
  bool ok = false;
  try {
    int32_t n = 1;
    if (TIEFileFormatInfo* info = IEFormatInfoFromType(FileFormat); info && info->CountFunction) {
      TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
      n = info->CountFunction(&file);
    }
    int32_t idx = NextInsertIndex();
    TIECustomMultiBitmap* m = IEMBitmap();
    if (!m) {
      fLastError = QStringLiteral("No multi-frame container to load into");
      n = 0;
    }
    // A frame whose data ended early is kept; the first such reason is told.
    ProgressTakeWarning();
    std::string endedEarly;
    for (int32_t i = 0; i < n; ++i) {
      InsertFrame(idx);
      ok = fMView ? fMView->SetImageFromFile(idx, FileName, i, FileFormat) : m->SetImage(idx, FileName, i, FileFormat);
      fAborting = !ok;
      if (!ok) {
        DeleteFrame(idx);
        fLastError = QStringLiteral("Could not read frame %1 of the file").arg(i);
        break;
      }
      if (const std::string w = ProgressTakeWarning(); endedEarly.empty()) endedEarly = w;
      ++idx;
    }
    if (ok) fLastError = String::fromStdString(endedEarly);
    if (m) {
      m->SetModified(false);
      m->SetFilename(FileName);
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return ok;
}

bool TVazuzAdMIO::LoadFromFileAuto(const String& FileName) {
  TIOFileType t = IEDetectFileType(FileName, iedmFallbackExtension);
  if (t == ioUnknown) t = IEFileTypeFromFileName(FileName);
  return LoadFromFile(FileName, t);
}

bool TVazuzAdMIO::LoadFromStreamFormat(TStream* Stream, TIOFileType FileFormat) {
  return LoadFromStream(Stream, FileFormat);
}

bool TVazuzAdMIO::LoadFromStream(TStream* Stream, TIOFileType FileFormat) {
  if (FileFormat == ioUnknown) {
    const int64_t at = Stream->Position();
    FileFormat = IEDetectStreamFileType(Stream);
    Stream->SetPosition(at);
  }
  if (FileFormat == ioUnknown) {
    fLastError = QStringLiteral("Unknown file format");
    return false;
  }
  if (const TIEFormatHandler* record = IEFormatHandler(FileFormat)) {
    if (record->MultiLoadStream) return record->MultiLoadStream(*this, Stream);
    if (record->Frames.Walk) return iemio::LoadFrames(*this, FileFormat, Stream);
  }

  // Any other format, AVI included: each counted frame from the stream's
  // start position, frame i of the source (the file road's rule; reading
  // frame 0 again and again would repeat the first frame).
  TIECustomMultiBitmap* m = IEMBitmap();
  if (!m) {
    fAborting = true;
    fLastError = QStringLiteral("No multi-frame container to load into");
    return false;
  }
  fLastError = String();
  int32_t n = 1;
  const int64_t start = Stream->Position();
  if (TIEFileFormatInfo* info = IEFormatInfoFromType(FileFormat); info && info->CountFunction) {
    n = info->CountFunction(Stream);
    Stream->SetPosition(start);
  }
  int32_t idx = NextInsertIndex();
  bool result = false;
  for (int32_t i = 0; i < n; ++i) {
    InsertFrame(idx);
    Stream->SetPosition(start);
    const bool ok = fMView ? fMView->SetImageFromStream(idx, Stream, i, FileFormat)
                           : m->SetImage(idx, Stream, i, FileFormat);
    m->SetModified(false);
    fAborting = !ok;
    if (!ok) {
      DeleteFrame(idx);
      fLastError = QStringLiteral("Could not read frame %1 of the stream").arg(i);
    }
    DoFinishWork();
    ++idx;
    result = ok;
    if (!ok) break;
  }
  return result;
}

void TVazuzAdMIO::LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType Format) {
  if (Buffer == nullptr || BufferSize <= 0) {
    fAborting = true;
    fLastError = QStringLiteral("No data to load");
    return;
  }
  TReadOnlyMemoryStream stream(Buffer, BufferSize);
  LoadFromStream(&stream, Format);
}

void TVazuzAdMIO::LoadFromFiles(const String& FileName, bool AutoDetect, bool LoadWhenViewed) {
  SetProgressTask(ietLoading);
  LockViewPaint();
  try {
    QStringList names = FileName.split(QLatin1Char('|'));
    // Text after the last "|" counts only when there is some.
    if (!names.isEmpty() && names.back().trimmed().isEmpty()) names.removeLast();
    const int32_t count = int32_t(names.size());
    for (int32_t k = 0; k < count; ++k) {
      const String name = names[k].trimmed();
      int32_t p = NextInsertIndex();
      if (AutoDetect) {
        LoadFromFileAuto(name);
      } else if (LoadWhenViewed && fMView && fMView->IsMView()) {
        p = IEMBitmap()->Count();
        InsertFrame(p);
        fMView->SetImageFileName(p, name + QStringLiteral("::0"));
      } else {
        LoadFromFile(name, false);
      }
      if (fMView && fMView->IsMView()) fMView->SetImageBottomText(p, QFileInfo(name).fileName());
      if (OnProgress) OnProgress(this, int32_t(double(k) / count * 100));
    }
  } catch (...) {
    UnlockViewPaint();
    DoFinishWork();
    throw;
  }
  UnlockViewPaint();
  DoFinishWork();
}

bool TVazuzAdMIO::LoadFromURL(const String& URL) {
  fAborting = false;
  fLastError = String();
  SetProgressTask(ietLoading);
  TMemoryStream downloaded;
  String error;
  bool ok = false;
  try {
    ok = IEDownloadToStream(URL, downloaded, this, OnProgress, &fAborting, error);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    fAborting = true;
    fLastError = error.isEmpty() ? QStringLiteral("Download failed") : error;
    DoFinishWork();
    return false;
  }
  struct TClearLoading {
    TVazuzAdMIO& IO;
    ~TClearLoading() { IO.SetLoadingFileName(String()); }
  } clear{*this};
  fLoadingFileName = URL;
  downloaded.SetPosition(0);
  fAborting = false;
  TIOFileType t = IEDetectStreamFileType(&downloaded);
  if (t == ioUnknown) t = IEFileTypeFromFileName(QUrl(URL).path());
  if (const TIEFormatHandler* record = IEFormatHandler(t); record != nullptr && !record->MultiLoadsDownloadFromFile) {
    if (record->MultiLoadStream) return record->MultiLoadStream(*this, &downloaded);
    if (record->Frames.Walk) return iemio::LoadFrames(*this, t, &downloaded);
  }
  // Everything else is read from a file of its own, deleted afterwards.
  String temp;
  {
    std::unique_ptr<TIETemporaryFileStream> file =
        CreateTempFile(QStringLiteral("~iemio"), String(), SafeExtensionOf(URL));
    temp = file->FileName();
    const auto& bytes = downloaded.Bytes();
    if (!bytes.empty()) file->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  }
  downloaded.Clear();
  bool result = false;
  try {
    result = LoadFromFile(temp, true);
  } catch (...) {
    QFile::remove(temp);
    throw;
  }
  QFile::remove(temp);
  return result;
}

// ---- Saving ----

namespace {

// A save with no format of its own: the format last loaded, else the first
// frame's, else TIFF, which holds any frames.
TIOFileType FallbackSaveType(const String& LastFilename, TIOFileType FirstFrameType) {
  TIOFileType t = IEFileNameToFileType(LastFilename, false, false);
  if (t == ioUnknown) t = FirstFrameType;
  return IEMIOCanSaveFormat(t) ? t : ioTIFF;
}

}  // namespace

void TVazuzAdMIO::SaveToFile(const String& FileName, bool SelectedOnly) { SaveToFile(FileName, ioUnknown, SelectedOnly); }

void TVazuzAdMIO::SaveToFile(const String& FileName, TIOFileType FileFormat, bool SelectedOnly) {
  if (FileName.trimmed().isEmpty()) {
    fAborting = true;
    fLastError = QStringLiteral("No file name given");
    return;
  }
  TIOFileType t = FileFormat;
  if (t == ioUnknown) t = IEFileNameToFileType(FileName, true, false);
  if (t == ioUnknown) t = FallbackSaveType(fLastFilename, ParamsCount() > 0 ? Params(0)->FileType : ioUnknown);
  fAborting = false;
  fLastError = String();
  if (const TIEFormatHandler* record = IEFormatHandler(t)) {
    if (record->MultiSaveFile) return record->MultiSaveFile(*this, FileName, SelectedOnly);
    if (record->BeginDocument) return iemio::SaveFramesToFile(*this, t, FileName, SelectedOnly);
  }
  fAborting = true;
  fLastError = QStringLiteral("This format cannot hold several frames");
}

void TVazuzAdMIO::SaveToStream(TStream* Stream, TIOFileType FileFormat, bool SelectedOnly) {
  TIOFileType t = FileFormat;
  if (t == ioUnknown) t = FallbackSaveType(fLastFilename, ParamsCount() > 0 ? Params(0)->FileType : ioUnknown);
  fAborting = false;
  fLastError = String();
  if (const TIEFormatHandler* record = IEFormatHandler(t)) {
    if (record->MultiSaveStream) return record->MultiSaveStream(*this, Stream, SelectedOnly);
    if (record->BeginDocument) return iemio::SaveFrames(*this, t, Stream, SelectedOnly);
  }
  fAborting = true;
  fLastError = QStringLiteral("This format cannot be saved with several frames to a stream");
}
