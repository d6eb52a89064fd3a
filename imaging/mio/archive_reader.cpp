// The archive reader over libarchive. libarchive reads sequentially, so
// every extraction opens the archive afresh and walks its headers to the
// entries asked for; the list is made once when the archive is opened.
// libarchive reads our own stream through callbacks, so a file is opened by
// our file stream and an archive inside memory costs no copy.
#include "imaging/mio/archive_reader.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <QDir>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace {

constexpr int64_t kDefaultEntryLimit = int64_t(256) << 20;
std::atomic<int64_t> gEntryLimit{kDefaultEntryLimit};

// The password that last opened an encrypted entry in this process: an
// entry that needs one is tried with it when the caller's fails.
std::mutex gPasswordLock;
AnsiString gLastPassword;

AnsiString LastPassword() {
  std::lock_guard lock(gPasswordLock);
  return gLastPassword;
}

void RememberPassword(const AnsiString& Password) {
  if (Password.empty()) return;
  std::lock_guard lock(gPasswordLock);
  gLastPassword = Password;
}

constexpr size_t kReadBlock = 64 * 1024;
// Seconds between 1970-01-01 and 1899-12-30 in days.
constexpr double kUnixEpochDays = 25569.0;

TDateTime FromUnix(time_t Seconds) { return kUnixEpochDays + double(Seconds) / 86400.0; }

String NameOf(archive_entry* E) {
  if (const char* utf8 = archive_entry_pathname_utf8(E)) return String::fromUtf8(utf8);
  if (const char* raw = archive_entry_pathname(E)) return String::fromLatin1(raw);
  return String();
}

String LibText(archive* A) {
  const char* text = archive_error_string(A);
  return text != nullptr ? String::fromUtf8(text) : QStringLiteral("unknown error");
}

String NormalisedPath(String Path) {
  Path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (Path.startsWith(QLatin1Char('/'))) Path.remove(0, 1);
  return Path;
}

}  // namespace

int64_t IEArchiveEntryLimit() { return gEntryLimit.load(); }
void IESetArchiveEntryLimit(int64_t Bytes) { gEntryLimit.store(Bytes > 0 ? Bytes : kDefaultEntryLimit); }

TIEArchiveKind IEArchiveKindOfName(const String& FileName) {
  const String ext = QFileInfo(FileName).suffix().toLower();
  if (ext == QLatin1String("7z")) return TIEArchiveKind::SevenZip;
  if (ext == QLatin1String("bzip2") || ext == QLatin1String("bz2")) return TIEArchiveKind::BZip2;
  if (ext == QLatin1String("gzip")) return TIEArchiveKind::GZip;
  if (ext == QLatin1String("cab")) return TIEArchiveKind::Cab;
  if (ext == QLatin1String("rar")) return TIEArchiveKind::Rar;
  if (ext == QLatin1String("tar")) return TIEArchiveKind::Tar;
  if (ext == QLatin1String("iso")) return TIEArchiveKind::Iso;
  if (ext == QLatin1String("chm")) return TIEArchiveKind::Chm;
  if (ext == QLatin1String("lzh")) return TIEArchiveKind::Lzh;
  return TIEArchiveKind::Zip;
}

TIEArchivePath IESplitArchivePath(const String& FileName) {
  static const char* const kExtensions[] = {".zip", ".zipx", ".epub", ".7z",  ".bzip2", ".bz2", ".gzip",
                                            ".cab", ".rar",  ".tar",  ".iso", ".chm",   ".lzh"};
  const String name = FileName + QLatin1Char('/');
  for (const char* ext : kExtensions) {
    const String e = QLatin1String(ext);
    for (int from = 0;;) {
      const int at = int(name.indexOf(e, from, Qt::CaseInsensitive));
      if (at < 0) break;
      const int end = at + int(e.size());
      const QChar next = name.at(end);
      if (next == QLatin1Char('/') || next == QLatin1Char('\\')) {
        TIEArchivePath p;
        p.Archive = FileName.left(end);
        p.Item = FileName.mid(end + 1);
        return p;
      }
      from = at + 1;
    }
  }
  return TIEArchivePath{FileName, String()};
}

