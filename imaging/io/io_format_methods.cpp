// The per-format members of TVazuzAdIO for GIF, DCX, PCX, TIFF, Targa, BMP,
// JPEG, PNG, DICOM and cursors, over the shared bodies of io_format_bodies.h.
//
// Every member has one shape: check the bitmap, refuse cleanly when the
// library has no codec for the format, re-enter itself on a background
// thread in background mode, and otherwise run the synchronous body that
// brackets the codec call with DoStartWork/DoFinishWork. JPEG and TIFF call
// their codecs directly; the other formats reach theirs through the format
// registry, so they work as soon as a codec registers.
//
// Saves to a file never write the target directly: the image goes to a
// temporary file beside it, which replaces the target only when the write
// succeeded, so a failed or cancelled save leaves the old file as it was.
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/io/io_threads.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>


using namespace ieio;

namespace {

// A registry reader in the shape of a load body.
TReadCall ThroughRegistry(TIEReadImageStream Reader) {
  return [Reader = std::move(Reader)](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress,
                                      std::unique_ptr<TIEMask>&) { Reader(S, B, P, Progress, false); };
}

TLoadSteps RegistryLoad(TIOFileType Code, TIEReadImageStream Reader) {
  TLoadSteps steps;
  steps.Code = Code;
  steps.Read = ThroughRegistry(std::move(Reader));
  return steps;
}

TSaveSteps RegistrySave(TIOFileType Code, TIEWriteImageStream Writer, bool Convert24, bool SyncAlpha) {
  TSaveSteps steps;
  steps.Code = Code;
  steps.Convert24 = Convert24;
  steps.SyncAlpha = SyncAlpha;
  steps.Write = std::move(Writer);
  return steps;
}

}  // namespace

// ---- GIF ----------------------------------------------------------------------
// The loaders compose frames and live in io_gif_frames.cpp.

void TVazuzAdIO::SaveToFileGIF(const String& FileName) {
  CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(ioGIF);
  if (!writer) return RefuseUnsupported(*this, ioGIF, true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileGIF, FileName);
  SaveFileLate(*this, FileName, RegistrySave(ioGIF, writer, false, false));
}

void TVazuzAdIO::SaveToStreamGIF(TStream* Stream) {
  CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(ioGIF);
  if (!writer) return RefuseUnsupported(*this, ioGIF, true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamGIF, Stream);
  RunSaveBody(*this, Stream, RegistrySave(ioGIF, writer, false, false), false);
}

// ---- The Boolean formats through the registry -------------------------------------

namespace {

// Loads through the registered codec of Code, or refuses cleanly.
bool RegistryLoadMember(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
                        TIEIOMethodType_LoadSaveFileRetBool FileSelf, TIEIOMethodType_LoadSaveStreamRetBool StreamSelf,
                        const std::function<void(TLoadSteps&)>& Adjust = {}) {
  IO.CheckBitmap(false);
  TIEReadImageStream reader = RegisteredReader(Code);
  if (!reader) {
    RefuseUnsupported(IO, Code, false);
    return false;
  }
  if (IO.IsBackgroundRun()) {
    if (Stream)
      TIEIOThread::Create(&IO, StreamSelf, Stream);
    else
      TIEIOThread::Create(&IO, FileSelf, FileName);
    return true;
  }
  TLoadSteps steps = RegistryLoad(Code, reader);
  if (Adjust) Adjust(steps);
  if (Stream) return RunLoadBody(IO, Stream, String(), steps);
  return WithReadFile(IO, FileName, [&](TStream* S) { return RunLoadBody(IO, S, FileName, steps); });
}

// Saves through the registered codec of Code, or refuses cleanly.
// FirstOrder: the file is created before the stream body runs.
void RegistrySaveMember(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
                        TIEIOMethodType_LoadSaveFile FileSelf, TIEIOMethodType_LoadSaveStream StreamSelf,
                        bool Convert24, bool SyncAlpha, bool FirstOrder, bool AbortingFirst = false,
                        const std::function<void(TStream*)>& BeforeWrite = {}) {
  IO.CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(Code);
  if (!writer) return RefuseUnsupported(IO, Code, true);
  if (IO.IsBackgroundRun()) {
    if (Stream)
      TIEIOThread::Create(&IO, StreamSelf, Stream);
    else
      TIEIOThread::Create(&IO, FileSelf, FileName);
    return;
  }
  const TSaveSteps steps = RegistrySave(Code, writer, Convert24, SyncAlpha);
  auto streamBody = [&](TStream* S) {
    if (BeforeWrite) BeforeWrite(S);
    RunSaveBody(IO, S, steps, false);
  };
  if (Stream) return streamBody(Stream);
  if (FirstOrder)
    SaveFileFirst(IO, FileName, Code, AbortingFirst, streamBody);
  else
    SaveFileLate(IO, FileName, steps);
}

}  // namespace

