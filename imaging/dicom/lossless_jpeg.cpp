// Lossless JPEG: markers, Huffman tables, the bit reader and the predictive
// reconstruction. Every read is checked against the frame's bytes; a scan
// that runs out of data leaves the rest of the image 0.
#include "imaging/dicom/lossless_jpeg.h"

#include "platform/rtl/streams.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Codes up to this length resolve through one table look-up.
constexpr int kLookupBits = 9;
// A lossless difference category is 0..16, so a table holds at most 17
// symbols.
constexpr int kMaxSymbols = 17;

struct THuffmanTable {
  bool Defined = false;
  // Per code length 1..16: the largest code (-1: none), and the index of
  // the first symbol of that length less the length's first code.
  std::array<int32_t, 18> MaxCode{};
  std::array<int32_t, 17> ValueOffset{};
  std::array<uint8_t, kMaxSymbols> Symbols{};
  // (length << 8) | symbol for every code of at most kLookupBits bits, by
  // its next kLookupBits bits; 0 where no short code starts.
  std::array<uint16_t, 1 << kLookupBits> Lookup{};
};

// Builds the canonical codes; false when the table is not a prefix code.
bool BuildTable(THuffmanTable& T, const uint8_t* Counts, const uint8_t* Symbols, int Total) {
  T = THuffmanTable();
  std::copy(Symbols, Symbols + Total, T.Symbols.begin());
  int32_t code = 0, k = 0;
  T.MaxCode.fill(-1);
  for (int len = 1; len <= 16; ++len) {
    const int n = Counts[len - 1];
    T.ValueOffset[len] = k - code;
    if (n > 0) {
      for (int i = 0; i < n; ++i, ++k, ++code) {
        if (code >= (1 << len)) return false;  // more codes than the length holds
        if (len <= kLookupBits) {
          const int shift = kLookupBits - len;
          for (int j = 0; j < (1 << shift); ++j)
            T.Lookup[size_t((code << shift) | j)] = uint16_t((len << 8) | Symbols[k]);
        }
      }
      T.MaxCode[len] = code - 1;
    }
    code <<= 1;
  }
  T.MaxCode[17] = 0x7FFFFFFF;  // sentinel: a code never found ends there
  T.Defined = Total > 0;
  return true;
}

// Bits of the entropy-coded data, most significant first, with the stuffed
// zero after FF taken out. At a marker (or the end) it supplies zero bits
// and notes that the data has run out once those are used.
class TBitReader {
 public:
  TBitReader(const uint8_t* Data, size_t Size, size_t Pos) : fData(Data), fSize(Size), fPos(Pos) {}

