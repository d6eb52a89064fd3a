// Reading parameters only (size, format, EXIF, IPTC, XMP, ICC) of real-sized
// photographs through TVazuzAdIO::ParamsFromFile, beside libexiv2
// (ImageFactory::open + readMetadata, its defaults) over the same files in
// the same run. Two folders of 20 files each, every file a 4000 x 3000
// JPEG of about 3 MB:
// - camera: the EXIF block (with maker notes) of one of the goexif camera
//   samples, then the image;
// - phone: the same, plus about 140 KB of APP5 to APP8 segments ahead of the
//   image, as phone cameras write (depth maps, HDR gain data, vendor
//   blocks), which neither reader has anything to read in.
// - phone_photos: the goexif camera JPEGs themselves (real photographs with
//   their own image data), each with the same kind of APP5 to APP8 segments
//   (bench/prepare-photos);
// - meizu_distinct, the headline pair: kDistinctCopies distinct copies of
//   the Meizu M5 Note photograph of Debian's gdk-pixbuf-tests (issue70.jpg,
//   13 MP: a 27 KB APP1 with thumbnail and maker note, then 142 KB of APP5
//   to APP8 vendor segments), each differing from the others in a few bytes
//   of its image data, all dropped from the page cache
//   (posix_fadvise DONTNEED) before every pass of either side, so that each
//   read is the first read of a file from disk, as a user's folder is;
// - real phone files as their phones wrote them, read kReadsPerPhone times
//   each, warm in every cache: the Meizu file alone and together with the
//   goexif Apple iPhone 4S and HTC One M8 files.
// Verify checks once, on every file, that both readers tell the same size,
// camera make, model and date (libexiv2 tells no make or model of the HTC
// file, whose IFD0 exiftool and ours read). Both sides read on one thread; the first
// pass over each set is timed apart (cold).
#include <benchmark/benchmark.h>

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_photos.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"

namespace {

constexpr int kFilesPerKind = 20;
constexpr int kReadsPerPhone = 100;
constexpr int kDistinctCopies = 300;
constexpr int32_t kW = 4000, kH = 3000;
const char* const kSamples = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples";
// Real phone files, as their phones wrote them.
const char* const kMeizu = "/usr/libexec/installed-tests/gdk-pixbuf/issue70.jpg";  // Meizu M5 Note
const char* const kPhones[] = {kMeizu, "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/has-lens-info.jpg",
                               "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/geodegrees_as_string.jpg"};

std::vector<uint8_t> ReadAll(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return std::vector<uint8_t>(b.begin(), b.end());
}

// The first APP1 segment holding EXIF (marker and length included), or empty.
std::vector<uint8_t> ExifSegment(const std::vector<uint8_t>& File) {
  size_t at = 2;
  while (File.size() >= 2 && File[0] == 0xFF && File[1] == 0xD8 && at + 4 <= File.size() && File[at] == 0xFF) {
    const uint8_t code = File[at + 1];
    const size_t length = size_t(File[at + 2]) << 8 | File[at + 3];
    if (code == 0xDA || at + 2 + length > File.size()) break;
    if (code == 0xE1 && length >= 8 && std::memcmp(&File[at + 4], "Exif\0\0", 6) == 0)
      return std::vector<uint8_t>(File.begin() + long(at), File.begin() + long(at + 2 + length));
    at += 2 + length;
  }
  return {};
}

// A noisy 4000 x 3000 photograph by libjpeg at quality 92, without its SOI.
std::vector<uint8_t> ImageData() {
  std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
  std::mt19937 gen(5);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t i = 0; i < kW * 3; ++i) rgb[size_t(y) * kW * 3 + i] = uint8_t((i / 11 + y / 9 + gen() % 20) & 0xFF);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = kW;
  c.image_height = kH;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 92, TRUE);
  c.write_JFIF_header = FALSE;  // cameras and phones write EXIF instead
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = rgb.data() + size_t(c.next_scanline) * kW * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem + 2, mem + size);
  free(mem);
  return out;
}

