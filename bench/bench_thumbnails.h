// What the thumbnail benchmarks share: libvips' side (vips_thumbnail at 160
// pixels, what `vipsthumbnail --size 160` does, over files on threads of
// ours).
#pragma once

#include <vips/vips.h>

#include <QSize>
#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>

// Makes the thumbnails of Files on Threads threads; the count made. Sizes,
// when given, gets each file's thumbnail size (empty for a failure).
inline int VipsThumbnails(const QStringList& Files, int Threads, std::vector<QSize>* Sizes = nullptr) {
  if (Sizes != nullptr) Sizes->assign(size_t(Files.size()), QSize());
  std::atomic<int> next{0}, made{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([&] {
      for (int i = next++; i < Files.size(); i = next++) {
        VipsImage* out = nullptr;
        if (vips_thumbnail(Files[i].toLocal8Bit().constData(), &out, 160, nullptr) != 0) continue;
        size_t size = 0;
        void* mem = vips_image_write_to_memory(out, &size);
        if (mem != nullptr) {
          if (Sizes != nullptr) (*Sizes)[size_t(i)] = QSize(vips_image_get_width(out), vips_image_get_height(out));
          ++made;
          g_free(mem);
        }
        g_object_unref(out);
        vips_thread_shutdown();
      }
    });
  for (std::thread& w : workers) w.join();
  return made;
}
