// The quality (1 to 100 on the IJG scale) a JPEG was saved with, estimated
// from its quantisation tables without decoding: each table of the first
// DQT segment against the example tables of ITU-T T.81 Annex K.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

class TStream;

// Most estimates one call hands back.
constexpr int32_t kIEMaxQuantEstimates = 15;

// The estimates of the tables of the first DQT segment from the stream's
// position, one per table with a reference (identifier 0 luminance, 1
// chrominance), at most 15; Qualities is replaced. Returns their count.
int32_t IEReadJpegQuantTables(TStream* Stream, std::vector<int32_t>& Qualities);

// The mean of the estimates (truncated), or -1 when there is none or they
// sum to 0.
int32_t IEEstimateJpegStreamQuality(TStream* Stream);

// IEEstimateJpegStreamQuality of a file opened for reading with writing
// denied to others; a file that cannot be opened raises.
int32_t IEEstimateJpegFileQuality(const String& FileName);
