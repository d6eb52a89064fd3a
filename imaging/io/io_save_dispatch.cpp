// Save dispatch of TVazuzAdIO: the output's file-type code comes from the
// caller, the name's extension or the record in use; the built-in codes go
// to the one road of every format, which reads the format's record, and
// every other registered format is written through its registry function
// inside the standard work bracket.
// A file save goes to a temporary file beside the target that replaces it
// only when the writer succeeded, so a failed save leaves the old file alone.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/io/io_format_roads.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/exif_fields.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <memory>

namespace {

// "PNG;PNM" as the filter list "*.PNG;*.PNM".
String ExtensionMasks(const String& Extensions) {
  if (Extensions.isEmpty()) return {};
  return QStringLiteral("*.") + String(Extensions).replace(QLatin1Char(';'), QStringLiteral(";*."));
}

// Codes saved without an image check first: documents that may be written
// from a view's layers alone.
bool NeedsBitmapCheck(TIOFileType Code) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  return record == nullptr || !record->SavesFromView;
}

// A code with a record is saved as the record says: by its own save step
// even where a plug-in registered an entry of that code, else unless such
// an entry of a plug-in's stands for it.
bool TakesRecordRoad(TIOFileType Code, const TIEFileFormatInfo* Entry) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  return record != nullptr && (record->Save || Entry == nullptr || Entry->InternalFormat);
}

// The writers of a plug-in's entry take 1-bit or 24-bit images.
void ConvertForGenericWriter(TIEBitmap* Bitmap) {
  if (Bitmap->PixelFormat() != ie1g && Bitmap->PixelFormat() != ie24RGB) Bitmap->SetPixelFormat(ie24RGB);
}

}  // namespace

TIOFileType IEFileNameToFileType(const String& FileName, bool AllowAVI, bool UseRegistry) {
  const String ext = ExtractFileExtLower(FileName, true);
  if (ext.isEmpty()) return ioUnknown;
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  if (settings != nullptr && ExtIsInFilterList(ext, settings->WICFileTypes())) return ioSYSTEM;
  // The records' own extensions, whether or not the format has an entry; a
  // record may name another code for the name, or none (a PDF without a PDF
  // engine to write it, a video file).
  const String bare = ext.mid(1);
  for (const TIOFileType code : IEFormatHandlerCodes()) {
    const TIEFormatHandler* record = IEFormatHandler(code);
    if (record == nullptr || !ExtIsInFilterList(ext, ExtensionMasks(record->Extensions))) continue;
    const TIOFileType named = record->NameCode ? record->NameCode(AllowAVI) : code;
    if (named != ioUnknown || !record->Video) return named;
    break;
  }
  if (UseRegistry) {
    if (TIEFileFormatInfo* info = IEFormatInfoFromExtension(bare)) return info->FileType;
  }
  return ioUnknown;
}


// A save of an edited (resized, cropped, turned) image writes the size it has.
static void FollowSavedImageSize(TIOParams* Params, const TIEBitmap* Bitmap) {
  if (Params == nullptr || Bitmap == nullptr || Bitmap->IsEmpty()) return;
  IEFollowExifImageSize(*Params, Bitmap->Width(), Bitmap->Height());
}