// ---- DCX ---------------------------------------------------------------------------

bool TVazuzAdIO::LoadFromFileDCX(const String& FileName) {
  return RegistryLoadMember(*this, ioDCX, FileName, nullptr, &TVazuzAdIO::LoadFromFileDCX,
                            &TVazuzAdIO::LoadFromStreamDCX);
}

bool TVazuzAdIO::LoadFromStreamDCX(TStream* Stream) {
  return RegistryLoadMember(*this, ioDCX, String(), Stream, &TVazuzAdIO::LoadFromFileDCX,
                            &TVazuzAdIO::LoadFromStreamDCX);
}

void TVazuzAdIO::SaveToFileDCX(const String& FileName) {
  RegistrySaveMember(*this, ioDCX, FileName, nullptr, &TVazuzAdIO::SaveToFileDCX, &TVazuzAdIO::SaveToStreamDCX,
                     false, false, true, true);
}

void TVazuzAdIO::SaveToStreamDCX(TStream* Stream) {
  // A DCX is written whole: whatever the stream held goes first.
  RegistrySaveMember(*this, ioDCX, String(), Stream, &TVazuzAdIO::SaveToFileDCX, &TVazuzAdIO::SaveToStreamDCX,
                     false, false, true, false, [](TStream* S) { S->SetSize(0); });
}

void TVazuzAdIO::InsertToFileDCX(const String& FileName) {
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::InsertToFileDCX, FileName);
  TIEWriteImageStream writer = RegisteredWriter(ioDCX);
  if (!writer) return RefuseUnsupported(*this, ioDCX, true);
  SetAborting(true);
  // The pages are rebuilt in memory and the file replaced only when the new
  // content is complete, so a failure leaves the old file as it was.
  TMemoryStream content;
  content.LoadFromFile(FileName);
  content.SetPosition(0);
  RunSaveBody(*this, &content, RegistrySave(ioDCX, writer, false, false), false);
  if (Aborting()) return;
  String error;
  if (!SafeSaveToFile(FileName, content.Bytes(), &error)) {
    SetAborting(true);
    SetLastError(error);
  }
}

// ---- PCX ---------------------------------------------------------------------------

bool TVazuzAdIO::LoadFromFilePCX(const String& FileName) {
  return RegistryLoadMember(*this, ioPCX, FileName, nullptr, &TVazuzAdIO::LoadFromFilePCX,
                            &TVazuzAdIO::LoadFromStreamPCX);
}

bool TVazuzAdIO::LoadFromStreamPCX(TStream* Stream) {
  CheckBitmap(false);
  TIEReadImageStream reader = RegisteredReader(ioPCX);
  if (!reader) {
    RefuseUnsupported(*this, ioPCX, false);
    return false;
  }
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamPCX, Stream);
    return true;
  }
  int64_t recordPos = -1;
  int32_t length = 0;
  if (fStreamHeaders) {
    const int64_t p = Stream->Position();
    const TStreamHeaderRecord rec = ReadStreamHeader(Stream);
    if (!rec.Complete || !rec.Id.startsWith(String::fromLatin1("PCX"))) {
      fAborting = true;
      return false;
    }
    if (rec.Id == String::fromLatin1("PCX2")) {
      if (rec.Length < 0) {
        fAborting = true;
        return false;
      }
      recordPos = p;
      length = rec.Length;
    } else {
      // The older 4-byte record carries no length.
      Stream->SetPosition(p + 4);
    }
  }
  const bool result = RunLoadBody(*this, Stream, String(), RegistryLoad(ioPCX, reader));
  if (recordPos >= 0) SkipPastRecordedImage(Stream, recordPos, length);
  return result;
}

