// Small Windows metafiles written by hand for the metafile tests and fuzz
// seeds: an optional placeable header (bounds in units of Inch per inch),
// the memory metafile header and the records, each a function number and
// its 16-bit parameters.
#pragma once

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace wmf_builder {

struct TRecord {
  uint16_t Function;
  std::vector<uint16_t> Params;
};

inline void Put16(std::vector<uint8_t>& B, uint32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}
inline void Put32(std::vector<uint8_t>& B, uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}

// COLORREF order: red in the low byte.
inline TRecord SolidBrush(uint8_t R, uint8_t G, uint8_t B) {
  const uint32_t ref = uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16;
  return {0x02FC, {0, uint16_t(ref & 0xFFFF), uint16_t(ref >> 16), 0}};
}
inline TRecord NullPen() { return {0x02FA, {5, 0, 0, 0, 0}}; }
inline TRecord Select(uint16_t Index) { return {0x012D, {Index}}; }
inline TRecord WindowOrg(int16_t X, int16_t Y) { return {0x020B, {uint16_t(Y), uint16_t(X)}}; }
inline TRecord WindowExt(int16_t W, int16_t H) { return {0x020C, {uint16_t(H), uint16_t(W)}}; }
inline TRecord Rectangle(int16_t Left, int16_t Top, int16_t Right, int16_t Bottom) {
  return {0x041B, {uint16_t(Bottom), uint16_t(Right), uint16_t(Top), uint16_t(Left)}};
}

inline std::vector<uint8_t> File(int16_t Width, int16_t Height, uint16_t Inch, const std::vector<TRecord>& Records,
                                 uint16_t Objects = 4) {
  std::vector<uint8_t> body;
  uint32_t maxRecord = 3;
  for (const TRecord& r : Records) {
    const uint32_t words = 3 + uint32_t(r.Params.size());
    maxRecord = words > maxRecord ? words : maxRecord;
    Put32(body, words);
    Put16(body, r.Function);
    for (uint16_t p : r.Params) Put16(body, p);
  }
  Put32(body, 3);  // the end record
  Put16(body, 0);
  std::vector<uint8_t> out;
  if (Inch != 0) {
    std::vector<uint8_t> p;
    Put32(p, 0x9AC6CDD7);
    Put16(p, 0);
    for (int16_t v : {int16_t(0), int16_t(0), Width, Height}) Put16(p, uint16_t(v));
    Put16(p, Inch);
    Put32(p, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < p.size(); i += 2) sum ^= uint16_t(p[i] | p[i + 1] << 8);
    out = p;
    Put16(out, sum);
  }
  Put16(out, 1);
  Put16(out, 9);
  Put16(out, 0x0300);
  Put32(out, uint32_t((18 + body.size()) / 2));
  Put16(out, Objects);
  Put32(out, maxRecord);
  Put16(out, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A 100 x 50 pixel drawing (at 96 per inch): a red left half and a blue
// bottom-right quarter, no outlines, the top-right quarter left empty.
inline std::vector<uint8_t> TwoColourDrawing() {
  return File(100, 50, 96,
              {WindowOrg(0, 0), WindowExt(100, 50), NullPen(), Select(0), SolidBrush(255, 0, 0), Select(1),
               Rectangle(0, 0, 51, 51), SolidBrush(0, 0, 255), Select(2), Rectangle(50, 25, 101, 51)});
}

}  // namespace wmf_builder
