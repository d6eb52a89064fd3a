// The blur is the recursive Gaussian of Young, van Vliet and van Ginkel with
// the boundary start of Triggs and Sdika: three feedback terms per sample in
// each direction, whatever the radius. The image is padded with 8 black
// columns on the left and 8 black rows at the bottom while it is worked on,
// so every line is long enough for the three-sample boundary start.
#include "imaging/processing/filter/luminance_adaptation.h"

#include <algorithm>
#include <cmath>

#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/color/color_adjust.h"
#include "imaging/processing/engine/row_walk.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace luminance_adaptation {

TRecursiveGauss RecursiveGaussCoefficients(double Sigma) {
  const double q = Sigma < 3.556 ? 0.0561 * Sigma * Sigma + 0.5784 * Sigma - 0.2568 : 0.9804 * (Sigma - 3.556) + 2.5091;
  const double b0 = (1.1668 + q) * (q * q + 2.21566 * q + 3.2037296485);
  TRecursiveGauss g;
  g.a1 = q * (3 * q * q + 6.76492 * q + 5.7889617365) / b0;
  g.a2 = -q * q * (3 * q + 3.38246) / b0;
  g.a3 = q * q * q / b0;
  g.B = 3.7381117538698008 / b0;
  const double a1 = g.a1, a2 = g.a2, a3 = g.a3;
  const double n = 1 / ((1 + a1 - a2 + a3) * (1 - a1 - a2 - a3) * (1 + a2 + (a1 - a3) * a3));
  g.M[0] = n * (1 - a2 - a1 * a3 - a3 * a3);
  g.M[1] = n * (a1 + a3) * (a2 + a1 * a3);
  g.M[2] = n * a3 * (a1 + a2 * a3);
  g.M[3] = n * (a1 + a2 * a3);
  g.M[4] = -n * (a2 - 1) * (a2 + a1 * a3);
  g.M[5] = -n * a3 * (a1 * a3 + a3 * a3 + a2 - 1);
  g.M[6] = n * (a1 * a3 + a2 + a1 * a1 - a2 * a2);
  g.M[7] = n * (a1 * a2 + a3 * a2 * a2 - a1 * a3 * a3 - a3 * a3 * a3 - a3 * a2 + a3);
  g.M[8] = n * a3 * (a1 + a2 * a3);
  return g;
}

std::vector<uint8_t> GammaTable(double Gamma) {
  std::vector<uint8_t> t(256);
  const double e = 1 / Gamma;
  for (int i = 0; i < 256; ++i) {
    const double v = i == 0 && e > 0 ? 0.0 : std::pow(i / 255.0, e);
    t[size_t(i)] = uint8_t(std::clamp(std::nearbyint(255 * v), 0.0, 255.0));
  }
  return t;
}

namespace detail {

// The three values that start the backward sweep after the last sample.
template <class T>
void BackwardStart(const TRecursiveGauss& g, double xLast, double yN1, double yN2, double yN3, T& z0, T& z1, T& z2) {
  const double s = 1 - g.a1 - g.a2 - g.a3;
  const double u = xLast / s, v = u / s;
  const double d1 = yN1 - u, d2 = yN2 - u, d3 = yN3 - u;
  const double B2 = g.B * g.B;
  z0 = T(B2 * (g.M[0] * d1 + g.M[1] * d2 + g.M[2] * d3 + v));
  z1 = T(B2 * (g.M[3] * d1 + g.M[4] * d2 + g.M[5] * d3 + v));
  z2 = T(B2 * (g.M[6] * d1 + g.M[7] * d2 + g.M[8] * d3 + v));
}

}  // namespace detail

std::vector<double> FilterLine(const TRecursiveGauss& g, const std::vector<double>& x) {
  const size_t N = x.size();
  if (N < 3) return x;
  std::vector<double> y(N), z(N + 2);
  double y1 = x[0] / g.B, y2 = y1, y3 = y1;
  for (size_t n = 0; n < N; ++n) {
    y[n] = x[n] + g.a1 * y1 + g.a2 * y2 + g.a3 * y3;
    y3 = y2;
    y2 = y1;
    y1 = y[n];
  }
  detail::BackwardStart(g, x[N - 1], y[N - 1], y[N - 2], y[N - 3], z[N - 1], z[N], z[N + 1]);
  const double B2 = g.B * g.B;
  for (size_t n = N - 1; n-- > 0;) z[n] = B2 * y[n] + g.a1 * z[n + 1] + g.a2 * z[n + 2] + g.a3 * z[n + 3];
  z.resize(N);
  return z;
}

}  // namespace luminance_adaptation

