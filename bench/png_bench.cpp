// LoadPNGStream and SavePNGStream of an 8-bit RGBA 4000 x 3000 image beside
// libpng's own row reading and writing of the same file and pixels, with the
// same deflate level and row filters. Both work in memory; ours splits the
// samples into the 24-bit image and its alpha channel (and joins them when
// writing), libpng hands over interleaved rows. Rounds alternate between the
// two sides; the ratios ours / libpng of the medians are printed at the end.
// Each decode fills a newly allocated image on both sides.
//
// The file pairs read real photographs from disk as common writers make
// them, their metadata kept: a photograph carrying a camera's EXIF block
// (bench/prepare-photos) written by ImageMagick as RGB, RGBA and a
// 256-colour palette (its text chunks and eXIf after the image data, its
// IDAT chunks of 32 KiB), and by libvips (vips_pngsave with its defaults)
// as RGB. Ours reads through TVazuzAdIO::LoadFromFile, the path a user's
// load takes, beside libpng reading the same file through stdio
// (png_init_io) row by row into a new buffer, expanding palettes as ours
// does, and then the chunks after the image data (png_read_end). Verify
// checks once that both give the same pixels and that ours read the text
// and EXIF that libpng finds. Both sides decode on one thread. The first
// call of each side is timed apart (cold) before the rounds. Verify also prints what the PNG
// writer's option of level 6 with adaptive filtering buys in size over its
// defaults (level 5, no filter), beside libpng's defaults.
#include <benchmark/benchmark.h>

#include <png.h>
#include <vips/vips.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_photos.h"
#include "bench/libpng_memory.h"
#include "bench/ratio_reporter.h"
#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/png_writer.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/streams.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr int kLevel = 5;  // PNG_Compression's default


// One photograph on disk, and what libpng gives for it.
struct TPhotoFile {
  const char* Name;
  std::string Path;
};

// libpng's fastest documented way from a file: stdio, rows into a buffer
// (palettes expanded, tRNS to alpha, as ours loads them). Returns the
// samples per pixel, 0 on failure.
int LibpngReadFile(const std::string& Path, std::vector<uint8_t>& Out, uint32_t& W, uint32_t& H) {
  FILE* f = std::fopen(Path.c_str(), "rb");
  if (f == nullptr) return 0;
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p), end = png_create_info_struct(p);
  int channels = 0;
  if (setjmp(png_jmpbuf(p)) == 0) {
    png_init_io(p, f);
    png_read_info(p, info);
    png_set_expand(p);
    png_read_update_info(p, info);
    W = png_get_image_width(p, info);
    H = png_get_image_height(p, info);
    channels = png_get_channels(p, info);
    const size_t rowBytes = png_get_rowbytes(p, info);
    // A new image each call, as ours gets.
    std::vector<uint8_t>(size_t(H) * rowBytes).swap(Out);
    for (uint32_t y = 0; y < H; ++y) png_read_row(p, Out.data() + size_t(y) * rowBytes, nullptr);
    png_read_end(p, end);  // the text and EXIF after the image data, as ours reads them
  }
  png_destroy_read_struct(&p, &info, &end);
  std::fclose(f);
  return channels;
}

// What libpng finds of a file's metadata: its text chunks and whether it
// holds an EXIF block (eXIf), before and after the image data; and the
// chunk types after the image data, in order, one name for each run.
struct TLibpngMetadata {
  int Texts = 0;
  bool Exif = false;
  std::string After;
};

