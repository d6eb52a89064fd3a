// TIFF LZW coding. The encoder is the hashing LZW of the compress family,
// writing codes most significant bit first with the one-code-early width
// change; the decoder produces one strip row per call and keeps the rest of
// a decoded string for the next row.
#include "imaging/tiff/tiff_lzw.h"

#include "imaging/codecs/gif_lzw.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;
// The encoder clears its table before this entry would be made.
constexpr int kEncoderTableLimit = 4094;
// The decoder's table: entries 0 to 4096. One entry more than 12-bit codes
// can name tolerates writers that clear one code late.
constexpr int kDecoderTableSize = 4097;
constexpr int kHashSize = 5003;
constexpr int kPacketSize = 254;

}  // namespace

// ---------------------------------------------------------------------------
// Encoder

struct TIELZWEncoder {
  TStream* Stream = nullptr;
  bool* Aborting = nullptr;
  bool Failed = false;  // a short write happened: nothing more is written

  int Width = kMinWidth;
  int WidthLimit = (1 << kMinWidth) - 1;
  int NextCode = kFirstFree;
  bool ClearFlag = false;
  int Prefix = 0;

  std::array<int32_t, kHashSize> Keys{};
  std::array<uint16_t, kHashSize> Codes{};

  uint32_t Accumulator = 0;  // filled from its most significant end
  int Bits = 0;
  std::array<uint8_t, kPacketSize> Packet{};
  int PacketLength = 0;

  void ClearHash() { Keys.fill(-1); }

  void WritePacket() {
    if (PacketLength == 0) return;
    const int length = PacketLength;
    PacketLength = 0;
    if (Failed) return;
    if (Aborting != nullptr) {
      if (SafeStreamWrite(Stream, *Aborting, Packet.data(), length) < length) Failed = true;
    } else {
      Stream->WriteBuffer(Packet.data(), length);
    }
  }

  void EmitByte(uint8_t b) {
    Packet[size_t(PacketLength++)] = b;
    if (PacketLength >= kPacketSize) WritePacket();
  }

  void WriteCode(int code) {
    Accumulator |= uint32_t(code) << (32 - Bits - Width);
    Bits += Width;
    while (Bits >= 8) {
      EmitByte(uint8_t(Accumulator >> 24));
      Accumulator <<= 8;
      Bits -= 8;
    }
    if (ClearFlag) {
      Width = kMinWidth;
      WidthLimit = (1 << kMinWidth) - 1;
      ClearFlag = false;
    } else if (NextCode > WidthLimit - 1 && Width < kMaxWidth) {
      ++Width;
      WidthLimit = (1 << Width) - 1;
    }
    if (code == kEndCode) {
      if (Bits > 0) EmitByte(uint8_t(Accumulator >> 24));
      Accumulator = 0;
      Bits = 0;
      WritePacket();
    }
  }

  void Compress(const uint8_t* Data, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
      const int c = Data[i];
      const int32_t key = (int32_t(c) << 12) + Prefix;
      int slot = (c << 4) ^ Prefix;
      if (Keys[size_t(slot)] == key) {
        Prefix = Codes[size_t(slot)];
        continue;
      }
      bool found = false;
      if (Keys[size_t(slot)] >= 0) {
        const int step = slot == 0 ? 1 : kHashSize - slot;
        do {
          slot -= step;
          if (slot < 0) slot += kHashSize;
          if (Keys[size_t(slot)] == key) {
            Prefix = Codes[size_t(slot)];
            found = true;
            break;
          }
        } while (Keys[size_t(slot)] > 0);
      }
      if (found) continue;
      WriteCode(Prefix);
      Prefix = c;
      if (NextCode >= kEncoderTableLimit) {
        ClearHash();
        NextCode = kFirstFree;
        ClearFlag = true;
        WriteCode(kClearCode);
      } else {
        Codes[size_t(slot)] = uint16_t(NextCode++);
        Keys[size_t(slot)] = key;
      }
    }
  }
};

void TIELZWEncoderDeleter::operator()(TIELZWEncoder* Encoder) const { delete Encoder; }

