// The image data of a sound PNG decoded in one piece: its IDAT payloads,
// joined, inflated at once by libdeflate and unfiltered in place, where
// libpng inflates them through zlib a row at a time. The PNG reader takes
// this road only for a file it can check whole first; anything it cannot
// vouch for goes the row-by-row way, with libpng's own messages.
#pragma once

#include <cstddef>
#include <cstdint>

// Inflates the zlib stream In into exactly OutSize bytes at Out. False when
// the stream is damaged, its checksum is wrong, it gives more or fewer
// bytes, or bytes follow its end.
bool IEPNGInflateImageData(const uint8_t* In, size_t InSize, uint8_t* Out, size_t OutSize);

// Undoes the row filter Filter (0 to 4) of one row of RowBytes bytes in
// place, with Prior the row above as it was unfiltered (all zero for the
// first row) and Bpp the bytes of a pixel, at least 1. False for a filter
// code above 4, which leaves the row as it was.
bool IEPNGUnfilterRow(uint8_t* Row, const uint8_t* Prior, size_t RowBytes, int Bpp, uint8_t Filter);
