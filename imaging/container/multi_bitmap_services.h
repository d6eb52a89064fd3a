// What the multi-frame container needs of the layers above it: the
// single-image loader (imaging/io) and the multi-frame loader and saver
// (imaging/mio). The loads and saves go through the file front ends the
// start-up installs (file_io_services.h).
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEBitmap;
class TIOParams;
class TIOMultiParams;
class TIECustomMultiBitmap;
class TStream;

// ---- The single-image loader (imaging/io) -------------------------------------

// One image to read into a frame. With Stream the image is read from its
// position in FileFormat (0: detected); otherwise from FileName, which may
// be an http, https or ftp address, in FileFormat (0: detected from the
// content, then the extension), or with Auto by content detection alone.
struct TIEFrameLoadRequest {
  TStream* Stream = nullptr;
  String FileName;
  int32_t ImageIndex = 0;
  TIOFileType FileFormat = 0;
  bool Auto = false;
  // The loader's background before the load; the loader's after it.
  TColor Background = clWhite;
  String Error;  // why the load failed (empty on success)
};

// Reads the image of Request into Bitmap and its parameters into Params
// (when not null). False, with Request.Error set, when nothing was loaded;
// never raises.
bool IELoadFrameImage(TIEBitmap* Bitmap, TIOParams* Params, TIEFrameLoadRequest& Request);
// The number of frames or pages of the file by its detected type (0 when
// unreadable).
int32_t IEFrameFileImageCount(const String& FileName);
// The file's type from its content (Mode 0) or its content, else its
// extension (Mode 2); 0 when neither gives one.
TIOFileType IEFrameDetectFileType(const String& FileName, int32_t Mode);

// ---- The multi-frame loader and saver (imaging/mio) ---------------------------

// Where a whole container is read from or written to.
struct TIEMultiFrameIORequest {
  enum TKind : uint8_t { ioFile, ioStream, ioBuffer } Kind = ioFile;
  String FileName;
  TStream* Stream = nullptr;
  const void* Buffer = nullptr;
  int32_t BufferSize = 0;
  TIOFileType FileType = 0;
  // Loading from a file: detect the type from the content when the
  // extension gives none or its load fails. Reading parameters by file name
  // (TIOMultiParams::Read with bUseExtension): take the type from the name.
  bool CheckUnknown = false;
  bool UseExtension = false;
};

// A TVazuzAdMIO bound to MBitmap (AutoAdjustDPI from the global settings,
// MBitmap's OnProgress) loads every frame of the source into MBitmap; the
// result is the negation of its Aborting.
bool IEMultiFrameLoad(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request);
// The same saving every frame (SelectedOnly False; type 0 of a file follows
// its extension).
bool IEMultiFrameSave(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request);
// A TVazuzAdMIO without container reads the parameters of every frame; Dest
// becomes a copy of its ParamsList whatever the result (TIOMultiParams::Assign).
bool IEMultiFrameReadParams(TIOMultiParams* Dest, const TIEMultiFrameIORequest& Request);