TLibpngMetadata LibpngMetadata(const std::string& Path) {
  TLibpngMetadata m;
  FILE* f = std::fopen(Path.c_str(), "rb");
  if (f == nullptr) return m;
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p), end = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p)) == 0) {
    png_init_io(p, f);
    png_read_info(p, info);
    png_read_update_info(p, info);
    std::vector<uint8_t> row(png_get_rowbytes(p, info));
    for (uint32_t y = 0; y < png_get_image_height(p, info); ++y) png_read_row(p, row.data(), nullptr);
    png_read_end(p, end);
    for (png_infop i : {info, end}) {
      png_textp text = nullptr;
      int n = 0;
      png_get_text(p, i, &text, &n);
      m.Texts += n;
      png_uint_32 length = 0;
      png_bytep exif = nullptr;
      m.Exif = m.Exif || (png_get_eXIf_1(p, i, &length, &exif) != 0 && length > 0);
    }
  }
  png_destroy_read_struct(&p, &info, &end);
  std::fclose(f);
  // The chunks after the image data, straight from the file.
  const QByteArray data = [&Path] {
    QFile in(QString::fromStdString(Path));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }();
  bool afterData = false;
  std::string last;
  for (qsizetype at = 8; at + 12 <= data.size();) {
    const auto* h = reinterpret_cast<const uint8_t*>(data.constData() + at);
    const uint32_t length = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
    const std::string type(reinterpret_cast<const char*>(h + 4), 4);
    if (type == "IDAT") afterData = true;
    else if (afterData && type != last) m.After += (m.After.empty() ? "" : " ") + type;
    if (afterData && type != "IDAT") last = type;
    at += 12 + qsizetype(length);
  }
  return m;
}

// Source, written by libvips with vips_pngsave's defaults into Name in the
// photographs' folder, unless it is there; returns its path.
std::string VipsWritten(const std::string& Source, const char* Name) {
  const QString path = QDir(BenchPhotoDir()).filePath(QString::fromLatin1(Name));
  if (!QFileInfo::exists(path)) {
    if (VIPS_INIT("png_bench") != 0) std::exit(1);
    VipsImage* in = vips_image_new_from_file(Source.c_str(), nullptr);
    const QString part = path + QStringLiteral(".part.png");
    if (in == nullptr || vips_pngsave(in, part.toLocal8Bit().constData(), nullptr) != 0 || !QFile::rename(part, path)) {
      std::fprintf(stderr, "libvips cannot write %s: %s\n", qPrintable(path), vips_error_buffer());
      std::exit(1);
    }
    g_object_unref(in);
  }
  return path.toStdString();
}

bool OursLoadFile(const std::string& Path, TVazuzAdIO& io) {
  io.IEBitmap()->SetMinFileSize(int64_t(1) << 40);  // memory: the decoding is measured, not a temporary file
  return io.LoadFromFile(QString::fromStdString(Path));
}

struct Fixture {
  std::vector<TPhotoFile> Photos = {{"magick_rgb", BenchPhoto("magick_rgb.png")},
                                    {"magick_rgba", BenchPhoto("magick_rgba.png")},
                                    {"magick_palette", BenchPhoto("magick_palette.png")},
                                    {"vips_rgb", VipsWritten(BenchPhoto("photo_exif.jpg"), "vips_rgb.png")}};
  std::unique_ptr<TIEBitmap> Bitmap = std::make_unique<TIEBitmap>();
  std::vector<uint8_t> Rgba;  // the same pixels interleaved, red first
  std::vector<uint8_t> Png;   // the file both decode
  Fixture() {
    Bitmap->SetMinFileSize(int64_t(1) << 40);
    if (!Bitmap->Allocate(kW, kH, ie24RGB, -1, 255)) {
      std::fprintf(stderr, "cannot allocate\n");
      std::exit(1);
    }
    TIEBitmap* alpha = Bitmap->AlphaChannel();
    std::mt19937 gen(11);
    Rgba.resize(size_t(kW) * kH * 4);
    for (int32_t y = 0; y < kH; ++y) {
      auto* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
      auto* a = static_cast<uint8_t*>(alpha->Scanline(y));
      uint8_t* out = Rgba.data() + size_t(y) * kW * 4;
      for (int32_t x = 0; x < kW; ++x) {
        const uint8_t r = uint8_t((x / 9 + y / 7 + int(gen() % 16)) & 0xFF), g = uint8_t((x + y) / 13), b = uint8_t(y / 12);
        const uint8_t av = uint8_t(x < 200 ? x : 255);
        row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r, a[x] = av;
        out[4 * x] = r, out[4 * x + 1] = g, out[4 * x + 2] = b, out[4 * x + 3] = av;
      }
    }
    alpha->SetFull(false);
    TMemoryStream m;
    TIOParams params;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    SavePNGStream(&m, Bitmap.get(), &params, progress);
    Png.resize(size_t(m.Size()));
    m.SetPosition(0);
    m.ReadBuffer(Png.data(), m.Size());
    // Both sides must give the same pixels.
    TIEBitmap back;
    TIOParams p2;
    TReadOnlyMemoryStream in(Png.data(), int64_t(Png.size()));
    LoadPNGStream(&in, &back, &p2, progress, false);
    for (int32_t y = 0; y < kH; y += 97)
      if (std::memcmp(back.Scanline(y), Bitmap->Scanline(y), size_t(kW) * 3) != 0 ||
          std::memcmp(back.AlphaChannel()->Scanline(y), alpha->Scanline(y), size_t(kW)) != 0) {
        std::fprintf(stderr, "round trip differs at row %d\n", y);
        std::exit(1);
      }
  }

