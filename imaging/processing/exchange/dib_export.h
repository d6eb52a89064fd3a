// Low-level copies several parts of the library share: a rectangle of an
// image as a packed device-independent bitmap (the 40-byte header, the colour
// table, the rows bottom-up) in a global block, a packed DIB drawn into a
// DIB-section bitmap, copies of bit runs between 1-bit rows, copies and
// flips of platform bitmaps, and the quarter turns of 24-bit and 8-bit
// images.
#pragma once

#include "imaging/pixel/image_memory.h"

#include <cstddef>
#include <cstdint>

class TBitmap;
class TIEBitmap;
class TIEDibbitmap;

// The columns x1 .. x2 - 1 of the rows y1 .. y2 - 1 (x2 or y2 of 0: the
// width or height) as a packed DIB with the resolution DpiX x DpiY. ie1g,
// ie8p, ie8g and ie24RGB keep their depth, other formats go through a 24-bit
// copy. The block holds four bytes beyond header, table and rows. A null
// block when the rectangle is empty or not inside the image, or the memory
// cannot be had.
TIEGlobalMemory _CopyBitmaptoDIBEx(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t DpiX,
                                   int32_t DpiY);

// Draws the packed DIB of Size bytes into Target, allocated at the DIB's
// size with 1 bit per pixel for 1-bit DIBs and 24 for 4, 8, 16, 24 and
// 32-bit ones. Bits (with BitsSize bytes) replaces the pixels that follow
// the header. Returns the DIB's bit count; 0 when the bytes hold no header.
// Pixels are drawn only when every row they need is there; run-length and
// unknown compressions draw nothing.
int32_t IECopyDIBToDibBitmap(const uint8_t* DIB, size_t Size, TIEDibbitmap* Target, const uint8_t* Bits = nullptr,
                             size_t BitsSize = 0);
int32_t IECopyDIBToDibBitmap(const TIEGlobalMemory& DIB, TIEDibbitmap* Target, const uint8_t* Bits = nullptr,
                             size_t BitsSize = 0);

// Copies Count bits from bit offset SourceBit of Source to bit offset DestBit
// of Dest (the most significant bit of a byte is the leftmost pixel); the
// destination bits around the run keep their values. No source byte at or
// beyond SourceLength is read: bits from there count as 0. Nothing when
// Count < 1 or an offset is negative.
void IECopyBits(void* Dest, const void* Source, int32_t DestBit, int32_t SourceBit, int32_t Count,
                int32_t SourceLength);
// The same one bit at a time; returns DestBit + Count.
int32_t IECopyBitRun(void* Dest, const void* Source, int32_t DestBit, int32_t SourceBit, int32_t Count);

// Dest becomes a copy of Source: same size, pixel format and colour table.
// A source without pixels makes Dest 1 x 1 of the source's format.
void IECopyTBitmap(TBitmap* Source, TBitmap* Dest);
// Exchanges rows r and Height - 1 - r in place.
void IEFlipTBitmapVertical(TBitmap* Bitmap);

// Dest gets the source's height as width, the width as height and the
// source's pixel format (a palette goes along). Right turns clockwise, left
// counter-clockwise. The 24 variants need an ie24RGB source, the 8 variants
// an 8-bit one; another source leaves Dest alone.
void IEQuarterTurnRight24(TIEBitmap* Source, TIEBitmap* Dest);
void IEQuarterTurnRight8(TIEBitmap* Source, TIEBitmap* Dest);
void IEQuarterTurnLeft24(TIEBitmap* Source, TIEBitmap* Dest);
void IEQuarterTurnLeft8(TIEBitmap* Source, TIEBitmap* Dest);
