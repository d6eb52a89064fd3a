// The staircase outline as a chain of cracks (unit steps between pixels),
// cut into digital straight runs. A run from a start point S grows while
// every crack's window (32 units across the run's main direction, centred
// on the crack) still shares a direction seen from S with all windows
// before it: the wedge of such directions only narrows. A run is tried from
// each start candidate; the one that reaches furthest wins, and where it
// may end (the points about its last crack inside its wedge) are the next
// run's start candidates.
#include "imaging/layers/jagged_edges.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t kUnit = 32, kHalf = 16;
// Fixed working bounds: the cracks and wedges of one run, and the
// candidates kept for where a run ends and the next begins.
constexpr int32_t kMaxRunCracks = 2000;
constexpr size_t kMaxCandidates = 16;
constexpr int32_t kCandidateShifts = 15;
// Coordinates beyond this cannot be counted in 1/32 pixel within 32 bits.
constexpr int64_t kMaxCoordinate = int64_t(1) << 25;

struct TP {
  int64_t X = 0, Y = 0;
};

// A direction from a run's start, as (dy, dx).
struct TVec {
  int64_t dy = 0, dx = 0;
};

// a precedes b: b is turned from a the way the wedges open.
bool Precedes(const TVec& a, const TVec& b) { return a.dx * b.dy < a.dy * b.dx; }

struct TWedge {
  TVec A, B;  // A precedes B when the wedge holds any direction
};

bool NonEmpty(const TWedge& W) { return Precedes(W.A, W.B); }
bool Inside(const TWedge& W, const TVec& X) { return !Precedes(X, W.A) && !Precedes(W.B, X); }

TVec From(const TP& S, const TP& P) { return TVec{P.Y - S.Y, P.X - S.X}; }

struct TCrack {
  TP Mid;
  int32_t Code;  // +1 right, -1 left, +2 down, -2 up
};

bool Horizontal(int32_t Code) { return Code == 1 || Code == -1; }

// A unit offset along X (horizontal) or Y.
TP Offset(const TP& P, bool AlongX, int64_t By) { return AlongX ? TP{P.X + By, P.Y} : TP{P.X, P.Y + By}; }

// The wedge S sees between two window ends, with the inner ends (one unit
// towards the window's centre) that go with each bound.
struct TWindow {
  TWedge Wedge;
  TVec InnerA, InnerB;
};

TWindow WindowOf(const TP& S, const TP& Centre, bool AlongX) {
  const TP e1 = Offset(Centre, AlongX, -kHalf), e2 = Offset(Centre, AlongX, kHalf);
  const TP i1 = Offset(Centre, AlongX, -kHalf + 1), i2 = Offset(Centre, AlongX, kHalf - 1);
  const TVec v1 = From(S, e1), v2 = From(S, e2);
  if (Precedes(v1, v2)) return TWindow{TWedge{v1, v2}, From(S, i1), From(S, i2)};
  return TWindow{TWedge{v2, v1}, From(S, i2), From(S, i1)};
}

// How far a run from one start point goes.
struct TWalk {
  int32_t Last = 0;        // the last crack it covers
  bool NoWedge = true;     // it ended before its directions were known
  int32_t WedgeFrom = -1;  // the crack whose window made the first wedge
  bool MainHorizontal = true;
  // The first three directions alternated (a b a): either may be the main one.
  bool Alternating = false;
  int32_t OtherMain = 0;
  std::vector<TWedge> Wedges;  // after each crack from WedgeFrom on
};

class TPolygoniser {
 public:
  explicit TPolygoniser(std::vector<TCrack> Cracks) : fC(std::move(Cracks)) {}

  std::vector<TPoint> Run(int32_t Capacity);

 private:
  // MainOverride (0: none) decides the main direction of an alternating start.
  TWalk Walk(const TP& S, int32_t First, int32_t MainOverride);
  // The longer of the two readings of an alternating start.
  TWalk LongestWalk(const TP& S, int32_t First);
  // Where the run may end, its last crack taken back while none of the
  // points about it lies in the wedge; Walk.Last becomes the crack it ends on.
  std::vector<TP> Ends(const TP& S, TWalk& Walk) const;

  std::vector<TCrack> fC;
};

TWalk TPolygoniser::LongestWalk(const TP& S, int32_t First) {
  TWalk first = Walk(S, First, 0);
  if (!first.Alternating) return first;
  TWalk other = Walk(S, First, first.OtherMain);
  return other.Last > first.Last ? other : first;
}

