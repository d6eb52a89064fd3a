// Load dispatch of TVazuzAdIO: a file name, URL, stream or buffer becomes a
// call of the right format reader. The file-type code comes from the caller,
// the content or the extension; URLs are downloaded first; the built-in codes
// go to the one road of every format, which reads the format's record, and
// every other registered format is read through its registry function
// inside the standard work bracket.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/network_proxy.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/io_format_bodies.h"
#include "imaging/io/io_format_roads.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/debug_log.h"
#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/streams.h"

#include <QFileInfo>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// Why a file's type could not be told from its content: most often there is
// no such file, or its name promises a format whose data is damaged.
String UnknownTypeText(const String& FileName) {
  if (!QFileInfo::exists(FileName)) return String::fromLatin1("File not found");
  if (QFileInfo(FileName).isDir()) return String::fromLatin1("A folder is not an image file");
  const TIOFileType byName = IEFileTypeFromFileName(FileName);
  if (byName != ioUnknown)
    return String::fromLatin1("%1 file could not be read: it is damaged, truncated or of a kind the reader does not know")
        .arg(ieio::FormatLabel(byName));
  return String::fromLatin1("Unknown image type");
}

// A reader added through the registry, run on the front end's bitmap and
// parameters. A failure keeps the reason the codec gave, through its
// progress record or the message of what it raised (which goes on to the
// caller).
void ReadThroughRegistry(TVazuzAdIO& IO, const TIEFileFormatInfo& Entry, TStream* Stream, TProgressRec& Progress) {
  ProgressTakeFailure();
  ProgressTakeWarning();
  try {
    TIELoadScope loading;
    Entry.ReadFunction(Stream, IO.IEBitmap(), IO.GetParams(), Progress, false);
  } catch (...) {
    ieio::KeepExceptionMessage(IO);
    throw;
  }
  ieio::ReportCodecFailure(IO);
  ieio::ReportCodecWarning(IO);
}

// A download larger than this is refused rather than held in memory.
constexpr int64_t kMaxDownloadBytes = int64_t(512) << 20;
// A download that delivers nothing for this long is given up.
constexpr int kDownloadStallMs = 60000;

// Splits "name::n" at its first "::": the bare name and n (0 when the text
// after it is no number). HasIndex tells whether the name carried a suffix.
void ParseIndexedFileName(const String& Name, String& BareName, int32_t& Index, bool& HasIndex) {
  const qsizetype at = Name.indexOf(QStringLiteral("::"));
  HasIndex = at >= 0;
  if (!HasIndex) {
    BareName = Name;
    Index = 0;
    return;
  }
  BareName = Name.left(at);
  bool ok = false;
  const int32_t value = Name.mid(at + 2).toInt(&ok);
  Index = ok ? value : 0;
}

bool IsURL(const String& Name) {
  return Name.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
         Name.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
         Name.startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive);
}

// A Windows Portable Devices path: "WPD:...", or "\\?\" not followed by a
// drive letter and a colon.
bool IsPortableDevicePath(const String& Name) {
  if (Name.startsWith(QStringLiteral("WPD:"), Qt::CaseInsensitive)) return true;
  if (!Name.startsWith(QStringLiteral("\\\\?\\"))) return false;
  const String rest = Name.mid(4);
  return !(rest.size() >= 2 && rest[0].isLetter() && rest[1] == QLatin1Char(':'));
}

// Puts AsyncMode back on every exit of a load.
class TAsyncModeRestore {
 public:
  explicit TAsyncModeRestore(TVazuzAdIO* IO) : fIO(IO), fMode(IO->AsyncMode()) {}
  ~TAsyncModeRestore() { fIO->SetAsyncMode(fMode); }
  TAsyncModeRestore(const TAsyncModeRestore&) = delete;
  TAsyncModeRestore& operator=(const TAsyncModeRestore&) = delete;

 private:
  TVazuzAdIO* fIO;
  bool fMode;
};

// The URL as it may appear in a message: without user name and password.
String PrintableURL(const QUrl& Url) { return Url.toDisplayString(QUrl::RemoveUserInfo); }

