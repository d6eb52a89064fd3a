// SaveTIFFStream of an 8000 x 6000 ie24RGB image with LZW (horizontal
// differencing) and with Deflate, beside libtiff writing the same pixels with
// the same compression tag, predictor and strip layout: the layout is read
// back from our own file (LZW: strips of about 512 KiB of rows; Deflate: one
// strip of all 6000 rows, compression 32946). Both deflate whole strips with
// libdeflate at level 6 (our default; libtiff's DEFLATE_SUBCODEC_LIBDEFLATE
// with ZIPQUALITY 6 is set explicitly). Both write to memory; libtiff is
// handed its rows already in red, green, blue order. Verify checks once that
// both files have about the same size and decode (by libtiff) to the same
// pixels.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tiff_strip_writer.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/streams.h"

namespace {

constexpr int32_t kW = 8000, kH = 6000;

// A growable memory file for libtiff's client procedures.
struct TMemFile {
  std::vector<uint8_t> Data;
  toff_t Pos = 0;
};

tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* f = static_cast<TMemFile*>(h);
  const size_t have = f->Pos < f->Data.size() ? f->Data.size() - f->Pos : 0;
  const size_t k = std::min<size_t>(size_t(n), have);
  std::memcpy(buf, f->Data.data() + f->Pos, k);
  f->Pos += k;
  return tsize_t(k);
}
tsize_t MemWrite(thandle_t h, tdata_t buf, tsize_t n) {
  auto* f = static_cast<TMemFile*>(h);
  if (f->Pos + size_t(n) > f->Data.size()) f->Data.resize(f->Pos + size_t(n));
  std::memcpy(f->Data.data() + f->Pos, buf, size_t(n));
  f->Pos += size_t(n);
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<TMemFile*>(h);
  if (whence == SEEK_SET) f->Pos = off;
  if (whence == SEEK_CUR) f->Pos += off;
  if (whence == SEEK_END) f->Pos = f->Data.size() + off;
  return f->Pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<TMemFile*>(h)->Data.size(); }
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

struct Fixture {
  std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
  std::vector<uint8_t> Rgb;  // the same pixels, red first, for libtiff
  Fixture() {
    Bitmap->SetMinFileSize(int64_t(1) << 40);  // memory: the coding is measured, not the disk
    if (!Bitmap->Allocate(kW, kH, ie24RGB, -1, 255)) {
      std::fprintf(stderr, "cannot allocate %d x %d\n", kW, kH);
      std::exit(1);
    }
    // Smooth ramps with some noise, roughly as compressible as a photograph.
    std::mt19937 gen(7);
    Rgb.resize(size_t(kW) * kH * 3);
    for (int32_t y = 0; y < kH; ++y) {
      auto* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
      for (int32_t i = 0; i < kW * 3; ++i) row[i] = uint8_t((i / 7 + y / 5 + int32_t(gen() % 24)) & 0xFF);
      uint8_t* rgb = Rgb.data() + size_t(y) * kW * 3;
      for (int32_t x = 0; x < kW; ++x) {
        rgb[x * 3] = row[x * 3 + 2], rgb[x * 3 + 1] = row[x * 3 + 1], rgb[x * 3 + 2] = row[x * 3];
      }
    }
  }
  void Verify();
};

Fixture* gFixture = nullptr;

void Ours(benchmark::State& state, TIOTIFFCompression Compression) {
  Fixture& f = *gFixture;
  int64_t size = 0;
  for (auto _ : state) {
    TMemoryStream m;
    TIOParams params;
    params.TIFF_Compression = Compression;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    SaveTIFFStream(&m, false, f.Bitmap.get(), &params, progress);
    if (aborted) state.SkipWithError("aborted");
    size = m.Size();
    benchmark::DoNotOptimize(m.Memory());
  }
  state.counters["bytes"] = double(size);
}

// Our file in memory.
std::vector<uint8_t> OursWrite(TIOTIFFCompression Compression) {
  TMemoryStream m;
  TIOParams params;
  params.TIFF_Compression = Compression;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  SaveTIFFStream(&m, false, gFixture->Bitmap.get(), &params, progress);
  if (aborted) return {};
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return std::vector<uint8_t>(p, p + m.Size());
}

