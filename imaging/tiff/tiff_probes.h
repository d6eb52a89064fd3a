// Recognising TIFF-structured streams: classic TIFF and BigTIFF and camera
// raw files built on TIFF (DNG and the TIFF/EP family; HD Photo's probe
// stands with its codec, in imaging/codecs/hdphoto_codec.h); plus the
// directory opener of the tag reader. The probes leave the stream at the
// position they found it (also when an exception passes) and answer false
// for anything unreadable.
#pragma once

#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_params.h"  // ReadTIFFHeader
#include "platform/rtl/streams.h"

#include <cstdint>

// Clears Reader, points it at Stream with base 0, reads the classic header at
// the stream's position (offsets are counted from 0) and opens directory
// ImageIndex. ImageCount receives the number of directories of the chain
// (0 when the header is not TIFF). False when there is no such directory.
bool OpenTIFFDirectory(TStream* Stream, int32_t& ImageCount, int32_t ImageIndex, TIETIFFIFDReader& Reader);

// A classic or BigTIFF stream longer than 20 bytes whose first directory
// holds ImageWidth (256) and ImageLength (257).
bool ProbeTIFFStream(TStream* Stream);
// A TIFF whose first directory marks a camera raw file: DNGVersion as four
// BYTEs; a colour-filter-array or linear-raw photometric; or SubIFDs with a
// TIFF/EP standard ID and a main image under 200 x 200 pixels.
bool ProbeRAWTIFFStream(TStream* Stream);
