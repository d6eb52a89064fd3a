// GIF decoding of 100-frame animations, ours beside giflib (linked, reading
// the same file from disk):
// - first: one load of the first frame, TVazuzAdIO::LoadFromFile beside
//   giflib's DGifOpenFileName and DGifGetLine up to the first image, its
//   rows turned into 24-bit pixels through the frame's colour table, and
//   the rest of the file walked for the frame count that our load gives
//   (the other frames' data skipped with DGifGetCode/DGifGetCodeNext,
//   undecoded);
// - last: the last frame as a player shows it (GIF_ImageIndex 99, composed
//   over the frames before it) beside DGifSlurp and the same composition;
// - decode: every frame's image data decoded to indices and nothing more:
//   one walk over the file for where the frames are, then DecodeLZWData
//   per frame, beside DGifSlurp;
// - all: every frame composed, TVazuzAdMIO into a TIEMultiBitmap beside
//   DGifSlurp composing each frame on a screen and keeping a copy of the
//   screen (colour and alpha) per frame, as the container keeps one.
// Three files made by ImageMagick (`convert ... -layers Optimize`, which
// gives each frame its own colour table, the smallest changed rectangle and
// transparency for unchanged pixels), each pair named after its input:
// - plasma-pan: a 480 x 300 window sliding over a fractal of ImageMagick's
//   (plasma:fractal, seed 7): smooth colour, long LZW strings;
// - plasma-sprite: a 96 x 64 patch moving over a still background of it;
// - photo-pan: the same window sliding over a photograph (the real one of
//   bench_images.h: IE_BENCH_PHOTO when set, else the photograph bench/run
//   fetches; without either the camera picture sample1.jpg of Debian's
//   golang-github-rwcarlsen-goexif-dev): fine detail, short LZW strings;
// - photo-cuts: every frame another part of that photograph, as a slide
//   show of photos is: each frame changes the whole screen.
// The files are made once and kept in gif_bench_files beside this program.
// Before the rounds, each side's first all-frames call in the process is
// timed once (cold), and Verify checks once that both sides compose the
// same pixels. Our all-frames side includes what the container does with
// every frame by default: it keeps them in its cache file.
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/codecs/gif_lzw.h"
#include "imaging/codecs/gif_reader.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "platform/rtl/streams.h"

