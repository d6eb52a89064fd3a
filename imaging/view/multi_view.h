// TVazuzAdMView, the thumbnail view of the frames of one multi-frame image
// (the pages of a TIFF, the frames of an animated GIF): one thumbnail a
// frame, each with a top, an info and a bottom text, one frame selected, a
// grid of automatic or fixed columns, and the frames played as an animation
// at their own delays. Frames are inserted, deleted and moved; loading goes
// through its own multi-frame I/O component (TVazuzAdMIO), bound to the view.
//
// Threads: everything is called on the GUI thread.
#pragma once

#include "imaging/container/multi_bitmap.h"
#include "imaging/mio/vazuzad_mio.h"

#include <QListWidget>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

class TVazuzAdMView : public QListWidget, public TIEMIOView {
 public:
  explicit TVazuzAdMView(QWidget* Parent = nullptr);
  ~TVazuzAdMView() override;
  TVazuzAdMView(const TVazuzAdMView&) = delete;
  TVazuzAdMView& operator=(const TVazuzAdMView&) = delete;

  // The frames and the component that loads and saves them.
  TIEMultiBitmap& Frames() { return fFrames; }
  TVazuzAdMIO* MIO() const { return fMIO.get(); }

  int32_t ImageCount() const { return fFrames.Count(); }
  // Frame idx's pixels (owned by the view; null for an index out of range).
  TIEBitmap* ImageBitmap(int32_t idx);
  int32_t ImageWidth(int32_t idx);
  int32_t ImageHeight(int32_t idx);
  // The size the frame had in its file, before any reduction.
  int32_t ImageOriginalWidth(int32_t idx);
  int32_t ImageOriginalHeight(int32_t idx);
  // Frame idx's delay in the animation, in milliseconds (100 when the file
  // gave none).
  int32_t ImageDelayTime(int32_t idx);

  // Frames from a file, every one of them; false (the view left empty) when
  // the file holds no frame that reads, with the reason in LastError.
  bool LoadFromFile(const String& FileName);
  const String& LastError() const { return fLastError; }
  void Clear();

  // Frame operations; every index is checked and one out of range changes
  // nothing. A new frame is a copy of Bitmap.
  void InsertImage(int32_t idx, TIEBitmap* Bitmap);
  void AppendImage(TIEBitmap* Bitmap) { InsertImage(ImageCount(), Bitmap); }
  void DeleteFrame(int32_t idx);
  // Frame idx goes to position Destination; the selection follows it.
  void MoveImage(int32_t idx, int32_t Destination);

  // The texts shown above, in and below frame idx's thumbnail.
  void SetImageTopText(int32_t idx, const String& Value);
  void SetImageInfoText(int32_t idx, const String& Value);
  void SetImageBottomText(int32_t idx, const String& Value) override;
  String ImageTopText(int32_t idx) const;
  String ImageInfoText(int32_t idx) const;
  String ImageBottomText(int32_t idx) const;

  // Where frame idx came from, as an archive load tells it: the entry's
  // path, size and dates, and its index in the archive as the tag (which
  // a selected-only extraction reads back). A frame with no tag set answers
  // its own index; the others are empty or 0.
  void SetImageFileName(int32_t idx, const String& Value) override;
  void SetImageFileSize(int32_t idx, int64_t Value) override;
  void SetImageCreateDate(int32_t idx, TDateTime Value) override;
  void SetImageEditDate(int32_t idx, TDateTime Value) override;
  void SetImageTag(int32_t idx, int32_t Value) override;
  String ImageFileName(int32_t idx) const;
  int64_t ImageFileSize(int32_t idx) const;
  TDateTime ImageCreateDate(int32_t idx) const;
  TDateTime ImageEditDate(int32_t idx) const;
  int32_t ImageTag(int32_t idx) const override;

  // Selection: -1 when none. Selecting raises OnImageSelect.
  int32_t SelectedImage() const override;
  void SetSelectedImage(int32_t idx) override;
  // Moves the selection Delta frames on; it stays at the first and the
  // last frame rather than wrapping (from nothing selected it starts at the
  // first frame).
  void SeekBy(int32_t Delta);

