// The image as text: SaveToText writes the image file the component would
// save as a Pascal byte-array constant, as C-style hexadecimal bytes or as
// Base64 lines, or draws the pixels as characters; LoadFromText reads the
// Base64 form (a data-URI prefix included) back through the ordinary stream
// load. Both run on the calling thread, whatever the component's
// asynchronous mode, because the memory buffer between the text and the
// image lives only for the call.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/pixel/base64.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/text_helpers.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/buffered_streams.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <algorithm>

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

// An element line is written once its buffer grows past this.
constexpr size_t kElementLineLength = 70;
// From dark to light.
constexpr char kAsciiRamp[] = "W@#*+:.,  ";

// The identifier of the Pascal form: the file name as 8-bit text, its first
// "." made "_" (the folder stays in it).
AnsiString PascalName(const String& FileName) {
  AnsiString name = StringToAnsi(FileName);
  const size_t dot = name.find('.');
  if (dot != AnsiString::npos) name[dot] = '_';
  return name;
}

void WriteElements(TStream* Stream, TMemoryStream& File, const char* Prefix, const char* Indent,
                   const char* LastSuffix) {
  const std::vector<uint8_t>& bytes = File.Bytes();
  AnsiString line;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    line += Prefix;
    line += IntToHexAnsi(bytes[i], 2);
    line += ',';
    if (line.size() > kElementLineLength) {
      IEWriteStringLn(Stream, Indent + line);
      line.clear();
    }
  }
  // An empty image file has no last element: the list is closed as it is.
  if (!bytes.empty()) {
    line += Prefix;
    line += IntToHexAnsi(bytes.back(), 2);
  }
  IEWriteStringLn(Stream, Indent + line + LastSuffix);
}

}  // namespace

void TVazuzAdIO::SaveToText(const String& FileName, TIOFileType ImageFormat, TIETextFormat TextFormat) {
  CheckBitmap(true);
  // The file is replaced only once the text is complete.
  TSafeSaveStream file(FileName);
  GetParams()->Filename = FileName;
  SaveToText(&file, ImageFormat, TextFormat);
  String error;
  if (!file.Commit(&error)) throw EFCreateError(error);
}

bool TVazuzAdIO::LoadFromText(const String& FileName, TIETextFormat TextFormat) {
  CheckBitmap(false);
  fAborting = true;
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return LoadFromText(&file, TextFormat);
}

void TVazuzAdIO::SaveToText(TStream* Stream, TIOFileType ImageFormat, TIETextFormat TextFormat) {
  CheckBitmap(true);
  if (Stream == nullptr) throw EIEException("No stream was given to write the text to");
  if (TextFormat == ietfASCIIArt) {
    if (!PrepareBitmap(true, {ie24RGB}, false)) return;
    int32_t cr = 0, cg = 0, cb = 0;
    IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
    const int32_t width = fIEBitmap->Width();
    AnsiString line;
    for (int32_t y = 0; y < fIEBitmap->Height(); ++y) {
      const auto* px = static_cast<const uint8_t*>(fIEBitmap->Scanline(y));
      line.assign(size_t(width), ' ');
      for (int32_t x = 0; x < width; ++x, px += 3) {
        const int64_t grey = (int64_t(px[2]) * cr + int64_t(px[1]) * cg + int64_t(px[0]) * cb) / 100;
        // Weights summing past 100 would run off the ramp.
        const auto index = std::clamp<int64_t>(int64_t(double(grey) / 255.0 * 9.0), 0, 9);
        line[size_t(x)] = kAsciiRamp[index];
      }
      IEWriteStringLn(Stream, line);
    }
    return;
  }
  if (TextFormat != ietfPascal && TextFormat != ietfHex && TextFormat != ietfBase64) return;

  const AnsiString name = PascalName(GetParams()->Filename);
  const AnsiString sizeName = name + "_Size";
  TMemoryStream file;
  {
    TSynchronousRun synchronous(this);
    SaveToStream(&file, ImageFormat);
  }
  // A save that failed part of the way leaves fewer bytes; the text is made
  // of what there is, nothing at all for an image that could not be saved.
  const AnsiString size = IntToAnsiStr(file.Size());
  file.SetPosition(0);
  switch (TextFormat) {
    case ietfPascal:
      IEWriteStringLn(Stream, "const");
      IEWriteStringLn(Stream, "  " + sizeName + " = " + size + ";");
      IEWriteStringLn(Stream, "  " + name + " : array [0.." + sizeName + " - 1] of byte = (");
      WriteElements(Stream, file, "$", "    ", ");");
      break;
    case ietfHex:
      IEWriteStringLn(Stream, "\\\\ Size=" + size);
      WriteElements(Stream, file, "0x", "", "");
      break;
    default: Base64EncodeStream(&file, Stream, kBase64LineLength); break;
  }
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
