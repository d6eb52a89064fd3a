// The codec library that codes JPEG pixels: here libjpeg (IJG version 62
// interface, libjpeg-turbo), linked in. This unit is its binding: the
// availability check the codecs run before they use it, and the library
// streams that connect libjpeg's source and destination managers to our
// streams through a TIEVCLStreamProvider.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>

class TStream;
class TRUDeduviCustomStreamProvider;
struct jpeg_decompress_struct;
struct jpeg_compress_struct;

// Buffer size of the library streams.
constexpr int32_t kIECodecLibraryStreamBuffer = 65536;

// Whether the codec library may be used (it is linked in, so only an
// application that blocks it through the global settings' OnLoadPlugIn makes
// this false). With RaiseError a missing library raises EIEException "A
// required library file (vodadevi64.dll or vazod64.dll) was not found or is
// outdated (Version expected: 8.1.6.0)".
bool IECodecLibraryAvailable(bool RaiseError);

// The version text of the linked JPEG library ("libjpeg-turbo 2.1.5, IJG 62").
String IECodecLibraryJPEGVersion();

// Installs a source manager on cinfo that reads from Provider through a
// buffer of BufferSize bytes. The manager keeps the provider alive until
// IEJpegReleaseSource or the next IEJpegSetSource on the same cinfo. At the
// end of the data it hands the library a fake end-of-image marker (the
// library warns), so a truncated stream never blocks. Must be called while
// cinfo->mem is usable (after jpeg_create_decompress).
void IEJpegSetSource(jpeg_decompress_struct* cinfo, std::shared_ptr<TRUDeduviCustomStreamProvider> Provider,
                     int32_t BufferSize = kIECodecLibraryStreamBuffer);
void IEJpegReleaseSource(jpeg_decompress_struct* cinfo);

// Installs a destination manager on cinfo that writes to Provider through a
// buffer of BufferSize bytes; a short write is a library error (the error
// manager raises). Released by IEJpegReleaseDest.
void IEJpegSetDest(jpeg_compress_struct* cinfo, std::shared_ptr<TRUDeduviCustomStreamProvider> Provider,
                   int32_t BufferSize = kIECodecLibraryStreamBuffer);
void IEJpegReleaseDest(jpeg_compress_struct* cinfo);
// Writes what the destination manager holds but has not written yet (an
// unfinished compression); a failing write is ignored.
void IEJpegFlushDest(jpeg_compress_struct* cinfo);
