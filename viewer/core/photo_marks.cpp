// Reading and writing the rating and the colour label of JPEG photographs.
#include "viewer/core/photo_marks.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/view/hidden_view.h"
#include "platform/rtl/safe_save.h"
#include "viewer/core/exif_tag_patch.h"
#include "platform/rtl/exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

String Trimmed(const String& Text) {
  qsizetype from = 0, to = Text.size();
  while (from < to && Text[from] == u' ') ++from;
  while (to > from && Text[to - 1] == u' ') --to;
  return Text.mid(from, to - from);
}

// A comment that is neither empty nor a label: the photographer's own text.
bool IsForeignComment(const String& Comment) {
  return !Trimmed(Comment).isEmpty() && ColorLabelIndex(Comment) < 0;
}

String FailureText(const String& FileName, const String& Reason) {
  return FailedToInjectExifTagText + QStringLiteral(" into ") + FileName + QStringLiteral(": ") + Reason;
}

// Reads the parameters of Path into IO. False (with Reason) for a file that
// has gone or cannot be read; Skip for one that is not a JPEG photo.
bool ReadJpegParams(TVazuzAdIO* IO, const String& Path, bool& Skip, String& Reason) {
  Skip = false;
  const QFileInfo info(Path);
  if (!info.exists()) {
    Reason = QStringLiteral("the file no longer exists");
    return false;
  }
  if (!info.isFile()) {
    Skip = true;
    return true;
  }
  bool read = false;
  try {
    read = IO->ParamsFromFile(Path);
  } catch (const std::exception& e) {
    Reason = String::fromUtf8(e.what());
    return false;
  }
  if (!read || IO->GetParams()->FileType != ioJPEG) {
    // Not a photo we can mark (or not one at all): passed over silently.
    Skip = true;
    return true;
  }
  return true;
}

// Reads the whole file with the state it had when read, so that a change
// another program makes meanwhile is not overwritten.
bool ReadWholeFile(const String& Path, std::vector<uint8_t>& Bytes, TFileState& State, String& Reason) {
  State = TFileState::Of(Path);
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) {
    Reason = file.errorString();
    return false;
  }
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    Reason = file.errorString();
    return false;
  }
  Bytes.assign(data.begin(), data.end());
  return true;
}

// How one command changes a photo: the tag edit in the camera's own EXIF
// block, or the field of the record for a photo that has no block yet (the
// library's injection then writes a new one). Refuse gives a reason to leave
// the photo as it is.
struct TMarkChange {
  std::function<bool(const TIOParams*, String&)> Refuse;
  TExifTagEdit Edit;
  std::function<void(TIOParams*)> SetField;
};

// Changes one photo; false with the reason when it could not.
bool MarkPhoto(TVazuzAdIO* IO, const String& Path, const TMarkChange& Change, bool& Written, String& Reason) {
  Written = false;
  if (Change.Refuse && Change.Refuse(IO->GetParams(), Reason)) return false;
  std::vector<uint8_t> bytes;
  TFileState state;
  if (!ReadWholeFile(Path, bytes, state, Reason)) return false;
  std::vector<uint8_t> patched;
  switch (PatchJpegExifTag(bytes, Change.Edit, patched, Reason)) {
    case TExifPatchResult::Unchanged:
      return true;
    case TExifPatchResult::Failed:
      return false;
    case TExifPatchResult::Patched:
      SafeSaveToFileOrRaise(Path, patched.data(), patched.size(), &state);
      Written = true;
      return true;
    case TExifPatchResult::NoExifBlock:
      break;
  }
  TIOParams* params = IO->GetParams();
  params->ResetEXIF();
  params->EXIF_HasEXIFData = true;
  Change.SetField(params);
  if (!IO->InjectJpegEXIF(Path)) {
    Reason = IO->LastError().isEmpty() ? QStringLiteral("the file is not a well-formed JPEG") : IO->LastError();
    return false;
  }
  Written = true;
  return true;
}

TPhotoMarkResult MarkPhotos(const QStringList& Paths, const TMarkChange& Change) {
  TPhotoMarkResult result;
  TIEHiddenView view;
  TVazuzAdIO* io = view.IO();
  for (const String& path : Paths) {
    if (!IECanReadFile(path, false)) continue;
    bool skip = false;
    String reason;
    if (!ReadJpegParams(io, path, skip, reason)) {
      result.Messages << FailureText(path, reason);
      continue;
    }
    if (skip) continue;
    bool written = false;
    bool done = false;
    try {
      done = MarkPhoto(io, path, Change, written, reason);
    } catch (const std::exception& e) {
      reason = String::fromUtf8(e.what());
    }
    if (!done) {
      result.Messages << FailureText(path, reason);
      continue;
    }
    if (written) result.Changed << path;
  }
  return result;
}

}  // namespace

const std::array<TPhotoMarkCommand, 12>& PhotoMarkCommands() {
  static const std::array<TPhotoMarkCommand, 12> commands = {{
      {"N5Excellent1", "5 - Excellent", "Ctrl+Shift+5", false, 5, ""},
      {"N4Good1", "4 - Good", "Ctrl+Shift+4", false, 4, ""},
      {"N3Average1", "3 - Average", "Ctrl+Shift+3", false, 3, ""},
      {"N2BelowAverage1", "2 - Below Average", "Ctrl+Shift+2", false, 2, ""},
      {"N1Bad1", "1 - Bad", "Ctrl+Shift+1", false, 1, ""},
      {"Unrated1", "Unrated", "", false, -1, ""},
      {"Important1", "Important", "Ctrl+Alt+5", true, 0, "Important"},
      {"Work1", "Work", "Ctrl+Alt+4", true, 0, "Work"},
      {"Personal1", "Personal", "Ctrl+Alt+3", true, 0, "Personal"},
      {"ToDo1", "ToDo", "Ctrl+Alt+2", true, 0, "ToDo"},
      {"Later1", "Later", "Ctrl+Alt+1", true, 0, "Later"},
      {"Uncolored1", "Uncolored", "", true, 0, ""},
  }};
  return commands;
}