TWalk TPolygoniser::Walk(const TP& S, int32_t First, int32_t MainOverride) {
  TWalk w;
  w.Last = First;
  const int32_t n = int32_t(fC.size());
  int32_t entries[3] = {fC[size_t(First)].Code, 0, 0};
  int entryCount = 1;
  int32_t main = 0, minority = 0;
  bool prevMinority = false;
  TWedge wedge;
  for (int32_t j = First + 1; j < n && j - First < kMaxRunCracks; ++j) {
    const TCrack& c = fC[size_t(j)];
    if (w.NoWedge) {
      for (int k = 0; k < entryCount; ++k)
        if (entries[k] == -c.Code) return w;  // turned back: the run ends before this crack
      if (entryCount == 1) {
        entries[entryCount++] = c.Code;
        w.Last = j;
        continue;
      }
      if (entries[0] == entries[1] && c.Code == entries[0]) {
        w.Last = j;  // still straight
        continue;
      }
      // The third direction: the main one is what the first two share, or else this one.
      main = entries[0] == entries[1] ? entries[0] : c.Code;
      minority = entries[0] == entries[1] ? c.Code : (c.Code == entries[0] ? entries[1] : entries[0]);
      // After a b a, a line whose main direction is b (b a b b a ...) fits as
      // well as one whose main direction is a: the caller tries both.
      if (entries[0] != entries[1] && c.Code == entries[0]) {
        w.Alternating = true;
        w.OtherMain = entries[1];
        if (MainOverride == entries[1]) std::swap(main, minority);
      }
      w.MainHorizontal = Horizontal(main);
      // A main step's window lies across the main direction, a minority
      // step's along it.
      const bool alongX = c.Code == main ? !w.MainHorizontal : w.MainHorizontal;
      wedge = WindowOf(S, c.Mid, alongX).Wedge;
      if (!NonEmpty(wedge)) return w;
      w.NoWedge = false;
      w.WedgeFrom = j;
      w.Wedges.push_back(wedge);
      prevMinority = c.Code == minority;
      w.Last = j;
      continue;
    }
    if (c.Code != main && c.Code != minority) break;
    if (c.Code == minority && prevMinority) break;
    const TWindow win = WindowOf(S, c.Mid, !w.MainHorizontal);
    TWedge next = wedge;
    if (Precedes(wedge.A, win.Wedge.A)) next.A = win.Wedge.A;
    if (Precedes(win.Wedge.B, wedge.B)) next.B = win.Wedge.B;
    if (!NonEmpty(next)) break;
    // The strict test: the line must pass through the window's inside, more
    // than a unit from either end, not only touch it.
    if (!Precedes(next.A, win.InnerB) || !Precedes(win.InnerA, next.B)) break;
    wedge = next;
    w.Wedges.push_back(wedge);
    prevMinority = c.Code == minority;
    w.Last = j;
  }
  return w;
}

std::vector<TP> TPolygoniser::Ends(const TP& S, TWalk& Walk) const {
  while (!Walk.NoWedge && Walk.Last >= Walk.WedgeFrom) {
    const TWedge& wedge = Walk.Wedges[size_t(Walk.Last - Walk.WedgeFrom)];
    const TP e = fC[size_t(Walk.Last)].Mid;
    // Across the main direction: the end may slide up to half a pixel.
    const bool alongX = !Walk.MainHorizontal;
    std::vector<TP> ends;
    if (Inside(wedge, From(S, e))) ends.push_back(e);
    for (int32_t m = 1; m <= kCandidateShifts && ends.size() < kMaxCandidates; ++m) {
      const TP up = Offset(e, alongX, m), down = Offset(e, alongX, -m);
      if (Inside(wedge, From(S, up)))
        ends.push_back(up);
      else if (Inside(wedge, From(S, down)))
        ends.push_back(down);
    }
    if (!ends.empty()) return ends;
    --Walk.Last;  // no end fits: the last crack is taken back
  }
  return {fC[size_t(Walk.Last)].Mid};
}

std::vector<TPoint> TPolygoniser::Run(int32_t Capacity) {
  const int32_t n = int32_t(fC.size());
  std::vector<TP> out;
  // The first run may start anywhere along the first crack short of its middle.
  std::vector<TP> starts;
  const TCrack& c0 = fC.front();
  for (int32_t k = 1; k <= kCandidateShifts; ++k)
    starts.push_back(Horizontal(c0.Code) ? TP{c0.Mid.X - k, c0.Mid.Y} : TP{c0.Mid.X, c0.Mid.Y + k});
  int32_t first = 0;
  for (;;) {
    int32_t best = -1;
    TP winStart;
    std::vector<TP> winEnds;
    for (const TP& s : starts) {
      TWalk walk = LongestWalk(s, first);
      if (walk.Last <= best) continue;
      std::vector<TP> ends = Ends(s, walk);
      if (walk.Last <= best) continue;
      best = walk.Last;
      winStart = s;
      winEnds = std::move(ends);
    }
    if (best <= first) {
      // A run that covers only its first crack (the outline turns straight
      // back) takes the next one, so that the walk moves on.
      best = first + 1;
      winEnds = {fC[size_t(best)].Mid};
    }
    out.push_back(winStart);
    if (int64_t(out.size()) >= Capacity) return {};
    if (best >= n - 1) {
      const TP last = winEnds.front();
      // The outline is closed: an end within a pixel of the first vertex is that vertex.
      if (std::llabs(last.X - out.front().X) > kUnit || std::llabs(last.Y - out.front().Y) > kUnit) {
        out.push_back(last);
        if (int64_t(out.size()) >= Capacity) return {};
      }
      break;
    }
    first = best;
    starts = std::move(winEnds);
  }
  std::vector<TPoint> result;
  result.reserve(out.size());
  for (const TP& p : out) result.push_back(TPoint{int32_t(p.X), int32_t(p.Y)});
  return result;
}

}  // namespace

std::vector<TPoint> IEPolygoniseJaggedOutline(const std::vector<TPoint>& Points, int32_t Capacity) {
  const size_t n = Points.size();
  if (n < 3 || Capacity < 3) return {};
  std::vector<TCrack> cracks;
  cracks.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const TPoint& p = Points[i];
    const TPoint& q = Points[(i + 1) % n];
    if (std::llabs(int64_t(p.X)) > kMaxCoordinate || std::llabs(int64_t(p.Y)) > kMaxCoordinate) return {};
    const int32_t code = q.X == p.X ? (q.Y > p.Y ? 2 : -2) : (q.X > p.X ? 1 : -1);
    // The crack is the step itself, from p to q: its middle in 1/32 pixel.
    const TP mid{kHalf * (int64_t(p.X) + q.X), kHalf * (int64_t(p.Y) + q.Y)};
    cracks.push_back(TCrack{mid, code});
  }
  return TPolygoniser(std::move(cracks)).Run(Capacity);
}
