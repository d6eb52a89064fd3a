// CCITT fax coding of bilevel rows: the code tables of T.4, the code trees
// the decoders walk, row decoders for Modified Huffman, Group 3 and Group 4
// data, and row encoders that append code bits to a stream.
#include "imaging/codecs/ccitt.h"

#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/pixel/stream_helpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// One code of a table: its length in bits, its bits (right-aligned) and the
// run it stands for (-1: ignored, -3: end of line).
struct TCCITTCode {
  uint8_t Length;
  uint32_t Bits;
  int32_t Run;
};

// Per colour, 128 codes: terminating codes for runs 0 to 63 (0-63), make-up
// codes for 64 to 1728 (64-90), the shared extended make-up codes for 1792
// to 2560 (91-103), end of line (104), 8 to 10 zeros and a one (105-107,
// ignored) and 12 to 31 zeros and a one (108-127, end of line after fill).
constexpr TCCITTCode kWhiteOwnCodes[91] = {
    {8, 0x35, 0},     {6, 0x7, 1},      {4, 0x7, 2},      {4, 0x8, 3},      {4, 0xB, 4},      {4, 0xC, 5},
    {4, 0xE, 6},      {4, 0xF, 7},      {5, 0x13, 8},     {5, 0x14, 9},     {5, 0x7, 10},     {5, 0x8, 11},
    {6, 0x8, 12},     {6, 0x3, 13},     {6, 0x34, 14},    {6, 0x35, 15},    {6, 0x2A, 16},    {6, 0x2B, 17},
    {7, 0x27, 18},    {7, 0xC, 19},     {7, 0x8, 20},     {7, 0x17, 21},    {7, 0x3, 22},     {7, 0x4, 23},
    {7, 0x28, 24},    {7, 0x2B, 25},    {7, 0x13, 26},    {7, 0x24, 27},    {7, 0x18, 28},    {8, 0x2, 29},
    {8, 0x3, 30},     {8, 0x1A, 31},    {8, 0x1B, 32},    {8, 0x12, 33},    {8, 0x13, 34},    {8, 0x14, 35},
    {8, 0x15, 36},    {8, 0x16, 37},    {8, 0x17, 38},    {8, 0x28, 39},    {8, 0x29, 40},    {8, 0x2A, 41},
    {8, 0x2B, 42},    {8, 0x2C, 43},    {8, 0x2D, 44},    {8, 0x4, 45},     {8, 0x5, 46},     {8, 0xA, 47},
    {8, 0xB, 48},     {8, 0x52, 49},    {8, 0x53, 50},    {8, 0x54, 51},    {8, 0x55, 52},    {8, 0x24, 53},
    {8, 0x25, 54},    {8, 0x58, 55},    {8, 0x59, 56},    {8, 0x5A, 57},    {8, 0x5B, 58},    {8, 0x4A, 59},
    {8, 0x4B, 60},    {8, 0x32, 61},    {8, 0x33, 62},    {8, 0x34, 63},    {5, 0x1B, 64},    {5, 0x12, 128},
    {6, 0x17, 192},   {7, 0x37, 256},   {8, 0x36, 320},   {8, 0x37, 384},   {8, 0x64, 448},   {8, 0x65, 512},
    {8, 0x68, 576},   {8, 0x67, 640},   {9, 0xCC, 704},   {9, 0xCD, 768},   {9, 0xD2, 832},   {9, 0xD3, 896},
    {9, 0xD4, 960},   {9, 0xD5, 1024},  {9, 0xD6, 1088},  {9, 0xD7, 1152},  {9, 0xD8, 1216},  {9, 0xD9, 1280},
    {9, 0xDA, 1344},  {9, 0xDB, 1408},  {9, 0x98, 1472},  {9, 0x99, 1536},  {9, 0x9A, 1600},  {6, 0x18, 1664},
    {9, 0x9B, 1728},
};
constexpr TCCITTCode kBlackOwnCodes[91] = {
    {10, 0x37, 0},    {3, 0x2, 1},      {2, 0x3, 2},      {2, 0x2, 3},      {3, 0x3, 4},      {4, 0x3, 5},
    {4, 0x2, 6},      {5, 0x3, 7},      {6, 0x5, 8},      {6, 0x4, 9},      {7, 0x4, 10},     {7, 0x5, 11},
    {7, 0x7, 12},     {8, 0x4, 13},     {8, 0x7, 14},     {9, 0x18, 15},    {10, 0x17, 16},   {10, 0x18, 17},
    {10, 0x8, 18},    {11, 0x67, 19},   {11, 0x68, 20},   {11, 0x6C, 21},   {11, 0x37, 22},   {11, 0x28, 23},
    {11, 0x17, 24},   {11, 0x18, 25},   {12, 0xCA, 26},   {12, 0xCB, 27},   {12, 0xCC, 28},   {12, 0xCD, 29},
    {12, 0x68, 30},   {12, 0x69, 31},   {12, 0x6A, 32},   {12, 0x6B, 33},   {12, 0xD2, 34},   {12, 0xD3, 35},
    {12, 0xD4, 36},   {12, 0xD5, 37},   {12, 0xD6, 38},   {12, 0xD7, 39},   {12, 0x6C, 40},   {12, 0x6D, 41},
    {12, 0xDA, 42},   {12, 0xDB, 43},   {12, 0x54, 44},   {12, 0x55, 45},   {12, 0x56, 46},   {12, 0x57, 47},
    {12, 0x64, 48},   {12, 0x65, 49},   {12, 0x52, 50},   {12, 0x53, 51},   {12, 0x24, 52},   {12, 0x37, 53},
    {12, 0x38, 54},   {12, 0x27, 55},   {12, 0x28, 56},   {12, 0x58, 57},   {12, 0x59, 58},   {12, 0x2B, 59},
    {12, 0x2C, 60},   {12, 0x5A, 61},   {12, 0x66, 62},   {12, 0x67, 63},   {10, 0xF, 64},    {12, 0xC8, 128},
    {12, 0xC9, 192},  {12, 0x5B, 256},  {12, 0x33, 320},  {12, 0x34, 384},  {12, 0x35, 448},  {13, 0x6C, 512},
    {13, 0x6D, 576},  {13, 0x4A, 640},  {13, 0x4B, 704},  {13, 0x4C, 768},  {13, 0x4D, 832},  {13, 0x72, 896},
    {13, 0x73, 960},  {13, 0x74, 1024}, {13, 0x75, 1088}, {13, 0x76, 1152}, {13, 0x77, 1216}, {13, 0x52, 1280},
    {13, 0x53, 1344}, {13, 0x54, 1408}, {13, 0x55, 1472}, {13, 0x5A, 1536}, {13, 0x5B, 1600}, {13, 0x64, 1664},
    {13, 0x65, 1728},
};
// Entries 91-127 are the same for both colours.
constexpr TCCITTCode kSharedCodes[37] = {
    {11, 0x8, 1792},  {11, 0xC, 1856},  {11, 0xD, 1920},  {12, 0x12, 1984}, {12, 0x13, 2048}, {12, 0x14, 2112},
    {12, 0x15, 2176}, {12, 0x16, 2240}, {12, 0x17, 2304}, {12, 0x1C, 2368}, {12, 0x1D, 2432}, {12, 0x1E, 2496},
    {12, 0x1F, 2560}, {12, 0x1, -3},    {9, 0x1, -1},     {10, 0x1, -1},    {11, 0x1, -1},    {13, 0x1, -3},
    {14, 0x1, -3},    {15, 0x1, -3},    {16, 0x1, -3},    {17, 0x1, -3},    {18, 0x1, -3},    {19, 0x1, -3},
    {20, 0x1, -3},    {21, 0x1, -3},    {22, 0x1, -3},    {23, 0x1, -3},    {24, 0x1, -3},    {25, 0x1, -3},
    {26, 0x1, -3},    {27, 0x1, -3},    {28, 0x1, -3},    {29, 0x1, -3},    {30, 0x1, -3},    {31, 0x1, -3},
    {32, 0x1, -3},
};

