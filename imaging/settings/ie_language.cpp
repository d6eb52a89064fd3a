// The session's language, the English words and the custom words, and the
// language members of the global settings.
#include "imaging/settings/ie_language.h"

#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/code_page.h"

#include <QApplication>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QWidget>

#include <map>
#include <mutex>

namespace {

// ---- The session's language ------------------------------------------------------------------------------

std::mutex gLanguageIdLock;
std::optional<TIELanguageId> gLanguageIdOverride;

int32_t PrimaryOf(QLocale::Language Language) {
  switch (Language) {
    case QLocale::Arabic: return 0x01;
    case QLocale::Bulgarian: return 0x02;
    case QLocale::Catalan: return 0x03;
    case QLocale::Chinese: return 0x04;
    case QLocale::Czech: return 0x05;
    case QLocale::Danish: return 0x06;
    case QLocale::German: return 0x07;
    case QLocale::Greek: return 0x08;
    case QLocale::English: return 0x09;
    case QLocale::Spanish: return 0x0A;
    case QLocale::Finnish: return 0x0B;
    case QLocale::French: return 0x0C;
    case QLocale::Hebrew: return 0x0D;
    case QLocale::Hungarian: return 0x0E;
    case QLocale::Icelandic: return 0x0F;
    case QLocale::Italian: return 0x10;
    case QLocale::Japanese: return 0x11;
    case QLocale::Korean: return 0x12;
    case QLocale::Dutch: return 0x13;
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: return 0x14;
    case QLocale::Polish: return 0x15;
    case QLocale::Portuguese: return 0x16;
    case QLocale::Romanian: return 0x18;
    case QLocale::Russian: return 0x19;
    case QLocale::Croatian:
    case QLocale::Serbian:
    case QLocale::Bosnian: return 0x1A;
    case QLocale::Slovak: return 0x1B;
    case QLocale::Albanian: return 0x1C;
    case QLocale::Swedish: return 0x1D;
    case QLocale::Thai: return 0x1E;
    case QLocale::Turkish: return 0x1F;
    case QLocale::Urdu: return 0x20;
    case QLocale::Indonesian: return 0x21;
    case QLocale::Ukrainian: return 0x22;
    case QLocale::Belarusian: return 0x23;
    case QLocale::Slovenian: return 0x24;
    case QLocale::Estonian: return 0x25;
    case QLocale::Latvian: return 0x26;
    case QLocale::Lithuanian: return 0x27;
    case QLocale::Persian: return 0x29;
    case QLocale::Vietnamese: return 0x2A;
    default: return 0;
  }
}

int32_t ChineseSubOf(const QLocale& Locale) {
  switch (Locale.territory()) {
    case QLocale::Taiwan: return 1;
    case QLocale::China: return 2;
    case QLocale::HongKong: return 3;
    case QLocale::Singapore: return 4;
    case QLocale::Macau: return 5;
    default: return Locale.script() == QLocale::TraditionalHanScript ? 1 : 2;
  }
}

// ---- Words -------------------------------------------------------------------------------------------------

struct TCustomWord {
  TMsgLanguage Language;
  TMsgLanguageWords Msg;
  String Text;
};

std::mutex gWordsLock;  // guards both tables below
std::vector<TCustomWord> gCustomWords;

std::map<int32_t, String> BuiltInEnglishTable() {
  {
    static const struct {
      TMsgLanguageWords Msg;
      const char* Text;
    } kWords[] = {
        {IEMsg_Preview, "Preview"},
        {IEMsg_Contrast, "Contrast"},
        {IEMsg_Saturation, "Saturation"},
        {IEMsg_Lens, "Lens"},
        {IEMsg_TransparentColor, "Transparent Color"},
        {IEMsg_Wave, "Wave"},
        {IEMsg_Rotate, "Rotate"},
        {IEMsg_GammaCorrection, "Gamma Correction"},
        {IEMsg_Sharpen, "Sharpen"},
        {IEMsg_None, "None"},
        {IEMsg_AddInnerShadow, "Add Inner Shadow"},
        {IEMsg_AdjustBrightnessContrastSaturation, "Adjust Brightness/Contrast/Saturation"},
        {IEMsg_AdjustGainOffset, "Adjust Gain Offset"},
        {IEMsg_AdjustLuminanceSaturation, "Adjust Luminance/Saturation"},
        {IEMsg_AdjustTemperature, "Adjust Temperature"},
        {IEMsg_AdjustTint, "Adjust Tint"},
        {IEMsg_AutoSharpen, "Auto Sharpen"},
        {IEMsg_Blur, "Blur"},
        {IEMsg_AlphaFill, "Alpha Fill"},
        {IEMsg_FloodFill, "Flood Fill"},
        {IEMsg_Colorize, "Colorize"},
        {IEMsg_Decrypt, "Decrypt"},
        {IEMsg_Deinterlace, "Deinterlace"},
        {IEMsg_ReorderColorChannels, "Reorder Color Channels"},
        {IEMsg_EdgeDetect, "Edge Detection"},
        {IEMsg_Encrypt, "Encrypt"},
        {IEMsg_FeatherEdges, "Feather Edges"},
        {IEMsg_Fill, "Fill"},
        {IEMsg_FtClearZone, "Clear FFT Zone"},
        {IEMsg_Intensity, "Intensity"},
        {IEMsg_MapGrayToColor, "Map Gray to Color"},
        {IEMsg_MedianFilter, "Median Filter"},
        {IEMsg_Monochrome, "Monochrome"},
        {IEMsg_MotionBlur, "Motion Blur"},
        {IEMsg_PaintMark, "Paint Mark"},
        {IEMsg_PerspectiveDraw, "Perspective Draw"},
        {IEMsg_ProjectDraw, "Project Draw"},
        {IEMsg_RadialStretch, "Radial Stretch"},
        {IEMsg_Randomize, "Randomize"},
        {IEMsg_Reflection, "Reflection"},
        {IEMsg_RemoveChromaKey, "Remove Chroma-Key"},
        {IEMsg_RemoveIsolatedPixels, "Remove Isolated Pixels"},
        {IEMsg_RoundImage, "Round Image"},
        {IEMsg_ShiftChannel, "Shift Channel"},
        {IEMsg_TileImage, "Tile Image"},
        {IEMsg_Unsharpen, "Unsharpen"},
        {IEMsg_WallisFilter, "Wallis Filter"},
        {IEMsg_WhiteBalance, "White Balance"},
        {IEMsg_WriteHiddenData, "Write Hidden Data"},
        {IEMsg_AddSoftShadow, "Add Soft Shadow"},
        {IEMsg_AutoEnhance, "Auto-Enhance"},
        {IEMsg_CropImage, "Crop Image"},
        {IEMsg_ResizeImage, "Resize Image"},
        {IEMsg_InsertText, "Insert Text"},
        {IEMsg_RemoveRedEyes, "Remove Red-Eyes"},
        {IEMsg_Smoothing, "Smoothing"},
        {IEMsg_Pixelize, "Pixelize"},
        {IEMsg_PencilSketch, "Pencil Sketch"},
        {IEMsg_RotateAndCrop, "Rotate and Crop"},
        {IEMsg_Circle, "Circle"},
        {IEMsg_AdjustColors, "Adjust Colors"},
        {IEMsg_Arrow, "Arrow"},
        {IEMsg_Diamond, "Diamond"},
        {IEMsg_ReverseArrow, "Reverse Arrow"},
        {IEMsg_Bar, "Bar"},
        {IEMsg_Dot, "Dot"},
        {IEMsg_Warp, "Warp"},
        {IEMsg_Swirl, "Swirl"},
        {IEMsg_Cartoonify, "Cartoonify"},
        {IEMsg_ArrowAndBar, "Arrow + Bar"},
        {IEMsg_Decorative, "Decorative"},
        {IEMsg_SpecifyPasswordFor_File, "Specify Password for %s File"},
        {IEMsg_SpecifyPassword, "Specify Password"},
    };
    std::map<int32_t, String> t;
    for (const auto& w : kWords) t[w.Msg] = QString::fromUtf8(w.Text);
    return t;
  }
}

// Built on first use; custom English words are written into it.
std::map<int32_t, String>& EnglishTable() {
  static std::map<int32_t, String> table = BuiltInEnglishTable();
  return table;
}

void VisitLanguageUpdatable(QObject* Object) {
  if (auto* updatable = dynamic_cast<IIELanguageUpdatable*>(Object)) updatable->UpdateLanguage();
  // A component may create or free children while it re-reads its words.
  std::vector<QPointer<QObject>> children;
  for (QObject* c : Object->children()) children.emplace_back(c);
  for (const QPointer<QObject>& c : children)
    if (c) VisitLanguageUpdatable(c);
}

}  // namespace

