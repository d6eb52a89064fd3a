// The EXIF fields as people type and files carry them, over arbitrary text:
// dates, decimals, fractions and the APEX values. Parsers never raise but
// with their own conversion errors, and what they accept formats back.
#include "fuzz/fuzz_support.h"
#include "imaging/metadata/exif_fields.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/exceptions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Runs a text setter; EConvertError is how it refuses.
template <class Work>
void Refusable(Work&& W) {
  try {
    W();
  } catch (const EConvertError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size > 4096) return 0;
  const String text = String::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const String latin = String::fromLatin1(reinterpret_cast<const char*>(Data), qsizetype(Size));

  for (const String& t : {text, latin}) {
    const TDateTime date = IEParseExifDate(t);
    if (!std::isfinite(date)) abort();
    if (date != 0 && IEParseExifDate(IEFormatExifDate(date)) == 0) abort();
    double value = 0;
    if (IETryReadExifDecimal(t, value) && !std::isfinite(value)) abort();

    TIOParams p;
    Refusable([&] { p.SetEXIF_XResolution2(t); });
    Refusable([&] { p.SetEXIF_YResolution2(t); });
    Refusable([&] { p.SetEXIF_ExposureTime2(t); });
    Refusable([&] { p.SetEXIF_FNumber2(t); });
    Refusable([&] { p.SetEXIF_ShutterSpeedValue2(t); });
    Refusable([&] { p.SetEXIF_ApertureValue2(t); });
    Refusable([&] { p.SetEXIF_MaxApertureValue2(t); });
    (void)p.EXIF_XResolution2();
    (void)p.EXIF_YResolution2();
    (void)p.EXIF_ExposureTime2();
    (void)p.EXIF_FNumber2();
    (void)p.EXIF_ShutterSpeedValue2();
    (void)p.EXIF_ApertureValue2();
    (void)p.EXIF_MaxApertureValue2();
  }

  // The APEX conversion over numbers taken from the bytes.
  if (Size >= 16) {
    double value, base;
    std::memcpy(&value, Data, 8);
    std::memcpy(&base, Data + 8, 8);
    (void)IEApexValueToStr(value, base, QStringLiteral("1/"));
    (void)IEApexValueToStr(value, base, QStringLiteral("f/"));
    (void)IEApexValueToStr(value, std::sqrt(2.0), QStringLiteral("f/"));
    (void)IEApexValueToStr(value, 2.0, QStringLiteral("1/"));
  }
  return 0;
}
