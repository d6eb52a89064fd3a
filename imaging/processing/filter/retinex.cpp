// The multi-scale retinex with colour restoration. Every value the method
// names is kept as a single-precision float; the arithmetic between two
// stores runs in double, as the casts below spell out.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/value_helpers.h"
#include "imaging/processing/color/auto_enhance.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

namespace {

// The logarithm with 0 and negative values taken as the smallest positive
// double.
double Ln(double v) { return std::log(std::max(v, std::numeric_limits<double>::denorm_min())); }

// Trunc limited to a byte; a value that is not a number gives 0.
int32_t TruncByte(double v) {
  if (!(v > 0)) return 0;
  return ClampByte(int32_t(std::trunc(std::min(v, 256.0))));
}

void RecursiveGaussianSmooth(const float* In, float* Out, int32_t W, int32_t H, float* Buffer,
                             const TIERecursiveGaussian& K) {
  for (int32_t y = 0; y < H; ++y)
    RecursiveGaussianLineStrided(In + int64_t(y) * W, 1, Out + int64_t(y) * W, 1, Buffer, W, K);
  // Columns a block at a time through contiguous copies: walking a column
  // of a large plane directly misses the cache at every sample. The
  // arithmetic is that of the column in place.
  constexpr int32_t kBlock = 16;
  std::vector<float> cols(proc_rows::PlaneSize(kBlock, H, 1));
  for (int32_t x0 = 0; x0 < W; x0 += kBlock) {
    const int32_t nb = std::min(kBlock, W - x0);
    for (int32_t y = 0; y < H; ++y) {
      const float* r = Out + int64_t(y) * W + x0;
      for (int32_t j = 0; j < nb; ++j) cols[size_t(j) * size_t(H) + size_t(y)] = r[j];
    }
    for (int32_t j = 0; j < nb; ++j) {
      float* c = cols.data() + size_t(j) * size_t(H);
      RecursiveGaussianLineStrided(c, 1, c, 1, Buffer, H, K);
    }
    for (int32_t y = 0; y < H; ++y) {
      float* r = Out + int64_t(y) * W + x0;
      for (int32_t j = 0; j < nb; ++j) r[j] = cols[size_t(j) * size_t(H) + size_t(y)];
    }
  }
}

void MeanAndDeviation(const float* v, size_t Count, float& Mean, float& Deviation) {
  float sum = 0, sumsq = 0;
  for (size_t i = 0; i < Count; ++i) {
    sum = float(double(sum) + double(v[i]));
    sumsq = float(double(sumsq) + double(v[i]) * double(v[i]));
  }
  Mean = float(double(sum) / double(Count));
  const float variance = float(double(sumsq) / double(Count) - double(Mean) * double(Mean));
  // A nearly uniform result can round to a variance just below 0.
  Deviation = float(std::sqrt(std::max(double(variance), 0.0)));
}

void MultiScaleRetinex(float* Planes, size_t N, int32_t W, int32_t H, const std::vector<float>& Scales, int32_t n,
                       bool Luminance, const TIEProgressEvent& OnProgress, TObject* Sender, int32_t& Last) {
  float* p[9];
  for (size_t i = 0; i < 9; ++i) p[i] = Planes + i * N;
  const int channels = Luminance ? 1 : 3;
  const float weight = float(1.0 / n);
  std::vector<float> buffer(proc_rows::PlaneSize(3, std::max(W, H), 1));
  for (int32_t i = 0; i < n; ++i) {
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(double(i) / n * 50 + 20)), Last);
    const TIERecursiveGaussian K = RecursiveGaussianCoefficients(Scales[size_t(i)]);
    for (int c = 0; c < channels; ++c) RecursiveGaussianSmooth(p[c], p[3 + c], W, H, buffer.data(), K);
    for (int c = 0; c < channels; ++c)
      for (size_t q = 0; q < N; ++q)
        p[6 + c][q] = float(double(p[6 + c][q]) + double(weight) * (Ln(p[c][q]) - Ln(p[3 + c][q])));
  }
  ProgressFireChanged(OnProgress, Sender, 80, Last);
  for (size_t q = 0; q < N; ++q) {
    if (Luminance) {
      const float c = float(Ln(p[0][q]));
      p[6][q] = float((Ln(double(p[0][q]) * 128) - double(c)) * double(p[6][q]));
    } else {
      const float c = float(Ln(double(p[0][q]) + double(p[1][q]) + double(p[2][q])));
      for (int k = 0; k < 3; ++k) p[6 + k][q] = float(double(p[6 + k][q]) * (Ln(double(p[k][q]) * 128) - double(c)));
    }
  }
}

}  // namespace

TIERecursiveGaussian RecursiveGaussianCoefficients(float Sigma) {
  const double s = Sigma;
  float q;
  if (s >= 2.5)
    q = float(0.98711 * s - 0.96330);
  else if (s >= 0.5)
    q = float(3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * s));
  else
    q = 0.1147705f;
  const float q2 = float(double(q) * q), q3 = float(double(q) * q2);
  TIERecursiveGaussian K;
  K.b0 = float(1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3);
  K.b1 = float((2.44413 * q + 2.85619 * q2 + 1.26661 * q3) / K.b0);
  K.b2 = float(-(1.4281 * q2 + 1.26661 * q3) / K.b0);
  K.b3 = float(0.422205 * q3 / K.b0);
  K.B = float(1 - (double(K.b1) + double(K.b2) + double(K.b3)));
  return K;
}

