// Ratings and colour labels of JPEG photographs. Both live in the file's own
// EXIF block: the rating (1 to 5) as the XP rating of the first directory,
// the label as the user comment holding exactly one of five words. They are
// written losslessly: the one tag is changed in the camera's own EXIF block
// (rebuilding the block from the decoded fields would lose or move what the
// decoder does not know), the library's EXIF injection writes a new block
// into a photo that has none, and the compressed image and every other
// segment are copied as they are, through a temporary file that replaces
// the photo only when complete.
//
// A user comment is a colour label when, trimmed of blanks, it is one of the
// five words, letter case included. Any other comment is the photographer's
// own text: setting or clearing a label never overwrites it (the photo is
// left as it was and the result names it).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <cstdint>
#include <mutex>

// The label words, in the order of their glyphs (grey, blue, pink, orange, red).
inline const std::array<String, 5> ColorLabelWords = {QStringLiteral("Later"), QStringLiteral("ToDo"),
                                                      QStringLiteral("Personal"), QStringLiteral("Work"),
                                                      QStringLiteral("Important")};

// The message shown for a photo that could not be changed; the file's name
// and the reason follow it.
inline const String FailedToInjectExifTagText = QStringLiteral("\n\rSorry, failed to inject EXIF tag");

// Whether the name ends in ".jpg", ".jpe" or ".jpeg" in any letter case; the
// content is not examined.
bool HasJpegExtension(const String& FileName);
// The index of Comment's label word (0 to 4), or -1 when it is none.
int32_t ColorLabelIndex(const String& Comment);

// What a photo carries: Rating 1 to 5 or -1 (a value outside 1 to 5 written
// by other software counts as unrated), Label 0 to 4 or -1.
struct TPhotoMarks {
  int32_t Rating = -1;
  int32_t Label = -1;
  friend bool operator==(const TPhotoMarks&, const TPhotoMarks&) = default;
};

// Reads the marks of a file with a JPEG extension from its EXIF block
// (metadata only). No marks for another extension or a file that does not read.
TPhotoMarks ReadPhotoMarks(const String& FileName);

// The marks of each file read once and kept while its size and modification
// time stay the same, for views that draw them at every paint. Safe to use
// from several threads.
class TPhotoMarksCache {
 public:
  TPhotoMarks Marks(const String& FileName);
  // Forgets one file (after the program wrote it) or every file.
  void Forget(const String& FileName);
  void Clear();
  // How many files were read rather than answered from the cache.
  int64_t Reads() const;

 private:
  struct TEntry {
    int64_t Size = -1;
    int64_t Modified = 0;  // nanoseconds
    TPhotoMarks Marks;
  };
  mutable std::mutex fMutex;
  QHash<String, TEntry> fEntries;
  int64_t fReads = 0;
};

// What a rating or label command did: the photos it rewrote, and one message
// for each photo it could not change (each naming the file and why).
struct TPhotoMarkResult {
  QStringList Changed;
  QStringList Messages;
};

// One rating or label command of the menus that mark photos (the main
// window's, the full-screen window's and Search's): its object name, caption,
// shortcut text ("" for none) and what it writes.
struct TPhotoMarkCommand {
  const char* Name;
  const char* Caption;
  const char* Shortcut;
  bool IsLabel;
  int32_t Rating;     // 1 to 5, -1 unrated (rating commands)
  const char* Label;  // one of ColorLabelWords, "" for none (label commands)
};
// The six rating commands (5 down to 1, then "Unrated") and the six label
// commands (red down to grey, then "Uncolored"), in menu order. "Uncolored"
// takes the label away; it never writes a word of its own.
const std::array<TPhotoMarkCommand, 12>& PhotoMarkCommands();

// Writes Rating (1 to 5, or -1 to remove it) into every JPEG of Paths, in
// their order. Files that are not JPEG photos are passed over silently.
TPhotoMarkResult SetRating(const QStringList& Paths, int32_t Rating);
// Writes the label word (one of ColorLabelWords, or the empty text to remove
// the label) into every JPEG of Paths. A photo whose comment is not a label
// keeps it, with a message.
TPhotoMarkResult SetColorLabel(const QStringList& Paths, const String& ColorLabel);
