// The image as text: SaveToText writes the image file the component would
// save as Base64 lines, LoadFromText reads such text (a data-URI prefix
// included) back through the ordinary stream load. Both run on the calling
// thread, whatever the component's asynchronous mode, because the memory
// buffer between the text and the image lives only for the call.
#include "imaging/io/vazuzad_io.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/pixel/base64.h"
#include "imaging/pixel/ie_types.h"

namespace {

// The line length of the library's Base64 text.
constexpr int32_t kBase64LineLength = 76;

// Runs the component synchronously for one text operation.
class TSynchronousRun {
 public:
  explicit TSynchronousRun(TVazuzAdIO* IO) : fIO(IO), fMode(IO->AsyncMode()) { IO->SetAsyncMode(false); }
  ~TSynchronousRun() { fIO->SetAsyncMode(fMode); }
  TSynchronousRun(const TSynchronousRun&) = delete;
  TSynchronousRun& operator=(const TSynchronousRun&) = delete;

 private:
  TVazuzAdIO* fIO;
  bool fMode;
};

}  // namespace

void TVazuzAdIO::SaveToText(TStream* Stream, TIOFileType ImageFormat, TIETextFormat TextFormat) {
  CheckBitmap(true);
  if (Stream == nullptr) throw EIEException("No stream was given to write the text to");
  if (TextFormat != ietfBase64)
    throw EIEException(
        String::fromLatin1("Not implemented yet: TVazuzAdIO::SaveToText in text format %1").arg(int(TextFormat)));
  TMemoryStream file;
  {
    TSynchronousRun synchronous(this);
    SaveToStream(&file, ImageFormat);
  }
  // A save that failed part of the way leaves fewer bytes; the text is made
  // of what there is, nothing at all for an image that could not be saved.
  file.SetPosition(0);
  Base64EncodeStream(&file, Stream, kBase64LineLength);
}

bool TVazuzAdIO::LoadFromText(TStream* Stream, TIETextFormat TextFormat) {
  CheckBitmap(false);
  if (TextFormat == ietfPascal || TextFormat == ietfHex || TextFormat == ietfASCIIArt)
    throw EIEException("Unsupported text format");
  if (TextFormat != ietfBase64) return false;
  if (Stream == nullptr) return AbortLoad(String::fromLatin1("No stream was given to read the text from"));
  TMemoryStream file;
  Base64DecodeStream(Stream, &file);
  file.SetPosition(0);
  TSynchronousRun synchronous(this);
  LoadFromStream(&file, ioUnknown);
  if (Aborting() && LastError().isEmpty())
    SetLastError(String::fromLatin1("The Base64 text holds no image that can be read"));
  return !Aborting();
}
