// The palette of a platform bitmap carried over to an image bitmap.
#pragma once

class TIEBitmap;
class TBitmap;

// The colour table of an 8-bit platform bitmap into the palette of an ie8p
// bitmap (up to 256 entries); nothing for other depths or formats.
void IECopyTBitmapPalette(TBitmap* PlatformBitmap, TIEBitmap* Bitmap);
