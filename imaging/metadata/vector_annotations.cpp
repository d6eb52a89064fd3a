// The vector-object annotation block: its buffer and stream forms and the
// layer count of a layers stream.
#include "imaging/metadata/vector_annotations.h"

#include "imaging/metadata/metadata_stream_io.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/byte_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The fixed head of a layers stream: signature, version, compression, count.
constexpr char kLayersSignature[] = "VAZUZADLAYERS";
constexpr int64_t kLayersSignatureSize = 13;
constexpr int64_t kLayersHeadSize = 25;

[[noreturn]] void ThrowVectUnavailable() { throw EIEException("IEVect is Unavailable"); }

std::atomic<TIEAnnotationViews*> gAnnotationViews{nullptr};

}  // namespace

void IESetAnnotationViews(TIEAnnotationViews* Views) { gAnnotationViews.store(Views, std::memory_order_release); }

TIEAnnotationViews& IEAnnotationViews() {
  TIEAnnotationViews* v = gAnnotationViews.load(std::memory_order_acquire);
  if (!v) throw EIEException("Image views are not available");
  return *v;
}

void TIEVazuzAdAnnot::CopyToTVazuzAdView(TObject* Target) { IEAnnotationViews().CopyToView(*this, Target); }

void TIEVazuzAdAnnot::CopyFromTVazuzAdView(TObject* Target) { IEAnnotationViews().CopyFromView(*this, Target); }

void TIEVazuzAdAnnot::DrawToBitmap(TIEBitmap* Target, bool Antialias) {
  if (!Target) throw EIEException("No bitmap to draw the annotations on");
  IEAnnotationViews().DrawToBitmap(*this, *Target, Antialias);
}

TIEVazuzAdAnnot::TIEVazuzAdAnnot(TIOParams* Parent) : fParent(Parent) {}

int32_t TIEVazuzAdAnnot::LayersStreamCount() const {
  if (int64_t(fData.size()) < kLayersHeadSize) return 0;
  const uint8_t* head = fData.data();
  if (std::memcmp(head, kLayersSignature, kLayersSignatureSize) != 0) return 0;
  const TByteReader fields(fData);
  if (int32_t(fields.LE32At(13)) <= 0) return 0;
  const auto count = int32_t(fields.LE32At(21));
  return count > 0 ? count : 0;
}

int32_t TIEVazuzAdAnnot::ObjectsCount() const {
  if (fIEVectObjects) ThrowVectUnavailable();
  return LayersStreamCount();
}

void TIEVazuzAdAnnot::Assign(const TIEVazuzAdAnnot* Source) {
  if (Source == this) return;
  Clear();
  if (!Source) return;
  fData = Source->fData;
  fIEVectObjects = Source->fIEVectObjects;
}

bool TIEVazuzAdAnnot::BufferContainsVazuzAdAnnot(const void* buffer, int32_t buflen, bool& IsIEVectObjects) {
  if (buffer == nullptr || buflen < kTagSize) return false;
  if (std::memcmp(buffer, kVectorTag, kTagSize) == 0) {
    IsIEVectObjects = true;
    return true;
  }
  if (std::memcmp(buffer, kLayersTag, kTagSize) == 0) {
    IsIEVectObjects = false;
    return true;
  }
  return false;
}

void TIEVazuzAdAnnot::LoadFromBuffer(const void* buffer, int32_t buflen) {
  Clear();
  bool vect = fIEVectObjects;
  if (!BufferContainsVazuzAdAnnot(buffer, buflen, vect)) return;
  fIEVectObjects = vect;
  const auto* data = static_cast<const uint8_t*>(buffer) + kTagSize;
  fData.assign(data, data + (buflen - kTagSize));
}

std::vector<uint8_t> TIEVazuzAdAnnot::SaveToBuffer() const {
  if (IsEmpty()) return {};
  const char* tag = fIEVectObjects ? kVectorTag : kLayersTag;
  std::vector<uint8_t> out(size_t(kTagSize) + fData.size());
  std::memcpy(out.data(), tag, size_t(kTagSize));
  std::copy(fData.begin(), fData.end(), out.begin() + kTagSize);
  return out;
}

void TIEVazuzAdAnnot::SaveToStream(TStream* Stream) const {
  ie_metadata_io::WriteLE(Stream, int32_t(fData.size()));
  if (!IsEmpty()) Stream->WriteBuffer(fData.data(), int64_t(fData.size()));
}

void TIEVazuzAdAnnot::LoadFromStream(TStream* Stream) {
  Clear();
  int32_t count = 0;
  if (!ie_metadata_io::ReadLE(Stream, count) || !ie_metadata_io::ReadBlock(Stream, count, fData)) {
    fData.clear();
    throw EReadError(String::fromLatin1("Stream read error"));
  }
  // The stream form does not store the kind: a layers stream that records a
  // layer is one, anything else (an empty block too) counts as vector objects.
  fIEVectObjects = LayersStreamCount() == 0;
}

void TIEVazuzAdAnnot::CopyToTVazuzAdVect(TObject*) { ThrowVectUnavailable(); }
void TIEVazuzAdAnnot::CopyFromTVazuzAdVect(TObject*) { ThrowVectUnavailable(); }
