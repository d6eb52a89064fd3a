// A set of 32-bit integer keys, used by readers to remember what they have
// already visited (directory offsets of a file) so that a file whose links
// run in a circle is read once and not for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TIEIntegerMap {
 public:
  // BucketCount is the number of keys the caller expects. Memory is reserved
  // for at most a modest part of it at once and grows with the keys, so a
  // large hint costs nothing until keys arrive.
  explicit TIEIntegerMap(int32_t BucketCount);

  // Adds Key and returns true when it was not present; false when it was.
  bool Insert(int32_t Key);

  int32_t Count() const { return fCount; }

 private:
  size_t Slot(uint32_t Key) const;
  void Grow();

  // Open addressing with linear probing; the table size is a power of two.
  std::vector<uint32_t> fKeys;
  std::vector<uint8_t> fUsed;
  int32_t fCount = 0;
  // Mixed into every hash, drawn once per process, so that a hostile file
  // cannot line its keys up on one probe chain.
  uint64_t fSeed;
};
