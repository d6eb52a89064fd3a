// Pixel encryption: key derivation on small texts, the generator, round
// trips on every row length and format with alpha, the XOR tails, block
// keys of both algorithms, undo and the unknown algorithm.
#include "imaging/processing/exchange/pixel_encryption.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using namespace proc_test;

uint32_t Word(const TIEPasskey& k, int i) {
  return uint32_t(k[size_t(i * 4)]) | uint32_t(k[size_t(i * 4 + 1)]) << 8 | uint32_t(k[size_t(i * 4 + 2)]) << 16 |
         uint32_t(k[size_t(i * 4 + 3)]) << 24;
}

std::vector<uint8_t> Bytes(TIEBitmap& b) {
  std::vector<uint8_t> v;
  const size_t n = size_t((int64_t(b.Width()) * b.BitCount() + 7) / 8);
  for (int32_t y = 0; y < b.Height(); ++y) {
    const auto* r = static_cast<const uint8_t*>(b.GetScanline(y));
    v.insert(v.end(), r, r + n);
  }
  return v;
}

void Noise(TIEBitmap& b, uint32_t seed) {
  const size_t n = size_t((int64_t(b.Width()) * b.BitCount() + 7) / 8);
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* r = static_cast<uint8_t*>(b.GetScanline(y));
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      r[i] = uint8_t(seed >> 24);
    }
  }
}

