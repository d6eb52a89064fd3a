#include "imaging/pixel/integer_map.h"

#include <QRandomGenerator>

namespace {

// A first reservation above this would cost memory before a single key came.
constexpr int32_t kMaxInitialSlots = 4096;

uint64_t ProcessSeed() {
  static const uint64_t seed = QRandomGenerator::system()->generate64();
  return seed;
}

// The finaliser of SplitMix64: every input bit reaches every output bit.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

TIEIntegerMap::TIEIntegerMap(int32_t BucketCount) : fSeed(ProcessSeed()) {
  int32_t want = BucketCount < 1 ? 1 : (BucketCount > kMaxInitialSlots ? kMaxInitialSlots : BucketCount);
  size_t capacity = 16;
  while (capacity < size_t(want) * 2) capacity *= 2;
  fKeys.assign(capacity, 0);
  fUsed.assign(capacity, 0);
}

size_t TIEIntegerMap::Slot(uint32_t Key) const {
  const size_t mask = fKeys.size() - 1;
  size_t i = size_t(Mix(uint64_t(Key) ^ fSeed)) & mask;
  while (fUsed[i] && fKeys[i] != Key) i = (i + 1) & mask;
  return i;
}

void TIEIntegerMap::Grow() {
  std::vector<uint32_t> oldKeys;
  std::vector<uint8_t> oldUsed;
  oldKeys.swap(fKeys);
  oldUsed.swap(fUsed);
  fKeys.assign(oldKeys.size() * 2, 0);
  fUsed.assign(oldKeys.size() * 2, 0);
  for (size_t i = 0; i < oldKeys.size(); ++i) {
    if (!oldUsed[i]) continue;
    const size_t s = Slot(oldKeys[i]);
    fKeys[s] = oldKeys[i];
    fUsed[s] = 1;
  }
}

bool TIEIntegerMap::Insert(int32_t Key) {
  const uint32_t key = uint32_t(Key);
  size_t s = Slot(key);
  if (fUsed[s]) return false;
  // Keep the table at most half full so probe chains stay short.
  if (size_t(fCount + 1) * 2 > fKeys.size()) {
    Grow();
    s = Slot(key);
  }
  fKeys[s] = key;
  fUsed[s] = 1;
  ++fCount;
  return true;
}
