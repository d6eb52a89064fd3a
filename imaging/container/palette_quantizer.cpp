// Palette building for every palette writer and the conversion to ie8p:
// the image's own colours, a palette copy, a grey ramp, or one of two
// quantisers chosen by the global settings: a box split of the colour cube
// or the NeuQuant self-organising network.
#include "imaging/container/palette_quantizer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"

#include <array>
#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Reads the rows of a bitmap without writing them back (file images).
class ReadOnlyRows {
 public:
  explicit ReadOnlyRows(TIEBitmap* b) : fBitmap(b), fAccess(b->Access()) { b->SetAccess(iedRead); }
  ~ReadOnlyRows() {
    fBitmap->UnmapAllRows();
    fBitmap->SetAccess(fAccess);
  }
  ReadOnlyRows(const ReadOnlyRows&) = delete;
  ReadOnlyRows& operator=(const ReadOnlyRows&) = delete;
  const uint8_t* Row(int32_t y) { return static_cast<const uint8_t*>(fBitmap->GetScanline(y)); }

 private:
  TIEBitmap* fBitmap;
  TIEDataAccess fAccess;
};

inline uint32_t Key(const TRGB& c) { return 0x1000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

}  // namespace

// ---- The image's own colours --------------------------------------------------

// Up to 256 distinct colours in order of first appearance, found again by
// an open-addressing table (a linear search per pixel would be too slow).
struct TIEQuantizer::ExactColors {
  static constexpr uint32_t kSlots = 1024;  // at most a quarter full
  std::vector<TRGB> Colors;
  uint32_t Keys[kSlots] = {};
  int16_t Index[kSlots] = {};

  static uint32_t Slot(uint32_t key) { return (key * 2654435761u) >> 22; }

  int32_t Find(uint32_t key) const {
    for (uint32_t s = Slot(key);; s = (s + 1) & (kSlots - 1)) {
      if (Keys[s] == key) return Index[s];
      if (Keys[s] == 0) return -1;
    }
  }
  void Add(uint32_t key, const TRGB& c) {
    uint32_t s = Slot(key);
    while (Keys[s] != 0) s = (s + 1) & (kSlots - 1);
    Keys[s] = key;
    Index[s] = int16_t(Colors.size());
    Colors.push_back(c);
  }

  // False as soon as a colour beyond the first NCol distinct ones appears.
  bool Scan(TIEBitmap* bmp, int32_t NCol) {
    ReadOnlyRows rows(bmp);
    const int32_t w = bmp->Width(), h = bmp->Height();
    uint32_t last = 0;  // runs of one colour skip the table
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* p = rows.Row(y);
      if (!p) continue;
      for (int32_t x = 0; x < w; ++x, p += 3) {
        const TRGB c{p[0], p[1], p[2]};
        const uint32_t key = Key(c);
        if (key == last || Find(key) >= 0) {
          last = key;
          continue;
        }
        if (int32_t(Colors.size()) >= NCol) return false;
        Add(key, c);
        last = key;
      }
    }
    return true;
  }
};

// ---- Box split ------------------------------------------------------------------

// The colour cube at 5 bits a channel: a box of cells is split where the two
// halves' variances sum lowest, the box of greatest variance first.
struct TIEQuantizer::BoxSplit {
  static constexpr int kCells = 32;
  static constexpr double kNoCut = 17523.6;  // the score of a cut that failed

  struct Box {
    double Variance = 0;
    double Mean[3] = {};  // R, G, B in cell units
    uint64_t Count = 0;
    uint64_t Hist[3][kCells] = {};             // marginal histograms R, G, B
    int32_t Lo[3] = {0, 0, 0};                 // inclusive
    int32_t Hi[3] = {kCells, kCells, kCells};  // exclusive
  };

  std::vector<uint64_t> Cells = std::vector<uint64_t>(size_t(kCells) * kCells * kCells, 0);
  std::vector<Box> Boxes;
  uint8_t Inverse[kCells * kCells * kCells] = {};
  // Counts in 64 bits: the pixel count of a large image does not fit 16 or 32.
  uint64_t Total = 0;

