// The two annotation block readers on arbitrary bytes: the standard TIFF
// annotation buffer and the vector-object block, in its buffer and stream
// forms. Neither may read past the bytes; whatever the imaging annotations
// keep must save and load back to the same marks.
#include "imaging/metadata/tiff_annotations.h"
#include "imaging/metadata/vector_annotations.h"

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/streams.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void ImagingAnnotations(const uint8_t* data, int32_t size) {
  TIEImagingAnnot annot;
  annot.LoadFromStandardBuffer(data, size);
  const std::vector<uint8_t> saved = annot.SaveToStandardBuffer();
  if (saved.size() > size_t(INT32_MAX)) return;
  TIEImagingAnnot again;
  again.LoadFromStandardBuffer(saved.data(), int32_t(saved.size()));
  if (again.ObjectsCount() != annot.ObjectsCount()) __builtin_trap();
  if (again.SaveToStandardBuffer() != saved) __builtin_trap();
}

void VectorAnnotations(const uint8_t* data, int32_t size) {
  TIEVazuzAdAnnot annot(nullptr);
  annot.LoadFromBuffer(data, size);
  const std::vector<uint8_t> saved = annot.SaveToBuffer();
  if (!annot.IsEmpty() && saved.size() != size_t(size)) __builtin_trap();
  try {
    annot.ObjectsCount();
  } catch (const EIEException&) {  // "IEVect is Unavailable" for vector data
  }

  TReadOnlyMemoryStream stream(data, size);
  TIEVazuzAdAnnot fromStream(nullptr);
  try {
    fromStream.LoadFromStream(&stream);
    if (!fromStream.HasVectorialObjects() && fromStream.ObjectsCount() <= 0) __builtin_trap();
  } catch (const EReadError&) {
    if (!fromStream.IsEmpty()) __builtin_trap();
  }
  if (stream.Position() > int64_t(size)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(INT32_MAX)) return 0;
  ImagingAnnotations(data, int32_t(size));
  VectorAnnotations(data, int32_t(size));
  return 0;
}
