#include "imaging/settings/ie_language.h"

#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

#include <memory>

namespace {

class Language : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    IESetSystemLanguageId(std::nullopt);
    IEResetLanguageWords();
    IEFreeGlobalSettings();
    IECreateGlobalSettings();
  }
  static TIEGlobalSettings& S() { return *IEGetGlobalSettings(); }
  static constexpr TIELanguageId kEnglishUS{9, 1};
  static constexpr TIELanguageId kGerman{7, 1};
};

TEST(LanguageIds, QtLocalesAndTheirMessageLanguage) {
  const struct {
    const char* Locale;
    TIELanguageId Id;
    TMsgLanguage Msg;
  } cases[] = {
      {"en_US", {9, 1}, msEnglish},
      {"de_AT", {7, 1}, msGerman},
      {"zh_CN", {4, 2}, msChinese},
      {"zh_TW", {4, 1}, msChineseTraditional},
      {"zh_HK", {4, 3}, msSystem},  // neither sub-language 1 nor 2
      {"zh_SG", {4, 4}, msSystem},
      {"hr_HR", {26, 1}, msSerbian},  // one primary number for both
      {"sl_SI", {36, 1}, msSlovenian},
      {"fa_IR", {41, 1}, msFarsi},
      {"nb_NO", {20, 1}, msNorwegian},
      {"pt_BR", {22, 1}, msPortuguese},
      {"th_TH", {30, 1}, msEnglish},  // a language without words
      {"sw_KE", {0, 1}, msEnglish},
  };
  for (const auto& c : cases) {
    const TIELanguageId id = IELanguageIdOfLocale(QLocale(QString::fromLatin1(c.Locale)));
    EXPECT_EQ(id, c.Id) << c.Locale << " gave " << id.Primary << "/" << id.Sub;
    EXPECT_EQ(IEMsgLanguageOfLanguageId(c.Id), c.Msg) << c.Locale;
  }
}

TEST_F(Language, TheOfferedLanguages) {
  const TMsgLanguages all = TIEGlobalSettings::GetLanguages();
  ASSERT_EQ(all.size(), 26u);
  EXPECT_EQ(all.front(), msSystem);
  EXPECT_EQ(all[1], msEnglish);
  EXPECT_EQ(all.back(), msTurkish);
  EXPECT_EQ(std::count(all.begin(), all.end(), msUser), 0);
}

TEST_F(Language, SystemLanguageDecidesWhileSetToSystem) {
  IESetSystemLanguageId(TIELanguageId{4, 3});  // Chinese (Hong Kong)
  EXPECT_EQ(S().CurrentMsgLanguage(), msSystem);
  EXPECT_EQ(S().GetLanguageWord(IEMsg_Sharpen), QStringLiteral("Sharpen")) << "English fallback";
  EXPECT_FALSE(S().MsgLanguage_IsEnglish());

  IESetSystemLanguageId(kEnglishUS);
  EXPECT_TRUE(S().MsgLanguage_IsEnglish());
  EXPECT_EQ(S().MsgLanguage_IfEnglish(QStringLiteral("en"), QStringLiteral("other")), QStringLiteral("en"));
}

TEST_F(Language, StoredLanguageDecidesIsEnglish) {
  IESetSystemLanguageId(kGerman);
  EXPECT_FALSE(S().MsgLanguage_IsEnglish());
  S().SetMsgLanguage(msEnglish);
  EXPECT_TRUE(S().MsgLanguage_IsEnglish());
  EXPECT_EQ(S().CurrentMsgLanguage(), msEnglish);
}

TEST_F(Language, AForeignLanguageOnAnEnglishSessionNeedsTheLanguageLibrary) {
  IESetSystemLanguageId(kEnglishUS);
  try {
    S().SetMsgLanguage(msFrench);
    FAIL() << "expected EIEException";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A library file (virizo64.dll) required for language support was not found"));
  }
  EXPECT_EQ(S().MsgLanguage(), msSystem) << "unchanged";

  IESetSystemLanguageId(kGerman);
  S().SetMsgLanguage(msFrench);
  EXPECT_EQ(S().MsgLanguage(), msFrench);
  EXPECT_EQ(S().CurrentMsgLanguage(), msFrench);
}