template <size_t N>
constexpr std::array<TCCITTCode, 128> WithSharedCodes(const TCCITTCode (&Own)[N]) {
  static_assert(N + std::size(kSharedCodes) == 128);
  std::array<TCCITTCode, 128> all{};
  for (size_t i = 0; i < N; ++i) all[i] = Own[i];
  for (size_t i = 0; i < std::size(kSharedCodes); ++i) all[N + i] = kSharedCodes[i];
  return all;
}

constexpr std::array<TCCITTCode, 128> kWhiteCodes = WithSharedCodes(kWhiteOwnCodes);
constexpr std::array<TCCITTCode, 128> kBlackCodes = WithSharedCodes(kBlackOwnCodes);

constexpr int kEntryMakeup2560 = 103;
constexpr int kNoCode = 128;

// Two-dimensional mode codes in the order they are tried.
enum TModeEntry {
  kModeZeros = 0,
  kModePass = 1,
  kModeHorizontal = 2,
  kModeVL3 = 3,
  kModeVL2 = 4,
  kModeVL1 = 5,
  kModeV0 = 6,
  kModeVR1 = 7,
  kModeVR2 = 8,
  kModeVR3 = 9,
  kModeUncompressed1 = 10,
  kModeUncompressed2 = 11,
  kModeEOL = 12,
};
constexpr TCCITTCode kModeCodes[13] = {
    {12, 0x000, 0}, {4, 0x1, 0},  {3, 0x1, 0},  {7, 0x02, -3},  {6, 0x02, -2},  {3, 0x2, -1},   {1, 0x1, 0},
    {3, 0x3, 1},    {6, 0x03, 2}, {7, 0x03, 3}, {10, 0x00F, 0}, {12, 0x00F, 0}, {12, 0x001, 0},
};
// Vertical codes for encoding, indexed by b1 - a1 + 3: VR3, VR2, VR1, V0,
// VL1, VL2, VL3.
constexpr TCCITTCode kVerticalCodes[7] = {
    {7, 0x03, 3}, {6, 0x03, 2}, {3, 0x3, 1}, {1, 0x1, 0}, {3, 0x2, -1}, {6, 0x02, -2}, {7, 0x02, -3},
};
constexpr TCCITTCode kPassCode = {4, 0x1, 0};
constexpr TCCITTCode kHorizontalCode = {3, 0x1, 0};
constexpr TCCITTCode kEOLCode = {12, 0x001, -3};

