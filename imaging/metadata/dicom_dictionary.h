// The DICOM data dictionary: the value representation (VR) of every data
// element the library knows, looked up by group and element. A constant
// table sorted by (group, element), generated at build time from
// dicom_dictionary/dicom_dictionary.txt (the published registry of data elements
// with its retired rows, the command group and the group lengths); it holds
// no names and no multiplicities.
#pragma once

#include "imaging/metadata/dicom_tags.h"

#include <cstdint>
#include <span>

// One row, 6 bytes: VR is the ordinal of TIEDicomTagType (dvUnknown for the
// item and delimitation tags); Status 0 current, 1 retired, 2 group lengths
// and legacy rows.
struct TIEDicomDictEntry {
  uint16_t Group;
  uint16_t Element;
  uint8_t VR;
  uint8_t Status;
};
static_assert(sizeof(TIEDicomDictEntry) == 6);

// The whole table, ascending by (group, element).
std::span<const TIEDicomDictEntry> IEDicomDictionary();
// Index of the entry, -1 when the pair is not in the table.
int32_t IEFindDicomTagIndex(uint16_t Group, uint16_t Element);
// The entry, or null for an element the dictionary does not know.
const TIEDicomDictEntry* IEFindDicomTag(uint16_t Group, uint16_t Element);
// True and the VR when the element is known. The tag list asks it for the VR
// of tags set by number or text and when anonymising; an element it does not
// know gets dvFD for a number, dvCS for a text and dvOB for bytes.
bool IEDicomDictionaryLookup(uint16_t Group, uint16_t Element, TIEDicomTagType& VR);