void TVazuzAdIO::SaveToFilePCX(const String& FileName) {
  RegistrySaveMember(*this, ioPCX, FileName, nullptr, &TVazuzAdIO::SaveToFilePCX, &TVazuzAdIO::SaveToStreamPCX,
                     true, false, false);
}

void TVazuzAdIO::SaveToStreamPCX(TStream* Stream) {
  CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(ioPCX);
  if (!writer) return RefuseUnsupported(*this, ioPCX, true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamPCX, Stream);
  TSaveSteps steps = RegistrySave(ioPCX, writer, true, false);
  steps.HeaderId = "PCX2";
  steps.HeaderOnlyOnSuccess = true;
  RunSaveBody(*this, Stream, steps, fStreamHeaders);
}

// ---- TIFF --------------------------------------------------------------------------

namespace {

// The TIFF load body on Stream: through an 8192-byte read buffer, with the
// stream header record when StreamHeaders asks for one. Returns the page
// count, -1 when aborted.
int32_t LoadTIFFBody(TVazuzAdIO& IO, TStream* Stream, const String& FileName, bool ExpectHeader) {
  int64_t recordPos = -1;
  int32_t length = 0;
  if (ExpectHeader) {
    const int64_t p = Stream->Position();
    const TStreamHeaderRecord rec = ReadStreamHeader(Stream);
    if (!rec.Complete || rec.Id != String::fromLatin1("TIFF") || rec.Length < 0) {
      IO.SetAborting(true);
      return -1;
    }
    recordPos = p;
    length = rec.Length;
  }
  int32_t pages = 0;
  TLoadSteps steps;
  steps.Code = ioTIFF;
  steps.Read = [&](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, std::unique_ptr<TIEMask>& Mask) {
    TIEBufferedReadStream buffered(S, 8192, IEGetGlobalSettings()->UseRelativeStreams());
    // Without a record the file's offsets count from where reading starts.
    LoadTIFFStream(B, &buffered, pages, P, Progress, {.TranslateBase = recordPos < 0}, &Mask);
  };
  steps.Complete = [](TVazuzAdIO& io, TIOParams* P, bool) {
    if (P->TIFF_Compression == ioTIFF_UNKNOWN) io.SetAborting(true);
  };
  RunLoadBody(IO, Stream, FileName, steps);
  if (recordPos >= 0) SkipPastRecordedImage(Stream, recordPos, length);
  return IO.Aborting() ? -1 : pages;
}

TSaveSteps TIFFSaveSteps() {
  TSaveSteps steps;
  steps.Code = ioTIFF;
  steps.HeaderId = "TIFF";
  steps.Write = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) {
    SaveTIFFStream(S, false, B, P, Progress);
  };
  return steps;
}

}  // namespace

int32_t TVazuzAdIO::LoadFromFileTIFF(const String& FileName) {
  CheckBitmap(false);
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileTIFF, FileName);
    return -1;
  }
  return WithReadFile(*this, FileName, [&](TStream* S) { return LoadTIFFBody(*this, S, FileName, false); });
}

int32_t TVazuzAdIO::LoadFromStreamTIFF(TStream* Stream) {
  CheckBitmap(false);
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamTIFF, Stream);
    return -1;
  }
  return LoadTIFFBody(*this, Stream, String(), fStreamHeaders);
}

void TVazuzAdIO::SaveToFileTIFF(const String& FileName) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileTIFF, FileName);
  SaveFileLate(*this, FileName, TIFFSaveSteps());
}