void EncodeLZWData(const uint8_t* Data, int32_t Count, TStream* Stream, TIELZWEncoderState& State, bool* Aborting) {
  const bool hasData = Data != nullptr && Count > 0;
  if (!State) {
    if (!hasData) return;
    State.reset(new TIELZWEncoder);
    State->Stream = Stream;
    State->Aborting = Aborting;
    State->ClearHash();
    State->WriteCode(kClearCode);
    State->Prefix = Data[0];
    State->Compress(Data + 1, Count - 1);
    return;
  }
  if (hasData) {
    State->Compress(Data, Count);
    return;
  }
  State->WriteCode(State->Prefix);
  State->WriteCode(kEndCode);
  State.reset();
}

// ---------------------------------------------------------------------------
// Decoder

namespace {

struct TLZWEntry {
  uint16_t Prefix = 0;
  uint16_t Length = 0;
  uint8_t Suffix = 0;
  uint8_t First = 0;
};

}  // namespace

struct TIELZWDecoder {
  const uint8_t* Data = nullptr;
  uint64_t TotalBits = 0;
  uint64_t BitPos = 0;
  int32_t Rows = 0;
  int32_t RowBytes = 0;
  bool ReverseBits = false;

  // Old least-significant-bit-first strips, decoded whole at creation.
  bool OldStyle = false;
  std::vector<uint8_t> Whole;
  int32_t NextRow = 0;

  int Width = kMinWidth;
  int NextFree = kFirstFree;
  int Previous = -1;
  bool Finished = false;  // End-of-Information or the end of the strip was reached
  std::vector<TLZWEntry> Table;

  std::vector<uint8_t> Buffer;
  int64_t Held = 0;

  uint8_t ByteAt(uint64_t index) const {
    const uint8_t b = Data[index];
    return ReverseBits ? ReversedByteBits(b) : b;
  }

  // Reads one code; false when its bits are not all inside the strip.
  bool ReadCode(int& code) {
    if (BitPos + uint64_t(Width) > TotalBits) return false;
    const uint64_t first = BitPos >> 3;
    const uint64_t last = (BitPos + uint64_t(Width) - 1) >> 3;
    uint32_t window = 0;
    for (uint64_t i = first; i <= last; ++i) window |= uint32_t(ByteAt(i)) << (24 - 8 * int(i - first));
    window <<= (BitPos & 7);
    code = int(window >> (32 - Width));
    BitPos += uint64_t(Width);
    return true;
  }

  void ResetTable() {
    NextFree = kFirstFree;
    Width = kMinWidth;
  }

  // Appends a new entry: Previous's string plus Byte. False on overflow.
  bool AddEntry(uint8_t Byte) {
    if (NextFree >= kDecoderTableSize) return false;
    const TLZWEntry& prev = Table[size_t(Previous)];
    TLZWEntry& e = Table[size_t(NextFree)];
    e.Prefix = uint16_t(Previous);
    e.Length = uint16_t(prev.Length + 1);
    e.Suffix = Byte;
    e.First = prev.First;
    ++NextFree;
    if (Width < kMaxWidth && NextFree + 1 >= (1 << Width)) ++Width;
    return true;
  }

  void Output(int code) {
    const TLZWEntry& e = Table[size_t(code)];
    uint8_t* end = Buffer.data() + Held + e.Length;
    Held += e.Length;
    for (int c = code;;) {
      const TLZWEntry& x = Table[size_t(c)];
      *--end = x.Suffix;
      if (x.Length <= 1) break;
      c = x.Prefix;
    }
  }

