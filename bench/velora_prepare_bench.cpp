// Velora's next-slide preparation of a camera-sized JPEG shot upright
// (6000 x 4000, EXIF orientation 6) for a 1920 x 1080 display: loaded,
// turned upright, fitted with the fast linear filter, beside libvips'
// vips_thumbnail into the same box (what `vipsthumbnail --size 1920x1080`
// does, auto-rotation on), written to memory instead of to a file.
//
// Both sides on 4 threads; libvips' operation cache is off so that a
// repeated call does the work again. Verify checks that both sides end
// upright and that ours fills the display's height.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "velora/slide_preparation.h"

namespace {

constexpr int32_t kW = 6000, kH = 4000;
constexpr int32_t kBoxW = 1920, kBoxH = 1080;
constexpr int kThreads = 4;

struct Fixture {
  QString path;
  Fixture() {
    if (VIPS_INIT("velora_prepare_bench") != 0) {
      std::fprintf(stderr, "libvips does not start\n");
      std::exit(1);
    }
    vips_cache_set_max(0);
    vips_concurrency_set(kThreads);
    IEGetGlobalSettings()->SetImageProcMaxThreads(kThreads);
    auto made = BenchImage(kW, kH);
    PaintPhotoLike(*made);
    path = QDir::tempPath() + QStringLiteral("/velora_prepare_bench_%1.jpg").arg(getpid());
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(made.get());
    io.Params()->SetEXIF_Orientation(6);
    io.Params()->EXIF_HasEXIFData = true;
    io.SaveToFile(path);
  }
  ~Fixture() {
    QFile::remove(path);
    vips_shutdown();
  }
  void Verify();
};

Fixture* gFixture = nullptr;

QSize Ours(const QString& Path) {
  TSlideRequest request;
  request.Path = Path;
  request.BoxWidth = kBoxW;
  request.BoxHeight = kBoxH;
  const TPreparedSlide slide = PrepareSlide(request);
  return slide.Ok ? slide.Image.size() : QSize();
}

QSize Peer(const QString& Path) {
  VipsImage* out = nullptr;
  if (vips_thumbnail(Path.toLocal8Bit().constData(), &out, kBoxW, "height", kBoxH, nullptr) != 0) return {};
  size_t size = 0;
  void* mem = vips_image_write_to_memory(out, &size);
  QSize r;
  if (mem != nullptr) r = QSize(vips_image_get_width(out), vips_image_get_height(out));
  g_free(mem);
  g_object_unref(out);
  return r;
}

void Fixture::Verify() {
  const QSize ours = Ours(path), peer = Peer(path);
  std::printf("slide: ours %d x %d, libvips %d x %d\n", ours.width(), ours.height(), peer.width(), peer.height());
  if (ours.height() <= ours.width() || peer.height() <= peer.width() || ours.height() != kBoxH) {
    std::fprintf(stderr, "a side did not turn the picture upright or fill the display's height\n");
    std::exit(1);
  }
}

void BM_OursSlide(benchmark::State& state) {
  for (auto _ : state)
    if (!Ours(gFixture->path).isValid()) state.SkipWithError("preparation failed");
}

void BM_VipsThumbnail(benchmark::State& state) {
  for (auto _ : state)
    if (!Peer(gFixture->path).isValid()) state.SkipWithError("vips_thumbnail failed");
}

void Register() {
  benchmark::RegisterBenchmark("BM_OursSlide", BM_OursSlide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
  benchmark::RegisterBenchmark("BM_VipsThumbnail", BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, Register,
                       {{"BM_OursSlide", "BM_VipsThumbnail", "24 MP JPEG, orientation 6, prepared for 1920 x 1080",
                         kThreads}});
}
