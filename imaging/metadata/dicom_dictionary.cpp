// Lookups in the generated dictionary table.
#include "imaging/metadata/dicom_dictionary.h"

extern const TIEDicomDictEntry kIEDicomDictionary[];
extern const int32_t kIEDicomDictionarySize;

std::span<const TIEDicomDictEntry> IEDicomDictionary() {
  return {kIEDicomDictionary, size_t(kIEDicomDictionarySize)};
}

int32_t IEFindDicomTagIndex(uint16_t Group, uint16_t Element) {
  const uint32_t wanted = (uint32_t(Group) << 16) | Element;
  int32_t low = 0, high = kIEDicomDictionarySize - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const TIEDicomDictEntry& e = kIEDicomDictionary[middle];
    const uint32_t key = (uint32_t(e.Group) << 16) | e.Element;
    if (key == wanted) return middle;
    if (key < wanted)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return -1;
}

const TIEDicomDictEntry* IEFindDicomTag(uint16_t Group, uint16_t Element) {
  const int32_t i = IEFindDicomTagIndex(Group, Element);
  return i < 0 ? nullptr : &kIEDicomDictionary[i];
}

bool IEDicomDictionaryLookup(uint16_t Group, uint16_t Element, TIEDicomTagType& VR) {
  const TIEDicomDictEntry* e = IEFindDicomTag(Group, Element);
  if (e == nullptr) return false;
  VR = TIEDicomTagType(e->VR);
  return true;
}
