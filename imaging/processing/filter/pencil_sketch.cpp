// Stroke textures are as large as the picture; their number is held down by
// lowering the level count until the needed combinations fit MaxTextures.
// Strokes are random: the same parameters give another drawing each run.
#include "imaging/processing/filter/pencil_sketch.h"

#include <algorithm>
#include <cmath>

#include "imaging/pixel/progress.h"
#include "imaging/processing/color/gray_map_random.h"
#include "imaging/processing/engine/row_walk.h"

namespace {

inline uint8_t StoredByte(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }

inline void Mark(TIEStrokeTexture& t, int64_t width, int64_t height, int64_t x, int64_t y, double k) {
  const int64_t p = y * width + x;
  if (p < 0 || p >= width * height) return;
  uint8_t& b = t[size_t(p)];
  b = StoredByte(std::trunc((1 - k) * b));
}

}  // namespace

void PencilSketchCheckParams(const TIEPencilSketchParams& P) {
  // More levels than a channel has values would only cost memory.
  if (P.LevelSteps <= 1 || P.LevelSteps > 256) throw EIEException("Invalid steps value");
  if (!(P.LineThickness >= 1 && P.LineThickness <= 1000)) throw EIEException("Invalid line thickness");
  if (!(P.LineAlpha > 0 && P.LineAlpha <= 1)) throw EIEException("Invalid line alpha");
  // Strokes cost about 2 x density / alpha marks a pixel of the darkest
  // texture.
  if (!(P.LineDensity >= 0 && 2 * P.LineDensity / P.LineAlpha <= 1000)) throw EIEException("Invalid line density");
  if (!(P.DarkeningFactor >= 0 && P.DarkeningFactor <= 1)) throw EIEException("Invalid darkening factor");
  if (!(P.Lightness >= 1 && std::isfinite(P.Lightness))) throw EIEException("Invalid lightness value");
  if (!std::isfinite(P.EdgeAmount)) throw EIEException("Invalid edge amount");
}

TIEPencilSketch::TIEPencilSketch(TIEBitmap* Bitmap, const TIEPencilSketchParams& Params, TIEProgressEvent OnProgress,
                                 TObject* Sender)
    : m_bitmap(Bitmap),
      m_params(Params),
      m_levelSteps(Params.LevelSteps),
      m_onProgress(std::move(OnProgress)),
      m_sender(Sender),
      m_width(Bitmap ? Bitmap->Width() : 0),
      m_height(Bitmap ? Bitmap->Height() : 0),
      m_lineLength(0.2 * std::sqrt(double(m_width) * double(m_height))) {}

void TIEPencilSketch::ComputeRequiredColors() {
  const int32_t w = m_width, h = m_height;
  m_srcPixels.resize(size_t(w) * size_t(h));
  // The colours that occur, each once.
  std::vector<bool> present(size_t(1) << 24);
  std::vector<uint32_t> colours;
  proc_rows::ForEachRow(m_bitmap, 0, h, proc_rows::TRowUse::kRead, [&](const uint8_t* bytes, int32_t y) {
    const auto* row = reinterpret_cast<const TRGB*>(bytes);
    std::copy(row, row + w, m_srcPixels.begin() + ptrdiff_t(size_t(y) * size_t(w)));
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = (uint32_t(row[x].r) << 16) | (uint32_t(row[x].g) << 8) | row[x].b;
      if (!present[c]) colours.push_back(c);
      present[c] = true;
    }
  });
  for (;;) {
    const int32_t L = m_levelSteps;
    const size_t n = size_t(L) + 2;
    std::vector<bool> flags(n * n * n);
    for (const uint32_t c : colours) {
      const auto level = [&](uint32_t v) { return size_t(std::nearbyint(double(v) / 255 * (L - 1))); };
      const size_t lr = level(c >> 16), lg = level((c >> 8) & 255), lb = level(c & 255);
      for (size_t a = 0; a < 3; ++a)
        for (size_t b = 0; b < 3; ++b)
          for (size_t d = 0; d < 3; ++d) flags[((lr + a) * n + lg + b) * n + lb + d] = true;
    }
    m_requiredColors.clear();
    for (size_t i = 0; i < flags.size(); ++i)
      if (flags[i]) m_requiredColors.push_back(TRGB{uint8_t(i % n), uint8_t((i / n) % n), uint8_t(i / (n * n))});
    if (int64_t(m_requiredColors.size()) > m_params.MaxTextures && m_levelSteps > 2)
      --m_levelSteps;
    else
      break;
  }
}

