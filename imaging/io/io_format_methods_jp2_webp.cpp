// Per-format members of TVazuzAdIO for portable pixmaps, icons, wireless
// bitmaps, JPEG 2000, HD Photo, WebP and the system decoder. The system
// imaging component of the original platform does not exist here: its
// members hand every format the library has a codec for to that codec
// (HD Photo, WebP and JPEG 2000 have their own over jxrlib, libwebp and
// OpenJPEG) and refuse the others with a message that says so.
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/sysutils.h"

using namespace ieio;

namespace {

// ---- Shared shapes ----

struct TLoadOptions {
  bool AdjustDPI = true;
  std::function<void(TVazuzAdIO&, TIOParams*, bool)> Complete;
};

// Runs the registered reader of ReadCode in the standard load body; the
// loaded image is named StoreCode.
bool LoadRegistered(TVazuzAdIO& IO, TIOFileType ReadCode, TIOFileType StoreCode, const String& FileName,
                    TStream* Stream, const TLoadOptions& Options) {
  TIEReadImageStream reader = RegisteredReader(ReadCode);
  TLoadSteps steps;
  steps.Code = StoreCode;
  steps.AdjustDPI = Options.AdjustDPI;
  steps.Complete = Options.Complete;
  steps.Read = [reader](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, std::unique_ptr<TIEMask>&) {
    reader(S, B, P, Progress, false);
  };
  if (Stream) return RunLoadBody(IO, Stream, String(), steps);
  return WithReadFile(IO, FileName, [&](TStream* S) { return RunLoadBody(IO, S, FileName, steps); });
}

// A member whose format has a registered reader, re-entered on the
// background thread when the component runs asynchronously.
bool LoadMember(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
                const std::function<void()>& StartThread, const TLoadOptions& Options = {}) {
  IO.CheckBitmap(false);
  if (!RegisteredReader(Code)) {
    RefuseUnsupported(IO, Code, false);
    return false;
  }
  if (IO.IsBackgroundRun()) {
    StartThread();
    return true;
  }
  return LoadRegistered(IO, Code, Code, FileName, Stream, Options);
}

enum class TFileOrder { Late, First };

// Saves with the registered writer of Steps.Code (unless Steps.Write is set
// already), the file created inside the body (Late) or before it (First).
void SaveMember(TVazuzAdIO& IO, TSaveSteps Steps, const String& FileName, TStream* Stream,
                const std::function<void()>& StartThread, TFileOrder Order = TFileOrder::Late) {
  IO.CheckBitmap(true);
  if (!Steps.Write) Steps.Write = RegisteredWriter(Steps.Code);
  if (!Steps.Write) return RefuseUnsupported(IO, Steps.Code, true);
  if (IO.IsBackgroundRun()) return StartThread();
  if (Stream) return RunSaveBody(IO, Stream, Steps, false);
  if (Order == TFileOrder::Late) return SaveFileLate(IO, FileName, Steps);
  SaveFileFirst(IO, FileName, Steps.Code, true, [&](TStream* S) { RunSaveBody(IO, S, Steps, false); });
}

TSaveSteps StepsFor(TIOFileType Code) {
  TSaveSteps steps;
  steps.Code = Code;
  return steps;
}

// ---- Icons ----

// The icon images to write are the leading ICO_Sizes entries with a width;
// with none, the bitmap's own size and bit count, left in the record.
void WriteIcon(TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) {
  if (P->ICO_Sizes[0].Width < 1) {
    P->ICO_BitCount[0] = B->BitCount();
    P->ICO_Sizes[0] = TIOICOSize{B->Width(), B->Height()};
  }
  RegisteredWriter(ioICO)(S, B, P, Progress);
}

// ---- The system decoder ----

String NotOnThisSystem(TIOFileType Code, bool Saving) {
  return String::fromLatin1("%1 %2 is not available on this system: there is no system imaging component and the "
                            "library has no codec of its own for it")
      .arg(FormatLabel(Code), String::fromLatin1(Saving ? "saving" : "loading"));
}

void RefuseOnThisSystem(TVazuzAdIO& IO, TIOFileType Code, bool Saving) {
  IO.SetAborting(true);
  IO.SetLastError(NotOnThisSystem(Code, Saving));
  IO.DoFinishWork(ieftAborted);
}

// The reader leaves no image: the component's own error, after the codec's
// reason has become LastError.
void RequireImage(TVazuzAdIO& IO, TIOParams*, bool) {
  TIEBitmap* b = IO.IEBitmap();
  if (!b || b->Width() < 1 || b->Height() < 1) throw EIEException("Read Error");
}

bool LoadWIC(TVazuzAdIO& IO, TIOFileType FileFormat, const String& FileName, TStream* Stream,
             const std::function<void()>& StartThread) {
  IO.CheckBitmap(false);
  if (!RegisteredReader(FileFormat)) {
    RefuseOnThisSystem(IO, FileFormat, false);
    return false;
  }
  if (IO.IsBackgroundRun()) {
    StartThread();
    return true;
  }
  TLoadOptions options;
  options.Complete = RequireImage;
  return LoadRegistered(IO, FileFormat, FileFormat, FileName, Stream, options);
}

// The code a file name's extension gives, as the system component maps it.
TIOFileType WICSaveCode(const String& FileName, TIOFileType FileFormat) {
  if (FileFormat == ioSYSTEM) {
    TIEGlobalSettings* settings = IEGetGlobalSettings();
    const String kept = settings->WICFileTypes();
    settings->SetWICFileTypes(QStringLiteral("-"));
    const TIOFileType code = IEFileNameToFileType(FileName, false, true);
    settings->SetWICFileTypes(kept);
    return code;
  }
  if (FileFormat == 8197) return 33;
  return FileFormat;
}

void SaveWIC(TVazuzAdIO& IO, TIOFileType FileFormat, const String& FileName, TStream* Stream,
             const std::function<void()>& StartThread) {
  IO.CheckBitmap(true);
  TSaveSteps steps = StepsFor(FileFormat);
  steps.SyncAlpha = true;
  steps.BitDepthCode = ioSYSTEM;
  steps.Write = RegisteredWriter(FileFormat);
  if (!steps.Write) return RefuseOnThisSystem(IO, FileFormat, true);
  if (IO.IsBackgroundRun()) return StartThread();
  if (Stream) return RunSaveBody(IO, Stream, steps, false);
  SaveFileFirst(IO, FileName, FileFormat, true, [&](TStream* S) { RunSaveBody(IO, S, steps, false); });
}

// ---- JPEG 2000 ----

bool JPEG2000EngineMissing(TVazuzAdIO& IO, bool Saving) {
  if (IEGetGlobalSettings()->ActiveJPEG2000Engine() != ieenNone) return false;
  IO.SetAborting(true);
  IO.SetLastError(String::fromLatin1("JPEG 2000 %1 is switched off: the JPEG 2000 engine is set to none")
                      .arg(String::fromLatin1(Saving ? "saving" : "loading")));
  IO.DoFinishWork(ieftAborted);
  return true;
}

bool LoadJ2000(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
               const std::function<void()>& StartThread) {
  IO.CheckBitmap(false);
  if (JPEG2000EngineMissing(IO, false)) return false;
  return LoadMember(IO, Code, FileName, Stream, StartThread);
}

void SaveJ2000(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
               const std::function<void()>& StartThread) {
  IO.CheckBitmap(true);
  if (JPEG2000EngineMissing(IO, true)) return;
  TSaveSteps steps = StepsFor(Code);
  steps.Allowed = {ie1g, ie8g, ie16g, ie24RGB, ie48RGB};
  steps.SyncAlpha = IO.GetParams()->J2000_ColorSpace == ioJ2000_RGB;
  steps.BitDepthCode = ioJ2K;
  SaveMember(IO, steps, FileName, Stream, StartThread, TFileOrder::First);
}

// ---- WebP ----

bool LoadWebP(TVazuzAdIO& IO, const String& FileName, TStream* Stream, const std::function<void()>& StartThread) {
  IO.CheckBitmap(false);
  // No engine: nothing at all happens, not even a notification.
  if (IEGetGlobalSettings()->ActiveWebPEngine(true) == ieenNone) return false;
  // Every other engine ends at the library's WebP codec here: it is the
  // only WebP reader there is (the platform's own reader, the system
  // component and the registry entry all stand for it).
  return LoadMember(IO, ioWEBP, FileName, Stream, StartThread);
}

void SaveWebP(TVazuzAdIO& IO, const String& FileName, TStream* Stream, const std::function<void()>& StartThread) {
  IO.CheckBitmap(true);
  const TIEImagingEngine engine = IEGetGlobalSettings()->ActiveWebPEngine(false);
  if (engine == ieenNone) {
    IO.SetAborting(true);
    IO.SetLastError(String::fromLatin1("WebP saving is not available: there is no WebP engine"));
    return;
  }
  TSaveSteps steps = StepsFor(ioWEBP);
  steps.Allowed = {ie24RGB, ie32RGB};
  steps.SyncAlpha = true;
  if (engine == ieenNative || engine == ieenWIC) {
    // Neither of these engines writes WebP: the body runs and writes nothing.
    steps.Write = [](TStream*, TIEBitmap*, TIOParams*, TProgressRec& Progress) {
      ProgressFail(Progress, "WebP saving is not available with the chosen engine: it can only read WebP");
    };
  }
  SaveMember(IO, steps, FileName, Stream, StartThread, TFileOrder::First);
}

}  // namespace