void TVazuzAdIO::SaveToStreamTIFF(TStream* Stream) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamTIFF, Stream);
  RunSaveBody(*this, Stream, TIFFSaveSteps(), fStreamHeaders);
}

// ---- Targa -------------------------------------------------------------------------

bool TVazuzAdIO::LoadFromFileTGA(const String& FileName) {
  return RegistryLoadMember(*this, ioTGA, FileName, nullptr, &TVazuzAdIO::LoadFromFileTGA,
                            &TVazuzAdIO::LoadFromStreamTGA);
}

bool TVazuzAdIO::LoadFromStreamTGA(TStream* Stream) {
  return RegistryLoadMember(*this, ioTGA, String(), Stream, &TVazuzAdIO::LoadFromFileTGA,
                            &TVazuzAdIO::LoadFromStreamTGA);
}

void TVazuzAdIO::SaveToFileTGA(const String& FileName) {
  RegistrySaveMember(*this, ioTGA, FileName, nullptr, &TVazuzAdIO::SaveToFileTGA, &TVazuzAdIO::SaveToStreamTGA,
                     true, false, false);
}

void TVazuzAdIO::SaveToStreamTGA(TStream* Stream) {
  RegistrySaveMember(*this, ioTGA, String(), Stream, &TVazuzAdIO::SaveToFileTGA, &TVazuzAdIO::SaveToStreamTGA,
                     true, false, false);
}

// ---- BMP ---------------------------------------------------------------------------

namespace {

void BMPKeepsTransparency(TLoadSteps& Steps) {
  // A BMP that came with transparency is saved with it again.
  Steps.Complete = [](TVazuzAdIO& io, TIOParams* P, bool HadMask) {
    if (HadMask || (io.IEBitmap() && io.IEBitmap()->HasAlphaChannel(false))) P->BMP_HandleTransparency = true;
  };
}

}  // namespace

bool TVazuzAdIO::LoadFromFileBMP(const String& FileName) {
  return RegistryLoadMember(*this, ioBMP, FileName, nullptr, &TVazuzAdIO::LoadFromFileBMP,
                            &TVazuzAdIO::LoadFromStreamBMP, BMPKeepsTransparency);
}

bool TVazuzAdIO::LoadFromStreamBMP(TStream* Stream) {
  return RegistryLoadMember(*this, ioBMP, String(), Stream, &TVazuzAdIO::LoadFromFileBMP,
                            &TVazuzAdIO::LoadFromStreamBMP, BMPKeepsTransparency);
}

void TVazuzAdIO::SaveToFileBMP(const String& FileName) {
  CheckBitmap(true);  // earlier background work ends before the record is read
  RegistrySaveMember(*this, ioBMP, FileName, nullptr, &TVazuzAdIO::SaveToFileBMP, &TVazuzAdIO::SaveToStreamBMP,
                     false, GetParams()->BMP_HandleTransparency, true, true);
}

void TVazuzAdIO::SaveToStreamBMP(TStream* Stream) {
  CheckBitmap(true);
  RegistrySaveMember(*this, ioBMP, String(), Stream, &TVazuzAdIO::SaveToFileBMP, &TVazuzAdIO::SaveToStreamBMP,
                     false, GetParams()->BMP_HandleTransparency, true);
}

// ---- JPEG --------------------------------------------------------------------------

namespace {

TLoadSteps JpegLoadSteps() {
  TLoadSteps steps;
  steps.Code = ioJPEG;
  steps.Read = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, std::unique_ptr<TIEMask>&) {
    IEReadJpegStream(S, B, P, Progress, false);
  };
  steps.Complete = [](TVazuzAdIO&, TIOParams* P, bool) {
    // A file that carries no JFIF density of its own takes the EXIF one
    // (already in dots per inch: the EXIF parser converts centimetres).
    if (P->DpiX() == 1 && P->DpiY() == 1) P->UpdateDpi(std::trunc(P->EXIF_XResolution()), std::trunc(P->EXIF_YResolution()));
    P->UpdateDpi(dpiCheckValidity);
  };
  return steps;
}