TIELanguageId IELanguageIdOfLocale(const QLocale& Locale) {
  TIELanguageId id;
  id.Primary = PrimaryOf(Locale.language());
  id.Sub = id.Primary == 0x04 ? ChineseSubOf(Locale) : 1;
  return id;
}

TIELanguageId IESystemLanguageId() {
  {
    std::lock_guard lock(gLanguageIdLock);
    if (gLanguageIdOverride) return *gLanguageIdOverride;
  }
  return IELanguageIdOfLocale(QLocale::system());
}

void IESetSystemLanguageId(std::optional<TIELanguageId> Id) {
  std::lock_guard lock(gLanguageIdLock);
  gLanguageIdOverride = Id;
}

TMsgLanguage IEMsgLanguageOfLanguageId(TIELanguageId Id) {
  switch (Id.Primary) {
    case 1: return msArabic;
    case 4: return Id.Sub == 2 ? msChinese : Id.Sub == 1 ? msChineseTraditional : msSystem;
    case 5: return msCzech;
    case 6: return msDanish;
    case 7: return msGerman;
    case 8: return msGreek;
    case 9: return msEnglish;
    case 10: return msSpanish;
    case 11: return msFinnish;
    case 12: return msFrench;
    case 14: return msHungarian;
    case 16: return msItalian;
    case 17: return msJapanese;
    case 18: return msKorean;
    case 19: return msDutch;
    case 20: return msNorwegian;
    case 21: return msPolish;
    case 22: return msPortuguese;
    case 25: return msRussian;
    case 26: return msSerbian;
    case 29: return msSwedish;
    case 31: return msTurkish;
    case 36: return msSlovenian;
    case 41: return msFarsi;
    default: return msEnglish;
  }
}