namespace {

constexpr int kFrames = 100;
constexpr int kW = 480, kH = 300;

QString Convert() { return QStandardPaths::findExecutable(QStringLiteral("convert")); }

bool Run(const QStringList& Args) {
  QProcess p;
  p.start(Convert(), Args);
  if (!p.waitForStarted(30000) || !p.waitForFinished(600000)) return false;
  if (p.exitCode() != 0) std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// ---- giflib's side ----

// A composed screen, four bytes a pixel (red, green, blue, alpha).
using TScreen = std::vector<uint8_t>;

struct TGcb {
  int Disposal = 0, Transparent = -1;
};

TGcb FrameControl(const SavedImage& Img) {
  TGcb g;
  for (int e = 0; e < Img.ExtensionBlockCount; ++e) {
    const ExtensionBlock& b = Img.ExtensionBlocks[e];
    if (b.Function == GRAPHICS_EXT_FUNC_CODE && b.ByteCount >= 4) {
      g.Disposal = (b.Bytes[0] >> 2) & 7;
      g.Transparent = (b.Bytes[0] & 1) ? b.Bytes[3] : -1;
    }
  }
  return g;
}

// Draws frame Img of File over Screen (the file's screen size), after the
// disposal the frame before asked for; Saved keeps the screen for a
// restore-to-previous frame.
void DrawFrame(const GifFileType* File, int Index, TScreen& Screen, TScreen& Saved, int& PendingDisposal,
               int Prev[4]) {
  const int sw = File->SWidth, sh = File->SHeight;
  if (PendingDisposal == 2) {
    for (int y = Prev[1]; y < Prev[1] + Prev[3] && y < sh; ++y)
      std::memset(&Screen[(size_t(y) * sw + size_t(Prev[0])) * 4], 0,
                  size_t(std::min(Prev[2], sw - Prev[0])) * 4);
  } else if (PendingDisposal == 3 && !Saved.empty()) {
    Screen = Saved;
  }
  const SavedImage& img = File->SavedImages[Index];
  const TGcb g = FrameControl(img);
  if (g.Disposal == 3) Saved = Screen;
  const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : File->SColorMap;
  const GifImageDesc& d = img.ImageDesc;
  for (int y = 0; y < d.Height; ++y) {
    const int sy = d.Top + y;
    if (sy >= sh) break;
    const GifByteType* row = img.RasterBits + size_t(y) * size_t(d.Width);
    uint8_t* out = &Screen[(size_t(sy) * sw + size_t(d.Left)) * 4];
    const int n = std::min(d.Width, sw - d.Left);
    for (int x = 0; x < n; ++x, out += 4) {
      const int ix = row[x];
      if (ix == g.Transparent || !map || ix >= map->ColorCount) continue;
      const GifColorType c = map->Colors[ix];
      out[0] = c.Red;
      out[1] = c.Green;
      out[2] = c.Blue;
      out[3] = 255;
    }
  }
  PendingDisposal = g.Disposal;
  Prev[0] = d.Left;
  Prev[1] = d.Top;
  Prev[2] = d.Width;
  Prev[3] = d.Height;
}

// Every frame composed (All) or only the last screen (Last).
bool GiflibCompose(const std::string& Path, std::vector<TScreen>* All, TScreen* Last) {
  int err = 0;
  GifFileType* f = DGifOpenFileName(Path.c_str(), &err);
  if (!f) return false;
  if (DGifSlurp(f) != GIF_OK) {
    DGifCloseFile(f, &err);
    return false;
  }
  TScreen screen(size_t(f->SWidth) * size_t(f->SHeight) * 4, 0), saved;
  int pending = 0, prev[4] = {0, 0, 0, 0};
  for (int i = 0; i < f->ImageCount; ++i) {
    DrawFrame(f, i, screen, saved, pending, prev);
    if (All) All->push_back(screen);
  }
  if (Last) *Last = std::move(screen);
  DGifCloseFile(f, &err);
  return true;
}

// The first frame's pixels as 24-bit rows (red first), read row by row;
// then, as our first-frame load also gives the file's frame count and its
// comments, the rest of the file walked the same way: extensions read,
// the other frames' data skipped block by block without decoding.
bool GiflibFirst(const std::string& Path, std::vector<uint8_t>& Out, int& W, int& H, int* Frames = nullptr) {
  int err = 0;
  GifFileType* f = DGifOpenFileName(Path.c_str(), &err);
  if (!f) return false;
  int transparent = -1, frames = 0;
  bool ok = false;
  GifRecordType type;
  while (DGifGetRecordType(f, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(f, &code, &ext) != GIF_OK) break;
      if (frames == 0 && code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext && DGifGetExtensionNext(f, &ext) == GIF_OK) {
      }
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(f) != GIF_OK) break;
      if (++frames > 1) {
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(f, &codeSize, &block) != GIF_OK) break;
        while (block && DGifGetCodeNext(f, &block) == GIF_OK) {
        }
        continue;
      }
      W = f->Image.Width;
      H = f->Image.Height;
      const ColorMapObject* map = f->Image.ColorMap ? f->Image.ColorMap : f->SColorMap;
      std::vector<GifPixelType> line(static_cast<size_t>(W));
      Out.assign(size_t(W) * size_t(H) * 3, 0);
      // Interlaced rows come in four passes.
      static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      const int passes = f->Image.Interlace ? 4 : 1;
      ok = true;
      for (int p = 0; ok && p < passes; ++p)
        for (int y = passes == 1 ? 0 : start[p]; ok && y < H; y += passes == 1 ? 1 : step[p]) {
          ok = DGifGetLine(f, line.data(), W) == GIF_OK;
          uint8_t* o = &Out[size_t(y) * size_t(W) * 3];
          for (int x = 0; x < W; ++x, o += 3) {
            const int ix = line[size_t(x)];
            if (ix == transparent || !map || ix >= map->ColorCount) continue;
            o[0] = map->Colors[ix].Red;
            o[1] = map->Colors[ix].Green;
            o[2] = map->Colors[ix].Blue;
          }
        }
      if (!ok) break;
    }
  }
  DGifCloseFile(f, &err);
  if (Frames) *Frames = frames;
  return ok;
}

// Every frame's image data decoded to indices, nothing composed: DGifSlurp.
bool GiflibDecode(const std::string& Path) {
  int err = 0;
  GifFileType* f = DGifOpenFileName(Path.c_str(), &err);
  if (!f) return false;
  const bool ok = DGifSlurp(f) == GIF_OK && f->ImageCount > 0;
  DGifCloseFile(f, &err);
  return ok;
}

// ---- our side ----