TEST_F(Language, CustomWordsAndTheirFallback) {
  IESetSystemLanguageId(kGerman);
  S().SetLanguageWord(msGerman, IEMsg_Blur, QStringLiteral("Weichzeichnen"));
  EXPECT_EQ(S().GetLanguageWord(IEMsg_Blur), QStringLiteral("Weichzeichnen"));
  S().SetLanguageWord(msGerman, IEMsg_Blur, QStringLiteral("Unschärfe"));
  EXPECT_EQ(S().GetLanguageWord(IEMsg_Blur), QStringLiteral("Unschärfe")) << "replaced, not added";

  S().SetMsgLanguage(msFrench);
  EXPECT_EQ(S().GetLanguageWord(IEMsg_Blur), QStringLiteral("Blur"));
  S().SetLanguageWord(msEnglish, IEMsg_Blur, QStringLiteral("Soften"));
  EXPECT_EQ(S().GetLanguageWord(IEMsg_Blur), QStringLiteral("Soften")) << "custom English is every language's fallback";
  EXPECT_EQ(IEEnglishWord(IEMsg_Blur), QStringLiteral("Soften"));
  EXPECT_TRUE(IEEnglishWord(TMsgLanguageWords(5)).isEmpty()) << "a word without text";
}

TEST_F(Language, EightBitWordsUseTheLanguagesCodePage) {
  const struct {
    TMsgLanguage Lang;
    AnsiString Bytes;
    const char16_t* Expected;
  } cases[] = {
      {msRussian, "\xCF\xF0\xE8", u"При"},
      {msPolish, "\xA3\xF3\x64\x9F", u"Łódź"},
      {msGreek, "\xC1\xE2", u"Αβ"},
      {msGerman, "\xDC\x62\x65r", u"Über"},
  };
  IESetSystemLanguageId(kGerman);
  for (const auto& c : cases) {
    S().SetLanguageWordA(c.Lang, IEMsg_Fill, c.Bytes);
    S().SetMsgLanguage(c.Lang);
    EXPECT_EQ(S().GetLanguageWord(IEMsg_Fill), QString::fromUtf16(c.Expected)) << int(c.Lang);
  }
}

TEST_F(Language, HandlersHaveTheLastSay) {
  TIEGlobalSettings second;
  second.SetOnGetLanguageWord([](TMsgLanguageWords msg, String& Word) {
    if (msg == IEMsg_Warp) Word = Word.toUpper();
  });
  S().SetMsgLanguage(msEnglish);
  EXPECT_EQ(S().GetLanguageWord(IEMsg_Warp), QStringLiteral("WARP"));
  EXPECT_EQ(S().GetLanguageWord(IEMsg_Swirl), QStringLiteral("Swirl"));
}

// ---- Components that re-read their words -----------------------------------------------------------------------

std::vector<QString>* gVisits = nullptr;

class WordsObject : public QObject, public IIELanguageUpdatable {
 public:
  explicit WordsObject(const QString& name, QObject* parent = nullptr) : QObject(parent) { setObjectName(name); }
  void UpdateLanguage() override { gVisits->push_back(objectName()); }
};

class WordsWidget : public QWidget, public IIELanguageUpdatable {
 public:
  explicit WordsWidget(const QString& name, QWidget* parent = nullptr) : QWidget(parent) { setObjectName(name); }
  void UpdateLanguage() override { gVisits->push_back(objectName()); }
};

TEST_F(Language, UpdateLanguageVisitsParentsBeforeChildren) {
  std::vector<QString> visits;
  gVisits = &visits;
  {
    WordsObject service(QStringLiteral("service"), QCoreApplication::instance());
    WordsObject nested(QStringLiteral("nested"), &service);
    QObject plain(&service);  // not language-aware
    WordsObject below(QStringLiteral("below plain"), &plain);
    WordsWidget window(QStringLiteral("window"));
    WordsWidget child(QStringLiteral("child"), &window);

    IESetSystemLanguageId(kGerman);
    S().SetMsgLanguage(msItalian);  // runs UpdateLanguage

    const auto at = [&](const char* name) {
      return std::find(visits.begin(), visits.end(), QString::fromLatin1(name)) - visits.begin();
    };
    ASSERT_EQ(visits.size(), 5u);
    EXPECT_LT(at("service"), at("nested"));
    EXPECT_LT(at("nested"), at("below plain")) << "children in their order";
    EXPECT_LT(at("window"), at("child"));
  }
  gVisits = nullptr;
}

}  // namespace
