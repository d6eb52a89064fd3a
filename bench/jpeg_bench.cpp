// JPEG decoding and encoding of a 6000 x 4000 camera-like image (smooth
// gradients with noise, quality 90, 4:2:0, with an EXIF block) by our codec
// beside libjpeg-turbo's own jpeg_read_scanlines / jpeg_write_scanlines on
// the same file in the same run: full size and the 1/2, 1/4 and 1/8 DCT
// reductions, and encoding at the same quality. Both sides write into a
// freshly allocated image each time, as a load does.
//
// Our side reads the file through LoadJPEGStream over a TFileStream (the I/O
// front end's settings of a load), and once more through the I/O component
// (TVazuzAdIO::LoadFromFile) at full size. After the timings, the peak memory of one
// full load is measured in a child process (its peak resident size, VmHWM,
// after the load minus before it) and printed against the size of the pixel
// buffer. Verify checks once that both decoders give the same pixels at
// every scale, and compares the two encoders' files by size and by their
// pixels decoded by libjpeg.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/exif/exif_block.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/startup/ie_startup.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

extern char** environ;

namespace {

constexpr int32_t kW = 6000, kH = 4000;
constexpr int kQuality = 90;

std::string FixturePath() { return std::string(P_tmpdir) + "/ie_jpeg_bench_" + std::to_string(getpid()) + ".jpg"; }

// Smooth gradients plus sensor-like noise, red first.
std::vector<uint8_t> CameraLikeRGB() {
  std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
  std::mt19937 gen(11);
  for (int32_t y = 0; y < kH; ++y) {
    uint8_t* row = rgb.data() + size_t(y) * kW * 3;
    for (int32_t x = 0; x < kW; ++x) {
      const int32_t n = int32_t(gen() % 13) - 6;
      const int32_t r = x * 255 / kW + n, g = y * 255 / kH + n, b = ((x + y) * 255) / (kW + kH) + n;
      row[3 * x] = uint8_t(std::clamp(r, 0, 255));
      row[3 * x + 1] = uint8_t(std::clamp(g, 0, 255));
      row[3 * x + 2] = uint8_t(std::clamp(b, 0, 255));
    }
  }
  return rgb;
}

// libjpeg's own encoder, the peer of our writer.
// With Sink the output goes into that buffer (Capacity bytes) instead of a
// new block; the result is then empty and SinkUsed tells the length.
std::vector<uint8_t> PeerEncode(const std::vector<uint8_t>& Rgb, const std::vector<uint8_t>* Exif,
                                uint8_t* Sink = nullptr, unsigned long Capacity = 0, unsigned long* SinkUsed = nullptr) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = Sink;
  unsigned long size = Capacity;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = kW;
  c.image_height = kH;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, kQuality, TRUE);
  jpeg_start_compress(&c, TRUE);
  if (Exif != nullptr && !Exif->empty()) jpeg_write_marker(&c, JPEG_APP0 + 1, Exif->data(), unsigned(Exif->size()));
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(Rgb.data()) + size_t(c.next_scanline) * kW * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  if (Sink != nullptr && mem == Sink) {
    if (SinkUsed) *SinkUsed = size;
    return {};
  }
  std::vector<uint8_t> out(mem, mem + size);
  free(mem);
  return out;
}

struct Fixture {
  std::vector<uint8_t> rgb = CameraLikeRGB();
  std::vector<uint8_t> jpeg;
  std::string path = FixturePath();
  std::unique_ptr<TIEBitmap> bitmap = std::make_unique<TIEBitmap>();
  Fixture() {
    TIOParams exif;
    exif.EXIF_HasEXIFData = true;
    exif.EXIF_Make = "Bench Camera";
    exif.EXIF_Model = "Model 6000";
    exif.EXIF_DateTimeOriginal = "2024:05:06 07:08:09";
    exif.SetEXIF_ExposureTime(0.008);
    exif.SetEXIF_FNumber(4.0);
    exif.SetEXIF_Orientation(1);
    std::vector<uint8_t> block;
    IEWriteExifBlock(&exif, block, true);
    jpeg = PeerEncode(rgb, &block);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
    std::fclose(f);
    bitmap->SetMinFileSize(int64_t(1) << 40);
    bitmap->Allocate(kW, kH, ie24RGB, -1.0, 255);
    for (int32_t y = 0; y < kH; ++y) {
      auto* dst = static_cast<uint8_t*>(bitmap->Scanline(y));
      const uint8_t* src = rgb.data() + size_t(y) * kW * 3;
      for (int32_t x = 0; x < kW; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    }
  }
  void Verify();
};

Fixture* gFixture = nullptr;

// libjpeg's decoding of a file in memory, red first; Width and Height set.
std::vector<uint8_t> PeerDecodeMemory(const uint8_t* Data, size_t Size, int Den, uint32_t& Width, uint32_t& Height) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, Data, (unsigned long)Size);
  jpeg_read_header(&d, TRUE);
  d.scale_num = 1;
  d.scale_denom = unsigned(Den);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  Width = d.output_width, Height = d.output_height;
  const size_t stride = size_t(d.output_width) * 3;
  std::vector<uint8_t> pixels(stride * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = pixels.data() + stride * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return pixels;
}

