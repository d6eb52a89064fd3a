// Flattening stacks of layers and reading a complex SVG drawing, beside
// QPainter, libvips and rsvg-convert.
//   compose19: the photograph resampled to 6000 x 4000 (24 MP) and 19 crops
//     of it of 1200 x 900, each with an alpha ramp, at their own places,
//     composed Over onto it with no shadows: the pure composition a user of
//     any of these libraries would do. Ours flattens them with
//     TIELayerStackMerge, as the view does (one work bitmap, each layer
//     composed over its own rectangle); QPainter draws the same crops, made
//     premultiplied ARGB32 once outside the timing, with source-over onto a
//     copy of the photograph; at 4 threads it draws in 4 bands of rows, each
//     band a QImage over the rows of one result with its own painter on its
//     own thread, which is how a program spreads QPainter over cores.
//     libvips composes the same RGBA bytes with vips_composite in mode over
//     and writes the result to a buffer of its own, so its lazy pipeline
//     does all the work inside the timing. The headline pairs are ours
//     beside QPainter at 1 and at 4 threads.
//   mixed20: the same photograph and 19 layers of every
//     drawn kind in turn (pictures with alpha, filled shapes, texts, lines),
//     each with a soft shadow: ours flattens them as the view does (each
//     layer rendered and its shadow made, several layers at a time, then
//     composed over its rectangle in order). The
//     peers compose the same layers as bitmaps already rendered with their
//     shadows (made once, outside the timing, by our merge of each layer
//     alone): libvips with vips_composite, Qt with QPainter's source-over
//     onto a copy of the photograph.
//   layerfile: a document of one 6000 x 4000 image layer (the photograph
//     resampled to 24 MP) saved to memory and loaded back, as the Editor
//     stores a layer (raw rows packed with zlib at its default level), beside
//     libpng writing and reading the same RGB rows at the same level with no
//     row filter (the layer data has none either), from memory too.
//   svg: a drawing of 2,000 elements (rectangles, circles, polygons, texts)
//     and a 10,000-point path, read from its file and drawn at 1600 x 1200,
//     then written as a PNG: ours with TIESVGParser and our PNG writer,
//     rsvg-convert in a child process (its start is inside its timing).
// The check before the rounds: the composed pictures agree with QPainter's
// and libvips' to within the rounding of the compositing formulas (and ours
// at 1 thread is the same bytes as at 4), the layer read back and libpng's
// rows equal the pixels stored, and both SVG renders have the same size and
// agree on the filled areas.
#include <benchmark/benchmark.h>

#include <png.h>
#include <vips/vips.h>
#include <zlib.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/libpng_memory.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/svg_import.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/layers/tests/fake_layer_owner.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

namespace {

constexpr int32_t kUpW = 1200, kUpH = 900;
constexpr int kUpper = 19;
constexpr int32_t kSvgW = 1600, kSvgH = 1200;
constexpr int32_t kFileW = 6000, kFileH = 4000;
constexpr int kMixedUpper = 19;
constexpr int kMixedThreads = 4;  // both sides of the mixed pairs


std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, int Seed, bool Alpha) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b->Scanline(y));
    for (int32_t x = 0; x < W; ++x) {
      row[x * 3] = uint8_t(x * 7 / 13 + Seed * 31);
      row[x * 3 + 1] = uint8_t(y * 5 / 11 + Seed * 17);
      row[x * 3 + 2] = uint8_t((x + y) / 9 + Seed * 53);
    }
  }
  if (Alpha) {
    TIEBitmap* a = b->AlphaChannel();
    for (int32_t y = 0; y < H; ++y) {
      auto* row = static_cast<uint8_t*>(a->Scanline(y));
      for (int32_t x = 0; x < W; ++x) row[x] = uint8_t(40 + (x * 200 / W + y * 15 / H) % 216);
    }
    a->SetFull(false);
  }
  return b;
}

// A W x H crop of Photo at X, Y with an alpha ramp that takes most weights.
std::unique_ptr<TIEBitmap> PhotoCrop(TIEBitmap& Photo, int32_t X, int32_t Y, int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    std::memcpy(b->Scanline(y), static_cast<const uint8_t*>(Photo.Scanline(Y + y)) + size_t(X) * 3, size_t(W) * 3);
  TIEBitmap* a = b->AlphaChannel();
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(a->Scanline(y));
    for (int32_t x = 0; x < W; ++x) row[x] = uint8_t(40 + (x * 200 / W + y * 15 / H) % 216);
  }
  a->SetFull(false);
  return b;
}

