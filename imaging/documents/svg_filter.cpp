// The filter primitives of the SVG reader. Every intermediate result is a
// premultiplied picture of the layer's size with the part of it (its
// subregion) that the primitive wrote; results are kept by name for the
// primitives after them.
#include "imaging/documents/svg_filter.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Pixels of all the results one filter holds at once, and primitives one
// filter runs at most: past either the filter is not drawn.
constexpr int64_t kMaxFilterPixels = 64LL << 20;
constexpr int32_t kMaxPrimitives = 256;

bool Is(const TSVGNode& N, const char* Name) { return N.Name == QLatin1String(Name); }

struct TResult {
  QImage Image;
  QRectF Sub;  // user space
  bool Linear = false;
};

using TLut = std::array<uint8_t, 256>;

const TLut& ToLinear() {
  static const TLut lut = [] {
    TLut t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      t[size_t(i)] = uint8_t(std::lround(l * 255));
    }
    return t;
  }();
  return lut;
}

const TLut& ToSrgb() {
  static const TLut lut = [] {
    TLut t{};
    for (int i = 0; i < 256; ++i) {
      const double l = i / 255.0;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      t[size_t(i)] = uint8_t(std::clamp(std::lround(c * 255), 0L, 255L));
    }
    return t;
  }();
  return lut;
}

// Each pixel's colour, taken out of its premultiplied form, through one
// table per channel (red, green, blue, alpha), and premultiplied again.
void MapChannels(QImage& I, const TLut& R, const TLut& G, const TLut& B, const TLut* A) {
  for (int y = 0; y < I.height(); ++y) {
    auto* px = reinterpret_cast<QRgb*>(I.scanLine(y));
    for (int x = 0; x < I.width(); ++x) {
      const QRgb p = px[x];
      const int a = qAlpha(p);
      if (a == 0 && !A) continue;
      auto un = [&](int c) { return a ? std::min(255, (c * 255 + a / 2) / a) : 0; };
      const int na = A ? (*A)[size_t(a)] : a;
      auto pre = [&](int c) { return (c * na + 127) / 255; };
      px[x] = qRgba(pre(R[size_t(un(qRed(p)))]), pre(G[size_t(un(qGreen(p)))]), pre(B[size_t(un(qBlue(p)))]), na);
    }
  }
}

QImage InSpace(const TResult& R, bool Linear) {
  if (R.Linear == Linear) return R.Image;
  QImage out = R.Image.copy();
  const TLut& lut = Linear ? ToLinear() : ToSrgb();
  MapChannels(out, lut, lut, lut, nullptr);
  return out;
}

