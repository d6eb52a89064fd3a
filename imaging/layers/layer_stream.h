// The layers document ("VAZUZADLAYERS", file type 26) and the record every
// layer writes of itself. The same records follow one another in layer undo
// snapshots.
//
// Everything read here is outside input: every count, length and size is
// checked against the bytes left in the record (and the record against the
// bytes left in the stream) and against sane bounds before it is used. A
// reader stops with EIEException and a message a user can read; the
// document reader builds the new layers apart and hands them over only when
// the whole document was read, so a damaged file changes nothing.
#pragma once

#include "imaging/layers/layer.h"
#include "imaging/metadata/format_registry.h"

#include <cstdint>
#include <memory>
#include <vector>

class TStream;
class TIEBitmap;
class TFont;

// The version written now, and the oldest a writer can be asked for.
constexpr int32_t kIELayersVersion = 13600;
constexpr int32_t kIELayersOldestTarget = 9010;
// Records from this version on have the common head; older documents hold
// legacy image records.
constexpr int32_t kIELayersFirstRecordVersion = 6400;
constexpr int kIELayersHeadSize = 25;

// A bounded little-endian reader over a stream: nothing is read past End.
class TIELayerReader {
 public:
  // End: the position past the last byte that may be read (clamped to the
  // stream's size).
  TIELayerReader(TStream* Stream, int64_t End);
  TStream* Stream() const { return fStream; }
  int64_t Position() const;
  int64_t End() const { return fEnd; }
  int64_t Remaining() const;
  void SetEnd(int64_t End);
  // EIEException "Layer stream is truncated" when fewer than Count bytes remain.
  void Need(int64_t Count) const;
  void Skip(int64_t Count);
  void Seek(int64_t Position);
  uint8_t U8();
  bool Bool() { return U8() != 0; }
  int32_t I32();
  uint32_t U32() { return uint32_t(I32()); }
  uint16_t U16();
  double F64();
  // A finite double, or Fallback for NaN and infinities.
  double Finite(double Fallback);
  String Text();
  std::vector<uint8_t> Bytes(int64_t Count);
  TRect Rect();
  std::array<uint8_t, 16> Guid();

 private:
  TStream* fStream;
  int64_t fEnd;
};

// A little-endian writer with placeholder patching.
class TIELayerWriter {
 public:
  explicit TIELayerWriter(TStream* Stream) : fStream(Stream) {}
  TStream* Stream() const { return fStream; }
  int64_t Position() const;
  void U8(uint8_t V);
  void Bool(bool V) { U8(V ? 1 : 0); }
  void I32(int32_t V);
  void U16(uint16_t V);
  void F64(double V);
  void Text(const String& S);
  void Bytes(const void* Data, int64_t Count);
  void Rect(const TRect& R);
  void Guid(const std::array<uint8_t, 16>& G);
  // Writes V at Position and returns to where writing stood.
  void PatchI32(int64_t Position, int32_t V);
  // EIEException "Integer out of range" for a value beyond 32 bits.
  static int32_t Fit32(int64_t V);

 private:
  TStream* fStream;
};

// The font record: name, charset, colour, height and the style bits.
void IEWriteLayerFont(TIELayerWriter& W, const TFont& F);
void IEReadLayerFont(TIELayerReader& R, TFont& F);

// True when the next 25 bytes are a document head with a positive version;
// the position is restored. Fewer bytes mean false.
bool IEIsLayersStream(TStream* Stream);

// The size, kind (its low byte) and GUID of the next record; the version is
// dropped. EIEException "Layer stream is truncated" when the stream ends.
void IEPeekLayerHeader(TStream* Stream, bool RestorePosition, int32_t& Size, TIELayerKind& Kind,
                       std::array<uint8_t, 16>& Guid);

// A new layer of the kind, for a record about to be read.
// EIEException "Unknown layer kind" for a kind outside the six, and
// "This layer kind is not available yet" for one the model cannot hold yet.
std::unique_ptr<TIELayer> IECreateLayerOfKind(TIELayerKind Kind, TIELayerOwner* Owner);

struct TIELayersDocumentInfo {
  int32_t Version = 0;
  TIOFileType Compression = -1;
  int32_t LayerCount = 0;
  int32_t Width = 0, Height = 0;  // the rectangle that encloses all layers
  String Description;
  bool FirstIsLayer0 = true;
  bool HadThumbnail = false;
};

struct TIELayersSaveOptions {
  TIOFileType Compression = -1;
  int32_t Version = 0;  // below 9010: the current version
  String Description;
  bool FirstIsLayer0 = true;
  // The picture stored as thumbnail, or null for none; it is scaled to the
  // global thumbnail size as the document stores it, on a copy.
  const TIEBitmap* Thumbnail = nullptr;
};

// Writes a whole document of Records in that order.
void IELayersSaveToStream(TStream* Stream, const std::vector<TIELayer*>& Records, const TIELayersSaveOptions& Options);

// Reads a whole document. On success Layers holds the new layers in record
// order (the first is the record for layer 0 when Info.FirstIsLayer0) and the
// result is true. A head without the magic, or with version 0, returns false
// and reads nothing more. A damaged document raises EIEException; Layers
// and the caller's layers stay as they were.
bool IELayersLoadFromStream(TStream* Stream, TIELayerOwner* Owner, TIELayerList& Layers, TIELayersDocumentInfo& Info);