// B as Qt keeps a picture it composes: opaque RGB32, or premultiplied ARGB32
// when it has an alpha channel.
QImage ToQImage(TIEBitmap& B) {
  TIEBitmap* a = B.AlphaChannelOpt();
  QImage q(B.Width(), B.Height(), a ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int32_t y = 0; y < B.Height(); ++y) {
    const auto* src = static_cast<const uint8_t*>(B.Scanline(y));
    const auto* as = a ? static_cast<const uint8_t*>(a->Scanline(y)) : nullptr;
    auto* dst = reinterpret_cast<QRgb*>(q.scanLine(y));
    for (int32_t x = 0; x < B.Width(); ++x) dst[x] = qRgba(src[x * 3 + 2], src[x * 3 + 1], src[x * 3], as ? as[x] : 255);
  }
  return a ? q.convertToFormat(QImage::Format_ARGB32_Premultiplied) : q;
}

// Back with every picture of Up drawn at its X, Y with source-over, as a new
// picture: in Threads bands of rows, each a QImage over the result's rows
// with a painter of its own on a thread of its own (the calling thread
// draws the last band).
QImage QPainterCompose(const QImage& Back, const std::vector<QImage>& Up, const std::vector<int>& X,
                       const std::vector<int>& Y, int Threads) {
  QImage out(Back.width(), Back.height(), Back.format());
  const qsizetype bpl = out.bytesPerLine();
  uchar* bits = out.bits();
  const uchar* from = Back.constBits();
  const int h = Back.height();
  auto band = [&](int Top, int Bottom) {
    std::memcpy(bits + Top * bpl, from + Top * bpl, size_t(Bottom - Top) * size_t(bpl));
    QImage view(bits + Top * bpl, Back.width(), Bottom - Top, bpl, Back.format());
    QPainter painter(&view);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (size_t i = 0; i < Up.size(); ++i)
      if (Y[i] < Bottom && Y[i] + Up[i].height() > Top) painter.drawImage(X[i], Y[i] - Top, Up[i]);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t + 1 < Threads; ++t) threads.emplace_back(band, h * t / Threads, h * (t + 1) / Threads);
  band(h * (Threads - 1) / Threads, h);
  for (std::thread& t : threads) t.join();
  return out;
}

// The differences of Ours from a peer's picture (Bgra: the peer's bytes are
// blue first; else red first), per channel sample.
struct TDifference {
  double Mean = 0;
  int Largest = 0;
};
TDifference Difference(TIEBitmap& Ours, const uint8_t* Peer, size_t PeerRowBytes, bool Bgra) {
  double total = 0;
  int worst = 0;
  for (int32_t y = 0; y < Ours.Height(); ++y) {
    const auto* o = static_cast<const uint8_t*>(Ours.Scanline(y));
    const uint8_t* v = Peer + size_t(y) * PeerRowBytes;
    for (int32_t x = 0; x < Ours.Width(); ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(o[x * 3 + c]) - int(v[x * 4 + (Bgra ? c : 2 - c)]));
        total += d;
        worst = std::max(worst, d);
      }
  }
  return {total / (double(Ours.Width()) * Ours.Height() * 3), worst};
}

// The bytes libvips reads: RGBA rows, red first.
std::vector<uint8_t> Rgba(TIEBitmap& B) {
  const int32_t w = B.Width(), h = B.Height();
  std::vector<uint8_t> out(size_t(w) * h * 4);
  TIEBitmap* a = B.AlphaChannelOpt();
  for (int32_t y = 0; y < h; ++y) {
    const auto* src = static_cast<const uint8_t*>(B.Scanline(y));
    const auto* al = a ? static_cast<const uint8_t*>(a->Scanline(y)) : nullptr;
    uint8_t* dst = out.data() + size_t(y) * w * 4;
    for (int32_t x = 0; x < w; ++x) {
      dst[x * 4] = src[x * 3 + 2], dst[x * 4 + 1] = src[x * 3 + 1], dst[x * 4 + 2] = src[x * 3];
      dst[x * 4 + 3] = al ? al[x] : 255;
    }
  }
  return out;
}

