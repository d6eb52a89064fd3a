// Channel moves without arithmetic on the samples: rebuilding the three
// colour channels from a disposition text, and shifting one channel by an
// offset while the other two stay.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

// The first three characters (ASCII case ignored) name the sources of the
// blue, green and red channels in that order: "B", "G", "R" the old
// channel, "0" zero. A missing character, or any other one, leaves its
// channel as it is. ie24RGB and ie48RGB; other formats are left alone and
// report nothing. Progress once a row when OnProgress is set.
void RearrangeChannels(TIEBitmap* Bitmap, const String& NewDispo, const TIEProgressEvent& OnProgress, TObject* Sender);
// Moves Channel by (OffsetX, OffsetY), positive right and down. The
// uncovered border repeats the channel's edge samples when FillValue < 0,
// else takes FillValue (its low 8 or 16 bits). ie24RGB and ie48RGB; the
// alpha channel is not touched.
void ShiftChannelBitmap(TIEBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, TIEChannel Channel, int32_t FillValue,
                        const TIEProgressEvent& OnProgress, TObject* Sender);
