// The block of editable objects that an image file keeps beside its pixels
// (a TIFF private tag, a JPEG APP1 marker), so that objects drawn over an
// image survive a save and a load. The block is opaque bytes behind a 12-byte
// tag telling its kind:
//   "IENVIEWANNOT"  a layers stream of a view's non-image layers;
//   "VAZUZADANNOT"  data of a vector-objects component, which this system
//                   does not have: the bytes are kept and copied, never read.
//
// Buffer form: the tag, then the data. Stream form (inside the parameter
// stream): i32 byte count, then the data; the kind is worked out again from
// the data on reading.
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>
#include <utility>
#include <vector>

class TIOParams;
class TIEBitmap;
class TIEVazuzAdAnnot;

// What the block needs of an image view: its layers read from and written
// into the block, and a drawing of them. The image view stands above this
// layer and implements it; the start-up installs it. Target null means the
// view attached to the I/O component that owns the block's record.
class TIEAnnotationViews {
 public:
  virtual ~TIEAnnotationViews() = default;
  virtual void CopyToView(TIEVazuzAdAnnot& Annot, TObject* Target) = 0;
  virtual void CopyFromView(TIEVazuzAdAnnot& Annot, TObject* Target) = 0;
  virtual void DrawToBitmap(TIEVazuzAdAnnot& Annot, TIEBitmap& Target, bool Antialias) = 0;
};

// Borrowed and must outlive its use; null takes it away again.
void IESetAnnotationViews(TIEAnnotationViews* Views);
// The installed one; EIEException "Image views are not available" when
// there is none.
TIEAnnotationViews& IEAnnotationViews();

class TIEVazuzAdAnnot {
 public:
  // The tags of the buffer form.
  static constexpr char kVectorTag[] = "VAZUZADANNOT";
  static constexpr char kLayersTag[] = "IENVIEWANNOT";
  static constexpr int32_t kTagSize = 12;

  explicit TIEVazuzAdAnnot(TIOParams* Parent);
  ~TIEVazuzAdAnnot() = default;
  TIEVazuzAdAnnot(const TIEVazuzAdAnnot&) = delete;
  TIEVazuzAdAnnot& operator=(const TIEVazuzAdAnnot&) = delete;

  TIOParams* Parent() const { return fParent; }
  // True for vector-objects data, false for a layers stream. A new block
  // starts empty with the flag true.
  bool HasVectorialObjects() const { return fIEVectObjects; }
  // Layers recorded by a layers stream (0 when the data is none); vector
  // objects raise EIEException "IEVect is Unavailable".
  int32_t ObjectsCount() const;

  bool IsEmpty() const { return fData.empty(); }
  // Empties the data; the flag keeps its value.
  void Clear() { fData.clear(); }
  void Assign(const TIEVazuzAdAnnot* Source);

  // True when the buffer starts with one of the two tags; IsIEVectObjects then
  // tells which (otherwise it is left as it was).
  static bool BufferContainsVazuzAdAnnot(const void* buffer, int32_t buflen, bool& IsIEVectObjects);
  // Clear; a buffer with a known tag gives the kind and the data after the
  // tag, any other buffer leaves the block empty and the flag unchanged.
  void LoadFromBuffer(const void* buffer, int32_t buflen);
  // The tag and the data; empty when the data is.
  std::vector<uint8_t> SaveToBuffer() const;

  void SaveToStream(TStream* Stream) const;
  // Raises EReadError when the stream ends inside the block or its count is
  // negative (the block is then empty).
  void LoadFromStream(TStream* Stream);

  // The layers block as bytes (without the tag), and set as such: the
  // flag becomes false.
  const std::vector<uint8_t>& Data() const { return fData; }
  void SetLayersData(std::vector<uint8_t> Data) { fData = std::move(Data), fIEVectObjects = false; }

  // The non-image layers of an image view into the block (EIEException
  // "Annotation block too large" past 65535 bytes, the block then empty),
  // and the block's layers appended to a view's. A target that is no image
  // view raises "Target not a TVazuzAdView"; vector-objects data raises
  // "IEVect is Unavailable".
  void CopyToTVazuzAdView(TObject* Target = nullptr);
  void CopyFromTVazuzAdView(TObject* Target = nullptr);
  // The block's layers drawn over Target.
  void DrawToBitmap(TIEBitmap* Target, bool Antialias);

  // Hand-overs to a vector-objects view: there is none in this system, so
  // both raise EIEException "IEVect is Unavailable".
  void CopyToTVazuzAdVect(TObject* Target);
  void CopyFromTVazuzAdVect(TObject* Target);

 private:
  // Layer count of the data read as a layers stream; 0 when it is none.
  int32_t LayersStreamCount() const;

  TIOParams* fParent;
  std::vector<uint8_t> fData;  // the block without its tag
  bool fIEVectObjects = true;
};