// A drawing of many elements and one long path.
QByteArray ComplexSvg() {
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"1200\" viewBox=\"0 0 1600 1200\">\n";
  s += "<rect x=\"0\" y=\"0\" width=\"1600\" height=\"1200\" fill=\"#f4f0e8\"/>\n";
  char line[256];
  for (int i = 0; i < 2000; ++i) {
    const int x = (i * 97) % 1560, y = (i * 61) % 1160;
    const unsigned colour = 0x101010u + (unsigned(i) * 2654435u) % 0xE0E0E0u;
    switch (i % 4) {
      case 0:
        std::snprintf(line, sizeof line,
                      "<rect x=\"%d\" y=\"%d\" width=\"38\" height=\"24\" fill=\"#%06x\" stroke=\"#202020\" "
                      "stroke-width=\"1.5\"/>\n",
                      x, y, colour);
        break;
      case 1:
        std::snprintf(line, sizeof line, "<circle cx=\"%d\" cy=\"%d\" r=\"18\" fill=\"#%06x\" opacity=\"0.7\"/>\n",
                      x + 20, y + 20, colour);
        break;
      case 2:
        std::snprintf(line, sizeof line, "<polygon points=\"%d,%d %d,%d %d,%d\" fill=\"#%06x\"/>\n", x, y + 30, x + 20,
                      y, x + 40, y + 30, colour);
        break;
      default:
        std::snprintf(line, sizeof line,
                      "<text x=\"%d\" y=\"%d\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#%06x\">Label "
                      "%d</text>\n",
                      x, y + 20, colour, i);
    }
    s += line;
  }
  s += "<path d=\"M 800 600";
  for (int i = 1; i < 10000; ++i) {
    const double t = i * 0.01, r = 50 + i * 0.05;
    std::snprintf(line, sizeof line, " L %.1f %.1f", 800 + r * std::cos(t), 600 + r * std::sin(t));
    s += line;
  }
  s += "\" fill=\"none\" stroke=\"#1040a0\" stroke-width=\"1\"/>\n</svg>\n";
  return QByteArray(s.data(), qsizetype(s.size()));
}

class TFixture {
 public:
  TFixture() {
    vips_cache_set_max(0);
    std::unique_ptr<TIEBitmap> photo = BenchPhoto();
    if (!photo) {
      std::printf("no photograph (run bench/run once, or set IE_BENCH_PHOTO): a made picture instead\n");
      photo = Picture(kFileW, kFileH, 3, false);
    }
    photo->Resample(kFileW, kFileH, rfLanczos3);
    fFileLayer = std::make_unique<TIEImageLayer>(&fOwner, std::move(photo));
    TIEBitmap& photoBitmap = *fFileLayer->Bitmap();
    auto back = std::make_unique<TIEBitmap>();
    back->Assign(&photoBitmap);
    fBack = std::make_unique<TIEImageLayer>(&fOwner, std::move(back));
    for (int i = 0; i < kUpper; ++i) {
      auto crop = PhotoCrop(photoBitmap, (i * 811) % (kFileW - kUpW), (i * 523) % (kFileH - kUpH), kUpW, kUpH);
      auto l = std::make_unique<TIEImageLayer>(&fOwner, std::move(crop));
      l->SetPosX((i * 1117) % (kFileW - kUpW));
      l->SetPosY((i * 743) % (kFileH - kUpH));
      fUpper.push_back(std::move(l));
    }
    fBackRgba = Rgba(*fBack->Bitmap());
    fBackQ = ToQImage(*fBack->Bitmap());
    fVipsIn.push_back(vips_image_new_from_memory(fBackRgba.data(), fBackRgba.size(), kFileW, kFileH, 4, VIPS_FORMAT_UCHAR));
    for (auto& l : fUpper) {
      fUpperRgba.push_back(Rgba(*l->Bitmap()));
      fUpperQ.push_back(ToQImage(*l->Bitmap()));
      fVipsIn.push_back(vips_image_new_from_memory(fUpperRgba.back().data(), fUpperRgba.back().size(), kUpW, kUpH, 4,
                                                   VIPS_FORMAT_UCHAR));
      fX.push_back(l->PosX()), fY.push_back(l->PosY());
    }
    // Bytes from memory carry no colour space: they are sRGB with alpha.
    for (VipsImage*& v : fVipsIn) {
      VipsImage* tagged = nullptr;
      if (vips_copy(v, &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) == 0) {
        g_object_unref(v);
        v = tagged;
      }
    }
    MakeMixed();
    fSvg = fDir.filePath(QStringLiteral("complex.svg"));
    QFile f(fSvg);
    if (f.open(QIODevice::WriteOnly)) f.write(ComplexSvg());
  }
  ~TFixture() {
    for (VipsImage* v : fVipsIn) g_object_unref(v);
    for (VipsImage* v : fMixedVips) g_object_unref(v);
  }

