#include "velora/core/velora_options.h"

#include "platform/graphics/colors.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text_encoding.h"
#include "platform/widgets/storage/app_storage.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

using K = TVeloraOptionKind;

const std::vector<TVeloraOptionKey> Keys = {
    {"LaunchAsMaxiMized_Checked", K::Bool, "TRUE"},
    {"LaunchInFullScreenView_Checked", K::Bool, "FALSE"},
    {"LaunchInBorderOnlyView_Checked", K::Bool, "FALSE"},
    {"StopVeloraIfInActive_Checked", K::Bool, "FALSE"},
    {"ShowTrayIcon_Checked", K::Bool, "FALSE"},
    {"AutoStartShow_Checked", K::Bool, "FALSE"},
    {"SetTransitionMode_Checked", K::Bool, "TRUE"},
    {"Style_Value", K::Int, "0"},
    {"Step_Value", K::Int, "8"},
    {"Delay_Value", K::Int, "30"},
    {"ManualStyle_Checked", K::Bool, "FALSE"},
    {"TurnStyle_Checked", K::Bool, "FALSE"},
    {"RandomStyle_Checked", K::Bool, "TRUE"},
    {"CustomStyle_Checked", K::Bool, "FALSE"},
    {"ReverseStyle_Checked", K::Bool, "FALSE"},
    {"Auto_Checked", K::Bool, "TRUE"},
    {"TurnChangeSet_Checked", K::Bool, "TRUE"},
    {"RandomChangeSet_Checked", K::Bool, "FALSE"},
    {"ShuffleChangeSet_Checked", K::Bool, "FALSE"},
    {"ReverseChangeSet_Checked", K::Bool, "FALSE"},
    {"TimeButton_Caption", K::Text, "Seconds"},
    {"ShowPause_Value", K::Int, "5"},
    {"ClearOldImage_Checked", K::Bool, "FALSE"},
    {"SetDesktopMode_Checked", K::Bool, "FALSE"},
    {"TiledButton_Checked", K::Bool, "FALSE"},
    {"CenteredButton_Checked", K::Bool, "FALSE"},
    {"StretchedButton_Checked", K::Bool, "FALSE"},
    {"SmartButton_Checked", K::Bool, "FALSE"},
    {"FittedButton_Checked", K::Bool, "FALSE"},
    {"FilledButton_Checked", K::Bool, "FALSE"},
    {"ExactTiming_Checked", K::Bool, "TRUE"},
    {"BackgroundMode_ItemIndex", K::Int, "-1"},
    {"UseBackground_Hint", K::Text, "Enable Background"},
    {"UseBackground_Checked", K::Bool, "FALSE"},
    {"BackgroundColor_SelectedColor", K::Color, "clDefault"},
    {"BackgroundColor_ColorDlgCustomColors", K::List, ""},
    {"UseManualColor_Checked", K::Bool, "TRUE"},
    {"UseAverageColor_Checked", K::Bool, "FALSE"},
    {"UseDominantColor_Checked", K::Bool, "FALSE"},
    {"FrameWidth_Value", K::Int, "0"},
    {"FrameColor_SelectedColor", K::Color, "clDefault"},
    {"FrameColor_ColorDlgCustomColors", K::List, ""},
    {"AutoRunwhenWindowsStarts_Checked", K::Bool, "FALSE"},
    {"SubFolders_Checked", K::Bool, "TRUE"},
    {"NonStop_Checked", K::Bool, "TRUE"},
    {"AllowDirectionChange_Checked", K::Bool, "TRUE"},
    {"HideCursorInFullScreenView_Checked", K::Bool, "FALSE"},
    {"HideDesktopInFullScreenView_Checked", K::Bool, "FALSE"},
    {"SetAutoRotate_Checked", K::Bool, "FALSE"},
    {"RotatebyEXIFOrientation_Checked", K::Bool, "TRUE"},
    {"AutoMonitorSwitch_Checked", K::Bool, "FALSE"},
    {"RotatePortraitLandscape_Checked", K::Bool, "FALSE"},
    {"AutoMonitorSwitchMonitor1_ItemIndex", K::Int, "0"},
    {"AutoMonitorSwitchMonitor2_ItemIndex", K::Int, "1"},
    {"RotatePortraitBy_ItemIndex", K::Int, "0"},
    {"RotateLandscapeBy_ItemIndex", K::Int, "0"},
    {"FontSize_Value", K::Int, "12"},
    {"FontColor_Value", K::Color, "clRed"},
    {"FontTransparent_Checked", K::Bool, "FALSE"},
    {"FontColor_ColorDlgCustomColors", K::List, ""},
    {"ImageInfoPosition_ItemIndex", K::Int, "0"},
    {"ImageInfoMask_Text", K::Text, ""},
    {"SetImageInfo_Checked", K::Bool, "FALSE"},
    {"HideImageInfo_Checked", K::Bool, "FALSE"},
    {"Edit_CurrentFolders_Items", K::List, ""},
    {"AppendToCurrentFolders_Down", K::Bool, "FALSE"},
    {"WatchFolderChanges_Checked", K::Bool, "FALSE"},
    {"AutoStartShowafterFolderChanges_Checked", K::Bool, "FALSE"},
    {"ListOnlyNewest_Checked", K::Bool, "FALSE"},
    {"ListOnlyNewest1_Checked", K::Bool, "FALSE"},
    {"ListOnlyNewest5_Checked", K::Bool, "FALSE"},
    {"ListOnlyNewest10_Checked", K::Bool, "FALSE"},
    {"ListOnlyNewest15_Checked", K::Bool, "FALSE"},
    {"ListOnlyNewest30_Checked", K::Bool, "FALSE"},
    {"ListOnlyNewest45_Checked", K::Bool, "FALSE"},
    {"ListOnlyNewest60_Checked", K::Bool, "FALSE"},
    {"ListOnlyLast_Checked", K::Bool, "FALSE"},
    {"ListOnlyLast1_Checked", K::Bool, "FALSE"},
    {"ListOnlyLast5_Checked", K::Bool, "FALSE"},
    {"ListOnlyLast10_Checked", K::Bool, "FALSE"},
    {"ListOnlyLast15_Checked", K::Bool, "FALSE"},
    {"ListOnlyLast30_Checked", K::Bool, "FALSE"},
    {"ListOnlyLast45_Checked", K::Bool, "FALSE"},
    {"ListOnlyLast60_Checked", K::Bool, "FALSE"},
    {"SetBrowsingFilter_Checked", K::Bool, "FALSE"},
    {"SuppressNoImagesFound_Checked", K::Bool, "FALSE"},
    {"SuppressImageLoadingWarnings_Checked", K::Bool, "FALSE"},
    {"StartfromLastImage_Checked", K::Bool, "FALSE"},
    {"SetMultimedia_Checked", K::Bool, "FALSE"},
    {"ResizeImagetoFullScreen_Checked", K::Bool, "FALSE"},
    {"AutoFitSmallImage_Checked", K::Bool, "FALSE"},
    {"AutoFillSmallImage_Checked", K::Bool, "FALSE"},
    {"UseColorManagementSystem_Checked", K::Bool, "FALSE"},
    {"OpenWithProgram1_Caption", K::Text, "1."},
    {"OpenWithProgram1_Enabled", K::Bool, "FALSE"},
    {"OpenWithProgram2_Caption", K::Text, "2."},
    {"OpenWithProgram2_Enabled", K::Bool, "FALSE"},
    {"OpenWithProgram3_Caption", K::Text, "3."},
    {"OpenWithProgram3_Enabled", K::Bool, "FALSE"},
    {"OpenWithProgram4_Caption", K::Text, "4."},
    {"OpenWithProgram4_Enabled", K::Bool, "FALSE"},
    {"OpenWithProgram5_Caption", K::Text, "5."},
    {"OpenWithProgram5_Enabled", K::Bool, "FALSE"},
    {"OpenWithProgram6_Caption", K::Text, "6."},
    {"OpenWithProgram6_Enabled", K::Bool, "FALSE"},
    {"OpenWithProgram7_Caption", K::Text, "7."},
    {"OpenWithProgram7_Enabled", K::Bool, "FALSE"},
    {"OpenWithProgram8_Caption", K::Text, "8."},
    {"OpenWithProgram8_Enabled", K::Bool, "FALSE"},
    {"OpenWithProgram9_Caption", K::Text, "9."},
    {"OpenWithProgram9_Enabled", K::Bool, "FALSE"},
    {"SetRemoteMode_Checked", K::Bool, "FALSE"},
    {"RemoteActiveCheckBox_Checked", K::Bool, "FALSE"},
    // Whether the remote control may send full paths and GPS positions to a
    // paired peer: off until the user ticks it.
    {"RemoteShareDetails_Checked", K::Bool, "FALSE"},
    {"MouseInteractForZoomView_ItemIndex", K::Int, "-1"},
    {"Index", K::Int, "-1"},
    {"StyleComboBox_ItemIndex", K::Int, "0"},
};

