// Flattening a stack of 20 layers and reading a complex SVG drawing, beside
// libvips and rsvg-convert.
//   merge20: a 4000 x 3000 background and 19 pictures of 1200 x 900 with an
//     alpha ramp, at their own places, composed Over onto the background:
//     ours flattens them with TIELayerStackMerge, as the view does (one work
//     bitmap, each layer composed over its own rectangle), libvips
//     composes the same RGBA bytes with vips_composite in mode over and
//     writes the result to a buffer of its own, so its lazy pipeline does
//     all the work inside the timing.
//   mixed20: a 6000 x 4000 photograph (24 MP) and 19 layers of every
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
// The check before the rounds: the merged pictures agree to within the
// rounding of the two compositing formulas, the layer read back and libpng's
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

constexpr int32_t kBackW = 4000, kBackH = 3000;
constexpr int32_t kUpW = 1200, kUpH = 900;
constexpr int kUpper = 19;
constexpr int32_t kSvgW = 1600, kSvgH = 1200;
constexpr int32_t kFileW = 6000, kFileH = 4000;
constexpr int kMixedUpper = 19;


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
    fBack = std::make_unique<TIEImageLayer>(&fOwner, Picture(kBackW, kBackH, 1, false));
    for (int i = 0; i < kUpper; ++i) {
      auto l = std::make_unique<TIEImageLayer>(&fOwner, Picture(kUpW, kUpH, i + 2, true));
      l->SetPosX((i * 457) % (kBackW - kUpW));
      l->SetPosY((i * 311) % (kBackH - kUpH));
      fUpper.push_back(std::move(l));
    }
    fBackRgba = Rgba(*fBack->Bitmap());
    fVipsIn.push_back(vips_image_new_from_memory(fBackRgba.data(), fBackRgba.size(), kBackW, kBackH, 4, VIPS_FORMAT_UCHAR));
    for (auto& l : fUpper) {
      fUpperRgba.push_back(Rgba(*l->Bitmap()));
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
    vips_cache_set_max(0);
    std::unique_ptr<TIEBitmap> photo = BenchPhoto();
    if (!photo) {
      std::printf("no photograph (run bench/run once, or set IE_BENCH_PHOTO): a made picture for the layer file\n");
      photo = Picture(kFileW, kFileH, 3, false);
    }
    photo->Resample(kFileW, kFileH, rfLanczos3);
    fFileLayer = std::make_unique<TIEImageLayer>(&fOwner, std::move(photo));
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
          l = fMixed.Add<TIEImageLayer>(Picture(1000, 750, i + 5, true));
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
    fMixedQBack = QImage(kFileW, kFileH, QImage::Format_RGB32);
    for (int32_t y = 0; y < kFileH; ++y) {
      const auto* src = static_cast<const uint8_t*>(photoBitmap->Scanline(y));
      auto* dst = reinterpret_cast<QRgb*>(fMixedQBack.scanLine(y));
      for (int32_t x = 0; x < kFileW; ++x) dst[x] = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
    }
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
      QImage q(alone.Width(), alone.Height(), QImage::Format_ARGB32);
      TIEBitmap* a = alone.AlphaChannelOpt();
      for (int32_t y = 0; y < alone.Height(); ++y) {
        const auto* src = static_cast<const uint8_t*>(alone.Scanline(y));
        const auto* as = a ? static_cast<const uint8_t*>(a->Scanline(y)) : nullptr;
        auto* dst = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int32_t x = 0; x < alone.Width(); ++x)
          dst[x] = qRgba(src[x * 3 + 2], src[x * 3 + 1], src[x * 3], as ? as[x] : 255);
      }
      fMixedQ.push_back(q.convertToFormat(QImage::Format_ARGB32_Premultiplied));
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
  QImage MixedQt() {
    QImage out = fMixedQBack.copy();
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (size_t i = 0; i < fMixedQ.size(); ++i) painter.drawImage(fMixedX[i], fMixedY[i], fMixedQ[i]);
    painter.end();
    return out;
  }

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
    double total = 0, totalQt = 0;
    int worst = 0, worstQt = 0;
    for (int32_t y = 0; y < kFileH; ++y) {
      const auto* o = static_cast<const uint8_t*>(ours->Scanline(y));
      const uint8_t* v = peer + size_t(y) * kFileW * 4;
      const auto* q = reinterpret_cast<const QRgb*>(qt.constScanLine(y));
      for (int32_t x = 0; x < kFileW; ++x) {
        const int qc[3] = {qBlue(q[x]), qGreen(q[x]), qRed(q[x])};
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(int(o[x * 3 + c]) - int(v[x * 4 + 2 - c]));
          const int dq = std::abs(int(o[x * 3 + c]) - qc[c]);
          total += d, totalQt += dq;
          worst = std::max(worst, d), worstQt = std::max(worstQt, dq);
        }
      }
    }
    g_free(peer);
    const double n = double(kFileW) * kFileH * 3;
    std::printf("mixed check: mean difference %.3f (libvips), %.3f (Qt), largest %d, %d (of 255)\n", total / n,
                totalQt / n, worst, worstQt);
    if (total / n > 1.0 || totalQt / n > 1.0 || worst > 8 || worstQt > 8) {
      std::fprintf(stderr, "mixed: the results differ\n");
      std::exit(1);
    }
  }

  void Verify() {
    std::unique_ptr<TIEBitmap> ours = MergeOurs();
    size_t size = 0;
    auto* peer = static_cast<uint8_t*>(MergeVips(size));
    if (ours->Width() != kBackW || ours->Height() != kBackH || size != size_t(kBackW) * kBackH * 4) {
      std::fprintf(stderr, "merge: sizes differ (%dx%d, %zu bytes from libvips)\n", ours->Width(), ours->Height(), size);
      std::exit(1);
    }
    double total = 0;
    int worst = 0;
    for (int32_t y = 0; y < kBackH; ++y) {
      const auto* o = static_cast<const uint8_t*>(ours->Scanline(y));
      const uint8_t* v = peer + size_t(y) * kBackW * 4;
      for (int32_t x = 0; x < kBackW; ++x)
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(int(o[x * 3 + c]) - int(v[x * 4 + 2 - c]));
          total += d;
          worst = std::max(worst, d);
        }
    }
    g_free(peer);
    const double mean = total / (double(kBackW) * kBackH * 3);
    std::printf("merge check: mean difference %.3f, largest %d (of 255)\n", mean, worst);
    if (mean > 1.0 || worst > 8) {
      std::fprintf(stderr, "merge: the two results differ\n");
      std::exit(1);
    }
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
};

