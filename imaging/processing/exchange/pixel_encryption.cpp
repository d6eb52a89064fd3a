#include "imaging/processing/exchange/pixel_encryption.h"

#include <cmath>
#include <cstring>

#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

uint32_t Mix(uint32_t u, uint32_t p, uint32_t q, uint32_t sum) { return (((((u << 4) + p) ^ u) + sum) ^ (u >> 5)) + q; }

uint32_t LoadLE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// One walk over the rows; PerBlock keys from the generator (ieeaTEA2) or
// the key itself.
void Run(TIEBitmap* Bitmap, const TIEPasskey& Key, bool Encipher, bool PerBlock, const TIEProgressEvent& OnProgress,
         TObject* Sender) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  uint32_t k[4] = {LoadLE(&Key[0]), LoadLE(&Key[4]), LoadLE(&Key[8]), LoadLE(&Key[12])};
  TIERandomGenerator gen(k[0], k[1], k[2], k[3]);
  uint32_t blockKey[4];
  const size_t n = proc_rows::PixelBytes(Bitmap);
  const int32_t h = Bitmap->Height();
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBefore);
  ForEachRow(Bitmap, 0, h, TRowUse::kWrite, progress, [&](uint8_t* row, int32_t) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint32_t L = LoadLE(row + i), R = LoadLE(row + i + 4);
      if (PerBlock)
        for (uint32_t& a : blockKey) a = gen.Random();
      const uint32_t(&use)[4] = PerBlock ? blockKey : k;
      if (Encipher)
        TEAEncipherBlock(L, R, use);
      else
        TEADecipherBlock(L, R, use);
      StoreLE(row + i, L);
      StoreLE(row + i + 4, R);
    }
    for (size_t j = 0; i + j < n; ++j) row[i + j] ^= Key[j];
  });
  IEWipeBytes(k, sizeof k);
  IEWipeBytes(blockKey, sizeof blockKey);
}

}  // namespace

TIERandomGenerator::~TIERandomGenerator() {
  // Seeded with the key: its state tells the key.
  IEWipeBytes(&fX, sizeof fX);
  IEWipeBytes(&fY, sizeof fY);
  IEWipeBytes(&fZ, sizeof fZ);
  IEWipeBytes(&fW, sizeof fW);
}

void IEWipeBytes(void* Data, size_t Count) {
  volatile auto* p = static_cast<volatile uint8_t*>(Data);
  for (size_t i = 0; i < Count; ++i) p[i] = 0;
}

TIEPasskey PasskeyFromText(const std::string& Text) {
  uint32_t k[4] = {0, 0, 0, 0};
  for (const char ch : Text) {
    const auto c = uint32_t(uint8_t(ch));
    for (uint32_t j = 0; j < 4; ++j) k[j] = c + (k[j] << (3 + j)) + (k[j] << (13 + j)) - k[j];
  }
  TIEPasskey key{};
  for (size_t j = 0; j < 4; ++j) StoreLE(&key[j * 4], k[j]);
  IEWipeBytes(k, sizeof k);
  return key;
}

TIEPasskey PasskeyFromBytes(const uint8_t* Bytes, size_t Count) {
  TIEPasskey key{};
  if (Bytes) std::memcpy(key.data(), Bytes, Count < key.size() ? Count : key.size());
  return key;
}

void TEAEncipherBlock(uint32_t& L, uint32_t& R, const uint32_t (&Key)[4]) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < 32; ++i) {
    sum += kDelta;
    L += Mix(R, Key[0], Key[1], sum);
    R += Mix(L, Key[2], Key[3], sum);
  }
}

void TEADecipherBlock(uint32_t& L, uint32_t& R, const uint32_t (&Key)[4]) {
  uint32_t sum = 0xC6EF3720u;
  for (int32_t i = 0; i < 32; ++i) {
    R -= Mix(L, Key[2], Key[3], sum);
    L -= Mix(R, Key[0], Key[1], sum);
    sum -= kDelta;
  }
}

void EncryptBitmapTEA(TIEBitmap* Bitmap, const TIEPasskey& Key, const TIEProgressEvent& OnProgress, TObject* Sender) {
  Run(Bitmap, Key, true, false, OnProgress, Sender);
}

void DecryptBitmapTEA(TIEBitmap* Bitmap, const TIEPasskey& Key, const TIEProgressEvent& OnProgress, TObject* Sender) {
  Run(Bitmap, Key, false, false, OnProgress, Sender);
}

void EncryptBitmap(TIEBitmap* Bitmap, const TIEPasskey& Key, const TIEProgressEvent& OnProgress, TObject* Sender) {
  Run(Bitmap, Key, true, true, OnProgress, Sender);
}

void DecryptBitmap(TIEBitmap* Bitmap, const TIEPasskey& Key, const TIEProgressEvent& OnProgress, TObject* Sender) {
  Run(Bitmap, Key, false, true, OnProgress, Sender);
}
