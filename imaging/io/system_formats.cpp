// The records of the system decoder's formats and of the vector objects
// files. The system imaging component of the original platform does not
// exist here: its formats are named, known by extension and refused with a
// message that says so, unless a codec of the library serves them; files of
// vector objects need a component this system does not have.
#include "imaging/io/io_formats.h"

#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_record_parts.h"

namespace {

TIEFormatHandler SystemFormat(TIOFileType Code) {
  TIEFormatHandler f;
  f.Code = Code;
  f.SystemDecoded = true;
  f.MultiFrame = true;
  return f;
}

// Saved through the system component's members, which map the code.
void SaveThroughSystemDecoder(TVazuzAdIO& IO, TIOFileType Code, const TIEFrontEndSave& Save) {
  if (Save.Stream != nullptr)
    IO.SaveToStreamWIC(Save.Stream, Code);
  else
    IO.SaveToFileWIC(Save.FileName, Code);
}

// No vector-objects component exists in this system.
[[noreturn]] bool LoadVectorObjects(TVazuzAdIO&, const TIEFrontEndLoad&) { throw EIEException("IEVect is Unavailable"); }

// Only a vector-object view can write these: nothing is written, which the
// caller sees as a failure.
void SaveVectorObjects(TVazuzAdIO& IO, const TIEFrontEndSave&) { IO.SetAborting(true); }

TIEFormatHandler VectorFormat(TIOFileType Code) {
  TIEFormatHandler f;
  f.Code = Code;
  f.Load = &LoadVectorObjects;
  f.Save = &SaveVectorObjects;
  return f;
}

}  // namespace

TIEFormatHandler IEDDSFormat() {
  TIEFormatHandler f = SystemFormat(ioDDS);
  f.FullName = QStringLiteral("DirectDraw Surface");
  f.Label = QStringLiteral("DirectDraw surface");
  f.Extensions = QStringLiteral("DDS");
  f.Listing = TIEFormatListing::WithSystemDecoder;
  return f;
}

TIEFormatHandler IEHEIFFormat() {
  TIEFormatHandler f = SystemFormat(ioHEIF);
  f.FullName = QStringLiteral("High Efficiency Image File");
  f.Label = QStringLiteral("HEIF");
  f.Extensions = QStringLiteral("HEIC;HEIF;HEICS;AVCS;HEIFS;AVIF;AVIFS");
  f.Listing = TIEFormatListing::WithSystemDecoder;
  // Without an entry of its own the ImageMagick plug-in's HEIF writer
  // stands for the name.
  f.NameCode = [](bool) {
    if (IEFormatInfoFromType(ioHEIF) != nullptr) return ioHEIF;
    return IEImageMagickAvailable() ? TIOFileType(8197) : ioHEIF;
  };
  return f;
}

TIEFormatHandler IESystemFormat() {
  TIEFormatHandler f = SystemFormat(ioSYSTEM);
  f.FullName = QStringLiteral("Other Windows Images");
  f.Label = QStringLiteral("Other system image");
  f.CanWrite = false;
  // The extensions are the WICFileTypes setting's (the registry's entry
  // reads them afresh).
  f.Save = [](TVazuzAdIO& IO, const TIEFrontEndSave& Save) { SaveThroughSystemDecoder(IO, ioSYSTEM, Save); };
  return f;
}

TIEFormatHandler IEImageMagickHEIFFormat() {
  TIEFormatHandler f;
  f.Code = 8197;
  f.Listing = TIEFormatListing::NotListed;
  f.Save = [](TVazuzAdIO& IO, const TIEFrontEndSave& Save) { SaveThroughSystemDecoder(IO, 8197, Save); };
  return f;
}

TIEFormatHandler IEIEVFormat() {
  TIEFormatHandler f = VectorFormat(ioIEV);
  f.FullName = QStringLiteral("Vector Objects File");
  f.Label = QStringLiteral("Vector objects");
  f.Extensions = QStringLiteral("IEV");
  return f;
}

TIEFormatHandler IEALLFormat() {
  TIEFormatHandler f = VectorFormat(ioALL);
  f.FullName = QStringLiteral("Vector Advanced File");
  f.Label = QStringLiteral("Vector advanced");
  f.Extensions = QStringLiteral("ALL");
  return f;
}