  static int CellOf(int r, int g, int b) { return (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3); }

  void Statistics(Box& box) const {
    box.Variance = 0;
    if (box.Count == 0) return;
    for (int c = 0; c < 3; ++c) {
      double s1 = 0, s2 = 0;
      for (int j = box.Lo[c]; j < box.Hi[c]; ++j) {
        s1 += double(box.Hist[c][j]) * j;
        s2 += double(box.Hist[c][j]) * j * j;
      }
      box.Mean[c] = s1 / double(box.Count);
      box.Variance += s2 - box.Mean[c] * box.Mean[c] * double(box.Count);
    }
    box.Variance /= double(Total);
  }

  void RebuildHistograms(Box& box) const {
    std::memset(box.Hist, 0, sizeof(box.Hist));
    for (int r = box.Lo[0]; r < box.Hi[0]; ++r)
      for (int g = box.Lo[1]; g < box.Hi[1]; ++g)
        for (int b = box.Lo[2]; b < box.Hi[2]; ++b) {
          const uint64_t n = Cells[size_t(r) * 1024 + size_t(g) * 32 + size_t(b)];
          box.Hist[0][r] += n;
          box.Hist[1][g] += n;
          box.Hist[2][b] += n;
        }
  }

  static void Tighten(Box& box) {
    for (int c = 0; c < 3; ++c) {
      int lo = box.Lo[c], hi = box.Hi[c];
      while (lo < hi && box.Hist[c][lo] == 0) ++lo;
      while (hi > lo && box.Hist[c][hi - 1] == 0) --hi;
      box.Lo[c] = lo;
      box.Hi[c] = hi;
    }
  }

