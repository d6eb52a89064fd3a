// Metadata injected into existing files, over arbitrary bytes, both ways
// round: a valid EXIF or IPTC block into a hostile JPEG or TIFF, and a
// block read from hostile bytes into a valid file. Injection ends in a
// result or the library's exception, never an overread or a hang. (The JPEG
// injections copy whatever comes before and between the segments as it is,
// so what they write need not start as a JPEG.)
#include "fuzz/fuzz_support.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/tiff/tiff_pages.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void FillExif(TIOParams& P) {
  P.EXIF_HasEXIFData = true;
  P.EXIF_Make = "Maker";
  P.EXIF_Model = "Model 7";
  P.EXIF_ExifVersion = "0230";
  P.EXIF_DateTimeOriginal = "2024:05:06 07:08:09";
  P.SetEXIF_XResolution(72);
  P.SetEXIF_YResolution(72);
  P.EXIF_GPSVersionID = "2.2.0.0";
  P.EXIF_GPSLatitudeRef = "N";
  P.EXIF_GPSLatitudeDegrees = 45;
}

void FillIptc(TIOParams& P) {
  P.IPTC_Info()->AddStringItem(2, 120, "A caption");
  P.IPTC_Info()->AddStringItem(2, 25, "keyword");
}

// A small valid file of the format, made once by our own writer.
const std::vector<uint8_t>& ValidFile(TIOFileType Format) {
  static std::vector<uint8_t> files[2];
  std::vector<uint8_t>& f = files[Format == ioJPEG ? 0 : 1];
  if (f.empty()) {
    TVazuzAdIO io;
    io.IEBitmap()->Allocate(16, 8, ie24RGB);
    TMemoryStream m;
    io.SaveToStream(&m, Format);
    f.assign(m.Memory(), m.Memory() + m.Size());
  }
  return f;
}

void InjectJpeg(const uint8_t* File, size_t Size, TIOParams& Source, bool Exif) {
  TVazuzAdIO io;
  io.Params()->Assign(&Source);
  TReadOnlyMemoryStream in(File, int64_t(Size));
  TMemoryStream out;
  IEFuzzRun([&] { Exif ? io.InjectJpegEXIF(&in, &out) : io.InjectJpegIPTC(&in, &out); });
}

void InjectTiff(const uint8_t* File, size_t Size, TIOParams& Source, int32_t Page) {
  TReadOnlyMemoryStream in(File, int64_t(Size));
  TMemoryStream out;
  IEFuzzRun([&] { TIFFInjectEXIF(&in, &out, String(), String(), Page, &Source); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 22)) return 0;
  const uint8_t road = Data[0];
  const uint8_t* bytes = Data + 1;
  const size_t size = Size - 1;

  if ((road & 1) == 0) {
    // A valid block into hostile bytes.
    TIOParams valid;
    FillExif(valid);
    FillIptc(valid);
    InjectJpeg(bytes, size, valid, true);
    InjectJpeg(bytes, size, valid, false);
    InjectTiff(bytes, size, valid, (road >> 1) & 3);
    return 0;
  }
  // Blocks read from the hostile bytes into valid files.
  TIOParams hostile;
  IEFuzzRun([&] {
    if (!IEReadExifBlock(bytes, int64_t(size), &hostile, (road & 2) != 0)) hostile.EXIF_HasEXIFData = true;
  });
  if (size <= size_t(INT32_MAX)) hostile.IPTC_Info()->LoadFromStandardBuffer(bytes, int32_t(size));
  const std::vector<uint8_t>& jpeg = ValidFile(ioJPEG);
  const std::vector<uint8_t>& tiff = ValidFile(ioTIFF);
  InjectJpeg(jpeg.data(), jpeg.size(), hostile, true);
  InjectJpeg(jpeg.data(), jpeg.size(), hostile, false);
  InjectTiff(tiff.data(), tiff.size(), hostile, 0);
  return 0;
}
