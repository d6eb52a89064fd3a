// The stored form of a parameter record (TIOParams::SaveToStream,
// LoadFromStream, SaveToFile, LoadFromFile): a private binary format that the
// multi-frame snapshots and the thumbnail views keep beside their images.
//
// Layout, little-endian: the magic "IEIOPARAMSMAGIC" as an 8-bit text (i32
// count 15 and the letters), the i32 version, the dictionary as JSON text,
// the EXIF block (a TIFF of the record's tags, tiff_params.h), then the
// record's fields one by one, each with its own size; a field joined the
// layout at some version and is read only from streams of that version on.
// The writer always writes the current version; the reader takes every
// version from 0 up to it.
//
// Reading checks every count and length against the bytes left before it
// allocates or copies, and checks the whole record before it stores the
// first field, so a refused stream leaves the target as it was:
// - not a parameter stream (wrong magic, a version below 0 or above the
//   current one): EIEException with kIOParamsStreamInvalidMessage;
// - a stream that ends early, a negative or impossible count, an enumeration
//   value outside its type, a nested block that does not hold together:
//   EReadError "Stream read error".
// Only a stream that changes between the check and the read, or memory that
// runs out, can leave a record partly loaded. The position ends right after
// the record, so several records may follow one another in one stream.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIOParams;
class TStream;

inline constexpr int32_t kIOParamsStreamVersion = 13200;
inline constexpr char kIOParamsStreamMagic[] = "IEIOPARAMSMAGIC";
inline constexpr char kIOParamsStreamInvalidMessage[] =
    "Invalid TIOParams stream. Do not use TIOParams.LoadFromStream or LoadFromFile to load parameters from image files";

// A Photoshop layer-data block larger than this is kept in a temporary file
// (name beginning "TREA", deleted with the stream) instead of memory.
inline constexpr int64_t kIOParamsPhotoshopDataInMemory = 1048575;

// Writes Params in the layout of an earlier Version (0 up to the current
// one): the fields that version had, in the forms it used. For reading
// tests of old streams and for fuzzing seeds; SaveToStream is this with the
// current version. Values an old form cannot hold are narrowed (a frame delay
// kept as i32 is truncated; 8-bit texts go through the system code page).
// A version outside 0..kIOParamsStreamVersion raises EIEException.
void IESaveIOParamsStreamVersion(TIOParams& Params, TStream* Stream, int32_t Version);
