// The time to the first image of a folder of 10,000 JPEGs (bench/
// prepare-photos: links to one real photograph, thumbnail-sized, since the
// fill keeps every image it loads): TIEMultiBitmap::FillFromDirectory, as a
// program fills its list, until frame 0 can be had, beside what the first
// image needs at the least: a plain listing (opendir / readdir, the
// regular files kept by the type the folder records, the names sorted) and
// the first file decoded by libjpeg from stdio. A second pair fills with
// Limit 1, as a list that shows the first image before the rest are looked
// at. Both sides work on one thread.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_photos.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"

namespace {

struct TFirst {
  int32_t Count = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // frame 0, red first
};

// Ours: the folder into a multi-bitmap, then frame 0.
TFirst OursFirst(const QString& Folder, int32_t Limit) {
  TFirst r;
  TIEMultiBitmap images;
  images.FillFromDirectory(Folder, Limit);
  r.Count = images.Count();
  if (r.Count == 0) return r;
  TIEBitmap* b = images.GetTIEBitmap(0);
  if (b == nullptr) return r;
  r.Width = b->Width(), r.Height = b->Height();
  for (int32_t y = 0; y < r.Height; ++y) {
    const auto* row = static_cast<const uint8_t*>(b->Scanline(y));
    for (int32_t x = 0; x < r.Width; ++x) r.Pixels.insert(r.Pixels.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
  }
  images.ReleaseBitmap(0, false);
  return r;
}

// The peer: the regular files' names read from the folder, sorted, and the
// first one decoded.
TFirst PeerFirst(const QString& Folder) {
  TFirst r;
  const QByteArray folder = QFile::encodeName(Folder);
  DIR* dir = opendir(folder.constData());
  if (dir == nullptr) return r;
  std::vector<std::string> names;
  while (const dirent* d = readdir(dir))
    if (d->d_type == DT_REG && d->d_name[0] != '.') names.emplace_back(d->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  r.Count = int32_t(names.size());
  if (names.empty()) return r;
  FILE* f = std::fopen((folder.toStdString() + "/" + names.front()).c_str(), "rb");
  if (f == nullptr) return r;
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_stdio_src(&c, f);
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_RGB;
  jpeg_start_decompress(&c);
  r.Width = int32_t(c.output_width), r.Height = int32_t(c.output_height);
  r.Pixels.resize(size_t(r.Width) * size_t(r.Height) * 3);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = r.Pixels.data() + size_t(c.output_scanline) * size_t(r.Width) * 3;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  std::fclose(f);
  return r;
}

struct Fixture {
  QString Folder = QString::fromStdString(BenchPhoto("folder/IMG_00000.jpg")).section(QLatin1Char('/'), 0, -2);

  void Verify() {
    TFirst ours, peer, one;
    const double oursCold = ColdCall([&] { ours = OursFirst(Folder, -1); });
    const double peerCold = ColdCall([&] { peer = PeerFirst(Folder); });
    one = OursFirst(Folder, 1);
    const bool same = ours.Count == peer.Count && ours.Pixels == peer.Pixels && one.Pixels == peer.Pixels &&
                      !peer.Pixels.empty();
    std::printf("%s: %d files, first %d x %d; same first image: %s; cold first call: ours %.0f ms, peer %.1f ms\n",
                qPrintable(Folder), peer.Count, peer.Width, peer.Height, same ? "yes" : "NO", oursCold, peerCold);
    if (!same) std::exit(1);
  }
};

Fixture* gFixture = nullptr;

void Ours(benchmark::State& state, int32_t Limit) {
  for (auto _ : state) {
    const TFirst r = OursFirst(gFixture->Folder, Limit);
    if (r.Pixels.empty()) state.SkipWithError("no first image");
    benchmark::DoNotOptimize(r.Pixels.data());
  }
}

void Peer(benchmark::State& state) {
  for (auto _ : state) {
    const TFirst r = PeerFirst(gFixture->Folder);
    if (r.Pixels.empty()) state.SkipWithError("no first image");
    benchmark::DoNotOptimize(r.Pixels.data());
  }
}

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("first_image/ours", [](benchmark::State& s) { Ours(s, -1); });
  add("first_image_limit1/ours", [](benchmark::State& s) { Ours(s, 1); });
  add("first_image/listing+decode", Peer);
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"first_image/ours", "first_image/listing+decode",
                            "folder/ (10,000 links to mate-backgrounds RainDrops.jpg at 160 x 100), every file loaded",
                            "ours 1, peer 1"},
                           {"first_image_limit1/ours", "first_image/listing+decode",
                            "the same folder, FillFromDirectory with Limit 1", "ours 1, peer 1"},
                       });
}
