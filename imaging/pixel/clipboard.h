// The clipboard in the shape the imaging code uses it: opened, emptied,
// filled with numbered formats and closed again, with formats registered by
// name; and the routines built on it (opening with retries, text, the names
// of the registered formats present).
//
// Underneath is the desktop clipboard of the platform layer (MIME types, not
// numbers; platform/os/clipboard.h). The mapping:
//   CF_UNICODETEXT  text/plain (UTF-16 code units with a terminating zero in
//                   our blocks, plain text on the desktop)
//   CF_DIB          image/bmp (a packed DIB in our blocks: the BMP file
//                   without its 14-byte file header; any image another program
//                   offers is read as a DIB too)
//   "PNG"           image/png
//   other names     application/x-qt-windows-mime;value="<name>" (Qt's own
//                   form for named formats, so a name survives the trip)
//   other MIME types from other programs: registered formats named by the type.
// The clipboard lives on the GUI thread: on any other thread, or without an
// application object, it cannot be opened.
#pragma once

#include "imaging/pixel/image_memory.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>

class TStringList;

using TClipboardFormat = uint32_t;
constexpr TClipboardFormat CF_DIB = 8;
constexpr TClipboardFormat CF_UNICODETEXT = 13;
constexpr TClipboardFormat CF_ENHMETAFILE = 14;
// Registered formats are numbered from here on, in order of registration.
constexpr TClipboardFormat kFirstRegisteredClipboardFormat = 0xC000;

// --- The clipboard itself ------------------------------------------------------

// The number of the named format, registering it on first use; names compare
// without regard to case. 0 for an empty name. Any thread may call.
TClipboardFormat RegisterClipboardFormat(const String& Name);
// The name of a registered format, empty for the predefined ones and unknown numbers.
String GetClipboardFormatName(TClipboardFormat Format);

// Opens the clipboard for this process. False off the GUI thread or without an
// application object. Opening it again while open succeeds (one owner).
bool OpenClipboard();
// True when it was open.
bool CloseClipboard();
bool IsClipboardOpen();
// Removes everything from the clipboard; it must be open.
bool EmptyClipboard();
// Puts one format on the open clipboard, replacing that format and keeping the
// others; the block is copied. False when the clipboard is not open.
bool SetClipboardData(TClipboardFormat Format, const TIEGlobalMemory& Data);
bool SetClipboardData(TClipboardFormat Format, const void* Data, size_t Size);
// A copy of the format's bytes from the open clipboard; a null block when the
// clipboard is not open or the format is not there.
TIEGlobalMemory GetClipboardData(TClipboardFormat Format);
// Whether the format is on the clipboard now (the clipboard need not be open).
bool IsClipboardFormatAvailable(TClipboardFormat Format);
// The formats on the open clipboard, one after the other: 0 starts, 0 ends.
TClipboardFormat EnumClipboardFormats(TClipboardFormat Format);

// --- Routines -------------------------------------------------------------------

// Up to 10 attempts to open the clipboard, 20 ms apart; between attempts the
// application processes pending events when ProcessMessages is set.
bool OpenClipboardRetry(bool ProcessMessages);
// Puts Text on the clipboard as CF_UNICODETEXT. With OpenAndClose the
// clipboard is opened (with retries), emptied, and closed afterwards;
// otherwise the caller has opened it. False when it could not be opened or
// the text could not be placed.
bool CopyTextToClipboard(const String& Text, bool OpenAndClose);
// The text of CF_UNICODETEXT on the open clipboard, up to its terminating zero;
// empty when there is none.
String GetClipboardText();
// The registered formats now on the open clipboard: the name as item text, the
// number as the item's object (a number in pointer form, not an object: read
// it with ClipboardFormatOfObject). Empty when the clipboard is not open. The
// caller owns the list; the list does not own its objects.
std::unique_ptr<TStringList> GetClipboardFormatNames();
inline TObject* ClipboardFormatAsObject(TClipboardFormat Format) {
  return reinterpret_cast<TObject*>(uintptr_t(Format));
}
inline TClipboardFormat ClipboardFormatOfObject(const TObject* Object) {
  return TClipboardFormat(reinterpret_cast<uintptr_t>(Object));
}
// The number of the registered format of that name (any case) that is on the
// open clipboard now, or 0.
TClipboardFormat FindClipboardFormat(const String& Name);