// ---------------------------------------------------------------------------
// Code trees

struct TTreeNode {
  int16_t Value = kNoCode;  // kNoCode for an inner node, else the table entry
  int16_t Child[2] = {-1, -1};
};

struct TCodeTrees {
  bool Built = false;
  std::vector<TTreeNode> Nodes[2];  // 0 white, 1 black
};

TCodeTrees gTrees;

void BuildTree(std::vector<TTreeNode>& Nodes, const TCCITTCode* Codes) {
  Nodes.assign(1, TTreeNode{});
  for (int i = 0; i < 128; ++i) {
    size_t node = 0;
    for (int b = Codes[i].Length - 1; b >= 0; --b) {
      const int bit = int((Codes[i].Bits >> b) & 1u);
      if (Nodes[node].Child[bit] < 0) {
        Nodes[node].Child[bit] = int16_t(Nodes.size());
        Nodes.push_back(TTreeNode{});
      }
      node = size_t(Nodes[node].Child[bit]);
    }
    Nodes[node].Value = int16_t(i);
  }
}

const TCCITTCode* CodesOf(bool Black) { return Black ? kBlackCodes.data() : kWhiteCodes.data(); }

// ---------------------------------------------------------------------------
// Bit reading

class TCodedBits {
 public:
  TCodedBits(const uint8_t* Data, int32_t Len, int32_t FillOrder)
      : fData(Data), fLen(Data != nullptr && Len > 0 ? Len : 0), fReverse(FillOrder == 2) {}