  void Verify();
};

Fixture* gFixture = nullptr;

void Fixture::Verify() {
  for (const TPhotoFile& photo : Photos) {
    TVazuzAdIO io;
    std::vector<uint8_t> peer;
    uint32_t w = 0, h = 0;
    const double oursCold = ColdCall([&] { OursLoadFile(photo.Path, io); });
    int channels = 0;
    const double peerCold = ColdCall([&] { channels = LibpngReadFile(photo.Path, peer, w, h); });
    TIEBitmap& b = *io.IEBitmap();
    bool same = channels >= 3 && b.Width() == int32_t(w) && b.Height() == int32_t(h) && b.PixelFormat() == ie24RGB &&
                (channels == 4) == (b.AlphaChannelOpt() != nullptr);
    for (uint32_t y = 0; same && y < h; ++y) {
      const auto* a = static_cast<const uint8_t*>(b.Scanline(int32_t(y)));
      const uint8_t* al = channels == 4 ? static_cast<const uint8_t*>(b.AlphaChannel()->Scanline(int32_t(y))) : nullptr;
      const uint8_t* r = peer.data() + size_t(y) * w * size_t(channels);
      for (uint32_t x = 0; same && x < w; ++x, r += channels)
        same = a[3 * x] == r[2] && a[3 * x + 1] == r[1] && a[3 * x + 2] == r[0] && (al == nullptr || al[x] == r[3]);
    }
    std::printf("%s (%s, %u x %u, %d channels): same pixels: %s; cold first call: ours %.1f ms, libpng %.1f ms\n",
                photo.Name, photo.Path.c_str(), w, h, channels, same ? "yes" : "NO", oursCold, peerCold);
    if (!same) std::exit(1);
    // The metadata too: every text chunk, and the EXIF block's camera.
    const TLibpngMetadata m = LibpngMetadata(photo.Path);
    const TIOParams* params = io.Params();
    const bool sameText = params->PNG_TextKeys()->Count() == m.Texts;
    const bool exifRead = !m.Exif || !params->EXIF_Make.empty();
    std::printf("  after the image data: %s; text chunks: ours %d, libpng %d; eXIf: %s, ours read camera '%s'\n",
                m.After.c_str(), int(params->PNG_TextKeys()->Count()), m.Texts, m.Exif ? "yes" : "no",
                params->EXIF_Make.c_str());
    if (!sameText || !exifRead) std::exit(1);
  }
  // What the writer's options buy: sizes of the RGB photograph.
  TVazuzAdIO io;
  OursLoadFile(Photos[0].Path, io);
  const auto oursSize = [&io](int Level, TIOPNGFilter Filter) {
    TMemoryStream m;
    TIOParams params;
    params.PNG_Compression = Level;
    params.PNG_Filter = Filter;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    SavePNGStream(&m, io.IEBitmap(), &params, progress);
    return double(m.Size());
  };
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  LibpngReadFile(Photos[0].Path, rgb, w, h);
  TPngMemory buf;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  png_set_write_fn(p, &buf, PngMemoryWrite, PngMemoryFlush);
  png_set_IHDR(p, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, info);
  for (uint32_t y = 0; y < h; ++y) png_write_row(p, rgb.data() + size_t(y) * w * 3);
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  const double peerSize = double(buf.Out.size());
  std::printf("PNG writer on magick_rgb, size / libpng's defaults (level 6, adaptive filters, %.0f bytes): "
              "our defaults (level 5, no filter) %.2f x; level 6 with ioPNG_FILTER_ALL %.2f x\n",
              peerSize, oursSize(5, ioPNG_FILTER_NONE) / peerSize, oursSize(6, ioPNG_FILTER_ALL) / peerSize);
}

