// The Viewer's preview of a camera-sized JPEG shot upright (6000 x 4000,
// EXIF orientation 6) at fit zoom into a 1920 x 1080 view, beside libvips'
// vips_thumbnail into 1920 x 1080 (what `vipsthumbnail --size 1920x1080`
// does, auto-rotation on), written to memory instead of to a file.
//
// Ours makes the library calls the preview makes: the size read first (the
// preview refuses a picture too large for memory before decoding), then the
// load with the view's box, turned as the picture will stand, as the target
// of the JPEG scale's automatic choice, then the turn the EXIF orientation
// asks for. Drawing the result
// at fit zoom is the view's painting and is left out; libvips resizes to
// the exact box, which is more work than ours does here.
//
// Both sides on 4 threads (ours through ImageProcMaxThreads, libvips'
// through vips_concurrency_set); libvips' operation cache is off so that a
// repeated call does the work again. Verify checks that both sides end
// upright (taller than wide) and that ours fills the view's box.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/format_options.h"
#include "imaging/settings/ie_global_settings.h"
#include "viewer/core/preview_rules.h"

namespace {

constexpr int32_t kW = 6000, kH = 4000;
constexpr int32_t kViewW = 1920, kViewH = 1080;
constexpr int kThreads = 4;

struct TSize {
  int32_t Width = 0, Height = 0;
};

struct Fixture {
  QString path;
  Fixture() {
    if (VIPS_INIT("preview_bench") != 0) {
      std::fprintf(stderr, "libvips does not start\n");
      std::exit(1);
    }
    vips_cache_set_max(0);
    vips_concurrency_set(kThreads);
    IEGetGlobalSettings()->SetImageProcMaxThreads(kThreads);
    auto made = BenchImage(kW, kH);
    PaintPhotoLike(*made);
    path = QDir::tempPath() + QStringLiteral("/preview_bench_%1.jpg").arg(getpid());
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(made.get());
    io.Params()->SetEXIF_Orientation(6);
    io.Params()->EXIF_HasEXIFData = true;
    io.SaveToFile(path);
    TVazuzAdIO probe;
    if (!probe.ParamsFromFile(path, false) || probe.Params()->EXIF_Orientation() != 6) {
      std::fprintf(stderr, "the made JPEG does not carry EXIF orientation 6\n");
      std::exit(1);
    }
  }
  ~Fixture() {
    QFile::remove(path);
    vips_shutdown();
  }
  void Verify();
};

Fixture* gFixture = nullptr;

TSize OursPreview(const QString& Path) {
  TVazuzAdIO probe;
  if (!probe.ParamsFromFile(Path, false)) return {};
  TVazuzAdIO io;
  TIOParams* params = io.Params();
  // The automatic reduction is chosen for the box the picture fills once
  // turned, as the preview chooses it.
  const TPreviewBox box = PreviewDecodeBox(kViewW, kViewH, probe.Params()->EXIF_Orientation(), true);
  params->SetWidth(box.Width);
  params->SetHeight(box.Height);
  params->JPEG_Scale = ioJPEG_AUTOCALC;
  if (!io.LoadFromFile(Path, true)) return {};
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(io.IEBitmap());
  // Orientation 6: the camera was turned clockwise, so the picture turns back.
  if (params->EXIF_Orientation() == 6) proc.Rotate(270, ierFast, TColor(-1));
  return {io.IEBitmap()->Width(), io.IEBitmap()->Height()};
}

TSize PeerPreview(const QString& Path) {
  VipsImage* out = nullptr;
  if (vips_thumbnail(Path.toLocal8Bit().constData(), &out, kViewW, "height", kViewH, nullptr) != 0) return {};
  size_t size = 0;
  void* mem = vips_image_write_to_memory(out, &size);
  TSize r;
  if (mem != nullptr) r = {vips_image_get_width(out), vips_image_get_height(out)};
  g_free(mem);
  g_object_unref(out);
  return r;
}

void Fixture::Verify() {
  const TSize ours = OursPreview(path), peer = PeerPreview(path);
  std::printf("preview: ours %d x %d (the view draws it at fit zoom), libvips %d x %d\n", ours.Width, ours.Height,
              peer.Width, peer.Height);
  if (ours.Height <= ours.Width || peer.Height <= peer.Width) {
    std::fprintf(stderr, "a side did not turn the picture upright\n");
    std::exit(1);
  }
  if (ours.Height < kViewH) {
    std::fprintf(stderr, "ours decoded smaller than the view it fills\n");
    std::exit(1);
  }
}

void BM_OursPreview(benchmark::State& state) {
  for (auto _ : state)
    if (OursPreview(gFixture->path).Width == 0) state.SkipWithError("preview failed");
}

void BM_VipsThumbnail(benchmark::State& state) {
  for (auto _ : state)
    if (PeerPreview(gFixture->path).Width == 0) state.SkipWithError("vips_thumbnail failed");
}

void Register() {
  benchmark::RegisterBenchmark("BM_OursPreview", BM_OursPreview)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
  benchmark::RegisterBenchmark("BM_VipsThumbnail", BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, Register,
                       {{"BM_OursPreview", "BM_VipsThumbnail", "24 MP JPEG, orientation 6, into 1920 x 1080",
                         kThreads}});
}