  int64_t EndBits() const { return int64_t(fLen) * 8; }

  // The 32 bits from BitPos on, the first in the top bit; bits past the
  // data read as 0.
  uint32_t Window(int64_t BitPos) const {
    uint64_t v = 0;
    const int64_t byte = BitPos >> 3;
    for (int k = 0; k < 5; ++k) {
      uint8_t b = byte + k < fLen ? fData[byte + k] : 0;
      if (fReverse) b = ReversedByteBits(b);
      v = (v << 8) | b;
    }
    return uint32_t(v >> (8 - (BitPos & 7)));
  }

  int Bit(int64_t BitPos) const { return int(Window(BitPos) >> 31); }

  // The table entry of the run code at BitPos, kNoCode when none matches
  // within 32 bits; at or past the end an end of line (entry 127).
  int RunCode(bool Black, int64_t BitPos) const {
    if (BitPos >= EndBits()) return 127;
    const std::vector<TTreeNode>& nodes = gTrees.Nodes[Black ? 1 : 0];
    const uint32_t w = Window(BitPos);
    size_t node = 0;
    for (int i = 0; i < 32; ++i) {
      const int child = nodes[node].Child[(w >> (31 - i)) & 1u];
      if (child < 0) return kNoCode;
      node = size_t(child);
      if (nodes[node].Value != kNoCode) return nodes[node].Value;
    }
    return kNoCode;
  }

  int ModeCode(int64_t BitPos) const {
    const uint32_t w = Window(BitPos);
    for (int i = 0; i < 13; ++i)
      if ((w >> (32 - kModeCodes[i].Length)) == kModeCodes[i].Bits) return i;
    return kModeZeros;
  }

 private:
  const uint8_t* fData;
  int32_t fLen;
  bool fReverse;
};

// ---------------------------------------------------------------------------
// Rows

int64_t RowBytes(int32_t width) { return width > 0 ? (int64_t(width) + 7) / 8 : 0; }

// The first pixel at or after From whose bit equals Bit; Width when none.
int64_t NextPixel(const uint8_t* row, int64_t From, int32_t Width, unsigned Bit) {
  if (From < 0) From = 0;
  if (From >= Width) return Width;
  const uint8_t flip = Bit ? 0x00 : 0xFF;  // so that the pixels sought are 1 bits
  const int64_t nbytes = RowBytes(Width);
  int64_t byte = From >> 3;
  uint8_t v = uint8_t((row[byte] ^ flip) & (0xFFu >> (From & 7)));
  for (;;) {
    if (v != 0) return std::min<int64_t>(byte * 8 + std::countl_zero(v), Width);
    if (++byte >= nbytes) return Width;
    v = uint8_t(row[byte] ^ flip);
  }
}

// Clears the bits of pixels From to To - 1 (black in a decoded row), within
// the row.
void ClearBits(uint8_t* row, int64_t From, int64_t To, int32_t Width) {
  From = std::max<int64_t>(From, 0);
  To = std::min<int64_t>(To, Width);
  if (From >= To) return;
  int64_t firstByte = From >> 3;
  const int64_t lastByte = (To - 1) >> 3;
  const uint8_t headMask = uint8_t(0xFFu >> (From & 7));
  const uint8_t tailMask = uint8_t(0xFFu << (7 - ((To - 1) & 7)));
  if (firstByte == lastByte) {
    row[firstByte] &= uint8_t(~(headMask & tailMask));
    return;
  }
  row[firstByte++] &= uint8_t(~headMask);
  if (lastByte > firstByte) std::memset(row + firstByte, 0, size_t(lastByte - firstByte));
  row[lastByte] &= uint8_t(~tailMask);
}