void FileOurs(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    TVazuzAdIO io;
    if (!OursLoadFile(*Path, io)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(io.IEBitmap()->Scanline(0));
  }
}

void FileLibpng(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    std::vector<uint8_t> pixels;
    uint32_t w = 0, h = 0;
    if (LibpngReadFile(*Path, pixels, w, h) == 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(pixels.data());
  }
}

void DecodeOurs(benchmark::State& state) {
  for (auto _ : state) {
    TReadOnlyMemoryStream in(gFixture->Png.data(), int64_t(gFixture->Png.size()));
    TIEBitmap b;
    b.SetMinFileSize(int64_t(1) << 40);
    TIOParams p;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    LoadPNGStream(&in, &b, &p, progress, false);
    if (aborted) state.SkipWithError("aborted");
    benchmark::DoNotOptimize(b.Scanline(0));
  }
}

void DecodeLibpng(benchmark::State& state) {
  for (auto _ : state) {
    // A new image each round, as ours gets: fresh pages, not a warm buffer.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(kW) * kH * 4]);
    TPngMemory buf;
    buf.In = &gFixture->Png;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_read_fn(p, &buf, PngMemoryRead);
    png_read_info(p, info);
    png_read_update_info(p, info);
    for (int32_t y = 0; y < kH; ++y) png_read_row(p, pixels.get() + size_t(y) * kW * 4, nullptr);
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    benchmark::DoNotOptimize(pixels.get());
  }
}

void EncodeOurs(benchmark::State& state) {
  int64_t size = 0;
  for (auto _ : state) {
    TMemoryStream m;
    TIOParams params;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    SavePNGStream(&m, gFixture->Bitmap.get(), &params, progress);
    if (aborted) state.SkipWithError("aborted");
    size = m.Size();
  }
  state.counters["bytes"] = double(size);
}

void EncodeLibpng(benchmark::State& state) {
  int64_t size = 0;
  for (auto _ : state) {
    TPngMemory buf;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(p, &buf, PngMemoryWrite, PngMemoryFlush);
    png_set_IHDR(p, info, kW, kH, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(p, kLevel);
    png_write_info(p, info);
    for (int32_t y = 0; y < kH; ++y) png_write_row(p, gFixture->Rgba.data() + size_t(y) * kW * 4);
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    size = int64_t(buf.Out.size());
  }
  state.counters["bytes"] = double(size);
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  };
  add("decode/ours", DecodeOurs);
  add("decode/libpng", DecodeLibpng);
  add("encode/ours", EncodeOurs);
  add("encode/libpng", EncodeLibpng);
  // The names outlive the registration: the fixture's photos are kept.
  static std::vector<std::string> names;
  names.clear();
  for (const TPhotoFile& photo : gFixture->Photos) {
    names.push_back(std::string(photo.Name) + "/ours");
    names.push_back(std::string(photo.Name) + "/libpng");
  }
  for (size_t i = 0; i < gFixture->Photos.size(); ++i) {
    const std::string* path = &gFixture->Photos[i].Path;
    benchmark::RegisterBenchmark(names[2 * i].c_str(), [path](benchmark::State& s) { FileOurs(s, path); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(names[2 * i + 1].c_str(), [path](benchmark::State& s) { FileLibpng(s, path); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"decode/ours", "decode/libpng", "synthetic 4000 x 3000 RGBA in memory", "ours 1, libpng 1"},
                           {"encode/ours", "encode/libpng", "synthetic 4000 x 3000 RGBA, level 5, no filter",
                            "ours 1, libpng 1"},
                           {"magick_rgb/ours", "magick_rgb/libpng",
                            "magick_rgb.png from disk (mate-backgrounds Elephants_5640x3172.jpg with camera EXIF, "
                            "RGB by ImageMagick: text and eXIf after the image data)",
                            "ours 1, libpng 1"},
                           {"magick_rgba/ours", "magick_rgba/libpng", "magick_rgba.png from disk (the same, RGBA)",
                            "ours 1, libpng 1"},
                           {"magick_palette/ours", "magick_palette/libpng",
                            "magick_palette.png from disk (the same, 256-colour palette)", "ours 1, libpng 1"},
                           {"vips_rgb/ours", "vips_rgb/libpng", "vips_rgb.png from disk (the same photo, RGB by libvips)",
                            "ours 1, libpng 1"},
                       });
}
