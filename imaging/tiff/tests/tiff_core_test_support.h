// Helpers for the directory tests: a builder of small TIFF and BigTIFF
// images in either byte order (including broken ones), and running the
// libtiff command-line tools as independent checks.
#pragma once

#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tiffcore_test {

// One directory entry. Items are the values as numbers; a RATIONAL item is
// numerator | denominator << 32. Count overrides the count field (for broken
// files); OffsetOverride puts a given offset in place of the values.
struct TEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  std::vector<uint64_t> Items;
  int64_t Count = -1;
  int64_t OffsetOverride = -1;
};

inline int TypeSize(uint16_t t) {
  switch (t) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
  }
}

inline TEntry Ascii(uint16_t tag, const std::string& text) {
  TEntry e{tag, 2, {}};
  for (unsigned char c : text) e.Items.push_back(c);
  return e;
}

class TTiffBuilder {
 public:
  TTiffBuilder(bool LittleEndian, bool Big) : fLE(LittleEndian), fBig(Big) {
    fData.resize(Big ? 16 : 8, 0);
    fData[0] = fData[1] = LittleEndian ? 'I' : 'M';
    Put(2, 2, Big ? 43 : 42);
    if (Big) {
      Put(4, 2, 8);
      Put(6, 2, 0);
    }
  }

  // Appends a directory (at an even position) and its out-of-line values;
  // returns its offset. The next-directory field is 0 until Link sets it.
  uint64_t AddIFD(const std::vector<TEntry>& Entries) {
    Align();
    const uint64_t at = fData.size();
    const int cs = fBig ? 8 : 2, es = fBig ? 20 : 12, ns = fBig ? 8 : 4, vs = fBig ? 8 : 4;
    fData.resize(at + cs + Entries.size() * es + ns, 0);
    Put(at, cs, Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
      const TEntry& e = Entries[i];
      const uint64_t p = at + cs + i * es;
      Put(p, 2, e.Tag);
      Put(p + 2, 2, e.Type);
      const uint64_t count = e.Count >= 0 ? uint64_t(e.Count) : e.Items.size();
      Put(p + 4, fBig ? 8 : 4, count);
      const uint64_t vp = p + (fBig ? 12 : 8);
      std::vector<uint8_t> bytes = Encode(e);
      if (e.OffsetOverride >= 0) {
        Put(vp, vs, uint64_t(e.OffsetOverride));
      } else if (bytes.empty()) {
      } else if (bytes.size() <= size_t(vs)) {
        std::memcpy(fData.data() + vp, bytes.data(), bytes.size());
      } else {
        Align();
        const uint64_t off = fData.size();
        fData.insert(fData.end(), bytes.begin(), bytes.end());
        Put(vp, vs, off);
      }
    }
    fNextFields.push_back(at + cs + Entries.size() * es);
    return at;
  }

  // Sets the next-directory field of directory Index (in AddIFD order).
  void Link(size_t Index, uint64_t Next) { Put(fNextFields.at(Index), fBig ? 8 : 4, Next); }
  void SetFirst(uint64_t Offset) { Put(fBig ? 8 : 4, fBig ? 8 : 4, Offset); }
  // Raw bytes appended (even position); returns their offset.
  uint64_t AddBytes(const std::vector<uint8_t>& Bytes) {
    Align();
    const uint64_t at = fData.size();
    fData.insert(fData.end(), Bytes.begin(), Bytes.end());
    return at;
  }

  std::vector<uint8_t>& Data() { return fData; }

  void Put(uint64_t Pos, int Size, uint64_t V) {
    if (fData.size() < Pos + Size) fData.resize(Pos + Size, 0);
    for (int i = 0; i < Size; ++i) {
      const int shift = 8 * (fLE ? i : Size - 1 - i);
      fData[Pos + i] = uint8_t(V >> shift);
    }
  }

 private:
  void Align() {
    if (fData.size() & 1) fData.push_back(0);
  }

  std::vector<uint8_t> Encode(const TEntry& e) {
    std::vector<uint8_t> out;
    const int size = TypeSize(e.Type);
    auto put = [&](uint64_t v, int n) {
      for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * (fLE ? i : n - 1 - i))));
    };
    for (uint64_t v : e.Items) {
      if (e.Type == 5 || e.Type == 10) {
        put(v & 0xFFFFFFFFu, 4);
        put(v >> 32, 4);
      } else {
        put(v, size);
      }
    }
    return out;
  }

  bool fLE, fBig;
  std::vector<uint8_t> fData;
  std::vector<uint64_t> fNextFields;
};

// A destination that stores at most Capacity bytes in all.
class TFullDiskStream : public TMemoryStream {
 public:
  explicit TFullDiskStream(int64_t Capacity) : fLeft(Capacity) {}
  int64_t Write(const void* Buffer, int64_t Count) override {
    const int64_t n = std::min(Count, fLeft);
    fLeft -= n;
    return n > 0 ? TMemoryStream::Write(Buffer, n) : 0;
  }

 private:
  int64_t fLeft;
};

inline TMemoryStream* MakeStream(TMemoryStream& S, const std::vector<uint8_t>& Bytes) {
  S.Clear();
  if (!Bytes.empty()) S.Write(Bytes.data(), int64_t(Bytes.size()));
  S.SetPosition(0);
  return &S;
}

// Runs a tool with an argument list; false when it is missing or fails.
// Out gets its standard output followed by its standard error.
inline bool RunTool(const QString& Program, const QStringList& Args, QString* Out = nullptr) {
  const outside_tools::TToolResult r = outside_tools::RunInstalledTool(Program, Args, {}, 60000);
  if (!r.Finished) return false;
  if (Out != nullptr) *Out = QString::fromUtf8(r.Out) + QString::fromUtf8(r.Err);
  return r.Ok();
}

inline bool HaveTool(const QString& Program) { return outside_tools::ToolAvailable(Program); }

}  // namespace tiffcore_test