void TIEPencilSketch::BuildStrokeTextures() {
  const int32_t L = m_levelSteps;
  if (L <= 1) throw EIEException("Invalid steps value");
  const size_t n = size_t(L) + 2;
  // Every texture is as large as the picture.
  const double bytes = double(m_requiredColors.size()) * m_width * m_height;
  if (bytes > double(int64_t(1) << 30)) throw EIEException("Not enough memory for the pencil textures");
  m_textures.assign(n * n * n, TIEStrokeTexture());
  m_texturesColor.assign(n * n * n, TRGB{});
  const double f = 1 - m_params.DarkeningFactor;
  size_t done = 0;
  for (const TRGB& k : m_requiredColors) {
    if (m_onProgress) m_onProgress(m_sender, int32_t(std::trunc(double(done) / m_requiredColors.size() * 100)));
    ++done;
    const int32_t kr = k.r, kg = k.g, kb = k.b;
    const auto value = [&](int32_t i) { return std::min(255.0, std::max(0.0, (i - 1) * 255.0 / (L - 1))); };
    const double R = value(kr), G = value(kg), B = value(kb);
    const double D = 1 - std::min({R, G, B}) / 255;
    const auto pencil = [&](double C) {
      if (D > 0) {
        const double J = std::pow(1 / D, 1 / m_params.Lightness);
        return StoredByte(std::nearbyint((255 - (255 - C) * J) * f));
      }
      return StoredByte(std::nearbyint(C * f));
    };
    const TRGB colour{pencil(B), pencil(G), pencil(R)};
    double hue = 0, sat = 0;
    if (std::fabs(G - B) > 0.1 || std::fabs(2 * R - G - B) > 0.1) {
      hue = std::atan2(std::sqrt(3.0) * (G - B), 2 * R - G - B);
      const double r = 255 - R, g = 255 - G, b = 255 - B;
      const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
      sat = mx > 0 ? (mx - mn) / mx : 0;
    }
    const double angle = hue / 2 + 0.9424777960769379;
    const double spread = (std::pow(1 - sat, 3) * 0.9 + 0.1) * 3.141592653589793;
    const size_t i = Index(kr, kg, kb);
    m_textures[i] = GenerateStrokeTexture(m_width, m_height, angle, spread, m_params.LineThickness, m_lineLength,
                                          D * m_params.LineDensity * 2, m_params.LineAlpha, m_params.AntialiasedLines);
    m_texturesColor[i] = colour;
  }
}

std::vector<float> TIEPencilSketch::ComputeEdgeMap() const {
  const int32_t w = m_width, h = m_height, k = m_params.EdgeBlurAmount;
  const size_t W = size_t(w);
  // Running sums down each column of red, green, blue and their squares.
  std::vector<float> col(W * size_t(h) * 6);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TRGB& c = m_srcPixels[size_t(y) * W + size_t(x)];
      const float v[6] = {float(c.r), float(c.g), float(c.b), float(c.r * c.r), float(c.g * c.g), float(c.b * c.b)};
      float* d = &col[(size_t(y) * W + size_t(x)) * 6];
      const float* u = y > 0 ? &col[(size_t(y - 1) * W + size_t(x)) * 6] : nullptr;
      for (int i = 0; i < 6; ++i) d[i] = u ? u[i] + v[i] : v[i];
    }
  // A window covers the positions after its first up to its last; with no
  // positions (first = last) its mean counts as 0.
  // Both ends are held within the image, so that a negative size gives an
  // empty window rather than a position outside.
  const auto window = [&](int32_t pos, int32_t limit, int32_t& first, int32_t& last) {
    first = int32_t(std::clamp(std::nearbyint(pos - k / 2.0), 0.0, double(limit - 1)));
    last = int32_t(std::clamp(std::nearbyint(pos + k / 2.0), 0.0, double(limit - 1)));
  };
  std::vector<float> edge(W * size_t(h));
  std::vector<float> rowSum(W * 6);
  for (int32_t y = 0; y < h; ++y) {
    int32_t top, bottom;
    window(y, h, top, bottom);
    for (int32_t x = 0; x < w; ++x) {
      const float* b = &col[(size_t(bottom) * W + size_t(x)) * 6];
      const float* t = &col[(size_t(top) * W + size_t(x)) * 6];
      float* d = &rowSum[size_t(x) * 6];
      const float* prev = x > 0 ? &rowSum[size_t(x - 1) * 6] : nullptr;
      for (int i = 0; i < 6; ++i) {
        const double mean = bottom > top ? (double(b[i]) - t[i]) / (bottom - top) : 0.0;
        d[i] = prev ? float(prev[i] + mean) : float(mean);
      }
    }
    for (int32_t x = 0; x < w; ++x) {
      int32_t left, right;
      window(x, w, left, right);
      double v = 0;
      if (right > left) {
        const float* r = &rowSum[size_t(right) * 6];
        const float* l = &rowSum[size_t(left) * 6];
        for (int c = 0; c < 3; ++c) {
          const double m = (double(r[c]) - l[c]) / (right - left);
          const double q = (double(r[c + 3]) - l[c + 3]) / (right - left);
          v += q - m * m;
        }
      }
      edge[size_t(y) * W + size_t(x)] = v >= 0 ? float(std::sqrt(v)) : 0.0f;
    }
  }
  return edge;
}

