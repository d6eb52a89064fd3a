// GIF writer and frame editing: a one-frame GIF from a bitmap; a frame
// inserted into or deleted from an existing GIF; the header made GIF89a with
// a wider screen and a NETSCAPE2.0 looping block. An animation is one save,
// one insertion per further frame and a final header update.
//
// The file forms build the new content in memory and replace the file only
// when it is complete (a temporary file renamed over it): a failure leaves
// the old file as it was.
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;

// Writes Bitmap as a complete GIF at Stream's position: colour depth from
// BitsPerSample (lowered to 8 in Params when larger), the palette from the
// image or the colour quantiser, the last index kept for transparent pixels
// when the bitmap has an alpha channel (GIF_FlagTranspColor is then set).
void SaveGIFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// Rewrites the GIF at Stream's position with Bitmap inserted as frame
// GIF_ImageIndex (at the frame count: appended; beyond it: nothing is
// inserted). The frame count of the result; 0, with the stream untouched,
// for a stream that is not a GIF or an abort.
int32_t InsertGIFFrameStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
int32_t InsertGIFFrameInFile(const String& FileName, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// The frames kept when frame FrameIndex is left out (-1: none); with
// WriteBack the file is replaced by that content. 0 for a file that is not
// a GIF, which stays as it was.
int32_t DeleteGIFFrameInFile(const String& FileName, int32_t FrameIndex, bool WriteBack);
// Removes frame Index of a GIF file (rewritten safely in place); the number
// of frames kept.
int32_t IEDeleteGIFFrameFromFile(const String& FileName, int32_t Index);

// Makes the file GIF89a with a logical screen of at least Width x Height and
// one NETSCAPE2.0 block carrying LoopCount (0: endless) after the global
// colour table. A file that is not a GIF stays as it was.
void UpdateGIFFileHeader(const String& FileName, uint16_t LoopCount, int32_t Width, int32_t Height);

// The stream forms, on the GIF from the stream's position to its end, which
// is rewritten in place (the position is back at the start afterwards).
// DeleteGIFFrameStream: the frames kept; 0 for a stream that is not a GIF
// and -1 for one whose frame data runs past its end (both left untouched).
int32_t DeleteGIFFrameStream(TStream* Stream, int32_t FrameIndex);
void UpdateGIFStreamHeader(TStream* Stream, uint16_t LoopCount, int32_t Width, int32_t Height);
