// The load and save steps of the built-in formats: one row per code, naming
// its file and its stream member.
#include "imaging/io/io_load_steps.h"

#include "imaging/io/vazuzad_io.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/ie_types.h"

namespace {

using TStep = bool (*)(TVazuzAdIO& IO, const TIEFrontEndLoad& Load);

// Formats whose members take the name or stream alone and answer whether
// they read the image.
template <bool (TVazuzAdIO::*File)(const String&), bool (TVazuzAdIO::*Stream)(TStream*)>
bool Members(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  return Load.Stream != nullptr ? (IO.*Stream)(Load.Stream) : (IO.*File)(Load.FileName);
}

// The multi-frame formats answer with a page or frame count; the file form
// succeeds from page 0 (TIFF) or frame 1 (GIF) on, the stream form when it
// did not abort.
bool TIFFStep(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  if (Load.Stream == nullptr) return IO.LoadFromFileTIFF(Load.FileName) >= 0;
  IO.LoadFromStreamTIFF(Load.Stream);
  return !IO.Aborting();
}

bool GIFStep(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  if (Load.Stream == nullptr) return IO.LoadFromFileGIF(Load.FileName) > 0;
  IO.LoadFromStreamGIF(Load.Stream);
  return !IO.Aborting();
}

// Metafiles are drawn at the load size; the global EMF background colour
// 0x1FFFFFFF asks for a transparent background.
bool MetafileStep(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  const TColor emf = IEGetGlobalSettings()->EMFBackgroundColor();
  const bool alpha = emf == TColor(0x1FFFFFFF);
  return Load.Stream != nullptr ? IO.ImportMetafile(Load.Stream, Load.Width, Load.Height, alpha, emf, true)
                                : IO.ImportMetafile(Load.FileName, Load.Width, Load.Height, alpha, emf, true);
}

template <TIOFileType Code>
bool SystemDecoderStep(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  return Load.Stream != nullptr ? IO.LoadFromStreamWIC(Load.Stream, Code) : IO.LoadFromFileWIC(Load.FileName, Code);
}

// The PDF readers of plug-in codes go through the handler of PDF documents.
bool PDFStep(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  return Load.Stream != nullptr ? IO.LoadFromStreamPDF(Load.Stream, Load.Width, Load.Height, AnsiString())
                                : IO.LoadFromFilePDF(Load.FileName, Load.Width, Load.Height, AnsiString());
}

bool SVGStep(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  return Load.Stream != nullptr ? IO.ImportFromStreamSVG(Load.Stream, Load.Width, Load.Height, true)
                                : IO.ImportFromFileSVG(Load.FileName, Load.Width, Load.Height, true);
}

// No vector-objects component exists in this system.
[[noreturn]] bool VectorStep(TVazuzAdIO&, const TIEFrontEndLoad&) { throw EIEException("IEVect is Unavailable"); }

struct TStepRow {
  TIOFileType Code;
  TStep Step;
};

constexpr TStepRow kSteps[] = {
    {ioTIFF, &TIFFStep},
    {ioGIF, &GIFStep},
    {ioJPEG, &Members<&TVazuzAdIO::LoadFromFileJpeg, &TVazuzAdIO::LoadFromStreamJpeg>},
    {ioPCX, &Members<&TVazuzAdIO::LoadFromFilePCX, &TVazuzAdIO::LoadFromStreamPCX>},
    {ioBMP, &Members<&TVazuzAdIO::LoadFromFileBMP, &TVazuzAdIO::LoadFromStreamBMP>},
    {ioICO, &Members<&TVazuzAdIO::LoadFromFileICO, &TVazuzAdIO::LoadFromStreamICO>},
    {ioCUR, &Members<&TVazuzAdIO::LoadFromFileCUR, &TVazuzAdIO::LoadFromStreamCUR>},
    {ioPNG, &Members<&TVazuzAdIO::LoadFromFilePNG, &TVazuzAdIO::LoadFromStreamPNG>},
    {ioWMF, &MetafileStep},
    {ioEMF, &MetafileStep},
    {ioTGA, &Members<&TVazuzAdIO::LoadFromFileTGA, &TVazuzAdIO::LoadFromStreamTGA>},
    {ioPXM, &Members<&TVazuzAdIO::LoadFromFilePXM, &TVazuzAdIO::LoadFromStreamPXM>},
    {ioJP2, &Members<&TVazuzAdIO::LoadFromFileJP2, &TVazuzAdIO::LoadFromStreamJP2>},
    {ioJ2K, &Members<&TVazuzAdIO::LoadFromFileJ2K, &TVazuzAdIO::LoadFromStreamJ2K>},
    {ioWBMP, &Members<&TVazuzAdIO::LoadFromFileWBMP, &TVazuzAdIO::LoadFromStreamWBMP>},
    {ioDCX, &Members<&TVazuzAdIO::LoadFromFileDCX, &TVazuzAdIO::LoadFromStreamDCX>},
    {ioRAW, &Members<&TVazuzAdIO::LoadFromFileRAW, &TVazuzAdIO::LoadFromStreamRAW>},
    // A raw bitmap file has a member of its own rather than a do-nothing road.
    {ioBMPRAW, &Members<&TVazuzAdIO::LoadFromFileBMPRAW, &TVazuzAdIO::LoadFromStreamBMPRAW>},
    {ioPSD, &Members<&TVazuzAdIO::LoadFromFilePSD, &TVazuzAdIO::LoadFromStreamPSD>},
    {ioDICOM, &Members<&TVazuzAdIO::LoadFromFileDICOM, &TVazuzAdIO::LoadFromStreamDICOM>},
    {ioHDP, &SystemDecoderStep<ioHDP>},
    {ioDDS, &SystemDecoderStep<ioDDS>},
    {ioHEIF, &SystemDecoderStep<ioHEIF>},
    {ioSYSTEM, &SystemDecoderStep<ioSYSTEM>},
    {ioWEBP, &Members<&TVazuzAdIO::LoadFromFileWebP, &TVazuzAdIO::LoadFromStreamWebP>},
    {ioIMAGEMAGICK_PDF, &PDFStep},
    {ioLEGACYPDF, &PDFStep},
    {ioIEV, &VectorStep},
    {ioALL, &VectorStep},
    {ioSVG, &SVGStep},
};

// ---- Save steps ----

using TSave = void (*)(TVazuzAdIO& IO, const TIEFrontEndSave& Save);

template <void (TVazuzAdIO::*File)(const String&), void (TVazuzAdIO::*Stream)(TStream*)>
void SaveMembers(TVazuzAdIO& IO, const TIEFrontEndSave& Save) {
  if (Save.Stream != nullptr)
    (IO.*Stream)(Save.Stream);
  else
    (IO.*File)(Save.FileName);
}

template <TIOFileType Code>
void SystemEncoderSave(TVazuzAdIO& IO, const TIEFrontEndSave& Save) {
  if (Save.Stream != nullptr)
    IO.SaveToStreamWIC(Save.Stream, Code);
  else
    IO.SaveToFileWIC(Save.FileName, Code);
}

// Only a vector-object view can write these, and none is part of this
// system: nothing is written, which the caller sees as a failure.
void VectorSave(TVazuzAdIO& IO, const TIEFrontEndSave&) { IO.SetAborting(true); }

struct TSaveRow {
  TIOFileType Code;
  TSave Step;
};

// Code 8197 is the HEIF writer of the ImageMagick plug-in.
constexpr TSaveRow kSaves[] = {
    {ioTIFF, &SaveMembers<&TVazuzAdIO::SaveToFileTIFF, &TVazuzAdIO::SaveToStreamTIFF>},
    {ioGIF, &SaveMembers<&TVazuzAdIO::SaveToFileGIF, &TVazuzAdIO::SaveToStreamGIF>},
    {ioJPEG, &SaveMembers<&TVazuzAdIO::SaveToFileJpeg, &TVazuzAdIO::SaveToStreamJpeg>},
    {ioPCX, &SaveMembers<&TVazuzAdIO::SaveToFilePCX, &TVazuzAdIO::SaveToStreamPCX>},
    {ioBMP, &SaveMembers<&TVazuzAdIO::SaveToFileBMP, &TVazuzAdIO::SaveToStreamBMP>},
    {ioICO, &SaveMembers<&TVazuzAdIO::SaveToFileICO, &TVazuzAdIO::SaveToStreamICO>},
    {ioPNG, &SaveMembers<&TVazuzAdIO::SaveToFilePNG, &TVazuzAdIO::SaveToStreamPNG>},
    {ioTGA, &SaveMembers<&TVazuzAdIO::SaveToFileTGA, &TVazuzAdIO::SaveToStreamTGA>},
    {ioPXM, &SaveMembers<&TVazuzAdIO::SaveToFilePXM, &TVazuzAdIO::SaveToStreamPXM>},
    {ioJP2, &SaveMembers<&TVazuzAdIO::SaveToFileJP2, &TVazuzAdIO::SaveToStreamJP2>},
    {ioJ2K, &SaveMembers<&TVazuzAdIO::SaveToFileJ2K, &TVazuzAdIO::SaveToStreamJ2K>},
    {ioWBMP, &SaveMembers<&TVazuzAdIO::SaveToFileWBMP, &TVazuzAdIO::SaveToStreamWBMP>},
    {ioPS, &SaveMembers<&TVazuzAdIO::SaveToFilePS, &TVazuzAdIO::SaveToStreamPS>},
    {ioPDF, &SaveMembers<&TVazuzAdIO::SaveToFilePDF, &TVazuzAdIO::SaveToStreamPDF>},
    {ioIMAGEMAGICK_PDF, &SaveMembers<&TVazuzAdIO::SaveToFilePDF, &TVazuzAdIO::SaveToStreamPDF>},
    {ioLEGACYPDF, &SaveMembers<&TVazuzAdIO::SaveToFilePDF, &TVazuzAdIO::SaveToStreamPDF>},
    {ioDCX, &SaveMembers<&TVazuzAdIO::SaveToFileDCX, &TVazuzAdIO::SaveToStreamDCX>},
    {ioPSD, &SaveMembers<&TVazuzAdIO::SaveToFilePSD, &TVazuzAdIO::SaveToStreamPSD>},
    {ioIEV, &VectorSave},
    {ioALL, &VectorSave},
    {ioDICOM, &SaveMembers<&TVazuzAdIO::SaveToFileDICOM, &TVazuzAdIO::SaveToStreamDICOM>},
    {ioHDP, &SystemEncoderSave<ioHDP>},
    {ioDDS, &SystemEncoderSave<ioDDS>},
    {ioHEIF, &SystemEncoderSave<ioHEIF>},
    {ioSYSTEM, &SystemEncoderSave<ioSYSTEM>},
    {8197, &SystemEncoderSave<8197>},
    {ioSVG, &SaveMembers<&TVazuzAdIO::SaveToFileSVG, &TVazuzAdIO::SaveToStreamSVG>},
    {ioWEBP, &SaveMembers<&TVazuzAdIO::SaveToFileWebP, &TVazuzAdIO::SaveToStreamWebP>},
};

}  // namespace

std::vector<TIOFileType> IEFrontEndStepCodes() {
  std::vector<TIOFileType> codes;
  for (const TStepRow& row : kSteps) codes.push_back(row.Code);
  for (const TSaveRow& row : kSaves)
    if (!IEFrontEndLoadStep(row.Code)) codes.push_back(row.Code);
  return codes;
}

TIEFrontEndLoadStep IEFrontEndLoadStep(TIOFileType FileType) {
  for (const TStepRow& row : kSteps)
    if (row.Code == FileType) return row.Step;
  return {};
}

TIEFrontEndSaveStep IEFrontEndSaveStep(TIOFileType FileType) {
  for (const TSaveRow& row : kSaves)
    if (row.Code == FileType) return row.Step;
  return {};
}