  // Thumbnail size in pixels (at least 1) and the number of grid columns
  // (-1 automatic: as many as fit; 0 counts as automatic too).
  int32_t ThumbWidth() const { return fThumbWidth; }
  int32_t ThumbHeight() const { return fThumbHeight; }
  void SetThumbWidth(int32_t Value);
  void SetThumbHeight(int32_t Value);
  int32_t GridWidth() const { return fGridWidth; }
  void SetGridWidth(int32_t Value);

  // Plays the frames in a loop at their delays, selecting each in turn.
  bool Playing() const;
  void SetPlaying(bool Value);

  // The user or the code selected frame idx.
  std::function<void(TVazuzAdMView* Sender, int32_t idx)> OnImageSelect;

  // ---- TIEMIOView ----
  TIECustomMultiBitmap* IEMBitmap() override { return &fFrames; }
  int32_t MultiSelectedImagesCount() const override;
  int32_t MultiSelectedImages(int32_t i) const override;
  void InsertImageEx(int32_t idx, bool Select) override;
  void DeleteImage(int32_t idx) override;
  void SetIEBitmapEx(int32_t idx, TIEBitmap* Bitmap) override;
  void CopyToIEBitmap(int32_t idx, TIEBitmap* Bitmap) override;
  TIEBitmap* GetTIEBitmap(int32_t idx, bool FullResolution) override;
  void ReleaseBitmap(int32_t idx, bool SaveChanges) override;
  bool SetImageFromFile(int32_t idx, const String& FileName, int32_t SourceIndex, TIOFileType FileType) override;
  bool SetImageFromStream(int32_t idx, TStream* Stream, int32_t SourceIndex, TIOFileType FileType) override;
  const TIEMIOImageNotifyEvent& OnImageLoaded() const override { return fOnImageLoaded; }
  void LockPaint() override { ++fLock; }
  void UnlockPaint() override;
  void SetProgressTask(TIETask) override {}
  void IOUpdate() override { Rebuild(); }
  bool IsMView() const override { return true; }
  void AddBitmapChangeHandler(TVazuzAdMIO* MIO) override;
  void RemoveBitmapChangeHandler(TVazuzAdMIO* MIO) override;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  // What a frame shows and, for an archive entry, where it came from.
  struct TFrameInfo {
    String Top, Info, Bottom;
    String FileName;
    int64_t FileSize = 0;
    TDateTime CreateDate = 0, EditDate = 0;
    bool Tagged = false;
    int32_t Tag = 0;
  };
  // Frame idx's record, grown to the frame count; null for an index out of
  // range.
  TFrameInfo* FrameInfo(int32_t idx);
  const TFrameInfo* FrameInfo(int32_t idx) const;
  bool ValidIndex(int32_t idx) const { return idx >= 0 && idx < fFrames.Count(); }
  // Whether frame idx's pixels are still in its file, read when first asked
  // for (a page of a document read on demand).
  bool FrameInFile(int32_t idx);
  // That frame's parameters when they give its size; null otherwise.
  const TIOParams* ParamsOfFrameInFile(int32_t idx);
  // The thumbnails drawn again from the frames (after loads and edits).
  void Rebuild();
  // The item's texts and thumbnail. A frame whose pixels are still in its
  // file (a page of a document read on demand) keeps an empty box until it
  // comes in sight, unless Draw asks for it now.
  void RefreshItem(int32_t idx, bool Draw = false);
  // Draws the waiting thumbnails that are in sight.
  void DrawThumbnailsInSight();
  void ApplyGrid();
  void PlayStep();

  TIEMultiBitmap fFrames;
  std::unique_ptr<TVazuzAdMIO> fMIO;
  std::vector<TFrameInfo> fInfo;
  std::vector<TVazuzAdMIO*> fHandlers;
  TIEMIOImageNotifyEvent fOnImageLoaded;
  String fLastError;
  int32_t fThumbWidth = 140;
  int32_t fThumbHeight = 140;
  int32_t fGridWidth = -1;
  int fLock = 0;
  bool fRebuilding = false;
  // Frames whose thumbnail waits to come in sight.
  std::vector<bool> fThumbWaiting;
  bool fDrawQueued = false;
  QTimer* fPlayTimer = nullptr;
};
