#include "imaging/jpeg/jpeg_dc_eighth.h"

#include "platform/rtl/streams.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// The stream read in large pieces: the AC scans passed over are most of a
// photo's bytes.
class TByteSource {
 public:
  explicit TByteSource(TStream* Stream) : fStream(Stream), fBuffer(size_t(1) << 16) {}
  // The next byte, or -1 at the end of the stream.
  int Next() {
    if (fPos == fEnd && !Fill()) return -1;
    return fBuffer[size_t(fPos++)];
  }
  bool Skip(int64_t Count) {
    while (Count > 0) {
      if (fPos == fEnd && !Fill()) return false;
      const int64_t step = std::min(Count, fEnd - fPos);
      fPos += step;
      Count -= step;
    }
    return true;
  }
  // A big-endian 16-bit value, or -1 at the end.
  int Word() {
    const int a = Next(), b = Next();
    return a < 0 || b < 0 ? -1 : (a << 8) | b;
  }

 private:
  bool Fill() {
    const int64_t got = fStream->Read(fBuffer.data(), int64_t(fBuffer.size()));
    fPos = 0;
    fEnd = got > 0 ? got : 0;
    return fEnd > 0;
  }
  TStream* fStream;
  std::vector<uint8_t> fBuffer;
  int64_t fPos = 0, fEnd = 0;
};

constexpr int kEnd = 0x100;  // the stream ended: no marker follows

// The entropy-coded bytes of one scan, bit by bit. A marker ends them: the
// bits after it read as zeros, and the marker is kept for the caller.
class TBitReader {
 public:
  explicit TBitReader(TByteSource& Source) : fSource(Source) {}
  int Bit() {
    if (fCount == 0) Load();
    return int((fBits >> --fCount) & 1);
  }
  int Bits(int Count) {
    int v = 0;
    while (Count-- > 0) v = (v << 1) | Bit();
    return v;
  }
  // The data ran out before the scan's blocks did: zeros stand in.
  bool Exhausted() const { return fZeros; }
  // The next marker code after the data, read on if none has been met yet.
  int Marker() {
    while (fMarker < 0) Load();
    return fMarker;
  }
  // Takes the restart marker that should come next; false when another
  // marker stands there (the caller goes on without a reset).
  bool Restart() {
    fCount = 0;
    const int m = Marker();
    if (m < 0xD0 || m > 0xD7) return false;
    fMarker = -1;
    return true;
  }

 private:
  void Load() {
    int b = 0;
    fZeros = fMarker >= 0;
    if (fMarker < 0) {
      b = fSource.Next();
      if (b < 0) {
        fMarker = kEnd, b = 0;
      } else if (b == 0xFF) {
        int c = fSource.Next();
        while (c == 0xFF) c = fSource.Next();
        if (c == 0) b = 0xFF;
        else fMarker = c < 0 ? kEnd : c, b = 0;
      }
    }
    fBits = (fBits << 8) | uint32_t(b);
    fCount = 8;
  }
  TByteSource& fSource;
  uint32_t fBits = 0;
  int fCount = 0;
  int fMarker = -1;
  bool fZeros = false;
};

// A DC Huffman table in the canonical form of the standard's decoding
// procedure.
struct THuffman {
  bool Defined = false;
  std::array<int32_t, 18> MaxCode{};
  std::array<int32_t, 17> MinCode{}, ValPtr{};
  std::array<uint8_t, 256> Values{};

  bool Build(const uint8_t* Counts, const uint8_t* Symbols, int Total) {
    int32_t code = 0, k = 0;
    for (int l = 1; l <= 16; l++) {
      ValPtr[size_t(l)] = k;
      MinCode[size_t(l)] = code;
      code += Counts[l - 1];
      k += Counts[l - 1];
      if (code > (1 << l)) return false;
      MaxCode[size_t(l)] = Counts[l - 1] != 0 ? code - 1 : -1;
      code <<= 1;
    }
    MaxCode[17] = 0x7FFFFFFF;
    std::copy(Symbols, Symbols + Total, Values.begin());
    Defined = true;
    return true;
  }
  // The symbol, or -1 for a code the table does not hold.
  int Decode(TBitReader& R) const {
    int32_t code = R.Bit();
    for (int l = 1; l <= 16; l++) {
      if (code <= MaxCode[size_t(l)]) return Values[size_t(ValPtr[size_t(l)] + code - MinCode[size_t(l)])];
      code = (code << 1) | R.Bit();
    }
    return -1;
  }
};