// The encoders' output goes to one buffer allocated and touched up front, on
// both sides, so that the encoders are measured and not memory growth.
constexpr size_t kSinkSize = size_t(32) << 20;

std::vector<uint8_t>& SinkBuffer() {
  static std::vector<uint8_t> buffer(kSinkSize, 1);
  return buffer;
}

class TSinkStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    std::vector<uint8_t>& b = SinkBuffer();
    if (Count <= 0 || fPosition + Count > int64_t(b.size())) return 0;
    std::memcpy(b.data() + fPosition, Buffer, size_t(Count));
    fPosition += Count;
    fSize = std::max(fSize, fPosition);
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    fPosition = Origin == soBeginning ? Offset : Origin == soCurrent ? fPosition + Offset : fSize + Offset;
    return fPosition;
  }
  int64_t Size() override { return fSize; }

 private:
  int64_t fPosition = 0, fSize = 0;
};

TIOJPEGScale ScaleOf(int Den) {
  switch (Den) {
    case 2: return ioJPEG_HALF;
    case 4: return ioJPEG_QUARTER;
    case 8: return ioJPEG_EIGHTH;
    default: return ioJPEG_FULLSIZE;
  }
}

// One load of a file as the I/O front end does it; false when it failed.
bool OurLoad(const std::string& Path, int Den, TIEBitmap& Bitmap) {
  TFileStream stream(QString::fromStdString(Path), fmOpenRead);
  TIOParams params;
  params.JPEG_Scale = ScaleOf(Den);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  LoadJPEGStream(&stream, &Bitmap, &params, progress, TJPEGReadOptions{});
  return !aborting;
}

void Fixture::Verify() {
  for (int den : {1, 2, 4, 8}) {
    TIEBitmap ours;
    ours.SetMinFileSize(int64_t(1) << 40);
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> peer = PeerDecodeMemory(jpeg.data(), jpeg.size(), den, w, h);
    bool same = OurLoad(path, den, ours) && ours.Width() == int32_t(w) && ours.Height() == int32_t(h);
    for (uint32_t y = 0; same && y < h; ++y) {
      const auto* a = static_cast<const uint8_t*>(ours.Scanline(int32_t(y)));
      const uint8_t* b = peer.data() + size_t(y) * w * 3;
      for (uint32_t x = 0; same && x < w; ++x)
        same = a[3 * x] == b[3 * x + 2] && a[3 * x + 1] == b[3 * x + 1] && a[3 * x + 2] == b[3 * x];
    }
    std::printf("decode 1/%d: same pixels: %s\n", den, same ? "yes" : "NO");
    if (!same) std::exit(1);
  }
  TMemoryStream out;
  TIOParams params;
  params.JPEG_Quality = kQuality;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  SaveJPEGStream(&out, bitmap.get(), &params, progress);
  const std::vector<uint8_t> peerFile = PeerEncode(rgb, nullptr);
  uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::vector<uint8_t> a =
      PeerDecodeMemory(static_cast<const uint8_t*>(out.Memory()), size_t(out.Size()), 1, w1, h1);
  const std::vector<uint8_t> b = PeerDecodeMemory(peerFile.data(), peerFile.size(), 1, w2, h2);
  int maxDiff = a.size() == b.size() ? 0 : 256;
  for (size_t i = 0; maxDiff < 256 && i < a.size(); ++i) maxDiff = std::max(maxDiff, std::abs(int(a[i]) - int(b[i])));
  std::printf("encode: ours %lld bytes, libjpeg %zu bytes; decoded, the largest difference: %d\n",
              (long long)out.Size(), peerFile.size(), maxDiff);
}