// Downloads Url into Dest through Qt Network (certificate checks on, the
// proxy of the global settings, a size limit). Progress goes to OnProgress;
// a set Aborting flag cancels. False with a reason in Error on failure.
bool DownloadToStream(const String& URL, TMemoryStream& Dest, TObject* Sender, const TIEProgressEvent& OnProgress,
                      bool* Aborting, String& Error) {
  const QUrl url(URL);
  const String scheme = url.scheme().toLower();
  // Qt's network access serves HTTP and HTTPS only; an FTP address is
  // refused by name rather than left to fail somewhere in the download.
  if (scheme == QStringLiteral("ftp")) {
    Error = QStringLiteral("FTP addresses (ftp://) cannot be loaded on this system: only http:// and https:// are");
    return false;
  }
  if (!url.isValid() || url.host().isEmpty()) {
    Error = QStringLiteral("Invalid address");
    return false;
  }
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
    Error = QStringLiteral("Unsupported protocol: ") + scheme;
    return false;
  }

  QNetworkAccessManager manager;
  IEUseSettingsProxy(manager);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.get(request);
  std::unique_ptr<QNetworkReply> owner(reply);

  QEventLoop loop;
  QTimer stall;
  stall.setSingleShot(true);
  stall.setInterval(kDownloadStallMs);
  bool tooLarge = false, stalled = false, cancelled = false;
  int32_t lastPercent = kProgressNoLast;
  auto take = [&] {
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    if (Dest.Size() + chunk.size() > kMaxDownloadBytes) {
      tooLarge = true;
      reply->abort();
      return;
    }
    Dest.WriteBuffer(chunk.constData(), chunk.size());
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    stall.start();
    take();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 Received, qint64 Total) {
    stall.start();
    if (Aborting != nullptr && *Aborting) {
      cancelled = true;
      reply->abort();
      return;
    }
    if (Total > kMaxDownloadBytes) {
      tooLarge = true;
      reply->abort();
      return;
    }
    if (Total > 0) ProgressFireChanged(OnProgress, Sender, int32_t(Received * 100 / Total), lastPercent);
  });
  QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
    stalled = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  stall.start();
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!tooLarge && !cancelled && !stalled && reply->error() == QNetworkReply::NoError) take();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (tooLarge)
    Error = QStringLiteral("Download too large: ") + PrintableURL(url);
  else if (cancelled)
    Error = QStringLiteral("Download cancelled");
  else if (stalled)
    Error = QStringLiteral("Download timed out: ") + PrintableURL(url);
  // Qt's own error text quotes the whole address, credentials included: the
  // message is made of the codes alone.
  else if (status != 0 && (status < 200 || status > 299))
    Error = QStringLiteral("Download failed (HTTP %1): ").arg(status) + PrintableURL(url);
  else if (reply->error() != QNetworkReply::NoError)
    Error = QStringLiteral("Download failed (network error %1): ").arg(int(reply->error())) + PrintableURL(url);
  else
    return true;
  return false;
}

}  // namespace

// ---- Files ----

TFileState TVazuzAdIO::ExpectedFileState(const String& FileName) const {
  if (!fLoadedFile.isEmpty() && SameFileName(fLoadedFile, FileName)) return fLoadedState;
  return TFileState::Of(FileName);
}

TFileState TVazuzAdIO::ExpectedParamsFileState(const String& FileName) const {
  const TReadFileNote& read = GetParams()->ReadFrom;
  return read.Holds(FileName) ? read.State : ExpectedFileState(FileName);
}

void TVazuzAdIO::NoteParamsFileWritten(const String& FileName) {
  GetParams()->ReadFrom.NoteWritten(FileName);
}

void TVazuzAdIO::NoteFileWritten(const String& FileName, bool OnlyIfLoaded) {
  // The record read from the file now describes what was written.
  NoteParamsFileWritten(FileName);
  if (OnlyIfLoaded && (fLoadedFile.isEmpty() || !SameFileName(fLoadedFile, FileName))) return;
  fLoadedFile = QFileInfo(FileName).absoluteFilePath();
  fLoadedState = TFileState::Of(FileName);
}

