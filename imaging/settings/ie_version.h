// TIEVersion: the library's version constants and its status text, the
// report of which outside libraries are present and which engine codes each
// format, for an about box, a support request or the clipboard. The status
// is built line by line by TIEGlobalSettings::GetDebugStr.
//
// The versions of the outside libraries are those of the libraries linked
// into the program, asked of the libraries themselves where they can tell;
// the layer that links them all (imaging/mio) answers, through the functions
// the start-up hands down here.
#pragma once

#include "imaging/settings/imaging_engines.h"
#include "platform/rtl/rtl_types.h"

#include <array>
#include <cstdint>
#include <mutex>

// The version text of the outside library behind a plug-in member, and the
// text of all linked libraries. Until they are handed down (or with null)
// the status text raises EIEException "The versions of the linked libraries
// need the imaging library's start-up".
inline constexpr char kIELinkedLibrariesNeedStartup[] =
    "The versions of the linked libraries need the imaging library's start-up";
using TIEPlugInLibraryVersionFunction = String (*)(TIEPlugIn PlugIn);
using TIELinkedLibrariesTextFunction = String (*)();
void IESetLinkedLibraryVersions(TIEPlugInLibraryVersionFunction PlugInVersion,
                                TIELinkedLibrariesTextFunction LinkedLibraries);

class TIEVersion : public TObject {
 public:
  TIEVersion() = default;

  String VersionStr() const { return QStringLiteral("14.2.7"); }
  // The release date as a short date of the user's locale.
  String DateStr() const;
  // The codec library version the library was made for.
  String DADarVersionStr() const { return QStringLiteral("8.1.6.0"); }
  // The published properties only show; writing them does nothing.
  void SetVersionStr(const String&) {}
  void SetDateStr(const String&) {}
  void SetDADarVersionStr(const String&) {}
  int32_t Version() const { return 1427; }
  int32_t Day() const { return 30; }
  int32_t Month() const { return 10; }
  int32_t Year() const { return 2025; }

  // Lines 0 to 12 of GetDebugStr with empty lines before lines 1 and 7,
  // then an empty line and the linked libraries; no line break at the end.
  String Status() const;

  // The version of an active plug-in member, cached once known; empty for
  // a member that is not active or tells none; "Unknown" when asking fails.
  String GetPlugInVersion(TIEPlugIn pi);

 private:
  std::mutex fLock;
  std::array<String, 8> fPlugInVersions;
};

// The version object of the process-wide settings, made on first use.
TIEVersion* IEVazuzAdVersion();