String IEArchiveSafeRelativePath(const String& EntryPath, bool UseFullPath, String* Why) {
  String path = EntryPath;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QStringList parts;
  const QStringList raw = path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const String& p = raw[i];
    if (p.isEmpty() || p == QLatin1String(".")) continue;
    // A drive letter at the start ("C:") names no folder below ours.
    if (i == 0 && p.size() == 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()) continue;
    if (p == QLatin1String("..")) {
      if (Why) *Why = QStringLiteral("Unsafe name in archive (it leads out of the destination folder): %1").arg(EntryPath);
      return String();
    }
    parts << p;
  }
  if (parts.isEmpty()) {
    if (Why) *Why = QStringLiteral("Archive entry without a usable name: \"%1\"").arg(EntryPath);
    return String();
  }
  return UseFullPath ? parts.join(QLatin1Char('/')) : parts.last();
}

// ---- The stream behind libarchive ---------------------------------------------------------

namespace {

struct TArchiveSource {
  TStream* Stream = nullptr;
  int64_t Start = 0;
  std::vector<uint8_t> Buffer = std::vector<uint8_t>(kReadBlock);
};

// No exception may cross libarchive's C frames: a failing stream becomes a
// libarchive error.
la_ssize_t ReadCallback(archive* A, void* Client, const void** Block) {
  auto* s = static_cast<TArchiveSource*>(Client);
  try {
    const int64_t got = s->Stream->Read(s->Buffer.data(), int64_t(s->Buffer.size()));
    *Block = s->Buffer.data();
    return la_ssize_t(got);
  } catch (const std::exception& E) {
    archive_set_error(A, EIO, "%s", E.what());
    return -1;
  }
}

la_int64_t SeekCallback(archive* A, void* Client, la_int64_t Offset, int Whence) {
  auto* s = static_cast<TArchiveSource*>(Client);
  try {
    int64_t target = 0;
    switch (Whence) {
      case SEEK_SET: target = s->Start + Offset; break;
      case SEEK_CUR: target = s->Stream->Position() + Offset; break;
      case SEEK_END: target = s->Stream->Size() + Offset; break;
      default: return ARCHIVE_FATAL;
    }
    if (target < s->Start) target = s->Start;
    return la_int64_t(s->Stream->Seek(target, soBeginning) - s->Start);
  } catch (const std::exception& E) {
    archive_set_error(A, EIO, "%s", E.what());
    return ARCHIVE_FATAL;
  }
}

la_int64_t SkipCallback(archive* A, void* Client, la_int64_t Request) {
  auto* s = static_cast<TArchiveSource*>(Client);
  try {
    const int64_t pos = s->Stream->Position();
    const int64_t size = s->Stream->Size();
    const int64_t skip = std::max<int64_t>(0, std::min<int64_t>(Request, size - pos));
    s->Stream->Seek(pos + skip, soBeginning);
    return skip;
  } catch (const std::exception& E) {
    archive_set_error(A, EIO, "%s", E.what());
    return ARCHIVE_FATAL;
  }
}

}  // namespace

struct TIEArchiveReader::TArchive {
  archive* A = nullptr;
  TArchiveSource Source;
  ~TArchive() {
    if (A != nullptr) archive_read_free(A);
  }
};

TIEArchiveReader::TIEArchiveReader(TIEArchiveKind Kind) : fKind(Kind) {}
TIEArchiveReader::~TIEArchiveReader() = default;

bool TIEArchiveReader::Fail(const String& Why) {
  fLastError = Why;
  return false;
}