struct TComponent {
  int Id = 0, H = 1, V = 1, Table = 0;
  int Quant = -1;  // the DC quantiser, latched at the component's first scan
  int32_t BlocksWide = 0, BlocksHigh = 0;  // of the padded MCU grid
  int32_t UsedWide = 0, UsedHigh = 0;      // blocks that hold picture
  // One row of DC coefficients per block row, made when a scan reaches it.
  std::vector<std::vector<int16_t>> Rows;
  int16_t& At(int32_t X, int32_t Y) {
    std::vector<int16_t>& row = Rows[size_t(Y)];
    if (row.empty()) row.assign(size_t(BlocksWide), 0);
    return row[size_t(X)];
  }
};

}  // namespace

struct TJpegDcEighth::TState {
  int32_t Width = 0, Height = 0;  // of the full image
  int HMax = 1, VMax = 1;
  std::vector<TComponent> Components;
  std::array<THuffman, 4> Tables{};
  std::array<int, 4> Quant{};
  std::array<bool, 4> QuantDefined{};
  int32_t RestartInterval = 0;
  int32_t Warnings = 0;
  bool Frame = false;
};

TJpegDcEighth::TJpegDcEighth() : fState(std::make_unique<TState>()) {}
TJpegDcEighth::~TJpegDcEighth() = default;

int32_t TJpegDcEighth::Width() const { return (fState->Width + 7) / 8; }
int32_t TJpegDcEighth::Height() const { return (fState->Height + 7) / 8; }
int32_t TJpegDcEighth::Components() const { return int32_t(fState->Components.size()); }
int32_t TJpegDcEighth::Warnings() const { return fState->Warnings; }

void TJpegDcEighth::Row(int32_t Y, int32_t C, uint8_t* Out) const {
  const TState& s = *fState;
  const TComponent& c = s.Components[size_t(C)];
  const int32_t by = std::min(Y * c.V / s.VMax, c.UsedHigh - 1);
  const std::vector<int16_t>& row = c.Rows[size_t(by)];
  const int32_t w = Width();
  for (int32_t x = 0; x < w; x++) {
    const int32_t bx = std::min(x * c.H / s.HMax, c.UsedWide - 1);
    // The inverse DCT of a block with only its DC term, as libjpeg rounds it.
    const int32_t dc = row.empty() ? 0 : row[size_t(bx)];
    const int32_t v = ((dc * c.Quant + 4) >> 3) + 128;
    Out[x] = uint8_t(std::clamp(v, 0, 255));
  }
}

namespace {

bool Fail(std::string& Error, const char* Why) {
  Error = Why;
  return false;
}

}  // namespace

