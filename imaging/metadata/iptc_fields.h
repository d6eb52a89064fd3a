// IPTC fields of the parameter record: one field, addressed by record and
// dataset number, read and written as text or as a list of texts over the
// record's IPTC_Info list, without handling the IIM records themselves.
//
// The keywords field (2, 25) repeats: read as one text its items are joined
// by ", ", and written as one text it is split at every ",". Any other field
// reads and writes its first record only. New values are stored as 8-bit
// text in the system code page, so characters outside it are lost.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>

class TIEIPTCInfoList;

// The application record and its repeating keywords dataset.
inline constexpr int32_t IPTC_ApplicationRecord = 2;
inline constexpr int32_t IPTC_KeywordsDataSet = 25;

// A stored IPTC text as the programs show it: trailing zero characters
// removed and every carriage return turned into a space.
String IECleanIPTCText(const String& Text);

// ---- The coded character set ----------------------------------------------------
// The envelope record's coded character set (1:90) tells how the texts are
// coded. ESC % G says UTF-8, as other programs write it when 8 bits cannot
// hold a text; without it a text is 8-bit in the system code page.

inline constexpr int32_t IPTC_EnvelopeRecord = 1;
inline constexpr int32_t IPTC_CodedCharacterSetDataSet = 90;

// Whether List's texts are UTF-8.
bool IEIPTCTextsAreUTF8(const TIEIPTCInfoList& List);
// Dataset Index of List as text, in the coding List declares; empty outside
// the list.
String IEIPTCText(const TIEIPTCInfoList& List, int32_t Index);
// Readies List for Texts: when one of them holds a character the system
// code page cannot, List turns to UTF-8 (its 8-bit texts recoded, the coded
// character set and the envelope's record version added); a list of 8-bit
// texts that can hold them all stays as it is.
void IEPrepareIPTCForTexts(TIEIPTCInfoList& List, const QStringList& Texts);
// Adds Text as dataset Record:DataSet of List, in the coding List declares.
void IEAddIPTCText(TIEIPTCInfoList& List, int32_t Record, int32_t DataSet, const String& Text);