// The same work on our side: the file read, its frames found by one walk,
// and every frame's image data decoded to indices with DecodeLZWData.
bool OursDecode(const std::string& Path) {
  QFile file(QString::fromStdString(Path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  TReadOnlyMemoryStream s(data, bytes.size());
  TGIFFrameIndex index;
  TIOParams params;
  params.SetGIF_ImageIndex(-1);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  std::unique_ptr<TIEMask> mask;
  int32_t frames = 0;
  LoadGIFStream(&s, nullptr, frames, &params, progress, true, mask, true, &index);
  if (aborting || index.Frames.empty()) return false;
  std::vector<uint8_t> pixels;
  for (const TGIFFrameIndex::TFrame& fr : index.Frames) {
    const uint8_t* d = data + fr.Position;
    const int w = d[4] | d[5] << 8, h = d[6] | d[7] << 8;
    int64_t at = fr.Position + 9;
    if (d[8] & 0x80) at += int64_t(3) << ((d[8] & 7) + 1);
    pixels.assign(size_t(w) * size_t(h), 0);
    s.SetPosition(at);
    DecodeLZWData(&s, h, w, (d[8] & 0x40) != 0, pixels.data(), false);
    if (s.Position() == at) return false;
  }
  return true;
}

bool OursLoad(TVazuzAdIO& Io, const std::string& Path, int Index) {
  Io.IEBitmap()->SetMinFileSize(int64_t(1) << 40);  // memory: the decoding is measured, not the disk
  Io.Params()->SetGIF_ImageIndex(Index);
  return Io.LoadFromFile(QString::fromStdString(Path)) && Io.IEBitmap()->Width() > 0;
}

bool OursAll(TIEMultiBitmap& Frames, const std::string& Path) {
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&Frames);
  return mio->LoadFromFile(QString::fromStdString(Path), false) && Frames.Count() > 0;
}

// The largest difference of a colour byte between our ie24RGB picture
// (blue first) and a giflib picture of Bpp bytes a pixel (red first), over
// the pixels giflib has drawn (Bpp 4: alpha above 0); -1 for other sizes.
int Difference(TIEBitmap& Ours, const uint8_t* Peer, int W, int H, int Bpp) {
  if (Ours.Width() != W || Ours.Height() != H) return -1;
  if (Ours.PixelFormat() != ie24RGB) Ours.SetPixelFormat(ie24RGB);
  int worst = 0;
  for (int y = 0; y < H; ++y) {
    const auto* a = static_cast<const uint8_t*>(Ours.GetScanline(y));
    const uint8_t* b = Peer + size_t(y) * size_t(W) * size_t(Bpp);
    for (int x = 0; x < W; ++x, a += 3, b += Bpp) {
      if (Bpp == 4 && b[3] == 0) continue;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[2 - c]) - int(b[c])));
    }
  }
  return worst;
}

// The photograph of the photo input.
QString PhotoSource() {
  const QString photo = BenchPhotoPath();
  if (!photo.isEmpty()) return photo;
  return QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/sample1.jpg");
}

struct TInput {
  std::string Name;  // names the pairs: <name>/first, /last, /all
  std::string Path;
  std::string Source;
};

const char* const kInputNames[] = {"plasma-pan", "plasma-sprite", "photo-pan", "photo-cuts"};

// How the frames are cut from the picture.
enum class TMotion { Pan, Sprite, Cuts };

