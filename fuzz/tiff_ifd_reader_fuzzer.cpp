// Feeds arbitrary bytes to the TIFF directory reader the way the TIFF codec
// does: the header decides byte order and BigTIFF, then every directory of
// the chain is opened and every entry asked for through each typed reader,
// and the sub-directories that entries point to (EXIF, GPS, SubIFDs) are
// walked too. The probes and the tag reader facade run on the same bytes.
#include "fuzz/fuzz_support.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/tiff/tiff_probes.h"
#include "imaging/codecs/hdphoto_codec.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/tiff/tiff_tag_names.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Every query searches the entries linearly; asking for each of thousands
// of entries would make the run quadratic without reaching new code.
constexpr int32_t kMaxQueriedEntries = 64;

void QueryAll(TIETIFFIFDReader& r) {
  for (int32_t i = 0; i < std::min(r.NumTags, kMaxQueriedEntries); ++i) {
    const uint16_t tag = r.GetIdTag(i);
    (void)r.ReadInteger(tag, 0, -1);
    (void)r.ReadInteger(tag, r.GetDataNum(i) - 1, -1);
    (void)r.ReadRational(tag, 1, 0);
    (void)r.ReadURational(tag, 0, 0);
    (void)r.ReadString(tag, true);
    (void)r.ReadString(tag, false);
    (void)r.ReadWideString(tag);
    std::vector<int64_t> ar;
    (void)r.ReadArrayIntegers(ar, tag);
    (void)r.ReadRawDataAsArrayOfByte(tag);
    (void)r.ReadValueBytes(i);
    int32_t size = 0;
    (void)r.ReadRawData(tag, size);
    if (r.GetDataNum(i) < (1 << 16)) (void)r.ReadRawDataAsStream(tag);
  }
}

void ReadSubDirectory(const TIETIFFIFDReader& parent, uint16_t tag) {
  TIETIFFIFDReader sub;
  sub.Assign(parent);
  const int64_t offset = sub.ReadInteger(tag, 0, 0);
  int32_t count = 0;
  if (offset > 0 && sub.ReadIFD(0, offset, count)) QueryAll(sub);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > size_t(std::numeric_limits<int32_t>::max())) return 0;
  TReadOnlyMemoryStream stream(Data, static_cast<int64_t>(Size));
  IEFuzzRun([&] {
    bool le = true, big = false;
    int32_t offsetSize = 4;
    int64_t first = 0;
    if (ReadTIFFHeader(&stream, nullptr, le, big, offsetSize, first)) {
      TIETIFFIFDReader r;
      r.Stream = &stream;
      r.LittleEndian = le;
      r.IsBigTIFF = big;
      r.DataPosSize = offsetSize;
      int32_t count = 0;
      for (int32_t page = 0; page < 8; ++page) {
        if (!r.ReadIFD(page, first, count)) break;
        QueryAll(r);
        for (uint16_t tag : {uint16_t(34665), uint16_t(34853), uint16_t(330), uint16_t(40965)})
          ReadSubDirectory(r, tag);
        if (page + 1 >= count) break;
      }
    }
    stream.SetPosition(0);
    (void)ProbeTIFFStream(&stream);
    (void)ProbeRAWTIFFStream(&stream);
    (void)ProbeHDPStream(&stream);

    stream.SetPosition(0);
    auto tags = TIETIFTagsReader::CreateFromStream(&stream, 0);
    auto exif = TIETIFTagsReader::CreateFromIFD(tags.get(), 34665);
    (void)exif->GetString(36867);
    (void)tags->GetRawData(273);

    // Through a buffered stream with relative positions, as the probes use.
    stream.SetPosition(Size / 3);
    TIEBufferedReadStream buffered(&stream, 64, true);
    TIETIFFIFDReader b;
    b.Stream = &buffered;
    int32_t count = 0;
    if (b.ReadIFD(0, 8, count)) QueryAll(b);
  });
  return 0;
}
