// Decoding JPEG 2000 and WebP files held in memory: ours (LoadJ2000Stream,
// LoadWebPStream into a new TIEBitmap) beside the libraries' own calls on
// the same bytes. The OpenJPEG peer reads the header, decodes and
// interleaves the components into RGB rows, one thread like ours; the
// libwebp peer is WebPDecodeRGBA. Verify() checks once that both sides give
// the same pixels.
#include <benchmark/benchmark.h>

#include <openjpeg.h>
#include <webp/decode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/codecs/jpeg2000_codec.h"
#include "imaging/codecs/webp_codec.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

namespace {

constexpr int32_t kJ2W = 2000, kJ2H = 1500;
constexpr int32_t kWebPW = 4000, kWebPH = 3000;

[[noreturn]] void Die(const char* Why) {
  std::fprintf(stderr, "%s\n", Why);
  std::exit(1);
}

std::unique_ptr<TIEBitmap> MakeImage(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>();
  b->SetMinFileSize(int64_t(1) << 40);
  if (!b->Allocate(W, H, ie24RGB)) Die("cannot allocate");
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b->Scanline(y));
    for (int32_t x = 0; x < W; ++x) {
      row[3 * x] = uint8_t((x / 5 + y / 3) & 0xFF);
      row[3 * x + 1] = uint8_t((x + y) / 11);
      row[3 * x + 2] = uint8_t(((x * x + y * 7) >> 6) & 0xFF);
    }
  }
  return b;
}

std::vector<uint8_t> Encode(void (*Save)(TStream*, TIEBitmap*, TIOParams*, TProgressRec&), TIEBitmap* B,
                            TIOParams& P) {
  TMemoryStream m;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  Save(&m, B, &P, progress);
  if (aborted) Die("encoding failed");
  std::vector<uint8_t> out(size_t(m.Size()));
  m.SetPosition(0);
  m.ReadBuffer(out.data(), m.Size());
  return out;
}

bool DecodeOurs(void (*Load)(TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool), const std::vector<uint8_t>& F,
                TIEBitmap& B) {
  TReadOnlyMemoryStream in(F.data(), int64_t(F.size()));
  B.SetMinFileSize(int64_t(1) << 40);
  TIOParams p;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  Load(&in, &B, &p, progress, false);
  return !aborted;
}

// ---- The OpenJPEG peer ----

struct TMem {
  const std::vector<uint8_t>* Data;
  size_t Pos = 0;
};
OPJ_SIZE_T MemRead(void* d, OPJ_SIZE_T n, void* u) {
  auto* m = static_cast<TMem*>(u);
  if (m->Pos >= m->Data->size()) return OPJ_SIZE_T(-1);
  n = std::min<OPJ_SIZE_T>(n, m->Data->size() - m->Pos);
  std::memcpy(d, m->Data->data() + m->Pos, n);
  m->Pos += n;
  return n;
}
OPJ_OFF_T MemSkip(OPJ_OFF_T n, void* u) {
  auto* m = static_cast<TMem*>(u);
  m->Pos = size_t(std::clamp<OPJ_OFF_T>(OPJ_OFF_T(m->Pos) + n, 0, OPJ_OFF_T(m->Data->size())));
  return n;
}
OPJ_BOOL MemSeek(OPJ_OFF_T n, void* u) {
  static_cast<TMem*>(u)->Pos = size_t(n);
  return OPJ_TRUE;
}

// Decodes with OpenJPEG's own calls into interleaved RGB.
bool DecodeOpenJPEG(const std::vector<uint8_t>& F, std::vector<uint8_t>& Rgb) {
  TMem mem{&F};
  opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  opj_stream_set_user_data(s, &mem, nullptr);
  opj_stream_set_user_data_length(s, F.size());
  opj_stream_set_read_function(s, MemRead);
  opj_stream_set_skip_function(s, MemSkip);
  opj_stream_set_seek_function(s, MemSeek);
  opj_codec_t* c = opj_create_decompress(OPJ_CODEC_JP2);
  opj_dparameters_t dp;
  opj_set_default_decoder_parameters(&dp);
  opj_setup_decoder(c, &dp);
  opj_image_t* img = nullptr;
  bool ok = opj_read_header(s, c, &img) && opj_decode(c, s, img) && opj_end_decompress(c, s);
  if (ok) {
    const size_t n = size_t(img->comps[0].w) * img->comps[0].h;
    Rgb.resize(n * 3);
    const OPJ_INT32 *r = img->comps[0].data, *g = img->comps[1].data, *b = img->comps[2].data;
    for (size_t i = 0; i < n; ++i) Rgb[3 * i] = uint8_t(r[i]), Rgb[3 * i + 1] = uint8_t(g[i]), Rgb[3 * i + 2] = uint8_t(b[i]);
  }
  opj_image_destroy(img);
  opj_destroy_codec(c);
  opj_stream_destroy(s);
  return ok;
}

