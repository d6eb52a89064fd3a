// Camera raw files (file type 20), decoded by LibRaw (the thread-safe
// libraw_r): the engine choice, the metadata read with our own code (the
// EXIF directory of TIFF-built raw files, the heaps of CRW files), the
// translation of the RAW_ options into LibRaw's settings, the embedded JPEG
// preview that may stand in for a full decode, and the camera information
// LibRaw reports.
//
// A full decode hands LibRaw one memory copy of the file. Probing and
// reading the parameters only let LibRaw read the caller's stream through an
// adapter, so that a large file is never copied to answer what it is.
// LibRaw's failures set the abort flag with its own reason ("Camera raw file
// could not be opened: Unsupported file format or not RAW file").
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <string>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParams;

// Dispatches by TIEGlobalSettings::ActiveCameraRawEngine: ieenDLL decodes
// through LibRaw's processor, ieenLegacy through the command-style decoder,
// ieenWIC fails (there is no system imaging component here), ieenNative
// raises "Unexpected Error (#11004)".
void LoadRAWStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, bool ParamsOnly);
// The same choice for recognition; ieenNative raises "Unexpected Error
// (#11005)". Restores the stream position.
bool ProbeRAWStream(TStream* Stream);

// LibRaw's processor. EmbeddedOnly asks for the embedded JPEG preview and
// nothing else (the bitmap stays empty when there is none).
void LoadRAWStreamLib(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                      bool ParamsOnly, bool EmbeddedOnly);
// True when LibRaw opens the stream and reports a non-zero size. Reads the
// stream where it lies; restores its position.
bool ProbeRAWStreamLib(TStream* Stream);

// The command-style decoder: the options become a dcraw-style argument list
// (IERAWLegacyArguments), which is interpreted over LibRaw reading through a
// buffered stream.
void LoadRAWStreamLegacy(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                         bool ParamsOnly);
bool ProbeRAWStreamLegacy(TStream* Stream);

// The argument list the command-style decoder receives for these options,
// "par.000" first and "par.111" last.
std::vector<std::string> IERAWLegacyArguments(const TIOParams* IOParams, bool ParamsOnly);

// The embedded JPEG preview of a raw file exactly as stored, or empty when
// LibRaw finds none (or the preview is not a JPEG). Restores the stream
// position.
std::vector<uint8_t> IERAWEmbeddedJpeg(TStream* Stream);

// The colour matching the reader asks for after decoding (RAW_AutoAdjustColors)
// is the image processing layer's histogram matching, which the start-up
// hands down; previews are turned upright through the container's geometry.
// Without the matching, a decode that asks for it raises EIEException
// "Camera raw colour matching needs the imaging library's start-up".
inline constexpr char kIERAWColorMatchingNeedsStartup[] =
    "Camera raw colour matching needs the imaging library's start-up";
struct TIERAWImageOperations {
  // Gives a decoded 8-bit colour image (ie24RGB) the colours of the camera's
  // own rendering, Reference (its preview or EXIF thumbnail); nothing happens
  // when either is empty.
  void (*AutoAdjustColors)(TIEBitmap* Reference, TIEBitmap* Target) = nullptr;
};
// Empty operations take them away again.
void IESetRAWImageOperations(const TIERAWImageOperations& Operations);
// The colour matching handed down; raises the message above without it.
void IERAWMatchColors(TIEBitmap* Reference, TIEBitmap* Target);
