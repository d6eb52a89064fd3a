// Resampling, Gaussian blur and rotation beside libvips on one 6000 x 4000
// photograph-like ie24RGB image, with the same thread count on both sides:
// libvips' concurrency is set to the count our worker uses for that
// operation (the resampler splits rows over the worker pool; the blur and
// the rotations run on one thread).
//   resample to 1920 x 1280: IEResampleBitmap (rfNone, rfBilinear, rfBicubic,
//     rfLanczos3) against vips_resize with kernel nearest, linear, cubic and
//     lanczos3 (libvips' default gap, so it box-shrinks by an integer first);
//   Gaussian blur sigma 5: IEGaussianBlur against vips_gaussblur (its
//     default min_ampl 0.2, integer precision for uchar images);
//   90 degrees (counter-clockwise): IERotateBitmap in place against vips_rot
//     D270 (libvips turns clockwise);
//   17 degrees, bilinear: IERotate24To against vips_rotate (bilinear).
// libvips works from the same bytes in memory and writes its result to
// memory, so its lazy pipeline does all the work inside the timing. Before
// the rounds each pair's outputs are compared once (PSNR), and the peak
// memory of one resample is printed against its source and destination.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/processing_services.h"
#include "imaging/processing/gaussian_blur.h"
#include "imaging/processing/resample.h"
#include "imaging/processing/rotate.h"
#include "imaging/processing/worker_pool.h"

namespace {

constexpr int32_t kSrcW = 6000, kSrcH = 4000;
constexpr int32_t kDstW = 1920, kDstH = 1280;
constexpr double kSigma = 5.0, kAngle = 17.0;

// A packed copy of an ie24RGB container's rows (blue first; libvips does
// not care about the order of the bands for this work).
std::vector<uint8_t> Packed(TIEBitmap& B) {
  std::vector<uint8_t> out(size_t(B.Width()) * B.Height() * 3);
  for (int32_t y = 0; y < B.Height(); ++y)
    std::memcpy(out.data() + size_t(y) * B.Width() * 3, B.GetScanline(y), size_t(B.Width()) * 3);
  return out;
}

struct TVipsResult {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Bytes;
};

struct Fixture {
  std::unique_ptr<TIEBitmap> src = BenchImage(kSrcW, kSrcH);
  std::vector<uint8_t> packed;
  VipsImage* vsrc = nullptr;
  int32_t resampleThreads = 1;
  Fixture() {
    if (VIPS_INIT("vips_bench") != 0) {
      std::fprintf(stderr, "libvips does not start\n");
      std::exit(1);
    }
    PaintPhotoLike(*src);
    packed = Packed(*src);
    vsrc = vips_image_new_from_memory(packed.data(), packed.size(), kSrcW, kSrcH, 3, VIPS_FORMAT_UCHAR);
    resampleThreads = IEProcThreadCount(src.get());
  }
  ~Fixture() {
    if (vsrc != nullptr) g_object_unref(vsrc);
    vips_shutdown();
  }
  void Verify();
};

Fixture* gFixture = nullptr;

// Runs one libvips operation at Threads threads and writes its output to
// memory (which is where its lazy pipeline does the work).
template <class Op>
TVipsResult RunVips(int32_t Threads, Op&& Build) {
  vips_concurrency_set(Threads);
  VipsImage* out = nullptr;
  TVipsResult r;
  if (Build(gFixture->vsrc, &out) != 0 || out == nullptr) {
    std::fprintf(stderr, "libvips: %s\n", vips_error_buffer());
    std::exit(1);
  }
  size_t size = 0;
  void* mem = vips_image_write_to_memory(out, &size);
  r.Width = vips_image_get_width(out);
  r.Height = vips_image_get_height(out);
  if (mem != nullptr) r.Bytes.assign(static_cast<uint8_t*>(mem), static_cast<uint8_t*>(mem) + size);
  g_free(mem);
  g_object_unref(out);
  return r;
}

TVipsResult VipsResize(VipsKernel Kernel) {
  return RunVips(gFixture->resampleThreads, [Kernel](VipsImage* in, VipsImage** out) {
    return vips_resize(in, out, double(kDstW) / kSrcW, "vscale", double(kDstH) / kSrcH, "kernel", Kernel, nullptr);
  });
}
TVipsResult VipsBlur() {
  return RunVips(1, [](VipsImage* in, VipsImage** out) { return vips_gaussblur(in, out, kSigma, nullptr); });
}
TVipsResult VipsRot90() {
  return RunVips(1, [](VipsImage* in, VipsImage** out) { return vips_rot(in, out, VIPS_ANGLE_D270, nullptr); });
}
TVipsResult VipsRotate() {
  return RunVips(1, [](VipsImage* in, VipsImage** out) { return vips_rotate(in, out, kAngle, nullptr); });
}

std::unique_ptr<TIEBitmap> OurResize(TResampleFilter Filter) {
  auto dst = BenchImage(kDstW, kDstH);
  IEResampleBitmap(gFixture->src.get(), dst.get(), Filter, TIEProgressEvent(), nullptr);
  return dst;
}
std::unique_ptr<TIEBitmap> Copy() {
  auto b = BenchImage(kSrcW, kSrcH);
  b->Assign(gFixture->src.get());
  return b;
}
void OurBlur(TIEBitmap& B) { IEGaussianBlur(&B, kSigma, TIEProgressEvent(), nullptr); }
void OurRot90(TIEBitmap& B) {
  TIEProgressEvent none;
  IERotateBitmap(&B, 90, false, TRGB{0, 0, 0}, none, nullptr);
}
std::unique_ptr<TIEBitmap> OurRotate() {
  auto dst = BenchImage(1, 1);
  IERotate24To(gFixture->src.get(), dst.get(), kAngle, 0, ierBilinear, TIEProgressEvent(), nullptr);
  return dst;
}

// PSNR of ours against libvips' bytes; -1 when the sizes differ.
double Psnr(TIEBitmap& Ours, const TVipsResult& Peer) {
  if (Ours.Width() != Peer.Width || Ours.Height() != Peer.Height) return -1;
  double se = 0;
  const size_t row = size_t(Ours.Width()) * 3;
  for (int32_t y = 0; y < Ours.Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(Ours.GetScanline(y));
    const uint8_t* b = Peer.Bytes.data() + size_t(y) * row;
    for (size_t i = 0; i < row; ++i) se += double(a[i] - b[i]) * double(a[i] - b[i]);
  }
  return se == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (se / (double(row) * Ours.Height())));
}