bool HasJpegExtension(const String& FileName) {
  const String ext = QFileInfo(FileName).suffix().toLower();
  return ext == QStringLiteral("jpg") || ext == QStringLiteral("jpe") || ext == QStringLiteral("jpeg");
}

int32_t ColorLabelIndex(const String& Comment) {
  const String word = Trimmed(Comment);
  for (size_t i = 0; i < ColorLabelWords.size(); ++i)
    if (word == ColorLabelWords[i]) return int32_t(i);
  return -1;
}

TPhotoMarks ReadPhotoMarks(const String& FileName) {
  TPhotoMarks marks;
  if (!HasJpegExtension(FileName) || !QFileInfo(FileName).isFile()) return marks;
  TIEHiddenView view;
  try {
    if (!view.IO()->ParamsFromFile(FileName)) return marks;
  } catch (const std::exception&) {
    return marks;  // a damaged file shows no marks
  }
  const TIOParams* params = view.IO()->GetParams();
  if (params->EXIF_XPRating >= 1 && params->EXIF_XPRating <= 5) marks.Rating = params->EXIF_XPRating;
  marks.Label = ColorLabelIndex(params->EXIF_UserComment);
  return marks;
}

TPhotoMarks TPhotoMarksCache::Marks(const String& FileName) {
  const QFileInfo info(FileName);
  const int64_t size = info.exists() ? int64_t(info.size()) : -1;
  const int64_t modified = info.exists() ? int64_t(info.lastModified().toMSecsSinceEpoch()) : 0;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    const auto found = fEntries.constFind(FileName);
    if (found != fEntries.constEnd() && found->Size == size && found->Modified == modified) return found->Marks;
  }
  // Read outside the lock: a slow disk holds up no other caller.
  const TPhotoMarks marks = size < 0 ? TPhotoMarks() : ReadPhotoMarks(FileName);
  std::lock_guard<std::mutex> lock(fMutex);
  ++fReads;
  fEntries.insert(FileName, TEntry{size, modified, marks});
  return marks;
}

void TPhotoMarksCache::Forget(const String& FileName) {
  std::lock_guard<std::mutex> lock(fMutex);
  fEntries.remove(FileName);
}

void TPhotoMarksCache::Clear() {
  std::lock_guard<std::mutex> lock(fMutex);
  fEntries.clear();
}

int64_t TPhotoMarksCache::Reads() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fReads;
}

TPhotoMarkResult SetRating(const QStringList& Paths, int32_t Rating) {
  if (Rating != -1 && (Rating < 1 || Rating > 5)) {
    TPhotoMarkResult result;
    result.Messages << FailedToInjectExifTagText + QStringLiteral(": a rating is 1 to 5");
    return result;
  }
  TMarkChange change;
  change.Edit.Directory = TExifDirectory::Image;
  change.Edit.Tag = kExifTagXPRating;
  change.Edit.Kind = Rating < 0 ? TExifTagEdit::TKind::Remove : TExifTagEdit::TKind::SetShort;
  change.Edit.Short = uint16_t(Rating < 0 ? 0 : Rating);
  change.SetField = [Rating](TIOParams* P) { P->EXIF_XPRating = Rating; };
  return MarkPhotos(Paths, change);
}

TPhotoMarkResult SetColorLabel(const QStringList& Paths, const String& ColorLabel) {
  if (!ColorLabel.isEmpty() && ColorLabelIndex(ColorLabel) < 0) {
    TPhotoMarkResult result;
    result.Messages << FailedToInjectExifTagText + QStringLiteral(": \"") + ColorLabel +
                           QStringLiteral("\" is not a colour label");
    return result;
  }
  const String word = Trimmed(ColorLabel);
  TMarkChange change;
  change.Refuse = [](const TIOParams* P, String& Reason) {
    if (!IsForeignComment(P->EXIF_UserComment)) return false;
    Reason = QStringLiteral("its user comment is not a colour label and is kept");
    return true;
  };
  change.Edit.Directory = TExifDirectory::Exif;
  change.Edit.Tag = kExifTagUserComment;
  if (word.isEmpty()) {
    change.Edit.Kind = TExifTagEdit::TKind::Remove;
  } else {
    // The words are ASCII: the comment says so in its character code.
    change.Edit.Kind = TExifTagEdit::TKind::SetUndefined;
    const QByteArray text = word.toLatin1();
    change.Edit.Bytes.assign(kExifUserCommentASCII, kExifUserCommentASCII + 8);
    change.Edit.Bytes.insert(change.Edit.Bytes.end(), text.begin(), text.end());
  }
  change.SetField = [word](TIOParams* P) {
    P->EXIF_UserCommentCode.assign(kExifUserCommentASCII, 8);
    P->EXIF_UserComment = word;
  };
  return MarkPhotos(Paths, change);
}
