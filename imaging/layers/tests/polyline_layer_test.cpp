// Polyline layers: points and their bases, the rectangle that follows them
// or that they follow, measuring (with Shapely as judge where installed),
// drawing, and the record part with damaged counts.
#include "imaging/layers/polyline_layer.h"

#include "imaging/layers/angle_layer.h"
#include "imaging/layers/shape_layer.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

TIEPolylineLayer* WithPoints(FakeLayerOwner& O, const std::vector<TDPoint>& P, bool Closed) {
  auto* l = O.Add<TIEPolylineLayer>();
  l->SetPointsD(P, int32_t(P.size()), iepbBitmap);
  l->SetPolylineClosed(Closed);
  l->Update(false);
  return l;
}

// A Python with Shapely: the one on PATH, else the system's.
QString ShapelyPython() {
  static const QString found = [] {
    for (const QString& p : {outside_tools::FindTool(QStringLiteral("python3")), QStringLiteral("/usr/bin/python3")})
      if (!p.isEmpty() && outside_tools::RunTool(p, {QStringLiteral("-c"), QStringLiteral("import shapely")}).Ok())
        return p;
    return QString();
  }();
  return found;
}

TEST(PolylineLayer, RectangleFollowsThePointsAndPointsFollowTheRectangle) {
  FakeLayerOwner o;
  auto* l = WithPoints(o, {{10, 20}, {110, 20}, {110, 70}}, false);
  // Auto-sized around the points, with half the 1-pixel border each side.
  EXPECT_DOUBLE_EQ(l->PosXD(), 9.5);
  EXPECT_DOUBLE_EQ(l->PosYD(), 19.5);
  EXPECT_DOUBLE_EQ(l->WidthD(), 101);
  EXPECT_DOUBLE_EQ(l->HeightD(), 51);
  // A move shifts the points by the rounded distance.
  l->SetPosX(19);
  EXPECT_EQ(l->GetPoint(0, iepbBitmap), (TDPoint{20, 20}));
  // A resize stretches them onto the new rectangle at the next update.
  l->SetWidth(203);
  l->Update(false);
  const TDPoint last = l->GetPoint(2, iepbBitmap);
  EXPECT_NEAR(last.X, 19 + 203 - 1, 1e-9);
  EXPECT_EQ(l->GetPoint(5, iepbBitmap), (TDPoint{-1, -1}));
}

TEST(PolylineLayer, AddingPoints) {
  FakeLayerOwner o;
  auto* l = o.Add<TIEPolylineLayer>();
  l->AddPoint(30, 40, iepbBitmap);
  EXPECT_EQ(l->PosX(), 30);  // the first point anchors the layer
  l->AddPoint(50, 40, iepbBitmap);
  l->AddPoint(50, 40, iepbBitmap);  // the same point twice keeps one
  EXPECT_EQ(l->PointCount(), 2);
  EXPECT_EQ(l->GetPoint(0, iepbBitmap), (TDPoint{30, 40}));
  try {
    l->SetPoints({10, 20, 30}, false, iepbBitmap);
    ADD_FAILURE() << "no failure";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid point count"));
  }
  EXPECT_EQ(l->PointCount(), 2);
  l->SetPointCount(5);  // beyond the list: ignored
  EXPECT_EQ(l->PointCount(), 2);
}

