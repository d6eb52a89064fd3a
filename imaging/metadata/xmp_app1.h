// The XMP packet of a JPEG APP1 segment: finding it in a payload, storing
// it in a record, and the payload that carries a record's packet.
#pragma once

#include <cstdint>
#include <vector>

class TIOParams;

// The XMP namespace identifier that starts an XMP APP1 payload, zero byte
// included (29 bytes).
inline constexpr char kIEXMPAPP1Identifier[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr int32_t kIEXMPAPP1IdentifierSize = 29;

// The packet inside an XMP APP1 payload (after the first zero byte), or null
// when the payload is shorter than 30 bytes or does not start with the
// identifier. Never reads beyond Length.
const uint8_t* IEFindXMPPacket(const uint8_t* Data, int64_t Length);
// Stores the packet of an XMP APP1 payload as the record's XMP_Info; false
// when the payload holds none.
bool IEReadXMPFromAPP1(const uint8_t* Data, int64_t Length, TIOParams* Params);
// The APP1 payload of the record's XMP_Info: the identifier, then the packet.
std::vector<uint8_t> IEMakeXMPAPP1(const TIOParams* Params);
