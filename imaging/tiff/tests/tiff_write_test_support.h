// Helpers of the TIFF writer and page tool tests: small test images, saving
// through SaveTIFFStream, reading our directories back with the directory
// reader, and the outside tools (tiffinfo, tiff2rgba, tiffcp, exiftool) run
// by argument list.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include "testsupport/outside_tools.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tiffwrite_test {

inline bool HaveTool(const char* Tool) { return outside_tools::ToolAvailable(QString::fromLatin1(Tool)); }

struct ToolResult {
  bool Ok = false;
  QByteArray Out, Err;
};

// Runs a tool with an argument list; Ok when it ran and exited with 0.
inline ToolResult RunTool(const char* Tool, const QStringList& Args) {
  const outside_tools::TToolResult t = outside_tools::RunInstalledTool(QString::fromLatin1(Tool), Args, {}, 120000);
  ToolResult r;
  if (!t.Finished) return r;
  r.Out = t.Out;
  r.Err = t.Err;
  r.Ok = t.Ok();
  return r;
}

inline QByteArray Bytes(TMemoryStream& M) { return QByteArray(reinterpret_cast<const char*>(M.Memory()), int(M.Size())); }

inline void WriteFile(const QString& Path, const QByteArray& Data) { outside_tools::WriteFileBytes(Path, Data); }

inline QByteArray ReadFile(const QString& Path) { return outside_tools::ReadFileBytes(Path); }

// An RGB image whose colours change along both axes.
inline std::unique_ptr<TIEBitmap> Gradient(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y) {
    auto* r = static_cast<uint8_t*>(b->Scanline(y));
    for (int32_t x = 0; x < W; ++x) {
      r[x * 3 + 0] = uint8_t((x ^ y) * 5);  // blue
      r[x * 3 + 1] = uint8_t(y * 7);        // green
      r[x * 3 + 2] = uint8_t(x * 6);        // red
    }
  }
  return b;
}

// An RGB image of four colours in blocks.
inline std::unique_ptr<TIEBitmap> FourColors(int32_t W, int32_t H) {
  static const uint8_t c[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {40, 80, 120}};
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y) {
    auto* r = static_cast<uint8_t*>(b->Scanline(y));
    for (int32_t x = 0; x < W; ++x) {
      const int k = (x / 5 + y / 4) % 4;
      for (int i = 0; i < 3; ++i) r[x * 3 + i] = c[k][i];
    }
  }
  return b;
}

// A 1-bit image (1 = white) with a diagonal pattern and a black frame.
inline std::unique_ptr<TIEBitmap> BiLevel(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie1g);
  for (int32_t y = 0; y < H; ++y) {
    auto* r = static_cast<uint8_t*>(b->Scanline(y));
    for (int32_t x = 0; x < W; ++x) {
      const bool black = x == 0 || y == 0 || x == W - 1 || y == H - 1 || ((x + y) / 3) % 2 == 0;
      if (black)
        r[x >> 3] &= uint8_t(~(0x80u >> (x & 7)));
      else
        r[x >> 3] |= uint8_t(0x80u >> (x & 7));
    }
  }
  return b;
}

// The colour of pixel x, y as red, green, blue for any container format.
inline std::array<int, 3> RGBOf(TIEBitmap& B, int32_t x, int32_t y) {
  const TRGB c = B.GetPixels(x, y);
  return {c.r, c.g, c.b};
}

// Saves Bitmap as a new TIFF in memory; Aborted tells the flag.
struct Saved {
  TMemoryStream Stream;
  bool Aborted = false;
  int32_t Result = 0;
};
inline std::unique_ptr<Saved> Save(TIEBitmap* Bitmap, TIOParams& Params) {
  auto s = std::make_unique<Saved>();
  TProgressRec progress = ProgressInitAbortOnly(s->Aborted, true);
  s->Result = SaveTIFFStream(&s->Stream, false, Bitmap, &Params, progress);
  return s;
}

// The directory PageIndex of a TIFF in memory, read by the directory reader.
struct Directory {
  QByteArray Data;  // a copy: the reader reads from it
  TReadOnlyMemoryStream Stream;
  TIETIFFIFDReader Reader;
  int32_t Pages = 0;
  bool Ok = false;
  Directory(const QByteArray& Bytes, int32_t PageIndex) : Data(Bytes), Stream(Data.constData(), Data.size()) {
    Reader.Stream = &Stream;
    Reader.LittleEndian = Data.size() >= 2 && Data.at(0) == 'I';
    uint8_t h[8] = {};
    Stream.Read(h, 8);
    const uint32_t first = Reader.LittleEndian ? uint32_t(h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24)
                                               : uint32_t(uint32_t(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7]);
    Ok = Reader.ReadIFD(PageIndex, first, Pages);
  }
  bool Has(uint16_t Tag) const { return Reader.FindTAG(Tag) >= 0; }
  int64_t Int(uint16_t Tag, int64_t Index = 0) { return Reader.ReadInteger(Tag, Index, -1); }
  int64_t Count(uint16_t Tag) const {
    const int32_t i = Reader.FindTAG(Tag);
    return i < 0 ? -1 : Reader.GetDataNum(i);
  }
  // Tag codes in directory order.
  std::vector<uint16_t> Codes() const {
    std::vector<uint16_t> c;
    for (int32_t i = 0; i < Reader.NumTags; ++i) c.push_back(Reader.IFD[i].IdTag);
    return c;
  }
};

// The image width of every directory of the chain, in order.
inline std::vector<int64_t> PageWidths(const QByteArray& Data) {
  std::vector<int64_t> w;
  for (int32_t i = 0;; ++i) {
    Directory d(Data, i);
    if (!d.Ok) break;
    w.push_back(d.Int(256));
  }
  return w;
}

// tiffinfo reads the file without an error, and without a warning unless
// AllowWarnings (libtiff's EXIF tables are stricter than EXIF files in the
// wild about value types and counts of the EXIF and GPS directories).
inline ::testing::AssertionResult TiffInfoClean(const QString& Path, bool AllowWarnings = false) {
  const ToolResult r = RunTool("tiffinfo", {QStringLiteral("-D"), Path});
  if (!r.Ok) return ::testing::AssertionFailure() << "tiffinfo failed: " << r.Err.toStdString();
  if (r.Err.contains("Error") || (!AllowWarnings && r.Err.contains("Warning")) || r.Err.contains("error"))
    return ::testing::AssertionFailure() << "tiffinfo: " << r.Err.toStdString();
  return ::testing::AssertionSuccess();
}

}  // namespace tiffwrite_test
