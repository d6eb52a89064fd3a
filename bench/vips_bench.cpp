// Resampling, Gaussian blur and rotation beside libvips, at 1 and at 4
// threads on both sides (our worker count through ImageProcMaxThreads,
// libvips' through vips_concurrency_set), on two ie24RGB inputs: a made
// 6000 x 4000 photograph-like picture and a real photograph (bench_images.h;
// its pairs are left out when it is not there).
//   resample to 1920 x 1280: IEResampleBitmap (rfNone, rfBilinear, rfBicubic,
//     rfLanczos3) against vips_resize with kernel nearest, linear, cubic and
//     lanczos3 (libvips' default gap, so it box-shrinks by an integer first:
//     its fastest documented way);
//   Gaussian blur sigma 5: IEGaussianBlur against vips_gaussblur (its
//     default min_ampl 0.2, integer precision for uchar images);
//   90 degrees (counter-clockwise): IERotateBitmap in place against vips_rot
//     D270 (libvips turns clockwise);
//   17 degrees, bilinear: IERotate24To against vips_rotate (bilinear).
// libvips works from the same bytes in memory and writes its result to a
// buffer of its own, so its lazy pipeline does all the work inside the
// timing; the buffer is freed there too, as our destination is. Nothing is
// copied inside the timing, and libvips' operation cache is off, so that a
// repeated call does the work again (ours has no such cache).
//
// Before the rounds: the first call of every operation in the process (the
// pools start, the code is paged in) timed once on each side beside the
// warm ones; each pair's outputs compared once (PSNR against libvips, and
// ours at 1 thread against ours at 4, which must be the same bytes); and
// the peak memory of one resample against its source and destination.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/processing/filter/gaussian_blur.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/geometry/rotate.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

constexpr int32_t kMadeW = 6000, kMadeH = 4000;
constexpr int32_t kDstW = 1920, kDstH = 1280;
constexpr double kSigma = 5.0, kAngle = 17.0;
constexpr int kThreadCounts[] = {1, 4};

// One input as both sides see it: our container, and libvips' image over a
// packed copy of its rows (blue first; libvips does not care about the order
// of the bands for this work).
struct TInput {
  const char* Name = "";
  std::unique_ptr<TIEBitmap> Image;
  std::vector<uint8_t> Packed;
  VipsImage* Vips = nullptr;