  uint32_t Peek(int n) {
    if (fBits < n) Fill();
    return uint32_t(fAcc >> (fBits - n)) & ((1u << n) - 1);
  }
  void Skip(int n) { fBits -= n; }
  uint32_t Get(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // Zero bits past the data were used: the scan ended early.
  bool Exhausted() const { return fBits < fPadBits; }

  // Drops the bits left in the byte and passes the next restart marker.
  void Restart() {
    fAcc = 0;
    fBits = 0;
    fPadBits = 0;
    fAtMarker = false;
    while (fPos + 1 < fSize) {
      if (fData[fPos] == 0xFF && fData[fPos + 1] >= 0xD0 && fData[fPos + 1] <= 0xD7) {
        fPos += 2;
        return;
      }
      ++fPos;
    }
    fPos = fSize;
  }

 private:
  void Fill() {
    while (fBits <= 56) {
      uint8_t b = 0;
      if (fAtMarker || fPos >= fSize) {
        fPadBits += 8;
      } else if (fData[fPos] != 0xFF) {
        b = fData[fPos++];
      } else if (fPos + 1 < fSize && fData[fPos + 1] == 0x00) {
        b = 0xFF;
        fPos += 2;
      } else if (fPos + 1 < fSize && fData[fPos + 1] == 0xFF) {
        ++fPos;  // a fill byte before a marker
        continue;
      } else {
        fAtMarker = true;
        fPadBits += 8;
      }
      fAcc = (fAcc << 8) | b;
      fBits += 8;
    }
  }

  const uint8_t* fData;
  size_t fSize;
  size_t fPos;
  uint64_t fAcc = 0;
  int fBits = 0;
  int fPadBits = 0;
  bool fAtMarker = false;
};

// One difference: its Huffman-coded category, then that many bits.
inline int32_t DecodeDifference(TBitReader& R, const THuffmanTable& T) {
  const uint32_t peek = R.Peek(kLookupBits);
  int symbol;
  const uint16_t hit = T.Lookup[peek];
  if (hit != 0) {
    R.Skip(hit >> 8);
    symbol = hit & 0xFF;
  } else {
    int len = kLookupBits + 1;
    int32_t code = int32_t(R.Peek(len));
    while (len <= 16 && code > T.MaxCode[size_t(len)]) {
      ++len;
      code = len <= 16 ? int32_t(R.Peek(len)) : code;
    }
    if (len > 16) {
      R.Skip(16);  // no such code: corrupt data, read as no difference
      return 0;
    }
    R.Skip(len);
    symbol = T.Symbols[size_t(std::clamp(code + T.ValueOffset[size_t(len)], 0, kMaxSymbols - 1))];
  }
  if (symbol == 0) return 0;
  if (symbol >= 16) return 32768;
  const int32_t v = int32_t(R.Get(symbol));
  return v >= (1 << (symbol - 1)) ? v : v - ((1 << symbol) - 1);
}

struct TFrame {
  bool Lossless = false;
  bool Seen = false;
  int Precision = 0;
  int Height = 0, Width = 0;
  int Components = 0;
  std::array<uint8_t, 4> ComponentIds{};
  int RestartInterval = 0;
  bool Scanned = false;
  size_t ScanStart = 0;
  int Predictor = 1;
  int PointTransform = 0;
  std::array<int, 4> ScanTables{};
  std::array<THuffmanTable, kLosslessJpegMaxTables> Tables;
  int TablesDefined = 0;
};

uint16_t BE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Reads the markers up to the scan; false with Error for a broken stream.
bool ReadMarkers(std::span<const uint8_t> D, TFrame& F, std::string& Error) {
  size_t pos = 2;
  while (pos + 1 < D.size()) {
    if (D[pos] != 0xFF) {
      Error = "Lossless JPEG: a marker was expected";
      return false;
    }
    const uint8_t code = D[pos + 1];
    if (code == 0xFF) {
      ++pos;
      continue;
    }
    if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
      pos += 2;
      continue;
    }
    if (code == 0xD9) return true;
    if (pos + 4 > D.size()) {
      Error = "Lossless JPEG: a segment runs past the data";
      return false;
    }
    const size_t length = BE16(&D[pos + 2]);
    const size_t start = pos + 4, end = pos + 2 + length;
    if (length < 2 || end > D.size()) {
      Error = "Lossless JPEG: a segment runs past the data";
      return false;
    }
    const uint8_t* s = D.data() + start;
    const size_t n = end - start;
    const bool sof = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (sof) {
      if (code != 0xC3) return true;  // not lossless: nothing for this decoder
      if (n < 6) {
        Error = "Lossless JPEG: frame header too short";
        return false;
      }
      F.Seen = F.Lossless = true;
      F.Precision = s[0];
      F.Height = BE16(s + 1);
      F.Width = BE16(s + 3);
      F.Components = s[5];
      if (F.Components < 1 || F.Components > 4 || n < size_t(6 + 3 * F.Components)) {
        Error = "Lossless JPEG: unsupported number of components";
        return false;
      }
      for (int c = 0; c < F.Components; ++c) F.ComponentIds[size_t(c)] = s[6 + 3 * c];
    } else if (code == 0xC4) {
      size_t p = 0;
      while (n - p > 17) {
        const uint8_t classId = s[p];
        const uint8_t* counts = s + p + 1;
        int total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i];
        if (p + 17 + size_t(total) > n) {
          Error = "Lossless JPEG: Huffman table runs past its segment";
          return false;
        }
        const uint8_t* symbols = s + p + 17;
        p += 17 + size_t(total);
        if ((classId >> 4) != 0) continue;  // AC tables belong to other processes
        if (total > kMaxSymbols) {
          Error = "Lossless JPEG: Huffman table with too many codes";
          return false;
        }
        for (int i = 0; i < total; ++i)
          if (symbols[i] > 16) {
            Error = "Lossless JPEG: Huffman symbol out of range";
            return false;
          }
        const int id = classId & 0x0F;
        if (id >= kLosslessJpegMaxTables || ++F.TablesDefined > kLosslessJpegMaxTables) {
          Error = "Lossless JPEG: more Huffman tables than the decoder holds";
          return false;
        }
        if (!BuildTable(F.Tables[size_t(id)], counts, symbols, total)) {
          Error = "Lossless JPEG: invalid Huffman table";
          return false;
        }
      }
    } else if (code == 0xDA) {
      if (n < 1 || n < size_t(1 + 2 * s[0] + 3)) {
        Error = "Lossless JPEG: scan header too short";
        return false;
      }
      const int ns = s[0];
      if (!F.Seen) return true;
      if (ns != F.Components) {
        Error = "Lossless JPEG: non-interleaved scans are not supported";
        return false;
      }
      for (int c = 0; c < ns; ++c) {
        const uint8_t id = s[1 + 2 * c];
        const int table = s[2 + 2 * c] >> 4;
        // Scan components follow the frame's order; the table is the one
        // the scan selects.
        int index = c;
        for (int k = 0; k < F.Components; ++k)
          if (F.ComponentIds[size_t(k)] == id) index = k;
        F.ScanTables[size_t(index)] = table;
      }
      F.Predictor = s[1 + 2 * ns];
      F.PointTransform = s[3 + 2 * ns] & 0x0F;
      F.Scanned = true;
      F.ScanStart = end;
      return true;
    } else if (code == 0xDD) {
      if (n < 2) {
        Error = "Lossless JPEG: restart interval segment too short";
        return false;
      }
      F.RestartInterval = BE16(s);
    }
    pos = end;
  }
  return true;
}