TSaveSteps JpegSaveSteps() {
  TSaveSteps steps;
  steps.Code = ioJPEG;
  steps.Convert24 = true;
  steps.JpegMarkers = true;
  steps.HeaderId = "JFIF";
  steps.Write = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) { SaveJPEGStream(S, B, P, Progress); };
  return steps;
}

}  // namespace

bool TVazuzAdIO::LoadFromFileJpeg(const String& FileName) {
  CheckBitmap(false);
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileJpeg, FileName);
    return true;
  }
  return WithReadFile(*this, FileName, [&](TStream* S) {
    TIEBufferedReadStream buffered(S, 65536, true);
    return RunLoadBody(*this, &buffered, FileName, JpegLoadSteps());
  });
}

bool TVazuzAdIO::LoadFromStreamJpeg(TStream* Stream) {
  CheckBitmap(false);
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamJpeg, Stream);
    return true;
  }
  // A record is looked for whatever StreamHeaders says; a record whose
  // length is negative is not one.
  const int64_t p = Stream->Position();
  const TStreamHeaderRecord rec = ReadStreamHeader(Stream);
  const bool hasRecord = rec.Complete && rec.Id == String::fromLatin1("JFIF") && rec.Length >= 0;
  if (!hasRecord) Stream->SetPosition(p);
  const bool result = RunLoadBody(*this, Stream, String(), JpegLoadSteps());
  if (hasRecord) SkipPastRecordedImage(Stream, p, rec.Length);
  return result;
}

void TVazuzAdIO::SaveToFileJpeg(const String& FileName) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileJpeg, FileName);
  SaveFileFirst(*this, FileName, ioJPEG, false, [&](TStream* S) { RunSaveBody(*this, S, JpegSaveSteps(), false); });
}

void TVazuzAdIO::SaveToStreamJpeg(TStream* Stream) {
  CheckBitmap(true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamJpeg, Stream);
  RunSaveBody(*this, Stream, JpegSaveSteps(), fStreamHeaders);
}

// ---- PNG ---------------------------------------------------------------------------

namespace {

void PNGBackground(TLoadSteps& Steps) {
  Steps.Prepare = [](TVazuzAdIO& io, TIOParams* P) { P->PNG_Background = TColorToRGB(io.Background()); };
  Steps.Complete = [](TVazuzAdIO&, TIOParams* P, bool) { P->UpdateDpi(dpiCheckValidity); };
  Steps.AfterNaming = [](TVazuzAdIO& io, TIOParams* P) { io.SetBackground(RGBToTColor(P->PNG_Background)); };
}

}  // namespace

bool TVazuzAdIO::LoadFromFilePNG(const String& FileName) {
  return RegistryLoadMember(*this, ioPNG, FileName, nullptr, &TVazuzAdIO::LoadFromFilePNG,
                            &TVazuzAdIO::LoadFromStreamPNG, PNGBackground);
}

bool TVazuzAdIO::LoadFromStreamPNG(TStream* Stream) {
  return RegistryLoadMember(*this, ioPNG, String(), Stream, &TVazuzAdIO::LoadFromFilePNG,
                            &TVazuzAdIO::LoadFromStreamPNG, PNGBackground);
}

void TVazuzAdIO::SaveToFilePNG(const String& FileName) {
  RegistrySaveMember(*this, ioPNG, FileName, nullptr, &TVazuzAdIO::SaveToFilePNG, &TVazuzAdIO::SaveToStreamPNG,
                     false, true, false);
}

void TVazuzAdIO::SaveToStreamPNG(TStream* Stream) {
  RegistrySaveMember(*this, ioPNG, String(), Stream, &TVazuzAdIO::SaveToFilePNG, &TVazuzAdIO::SaveToStreamPNG,
                     false, true, false);
}

// ---- DICOM -------------------------------------------------------------------------