void RecursiveGaussianLineStrided(const float* In, int64_t InStride, float* Out, int64_t OutStride, float* Buffer,
                                  int32_t Count, const TIERecursiveGaussian& K) {
  if (Count < 1) return;
  const int32_t n = Count, m = 3 * n;
  // The line mirrored at both ends: reversed, as it is, reversed.
  auto X = [&](int32_t k) -> double {
    int32_t j = k < n ? n - 1 - k : k < 2 * n ? k - n : 3 * n - 1 - k;
    return In[int64_t(j) * InStride];
  };
  const double B = K.B, b1 = K.b1, b2 = K.b2, b3 = K.b3;
  float* w = Buffer;
  w[0] = float(B * X(0));
  if (m > 1) w[1] = float(B * X(1) + b1 * w[0]);
  if (m > 2) w[2] = float(B * X(2) + b1 * w[1] + b2 * w[0]);
  for (int32_t k = 3; k < m; ++k) w[k] = float(B * X(k) + ((b1 * w[k - 1] + b2 * w[k - 2]) + b3 * w[k - 3]));
  w[m - 1] = float(B * w[m - 1]);
  w[m - 2] = float(B * w[m - 2] + b1 * w[m - 1]);
  w[m - 3] = float(B * w[m - 3] + b1 * w[m - 2] + b2 * w[m - 1]);
  for (int32_t k = m - 4; k >= n; --k) w[k] = float(B * w[k] + ((b1 * w[k + 1] + b2 * w[k + 2]) + b3 * w[k + 3]));
  for (int32_t j = n - 1; j >= 0; --j) Out[int64_t(j) * OutStride] = w[n + j];
}

std::vector<float> RetinexScales(int32_t ScaleCount, int32_t ScaleCurve, int32_t ScaleHigh) {
  const int32_t n = std::max(ScaleCount, 1);
  std::vector<float> scale(size_t(n) + 1, 0.0f);
  scale[0] = float(ScaleHigh / 2.0);
  scale[1] = float(ScaleHigh);
  if (n > 2) {
    const float step = float(std::log(double(ScaleHigh) - 2) / n);
    for (int32_t i = 0; i < n; ++i) {
      const double e = std::pow(10.0, i * double(step) / std::log(10.0));
      if (ScaleCurve == 0)
        scale[size_t(i)] = float(2 + e);
      else if (ScaleCurve == 1)
        scale[size_t(i)] = float(ScaleHigh - e);
      else if (ScaleCurve == 2)
        scale[size_t(i)] = float(2 + i * (double(ScaleHigh) / n));
    }
  }
  return scale;
}

void IECheckAutoEnhance2(int32_t ScaleCount) {
  if (ScaleCount < 1 || ScaleCount > kIEMaxRetinexScales) throw EIEException("Invalid scale count");
}

void AutoVazuzAdhance2Bitmap(TIEBitmap* Bitmap, int32_t ScaleCount, int32_t ScaleCurve, float Variance,
                             int32_t ScaleHigh, bool Luminance, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Bitmap->Width() < 1 || Bitmap->Height() < 1) return;
  IECheckAutoEnhance2(ScaleCount);
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const size_t N = proc_rows::PlaneSize(W, H, 1);
  int32_t last = 0;
  ProgressReset(OnProgress, Sender, 0);
  std::vector<float> planes(proc_rows::PlaneSize(9, W, H), 0.0f);
  proc_rows::ForEachRow(Bitmap, 0, H, proc_rows::TRowUse::kRead, [&](const uint8_t* bytes, int32_t y) {
    const auto* row = reinterpret_cast<const TRGB*>(bytes);
    for (int32_t x = 0; x < W; ++x) {
      const size_t q = size_t(y) * size_t(W) + size_t(x);
      if (Luminance) {
        int32_t Y, Cb, Cr;
        RGBToYCbCr(row[x], Y, Cb, Cr);
        planes[q] = float(Y + 1);
      } else {
        planes[q] = float(row[x].b + 1);
        planes[N + q] = float(row[x].g + 1);
        planes[2 * N + q] = float(row[x].r + 1);
      }
    }
  });
  ProgressReset(OnProgress, Sender, 10);
  last = 10;
  const std::vector<float> scales = RetinexScales(ScaleCount, ScaleCurve, ScaleHigh);
  MultiScaleRetinex(planes.data(), N, W, H, scales, ScaleCount, Luminance, OnProgress, Sender, last);

  float m, d;
  MeanAndDeviation(planes.data() + 6 * N, Luminance ? N : 3 * N, m, d);
  const float low = float(double(m) - double(Variance) * d);
  float range = float((double(m) + double(Variance) * d) - low);
  if (range == 0) range = 1;
  ProgressReset(OnProgress, Sender, 90);
  auto out = [&](float v) { return TruncByte((double(v) - low) * 255 / range); };
  proc_rows::ForEachRow(Bitmap, 0, H, proc_rows::TRowUse::kWrite, [&](uint8_t* bytes, int32_t y) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    for (int32_t x = 0; x < W; ++x) {
      const size_t q = size_t(y) * size_t(W) + size_t(x);
      if (Luminance) {
        int32_t Y, Cb, Cr;
        RGBToYCbCr(row[x], Y, Cb, Cr);
        row[x] = YCbCrToRGB(out(planes[6 * N + q]), Cb, Cr);
      } else {
        row[x].b = uint8_t(out(planes[6 * N + q]));
        row[x].g = uint8_t(out(planes[7 * N + q]));
        row[x].r = uint8_t(out(planes[8 * N + q]));
      }
    }
  });
  ProgressReset(OnProgress, Sender, 100);
}