  std::unique_ptr<TIEBitmap> MergeOurs() {
    TIELayerStackMerge stack(fBack.get(), rfNone);
    std::vector<TIELayerStackMerge::TEntry> entries;
    for (auto& l : fUpper) entries.push_back({l.get(), nullptr});
    stack.AddAll(entries);
    return stack.Take();
  }

  // libvips' result bytes (RGBA), freed by the caller with g_free.
  void* MergeVips(size_t& Size) { return Composite(fVipsIn, fX, fY, Size); }
  QImage MergeQt(int Threads) { return QPainterCompose(fBackQ, fUpperQ, fX, fY, Threads); }

  // libvips' composition of In (the first at the origin, the others at X
  // and Y, one place each) as RGBA bytes, freed by the caller with g_free.
  static void* Composite(std::vector<VipsImage*>& In, std::vector<int>& X, std::vector<int>& Y, size_t& Size) {
    std::vector<int> modes(In.size() - 1, VIPS_BLEND_MODE_OVER);
    VipsArrayInt* xs = vips_array_int_new(X.data(), int(X.size()));
    VipsArrayInt* ys = vips_array_int_new(Y.data(), int(Y.size()));
    VipsImage* out = nullptr;
    void* mem = nullptr;
    if (vips_composite(In.data(), &out, int(In.size()), modes.data(), "x", xs, "y", ys, nullptr) == 0) {
      VipsImage* cast = nullptr;
      if (vips_cast_uchar(out, &cast, nullptr) == 0) {
        mem = vips_image_write_to_memory(cast, &Size);
        g_object_unref(cast);
      }
      g_object_unref(out);
    }
    vips_area_unref(VIPS_AREA(xs));
    vips_area_unref(VIPS_AREA(ys));
    if (!mem) {
      std::fprintf(stderr, "vips_composite failed: %s\n", vips_error_buffer());
      std::exit(1);
    }
    return mem;
  }

