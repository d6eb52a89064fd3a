// The slot of the processing engine's geometry (bitmap_geometry.h).
#include "imaging/container/bitmap_geometry.h"

#include <atomic>

namespace {

// Read on every turn and resample, from worker threads too; written only by
// the start-up and shut-down.
std::atomic<TIEBitmapGeometry*> gGeometry{nullptr};

}  // namespace

void IESetBitmapGeometry(TIEBitmapGeometry* Geometry) { gGeometry.store(Geometry, std::memory_order_release); }

TIEBitmapGeometry& IEBitmapGeometry() {
  TIEBitmapGeometry* geometry = gGeometry.load(std::memory_order_acquire);
  if (!geometry) throw EIEException("Image geometry is not available");
  return *geometry;
}
