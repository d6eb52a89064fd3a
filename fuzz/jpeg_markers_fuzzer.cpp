// The JPEG marker walks over arbitrary bytes: the length measure, the ICC
// chunk collection and both lossless injections. Each must end with a
// result (or a stream error), never an overread or a hang; the measure stays
// within the bytes, the injections never write more than the input plus
// the block they place, and the metadata removal never more than the input.
#include "fuzz/fuzz_support.h"
#include "imaging/exif/exif_block.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();

  TReadOnlyMemoryStream stream(data, int64_t(size));
  const int64_t length = JPEGStreamLength(&stream);
  if (length < 0 || length > int64_t(size) || stream.Position() != 0) __builtin_trap();

  try {
    TIOParams params;
    ReadJPEGICCProfile(&stream, &params);
    if (stream.Position() != 0) __builtin_trap();
    // ICC chunks hold at most 256 x 65517 profile bytes.
    if (params.InputICCProfile_Assigned() && params.InputICCProfile()->RawLength() > 256 * 65517) __builtin_trap();
  } catch (const EIEException&) {
  }

  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  try {
    TIEIPTCInfoList iptc;
    iptc.AddStringItem(2, 25, "fuzz");
    std::vector<uint8_t> block;
    int32_t blockLength = 0;
    iptc.SaveToStandardBuffer(block, blockLength, true);
    stream.SetPosition(0);
    TMemoryStream out;
    InjectJPEGIPTCStream(&stream, &out, &iptc, progress);
    if (out.Size() > int64_t(size) + blockLength + 4) __builtin_trap();
  } catch (const EStreamError&) {
  }
  IEFuzzRun([&] {
    TIOParams params;
    params.EXIF_HasEXIFData = true;
    params.EXIF_Make = "fuzz";
    std::vector<uint8_t> block;
    IEWriteExifBlock(&params, block, true);
    stream.SetPosition(0);
    TMemoryStream out;
    InjectJPEGEXIFStream(&stream, &out, &params, progress);
    if (out.Size() > int64_t(size) + int64_t(block.size()) + 4) __builtin_trap();
  });
  try {
    stream.SetPosition(0);
    TMemoryStream out;
    RemoveJPEGMetadataStream(&stream, &out, progress);
    if (out.Size() > int64_t(size)) __builtin_trap();
  } catch (const EStreamError&) {
  }
  return 0;
}
