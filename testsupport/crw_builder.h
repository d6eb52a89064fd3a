// Small CRW files written by hand for the heap reader's tests and fuzz
// seeds: the 26-byte header and a tree of heaps, each holding its records'
// data, then the record table, then the table's offset. Integers in the
// chosen byte order; floats little-endian, as the format keeps them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace crw_builder {

struct TRecord {
  TRecord() = default;
  TRecord(uint16_t Tag_, std::vector<uint8_t> Data_, std::vector<TRecord> Children_ = {})
      : Tag(Tag_), Data(std::move(Data_)), Children(std::move(Children_)) {}
  uint16_t Tag = 0;
  std::vector<uint8_t> Data;       // the record's data, or its sub-heap's bytes
  std::vector<TRecord> Children;   // non-empty: Data is built from them as a heap
  bool Inline = false;             // the 8 data bytes sit in the record itself
  uint32_t ClaimedSize = 0;        // non-zero: the size the table states instead
};

struct TWriter {
  bool BigEndian = false;
  void Put16(std::vector<uint8_t>& B, uint32_t V) const {
    B.push_back(uint8_t(BigEndian ? V >> 8 : V));
    B.push_back(uint8_t(BigEndian ? V : V >> 8));
  }
  void Put32(std::vector<uint8_t>& B, uint32_t V) const {
    for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (BigEndian ? 24 - 8 * i : 8 * i)));
  }
  std::vector<uint8_t> U16(std::initializer_list<uint32_t> V) const {
    std::vector<uint8_t> b;
    for (uint32_t v : V) Put16(b, v);
    return b;
  }
  std::vector<uint8_t> U32(std::initializer_list<uint32_t> V) const {
    std::vector<uint8_t> b;
    for (uint32_t v : V) Put32(b, v);
    return b;
  }

  std::vector<uint8_t> Heap(const std::vector<TRecord>& Records) const {
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    std::vector<std::vector<uint8_t>> bodies;
    for (const TRecord& r : Records) {
      std::vector<uint8_t> body = r.Children.empty() ? r.Data : Heap(r.Children);
      offsets.push_back(uint32_t(data.size()));
      if (!r.Inline) data.insert(data.end(), body.begin(), body.end());
      bodies.push_back(std::move(body));
    }
    const uint32_t table = uint32_t(data.size());
    std::vector<uint8_t> out = data;
    Put16(out, uint32_t(Records.size()));
    for (size_t i = 0; i < Records.size(); ++i) {
      const TRecord& r = Records[i];
      if (r.Inline) {
        Put16(out, (r.Tag & 0x3FFF) | 0x4000);
        std::vector<uint8_t> eight = bodies[i];
        eight.resize(8, 0);
        out.insert(out.end(), eight.begin(), eight.end());
      } else {
        Put16(out, r.Tag);
        Put32(out, r.ClaimedSize != 0 ? r.ClaimedSize : uint32_t(bodies[i].size()));
        Put32(out, offsets[i]);
      }
    }
    Put32(out, table);
    return out;
  }

  std::vector<uint8_t> File(const std::vector<TRecord>& Root) const {
    const std::vector<uint8_t> heap = Heap(Root);
    std::vector<uint8_t> out(26 + heap.size(), 0);
    out[0] = out[1] = uint8_t(BigEndian ? 'M' : 'I');
    std::vector<uint8_t> length;
    Put32(length, 26);
    std::memcpy(out.data() + 2, length.data(), 4);
    std::memcpy(out.data() + 6, "HEAPCCDR", 8);
    if (!heap.empty()) std::memcpy(out.data() + 26, heap.data(), heap.size());
    return out;
  }
};

inline std::vector<uint8_t> Text(const std::string& S) {
  std::vector<uint8_t> b(S.begin(), S.end());
  b.push_back(0);
  return b;
}

inline std::vector<uint8_t> Floats(std::initializer_list<float> V) {
  std::vector<uint8_t> b;
  for (float f : V) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(u >> (8 * i)));
  }
  return b;
}

}  // namespace crw_builder
