// Members of TIEBitmap whose topic is built in other files of this folder and
// has not landed yet. Each one raises EIEException naming itself, so a call
// that arrives too early fails loudly instead of pretending to work.
//
// They are weak definitions: the real member, defined (strongly) in its own
// file, takes their place at link time. Delete a member here once its real
// definition exists, so that the archive can never pick the stand-in.
#include "imaging/container/ie_bitmap.h"

#include "imaging/pixel/image_memory.h"

namespace {

[[noreturn]] void NotYet(const char* Member) {
  throw EIEException(String::fromLatin1("Not implemented yet: TIEBitmap::%1").arg(String::fromLatin1(Member)));
}

}  // namespace

#define IE_PENDING [[gnu::weak]]

// ---- Alpha channel (processing routines) ----
IE_PENDING void TIEBitmap::FeatherAlphaEdges(int32_t, bool) { NotYet("FeatherAlphaEdges"); }

// ---- Assignment, saved states and regions of interest ----

// ---- Load and save front door ----

// ---- Platform bitmap, DIB, image list and clipboard exchange ----

// ---- Rectangle copy, merge, join and mask exchange ----

// ---- Drawing onto platform canvases and platform bitmaps ----

// ---- Stretched copy with destination alpha ----

// ---- Raw container stream ----

// ---- Pixel value tests and adjustments ----

// ---- Merging with alpha ----

// ---- Image identity, Base64 text and hand-offs ----
