// Members of TVazuzAdIO whose formats and services are not built yet. Each
// one raises EIEException naming itself, so a call fails loudly instead of
// pretending to work. They are ordinary definitions: whoever builds the real
// member removes its line here, or the link fails on two definitions.
#include "imaging/io/vazuzad_io.h"

#include "imaging/pixel/ie_types.h"

namespace {

[[noreturn]] void NotYet(const char* Member) {
  throw EIEException(String::fromLatin1("Not implemented yet: TVazuzAdIO::%1").arg(String::fromLatin1(Member)));
}

}  // namespace

bool TVazuzAdIO::SelectAcquireSource(TIEAcquireApis, int32_t) { NotYet("SelectAcquireSource"); }
bool TVazuzAdIO::DoPrintPreviewDialog(TIEDialogType, const String&, bool, const String&, bool) {
  NotYet("DoPrintPreviewDialog");
}