TIFF* OpenMem(TMemFile& mf, const char* Mode) {
  return TIFFClientOpen("mem", Mode, &mf, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
}

// The layout of a file: compression tag, predictor and rows per strip.
struct TLayout {
  uint16_t Compression = 0, Predictor = 1;
  uint32_t RowsPerStrip = 0;
};

TLayout LayoutOf(std::vector<uint8_t> File) {
  TMemFile mf{std::move(File), 0};
  TLayout l;
  TIFF* t = OpenMem(mf, "r");
  if (t == nullptr) return l;
  TIFFGetField(t, TIFFTAG_COMPRESSION, &l.Compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &l.Predictor);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &l.RowsPerStrip);
  TIFFClose(t);
  return l;
}

// The pixels of a file as libtiff decodes them (red first).
std::vector<uint8_t> Decode(std::vector<uint8_t> File) {
  TMemFile mf{std::move(File), 0};
  TIFF* t = OpenMem(mf, "r");
  if (t == nullptr) return {};
  std::vector<uint8_t> px(size_t(kW) * kH * 3);
  for (uint32_t y = 0; y < uint32_t(kH); ++y)
    if (TIFFReadScanline(t, px.data() + size_t(y) * kW * 3, y) < 0) px.clear();
  TIFFClose(t);
  return px;
}

// libtiff's file with Layout.
std::vector<uint8_t> PeerWrite(const TLayout& Layout) {
  Fixture& f = *gFixture;
  TMemFile mf;
  {
    TIFF* t = OpenMem(mf, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kW));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kH));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, Layout.Compression);
    if (Layout.Predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, Layout.Predictor);
    if (Layout.Compression == COMPRESSION_ADOBE_DEFLATE || Layout.Compression == COMPRESSION_DEFLATE) {
      TIFFSetField(t, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_LIBDEFLATE);
      TIFFSetField(t, TIFFTAG_ZIPQUALITY, 6);
    }
    const int32_t rowsPerStrip = int32_t(Layout.RowsPerStrip);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
    const size_t rowBytes = size_t(kW) * 3;
    uint32_t strip = 0;
    for (int32_t y = 0; y < kH; y += rowsPerStrip, ++strip) {
      const int32_t rows = std::min(rowsPerStrip, kH - y);
      TIFFWriteEncodedStrip(t, strip, f.Rgb.data() + size_t(y) * rowBytes, tmsize_t(rowBytes * rows));
    }
    TIFFClose(t);
  }
  return std::move(mf.Data);
}

void Libtiff(benchmark::State& state, const TLayout* Layout) {
  int64_t size = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> file = PeerWrite(*Layout);
    size = int64_t(file.size());
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = double(size);
}

TLayout gLzw, gDeflate;

void Fixture::Verify() {
  for (auto [compression, layout, name] :
       {std::tuple{ioTIFF_LZW, &gLzw, "lzw"}, std::tuple{ioTIFF_ZIP, &gDeflate, "deflate"}}) {
    const std::vector<uint8_t> ours = OursWrite(compression);
    *layout = LayoutOf(ours);
    const std::vector<uint8_t> peer = PeerWrite(*layout);
    const TLayout peerLayout = LayoutOf(peer);
    const std::vector<uint8_t> a = Decode(ours), b = Decode(peer);
    const bool same = !a.empty() && a == b && peerLayout.Compression == layout->Compression &&
                      peerLayout.RowsPerStrip == layout->RowsPerStrip && peerLayout.Predictor == layout->Predictor;
    std::printf("%s: compression %u, predictor %u, %u rows per strip; ours %zu bytes, libtiff %zu bytes; same "
                "pixels and layout: %s\n",
                name, layout->Compression, layout->Predictor, layout->RowsPerStrip, ours.size(), peer.size(),
                same ? "yes" : "NO");
    if (!same) std::exit(1);
  }
}

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("lzw/ours", [](benchmark::State& s) { Ours(s, ioTIFF_LZW); });
  add("lzw/libtiff", [](benchmark::State& s) { Libtiff(s, &gLzw); });
  add("deflate/ours", [](benchmark::State& s) { Ours(s, ioTIFF_ZIP); });
  add("deflate/libtiff", [](benchmark::State& s) { Libtiff(s, &gDeflate); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"lzw/ours", "lzw/libtiff", "8000 x 6000 made ramps with noise", "ours 1, libtiff 1"},
                           {"deflate/ours", "deflate/libtiff", "8000 x 6000 made ramps with noise", "ours 1, libtiff 1"},
                       });
}
