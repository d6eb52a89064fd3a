// Transform lists and path data of the SVG reader.
#include "imaging/documents/svg_geometry.h"

#include "imaging/documents/svg_style.h"
#include "imaging/documents/svg_tree.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

// ---- Transforms ------------------------------------------------------------------

QTransform IESVGTransform(const String& Text) {
  QTransform out;
  qsizetype p = 0;
  while (p < Text.size()) {
    while (p < Text.size() && (Text[p].isSpace() || Text[p] == u',')) ++p;
    const qsizetype open = Text.indexOf(u'(', p);
    const qsizetype close = Text.indexOf(u')', open);
    if (open < 0 || close < 0) break;
    const String name = Text.mid(p, open - p).trimmed();
    const std::vector<double> a = IESVGNumbers(QStringView(Text).mid(open + 1, close - open - 1));
    QTransform t;
    auto at = [&](size_t i, double d) { return i < a.size() ? a[i] : d; };
    if (name == QLatin1String("matrix") && a.size() >= 6) t = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
    else if (name == QLatin1String("translate") && !a.empty()) t.translate(a[0], at(1, 0));
    else if (name == QLatin1String("scale") && !a.empty()) t.scale(a[0], at(1, a[0]));
    else if (name == QLatin1String("rotate") && !a.empty()) {
      t.translate(at(1, 0), at(2, 0));
      t.rotate(a[0]);
      t.translate(-at(1, 0), -at(2, 0));
    } else if (name == QLatin1String("skewX") && !a.empty()) t.shear(std::tan(a[0] * std::numbers::pi / 180), 0);
    else if (name == QLatin1String("skewY") && !a.empty()) t.shear(0, std::tan(a[0] * std::numbers::pi / 180));
    // Applied in the order written: the first is the outermost.
    out = t * out;
    p = close + 1;
  }
  return out;
}

// ---- Path data -------------------------------------------------------------------

