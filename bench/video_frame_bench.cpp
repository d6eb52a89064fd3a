// Frame 1000 of a two-minute clip: opening the file, seeking and decoding
// one frame through our video source, beside ffmpeg's own command for the
// same frame (`ffmpeg -ss <t> -i clip -frames:v 1`). The clip is made by
// ffmpeg in /tmp at the start. The ratio to watch is the wall-clock one:
// ffmpeg runs as a child process, whose CPU time the process counter does
// not see.
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/mio/video_source.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFrame = 1000;
constexpr int kRate = 25;

struct TFixture {
  QTemporaryDir Dir{QStringLiteral("/tmp/video_bench_XXXXXX")};
  QString Clip;

  TFixture() {
    Clip = Dir.filePath(QStringLiteral("clip.avi"));
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=%1:duration=120").arg(kRate),
             "-c:v", "mpeg4", "-q:v", "5", "-g", "300", Clip});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
      std::fprintf(stderr, "ffmpeg could not make the clip\n");
      std::exit(1);
    }
  }

  std::vector<uint8_t> Ours() const {
    TIEVideoSource source;
    TIEBitmap frame;
    if (!source.Open(Clip) || !source.ReadFrame(kFrame, frame)) {
      std::fprintf(stderr, "our read failed: %s\n", source.LastError().toUtf8().constData());
      std::exit(1);
    }
    std::vector<uint8_t> out;
    for (int y = 0; y < frame.Height(); ++y) {
      const auto* row = static_cast<const uint8_t*>(frame.Scanline(y));
      out.insert(out.end(), row, row + size_t(frame.Width()) * 3);
    }
    return out;
  }

  std::vector<uint8_t> Peer() const {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-ss", QString::number(double(kFrame) / kRate, 'f', 3), "-i", Clip,
                                       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
      std::fprintf(stderr, "ffmpeg failed\n");
      std::exit(1);
    }
    const QByteArray b = p.readAllStandardOutput();
    return std::vector<uint8_t>(b.begin(), b.end());
  }

  void Verify() const {
    const std::vector<uint8_t> a = Ours(), b = Peer();
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; worst < 256 && i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    if (worst > 2) {
      std::fprintf(stderr, "the two sides gave different frames (%zu / %zu bytes, difference %d)\n", a.size(),
                   b.size(), worst);
      std::exit(1);
    }
  }
};

TFixture* gFixture = nullptr;

void FrameOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->Ours());
}

void FramePeer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->Peer());
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("frame1000/ours", FrameOurs);
  add("frame1000/ffmpeg", FramePeer);
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register, {{"frame1000/ours", "frame1000/ffmpeg", "frame 1000 of a two-minute clip made by ffmpeg",
                                                     "ours 1 decoder thread; ffmpeg its default, in a child process"}});
}