bool ParseBoolText(const String& Text, bool& Value) {
  const String t = Text.trimmed().toUpper();
  if (t == u"TRUE" || t == u"YES" || t == u"Y") {
    Value = true;
    return true;
  }
  if (t == u"FALSE" || t == u"NO" || t == u"N") {
    Value = false;
    return true;
  }
  return false;
}

bool Valid(K Kind, const String& Text) {
  switch (Kind) {
    case K::Bool: {
      bool b;
      return ParseBoolText(Text, b);
    }
    case K::Int: {
      Integer i;
      return TryStrToInt(Text.trimmed(), i);
    }
    case K::Color: {
      TColor c;
      return TryStringToColor(Text.trimmed(), c);
    }
    case K::Text:
    case K::List:
      return true;
  }
  return true;
}

}  // namespace

const std::vector<TVeloraOptionKey>& VeloraOptionKeys() { return Keys; }

int64_t PauseMilliseconds(int64_t Pause, const String& Unit) {
  int64_t unit = 1000;
  if (Unit == u"Minutes") unit = 60 * 1000;
  if (Unit == u"Hours") unit = 60 * 60 * 1000;
  return Pause * unit;
}

TVeloraOptions::TVeloraOptions() {
  for (const TVeloraOptionKey& k : Keys) {
    if (k.Kind == K::List)
      fLists[String::fromLatin1(k.Key)] = {};
    else
      fValues[String::fromLatin1(k.Key)] = String::fromLatin1(k.Default);
  }
}

