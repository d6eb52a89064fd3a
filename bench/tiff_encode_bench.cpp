// SaveTIFFStream of an 8000 x 6000 ie24RGB image with LZW (horizontal
// differencing) and with Deflate, beside libtiff writing the same pixels with
// the same compression, predictor, strip layout and zlib level. Both write to
// memory; libtiff is handed its rows already in red, green, blue order. The
// ratios ours / libtiff are printed at the end. Debian's libtiff deflates
// whole strips with libdeflate by default; "libtiff_zlib" makes it use zlib,
// the library our writer uses, so that pair compares the same coder.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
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

void Libtiff(benchmark::State& state, uint16_t Compression, uint16_t Predictor, bool Zlib = false) {
  Fixture& f = *gFixture;
  // The strips ours writes: about 512 KiB of rows each, Deflate one strip.
  int32_t rowsPerStrip = 0;
  TIFFPlanStrips(f.Bitmap->RowLen(), kH, Compression, 0, rowsPerStrip);
  int64_t size = 0;
  for (auto _ : state) {
    TMemFile mf;
    TIFF* t = TIFFClientOpen("mem", "w", &mf, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kW));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kH));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, Compression);
    if (Predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, Predictor);
    if (Zlib) TIFFSetField(t, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
    const size_t rowBytes = size_t(kW) * 3;
    uint32_t strip = 0;
    for (int32_t y = 0; y < kH; y += rowsPerStrip, ++strip) {
      const int32_t rows = std::min(rowsPerStrip, kH - y);
      TIFFWriteEncodedStrip(t, strip, f.Rgb.data() + size_t(y) * rowBytes, tmsize_t(rowBytes * rows));
    }
    TIFFClose(t);
    size = int64_t(mf.Data.size());
    benchmark::DoNotOptimize(mf.Data.data());
  }
  state.counters["bytes"] = double(size);
}

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("lzw/ours", [](benchmark::State& s) { Ours(s, ioTIFF_LZW); });
  add("lzw/libtiff", [](benchmark::State& s) { Libtiff(s, COMPRESSION_LZW, PREDICTOR_HORIZONTAL); });
  add("deflate/ours", [](benchmark::State& s) { Ours(s, ioTIFF_ZIP); });
  add("deflate/libtiff", [](benchmark::State& s) { Libtiff(s, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE); });
  add("deflate/libtiff_zlib",
      [](benchmark::State& s) { Libtiff(s, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE, true); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"lzw/ours", "lzw/libtiff"},
                           {"deflate/ours", "deflate/libtiff"},
                           {"deflate/ours", "deflate/libtiff_zlib"},
                       });
}