// b1: the first changing element on the reference row right of a0 whose
// colour is opposite to a0's (an imaginary pixel of colour White stands
// before the row).
int64_t FindB1(const uint8_t* ref, int64_t a0, int32_t Width, unsigned Colour, unsigned White) {
  int64_t p;
  if (a0 < 0)
    p = Colour == White ? -1 : NextPixel(ref, 0, Width, Colour);
  else
    p = NextPixel(ref, a0, Width, Colour);
  if (p >= Width) return Width;
  return NextPixel(ref, p + 1, Width, Colour ^ 1u);
}

// ---------------------------------------------------------------------------
// Decoding

constexpr unsigned kDecWhite = 1;  // decoded rows: 1 = white

int64_t Decode1D(uint8_t* out, const TCodedBits& bits, int32_t width, int64_t bitPos) {
  if (width > 0) std::memset(out, 0xFF, size_t(RowBytes(width)));
  const int64_t endBits = bits.EndBits();
  int64_t a = 0;
  bool black = false;
  bool makeupPending = false;
  int64_t rowStart = bitPos;
  while (a < width || makeupPending) {
    if (bitPos >= endBits) break;  // the rest of the row stays white
    const int entry = bits.RunCode(black, bitPos);
    if (entry == kNoCode) {
      if (bitPos == rowStart) ++rowStart;
      ++bitPos;
      continue;
    }
    const TCCITTCode& code = CodesOf(black)[entry];
    const int64_t started = bitPos;
    bitPos += code.Length;
    if (code.Run == -3) {
      if (started == rowStart) {
        rowStart = bitPos;
        continue;
      }
      if (black) ClearBits(out, a, width, width);
      break;
    }
    if (code.Run == -1) {
      makeupPending = true;
      continue;
    }
    if (black) ClearBits(out, a, a + code.Run, width);
    a += code.Run;
    if (entry < 64) {
      black = !black;
      makeupPending = false;
    } else {
      makeupPending = true;
    }
  }
  return std::min(bitPos, endBits);
}

// A horizontal-mode run of one colour: make-up codes until a terminating
// code. -1 when a code that is not a run comes first.
int64_t ReadRun(const TCodedBits& bits, bool black, int64_t& bitPos) {
  int64_t total = 0;
  for (;;) {
    const int entry = bits.RunCode(black, bitPos);
    if (entry == kNoCode) return -1;
    const TCCITTCode& code = CodesOf(black)[entry];
    bitPos += code.Length;
    if (code.Run < 0) return -1;
    total += code.Run;
    if (entry < 64) return total;
  }
}

// Uncompressed mode: literal pixels until an exit code; returns a0 after it
// and sets the colour from the exit code's tag bit.
int64_t DecodeUncompressed(uint8_t* out, const TCodedBits& bits, int32_t width, int64_t& bitPos, int64_t a0,
                           bool& black) {
  const int64_t endBits = bits.EndBits();
  int64_t a = std::max<int64_t>(a0, 0);
  while (a < width && bitPos < endBits) {
    const uint32_t w = bits.Window(bitPos) >> 21;  // the next 11 bits
    if (w == 0) break;
    const int zeros = std::countl_zero(w) - 21;
    bitPos += zeros + 1;
    if (zeros <= 4) {
      a += zeros;
      ClearBits(out, a, a + 1, width);
      a += 1;
    } else if (zeros == 5) {
      a += 5;
    } else {
      a += zeros - 6;
      black = bits.Bit(bitPos) == 1;
      ++bitPos;
      break;
    }
  }
  return a;
}

