// What a later start sends the first instance over its socket, as hostile
// bytes: read without a crash, and the arguments of a request read from
// the bytes are those the request a later start would send gives back.
#include "suite/single_instance.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  const TInstanceRequest request =
      ParseInstanceRequest(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  const TInstanceRequest again = ParseInstanceRequest(InstanceRequestText(request.Arguments));
  if (!again.Raise || again.Arguments != request.Arguments) std::abort();
  return 0;
}