std::unique_ptr<TIEArchiveReader::TArchive> TIEArchiveReader::OpenArchive() {
  auto a = std::make_unique<TArchive>();
  a->A = archive_read_new();
  if (a->A == nullptr) {
    Fail(QStringLiteral("Out of memory opening the archive"));
    return nullptr;
  }
  archive* A = a->A;
  switch (fKind) {
    case TIEArchiveKind::Zip: archive_read_support_format_zip(A); break;
    case TIEArchiveKind::SevenZip: archive_read_support_format_7zip(A); break;
    case TIEArchiveKind::BZip2:
    case TIEArchiveKind::GZip:
      // A compressed tar lists its files, any other compressed file is one entry.
      archive_read_support_filter_bzip2(A);
      archive_read_support_filter_gzip(A);
      archive_read_support_format_tar(A);
      archive_read_support_format_raw(A);
      break;
    case TIEArchiveKind::Cab: archive_read_support_format_cab(A); break;
    case TIEArchiveKind::Rar:
      archive_read_support_format_rar(A);
      archive_read_support_format_rar5(A);
      break;
    case TIEArchiveKind::Tar:
      archive_read_support_filter_all(A);
      archive_read_support_format_tar(A);
      break;
    case TIEArchiveKind::Iso: archive_read_support_format_iso9660(A); break;
    case TIEArchiveKind::Lzh: archive_read_support_format_lha(A); break;
    case TIEArchiveKind::Chm:
      Fail(QStringLiteral("CHM archives cannot be read on this system"));
      return nullptr;
  }
  if (!fPassword.empty()) archive_read_add_passphrase(A, fPassword.c_str());
  try {
    fStream->Seek(fStart, soBeginning);
  } catch (const std::exception& E) {
    Fail(QStringLiteral("The archive cannot be read: %1").arg(String::fromUtf8(E.what())));
    return nullptr;
  }
  a->Source.Stream = fStream;
  a->Source.Start = fStart;
  archive_read_set_callback_data(A, &a->Source);
  archive_read_set_read_callback(A, ReadCallback);
  archive_read_set_seek_callback(A, SeekCallback);
  archive_read_set_skip_callback(A, SkipCallback);
  if (archive_read_open1(A) != ARCHIVE_OK) {
    Fail(QStringLiteral("Not a readable archive: %1").arg(LibText(A)));
    return nullptr;
  }
  return a;
}

bool TIEArchiveReader::OpenFile(const String& FileName, const AnsiString& Password) {
  fLastError.clear();
  fEntries.clear();
  try {
    fOwnStream = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception& E) {
    return Fail(QStringLiteral("The archive cannot be opened: %1").arg(String::fromUtf8(E.what())));
  }
  fStream = fOwnStream.get();
  fStart = 0;
  fPassword = Password;
  return List();
}

bool TIEArchiveReader::OpenStream(TStream* Stream, const AnsiString& Password) {
  fLastError.clear();
  fEntries.clear();
  fOwnStream.reset();
  if (Stream == nullptr) return Fail(QStringLiteral("No archive stream"));
  fStream = Stream;
  try {
    fStart = Stream->Position();
  } catch (const std::exception& E) {
    return Fail(QStringLiteral("The archive cannot be read: %1").arg(String::fromUtf8(E.what())));
  }
  fPassword = Password;
  return List();
}

namespace {

// libarchive allocates a 7z archive's header at the size the start header
// gives before it looks whether the archive holds that many bytes: the size
// is checked here first.
bool Check7zStartHeader(TStream* Stream, int64_t Start, String& Why) {
  uint8_t head[32];
  try {
    Stream->Seek(Start, soBeginning);
    if (Stream->Read(head, 32) != 32) return true;  // libarchive says what is wrong
    static const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    if (std::memcmp(head, kSignature, 6) != 0) return true;
    auto u64 = [&](int at) {
      uint64_t v = 0;
      for (int i = 7; i >= 0; --i) v = (v << 8) | head[at + i];
      return v;
    };
    const uint64_t offset = u64(12), size = u64(20);
    const uint64_t left = uint64_t(std::max<int64_t>(0, Stream->Size() - Start - 32));
    if (offset > left || size > left - offset) {
      Why = QStringLiteral("Broken archive: the 7z header lies beyond the end of the archive");
      return false;
    }
  } catch (const std::exception& E) {
    Why = QStringLiteral("The archive cannot be read: %1").arg(String::fromUtf8(E.what()));
    return false;
  }
  return true;
}

}  // namespace

bool TIEArchiveReader::List() {
  if (fKind == TIEArchiveKind::SevenZip) {
    String why;
    if (!Check7zStartHeader(fStream, fStart, why)) return Fail(why);
  }
  std::unique_ptr<TArchive> a = OpenArchive();
  if (!a) return false;
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a->A, &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      fEntries.clear();
      return Fail(QStringLiteral("Broken archive: %1").arg(LibText(a->A)));
    }
    if (int32_t(fEntries.size()) >= kIEArchiveMaxEntries) {
      fEntries.clear();
      return Fail(QStringLiteral("The archive lists more than %1 entries").arg(kIEArchiveMaxEntries));
    }
    TIEArchiveEntry entry;
    entry.Path = NameOf(e);
    if (archive_entry_size_is_set(e)) entry.Size = archive_entry_size(e);
    if (archive_entry_birthtime_is_set(e)) entry.Created = FromUnix(archive_entry_birthtime(e));
    if (archive_entry_mtime_is_set(e)) entry.Modified = FromUnix(archive_entry_mtime(e));
    const auto type = archive_entry_filetype(e);
    entry.IsFolder = type == AE_IFDIR;
    // The raw reader of a lone compressed file gives no type: it is a file.
    entry.IsFile = type == AE_IFREG || type == 0;
    entry.Encrypted = archive_entry_is_encrypted(e) != 0;
    fEntries.push_back(std::move(entry));
  }
  return true;
}