struct Fixture {
  std::vector<uint8_t> Jp2, WebP;
  Fixture() {
    auto j = MakeImage(kJ2W, kJ2H);
    TIOParams jp;
    jp.J2000_Rate = 0.1;  // a typical lossy file, ratio 10
    Jp2 = Encode(&SaveJP2Stream, j.get(), jp);
    auto w = MakeImage(kWebPW, kWebPH);
    TIOParams wp;
    wp.SetImageQuality(0.8);
    WebP = Encode(&SaveWebPStream, w.get(), wp);
  }
  void Verify() {
    TIEBitmap b;
    std::vector<uint8_t> rgb;
    if (!DecodeOurs(&LoadJ2000Stream, Jp2, b) || !DecodeOpenJPEG(Jp2, rgb)) Die("JPEG 2000 decoding failed");
    for (int32_t y = 0; y < kJ2H; ++y) {
      const auto* row = static_cast<const uint8_t*>(b.Scanline(y));
      for (int32_t x = 0; x < kJ2W; ++x) {
        const uint8_t* p = rgb.data() + (size_t(y) * kJ2W + x) * 3;
        if (row[3 * x] != p[2] || row[3 * x + 1] != p[1] || row[3 * x + 2] != p[0]) Die("JPEG 2000 pixels differ");
      }
    }
    TIEBitmap w;
    if (!DecodeOurs(&LoadWebPStream, WebP, w)) Die("WebP decoding failed");
    int width = 0, height = 0;
    uint8_t* rgba = WebPDecodeRGBA(WebP.data(), WebP.size(), &width, &height);
    if (!rgba || width != kWebPW || height != kWebPH) Die("libwebp decoding failed");
    for (int32_t y = 0; y < kWebPH; ++y) {
      const auto* row = static_cast<const uint8_t*>(w.Scanline(y));
      for (int32_t x = 0; x < kWebPW; ++x) {
        const uint8_t* p = rgba + (size_t(y) * kWebPW + x) * 4;
        if (row[3 * x] != p[2] || row[3 * x + 1] != p[1] || row[3 * x + 2] != p[0]) Die("WebP pixels differ");
      }
    }
    WebPFree(rgba);
  }
};

Fixture* gFixture = nullptr;

void J2000Ours(benchmark::State& state) {
  for (auto _ : state) {
    TIEBitmap b;
    if (!DecodeOurs(&LoadJ2000Stream, gFixture->Jp2, b)) state.SkipWithError("aborted");
    benchmark::DoNotOptimize(b.Scanline(0));
  }
}

void J2000OpenJPEG(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> rgb;
    if (!DecodeOpenJPEG(gFixture->Jp2, rgb)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(rgb.data());
  }
}

void WebPOurs(benchmark::State& state) {
  for (auto _ : state) {
    TIEBitmap b;
    if (!DecodeOurs(&LoadWebPStream, gFixture->WebP, b)) state.SkipWithError("aborted");
    benchmark::DoNotOptimize(b.Scanline(0));
  }
}

void WebPLibwebp(benchmark::State& state) {
  for (auto _ : state) {
    int w = 0, h = 0;
    uint8_t* rgba = WebPDecodeRGBA(gFixture->WebP.data(), gFixture->WebP.size(), &w, &h);
    if (!rgba) state.SkipWithError("failed");
    benchmark::DoNotOptimize(rgba);
    WebPFree(rgba);
  }
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("jpeg2000_decode/ours", J2000Ours);
  add("jpeg2000_decode/openjpeg", J2000OpenJPEG);
  add("webp_decode/ours", WebPOurs);
  add("webp_decode/libwebp", WebPLibwebp);
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"jpeg2000_decode/ours", "jpeg2000_decode/openjpeg", "the fixture's JPEG 2000 file in memory",
                            "ours 1, OpenJPEG 1"},
                           {"webp_decode/ours", "webp_decode/libwebp", "the fixture's WebP file in memory", "ours 1, libwebp 1"},
                       });
}