template <typename TSample>
void Reconstruct(const TFrame& F, std::span<const uint8_t> D, TSample* Out, size_t Capacity,
                 const TProgressRec& Progress) {
  const int nc = F.Components;
  const size_t rowSamples = size_t(F.Width) * size_t(nc);
  const size_t rows = std::min<size_t>(size_t(F.Height), Capacity / rowSamples);
  const uint32_t mask = sizeof(TSample) == 1 ? 0xFFu : 0xFFFFu;
  const int shift = std::min(F.PointTransform, F.Precision - 1);
  const int32_t p0 = 1 << (F.Precision - shift - 1);
  std::array<const THuffmanTable*, 4> tables{};
  for (int c = 0; c < nc; ++c) {
    const THuffmanTable* t = &F.Tables[size_t(F.ScanTables[size_t(c)] & 3)];
    if (!t->Defined)
      for (const THuffmanTable& other : F.Tables)
        if (other.Defined) {
          t = &other;
          break;
        }
    tables[size_t(c)] = t;
  }
  TBitReader bits(D.data(), D.size(), F.ScanStart);
  const int64_t width = F.Width;
  int64_t pixel = 0, restartStart = 0, mcusLeft = F.RestartInterval;
  int32_t last = kProgressNoLast;
  for (size_t r = 0; r < rows; ++r) {
    TSample* row = Out + r * rowSamples;
    const TSample* above = r > 0 ? row - rowSamples : nullptr;
    for (int64_t x = 0; x < width; ++x, ++pixel) {
      if (F.RestartInterval > 0 && mcusLeft == 0) {
        bits.Restart();
        restartStart = pixel;
        mcusLeft = F.RestartInterval;
      }
      const int64_t sinceRestart = pixel - restartStart;
      for (int c = 0; c < nc; ++c) {
        const size_t i = size_t(x) * size_t(nc) + size_t(c);
        int32_t pred;
        if (sinceRestart == 0) {
          pred = p0;
        } else if (sinceRestart < width || above == nullptr) {
          // The first line of the image or of a restart interval.
          pred = x > 0 ? row[i - size_t(nc)] : above[i];
        } else if (x == 0) {
          pred = above[i];
        } else {
          const int32_t ra = row[i - size_t(nc)], rb = above[i], rc = above[i - size_t(nc)];
          switch (F.Predictor) {
            case 2: pred = rb; break;
            case 3: pred = rc; break;
            case 4: pred = ra + rb - rc; break;
            case 5: pred = ra + ((rb - rc) >> 1); break;
            case 6: pred = rb + ((ra - rc) >> 1); break;
            case 7: pred = (ra + rb) >> 1; break;
            default: pred = ra; break;
          }
        }
        const int32_t diff = DecodeDifference(bits, *tables[size_t(c)]);
        row[i] = TSample(uint32_t(pred + diff) & mask);
      }
      if (F.RestartInterval > 0) --mcusLeft;
    }
    ProgressReportChanged(Progress, int32_t(int64_t(r + 1) * 100 / int64_t(F.Height)), last);
    if (bits.Exhausted()) {
      // The data ended inside this row: what it did not reach stays 0.
      std::fill(Out + (r + 1) * rowSamples, Out + rows * rowSamples, TSample(0));
      break;
    }
  }
  if (shift > 0)
    for (size_t i = 0; i < rows * rowSamples; ++i) Out[i] = TSample((uint32_t(Out[i]) << shift) & mask);
}

