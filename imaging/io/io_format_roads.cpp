// The one road of every format through TVazuzAdIO (io_format_roads.h).
#include "imaging/io/io_format_roads.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/io/io_format_bodies.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <memory>

namespace ieio {

namespace {

String NotOnThisSystem(TIOFileType Code, bool Saving) {
  return String::fromLatin1("%1 %2 is not available on this system: there is no system imaging component and the "
                            "library has no codec of its own for it")
      .arg(FormatLabel(Code), String::fromLatin1(Saving ? "saving" : "loading"));
}

void RefuseWith(TVazuzAdIO& IO, const String& Why) {
  IO.SetAborting(true);
  IO.SetLastError(Why);
  IO.DoFinishWork(ieftAborted);
}

bool IsSystemRoad(const TIEFormatHandler& Record, TRoadKind Kind) {
  return Kind == TRoadKind::SystemDecoder || Record.SystemDecoded;
}

// Whether the load or save is refused: an engine the settings switched off
// (its reason, or none at all when the record says so), or no codec.
bool Refused(TVazuzAdIO& IO, const TIEFormatHandler& Record, bool Saving, TRoadKind Kind, bool HasCodec) {
  if (Kind == TRoadKind::Record && Record.Refusal) {
    const TIECodecRefusal refusal = Record.Refusal(Saving);
    if (refusal.Quiet) return true;
    if (!refusal.Why.isEmpty()) {
      if (refusal.Notify) {
        RefuseWith(IO, refusal.Why);
      } else {
        IO.SetAborting(true);
        IO.SetLastError(refusal.Why);
      }
      return true;
    }
  }
  if (HasCodec) return false;
  RefuseWith(IO, IsSystemRoad(Record, Kind) ? NotOnThisSystem(Record.Code, Saving) : UnsupportedText(Record.Code, Saving));
  return true;
}

// A system decoder's read that leaves no image fails with the component's
// own error, after the codec's reason has become LastError.
void RequireImage(TVazuzAdIO& IO, TIOParams*, bool) {
  TIEBitmap* b = IO.IEBitmap();
  if (!b || b->Width() < 1 || b->Height() < 1) throw EIEException("Read Error");
}

// ---- Loading through the codec ----

TLoadSteps LoadSteps(const TIEFormatHandler& Record, const TIEReadImageStream& Reader, bool System) {
  TLoadSteps steps;
  steps.Code = Record.Code;
  steps.Read = [Reader](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, std::unique_ptr<TIEMask>&) {
    Reader(S, B, P, Progress, false);
  };
  if (System) {
    steps.Complete = &RequireImage;
    return steps;
  }
  const TIELoadOptions& options = Record.Loading;
  steps.AdjustDPI = options.AdjustDPI;
  if (auto prepare = options.Prepare)
    steps.Prepare = [prepare](TVazuzAdIO& IO, TIOParams* P) { prepare(*P, IO.Background()); };
  if (auto complete = options.Complete)
    steps.Complete = [complete](TVazuzAdIO& IO, TIOParams* P, bool HadMask) { complete(*P, *IO.IEBitmap(), HadMask); };
  if (auto background = options.Background)
    steps.AfterNaming = [background](TVazuzAdIO& IO, TIOParams* P) {
      TColor color = 0;
      if (background(*P, color)) IO.SetBackground(color);
    };
  return steps;
}

// Reads the front end's stream header record in front of the image when the
// record's format takes one: false when one was expected and is missing.
// RecordPos and Length tell where the image of a record ends (RecordPos -1:
// no record).
bool TakeStreamRecord(TVazuzAdIO& IO, const TIELoadOptions& Options, TStream* Stream, int64_t& RecordPos,
                      int32_t& Length) {
  RecordPos = -1;
  Length = 0;
  const bool looked = Options.StreamRecord == TIEStreamRecord::Optional ||
                      (Options.StreamRecord == TIEStreamRecord::WhenStreamHeaders && IO.StreamHeaders());
  if (!looked || Options.StreamRecordId == nullptr) return true;
  const int64_t p = Stream->Position();
  const TStreamHeaderRecord rec = ReadStreamHeader(Stream);
  const String id = String::fromLatin1(Options.StreamRecordId);
  // A record whose length is negative is not one.
  if (rec.Complete && rec.Id == id && rec.Length >= 0) {
    RecordPos = p;
    Length = rec.Length;
    return true;
  }
  if (Options.OlderStreamRecordId != nullptr && rec.Complete && rec.Id != id &&
      rec.Id.startsWith(String::fromLatin1(Options.OlderStreamRecordId))) {
    // The older record of four bytes carries no length.
    Stream->SetPosition(p + 4);
    return true;
  }
  if (Options.StreamRecord == TIEStreamRecord::Optional) {
    Stream->SetPosition(p);
    return true;
  }
  IO.SetAborting(true);
  return false;
}

void StartLoadInBackground(TVazuzAdIO& IO, TIOFileType Code, const TIEFrontEndLoad& Load, TRoadKind Kind) {
  TIEIOThread::CreateCall(&IO, [Code, Load, Kind](TVazuzAdIO* Owner) { LoadFormat(*Owner, Code, Load, Kind); });
}

bool LoadWithCodec(TVazuzAdIO& IO, const TIEFormatHandler& Record, const TIEFrontEndLoad& Load, TRoadKind Kind) {
  IO.CheckBitmap(false);
  const bool system = IsSystemRoad(Record, Kind);
  const TIEReadImageStream reader = Record.CanRead ? Record.Read : TIEReadImageStream{};
  if (Refused(IO, Record, false, Kind, bool(reader))) return false;
  if (IO.IsBackgroundRun()) {
    StartLoadInBackground(IO, Record.Code, Load, Kind);
    return true;
  }
  const TLoadSteps steps = LoadSteps(Record, reader, system);
  const TIELoadOptions& options = Record.Loading;
  auto run = [&](TStream* S, const String& Name, const TLoadSteps& Steps) {
    const bool buffered = !system && options.ReadBuffer > 0 && (Load.Stream == nullptr || options.BufferStreams);
    if (!buffered) return RunLoadBody(IO, S, Name, Steps);
    const bool relative =
        options.RelativeBuffer || (options.SettingsRelativeBuffer && IEGetGlobalSettings()->UseRelativeStreams());
    TIEBufferedReadStream buffer(S, options.ReadBuffer, relative);
    return RunLoadBody(IO, &buffer, Name, Steps);
  };
  if (Load.Stream == nullptr)
    return WithReadFile(IO, Load.FileName, [&](TStream* S) { return run(S, Load.FileName, steps); });
  int64_t recordPos = -1;
  int32_t length = 0;
  if (!system && !TakeStreamRecord(IO, options, Load.Stream, recordPos, length)) return false;
  if (recordPos >= 0 && Record.ReadAfterStreamRecord) {
    const TLoadSteps behind = LoadSteps(Record, Record.ReadAfterStreamRecord, system);
    const bool result = run(Load.Stream, String(), behind);
    SkipPastRecordedImage(Load.Stream, recordPos, length);
    return result;
  }
  const bool result = run(Load.Stream, String(), steps);
  if (recordPos >= 0) SkipPastRecordedImage(Load.Stream, recordPos, length);
  return result;
}

// Frame ImageIndex of a format read by file name; the frame count becomes
// the record's ImageCount.
bool LoadByFileName(TVazuzAdIO& IO, const TIEFormatHandler& Record, const TIEFrontEndLoad& Load) {
  const TIEReadImageFile reader = Record.ReadFile;
  TLoadSteps steps;
  steps.Code = Record.Code;
  const String name = Load.FileName;
  steps.Read = [name, reader](TStream*, TIEBitmap* B, TIOParams* P, TProgressRec& Progress,
                              std::unique_ptr<TIEMask>&) { reader(name, B, P, Progress); };
  return RunLoadBody(IO, nullptr, name, steps);
}

// ---- Saving through the codec ----

void StartSaveInBackground(TVazuzAdIO& IO, TIOFileType Code, const TIEFrontEndSave& Save, TRoadKind Kind) {
  TIEIOThread::CreateCall(&IO, [Code, Save, Kind](TVazuzAdIO* Owner) { SaveFormat(*Owner, Code, Save, Kind); });
}

void SaveWithCodec(TVazuzAdIO& IO, const TIEFormatHandler& Record, const TIEFrontEndSave& Save, TRoadKind Kind) {
  IO.CheckBitmap(true);
  const bool system = IsSystemRoad(Record, Kind);
  const TIEWriteImageStream writer = Record.CanWrite ? Record.Write : TIEWriteImageStream{};
  if (Refused(IO, Record, true, Kind, bool(writer))) return;
  if (IO.IsBackgroundRun()) return StartSaveInBackground(IO, Record.Code, Save, Kind);
  const TIESaveOptions& options = Record.Saving;
  TSaveSteps steps;
  steps.Code = Record.Code;
  if (system) {
    steps.SyncAlpha = true;
    steps.BitDepthCode = ioSYSTEM;
  } else {
    const TIEPixelRule& pixels = Save.Stream != nullptr ? options.StreamPixels : options.FilePixels;
    steps.Convert24 = pixels.Convert24;
    steps.Allowed = pixels.Allowed;
    steps.SyncAlpha = options.SyncAlpha && options.SyncAlpha(*IO.GetParams());
    steps.BitDepthCode = options.BitDepthCode;
    steps.JpegMarkers = options.JpegMarkers;
    steps.HeaderId = options.StreamRecordId;
    steps.HeaderOnlyOnSuccess = options.RecordOnlyOnSuccess;
  }
  // The attached view's layers make the document when the format takes them.
  if (const TIEWriteViewLayers layers = Record.WriteViewLayers) {
    steps.Write = [&IO, writer, layers](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) {
      if (layers(IO, S, Progress)) return;
      writer(S, B, P, Progress);
    };
  } else {
    steps.Write = writer;
  }
  if (Save.Stream != nullptr) {
    if (!system && options.StreamStartsEmpty) Save.Stream->SetSize(0);
    return RunSaveBody(IO, Save.Stream, steps, !system && IO.StreamHeaders());
  }
  if (!system && options.BeforeFileSave) options.BeforeFileSave(*IO.GetParams(), Save.FileName);
  const TIESaveOrder order = system ? TIESaveOrder::FirstAborting : options.FileOrder;
  if (order == TIESaveOrder::Late) return SaveFileLate(IO, Save.FileName, steps);
  SaveFileFirst(IO, Save.FileName, Record.Code, order == TIESaveOrder::FirstAborting,
                [&](TStream* S) { RunSaveBody(IO, S, steps, false); });
}

}  // namespace

// ---- The road ----

bool LoadFormat(TVazuzAdIO& IO, TIOFileType Code, const TIEFrontEndLoad& Load, TRoadKind Kind) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  if (record == nullptr) {
    IO.CheckBitmap(false);
    RefuseUnsupported(IO, Code, false);
    return false;
  }
  if (Kind == TRoadKind::Record) {
    if (record->Load) return record->Load(IO, Load);
    if (record->ImportDrawing && record->CanRead) {
      // Drawings are drawn at the load size over the global background
      // colour of drawings; none keeps the empty area transparent.
      const TColor setting = IEGetGlobalSettings()->EMFBackgroundColor();
      TIEDrawingImport import;
      import.Width = Load.Width;
      import.Height = Load.Height;
      import.MaintainAR = true;
      import.WithAlpha = setting == clNone;
      import.Background = setting == clNone ? IO.Background() : setting;
      return ImportDrawing(IO, Code, Load.FileName, Load.Stream, import);
    }
    if (record->Frames.Composed && record->CanRead && (record->ReadFrame || record->Read)) {
      if (Load.Stream == nullptr) return IO.LoadFromFileGIF(Load.FileName) > 0;
      IO.LoadFromStreamGIF(Load.Stream);
      return !IO.Aborting();
    }
    if (record->ReadFile && Load.Stream == nullptr) return LoadByFileName(IO, *record, Load);
  }
  return LoadWithCodec(IO, *record, Load, Kind);
}

