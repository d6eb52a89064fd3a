// What the thumbnail tests share: a JPEG of a known size written by our own
// encoder, and a wait until a pool has handed every result over.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/view/thumbnails/thumbnail_pool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace thumbtest {

// A W x H JPEG of a colour gradient.
inline bool WriteJpeg(const QString& FileName, int32_t W, int32_t H) {
  TIEBitmap bitmap;
  bitmap.Allocate(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < W; ++x) {
      row[x * 3] = uint8_t(x * 255 / std::max(1, W - 1));
      row[x * 3 + 1] = uint8_t(y * 255 / std::max(1, H - 1));
      row[x * 3 + 2] = 128;
    }
  }
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SaveToFile(FileName, ioJPEG);
  return !io->Aborting() && QFile::exists(FileName);
}

// Waits until nothing waits or runs in Pool and its results are delivered.
inline bool WaitForThumbnails(TThumbnailPool& Pool, int TimeoutMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < TimeoutMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (Pool.Pending() == 0) {
      // Results already made are still queued for the GUI thread.
      QApplication::processEvents();
      return true;
    }
    QThread::msleep(5);
  }
  return false;
}

}  // namespace thumbtest