// A Gaussian of deviation Sigma along one axis, as a kernel.
void GaussBlur(QImage& Image, double Sigma, bool Horizontal) {
  const int radius = std::clamp(int(std::ceil(Sigma * 3)), 1, 64);
  std::vector<double> k(size_t(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += k[size_t(i + radius)] = std::exp(-i * i / (2 * Sigma * Sigma));
  for (double& v : k) v /= sum;
  const int w = Image.width(), h = Image.height();
  const int lines = Horizontal ? h : w, length = Horizontal ? w : h;
  std::vector<QRgb> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> QRgb& {
      return Horizontal ? reinterpret_cast<QRgb*>(Image.scanLine(l))[i] : reinterpret_cast<QRgb*>(Image.scanLine(i))[l];
    };
    for (int i = 0; i < length; ++i) line[size_t(i)] = at(i);
    for (int i = 0; i < length; ++i) {
      double c[4] = {0, 0, 0, 0};
      for (int j = -radius; j <= radius; ++j) {
        const int s = i + j;
        if (s < 0 || s >= length) continue;
        const QRgb p = line[size_t(s)];
        const double wgt = k[size_t(j + radius)];
        c[0] += wgt * qRed(p), c[1] += wgt * qGreen(p), c[2] += wgt * qBlue(p), c[3] += wgt * qAlpha(p);
      }
      auto b = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
      const int a = b(c[3]);
      at(i) = qRgba(std::min(b(c[0]), a), std::min(b(c[1]), a), std::min(b(c[2]), a), a);
    }
  }
}

// The part of I outside Keep (pixels) made transparent.
void ClearOutside(QImage& I, const QRect& Keep) {
  const QRect k = Keep & I.rect();
  if (k == I.rect()) return;
  QPainter p(&I);
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  QRegion outside(I.rect());
  outside -= k;
  for (const QRect& r : outside) p.fillRect(r, Qt::transparent);
}

QImage Transparent(const QSize& Size) {
  QImage out(Size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  return out;
}

std::vector<double> Numbers(const TSVGNode& P, const char* Key) {
  return IESVGNumbers(P.AttrOr(QLatin1String(Key)), 64);
}

double Number(const TSVGNode& P, const char* Key, double Default) {
  const std::vector<double> v = Numbers(P, Key);
  return v.empty() ? Default : v[0];
}

// A 5 x 4 colour matrix (rows red, green, blue, alpha; the fifth column
// added) over unpremultiplied values of 0 to 1.
using TMatrix = std::array<double, 20>;

void ApplyMatrix(QImage& I, const TMatrix& M) {
  for (int y = 0; y < I.height(); ++y) {
    auto* px = reinterpret_cast<QRgb*>(I.scanLine(y));
    for (int x = 0; x < I.width(); ++x) {
      const QRgb p = px[x];
      const double a = qAlpha(p) / 255.0;
      const double in[4] = {a > 0 ? qRed(p) / 255.0 / a : 0, a > 0 ? qGreen(p) / 255.0 / a : 0,
                            a > 0 ? qBlue(p) / 255.0 / a : 0, a};
      double out[4];
      for (int r = 0; r < 4; ++r) {
        const double* m = &M[size_t(r * 5)];
        out[r] = std::clamp(m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4], 0.0, 1.0);
      }
      auto b = [&](double v) { return std::clamp(int(std::lround(v * out[3] * 255)), 0, 255); };
      px[x] = qRgba(b(out[0]), b(out[1]), b(out[2]), std::clamp(int(std::lround(out[3] * 255)), 0, 255));
    }
  }
}

std::optional<TMatrix> ColourMatrix(const TSVGNode& P) {
  const String type = P.AttrOr(QStringLiteral("type"), QStringLiteral("matrix")).trimmed();
  const std::vector<double> v = Numbers(P, "values");
  TMatrix m{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  if (type == QLatin1String("matrix")) {
    if (v.size() == 20) std::copy(v.begin(), v.end(), m.begin());
    return m;
  }
  if (type == QLatin1String("saturate")) {
    const double s = v.empty() ? 1 : std::max(0.0, v[0]);
    m = {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s, 0, 0,
         0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s, 0, 0,
         0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s, 0, 0,
         0, 0, 0, 1, 0};
    return m;
  }
  if (type == QLatin1String("hueRotate")) {
    const double a = (v.empty() ? 0 : v[0]) * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    m = {0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928, 0, 0,
         0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283, 0, 0,
         0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072, 0, 0,
         0, 0, 0, 1, 0};
    return m;
  }
  if (type == QLatin1String("luminanceToAlpha")) {
    m = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2125, 0.7154, 0.0721, 0, 0};
    return m;
  }
  return std::nullopt;
}

// The table of one feFuncR, feFuncG, feFuncB or feFuncA.
TLut TransferTable(const TSVGNode* F) {
  TLut t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
  if (!F) return t;
  const String type = F->AttrOr(QStringLiteral("type")).trimmed();
  const std::vector<double> table = Numbers(*F, "tableValues");
  for (int i = 0; i < 256; ++i) {
    const double c = i / 255.0;
    double v = c;
    if (type == QLatin1String("table") && !table.empty()) {
      const size_t n = table.size() - 1;
      if (n == 0) {
        v = table[0];
      } else {
        const size_t k = std::min(n - 1, size_t(c * double(n)));
        v = table[k] + (c * double(n) - double(k)) * (table[k + 1] - table[k]);
      }
    } else if (type == QLatin1String("discrete") && !table.empty()) {
      v = table[std::min(table.size() - 1, size_t(c * double(table.size())))];
    } else if (type == QLatin1String("linear")) {
      v = Number(*F, "slope", 1) * c + Number(*F, "intercept", 0);
    } else if (type == QLatin1String("gamma")) {
      v = Number(*F, "amplitude", 1) * std::pow(c, Number(*F, "exponent", 1)) + Number(*F, "offset", 0);
    }
    t[size_t(i)] = uint8_t(std::clamp(std::lround(v * 255), 0L, 255L));
  }
  return t;
}

using TModeName = std::pair<const char*, QPainter::CompositionMode>;

// The mode a keyword names (Default when it is empty); nullopt for a
// keyword of none of them.
template <size_t N>
std::optional<QPainter::CompositionMode> ModeOf(const TModeName (&Modes)[N], const String& Keyword,
                                                const char* Default) {
  const String k = Keyword.trimmed().isEmpty() ? QLatin1String(Default) : Keyword.trimmed();
  for (const auto& [name, mode] : Modes)
    if (k == QLatin1String(name)) return mode;
  return std::nullopt;
}

constexpr TModeName kBlendModes[] = {
    {"normal", QPainter::CompositionMode_SourceOver},      {"multiply", QPainter::CompositionMode_Multiply},
    {"screen", QPainter::CompositionMode_Screen},          {"darken", QPainter::CompositionMode_Darken},
    {"lighten", QPainter::CompositionMode_Lighten},        {"overlay", QPainter::CompositionMode_Overlay},
    {"color-dodge", QPainter::CompositionMode_ColorDodge}, {"color-burn", QPainter::CompositionMode_ColorBurn},
    {"hard-light", QPainter::CompositionMode_HardLight},   {"soft-light", QPainter::CompositionMode_SoftLight},
    {"difference", QPainter::CompositionMode_Difference},  {"exclusion", QPainter::CompositionMode_Exclusion},
};

constexpr TModeName kCompositeOperators[] = {
    {"over", QPainter::CompositionMode_SourceOver}, {"in", QPainter::CompositionMode_SourceIn},
    {"out", QPainter::CompositionMode_SourceOut},   {"atop", QPainter::CompositionMode_SourceAtop},
    {"xor", QPainter::CompositionMode_Xor},         {"lighter", QPainter::CompositionMode_Plus},
};

// Top drawn over a copy of Bottom with Mode.
QImage Composed(const QImage& Bottom, const QImage& Top, QPainter::CompositionMode Mode) {
  QImage out = Bottom.copy();
  QPainter p(&out);
  p.setCompositionMode(Mode);
  p.drawImage(0, 0, Top);
  return out;
}

QImage Arithmetic(const QImage& I1, const QImage& I2, double K1, double K2, double K3, double K4) {
  QImage out = Transparent(I1.size());
  for (int y = 0; y < out.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(I1.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(I2.constScanLine(y));
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      auto f = [&](int c1, int c2) {
        const double i1 = c1 / 255.0, i2 = c2 / 255.0;
        return std::clamp(K1 * i1 * i2 + K2 * i1 + K3 * i2 + K4, 0.0, 1.0);
      };
      const double al = f(qAlpha(a[x]), qAlpha(b[x]));
      auto ch = [&](int c1, int c2) { return std::clamp(int(std::lround(std::min(f(c1, c2), al) * 255)), 0, 255); };
      o[x] = qRgba(ch(qRed(a[x]), qRed(b[x])), ch(qGreen(a[x]), qGreen(b[x])), ch(qBlue(a[x]), qBlue(b[x])),
                   std::clamp(int(std::lround(al * 255)), 0, 255));
    }
  }
  return out;
}

class TFilterRun {
 public:
  TFilterRun(QImage& Layer, const TSVGFilterSpace& Space,
             const std::function<const TSVGStyle&(const TSVGNode&)>& StyleOf)
      : fLayer(Layer), fSpace(Space), fStyleOf(StyleOf) {
    fSource = TResult{Layer, Space.Region, false};
    fLast = fSource;
    const QTransform& t = Space.ToLayer;
    fScaleX = std::hypot(t.m11(), t.m12());
    fScaleY = std::hypot(t.m21(), t.m22());
  }

  bool Run(const TSVGNode& Primitives) {
    fObjectUnits = Primitives.AttrOr(QStringLiteral("primitiveUnits")) == QLatin1String("objectBoundingBox");
    int32_t count = 0;
    const int64_t pixels = int64_t(fLayer.width()) * fLayer.height();
    for (const auto& c : Primitives.Children) {
      if (c->Name.isEmpty() || !c->Name.startsWith(QLatin1String("fe"))) continue;
      if (++count > kMaxPrimitives) return false;
      if (pixels * int64_t(fNamed.size() + 4) > kMaxFilterPixels) return false;
      std::optional<TResult> r = Primitive(*c);
      if (!r) return false;
      ClearOutside(r->Image, Pixels(r->Sub));
      if (const String name = c->AttrOr(QStringLiteral("result")).trimmed(); !name.isEmpty()) fNamed[name] = *r;
      fLast = std::move(*r);
    }
    // No primitive at all: the element draws nothing.
    QImage out = count ? InSpace(fLast, false) : Transparent(fLayer.size());
    ClearOutside(out, Pixels(fSpace.Region));
    fLayer = out;
    return true;
  }

 private:
  QRect Pixels(const QRectF& User) const { return fSpace.ToLayer.mapRect(User).toAlignedRect() & fLayer.rect(); }

  TResult Input(const TSVGNode& P, const char* Key) {
    const String name = P.AttrOr(QLatin1String(Key)).trimmed();
    if (name == QLatin1String("SourceGraphic")) return fSource;
    if (name == QLatin1String("SourceAlpha")) {
      if (fSourceAlpha.Image.isNull()) {
        fSourceAlpha = fSource;
        fSourceAlpha.Image = fSource.Image.copy();
        for (int y = 0; y < fSourceAlpha.Image.height(); ++y) {
          auto* px = reinterpret_cast<QRgb*>(fSourceAlpha.Image.scanLine(y));
          for (int x = 0; x < fSourceAlpha.Image.width(); ++x) px[x] = qRgba(0, 0, 0, qAlpha(px[x]));
        }
      }
      return fSourceAlpha;
    }
    // What we do not keep (the picture under the element, its paints) is
    // transparent.
    if (name == QLatin1String("BackgroundImage") || name == QLatin1String("BackgroundAlpha") ||
        name == QLatin1String("FillPaint") || name == QLatin1String("StrokePaint"))
      return TResult{Transparent(fLayer.size()), fSpace.Region, false};
    if (!name.isEmpty())
      if (const auto f = fNamed.find(name); f != fNamed.end()) return f->second;
    // None, or a name no primitive before gave: the previous result.
    return fLast;
  }

  // A length of a primitive (deviation, offset) in user units.
  double UserLength(double V, bool Horizontal) const {
    return fObjectUnits ? V * (Horizontal ? fSpace.Box.width() : fSpace.Box.height()) : V;
  }

  // The subregion P writes: its own x, y, width and height, each missing
  // one taken from Default.
  QRectF Subregion(const TSVGNode& P, const QRectF& Default) const {
    auto value = [&](const char* Key, double Fallback, bool Horizontal, bool Position) {
      const String* v = P.Attr(QLatin1String(Key));
      if (!v) return Fallback;
      if (fObjectUnits)
        return IESVGFraction(*v, 0) * (Horizontal ? fSpace.Box.width() : fSpace.Box.height()) +
               (Position ? (Horizontal ? fSpace.Box.x() : fSpace.Box.y()) : 0);
      return IESVGLength(*v, Horizontal ? fSpace.RefW : fSpace.RefH);
    };
    return QRectF(value("x", Default.x(), true, true), value("y", Default.y(), false, true),
                  value("width", Default.width(), true, false), value("height", Default.height(), false, false));
  }

  std::optional<TResult> Primitive(const TSVGNode& P) {
    const bool linear = fStyleOf(P).LinearFilters;
    TResult out;
    out.Linear = linear;
    if (Is(P, "feFlood")) {
      out.Sub = Subregion(P, fSpace.Region);
      const TSVGStyle& s = fStyleOf(P);
      QColor c = s.FloodColour;
      if (linear) c = QColor(ToLinear()[size_t(c.red())], ToLinear()[size_t(c.green())], ToLinear()[size_t(c.blue())]);
      c.setAlphaF(float(std::clamp(s.FloodColour.alphaF() * s.FloodOpacity, 0.0, 1.0)));
      out.Image = Transparent(fLayer.size());
      QPainter(&out.Image).fillRect(Pixels(out.Sub), c);
      return out;
    }
    if (Is(P, "feMerge")) {
      out.Image = Transparent(fLayer.size());
      QRectF sub;
      QPainter p(&out.Image);
      for (const auto& n : P.Children) {
        if (!Is(*n, "feMergeNode")) continue;
        const TResult in = Input(*n, "in");
        sub = sub.isNull() ? in.Sub : sub.united(in.Sub);
        p.drawImage(0, 0, InSpace(in, linear));
      }
      out.Sub = Subregion(P, sub.isNull() ? fSpace.Region : sub);
      return out;
    }
    const TResult in = Input(P, "in");
    if (Is(P, "feGaussianBlur")) {
      out.Sub = Subregion(P, in.Sub);
      const std::vector<double> d = Numbers(P, "stdDeviation");
      const double dx = d.empty() ? 0 : std::max(0.0, d[0]);
      const double dy = d.size() > 1 ? std::max(0.0, d[1]) : dx;
      out.Image = InSpace(in, linear).copy();
      IESVGBlur(out.Image, UserLength(dx, true) * fScaleX, true);
      IESVGBlur(out.Image, UserLength(dy, false) * fScaleY, false);
      return out;
    }
    if (Is(P, "feOffset")) {
      out.Sub = Subregion(P, in.Sub);
      const double dx = UserLength(Number(P, "dx", 0), true), dy = UserLength(Number(P, "dy", 0), false);
      const QTransform& t = fSpace.ToLayer;
      // Past the layer's size every offset moves the picture out of it.
      const double reach = double(fLayer.width() + fLayer.height() + 1);
      auto pixels = [&](double V) { return int(std::lround(std::clamp(V, -reach, reach))); };
      const QPoint shift(pixels(t.m11() * dx + t.m21() * dy), pixels(t.m12() * dx + t.m22() * dy));
      out.Image = Transparent(fLayer.size());
      QPainter p(&out.Image);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(shift, InSpace(in, linear));
      return out;
    }
    if (Is(P, "feColorMatrix")) {
      out.Sub = Subregion(P, in.Sub);
      const std::optional<TMatrix> m = ColourMatrix(P);
      if (!m) return std::nullopt;
      out.Image = InSpace(in, linear).copy();
      ApplyMatrix(out.Image, *m);
      return out;
    }
    if (Is(P, "feComponentTransfer")) {
      out.Sub = Subregion(P, in.Sub);
      const TSVGNode* f[4] = {nullptr, nullptr, nullptr, nullptr};
      for (const auto& c : P.Children) {
        if (Is(*c, "feFuncR")) f[0] = c.get();
        else if (Is(*c, "feFuncG")) f[1] = c.get();
        else if (Is(*c, "feFuncB")) f[2] = c.get();
        else if (Is(*c, "feFuncA")) f[3] = c.get();
      }
      out.Image = InSpace(in, linear).copy();
      const TLut a = TransferTable(f[3]);
      MapChannels(out.Image, TransferTable(f[0]), TransferTable(f[1]), TransferTable(f[2]), f[3] ? &a : nullptr);
      return out;
    }
    if (Is(P, "feComposite") || Is(P, "feBlend")) {
      const TResult in2 = Input(P, "in2");
      out.Sub = Subregion(P, in.Sub.united(in2.Sub));
      const QImage top = InSpace(in, linear), bottom = InSpace(in2, linear);
      if (Is(P, "feBlend")) {
        const auto mode = ModeOf(kBlendModes, P.AttrOr(QStringLiteral("mode")), "normal");
        if (!mode) return std::nullopt;
        out.Image = Composed(bottom, top, *mode);
        return out;
      }
      const String op = P.AttrOr(QStringLiteral("operator")).trimmed();
      if (op == QLatin1String("arithmetic")) {
        out.Image = Arithmetic(top, bottom, Number(P, "k1", 0), Number(P, "k2", 0), Number(P, "k3", 0),
                               Number(P, "k4", 0));
        return out;
      }
      const auto mode = ModeOf(kCompositeOperators, op, "over");
      if (!mode) return std::nullopt;
      out.Image = Composed(bottom, top, *mode);
      return out;
    }
    // Lighting, turbulence, displacement, convolution, morphology, tiles
    // and pictures are not drawn.
    return std::nullopt;
  }

  QImage& fLayer;
  const TSVGFilterSpace& fSpace;
  const std::function<const TSVGStyle&(const TSVGNode&)>& fStyleOf;
  TResult fSource, fSourceAlpha, fLast;
  std::map<String, TResult> fNamed;
  bool fObjectUnits = false;
  double fScaleX = 1, fScaleY = 1;
};

}  // namespace

