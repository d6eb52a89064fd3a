#include "imaging/processing/color/color_curves.h"

#include "imaging/container/ie_bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Preset files hold the curves of every channel of a colour model: CMYK and
// multichannel files have a few more than RGB ones, never this many.
constexpr int32_t kMaxFileCurves = 64;

const TIECurve kStraight{{0, 0}, {255, 255}};

bool ReadWord(TStream& Stream, int32_t& Value) {
  uint8_t b[2];
  if (Stream.Read(b, 2) != 2) return false;
  Value = int32_t(b[0]) << 8 | b[1];
  return true;
}

}  // namespace

TIEColorCurves::TIEColorCurves() { ResetAll(); }

void TIEColorCurves::Reset(TIECurveChannel Channel) { Curves[Channel] = kStraight; }

void TIEColorCurves::ResetAll() {
  for (TIECurve& c : Curves) c = kStraight;
}

bool TIEColorCurves::IsIdentity() const {
  for (const TIECurve& c : Curves)
    if (c != kStraight) return false;
  return true;
}

std::array<uint8_t, 256> IECurveTable(const TIECurve& Curve) {
  std::array<uint8_t, 256> table{};
  TIECurve p = Curve;
  std::sort(p.begin(), p.end(), [](const TIECurvePoint& a, const TIECurvePoint& b) { return a.X < b.X; });
  // Points on the same level: the last one counts.
  TIECurve q;
  for (const TIECurvePoint& pt : p) {
    if (!q.empty() && q.back().X == pt.X)
      q.back() = pt;
    else
      q.push_back(pt);
  }
  const auto clamp = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
  if (q.empty()) {
    for (int i = 0; i < 256; ++i) table[size_t(i)] = uint8_t(i);
    return table;
  }
  if (q.size() == 1) {
    table.fill(clamp(q[0].Y));
    return table;
  }
  // Monotone cubic Hermite interpolation (Fritsch and Carlson): the slopes
  // are limited so that the curve stays between neighbouring points.
  const size_t n = q.size();
  std::vector<double> d(n - 1), m(n);
  for (size_t i = 0; i + 1 < n; ++i) d[i] = double(q[i + 1].Y - q[i].Y) / (q[i + 1].X - q[i].X);
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  for (size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (d[i] == 0) {
      m[i] = m[i + 1] = 0;
      continue;
    }
    const double a = m[i] / d[i], b = m[i + 1] / d[i], s = a * a + b * b;
    if (s > 9) {
      const double t = 3 / std::sqrt(s);
      m[i] = t * a * d[i];
      m[i + 1] = t * b * d[i];
    }
  }
  size_t k = 0;
  for (int x = 0; x < 256; ++x) {
    if (x <= q.front().X) {
      table[size_t(x)] = clamp(q.front().Y);
      continue;
    }
    if (x >= q.back().X) {
      table[size_t(x)] = clamp(q.back().Y);
      continue;
    }
    while (x > q[k + 1].X) ++k;
    const double h = q[k + 1].X - q[k].X, t = (x - q[k].X) / h;
    const double t2 = t * t, t3 = t2 * t;
    const double y = (2 * t3 - 3 * t2 + 1) * q[k].Y + (t3 - 2 * t2 + t) * h * m[k] + (-2 * t3 + 3 * t2) * q[k + 1].Y +
                     (t3 - t2) * h * m[k + 1];
    table[size_t(x)] = clamp(y);
  }
  return table;
}

std::array<std::array<uint8_t, 256>, 3> IECurveTables(const TIEColorCurves& Curves) {
  const auto all = IECurveTable(Curves.Curves[ieccRGB]);
  std::array<std::array<uint8_t, 256>, 3> tables{};
  const TIECurveChannel own[3] = {ieccRed, ieccGreen, ieccBlue};
  for (int c = 0; c < 3; ++c) {
    const auto t = IECurveTable(Curves.Curves[own[c]]);
    for (int v = 0; v < 256; ++v) tables[size_t(c)][size_t(v)] = all[t[size_t(v)]];
  }
  return tables;
}

bool IEApplyColorCurves(TIEBitmap* Bitmap, const TIEColorCurves& Curves) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return false;
  const auto t = IECurveTables(Curves);
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    auto* px = static_cast<TRGB*>(Bitmap->Scanline(y));
    for (int32_t x = 0; x < Bitmap->Width(); ++x) {
      px[x].r = t[0][px[x].r];
      px[x].g = t[1][px[x].g];
      px[x].b = t[2][px[x].b];
    }
  }
  return true;
}

bool IEReadCurveStream(TStream& Stream, TIEColorCurves& Curves) {
  int32_t version, count;
  if (!ReadWord(Stream, version) || (version != 1 && version != 4)) return false;
  if (!ReadWord(Stream, count) || count < 1 || count > kMaxFileCurves) return false;
  TIEColorCurves read;
  for (int32_t c = 0; c < count; ++c) {
    int32_t points;
    if (!ReadWord(Stream, points) || points < 2 || points > kMaxCurvePoints) return false;
    TIECurve curve;
    for (int32_t i = 0; i < points; ++i) {
      TIECurvePoint pt;
      if (!ReadWord(Stream, pt.Y) || !ReadWord(Stream, pt.X)) return false;
      if (pt.X > 255 || pt.Y > 255 || (!curve.empty() && pt.X <= curve.back().X)) return false;
      curve.push_back(pt);
    }
    if (c < kCurveChannels) read.Curves[size_t(c)] = std::move(curve);
  }
  Curves = std::move(read);
  return true;
}

void IELoadCurveFile(const String& FileName, TIEColorCurves& Curves) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  if (!IEReadCurveStream(file, Curves)) throw EIEException("Not a curves file");
}

String IECurvesToText(const TIEColorCurves& Curves) {
  QStringList curves;
  for (const TIECurve& c : Curves.Curves) {
    QStringList points;
    for (const TIECurvePoint& p : c) points << QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
    curves << points.join(u' ');
  }
  return curves.join(u';');
}

bool IECurvesFromText(const String& Text, TIEColorCurves& Curves) {
  const QStringList curves = Text.split(u';');
  if (curves.size() != kCurveChannels) return false;
  TIEColorCurves read;
  for (int32_t c = 0; c < kCurveChannels; ++c) {
    TIECurve curve;
    for (const String& point : curves[c].split(u' ', Qt::SkipEmptyParts)) {
      const QStringList xy = point.split(u',');
      bool okX = false, okY = false;
      if (xy.size() != 2) return false;
      const TIECurvePoint p{xy[0].toInt(&okX), xy[1].toInt(&okY)};
      if (!okX || !okY || p.X < 0 || p.X > 255 || p.Y < 0 || p.Y > 255) return false;
      if (!curve.empty() && p.X <= curve.back().X) return false;
      curve.push_back(p);
    }
    if (curve.size() < 2) return false;
    read.Curves[size_t(c)] = std::move(curve);
  }
  Curves = std::move(read);
  return true;
}