TEST(PolylineLayer, MeasuresAsShapelyDoes) {
  struct TCase {
    const char* What;
    std::vector<TDPoint> Points;
    bool Closed;
    double Length, Area;
  };
  const TCase cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 40, 100},
      {"open square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false, 30, 100},
      {"two points", {{0, 0}, {3, 4}}, false, 5, 0},
      {"concave", {{0, 0}, {40, 0}, {40, 30}, {20, 10}, {0, 30}}, true, -1, -1},
      {"triangle", {{5, 5}, {65, 17}, {23, 49}}, true, -1, -1},
  };
  const QString python = ShapelyPython();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakeLayerOwner o;
    auto* l = WithPoints(o, c.Points, c.Closed);
    if (c.Length >= 0) {
      EXPECT_DOUBLE_EQ(l->CalculateLength(), c.Length);
      EXPECT_DOUBLE_EQ(l->CalculateArea(), c.Area);
    }
    if (python.isEmpty() || c.Points.size() < 3) continue;
    QJsonArray pts;
    for (const TDPoint& p : c.Points) pts.append(QJsonArray{p.X, p.Y});
    const QString script = QStringLiteral(
        "import sys, json\n"
        "from shapely.geometry import Polygon, LineString, Point\n"
        "d = json.loads(sys.argv[1])\n"
        "pts = [tuple(p) for p in d['pts']]\n"
        "poly = Polygon(pts)\n"
        "line = LineString(pts + [pts[0]]) if d['closed'] else LineString(pts)\n"
        "probe = [Point(x + 0.5, y + 0.5).within(poly) for x in range(0, 70, 3) for y in range(0, 50, 3)]\n"
        "print(json.dumps({'length': line.length, 'area': poly.area,\n"
        "                  'cx': poly.centroid.x, 'cy': poly.centroid.y, 'probe': probe}))\n");
    const QJsonObject arg{{"pts", pts}, {"closed", c.Closed}};
    const auto r = outside_tools::RunTool(
        python, {QStringLiteral("-c"), script, QString::fromUtf8(QJsonDocument(arg).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(r.Out).object();
    EXPECT_NEAR(l->CalculateLength(), j["length"].toDouble(), 1e-9);
    EXPECT_NEAR(l->CalculateArea(), j["area"].toDouble(), 1e-9);
    const TPoint cen = l->CalculateCentroid(iepbBitmap);
    EXPECT_NEAR(cen.X, j["cx"].toDouble(), 0.5);
    EXPECT_NEAR(cen.Y, j["cy"].toDouble(), 0.5);
    // Containment away from the edges (probes at pixel centres, tested at
    // the rounded point, so only those clear of an edge by a pixel count).
    const QJsonArray probe = j["probe"].toArray();
    int i = 0;
    for (int x = 0; x < 70; x += 3)
      for (int y = 0; y < 50; y += 3, ++i) {
        const bool ours = l->PointInPolygon(x, y, iepbBitmap);
        const bool theirs = probe[i].toBool();
        if (ours != theirs) {
          // Allowed only on the boundary band.
          const bool near = [&] {
            for (int dx = -1; dx <= 1; ++dx)
              for (int dy = -1; dy <= 1; ++dy)
                if (l->PointInPolygon(x + dx, y + dy, iepbBitmap) != ours) return true;
            return false;
          }();
          EXPECT_TRUE(near) << x << "," << y;
        }
      }
  }
}

TEST(PolylineLayer, DrawsItsOutlineAndFill) {
  FakeLayerOwner o;
  auto* l = WithPoints(o, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  l->SetFillColor(clRed);
  l->SetBorderColor(clBlue);
  l->SetBorderWidth(3);
  TIEBitmap out;
  l->CopyToBitmap(out, 0, 0, true, false);
  ASSERT_EQ(out.Width(), l->Width());
  EXPECT_EQ(out.GetPixels_ie24RGB(out.Width() / 2, out.Height() / 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(out.AlphaChannel()->GetPixels_ie8(out.Width() / 2, out.Height() / 2), 255);
  EXPECT_EQ(out.GetPixels_ie24RGB(out.Width() / 2, 1), (TRGB{255, 0, 0}));
  l->SetPolylineClosed(false);
  l->CopyToBitmap(out, 0, 0, true, false);
  EXPECT_EQ(out.AlphaChannel()->GetPixels_ie8(out.Width() / 2, out.Height() / 2), 0);  // open: no fill
}

TEST(PolylineLayer, RecordComesBackAndDamagedCountsAreRefused) {
  FakeLayerOwner o;
  auto* l = WithPoints(o, {{1.5, 2.25}, {1048575, 1048575}, {40, 7}, {9, 30}}, true);
  l->SetLineStyle(iegpDot);
  l->SetAutoCurving(4);
  struct TCase {
    int32_t Version;
    TIEGPPenStyle Style;
    int32_t Curving;
  };
  for (const TCase& c : {TCase{13000, iegpDot, 0}, TCase{12000, iegpSolid, 0}, TCase{13600, iegpDot, 4}}) {
    SCOPED_TRACE(c.Version);
    TMemoryStream s;
    l->SaveToStream(&s, false, -1, c.Version);
    s.SetPosition(0);
    TIEPolylineLayer back(&o);
    back.LoadFromStream(&s);
    EXPECT_EQ(back.PointCount(), 4);
    EXPECT_EQ(back.GetPoint(0, iepbBitmap), (TDPoint{1.5, 2.25}));
    EXPECT_EQ(back.GetPoint(1, iepbBitmap), (TDPoint{1048575, 1048575}));
    EXPECT_TRUE(back.PolylineClosed());
    EXPECT_EQ(back.LineStyle(), c.Style);
    EXPECT_EQ(back.AutoCurving(), c.Curving);
  }
  TMemoryStream s;
  l->SaveToStream(&s, false, -1, 0);
  std::vector<uint8_t> bytes(s.Memory(), s.Memory() + s.Size());
  // The kind part ends the record: the count, four points, the format flag,
  // closed, auto-size, the line style and the curving.
  const size_t at = bytes.size() - (4 + 4 * 16 + 1 + 1 + 1 + 1 + 4);
  int32_t stored;
  std::memcpy(&stored, bytes.data() + at, 4);
  ASSERT_EQ(stored, 4);
  for (int32_t bad : {-1, 5, 0x10000000}) {
    std::vector<uint8_t> d = bytes;
    std::memcpy(d.data() + at, &bad, 4);
    TReadOnlyMemoryStream in(d.data(), int64_t(d.size()));
    TIEPolylineLayer back(&o);
    try {
      back.LoadFromStream(&in);
      ADD_FAILURE() << bad << ": no failure";
    } catch (const EIEException& e) {
      EXPECT_TRUE(e.Message() == QStringLiteral("Layer point count is out of range") ||
                  e.Message() == QStringLiteral("Layer stream is truncated"))
          << bad << ": " << e.Message().toStdString();
    }
  }
}

TEST(PolylineLayer, PointsAsPropertiesInRangeUnits) {
  FakeLayerOwner o;
  auto* l = WithPoints(o, {{0, 0}, {100, 0}, {100, 100}}, false);
  TStringList props;
  l->GetProperties(props);
  auto* m = o.Add<TIEPolylineLayer>();
  m->SetProperties(props);
  m->Update(false);
  ASSERT_EQ(m->PointCount(), 3);
  EXPECT_NEAR(m->GetPoint(2, iepbBitmap).X, l->GetPoint(2, iepbBitmap).X, 1.0);
}

}  // namespace

namespace {

TEST(PolylineLayer, Simplifying) {
  FakeLayerOwner o;
  std::vector<TDPoint> wavy;
  for (int i = 0; i <= 100; ++i) wavy.push_back(TDPoint{double(i * 4), (i % 2) * 0.5});
  auto* l = WithPoints(o, wavy, false);
  l->SimplifyPolygon(2);
  EXPECT_EQ(l->PointCount(), 2);
  auto* m = WithPoints(o, wavy, false);
  m->SimplifyPolygon2(1.0);
  ASSERT_EQ(m->PointCount(), 2);  // the end points of an open line stay
  EXPECT_EQ(m->GetPoint(0, iepbBitmap), (TDPoint{0, 0}));
  EXPECT_EQ(m->GetPoint(1, iepbBitmap), (TDPoint{400, 0}));
  auto* corner = WithPoints(o, {{0, 0}, {50, 0}, {100, 0}, {100, 100}}, false);
  corner->SimplifyPolygon2(0.5);
  EXPECT_EQ(corner->PointCount(), 3);  // the collinear middle point goes, the corner stays
  auto* two = WithPoints(o, {{0, 0}, {9, 9}}, true);
  two->SimplifyPolygon2(5);
  EXPECT_EQ(two->PointCount(), 2);  // too few to simplify: kept
}

}  // namespace

namespace {

TEST(PolylineLayer, TakesTheOutlineOfAShapeOrTheArmsOfAnAngle) {
  FakeLayerOwner o;
  auto* s = o.Add<TIEShapeLayer>();
  s->SetShape(iesRectangle);
  s->SetPosX(10), s->SetPosY(20);
  s->SetWidth(100), s->SetHeight(50);
  auto* p = o.Add<TIEPolylineLayer>();
  p->Assign(*s);
  EXPECT_TRUE(p->PolylineClosed());
  ASSERT_GE(p->PointCount(), 4);
  // The outline fills the rectangle inset by half the border.
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const TDPoint& q : p->GetPoints(iepbBitmap)) {
    if (q.X > 1e6) continue;
    minX = std::min(minX, q.X), maxX = std::max(maxX, q.X), minY = std::min(minY, q.Y), maxY = std::max(maxY, q.Y);
  }
  EXPECT_NEAR(minX, 11, 1.0);
  EXPECT_NEAR(maxX, 109, 1.0);
  EXPECT_NEAR(minY, 21, 1.0);
  EXPECT_NEAR(maxY, 69, 1.0);
  EXPECT_NEAR(p->CalculateArea(), 98 * 48, 60.0);

  auto* a = o.Add<TIEAngleLayer>();
  a->SetPoints({TPoint{0, 0}, TPoint{0, 60}, TPoint{80, 60}}, iepbBitmap);
  a->SetRotate(0);
  auto* q = o.Add<TIEPolylineLayer>();
  q->Assign(*a);
  EXPECT_FALSE(q->PolylineClosed());
  ASSERT_EQ(q->PointCount(), 3);
  EXPECT_NEAR(q->CalculateLength(), 60 + 80, 1e-9);
}

}  // namespace

namespace {

std::vector<TDPoint> BitmapPoints(const TIEPolylineLayer& L) { return L.GetPoints(iepbBitmap); }

TEST(PolylineLayer, InsertingAndRemovingPoints) {
  const std::vector<TDPoint> square = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  struct TCase {
    const char* What;
    std::function<void(TIEPolylineLayer&)> Edit;
    std::vector<TDPoint> Expected;
  };
  const TCase cases[] = {
      {"insert in the middle", [](TIEPolylineLayer& l) { l.InsertPoint(1, 50, 20, iepbBitmap); },
       {{0, 0}, {40, 0}, {50, 20}, {40, 40}, {0, 40}}},
      {"insert before the first", [](TIEPolylineLayer& l) { l.InsertPoint(-1, 20, -10, iepbBitmap); },
       {{20, -10}, {0, 0}, {40, 0}, {40, 40}, {0, 40}}},
      {"insert past the last appends", [](TIEPolylineLayer& l) { l.InsertPoint(9, 5, 30, iepbBitmap); },
       {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {5, 30}}},
      {"appending the last point again keeps one", [](TIEPolylineLayer& l) { l.InsertPoint(3, 0, 40, iepbBitmap); },
       {{0, 0}, {40, 0}, {40, 40}, {0, 40}}},
      {"several in their order",
       [](TIEPolylineLayer& l) { l.InsertPoints(0, {{10, -5}, {30, -5}}, iepbBitmap); },
       {{0, 0}, {10, -5}, {30, -5}, {40, 0}, {40, 40}, {0, 40}}},
      {"in range units of the layer", [](TIEPolylineLayer& l) { l.InsertPoint(0, 500, 0, iepbRange); },
       {{0, 0}, {20, -0.5}, {40, 0}, {40, 40}, {0, 40}}},
      {"remove one", [](TIEPolylineLayer& l) { l.RemovePoint(1); }, {{0, 0}, {40, 40}, {0, 40}}},
      {"remove a range", [](TIEPolylineLayer& l) { l.RemovePoint(1, 2); }, {{0, 0}, {0, 40}}},
      {"remove a range reaching past the end", [](TIEPolylineLayer& l) { l.RemovePoint(2, 10); },
       {{0, 0}, {40, 0}}},
      {"remove outside the list", [](TIEPolylineLayer& l) { l.RemovePoint(7); }, square},
      {"remove a reversed range", [](TIEPolylineLayer& l) { l.RemovePoint(3, 1); }, square},
      {"move one", [](TIEPolylineLayer& l) { l.SetPoint(2, 45, 35, iepbBitmap); },
       {{0, 0}, {40, 0}, {45, 35}, {0, 40}}},
      {"move one outside the list", [](TIEPolylineLayer& l) { l.SetPoint(4, 1, 1, iepbBitmap); }, square},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakeLayerOwner o;
    auto* l = WithPoints(o, square, true);
    const int32_t changes = o.ChangedCount;
    c.Edit(*l);
    const std::vector<TDPoint> got = BitmapPoints(*l);
    ASSERT_EQ(got.size(), c.Expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].X, c.Expected[i].X, 1e-9) << i;
      EXPECT_NEAR(got[i].Y, c.Expected[i].Y, 1e-9) << i;
    }
    // The rectangle follows the points at the next update.
    l->Update(false);
    if (got != square) EXPECT_GT(o.ChangedCount, changes);
  }
  // Into an empty layer the first point anchors the layer.
  FakeLayerOwner o;
  auto* empty = o.Add<TIEPolylineLayer>();
  empty->InsertPoints(5, {{30, 40}, {60, 40}}, iepbBitmap);
  EXPECT_EQ(empty->PosX(), 30);
  EXPECT_EQ(BitmapPoints(*empty), (std::vector<TDPoint>{{30, 40}, {60, 40}}));
}

TEST(PolylineLayer, PointsInRangeUnitsAndSnappedAngles) {
  FakeLayerOwner o;
  auto* l = WithPoints(o, {{0, 0}, {100, 0}, {100, 50}}, false);
  // The rectangle reaches half the 1-pixel pen beyond the points: -0.5 .. 100.5.
  EXPECT_EQ(l->GetPointR(1), (TPoint{995, 10}));
  EXPECT_EQ(l->GetPointR(3), (TPoint{-1, -1}));
  l->SetPointR(2, TPoint{0, 1000});
  EXPECT_EQ(l->GetPoint(2, iepbBitmap), (TDPoint{-0.5, 50.5}));
  // GetPointR brings the rectangle up to date first.
  l->SetPoint(2, 100, 100, iepbBitmap);
  EXPECT_EQ(l->GetPointR(2), (TPoint{995, 995}));

  // Snapping turns the point about the one before to the view's 45 degrees.
  struct TCase {
    TDPoint Moved, Expected;
  };
  const double d = std::hypot(7.0, 8.0);
  for (const TCase& c : {TCase{{17, -8}, {10 + d / std::sqrt(2.0), -d / std::sqrt(2.0)}},
                         TCase{{30, 3}, {10 + std::hypot(20.0, 3.0), 0}},
                         TCase{{9, 25}, {10, 0 + std::hypot(1.0, 25.0)}}}) {
    auto* s = WithPoints(o, {{10, 0}, {20, 0}}, false);
    s->SetPoint(1, c.Moved.X, c.Moved.Y, iepbBitmap, true);
    const TDPoint got = s->GetPoint(1, iepbBitmap);
    EXPECT_NEAR(got.X, c.Expected.X, 1e-9);
    EXPECT_NEAR(got.Y, c.Expected.Y, 1e-9);
    // The first point has none before it.
    s->SetPoint(0, 3, 4, iepbBitmap, true);
    EXPECT_EQ(s->GetPoint(0, iepbBitmap), (TDPoint{3, 4}));
  }
  // Without an owner nothing is snapped.
  TIEPolylineLayer lone(nullptr);
  lone.SetPointsD({{10, 0}, {20, 0}}, 2, iepbBitmap);
  lone.SetPoint(1, 17, -8, iepbBitmap, true);
  EXPECT_EQ(lone.GetPoint(1, iepbBitmap), (TDPoint{17, -8}));
}

// The outline of a set of pixels given by their first and last column in
// each row from Top down: every lattice corner along the boundary, clockwise.
std::vector<TDPoint> Staircase(int32_t Top, const std::vector<std::pair<int32_t, int32_t>>& Rows) {
  std::vector<TDPoint> pts;
  auto add = [&](int32_t X, int32_t Y) {
    const TDPoint p{double(X), double(Y)};
    if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
  };
  auto walk = [&](int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
    // Unit steps from (X0, Y0) to (X1, Y1) along one axis.
    const int32_t sx = X1 > X0 ? 1 : X1 < X0 ? -1 : 0, sy = Y1 > Y0 ? 1 : Y1 < Y0 ? -1 : 0;
    for (int32_t x = X0, y = Y0;; x += sx, y += sy) {
      add(x, y);
      if (x == X1 && y == Y1) break;
    }
  };
  const int32_t n = int32_t(Rows.size());
  walk(Rows[0].first, Top, Rows[0].second + 1, Top);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t y = Top + i, right = Rows[size_t(i)].second + 1;
    walk(right, y, right, y + 1);
    if (i + 1 < n) walk(right, y + 1, Rows[size_t(i) + 1].second + 1, y + 1);
  }
  walk(Rows[size_t(n) - 1].second + 1, Top + n, Rows[size_t(n) - 1].first, Top + n);
  for (int32_t i = n - 1; i >= 0; --i) {
    const int32_t y = Top + i, left = Rows[size_t(i)].first;
    walk(left, y + 1, left, y);
    if (i > 0) walk(left, y, Rows[size_t(i) - 1].first, y);
  }
  if (pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
  return pts;
}

TEST(PolylineLayer, JaggedRectangleBecomesFourCorners) {
  FakeLayerOwner o;
  const std::vector<std::pair<int32_t, int32_t>> rows(30, {10, 59});  // columns 10 .. 59, rows 20 .. 49
  auto* l = WithPoints(o, Staircase(20, rows), true);
  ASSERT_EQ(l->PointCount(), 2 * (50 + 30));
  ASSERT_TRUE(l->SmoothJaggedEdges());
  const std::vector<TDPoint> got = BitmapPoints(*l);
  ASSERT_EQ(got.size(), 4u);
  const TDPoint corners[] = {{10, 20}, {60, 20}, {60, 50}, {10, 50}};
  for (const TDPoint& c : corners) {
    const bool near = std::any_of(got.begin(), got.end(), [&](const TDPoint& p) {
      return std::fabs(p.X - c.X) <= 1 && std::fabs(p.Y - c.Y) <= 1;
    });
    EXPECT_TRUE(near) << c.X << ", " << c.Y;
  }
}

TEST(PolylineLayer, OutlinesThatDoNotReduceStay) {
  FakeLayerOwner o;
  const std::vector<std::vector<TDPoint>> cases = {
      {{0, 0}, {10, 0}, {5, 8}},  // three points
      {{0, 0}, {1, 0}},           // two
      {},
  };
  for (const std::vector<TDPoint>& pts : cases) {
    auto* l = WithPoints(o, pts, true);
    EXPECT_FALSE(l->SmoothJaggedEdges()) << pts.size();
    EXPECT_EQ(BitmapPoints(*l), pts);
  }
}

// A digitised disk and a slanted bar: the smooth outline keeps within two
// pixels of the staircase (Shapely's Hausdorff distance: half a pixel from
// the steps' line, a pixel from cutting the vertices to whole pixels) with
// far fewer points, and encloses nearly the same area.
TEST(PolylineLayer, JaggedOutlinesFollowTheirStaircaseAsShapelySees) {
  const QString python = ShapelyPython();
  if (python.isEmpty()) GTEST_SKIP() << "python3 with shapely is not installed";
  std::vector<std::pair<int32_t, int32_t>> disk, bar;
  for (int32_t y = 0; y < 48; ++y) {
    const double dy = y + 0.5 - 24, half = std::sqrt(std::max(0.0, 24.0 * 24.0 - dy * dy));
    disk.push_back({int32_t(std::lround(40 - half)), int32_t(std::lround(40 + half)) - 1});
    bar.push_back({10 + (y * 5) / 3, 30 + (y * 5) / 3});
  }
  for (const auto* rows : {&disk, &bar}) {
    FakeLayerOwner o;
    const std::vector<TDPoint> stairs = Staircase(16, *rows);
    auto* l = WithPoints(o, stairs, true);
    ASSERT_TRUE(l->SmoothJaggedEdges());
    const std::vector<TDPoint> smooth = BitmapPoints(*l);
    EXPECT_LT(smooth.size() * 4, stairs.size());
    QJsonArray a, b;
    for (const TDPoint& p : stairs) a.append(QJsonArray{p.X, p.Y});
    for (const TDPoint& p : smooth) b.append(QJsonArray{p.X, p.Y});
    const QString script = QStringLiteral(
        "import json,sys\n"
        "from shapely.geometry import Polygon\n"
        "a=Polygon(json.loads(sys.argv[1])); b=Polygon(json.loads(sys.argv[2]))\n"
        "print(json.dumps([a.hausdorff_distance(b), a.area, b.area, b.is_valid]))\n");
    const auto r = outside_tools::RunTool(python, {QStringLiteral("-c"), script,
                                                   QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)),
                                                   QString::fromUtf8(QJsonDocument(b).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    const QJsonArray got = QJsonDocument::fromJson(r.Out).array();
    EXPECT_LE(got[0].toDouble(), 2.0) << r.Out.toStdString();
    EXPECT_NEAR(got[2].toDouble(), got[1].toDouble(), 0.05 * got[1].toDouble());
    EXPECT_TRUE(got[3].toBool());
  }
}

}  // namespace