  // The cut of box along channel c into two non-empty halves.
  bool Cut(const Box& box, int c, Box& first, Box& second) const {
    if (box.Hi[c] <= box.Lo[c] + 1) return false;
    const int32_t t0 = int32_t(std::nearbyint((box.Mean[c] + box.Lo[c]) * 0.5));
    const int32_t t1 = int32_t(std::nearbyint((box.Mean[c] + box.Hi[c]) * 0.5));
    const auto& h = box.Hist[c];
    uint64_t below = 0;
    for (int j = box.Lo[c]; j < t0; ++j) below += h[j];
    int32_t best = t0;
    uint64_t bestCount = box.Count;
    double m = 0.0, bestScore = -1.0;
    // The last candidate stays inside the box (and the histogram).
    for (int j = t0; j <= t1 && j < box.Hi[c]; ++j) {
      below += h[j];
      if (below >= box.Count) break;
      m += double(j) * double(h[j]) / double(box.Count);
      const double diff = box.Mean[c] - m;
      const double score = double(below) / double(box.Count - below) * diff * diff;
      if (score > bestScore) {
        bestScore = score;
        best = j;
        bestCount = below;
      }
    }
    const int32_t s = best + 1;
    if (bestCount == 0 || bestCount >= box.Count || s <= box.Lo[c] || s >= box.Hi[c]) return false;
    first = box;
    first.Hi[c] = s;
    first.Count = bestCount;
    second = box;
    second.Lo[c] = s;
    second.Count = box.Count - bestCount;
    RebuildHistograms(first);
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < kCells; ++j) second.Hist[k][j] = box.Hist[k][j] - first.Hist[k][j];
    Tighten(first);
    Tighten(second);
    Statistics(first);
    Statistics(second);
    return true;
  }

  // Splits box i into i and a new last box.
  bool Split(size_t i) {
    Box& box = Boxes[i];
    if (box.Variance == 0 || box.Count == 0) {
      box.Variance = 0;
      return false;
    }
    Box halves[3][2];
    double score[3];
    for (int c = 0; c < 3; ++c)
      score[c] = Cut(box, c, halves[c][0], halves[c][1]) ? halves[c][0].Variance + halves[c][1].Variance : kNoCut;
    int chosen;
    if (score[0] < kNoCut && score[0] <= score[1] && score[0] <= score[2])
      chosen = 0;
    else if (score[1] < kNoCut && score[1] <= score[0] && score[1] <= score[2])
      chosen = 1;
    else if (score[2] < kNoCut)
      chosen = 2;
    else {
      box.Variance = 0;
      return false;
    }
    Boxes[i] = halves[chosen][0];
    Boxes.push_back(halves[chosen][1]);
    return true;
  }

  void Build(TIEBitmap* bmp, TRGB* ColorMap, int32_t NCol) {
    Box root;
    {
      ReadOnlyRows rows(bmp);
      const int32_t w = bmp->Width(), h = bmp->Height();
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = rows.Row(y);
        if (!p) continue;
        for (int32_t x = 0; x < w; ++x, p += 3) {
          ++Cells[size_t(CellOf(p[2], p[1], p[0]))];
          ++root.Hist[0][p[2] >> 3];
          ++root.Hist[1][p[1] >> 3];
          ++root.Hist[2][p[0] >> 3];
          ++Total;
        }
      }
    }
    if (Total == 0) return;
    root.Count = Total;
    Statistics(root);
    Boxes.reserve(size_t(NCol));
    Boxes.push_back(root);
    while (int32_t(Boxes.size()) < NCol) {
      // The greatest variance above 0; the first of equal ones.
      size_t pick = Boxes.size();
      double most = 0;
      for (size_t i = 0; i < Boxes.size(); ++i)
        if (Boxes[i].Variance > most) {
          most = Boxes[i].Variance;
          pick = i;
        }
      if (pick == Boxes.size()) break;
      Split(pick);
    }
    for (size_t i = 0; i < Boxes.size(); ++i) {
      const Box& b = Boxes[i];
      ColorMap[i].r = uint8_t(int32_t(std::nearbyint(b.Mean[0])) * 8);
      ColorMap[i].g = uint8_t(int32_t(std::nearbyint(b.Mean[1])) * 8);
      ColorMap[i].b = uint8_t(int32_t(std::nearbyint(b.Mean[2])) * 8);
      for (int r = b.Lo[0]; r < b.Hi[0]; ++r)
        for (int g = b.Lo[1]; g < b.Hi[1]; ++g)
          for (int bl = b.Lo[2]; bl < b.Hi[2]; ++bl) Inverse[r * 1024 + g * 32 + bl] = uint8_t(i);
    }
  }

  int32_t Lookup(const TRGB& c) const { return Inverse[CellOf(c.r, c.g, c.b)]; }
};


// ---- NeuQuant ---------------------------------------------------------------------

// The self-organising network of Dekker's NeuQuant with its published
// constants; the network has NCol neurons and samples pixels, not bytes.
struct TIEQuantizer::NeuQuant {
  static constexpr int kCycles = 100, kNetBiasShift = 4, kIntBiasShift = 16, kIntBias = 1 << kIntBiasShift;
  static constexpr int kGammaShift = 10, kBetaShift = 10, kBeta = kIntBias >> kBetaShift;
  static constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
  static constexpr int kRadiusBiasShift = 6, kRadiusDec = 30, kInitAlpha = 1 << 10, kRadBias = 1 << 8;
  static constexpr int kAlphaRadBias = 1 << 18;
  static constexpr int kPrimes[4] = {499, 491, 487, 503};

  int NetSize = 0, MaxNetPos = 0, InitRad = 0, InitRadius = 0, AlphaDec = 30;
  std::vector<std::array<int, 4>> Network;  // blue, green, red, position before sorting
  std::array<int, 256> NetIndex{};
  std::vector<int> Bias, Freq, RadPower;

