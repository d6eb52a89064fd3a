// The members of TVazuzAdIO named after a format: a program that knows the
// format calls them to load or save it; each hands its work to the one
// road of every format (io_format_roads.h), which reads the format's record:
// a codec registered for a format is the one every member calls.
#include "imaging/io/io_format_bodies.h"
#include "imaging/io/io_format_roads.h"

#include "imaging/io/io_threads.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

using ieio::LoadFormat;
using ieio::SaveFormat;
using ieio::TRoadKind;

namespace {

TIEFrontEndLoad File(const String& FileName) { return {.FileName = FileName}; }
TIEFrontEndLoad Stream(TStream* S) { return {.Stream = S}; }
TIEFrontEndSave SaveFile(const String& FileName) { return {.FileName = FileName}; }
TIEFrontEndSave SaveStream(TStream* S) { return {.Stream = S}; }

// The page count of a TIFF load, -1 when it failed or went to the
// background.
int32_t PagesOf(TVazuzAdIO& IO, bool Loaded) {
  return Loaded && !IO.IsBackgroundRun() && !IO.Aborting() ? IO.GetParams()->ImageCount() : -1;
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
  if (FileFormat == 8197) return ioHEIF;
  return FileFormat;
}

}  // namespace

void TVazuzAdIO::SaveToFileGIF(const String& FileName) { SaveFormat(*this, ioGIF, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamGIF(TStream* S) { SaveFormat(*this, ioGIF, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileDCX(const String& FileName) { return LoadFormat(*this, ioDCX, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamDCX(TStream* S) { return LoadFormat(*this, ioDCX, Stream(S)); }
void TVazuzAdIO::SaveToFileDCX(const String& FileName) { SaveFormat(*this, ioDCX, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamDCX(TStream* S) { SaveFormat(*this, ioDCX, SaveStream(S)); }

void TVazuzAdIO::InsertToFileDCX(const String& FileName) {
  if (IsBackgroundRun()) return TIEIOThread::Create(this, &TVazuzAdIO::InsertToFileDCX, FileName);
  TIEWriteImageStream writer = ieio::RegisteredWriter(ioDCX);
  if (!writer) return ieio::RefuseUnsupported(*this, ioDCX, true);
  SetAborting(true);
  // The pages are rebuilt in memory and the file replaced only when the new
  // content is complete, so a failure leaves the old file as it was.
  TMemoryStream content;
  content.LoadFromFile(FileName);
  content.SetPosition(0);
  ieio::TSaveSteps steps;
  steps.Code = ioDCX;
  steps.Write = writer;
  ieio::RunSaveBody(*this, &content, steps, false);
  if (Aborting()) return;
  String error;
  if (!SafeSaveToFile(FileName, content.Bytes(), &error)) {
    SetAborting(true);
    SetLastError(error);
  }
}

bool TVazuzAdIO::LoadFromFilePCX(const String& FileName) { return LoadFormat(*this, ioPCX, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamPCX(TStream* S) { return LoadFormat(*this, ioPCX, Stream(S)); }
void TVazuzAdIO::SaveToFilePCX(const String& FileName) { SaveFormat(*this, ioPCX, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamPCX(TStream* S) { SaveFormat(*this, ioPCX, SaveStream(S)); }

int32_t TVazuzAdIO::LoadFromFileTIFF(const String& FileName) {
  return PagesOf(*this, LoadFormat(*this, ioTIFF, File(FileName)));
}
int32_t TVazuzAdIO::LoadFromStreamTIFF(TStream* S) { return PagesOf(*this, LoadFormat(*this, ioTIFF, Stream(S))); }
void TVazuzAdIO::SaveToFileTIFF(const String& FileName) { SaveFormat(*this, ioTIFF, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamTIFF(TStream* S) { SaveFormat(*this, ioTIFF, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileTGA(const String& FileName) { return LoadFormat(*this, ioTGA, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamTGA(TStream* S) { return LoadFormat(*this, ioTGA, Stream(S)); }
void TVazuzAdIO::SaveToFileTGA(const String& FileName) { SaveFormat(*this, ioTGA, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamTGA(TStream* S) { SaveFormat(*this, ioTGA, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileBMP(const String& FileName) { return LoadFormat(*this, ioBMP, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamBMP(TStream* S) { return LoadFormat(*this, ioBMP, Stream(S)); }
void TVazuzAdIO::SaveToFileBMP(const String& FileName) { SaveFormat(*this, ioBMP, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamBMP(TStream* S) { SaveFormat(*this, ioBMP, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileJpeg(const String& FileName) { return LoadFormat(*this, ioJPEG, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamJpeg(TStream* S) { return LoadFormat(*this, ioJPEG, Stream(S)); }
void TVazuzAdIO::SaveToFileJpeg(const String& FileName) { SaveFormat(*this, ioJPEG, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamJpeg(TStream* S) { SaveFormat(*this, ioJPEG, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFilePNG(const String& FileName) { return LoadFormat(*this, ioPNG, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamPNG(TStream* S) { return LoadFormat(*this, ioPNG, Stream(S)); }
void TVazuzAdIO::SaveToFilePNG(const String& FileName) { SaveFormat(*this, ioPNG, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamPNG(TStream* S) { SaveFormat(*this, ioPNG, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileDICOM(const String& FileName) { return LoadFormat(*this, ioDICOM, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamDICOM(TStream* S) { return LoadFormat(*this, ioDICOM, Stream(S)); }
void TVazuzAdIO::SaveToFileDICOM(const String& FileName) { SaveFormat(*this, ioDICOM, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamDICOM(TStream* S) { SaveFormat(*this, ioDICOM, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileCUR(const String& FileName) { return LoadFormat(*this, ioCUR, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamCUR(TStream* S) { return LoadFormat(*this, ioCUR, Stream(S)); }

bool TVazuzAdIO::LoadFromFileICO(const String& FileName) { return LoadFormat(*this, ioICO, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamICO(TStream* S) { return LoadFormat(*this, ioICO, Stream(S)); }
void TVazuzAdIO::SaveToFileICO(const String& FileName) { SaveFormat(*this, ioICO, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamICO(TStream* S) { SaveFormat(*this, ioICO, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFilePXM(const String& FileName) { return LoadFormat(*this, ioPXM, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamPXM(TStream* S) { return LoadFormat(*this, ioPXM, Stream(S)); }
void TVazuzAdIO::SaveToFilePXM(const String& FileName) { SaveFormat(*this, ioPXM, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamPXM(TStream* S) { SaveFormat(*this, ioPXM, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileJP2(const String& FileName) { return LoadFormat(*this, ioJP2, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamJP2(TStream* S) { return LoadFormat(*this, ioJP2, Stream(S)); }
void TVazuzAdIO::SaveToFileJP2(const String& FileName) { SaveFormat(*this, ioJP2, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamJP2(TStream* S) { SaveFormat(*this, ioJP2, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileJ2K(const String& FileName) { return LoadFormat(*this, ioJ2K, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamJ2K(TStream* S) { return LoadFormat(*this, ioJ2K, Stream(S)); }
void TVazuzAdIO::SaveToFileJ2K(const String& FileName) { SaveFormat(*this, ioJ2K, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamJ2K(TStream* S) { SaveFormat(*this, ioJ2K, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileWBMP(const String& FileName) { return LoadFormat(*this, ioWBMP, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamWBMP(TStream* S) { return LoadFormat(*this, ioWBMP, Stream(S)); }
void TVazuzAdIO::SaveToFileWBMP(const String& FileName) { SaveFormat(*this, ioWBMP, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamWBMP(TStream* S) { SaveFormat(*this, ioWBMP, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileRAW(const String& FileName) { return LoadFormat(*this, ioRAW, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamRAW(TStream* S) { return LoadFormat(*this, ioRAW, Stream(S)); }

bool TVazuzAdIO::LoadFromFileBMPRAW(const String& FileName) { return LoadFormat(*this, ioBMPRAW, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamBMPRAW(TStream* S) { return LoadFormat(*this, ioBMPRAW, Stream(S)); }
void TVazuzAdIO::SaveToFileBMPRAW(const String& FileName) {
  if (!FileName.isEmpty()) SaveFormat(*this, ioBMPRAW, SaveFile(FileName));
}
void TVazuzAdIO::SaveToStreamBMPRAW(TStream* S) { SaveFormat(*this, ioBMPRAW, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFilePSD(const String& FileName) { return LoadFormat(*this, ioPSD, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamPSD(TStream* S) { return LoadFormat(*this, ioPSD, Stream(S)); }
void TVazuzAdIO::SaveToFilePSD(const String& FileName) { SaveFormat(*this, ioPSD, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamPSD(TStream* S) { SaveFormat(*this, ioPSD, SaveStream(S)); }

bool TVazuzAdIO::LoadFromFileWebP(const String& FileName) { return LoadFormat(*this, ioWEBP, File(FileName)); }
bool TVazuzAdIO::LoadFromStreamWebP(TStream* S) { return LoadFormat(*this, ioWEBP, Stream(S)); }
void TVazuzAdIO::SaveToFileWebP(const String& FileName) { SaveFormat(*this, ioWEBP, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamWebP(TStream* S) { SaveFormat(*this, ioWEBP, SaveStream(S)); }

// HD Photo is the system decoder's format.
bool TVazuzAdIO::LoadFromFileHDP(const String& FileName) { return LoadFromFileWIC(FileName, ioHDP); }
bool TVazuzAdIO::LoadFromStreamHDP(TStream* S) { return LoadFromStreamWIC(S, ioHDP); }
void TVazuzAdIO::SaveToFileHDP(const String& FileName) { SaveToFileWIC(FileName, ioHDP); }
void TVazuzAdIO::SaveToStreamHDP(TStream* S) { SaveToStreamWIC(S, ioHDP); }

// The system imaging component of the original platform does not exist
// here: its members hand every format the library has a codec for to that
// codec and refuse the others with a message that says so.
bool TVazuzAdIO::LoadFromFileWIC(const String& FileName, TIOFileType FileType) {
  return LoadFormat(*this, FileType, File(FileName), TRoadKind::SystemDecoder);
}
bool TVazuzAdIO::LoadFromStreamWIC(TStream* S, TIOFileType FileType) {
  return LoadFormat(*this, FileType, Stream(S), TRoadKind::SystemDecoder);
}
void TVazuzAdIO::SaveToFileWIC(const String& FileName, TIOFileType FileType) {
  SaveFormat(*this, WICSaveCode(FileName, FileType), SaveFile(FileName), TRoadKind::SystemDecoder);
}
void TVazuzAdIO::SaveToStreamWIC(TStream* S, TIOFileType FileType) {
  SaveFormat(*this, FileType == 8197 ? ioHEIF : FileType, SaveStream(S), TRoadKind::SystemDecoder);
}

void TVazuzAdIO::SaveToFilePS(const String& FileName) { SaveFormat(*this, ioPS, SaveFile(FileName)); }
void TVazuzAdIO::SaveToStreamPS(TStream* S) { SaveFormat(*this, ioPS, SaveStream(S)); }