bool TVazuzAdIO::LoadFromFile(const String& FileName, TIOFileType FileFormat) {
  if (fIEBitmap == nullptr) return false;
  TIOParams* params = GetParams();
  int32_t loadW = -1, loadH = -1;
  if (params->AutoScaleImport && params->LoadToWidth > 0) loadW = params->LoadToWidth;
  if (params->AutoScaleImport && params->LoadToHeight > 0) loadH = params->LoadToHeight;

  String name;
  int32_t index = 0;
  bool hasIndex = false;
  ParseIndexedFileName(FileName, name, index, hasIndex);
  if (hasIndex) params->SetImageIndex(index);

  if (name.isEmpty()) return AbortLoad(String::fromLatin1("No file name was given"));
  if (IsURL(name)) return LoadFromURL(name);
  if (IsPortableDevicePath(name)) {
    // Portable devices are not reachable on this platform.
    return AbortLoad(String::fromLatin1("Portable-device paths cannot be read on this system"));
  }

  // The file's state before anything of it is read: a save back to it later
  // refuses to replace a change another program made in between.
  struct TLoadedFileNote {
    TVazuzAdIO* IO;
    String Name;
    TFileState State;
    ~TLoadedFileNote() {
      if (IO->fAborting) return;
      IO->fLoadedFile = Name;
      IO->fLoadedState = State;
      IO->GetParams()->ReadFrom.Note(Name, State);
    }
  } loadedNote{this, QFileInfo(name).absoluteFilePath(), TFileState::Of(name)};
  fLoadedFile.clear();
  GetParams()->ReadFrom.Clear();

  // Formats no signature tells (video files other than AVI, wireless
  // bitmaps, whose header is four small numbers) are known by their
  // extension only: the reader then checks the header itself.
  if (FileFormat == ioUnknown) FileFormat = IEFileTypeOfFile(name);
  if (FileFormat == ioUnknown) return AbortLoad(UnknownTypeText(name));
  const TIEFormatHandler* record = IEFormatHandler(FileFormat);
  if (record == nullptr || !record->LoadsIntoView) CheckBitmap(false);

  if (record != nullptr && record->Video) return ieio::LoadFormat(*this, FileFormat, {.FileName = name});
  if (fWicFastLoading && record != nullptr && record->FastSystemLoad &&
      (params->JPEG_Scale == ioJPEG_FULLSIZE || FileFormat != ioJPEG))
    return LoadFromFileWIC(name, FileFormat);
  if (record != nullptr && record->TakenOverBy) {
    if (const TIOFileType plugIn = record->TakenOverBy(false); plugIn != ioUnknown) FileFormat = plugIn;
  }

  TIEFileFormatInfo* entry = IEFormatInfoFromType(FileFormat);
  if (entry == nullptr) {
    // A video named by its extension, whatever code it was asked for with.
    const TIOFileType byName = IEFileTypeFromFileName(name);
    if (const TIEFormatHandler* video = IEFormatHandler(byName); video != nullptr && video->Video)
      return ieio::LoadFormat(*this, byName, {.FileName = name});
    // A format the front ends know without a registry entry of its own reads
    // through its record (an archive), or is refused by it with its own
    // reason (the system decoder's formats).
    if (const TIEFormatHandler* known = IEFormatHandler(FileFormat);
        known != nullptr && (IEFormatRecordCanLoad(*known) || known->SystemDecoded))
      return ieio::LoadFormat(*this, FileFormat, {.FileName = name, .Width = loadW, .Height = loadH});
  }
  if (entry == nullptr)
    return AbortLoad(ieio::IsBuiltInFormat(FileFormat) ? ieio::UnsupportedText(FileFormat, false)
                                                       : String::fromLatin1("Unknown image type"));
  // A built-in format is known and detected whether or not its codec is in
  // the library; without one (or a handler that loads it) it cannot be read.
  if (entry->InternalFormat && !IEFormatCanLoad(*entry)) return AbortLoad(ieio::UnsupportedText(FileFormat, false));

  TAsyncModeRestore asyncRestore(this);
  if (fVazuzAdView != nullptr && fVazuzAdView->AsyncLoading() && fVazuzAdView->LayersCurrent() == 0) {
    WaitThreads(true);
    SetAsyncMode(true);
  }

  if (entry->InternalFormat)
    return ieio::LoadFormat(*this, entry->FileType, {.FileName = name, .Width = loadW, .Height = loadH});

  // A plug-in's entry: its own reader.
  fAborting = true;
  params->ResetInfo();
  params->Filename.clear();
  params->FileType = ioUnknown;
  if (!entry->ReadFunction) return AbortLoad(String::fromLatin1("%1 files cannot be read").arg(entry->FullName));
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, static_cast<TIEIOMethodType_LoadSaveFileFTRetBool>(&TVazuzAdIO::LoadFromFile), name,
                        FileFormat);
    return false;
  }
  TProgressRec progress = MakeProgress();
  if (!PrepareBitmap(false, {}, false)) return false;
  DoStartWork(ieftBeforeLoad);
  bool result = false;
  {
    TIEFinishWorkGuard finish(this, ieftAfterLoad);
    fAborting = true;
    TFileStream stream(name, fmOpenRead | fmShareDenyWrite);
    fAborting = false;
    params->Filename = name;
    params->FileType = entry->FileType;
    ReadThroughRegistry(*this, *entry, &stream, progress);
    if (fAutoAdjustDPI) AdjustDPI();
    Update();
    ClearModified(false);
    result = !fAborting;
    finish.Finish();
  }
  if (!result && fLastError.isEmpty())
    fLastError = String::fromLatin1("%1 file could not be read").arg(entry->FullName);
  return result;
}

