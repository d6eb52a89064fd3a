// LoadPNGStream and SavePNGStream of an 8-bit RGBA 4000 x 3000 image beside
// libpng's own row reading and writing of the same file and pixels, with the
// same deflate level and row filters. Both work in memory; ours splits the
// samples into the 24-bit image and its alpha channel (and joins them when
// writing), libpng hands over interleaved rows. Rounds alternate between the
// two sides; the ratios ours / libpng of the medians are printed at the end.
// Each decode fills a newly allocated image on both sides.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/png_writer.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr int kLevel = 5;  // PNG_Compression's default

struct TBuffer {
  const std::vector<uint8_t>* In = nullptr;
  size_t Pos = 0;
  std::vector<uint8_t> Out;
};

void ReadMem(png_structp p, png_bytep d, size_t n) {
  auto* b = static_cast<TBuffer*>(png_get_io_ptr(p));
  if (b->Pos + n > b->In->size()) png_error(p, "short");
  std::memcpy(d, b->In->data() + b->Pos, n);
  b->Pos += n;
}
void WriteMem(png_structp p, png_bytep d, size_t n) {
  auto* b = static_cast<TBuffer*>(png_get_io_ptr(p));
  b->Out.insert(b->Out.end(), d, d + n);
}
void FlushMem(png_structp) {}

struct Fixture {
  std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
  std::vector<uint8_t> Rgba;  // the same pixels interleaved, red first
  std::vector<uint8_t> Png;   // the file both decode
  Fixture() {
    Bitmap->SetMinFileSize(int64_t(1) << 40);
    if (!Bitmap->Allocate(kW, kH, ie24RGB, -1, 255)) {
      std::fprintf(stderr, "cannot allocate\n");
      std::exit(1);
    }
    TIEBitmap* alpha = Bitmap->AlphaChannel();
    std::mt19937 gen(11);
    Rgba.resize(size_t(kW) * kH * 4);
    for (int32_t y = 0; y < kH; ++y) {
      auto* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
      auto* a = static_cast<uint8_t*>(alpha->Scanline(y));
      uint8_t* out = Rgba.data() + size_t(y) * kW * 4;
      for (int32_t x = 0; x < kW; ++x) {
        const uint8_t r = uint8_t((x / 9 + y / 7 + int(gen() % 16)) & 0xFF), g = uint8_t((x + y) / 13), b = uint8_t(y / 12);
        const uint8_t av = uint8_t(x < 200 ? x : 255);
        row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r, a[x] = av;
        out[4 * x] = r, out[4 * x + 1] = g, out[4 * x + 2] = b, out[4 * x + 3] = av;
      }
    }
    alpha->SetFull(false);
    TMemoryStream m;
    TIOParams params;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    SavePNGStream(&m, Bitmap.get(), &params, progress);
    Png.resize(size_t(m.Size()));
    m.SetPosition(0);
    m.ReadBuffer(Png.data(), m.Size());
    // Both sides must give the same pixels.
    TIEBitmap back;
    TIOParams p2;
    TReadOnlyMemoryStream in(Png.data(), int64_t(Png.size()));
    LoadPNGStream(&in, &back, &p2, progress, false);
    for (int32_t y = 0; y < kH; y += 97)
      if (std::memcmp(back.Scanline(y), Bitmap->Scanline(y), size_t(kW) * 3) != 0 ||
          std::memcmp(back.AlphaChannel()->Scanline(y), alpha->Scanline(y), size_t(kW)) != 0) {
        std::fprintf(stderr, "round trip differs at row %d\n", y);
        std::exit(1);
      }
  }
};

Fixture* gFixture = nullptr;

void DecodeOurs(benchmark::State& state) {
  for (auto _ : state) {
    TReadOnlyMemoryStream in(gFixture->Png.data(), int64_t(gFixture->Png.size()));
    TIEBitmap b;
    b.SetMinFileSize(int64_t(1) << 40);
    TIOParams p;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    LoadPNGStream(&in, &b, &p, progress, false);
    if (aborted) state.SkipWithError("aborted");
    benchmark::DoNotOptimize(b.Scanline(0));
  }
}

void DecodeLibpng(benchmark::State& state) {
  for (auto _ : state) {
    // A new image each round, as ours gets: fresh pages, not a warm buffer.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(kW) * kH * 4]);
    TBuffer buf;
    buf.In = &gFixture->Png;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_read_fn(p, &buf, ReadMem);
    png_read_info(p, info);
    png_read_update_info(p, info);
    for (int32_t y = 0; y < kH; ++y) png_read_row(p, pixels.get() + size_t(y) * kW * 4, nullptr);
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    benchmark::DoNotOptimize(pixels.get());
  }
}

void EncodeOurs(benchmark::State& state) {
  int64_t size = 0;
  for (auto _ : state) {
    TMemoryStream m;
    TIOParams params;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    SavePNGStream(&m, gFixture->Bitmap.get(), &params, progress);
    if (aborted) state.SkipWithError("aborted");
    size = m.Size();
  }
  state.counters["bytes"] = double(size);
}

void EncodeLibpng(benchmark::State& state) {
  int64_t size = 0;
  for (auto _ : state) {
    TBuffer buf;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(p, &buf, WriteMem, FlushMem);
    png_set_IHDR(p, info, kW, kH, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(p, kLevel);
    png_write_info(p, info);
    for (int32_t y = 0; y < kH; ++y) png_write_row(p, gFixture->Rgba.data() + size_t(y) * kW * 4);
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    size = int64_t(buf.Out.size());
  }
  state.counters["bytes"] = double(size);
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  };
  add("decode/ours", DecodeOurs);
  add("decode/libpng", DecodeLibpng);
  add("encode/ours", EncodeOurs);
  add("encode/libpng", EncodeLibpng);
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"decode/ours", "decode/libpng"},
                           {"encode/ours", "encode/libpng"},
                       });
}
