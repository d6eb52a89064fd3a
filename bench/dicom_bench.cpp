// DICOM decoding of a 100-frame 512 x 512 16-bit image (a smooth gradient
// with noise, as a CT series looks to a coder), ours beside dcmtk and GDCM
// on the same file:
// - window: every frame decoded and windowed to 16-bit display values with
//   the file's window, one reading context over the file (as the
//   multi-frame loader drives it), beside dcm2pnm writing every frame with
//   the same window (+Fa +Wi 1, 16-bit PGM) and beside gdcmconv --raw;
// - lossless: the same frames coded by dcmcjpeg +el +sv1 (lossless JPEG,
//   predictor 1), every frame decoded by our lossless JPEG decoder beside
//   dcmdjpeg decompressing the file.
// The peers write files; ours keeps the frames in memory only. The files are
// made once in a temporary folder; Verify checks once that the lossless
// frames decode to the native ones.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/dicom/dicom_reader.h"
#include "imaging/dicom/dicom_writer.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

namespace {

constexpr int kFrames = 100;
constexpr int kSide = 512;

bool Run(const QString& Tool, const QStringList& Args) {
  const QString exe = QStandardPaths::findExecutable(Tool);
  if (exe.isEmpty()) return false;
  QProcess p;
  p.start(exe, Args);
  if (!p.waitForStarted(30000) || !p.waitForFinished(600000)) return false;
  if (p.exitCode() != 0) std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Fixture {
  QTemporaryDir dir;
  std::string native, lossless;
  QString out;
  bool ready = false;

  Fixture() {
    native = dir.filePath("native.dcm").toStdString();
    lossless = dir.filePath("lossless.dcm").toStdString();
    out = dir.filePath("out");
    QDir().mkpath(out);
    std::mt19937 noise(7);
    std::vector<std::unique_ptr<TIEBitmap>> frames;
    std::vector<TIEBitmap*> raw;
    for (int f = 0; f < kFrames; ++f) {
      auto b = std::make_unique<TIEBitmap>();
      b->Allocate(kSide, kSide, ie16g);
      for (int y = 0; y < kSide; ++y) {
        uint16_t* row = static_cast<uint16_t*>(b->Scanline(y));
        for (int x = 0; x < kSide; ++x) {
          const int d = (x - 256) * (x - 256) + (y - 256 + f) * (y - 256 + f);
          row[x] = uint16_t(std::clamp(3000 - d / 60 + int(noise() % 32), 0, 4095));
        }
      }
      raw.push_back(b.get());
      frames.push_back(std::move(b));
    }
    TIOParams params;
    params.DICOM_Tags()->SetTagString(0x0002, 0x0010, "1.2.840.10008.1.2.1", true);
    params.SetBitDepthFromPixelFormat(ie16g);
    params.SetWidth(kSide);
    params.SetHeight(kSide);
    {
      TFileStream file(QString::fromStdString(native), fmCreate);
      bool aborting = false;
      TProgressRec progress = ProgressInitAbortOnly(aborting, true);
      auto context = IEDicomBeginWrite(&file, &params, kFrames, progress, true);
      for (TIEBitmap* b : raw) IEDicomWriteFrame(context.get(), b, nullptr);
      IEDicomEndWrite(std::move(context));
    }
    ready = Run("dcmcjpeg", {"+el", "+sv", "1", QString::fromStdString(native), QString::fromStdString(lossless)});
    if (!ready) std::fprintf(stderr, "dcmcjpeg is not installed or failed: no inputs\n");
  }

  // Decodes every frame of Path; false when one fails.
  static bool Decode(const std::string& Path, TIEDicomRange Range, std::vector<std::vector<uint16_t>>* Keep) {
    TFileStream file(QString::fromStdString(Path), fmOpenRead | fmShareDenyWrite);
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    TDicomReadContext context(&file, progress);
    TIOParams params;
    params.DICOM_Range = Range;
    context.ReadHeader();
    context.ReadTags(&params);
    const double center = context.GetWindowCenter(), width = context.GetWindowWidth();
    TIEBitmap bitmap;
    for (int f = 0; f < kFrames; ++f) {
      context.SetWindowCenter(center);
      context.SetWindowWidth(width);
      params.SetImageIndex(f);
      context.GetImage(&bitmap, &params, false, nullptr);
      if (aborting || bitmap.Width() != kSide) return false;
      if (Keep != nullptr) {
        Keep->emplace_back(size_t(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
          std::memcpy(Keep->back().data() + size_t(y) * kSide, bitmap.Scanline(y), kSide * 2);
      }
    }
    return true;
  }

  void Verify() {
    if (!ready) return;
    std::vector<std::vector<uint16_t>> a, b;
    const bool ok = Decode(native, iedrSetBlackWhite, &a) && Decode(lossless, iedrSetBlackWhite, &b);
    std::printf("verify: %s\n", ok && a == b ? "lossless frames equal the native ones" : "MISMATCH");
  }
};

Fixture* gFixture = nullptr;

void OursWindow(benchmark::State& state) {
  for (auto _ : state)
    if (!gFixture->ready || !Fixture::Decode(gFixture->native, iedrAdjust, nullptr)) state.SkipWithError("failed");
}

void Dcm2pnmWindow(benchmark::State& state) {
  for (auto _ : state)
    if (!Run("dcm2pnm", {"+Fa", "+Wi", "1", "+opw", QString::fromStdString(gFixture->native),
                         gFixture->out + "/frame"}))
      state.SkipWithError("dcm2pnm failed");
}

void GdcmRaw(benchmark::State& state) {
  for (auto _ : state)
    if (!Run("gdcmconv", {"--raw", QString::fromStdString(gFixture->native), gFixture->out + "/raw.dcm"}))
      state.SkipWithError("gdcmconv failed");
}

void OursLossless(benchmark::State& state) {
  for (auto _ : state)
    if (!gFixture->ready || !Fixture::Decode(gFixture->lossless, iedrSetBlackWhite, nullptr))
      state.SkipWithError("failed");
}

void Dcmdjpeg(benchmark::State& state) {
  for (auto _ : state)
    if (!Run("dcmdjpeg", {QString::fromStdString(gFixture->lossless), gFixture->out + "/plain.dcm"}))
      state.SkipWithError("dcmdjpeg failed");
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
  };
  add("window/ours", &OursWindow);
  add("window/dcm2pnm", &Dcm2pnmWindow);
  add("window/gdcmconv-raw", &GdcmRaw);
  add("lossless/ours", &OursLossless);
  add("lossless/dcmdjpeg", &Dcmdjpeg);
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = "100 frames 512x512 16-bit";
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"window/ours", "window/dcm2pnm", input, 1},
                        {"window/ours", "window/gdcmconv-raw", input, 1},
                        {"lossless/ours", "lossless/dcmdjpeg", input, 1}});
}
