// Members of TVazuzAdIO whose topic is built in other files of this folder
// and has not landed yet. Each one raises EIEException naming itself, so a
// call that arrives too early fails loudly instead of pretending to work.
//
// They are weak definitions: the real member, defined (strongly) in its own
// file, takes their place at link time. Delete a member here once its real
// definition exists, so that the archive can never pick the stand-in.
#include "imaging/io/vazuzad_io.h"

#include "imaging/pixel/ie_types.h"

namespace {

[[noreturn]] void NotYet(const char* Member) {
  throw EIEException(String::fromLatin1("Not implemented yet: TVazuzAdIO::%1").arg(String::fromLatin1(Member)));
}

}  // namespace

#define IE_PENDING [[gnu::weak]]

IE_PENDING int32_t TVazuzAdIO::InsertToFileTIFF(const String&) { NotYet("InsertToFileTIFF"); }
IE_PENDING int32_t TVazuzAdIO::InsertToStreamTIFF(TStream*) { NotYet("InsertToStreamTIFF"); }
IE_PENDING void TVazuzAdIO::SaveToFilePS(const String&) { NotYet("SaveToFilePS"); }
IE_PENDING void TVazuzAdIO::SaveToStreamPS(TStream*) { NotYet("SaveToStreamPS"); }
IE_PENDING bool TVazuzAdIO::LoadFromFilePDF(const String&, int32_t, int32_t, const AnsiString&) { NotYet("LoadFromFilePDF"); }
IE_PENDING bool TVazuzAdIO::LoadFromStreamPDF(TStream*, int32_t, int32_t, const AnsiString&) { NotYet("LoadFromStreamPDF"); }
IE_PENDING void TVazuzAdIO::SaveToFilePDF(const String&) { NotYet("SaveToFilePDF"); }
IE_PENDING void TVazuzAdIO::SaveToStreamPDF(TStream*) { NotYet("SaveToStreamPDF"); }
IE_PENDING bool TVazuzAdIO::LoadFromFileIEN(const String&, bool) { NotYet("LoadFromFileIEN"); }
IE_PENDING bool TVazuzAdIO::LoadFromStreamIEN(TStream*, bool) { NotYet("LoadFromStreamIEN"); }
IE_PENDING void TVazuzAdIO::SaveToFileIEN(const String&, bool) { NotYet("SaveToFileIEN"); }
IE_PENDING void TVazuzAdIO::SaveToStreamIEN(TStream*, bool) { NotYet("SaveToStreamIEN"); }
IE_PENDING bool TVazuzAdIO::ImportFromFileSVG(const String&, int32_t, int32_t, bool) { NotYet("ImportFromFileSVG"); }
IE_PENDING bool TVazuzAdIO::ImportFromStreamSVG(TStream*, int32_t, int32_t, bool) { NotYet("ImportFromStreamSVG"); }
IE_PENDING void TVazuzAdIO::SaveToFileSVG(const String&) { NotYet("SaveToFileSVG"); }
IE_PENDING void TVazuzAdIO::SaveToStreamSVG(TStream*) { NotYet("SaveToStreamSVG"); }
IE_PENDING bool TVazuzAdIO::ImportMetafile(const String&, int32_t, int32_t, bool, TColor, bool) { NotYet("ImportMetafile"); }
IE_PENDING bool TVazuzAdIO::ImportMetafile(TStream*, int32_t, int32_t, bool, TColor, bool) { NotYet("ImportMetafile"); }
IE_PENDING bool TVazuzAdIO::LoadFromFileZIP(const String&, int32_t, const AnsiString&) { NotYet("LoadFromFileZIP"); }
IE_PENDING bool TVazuzAdIO::LoadFromStreamZIP(TStream*, int32_t, const AnsiString&) { NotYet("LoadFromStreamZIP"); }
IE_PENDING void TVazuzAdIO::SaveToText(const String&, TIOFileType, TIETextFormat) { NotYet("SaveToText"); }
IE_PENDING void TVazuzAdIO::SaveToText(TStream*, TIOFileType, TIETextFormat) { NotYet("SaveToText"); }
IE_PENDING bool TVazuzAdIO::LoadFromText(const String&, TIETextFormat) { NotYet("LoadFromText"); }
IE_PENDING bool TVazuzAdIO::LoadFromText(TStream*, TIETextFormat) { NotYet("LoadFromText"); }
IE_PENDING bool TVazuzAdIO::Acquire(bool) { NotYet("Acquire"); }
IE_PENDING bool TVazuzAdIO::SelectAcquireSource(TIEAcquireApis, int32_t) { NotYet("SelectAcquireSource"); }
IE_PENDING String TVazuzAdIO::ExecuteOpenDialog(const String&, const String&, bool, int32_t, const String&, bool,
                                                const String&, const String&, TIOFileType, TIOFileType,
                                                TIEShowFormats) {
  NotYet("ExecuteOpenDialog");
}
IE_PENDING bool TVazuzAdIO::DoPrintPreviewDialog(TIEDialogType, const String&, bool, const String&, bool) {
  NotYet("DoPrintPreviewDialog");
}