TFixture* gFixture = nullptr;

// Both merges run on 4 threads: ours on the processing pool, libvips on its own.
constexpr int kMergeThreads = 4;

void MergeOurs(benchmark::State& state) {
  IEGetGlobalSettings()->SetImageProcMaxThreads(kMergeThreads);
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->MergeOurs());
}
void MergeVips(benchmark::State& state) {
  vips_concurrency_set(kMergeThreads);
  for (auto _ : state) {
    size_t size = 0;
    g_free(gFixture->MergeVips(size));
  }
}
void MixedOurs(benchmark::State& state) {
  IEGetGlobalSettings()->SetImageProcMaxThreads(kMergeThreads);
  for (auto _ : state) benchmark::DoNotOptimize(gFixture->MixedOurs());
}
void MixedVips(benchmark::State& state) {
  vips_concurrency_set(kMergeThreads);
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
  add("merge20/ours", MergeOurs);
  add("merge20/vips", MergeVips);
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
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);
  const int result = RunBenchmarks(
      argc, argv, gFixture, &Register,
      {{"merge20/ours", "merge20/vips", "4000 x 3000 and 19 layers of 1200 x 900 with alpha, Over",
        "4 threads each"},
       {"mixed20/ours", "mixed20/vips", "24 MP photograph and 19 layers of mixed kinds with soft shadows",
        "4 threads each; the peers compose the layers already rendered"},
       {"mixed20/ours", "mixed20/qpainter", "24 MP photograph and 19 layers of mixed kinds with soft shadows",
        "ours on 4 threads, QPainter on 1; the peer composes the layers already rendered"},
       {"layerfile/ours", "layerfile/libpng", "a 6000 x 4000 image layer saved and loaded, zlib level 6, in memory",
        "1 thread each"},
       {"svg/ours", "svg/rsvg", "2,000 elements and a 10,000-point path at 1600 x 1200, to PNG",
        "1 thread each; rsvg-convert in a child process"}});
  vips_shutdown();
  return result;
}
