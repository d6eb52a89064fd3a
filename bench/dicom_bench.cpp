// DICOM decoding of a 100-frame 512 x 512 16-bit image (a smooth gradient
// with noise, as a CT series looks to a coder), ours beside dcmtk and GDCM
// on the same file:
// - window: every frame decoded and windowed to 16-bit display values with
//   the file's window, one reading context over the file (as the
//   multi-frame loader drives it), beside dcm2pnm writing every frame with
//   the same window (+Fa +Wi 1, 16-bit PGM) and beside gdcmconv --raw;
// - lossless: the same frames coded by dcmcjpeg +el +sv1 (lossless JPEG,
//   predictor 1), every frame decoded by our lossless JPEG decoder beside
//   dcmdjpeg decompressing the file;
// - multiframe: a 176-frame 256 x 256 16-bit file with the per-frame tags of
//   an enhanced CT (a functional group sequence of one item a frame) loaded
//   whole through TVazuzAdMIO::LoadFromFile (every frame into the
//   multi-frame container), beside dcm2pnm writing every frame (+Fa, 16-bit
//   PGM). Verify prints the peak resident size of one load above what the
//   process held before it (the frames themselves are 23 MB).
// The peers write files; ours keeps the frames in memory only. The files are
// made once in a temporary folder; Verify checks once that the lossless
// frames decode to the native ones and that the multi-frame load holds
// every frame.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/dicom/dicom_reader.h"
#include "imaging/dicom/dicom_writer.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "platform/rtl/streams.h"


namespace {

constexpr int kFrames = 100;
constexpr int kSide = 512;
constexpr int kSeriesFrames = 176;
constexpr int kSeriesSide = 256;

// One item of a sequence: texts by tag, then the nested sequences.
std::unique_ptr<TIEDicomTags> Item(std::initializer_list<std::tuple<uint16_t, uint16_t, const char*>> Texts) {
  auto item = std::make_unique<TIEDicomTags>();
  for (const auto& [g, e, text] : Texts) item->SetTagString(g, e, QString::fromLatin1(text), true);
  return item;
}

void AddSequence(TIEDicomTags* Into, uint16_t G, uint16_t E, std::unique_ptr<TIEDicomTags> Only) {
  auto items = std::make_unique<TIEDicomTagItems>();
  items->push_back(std::move(Only));
  Into->AddTag(G, E, dvSQ, {}, 0, std::move(items));
}

// The per-frame functional groups of an enhanced CT: each frame tells its
// content, position, orientation, pixel size, window and rescale in
// sequences of its own, so the tags grow with the frames.
void AddPerFrameGroups(TIEDicomTags* Tags, int Frames) {
  auto frames = std::make_unique<TIEDicomTagItems>();
  for (int f = 0; f < Frames; ++f) {
    auto item = std::make_unique<TIEDicomTags>();
    const std::string number = std::to_string(f + 1), z = std::to_string(f * 1.25);
    AddSequence(item.get(), 0x0020, 0x9111,
                Item({{0x0018, 0x9074, ("20240101120" + number).c_str()}, {0x0018, 0x9151, "20240101120000.000000"}}));
    AddSequence(item.get(), 0x0020, 0x9113, Item({{0x0020, 0x0032, ("-125\\-125\\" + z).c_str()}}));
    AddSequence(item.get(), 0x0020, 0x9116, Item({{0x0020, 0x0037, "1\\0\\0\\0\\1\\0"}}));
    AddSequence(item.get(), 0x0028, 0x9110, Item({{0x0028, 0x0030, "0.976\\0.976"}, {0x0018, 0x0050, "1.25"}}));
    AddSequence(item.get(), 0x0028, 0x9132, Item({{0x0028, 0x1050, "2000"}, {0x0028, 0x1051, "4000"}}));
    AddSequence(item.get(), 0x0028, 0x9145,
                Item({{0x0028, 0x1052, "0"}, {0x0028, 0x1053, "1"}, {0x0028, 0x1054, "US"}}));
    frames->push_back(std::move(item));
  }
  Tags->AddTag(0x5200, 0x9230, dvSQ, {}, 0, std::move(frames));
}

// Frames of Side x Side 16-bit samples: a smooth gradient with noise that
// moves from frame to frame, as a CT series looks to a coder; with
// PerFrameTags, the per-frame tags of an enhanced CT.
bool WriteSeries(const std::string& Path, int Frames, int Side, bool PerFrameTags) {
  std::mt19937 noise(7);
  std::vector<std::unique_ptr<TIEBitmap>> frames;
  std::vector<TIEBitmap*> raw;
  const int mid = Side / 2;
  for (int f = 0; f < Frames; ++f) {
    auto b = std::make_unique<TIEBitmap>();
    b->Allocate(Side, Side, ie16g);
    for (int y = 0; y < Side; ++y) {
      uint16_t* row = static_cast<uint16_t*>(b->Scanline(y));
      for (int x = 0; x < Side; ++x) {
        const int d = (x - mid) * (x - mid) + (y - mid + f) * (y - mid + f);
        row[x] = uint16_t(std::clamp(3000 - d / 60 + int(noise() % 32), 0, 4095));
      }
    }
    raw.push_back(b.get());
    frames.push_back(std::move(b));
  }
  TIOParams params;
  params.DICOM_Tags()->SetTagString(0x0002, 0x0010, "1.2.840.10008.1.2.1", true);
  if (PerFrameTags) AddPerFrameGroups(params.DICOM_Tags(), Frames);
  params.SetBitDepthFromPixelFormat(ie16g);
  params.SetWidth(Side);
  params.SetHeight(Side);
  TFileStream file(QString::fromStdString(Path), fmCreate);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  auto context = IEDicomBeginWrite(&file, &params, Frames, progress, true);
  for (TIEBitmap* b : raw) IEDicomWriteFrame(context.get(), b, nullptr);
  IEDicomEndWrite(std::move(context));
  return !aborting;
}

// Frames TVazuzAdMIO loads from Path, -1 when the load fails.
int LoadSeries(const std::string& Path) {
  TIEMultiBitmap frames;
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  if (!mio->LoadFromFile(QString::fromStdString(Path), false)) return -1;
  return frames.Count();
}

// A field of /proc/self/status in kilobytes ("VmHWM", "VmRSS"); -1 when absent.
long StatusKilobytes(const char* Field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(QByteArray(Field) + ':'))
      return line.mid(qsizetype(std::strlen(Field)) + 1).simplified().split(' ').value(0).toLong();
  return -1;
}

