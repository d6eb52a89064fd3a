// Reading parameters only (size, format, EXIF, IPTC, XMP) over a folder of
// 500 JPEGs with EXIF through TVazuzAdIO::ParamsFromFile, beside libexiv2
// (ImageFactory::open + readMetadata) over the same files in the same run.
//
// The files are copies of the goexif camera samples that both readers take
// (real EXIF with maker notes); without them, small JPEGs written by the
// library itself with an EXIF block injected.
#include <benchmark/benchmark.h>

#include <exiv2/exiv2.hpp>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"

namespace {

constexpr int kFileCount = 500;
const char* const kSamples = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples";

bool OursReads(const QString& Path) {
  TVazuzAdIO io;
  try {
    return io.ParamsFromFile(Path, TIOFileType(0)) && io.Params()->EXIF_HasEXIFData;
  } catch (...) {
    return false;
  }
}

bool Exiv2Reads(const std::string& Path) {
  try {
    auto image = Exiv2::ImageFactory::open(Path);
    if (image.get() == nullptr) return false;
    image->readMetadata();
    return !image->exifData().empty();
  } catch (...) {
    return false;
  }
}

// Camera samples both readers take.
QStringList CameraSources() {
  QStringList sources;
  const QDir dir(QString::fromLatin1(kSamples));
  for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
    const QString path = dir.filePath(name);
    if (OursReads(path) && Exiv2Reads(path.toStdString())) sources << path;
  }
  return sources;
}

// A small JPEG written by the library, with an EXIF block.
QString GeneratedSource(const QDir& Dir) {
  const QString path = Dir.filePath(QStringLiteral("source.jpg"));
  TVazuzAdIO io;
  io.IEBitmap()->Allocate(320, 240, ie24RGB, double(0x00406080));
  io.SaveToFile(path);
  io.Params()->EXIF_HasEXIFData = true;
  io.Params()->EXIF_Make = "Orlenta";
  io.Params()->EXIF_Model = "Bench Camera";
  io.Params()->EXIF_DateTimeOriginal = "2024:05:06 07:08:09";
  io.Params()->SetEXIF_ExposureTime(0.01);
  io.Params()->SetEXIF_FNumber(4.0);
  io.Params()->SetEXIF_Orientation(1);
  if (io.Aborting() || !io.InjectJpegEXIF(path)) return QString();
  return path;
}

struct Fixture {
  QTemporaryDir temp;
  std::vector<QString> files;
  std::vector<std::string> files8;
  Fixture() {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    const QDir dir(temp.path());
    QStringList sources = CameraSources();
    if (sources.isEmpty()) {
      const QString generated = GeneratedSource(dir);
      if (!generated.isEmpty()) sources << generated;
    }
    if (sources.isEmpty()) {
      std::fprintf(stderr, "no JPEG with EXIF to read\n");
      std::exit(1);
    }
    for (int i = 0; i < kFileCount; ++i) {
      const QString target = dir.filePath(QStringLiteral("img%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
      QFile::copy(sources[i % sources.size()], target);
      files.push_back(target);
      files8.push_back(target.toStdString());
    }
    std::printf("%d files from %lld source images\n", kFileCount, static_cast<long long>(sources.size()));
  }
};

Fixture* gFixture = nullptr;

void Ours(benchmark::State& state) {
  TVazuzAdIO io;
  for (auto _ : state) {
    int64_t read = 0;
    for (const QString& file : gFixture->files) read += io.ParamsFromFile(file, TIOFileType(0)) ? 1 : 0;
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}

void Peer(benchmark::State& state) {
  for (auto _ : state) {
    int64_t read = 0;
    for (const std::string& file : gFixture->files8) {
      auto image = Exiv2::ImageFactory::open(file);
      image->readMetadata();
      read += image->exifData().count() > 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("params_only/ours", Ours);
  add("params_only/exiv2", Peer);
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register, {{"params_only/ours", "params_only/exiv2"}});
}
