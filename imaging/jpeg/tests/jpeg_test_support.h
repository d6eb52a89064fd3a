// Shared helpers of the JPEG codec tests: outside tools run with an argument
// list, PNM images in memory (what cjpeg takes and djpeg gives), small
// patterns, and loading through our reader into plain RGB bytes.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <jpeglib.h>

namespace jpegtest {

using namespace std::string_view_literals;

using outside_tools::EncodePnm;
using outside_tools::ParsePnm;
using outside_tools::ToolAvailable;
using outside_tools::TPnm;

// Runs Program with Args, Input on its standard input; true when it ran and
// exited with 0. The time limit only guards against a stuck tool.
inline bool RunTool(const QString& Program, const QStringList& Args, QByteArray* Out = nullptr,
                    const QByteArray& Input = {}, QByteArray* Err = nullptr) {
  const outside_tools::TToolResult r = outside_tools::RunTool(Program, Args, Input);
  if (!r.Finished) return false;
  if (Out) *Out = r.Out;
  if (Err) *Err = r.Err;
  return r.Ok();
}

// Smooth gradients with a little deterministic noise: what cameras give.
inline TPnm MakePattern(int32_t Width, int32_t Height, int32_t Channels, uint32_t Seed = 1) {
  TPnm img;
  img.Width = Width;
  img.Height = Height;
  img.Channels = Channels;
  img.Data.resize(size_t(Width) * size_t(Height) * size_t(Channels));
  uint32_t s = Seed;
  for (int32_t y = 0; y < Height; y++)
    for (int32_t x = 0; x < Width; x++)
      for (int32_t c = 0; c < Channels; c++) {
        s = s * 1664525u + 1013904223u;
        const int32_t base = (c == 0 ? x * 255 / std::max(1, Width - 1)
                                     : c == 1 ? y * 255 / std::max(1, Height - 1)
                                              : ((x + y) * 255) / std::max(1, Width + Height - 2));
        const int32_t v = base + int32_t((s >> 24) % 9) - 4;
        img.Row(y)[x * Channels + c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
  return img;
}

// cjpeg over a PNM image; empty when cjpeg failed.
inline std::vector<uint8_t> CJpeg(const TPnm& Image, const QStringList& Args = {}) {
  QByteArray out;
  if (!RunTool(QStringLiteral("cjpeg"), Args, &out, EncodePnm(Image))) return {};
  return std::vector<uint8_t>(out.begin(), out.end());
}

// djpeg of JPEG bytes into a PNM image; false when djpeg failed.
inline bool DJpeg(const std::vector<uint8_t>& Jpeg, TPnm& Image, const QStringList& Args = {}) {
  QByteArray out;
  QByteArray in(reinterpret_cast<const char*>(Jpeg.data()), qsizetype(Jpeg.size()));
  if (!RunTool(QStringLiteral("djpeg"), QStringList{QStringLiteral("-pnm")} + Args, &out, in)) return false;
  return ParsePnm(out, Image);
}

inline std::vector<uint8_t> ReadFileBytes(const QString& Name) {
  return outside_tools::ToVector(outside_tools::ReadFileBytes(Name));
}

inline bool WriteFileBytes(const QString& Name, const std::vector<uint8_t>& Bytes) {
  return outside_tools::WriteFileBytes(Name, outside_tools::ToByteArray(Bytes));
}

inline std::vector<uint8_t> StreamBytes(TMemoryStream& Stream) {
  std::vector<uint8_t> out(size_t(Stream.Size()));
  Stream.SetPosition(0);
  if (!out.empty()) Stream.ReadBuffer(out.data(), int64_t(out.size()));
  return out;
}

// Bitmap coded by the library's own JPEG writer with the default parameters.
inline std::vector<uint8_t> WriteOurJpeg(TIEBitmap& Bitmap) {
  TMemoryStream out;
  TIOParams params;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEWriteJpegStream(&out, &Bitmap, &params, progress);
  return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
}

// The container's pixels as RGB (or grey for ie8g) bytes, rows top first.
inline TPnm BitmapToPnm(TIEBitmap& Bitmap) {
  TPnm img;
  img.Width = Bitmap.Width();
  img.Height = Bitmap.Height();
  const TIEPixelFormat pf = Bitmap.PixelFormat();
  img.Channels = pf == ie8g ? 1 : (pf == ieCMYK ? 4 : 3);
  img.Data.resize(size_t(img.Width) * size_t(img.Height) * size_t(img.Channels));
  for (int32_t y = 0; y < img.Height; y++) {
    const auto* src = static_cast<const uint8_t*>(Bitmap.Scanline(y));
    uint8_t* dst = img.Row(y);
    if (pf == ie24RGB) {
      for (int32_t x = 0; x < img.Width; x++) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    } else {
      std::memcpy(dst, src, size_t(img.Width) * size_t(img.Channels));
    }
  }
  return img;
}

// Fills an ie24RGB (or ie8g) container from an RGB (or grey) image.
inline void PnmToBitmap(const TPnm& Image, TIEBitmap& Bitmap) {
  Bitmap.Allocate(Image.Width, Image.Height, Image.Channels == 1 ? ie8g : ie24RGB, -1.0, 255);
  for (int32_t y = 0; y < Image.Height; y++) {
    auto* dst = static_cast<uint8_t*>(Bitmap.Scanline(y));
    const uint8_t* src = Image.Row(y);
    if (Image.Channels == 3) {
      for (int32_t x = 0; x < Image.Width; x++) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    } else {
      std::memcpy(dst, src, size_t(Image.Width));
    }
  }
}

// Our reader with the I/O front end's settings over bytes; the abort flag
// comes back in Aborted. Returns the rows decoded.
inline int32_t LoadBytes(const std::vector<uint8_t>& Jpeg, TIEBitmap& Bitmap, TIOParams& Params, bool& Aborted,
                         bool ParamsOnly = false) {
  TMemoryStream s;
  if (!Jpeg.empty()) s.WriteBuffer(Jpeg.data(), int64_t(Jpeg.size()));
  s.SetPosition(0);
  Aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(Aborted, true);
  return LoadJPEGStream(&s, &Bitmap, &Params, progress,
                        TJPEGReadOptions{.ParamsOnly = ParamsOnly, .NativePixelFormat = Params.NativePixelFormat});
}

// How a three-component test stream codes its samples, and which marker, if
// any, says so.
enum class TStreamCoding { YCbCrJfif, YCbCrBare, RGBAdobe, RGBBare };

// Image (three channels, red first) coded by the library itself at quality
// 95. The components are numbered 1, 2, 3, as most encoders number them, so
// that only a marker tells RGB samples from YCbCr ones; a bare stream has
// neither JFIF nor Adobe marker.
inline std::vector<uint8_t> EncodeStream(const TPnm& Image, TStreamCoding Coding) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  c.image_width = JDIMENSION(Image.Width);
  c.image_height = JDIMENSION(Image.Height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  const bool rgb = Coding == TStreamCoding::RGBAdobe || Coding == TStreamCoding::RGBBare;
  if (rgb) jpeg_set_colorspace(&c, JCS_RGB);
  jpeg_set_quality(&c, 95, TRUE);
  c.write_JFIF_header = Coding == TStreamCoding::YCbCrJfif;
  c.write_Adobe_marker = Coding == TStreamCoding::RGBAdobe;
  for (int k = 0; k < 3; k++) c.comp_info[k].component_id = k + 1;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  jpeg_start_compress(&c, TRUE);
  for (int32_t y = 0; y < Image.Height; y++) {
    JSAMPROW row = const_cast<JSAMPROW>(Image.Row(y));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  std::free(mem);
  return out;
}

// Largest absolute sample difference of two images of one size; -1 when
// their sizes differ.
inline int32_t MaxDifference(const TPnm& A, const TPnm& B) {
  if (A.Width != B.Width || A.Height != B.Height || A.Channels != B.Channels) return -1;
  int32_t m = 0;
  for (size_t i = 0; i < A.Data.size(); i++) m = std::max(m, std::abs(int32_t(A.Data[i]) - int32_t(B.Data[i])));
  return m;
}

// Mean absolute sample difference.
inline double MeanDifference(const TPnm& A, const TPnm& B) {
  if (A.Data.size() != B.Data.size() || A.Data.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < A.Data.size(); i++) sum += std::abs(int32_t(A.Data[i]) - int32_t(B.Data[i]));
  return sum / double(A.Data.size());
}

}  // namespace jpegtest

namespace jpegtest {

// A marker segment to splice into a JPEG.
struct TSegment {
  uint8_t Code;
  std::vector<uint8_t> Payload;
};

// The bytes of a text; a string_view literal ("a\0b"sv) keeps embedded zeros.
inline std::vector<uint8_t> Bytes(std::string_view Text) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(Text.data()),
                              reinterpret_cast<const uint8_t*>(Text.data()) + Text.size());
}

inline std::vector<uint8_t> SegmentBytes(const TSegment& S) {
  std::vector<uint8_t> out{0xFF, S.Code, uint8_t((S.Payload.size() + 2) >> 8), uint8_t((S.Payload.size() + 2) & 0xFF)};
  out.insert(out.end(), S.Payload.begin(), S.Payload.end());
  return out;
}

// Offset just after the leading SOI and the APP/COM segments that follow it
// (KeepLeading of them); the place where new segments go.
inline size_t SegmentOffset(const std::vector<uint8_t>& Jpeg, int KeepLeading) {
  size_t p = 2;
  for (int i = 0; i < KeepLeading && p + 4 <= Jpeg.size() && Jpeg[p] == 0xFF &&
                  ((Jpeg[p + 1] >= 0xE0 && Jpeg[p + 1] <= 0xEF) || Jpeg[p + 1] == 0xFE);
       i++)
    p += 2 + ((size_t(Jpeg[p + 2]) << 8) | Jpeg[p + 3]);
  return p;
}

// Jpeg with Segments inserted after its SOI and KeepLeading APP segments;
// with DropApp the APP/COM segments after those are removed.
inline std::vector<uint8_t> Splice(const std::vector<uint8_t>& Jpeg, const std::vector<TSegment>& Segments,
                                   int KeepLeading = 0, bool DropApp = false) {
  const size_t at = SegmentOffset(Jpeg, KeepLeading);
  size_t rest = at;
  if (DropApp) rest = SegmentOffset(Jpeg, 1000);
  std::vector<uint8_t> out(Jpeg.begin(), Jpeg.begin() + long(at));
  for (const TSegment& s : Segments) {
    const std::vector<uint8_t> b = SegmentBytes(s);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.insert(out.end(), Jpeg.begin() + long(std::max(rest, at)), Jpeg.end());
  return out;
}

// The marker codes of a JPEG's segments up to the first SOS, in order.
inline std::vector<uint8_t> SegmentCodes(const std::vector<uint8_t>& Jpeg) {
  std::vector<uint8_t> codes;
  size_t p = 2;
  while (p + 4 <= Jpeg.size() && Jpeg[p] == 0xFF) {
    const uint8_t code = Jpeg[p + 1];
    codes.push_back(code);
    if (code == 0xDA) break;
    p += 2 + ((size_t(Jpeg[p + 2]) << 8) | Jpeg[p + 3]);
  }
  return codes;
}

// The payloads of the segments with Code up to the first SOS.
inline std::vector<std::vector<uint8_t>> SegmentPayloads(const std::vector<uint8_t>& Jpeg, uint8_t Code) {
  std::vector<std::vector<uint8_t>> out;
  size_t p = 2;
  while (p + 4 <= Jpeg.size() && Jpeg[p] == 0xFF) {
    const uint8_t code = Jpeg[p + 1];
    if (code == 0xDA) break;
    const size_t len = (size_t(Jpeg[p + 2]) << 8) | Jpeg[p + 3];
    if (code == Code && p + 2 + len <= Jpeg.size())
      out.emplace_back(Jpeg.begin() + long(p + 4), Jpeg.begin() + long(p + 2 + len));
    p += 2 + len;
  }
  return out;
}

// Writes into the JFIF header of a cjpeg output (units at offset 13).
inline void SetJfifDensity(std::vector<uint8_t>& Jpeg, uint8_t Unit, uint16_t X, uint16_t Y) {
  Jpeg[13] = Unit;
  Jpeg[14] = uint8_t(X >> 8);
  Jpeg[15] = uint8_t(X);
  Jpeg[16] = uint8_t(Y >> 8);
  Jpeg[17] = uint8_t(Y);
}

// Runs exiftool on a copy of Jpeg with the assignments; empty on failure.
inline std::vector<uint8_t> ExifTool(const std::vector<uint8_t>& Jpeg, const QStringList& Assignments,
                                     const QString& Folder) {
  const QString in = Folder + QStringLiteral("/exiftool_in.jpg");
  const QString out = Folder + QStringLiteral("/exiftool_out.jpg");
  QFile::remove(out);
  if (!WriteFileBytes(in, Jpeg)) return {};
  if (!RunTool(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-o"), out} +
                                               Assignments + QStringList{in}))
    return {};
  return ReadFileBytes(out);
}

}  // namespace jpegtest
