// The single-image loading that the multi-frame container asks for: one
// image of a file, a URL or a stream read through TVazuzAdIO into a frame.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap_services.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/small_conversions.h"

bool IELoadFrameImage(TIEBitmap* Bitmap, TIOParams* Params, TIEFrameLoadRequest& Request) {
  Request.Error.clear();
  try {
    auto io = TVazuzAdIO::CreateFromBitmap(Bitmap);
    io->SetBackground(Request.Background);
    io->Params()->SetImageIndex(Request.ImageIndex);
    bool ok;
    if (Request.Stream) {
      ok = io->LoadFromStream(Request.Stream, Request.FileFormat);
    } else if (Request.Auto) {
      ok = io->LoadFromFileAuto(Request.FileName);
    } else {
      TIOFileType format = Request.FileFormat;
      // Addresses are downloaded by the loader; files get their type from
      // the content, else the extension.
      if (format == 0 && UrlSchemeOfW(Request.FileName) == 0) format = IEDetectFileType(Request.FileName, 2);
      ok = io->LoadFromFile(Request.FileName, format);
    }
    ok = ok && !io->Aborting();
    if (ok) {
      Request.Background = io->Background();
      if (Params) Params->Assign(io->Params());
    } else {
      Request.Error = io->LastError().isEmpty() ? QStringLiteral("The image could not be read: unknown or damaged format") : io->LastError();
    }
    io->SetAttachedIEBitmap(nullptr);
    return ok;
  } catch (const std::exception& e) {
    Request.Error = String::fromUtf8(e.what());
    return false;
  }
}

int32_t IEFrameFileImageCount(const String& FileName) { return IEGetFileImageCount(FileName); }

TIOFileType IEFrameDetectFileType(const String& FileName, int32_t Mode) { return IEDetectFileType(FileName, Mode); }