long StatusKiB(const char* Key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  const size_t n = std::strlen(Key);
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, Key, n) == 0 && std::sscanf(line + n, ": %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

// The peak resident size of one bilinear resample beyond what the process
// held before it, plus the source, against source + destination. Writing
// 5 to clear_refs resets the peak to the current size.
void PrintResamplePeak() {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return;
  std::fputs("5", f);
  std::fclose(f);
  const long before = StatusKiB("VmRSS");
  { auto dst = OurResize(rfBilinear); }
  const long peak = StatusKiB("VmHWM");
  const double src = double(kSrcW) * kSrcH * 3 / 1024, dst = double(kDstW) * kDstH * 3 / 1024;
  if (before > 0 && peak > 0)
    std::printf("peak memory of one resample (source + what it added) / (source + destination): %.3f\n",
                (src + double(peak - before)) / (src + dst));
}

void Fixture::Verify() {
  std::printf("threads: resample %d (both sides), blur and rotations 1\n", resampleThreads);
  PrintResamplePeak();
  std::printf("Same work? PSNR of ours against libvips (dB):\n");
  struct {
    const char* Name;
    TResampleFilter Filter;
    VipsKernel Kernel;
  } kernels[] = {{"nearest", rfNone, VIPS_KERNEL_NEAREST},
                 {"bilinear", rfBilinear, VIPS_KERNEL_LINEAR},
                 {"bicubic", rfBicubic, VIPS_KERNEL_CUBIC},
                 {"lanczos", rfLanczos3, VIPS_KERNEL_LANCZOS3}};
  for (const auto& k : kernels) std::printf("  resample %-9s %6.2f\n", k.Name, Psnr(*OurResize(k.Filter), VipsResize(k.Kernel)));
  auto blurred = Copy();
  OurBlur(*blurred);
  std::printf("  blur sigma 5       %6.2f\n", Psnr(*blurred, VipsBlur()));
  auto turned = Copy();
  OurRot90(*turned);
  std::printf("  rotate 90          %6.2f\n", Psnr(*turned, VipsRot90()));
  auto rotated = OurRotate();
  const TVipsResult vr = VipsRotate();
  std::printf("  rotate 17 size     ours %d x %d, libvips %d x %d\n", rotated->Width(), rotated->Height(), vr.Width,
              vr.Height);
  std::fflush(stdout);
}

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  static const struct {
    const char* Ours;
    const char* Peer;
    TResampleFilter Filter;
    VipsKernel Kernel;
  } kResizes[] = {{"resize_nearest/ours", "resize_nearest/vips", rfNone, VIPS_KERNEL_NEAREST},
                  {"resize_bilinear/ours", "resize_bilinear/vips", rfBilinear, VIPS_KERNEL_LINEAR},
                  {"resize_bicubic/ours", "resize_bicubic/vips", rfBicubic, VIPS_KERNEL_CUBIC},
                  {"resize_lanczos/ours", "resize_lanczos/vips", rfLanczos3, VIPS_KERNEL_LANCZOS3}};
  for (const auto& r : kResizes) {
    const TResampleFilter filter = r.Filter;
    const VipsKernel kernel = r.Kernel;
    add(r.Ours, [filter](benchmark::State& s) {
      for (auto _ : s) benchmark::DoNotOptimize(OurResize(filter)->GetScanline(0));
    });
    add(r.Peer, [kernel](benchmark::State& s) {
      for (auto _ : s) benchmark::DoNotOptimize(VipsResize(kernel).Bytes.data());
    });
  }
  // The in-place operations work on a fresh copy, made outside the timing.
  auto inPlace = [](void (*Op)(TIEBitmap&)) {
    return [Op](benchmark::State& s) {
      for (auto _ : s) {
        s.PauseTiming();
        auto b = Copy();
        s.ResumeTiming();
        Op(*b);
        benchmark::DoNotOptimize(b->GetScanline(0));
      }
    };
  };
  add("blur/ours", inPlace(OurBlur));
  add("blur/vips", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(VipsBlur().Bytes.data());
  });
  add("rotate90/ours", inPlace(OurRot90));
  add("rotate90/vips", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(VipsRot90().Bytes.data());
  });
  add("rotate17/ours", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(OurRotate()->GetScanline(0));
  });
  add("rotate17/vips", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(VipsRotate().Bytes.data());
  });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"resize_nearest/ours", "resize_nearest/vips"},
                        {"resize_bilinear/ours", "resize_bilinear/vips"},
                        {"resize_bicubic/ours", "resize_bicubic/vips"},
                        {"resize_lanczos/ours", "resize_lanczos/vips"},
                        {"blur/ours", "blur/vips"},
                        {"rotate90/ours", "rotate90/vips"},
                        {"rotate17/ours", "rotate17/vips"}});
}
