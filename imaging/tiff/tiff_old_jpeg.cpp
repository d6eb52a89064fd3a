// TIFF old-style JPEG: JPEG streams rebuilt from old-scheme pages and decoded
// with the JPEG reader. Every piece is copied only as far as the stream
// holds it, and each decoding uses parameters of its own, so nothing of the
// embedded streams reaches the page's parameters.
#include "imaging/tiff/tiff_old_jpeg.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/tiff/tiff_reader_context.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Appends up to Count bytes found at Offset (counted from the stream base).
void CopyFromStream(TTIFFReaderContext& c, uint64_t Offset, uint64_t Count, TStream& Dest) {
  int64_t got = 0;
  const int64_t avail = c.AvailableAt(Offset, Count);
  if (avail <= 0) return;
  std::vector<uint8_t> buf = c.ReadBlock(Offset, uint64_t(avail), 0, got);
  if (got > 0) Dest.WriteBuffer(buf.data(), got);
}

// Bytes at Offset, zero-filled where the stream ends first.
std::vector<uint8_t> ReadTable(TTIFFReaderContext& c, uint64_t Offset, int64_t Count) {
  int64_t got = 0;
  std::vector<uint8_t> buf = c.ReadBlock(Offset, uint64_t(Count), Count, got);
  buf.resize(size_t(Count));
  return buf;
}

void PutWord(std::vector<uint8_t>& v, uint32_t w) {
  v.push_back(uint8_t(w >> 8));
  v.push_back(uint8_t(w));
}

// Whether a page of Width x Height 24-bit pixels is justified by the
// compressed bytes it has.
bool OldJPEGSizeJustified(TTIFFReaderContext& c, int64_t DataBytes) {
  const int64_t need = int64_t(std::max(c.ImageWidth, 0)) * std::max(c.ImageHeight, 0) * 3;
  return need <= kTIFFAlwaysAllowedBytes || need / kTIFFMaxExpansion <= DataBytes;
}

}  // namespace

void WriteJPEGSegment(TStream& Stream, uint8_t Marker, int32_t Length, const uint8_t* Data) {
  const uint8_t head[2] = {0xFF, Marker};
  Stream.WriteBuffer(head, 2);
  if (Length > 0) {
    const uint32_t n = uint32_t(Length) + 2;
    const uint8_t len[2] = {uint8_t(n >> 8), uint8_t(n)};
    Stream.WriteBuffer(len, 2);
    Stream.WriteBuffer(Data, Length);
  }
}

int32_t SumHuffmanCounts(const uint8_t* Counts) {
  int32_t s = 0;
  for (int i = 0; i < 16; ++i) s += Counts[i];
  return s;
}

void BuildOldJPEGStream(TIETIFFIFDReader& /*IFD*/, TTIFFReaderContext& c, TMemoryStream& Stream) {
  WriteJPEGSegment(Stream, 0xD8, 0, nullptr);
  const uint8_t app0[14] = {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 72, 0, 0};
  WriteJPEGSegment(Stream, 0xE0, 14, app0);
  int32_t n = 0;
  for (int32_t i = 0; i < 4 && c.JPEGQTables[i] > 0; ++i) {
    std::vector<uint8_t> seg{uint8_t(i)};
    const std::vector<uint8_t> t = ReadTable(c, uint64_t(c.JPEGQTables[i]), 64);
    seg.insert(seg.end(), t.begin(), t.end());
    WriteJPEGSegment(Stream, 0xDB, int32_t(seg.size()), seg.data());
    ++n;
  }
  std::vector<uint8_t> sof{8};
  PutWord(sof, uint32_t(c.ImageHeight) & 0xFFFF);
  PutWord(sof, uint32_t(c.ImageWidth) & 0xFFFF);
  sof.push_back(uint8_t(n));
  for (int32_t i = 0; i < n; ++i) {
    sof.push_back(uint8_t(i + 1));
    sof.push_back(0x11);
    sof.push_back(uint8_t(i));
  }
  WriteJPEGSegment(Stream, 0xC0, int32_t(sof.size()), sof.data());
  auto huffman = [&](int32_t Offset, uint8_t Id) {
    std::vector<uint8_t> seg{Id};
    const std::vector<uint8_t> counts = ReadTable(c, uint64_t(std::max(Offset, 0)), 16);
    seg.insert(seg.end(), counts.begin(), counts.end());
    const std::vector<uint8_t> sym =
        ReadTable(c, uint64_t(std::max(Offset, 0)) + 16, SumHuffmanCounts(counts.data()));
    seg.insert(seg.end(), sym.begin(), sym.end());
    WriteJPEGSegment(Stream, 0xC4, int32_t(seg.size()), seg.data());
  };
  for (int32_t i = 0; i < n; ++i) huffman(c.JPEGDCTables[i], uint8_t(i));
  for (int32_t i = 0; i < n; ++i) huffman(c.JPEGACTables[i], uint8_t(0x10 + i));
  std::vector<uint8_t> sos{uint8_t(n)};
  for (int32_t k = 0; k < n; ++k) {
    sos.push_back(uint8_t(k + 1));
    sos.push_back(uint8_t(k * 16 + k));
  }
  sos.push_back(0);
  sos.push_back(63);
  sos.push_back(0);
  WriteJPEGSegment(Stream, 0xDA, int32_t(sos.size()), sos.data());
  if (!c.TileOffsets.empty())
    CopyFromStream(c, c.TileOffsets[0], c.TileByteCounts.empty() ? 0 : c.TileByteCounts[0], Stream);
  WriteJPEGSegment(Stream, 0xD9, 0, nullptr);
}

