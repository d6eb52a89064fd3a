// What the container needs of the file front ends above it: the
// single-image reader and writer (imaging/io) behind TIEBitmap's Read and
// Write and the frames of the multi-frame container, and the multi-frame
// loader and saver (imaging/mio). The container declares the two interfaces
// here; each front end implements its own and the start-up installs it.
// Without one, the container's calls that need it raise EIEException
// "Image file input and output is not available" (the single-image side) or
// "Multi-frame file input and output is not available"; a frame load
// (IELoadFrameImage) returns false with that message instead.
#pragma once

#include <cstdint>

#include "imaging/container/multi_bitmap_services.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

class TIEBitmap;
class TIOParams;
class TIOMultiParams;
class TIECustomMultiBitmap;
class TStream;

class TIEImageFileIO {
 public:
  virtual ~TIEImageFileIO() = default;

  // One image into Bitmap, with the global AutoAdjustDPI, IOParams (when not
  // null) as the reader's parameters, which come back filled, and Bitmap's
  // progress event. True unless the read was aborted; FileType becomes the
  // type the reader found.
  virtual bool ReadFile(TIEBitmap* Bitmap, const String& FileName, TIOParams* IOParams, bool CheckUnknown,
                        TIOFileType& FileType) = 0;
  virtual bool ReadStream(TIEBitmap* Bitmap, TStream* Stream, TIOFileType FileType, TIOParams* IOParams) = 0;
  virtual bool ReadBuffer(TIEBitmap* Bitmap, const void* Buffer, int32_t BufferSize, TIOFileType FileType,
                          TIOParams* IOParams) = 0;
  // Bitmap written with IOParams (null: the bit depth of its pixel format).
  // True unless the write was aborted; FileType becomes the type written.
  virtual bool WriteFile(TIEBitmap* Bitmap, const String& FileName, TIOFileType& FileType, TIOParams* IOParams) = 0;
  virtual bool WriteStream(TIEBitmap* Bitmap, TStream* Stream, TIOFileType FileType, TIOParams* IOParams) = 0;
  // Bitmap as base64 text lines of FileType into Text, and back: false when
  // the text holds no readable image; FileType becomes the type read.
  virtual void WriteBase64(TIEBitmap* Bitmap, TStream* Text, TIOFileType FileType) = 0;
  virtual bool ReadBase64(TIEBitmap* Bitmap, TStream* Text, TIOFileType& FileType) = 0;

  // The frame loads and queries of multi_bitmap_services.h.
  virtual bool LoadFrameImage(TIEBitmap* Bitmap, TIOParams* Params, TIEFrameLoadRequest& Request) = 0;
  virtual int32_t FrameFileImageCount(const String& FileName) = 0;
  virtual TIOFileType FrameDetectFileType(const String& FileName, int32_t Mode) = 0;
};

class TIEMultiFrameFileIO {
 public:
  virtual ~TIEMultiFrameFileIO() = default;
  // See IEMultiFrameLoad, IEMultiFrameSave and IEMultiFrameReadParams.
  virtual bool Load(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request) = 0;
  virtual bool Save(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request) = 0;
  virtual bool ReadParams(TIOMultiParams* Dest, const TIEMultiFrameIORequest& Request) = 0;
};

// Each is borrowed and must outlive its use; null takes it away again.
void IESetImageFileIO(TIEImageFileIO* FileIO);
void IESetMultiFrameFileIO(TIEMultiFrameFileIO* FileIO);
// The installed ones; each raises its message above when there is none.
TIEImageFileIO& IEImageFileIO();
TIEMultiFrameFileIO& IEMultiFrameFileIO();