String IEEnglishWord(TMsgLanguageWords msg) {
  std::lock_guard lock(gWordsLock);
  const auto& table = EnglishTable();
  const auto it = table.find(msg);
  return it == table.end() ? String() : it->second;
}

void IEResetLanguageWords() {
  std::lock_guard lock(gWordsLock);
  gCustomWords.clear();
  EnglishTable() = BuiltInEnglishTable();
}

int32_t IEAnsiCodePageOfLanguage(TMsgLanguage Language) {
  switch (Language) {
    case msGreek: return 1253;
    case msRussian: return 1251;
    case msPolish:
    case msCzech:
    case msHungarian:
    case msSerbian:
    case msSlovenian: return 1250;
    case msJapanese: return 932;
    case msChinese: return 936;
    case msChineseTraditional: return 950;
    case msKorean: return 949;
    case msTurkish: return 1254;
    case msArabic:
    case msFarsi: return 1256;
    default: return 1252;
  }
}

String IEAnsiToStringInCodePage(const AnsiString& Text, int32_t CodePage) {
  const char* name = nullptr;
  switch (CodePage) {
    case 1250: name = "windows-1250"; break;
    case 1251: name = "windows-1251"; break;
    case 1253: name = "windows-1253"; break;
    case 1254: name = "windows-1254"; break;
    case 1256: name = "windows-1256"; break;
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 949: name = "windows-949"; break;
    case 950: name = "Big5"; break;
    default: break;
  }
  if (name) {
    QStringDecoder decoder(name);
    if (decoder.isValid()) {
      String result = decoder.decode(QByteArrayView(Text.data(), qsizetype(Text.size())));
      if (!decoder.hasError()) return result;
    }
  }
  return AnsiToString(Text);
}

