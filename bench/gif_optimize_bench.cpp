// GIF optimisation of a 200-frame animation beside `gifsicle -O2`, file to
// file. gifsicle runs as a process, so its start-up is part of its time.
// The animation is what a screen recorder writes: every frame whole, 480 x
// 320 on one 216-colour palette, a shaded background with a ball moving
// across it and a counter that changes in a corner. Targets: within 2 times
// gifsicle's time, and a result at most 1.1 times the size of gifsicle's.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gif_lib.h>

#include "bench/peer_process.h"
#include "bench/ratio_reporter.h"
#include "imaging/processing/exchange/gif_optimize.h"

namespace {

constexpr int kWidth = 480, kHeight = 320, kFrames = 200;

// Index of the colour cube entry nearest to r, g, b (six levels each).
uint8_t Cube(int R, int G, int B) { return uint8_t((R * 5 + 127) / 255 * 36 + (G * 5 + 127) / 255 * 6 + (B * 5 + 127) / 255); }

bool WriteAnimation(const QString& File) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(File.toLocal8Bit().constData(), false, &error);
  if (!gif) return false;
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 216; ++i)
    colours[size_t(i)] = GifColorType{uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51)};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  bool ok = EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map) == GIF_OK;
  const unsigned char loop[3] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  std::vector<GifPixelType> row(kWidth);
  for (int k = 0; k < kFrames && ok; ++k) {
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
    const double bx = 40 + (kWidth - 80) * (0.5 + 0.5 * std::sin(k * 0.07)), by = 40 + (kHeight - 80) * (k % 50) / 50.0;
    for (int y = 0; y < kHeight && ok; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double d = std::hypot(x - bx, y - by);
        if (d < 24)
          row[size_t(x)] = Cube(255, int(200 - d * 6), 0);
        else if (x > kWidth - 60 && y < 24)
          row[size_t(x)] = Cube(((x / 6 + k) % 2) * 255, 255, 255);  // the counter
        else
          row[size_t(x)] = Cube(x * 255 / kWidth, y * 255 / kHeight, ((x / 40 + y / 40) % 2) * 128);
      }
      ok = EGifPutLine(gif, row.data(), kWidth) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

struct Fixture {
  QTemporaryDir Dir;  // set IE_BENCH_KEEP to keep the files

  QString Source, OursOut, PeerOut;

  Fixture()
      : Source(Dir.filePath(QStringLiteral("anim.gif"))),
        OursOut(Dir.filePath(QStringLiteral("ours.gif"))),
        PeerOut(Dir.filePath(QStringLiteral("gifsicle.gif"))) {
    if (!WriteAnimation(Source)) {
      std::fprintf(stderr, "cannot write the animation\n");
      std::exit(1);
    }
  }

  bool Ours() const {
    try {
      IEOptimizeGifFrames(Source, OursOut);
      return true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return false;
    }
  }
  bool Peer() const { return RunPeerProcess(QStringLiteral("gifsicle"), {QStringLiteral("-O2"), Source, QStringLiteral("-o"), PeerOut}); }

  void Verify() {
    if (!Ours() || !Peer()) {
      std::fprintf(stderr, "an optimisation failed\n");
      std::exit(1);
    }
    QByteArray source, ours;
    if (!RunPeerProcess(QStringLiteral("convert"), {Source, QStringLiteral("-coalesce"), QStringLiteral("rgba:-")}, &source) ||
        !RunPeerProcess(QStringLiteral("convert"), {OursOut, QStringLiteral("-coalesce"), QStringLiteral("rgba:-")}, &ours) ||
        source.isEmpty() || source != ours) {
      std::fprintf(stderr, "the optimised animation composes to other pictures than the source\n");
      std::exit(1);
    }
    const double a = double(QFile(OursOut).size()), b = double(QFile(PeerOut).size());
    std::printf("%d frames of %d x %d: source %lld bytes, ours %.0f, gifsicle -O2 %.0f: size ratio %.3f\n", kFrames,
                kWidth, kHeight, static_cast<long long>(QFile(Source).size()), a, b, a / b);
  }
};

Fixture* gFixture = nullptr;

void BM_OursOptimizeGif(benchmark::State& state) {
  for (auto _ : state)
    if (!gFixture->Ours()) state.SkipWithError("optimisation failed");
}

void BM_GifsicleO2(benchmark::State& state) {
  for (auto _ : state)
    if (!gFixture->Peer()) state.SkipWithError("gifsicle failed");
}

void Register() {
  benchmark::RegisterBenchmark("BM_OursOptimizeGif", BM_OursOptimizeGif)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_GifsicleO2", BM_GifsicleO2)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, Register,
                       {{"BM_OursOptimizeGif", "BM_GifsicleO2", "200 frames of 480 x 320, file to file", "ours 1, gifsicle 1"}});
}
