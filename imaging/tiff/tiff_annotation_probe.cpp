#include "imaging/tiff/tiff_annotation_probe.h"

#include "imaging/metadata/vector_annotations.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/tiff/tiff_tag_names.h"
#include "platform/rtl/streams.h"

#include <memory>
#include <vector>

bool TIFFContainsVazuzAdAnnot(TStream* Stream, int32_t ImageIndex) {
  if (!Stream) return false;
  const int32_t tag = IEGetGlobalSettings()->ObjectsTIFFTag();
  if (tag < 0 || tag > 0xFFFF) return false;
  TStreamPositionGuard keep(Stream);
  std::unique_ptr<TIETIFTagsReader> reader = TIETIFTagsReader::CreateFromStream(Stream, ImageIndex);
  if (!reader->TagExists(uint16_t(tag))) return false;
  const std::vector<uint8_t> block = reader->GetRawData(uint16_t(tag));
  bool vectorObjects = false;
  return TIEVazuzAdAnnot::BufferContainsVazuzAdAnnot(block.data(), int32_t(block.size()), vectorObjects);
}

bool TIFFContainsVazuzAdAnnot(const String& FileName, int32_t ImageIndex) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return TIFFContainsVazuzAdAnnot(&file, ImageIndex);
}
