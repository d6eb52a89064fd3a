// Small DNG files written by hand for the camera raw tests, benchmarks and
// fuzz seeds (no raw samples ship with the system): a little-endian TIFF
// whose first directory holds an optional JPEG preview (a reduced-resolution
// image) and points through SubIFDs to the raw directory: 16-bit
// uncompressed Bayer data in an RGGB pattern, with the DNG version, the
// camera model and an identity colour matrix.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dng_builder {

struct TDngSpec {
  int32_t Width = 64, Height = 48;  // the raw image
  std::vector<uint8_t> PreviewJpeg;  // empty: no preview
  int32_t PreviewWidth = 0, PreviewHeight = 0;
  std::string Make = "Test", Model = "Model";
  uint16_t Orientation = 1;
  uint32_t Seed = 0;  // varies the raw samples
  // Non-zero: the raw strip is said to start here (past the end gives a
  // file that opens but whose raw data cannot be read).
  uint32_t RawOffset = 0;
};

namespace detail {

struct TEntry {
  uint16_t Tag, Type;
  uint32_t Count;
  std::vector<uint8_t> Value;
};

inline std::vector<uint8_t> U16(std::initializer_list<uint16_t> V) {
  std::vector<uint8_t> out;
  for (uint16_t v : V) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  return out;
}
inline std::vector<uint8_t> U32(std::initializer_list<uint32_t> V) {
  std::vector<uint8_t> out;
  for (uint32_t v : V)
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
  return out;
}
inline std::vector<uint8_t> Text(const std::string& S) {
  std::vector<uint8_t> out(S.begin(), S.end());
  out.push_back(0);
  return out;
}
inline void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + size_t(i)] = uint8_t(V >> (8 * i));
}

// Writes a directory at the end of Out (entries sorted by tag, long values
// after it at even positions) and returns its offset.
inline uint32_t WriteIfd(std::vector<uint8_t>& Out, std::vector<TEntry> Entries) {
  std::sort(Entries.begin(), Entries.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
  const uint32_t at = uint32_t(Out.size());
  const size_t n = Entries.size();
  uint32_t extra = at + 2 + 12 * uint32_t(n) + 4;
  std::vector<uint8_t> values;
  auto ins = [&](const std::vector<uint8_t>& v) { Out.insert(Out.end(), v.begin(), v.end()); };
  ins(U16({uint16_t(n)}));
  for (const TEntry& e : Entries) {
    ins(U16({e.Tag, e.Type}));
    ins(U32({e.Count}));
    if (e.Value.size() <= 4) {
      std::vector<uint8_t> v = e.Value;
      v.resize(4, 0);
      ins(v);
    } else {
      ins(U32({extra + uint32_t(values.size())}));
      values.insert(values.end(), e.Value.begin(), e.Value.end());
      if (values.size() % 2) values.push_back(0);
    }
  }
  ins(U32({0}));
  ins(values);
  return at;
}

}  // namespace detail

// The raw sample at (x, y): a smooth ramp per channel, 12-bit range.
inline uint16_t RawSample(const TDngSpec& S, int32_t X, int32_t Y) {
  return uint16_t((uint32_t(X) * 37u + uint32_t(Y) * 23u + S.Seed * 101u + ((X & 1) + 2 * (Y & 1)) * 400u) % 3800u +
                  100u);
}

inline std::vector<uint8_t> BuildDng(const TDngSpec& S) {
  using namespace detail;
  // Pixel data first, directories after it.
  const size_t previewBytes = S.PreviewJpeg.size() + (S.PreviewJpeg.size() % 2);
  std::vector<uint8_t> out(8 + previewBytes, 0);
  std::memcpy(out.data(), "II*\0", 4);
  uint32_t previewAt = 0;
  if (!S.PreviewJpeg.empty()) {
    previewAt = 8;
    std::memcpy(out.data() + 8, S.PreviewJpeg.data(), S.PreviewJpeg.size());
  }
  const uint32_t rawAt = uint32_t(out.size());
  const uint32_t rawBytes = uint32_t(S.Width) * uint32_t(S.Height) * 2;
  for (int32_t y = 0; y < S.Height; ++y)
    for (int32_t x = 0; x < S.Width; ++x) {
      const uint16_t v = RawSample(S, x, y);
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    }

  const uint32_t subAt = WriteIfd(
      out, {{254, 4, 1, U32({0})},
            {256, 4, 1, U32({uint32_t(S.Width)})},
            {257, 4, 1, U32({uint32_t(S.Height)})},
            {258, 3, 1, U16({16})},
            {259, 3, 1, U16({1})},
            {262, 3, 1, U16({32803})},
            {273, 4, 1, U32({S.RawOffset != 0 ? S.RawOffset : rawAt})},
            {277, 3, 1, U16({1})},
            {278, 4, 1, U32({uint32_t(S.Height)})},
            {279, 4, 1, U32({rawBytes})},
            {284, 3, 1, U16({1})},
            {33421, 3, 2, U16({2, 2})},
            {33422, 1, 4, {0, 1, 1, 2}},
            {50717, 4, 1, U32({4095})}});

  std::vector<uint8_t> identity;
  for (int i = 0; i < 9; ++i) {
    const std::vector<uint8_t> r = U32({uint32_t(i % 4 == 0 ? 10000 : 0), 10000});
    identity.insert(identity.end(), r.begin(), r.end());
  }
  std::vector<TEntry> ifd0{{254, 4, 1, U32({1})},
                           {271, 2, uint32_t(S.Make.size() + 1), Text(S.Make)},
                           {272, 2, uint32_t(S.Model.size() + 1), Text(S.Model)},
                           {274, 3, 1, U16({S.Orientation})},
                           {330, 4, 1, U32({subAt})},
                           {50706, 1, 4, {1, 4, 0, 0}},
                           {50708, 2, uint32_t(S.Make.size() + S.Model.size() + 2), Text(S.Make + " " + S.Model)},
                           {50721, 10, 9, identity}};
  if (!S.PreviewJpeg.empty()) {
    ifd0.push_back({256, 4, 1, U32({uint32_t(S.PreviewWidth)})});
    ifd0.push_back({257, 4, 1, U32({uint32_t(S.PreviewHeight)})});
    ifd0.push_back({258, 3, 3, U16({8, 8, 8})});
    ifd0.push_back({259, 3, 1, U16({7})});
    ifd0.push_back({262, 3, 1, U16({6})});
    ifd0.push_back({273, 4, 1, U32({previewAt})});
    ifd0.push_back({277, 3, 1, U16({3})});
    ifd0.push_back({279, 4, 1, U32({uint32_t(S.PreviewJpeg.size())})});
  } else {
    // A directory without an image of its own still needs a size.
    ifd0.push_back({256, 4, 1, U32({uint32_t(S.Width)})});
    ifd0.push_back({257, 4, 1, U32({uint32_t(S.Height)})});
  }
  const uint32_t ifd0At = WriteIfd(out, ifd0);
  Put32(out, 4, ifd0At);
  return out;
}

}  // namespace dng_builder