void TVeloraOptions::Load(const String& FileName) {
  *this = TVeloraOptions();
  fFileName = FileName;
  QFile file(FileName);
  if (!file.exists()) return;
  fFirstRun = false;
  if (!file.open(QIODevice::ReadOnly)) {
    fLoadProblem = QObject::tr("%1 cannot be read (%2); the default options are used, and the file is kept until "
                               "you save the options")
                       .arg(FileName, file.errorString());
    return;
  }
  const String problem = IniTextProblem(file.readAll());
  file.close();
  if (!problem.isEmpty()) {
    fLoadProblem = QObject::tr("%1 does not parse: %2; the default options are used, and the file is kept until "
                               "you save the options")
                       .arg(FileName, problem);
    return;
  }
  TAppIniFileStorage storage(FileName);
  storage.SetDefaultSection(VeloraSection);
  for (const TVeloraOptionKey& k : Keys) {
    const String key = String::fromLatin1(k.Key);
    if (k.Kind == K::List) {
      fLists[key] = storage.ReadStringList(VeloraOptionsSection, key, QStringList());
      continue;
    }
    // A value of the wrong form leaves that one option at its default.
    const String text = storage.ReadString(VeloraOptionsSection, key, fValues[key]);
    if (Valid(k.Kind, text)) fValues[key] = k.Kind == K::Text ? text : text.trimmed();
  }
  fFolder = storage.ReadString(VeloraSection, QStringLiteral("Folder"), {});
  fMediaFile = storage.ReadString(VeloraSection, QStringLiteral("MediaFile"), {});
}