  TInput(const char* InputName, std::unique_ptr<TIEBitmap> Bitmap) : Name(InputName), Image(std::move(Bitmap)) {
    const int32_t w = Image->Width(), h = Image->Height();
    Packed.resize(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(Packed.data() + size_t(y) * w * 3, Image->GetScanline(y), size_t(w) * 3);
    Vips = vips_image_new_from_memory(Packed.data(), Packed.size(), w, h, 3, VIPS_FORMAT_UCHAR);
  }
  ~TInput() {
    if (Vips != nullptr) g_object_unref(Vips);
  }
};

struct TVipsResult {
  int32_t Width = 0, Height = 0;
  void* Mem = nullptr;  // libvips' buffer, freed with the result
  size_t Size = 0;
  TVipsResult() = default;
  TVipsResult(TVipsResult&& O) noexcept : Width(O.Width), Height(O.Height), Mem(O.Mem), Size(O.Size) {
    O.Mem = nullptr;
  }
  ~TVipsResult() { g_free(Mem); }
  const uint8_t* Bytes() const { return static_cast<const uint8_t*>(Mem); }
};

struct Fixture {
  std::vector<std::unique_ptr<TInput>> inputs;
  Fixture() {
    if (VIPS_INIT("vips_bench") != 0) {
      std::fprintf(stderr, "libvips does not start\n");
      std::exit(1);
    }
    vips_cache_set_max(0);
    auto made = BenchImage(kMadeW, kMadeH);
    PaintPhotoLike(*made);
    inputs.push_back(std::make_unique<TInput>("made", std::move(made)));
    if (auto photo = BenchPhoto())
      inputs.push_back(std::make_unique<TInput>("photo", std::move(photo)));
    else
      std::printf("no photograph (run bench/run once, or set IE_BENCH_PHOTO): made picture only\n");
  }
  ~Fixture() {
    inputs.clear();
    vips_shutdown();
  }
  void Verify();
};

Fixture* gFixture = nullptr;

// Both sides at Threads threads: ours through the global setting that
// IEProcThreadCount reads, libvips' through its concurrency.
void SetThreads(int Threads) {
  IEGetGlobalSettings()->SetImageProcMaxThreads(Threads);
  vips_concurrency_set(Threads);
}

// Runs one libvips operation and writes its output to memory (which is
// where its lazy pipeline does the work).
template <class Op>
TVipsResult RunVips(const TInput& In, Op&& Build) {
  VipsImage* out = nullptr;
  if (Build(In.Vips, &out) != 0 || out == nullptr) {
    std::fprintf(stderr, "libvips: %s\n", vips_error_buffer());
    std::exit(1);
  }
  TVipsResult r;
  r.Mem = vips_image_write_to_memory(out, &r.Size);
  r.Width = vips_image_get_width(out);
  r.Height = vips_image_get_height(out);
  g_object_unref(out);
  if (r.Mem == nullptr) {
    std::fprintf(stderr, "libvips: %s\n", vips_error_buffer());
    std::exit(1);
  }
  return r;
}

TVipsResult VipsResize(const TInput& In, VipsKernel Kernel) {
  const double h = double(kDstW) / In.Image->Width(), v = double(kDstH) / In.Image->Height();
  return RunVips(In, [&](VipsImage* in, VipsImage** out) {
    return vips_resize(in, out, h, "vscale", v, "kernel", Kernel, nullptr);
  });
}
TVipsResult VipsBlur(const TInput& In) {
  return RunVips(In, [](VipsImage* in, VipsImage** out) { return vips_gaussblur(in, out, kSigma, nullptr); });
}
TVipsResult VipsRot90(const TInput& In) {
  return RunVips(In, [](VipsImage* in, VipsImage** out) { return vips_rot(in, out, VIPS_ANGLE_D270, nullptr); });
}
TVipsResult VipsRotate(const TInput& In) {
  return RunVips(In, [](VipsImage* in, VipsImage** out) { return vips_rotate(in, out, kAngle, nullptr); });
}

std::unique_ptr<TIEBitmap> OurResize(const TInput& In, TResampleFilter Filter) {
  auto dst = BenchImage(kDstW, kDstH);
  IEResampleBitmap(In.Image.get(), dst.get(), Filter, TIEProgressEvent(), nullptr);
  return dst;
}
std::unique_ptr<TIEBitmap> Copy(const TInput& In) {
  auto b = BenchImage(In.Image->Width(), In.Image->Height());
  b->Assign(In.Image.get());
  return b;
}
void OurBlur(TIEBitmap& B) { IEGaussianBlur(&B, kSigma, TIEProgressEvent(), nullptr); }
void OurRot90(TIEBitmap& B) {
  TIEProgressEvent none;
  IERotateBitmap(&B, 90, false, TRGB{0, 0, 0}, none, nullptr);
}
std::unique_ptr<TIEBitmap> OurRotate(const TInput& In) {
  auto dst = BenchImage(1, 1);
  IERotate24To(In.Image.get(), dst.get(), kAngle, 0, ierBilinear, TIEProgressEvent(), nullptr);
  return dst;
}

// PSNR of ours against libvips' bytes; -1 when the sizes differ.
double Psnr(TIEBitmap& Ours, const TVipsResult& Peer) {
  if (Ours.Width() != Peer.Width || Ours.Height() != Peer.Height) return -1;
  double se = 0;
  const size_t row = size_t(Ours.Width()) * 3;
  for (int32_t y = 0; y < Ours.Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(Ours.GetScanline(y));
    const uint8_t* b = Peer.Bytes() + size_t(y) * row;
    for (size_t i = 0; i < row; ++i) se += double(a[i] - b[i]) * double(a[i] - b[i]);
  }
  return se == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (se / (double(row) * Ours.Height())));
}

bool SameBytes(TIEBitmap& A, TIEBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t y = 0; y < A.Height(); ++y)
    if (std::memcmp(A.GetScanline(y), B.GetScanline(y), size_t(A.Width()) * 3) != 0) return false;
  return true;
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
void PrintResamplePeak(const TInput& In) {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return;
  std::fputs("5", f);
  std::fclose(f);
  const long before = StatusKiB("VmRSS");
  { auto dst = OurResize(In, rfBilinear); }
  const long peak = StatusKiB("VmHWM");
  const double src = double(In.Image->Width()) * In.Image->Height() * 3 / 1024, dst = double(kDstW) * kDstH * 3 / 1024;
  if (before > 0 && peak > 0)
    std::printf("peak memory of one resample (source + what it added) / (source + destination): %.3f\n",
                (src + double(peak - before)) / (src + dst));
}

