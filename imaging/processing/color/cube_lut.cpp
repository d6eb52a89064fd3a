// Cube file reader and the lookup-table worker.
#include "imaging/processing/color/cube_lut.h"

#include "imaging/pixel/ie_types.h"
#include "imaging/processing/engine/row_walk.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

const char kInvalidCube[] = "Invalid Cube File";
const char kNumberChars[] = "0123456789.-";

bool IsNumberChar(QChar c) {
  return c.unicode() != 0 && c.unicode() < 128 && std::strchr(kNumberChars, char(c.unicode())) != nullptr;
}

// The longest run of number characters is the value, and one character
// after it (the separator) goes with it. The run is a decimal number with
// a point, as the locale fallback of the grading tools' files accepts in
// every locale; exponents cannot appear, since 'e' ends the run.
double TakeNumber(const String& Line, int& Pos) {
  const int start = Pos;
  while (Pos < Line.size() && IsNumberChar(Line[Pos])) ++Pos;
  const std::string run = Line.mid(start, Pos - start).toStdString();
  ++Pos;
  // An optional minus, then digits with at most one point among them.
  const size_t body = !run.empty() && run[0] == '-' ? 1 : 0;
  const std::string rest = run.substr(body);
  const size_t point = rest.find('.');
  const bool wellFormed = rest.find_first_of("0123456789") != std::string::npos && rest.find('-') == std::string::npos &&
                          (point == std::string::npos || rest.find('.', point + 1) == std::string::npos);
  if (!wellFormed) throw EConvertError(QStringLiteral("Not a float"));
  double v = 0;
  const auto r = std::from_chars(run.data(), run.data() + run.size(), v, std::chars_format::fixed);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small to hold is as good as zero; too large is no usable value.
    const size_t firstNonZero = rest.find_first_not_of("0.");
    if (point == std::string::npos || firstNonZero < point) throw EConvertError(QStringLiteral("Not a float"));
    return 0;
  }
  if (r.ec != std::errc() || r.ptr != run.data() + run.size() || !std::isfinite(v))
    throw EConvertError(QStringLiteral("Not a float"));
  return v;
}

bool IsDataLine(const String& Trimmed) { return !Trimmed.isEmpty() && IsNumberChar(Trimmed[0]); }

void CheckRange(const String& Line, const char* A, const char* B) {
  const String rest = Trim(Line.mid(10));
  if (rest != QLatin1String(A) && rest != QLatin1String(B))
    throw EIEException("Variable range Cube files are unsupported!");
}

int32_t Index(double f, bool Up, int32_t n) {
  const double v = Up ? std::ceil(f) : std::floor(f);
  // 255 x (n - 1) x (nearest double to 1/255) may land a hair above n - 1.
  return int32_t(std::clamp(v, 0.0, double(n - 1)));
}

uint8_t Channel(double Lo, double Hi, double Fraction) {
  const double v = std::nearbyint(Lo * 255 + (Hi * 255 - Lo * 255) * Fraction);
  if (!(v >= 0)) return 0;  // negative, or a table value that was no number
  return uint8_t(std::min(v, 255.0));
}

}  // namespace

