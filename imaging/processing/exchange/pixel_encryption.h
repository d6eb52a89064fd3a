// Pixel encryption: the pixel bytes of each row (and of an alpha channel)
// are enciphered in place, 8 bytes at a time, by a 32-round block cipher
// with TEA's constants but a mixing function of its own, under a 128-bit
// key; a row's last 1..7 bytes are XORed with the first key bytes. ieeaTEA
// uses the key for every block; ieeaTEA2 gives each block a key of four
// draws of an xorshift128 generator seeded with the key, so that equal
// blocks give different cipher blocks. The image keeps its size and
// format; nothing tells a wrong key. Key material is wiped from memory
// after use and never logged.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

enum TIEEncryptionAlgorithm : int32_t { ieeaTEA = 0, ieeaTEA2 = 1 };

using TIEPasskey = std::array<uint8_t, 16>;

// Marsaglia's xorshift128, created from four seeds (x, y, z, w).
class TIERandomGenerator {
 public:
  TIERandomGenerator(uint32_t Seed1, uint32_t Seed2, uint32_t Seed3, uint32_t Seed4)
      : fX(Seed1), fY(Seed2), fZ(Seed3), fW(Seed4) {}
  ~TIERandomGenerator();
  uint32_t Random() {
    const uint32_t t = fX ^ (fX << 11);
    fX = fY;
    fY = fZ;
    fZ = fW;
    fW = fW ^ (fW >> 19) ^ t ^ (t >> 8);
    return fW;
  }

 private:
  uint32_t fX, fY, fZ, fW;
};

// The 16-byte key of a text of 8-bit characters (empty: all zero).
TIEPasskey PasskeyFromText(const std::string& Text);
// Key bytes 0..15 as little-endian words; fewer bytes are padded with
// zeros, more are ignored.
TIEPasskey PasskeyFromBytes(const uint8_t* Bytes, size_t Count);
// Overwrites Count bytes so that the compiler keeps the stores.
void IEWipeBytes(void* Data, size_t Count);

void TEAEncipherBlock(uint32_t& L, uint32_t& R, const uint32_t (&Key)[4]);
void TEADecipherBlock(uint32_t& L, uint32_t& R, const uint32_t (&Key)[4]);

// The whole bitmap (any format; the bytes that carry pixels in each row).
void EncryptBitmapTEA(TIEBitmap* Bitmap, const TIEPasskey& Key, const TIEProgressEvent& OnProgress, TObject* Sender);
void DecryptBitmapTEA(TIEBitmap* Bitmap, const TIEPasskey& Key, const TIEProgressEvent& OnProgress, TObject* Sender);
void EncryptBitmap(TIEBitmap* Bitmap, const TIEPasskey& Key, const TIEProgressEvent& OnProgress, TObject* Sender);
void DecryptBitmap(TIEBitmap* Bitmap, const TIEPasskey& Key, const TIEProgressEvent& OnProgress, TObject* Sender);