  // The mixed stack: its layers live in their owner's list (a shadow is
  // drawn for layers above the first one), the photograph first.
  void MakeMixed() {
    auto back = std::make_unique<TIEBitmap>();
    back->Assign(fFileLayer->Bitmap());
    fMixed.Add<TIEImageLayer>(std::move(back));
    for (int i = 0; i < kMixedUpper; ++i) {
      const int32_t x = 150 + (i * 1117) % (kFileW - 1400), y = 120 + (i * 743) % (kFileH - 1100);
      TIELayer* l = nullptr;
      switch (i % 4) {
        case 0:
          l = fMixed.Add<TIEImageLayer>(
              PhotoCrop(*fFileLayer->Bitmap(), (i * 631) % (kFileW - 1000), (i * 457) % (kFileH - 750), 1000, 750));
          break;
        case 1: {
          auto* shape = fMixed.Add<TIEShapeLayer>();
          shape->SetShape(i % 8 == 1 ? iesEllipse : iesRectangle);
          shape->SetFillColor(TColor(0x3060C0 + i * 0x050301));
          shape->SetBorderColor(TColor(0x202020));
          shape->SetBorderWidth(6);
          shape->SetWidth(900), shape->SetHeight(650);
          l = shape;
          break;
        }
        default: {
          auto* text = fMixed.Add<TIETextLayer>();
          text->SetText(QStringLiteral("Layer %1: soft shadows over a photograph").arg(i));
          text->SetFillColor(TColor(0xF0F0F0));
          text->SetBorderColor(TColor(0x404040));
          text->SetWidth(1200), text->SetHeight(260);
          l = text;
          break;
        }
        case 3: {
          auto* line = fMixed.Add<TIELineLayer>();
          line->SetBorderColor(TColor(0x00A0FF));
          line->SetBorderWidth(12);
          line->SetPointsD({{double(x), double(y)}, {double(x + 1100), double(y + 700)}}, iepbBitmap);
          l = line;
          break;
        }
      }
      l->SetPosX(x), l->SetPosY(y);
      l->SoftShadow.Enabled = true;
      l->SoftShadow.Radius = 12;
      l->SoftShadow.OffsetX = 8, l->SoftShadow.OffsetY = 8;
    }
    // The peers' inputs: the photograph, and each layer merged alone over a
    // clear picture a shadow's width larger than the layer on every side.
    TIEBitmap* photoBitmap = static_cast<TIEImageLayer*>(fMixed.Layers.front().get())->Bitmap();
    fMixedRgba.push_back(Rgba(*photoBitmap));
    fMixedQBack = ToQImage(*photoBitmap);
    constexpr int32_t kMargin = 40;
    for (size_t i = 1; i < fMixed.Layers.size(); ++i) {
      TIELayer* up = fMixed.Layers[i].get();
      auto clear = std::make_unique<TIEBitmap>();
      clear->Allocate(up->Width() + 2 * kMargin, up->Height() + 2 * kMargin, clWhite, 0);
      clear->EnsureAlphaChannel()->Fill(0.0);
      TIEImageLayer under(&fMixed, std::move(clear));
      under.SetPosX(up->PosX() - kMargin), under.SetPosY(up->PosY() - kMargin);
      TIELayerStackMerge single(&under, rfNone);
      single.Add(up, nullptr);
      TIEBitmap& alone = *fMixedAlone.emplace_back(single.Take());
      fMixedRgba.push_back(Rgba(alone));
      fMixedX.push_back(under.PosX()), fMixedY.push_back(under.PosY());
      fMixedQ.push_back(ToQImage(alone));
    }
    for (size_t i = 0; i < fMixedRgba.size(); ++i) {
      const bool first = i == 0;
      VipsImage* v = vips_image_new_from_memory(fMixedRgba[i].data(), fMixedRgba[i].size(),
                                                first ? kFileW : fMixedQ[i - 1].width(),
                                                first ? kFileH : fMixedQ[i - 1].height(), 4, VIPS_FORMAT_UCHAR);
      VipsImage* tagged = nullptr;
      if (vips_copy(v, &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) == 0) {
        g_object_unref(v);
        v = tagged;
      }
      fMixedVips.push_back(v);
    }
  }

  std::unique_ptr<TIEBitmap> MixedOurs() {
    TIELayerStackMerge stack(fMixed.Layers.front().get(), rfNone);
    std::vector<TIELayerStackMerge::TEntry> entries;
    for (size_t i = 1; i < fMixed.Layers.size(); ++i) entries.push_back({fMixed.Layers[i].get(), nullptr});
    stack.AddAll(entries);
    return stack.Take();
  }
  void* MixedVips(size_t& Size) { return Composite(fMixedVips, fMixedX, fMixedY, Size); }
  QImage MixedQt() { return QPainterCompose(fMixedQBack, fMixedQ, fMixedX, fMixedY, kMixedThreads); }