int32_t TIEArchiveReader::IndexOf(const String& Path) const {
  const String wanted = NormalisedPath(Path);
  for (size_t i = 0; i < fEntries.size(); ++i) {
    String have = NormalisedPath(fEntries[i].Path);
    if (have == wanted) return int32_t(i);
    if (have.endsWith(QLatin1Char('/')) && have.chopped(1) == wanted) return int32_t(i);
  }
  return -1;
}

bool TIEArchiveReader::ReadData(TArchive& A, const TIEArchiveEntry& E,
                                const std::function<bool(const void*, size_t)>& Sink, int64_t& Done, int64_t Total,
                                int64_t Want) {
  const int64_t limit = IEArchiveEntryLimit();
  // The stated size is checked first, so a large entry costs no reading.
  if (Want < 0 && E.Size > limit)
    return Fail(QStringLiteral("Archive entry too large: %1 is %2 bytes, the limit is %3 bytes")
                    .arg(E.Path)
                    .arg(E.Size)
                    .arg(limit));
  if (E.Encrypted && fPassword.empty())
    return Fail(QStringLiteral("Archive entry is encrypted and no password was given: %1").arg(E.Path));
  std::vector<uint8_t> block(kReadBlock);
  int64_t produced = 0;
  auto failed = [&]() {
    if (E.Encrypted)
      return Fail(QStringLiteral("Archive entry cannot be decrypted (wrong password?): %1: %2").arg(E.Path, LibText(A.A)));
    return Fail(QStringLiteral("Archive entry is damaged: %1: %2").arg(E.Path, LibText(A.A)));
  };
  auto tooLarge = [&]() {
    return Fail(QStringLiteral("Archive entry expands beyond the limit of %1 bytes: %2").arg(limit).arg(E.Path));
  };
  for (;;) {
    const size_t ask = Want < 0 ? block.size() : size_t(std::min<int64_t>(int64_t(block.size()), Want - produced));
    if (ask == 0) break;
    const la_ssize_t got = archive_read_data(A.A, block.data(), ask);
    if (got == 0) break;
    if (got < 0) return failed();
    produced += got;
    // The header may understate the size: what comes out is what counts.
    if (produced > limit) return tooLarge();
    if (!Sink(block.data(), size_t(got))) return false;
    Done += got;
    if (OnProgress && Total > 0 && OnProgress(false, Done)) return Fail(QStringLiteral("Cancelled"));
  }
  // The old ZIP encryption checks a password by one byte, so one wrong
  // password in 256 decrypts to garbage; only the checksum at the entry's
  // end tells. The head of an encrypted entry is given only once the rest
  // has been read through to that check.
  if (Want >= 0 && E.Encrypted) {
    for (;;) {
      const la_ssize_t got = archive_read_data(A.A, block.data(), block.size());
      if (got == 0) break;
      if (got < 0) return failed();
      produced += got;
      if (produced > limit) return tooLarge();
    }
  }
  return true;
}

bool TIEArchiveReader::ExtractToStream(int32_t Index, TStream* Dest) { return Extract(Index, Dest, -1); }

bool TIEArchiveReader::ExtractHeadToStream(int32_t Index, TStream* Dest, int64_t MaxBytes) {
  return Extract(Index, Dest, std::max<int64_t>(MaxBytes, 0));
}