  // The sampling factor for ColorReductionQuality Q over Pixels pixels.
  static int SamplingFactor(int Q, int64_t Pixels) {
    if (Q == -1) {
      if (Pixels < 2000) return 1;
      return std::clamp(int(std::nearbyint(13.0 * double(Pixels - 2000) / 148000.0 + 2)), 1, 30);
    }
    return std::clamp(int((100.0 - Q) / 100.0 * 29) + 1, 1, 30);
  }

  void Radpower(int Rad, int Alpha) {
    for (int i = 0; i < Rad; ++i) RadPower[size_t(i)] = Alpha * (((Rad * Rad - i * i) * kRadBias) / (Rad * Rad));
  }

  int Contest(int b, int g, int r) {
    int bestd = INT_MAX, bestbiasd = INT_MAX, bestpos = 0, bestbiaspos = 0;
    for (int i = 0; i < NetSize; ++i) {
      const auto& n = Network[size_t(i)];
      const int dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
      if (dist < bestd) bestd = dist, bestpos = i;
      const int biasdist = dist - (Bias[size_t(i)] >> (kIntBiasShift - kNetBiasShift));
      if (biasdist < bestbiasd) bestbiasd = biasdist, bestbiaspos = i;
      const int betafreq = Freq[size_t(i)] >> kBetaShift;
      Freq[size_t(i)] -= betafreq;
      Bias[size_t(i)] += betafreq << kGammaShift;
    }
    Freq[size_t(bestpos)] += kBeta;
    Bias[size_t(bestpos)] -= kBetaGamma;
    return bestbiaspos;
  }