TEST(PixelEncryption, KeyFromTextAndGenerator) {
  EXPECT_EQ(PasskeyFromText(""), TIEPasskey{});
  const TIEPasskey a = PasskeyFromText("a");
  for (int j = 0; j < 4; ++j) EXPECT_EQ(Word(a, j), 97u);
  // "ab": k = 98 + (97 shl (3 + j)) + (97 shl (13 + j)) - 97.
  const TIEPasskey ab = PasskeyFromText("ab");
  for (int j = 0; j < 4; ++j) EXPECT_EQ(Word(ab, j), 98u + (97u << (3 + j)) + (97u << (13 + j)) - 97u) << j;
  // Characters count as 0..255, and long texts wrap without fault.
  EXPECT_EQ(Word(PasskeyFromText("\xE9"), 0), 233u);
  const TIEPasskey big = PasskeyFromText(std::string(1000, '\xFF'));
  EXPECT_NE(big, TIEPasskey{});
  // Byte keys: zero padded, bytes past the 16th ignored.
  const std::vector<uint8_t> longKey{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const TIEPasskey k = PasskeyFromBytes(longKey.data(), longKey.size());
  EXPECT_EQ(k[15], 16);
  const TIEPasskey s = PasskeyFromBytes(longKey.data(), 2);
  EXPECT_EQ(s[1], 2);
  EXPECT_EQ(s[2], 0);
  // xorshift128 with seeds 1, 2, 3, 4: the first draws by the recurrence.
  TIERandomGenerator g(1, 2, 3, 4);
  uint32_t x = 1, y = 2, z = 3, w = 4;
  for (int i = 0; i < 5; ++i) {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    EXPECT_EQ(g.Random(), w);
  }
  EXPECT_EQ(TIERandomGenerator(1, 2, 3, 4).Random(), 2061u);  // 4 ^ 0 ^ 2049 ^ 8
}

TEST(PixelEncryption, BlockCipherInvertsAndIsNotPlainTea) {
  const uint32_t key[4] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
  uint32_t L = 0xDEADBEEFu, R = 0x0BADF00Du;
  TEAEncipherBlock(L, R, key);
  // Standard TEA of the same block and key.
  uint32_t tl = 0xDEADBEEFu, tr = 0x0BADF00Du, sum = 0;
  for (int i = 0; i < 32; ++i) {
    sum += 0x9E3779B9u;
    tl += ((tr << 4) + key[0]) ^ (tr + sum) ^ ((tr >> 5) + key[1]);
    tr += ((tl << 4) + key[2]) ^ (tl + sum) ^ ((tl >> 5) + key[3]);
  }
  EXPECT_FALSE(L == tl && R == tr);
  TEADecipherBlock(L, R, key);
  EXPECT_EQ(L, 0xDEADBEEFu);
  EXPECT_EQ(R, 0x0BADF00Du);
}

TEST(PixelEncryption, RoundTripsEveryRowLengthAndAlpha) {
  struct {
    TIEPixelFormat Format;
    int32_t Width;
  } cases[] = {{ie24RGB, 1}, {ie24RGB, 2}, {ie24RGB, 3}, {ie24RGB, 8}, {ie24RGB, 11}, {ie8g, 7},
               {ie8g, 16},   {ie1g, 5},    {ie1g, 70},   {ie32RGB, 3}, {ie48RGB, 5}};
  for (TIEEncryptionAlgorithm alg : {ieeaTEA, ieeaTEA2})
    for (const auto& c : cases) {
      TIEBitmap b(c.Width, 5, c.Format, 0.0);
      Noise(b, uint32_t(c.Width) * 7 + 1);
      b.AlphaChannel();
      Noise(*b.AlphaChannel(), 99);
      const std::vector<uint8_t> before = Bytes(b), alphaBefore = Bytes(*b.AlphaChannel());
      auto p = TVazuzAdProc::CreateFromBitmap(&b);
      p->SetAutoConvertFormat(false);
      p->Encrypt("secret", alg);
      EXPECT_NE(Bytes(b), before) << alg << " " << c.Format << " " << c.Width;
      EXPECT_NE(Bytes(*b.AlphaChannel()), alphaBefore);
      EXPECT_EQ(b.PixelFormat(), c.Format);
      p->Decrypt("secret", alg);
      EXPECT_EQ(Bytes(b), before) << alg << " " << c.Format << " " << c.Width;
      EXPECT_EQ(Bytes(*b.AlphaChannel()), alphaBefore);
      // Another passkey gives other bytes, and nothing tells.
      p->Encrypt("secret", alg);
      p->Decrypt("secreT", alg);
      EXPECT_NE(Bytes(b), before);
    }
}

TEST(PixelEncryption, TailsBlocksAndTheAlphaChannel) {
  const TIEPasskey key = PasskeyFromText("k");
  // 6 row bytes: no full block, each row XORed with key bytes 0..5, so
  // encrypting twice restores and both directions agree.
  TIEBitmap t(2, 3, ie24RGB, 0.0);
  Noise(t, 3);
  const std::vector<uint8_t> orig = Bytes(t);
  EncryptBitmapTEA(&t, key, {}, nullptr);
  const std::vector<uint8_t> once = Bytes(t);
  for (size_t i = 0; i < orig.size(); ++i) ASSERT_EQ(once[i], orig[i] ^ key[i % 6]) << i;
  EncryptBitmap(&t, key, {}, nullptr);
  EXPECT_EQ(Bytes(t), orig);
  // 9 row bytes: one block and one tail byte per row.
  TIEBitmap n(3, 2, ie24RGB, 0.0);
  Noise(n, 4);
  const std::vector<uint8_t> n0 = Bytes(n);
  EncryptBitmapTEA(&n, key, {}, nullptr);
  const std::vector<uint8_t> n1 = Bytes(n);
  EXPECT_EQ(n1[8], n0[8] ^ key[0]);
  EXPECT_EQ(n1[17], n0[17] ^ key[0]);
  EXPECT_NE(std::vector<uint8_t>(n1.begin(), n1.begin() + 8), std::vector<uint8_t>(n0.begin(), n0.begin() + 8));
  // A uniform image: one cipher block everywhere with ieeaTEA, different
  // blocks with ieeaTEA2.
  for (TIEEncryptionAlgorithm alg : {ieeaTEA, ieeaTEA2}) {
    TIEBitmap u(16, 2, ie8g, 77.0);
    if (alg == ieeaTEA)
      EncryptBitmapTEA(&u, key, {}, nullptr);
    else
      EncryptBitmap(&u, key, {}, nullptr);
    const std::vector<uint8_t> c = Bytes(u);
    const bool allEqual = std::equal(c.begin(), c.begin() + 8, c.begin() + 8) &&
                          std::equal(c.begin(), c.begin() + 8, c.begin() + 16) &&
                          std::equal(c.begin(), c.begin() + 8, c.begin() + 24);
    EXPECT_EQ(allEqual, alg == ieeaTEA) << alg;
  }
  // The alpha channel starts again with the first block keys: an alpha row
  // equal to the image's first row enciphers alike.
  TIEBitmap a(8, 2, ie8g, 0.0);
  Noise(a, 5);
  a.AlphaChannel();
  for (int32_t x = 0; x < 8; ++x) a.AlphaChannel()->SetPixels_ie8(x, 0, a.GetPixels_ie8(x, 0));
  auto p = TVazuzAdProc::CreateFromBitmap(&a);
  p->Encrypt("k", ieeaTEA2);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(a.AlphaChannel()->GetPixels_ie8(x, 0), a.GetPixels_ie8(x, 0)) << x;
  // Short byte passkeys are padded with zeros.
  TIEBitmap s1(5, 2, ie24RGB, 0.0), s2(5, 2, ie24RGB, 0.0);
  Noise(s1, 6);
  Noise(s2, 6);
  TVazuzAdProc::CreateFromBitmap(&s1)->Encrypt(std::vector<uint8_t>{1, 2}, ieeaTEA2);
  std::vector<uint8_t> padded(16, 0);
  padded[0] = 1;
  padded[1] = 2;
  TVazuzAdProc::CreateFromBitmap(&s2)->Encrypt(padded, ieeaTEA2);
  EXPECT_EQ(Bytes(s1), Bytes(s2));
}

TEST(PixelEncryption, UndoProgressAndUnknownAlgorithm) {
  TIEBitmap b;
  FillPattern(b, 20, 10, 3);
  const std::vector<uint8_t> orig = Bytes(b);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  std::vector<int32_t> seen;
  int32_t finished = 0;
  p->OnProgress = [&](TObject*, int32_t v) { seen.push_back(v); };
  p->OnFinishWork = [&](TObject*) { ++finished; };
  p->Encrypt("pw", ieeaTEA);
  EXPECT_EQ(p->UndoCount(), 1);
  EXPECT_EQ(p->UndoCaptions(0), QStringLiteral("Encrypt"));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(finished, 1);
  // The undo entry holds the image as it was before: the plain pixels.
  p->Undo();
  EXPECT_EQ(Bytes(b), orig);
  // An unknown algorithm saves an entry and notifies, changing nothing.
  p->Decrypt("pw", TIEEncryptionAlgorithm(7));
  EXPECT_EQ(p->UndoCaptions(0), QStringLiteral("Decrypt"));
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(Bytes(b), orig);
  TVazuzAdProc empty(false);
  // An empty image of its own: nothing to do, no snapshot.
  empty.SetAutoUndo(true);
  empty.Encrypt("pw", ieeaTEA);
  EXPECT_EQ(empty.UndoCount(), 0);
}

}  // namespace
