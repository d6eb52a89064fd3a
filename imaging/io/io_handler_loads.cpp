// The members of TVazuzAdIO for formats that a higher layer reads (archives,
// PDF documents, layer files): each goes through the handler the layer that links the
// outside library registers with the format registry. Without a handler the
// load is refused as for any format whose codec is missing.
#include "imaging/io/vazuzad_io.h"

#include "imaging/io/io_format_bodies.h"
#include "imaging/metadata/format_registry.h"

namespace {

bool LoadThroughHandler(TVazuzAdIO& IO, TIOFileType Code, const TIEFrontEndLoad& Load) {
  const TIEFormatHandler* handler = IEFormatHandler(Code);
  if (handler == nullptr || !handler->Load) {
    ieio::RefuseUnsupported(IO, Code, false);
    return false;
  }
  return handler->Load(IO, Load);
}

}  // namespace

bool TVazuzAdIO::LoadFromFileZIP(const String& FileName, int32_t FileIndex, const AnsiString& Password) {
  return LoadThroughHandler(*this, ioZIPARCHIVE, {.FileName = FileName, .Index = FileIndex, .Password = Password});
}

bool TVazuzAdIO::LoadFromStreamZIP(TStream* Stream, int32_t FileIndex, const AnsiString& Password) {
  return LoadThroughHandler(*this, ioZIPARCHIVE, {.Stream = Stream, .Index = FileIndex, .Password = Password});
}

bool TVazuzAdIO::ReadFromArchive(TStream* Stream, const String& FileName, int32_t FileIndex,
                                 const AnsiString& Password, bool ParamsOnly) {
  return LoadThroughHandler(*this, ioZIPARCHIVE,
                            {.Stream = Stream, .FileName = FileName, .Index = FileIndex, .Password = Password,
                             .ParamsOnly = ParamsOnly});
}

bool TVazuzAdIO::LoadFromFilePDF(const String& FileName, int32_t LoadWidth, int32_t LoadHeight,
                                 const AnsiString& Password) {
  return LoadThroughHandler(*this, ioPDF,
                            {.FileName = FileName, .Width = LoadWidth, .Height = LoadHeight, .Password = Password});
}

bool TVazuzAdIO::LoadFromStreamPDF(TStream* Stream, int32_t LoadWidth, int32_t LoadHeight,
                                   const AnsiString& Password) {
  return LoadThroughHandler(*this, ioPDF,
                            {.Stream = Stream, .Width = LoadWidth, .Height = LoadHeight, .Password = Password});
}

void TVazuzAdIO::ReadPDFWithPDFium(TStream* Stream, const String& FileName, int32_t Width, int32_t Height,
                                   const AnsiString& Password, bool ParamsOnly) {
  LoadThroughHandler(*this, ioPDF,
                     {.Stream = Stream, .FileName = FileName, .Width = Width, .Height = Height,
                      .Password = Password, .ParamsOnly = ParamsOnly});
}

// Layer files need the image view's layers, which stand above this layer.
bool TVazuzAdIO::LoadFromFileIEN(const String& FileName, bool Append) {
  return LoadThroughHandler(*this, ioLYR, {.FileName = FileName, .Append = Append});
}

bool TVazuzAdIO::LoadFromStreamIEN(TStream* Stream, bool Append) {
  if (!Stream) throw EIEException("No stream to read the layers from");
  return LoadThroughHandler(*this, ioLYR, {.Stream = Stream, .Append = Append});
}

namespace {

void SaveLayerFile(TVazuzAdIO& IO, const TIEFrontEndSave& Save) {
  const TIEFormatHandler* handler = IEFormatHandler(ioLYR);
  if (handler == nullptr || !handler->Save) return ieio::RefuseUnsupported(IO, ioLYR, true);
  handler->Save(IO, Save);
}

}  // namespace

void TVazuzAdIO::SaveToFileIEN(const String& FileName, bool SelectedOnly) {
  SaveLayerFile(*this, {.FileName = FileName, .SelectedOnly = SelectedOnly});
}

void TVazuzAdIO::SaveToStreamIEN(TStream* Stream, bool SelectedOnly) {
  if (!Stream) throw EIEException("No stream to write the layers to");
  SaveLayerFile(*this, {.Stream = Stream, .SelectedOnly = SelectedOnly});
}