struct TKernelCase {
  const char* Name;
  TResampleFilter Filter;
  VipsKernel Kernel;
};
constexpr TKernelCase kKernels[] = {{"nearest", rfNone, VIPS_KERNEL_NEAREST},
                                    {"bilinear", rfBilinear, VIPS_KERNEL_LINEAR},
                                    {"bicubic", rfBicubic, VIPS_KERNEL_CUBIC},
                                    {"lanczos", rfLanczos3, VIPS_KERNEL_LANCZOS3}};

double Ms(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Since).count();
}

// Milliseconds of one call of Fn.
template <class Fn>
double TimeOnce(Fn&& F) {
  const auto t0 = std::chrono::steady_clock::now();
  F();
  return Ms(t0);
}

// The first call of each operation in the process, then a warm one, on
// the made input at 4 threads: where the two differ, the first is what a
// program that does the operation once pays.
void PrintColdCalls(const TInput& In) {
  SetThreads(4);
  std::printf("first call in the process / a warm call (ms), %s, 4 threads:\n", In.Name);
  auto row = [](const char* Name, auto&& Ours, auto&& Peer) {
    const double oc = TimeOnce(Ours), pc = TimeOnce(Peer);
    const double ow = TimeOnce(Ours), pw = TimeOnce(Peer);
    std::printf("  %-18s ours %8.1f / %8.1f   libvips %8.1f / %8.1f\n", Name, oc, ow, pc, pw);
  };
  for (const TKernelCase& k : kKernels)
    row(k.Name, [&] { OurResize(In, k.Filter); }, [&] { VipsResize(In, k.Kernel); });
  // The copy an in-place operation works on is made before its clock starts.
  auto inPlace = [&](void (*Op)(TIEBitmap&)) {
    return [&In, Op] {
      auto b = Copy(In);
      const auto t0 = std::chrono::steady_clock::now();
      Op(*b);
      return Ms(t0);
    };
  };
  auto blur = inPlace(OurBlur), turn = inPlace(OurRot90);
  const double bc = blur(), pbc = TimeOnce([&] { VipsBlur(In); }), bw = blur(), pbw = TimeOnce([&] { VipsBlur(In); });
  std::printf("  %-18s ours %8.1f / %8.1f   libvips %8.1f / %8.1f\n", "blur", bc, bw, pbc, pbw);
  const double tc = turn(), ptc = TimeOnce([&] { VipsRot90(In); }), tw = turn(), ptw = TimeOnce([&] { VipsRot90(In); });
  std::printf("  %-18s ours %8.1f / %8.1f   libvips %8.1f / %8.1f\n", "rotate 90", tc, tw, ptc, ptw);
  row("rotate 17", [&] { OurRotate(In); }, [&] { VipsRotate(In); });
}

void Fixture::Verify() {
  PrintColdCalls(*inputs.front());
  PrintResamplePeak(*inputs.front());
  for (const auto& in : inputs) {
    std::printf("Same work? %s %d x %d: PSNR of ours against libvips (dB) at 4 threads; ours at 1 thread the same "
                "bytes as at 4?\n",
                in->Name, in->Image->Width(), in->Image->Height());
    auto both = [](auto&& Ours) {
      SetThreads(1);
      auto one = Ours();
      SetThreads(4);
      auto four = Ours();
      return std::make_pair(std::move(four), SameBytes(*one, *four));
    };
    for (const TKernelCase& k : kKernels) {
      auto [ours, same] = both([&] { return OurResize(*in, k.Filter); });
      std::printf("  resample %-9s %6.2f  %s\n", k.Name, Psnr(*ours, VipsResize(*in, k.Kernel)),
                  same ? "same" : "DIFFERENT");
    }
    auto [blurred, sameBlur] = both([&] {
      auto b = Copy(*in);
      OurBlur(*b);
      return b;
    });
    std::printf("  blur sigma 5       %6.2f  %s\n", Psnr(*blurred, VipsBlur(*in)), sameBlur ? "same" : "DIFFERENT");
    auto [turned, sameTurn] = both([&] {
      auto b = Copy(*in);
      OurRot90(*b);
      return b;
    });
    std::printf("  rotate 90          %6.2f  %s\n", Psnr(*turned, VipsRot90(*in)), sameTurn ? "same" : "DIFFERENT");
    auto [rotated, sameRot] = both([&] { return OurRotate(*in); });
    const TVipsResult vr = VipsRotate(*in);
    std::printf("  rotate 17 size     ours %d x %d, libvips %d x %d  %s\n", rotated->Width(), rotated->Height(),
                vr.Width, vr.Height, sameRot ? "same" : "DIFFERENT");
  }
  std::fflush(stdout);
}

