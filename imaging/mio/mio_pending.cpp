// Sources and writers of TVazuzAdMIO that other units of this folder bring:
// PDF pages, video frames, archives and PostScript. Until then each fails
// cleanly, saying what is missing. They are ordinary definitions: whoever
// builds the real member removes its line here, or the link fails on two
// definitions.
#include "imaging/mio/vazuzad_mio.h"

namespace {

bool NotYet(TVazuzAdMIO& IO, const char* What) {
  IO.SetAborting(true);
  IO.SetLastError(String::fromLatin1(What) + QStringLiteral(" is not supported yet"));
  IO.DoFinishWork();
  return false;
}

}  // namespace

void TVazuzAdMIO::SaveToFilePDF(const String&, bool) { NotYet(*this, "PDF saving"); }
void TVazuzAdMIO::SaveToStreamPDF(TStream*, bool) { NotYet(*this, "PDF saving"); }
void TVazuzAdMIO::SaveToFilePS(const String&, bool) { NotYet(*this, "PostScript saving"); }
void TVazuzAdMIO::SaveToStreamPS(TStream*, bool) { NotYet(*this, "PostScript saving"); }
