// The multi-frame steps of the built-in formats: one row per code, naming
// its file and stream load members and its file and stream save members.
#include "imaging/mio/mio_format_steps.h"

#include "imaging/mio/vazuzad_mio.h"

namespace {

using TLoadFile = bool (*)(TVazuzAdMIO& MIO, const String& FileName);
using TLoadStream = bool (*)(TVazuzAdMIO& MIO, TStream* Stream);
using TSaveFile = void (*)(TVazuzAdMIO& MIO, const String& FileName, bool SelectedOnly);
using TSaveStream = void (*)(TVazuzAdMIO& MIO, TStream* Stream, bool SelectedOnly);

template <bool (TVazuzAdMIO::*Member)(const String&)>
bool LoadFile(TVazuzAdMIO& MIO, const String& FileName) {
  return (MIO.*Member)(FileName);
}

template <bool (TVazuzAdMIO::*Member)(TStream*)>
bool LoadStream(TVazuzAdMIO& MIO, TStream* Stream) {
  return (MIO.*Member)(Stream);
}

template <void (TVazuzAdMIO::*Member)(const String&, bool)>
void SaveFile(TVazuzAdMIO& MIO, const String& FileName, bool SelectedOnly) {
  (MIO.*Member)(FileName, SelectedOnly);
}

template <void (TVazuzAdMIO::*Member)(TStream*, bool)>
void SaveStream(TVazuzAdMIO& MIO, TStream* Stream, bool SelectedOnly) {
  (MIO.*Member)(Stream, SelectedOnly);
}

// Documents and archives open without a password and at the pages' own size.
bool LoadFilePDF(TVazuzAdMIO& MIO, const String& FileName) {
  return MIO.LoadFromFilePDF(FileName, -1, -1, AnsiString());
}
bool LoadStreamPDF(TVazuzAdMIO& MIO, TStream* Stream) { return MIO.LoadFromStreamPDF(Stream, -1, -1, AnsiString()); }
bool LoadFileZIP(TVazuzAdMIO& MIO, const String& FileName) { return MIO.LoadFromFileZIP(FileName, AnsiString()); }
bool LoadStreamZIP(TVazuzAdMIO& MIO, TStream* Stream) { return MIO.LoadFromStreamZIP(Stream, AnsiString()); }

// A video written without a codec name or sound.
void SaveFileAVI(TVazuzAdMIO& MIO, const String& FileName, bool SelectedOnly) {
  MIO.SaveToFileAVI(FileName, String(), SelectedOnly, String());
}

struct TStepRow {
  TIOFileType Code;
  TLoadFile LoadFromFile;
  TLoadStream LoadFromStream;
  bool DownloadFromFile;
  TSaveFile SaveToFile;
  TSaveStream SaveToStream;
};

constexpr TStepRow kSteps[] = {
    {ioTIFF, &LoadFile<&TVazuzAdMIO::LoadFromFileTIFF>, &LoadStream<&TVazuzAdMIO::LoadFromStreamTIFF>, false,
     &SaveFile<&TVazuzAdMIO::SaveToFileTIFF>, &SaveStream<&TVazuzAdMIO::SaveToStreamTIFF>},
    {ioGIF, &LoadFile<&TVazuzAdMIO::LoadFromFileGIF>, &LoadStream<&TVazuzAdMIO::LoadFromStreamGIF>, false,
     &SaveFile<&TVazuzAdMIO::SaveToFileGIF>, &SaveStream<&TVazuzAdMIO::SaveToStreamGIF>},
    {ioICO, &LoadFile<&TVazuzAdMIO::LoadFromFileICO>, &LoadStream<&TVazuzAdMIO::LoadFromStreamICO>, false,
     &SaveFile<&TVazuzAdMIO::SaveToFileICO>, &SaveStream<&TVazuzAdMIO::SaveToStreamICO>},
    {ioCUR, &LoadFile<&TVazuzAdMIO::LoadFromFileCUR>, &LoadStream<&TVazuzAdMIO::LoadFromStreamCUR>, false, nullptr,
     nullptr},
    {ioDCX, &LoadFile<&TVazuzAdMIO::LoadFromFileDCX>, &LoadStream<&TVazuzAdMIO::LoadFromStreamDCX>, false,
     &SaveFile<&TVazuzAdMIO::SaveToFileDCX>, &SaveStream<&TVazuzAdMIO::SaveToStreamDCX>},
    // DICOM saves all frames in one file through the writer the start-up
    // installs; the named members call that step.
    {ioDICOM, &LoadFile<&TVazuzAdMIO::LoadFromFileDICOM>, &LoadStream<&TVazuzAdMIO::LoadFromStreamDICOM>, false,
     nullptr, nullptr},
    // A video file loads every frame in one pass; from a stream it is read
    // frame by frame, and only AVI is written, to a file.
    {ioAVI, &LoadFile<&TVazuzAdMIO::LoadFromFileAVI>, nullptr, false, &SaveFileAVI, nullptr},
    {ioMPEG, &LoadFile<&TVazuzAdMIO::LoadFromMediaFile>, nullptr, false, nullptr, nullptr},
    {ioWMV, &LoadFile<&TVazuzAdMIO::LoadFromMediaFile>, nullptr, false, nullptr, nullptr},
    // The PDF and archive libraries read a download from a file.
    {ioPDF, &LoadFilePDF, &LoadStreamPDF, true, &SaveFile<&TVazuzAdMIO::SaveToFilePDF>,
     &SaveStream<&TVazuzAdMIO::SaveToStreamPDF>},
    {ioIMAGEMAGICK_PDF, &LoadFilePDF, &LoadStreamPDF, true, nullptr, nullptr},
    {ioLEGACYPDF, &LoadFilePDF, &LoadStreamPDF, true, &SaveFile<&TVazuzAdMIO::SaveToFilePDF>,
     &SaveStream<&TVazuzAdMIO::SaveToStreamPDF>},
    {ioZIPARCHIVE, &LoadFileZIP, &LoadStreamZIP, true, nullptr, nullptr},
    {ioPS, nullptr, nullptr, false, &SaveFile<&TVazuzAdMIO::SaveToFilePS>, &SaveStream<&TVazuzAdMIO::SaveToStreamPS>},
};

}  // namespace

void IEAddMultiFrameSteps(TIOFileType FileType, TIEFormatHandler& Handler) {
  for (const TStepRow& row : kSteps) {
    if (row.Code != FileType) continue;
    if (row.LoadFromFile) Handler.MultiLoadFile = row.LoadFromFile;
    if (row.LoadFromStream) Handler.MultiLoadStream = row.LoadFromStream;
    Handler.MultiLoadsDownloadFromFile = row.DownloadFromFile;
    if (row.SaveToFile) Handler.MultiSaveFile = row.SaveToFile;
    if (row.SaveToStream) Handler.MultiSaveStream = row.SaveToStream;
    return;
  }
}