int64_t Decode2D(uint8_t* out, const TCodedBits& bits, int32_t width, uint8_t* ref, int64_t bitPos, bool isG3) {
  if (width > 0) std::memset(out, 0xFF, size_t(RowBytes(width)));
  const int64_t endBits = bits.EndBits();
  const int64_t rowStart = bitPos;
  int64_t a0 = -1;
  bool black = false;
  auto colourBit = [&] { return black ? 0u : kDecWhite; };

  while (a0 < width && bitPos < endBits) {
    const int mode = bits.ModeCode(bitPos);
    const int64_t codeStart = bitPos;
    bitPos += kModeCodes[mode].Length;

    if (mode == kModeEOL || (mode == kModeZeros && isG3)) {
      if (codeStart != rowStart) {
        // Another row's end of line: it ends this row and is left unread.
        bitPos = codeStart;
        if (black) ClearBits(out, a0, width, width);
        break;
      }
      if (mode == kModeZeros) {
        // Fill bits up to and including the end of line's one bit.
        while (bitPos < endBits && bits.Bit(bitPos) == 0) ++bitPos;
        ++bitPos;
      }
      const int tag = bits.Bit(bitPos);
      ++bitPos;
      if (tag == 1) {
        bitPos = Decode1D(out, bits, width, bitPos);
        break;
      }
      continue;
    }
    if (mode == kModeZeros) continue;  // twelve zero bits outside Group 3: skipped

    const int64_t b1 = FindB1(ref, a0, width, colourBit(), kDecWhite);
    const int64_t start = std::max<int64_t>(a0, 0);
    switch (mode) {
      case kModePass: {
        const int64_t b2 = b1 >= width ? int64_t(width) : NextPixel(ref, b1 + 1, width, colourBit());
        if (black) ClearBits(out, start, b2, width);
        a0 = b2;
        break;
      }
      case kModeHorizontal: {
        const int64_t r1 = ReadRun(bits, black, bitPos);
        const int64_t r2 = r1 < 0 ? -1 : ReadRun(bits, !black, bitPos);
        if (r1 < 0 || r2 < 0) break;
        const int64_t c1 = std::min<int64_t>(r1, width);
        const int64_t c2 = std::min<int64_t>(r2, width);
        ClearBits(out, black ? start : start + c1, black ? start + c1 : start + c1 + c2, width);
        a0 = start + c1 + c2;
        break;
      }
      case kModeUncompressed1:
      case kModeUncompressed2:
        a0 = DecodeUncompressed(out, bits, width, bitPos, a0, black);
        break;
      default: {  // vertical modes
        const int64_t a1 = b1 + kModeCodes[mode].Run;
        if (black) ClearBits(out, start, a1, width);
        a0 = a1;
        black = !black;
        break;
      }
    }
  }
  if (width > 0 && ref != nullptr) std::memcpy(ref, out, size_t(RowBytes(width)));
  return std::min(bitPos, endBits);
}

// ---------------------------------------------------------------------------
// Encoding

constexpr unsigned kEncWhite = 0;  // encoder rows: 0 = white

// Collects code bits most significant first, behind the pending bits of
// the stream's unfinished byte.
class TBitWriter {
 public:
  TBitWriter(int64_t Reserve, uint8_t PendingByte, int32_t PendingBits, int32_t FillOrder) : fReverse(FillOrder == 2) {
    fBytes.reserve(size_t(Reserve));
    PendingBits = std::clamp<int32_t>(PendingBits, 0, 7);
    if (PendingBits > 0) {
      const uint8_t msbFirst = fReverse ? ReversedByteBits(PendingByte) : PendingByte;
      Put(TCCITTCode{uint8_t(PendingBits), uint32_t(msbFirst >> (8 - PendingBits)), 0});
    }
  }

  void Put(const TCCITTCode& Code) { PutBits(Code.Bits, Code.Length); }

  void PutBits(uint32_t Value, int Length) {
    fAccumulator = (fAccumulator << Length) | (Value & ((uint32_t(1) << Length) - 1u));
    fCount += Length;
    while (fCount >= 8) {
      fCount -= 8;
      fBytes.push_back(uint8_t(fAccumulator >> fCount));
    }
    fAccumulator &= (uint32_t(1) << fCount) - 1u;
  }

  void PadToByte() {
    if (fCount > 0) PutBits(0, 8 - fCount);
  }