void TVazuzAdIO::SaveToFile(const String& FileName, TIOFileType ImageFormat) {
  if (FileName.isEmpty()) return;
  TIOParams* params = GetParams();
  TIOFileType code = ImageFormat > 0 ? ImageFormat : IEFileNameToFileType(FileName, false, true);
  // An outside plug-in's writer may take the format's save over.
  if (const TIEFormatHandler* record = IEFormatHandler(code); record != nullptr && record->TakenOverBy) {
    if (const TIOFileType plugIn = record->TakenOverBy(true); plugIn != ioUnknown) code = plugIn;
  }
  if (code == ioUnknown) code = params->FileType;
  if (code == ioUnknown) code = ioJPEG;

  if (NeedsBitmapCheck(code)) CheckBitmap(true);
  FollowSavedImageSize(params, fIEBitmap);
  TIEFileFormatInfo* entry = IEFormatInfoFromType(code);
  if (TakesRecordRoad(code, entry)) return ieio::SaveFormat(*this, code, {.FileName = FileName});

  // A plug-in's entry: its own writer.
  if (entry == nullptr || !entry->WriteFunction) {
    fAborting = true;
    return;
  }
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, static_cast<TIEIOMethodType_LoadSaveFileFT>(&TVazuzAdIO::SaveToFile), FileName,
                        code);
    return;
  }
  fAborting = true;
  TProgressRec progress = MakeProgress();
  if (!PrepareBitmap(true, {}, false)) {
    DoFinishWork(ieftAfterSave);
    return;
  }
  TIEFinishWorkGuard finish(this, ieftAfterSave);
  DoStartWork(ieftBeforeSave);
  ConvertForGenericWriter(fIEBitmap);
  if (IEGetGlobalSettings()->AutoSetBitDepth()) params->UpdateBitDepth(fIEBitmap->PixelFormat(), entry->FileType);

  fLastError.clear();
  std::unique_ptr<TSafeSaveStream> opened;
  try {
    opened = std::make_unique<TSafeSaveStream>(FileName, ExpectedFileState(FileName));
  } catch (const Exception& e) {
    fLastError = e.Message();  // read-only, changed meanwhile, folder not writable
    throw;
  }
  TSafeSaveStream& stream = *opened;
  fAborting = false;
  params->Filename = FileName;
  params->FileType = entry->FileType;
  try {
    entry->WriteFunction(&stream, fIEBitmap, params, progress);
  } catch (...) {
    const String failure = stream.WriteFailure();
    if (failure.isEmpty()) throw;
    fAborting = true;
    fLastError = failure;
    throw EWriteError(failure);
  }
  if (!stream.WriteFailure().isEmpty()) {
    fLastError = stream.WriteFailure();
    fAborting = true;
  }
  if (stream.Size() == 0) fAborting = true;
  if (fAborting) {
    stream.Discard();  // the file that was there stays as it was
    finish.Finish();
    return;
  }
  if (!stream.Commit(&fLastError)) {
    fAborting = true;
    finish.Finish();
    return;
  }
  NoteFileWritten(FileName);
  params->Filename = FileName;
  params->FileType = entry->FileType;
  finish.Finish();
}

void TVazuzAdIO::SaveToStream(TStream* Stream, TIOFileType FileType) {
  if (Stream == nullptr) {
    fAborting = true;
    return;
  }
  TIOParams* params = GetParams();
  TIOFileType code = FileType;
  if (code == ioUnknown) code = params->FileType;
  if (code == ioUnknown) code = ioJPEG;

  if (NeedsBitmapCheck(code)) CheckBitmap(true);
  FollowSavedImageSize(params, fIEBitmap);
  if (TakesRecordRoad(code, IEFormatInfoFromType(code))) return ieio::SaveFormat(*this, code, {.Stream = Stream});

  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, static_cast<TIEIOMethodType_LoadSaveStreamFT>(&TVazuzAdIO::SaveToStream), Stream,
                        code);
    return;
  }
  TIEFileFormatInfo* entry = IEFormatInfoFromType(code);
  if (entry == nullptr || !entry->WriteFunction) {
    fAborting = true;
    return;
  }
  fAborting = false;
  TProgressRec progress = MakeProgress();
  if (!PrepareBitmap(true, {}, false)) {
    DoFinishWork(ieftAfterSave);
    return;
  }
  ConvertForGenericWriter(fIEBitmap);
  TIEFinishWorkGuard finish(this, ieftAfterSave);
  DoStartWork(ieftBeforeSave);
  params->FileType = entry->FileType;
  entry->WriteFunction(Stream, fIEBitmap, params, progress);
  finish.Finish();
}