bool TIEArchiveReader::Extract(int32_t Index, TStream* Dest, int64_t Want) {
  fLastError.clear();
  if (fStream == nullptr) return Fail(QStringLiteral("No archive is open"));
  if (Index < 0 || Index >= Count())
    return Fail(QStringLiteral("Archive entry index out of range: %1 (the archive has %2 entries)")
                    .arg(Index)
                    .arg(Count()));
  const TIEArchiveEntry& entry = fEntries[size_t(Index)];
  if (entry.IsFolder) return Fail(QStringLiteral("Archive entry is a folder: %1").arg(entry.Path));

  auto attempt = [&]() -> bool {
    std::unique_ptr<TArchive> a = OpenArchive();
    if (!a) return false;
    for (int32_t i = 0;; ++i) {
      archive_entry* e = nullptr;
      const int r = archive_read_next_header(a->A, &e);
      if (r == ARCHIVE_EOF) return Fail(QStringLiteral("Archive entry missing: %1").arg(entry.Path));
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Fail(QStringLiteral("Broken archive: %1").arg(LibText(a->A)));
      if (i < Index) continue;
      int64_t done = 0;
      if (OnProgress && OnProgress(true, std::max<int64_t>(entry.Size, 0))) return Fail(QStringLiteral("Cancelled"));
      return ReadData(*a, entry, [&](const void* P, size_t N) {
        try {
          Dest->WriteBuffer(P, int64_t(N));
          return true;
        } catch (const std::exception& E) {
          return Fail(QStringLiteral("Archive entry cannot be stored: %1").arg(String::fromUtf8(E.what())));
        }
      }, done, std::max<int64_t>(entry.Size, 0), Want);
    }
  };

  const int64_t destStart = Dest->Position();
  if (attempt()) {
    RememberPassword(fPassword);
    return true;
  }
  // An encrypted entry gets one more try with the password that opened the
  // last one, when that is another.
  const AnsiString last = LastPassword();
  if (entry.Encrypted && !last.empty() && last != fPassword) {
    const String firstError = fLastError;
    const AnsiString own = fPassword;
    fPassword = last;
    Dest->SetSize(destStart);
    Dest->Seek(destStart, soBeginning);
    const bool ok = attempt();
    fPassword = own;
    if (ok) {
      fLastError.clear();
      return true;
    }
    fLastError = firstError;
  }
  return false;
}

bool TIEArchiveReader::ExtractToFolder(const std::vector<uint32_t>* Indexes, const String& DestFolder,
                                       bool UseFullPath) {
  fLastError.clear();
  if (fStream == nullptr) return Fail(QStringLiteral("No archive is open"));
  std::set<int32_t> wanted;
  if (Indexes != nullptr) {
    for (uint32_t i : *Indexes) {
      if (i >= uint32_t(Count()))
        return Fail(QStringLiteral("Archive entry index out of range: %1 (the archive has %2 entries)")
                        .arg(i)
                        .arg(Count()));
      wanted.insert(int32_t(i));
    }
  }
  auto asked = [&](int32_t i) { return Indexes == nullptr || wanted.count(i) != 0; };

  // Every name is checked before anything is written, so a hostile name
  // does not leave half an extraction behind.
  std::vector<String> targets(fEntries.size());
  int64_t total = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const TIEArchiveEntry& e = fEntries[size_t(i)];
    if (!asked(i) || !(e.IsFile || (e.IsFolder && UseFullPath))) continue;
    String why;
    targets[size_t(i)] = IEArchiveSafeRelativePath(e.Path, UseFullPath, &why);
    if (targets[size_t(i)].isEmpty()) return Fail(why);
    if (e.Size > 0) total += e.Size;
  }
  if (!QDir().mkpath(DestFolder)) return Fail(QStringLiteral("The folder cannot be made: %1").arg(DestFolder));
  const String root = QDir(DestFolder).absolutePath();
  if (OnProgress && OnProgress(true, total)) return Fail(QStringLiteral("Cancelled"));

  std::unique_ptr<TArchive> a = OpenArchive();
  if (!a) return false;
  int64_t done = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a->A, &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Fail(QStringLiteral("Broken archive: %1").arg(LibText(a->A)));
    const String& rel = targets[size_t(i)];
    if (rel.isEmpty()) continue;
    const TIEArchiveEntry& entry = fEntries[size_t(i)];
    const String target = root + QLatin1Char('/') + rel;
    if (entry.IsFolder) {
      if (!QDir().mkpath(target)) return Fail(QStringLiteral("The folder cannot be made: %1").arg(target));
      continue;
    }
    const String folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) return Fail(QStringLiteral("The folder cannot be made: %1").arg(folder));
    try {
      TSafeSaveStream out(target);
      if (!ReadData(*a, entry, [&](const void* P, size_t N) {
            out.WriteBuffer(P, int64_t(N));
            return true;
          }, done, total))
        return false;  // the stream discards its temporary file
      String why;
      if (!out.Commit(&why)) return Fail(why);
    } catch (const std::exception& E) {
      return Fail(QStringLiteral("The file cannot be written: %1").arg(String::fromUtf8(E.what())));
    }
  }
  RememberPassword(fPassword);
  return true;
}