  // Decodes codes until a row is held; false when the strip is corrupt.
  bool FillRow() {
    while (Held < RowBytes && !Finished) {
      int code = 0;
      if (!ReadCode(code)) {
        Finished = true;
        break;
      }
      if (code == kClearCode) {
        do {
          ResetTable();
          if (!ReadCode(code)) {
            Finished = true;
            return true;
          }
        } while (code == kClearCode);
        if (code == kEndCode) {
          Finished = true;
          break;
        }
        if (code >= kClearCode) return false;
        Output(code);
        Previous = code;
        continue;
      }
      if (code == kEndCode) {
        Finished = true;
        break;
      }
      if (Previous < 0) {
        // Only a literal can start the data without a Clear code.
        if (code >= kClearCode) return false;
        Output(code);
        Previous = code;
        continue;
      }
      if (code < NextFree) {
        Output(code);
        if (!AddEntry(Table[size_t(code)].First)) return false;
      } else if (code == NextFree) {
        if (!AddEntry(Table[size_t(Previous)].First)) return false;
        Output(code);
      } else {
        return false;  // refers to a string not defined yet
      }
      Previous = code;
    }
    return true;
  }
};

void TIELZWDecoderDeleter::operator()(TIELZWDecoder* Decoder) const { delete Decoder; }

namespace {

bool CreateDecoder(TIELZWDecoderState& State, const uint8_t* Data, int64_t DataSize, int32_t Rows, int32_t RowBytes,
                   int32_t FillOrder) {
  if (DataSize < 0 || Rows < 0 || RowBytes < 0) return false;
  auto d = std::unique_ptr<TIELZWDecoder, TIELZWDecoderDeleter>(new TIELZWDecoder);
  d->Data = Data;
  d->TotalBits = uint64_t(DataSize) * 8;
  d->Rows = Rows;
  d->RowBytes = RowBytes;
  d->ReverseBits = FillOrder == 2;
  try {
    if (DataSize >= 2 && Data[0] == 0 && (Data[1] & 1) != 0) {
      d->OldStyle = true;
      // Only the rows the data can fill are held: n codes of at least 9 bits
      // stand for at most n(n+1)/2 bytes, and for at most 4096 bytes each.
      const uint64_t codes = uint64_t(DataSize) * 8 / 9 + 1;
      const uint64_t most = std::min(codes * 4096, codes < (1u << 31) ? codes * (codes + 1) / 2 : codes * 4096);
      const int64_t rowsHeld =
          RowBytes == 0 ? Rows : int64_t(std::min<uint64_t>(uint64_t(Rows), most / uint64_t(RowBytes) + 1));
      d->Rows = int32_t(rowsHeld);
      d->Whole.assign(size_t(rowsHeld * RowBytes) + size_t(RowBytes), 0);
      TIEMemStream strip(Data, DataSize);
      DecodeLZWData(&strip, d->Rows, RowBytes, false, d->Whole.data(), true);
      if (strip.Position() == 0) return false;  // the decoder put the stream back: corrupt
    } else {
      d->Table.resize(kDecoderTableSize);
      for (int i = 0; i < 256; ++i) {
        d->Table[size_t(i)].Length = 1;
        d->Table[size_t(i)].Suffix = uint8_t(i);
        d->Table[size_t(i)].First = uint8_t(i);
      }
      // A row plus the longest string a code can stand for.
      d->Buffer.assign(size_t(RowBytes) + kDecoderTableSize + 1, 0);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  State = std::move(d);
  return true;
}

}  // namespace

const uint8_t* DecodeTIFFLZW(const uint8_t* Data, int64_t DataSize, int32_t Rows, int32_t RowBytes,
                             TIELZWDecoderState& State, int32_t FillOrder) {
  if (Data == nullptr) {
    State.reset();
    return nullptr;
  }
  if (!State && !CreateDecoder(State, Data, DataSize, Rows, RowBytes, FillOrder)) return nullptr;
  TIELZWDecoder& d = *State;

  if (d.OldStyle) {
    // Calls past the rows held get the zero row kept after them.
    const int32_t row = std::min(d.NextRow, d.Rows);
    if (d.NextRow < d.Rows) ++d.NextRow;
    return d.Whole.data() + int64_t(row) * d.RowBytes;
  }

  // Bytes decoded beyond the row delivered last time move to the front.
  if (d.Held > d.RowBytes) {
    std::memmove(d.Buffer.data(), d.Buffer.data() + d.RowBytes, size_t(d.Held - d.RowBytes));
    d.Held -= d.RowBytes;
  } else {
    d.Held = 0;
  }
  if (!d.FillRow()) return nullptr;
  return d.Buffer.data();
}
