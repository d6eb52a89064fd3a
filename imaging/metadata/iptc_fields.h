// IPTC fields of the parameter record: one field, addressed by record and
// dataset number, read and written as text or as a list of texts over the
// record's IPTC_Info list, without handling the IIM records themselves.
//
// The keywords field (2, 25) repeats: read as one text its items are joined
// by ", ", and written as one text it is split at every ",". Any other field
// reads and writes its first record only. New values are stored as 8-bit
// text in the system code page, so characters outside it are lost.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

// The application record and its repeating keywords dataset.
inline constexpr int32_t IPTC_ApplicationRecord = 2;
inline constexpr int32_t IPTC_KeywordsDataSet = 25;

// A stored IPTC text as the programs show it: trailing zero characters
// removed and every carriage return turned into a space.
String IECleanIPTCText(const String& Text);
