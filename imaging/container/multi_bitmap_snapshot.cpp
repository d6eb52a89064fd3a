// The multi-frame container as a whole: its snapshot stream, filling it from
// a list of files or a folder, the constructors that build frames, and
// assignment from and to other image objects.
//
// Snapshot stream (little-endian): Int32 16, "MULTIBMPSNAPSHOT", version
// byte 133, Int32 202, compressed flag byte; then the body, deflated in zlib
// format when the flag is 1: Int32 frame count N, a byte telling whether
// each frame record is followed by its parameters, the image store, and the
// N frame records (each with its parameter block when asked).
#include "imaging/container/multi_bitmap.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap_services.h"
#include "imaging/container/zlib_stream.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/image_info.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/file_name_helpers.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/os/system_info.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/image_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kSnapshotMagic[] = "MULTIBMPSNAPSHOT";
constexpr int32_t kSnapshotMagicLength = 16;
constexpr uint8_t kSnapshotVersion = 133;
constexpr int32_t kSnapshotField = 202;
// Snapshots older than this have no 202 field.
constexpr uint8_t kFirstVersionWithField = 93;

void WriteI32(TStream* S, int32_t V) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(V) >> (8 * i));
  S->WriteBuffer(b, 4);
}

int32_t ReadI32(TStream* S) {
  uint8_t b[4];
  S->ReadBuffer(b, 4);
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void WriteU8(TStream* S, uint8_t V) { S->WriteBuffer(&V, 1); }

uint8_t ReadU8(TStream* S) {
  uint8_t v;
  S->ReadBuffer(&v, 1);
  return v;
}

const TIEZlibMessages kSnapshotZlib{
    "The snapshot compressor could not be started",         "The snapshot could not be compressed",
    "The snapshot decompressor could not be started",       "Broken snapshot: the compressed data ends early",
    "Broken snapshot: the compressed data is damaged",
    "Broken snapshot: the data is larger than the memory can hold"};

}  // namespace

// ---- Snapshots ----

void TIECustomMultiBitmap::SaveSnapshot(TStream* Stream, TIESaveSnapshotOptions Options) {
  const bool compressed = (Options & iessoCompressed) != 0;
  const bool withParams = (Options & iessoSaveIOParams) != 0 && fParamsEnabled && !fIsVirtual;
  WriteI32(Stream, kSnapshotMagicLength);
  Stream->WriteBuffer(kSnapshotMagic, kSnapshotMagicLength);
  WriteU8(Stream, kSnapshotVersion);
  WriteI32(Stream, kSnapshotField);
  WriteU8(Stream, compressed ? 1 : 0);

  TMemoryStream buffer;
  TStream* body = compressed ? static_cast<TStream*>(&buffer) : Stream;
  const int32_t n = int32_t(fImageInfo.size());
  for (int32_t i = 0; i < n; ++i) EnsureFrameRecord(i);
  WriteI32(body, n);
  WriteU8(body, withParams ? 1 : 0);
  fImageList->SaveToStream(body, fOnProgress, this);
  TIEImageInfo blank(this);
  for (int32_t i = 0; i < n; ++i) {
    // A frame left without record by virtual mode is written as a blank one.
    const TIEImageInfo* info = Info(i) ? Info(i) : &blank;
    info->SaveToStream(body, false, fImageList.get(), static_cast<TIEVirtualImageList*>(nullptr));
    if (withParams) fParamsList->GetParams(i)->SaveToStream(body);
  }
  if (compressed) IEZlibDeflate(buffer.Memory(), buffer.Size(), Stream, kSnapshotZlib);
}

void TIECustomMultiBitmap::SaveSnapshot(const String& FileName, TIESaveSnapshotOptions Options) {
  TSafeSaveStream file(FileName);
  SaveSnapshot(&file, Options);
  String error;
  if (!file.Commit(&error)) throw EIEException(error);
}