// The peak resident size starts again from the present one (Linux keeps
// the peak until told).
bool ResetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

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
  std::string native, lossless, series;
  QString out;
  bool ready = false;
  bool seriesReady = false;

  Fixture() {
    native = dir.filePath("native.dcm").toStdString();
    lossless = dir.filePath("lossless.dcm").toStdString();
    series = dir.filePath("series.dcm").toStdString();
    out = dir.filePath("out");
    QDir().mkpath(out);
    seriesReady = WriteSeries(series, kSeriesFrames, kSeriesSide, true);
    WriteSeries(native, kFrames, kSide, false);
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
    if (seriesReady) {
      const long before = StatusKilobytes("VmRSS");
      const bool reset = ResetPeak();
      const int count = LoadSeries(series);
      const long peak = StatusKilobytes("VmHWM");
      std::printf("verify: multi-frame load %s (%d of %d frames)",
                  count == kSeriesFrames ? "holds every frame" : "MISMATCH", count, kSeriesFrames);
      if (reset && before >= 0 && peak >= 0)
        std::printf(", peak resident size %.1f MB above the %.1f MB before the load\n", double(peak - before) / 1024.0,
                    double(before) / 1024.0);
      else
        std::printf(" (the peak resident size cannot be measured here)\n");
    }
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

void OursSeries(benchmark::State& state) {
  for (auto _ : state)
    if (!gFixture->seriesReady || LoadSeries(gFixture->series) != kSeriesFrames) state.SkipWithError("failed");
}

void Dcm2pnmSeries(benchmark::State& state) {
  for (auto _ : state)
    if (!Run("dcm2pnm",
             {"+Fa", "+Wi", "1", "+opw", QString::fromStdString(gFixture->series), gFixture->out + "/series"}))
      state.SkipWithError("dcm2pnm failed");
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
  add("multiframe/ours-mio", &OursSeries);
  add("multiframe/dcm2pnm", &Dcm2pnmSeries);
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = "100 frames 512x512 16-bit";
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"window/ours", "window/dcm2pnm", input, 1},
                        {"window/ours", "window/gdcmconv-raw", input, 1},
                        {"lossless/ours", "lossless/dcmdjpeg", input, 1},
                        {"multiframe/ours-mio", "multiframe/dcm2pnm", "176 frames 256x256 16-bit", 1}});
}
