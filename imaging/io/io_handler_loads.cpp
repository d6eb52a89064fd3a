// The members of TVazuzAdIO for formats that a higher layer reads (archives,
// PDF documents, layer files): each goes through the one road of every
// format to the record the layer that links the outside library fills.
// Without a record the load is refused as for any format whose codec is
// missing.
#include "imaging/io/vazuzad_io.h"

#include "imaging/io/io_format_roads.h"
#include "imaging/metadata/format_registry.h"

using ieio::LoadFormat;

bool TVazuzAdIO::LoadFromFileZIP(const String& FileName, int32_t FileIndex, const AnsiString& Password) {
  return LoadFormat(*this, ioZIPARCHIVE, {.FileName = FileName, .Index = FileIndex, .Password = Password});
}

bool TVazuzAdIO::LoadFromStreamZIP(TStream* Stream, int32_t FileIndex, const AnsiString& Password) {
  return LoadFormat(*this, ioZIPARCHIVE, {.Stream = Stream, .Index = FileIndex, .Password = Password});
}

bool TVazuzAdIO::ReadFromArchive(TStream* Stream, const String& FileName, int32_t FileIndex,
                                 const AnsiString& Password, bool ParamsOnly) {
  return LoadFormat(*this, ioZIPARCHIVE,
                            {.Stream = Stream, .FileName = FileName, .Index = FileIndex, .Password = Password,
                             .ParamsOnly = ParamsOnly});
}

bool TVazuzAdIO::LoadFromFilePDF(const String& FileName, int32_t LoadWidth, int32_t LoadHeight,
                                 const AnsiString& Password) {
  return LoadFormat(*this, ioPDF,
                            {.FileName = FileName, .Width = LoadWidth, .Height = LoadHeight, .Password = Password});
}

bool TVazuzAdIO::LoadFromStreamPDF(TStream* Stream, int32_t LoadWidth, int32_t LoadHeight,
                                   const AnsiString& Password) {
  return LoadFormat(*this, ioPDF,
                            {.Stream = Stream, .Width = LoadWidth, .Height = LoadHeight, .Password = Password});
}

void TVazuzAdIO::ReadPDFWithPDFium(TStream* Stream, const String& FileName, int32_t Width, int32_t Height,
                                   const AnsiString& Password, bool ParamsOnly) {
  LoadFormat(*this, ioPDF,
                     {.Stream = Stream, .FileName = FileName, .Width = Width, .Height = Height,
                      .Password = Password, .ParamsOnly = ParamsOnly});
}

// Layer files need the image view's layers, which stand above this layer.
bool TVazuzAdIO::LoadFromFileIEN(const String& FileName, bool Append) {
  return LoadFormat(*this, ioLYR, {.FileName = FileName, .Append = Append});
}

bool TVazuzAdIO::LoadFromStreamIEN(TStream* Stream, bool Append) {
  if (!Stream) throw EIEException("No stream to read the layers from");
  return LoadFormat(*this, ioLYR, {.Stream = Stream, .Append = Append});
}

void TVazuzAdIO::SaveToFileIEN(const String& FileName, bool SelectedOnly) {
  ieio::SaveFormat(*this, ioLYR, {.FileName = FileName, .SelectedOnly = SelectedOnly});
}

void TVazuzAdIO::SaveToStreamIEN(TStream* Stream, bool SelectedOnly) {
  if (!Stream) throw EIEException("No stream to write the layers to");
  ieio::SaveFormat(*this, ioLYR, {.Stream = Stream, .SelectedOnly = SelectedOnly});
}
