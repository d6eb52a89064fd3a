// What the video tests share: a container's rows as packed bytes, ffmpeg's
// own decoding of a frame as the oracle, and how far two decodings lie apart.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "testsupport/outside_tools.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace videotest {

// The rows of a 24-bit container, blue first, without padding.
inline std::vector<uint8_t> Pixels(TIEBitmap& B) {
  std::vector<uint8_t> out;
  for (int y = 0; y < B.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B.Scanline(y));
    out.insert(out.end(), row, row + size_t(B.Width()) * 3);
  }
  return out;
}

// ffmpeg's picture N of Clip as packed BGR rows; empty when ffmpeg fails.
inline std::vector<uint8_t> FfmpegFrame(const QString& Clip, int N) {
  using namespace outside_tools;
  const TToolResult r = RunInstalledTool(
      "ffmpeg", {"-v", "error", "-i", Clip, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(N), "-frames:v", "1",
                 "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
  return r.Ok() ? ToVector(r.Out) : std::vector<uint8_t>();
}

// The largest difference of one byte; 256 when the sizes differ.
inline int Worst(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  if (A.size() != B.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < A.size(); ++i) worst = std::max(worst, std::abs(int(A[i]) - int(B[i])));
  return worst;
}

}  // namespace videotest
