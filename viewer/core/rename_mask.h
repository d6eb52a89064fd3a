// New names for a batch of files from a mask: literal text in which "#"
// (the running number) and the fixed tokens in angle brackets ("<File Name>",
// "<Modified Date>", "<Make>", "<City>" ...) are replaced by data of each
// file. Nothing here renames anything: the caller shows the rows and runs
// the renames itself, and refuses the whole run while Problems is not empty.
//
// A token is recognised only as exactly its text, letter case included; any
// other text in angle brackets stays as typed. The tokens are expanded one
// after another in a fixed order, each over the whole text left by the ones
// before, so a value that itself holds a later token is expanded again by
// that later token ("#" inside a value is never numbered). Values taken from
// the file's metadata never add a folder level or a control character: "/",
// "\" and control characters in them become "_".
#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/rtl/rtl_types.h"

class TIOParams;

// The number for "#": StartNumber as the user typed it (decimal digits; empty
// leaves every "#" in the name) and the least number of digits, 1 to 7.
struct TRenameNumbering {
  String StartNumber;
  int32_t Digits = 1;
};

// The message of a start number that is not a whole number from 0 to
// 2147483647 (more than ten digits, or something else than digits).
String RenameStartNumberError(const String& StartNumber);

// The mask expanded for the file SubjectPath whose parameters (metadata
// only) are in Params; "#" takes the start number plus RowIndex. Raises
// EIEException with RenameStartNumberError for a start number it cannot use.
// Sets the process's decimal separator to "." (the thousands separator stays
// the user's), as every metadata tool of the Viewer does: GUI thread only.
String ExpandRenameMask(const String& Mask, const String& SubjectPath, int32_t RowIndex,
                        const TRenameNumbering& Numbering, const TIOParams& Params);

// The same for a file whose parameters are read here (a file that is gone
// or not an image counts as one without metadata).
String ExpandRenameMaskForFile(const String& Mask, const String& SubjectPath, int32_t RowIndex,
                               const TRenameNumbering& Numbering);

// One file: its current full path and the full path it would get (its own
// folder, the expanded mask and its own extension).
struct TRenameRow {
  String CurrentPath;
  String NewPath;
};

struct TRenamePreview {
  std::vector<TRenameRow> Rows;  // in the order of the given paths
  // One message for each name that cannot be used, naming the file: empty,
  // "." or "..", a "/", NUL or control character, more than 255 bytes, two
  // files to the same name, or a name another file already has.
  QStringList Problems;
};

// Every row of Paths, each file's metadata read once. A new name that is
// the current name of another file of the list is allowed: that file moves
// away in the same run, which must therefore rename in two steps (all files
// to temporary names first). Raises EIEException for an unusable start number
// before any file is read.
TRenamePreview PreviewRename(const QStringList& Paths, const String& Mask, const TRenameNumbering& Numbering);

// The example line's path: the new full path of the first file with the
// start number alone.
String RenameExampleName(const String& FirstPath, const String& Mask, const TRenameNumbering& Numbering);