// ---- PXM ----

bool TVazuzAdIO::LoadFromFilePXM(const String& FileName) {
  return LoadMember(*this, ioPXM, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFilePXM, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamPXM(TStream* Stream) {
  return LoadMember(*this, ioPXM, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamPXM, Stream);
  });
}

void TVazuzAdIO::SaveToFilePXM(const String& FileName) {
  // The file form keeps 16-bit colour; the stream form writes 8 bits.
  TSaveSteps steps = StepsFor(ioPXM);
  steps.Allowed = {ie1g, ie24RGB, ie48RGB};
  SaveMember(*this, steps, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFilePXM, FileName);
  });
}

void TVazuzAdIO::SaveToStreamPXM(TStream* Stream) {
  TSaveSteps steps = StepsFor(ioPXM);
  steps.Convert24 = true;
  SaveMember(*this, steps, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamPXM, Stream);
  });
}

// ---- ICO ----

bool TVazuzAdIO::LoadFromFileICO(const String& FileName) {
  return LoadMember(*this, ioICO, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileICO, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamICO(TStream* Stream) {
  return LoadMember(*this, ioICO, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamICO, Stream);
  });
}

namespace {
TSaveSteps IconSteps() {
  TSaveSteps steps = StepsFor(ioICO);
  steps.Convert24 = true;
  if (RegisteredWriter(ioICO)) steps.Write = WriteIcon;
  return steps;
}
}  // namespace