TRGB TIEPencilSketch::TexturedColor(size_t p, const TRGB& Color) const {
  const int32_t L = m_levelSteps;
  const double fr = Color.r / 255.0 * (L - 1), fg = Color.g / 255.0 * (L - 1), fb = Color.b / 255.0 * (L - 1);
  const int32_t nr = int32_t(std::nearbyint(fr)), ng = int32_t(std::nearbyint(fg)), nb = int32_t(std::nearbyint(fb));
  double w[27], S = 0;
  int n = 0;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        w[n] = (0.75 - std::fabs(nr + i - fr) / 2) * (0.75 - std::fabs(ng + j - fg) / 2) *
               (0.75 - std::fabs(nb + k - fb) / 2);
        S += w[n++];
      }
  double r = 0, g = 0, b = 0;
  n = 0;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        const size_t idx = Index(nr + i + 1, ng + j + 1, nb + k + 1);
        const double t = m_textures[idx][p];
        const TRGB& c = m_texturesColor[idx];
        const double wt = w[n++] / S;
        r += ((1 - t / 255) * c.r + t) * wt;
        g += ((1 - t / 255) * c.g + t) * wt;
        b += ((1 - t / 255) * c.b + t) * wt;
      }
  const double lift = 1 - (1 - (L + 1.0) / L) * 0.25;
  return TRGB{uint8_t(std::min(255.0, std::nearbyint(b * lift))), uint8_t(std::min(255.0, std::nearbyint(g * lift))),
              uint8_t(std::min(255.0, std::nearbyint(r * lift)))};
}

void TIEPencilSketch::Run() {
  PencilSketchCheckParams(m_params);
  if (!m_bitmap || m_bitmap->PixelFormat() != ie24RGB || m_width < 2 || m_height < 2) return;
  ComputeRequiredColors();
  BuildStrokeTextures();
  const std::vector<float> edge = ComputeEdgeMap();
  const size_t W = size_t(m_width);
  proc_rows::ForEachRow(m_bitmap, 0, m_height, proc_rows::TRowUse::kWrite, [&](uint8_t* bytes, int32_t y) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    for (int32_t x = 0; x < m_width; ++x) {
      const size_t p = size_t(y) * W + size_t(x);
      TRGB c = TexturedColor(p, m_srcPixels[p]);
      if (m_params.GrayScale) {
        const uint8_t v = uint8_t(std::nearbyint((c.r + c.g + c.b) / 3.0));
        c = TRGB{v, v, v};
      }
      const double e = edge[p];
      const double s = std::max(0.0, (255 - e * m_params.EdgeAmount) / 255);
      const double f = std::min(1.0, std::max(0.5, s * s));
      row[x] = TRGB{uint8_t(std::nearbyint(c.b * f)), uint8_t(std::nearbyint(c.g * f)),
                    uint8_t(std::nearbyint(c.r * f))};
    }
  });
}

