// The text form of an image file as TIEBitmap::AsBase64 gives it, composed
// apart from the saving so that it can be built and checked on its own.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

// "image/<extension>;base64,<text>" for the Base64 lines of a saved file:
// the extension is the suitable one of FileType's format entry (FileType
// becomes 3, JPEG, when the type has no entry), and a CR LF that ends the
// text is cut off. Empty text gives an empty result and leaves FileType.
AnsiString IEBase64ImageText(TIOFileType& FileType, const std::vector<uint8_t>& Base64Lines);