bool TJpegDcEighth::Decode(TStream* Stream, std::string& Error) {
  TState& s = *fState;
  TByteSource in(Stream);
  if (in.Next() != 0xFF || in.Next() != 0xD8) return Fail(Error, "JPEG start of image missing");
  std::vector<uint8_t> segment;
  int marker = -1;
  for (;;) {
    if (marker < 0) {
      int b = in.Next();
      // Fill bytes and stray data between segments are passed over.
      while (b >= 0 && b != 0xFF) b = in.Next();
      while (b == 0xFF) b = in.Next();
      if (b < 0) break;
      marker = b;
    }
    const int m = std::exchange(marker, -1);
    if (m == kEnd || m == 0xD9) break;
    if ((m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;  // no length
    const int length = in.Word();
    if (length < 2) return Fail(Error, "JPEG segment length damaged");
    if (m == 0xC4 || m == 0xDB || m == 0xDD || m == 0xC2 || m == 0xDA || (m >= 0xC0 && m <= 0xCF && m != 0xC8 && m != 0xCC)) {
      segment.resize(size_t(length - 2));
      for (uint8_t& b : segment) {
        const int v = in.Next();
        if (v < 0) return Fail(Error, "JPEG data ends inside a segment");
        b = uint8_t(v);
      }
    } else {
      if (!in.Skip(length - 2)) break;
      continue;
    }
    const uint8_t* p = segment.data();
    const size_t n = segment.size();
    if (m == 0xC4) {
      for (size_t i = 0; i < n;) {
        if (i + 17 > n) return Fail(Error, "JPEG Huffman table damaged");
        const int cls = p[i] >> 4, id = p[i] & 15;
        int total = 0;
        for (int l = 0; l < 16; l++) total += p[i + 1 + size_t(l)];
        if (id > 3 || total > 256 || i + 17 + size_t(total) > n) return Fail(Error, "JPEG Huffman table damaged");
        if (cls == 0 && !s.Tables[size_t(id)].Build(p + i + 1, p + i + 17, total))
          return Fail(Error, "JPEG Huffman table damaged");
        i += 17 + size_t(total);
      }
    } else if (m == 0xDB) {
      for (size_t i = 0; i < n;) {
        const int precision = p[i] >> 4, id = p[i] & 15;
        const size_t size = precision != 0 ? 129 : 65;
        if (id > 3 || i + size > n) return Fail(Error, "JPEG quantisation table damaged");
        s.Quant[size_t(id)] = precision != 0 ? (p[i + 1] << 8) | p[i + 2] : p[i + 1];
        s.QuantDefined[size_t(id)] = true;
        i += size;
      }
    } else if (m == 0xDD) {
      if (n < 2) return Fail(Error, "JPEG restart interval damaged");
      s.RestartInterval = (p[0] << 8) | p[1];
    } else if (m == 0xC2) {
      if (s.Frame) return Fail(Error, "JPEG with more than one frame");
      if (n < 6 || p[0] != 8) return Fail(Error, "JPEG frame not of 8-bit samples");
      s.Height = (p[1] << 8) | p[2];
      s.Width = (p[3] << 8) | p[4];
      const int count = p[5];
      if (s.Width == 0 || s.Height == 0) return Fail(Error, "JPEG frame without a size");
      if ((count != 1 && count != 3) || n < 6 + size_t(count) * 3)
        return Fail(Error, "JPEG frame of a component count read in full only");
      for (int i = 0; i < count; i++) {
        TComponent c;
        c.Id = p[6 + i * 3];
        c.H = p[7 + i * 3] >> 4;
        c.V = p[7 + i * 3] & 15;
        c.Table = p[8 + i * 3];
        if (c.H < 1 || c.H > 4 || c.V < 1 || c.V > 4 || c.Table > 3) return Fail(Error, "JPEG frame damaged");
        s.HMax = std::max(s.HMax, c.H);
        s.VMax = std::max(s.VMax, c.V);
        s.Components.push_back(std::move(c));
      }
      const int32_t mcusWide = (s.Width + 8 * s.HMax - 1) / (8 * s.HMax);
      const int32_t mcusHigh = (s.Height + 8 * s.VMax - 1) / (8 * s.VMax);
      for (TComponent& c : s.Components) {
        c.BlocksWide = mcusWide * c.H;
        c.BlocksHigh = mcusHigh * c.V;
        c.UsedWide = ((s.Width * c.H + s.HMax - 1) / s.HMax + 7) / 8;
        c.UsedHigh = ((s.Height * c.V + s.VMax - 1) / s.VMax + 7) / 8;
        c.Rows.resize(size_t(c.BlocksHigh));
      }
      s.Frame = true;
    } else if (m >= 0xC0 && m <= 0xCF) {
      return Fail(Error, "JPEG not progressive with Huffman coding");
    } else if (m == 0xDA) {
      if (!s.Frame) return Fail(Error, "JPEG scan before its frame");
      if (n < 1) return Fail(Error, "JPEG scan header damaged");
      const size_t count = p[0];
      if (count < 1 || count > 4 || n < 1 + count * 2 + 3) return Fail(Error, "JPEG scan header damaged");
      std::vector<TComponent*> scan;
      std::vector<int> tables;
      for (size_t i = 0; i < count; i++) {
        const int id = p[1 + i * 2];
        auto it = std::find_if(s.Components.begin(), s.Components.end(), [id](const TComponent& c) { return c.Id == id; });
        if (it == s.Components.end()) return Fail(Error, "JPEG scan of a component the frame lacks");
        scan.push_back(&*it);
        tables.push_back(p[2 + i * 2] >> 4);
      }
      const int ss = p[1 + count * 2], ah = p[3 + count * 2] >> 4, al = p[3 + count * 2] & 15;
      TBitReader bits(in);
      if (ss == 0) {
        for (size_t i = 0; i < count; i++) {
          TComponent& c = *scan[i];
          if (c.Quant < 0) {
            if (!s.QuantDefined[size_t(c.Table)]) return Fail(Error, "JPEG quantisation table missing");
            c.Quant = s.Quant[size_t(c.Table)];
          }
          if (ah == 0 && (tables[i] > 3 || !s.Tables[size_t(tables[i])].Defined))
            return Fail(Error, "JPEG Huffman table missing");
        }
        // An interleaved scan goes MCU by MCU, a scan of one component
        // block by block over the blocks that hold picture.
        const bool interleaved = count > 1;
        const int32_t wide = interleaved ? scan[0]->BlocksWide / scan[0]->H : scan[0]->UsedWide;
        const int32_t high = interleaved ? scan[0]->BlocksHigh / scan[0]->V : scan[0]->UsedHigh;
        std::vector<int32_t> prediction(count, 0);
        int32_t sinceRestart = 0;
        bool stopped = false;
        for (int32_t my = 0; my < high && !stopped; my++) {
          for (int32_t mx = 0; mx < wide && !stopped; mx++) {
            if (s.RestartInterval > 0 && sinceRestart == s.RestartInterval) {
              if (bits.Restart()) std::fill(prediction.begin(), prediction.end(), 0);
              sinceRestart = 0;
            }
            sinceRestart++;
            for (size_t i = 0; i < count && !stopped; i++) {
              TComponent& c = *scan[i];
              const int h = interleaved ? c.H : 1, v = interleaved ? c.V : 1;
              for (int y = 0; y < v && !stopped; y++)
                for (int x = 0; x < h; x++) {
                  if (bits.Exhausted()) {
                    stopped = true;
                    break;
                  }
                  int16_t& dc = c.At(mx * h + x, my * v + y);
                  if (ah != 0) {
                    if (bits.Bit() != 0) dc = int16_t(dc | (1 << al));
                    continue;
                  }
                  const int t = s.Tables[size_t(tables[i])].Decode(bits);
                  if (t < 0 || t > 15) {
                    stopped = true;
                    break;
                  }
                  int32_t diff = bits.Bits(t);
                  if (t > 0 && diff < (1 << (t - 1))) diff += (-1 << t) + 1;
                  // Damaged data may add up past any real value: it wraps
                  // as the stored coefficient does.
                  prediction[i] = int16_t(prediction[i] + diff);
                  dc = int16_t(prediction[i] * (1 << al));
                }
            }
          }
        }
        if (stopped) s.Warnings++;
      }
      // The marker after the scan's data (for an AC scan: after passing
      // over all of it) is the next segment's.
      marker = bits.Marker();
    }
  }
  if (!s.Frame) return Fail(Error, "JPEG frame missing");
  for (const TComponent& c : s.Components)
    if (c.Quant < 0) return Fail(Error, "JPEG without the DC scan of every component");
  return true;
}