double Milliseconds(const std::function<bool()>& Call, bool& Ok) {
  const auto t0 = std::chrono::steady_clock::now();
  Ok = Call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Fixture {
  QTemporaryDir temp;
  std::vector<TInput> inputs;

  Fixture() {
    if (Convert().isEmpty()) {
      std::fprintf(stderr, "ImageMagick's convert is not installed\n");
      std::exit(1);
    }
    // Kept beside the program (in the build folder), made when missing.
    const QString kept = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QDir dir = QFileInfo(kept).dir();
    dir.mkpath(QStringLiteral("gif_bench_files"));
    dir.cd(QStringLiteral("gif_bench_files"));
    const QString size = QStringLiteral("%1x%2").arg(kW + kFrames * 3).arg(kH + kFrames);
    const QString photo = PhotoSource();
    if (!QFile::exists(photo)) {
      std::fprintf(stderr, "no photograph at %s: install golang-github-rwcarlsen-goexif-dev or set IE_BENCH_PHOTO\n",
                   qPrintable(photo));
      std::exit(1);
    }
    // The photo file's name says which photograph it came from.
    const QString photoTag = QFileInfo(photo).completeBaseName();
    struct TMake {
      const char* Name;
      QString File;
      QStringList Picture;  // convert arguments that make the picture
      TMotion Motion;
      QString Source;
    };
    const std::vector<TMake> makes = {
        {kInputNames[0], QStringLiteral("plasma-pan.gif"),
         {QStringLiteral("-seed"), QStringLiteral("7"), QStringLiteral("-size"), size, QStringLiteral("plasma:fractal")},
         TMotion::Pan, QStringLiteral("plasma:fractal, seed 7")},
        {kInputNames[1], QStringLiteral("plasma-sprite.gif"),
         {QStringLiteral("-seed"), QStringLiteral("7"), QStringLiteral("-size"), size, QStringLiteral("plasma:fractal")},
         TMotion::Sprite, QStringLiteral("plasma:fractal, seed 7")},
        {kInputNames[2], QStringLiteral("photo-pan-%1.gif").arg(photoTag),
         {photo, QStringLiteral("-resize"), size + QStringLiteral("^"), QStringLiteral("-gravity"),
          QStringLiteral("center"), QStringLiteral("-extent"), size},
         TMotion::Pan, photo},
        // The photograph at a size where kFrames windows side by side cover it.
        {kInputNames[3], QStringLiteral("photo-cuts-%1.gif").arg(photoTag),
         {photo, QStringLiteral("-resize"), QStringLiteral("%1x%2!").arg(kW * 10).arg(kH * 10)}, TMotion::Cuts, photo},
    };
    for (const TMake& m : makes) {
      const QString out = dir.filePath(m.File);
      if (!QFile::exists(out)) {
        const QString picture = temp.filePath(QStringLiteral("picture.ppm"));
        if (!Run(m.Picture + QStringList{picture}) || !Make(out, picture, m.Motion)) std::exit(1);
      }
      inputs.push_back({m.Name, out.toStdString(), m.Source.toStdString()});
      std::printf("%s: %s (from %s, %lld bytes)\n", m.Name, qPrintable(out), qPrintable(m.Source),
                  static_cast<long long>(QFileInfo(out).size()));
    }
    TimeColdCalls();
  }

  // The animation as ImageMagick's optimised layers of kFrames pictures,
  // written to a temporary name first so that a cut-off run leaves none.
  bool Make(const QString& Out, const QString& Picture, TMotion Motion) {
    const QString part = Out + QStringLiteral(".part.gif");
    QStringList args = {Picture};
    for (int i = 0; i < kFrames; ++i) {
      args << QStringLiteral("(");
      if (Motion == TMotion::Sprite) {
        // The background with a patch of the picture's far corner over it.
        args << QStringLiteral("-clone") << QStringLiteral("0") << QStringLiteral("-crop")
             << QStringLiteral("%1x%2+0+0").arg(kW).arg(kH) << QStringLiteral("+repage") << QStringLiteral("(")
             << QStringLiteral("-clone") << QStringLiteral("0") << QStringLiteral("-crop")
             << QStringLiteral("96x64+%1+%2").arg(kW).arg(kH) << QStringLiteral("+repage") << QStringLiteral(")")
             << QStringLiteral("-geometry") << QStringLiteral("+%1+%2").arg((i * 7) % (kW - 96)).arg((i * 5) % (kH - 64))
             << QStringLiteral("-composite");
      } else if (Motion == TMotion::Cuts) {
        args << QStringLiteral("-clone") << QStringLiteral("0") << QStringLiteral("-crop")
             << QStringLiteral("%1x%2+%3+%4").arg(kW).arg(kH).arg((i % 10) * kW).arg((i / 10) * kH)
             << QStringLiteral("+repage");
      } else {
        args << QStringLiteral("-clone") << QStringLiteral("0") << QStringLiteral("-crop")
             << QStringLiteral("%1x%2+%3+%4").arg(kW).arg(kH).arg(i * 3).arg(i) << QStringLiteral("+repage");
      }
      args << QStringLiteral(")");
    }
    args << QStringLiteral("-delete") << QStringLiteral("0") << QStringLiteral("-delay") << QStringLiteral("4")
         << QStringLiteral("-loop") << QStringLiteral("0") << QStringLiteral("-layers") << QStringLiteral("Optimize")
         << part;
    if (!Run(args) || !QFile::rename(part, Out)) {
      std::fprintf(stderr, "convert could not make %s\n", qPrintable(Out));
      QFile::remove(part);
      return false;
    }
    return true;
  }

  // Each side's first call in this process, once, before any warm round:
  // what a program that opens one animation pays.
  void TimeColdCalls() {
    for (const TInput& in : inputs) {
      bool a = false, b = false;
      const double ours = Milliseconds(
          [&] {
            TIEMultiBitmap frames;
            return OursAll(frames, in.Path);
          },
          a);
      const double peer = Milliseconds(
          [&] {
            std::vector<TScreen> all;
            return GiflibCompose(in.Path, &all, nullptr);
          },
          b);
      std::printf("cold %s/all: ours %.1f ms, giflib %.1f ms (ratio %.2f)%s\n", in.Name.c_str(), ours, peer,
                  peer > 0 ? ours / peer : 0.0, a && b ? "" : " FAILED");
    }
  }

  void Verify() {
    for (const TInput& in : inputs) {
      const std::string* path = &in.Path;
      std::vector<TScreen> all;
      std::vector<uint8_t> first;
      int fw = 0, fh = 0, counted = 0;
      TVazuzAdIO io;
      TIEMultiBitmap frames;
      bool same = GiflibCompose(*path, &all, nullptr) && GiflibFirst(*path, first, fw, fh, &counted) &&
                  int(all.size()) == kFrames && counted == kFrames && OursLoad(io, *path, 0) &&
                  io.Params()->GIF_ImageCount() == kFrames && Difference(*io.IEBitmap(), first.data(), fw, fh, 3) == 0;
      same = same && OursLoad(io, *path, kFrames - 1) &&
             Difference(*io.IEBitmap(), all.back().data(), kW, kH, 4) == 0;
      same = same && OursDecode(*path) && GiflibDecode(*path);
      same = same && OursAll(frames, *path) && frames.Count() == kFrames;
      for (int i = 0; same && i < kFrames; ++i) {
        TIEBitmap frame;
        frames.CopyToIEBitmap(i, &frame);
        same = Difference(frame, all[size_t(i)].data(), kW, kH, 4) == 0;
      }
      std::printf("%s: %s\n", in.Name.c_str(), same ? "same pixels in every frame" : "DIFFERENT pixels");
      if (!same) std::exit(1);
    }
  }
};

Fixture* gFixture = nullptr;

void OursFrame(benchmark::State& state, const std::string* Path, int Index) {
  for (auto _ : state) {
    TVazuzAdIO io;
    if (!OursLoad(io, *Path, Index)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(io.IEBitmap()->Scanline(0));
  }
}

void GiflibFirstFrame(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    std::vector<uint8_t> out;
    int w = 0, h = 0;
    if (!GiflibFirst(*Path, out, w, h)) state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(out.data());
  }
}

void GiflibLastFrame(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    TScreen last;
    if (!GiflibCompose(*Path, nullptr, &last)) state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(last.data());
  }
}

