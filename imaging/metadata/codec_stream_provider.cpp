// Codec stream provider: the codec library's stream calls mapped onto TStream.
#include "imaging/metadata/codec_stream_provider.h"

#include <exception>

int32_t TIEVCLStreamProvider::size(int64_t& Size) {
  try {
    Size = m_stream->Size();
    return 0;
  } catch (const std::exception&) {
    return kStreamProviderFailed;
  }
}

int32_t TIEVCLStreamProvider::seek(int64_t Offset, int32_t Origin) {
  if (Origin < 0 || Origin > 2) return 0;
  try {
    m_stream->Seek(Offset, static_cast<TSeekOrigin>(Origin));
    return 0;
  } catch (const std::exception&) {
    return kStreamProviderFailed;
  }
}

int32_t TIEVCLStreamProvider::tell(int64_t& Position) {
  try {
    Position = m_stream->Position();
    return 0;
  } catch (const std::exception&) {
    return kStreamProviderFailed;
  }
}

int32_t TIEVCLStreamProvider::silent_read(void* Buffer, int64_t Count, int64_t& Read) {
  Read = 0;
  if (Buffer == nullptr || Count <= 0) return 0;
  try {
    Read = m_stream->Read(Buffer, Count);
  } catch (const std::exception&) {
    Read = 0;
  }
  return 0;
}

int32_t TIEVCLStreamProvider::silent_write(const void* Buffer, int64_t Count, int64_t& Written) {
  Written = 0;
  if (Buffer == nullptr || Count <= 0) return 0;
  try {
    Written = m_stream->Write(Buffer, Count);
  } catch (const std::exception&) {
    Written = 0;
  }
  return 0;
}

int32_t TIEVCLStreamProvider::silent_getc(int32_t& C) {
  C = -1;
  try {
    uint8_t byte = 0;
    if (m_stream->Read(&byte, 1) == 1) C = byte;
  } catch (const std::exception&) {
    C = -1;
  }
  return 0;
}

int32_t TIEVCLStreamProvider::eof(int32_t& Flag) {
  try {
    Flag = m_stream->Position() == m_stream->Size() ? -1 : 0;
    return 0;
  } catch (const std::exception&) {
    return kStreamProviderFailed;
  }
}
