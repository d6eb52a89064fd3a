// How many strips a processing loop cuts its image into: the pool itself
// lives with the pixel helpers, this half reads the image and the settings.
#include "imaging/processing/engine/worker_pool.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <thread>

int32_t IEProcThreadCountFor(int64_t Pixels) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  if (Pixels < s->ImageProcThreadsMinSize()) return 1;
  const int32_t cores = int32_t(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(std::min(s->ImageProcMaxThreads(), cores), 1, kIEMaxPoolThreads);
}

int32_t IEProcThreadCount(TIEBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Location() != ieMemory || Bitmap->IsVirtual()) return 1;
  return IEProcThreadCountFor(int64_t(Bitmap->Width()) * Bitmap->Height());
}