namespace {

void NoAdjustDPI(TLoadSteps& Steps) { Steps.AdjustDPI = false; }

// Writes Bitmap with Params as DICOM on Stream inside the work bracket.
void WriteDICOM(TVazuzAdIO& IO, TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params,
                const TIEWriteImageStream& Writer) {
  IO.SetAborting(false);
  IO.SetLastError(String());
  TProgressRec progress = IO.MakeProgress();
  try {
    IO.DoStartWork(ieftBeforeSave);
    if (IEGetGlobalSettings()->AutoSetBitDepth()) Params->UpdateBitDepth(Bitmap->PixelFormat(), ioDICOM);
    Params->SetBitDepthFromPixelFormat(Bitmap->PixelFormat());
    Params->SetWidth(Bitmap->Width());
    Params->SetHeight(Bitmap->Height());
    Writer(Stream, Bitmap, Params, progress);
  } catch (...) {
    IO.DoFinishWork(ieftAfterSave);
    throw;
  }
  IO.DoFinishWork(ieftAfterSave);
}

// The DICOM save body on Stream. An image shown with its values stretched
// to black and white is written as a stretched copy, so the component's own
// bitmap and record stay as they are.
void SaveDICOMBody(TVazuzAdIO& IO, TStream* Stream, const TIEWriteImageStream& Writer) {
  if (!IO.PrepareBitmap(true, {}, false)) return;
  TIEBitmap* bitmap = IO.IEBitmap();
  switch (bitmap->PixelFormat()) {
    case ie1g: case ie8g: case ie16g: case ie24RGB: case ie32f: break;
    default: throw EIEException("Unsupported pixel format");
  }
  TIOParams* params = IO.GetParams();
  if (params->DICOM_Range == iedrSetBlackWhite && params->DICOM_ContainsImage) {
    TIEBitmap copy(bitmap);
    TIOParams copyParams;
    copyParams.Assign(params);
    copy.StretchValues();
    copyParams.DICOM_Range = iedrAdjust;
    WriteDICOM(IO, Stream, &copy, &copyParams, Writer);
    return;
  }
  WriteDICOM(IO, Stream, bitmap, params, Writer);
}

}  // namespace

bool TVazuzAdIO::LoadFromFileDICOM(const String& FileName) {
  return RegistryLoadMember(*this, ioDICOM, FileName, nullptr, &TVazuzAdIO::LoadFromFileDICOM,
                            &TVazuzAdIO::LoadFromStreamDICOM, NoAdjustDPI);
}

bool TVazuzAdIO::LoadFromStreamDICOM(TStream* Stream) {
  return RegistryLoadMember(*this, ioDICOM, String(), Stream, &TVazuzAdIO::LoadFromFileDICOM,
                            &TVazuzAdIO::LoadFromStreamDICOM, NoAdjustDPI);
}

void TVazuzAdIO::SaveToFileDICOM(const String& FileName) {
  CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(ioDICOM);
  if (!writer) return RefuseUnsupported(*this, ioDICOM, true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileDICOM, FileName);
  SaveFileFirst(*this, FileName, ioDICOM, false, [&](TStream* S) { SaveDICOMBody(*this, S, writer); });
}

void TVazuzAdIO::SaveToStreamDICOM(TStream* Stream) {
  CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(ioDICOM);
  if (!writer) return RefuseUnsupported(*this, ioDICOM, true);
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamDICOM, Stream);
  SaveDICOMBody(*this, Stream, writer);
}

// ---- Cursors -----------------------------------------------------------------------

bool TVazuzAdIO::LoadFromFileCUR(const String& FileName) {
  return RegistryLoadMember(*this, ioCUR, FileName, nullptr, &TVazuzAdIO::LoadFromFileCUR,
                            &TVazuzAdIO::LoadFromStreamCUR);
}

bool TVazuzAdIO::LoadFromStreamCUR(TStream* Stream) {
  return RegistryLoadMember(*this, ioCUR, String(), Stream, &TVazuzAdIO::LoadFromFileCUR,
                            &TVazuzAdIO::LoadFromStreamCUR);
}