void IESVGArcTo(QPainterPath& Path, double X0, double Y0, double Rx, double Ry, double Rotation, bool Large, bool Sweep,
           double X, double Y) {
  if (Rx == 0 || Ry == 0 || (X0 == X && Y0 == Y)) {
    Path.lineTo(X, Y);
    return;
  }
  Rx = std::fabs(Rx), Ry = std::fabs(Ry);
  const double phi = Rotation * std::numbers::pi / 180, c = std::cos(phi), s = std::sin(phi);
  const double dx = (X0 - X) / 2, dy = (Y0 - Y) / 2;
  const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
  const double lambda = (x1 * x1) / (Rx * Rx) + (y1 * y1) / (Ry * Ry);
  if (lambda > 1) Rx *= std::sqrt(lambda), Ry *= std::sqrt(lambda);
  const double num = Rx * Rx * Ry * Ry - Rx * Rx * y1 * y1 - Ry * Ry * x1 * x1;
  const double den = Rx * Rx * y1 * y1 + Ry * Ry * x1 * x1;
  double k = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  if (Large == Sweep) k = -k;
  const double cx1 = k * Rx * y1 / Ry, cy1 = -k * Ry * x1 / Rx;
  const double cx = c * cx1 - s * cy1 + (X0 + X) / 2, cy = s * cx1 + c * cy1 + (Y0 + Y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double t1 = angle(1, 0, (x1 - cx1) / Rx, (y1 - cy1) / Ry);
  double dt = angle((x1 - cx1) / Rx, (y1 - cy1) / Ry, (-x1 - cx1) / Rx, (-y1 - cy1) / Ry);
  if (!Sweep && dt > 0) dt -= 2 * std::numbers::pi;
  if (Sweep && dt < 0) dt += 2 * std::numbers::pi;
  const int segments = std::clamp(int(std::ceil(std::fabs(dt) / (std::numbers::pi / 2))), 1, 8);
  const double step = dt / segments;
  const double kappa = 4.0 / 3.0 * std::tan(step / 4);
  double t = t1;
  for (int i = 0; i < segments; ++i) {
    const double a1 = t, a2 = t + step;
    const double e1x = std::cos(a1), e1y = std::sin(a1), e2x = std::cos(a2), e2y = std::sin(a2);
    auto map = [&](double ux, double uy) {
      return QPointF(c * Rx * ux - s * Ry * uy + cx, s * Rx * ux + c * Ry * uy + cy);
    };
    Path.cubicTo(map(e1x - kappa * e1y, e1y + kappa * e1x), map(e2x + kappa * e2y, e2y - kappa * e2x), map(e2x, e2y));
    t = a2;
  }
}

QPainterPath IESVGPathData(const String& D, int32_t MaxPoints) {
  QPainterPath path;
  const QStringView d(D);
  qsizetype p = 0;
  QChar cmd;
  QPointF cur, start, lastControl;
  QChar lastCmd;
  int32_t points = 0;
  auto count = [&] {
    if (++points > MaxPoints) IESVGFail("Maximum Point Count Exceeded!");
  };
  while (p < d.size()) {
    while (p < d.size() && (d[p].isSpace() || d[p] == u',')) ++p;
    if (p >= d.size()) break;
    if (d[p].isLetter() && d[p] != u'e' && d[p] != u'E') {
      cmd = d[p++];
    } else if (cmd.isNull() || cmd.toUpper() == u'Z') {
      break;  // data must start with a command, and a close takes no numbers
    }
    const bool rel = cmd.isLower();
    const QChar c = cmd.toUpper();
    auto num = [&]() -> std::optional<double> { return IESVGReadNumber(d, p); };
    auto pt = [&](std::optional<double> x, std::optional<double> y) {
      return rel ? QPointF(cur.x() + *x, cur.y() + *y) : QPointF(*x, *y);
    };
    if (c == u'Z') {
      path.closeSubpath();
      cur = start;
      lastCmd = c;
      continue;
    }
    const qsizetype before = p;
    if (c == u'M' || c == u'L' || c == u'T') {
      const auto x = num(), y = num();
      if (!x || !y) break;
      QPointF to = pt(x, y);
      if (c == u'M') {
        path.moveTo(to);
        start = to;
        cmd = rel ? QChar(u'l') : QChar(u'L');  // further pairs are lines
      } else if (c == u'L') {
        path.lineTo(to);
      } else {
        const QPointF ctrl = (lastCmd == u'Q' || lastCmd == u'T') ? 2 * cur - lastControl : cur;
        path.quadTo(ctrl, to);
        lastControl = ctrl;
      }
      cur = to;
    } else if (c == u'H' || c == u'V') {
      const auto v = num();
      if (!v) break;
      if (c == u'H') cur.setX(rel ? cur.x() + *v : *v);
      else cur.setY(rel ? cur.y() + *v : *v);
      path.lineTo(cur);
    } else if (c == u'C' || c == u'S') {
      QPointF c1;
      if (c == u'C') {
        const auto x1 = num(), y1 = num();
        if (!x1 || !y1) break;
        c1 = pt(x1, y1);
      } else {
        c1 = (lastCmd == u'C' || lastCmd == u'S') ? 2 * cur - lastControl : cur;
      }
      const auto x2 = num(), y2 = num(), x = num(), y = num();
      if (!x2 || !y2 || !x || !y) break;
      const QPointF c2 = pt(x2, y2), to = pt(x, y);
      path.cubicTo(c1, c2, to);
      lastControl = c2;
      cur = to;
    } else if (c == u'Q') {
      const auto x1 = num(), y1 = num(), x = num(), y = num();
      if (!x1 || !y1 || !x || !y) break;
      const QPointF c1 = pt(x1, y1), to = pt(x, y);
      path.quadTo(c1, to);
      lastControl = c1;
      cur = to;
    } else if (c == u'A') {
      const auto rx = num(), ry = num(), rot = num();
      if (!rx || !ry || !rot) break;
      // The two flags may be written without separators ("a5 5 0 011 1").
      auto flag = [&]() -> std::optional<bool> {
        while (p < d.size() && (d[p].isSpace() || d[p] == u',')) ++p;
        if (p < d.size() && (d[p] == u'0' || d[p] == u'1')) return d[p++] == u'1';
        return std::nullopt;
      };
      const auto large = flag(), sweep = flag();
      const auto x = num(), y = num();
      if (!large || !sweep || !x || !y) break;
      const QPointF to = pt(x, y);
      IESVGArcTo(path, cur.x(), cur.y(), *rx, *ry, *rot, *large, *sweep, to.x(), to.y());
      cur = to;
    } else {
      break;  // an unknown command ends the data
    }
    if (p == before) break;
    count();
    lastCmd = c;
  }
  return path;
}

