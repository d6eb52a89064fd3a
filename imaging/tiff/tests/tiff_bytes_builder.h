// Small TIFF structures built byte by byte for the metadata tests: a header
// and a chain of directories in either byte order, each entry's value stored
// in the entry or after the directory, and sub-directories linked by tag.
#pragma once

#include "imaging/metadata/tiff_ifd_reader.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class TiffBytesBuilder {
 public:
  explicit TiffBytesBuilder(bool LittleEndian = true) : fLE(LittleEndian) {}

  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value;  // already in the file's byte order
    int linkedDirectory = -1;    // LONG pointing at directory n
  };
  struct Directory {
    std::vector<Entry> entries;
  };

  // Directory 0 is the main one; returns the new directory's index.
  int NewDirectory() {
    fDirs.emplace_back();
    return int(fDirs.size()) - 1;
  }

  void Raw(int Dir, uint16_t Tag, uint16_t Type, uint32_t Count, std::vector<uint8_t> Value) {
    fDirs[size_t(Dir)].entries.push_back({Tag, Type, Count, std::move(Value), -1});
  }
  void Short(int Dir, uint16_t Tag, std::vector<uint16_t> Values) {
    std::vector<uint8_t> v;
    for (uint16_t x : Values) Append(v, B16(x));
    Raw(Dir, Tag, 3, uint32_t(Values.size()), v);
  }
  void Long(int Dir, uint16_t Tag, std::vector<uint32_t> Values) {
    std::vector<uint8_t> v;
    for (uint32_t x : Values) Append(v, B32(x));
    Raw(Dir, Tag, 4, uint32_t(Values.size()), v);
  }
  void Byte(int Dir, uint16_t Tag, std::vector<uint8_t> Values) { Raw(Dir, Tag, 1, uint32_t(Values.size()), Values); }
  // Numerator / denominator pairs.
  void Rational(int Dir, uint16_t Tag, std::vector<std::pair<uint32_t, uint32_t>> Values, uint16_t Type = 5) {
    std::vector<uint8_t> v;
    for (auto [n, d] : Values) {
      Append(v, B32(n));
      Append(v, B32(d));
    }
    Raw(Dir, Tag, Type, uint32_t(Values.size()), v);
  }
  // ASCII with its NUL.
  void Ascii(int Dir, uint16_t Tag, const std::string& Text) {
    std::vector<uint8_t> v(Text.begin(), Text.end());
    v.push_back(0);
    Raw(Dir, Tag, 2, uint32_t(v.size()), v);
  }
  void Undefined(int Dir, uint16_t Tag, const std::string& Bytes) {
    Raw(Dir, Tag, 7, uint32_t(Bytes.size()), std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
  }
  void Link(int Dir, uint16_t Tag, int Target) {
    fDirs[size_t(Dir)].entries.push_back({Tag, 4, 1, {}, Target});
  }

  // Header, then every directory followed by its values; directory 0 is the
  // one the header points at, the others are reached through links only.
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out;
    if (fLE) {
      Append(out, {'I', 'I'});
    } else {
      Append(out, {'M', 'M'});
    }
    Append(out, B16(42));
    Append(out, B32(8));
    std::vector<size_t> dirPos(fDirs.size());
    std::vector<std::vector<size_t>> linkSlots(fDirs.size());
    for (size_t d = 0; d < fDirs.size(); ++d) {
      if (out.size() % 2) out.push_back(0);
      dirPos[d] = out.size();
      const auto& entries = fDirs[d].entries;
      Append(out, B16(uint16_t(entries.size())));
      const size_t first = out.size();
      out.resize(first + 12 * entries.size() + 4, 0);
      for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        uint8_t* p = out.data() + first + 12 * i;
        Put(p, B16(e.tag));
        Put(p + 2, B16(e.type));
        Put(p + 4, B32(e.count));
        if (e.linkedDirectory >= 0) {
          linkSlots[d].push_back(i);
        } else if (e.value.size() <= 4) {
          std::memcpy(p + 8, e.value.data(), e.value.size());
        } else {
          if (out.size() % 2) out.push_back(0);
          const uint32_t at = uint32_t(out.size());
          Append(out, e.value);
          Put(out.data() + first + 12 * i + 8, B32(at));
        }
      }
    }
    for (size_t d = 0; d < fDirs.size(); ++d)
      for (size_t i : linkSlots[d]) {
        const size_t slot = dirPos[d] + 2 + 12 * i + 8;
        Put(out.data() + slot, B32(uint32_t(dirPos[size_t(fDirs[d].entries[i].linkedDirectory)])));
      }
    return out;
  }

  std::vector<uint8_t> B16(uint16_t v) const {
    return fLE ? std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)} : std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)};
  }
  std::vector<uint8_t> B32(uint32_t v) const {
    std::vector<uint8_t> b(4);
    for (int i = 0; i < 4; ++i) b[size_t(fLE ? i : 3 - i)] = uint8_t(v >> (8 * i));
    return b;
  }
  bool LittleEndian() const { return fLE; }

 private:
  static void Append(std::vector<uint8_t>& To, const std::vector<uint8_t>& B) { To.insert(To.end(), B.begin(), B.end()); }
  static void Put(uint8_t* p, const std::vector<uint8_t>& B) { std::memcpy(p, B.data(), B.size()); }

  bool fLE;
  std::vector<Directory> fDirs{Directory{}};
};

// Directory readers over a built TIFF: the main directory and the
// sub-directories its tags 34665 / 34853 and the EXIF directory's 40965
// point at, as the TIFF reader sets them up.
struct TiffDirectories {
  TMemoryStream stream;
  TIETIFFIFDReader main, exif, gps, interop;
  int32_t numi = 0;

  explicit TiffDirectories(const std::vector<uint8_t>& Bytes, bool LittleEndian) {
    stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    stream.SetPosition(0);
    for (TIETIFFIFDReader* r : {&main, &exif, &gps, &interop}) {
      r->Stream = &stream;
      r->LittleEndian = LittleEndian;
    }
    int64_t first = 8;
    if (Bytes.size() >= 8) {
      first = 0;
      for (int i = 0; i < 4; ++i) first |= int64_t(Bytes[size_t(LittleEndian ? 4 + i : 7 - i)]) << (8 * i);
    }
    main.ReadIFD(0, first, numi);
    int32_t scratch = 0;
    if (int64_t at = main.ReadInteger(34665, 0, 0); at > 0) exif.ReadIFD(0, at, scratch);
    if (int64_t at = main.ReadInteger(34853, 0, 0); at > 0) gps.ReadIFD(0, at, scratch);
    if (int64_t at = exif.ReadInteger(40965, 0, 0); at > 0) interop.ReadIFD(0, at, scratch);
  }
};