bool TVazuzAdIO::LoadFromFile(const String& FileName, bool bCheckUnknown) {
  fAborting = true;
  String name;
  int32_t index = 0;
  bool hasIndex = false;
  ParseIndexedFileName(FileName, name, index, hasIndex);
  if (hasIndex) GetParams()->SetImageIndex(index);

  if (IsURL(name)) return LoadFromURL(name);
  if (IsPortableDevicePath(name)) return false;  // no portable devices here: nothing to read

  // The registry's extensions first, then those of the formats the front
  // ends know without an entry (AVI videos, archives), as the multi-frame
  // front end finds them.
  TIOFileType byName = IEFileTypeFromFileName(name);
  if (byName == ioUnknown) byName = IEFileNameToFileType(name, true, false);
  bool result = false;
  if (byName != ioUnknown) result = LoadFromFile(name, byName);
  TIOFileType byContent = ioUnknown;
  if (bCheckUnknown && !result) {
    byContent = IEDetectFileType(name, iedmContent);
    // Content that tells nothing leaves the reason of the load by name.
    if (byContent != byName && (byContent != ioUnknown || byName == ioUnknown)) result = LoadFromFile(name, byContent);
  }
  if (byName == ioUnknown && (!bCheckUnknown || byContent == ioUnknown)) {
    // Nothing was tried: say why, as the load by content does.
    SetLastError(UnknownTypeText(name));
    DoFinishWork(ieftAborted);
  }
  return result;
}

bool TVazuzAdIO::LoadFromFileAuto(const String& FileName) {
  String name;
  int32_t index = 0;
  bool hasIndex = false;
  ParseIndexedFileName(FileName, name, index, hasIndex);
  return LoadFromFile(FileName, IEDetectFileType(name, iedmFallbackExtension));
}

bool TVazuzAdIO::LoadFromFileFormat(const String& FileName, TIOFileType FileFormat) {
  fAborting = true;
  if (FileFormat == ioUnknown) return false;
  return LoadFromFile(FileName, FileFormat);
}

// ---- Streams and buffers ----

bool TVazuzAdIO::LoadFromStream(TStream* Stream, TIOFileType FileFormat) {
  if (Stream == nullptr || fIEBitmap == nullptr) {
    fAborting = true;
    return false;
  }
  TIOParams* params = GetParams();
  const int32_t loadW = params->LoadToWidth > 0 ? params->LoadToWidth : -1;
  const int32_t loadH = params->LoadToHeight > 0 ? params->LoadToHeight : -1;

  if (FileFormat == ioUnknown) FileFormat = IEDetectStreamFileType(Stream);  // restores the position
  const TIEFormatHandler* record = IEFormatHandler(FileFormat);
  if (record == nullptr || !record->LoadsIntoView) CheckBitmap(false);
  if (fWicFastLoading && record != nullptr && record->FastSystemLoad &&
      (params->JPEG_Scale == ioJPEG_FULLSIZE || FileFormat != ioJPEG))
    return LoadFromStreamWIC(Stream, FileFormat);

  TIEFileFormatInfo* entry = IEFormatInfoFromType(FileFormat);
  if (entry == nullptr) {
    // A format the front ends know without a registry entry of its own (an
    // archive) reads through its record.
    if (record != nullptr && IEFormatRecordCanLoad(*record) && !record->Video)
      return ieio::LoadFormat(*this, FileFormat, {.Stream = Stream, .Width = loadW, .Height = loadH});
    fAborting = true;
    return false;
  }
  if (entry->InternalFormat && !IEFormatCanLoad(*entry)) return AbortLoad(ieio::UnsupportedText(FileFormat, false));

  if (entry->InternalFormat) return ieio::LoadFormat(*this, FileFormat, {.Stream = Stream, .Width = loadW, .Height = loadH});

  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, static_cast<TIEIOMethodType_LoadSaveStreamFTRetBool>(&TVazuzAdIO::LoadFromStream),
                        Stream, FileFormat);
    return true;
  }
  params->ResetInfo();
  params->Filename.clear();
  params->FileType = ioUnknown;
  if (!entry->ReadFunction) return AbortLoad(String::fromLatin1("%1 files cannot be read").arg(entry->FullName));
  fAborting = false;
  TProgressRec progress = MakeProgress();
  if (!PrepareBitmap(false, {}, false)) {
    DoFinishWork(ieftAfterLoad);
    return false;
  }
  DoStartWork(ieftBeforeLoad);
  bool result = false;
  {
    TIEFinishWorkGuard finish(this, ieftAfterLoad);
    params->FileType = entry->FileType;
    ReadThroughRegistry(*this, *entry, Stream, progress);
    if (fAutoAdjustDPI) AdjustDPI();
    result = !fAborting;
    Update();
    ClearModified(false);
    finish.Finish();
  }
  return result;
}