namespace {

using luminance_adaptation::TRecursiveGauss;

constexpr int32_t kPad = 8;

// The stage counter of the run: each stage reports per row and then adds
// its share.
struct TStages {
  TProgressRec p;
  int32_t H;
  int32_t share;
  int32_t Percent(int32_t r) const { return p.tot + int32_t(std::trunc(double(r) / (H - 1) * p.per1 * 100)); }
  void Row(int32_t r) const { ProgressReport(p, Percent(r)); }
  // The same reports for a walk over the rows from the top.
  TRowProgress Rows() const {
    return TRowProgress::EveryRow(p, [this](int32_t Index, int32_t) { return Percent(Index); });
  }
  void Done() { p.tot += share; }
};

// A W x H plane of single-precision samples, row by row.
struct TPlane {
  int32_t W = 0, H = 0;
  std::vector<float> v;
  TPlane(int32_t w, int32_t h) : W(w), H(h), v(size_t(w) * size_t(h)) {}
  float* Row(int32_t y) { return v.data() + size_t(y) * size_t(W); }
  double Sum() const {
    double s = 0;
    for (const float f : v) s += f;
    return s;
  }
};

// Blur of X: rows in double precision, then columns with their feedback
// kept in single precision; Offset is added to every output sample.
TPlane Blur(TPlane& X, double Sigma, double Offset, TStages& st) {
  const TRecursiveGauss g = luminance_adaptation::RecursiveGaussCoefficients(Sigma);
  const int32_t W = X.W, H = X.H;
  const double B2 = g.B * g.B;
  TPlane hor(W, H);
  {
    std::vector<double> line(static_cast<size_t>(W));
    ForEachRow(0, H, st.Rows(), [&](int32_t y) {
      const float* s = X.Row(y);
      for (int32_t x = 0; x < W; ++x) line[size_t(x)] = s[x];
      const std::vector<double> z = luminance_adaptation::FilterLine(g, line);
      float* d = hor.Row(y);
      for (int32_t x = 0; x < W; ++x) d[x] = float(z[size_t(x)]);
    });
    st.Done();
  }
  // Forward sweep over all columns, row by row from the top.
  TPlane fwd(W, H);
  {
    const size_t cols = static_cast<size_t>(W);
    std::vector<float> y1(cols), y2(cols), y3(cols);
    const float* first = hor.Row(0);
    for (int32_t x = 0; x < W; ++x) y1[size_t(x)] = y2[size_t(x)] = y3[size_t(x)] = float(first[x] / g.B);
    ForEachRow(0, H, st.Rows(), [&](int32_t y) {
      const float* s = hor.Row(y);
      float* d = fwd.Row(y);
      for (int32_t x = 0; x < W; ++x) {
        const size_t i = size_t(x);
        d[x] = float(s[x] + g.a1 * y1[i] + g.a2 * y2[i] + g.a3 * y3[i]);
        y3[i] = y2[i];
        y2[i] = y1[i];
        y1[i] = d[x];
      }
    });
    st.Done();
  }
  // Backward sweep, row by row from the bottom.
  TPlane out(W, H);
  {
    const size_t cols = static_cast<size_t>(W);
    std::vector<float> z1(cols), z2(cols), z3(cols);
    const float* xl = hor.Row(H - 1);
    const float *f1 = fwd.Row(H - 1), *f2 = fwd.Row(H - 2), *f3 = fwd.Row(H - 3);
    for (int32_t x = 0; x < W; ++x) {
      const size_t i = size_t(x);
      // z[N-1] is the last row's result, z[N] and z[N+1] lie beyond it.
      luminance_adaptation::detail::BackwardStart(g, xl[x], f1[x], f2[x], f3[x], z1[i], z2[i], z3[i]);
      out.Row(H - 1)[x] = float(z1[i] + Offset);
    }
    st.Row(H - 1);
    for (int32_t y = H - 2; y >= 0; --y) {
      const float* s = fwd.Row(y);
      float* d = out.Row(y);
      for (int32_t x = 0; x < W; ++x) {
        const size_t i = size_t(x);
        const float z = float(B2 * s[x] + g.a1 * z1[i] + g.a2 * z2[i] + g.a3 * z3[i]);
        z3[i] = z2[i];
        z2[i] = z1[i];
        z1[i] = z;
        d[x] = float(z + Offset);
      }
      st.Row(y);
    }
    st.Done();
  }
  return out;
}

// R = X (S + 1) / (X + S) where X + S > 0, else 0 (a stage).
TPlane Adapt(TPlane& X, TPlane& S, TStages& st) {
  TPlane R(X.W, X.H);
  ForEachRow(0, X.H, st.Rows(), [&](int32_t y) {
    const float *x = X.Row(y), *s = S.Row(y);
    float* r = R.Row(y);
    for (int32_t i = 0; i < X.W; ++i) {
      const double den = double(x[i]) + s[i];
      r[i] = den > 0 ? float(double(x[i]) * (double(s[i]) + 1) / den) : 0.0f;
    }
  });
  st.Done();
  return R;
}

}  // namespace