void IEUpdateLanguageOfApplication() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(app, [] { IEUpdateLanguageOfApplication(); }, Qt::QueuedConnection);
    return;
  }
  VisitLanguageUpdatable(app);
  if (qobject_cast<QApplication*>(app)) {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!w->parent()) windows.emplace_back(w);
    for (const QPointer<QWidget>& w : windows)
      if (w) VisitLanguageUpdatable(w);
  }
}

// ---- The settings' language members -------------------------------------------------------------------------

TMsgLanguage TIEGlobalSettings::CurrentMsgLanguage() const {
  const TMsgLanguage stored = MsgLanguage();
  if (stored != msSystem) return stored;
  return IEMsgLanguageOfLanguageId(IESystemLanguageId());
}

TMsgLanguages TIEGlobalSettings::GetLanguages() {
  return {msSystem,  msEnglish,  msArabic,    msChinese,   msChineseTraditional, msCzech,    msDanish,
          msDutch,   msFarsi,    msFinnish,   msFrench,    msGerman,             msGreek,    msHungarian,
          msItalian, msJapanese, msKorean,    msNorwegian, msPolish,             msPortuguese, msRussian,
          msSerbian, msSlovenian, msSpanish,  msSwedish,   msTurkish};
}

bool TIEGlobalSettings::MsgLanguage_IsEnglish() const {
  const TMsgLanguage stored = MsgLanguage();
  return stored == msEnglish || (stored == msSystem && IESystemLanguageId().Primary == 9);
}

String TIEGlobalSettings::MsgLanguage_IfEnglish(const String& EngMsg, const String& OtherMsg) const {
  return MsgLanguage_IsEnglish() ? EngMsg : OtherMsg;
}

void TIEGlobalSettings::SetMsgLanguage(TMsgLanguage V) {
  TIEGlobalSettings& a = A();
  if (V == a.fMsgLanguage.load(kRelaxed)) return;
  if (V != msEnglish && V != msSystem && IESystemLanguageId().Primary == 9)
    a.PlugInAvailable({iepiLanguages}, true);  // raises while the language library is missing
  a.fMsgLanguage.store(V, kRelaxed);
  a.UpdateLanguage();
}

String TIEGlobalSettings::GetLanguageWord(TMsgLanguageWords msg) const {
  TIEGlobalSettings* global = IEGetGlobalSettings();
  const TMsgLanguage lang = global->CurrentMsgLanguage();
  // The language library, were it loaded, would be asked first; there is none
  // on this platform, so every language starts from the English word.
  String word = IEEnglishWord(msg);
  if (lang != msEnglish) {
    (void)global->PlugInAvailable({iepiLanguages});
    std::lock_guard lock(gWordsLock);
    for (const TCustomWord& w : gCustomWords) {
      if (w.Language == lang && w.Msg == msg) {
        word = w.Text;
        break;
      }
    }
  }
  for (auto& [settings, events] : InstanceEvents()) {
    (void)settings;
    if (events.OnGetLanguageWord) events.OnGetLanguageWord(msg, word);
  }
  return word;
}

void TIEGlobalSettings::SetLanguageWord(TMsgLanguage lang, TMsgLanguageWords msg, const String& trans) {
  std::lock_guard lock(gWordsLock);
  bool found = false;
  for (TCustomWord& w : gCustomWords) {
    if (w.Language == lang && w.Msg == msg) {
      w.Text = trans;
      found = true;
      break;
    }
  }
  if (!found) gCustomWords.push_back({lang, msg, trans});
  auto& english = EnglishTable();
  for (const TCustomWord& w : gCustomWords)
    if (w.Language == msEnglish) english[w.Msg] = w.Text;
}

void TIEGlobalSettings::SetLanguageWordA(TMsgLanguage lang, TMsgLanguageWords msg, const AnsiString& trans) {
  SetLanguageWord(lang, msg, IEAnsiToStringInCodePage(trans, IEAnsiCodePageOfLanguage(lang)));
}

void TIEGlobalSettings::UpdateLanguage() { IEUpdateLanguageOfApplication(); }
