// Analyses of scanned text pages built on density profiles (the sums of
// every row or column): the jump score of a profile, which is large where
// lines of text alternate with gaps, and the fine skew search, which turns
// a small working copy of the page through candidate angles and keeps the
// one whose rows alternate most sharply.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// The sum of the squared steps between neighbouring entries.
double IEProfileJumpScore(const std::vector<int32_t>& Profile);

// The most candidate angles one search tries.
constexpr int32_t kIEMaxSkewCandidates = 20000;
// Offsets in the order they are tried: 0, -r, -2r ... while |offset| <
// range / 2, then r, 2r ... alike. Raises EIEException "Invalid skew
// resolution" when Resolution is not a positive number, "Too many skew
// candidates" beyond kIEMaxSkewCandidates.
std::vector<double> IESkewCandidateOffsets(int32_t Range, double Resolution);

// The copy the search turns: with MaxQuality the bitmap itself copied,
// otherwise a 24-bit copy max(width div 8, 256) pixels wide (height in
// proportion, at least 1) resampled with the default resample filter.
std::unique_ptr<TIEBitmap> IESkewWorkImage(TIEBitmap* Bitmap, bool MaxQuality);

using TIEBitmapScore = std::function<int32_t(TIEBitmap*)>;
// StartingAngle plus the offset whose turned copy of Work (fast rotation,
// black background) scores highest; the first of equal scores wins, and
// offset 0 when nothing beats a score of 0. Progress after each candidate.
double IESkewSearch(TIEBitmap* Work, double StartingAngle, double Resolution, int32_t Range,
                    const TIEBitmapScore& Score, const TIEProgressEvent& OnProgress, TObject* Sender);

// Trunc of the jump score of the bitmap's row profile (rows scaled to a
// largest entry of 1000), limited to what an Integer holds.
int32_t RowDensityScore(TIEBitmap* Bitmap);
// The angle in degrees near StartingAngle that levels the text lines of
// an ie1g or ie24RGB page (0 for a bitmap 1 pixel wide or high); the
// candidates are those of IESkewCandidateOffsets, which raises for them.
double SkewDetectionFineBitmap(TIEBitmap* Bitmap, double StartingAngle, double Resolution, int32_t Range,
                               bool MaxQuality, const TIEProgressEvent& OnProgress, TObject* Sender);