// An APPn segment of Length payload bytes of incompressible content.
void AppendSegment(std::vector<uint8_t>& Out, uint8_t Code, size_t Length, std::mt19937& Gen) {
  Out.insert(Out.end(), {0xFF, Code, uint8_t((Length + 2) >> 8), uint8_t(Length + 2)});
  for (size_t i = 0; i < Length; ++i) Out.push_back(uint8_t(Gen() & 0x7F));
}

// Writes Data to Path and flushes it to disk, so that its pages can be
// dropped from the cache; exits when that fails.
void WriteDurably(const QString& Path, const std::vector<uint8_t>& Data) {
  const std::string name = Path.toStdString();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < Data.size();) {
    const ssize_t n = ::write(fd, Data.data() + done, Data.size() - done);
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = ok && ::fdatasync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) {
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    std::exit(1);
  }
}

// Drops every file of Files from the page cache: the next read of each is
// a first read from disk.
void DropFromCache(const std::vector<std::string>& Files) {
  for (const std::string& f : Files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// The share of Files' pages that are in the page cache now (0 to 1).
double CachedShare(const std::vector<std::string>& Files) {
  int64_t pages = 0, cached = 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  for (const std::string& f : Files) {
    const int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0) {
      void* map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        std::vector<unsigned char> in((size_t(size) + size_t(page) - 1) / size_t(page));
        if (::mincore(map, size_t(size), in.data()) == 0)
          for (unsigned char c : in) pages += 1, cached += c & 1;
        ::munmap(map, size_t(size));
      }
    }
    ::close(fd);
  }
  return pages > 0 ? double(cached) / double(pages) : 0;
}

struct TReadResult {
  int64_t Width = 0, Height = 0;
  std::string Make, Model, Date;
  bool operator==(const TReadResult&) const = default;
};

TReadResult OursRead(TVazuzAdIO& io, const QString& Path) {
  TReadResult r;
  if (!io.ParamsFromFile(Path, TIOFileType(0))) return r;
  const TIOParams* p = io.Params();
  r.Width = p->Width(), r.Height = p->Height();
  r.Make = p->EXIF_Make, r.Model = p->EXIF_Model, r.Date = p->EXIF_DateTimeOriginal;
  return r;
}

TReadResult Exiv2Read(const std::string& Path) {
  TReadResult r;
  auto image = Exiv2::ImageFactory::open(Path);
  image->readMetadata();
  r.Width = image->pixelWidth(), r.Height = image->pixelHeight();
  const Exiv2::ExifData& exif = image->exifData();
  const auto text = [&exif](const char* Key) {
    const auto it = exif.findKey(Exiv2::ExifKey(Key));
    return it == exif.end() ? std::string() : it->toString();
  };
  r.Make = text("Exif.Image.Make"), r.Model = text("Exif.Image.Model");
  r.Date = text("Exif.Photo.DateTimeOriginal");
  return r;
}

struct Fixture {
  QTemporaryDir temp;
  std::vector<QString> camera, phone, phonePhotos, meizu, realPhones, distinct;
  std::vector<std::string> camera8, phone8, phonePhotos8, meizu8, realPhones8, distinct8;