  // Writes the complete bytes; the bits of an unfinished byte become the
  // pending byte (in the stream's bit order) and count.
  void Flush(TStream* Stream, bool& Aborting, uint8_t& PendingByte, int32_t& PendingBits) {
    if (fReverse)
      for (uint8_t& b : fBytes) b = ReversedByteBits(b);
    if (!fBytes.empty()) SafeStreamWrite(Stream, Aborting, fBytes.data(), int64_t(fBytes.size()));
    fBytes.clear();
    const uint8_t msbFirst = uint8_t(fCount > 0 ? fAccumulator << (8 - fCount) : 0);
    PendingByte = fReverse ? ReversedByteBits(msbFirst) : msbFirst;
    PendingBits = fCount;
  }

 private:
  bool fReverse;
  std::vector<uint8_t> fBytes;
  uint32_t fAccumulator = 0;
  int fCount = 0;
};

// A run of one colour: make-up codes while 64 or more remain, then the
// terminating code.
void PutRun(TBitWriter& w, bool black, int64_t run) {
  const TCCITTCode* codes = CodesOf(black);
  while (run >= 64) {
    if (run > 2560) {
      w.Put(codes[kEntryMakeup2560]);
      run -= 2560;
      continue;
    }
    const int64_t m = run / 64 * 64;
    const int entry = m <= 1728 ? int(63 + m / 64) : int(91 + (m - 1792) / 64);
    w.Put(codes[entry]);
    run -= m;
  }
  w.Put(codes[run]);
}

// A first reservation for one row's codes; the buffer grows when a row needs more.
int64_t ScratchFor(int32_t width) { return RowBytes(width) * 2 + 16; }

void Encode1D(TBitWriter& w, const uint8_t* row, int32_t width) {
  int64_t a = 0;
  bool black = false;
  while (a < width) {
    const int64_t b = NextPixel(row, a, width, black ? kEncWhite : 1u);
    PutRun(w, black, b - a);
    a = b;
    black = !black;
  }
}

void Encode2D(TBitWriter& w, const uint8_t* row, const uint8_t* ref, int32_t width) {
  int64_t a0 = -1;
  bool black = false;
  auto colourBit = [&] { return black ? 1u : kEncWhite; };
  int64_t a1 = NextPixel(row, 0, width, 1u);
  int64_t b1 = NextPixel(ref, 0, width, 1u);
  while (width > 0) {
    const int64_t b2 = b1 >= width ? int64_t(width) : NextPixel(ref, b1 + 1, width, colourBit());
    if (b2 < a1) {
      w.Put(kPassCode);
      a0 = b2;
    } else if (b1 - a1 >= -3 && b1 - a1 <= 3) {
      w.Put(kVerticalCodes[b1 - a1 + 3]);
      a0 = a1;
      black = !black;
    } else {
      const int64_t a2 = a1 >= width ? int64_t(width) : NextPixel(row, a1 + 1, width, colourBit());
      w.Put(kHorizontalCode);
      PutRun(w, black, a1 - std::max<int64_t>(a0, 0));
      PutRun(w, !black, a2 - a1);
      a0 = a2;
    }
    if (a0 >= width) break;
    a1 = NextPixel(row, a0 + 1, width, colourBit() ^ 1u);
    b1 = FindB1(ref, a0, width, colourBit(), kEncWhite);
  }
}

}  // namespace

void CCITTInitTables() {
  if (gTrees.Built) return;
  BuildTree(gTrees.Nodes[0], kWhiteCodes.data());
  BuildTree(gTrees.Nodes[1], kBlackCodes.data());
  gTrees.Built = true;
}

void CCITTFreeTables() {
  gTrees.Built = false;
  for (auto& nodes : gTrees.Nodes) std::vector<TTreeNode>().swap(nodes);
}

int32_t CCITTDecodeMHRow(uint8_t* out, const uint8_t* data, int32_t len, int32_t width, int32_t FillOrder) {
  if (out == nullptr) return 0;
  if (!gTrees.Built) {
    if (width > 0) std::memset(out, 0xFF, size_t(RowBytes(width)));
    return 0;
  }
  const TCodedBits bits(data, len, FillOrder);
  const int64_t used = Decode1D(out, bits, width, 0);
  return int32_t((used + 7) / 8);
}

