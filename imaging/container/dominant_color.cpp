// Counting the colours of an image: the most frequent ones and their share,
// for the blank-page test and the processing object's colour analyses.
#include "imaging/container/dominant_color.h"

#include <memory>
#include <vector>

#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/color_packing.h"

namespace {

constexpr int32_t kBuckets = 262144;
constexpr uint32_t kBucketModulus = 262143;  // so the last bucket stays empty

// Distinct colours in order of first occurrence, chained from their buckets;
// a new colour goes to the head of its chain.
struct TColorTally {
  struct TEntry {
    uint32_t Key;
    int32_t Next;
    uint32_t Count;
  };
  std::vector<int32_t> Heads = std::vector<int32_t>(kBuckets, -1);
  std::vector<TEntry> Entries;

  void Add(uint32_t Key) {
    int32_t& head = Heads[Key % kBucketModulus];
    for (int32_t e = head; e >= 0; e = Entries[size_t(e)].Next)
      if (Entries[size_t(e)].Key == Key) {
        ++Entries[size_t(e)].Count;
        return;
      }
    Entries.push_back(TEntry{Key, head, 1});
    head = int32_t(Entries.size() - 1);
  }
};

TColor KeyToTColor(uint32_t Key) { return MakeTColor(uint8_t(Key >> 16), uint8_t(Key >> 8), uint8_t(Key)); }

struct TChoice {
  const TColor* Exclude;
  int32_t ExcludeCount;
  double Lighter, Darker;
  const TColor* Chosen;  // the caller's array as it stands, or null
  int32_t ChosenCount;
};

bool Excluded(TColor c, const TChoice& ch) {
  if (ch.Lighter > -1 || ch.Darker > -1) {
    const double l = RGBLightness(TColorToRGB(c));
    if (ch.Lighter > -1 && l > ch.Lighter) return true;
    if (ch.Darker > -1 && l < ch.Darker) return true;
  }
  for (int32_t i = 0; i < ch.ExcludeCount; ++i)
    if (ch.Exclude[i] == c) return true;
  return false;
}

bool AlreadyChosen(TColor c, const TChoice& ch) {
  for (int32_t i = 0; i < ch.ChosenCount; ++i)
    if (ch.Chosen[i] == c) return true;
  return false;
}

// The next colour in visiting order with the strictly largest count; false
// when none survives.
bool ChooseNext(const TColorTally& t, const TChoice& ch, TColor& Color, uint32_t& Best) {
  Best = 0;
  bool found = false;
  for (int32_t b = 0; b < kBuckets - 1; ++b)
    for (int32_t e = t.Heads[size_t(b)]; e >= 0; e = t.Entries[size_t(e)].Next) {
      const auto& en = t.Entries[size_t(e)];
      if (en.Count <= Best) continue;
      const TColor c = KeyToTColor(en.Key);
      if (Excluded(c, ch) || AlreadyChosen(c, ch)) continue;
      Best = en.Count;
      Color = c;
      found = true;
    }
  return found;
}

}  // namespace

int32_t IEDominantColorBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor& Color,
                              double& Share, int32_t Count, TColor* DominantColors, int32_t DominantLength,
                              const TColor* ExcludeColors, int32_t ExcludeCount, double ExcludeLighterThan,
                              double ExcludeDarkerThan) {
  if (!Bitmap) return Count < 0 ? -1 : 0;
  if (x2 == 0) x2 = Bitmap->Width();
  if (y2 == 0) y2 = Bitmap->Height();
  const int64_t n = x2 > x1 && y2 > y1 ? int64_t(x2 - x1) * int64_t(y2 - y1) : 0;
  if (n == 0) {
    if (Count < 0) Share = -1;
    return Count < 0 ? -1 : 0;
  }
  if (Bitmap->PixelFormat() == ie1g) {
    int64_t black = 0, white = 0;
    for (int32_t y = y1; y < y2; ++y)
      for (int32_t x = x1; x < x2; ++x) (Bitmap->GetPixels_ie1g(x, y) ? white : black)++;
    Bitmap->UnmapAllRows();
    const bool isBlack = black > white;
    const TColor c = isBlack ? TColor(0) : TColor(0xFFFFFF);
    const double share = double(isBlack ? black : white) / double(n) * 100;
    if (Count < 0) {
      Color = c;
      Share = share;
      return 1;
    }
    // Several colours of a two-level image: the two levels by count.
    int32_t stored = 0;
    for (int32_t i = 0; i < Count; ++i) {
      if (i < 2 && (i == 0 || (isBlack ? white : black) > 0))
        DominantColors[i] = i == 0 ? c : (isBlack ? TColor(0xFFFFFF) : TColor(0)), ++stored;
      else
        DominantColors[i] = clNone;
    }
    return stored;
  }
  if (Bitmap->PixelFormat() != ie24RGB) return Count < 0 ? -1 : 0;
  TColorTally tally;
  for (int32_t y = y1; y < y2; ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanline(y));
    if (!row) throw EIEException("Cannot read a row of the image");
    for (int32_t x = x1; x < x2; ++x) {
      const uint8_t* p = row + size_t(x) * 3;  // blue, green, red
      tally.Add(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
  }
  Bitmap->UnmapAllRows();
  TChoice ch{ExcludeColors, ExcludeCount, ExcludeLighterThan, ExcludeDarkerThan, nullptr, 0};
  if (Count < 0) {
    uint32_t best = 0;
    TColor c = 0;
    if (ChooseNext(tally, ch, c, best)) {
      Color = c;
      Share = double(best) / double(n) * 100;
      return 1;
    }
    Color = 0;
    Share = -1;
    return 0;
  }
  ch.Chosen = DominantColors;
  ch.ChosenCount = DominantLength;
  for (int32_t i = 0; i < Count; ++i) {
    uint32_t best = 0;
    TColor c = 0;
    if (!ChooseNext(tally, ch, c, best)) {
      for (int32_t j = i; j < Count; ++j) DominantColors[j] = clNone;
      return i;
    }
    DominantColors[i] = c;
  }
  return Count;
}

double IEDominantColorOfBitmap(TIEBitmap* Bitmap, TRGB& Color) {
  Color = TRGB{};
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return -1;
  std::unique_ptr<TIEBitmap> converted;
  TIEBitmap* source = Bitmap;
  if (Bitmap->PixelFormat() != ie24RGB && Bitmap->PixelFormat() != ie1g) {
    converted = std::make_unique<TIEBitmap>(Bitmap);
    converted->SetPixelFormat(ie24RGB);
    source = converted.get();
  }
  TColor c = 0;
  double share = -1;
  IEDominantColorBitmap(source, 0, 0, 0, 0, c, share, -1, nullptr, 0, nullptr, 0, -1, -1);
  Color = TColorToRGB(c);
  return share;
}