  Fixture() {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    std::vector<std::vector<uint8_t>> exif;
    const QDir samples(QString::fromLatin1(kSamples));
    for (const QString& name : samples.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
      std::vector<uint8_t> segment = ExifSegment(ReadAll(samples.filePath(name)));
      if (!segment.empty()) exif.push_back(std::move(segment));
    }
    if (exif.empty()) {
      std::fprintf(stderr, "no camera samples with EXIF in %s\n", kSamples);
      std::exit(1);
    }
    const std::vector<uint8_t> image = ImageData();
    std::mt19937 gen(3);
    const QDir dir(temp.path());
    for (int i = 0; i < 2 * kFilesPerKind; ++i) {
      const bool isPhone = i >= kFilesPerKind;
      std::vector<uint8_t> file = {0xFF, 0xD8};
      const std::vector<uint8_t>& e = exif[size_t(i) % exif.size()];
      file.insert(file.end(), e.begin(), e.end());
      if (isPhone)
        for (uint8_t code : {0xE5, 0xE6, 0xE7, 0xE8}) AppendSegment(file, code, 35000, gen);
      file.insert(file.end(), image.begin(), image.end());
      const QString path = dir.filePath(QStringLiteral("%1%2.jpg").arg(QLatin1String(isPhone ? "phone" : "camera")).arg(i));
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(file.data()), qint64(file.size())) !=
                                              qint64(file.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
      }
      (isPhone ? phone : camera).push_back(path);
      (isPhone ? phone8 : camera8).push_back(path.toStdString());
    }
    std::printf("%d camera and %d phone files of %zu bytes (camera) from %zu EXIF samples\n", kFilesPerKind,
                kFilesPerKind, image.size() + 2, exif.size());
    const QDir phones(QString::fromStdString(BenchPhoto("phone/phone00.jpg")).section(QLatin1Char('/'), 0, -2));
    for (const QString& name : phones.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
      phonePhotos.push_back(phones.filePath(name));
      phonePhotos8.push_back(phones.filePath(name).toStdString());
    }
    std::printf("%zu phone photographs in %s\n", phonePhotos.size(), qPrintable(phones.path()));
    for (const char* path : kPhones) {
      if (!QFile::exists(QString::fromLatin1(path))) {
        std::fprintf(stderr, "no phone file %s (apt-get install gdk-pixbuf-tests golang-github-rwcarlsen-goexif-dev)\n",
                     path);
        std::exit(1);
      }
      for (int i = 0; i < kReadsPerPhone; ++i) {
        if (path == kMeizu) {
          meizu.push_back(QString::fromLatin1(path));
          meizu8.emplace_back(path);
        }
        realPhones.push_back(QString::fromLatin1(path));
        realPhones8.emplace_back(path);
      }
    }
    // Distinct copies of the Meizu file: a few bytes of the entropy-coded
    // data near its end differ from copy to copy (both readers stop at the
    // start of scan, so what they read is the same).
    const std::vector<uint8_t> original = ReadAll(QString::fromLatin1(kMeizu));
    if (original.size() < 4096) {
      std::fprintf(stderr, "cannot read %s\n", kMeizu);
      std::exit(1);
    }
    for (int i = 0; i < kDistinctCopies; ++i) {
      std::vector<uint8_t> copy = original;
      const size_t at = copy.size() - 1024;
      copy[at] = uint8_t(i), copy[at + 1] = uint8_t(i >> 8), copy[at + 2] = 0x5A;  // no 0xFF: no marker made
      const QString path = dir.filePath(QStringLiteral("distinct%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
      WriteDurably(path, copy);
      distinct.push_back(path);
      distinct8.push_back(path.toStdString());
    }
    DropFromCache(distinct8);
    std::printf("%d distinct copies of %s; in the page cache after dropping: %.0f %%\n", kDistinctCopies, kMeizu,
                100 * CachedShare(distinct8));
  }

  void Verify() {
    int same = 0, total = 0;
    std::set<QString> reported;
    TVazuzAdIO io;
    for (const auto* set : {&camera, &phone, &phonePhotos, &realPhones, &distinct}) {
      TVazuzAdIO cold;
      const double oursCold = ColdCall([&] {
        for (const QString& path : *set) cold.ParamsFromFile(path, TIOFileType(0));
      });
      const double peerCold = ColdCall([&] {
        for (const QString& path : *set) Exiv2Read(path.toStdString());
      });
      std::printf("cold first pass over %zu files: ours %.1f ms, libexiv2 %.1f ms\n", set->size(), oursCold, peerCold);
      for (const QString& path : *set) {
        const TReadResult a = OursRead(io, path), b = Exiv2Read(path.toStdString());
        ++total;
        if (a == b && (a.Width == kW || set == &phonePhotos || set == &realPhones || set == &distinct)) {
          ++same;
        } else if (reported.insert(path).second) {  // a file read many times is named once
          std::printf("differs: %s: ours %lld x %lld '%s' '%s' '%s', libexiv2 %lld x %lld '%s' '%s' '%s'\n",
                      qPrintable(path), (long long)a.Width, (long long)a.Height, a.Make.c_str(), a.Model.c_str(),
                      a.Date.c_str(), (long long)b.Width, (long long)b.Height, b.Make.c_str(), b.Model.c_str(),
                      b.Date.c_str());
        }
      }
    }
    std::printf("same size, make, model and date: %d of %d files\n", same, total);
  }
};

Fixture* gFixture = nullptr;

// Cold: every file dropped from the page cache before each pass, outside
// the timing.
void Ours(benchmark::State& state, const std::vector<QString>* Files, const std::vector<std::string>* Cold = nullptr) {
  TVazuzAdIO io;
  for (auto _ : state) {
    if (Cold != nullptr) {
      state.PauseTiming();
      DropFromCache(*Cold);
      state.ResumeTiming();
    }
    int64_t read = 0;
    for (const QString& file : *Files) read += io.ParamsFromFile(file, TIOFileType(0)) ? 1 : 0;
    if (read != int64_t(Files->size())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Files->size()));
}

void Peer(benchmark::State& state, const std::vector<std::string>* Files, bool Cold = false) {
  for (auto _ : state) {
    if (Cold) {
      state.PauseTiming();
      DropFromCache(*Files);
      state.ResumeTiming();
    }
    int64_t read = 0;
    for (const std::string& file : *Files) {
      auto image = Exiv2::ImageFactory::open(file);
      image->readMetadata();
      read += image->exifData().count() > 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Files->size()));
}

void Register() {
  Fixture& f = *gFixture;
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("meizu_distinct/ours", [&f](benchmark::State& s) { Ours(s, &f.distinct, &f.distinct8); });
  add("meizu_distinct/exiv2", [&f](benchmark::State& s) { Peer(s, &f.distinct8, true); });
  add("camera/ours", [&f](benchmark::State& s) { Ours(s, &f.camera); });
  add("camera/exiv2", [&f](benchmark::State& s) { Peer(s, &f.camera8); });
  add("phone/ours", [&f](benchmark::State& s) { Ours(s, &f.phone); });
  add("phone/exiv2", [&f](benchmark::State& s) { Peer(s, &f.phone8); });
  add("phone_photos/ours", [&f](benchmark::State& s) { Ours(s, &f.phonePhotos); });
  add("phone_photos/exiv2", [&f](benchmark::State& s) { Peer(s, &f.phonePhotos8); });
  add("meizu/ours", [&f](benchmark::State& s) { Ours(s, &f.meizu); });
  add("meizu/exiv2", [&f](benchmark::State& s) { Peer(s, &f.meizu8); });
  add("real_phones/ours", [&f](benchmark::State& s) { Ours(s, &f.realPhones); });
  add("real_phones/exiv2", [&f](benchmark::State& s) { Peer(s, &f.realPhones8); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"meizu_distinct/ours", "meizu_distinct/exiv2",
                         "300 distinct copies of gdk-pixbuf-tests issue70.jpg (Meizu M5 Note, 13 MP, 27 KB APP1, "
                         "142 KB APP5-APP8), each a first read from disk",
                         "ours 1, libexiv2 1"},
                        {"meizu/ours", "meizu/exiv2", "the same file read 100 times, warm in the page cache",
                         "ours 1, libexiv2 1"},
                        {"real_phones/ours", "real_phones/exiv2",
                         "Meizu M5 Note, Apple iPhone 4S, HTC One M8 files as written, 100 reads each",
                         "ours 1, libexiv2 1"},
                        {"camera/ours", "camera/exiv2", "20 synthetic 4000 x 3000 JPEGs with goexif EXIF blocks",
                         "ours 1, libexiv2 1"},
                        {"phone/ours", "phone/exiv2", "the same plus 140 KB of APP5-APP8 each", "ours 1, libexiv2 1"},
                        {"phone_photos/ours", "phone_photos/exiv2",
                         "phone/*.jpg: the goexif camera JPEGs with 142 KB of APP5-APP8 each", "ours 1, libexiv2 1"}});
}
