// Camera raw decoding through LoadRAWStream beside LibRaw's own calls on the
// same DNG file in memory (2400 x 1600 Bayer samples with a 1200 x 800 JPEG
// preview): the full decode (open, unpack, process, make the image; quick
// interpolation, gamma 2.222 and no rotation on both sides) and the embedded preview
// (open, unpack the thumbnail, decode its JPEG with libjpeg). Ours also
// copies the file once, runs the metadata step and fills a TIEBitmap.
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <libraw/libraw.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/camera_raw/camera_raw.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"
#include "testsupport/dng_builder.h"

namespace {

constexpr int32_t kW = 2400, kH = 1600, kPW = 1200, kPH = 800;

std::vector<uint8_t> MakePreview() {
  TIEBitmap b;
  b.Allocate(kPW, kPH, ie24RGB);
  for (int32_t y = 0; y < kPH; ++y) {
    auto* row = static_cast<uint8_t*>(b.Scanline(y));
    for (int32_t x = 0; x < kPW; ++x) {
      row[3 * x] = uint8_t(x / 5), row[3 * x + 1] = uint8_t(y / 4), row[3 * x + 2] = uint8_t((x + y) / 8);
    }
  }
  TMemoryStream out;
  TIOParams params;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEWriteJpegStream(&out, &b, &params, progress);
  return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
}

struct Fixture {
  std::vector<uint8_t> Dng;
  Fixture() {
    dng_builder::TDngSpec spec;
    spec.Width = kW;
    spec.Height = kH;
    spec.PreviewJpeg = MakePreview();
    spec.PreviewWidth = kPW;
    spec.PreviewHeight = kPH;
    Dng = dng_builder::BuildDng(spec);
  }
  void Verify();
};

Fixture* gFixture = nullptr;

bool Ours(TIEBitmap& B, bool Preview) {
  TReadOnlyMemoryStream in(gFixture->Dng.data(), int64_t(gFixture->Dng.size()));
  TIOParams p;
  p.SetEnableAdjustOrientation(false);
  p.RAW_GetEmbeddedJpeg = Preview;
  p.RAW_EmbeddedJpegMinWidth = 800;
  p.RAW_EmbeddedJpegMinHeight = 800;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  LoadRAWStream(&in, &B, &p, progress, false);
  ProgressTakeFailure();
  return !aborted;
}

struct TMemImage {
  libraw_processed_image_t* Image = nullptr;
  ~TMemImage() { LibRaw::dcraw_clear_mem(Image); }
};

// LibRaw's own full decode; the image stays in Out.
bool PeerDecode(TMemImage& Out) {
  auto proc = std::make_unique<LibRaw>(0);
  proc->imgdata.params.user_qual = 0;
  proc->imgdata.params.user_flip = 0;
  proc->imgdata.params.gamm[0] = 1.0 / 2.222;  // RAW_Gamma's default
  proc->imgdata.params.gamm[1] = 4.5;
  if (proc->open_buffer(gFixture->Dng.data(), gFixture->Dng.size()) != 0 || proc->unpack() != 0 ||
      proc->dcraw_process() != 0)
    return false;
  int err = 0;
  Out.Image = proc->dcraw_make_mem_image(&err);
  return Out.Image != nullptr && err == 0;
}

// LibRaw's thumbnail decoded by libjpeg into interleaved RGB rows.
bool PeerPreview(std::vector<uint8_t>& Rgb, int& W, int& H) {
  auto proc = std::make_unique<LibRaw>(0);
  if (proc->open_buffer(gFixture->Dng.data(), gFixture->Dng.size()) != 0 || proc->unpack_thumb() != 0) return false;
  const libraw_thumbnail_t& t = proc->imgdata.thumbnail;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(t.thumb), t.tlength);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  W = int(cinfo.output_width);
  H = int(cinfo.output_height);
  Rgb.resize(size_t(W) * H * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = Rgb.data() + size_t(cinfo.output_scanline) * W * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

void Fixture::Verify() {
  TIEBitmap ours;
  TMemImage peer;
  if (!Ours(ours, false) || !PeerDecode(peer) || ours.Width() != peer.Image->width ||
      ours.Height() != peer.Image->height) {
    std::fprintf(stderr, "full decodes differ in size or failed\n");
    std::exit(1);
  }
  for (int32_t y = 0; y < ours.Height(); y += 53) {
    const auto* a = static_cast<const uint8_t*>(ours.Scanline(y));
    const uint8_t* b = peer.Image->data + size_t(y) * ours.Width() * 3;
    for (int32_t x = 0; x < ours.Width(); ++x)
      if (a[3 * x] != b[3 * x + 2] || a[3 * x + 1] != b[3 * x + 1] || a[3 * x + 2] != b[3 * x]) {
        std::fprintf(stderr, "full decodes differ at %d,%d\n", x, y);
        std::exit(1);
      }
  }
  TIEBitmap preview;
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  if (!Ours(preview, true) || !PeerPreview(rgb, w, h) || preview.Width() != w || preview.Height() != h) {
    std::fprintf(stderr, "previews differ in size or failed\n");
    std::exit(1);
  }
}

void DecodeOurs(benchmark::State& state) {
  for (auto _ : state) {
    TIEBitmap b;
    if (!Ours(b, false)) state.SkipWithError("aborted");
    benchmark::DoNotOptimize(b.Scanline(0));
  }
}

void DecodeLibRaw(benchmark::State& state) {
  for (auto _ : state) {
    TMemImage image;
    if (!PeerDecode(image)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(image.Image);
  }
}

void PreviewOurs(benchmark::State& state) {
  for (auto _ : state) {
    TIEBitmap b;
    if (!Ours(b, true)) state.SkipWithError("aborted");
    benchmark::DoNotOptimize(b.Scanline(0));
  }
}

void PreviewLibRaw(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!PeerPreview(rgb, w, h)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(rgb.data());
  }
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("decode/ours", DecodeOurs);
  add("decode/libraw", DecodeLibRaw);
  add("preview/ours", PreviewOurs);
  add("preview/libraw", PreviewLibRaw);
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"decode/ours", "decode/libraw", "2400 x 1600 DNG with a 1200 x 800 JPEG preview, in memory",
                            "both LibRaw, built with OpenMP, with its default threads"},
                           {"preview/ours", "preview/libraw", "the same DNG's embedded preview", "ours 1, LibRaw and libjpeg 1"},
                       });
}