void AutoVazuzAdhance3Bitmap(TIEBitmap* Bitmap, double Gamma, int32_t Saturation, const TIEProgressEvent& OnProgress,
                             TObject* Sender) {
  if (!(Gamma > 0)) throw EIEException("Invalid Gamma value");
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w > INT32_MAX - kPad || h > INT32_MAX - kPad) throw EIEException("Image too large");
  const int32_t W = w + kPad, H = h + kPad;

  // The padded working image: the picture at the top right, black around.
  TIEBitmap work;
  if (!work.Allocate(W, H, ie24RGB, 0.0)) throw EIEException("Not enough memory");
  Bitmap->CopyRectTo(&work, 0, 0, kPad, 0, w, h, false);

  TStages st{ProgressInit(Sender, OnProgress, nullptr), H, 0};
  st.p.per1 = 0.09;
  st.share = int32_t(std::trunc(st.p.per1 * 100));
  const double cells = double(W - 1) * double(H - 1);

  TPlane L(W, H);
  ForEachRow(0, H, st.Rows(), [&](int32_t y) {
    const auto* px = static_cast<const TRGB*>(work.GetScanline(y));
    float* l = L.Row(y);
    for (int32_t x = 0; x < W; ++x) {
      int32_t Y, Cb, Cr;
      RGBToYCbCr(px[x], Y, Cb, Cr);
      l[x] = float(Y * (1 / 255.0));
    }
  });
  st.Done();

  double m = 0.5 * L.Sum() / cells;
  TPlane R2(0, 0);
  {
    TPlane R1(0, 0);
    {
      TPlane S = Blur(L, 3, m, st);
      R1 = Adapt(L, S, st);
    }
    m = 0.5 * R1.Sum() / cells;
    TPlane S = Blur(R1, 1.5, m, st);
    R2 = Adapt(R1, S, st);
  }

  std::vector<uint8_t> E = luminance_adaptation::GammaTable(2.2);
  E[0] = 1;
  const std::vector<uint8_t> U = luminance_adaptation::GammaTable(Gamma);
  ForEachRow(0, H, st.Rows(), [&](int32_t y) {
    auto* px = static_cast<uint8_t*>(work.GetScanline(y));
    const float *l = L.Row(y), *r2 = R2.Row(y);
    for (int32_t x = 0; x < W; ++x) {
      const int32_t li = std::clamp(int32_t(std::trunc(double(l[x]) * 255)), 0, 255);
      const double k = double(r2[x]) * 255 / E[size_t(li)];
      for (int c = 0; c < 3; ++c) {
        const double v = std::trunc(E[px[x * 3 + c]] * k);
        px[x * 3 + c] = U[size_t(std::clamp(v, 0.0, 255.0))];
      }
    }
  });
  st.Done();

  AdjustSaturationBitmap(&work, Saturation, st.p);
  work.CopyRectTo(Bitmap, kPad, 0, 0, 0, w, h, false);
}
