// PostScript output (level 2): one image per page, fitted into the page's
// top-left corner. 1-bit images go out run-length or CCITT coded, 24-bit
// images as JPEG or as run-length coded colour planes, all ASCII85 wrapped.
//
// Text from outside (the title) is written so that it can never end its
// comment line: anything but plain printable ASCII makes it a PostScript
// string with escapes. Every page is framed by "%%BeginData:" with the exact
// byte count of what follows up to "%%EndData", so document managers can
// skip the data.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParams;

// Where a document's header left its page count and where the next page goes.
struct TPSDocumentPositions {
  int32_t PagesLine = 0;
  int32_t End = 0;
};

// Writes the header at the stream's position.
std::unique_ptr<TPSDocumentPositions> BeginPSStream(TStream* Stream, TIOParams* Params);
// Counts the page in the header and writes it at the record's end position.
// The stream must be readable and seekable. Bitmap: ie1g or ie24RGB.
void AddPSPage(TPSDocumentPositions* Record, TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params,
               TProgressRec& Progress);
// Writes the trailer and frees the record; a null record does nothing.
void EndPSStream(std::unique_ptr<TPSDocumentPositions> Record, TStream* Stream);
// A complete one-page document.
void SavePSStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
// One page, numbered PageNumber, on a page of PaperWidth x PaperHeight points.
void WritePSPageBody(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                     int32_t PageNumber, int32_t PaperWidth, int32_t PaperHeight);

// The encodings, for tests and the PDF writer. ASCII85 appends the groups with
// line breaks and the closing "~>" CR LF, and returns the group characters.
int64_t IEEncodeASCII85(const uint8_t* Data, size_t Size, std::string& Out);
// RunLengthDecode form, ending with the byte 128.
void IEEncodePSRunLength(const uint8_t* Data, size_t Size, std::vector<uint8_t>& Out);
// A comment's text that cannot leave its line ("%%Title: " + this).
std::string IEPSCommentText(const std::string& Text);