void SaveFormat(TVazuzAdIO& IO, TIOFileType Code, const TIEFrontEndSave& Save, TRoadKind Kind) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  if (record == nullptr) {
    IO.CheckBitmap(true);
    return RefuseUnsupported(IO, Code, true);
  }
  if (Kind == TRoadKind::Record && record->Save) return record->Save(IO, Save);
  SaveWithCodec(IO, *record, Save, Kind);
}

bool ImportDrawing(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
                   const TIEDrawingImport& Import) {
  IO.CheckBitmap(false);
  // A drawing of a stream is read at once: the stream is the caller's.
  if (Stream == nullptr && IO.IsBackgroundRun()) {
    TIEIOThread::CreateCall(&IO, [Code, FileName, Stream, Import](TVazuzAdIO* Owner) {
      ImportDrawing(*Owner, Code, FileName, Stream, Import);
    });
    return true;
  }
  IO.SetAborting(true);
  const TIEFormatHandler* record = IEFormatHandler(Code);
  if (record == nullptr || !record->ImportDrawing) {
    RefuseUnsupported(IO, Code, false);
    return false;
  }
  const TIEImportDrawing reader = record->ImportDrawing;
  std::unique_ptr<TFileStream> file;
  if (Stream == nullptr) {
    file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    Stream = file.get();
  }
  if (!IO.PrepareBitmap(false, TIEPixelFormats{}, false)) return false;
  IO.DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(&IO, ieftAfterLoad);
  TIOParams* params = IO.GetParams();
  // The image and record change only when the drawing was read.
  TIEBitmap drawn;
  TIOParams read;
  read.NativePixelFormat = params->NativePixelFormat;
  String error;
  const bool result = reader(Stream, &drawn, &read, Import, error);
  if (result) {
    params->ResetInfo();
    IO.IEBitmap()->Assign(&drawn);
    params->SetWidth(read.Width());
    params->SetHeight(read.Height());
    params->OriginalWidth = read.Width();
    params->OriginalHeight = read.Height();
    params->SVG_TagCount = read.SVG_TagCount;
    params->SVG_Title = read.SVG_Title;
    params->BitsPerSample = 8;
    params->SamplesPerPixel = 3;
    params->SetImageCount(1);
    params->UpdateDpi(dpiResetToDefault);
    params->Filename = FileName;
    params->FileType = Code;
    IO.SetLastError(String());
  }
  // A reader that declines a drawing of 0 x 0 without a reason was asked
  // for nothing, which is no failure.
  const bool declined = !result && error.isEmpty() && Import.Width == 0 && Import.Height == 0;
  if (!result && !declined)
    IO.SetLastError(error.isEmpty() ? String::fromLatin1("The %1 drawing cannot be read").arg(FormatLabel(Code))
                                    : error);
  IO.SetAborting(!result && !declined);
  IO.Update();
  IO.ClearModified(false);
  return finish.Finish(result);
}

void ReadFrame(const TIEFormatHandler& Record, TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params,
               TProgressRec& Progress, std::unique_ptr<TIEMask>& Mask, int32_t& Count,
               std::unique_ptr<TIEFrameWalk>& Walk) {
  if (Record.ReadFrame) return Record.ReadFrame(Stream, Bitmap, Params, Progress, Mask, Count, Walk);
  Record.Read(Stream, Bitmap, Params, Progress, false);
  Count = Params->ImageCount();
}

}  // namespace ieio