void IESVGBlur(QImage& Image, double Sigma, bool Horizontal) {
  if (!(Sigma > 0.05)) return;
  if (Sigma < 2) return GaussBlur(Image, Sigma, Horizontal);
  const int radius = std::clamp(int(std::lround(Sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 / 2)), 1, 256);
  const int w = Image.width(), h = Image.height();
  const int lines = Horizontal ? h : w, length = Horizontal ? w : h;
  std::vector<uint32_t> line(static_cast<size_t>(length)), out(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> QRgb& {
      return Horizontal ? reinterpret_cast<QRgb*>(Image.scanLine(l))[i] : reinterpret_cast<QRgb*>(Image.scanLine(i))[l];
    };
    for (int i = 0; i < length; ++i) line[size_t(i)] = at(i);
    for (int pass = 0; pass < 3; ++pass) {
      uint32_t sum[4] = {0, 0, 0, 0};
      const int window = 2 * radius + 1;
      auto add = [&](int i, int sign) {
        if (i < 0 || i >= length) return;
        const uint32_t p = line[size_t(i)];
        for (int c = 0; c < 4; ++c) sum[c] += uint32_t(sign) * ((p >> (8 * c)) & 0xFF);
      };
      for (int i = -radius; i <= radius; ++i) add(i, 1);
      for (int i = 0; i < length; ++i) {
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c) p |= ((sum[c] + uint32_t(window / 2)) / uint32_t(window)) << (8 * c);
        out[size_t(i)] = p;
        add(i - radius, -1);
        add(i + radius + 1, 1);
      }
      line.swap(out);
    }
    for (int i = 0; i < length; ++i) at(i) = line[size_t(i)];
  }
}

bool IESVGApplyFilter(const TSVGNode& Primitives, QImage& Layer, const TSVGFilterSpace& Space,
                      const std::function<const TSVGStyle&(const TSVGNode&)>& StyleOf) {
  QImage saved = Layer;
  TFilterRun run(Layer, Space, StyleOf);
  if (run.Run(Primitives)) return true;
  Layer = saved;
  return false;
}