void ReadCubeLUTLines(const TStrings& Lines, TIE3DLutArray& LUT3D) {
  const int count = Lines.Count();
  int64_t n = 0;
  int dataStart = count;
  for (int i = 0; i < count; ++i) {
    const String line = Trim(Lines[i]);
    if (line.contains(QLatin1String("LUT_3D_SIZE"))) {
      bool ok = false;
      const int v = Trim(line.mid(11)).toInt(&ok, 10);
      n = ok ? v : 0;
      dataStart = i + 1;
    } else if (line.contains(QLatin1String("LUT_1D_SIZE"))) {
      throw EIEException("1D Cube files are unsupported!");
    } else if (line.contains(QLatin1String("DOMAIN_MIN"))) {
      CheckRange(line, "0 0 0", "0.0 0.0 0.0");
    } else if (line.contains(QLatin1String("DOMAIN_MAX"))) {
      CheckRange(line, "1 1 1", "1.0 1.0 1.0");
    }
    if (n > 0 && i > 20) break;
  }
  if (n < 1) throw EIEException(kInvalidCube);

  // The data lines must all be there before the table is made, so that a
  // size the file cannot back allocates nothing.
  const int64_t lineLimit = int64_t(count) + 1;
  if (n > 2097151 || n * n * n > lineLimit) throw EIEException(kInvalidCube);
  const int64_t entries = n * n * n;
  std::vector<int> data;
  data.reserve(size_t(entries));
  for (int i = dataStart; i < count && int64_t(data.size()) < entries; ++i)
    if (IsDataLine(Trim(Lines[i]))) data.push_back(i);
  if (int64_t(data.size()) < entries) throw EIEException(kInvalidCube);

  const size_t side = static_cast<size_t>(n);
  TIE3DLutArray table(side, std::vector<std::vector<TRGBDouble>>(side, std::vector<TRGBDouble>(side)));
  for (int64_t k = 0; k < entries; ++k) {
    const String line = Trim(Lines[data[size_t(k)]]);
    int pos = 0;
    TRGBDouble& e = table[size_t(k % n)][size_t((k / n) % n)][size_t(k / (n * n))];
    e.R = TakeNumber(line, pos);
    e.G = TakeNumber(line, pos);
    e.B = TakeNumber(line, pos);
  }
  LUT3D = std::move(table);
}

void ReadCubeLUTFile(const String& FileName, TIE3DLutArray& LUT3D) {
  TStringList lines;
  lines.LoadFromFile(FileName);
  ReadCubeLUTLines(lines, LUT3D);
}

bool IECubeLUTIsFull(const TIE3DLutArray& LUT3D) {
  const size_t n = LUT3D.size();
  if (n == 0 || n > size_t(INT32_MAX)) return false;
  for (const auto& plane : LUT3D) {
    if (plane.size() < n) return false;
    for (size_t j = 0; j < n; ++j)
      if (plane[j].size() < n) return false;
  }
  return true;
}

void ApplyCubeLUTBitmap(TIEBitmap* Bitmap, const TIE3DLutArray& LUT3D, bool Interpolate, int32_t x1, int32_t y1,
                        int32_t x2, int32_t y2, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) throw EIEException("Invalid Pixel Format");
  if (!IECubeLUTIsFull(LUT3D)) throw EIEException("Invalid 3D LUT");
  const int32_t n = int32_t(LUT3D.size());
  const double s = (n - 1) * 0.00392156862745098;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int32_t xEnd = std::min(x2, Bitmap->Width()), yEnd = std::min(y2, Bitmap->Height());
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kDone);
  ForEachRow(Bitmap, y1, yEnd, TRowUse::kWrite, progress, [&](uint8_t* bytes, int32_t) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    for (int32_t x = x1; x < xEnd; ++x) {
      TRGB& p = row[x];
      const double fr = p.r * s, fg = p.g * s, fb = p.b * s;
      const TRGBDouble* lo;
      const TRGBDouble* hi;
      if (Interpolate) {
        lo = &LUT3D[size_t(Index(fr, false, n))][size_t(Index(fg, false, n))][size_t(Index(fb, false, n))];
        hi = &LUT3D[size_t(Index(fr, true, n))][size_t(Index(fg, true, n))][size_t(Index(fb, true, n))];
      } else {
        auto near = [&](double f) { return size_t(std::clamp(std::nearbyint(f), 0.0, double(n - 1))); };
        lo = hi = &LUT3D[near(fr)][near(fg)][near(fb)];
      }
      // Each channel between the cell's two diagonal corners by its own
      // fraction (none without interpolation: lo and hi are one entry).
      p.r = Channel(lo->R, hi->R, fr - std::floor(fr));
      p.g = Channel(lo->G, hi->G, fg - std::floor(fg));
      p.b = Channel(lo->B, hi->B, fb - std::floor(fb));
    }
  });
}