void TVazuzAdIO::SaveToFileICO(const String& FileName) {
  SaveMember(*this, IconSteps(), FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileICO, FileName);
  });
}

void TVazuzAdIO::SaveToStreamICO(TStream* Stream) {
  SaveMember(*this, IconSteps(), String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamICO, Stream);
  });
}

// ---- WBMP ----

namespace {
const TLoadOptions kNoAdjustDPI{false, {}};
TSaveSteps WBMPSteps() {
  TSaveSteps steps = StepsFor(ioWBMP);
  steps.Convert24 = true;
  return steps;
}
}  // namespace

bool TVazuzAdIO::LoadFromFileWBMP(const String& FileName) {
  return LoadMember(
      *this, ioWBMP, FileName, nullptr, [&] { TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileWBMP, FileName); },
      kNoAdjustDPI);
}

bool TVazuzAdIO::LoadFromStreamWBMP(TStream* Stream) {
  return LoadMember(
      *this, ioWBMP, String(), Stream, [&] { TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamWBMP, Stream); },
      kNoAdjustDPI);
}

void TVazuzAdIO::SaveToFileWBMP(const String& FileName) {
  SaveMember(*this, WBMPSteps(), FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileWBMP, FileName);
  });
}

void TVazuzAdIO::SaveToStreamWBMP(TStream* Stream) {
  SaveMember(*this, WBMPSteps(), String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamWBMP, Stream);
  });
}

