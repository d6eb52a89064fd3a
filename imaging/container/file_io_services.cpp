// The slots of the file front ends (file_io_services.h) and the container's
// frame and multi-frame calls that go through them.
#include "imaging/container/file_io_services.h"

#include <atomic>

namespace {

constexpr char kNoImageFileIO[] = "Image file input and output is not available";
constexpr char kNoMultiFrameFileIO[] = "Multi-frame file input and output is not available";

// Written only by the start-up and shut-down; read from any thread.
std::atomic<TIEImageFileIO*> gImageFileIO{nullptr};
std::atomic<TIEMultiFrameFileIO*> gMultiFrameFileIO{nullptr};

}  // namespace

void IESetImageFileIO(TIEImageFileIO* FileIO) { gImageFileIO.store(FileIO, std::memory_order_release); }

void IESetMultiFrameFileIO(TIEMultiFrameFileIO* FileIO) { gMultiFrameFileIO.store(FileIO, std::memory_order_release); }

TIEImageFileIO& IEImageFileIO() {
  TIEImageFileIO* io = gImageFileIO.load(std::memory_order_acquire);
  if (!io) throw EIEException(kNoImageFileIO);
  return *io;
}

TIEMultiFrameFileIO& IEMultiFrameFileIO() {
  TIEMultiFrameFileIO* io = gMultiFrameFileIO.load(std::memory_order_acquire);
  if (!io) throw EIEException(kNoMultiFrameFileIO);
  return *io;
}

bool IELoadFrameImage(TIEBitmap* Bitmap, TIOParams* Params, TIEFrameLoadRequest& Request) {
  TIEImageFileIO* io = gImageFileIO.load(std::memory_order_acquire);
  if (!io) {
    // A frame load reports its failure, it never raises.
    Request.Error = QString::fromLatin1(kNoImageFileIO);
    return false;
  }
  return io->LoadFrameImage(Bitmap, Params, Request);
}

int32_t IEFrameFileImageCount(const String& FileName) { return IEImageFileIO().FrameFileImageCount(FileName); }

TIOFileType IEFrameDetectFileType(const String& FileName, int32_t Mode) {
  return IEImageFileIO().FrameDetectFileType(FileName, Mode);
}

bool IEMultiFrameLoad(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request) {
  return IEMultiFrameFileIO().Load(MBitmap, Request);
}

bool IEMultiFrameSave(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request) {
  return IEMultiFrameFileIO().Save(MBitmap, Request);
}

bool IEMultiFrameReadParams(TIOMultiParams* Dest, const TIEMultiFrameIORequest& Request) {
  return IEMultiFrameFileIO().ReadParams(Dest, Request);
}