bool TVazuzAdIO::LoadFromStreamFormat(TStream* Stream, TIOFileType FileFormat) {
  return LoadFromStream(Stream, FileFormat);
}

bool TVazuzAdIO::LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType Format) {
  if (Buffer == nullptr || BufferSize <= 0) {
    fAborting = true;
    return false;
  }
  TIEMemStream stream(Buffer, BufferSize);
  LoadFromStream(&stream, Format);
  return !fAborting;
}

// ---- URLs ----

bool IEDownloadToStream(const String& URL, TMemoryStream& Dest, TObject* Sender, const TIEProgressEvent& OnProgress,
                        bool* Aborting, String& Error) {
  return DownloadToStream(URL, Dest, Sender, OnProgress, Aborting, Error);
}

bool TVazuzAdIO::LoadFromURL(const String& URL) {
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromURL, URL);
    return true;
  }
  fAborting = false;
  DoStartWork(ieftBeforeLoad);
  TMemoryStream downloaded;
  String error;
  bool ok = false;
  try {
    ok = DownloadToStream(URL, downloaded, this, fOnIntProgress, &fAborting, error);
  } catch (const std::exception& e) {
    ok = false;
    error = String::fromUtf8(e.what());
  }
  if (!ok) {
    // The text names the address without its user name and password.
    try {
      WriteDebugLog(QStringLiteral("LoadFromURL: ") + error);
    } catch (const std::exception&) {  // a log that cannot be written must not hide the failure
    }
    return AbortLoad(error);
  }
  downloaded.SetPosition(0);
  TIOFileType code = IEDetectStreamFileType(&downloaded);
  if (code == ioUnknown) code = IEFileTypeFromFileName(QUrl(URL).path());
  const bool result = LoadFromStream(&downloaded, code);
  if (fAborting) DoFinishWork(ieftAborted);
  return result;
}

// ---- Shell thumbnails ----

bool TVazuzAdIO::LoadThumbnailFromExplorer(const String& FileName, int32_t, int32_t, TIEExplorerThumbOptions) {
  if (fIEBitmap == nullptr) return false;
  CheckBitmap(false);
  fAborting = false;
  // This platform has no shell thumbnail factory: every request fails cleanly.
  (void)FileName;
  fAborting = true;
  DoFinishWork(ieftAfterLoad);
  return false;
}

// ---- Frame navigation ----

namespace {

// The frame a seek goes to from the current one.
int32_t SeekTarget(TIEIOSeekDestination Destination, const TIOParams& Params) {
  int32_t index = 0;
  switch (Destination) {
    case ieioSeekFirst: index = 0; break;
    case ieioSeekPrior: index = std::max(0, Params.ImageIndex() - 1); break;
    case ieioSeekNext: index = std::min(Params.ImageCount() - 1, Params.ImageIndex() + 1); break;
    case ieioSeekLast: index = Params.ImageCount() - 1; break;
  }
  return std::max(index, 0);  // a file of unknown frame count has frame 0
}

}  // namespace

int32_t TVazuzAdIO::Seek(TIEIOSeekDestination Destination, const String& FileName) {
  struct TSeekingFlag {
    bool& Flag;
    explicit TSeekingFlag(bool& F) : Flag(F) { Flag = true; }
    ~TSeekingFlag() { Flag = false; }
  } seeking(fSeeking);

  TIOParams* params = GetParams();
  int32_t index = SeekTarget(Destination, *params);
  const String name = FileName.isEmpty() ? params->Filename : FileName;
  if (fVazuzAdView != nullptr) fVazuzAdView->ImageSeek(Destination, name, index);
  if (FileName.isEmpty() && index == params->ImageIndex()) return index;
  params->SetImageIndex(index);
  return LoadFromFile(name, true) ? index : -1;
}

int32_t TVazuzAdIO::Seek(TIEIOSeekDestination Destination, TStream* Stream, TIOFileType FileFormat) {
  TIOParams* params = GetParams();
  int32_t index = SeekTarget(Destination, *params);
  if (fVazuzAdView != nullptr) fVazuzAdView->ImageSeek(Destination, String(), index);
  params->SetImageIndex(index);
  return LoadFromStream(Stream, FileFormat) ? index : -1;
}
