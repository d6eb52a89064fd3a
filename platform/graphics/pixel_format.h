// Pixel formats of the platform bitmap (TBitmap).
#pragma once

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
