// The stored effect readers on arbitrary bytes: one "IEPREVS" record, an
// "IECHAIN" chain, and the one-line text form. A record or chain that reads
// must write and read back the same; a text that reads must give a text
// that reads back to itself.
#include "fuzz/fuzz_support.h"

#include "imaging/container/effects_chain.h"
#include "imaging/container/image_effect.h"

#include <cstddef>
#include <cstdint>

namespace {

void Record(const uint8_t* data, size_t size) {
  TReadOnlyMemoryStream in(data, int64_t(size));
  TIEImageEffect e;
  if (!IEFuzzRun([&] { e.LoadFromStream(&in); })) return;
  TMemoryStream out;
  e.SaveToStream(&out);
  out.SetPosition(0);
  TIEImageEffect back;
  back.LoadFromStream(&out);
  if (back.AsString() != e.AsString() || back.Description(true) != e.Description(true)) __builtin_trap();
}

void Chain(const uint8_t* data, size_t size) {
  TReadOnlyMemoryStream in(data, int64_t(size));
  TIEImageEffectsList c(nullptr);
  if (!IEFuzzRun([&] { c.LoadFromStream(&in); })) return;
  TMemoryStream out;
  c.SaveToStream(&out);
  out.SetPosition(0);
  TIEImageEffectsList back(nullptr);
  back.LoadFromStream(&out);
  if (back.Count() != c.Count()) __builtin_trap();
  (void)c.Description();
}

void Text(const uint8_t* data, size_t size) {
  const String text = String::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  TIEImageEffect e;
  // A colour that is neither a name nor a number is the platform's
  // conversion error, the expected end of such a text.
  try {
    if (!IEFuzzRun([&] { e.SetAsString(text); })) return;
  } catch (const EConvertError&) {
    return;
  }
  const String once = e.AsString();
  TIEImageEffect back;
  back.SetAsString(once);
  if (back.AsString() != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  Record(data, size);
  Chain(data, size);
  Text(data, size);
  return 0;
}
