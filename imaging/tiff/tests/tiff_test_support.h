// Helpers of the TIFF reader tests: a small TIFF builder for hand-made
// pages, outside tools run by argument list, and a plain reader of the
// uncompressed RGBA files tiff2rgba writes (the oracle's pixels).
#pragma once

#include "testsupport/outside_tools.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tifftest {

// Runs an outside tool; false when it is missing or fails.
inline bool RunTool(const QString& Tool, const QStringList& Args, QByteArray* Out = nullptr) {
  const outside_tools::TToolResult r = outside_tools::RunInstalledTool(Tool, Args, {}, 60000);
  if (!r.Finished) return false;
  if (Out != nullptr) *Out = r.Out;
  return r.Ok();
}

inline bool HaveTool(const QString& Tool) { return outside_tools::ToolAvailable(Tool); }

inline std::vector<uint8_t> ReadFileBytes(const std::string& Path) {
  return outside_tools::ToVector(outside_tools::ReadFileBytes(QString::fromStdString(Path)));
}

inline void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  outside_tools::WriteFileBytes(QString::fromStdString(Path), outside_tools::ToByteArray(Bytes));
}

// A classic TIFF built entry by entry: values of up to four bytes inline,
// longer ones appended to the data area. Little- or big-endian.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool LittleEndian = true) : le(LittleEndian) {}

  // Appends raw bytes to the file body; returns their offset.
  uint32_t AddData(const std::vector<uint8_t>& Bytes) {
    const uint32_t at = uint32_t(8 + body.size());
    body.insert(body.end(), Bytes.begin(), Bytes.end());
    if (body.size() % 2 != 0) body.push_back(0);
    return at;
  }
  void Short(uint16_t Tag, std::vector<uint32_t> Values) { Entry(Tag, 3, Values); }
  void Long(uint16_t Tag, std::vector<uint32_t> Values) { Entry(Tag, 4, Values); }
  void Ascii(uint16_t Tag, const std::string& Text) {
    std::vector<uint8_t> b(Text.begin(), Text.end());
    b.push_back(0);
    Raw(Tag, 2, uint32_t(b.size()), b);
  }
  void Undefined(uint16_t Tag, const std::vector<uint8_t>& Bytes) { Raw(Tag, 7, uint32_t(Bytes.size()), Bytes); }
  // Ends the current directory; a later directory is chained to it.
  void NextPage() {
    pages.push_back(entries);
    entries.clear();
  }

  std::vector<uint8_t> Build() {
    if (!entries.empty() || pages.empty()) NextPage();
    std::vector<uint8_t> out;
    out.push_back(le ? 'I' : 'M');
    out.push_back(le ? 'I' : 'M');
    Put16(out, 42);
    // Directories go after the body.
    const uint32_t first = uint32_t(8 + body.size());
    Put32(out, first);
    out.insert(out.end(), body.begin(), body.end());
    for (size_t p = 0; p < pages.size(); ++p) {
      auto& e = pages[p];
      const uint32_t next = p + 1 < pages.size() ? uint32_t(out.size() + 2 + e.size() * 12 + 4) : 0;
      Put16(out, uint16_t(e.size()));
      for (auto& [tag, v] : e) {
        Put16(out, tag);
        Put16(out, v.Type);
        Put32(out, v.Count);
        out.insert(out.end(), v.Field.begin(), v.Field.end());
      }
      Put32(out, next);
    }
    return out;
  }

 private:
  struct Value {
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::vector<uint8_t> Field;  // 4 bytes
  };
  void Put16(std::vector<uint8_t>& o, uint32_t v) const {
    if (le) {
      o.push_back(uint8_t(v));
      o.push_back(uint8_t(v >> 8));
    } else {
      o.push_back(uint8_t(v >> 8));
      o.push_back(uint8_t(v));
    }
  }
  void Put32(std::vector<uint8_t>& o, uint32_t v) const {
    if (le) {
      for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
    } else {
      for (int i = 3; i >= 0; --i) o.push_back(uint8_t(v >> (8 * i)));
    }
  }
  void Entry(uint16_t Tag, uint16_t Type, const std::vector<uint32_t>& Values) {
    std::vector<uint8_t> b;
    for (uint32_t v : Values) (Type == 3) ? Put16(b, v) : Put32(b, v);
    Raw(Tag, Type, uint32_t(Values.size()), b);
  }
  void Raw(uint16_t Tag, uint16_t Type, uint32_t Count, const std::vector<uint8_t>& Bytes) {
    Value v;
    v.Type = Type;
    v.Count = Count;
    if (Bytes.size() <= 4) {
      v.Field = Bytes;
      v.Field.resize(4, 0);
    } else {
      std::vector<uint8_t> f;
      Put32(f, AddData(Bytes));
      v.Field = f;
    }
    entries[Tag] = v;
  }

  bool le;
  std::vector<uint8_t> body;
  std::map<uint16_t, Value> entries;
  std::vector<std::map<uint16_t, Value>> pages;
};

