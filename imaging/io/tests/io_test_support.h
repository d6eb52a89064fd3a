// Shared helpers of the I/O component tests: a plain view that records what
// the component tells it, and fixture files made by the outside tools in a
// temporary folder.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/tiff/tiff_writer.h"

#include <QDir>
#include <QTemporaryDir>

#include <mutex>
#include <utility>
#include <vector>

namespace iotest {

using jpegtest::TPnm;

// A view in the sense of TIEIOView: a bitmap holder that records every call.
// PostIOMessage may be called from any thread; the rest from the test thread.
class TRecordingView : public TIEIOView {
 public:
  explicit TRecordingView(TIEBitmap* Bitmap = nullptr) : fBitmap(Bitmap) {}

  TIEBitmap* GetIEBitmap() override { return fBitmap; }
  void SelectFirstLayer() override {
    ++FirstLayerSelections;
    if (!fBitmap) fBitmap = FirstLayerBitmap;
  }
  bool IsMultiImageView() const override { return MultiImage; }
  TColor Background() const override { return fBackground; }
  void SetBackground(TColor Value) override { fBackground = Value; }
  void IOUpdate() override { ++Updates; }
  void IONotify(TIEIOWorkType Work) override { Notifications.push_back(Work); }
  void SetProgressTask(TIETask Task) override { Tasks.push_back(Task); }
  bool HasParentWindow() const override { return ParentWindow; }
  void PostIOMessage(uint32_t Msg, intptr_t WParam) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fPosted.emplace_back(Msg, WParam);
  }
  void AddBitmapChangeHandler(TVazuzAdIO* IO) override { Handlers.push_back(IO); }
  void RemoveBitmapChangeHandler(TVazuzAdIO* IO) override { std::erase(Handlers, IO); }

  std::vector<std::pair<uint32_t, intptr_t>> Posted() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fPosted;
  }
  void SetBitmap(TIEBitmap* Value) { fBitmap = Value; }

  bool MultiImage = false;
  bool ParentWindow = false;
  TIEBitmap* FirstLayerBitmap = nullptr;
  int FirstLayerSelections = 0;
  int Updates = 0;
  std::vector<TIEIOWorkType> Notifications;
  std::vector<TIETask> Tasks;
  std::vector<TVazuzAdIO*> Handlers;

 private:
  TIEBitmap* fBitmap;
  TColor fBackground = 0x123456;
  std::mutex fMutex;
  std::vector<std::pair<uint32_t, intptr_t>> fPosted;
};

inline QString PathIn(const QTemporaryDir& Dir, const char* Name) { return Dir.filePath(QString::fromLatin1(Name)); }

// Writes Image as a JPEG made by cjpeg; false when cjpeg is missing or failed.
inline bool MakeJpegFile(const QString& FileName, const TPnm& Image, const QStringList& Args = {}) {
  if (!jpegtest::ToolAvailable(QStringLiteral("cjpeg"))) return false;
  const std::vector<uint8_t> jpeg = jpegtest::CJpeg(Image, Args);
  return !jpeg.empty() && jpegtest::WriteFileBytes(FileName, jpeg);
}

// Writes Image as an LZW TIFF: ImageMagick makes a plain TIFF of the PNM,
// tiffcp recompresses it. False when a tool is missing or failed.
inline bool MakeTiffFile(const QTemporaryDir& Dir, const QString& FileName, const TPnm& Image) {
  if (!jpegtest::ToolAvailable(QStringLiteral("convert")) || !jpegtest::ToolAvailable(QStringLiteral("tiffcp")))
    return false;
  const QString pnm = Dir.filePath(QStringLiteral("source.ppm"));
  const QString plain = Dir.filePath(QStringLiteral("plain.tif"));
  const QByteArray bytes = jpegtest::EncodePnm(Image);
  if (!jpegtest::WriteFileBytes(pnm, std::vector<uint8_t>(bytes.begin(), bytes.end()))) return false;
  if (!jpegtest::RunTool(QStringLiteral("convert"), {pnm, QStringLiteral("-compress"), QStringLiteral("none"), plain}))
    return false;
  return jpegtest::RunTool(QStringLiteral("tiffcp"), {QStringLiteral("-c"), QStringLiteral("lzw"), plain, FileName});
}

// Decodes any image file to RGB through ImageMagick; false when it cannot.
inline bool DecodeWithImageMagick(const QString& FileName, TPnm& Image) {
  if (!jpegtest::ToolAvailable(QStringLiteral("convert"))) return false;
  QByteArray out;
  if (!jpegtest::RunTool(QStringLiteral("convert"), {FileName, QStringLiteral("-depth"), QStringLiteral("8"),
                                                     QStringLiteral("ppm:-")},
                         &out))
    return false;
  return jpegtest::ParsePnm(out, Image);
}

// The names in Dir, sorted (to see that a save left no temporary file).
inline QStringList FilesIn(const QTemporaryDir& Dir) {
  return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace iotest
