// The header of an AVI file: the main header and one record per stream, as
// the RIFF "hdrl" list at the start of the file holds them. Video frames are
// decoded elsewhere (video_source.h); this tells which streams there are,
// their frame counts and rates, as the file itself states them.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Four-character codes as they stand in the file ("vids" is 'v' first).
constexpr uint32_t IEFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct TIEAVIStreamHeader {
  uint32_t Type = 0;  // "vids", "auds", "txts", ...
  uint32_t Handler = 0;
  uint32_t Flags = 0;
  uint16_t Priority = 0, Language = 0;
  uint32_t InitialFrames = 0;
  uint32_t Scale = 0, Rate = 0;  // Rate / Scale samples per second
  uint32_t Start = 0;
  uint32_t Length = 0;  // in samples: frames for video
  uint32_t SuggestedBufferSize = 0;
  int32_t Quality = -1;
  uint32_t SampleSize = 0;
  int16_t FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
  // From the format chunk of a video stream (its bitmap header); 0 when absent.
  int32_t BitmapWidth = 0, BitmapHeight = 0;
  uint16_t BitCount = 0;
  uint32_t Compression = 0;
  String Name;  // the "strn" chunk, when there is one

  bool IsVideo() const { return Type == IEFourCC('v', 'i', 'd', 's'); }
};

struct TIEAVIHeader {
  uint32_t MicroSecPerFrame = 0, MaxBytesPerSec = 0, Flags = 0, TotalFrames = 0, InitialFrames = 0, Streams = 0,
           SuggestedBufferSize = 0, Width = 0, Height = 0;
  std::vector<TIEAVIStreamHeader> StreamList;

  // The position of the first video stream in StreamList, -1 when none.
  int32_t FirstVideoStream() const;
};

// More streams than this are refused: no real file needs them.
constexpr size_t kIEAVIMaximumStreams = 256;
// The header list may not claim more than this.
constexpr uint32_t kIEAVIMaximumHeaderSize = 16u << 20;

// Parses the header from the first bytes of a file. False, with Error in
// words a user can read, when the bytes are no AVI file or the header is
// damaged or cut short.
bool ReadAVIHeader(const uint8_t* Data, size_t Size, TIEAVIHeader& Header, String& Error);
// The same from a file, reading only the header's bytes.
bool ReadAVIHeaderFromFile(const String& FileName, TIEAVIHeader& Header, String& Error);