  // The document's bytes, and the layer read back from them.
  void LayerFileSave(TMemoryStream& Out) {
    TIELayersSaveOptions options;
    IELayersSaveToStream(&Out, {fFileLayer.get()}, options);
  }
  std::unique_ptr<TIELayer> LayerFileLoad(TMemoryStream& In) {
    In.SetPosition(0);
    TIELayerList layers;
    TIELayersDocumentInfo info;
    if (!IELayersLoadFromStream(&In, &fOwner, layers, info) || layers.size() != 1) {
      std::fprintf(stderr, "the layer file did not read back\n");
      std::exit(1);
    }
    return std::move(layers.front());
  }
  std::vector<uint8_t> PngSave() {
    TIEBitmap* b = fFileLayer->Bitmap();
    TPngMemory buf;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(p, &buf, PngMemoryWrite, PngMemoryFlush);
    png_set_IHDR(p, info, uint32_t(kFileW), uint32_t(kFileH), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(p, Z_DEFAULT_COMPRESSION);
    png_write_info(p, info);
    png_set_bgr(p);  // our rows are blue first
    for (int32_t y = 0; y < kFileH; ++y) png_write_row(p, static_cast<png_const_bytep>(b->Scanline(y)));
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return std::move(buf.Out);
  }
  std::vector<uint8_t> PngLoad(const std::vector<uint8_t>& File) {
    TPngMemory buf;
    buf.In = &File;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    std::vector<uint8_t> rows;
    if (setjmp(png_jmpbuf(p))) {
      png_destroy_read_struct(&p, &info, nullptr);
      std::fprintf(stderr, "libpng could not read its own file\n");
      std::exit(1);
    }
    png_set_read_fn(p, &buf, PngMemoryRead);
    png_read_info(p, info);
    png_set_bgr(p);
    const size_t w = png_get_image_width(p, info), h = png_get_image_height(p, info);
    rows.resize(w * h * 3);
    for (size_t y = 0; y < h; ++y) png_read_row(p, rows.data() + y * w * 3, nullptr);
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    return rows;
  }
  // The pixels both roads must give back.
  bool SamePixels(TIEBitmap& B) const {
    TIEBitmap* a = fFileLayer->Bitmap();
    if (B.Width() != kFileW || B.Height() != kFileH || B.PixelFormat() != ie24RGB) return false;
    for (int32_t y = 0; y < kFileH; ++y)
      if (std::memcmp(B.Scanline(y), a->Scanline(y), size_t(kFileW) * 3) != 0) return false;
    return true;
  }
  bool SameRows(const std::vector<uint8_t>& Rows) const {
    TIEBitmap* a = fFileLayer->Bitmap();
    for (int32_t y = 0; y < kFileH; ++y)
      if (std::memcmp(Rows.data() + size_t(y) * kFileW * 3, a->Scanline(y), size_t(kFileW) * 3) != 0) return false;
    return true;
  }

  void SvgOurs(const QString& Png) {
    // The drawing is past the default bounds on elements and points, which
    // guard against hostile files; this one is known.
    TIESVGParams limits = IEGetGlobalSettings()->SVGParams();
    limits.MaxTagCount = 10000, limits.MaxPointCount = 20000;
    IEGetGlobalSettings()->SetSVGParams(limits);
    TIESVGParser parser;
    TIEBitmap b;
    if (!parser.ParseSVG(fSvg, nullptr, &b, kSvgW, kSvgH, false, false, false)) {
      std::fprintf(stderr, "our SVG reader failed: %s\n", parser.LastError.toUtf8().constData());
      std::exit(1);
    }
    b.Write(Png);
  }
  void SvgRsvg(const QString& Png) {
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty()) {
      std::fprintf(stderr, "rsvg-convert is not installed\n");
      std::exit(1);
    }
    QProcess p;
    p.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-w"), QString::number(kSvgW), QStringLiteral("-h"),
                                             QString::number(kSvgH), QStringLiteral("-o"), Png, fSvg});
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
      std::fprintf(stderr, "rsvg-convert failed: %s\n", p.readAllStandardError().constData());
      std::exit(1);
    }
  }
  QString Path(const char* Name) const { return fDir.filePath(QString::fromLatin1(Name)); }

  // Ours, libvips' and Qt's compositions of the mixed stack agree to within
  // the rounding of their formulas.
  void CompareMixed() {
    std::unique_ptr<TIEBitmap> ours = MixedOurs();
    size_t size = 0;
    auto* peer = static_cast<uint8_t*>(MixedVips(size));
    const QImage qt = MixedQt();
    if (ours->Width() != kFileW || ours->Height() != kFileH || size != size_t(kFileW) * kFileH * 4) {
      std::fprintf(stderr, "mixed: sizes differ\n");
      std::exit(1);
    }
    const TDifference v = Difference(*ours, peer, size_t(kFileW) * 4, false);
    const TDifference q = Difference(*ours, qt.constBits(), size_t(qt.bytesPerLine()), true);
    g_free(peer);
    std::printf("mixed check: mean difference %.3f (libvips), %.3f (Qt), largest %d, %d (of 255)\n", v.Mean, q.Mean,
                v.Largest, q.Largest);
    if (v.Mean > 1.0 || q.Mean > 1.0 || v.Largest > 8 || q.Largest > 8) {
      std::fprintf(stderr, "mixed: the results differ\n");
      std::exit(1);
    }
  }

  // Ours at 1 thread and at 4 the same bytes, and within the rounding of
  // the compositing formulas of QPainter's (in one band and in four) and
  // libvips'.
  void CompareCompose() {
    IEGetGlobalSettings()->SetImageProcMaxThreads(1);
    std::unique_ptr<TIEBitmap> one = MergeOurs();
    IEGetGlobalSettings()->SetImageProcMaxThreads(4);
    std::unique_ptr<TIEBitmap> ours = MergeOurs();
    size_t size = 0;
    auto* peer = static_cast<uint8_t*>(MergeVips(size));
    const QImage qt1 = MergeQt(1), qt4 = MergeQt(4);
    if (ours->Width() != kFileW || ours->Height() != kFileH || size != size_t(kFileW) * kFileH * 4) {
      std::fprintf(stderr, "compose: sizes differ (%dx%d, %zu bytes from libvips)\n", ours->Width(), ours->Height(),
                   size);
      std::exit(1);
    }
    bool same = one->Width() == ours->Width() && one->Height() == ours->Height();
    for (int32_t y = 0; same && y < kFileH; ++y)
      same = std::memcmp(one->Scanline(y), ours->Scanline(y), size_t(kFileW) * 3) == 0;
    const TDifference v = Difference(*ours, peer, size_t(kFileW) * 4, false);
    const TDifference q1 = Difference(*ours, qt1.constBits(), size_t(qt1.bytesPerLine()), true);
    const TDifference q4 = Difference(*ours, qt4.constBits(), size_t(qt4.bytesPerLine()), true);
    g_free(peer);
    std::printf("compose check: ours at 1 thread and at 4 the same bytes: %s; mean difference %.3f (QPainter), %.3f "
                "(QPainter in 4 bands), %.3f (libvips), largest %d, %d, %d (of 255)\n",
                same ? "yes" : "NO", q1.Mean, q4.Mean, v.Mean, q1.Largest, q4.Largest, v.Largest);
    if (!same || std::max({q1.Mean, q4.Mean, v.Mean}) > 1.0 || std::max({q1.Largest, q4.Largest, v.Largest}) > 8) {
      std::fprintf(stderr, "compose: the results differ\n");
      std::exit(1);
    }
  }

  void Verify() {
    CompareCompose();
    CompareMixed();
    TMemoryStream document;
    LayerFileSave(document);
    std::unique_ptr<TIELayer> back = LayerFileLoad(document);
    auto* image = dynamic_cast<TIEImageLayer*>(back.get());
    const std::vector<uint8_t> png = PngSave();
    std::printf("layer file check: %lld bytes, libpng %zu bytes\n", static_cast<long long>(document.Size()), png.size());
    if (!image || !SamePixels(*image->Bitmap()) || !SameRows(PngLoad(png))) {
      std::fprintf(stderr, "layerfile: the pixels read back differ from those stored\n");
      std::exit(1);
    }
    SvgOurs(Path("ours.png"));
    SvgRsvg(Path("rsvg.png"));
    const QImage a = QImage(Path("ours.png")).convertToFormat(QImage::Format_RGB888);
    const QImage b = QImage(Path("rsvg.png")).convertToFormat(QImage::Format_RGB888);
    if (a.size() != QSize(kSvgW, kSvgH) || b.size() != a.size()) {
      std::fprintf(stderr, "svg: render sizes differ\n");
      std::exit(1);
    }
    int64_t far = 0;
    for (int y = 0; y < kSvgH; ++y)
      for (int x = 0; x < kSvgW; ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 90) ++far;
      }
    // Text is drawn by two font engines: only a few pixels may stand apart.
    std::printf("svg check: %.2f%% of pixels far apart\n", 100.0 * double(far) / (double(kSvgW) * kSvgH));
    if (far > int64_t(kSvgW) * kSvgH / 10) {
      std::fprintf(stderr, "svg: the two renders differ\n");
      std::exit(1);
    }
  }

 private:
  FakeLayerOwner fOwner;
  std::unique_ptr<TIEImageLayer> fBack;
  std::vector<std::unique_ptr<TIEImageLayer>> fUpper;
  std::vector<uint8_t> fBackRgba;
  std::vector<std::vector<uint8_t>> fUpperRgba;
  std::vector<VipsImage*> fVipsIn;
  std::vector<int> fX, fY;
  QTemporaryDir fDir;
  QString fSvg;
  std::unique_ptr<TIEImageLayer> fFileLayer;
  FakeLayerOwner fMixed;
  std::vector<std::unique_ptr<TIEBitmap>> fMixedAlone;
  std::vector<std::vector<uint8_t>> fMixedRgba;
  std::vector<VipsImage*> fMixedVips;
  std::vector<int> fMixedX, fMixedY;
  QImage fMixedQBack;
  std::vector<QImage> fMixedQ;
  QImage fBackQ;
  std::vector<QImage> fUpperQ;
};