bool TIECustomMultiBitmap::LoadSnapshot(TStream* Stream) {
  uint8_t head[4];
  if (Stream->Read(head, 4) != 4) return false;
  const int32_t length = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                                 uint32_t(head[3]) << 24);
  char magic[kSnapshotMagicLength];
  if (length != kSnapshotMagicLength || Stream->Read(magic, kSnapshotMagicLength) != kSnapshotMagicLength ||
      std::memcmp(magic, kSnapshotMagic, kSnapshotMagicLength) != 0)
    return false;
  uint8_t version;
  if (Stream->Read(&version, 1) != 1) return false;
  if (version >= kFirstVersionWithField) {
    if (Stream->Read(head, 4) != 4) return false;
    const int32_t field = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                                  uint32_t(head[3]) << 24);
    if (field != kSnapshotField) return false;
  }
  // From here on the container's old content is gone.
  Clear();
  TMemoryStream inflated;
  TStream* body = Stream;
  try {
    if (ReadU8(Stream) != 0) {
      IEZlibInflate(Stream, inflated, GetPhysicalMemorySize() / 2, kSnapshotZlib);
      body = &inflated;
    }
    const int32_t n = ReadI32(body);
    const bool withParams = ReadU8(body) != 0;
    if (n < 0) return false;
    if (!fImageList->LoadFromStream(body, fOnProgress, this)) {
      Clear();
      return false;
    }
    for (int32_t i = 0; i < n; ++i) {
      fImageInfo.push_back(TIEImageInfo::CreateFromStream(this, body, version, false, fImageList.get(),
                                                          static_cast<TIEVirtualImageList*>(nullptr)));
      UpdateParamsList(iepuInsert, i, 0);
      if (withParams) {
        fParamsEnabled = true;
        fParamsList->GetParams(i)->LoadFromStream(body, true);
      }
    }
  } catch (const EListError&) {
    Clear();
    throw EIEException("Broken snapshot: a frame refers to an image the snapshot does not hold");
  } catch (...) {
    // A half-read snapshot leaves no half-built container behind.
    Clear();
    throw;
  }
  DoChanged(-1);
  return true;
}

bool TIECustomMultiBitmap::LoadSnapshot(const String& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return LoadSnapshot(&file);
}

// ---- Reading frames of files on demand ----

int32_t TIECustomMultiBitmap::InsertOnDemandFrames(const String& FileName) {
  // A missing file has no frames, whatever a count by type would guess.
  const int32_t n = QFileInfo::exists(FileName) ? IEFrameFileImageCount(FileName) : 0;
  for (int32_t i = 0; i < n; ++i) {
    InsertImage(i);
    SetImageFilename(i, FileName + QStringLiteral("::") + String::number(i));
  }
  return std::max(n, 0);
}

void TIECustomMultiBitmap::DuplicateCompressionInfo(bool IncludePDFInfo) {
  if (fParamsEnabled && !fIsVirtual) fParamsList->DuplicateCompressionInfo(IncludePDFInfo);
}

// ---- Constructors that build frames ----

TIEMultiBitmap::TIEMultiBitmap(TIECustomMultiBitmap* MBitmap) {
  Assign(MBitmap, true);
  SetModified(false);
}

// ---- Assignment ----