void Register() {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  };
  for (size_t i = 0; i < gFixture->inputs.size(); ++i)
    for (const int threads : kThreadCounts) {
      const TInput* in = gFixture->inputs[i].get();
      const std::string suffix = std::string("/") + in->Name + "/t" + std::to_string(threads);
      auto pair = [&](const std::string& Op, auto Ours, auto Peer) {
        const std::string ours = Op + suffix + "/ours", peer = Op + suffix + "/vips";
        add(ours, [threads, Ours](benchmark::State& s) {
          SetThreads(threads);
          Ours(s);
        });
        add(peer, [threads, Peer](benchmark::State& s) {
          SetThreads(threads);
          Peer(s);
        });
      };
      for (const TKernelCase& k : kKernels) {
        const TResampleFilter filter = k.Filter;
        const VipsKernel kernel = k.Kernel;
        pair(
            std::string("resize_") + k.Name,
            [in, filter](benchmark::State& s) {
              for (auto _ : s) benchmark::DoNotOptimize(OurResize(*in, filter)->GetScanline(0));
            },
            [in, kernel](benchmark::State& s) {
              for (auto _ : s) benchmark::DoNotOptimize(VipsResize(*in, kernel).Mem);
            });
      }
      // The in-place operations work on a fresh copy, made outside the timing.
      auto inPlace = [in](void (*Op)(TIEBitmap&)) {
        return [in, Op](benchmark::State& s) {
          for (auto _ : s) {
            s.PauseTiming();
            auto b = Copy(*in);
            s.ResumeTiming();
            Op(*b);
            benchmark::DoNotOptimize(b->GetScanline(0));
          }
        };
      };
      pair("blur", inPlace(OurBlur), [in](benchmark::State& s) {
        for (auto _ : s) benchmark::DoNotOptimize(VipsBlur(*in).Mem);
      });
      pair("rotate90", inPlace(OurRot90), [in](benchmark::State& s) {
        for (auto _ : s) benchmark::DoNotOptimize(VipsRot90(*in).Mem);
      });
      pair(
          "rotate17",
          [in](benchmark::State& s) {
            for (auto _ : s) benchmark::DoNotOptimize(OurRotate(*in)->GetScanline(0));
          },
          [in](benchmark::State& s) {
            for (auto _ : s) benchmark::DoNotOptimize(VipsRotate(*in).Mem);
          });
    }
}

}  // namespace

int main(int argc, char** argv) {
  // The pairs depend on the inputs found: the photograph's are left out
  // when it is not there.
  std::vector<std::string> inputs = {"made"};
  if (!BenchPhotoPath().isEmpty()) inputs.emplace_back("photo");
  static std::deque<std::string> names;  // what the pairs point at
  std::vector<TBenchPair> pairs;
  for (const std::string& input : inputs)
    for (const int threads : kThreadCounts)
      for (const char* op : {"resize_nearest", "resize_bilinear", "resize_bicubic", "resize_lanczos", "blur",
                             "rotate90", "rotate17"}) {
        const std::string base = std::string(op) + "/" + input + "/t" + std::to_string(threads);
        const std::string& ours = names.emplace_back(base + "/ours");
        const std::string& peer = names.emplace_back(base + "/vips");
        const std::string& in = names.emplace_back(input);
        pairs.push_back({ours.c_str(), peer.c_str(), in.c_str(), threads});
      }
  return RunBenchmarks(argc, argv, gFixture, &Register, std::move(pairs));
}
