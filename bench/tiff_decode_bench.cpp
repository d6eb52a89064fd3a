// Decoding an 8000 x 6000 RGB TIFF, uncompressed, LZW with horizontal
// predictor and Deflate (128 rows per strip, libtiff's default Deflate
// level), through TVazuzAdIO::LoadFromFile (the path our users take: content
// detection, its 8 KiB buffered file reading, the TIFF reader into a new
// container) beside libtiff reading the same files with TIFFOpen and
// TIFFReadEncodedStrip into a new buffer of the same layout (chunky 8-bit RGB;
// libtiff reads through its own file handle, memory-mapped where it can).
// The files are written in setup by libtiff itself into a temporary folder;
// both readers read them from disk, and Verify checks once that both give
// the same pixels. The photo pairs read a real photograph at the same size
// and layout (bench/prepare-photos: tiffcp -c lzw:2 and -c zip, 128 rows a
// strip), whose short LZW strings the gradient does not have, and the
// headline pairs that same photograph with the grain of a camera at high
// sensitivity, as tiffcp writes it: LZW with the horizontal predictor, and
// Deflate with and without it. Both sides decode on one thread; the first
// call of each is timed apart (cold).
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

#include "bench/bench_photos.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"

namespace {

constexpr uint32_t kW = 8000, kH = 6000;
constexpr uint32_t kRowsPerStrip = 128;

struct Fixture {
  QTemporaryDir dir;
  std::string none, lzw, zip;
  std::string photoLzw = BenchPhoto("photo_lzw.tif"), photoZip = BenchPhoto("photo_deflate.tif"),
              noisyLzw = BenchPhoto("photo_noisy_lzw.tif"), noisyZipPred = BenchPhoto("photo_noisy_deflate_pred.tif"),
              noisyZip = BenchPhoto("photo_noisy_deflate.tif");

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

  // Both readers give the same pixels (ours blue first, libtiff red first).
  void Verify();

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

bool OursLoad(const std::string& Path, TVazuzAdIO& io);
bool LibTiffRead(const std::string& Path, uint8_t* Out);

void Fixture::Verify() {
  for (const std::string* path : {&none, &lzw, &zip, &photoLzw, &photoZip, &noisyLzw, &noisyZipPred, &noisyZip}) {
    TVazuzAdIO io;
    bool loaded = false, read = false;
    const double oursCold = ColdCall([&] { loaded = OursLoad(*path, io); });
    // A new buffer, as the timed reads get: its pages are part of the call.
    std::unique_ptr<uint8_t[]> fresh;
    const double peerCold = ColdCall([&] {
      fresh.reset(new uint8_t[size_t(kW) * kH * 3]);
      read = LibTiffRead(*path, fresh.get());
    });
    std::printf("cold first call, %s: ours %.1f ms, libtiff %.1f ms\n", path->c_str(), oursCold, peerCold);
    bool same = loaded && read && io.IEBitmap()->Height() == int32_t(kH);
    for (uint32_t y = 0; same && y < kH; ++y) {
      const auto* a = static_cast<const uint8_t*>(io.IEBitmap()->Scanline(int32_t(y)));
      const uint8_t* b = fresh.get() + size_t(y) * kW * 3;
      for (uint32_t x = 0; same && x < kW; ++x)
        same = a[3 * x] == b[3 * x + 2] && a[3 * x + 1] == b[3 * x + 1] && a[3 * x + 2] == b[3 * x];
    }
    std::printf("same pixels, %s: %s\n", path->c_str(), same ? "yes" : "NO");
    if (!same) std::exit(1);
  }
}

// The users' load: a new component per file, as a viewer opens one.
bool OursLoad(const std::string& Path, TVazuzAdIO& io) {
  io.IEBitmap()->SetMinFileSize(int64_t(1) << 40);  // memory: the decoding is measured, not the disk
  return io.LoadFromFile(QString::fromStdString(Path)) && io.IEBitmap()->Width() == int32_t(kW);
}

void Ours(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    TVazuzAdIO io;
    if (!OursLoad(*Path, io)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(io.IEBitmap()->Scanline(0));
  }
}

bool LibTiffRead(const std::string& Path, uint8_t* Out) {
  TIFF* t = TIFFOpen(Path.c_str(), "r");
  if (t == nullptr) return false;
  const tstrip_t strips = TIFFNumberOfStrips(t);
  const tsize_t stripSize = TIFFStripSize(t);
  bool ok = true;
  for (tstrip_t s = 0; s < strips && ok; ++s) {
    const tsize_t got = TIFFReadEncodedStrip(t, s, Out, stripSize);
    ok = got >= 0;
    Out += got;
  }
  TIFFClose(t);
  return ok;
}

// A new buffer per file, as our load makes a new container.
void LibTiff(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(kW) * kH * 3]);
    if (!LibTiffRead(*Path, pixels.get())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(pixels.get());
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
  add("photo_lzw_pred/ours", [&f](benchmark::State& s) { Ours(s, &f.photoLzw); });
  add("photo_lzw_pred/libtiff", [&f](benchmark::State& s) { LibTiff(s, &f.photoLzw); });
  add("photo_deflate/ours", [&f](benchmark::State& s) { Ours(s, &f.photoZip); });
  add("photo_noisy_lzw_pred/ours", [&f](benchmark::State& s) { Ours(s, &f.noisyLzw); });
  add("photo_noisy_lzw_pred/libtiff", [&f](benchmark::State& s) { LibTiff(s, &f.noisyLzw); });
  add("photo_deflate/libtiff", [&f](benchmark::State& s) { LibTiff(s, &f.photoZip); });
  add("photo_noisy_deflate_pred/ours", [&f](benchmark::State& s) { Ours(s, &f.noisyZipPred); });
  add("photo_noisy_deflate_pred/libtiff", [&f](benchmark::State& s) { LibTiff(s, &f.noisyZipPred); });
  add("photo_noisy_deflate/ours", [&f](benchmark::State& s) { Ours(s, &f.noisyZip); });
  add("photo_noisy_deflate/libtiff", [&f](benchmark::State& s) { LibTiff(s, &f.noisyZip); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"none/ours", "none/libtiff", "gradient with grain, 8000 x 6000 RGB, uncompressed", "ours 1, libtiff 1"},
                           {"lzw_pred/ours", "lzw_pred/libtiff", "the gradient, LZW + predictor", "ours 1, libtiff 1"},
                           {"deflate/ours", "deflate/libtiff", "the gradient, Deflate", "ours 1, libtiff 1"},
                           {"photo_lzw_pred/ours", "photo_lzw_pred/libtiff",
                            "photo_lzw.tif (mate-backgrounds Elephants_5640x3172.jpg tiled to 8000 x 6000), LZW + predictor",
                            "ours 1, libtiff 1"},
                           {"photo_deflate/ours", "photo_deflate/libtiff", "photo_deflate.tif (the same photo), Deflate",
                            "ours 1, libtiff 1"},
                           {"photo_noisy_lzw_pred/ours", "photo_noisy_lzw_pred/libtiff",
                            "photo_noisy_lzw.tif (the same photo with high-sensitivity grain), LZW + predictor",
                            "ours 1, libtiff 1"},
                           {"photo_noisy_deflate_pred/ours", "photo_noisy_deflate_pred/libtiff",
                            "photo_noisy_deflate_pred.tif (the grainy photo), Deflate + predictor", "ours 1, libtiff 1"},
                           {"photo_noisy_deflate/ours", "photo_noisy_deflate/libtiff",
                            "photo_noisy_deflate.tif (the grainy photo), Deflate, no predictor", "ours 1, libtiff 1"},
                       });
}