// ---- JP2 ----

bool TVazuzAdIO::LoadFromFileJP2(const String& FileName) {
  return LoadJ2000(*this, ioJP2, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileJP2, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamJP2(TStream* Stream) {
  return LoadJ2000(*this, ioJP2, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamJP2, Stream);
  });
}

void TVazuzAdIO::SaveToFileJP2(const String& FileName) {
  SaveJ2000(*this, ioJP2, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileJP2, FileName);
  });
}

void TVazuzAdIO::SaveToStreamJP2(TStream* Stream) {
  SaveJ2000(*this, ioJP2, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamJP2, Stream);
  });
}

// ---- J2K ----

bool TVazuzAdIO::LoadFromFileJ2K(const String& FileName) {
  return LoadJ2000(*this, ioJ2K, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileJ2K, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamJ2K(TStream* Stream) {
  return LoadJ2000(*this, ioJ2K, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamJ2K, Stream);
  });
}

void TVazuzAdIO::SaveToFileJ2K(const String& FileName) {
  SaveJ2000(*this, ioJ2K, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileJ2K, FileName);
  });
}

void TVazuzAdIO::SaveToStreamJ2K(TStream* Stream) {
  SaveJ2000(*this, ioJ2K, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamJ2K, Stream);
  });
}

// ---- HD Photo: through the system decoder's members, code 29 ----

bool TVazuzAdIO::LoadFromFileHDP(const String& FileName) { return LoadFromFileWIC(FileName, ioHDP); }
bool TVazuzAdIO::LoadFromStreamHDP(TStream* Stream) { return LoadFromStreamWIC(Stream, ioHDP); }
void TVazuzAdIO::SaveToFileHDP(const String& FileName) { SaveToFileWIC(FileName, ioHDP); }
void TVazuzAdIO::SaveToStreamHDP(TStream* Stream) { SaveToStreamWIC(Stream, ioHDP); }

// ---- WebP ----

bool TVazuzAdIO::LoadFromFileWebP(const String& FileName) {
  return LoadWebP(*this, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileWebP, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamWebP(TStream* Stream) {
  return LoadWebP(*this, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamWebP, Stream);
  });
}

void TVazuzAdIO::SaveToFileWebP(const String& FileName) {
  SaveWebP(*this, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileWebP, FileName);
  });
}

void TVazuzAdIO::SaveToStreamWebP(TStream* Stream) {
  SaveWebP(*this, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamWebP, Stream);
  });
}

// ---- System decoder ----

bool TVazuzAdIO::LoadFromFileWIC(const String& FileName, TIOFileType FileType) {
  return LoadWIC(*this, FileType, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileWIC, FileName, FileType);
  });
}

bool TVazuzAdIO::LoadFromStreamWIC(TStream* Stream, TIOFileType FileType) {
  return LoadWIC(*this, FileType, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamWIC, Stream, FileType);
  });
}

void TVazuzAdIO::SaveToFileWIC(const String& FileName, TIOFileType FileType) {
  const TIOFileType code = WICSaveCode(FileName, FileType);
  SaveWIC(*this, code, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileWIC, FileName, FileType);
  });
}

void TVazuzAdIO::SaveToStreamWIC(TStream* Stream, TIOFileType FileType) {
  SaveWIC(*this, FileType == 8197 ? 33 : FileType, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamWIC, Stream, FileType);
  });
}
