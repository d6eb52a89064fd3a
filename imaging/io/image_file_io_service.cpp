// The container's load and save front door through TVazuzAdIO: Read and
// Write of files, streams and memory buffers, base64 text, and the frames
// of the multi-frame container. The container owns no codec; each call
// builds a short-lived I/O component bound to the container, hands it the
// caller's parameters and progress event, runs the request and takes back
// the outcome (not Aborting). A given parameter record goes in and, for
// reads, comes back filled with what the reader found.
#include "imaging/io/image_file_io_service.h"

#include "imaging/container/file_io_services.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/small_conversions.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

namespace {

// The component of one read: bound to Bitmap, with the global AutoAdjustDPI,
// the caller's parameters and the container's progress event.
std::unique_ptr<TVazuzAdIO> MakeReader(TIEBitmap* Bitmap, TIOParams* IOParams, bool WithWicFastLoading) {
  // The readers start from ie24RGB, never from an empty format.
  if (Bitmap->PixelFormat() == ieNull) Bitmap->SetPixelFormat(ie24RGB);
  auto io = TVazuzAdIO::CreateFromBitmap(Bitmap);
  io->SetAutoAdjustDPI(IEGetGlobalSettings()->AutoAdjustDPI());
  if (IOParams) io->Params()->Assign(IOParams);
  if (WithWicFastLoading) io->SetWicFastLoading(Bitmap->WicFastLoading());
  io->OnProgress = Bitmap->OnProgress();
  return io;
}

std::unique_ptr<TVazuzAdIO> MakeWriter(TIEBitmap* Bitmap, TIOParams* IOParams) {
  auto io = TVazuzAdIO::CreateFromBitmap(Bitmap);
  if (IOParams)
    io->Params()->Assign(IOParams);
  else
    io->Params()->SetBitDepthFromPixelFormat(Bitmap->PixelFormat());
  io->OnProgress = Bitmap->OnProgress();
  return io;
}

class TFrontEndImageFileIO final : public TIEImageFileIO {
 public:
  bool ReadFile(TIEBitmap* Bitmap, const String& FileName, TIOParams* IOParams, bool CheckUnknown,
                TIOFileType& FileType) override {
    auto io = MakeReader(Bitmap, IOParams, true);
    io->LoadFromFile(FileName, CheckUnknown);
    const bool result = !io->Aborting();
    FileType = io->Params()->FileType;
    if (IOParams) IOParams->Assign(io->Params());
    return result;
  }

  bool ReadStream(TIEBitmap* Bitmap, TStream* Stream, TIOFileType FileType, TIOParams* IOParams) override {
    auto io = MakeReader(Bitmap, IOParams, true);
    const bool resource = Bitmap->IsResource();
    if (resource) io->Params()->IsResource = true;
    io->LoadFromStream(Stream, FileType);
    const bool result = !io->Aborting();
    if (resource) io->Params()->IsResource = false;
    if (IOParams) IOParams->Assign(io->Params());
    return result;
  }

  bool ReadBuffer(TIEBitmap* Bitmap, const void* Buffer, int32_t BufferSize, TIOFileType FileType,
                  TIOParams* IOParams) override {
    auto io = MakeReader(Bitmap, IOParams, false);
    io->LoadFromBuffer(Buffer, BufferSize, FileType);
    const bool result = !io->Aborting();
    if (IOParams) IOParams->Assign(io->Params());
    return result;
  }

  bool WriteFile(TIEBitmap* Bitmap, const String& FileName, TIOFileType& FileType, TIOParams* IOParams) override {
    auto io = MakeWriter(Bitmap, IOParams);
    io->SaveToFile(FileName, FileType);
    FileType = io->Params()->FileType;
    return !io->Aborting();
  }

  bool WriteStream(TIEBitmap* Bitmap, TStream* Stream, TIOFileType FileType, TIOParams* IOParams) override {
    auto io = MakeWriter(Bitmap, IOParams);
    io->SaveToStream(Stream, FileType);
    return !io->Aborting();
  }

  void WriteBase64(TIEBitmap* Bitmap, TStream* Text, TIOFileType FileType) override {
    auto io = MakeWriter(Bitmap, nullptr);
    io->SaveToText(Text, FileType, ietfBase64);
  }

  bool ReadBase64(TIEBitmap* Bitmap, TStream* Text, TIOFileType& FileType) override {
    auto io = MakeReader(Bitmap, nullptr, false);
    if (!io->LoadFromText(Text, ietfBase64)) return false;
    FileType = io->Params()->FileType;
    return true;
  }

  bool LoadFrameImage(TIEBitmap* Bitmap, TIOParams* Params, TIEFrameLoadRequest& Request) override {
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
        Request.Error = io->LastError().isEmpty()
                            ? QStringLiteral("The image could not be read: unknown or damaged format")
                            : io->LastError();
      }
      io->SetAttachedIEBitmap(nullptr);
      return ok;
    } catch (const std::exception& e) {
      Request.Error = String::fromUtf8(e.what());
      return false;
    }
  }

  int32_t FrameFileImageCount(const String& FileName) override { return IEGetFileImageCount(FileName); }

  TIOFileType FrameDetectFileType(const String& FileName, int32_t Mode) override {
    return IEDetectFileType(FileName, Mode);
  }
};

}  // namespace

TIEImageFileIO& IEFrontEndImageFileIO() {
  static TFrontEndImageFileIO fileIO;
  return fileIO;
}