void ReadOldStyleJPEG(TIETIFFIFDReader& IFD, TTIFFReaderContext& c, TIEBitmap* Bitmap, TProgressRec& Progress) {
  TIOParams params;
  if (c.StripByteCounts_Num > 0) {
    // One JPEG stream per strip.
    const int32_t rps = std::max(c.RowsPerStrip, 1);
    int64_t data = std::max(c.JPEGInterchangeFormatLength, 0);
    for (size_t i = 0; i < c.StripOffsets.size(); ++i)
      data += c.AvailableAt(c.StripOffsets[i], i < c.StripByteCounts.size() ? c.StripByteCounts[i] : 0);
    if (c.ImageWidth <= 0 || c.ImageHeight <= 0 || !OldJPEGSizeJustified(c, data) ||
        !Bitmap->Allocate(c.ImageWidth, c.ImageHeight, ie24RGB)) {
      ProgressSetAbort(Progress);
      return;
    }
    TIEBitmap tmp;
    // The first strip's leading marker segment, repeated before later strips.
    std::vector<uint8_t> lead;
    if (!c.StripOffsets.empty()) {
      int64_t got = 0;
      std::vector<uint8_t> head = c.ReadBlock(c.StripOffsets[0], 4, 4, got);
      if (got == 4) {
        const uint32_t L = (uint32_t(head[2]) << 8) | head[3];
        lead = c.ReadBlock(c.StripOffsets[0], L + 2, 0, got);
        lead.resize(size_t(got));
      }
    }
    const int32_t strips = c.StripOffsets_Num;
    for (int32_t i = 0; i < strips && size_t(i) < c.StripOffsets.size(); ++i) {
      if (int64_t(i) * rps >= c.ImageHeight) break;
      TMemoryStream ms;
      if (c.JPEGInterchangeFormatLength > 0)
        CopyFromStream(c, uint64_t(std::max(c.JPEGInterchangeFormat, 0)), uint64_t(c.JPEGInterchangeFormatLength),
                       ms);
      if (i > 0 && !lead.empty()) ms.WriteBuffer(lead.data(), int64_t(lead.size()));
      const uint64_t count = size_t(i) < c.StripByteCounts.size() ? c.StripByteCounts[size_t(i)] : 0;
      CopyFromStream(c, c.StripOffsets[size_t(i)], count, ms);
      ms.SetPosition(0);
      TProgressRec prog;
      if (strips == 1)
        prog = Progress;
      else
        prog.Aborting = Progress.Aborting;
      const int32_t rows = LoadJPEGStream(&ms, &tmp, &params, prog,
                                          TJPEGReadOptions{.ReadMetadata = false, .ReadICCProfile = false,
                                                           .MaxRows = rps, .NativePixelFormat = params.NativePixelFormat});
      if (rows > rps / 2 && ProgressAborted(Progress)) ProgressClearAbort(Progress);
      if (tmp.PixelFormat() != ie24RGB && tmp.Width() > 0) tmp.SetPixelFormat(ie24RGB);
      const int32_t y = i * rps;
      const int32_t w = std::min(c.ImageWidth, tmp.Width());
      const int32_t h = std::min({rps, tmp.Height(), c.ImageHeight - y});
      if (w > 0 && h > 0) tmp.CopyRectTo(Bitmap, 0, 0, 0, y, w, h);
      int32_t last = kProgressNoLast;
      ProgressReportChanged(Progress, int32_t(std::trunc(double(i) / strips * 100)), last);
    }
    return;
  }
  // The whole page as one stream.
  int64_t start;
  if (c.JPEGInterchangeFormat == 0 && !c.StripOffsets.empty()) {
    start = int64_t(std::min<uint64_t>(c.StripOffsets[0], INT64_MAX / 2));
  } else if (c.JPEGInterchangeFormat == 0 && c.TileOffsets_Num > 0 && c.JPEGQTables[0] != 0 &&
             c.JPEGDCTables[0] != 0 && c.JPEGACTables[0] != 0) {
    TMemoryStream ms;
    BuildOldJPEGStream(IFD, c, ms);
    if (!OldJPEGSizeJustified(c, ms.Size())) {
      ProgressSetAbort(Progress);
      return;
    }
    ms.SetPosition(0);
    LoadJPEGStream(&ms, Bitmap, &params, Progress,
                   TJPEGReadOptions{.ReadMetadata = false, .NativePixelFormat = params.NativePixelFormat});
    return;
  } else {
    start = std::max(c.JPEGInterchangeFormat, 0);
  }
  const int64_t total = c.StreamSize - c.StreamBase;
  if (start >= total) return;
  c.Stream->Seek(c.StreamBase + start, soBeginning);
  const int64_t len = JPEGStreamLength(c.Stream);
  if (len <= 0 || start + len > total) return;
  TMemoryStream ms;
  CopyFromStream(c, uint64_t(start), uint64_t(len), ms);
  ms.SetPosition(0);
  LoadJPEGStream(&ms, Bitmap, &params, Progress,
                 TJPEGReadOptions{.ReadMetadata = false, .NativePixelFormat = params.NativePixelFormat});
}
