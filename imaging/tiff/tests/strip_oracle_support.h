// Test support for checking strip codecs against libtiff's tools: a minimal
// single-strip TIFF writer and reader, and a runner for the outside tools.
// Only for tests: the files are written and read field by field.
#pragma once

#include "testsupport/outside_tools.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

namespace strip_oracle {

inline bool HaveTool(const char* Name) { return outside_tools::ToolAvailable(QString::fromLatin1(Name)); }

// Runs a tool with an argument list, without a time limit; true when it
// exited with 0.
inline bool RunTool(const QString& Program, const QStringList& Args) {
  return outside_tools::RunTool(Program, Args, {}, -1).Ok();
}

struct TStripImage {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint16_t BitsPerSample = 1;
  uint16_t Compression = 1;
  uint16_t Photometric = 0;
  uint16_t FillOrder = 1;
  uint32_t T4Options = 0;
  uint32_t RowsPerStrip = 0;
  std::vector<std::vector<uint8_t>> Strips;
};

// A little-endian TIFF with one grey sample per pixel and the given strips.
inline bool WriteStripTiff(const QString& Path, const TStripImage& Img) {
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
  auto put16 = [&](std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  };
  auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  std::vector<uint32_t> offsets, counts;
  for (const auto& s : Img.Strips) {
    offsets.push_back(uint32_t(f.size()));
    counts.push_back(uint32_t(s.size()));
    f.insert(f.end(), s.begin(), s.end());
    if (f.size() & 1) f.push_back(0);
  }
  const uint32_t n = uint32_t(Img.Strips.size());
  uint32_t offArray = 0, cntArray = 0;
  if (n > 1) {
    offArray = uint32_t(f.size());
    for (uint32_t o : offsets) put32(f, o);
    cntArray = uint32_t(f.size());
    for (uint32_t c : counts) put32(f, c);
  }
  struct Entry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
  };
  std::vector<Entry> e = {
      {256, 4, 1, Img.Width},
      {257, 4, 1, Img.Height},
      {258, 3, 1, Img.BitsPerSample},
      {259, 3, 1, Img.Compression},
      {262, 3, 1, Img.Photometric},
      {266, 3, 1, Img.FillOrder},
      {273, 4, n, n > 1 ? offArray : offsets.at(0)},
      {277, 3, 1, 1},
      {278, 4, 1, Img.RowsPerStrip},
      {279, 4, n, n > 1 ? cntArray : counts.at(0)},
  };
  if (Img.Compression == 3) e.push_back({292, 4, 1, Img.T4Options});
  const uint32_t ifd = uint32_t(f.size());
  f[4] = uint8_t(ifd);
  f[5] = uint8_t(ifd >> 8);
  f[6] = uint8_t(ifd >> 16);
  f[7] = uint8_t(ifd >> 24);
  put16(f, uint32_t(e.size()));
  for (const Entry& x : e) {
    put16(f, x.Tag);
    put16(f, x.Type);
    put32(f, x.Count);
    if (x.Type == 3 && x.Count == 1) {
      put16(f, x.Value);
      put16(f, 0);
    } else {
      put32(f, x.Value);
    }
  }
  put32(f, 0);
  QFile out(Path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  return out.write(reinterpret_cast<const char*>(f.data()), qint64(f.size())) == qint64(f.size());
}

// Reads the first directory of a TIFF (either byte order): the fields above
// and the bytes of every strip. False on anything unexpected.
inline bool ReadStripTiff(const QString& Path, TStripImage& Img) {
  QFile in(Path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray all = in.readAll();
  const auto* d = reinterpret_cast<const uint8_t*>(all.constData());
  const size_t size = size_t(all.size());
  if (size < 8) return false;
  const bool big = d[0] == 'M';
  auto rd16 = [&](size_t o) -> uint32_t {
    if (o + 2 > size) return 0;
    return big ? uint32_t(d[o] << 8 | d[o + 1]) : uint32_t(d[o] | d[o + 1] << 8);
  };
  auto rd32 = [&](size_t o) -> uint32_t {
    if (o + 4 > size) return 0;
    return big ? (rd16(o) << 16 | rd16(o + 2)) : (rd16(o) | rd16(o + 2) << 16);
  };
  const size_t ifd = rd32(4);
  const uint32_t count = rd16(ifd);
  std::map<uint32_t, std::vector<uint32_t>> tags;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t p = ifd + 2 + 12 * size_t(i);
    const uint32_t tag = rd16(p), type = rd16(p + 2), n = rd32(p + 4);
    const uint32_t unit = type == 3 ? 2 : 4;
    if (type != 3 && type != 4) continue;
    const size_t base = uint64_t(unit) * n <= 4 ? p + 8 : rd32(p + 8);
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < n; ++k) v.push_back(unit == 2 ? rd16(base + 2 * k) : rd32(base + 4 * k));
    tags[tag] = v;
  }
  auto one = [&](uint32_t tag, uint32_t def) { return tags.count(tag) && !tags[tag].empty() ? tags[tag][0] : def; };
  Img.Width = one(256, 0);
  Img.Height = one(257, 0);
  Img.BitsPerSample = uint16_t(one(258, 1));
  Img.Compression = uint16_t(one(259, 1));
  Img.Photometric = uint16_t(one(262, 0));
  Img.FillOrder = uint16_t(one(266, 1));
  Img.T4Options = one(292, 0);
  Img.RowsPerStrip = one(278, Img.Height);
  const auto& offs = tags[273];
  const auto& cnts = tags[279];
  if (offs.empty() || offs.size() != cnts.size()) return false;
  Img.Strips.clear();
  for (size_t i = 0; i < offs.size(); ++i) {
    if (uint64_t(offs[i]) + cnts[i] > size) return false;
    Img.Strips.emplace_back(d + offs[i], d + offs[i] + cnts[i]);
  }
  return true;
}

}  // namespace strip_oracle