  void AlterSingle(int Alpha, int i, int b, int g, int r) {
    auto& n = Network[size_t(i)];
    n[0] -= (Alpha * (n[0] - b)) / kInitAlpha;
    n[1] -= (Alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (Alpha * (n[2] - r)) / kInitAlpha;
  }

  void AlterNeigh(int Rad, int i, int b, int g, int r) {
    const int lo = std::max(i - Rad, -1), hi = std::min(i + Rad, NetSize);
    int j = i + 1, k = i - 1, m = 1;
    while (j < hi || k > lo) {
      const int a = RadPower[size_t(m++)];
      auto alter = [&](std::array<int, 4>& n) {
        // 64-bit: the weight times a difference can pass 2^31.
        n[0] -= int(int64_t(a) * (n[0] - b) / kAlphaRadBias);
        n[1] -= int(int64_t(a) * (n[1] - g) / kAlphaRadBias);
        n[2] -= int(int64_t(a) * (n[2] - r) / kAlphaRadBias);
      };
      if (j < hi) alter(Network[size_t(j++)]);
      if (k > lo) alter(Network[size_t(k--)]);
    }
  }

  void Build(TIEBitmap* Bmp, TRGB* ColorMap, int32_t NCol, int Quality) {
    NetSize = NCol;
    MaxNetPos = NCol - 1;
    InitRad = NCol / 8;
    InitRadius = InitRad * (1 << kRadiusBiasShift);
    Network.assign(size_t(NetSize), {});
    Bias.assign(size_t(NetSize), 0);
    Freq.assign(size_t(NetSize), kIntBias / NetSize);
    RadPower.assign(size_t(std::max(InitRad, 1)), 0);
    for (int i = 0; i < NetSize; ++i) {
      const int v = (i << (kNetBiasShift + 8)) / NetSize;
      Network[size_t(i)] = {v, v, v, 0};
    }
    const int32_t w = Bmp->Width(), h = Bmp->Height();
    const int64_t pixels = int64_t(w) * h;
    if (pixels > 0) Learn(Bmp, w, h, pixels, SamplingFactor(Quality, pixels));
    for (int i = 0; i < NetSize; ++i) {
      auto& n = Network[size_t(i)];
      for (int k = 0; k < 3; ++k) n[size_t(k)] = std::min((n[size_t(k)] + 8) >> kNetBiasShift, 255);
      n[3] = i;
      ColorMap[i] = TRGB{uint8_t(n[0]), uint8_t(n[1]), uint8_t(n[2])};
    }
    BuildIndex();
  }

  void Learn(TIEBitmap* Bmp, int32_t W, int32_t H, int64_t Pixels, int SampleFac) {
    ReadOnlyRows rows(Bmp);
    AlphaDec = 30 + (SampleFac - 1) / 3;
    const int64_t length = 3 * Pixels;
    const int64_t samples = length / (3 * SampleFac);
    int64_t delta = std::max<int64_t>(samples / kCycles, 1);
    int alpha = kInitAlpha, radius = InitRadius;
    int rad = radius >> kRadiusBiasShift;
    if (rad <= 1) rad = 0;
    Radpower(rad, alpha);
    int step = kPrimes[3];
    for (int k = 0; k < 3; ++k)
      if (length % kPrimes[k] != 0) {
        step = kPrimes[k];
        break;
      }
    int64_t pos = 0;
    for (int64_t i = 0; i < samples;) {
      int64_t y = pos / W;
      if (y >= H) y %= H;
      const uint8_t* row = rows.Row(int32_t(y));
      const uint8_t* px = row ? row + 3 * (pos % W) : nullptr;
      const int b = px ? px[0] << kNetBiasShift : 0, g = px ? px[1] << kNetBiasShift : 0,
                r = px ? px[2] << kNetBiasShift : 0;
      const int j = Contest(b, g, r);
      AlterSingle(alpha, j, b, g, r);
      if (rad) AlterNeigh(rad, j, b, g, r);
      pos += step;
      if (pos >= Pixels) pos -= Pixels;
      if (++i % delta == 0) {
        alpha -= alpha / AlphaDec;
        radius -= radius / kRadiusDec;
        rad = radius >> kRadiusBiasShift;
        if (rad <= 1) rad = 0;
        Radpower(rad, alpha);
      }
    }
  }

  void BuildIndex() {
    int previous = 0, start = 0;
    for (int i = 0; i < NetSize; ++i) {
      int smallpos = i, smallval = Network[size_t(i)][1];
      for (int j = i + 1; j < NetSize; ++j)
        if (Network[size_t(j)][1] < smallval) smallpos = j, smallval = Network[size_t(j)][1];
      if (smallpos != i) std::swap(Network[size_t(i)], Network[size_t(smallpos)]);
      if (smallval != previous) {
        NetIndex[size_t(previous)] = (start + i) >> 1;
        for (int j = previous + 1; j < smallval; ++j) NetIndex[size_t(j)] = i;
        previous = smallval;
        start = i;
      }
    }
    NetIndex[size_t(previous)] = (start + MaxNetPos) >> 1;
    for (int j = previous + 1; j < 256; ++j) NetIndex[size_t(j)] = MaxNetPos;
  }

  int32_t Lookup(const TRGB& c) const {
    const int b = c.b, g = c.g, r = c.r;
    int bestd = 1000, best = 0;
    int i = NetIndex[g], j = i - 1;
    auto visit = [&](const std::array<int, 4>& p, int dist) {
      dist = std::abs(dist) + std::abs(p[0] - b);
      if (dist < bestd) {
        dist += std::abs(p[2] - r);
        if (dist < bestd) bestd = dist, best = p[3];
      }
    };
    while (i < NetSize || j >= 0) {
      if (i < NetSize) {
        const auto& p = Network[size_t(i)];
        const int dist = p[1] - g;
        if (dist >= bestd) {
          i = NetSize;
        } else {
          ++i;
          visit(p, dist);
        }
      }
      if (j >= 0) {
        const auto& p = Network[size_t(j)];
        const int dist = g - p[1];
        if (dist >= bestd) {
          j = -1;
        } else {
          --j;
          visit(p, dist);
        }
      }
    }
    return best;
  }
};

// ---- The quantiser --------------------------------------------------------------

TIEQuantizer::TIEQuantizer(TIEBitmap* SrcBitmap, TRGB* ColorMap, int32_t NCol, bool AlwaysSubSample)
    : fSrcBmp(SrcBitmap), fNCol(std::clamp(NCol, 2, 256)), fFoundColors(fNCol) {
  if (!fSrcBmp || !ColorMap) return;
  const TIEPixelFormat format = fSrcBmp->PixelFormat();
  fGrayScale = !AlwaysSubSample && IEIsGrayScaleImage(fSrcBmp);
  if (!fGrayScale && format == ie24RGB) {
    auto exact = std::make_unique<ExactColors>();
    if (exact->Scan(fSrcBmp, fNCol)) {
      std::copy(exact->Colors.begin(), exact->Colors.end(), ColorMap);
      fFoundColors = int32_t(exact->Colors.size());
      fSQ = std::move(exact);
      return;
    }
    // -1: the box split below 128 colours, NeuQuant from there; 1: the box
    // split; anything else NeuQuant.
    TIEGlobalSettings* settings = IEGetGlobalSettings();
    const int32_t algorithm = settings ? settings->ColorReductionAlgorithm() : -1;
    const bool boxSplit = algorithm == 1 || (algorithm == -1 && fNCol < 128);
    if (boxSplit) {
      fQT = std::make_unique<BoxSplit>();
      fQT->Build(fSrcBmp, ColorMap, fNCol);
    } else {
      fNQ = std::make_unique<NeuQuant>();
      fNQ->Build(fSrcBmp, ColorMap, fNCol, settings ? settings->ColorReductionQuality() : -1);
    }
    return;
  }
  if (format == ie8p) {
    for (int32_t i = 0; i < fNCol; ++i) ColorMap[i] = fSrcBmp->GetPalette(i);
    // Indices are looked up in that palette, grey or not: a grey ramp lookup
    // would point at entries that hold other colours.
    fGrayScale = false;
  } else if (fGrayScale) {
    for (int32_t i = 0; i < fNCol; ++i) {
      const uint8_t v = uint8_t(int32_t(255.0 / (fNCol - 1) * i + 0.5));
      ColorMap[i] = TRGB{v, v, v};
    }
  }
}

TIEQuantizer::~TIEQuantizer() = default;

int32_t TIEQuantizer::GetRGBIndex(const TRGB& cl) const {
  if (fSQ) return fSQ->Find(Key(cl));
  if (fGrayScale) return int32_t(cl.r) * fNCol / 256;
  if (fQT) return fQT->Lookup(cl);
  if (fNQ) return fNQ->Lookup(cl);
  if (fSrcBmp && fSrcBmp->PixelFormat() == ie8p) {
    const int32_t n = fSrcBmp->PaletteLength();
    for (int32_t i = 0; i < n; ++i)
      if (fSrcBmp->GetPalette(i) == cl) return i;
    return n;
  }
  return 0;
}

bool IEIsGrayScaleImage(TIEBitmap* Bitmap) {
  if (!Bitmap) return true;
  const TIEPixelFormat format = Bitmap->PixelFormat();
  if (format == ie8p) {
    const int32_t n = Bitmap->PaletteLength();
    for (int32_t i = 0; i < n; ++i) {
      const TRGB c = Bitmap->GetPalette(i);
      if (c.r != c.g || c.g != c.b) return false;
    }
    return true;
  }
  if (format != ie24RGB && format != ie32RGB && format != ie48RGB) return true;
  ReadOnlyRows rows(Bitmap);
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = rows.Row(y);
    if (!p) continue;
    bool gray = true;
    if (format == ie48RGB) {
      for (int32_t x = 0; x < w; ++x) {
        uint16_t c[3];
        std::memcpy(c, p + 6 * int64_t(x), 6);
        gray &= c[0] == c[1] && c[1] == c[2];
      }
    } else {
      const int step = format == ie32RGB ? 4 : 3;
      for (int32_t x = 0; x < w; ++x) gray &= p[step * x] == p[step * x + 1] && p[step * x + 1] == p[step * x + 2];
    }
    if (!gray) return false;
  }
  return true;
}