void OursDecodeFrames(benchmark::State& state, const std::string* Path) {
  for (auto _ : state)
    if (!OursDecode(*Path)) state.SkipWithError("decode failed");
}

void GiflibDecodeFrames(benchmark::State& state, const std::string* Path) {
  for (auto _ : state)
    if (!GiflibDecode(*Path)) state.SkipWithError("giflib failed");
}

void OursAllFrames(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    TIEMultiBitmap frames;
    if (!OursAll(frames, *Path)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(frames.Count());
  }
}

void GiflibAllFrames(benchmark::State& state, const std::string* Path) {
  for (auto _ : state) {
    std::vector<TScreen> all;
    if (!GiflibCompose(*Path, &all, nullptr)) state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(all.data());
  }
}

// The benchmark names, kept for the life of the program.
std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

const char* Named(const std::string& Name) {
  // Reserved once, so that the pointers handed out stay valid.
  if (Names().capacity() == 0) Names().reserve(64);
  Names().push_back(Name);
  return Names().back().c_str();
}

void Register() {
  Fixture& f = *gFixture;
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  for (const TInput& in : f.inputs) {
    const std::string* path = &in.Path;
    add(in.Name + "/first/ours", [path](benchmark::State& s) { OursFrame(s, path, 0); });
    add(in.Name + "/first/giflib", [path](benchmark::State& s) { GiflibFirstFrame(s, path); });
    add(in.Name + "/last/ours", [path](benchmark::State& s) { OursFrame(s, path, kFrames - 1); });
    add(in.Name + "/last/giflib", [path](benchmark::State& s) { GiflibLastFrame(s, path); });
    add(in.Name + "/decode/ours", [path](benchmark::State& s) { OursDecodeFrames(s, path); });
    add(in.Name + "/decode/giflib", [path](benchmark::State& s) { GiflibDecodeFrames(s, path); });
    add(in.Name + "/all/ours", [path](benchmark::State& s) { OursAllFrames(s, path); });
    add(in.Name + "/all/giflib", [path](benchmark::State& s) { GiflibAllFrames(s, path); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<TBenchPair> pairs;
  for (const char* input : kInputNames)
    for (const char* what : {"first", "last", "decode", "all"}) {
      const std::string base = std::string(input) + "/" + what;
      pairs.push_back({Named(base + "/ours"), Named(base + "/giflib"), input, 1});
    }
  return RunBenchmarks(argc, argv, gFixture, &Register, pairs);
}
