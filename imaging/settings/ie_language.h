// The message languages of the pack's words, the session's language, and the
// word service whose front door is the global settings (MsgLanguage,
// GetLanguageWord, SetLanguageWord ...; declared with TIEGlobalSettings).
//
// The language library that holds the words of the languages other than
// English has no counterpart on this platform: every language falls back to
// the English words, unless the application has set words of its own.
#pragma once

#include "imaging/settings/ie_language_words.h"
#include "platform/rtl/rtl_types.h"

#include <QLocale>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

enum TMsgLanguage : uint8_t {
  msSystem, msEnglish, msItalian, msGerman, msSpanish, msFrench, msPortuguese, msGreek, msRussian, msDutch,
  msSwedish, msPolish, msJapanese, msCzech, msFinnish, msFarsi, msChinese, msChineseTraditional, msDanish,
  msTurkish, msKorean, msHungarian, msArabic, msSerbian, msNorwegian, msSlovenian, msUser,
};
using TMsgLanguages = std::vector<TMsgLanguage>;

using TIEGetLanguageWordEvent = std::function<void(TMsgLanguageWords msg, String& Word)>;

// A language as the other platform numbers it: the primary language
// (9 English, 7 German, 4 Chinese ...) and the sub-language (for Chinese:
// 1 Taiwan, 2 mainland China, 3 Hong Kong, 4 Singapore, 5 Macao).
struct TIELanguageId {
  int32_t Primary = 9;
  int32_t Sub = 1;
  friend constexpr bool operator==(const TIELanguageId&, const TIELanguageId&) = default;
};

// The number of a Qt locale's language; languages the table does not know get 0.
TIELanguageId IELanguageIdOfLocale(const QLocale& Locale);
// The session's language: that of QLocale::system(), unless an override is set.
TIELanguageId IESystemLanguageId();
// Makes the library act as if the session ran in Id (nullopt: the session's
// own again). For programs that follow a language other than the session's,
// and for tests.
void IESetSystemLanguageId(std::optional<TIELanguageId> Id);

// The message language of the session's language: msSystem for a Chinese
// sub-language other than 1 and 2, msEnglish for a language without words.
TMsgLanguage IEMsgLanguageOfLanguageId(TIELanguageId Id);

// The English word of msg (the fallback of every language); empty for an
// identifier that has none. Custom English words set through
// SetLanguageWord replace the built-in ones.
String IEEnglishWord(TMsgLanguageWords msg);
// Forgets every custom word and restores the built-in English words (for a
// program that reloads its translations, and for tests).
void IEResetLanguageWords();

// The 8-bit code page in which SetLanguageWordA reads texts of Language
// (1252 for the western languages and msSystem).
int32_t IEAnsiCodePageOfLanguage(TMsgLanguage Language);
// Text in that code page to UTF-16; 1252 through the suite's own table.
String IEAnsiToStringInCodePage(const AnsiString& Text, int32_t CodePage);

// A component that shows words of the pack re-reads them when asked.
class IIELanguageUpdatable {
 public:
  virtual ~IIELanguageUpdatable() = default;
  virtual void UpdateLanguage() = 0;
};

// Calls UpdateLanguage of every object that implements IIELanguageUpdatable:
// the application object and its children, then each top-level window and its
// children, depth first, each object before its children. On a thread other
// than the GUI thread the walk is queued to the GUI thread.
void IEUpdateLanguageOfApplication();