bool TVeloraOptions::Save(String& Error) {
  if (fFileName.isEmpty()) {
    Error = QObject::tr("No file is set for the options");
    return false;
  }
  // Over a file that did not parse, write a fresh file beside it and move it
  // into place, so nothing of the old text is carried over and the old file
  // stays whole until the new one is complete.
  const bool fresh = !fLoadProblem.isEmpty();
  const String target = fresh ? fFileName + QStringLiteral(".new") : fFileName;
  if (fresh) QFile::remove(target);
  TAppIniFileStorage storage(target);
  storage.SetDefaultSection(VeloraSection);
  storage.BeginUpdate();
  storage.WriteString(VeloraSection, QStringLiteral("Folder"), fFolder);
  storage.WriteString(VeloraSection, QStringLiteral("MediaFile"), fMediaFile);
  for (const TVeloraOptionKey& k : Keys) {
    const String key = String::fromLatin1(k.Key);
    if (k.Kind == K::List)
      storage.WriteStringList(VeloraOptionsSection, key, fLists[key]);
    else
      storage.WriteString(VeloraOptionsSection, key, fValues[key]);
  }
  if (!storage.EndUpdate()) {
    Error = QObject::tr("The options cannot be saved to %1: %2").arg(fFileName, storage.LastError());
    if (fresh) QFile::remove(target);
    return false;
  }
  if (fresh && std::rename(QFile::encodeName(target).constData(), QFile::encodeName(fFileName).constData()) != 0) {
    Error = QObject::tr("The options cannot be saved to %1: %2").arg(fFileName, QString::fromLocal8Bit(strerror(errno)));
    QFile::remove(target);
    return false;
  }
  fLoadProblem.clear();
  fFirstRun = false;
  return true;
}

const TVeloraOptionKey* TVeloraOptions::Find(const char* Key, TVeloraOptionKind Kind) const {
  for (const TVeloraOptionKey& k : Keys)
    if (qstrcmp(k.Key, Key) == 0 && k.Kind == Kind) return &k;
  throw std::invalid_argument(std::string("no Velora option ") + Key + " of that kind");
}

bool TVeloraOptions::Bool(const char* Key) const {
  Find(Key, K::Bool);
  bool b = false;
  ParseBoolText(fValues.at(String::fromLatin1(Key)), b);
  return b;
}

int32_t TVeloraOptions::Int(const char* Key) const {
  Find(Key, K::Int);
  Integer i = 0;
  TryStrToInt(fValues.at(String::fromLatin1(Key)), i);
  return i;
}

String TVeloraOptions::Text(const char* Key) const {
  Find(Key, K::Text);
  return fValues.at(String::fromLatin1(Key));
}

TColor TVeloraOptions::Color(const char* Key) const {
  Find(Key, K::Color);
  TColor c = clDefault;
  TryStringToColor(fValues.at(String::fromLatin1(Key)), c);
  return c;
}

QStringList TVeloraOptions::List(const char* Key) const {
  Find(Key, K::List);
  return fLists.at(String::fromLatin1(Key));
}

void TVeloraOptions::SetBool(const char* Key, bool Value) {
  Find(Key, K::Bool);
  fValues[String::fromLatin1(Key)] = Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

void TVeloraOptions::SetInt(const char* Key, int32_t Value) {
  Find(Key, K::Int);
  fValues[String::fromLatin1(Key)] = QString::number(Value);
}

void TVeloraOptions::SetText(const char* Key, const String& Value) {
  Find(Key, K::Text);
  fValues[String::fromLatin1(Key)] = Value;
}

void TVeloraOptions::SetColor(const char* Key, TColor Value) {
  Find(Key, K::Color);
  fValues[String::fromLatin1(Key)] = ColorToString(Value);
}

void TVeloraOptions::SetList(const char* Key, const QStringList& Value) {
  Find(Key, K::List);
  fLists[String::fromLatin1(Key)] = Value;
}

int64_t TVeloraOptions::ShowPauseMilliseconds() const {
  return PauseMilliseconds(Int("ShowPause_Value"), Text("TimeButton_Caption"));
}

bool TVeloraOptions::SetFolder(const String& Value, String& Error) {
  fFolder = Value;
  if (!fLoadProblem.isEmpty() || fFileName.isEmpty()) return true;
  TAppIniFileStorage storage(fFileName);
  storage.SetDefaultSection(VeloraSection);
  if (!storage.WriteString(VeloraSection, QStringLiteral("Folder"), Value)) {
    Error = QObject::tr("The folder list cannot be saved to %1: %2").arg(fFileName, storage.LastError());
    return false;
  }
  return true;
}

void TVeloraOptions::AddFolderToHistory(const String& Folder) {
  if (Folder.isEmpty()) return;
  QStringList& history = fLists[QStringLiteral("Edit_CurrentFolders_Items")];
  history.removeAll(Folder);
  history.prepend(Folder);
  while (history.size() > FolderHistoryMax) history.removeLast();
}

void TVeloraOptions::RemoveFolderFromHistory(const String& Folder) {
  fLists[QStringLiteral("Edit_CurrentFolders_Items")].removeAll(Folder);
}
