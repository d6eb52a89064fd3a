#include "imaging/metadata/xmp_app1.h"

#include "imaging/metadata/io_params.h"

#include <cstddef>
#include <cstring>

const uint8_t* IEFindXMPPacket(const uint8_t* Data, int64_t Length) {
  if (Data == nullptr || Length < 30) return nullptr;
  if (std::memcmp(Data, kIEXMPAPP1Identifier, 24) != 0) return nullptr;
  const auto* zero = static_cast<const uint8_t*>(std::memchr(Data, 0, size_t(Length)));
  if (zero == nullptr) return nullptr;
  return zero + 1;  // may equal Data + Length: an empty packet
}

bool IEReadXMPFromAPP1(const uint8_t* Data, int64_t Length, TIOParams* Params) {
  const uint8_t* packet = IEFindXMPPacket(Data, Length);
  if (packet == nullptr || Params == nullptr) return false;
  const auto* end = Data + Length;
  Params->SetXMP_Info(AnsiString(reinterpret_cast<const char*>(packet), size_t(end - packet)));
  return true;
}

std::vector<uint8_t> IEMakeXMPAPP1(const TIOParams* Params) {
  const size_t packet = Params != nullptr ? Params->XMP_Info().size() : 0;
  std::vector<uint8_t> payload(size_t(kIEXMPAPP1IdentifierSize) + packet);
  std::memcpy(payload.data(), kIEXMPAPP1Identifier, size_t(kIEXMPAPP1IdentifierSize));
  if (packet > 0) std::memcpy(payload.data() + kIEXMPAPP1IdentifierSize, Params->XMP_Info().data(), packet);
  return payload;
}