void OursDecode(benchmark::State& state, int Den) {
  for (auto _ : state) {
    TIEBitmap bitmap;
    bitmap.SetMinFileSize(int64_t(1) << 40);  // memory: the decoding is measured, not the disk
    if (!OurLoad(gFixture->path, Den, bitmap)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(bitmap.Scanline(0));
  }
}

// The I/O component's file load (content detection, buffered file reading,
// the JPEG reader), full size.
void OursIODecode(benchmark::State& state) {
  const String name = QString::fromStdString(gFixture->path);
  for (auto _ : state) {
    TVazuzAdIO io;
    io.IEBitmap()->SetMinFileSize(int64_t(1) << 40);
    if (!io.LoadFromFile(name) || io.IEBitmap()->Width() != kW) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(io.IEBitmap()->Scanline(0));
  }
}

void PeerDecode(benchmark::State& state, int Den) {
  for (auto _ : state) {
    FILE* f = std::fopen(gFixture->path.c_str(), "rb");
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    for (int m = 0; m < 16; m++) jpeg_save_markers(&d, JPEG_APP0 + m, 0xFFFF);
    jpeg_save_markers(&d, JPEG_COM, 0xFFFF);
    jpeg_read_header(&d, TRUE);
    d.scale_num = 1;
    d.scale_denom = unsigned(Den);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    const size_t stride = size_t(d.output_width) * 3;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * d.output_height]);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = pixels.get() + stride * d.output_scanline;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.get());
  }
}

void OursEncode(benchmark::State& state) {
  for (auto _ : state) {
    TSinkStream out;
    TIOParams params;
    params.JPEG_Quality = kQuality;
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    SaveJPEGStream(&out, gFixture->bitmap.get(), &params, progress);
    if (aborting) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(SinkBuffer().data());
  }
}

void PeerEncodeBench(benchmark::State& state) {
  for (auto _ : state) {
    unsigned long used = 0;
    PeerEncode(gFixture->rgb, nullptr, SinkBuffer().data(), kSinkSize, &used);
    if (used == 0) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(SinkBuffer().data());
  }
}

void Register() {
  for (int den : {1, 2, 4, 8}) {
    const std::string suffix = den == 1 ? "Full" : "1/" + std::to_string(den);
    benchmark::RegisterBenchmark(("OursDecode" + suffix).c_str(), OursDecode, den)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PeerDecode" + suffix).c_str(), PeerDecode, den)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("OursIODecodeFull", OursIODecode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OursEncode", OursEncode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PeerEncode", PeerEncodeBench)->Unit(benchmark::kMillisecond);
}

// The process's peak resident size in KiB (VmHWM: the max RSS of this
// program image; getrusage's maxrss would include the parent's before exec).
long PeakRssKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

// Runs this program as a child that loads Path once and prints its peak
// memory against the pixel buffer.
void PrintPeakMemory(const char* Self, const std::string& Path) {
  std::string arg = "--jpeg-load-once=" + Path;
  char* argv[] = {const_cast<char*>(Self), arg.data(), nullptr};
  pid_t pid = 0;
  std::fflush(stdout);
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("\npeak memory: measurement failed\n");
}

}  // namespace

// What every decode pair reads, and the threads of both sides.
constexpr const char* kInput = "6000 x 4000 camera-like JPEG (quality 90, 4:2:0, EXIF) from disk";
constexpr const char* kThreads = "ours 1, libjpeg-turbo 1";

int main(int argc, char** argv) {
  // The child of the memory measurement: start up, load once (or not for
  // "-"), exit.
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a.rfind("--jpeg-load-once=", 0) == 0) {
      if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
      QGuiApplication app(argc, argv);
      StaticInitialization();
      const std::string path = a.substr(17);
      const long before = PeakRssKiB();
      bool ok = false;
      {
        TIEBitmap bitmap;
        bitmap.SetMinFileSize(int64_t(1) << 40);
        ok = OurLoad(path, 1, bitmap) && bitmap.Width() == kW;
      }
      const long after = PeakRssKiB();
      const double pixels = double(kW) * kH * 3 / 1024.0;
      if (ok && before > 0 && after > 0)
        std::printf("\npeak memory of one full load (VmHWM %ld KiB after - %ld KiB before) / pixel buffer %.0f KiB: "
                    "%.3f\n",
                    after, before, pixels, double(after - before) / pixels);
      StaticFinalization();
      return ok ? 0 : 1;
    }
  }
  const int result = RunBenchmarks<Fixture>(argc, argv, gFixture, Register,
                                           {{"OursDecodeFull", "PeerDecodeFull", kInput, kThreads},
                                            {"OursIODecodeFull", "PeerDecodeFull", kInput, kThreads},
                                            {"OursDecode1/2", "PeerDecode1/2", kInput, kThreads},
                                            {"OursDecode1/4", "PeerDecode1/4", kInput, kThreads},
                                            {"OursDecode1/8", "PeerDecode1/8", kInput, kThreads},
                                            {"OursEncode", "PeerEncode", "the same image's pixels, quality 90", kThreads}});
  // The fixture's file outlives the fixture for the memory measurement.
  const std::string path = FixturePath();
  PrintPeakMemory(argv[0], path);
  std::remove(path.c_str());
  return result;
}
