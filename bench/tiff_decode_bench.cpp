// Decoding an 8000 x 6000 RGB TIFF, uncompressed, LZW with horizontal
// predictor and Deflate, through LoadTIFFStream beside libtiff reading the
// same files with TIFFReadEncodedStrip into one buffer of the same layout
// (chunky 8-bit RGB). The files are written in setup by libtiff itself into
// a temporary folder; both readers read them from disk.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/tiff/tiff_streams.h"
#include "platform/rtl/streams.h"

namespace {

constexpr uint32_t kW = 8000, kH = 6000;
constexpr uint32_t kRowsPerStrip = 8;

struct Fixture {
  QTemporaryDir dir;
  std::string none, lzw, zip;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(size_t(kW) * kH * 3);

  Fixture() {
    std::vector<uint8_t> pixels(size_t(kW) * kH * 3);
    std::mt19937 gen(11);
    // Smooth content with a little noise, as photographs compress.
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t i = 0; i < kW * 3; ++i)
        pixels[size_t(y) * kW * 3 + i] = uint8_t((i / 9 + y / 7 + (gen() % 8)) & 0xFF);
    none = Write("none.tif", COMPRESSION_NONE, 1, pixels);
    lzw = Write("lzw.tif", COMPRESSION_LZW, 2, pixels);
    zip = Write("zip.tif", COMPRESSION_ADOBE_DEFLATE, 1, pixels);
  }

  std::string Write(const char* Name, uint16_t Compression, uint16_t Predictor, const std::vector<uint8_t>& Pixels) {
    const std::string path = (dir.path() + "/" + Name).toStdString();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) std::exit(1);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, Compression);
    if (Compression != COMPRESSION_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, Predictor);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    const tsize_t stripBytes = tsize_t(kW) * 3 * kRowsPerStrip;
    for (uint32_t s = 0; s * kRowsPerStrip < kH; ++s) {
      const uint32_t rows = std::min(kRowsPerStrip, kH - s * kRowsPerStrip);
      TIFFWriteEncodedStrip(t, s, const_cast<uint8_t*>(Pixels.data()) + size_t(s) * size_t(stripBytes),
                            tsize_t(kW) * 3 * rows);
    }
    TIFFClose(t);
    return path;
  }
};

Fixture* gFixture = nullptr;

void Ours(benchmark::State& state, const std::string* Path) {
  TIEBitmap bitmap;
  bitmap.SetMinFileSize(int64_t(1) << 40);  // memory: the decoding is measured, not the disk
  for (auto _ : state) {
    TFileStream file(QString::fromStdString(*Path), fmOpenRead);
    TIEBufferedReadStream stream(&file, 65536, true);
    TIOParams params;
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    std::unique_ptr<TIEMask> mask;
    int32_t pages = 0;
    LoadTIFFStream(&bitmap, &stream, pages, &params, progress, false, mask, true, false, false, false);
    if (aborting || bitmap.Width() != int32_t(kW)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(bitmap.Scanline(0));
  }
}

void LibTiff(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    TIFF* t = TIFFOpen(Path->c_str(), "r");
    if (t == nullptr) {
      state.SkipWithError("open failed");
      break;
    }
    const tstrip_t strips = TIFFNumberOfStrips(t);
    const tsize_t stripSize = TIFFStripSize(t);
    uint8_t* out = gFixture->buffer.data();
    for (tstrip_t s = 0; s < strips; ++s) {
      const tsize_t got = TIFFReadEncodedStrip(t, s, out, stripSize);
      if (got < 0) break;
      out += got;
    }
    TIFFClose(t);
    benchmark::ClobberMemory();
  }
}

void Register() {
  Fixture& f = *gFixture;
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("none/ours", [&f](benchmark::State& s) { Ours(s, &f.none); });
  add("none/libtiff", [&f](benchmark::State& s) { LibTiff(s, &f.none); });
  add("lzw_pred/ours", [&f](benchmark::State& s) { Ours(s, &f.lzw); });
  add("lzw_pred/libtiff", [&f](benchmark::State& s) { LibTiff(s, &f.lzw); });
  add("deflate/ours", [&f](benchmark::State& s) { Ours(s, &f.zip); });
  add("deflate/libtiff", [&f](benchmark::State& s) { LibTiff(s, &f.zip); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"none/ours", "none/libtiff"},
                           {"lzw_pred/ours", "lzw_pred/libtiff"},
                           {"deflate/ours", "deflate/libtiff"},
                       });
}