namespace {

// An image of a platform image list as a container with its alpha.
void ImageListEntryToBitmap(const QImage& Source, TIEBitmap* Dest) {
  const QImage img = Source.convertToFormat(QImage::Format_ARGB32);
  Dest->Allocate(img.width(), img.height(), ie24RGB, 0.0, 255);
  TIEBitmap* alpha = Dest->AlphaChannel();
  bool opaque = true;
  for (int32_t y = 0; y < img.height(); ++y) {
    const auto* src = reinterpret_cast<const uint8_t*>(img.constScanLine(y));
    auto* dst = static_cast<uint8_t*>(Dest->GetScanline(y));
    for (int32_t x = 0; x < img.width(); ++x) {
      dst[x * 3] = src[x * 4];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
    auto* a = static_cast<uint8_t*>(alpha->GetScanline(y));
    for (int32_t x = 0; x < img.width(); ++x) {
      a[x] = src[x * 4 + 3];
      opaque = opaque && a[x] == 255;
    }
  }
  if (opaque) Dest->RemoveAlphaChannel(false);
}

}  // namespace

void TIEMultiBitmap::Assign(TObject* Source, bool CopyParams) {
  if (!Source) return;
  const bool wasEnabled = fParamsEnabled;
  fParamsEnabled = CopyParams;
  try {
    TGraphic* graphic = nullptr;
    if (auto* picture = dynamic_cast<TPicture*>(Source))
      graphic = picture->Graphic();
    else
      graphic = dynamic_cast<TGraphic*>(Source);
    if (graphic) {
      Clear();
      AppendImage(graphic);
    } else if (auto* bitmap = dynamic_cast<TIEBitmap*>(Source)) {
      Clear();
      AppendImage(bitmap);
    } else if (auto* mbitmap = dynamic_cast<TIECustomMultiBitmap*>(Source)) {
      if (mbitmap != this) {
        Clear();
        AppendImage(mbitmap);
      }
    } else if (auto* list = dynamic_cast<TCustomImageList*>(Source)) {
      Clear();
      for (int32_t i = 0; i < list->Count(); ++i) {
        TIEBitmap frame;
        ImageListEntryToBitmap(list->Image(i), &frame);
        AppendImage(&frame);
      }
    } else if (dynamic_cast<TPicture*>(Source) == nullptr) {
      throw EIEException("Invalid Source");
    }
  } catch (...) {
    fParamsEnabled = wasEnabled;
    throw;
  }
  fParamsEnabled = wasEnabled;
}

void TIEMultiBitmap::AssignTo(int32_t idx, TObject* Dest) {
  TIEBitmap frame;
  CopyToIEBitmap(idx, &frame);
  if (auto* mb = dynamic_cast<TIEMultiBitmap*>(Dest)) {
    mb->Assign(&frame, true);
    return;
  }
  frame.AssignTo(Dest, 0, 0, rfNone);
}

// ---- Filling from a list of files or a folder ----

void TIEMultiBitmap::FillFromList(TStrings* ssFiles, const String& Directory) {
  if (!ssFiles) return;
  std::vector<String> files;
  for (int i = 0; i < ssFiles->Count(); ++i) files.push_back(ssFiles->Get(i));
  FillFromList(files, Directory);
}

void TIEMultiBitmap::FillFromList(const std::vector<String>& Files, const String& Directory) {
  LockUpdate();
  const String folder = Directory.isEmpty() ? String() : IncludeTrailingDelimiterSafe(Directory);
  const int32_t n = int32_t(Files.size());
  for (int32_t i = 0; i < n; ++i) {
    DoProgress(i, n);
    try {
      AppendImage(folder + Files[size_t(i)]);
    } catch (const std::exception& e) {
      // A file that cannot be added is skipped; the reason is kept.
      fLastError = String::fromUtf8(e.what());
    }
  }
  UnlockUpdate();
}

namespace {

// A comma-separated extension list in lower case; blanks also separate and
// double quotes group, as in the platform's comma text.
std::vector<String> ExtensionList(const String& Text) {
  TStringList list;
  list.SetCommaText(Text.toLower());
  std::vector<String> out;
  for (int i = 0; i < list.Count(); ++i) {
    String e = list.Get(i).trimmed();
    if (e.startsWith(u'.')) e.remove(0, 1);
    if (!e.isEmpty()) out.push_back(e);
  }
  return out;
}

// The names in Folder (a path ending in its delimiter) of everything but
// folders, hidden ones only when asked, sorted by name as QDir sorts them.
// The kind comes from the folder's own records; only links and entries of
// unknown kind are looked at, so a large folder costs one pass over its
// records before its first image. A link to a folder counts as a folder, a
// broken link and a device, pipe or socket as a file. An unreadable folder
// has no names.
QStringList FolderFileNames(const String& Folder, bool Hidden) {
  QStringList names;
  const QByteArray native = QFile::encodeName(Folder);
  DIR* dir = ::opendir(native.constData());
  if (dir == nullptr) return names;
  const int fd = ::dirfd(dir);
  while (const dirent* d = ::readdir(dir)) {
    if (d->d_name[0] == '.' && (!Hidden || d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0)))
      continue;
    if (d->d_type == DT_DIR) continue;
    if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
    }
    names.push_back(QFile::decodeName(d->d_name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool Holds(const std::vector<String>& List, const String& Ext) {
  return std::any_of(List.begin(), List.end(),
                     [&](const String& e) { return e.compare(Ext, Qt::CaseInsensitive) == 0; });
}

}  // namespace

void TIEMultiBitmap::FillFromDirectory(const String& Directory, int32_t Limit, bool AllowUnknownFormats,
                                       const String& ExcludeExtensions, bool DetectFileFormat,
                                       const String& FilterMask, bool bGetHiddenFiles) {
  LockUpdate();
  try {
    const std::vector<String> excluded = ExtensionList(ExcludeExtensions);
    const std::vector<String> filter = ExtensionList(FilterMask);
    const String folder = IncludeTrailingDelimiterSafe(Directory);
    // Names only: only the files that are tested and added are asked about.
    const QStringList names = FolderFileNames(folder, bGetHiddenFiles);
    int32_t added = 0;
    for (const QString& name : names) {
      // Once Limit files are in, no later file could be added: none is opened.
      if (Limit >= 0 && added >= Limit) break;
      const String full = folder + name;
      String ext = ExtractFileExtLowerW(name, false);
      if (ext.startsWith(u'.')) ext.remove(0, 1);
      const QFileInfo entry(full);
      // A link whose target is a folder is taken as it is.
      const bool linkToFolder = entry.isSymLink() && QFileInfo(entry.symLinkTarget()).isDir();
      bool accepted = linkToFolder;
      if (!accepted) {
        const bool readable = AllowUnknownFormats || (DetectFileFormat && IEFrameDetectFileType(full, 0) != 0) ||
                              IECanReadFile(full, false);
        accepted = readable && !Holds(excluded, ext) && (filter.empty() || Holds(filter, ext));
      }
      if (!accepted) continue;
      const int32_t at = AppendImage(full);
      // A file that passed the tests but does not load is skipped and not counted.
      if (at < 0) continue;
      if (TIEImageInfo* info = GetImageInfo(at)) {
        info->FileSize = entry.size();
        info->CreateDate = QDateTimeToDateTime(entry.birthTime().isValid() ? entry.birthTime() : entry.lastModified());
        info->EditDate = QDateTimeToDateTime(entry.lastModified());
      }
      ++added;
    }
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
}