TIEStrokeTexture GenerateStrokeTexture(int32_t width, int32_t height, double angle, double spread, double thickness,
                                       double length, double density, double alpha, bool antialiased) {
  TIEStrokeTexture t(size_t(std::max(0, width)) * size_t(std::max(0, height)), 255);
  if (t.empty()) return t;
  const double count = std::trunc(density * width * height / length / thickness / alpha);
  if (!(count >= 1)) return t;
  const int64_t n = int64_t(std::min(count, 9e18));
  for (int64_t s = 0; s < n; ++s) {
    const double r1 = IEUniformRandom(), r2 = IEUniformRandom(), r3 = IEUniformRandom();
    const double a = angle + std::nearbyint(2 * r1 - 1) / 2 * spread;
    const double cx = r2 * width, cy = r3 * height;
    const double hx = length / 2 * std::cos(a), hy = length / 2 * std::sin(a);
    const int32_t x0 = int32_t(std::trunc(cx + hx)), y0 = int32_t(std::trunc(cy + hy));
    const int32_t x1 = int32_t(std::trunc(cx - hx)), y1 = int32_t(std::trunc(cy - hy));
    if (thickness == 1 && !antialiased)
      DrawStrokeLine(t, width, height, x0, y0, x1, y1, alpha);
    else
      DrawThickStrokeLine(t, width, height, x0, y0, x1, y1, thickness, alpha);
  }
  return t;
}

void DrawStrokeLine(TIEStrokeTexture& Texture, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, double alpha) {
  if (Texture.size() < size_t(std::max(0, width)) * size_t(std::max(0, height))) return;
  int64_t X0 = x0, Y0 = y0;
  const int64_t dx = std::abs(int64_t(x1) - X0), sx = X0 < x1 ? 1 : -1;
  const int64_t dy = -std::abs(int64_t(y1) - Y0), sy = Y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    Mark(Texture, width, height, X0, Y0, alpha);
    if (X0 == x1 && Y0 == y1) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      X0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      Y0 += sy;
    }
  }
}

void DrawThickStrokeLine(TIEStrokeTexture& Texture, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, double w, double alpha) {
  if (Texture.size() < size_t(std::max(0, width)) * size_t(std::max(0, height))) return;
  int64_t X0 = x0, Y0 = y0;
  const int64_t dx = std::abs(int64_t(x1) - X0), sx = X0 < x1 ? 1 : -1;
  const int64_t dy = std::abs(int64_t(y1) - Y0), sy = Y0 < y1 ? 1 : -1;
  int64_t err = dx - dy;
  const double ed = dx + dy == 0 ? 1 : std::sqrt(double(dx) * dx + double(dy) * dy);
  const double wd = (w + 1) / 2;
  const auto cover = [&](double e) { return 1 - std::max(0.0, std::fabs(e) / ed - wd + 1); };
  for (;;) {
    Mark(Texture, width, height, X0, Y0, cover(double(err - dx + dy)) * alpha);
    int64_t e2 = err, x2 = X0;
    if (2 * e2 >= -dx) {
      e2 += dy;
      int64_t y2 = Y0;
      while (e2 < ed * wd && (y1 != y2 || dx > dy)) {
        y2 += sy;
        Mark(Texture, width, height, X0, y2, cover(double(e2)) * alpha);
        e2 += dx;
      }
      if (X0 == x1) break;
      e2 = err;
      err -= dy;
      X0 += sx;
    }
    if (2 * e2 <= dy) {
      e2 = dx - e2;
      while (e2 < ed * wd && (x1 != x2 || dx < dy)) {
        x2 += sx;
        Mark(Texture, width, height, x2, Y0, cover(double(e2)) * alpha);
        e2 += dy;
      }
      if (Y0 == y1) break;
      err += dx;
      Y0 += sy;
    }
  }
}

void PencilSketchBitmap(TIEBitmap* Bitmap, const TIEPencilSketchParams& Params, const TIEProgressEvent& OnProgress,
                        TObject* Sender) {
  if (!Bitmap || Bitmap->Width() < 2 || Bitmap->Height() < 2) return;
  TIEPencilSketch sketch(Bitmap, Params, OnProgress, Sender);
  sketch.Run();
}