int64_t CCITTDecode1DRow(uint8_t* out, const uint8_t* data, int32_t len, int32_t width, int64_t bitPos,
                         int32_t FillOrder) {
  if (out == nullptr) return bitPos;
  bitPos = std::max<int64_t>(bitPos, 0);
  if (!gTrees.Built) {
    if (width > 0) std::memset(out, 0xFF, size_t(RowBytes(width)));
    return bitPos;
  }
  return Decode1D(out, TCodedBits(data, len, FillOrder), width, bitPos);
}

int64_t CCITTDecode2DRow(uint8_t* out, const uint8_t* data, int32_t len, int32_t width, uint8_t* ref, int64_t bitPos,
                         int32_t FillOrder, bool isG3) {
  if (out == nullptr) return bitPos;
  bitPos = std::max<int64_t>(bitPos, 0);
  if (!gTrees.Built || ref == nullptr) {
    if (width > 0) std::memset(out, 0xFF, size_t(RowBytes(width)));
    return bitPos;
  }
  return Decode2D(out, TCodedBits(data, len, FillOrder), width, ref, bitPos, isG3);
}

void CCITTEncodeMHRow(const uint8_t* row, int32_t width, TStream* Stream, bool& Aborting, int32_t FillOrder) {
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  CCITTEncode1DRow(row, width, Stream, pendingByte, pendingBits, Aborting, FillOrder, false);
  CCITTEncode1DRow(nullptr, 0, Stream, pendingByte, pendingBits, Aborting, FillOrder, false);
}

void CCITTEncode1DRow(const uint8_t* row, int32_t width, TStream* Stream, uint8_t& PendingByte, int32_t& PendingBits,
                      bool& Aborting, int32_t FillOrder, bool withEOL) {
  TBitWriter w(row ? ScratchFor(width) : 8, PendingByte, PendingBits, FillOrder);
  if (withEOL) w.Put(kEOLCode);
  if (row == nullptr)
    w.PadToByte();
  else
    Encode1D(w, row, width);
  w.Flush(Stream, Aborting, PendingByte, PendingBits);
}

void CCITTEncodeG3Line(const uint8_t* row, int32_t width, TStream* Stream, uint8_t& PendingByte, int32_t& PendingBits,
                       std::vector<uint8_t>& RefRow, bool& Aborting, int32_t FillOrder) {
  TBitWriter w(row ? ScratchFor(width) : 8, PendingByte, PendingBits, FillOrder);
  w.Put(kEOLCode);
  if (row == nullptr) {
    w.PadToByte();
    RefRow.clear();
  } else {
    const size_t nbytes = size_t(RowBytes(width));
    if (RefRow.empty() || RefRow.size() != nbytes) {
      w.PutBits(1, 1);
      Encode1D(w, row, width);
    } else {
      w.PutBits(0, 1);
      Encode2D(w, row, RefRow.data(), width);
    }
    RefRow.assign(row, row + nbytes);
  }
  w.Flush(Stream, Aborting, PendingByte, PendingBits);
}

void CCITTEncodeG4Line(const uint8_t* row, int32_t width, TStream* Stream, uint8_t& PendingByte, int32_t& PendingBits,
                       std::vector<uint8_t>& RefRow, bool& Aborting, int32_t FillOrder) {
  TBitWriter w(row ? ScratchFor(width) : 8, PendingByte, PendingBits, FillOrder);
  if (row == nullptr) {
    w.Put(kEOLCode);
    w.Put(kEOLCode);
    w.PadToByte();
    RefRow.clear();
  } else {
    const size_t nbytes = size_t(RowBytes(width));
    if (RefRow.size() != nbytes) RefRow.assign(nbytes, 0);  // all white before the first row
    Encode2D(w, row, RefRow.data(), width);
    RefRow.assign(row, row + nbytes);
  }
  w.Flush(Stream, Aborting, PendingByte, PendingBits);
}
