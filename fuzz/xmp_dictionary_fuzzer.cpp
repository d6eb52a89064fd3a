// XMP packets come from image files: any bytes must turn into a dictionary
// (or nothing) without a crash, and the dictionary must dump as JSON.
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/xmp_dictionary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const AnsiString packet(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TIEDictionary> dict = IEXMPToDictionary(packet);
  if (dict) (void)dict->DumpJSON();
  return 0;
}