// The output cleared, then the frame's rows into it.
template <typename TSample>
bool DecodeInto(const TFrame& F, std::span<const uint8_t> Data, std::span<TSample> Out, const TProgressRec& Progress,
                std::string& Error) {
  if (Out.size() < size_t(F.Width) * size_t(F.Components)) {
    Error = "Lossless JPEG: the frame is wider than the image";
    return false;
  }
  std::fill(Out.begin(), Out.end(), TSample(0));
  Reconstruct(F, Data, Out.data(), Out.size(), Progress);
  return true;
}

}  // namespace

bool IEDecodeLosslessJPEGBuffer(std::span<const uint8_t> Data, std::span<uint16_t> Output16,
                                std::span<uint8_t> Output8, const TProgressRec& Progress, std::string& Error) {
  Error.clear();
  if (Data.size() < 32) {
    Error = "Lossless JPEG: the frame is too short";
    return false;
  }
  TFrame frame;
  if (!ReadMarkers(Data, frame, Error)) return false;
  if (!frame.Lossless || !frame.Scanned) return true;
  if (frame.Width <= 0 || frame.Height <= 0) {
    Error = "Lossless JPEG: the frame gives no size";
    return false;
  }
  if (frame.Precision < 2 || frame.Precision > 16) {
    Error = "Lossless JPEG: unsupported sample precision";
    return false;
  }
  if (frame.Components != 1 && frame.Components != 3) {
    Error = "Lossless JPEG: unsupported number of components";
    return false;
  }
  bool anyTable = false;
  for (const THuffmanTable& t : frame.Tables) anyTable = anyTable || t.Defined;
  if (!anyTable) {
    Error = "Lossless JPEG: no Huffman table";
    return false;
  }
  if (frame.Precision <= 8 && !Output8.empty()) return DecodeInto(frame, Data, Output8, Progress, Error);
  if (Output16.empty()) {
    Error = "Lossless JPEG: no output for the frame's sample precision";
    return false;
  }
  if (frame.Components != 1) {
    Error = "Lossless JPEG: colour frames of more than 8 bits are not supported";
    return false;
  }
  return DecodeInto(frame, Data, Output16, Progress, Error);
}

bool IEDecodeLosslessJPEG(TStream* Stream, std::span<uint16_t> Output16, std::span<uint8_t> Output8, int64_t Length,
                          const TProgressRec& Progress, std::string& Error) {
  if (Length < 32 || Stream == nullptr) {
    Error = "Lossless JPEG: the frame is too short";
    return false;
  }
  const int64_t available = Stream->Size() - Stream->Position();
  if (Length > available) Length = std::max<int64_t>(available, 0);
  std::vector<uint8_t> data(static_cast<size_t>(Length));
  data.resize(size_t(Stream->Read(data.data(), Length)));
  return IEDecodeLosslessJPEGBuffer(data, Output16, Output8, Progress, Error);
}
