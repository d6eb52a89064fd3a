#include "velora/core/velora_commands.h"

#include "suite/external_programs.h"
#include "suite/program_start.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

const std::vector<TVeloraMarkCommand>& VeloraMarkCommands() {
  static const std::vector<TVeloraMarkCommand> commands = {
      {"N5Excellent1", "N5Excellent2", "5 - Excellent", "Shift+Ctrl+5", false, 5, ""},
      {"N4Good1", "N4Good2", "4 - Good", "Shift+Ctrl+4", false, 4, ""},
      {"N3Average1", "N3Average2", "3 - Average", "Shift+Ctrl+3", false, 3, ""},
      {"N2BelowAverage1", "N2BelowAverage2", "2 - Below Average", "Shift+Ctrl+2", false, 2, ""},
      {"N1Bad1", "N1Bad2", "1 - Bad", "Shift+Ctrl+1", false, 1, ""},
      {"Unrated1", "Unrated2", "Unrated", "", false, -1, ""},
      {"Important1", "Important2", "Important", "Ctrl+Alt+5", true, 0, "Important"},
      {"Work1", "Work2", "Work", "Ctrl+Alt+4", true, 0, "Work"},
      {"Personal1", "Personal2", "Personal", "Ctrl+Alt+3", true, 0, "Personal"},
      {"ToDo1", "ToDo2", "ToDo", "Ctrl+Alt+2", true, 0, "ToDo"},
      {"Later1", "Later2", "Later", "Ctrl+Alt+1", true, 0, "Later"},
      {"Uncolored1", "Uncolored2", "Uncolored", "", true, 0, ""},
  };
  return commands;
}

TPhotoMarkResult RunMarkCommand(const TVeloraMarkCommand& Command, const String& ShownImage) {
  if (ShownImage.isEmpty()) return {};
  // The Viewer passes over a file that is gone; here it is the one image the
  // user is looking at, so the user hears that nothing was written.
  if (HasJpegExtension(ShownImage) && !QFileInfo::exists(ShownImage)) {
    TPhotoMarkResult gone;
    gone.Messages << FailedToInjectExifTagText + QStringLiteral(" into ") + ShownImage +
                         QStringLiteral(": the file no longer exists");
    return gone;
  }
  return Command.IsLabel ? SetColorLabel({ShownImage}, QString::fromLatin1(Command.Label))
                         : SetRating({ShownImage}, Command.Rating);
}

const std::array<const char*, 29>& MediaFileTypes() {
  static const std::array<const char*, 29> types = {
      ".mpg", ".mpeg", ".m2v", ".avi",  ".flac", ".flv", ".mid", ".midi", ".mp1", ".mp2",
      ".mp3", ".mp4",  ".ogg", ".wav",  ".wma",  ".wmv", ".asf", ".pls",  ".aac", ".ape",
      ".divx", ".m1v", ".m2v", ".mov", ".mpc",  ".xvid", ".zpl", ".m3u",  ".xspf"};
  return types;
}

const char* const MediaFileFilter =
    "All Supported Multimedia Files|*.mpg;*.mpeg;*.m2v;*.avi;*.flac;*.flv;*.mid;*.midi;*.mp1;*.mp1;*.mp2;*.mp3;"
    "*.mp4;*.ogg;*.wav;*.wma;*.wmv;*.asv;*.pls;*.aac;*.ape;*.divx;*.m1v;*.m2v;*.mov;*.mpc;*.xvid;*.zpl;*.m3u;*.xspf";

TVeloraLauncher TVeloraLauncher::Default() {
  return {[](const String& Program, const QStringList& Arguments, String* Error) {
            return ::StartProgram(Program, Arguments, Error);
          },
          [](const String& FileOrFolder) { return ::OpenWithDesktop(FileOrFolder); }};
}

TVeloraLaunch LaunchMediaFile(bool Enabled, bool& Launched, const String& MediaFile, const TGridText& Programs,
                              const TVeloraLauncher& Launcher) {
  TVeloraLaunch result;
  if (!Enabled || Launched) return result;
  Launched = true;
  const String name = QFileInfo(MediaFile).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (MediaFile.isEmpty() || dot < 0) return result;
  const String extension = name.mid(dot).toLower();
  int32_t first = 0, withProgram = 0;
  for (int32_t row = 1; row <= 29; ++row) {
    if (extension != QLatin1String(MediaFileTypes()[static_cast<size_t>(row - 1)])) continue;
    if (!first) first = row;
    if (!withProgram && !Programs.Cell(1, row).trimmed().isEmpty()) withProgram = row;
  }
  if (!first) return result;
  if (!withProgram) {
    result.Started = Launcher.OpenWithDesktop(MediaFile);
    if (!result.Started) result.Error = QStringLiteral("The desktop has no program for ") + MediaFile;
    return result;
  }
  QStringList arguments = QProcess::splitCommand(Programs.Cell(2, withProgram));
  arguments << MediaFile;
  result.Started = Launcher.Start(Programs.Cell(1, withProgram).trimmed(), arguments, &result.Error);
  return result;
}

bool ShownImageInActiveSource(bool ApplyEnabled, int32_t CustomShowCount) {
  return (ApplyEnabled && CustomShowCount == 0) || (!ApplyEnabled && CustomShowCount > 0);
}

THandOverResult OpenShownImageWith(int32_t N, const String& ShownImage, bool ApplyEnabled, int32_t CustomShowCount,
                                   const TGridText& ExternalPrograms, String* Error) {
  if (N < 1 || N > 9 || ShownImage.isEmpty() || !ShownImageInActiveSource(ApplyEnabled, CustomShowCount))
    return THandOverResult::NotAnImage;
  return OpenWithProgram(ExternalPrograms.Cell(1, N), ExternalPrograms.Cell(2, N), ShownImage, Error);
}

THandOverResult EditShownImage(const String& ShownImage, String* Error, const THandOverPlaces& Places) {
  if (ShownImage.isEmpty()) return THandOverResult::NotAnImage;
  return HandToEditor({ShownImage}, Error, Places);
}

THandOverResult SearchShownImageFolder(const String& ShownImage, String* Error, const THandOverPlaces& Places) {
  const String folder = ShownImage.isEmpty() ? String() : QFileInfo(ShownImage).absolutePath();
  return HandToSearch(folder, Error, Places);
}

bool ExploreShownImageFolder(const String& ShownImage, const TVeloraLauncher& Launcher) {
  if (ShownImage.isEmpty()) return false;
  return Launcher.OpenWithDesktop(QFileInfo(ShownImage).absolutePath());
}
