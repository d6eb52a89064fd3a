// One web-map tile over HTTP or HTTPS, for the tile provider (slippy_map.h).
// The request names the library in its User-Agent, as tile services ask of
// their clients; certificates are checked by Qt Network and a failed check
// fails the fetch. A redirect is followed only to the same host and never
// from HTTPS down to HTTP, so a tile address cannot lead to another server.
// A stall and a size limit keep a broken server from holding the caller.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

// The User-Agent of every tile request.
String IETileUserAgent();

// Most bytes a tile may have: a 256 x 256 PNG is far smaller.
inline constexpr int64_t kIEMaxTileBytes = int64_t(8) << 20;
// A fetch that receives nothing for this long is given up.
inline constexpr int kIETileStallMs = 30000;

// Fetches URL (http or https) into Bytes. False with a readable reason in
// Error that names the host but not the rest of the address, which may hold
// an access key.
bool IEFetchTile(const String& URL, std::vector<uint8_t>& Bytes, String& Error);
