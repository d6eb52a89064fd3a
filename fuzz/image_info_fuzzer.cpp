// The frame record reader on arbitrary bytes: the first byte is the snapshot
// version that selects the layout, the second says whether a cache index is
// stored, the rest is the record. A short or lying record must end in
// EReadError; a record read whole must write and read back unchanged.
#include "imaging/metadata/image_info.h"

#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

namespace {

struct FuzzImageList {
  int cells[8] = {};
  int32_t FindImageIndex(void* Image) const {
    for (int32_t i = 0; i < 8; ++i)
      if (Image == &cells[i]) return i;
    return -1;
  }
  void* GetImageFromIndex(int32_t Index) { return Index >= 0 && Index < 8 ? &cells[Index] : nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t version = data[0];
  const bool cache = data[1] & 1;
  FuzzImageList list;
  TReadOnlyMemoryStream stream(data + 2, int64_t(size - 2));
  std::unique_ptr<TIEImageInfo> info;
  try {
    info = TIEImageInfo::CreateFromStream(nullptr, &stream, version, cache, &list, &list);
  } catch (const EReadError&) {
    return 0;
  }
  if (stream.Position() > int64_t(size - 2)) __builtin_trap();

  TMemoryStream out;
  info->SaveToStream(&out, cache, &list, &list);
  out.SetPosition(0);
  auto back = TIEImageInfo::CreateFromStream(nullptr, &out, 133, cache, &list, &list);
  if (out.Position() != out.Size()) __builtin_trap();
  if (back->image != info->image || back->Filename != info->Filename || back->Tag != info->Tag ||
      back->BottomText != info->BottomText || back->Checked != info->Checked)
    __builtin_trap();
  if ((back->userDict == nullptr) != (info->userDict == nullptr)) __builtin_trap();
  if (back->userDict && !(*back->userDict == *info->userDict)) __builtin_trap();
  return 0;
}
