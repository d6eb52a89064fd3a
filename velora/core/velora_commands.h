// Velora's commands on the image on screen that need no window: its rating
// and colour label, the media file started beside a show, the external
// programs of "Open With", the Editor, Search and the file manager. The
// window calls them with the shown image's path and the state of its
// controls; every program starts with an argument list, never a shell.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "suite/grid_file.h"
#include "viewer/core/photo_marks.h"
#include "viewer/core/program_hand_over.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// One entry of the "Rating && Color Labels" submenu: its menu item and
// action names, caption and shortcut, and what it writes (a rating, or a
// label word when IsLabel; the empty word clears the label).
struct TVeloraMarkCommand {
  const char* MenuItem;
  const char* Action;
  const char* Caption;
  const char* Shortcut;  // empty: none
  bool IsLabel;
  int32_t Rating;
  const char* Label;
};

// The twelve entries in menu order; a separator follows "Unrated".
const std::vector<TVeloraMarkCommand>& VeloraMarkCommands();

// Writes the command's rating or label into the shown image (a JPEG; any
// other file is left alone without a message). Every photo that could not
// be changed has a message in the result, beginning with the warning text
// the window shows.
TPhotoMarkResult RunMarkCommand(const TVeloraMarkCommand& Command, const String& ShownImage);

// The file types of the media programs chooser, rows 1 to 29 in order
// (".m2v" stands in rows 3 and 23).
const std::array<const char*, 29>& MediaFileTypes();
// The media file dialog's filter, as the program shows it.
extern const char* const MediaFileFilter;

// How programs are started; the default goes through the suite library,
// tests record instead.
struct TVeloraLauncher {
  std::function<bool(const String& Program, const QStringList& Arguments, String* Error)> Start;
  std::function<bool(const String& FileOrFolder)> OpenWithDesktop;
  static TVeloraLauncher Default();
};

struct TVeloraLaunch {
  bool Started = false;
  String Error;  // a failed start, for the status bar
};

// The media file beside a show: nothing unless Enabled and not yet
// Launched; then the first row of the chooser (column 1 program, column 2
// parameters) whose type is the file's lower-cased extension starts it, the
// file as an argument of its own after the parameters, or the desktop's
// player when that row names no program. It starts once even for ".m2v",
// whose type has two rows: the first of them that names a program, else the
// desktop's. Launched is set in every case, also when no type matched.
TVeloraLaunch LaunchMediaFile(bool Enabled, bool& Launched, const String& MediaFile, const TGridText& Programs,
                              const TVeloraLauncher& Launcher = TVeloraLauncher::Default());

// Whether the image on screen belongs to the show that plays: a folder show
// (the custom show's "&Apply" enabled and its list empty) or the applied
// custom show (the button disabled and the list not empty).
bool ShownImageInActiveSource(bool ApplyEnabled, int32_t CustomShowCount);

// "Open With" entry N (1 to 9) of the external programs grid on the shown
// image, only when it belongs to the active source; NotAnImage otherwise
// or when nothing is on screen.
THandOverResult OpenShownImageWith(int32_t N, const String& ShownImage, bool ApplyEnabled, int32_t CustomShowCount,
                                   const TGridText& ExternalPrograms, String* Error = nullptr);

// The Editor on the shown image through its hand-over list. The window
// stops the show first. ProgramMissing (nothing written) when the Editor is
// not beside Velora; nothing is done while no image is on screen.
THandOverResult EditShownImage(const String& ShownImage, String* Error = nullptr,
                               const THandOverPlaces& Places = THandOverPlaces::Default());

// Search on the shown image's folder, or without a folder while no image
// is on screen. ProgramMissing when Search is not beside Velora.
THandOverResult SearchShownImageFolder(const String& ShownImage, String* Error = nullptr,
                                       const THandOverPlaces& Places = THandOverPlaces::Default());

// The file manager on the shown image's folder; false when nothing is on
// screen or the desktop has no file manager.
bool ExploreShownImageFolder(const String& ShownImage, const TVeloraLauncher& Launcher = TVeloraLauncher::Default());