// The pixels of an uncompressed, chunky, 8-bit RGBA TIFF (tiff2rgba -c none
// output): Width x Height x 4 bytes, top row first. Empty when the file is
// not of that form.
struct RgbaImage {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
};

inline RgbaImage ReadRgbaTiff(const std::string& Path) {
  RgbaImage img;
  const std::vector<uint8_t> f = ReadFileBytes(Path);
  if (f.size() < 8) return img;
  const bool le = f[0] == 'I';
  auto u16 = [&](size_t at) -> uint32_t {
    if (at + 2 > f.size()) return 0;
    return le ? uint32_t(f[at] | (f[at + 1] << 8)) : uint32_t((f[at] << 8) | f[at + 1]);
  };
  auto u32 = [&](size_t at) -> uint32_t {
    if (at + 4 > f.size()) return 0;
    return le ? uint32_t(f[at]) | (uint32_t(f[at + 1]) << 8) | (uint32_t(f[at + 2]) << 16) | (uint32_t(f[at + 3]) << 24)
              : (uint32_t(f[at]) << 24) | (uint32_t(f[at + 1]) << 16) | (uint32_t(f[at + 2]) << 8) | f[at + 3];
  };
  const size_t ifd = u32(4);
  const uint32_t n = u16(ifd);
  std::vector<uint32_t> offsets, counts;
  auto values = [&](size_t e) {
    std::vector<uint32_t> v;
    const uint32_t type = u16(e + 2), count = u32(e + 4);
    const uint32_t size = type == 3 ? 2 : 4;
    const size_t at = size * count <= 4 ? e + 8 : u32(e + 8);
    for (uint32_t i = 0; i < count && i < 1000000; ++i) v.push_back(size == 2 ? u16(at + i * 2) : u32(at + i * 4));
    return v;
  };
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    const uint32_t tag = u16(e);
    if (tag == 256) img.Width = int32_t(values(e)[0]);
    if (tag == 257) img.Height = int32_t(values(e)[0]);
    if (tag == 259 && values(e)[0] != 1) return RgbaImage{};
    if (tag == 273) offsets = values(e);
    if (tag == 279) counts = values(e);
  }
  for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
    if (size_t(offsets[i]) + counts[i] > f.size()) return RgbaImage{};
    img.Pixels.insert(img.Pixels.end(), f.begin() + offsets[i], f.begin() + offsets[i] + counts[i]);
  }
  img.Pixels.resize(size_t(img.Width) * size_t(img.Height) * 4, 0);
  return img;
}

}  // namespace tifftest

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tiff_reader.h"
#include "platform/rtl/streams.h"

#include <memory>

namespace tifftest {

// One LoadTIFFStream call over bytes in memory.
struct Loaded {
  std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
  std::unique_ptr<TIOParams> Params = std::make_unique<TIOParams>();
  std::unique_ptr<TIEMask> Mask;
  bool Aborted = false;
  int32_t Pages = 0;

  // Pixel x, y of an ie24RGB result as r, g, b.
  std::array<int, 3> RGB(int32_t x, int32_t y) {
    auto* r = static_cast<uint8_t*>(Bitmap->Scanline(y)) + x * 3;
    return {r[2], r[1], r[0]};
  }
  int Alpha(int32_t x, int32_t y) { return Mask->GetScanline(y)[x]; }
};

struct LoadOptions {
  int32_t Page = 0;
  bool ParamsOnly = false;
  bool IgnoreAlpha = false;
  bool ExifThumb = false;
  bool ExifData = false;
  bool Native = false;
  int32_t GetTile = -1;
  bool Normalize32f = false;
  bool AdjustOrientation = false;
};

inline std::unique_ptr<Loaded> LoadBytes(const std::vector<uint8_t>& Bytes, const LoadOptions& o = {}) {
  auto r = std::make_unique<Loaded>();
  TReadOnlyMemoryStream s(Bytes.data(), int64_t(Bytes.size()));
  r->Params->SetTIFF_ImageIndex(o.Page);
  r->Params->NativePixelFormat = o.Native;
  r->Params->TIFF_GetTile = o.GetTile;
  r->Params->TIFF_Normalize32fImages = o.Normalize32f;
  r->Params->TIFF_EnableAdjustOrientation = o.AdjustOrientation;
  TProgressRec p = ProgressInitAbortOnly(r->Aborted, true);
  LoadTIFFStream(r->Bitmap.get(), &s, r->Pages, r->Params.get(), p, o.ParamsOnly, r->Mask, true, o.IgnoreAlpha,
                 o.ExifThumb, o.ExifData);
  return r;
}

}  // namespace tifftest
