// Work on the JPEG byte stream itself, without decoding: where the JPEG data
// starts, how long it is, an ICC profile split over APP2 markers, and
// rewriting a JPEG with a new IPTC block (APP13) or EXIF block (APP1) while
// every other byte, the compressed data included, is copied unchanged.
//
// A JPEG segment holds at most 65533 payload bytes. A block that does not
// fit is never truncated: the injections refuse it (result false), the ICC
// profile is split into chunks.
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

class TStream;
class TIOParams;
class TIEIPTCInfoList;

// Largest payload of one marker segment (the 16-bit length counts itself).
constexpr int32_t kIEJpegMaxSegmentPayload = 65533;
// Profile bytes per APP2 chunk written, and the chunk header size.
constexpr int32_t kIEJpegICCChunkData = 32000;
constexpr int32_t kIEJpegICCChunkHeader = 14;
// Positions FindJPEGStart tests with Search on.
constexpr int32_t kIEJpegStartSearch = 150;

// The absolute stream position of the bytes FF D8 FF: with Search, the
// first hit at the current position or one of the next 149 positions; without
// it only the current position is tested. -1 when not found. The stream
// position is restored.
int64_t FindJPEGStart(TStream* Stream, bool Search = true);

// Bytes from the current position to just after the end-of-image marker
// (FF D9), or to the end of what could be read when there is none. The
// stream position is restored.
int64_t JPEGStreamLength(TStream* Stream);

// Collects the APP2 ICC_PROFILE chunks that precede the frame header and
// loads the joined profile into IOParams->InputICCProfile(). The stream
// position is restored, also when reading fails.
void ReadJPEGICCProfile(TStream* Stream, TIOParams* IOParams);

// One APPn or COM segment of a JPEG header: its code and payload.
struct TJPEGHeaderSegment {
  uint8_t Code;
  std::vector<uint8_t> Data;
};

// Walks the segments from the start of image at the current position to the
// start of scan, reading only the APPn and COM payloads into Segments (in
// file order) and seeking past the others, and, with IOParams, loads the ICC
// profile as ReadJPEGICCProfile would. False, with Segments incomplete, when
// the header is not a plain run of whole segments (bytes between segments,
// stand-alone markers, a length below 2, a segment cut off by the end of
// the stream): such a header is left to the library's own reading. The
// stream position is restored.
//
// With Frame, the walk also gathers what the library needs to read the
// header without the file: start of image, every segment other than APPn
// and COM (tables, frame header, restart interval), the APP0 and APP14
// segments whose JFIF and Adobe fields it looks at, and the start-of-scan
// segment, each whole, in file order.
bool ReadJPEGHeaderSegments(TStream* Stream, std::vector<TJPEGHeaderSegment>& Segments, TIOParams* IOParams,
                            std::vector<uint8_t>* Frame = nullptr);

// Replaces the APP2 markers of IOParams->JPEG_MarkerList() by chunks of
// IOParams->InputICCProfile() (32000 profile bytes each, numbered 1/n..n/n).
// A profile needing more than 255 chunks is not written: the APP2 markers
// are removed and the result is false. True otherwise.
bool BuildJPEGICCMarkers(TIOParams* IOParams);

// Copies the JPEG from InStream's position to OutStream's, replacing every
// APP13 segment by one new APP13 of IPTC (with the "Photoshop 3.0" resource
// header; none when the list is empty). The block goes after a run of APP0 to
// APP12 segments not followed by another APP0-APP13, in place of the first
// APP13, or before the first DQT, whichever comes first. Bytes after the
// end-of-image marker are copied as they are. True when the block's place was
// found, no invalid marker was met and the block fitted one segment (an IPTC
// block above 65533 bytes gives false and is not written).
bool InjectJPEGIPTCStream(TStream* InStream, TStream* OutStream, TIEIPTCInfoList* IPTC, TProgressRec& Progress);

// Copies the JPEG from InStream's position to OutStream's, dropping every
// APP1 whose data start with "Exif" and writing the EXIF block built from
// IOParams (IEWriteExifBlock) once, right after the first APP0 or in place of
// the first APP1, when IOParams->EXIF_HasEXIFData. Other APP1 segments (XMP,
// annotations) are kept. True when the block's place was found, no invalid
// marker was met and the block fitted one segment (an EXIF block above 65533
// bytes gives false and is not written). A JPEG with neither APP0 nor APP1
// gives false.
bool InjectJPEGEXIFStream(TStream* InStream, TStream* OutStream, TIOParams* IOParams, TProgressRec& Progress);

// Copies the JPEG from InStream's position to OutStream's without any
// metadata segment: APP1 to APP13 and APP15 (EXIF, XMP, ICC profile, IPTC
// and other makers' blocks) and comments go. The JFIF (APP0) and Adobe
// (APP14) segments tell a decoder how to read the pixels and stay; every
// other byte, the compressed data included, is copied as it is, so the
// pixels stay the same. False when the stream does not start with a JPEG
// start of image or an invalid marker was met.
bool RemoveJPEGMetadataStream(TStream* InStream, TStream* OutStream, TProgressRec& Progress);

// File forms: inject into InFile and store the result as OutFile (OutFile
// empty or equal to InFile: in place). The result goes to a temporary file in
// OutFile's folder that replaces OutFile only when the injection succeeded
// and was flushed; on any failure OutFile (and InFile) stay byte-identical.
// The abort flag of Progress is set on failure; no exception escapes.
bool InjectJPEGIPTCFile(const String& InFile, const String& OutFile, TIEIPTCInfoList* IPTC, TProgressRec& Progress);
// When IOParams was read from the target (its ReadFrom), the target must
// still be as it was then: a change another program made since is kept and
// the injection fails, saying so.
bool InjectJPEGEXIFFile(const String& InFile, const String& OutFile, TIOParams* IOParams, TProgressRec& Progress);
// The removal on FileName itself, by the same rules.
bool RemoveJPEGMetadataFile(const String& FileName, TProgressRec& Progress);
