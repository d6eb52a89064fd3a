// Velora's options in Velora.ini: every option key of section
// [Velora Options] read once when the program starts and written together
// when the user's options are saved, plus the keys "Folder" and "MediaFile"
// of section [Velora]. The file is UTF-16 with a byte-order mark.
//
// A Velora.ini that does not parse is never overwritten behind the user's
// back: the defaults are used, the reason is kept for a message, and only an
// explicit Save replaces the file.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "viewer/core/program_hand_over.h"  // VeloraIniName

#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

inline const String VeloraSection = QStringLiteral("Velora");
inline const String VeloraOptionsSection = QStringLiteral("Velora Options");
// The folder history keeps at most this many entries.
constexpr int32_t FolderHistoryMax = 51;

enum class TVeloraOptionKind { Bool, Int, Text, Color, List };

struct TVeloraOptionKey {
  const char* Key;
  TVeloraOptionKind Kind;
  const char* Default;  // as the file writes it
};

// Every key of [Velora Options] with its default.
const std::vector<TVeloraOptionKey>& VeloraOptionKeys();

// The pause before the next image in milliseconds, 64-bit so that 600 hours
// (2,160,000,000 ms) does not overflow. An unknown unit counts as seconds.
int64_t PauseMilliseconds(int64_t Pause, const String& Unit);

class TVeloraOptions {
 public:
  TVeloraOptions();

  // Reads FileName once. A missing file gives the defaults (FirstRun). A
  // file that does not parse gives the defaults too, LoadProblem says why,
  // and it is kept as it is until Save.
  void Load(const String& FileName);
  // Writes every key at once; false with Error when the file could not be
  // written (the old file is then kept whole).
  bool Save(String& Error);

  bool FirstRun() const { return fFirstRun; }
  const String& LoadProblem() const { return fLoadProblem; }
  const String& FileName() const { return fFileName; }

  bool Bool(const char* Key) const;
  int32_t Int(const char* Key) const;
  String Text(const char* Key) const;
  TColor Color(const char* Key) const;
  QStringList List(const char* Key) const;
  void SetBool(const char* Key, bool Value);
  void SetInt(const char* Key, int32_t Value);
  void SetText(const char* Key, const String& Value);
  void SetColor(const char* Key, TColor Value);
  void SetList(const char* Key, const QStringList& Value);

  // The pause from "ShowPause_Value" and "TimeButton_Caption".
  int64_t ShowPauseMilliseconds() const;

  // [Velora] "Folder" and "MediaFile". SetFolder writes the key at once, as
  // the folder box does, unless the file did not parse (then it waits for
  // Save); false with Error when the write failed.
  const String& Folder() const { return fFolder; }
  bool SetFolder(const String& Value, String& Error);
  const String& MediaFile() const { return fMediaFile; }
  void SetMediaFile(const String& Value) { fMediaFile = Value; }

  // The folder box's history: Folder goes to the top, an earlier equal entry
  // is removed, and the list is cut to FolderHistoryMax entries.
  void AddFolderToHistory(const String& Folder);
  void RemoveFolderFromHistory(const String& Folder);

 private:
  const TVeloraOptionKey* Find(const char* Key, TVeloraOptionKind Kind) const;
  String fFileName;
  bool fFirstRun = true;
  String fLoadProblem;
  std::map<String, String> fValues;       // text form, as the file keeps it
  std::map<String, QStringList> fLists;
  String fFolder;
  String fMediaFile;
};
