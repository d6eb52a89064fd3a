// Shared helpers of the multi-image component's tests: a thumbnail view
// over a container that records what the component asks of it, painted
// pictures, and the outside tools that judge our files.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/mio/archive_reader.h"
#include "imaging/mio/vazuzad_mio.h"
#include "testsupport/outside_tools.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace miotest {

// A file made by a few lines of Python (zipfile, tarfile, gzip), for
// archives that bsdtar refuses to make; empty when Python cannot run.
inline QString MakeWithPython(const QTemporaryDir& Dir, const QString& Name, const QString& Script) {
  const QString out = Dir.filePath(Name);
  const outside_tools::TToolResult r =
      outside_tools::RunInstalledTool(QStringLiteral("python3"), {QStringLiteral("-c"), Script, out});
  return r.Ok() ? out : QString();
}

// Sets the archive entry limit while it lives.
class ArchiveLimitGuard {
 public:
  explicit ArchiveLimitGuard(int64_t Bytes) : fOld(IEArchiveEntryLimit()) { IESetArchiveEntryLimit(Bytes); }
  ~ArchiveLimitGuard() { IESetArchiveEntryLimit(fOld); }
  ArchiveLimitGuard(const ArchiveLimitGuard&) = delete;
  ArchiveLimitGuard& operator=(const ArchiveLimitGuard&) = delete;

 private:
  int64_t fOld;
};

// A view in the sense of TIEMIOView: a container holder with a selection.
class TRecordingMView : public TIEMIOView {
 public:
  TIECustomMultiBitmap* IEMBitmap() override { return &Frames; }
  int32_t SelectedImage() const override { return Selected; }
  int32_t MultiSelectedImagesCount() const override { return int32_t(Selection.size()); }
  int32_t MultiSelectedImages(int32_t i) const override { return Selection[size_t(i)]; }
  bool DontSelectOnAdd() const override { return NoSelectOnAdd; }
  void InsertImageEx(int32_t idx, bool Select) override {
    Frames.InsertImage(idx);
    if (Select) Selected = idx;
  }
  void DeleteImage(int32_t idx) override { Frames.DeleteImage(idx); }
  void SetIEBitmapEx(int32_t idx, TIEBitmap* Bitmap) override { Frames.SetImage(idx, Bitmap); }
  void CopyToIEBitmap(int32_t idx, TIEBitmap* Bitmap) override { Frames.CopyToIEBitmap(idx, Bitmap); }
  TIEBitmap* GetTIEBitmap(int32_t idx, bool) override { return Frames.GetTIEBitmap(idx); }
  void ReleaseBitmap(int32_t idx, bool SaveChanges) override { Frames.ReleaseBitmap(idx, SaveChanges); }
  bool SetImageFromFile(int32_t idx, const String& FileName, int32_t SourceIndex, TIOFileType FileType) override {
    return Frames.SetImage(idx, FileName, SourceIndex, FileType);
  }
  bool SetImageFromStream(int32_t idx, TStream* Stream, int32_t SourceIndex, TIOFileType FileType) override {
    return Frames.SetImage(idx, Stream, SourceIndex, FileType);
  }
  const TIEMIOImageNotifyEvent& OnImageLoaded() const override { return Loaded; }
  void LockPaint() override { ++Locks; }
  void UnlockPaint() override { --Locks; }
  void SetProgressTask(TIETask Task) override { Tasks.push_back(Task); }
  void IOUpdate() override { ++Updates; }
  bool IsMView() const override { return true; }
  void SetImageFileName(int32_t idx, const String& Value) override { FileNames.emplace_back(idx, Value); }
  void SetImageBottomText(int32_t idx, const String& Value) override { BottomTexts.emplace_back(idx, Value); }
  void AddBitmapChangeHandler(TVazuzAdMIO* MIO) override { Handlers.push_back(MIO); }
  void RemoveBitmapChangeHandler(TVazuzAdMIO* MIO) override { std::erase(Handlers, MIO); }

  TIEMultiBitmap Frames;
  int32_t Selected = -1;
  std::vector<int32_t> Selection;
  bool NoSelectOnAdd = false;
  TIEMIOImageNotifyEvent Loaded;
  int Locks = 0, Updates = 0;
  std::vector<TIETask> Tasks;
  std::vector<std::pair<int32_t, String>> FileNames, BottomTexts;
  std::vector<TVazuzAdMIO*> Handlers;
};

// A W x H picture whose pixels depend on Seed and position.
inline void Paint(TIEBitmap& B, int W, int H, int Seed) {
  B.Allocate(W, H, ie24RGB);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) B.SetPixels(x, y, TRGB{uint8_t(Seed * 37), uint8_t(x * 11 + Seed), uint8_t(y * 13)});
}

// Appends a painted frame to the container.
inline void AddFrame(TIEMultiBitmap& M, int W, int H, int Seed) {
  TIEBitmap b;
  Paint(b, W, H, Seed);
  M.AppendImage(&b);
}

// All "WxH" matches of Pattern (two captures) in Text.
inline QStringList Sizes(const QByteArray& Text, const char* Pattern) {
  QStringList sizes;
  const QRegularExpression re(QString::fromLatin1(Pattern));
  for (auto it = re.globalMatch(QString::fromLatin1(Text)); it.hasNext();) {
    const auto m = it.next();
    sizes << m.captured(1) + QLatin1Char('x') + m.captured(2);
  }
  return sizes;
}

inline QStringList TiffInfoSizes(const QString& File) {
  return Sizes(outside_tools::RunInstalledTool(QStringLiteral("tiffinfo"), {File}).Out,
               "Image Width: (\\d+) Image Length: (\\d+)");
}

inline QStringList GifsicleSizes(const QString& File) {
  return Sizes(outside_tools::RunInstalledTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), File}).Out,
               "\\+ image #\\d+ (\\d+)x(\\d+)");
}

// The frame delays gifsicle lists, in hundredths of a second ("0.10s" is 10).
inline std::vector<int> GifsicleDelays(const QString& File) {
  const QByteArray out =
      outside_tools::RunInstalledTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), File}).Out;
  std::vector<int> delays;
  const QRegularExpression re(QStringLiteral("delay (\\d+)\\.(\\d+)s"));
  for (auto it = re.globalMatch(QString::fromLatin1(out)); it.hasNext();) {
    const auto m = it.next();
    delays.push_back(m.captured(1).toInt() * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).left(2).toInt());
  }
  return delays;
}

inline QStringList FrameSizes(TIECustomMultiBitmap& M) {
  QStringList s;
  for (int32_t i = 0; i < M.Count(); ++i) s << QStringLiteral("%1x%2").arg(M.GetImageWidth(i)).arg(M.GetImageHeight(i));
  return s;
}

}  // namespace miotest