TFixture* gFixture = nullptr;

// The composition pairs run at 1 thread and at this many: ours on the
// processing pool, libvips on its own, QPainter in as many bands on as many
// threads.
constexpr int kMergeThreads = 4;

void MergeOurs(benchmark::State& state, int Threads) {
  IEGetGlobalSettings()->SetImageProcMaxThreads(Threads);
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->MergeOurs());
}
void MergeVips(benchmark::State& state, int Threads) {
  vips_concurrency_set(Threads);
  for (auto _ : state) {
    size_t size = 0;
    g_free(gFixture->MergeVips(size));
  }
}
void MergeQt(benchmark::State& state, int Threads) {
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->MergeQt(Threads));
}
void MixedOurs(benchmark::State& state) {
  IEGetGlobalSettings()->SetImageProcMaxThreads(kMixedThreads);
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->MixedOurs());
}
void MixedVips(benchmark::State& state) {
  vips_concurrency_set(kMixedThreads);
  for (auto _ : state) {
    size_t size = 0;
    g_free(gFixture->MixedVips(size));
  }
}
void MixedQt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->MixedQt());
}
void LayerFileOurs(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryStream document;
    gFixture->LayerFileSave(document);
    benchmark::DoNotOptimize(gFixture->LayerFileLoad(document));
  }
}
void LayerFilePng(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->PngLoad(gFixture->PngSave()));
}
void SvgOurs(benchmark::State& state) {
  for (auto _ : state) gFixture->SvgOurs(gFixture->Path("ours.png"));
}
void SvgRsvg(benchmark::State& state) {
  for (auto _ : state) gFixture->SvgRsvg(gFixture->Path("rsvg.png"));
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
  };
  for (const int threads : {1, kMergeThreads}) {
    const std::string t = "/t" + std::to_string(threads);
    benchmark::RegisterBenchmark(("compose19/ours" + t).c_str(), [threads](benchmark::State& s) { MergeOurs(s, threads); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
    benchmark::RegisterBenchmark(("compose19/qpainter" + t).c_str(), [threads](benchmark::State& s) { MergeQt(s, threads); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
    benchmark::RegisterBenchmark(("compose19/vips" + t).c_str(), [threads](benchmark::State& s) { MergeVips(s, threads); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
  }
  add("mixed20/ours", MixedOurs);
  add("mixed20/vips", MixedVips);
  add("mixed20/qpainter", MixedQt);
  add("layerfile/ours", LayerFileOurs);
  add("layerfile/libpng", LayerFilePng);
  add("svg/ours", SvgOurs);
  add("svg/rsvg", SvgRsvg);
}

}  // namespace

int main(int argc, char** argv) {
  const char* const kCompose = "24 MP photograph and 19 photo crops of 1200 x 900 with alpha, Over, no shadows";
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);
  const int result = RunBenchmarks(
      argc, argv, gFixture, &Register,
      {{"compose19/ours/t1", "compose19/qpainter/t1", kCompose, 1},
       {"compose19/ours/t4", "compose19/qpainter/t4", kCompose, "4 threads each; QPainter in 4 bands"},
       {"compose19/ours/t1", "compose19/vips/t1", kCompose, 1},
       {"compose19/ours/t4", "compose19/vips/t4", kCompose, 4},
       {"mixed20/ours", "mixed20/vips", "24 MP photograph and 19 layers of mixed kinds with soft shadows",
        "4 threads each; the peers compose the layers already rendered"},
       {"mixed20/ours", "mixed20/qpainter", "24 MP photograph and 19 layers of mixed kinds with soft shadows",
        "4 threads each; QPainter in 4 bands composes the layers already rendered"},
       {"layerfile/ours", "layerfile/libpng", "a 6000 x 4000 image layer saved and loaded, zlib level 6, in memory",
        "1 thread each"},
       {"svg/ours", "svg/rsvg", "2,000 elements and a 10,000-point path at 1600 x 1200, to PNG",
        "1 thread each; rsvg-convert in a child process"}});
  vips_shutdown();
  return result;
}
