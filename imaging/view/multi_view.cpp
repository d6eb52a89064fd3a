// The thumbnail view of the frames of one image.
#include "imaging/view/multi_view.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/image_info.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

constexpr int kTextLines = 3;
constexpr int32_t kDefaultDelayMs = 100;
// A delay shorter than this plays as fast as a screen can show anyway.
constexpr int32_t kMinDelayMs = 20;

}  // namespace

TVazuzAdMView::TVazuzAdMView(QWidget* Parent) : QListWidget(Parent) {
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWrapping(true);
  setUniformItemSizes(true);
  setWordWrap(true);
  fFrames.SetParamsEnabled(true);
  fMIO = std::make_unique<TVazuzAdMIO>();
  fMIO->SetAttachedMView(this);
  fPlayTimer = new QTimer(this);
  fPlayTimer->setSingleShot(true);
  connect(fPlayTimer, &QTimer::timeout, this, [this] { PlayStep(); });
  connect(this, &QListWidget::currentRowChanged, this, [this](int Row) {
    if (fRebuilding || Row < 0) return;
    if (OnImageSelect) OnImageSelect(this, Row);
  });
  ApplyGrid();
}

TVazuzAdMView::~TVazuzAdMView() {
  fPlayTimer->stop();
  // The component forgets the view before the frames go.
  if (fMIO) fMIO->SetAttachedMView(nullptr);
  for (TVazuzAdMIO* mio : std::vector<TVazuzAdMIO*>(fHandlers)) mio->ViewBitmapChanged(this, 1);
  fMIO.reset();
}

TIEBitmap* TVazuzAdMView::ImageBitmap(int32_t idx) { return ValidIndex(idx) ? fFrames.GetTIEBitmap(idx) : nullptr; }
int32_t TVazuzAdMView::ImageWidth(int32_t idx) { return ValidIndex(idx) ? fFrames.ImageWidth(idx) : 0; }
int32_t TVazuzAdMView::ImageHeight(int32_t idx) { return ValidIndex(idx) ? fFrames.ImageHeight(idx) : 0; }

bool TVazuzAdMView::FrameInFile(int32_t idx) {
  const TIEImageInfo* info = fFrames.GetImageInfo(idx);
  return info != nullptr && info->image == nullptr && !info->Filename.isEmpty();
}

// A frame still in its file (a page of a document read on demand) has its
// size in its parameters; asking the container would read the frame.
const TIOParams* TVazuzAdMView::ParamsOfFrameInFile(int32_t idx) {
  if (!FrameInFile(idx)) return nullptr;
  const TIOParams* params = fFrames.Params(idx);
  return params != nullptr && params->Width() > 0 && params->Height() > 0 ? params : nullptr;
}

int32_t TVazuzAdMView::ImageOriginalWidth(int32_t idx) {
  if (!ValidIndex(idx)) return 0;
  if (const TIOParams* params = ParamsOfFrameInFile(idx)) return params->Width();
  const int32_t w = fFrames.GetImageOriginalWidth(idx);
  return w > 0 ? w : fFrames.ImageWidth(idx);
}

int32_t TVazuzAdMView::ImageOriginalHeight(int32_t idx) {
  if (!ValidIndex(idx)) return 0;
  if (const TIOParams* params = ParamsOfFrameInFile(idx)) return params->Height();
  const int32_t h = fFrames.GetImageOriginalHeight(idx);
  return h > 0 ? h : fFrames.ImageHeight(idx);
}

int32_t TVazuzAdMView::ImageDelayTime(int32_t idx) {
  if (!ValidIndex(idx)) return kDefaultDelayMs;
  TIOParams* params = fFrames.Params(idx);
  if (params != nullptr && params->GIF_DelayTime > 0) return std::max(kMinDelayMs, params->GIF_DelayTime * 10);
  const double stored = fFrames.GetImageDelayTime(idx);
  if (stored > 0) return std::max(kMinDelayMs, int32_t(std::min(stored, 60000.0)));
  return kDefaultDelayMs;
}

bool TVazuzAdMView::LoadFromFile(const String& FileName) {
  SetPlaying(false);
  Clear();
  fLastError.clear();
  bool ok = false;
  try {
    ok = fMIO->LoadFromFile(FileName, true);
    if (!ok) fLastError = fMIO->LastError();
  } catch (const std::exception& e) {
    ok = false;
    fLastError = QString::fromLocal8Bit(e.what());
  }
  if (!ok || fFrames.Count() == 0) {
    Clear();
    if (fLastError.isEmpty()) fLastError = QStringLiteral("the file holds no frame that can be read");
    return false;
  }
  fInfo.resize(size_t(fFrames.Count()));
  Rebuild();
  return true;
}

void TVazuzAdMView::Clear() {
  SetPlaying(false);
  fFrames.Clear();
  fInfo.clear();
  Rebuild();
}

void TVazuzAdMView::InsertImage(int32_t idx, TIEBitmap* Bitmap) {
  if (Bitmap == nullptr || idx < 0 || idx > fFrames.Count()) return;
  fFrames.InsertImage(idx, Bitmap);
  fInfo.insert(fInfo.begin() + idx, TFrameInfo{});
  Rebuild();
}

void TVazuzAdMView::DeleteFrame(int32_t idx) {
  if (!ValidIndex(idx)) return;
  const int32_t selected = SelectedImage();
  fFrames.DeleteImage(idx);
  if (size_t(idx) < fInfo.size()) fInfo.erase(fInfo.begin() + idx);
  Rebuild();
  if (selected >= 0 && fFrames.Count() > 0) SetSelectedImage(std::min(selected, fFrames.Count() - 1));
}

void TVazuzAdMView::MoveImage(int32_t idx, int32_t Destination) {
  if (!ValidIndex(idx) || !ValidIndex(Destination) || idx == Destination) return;
  const bool wasSelected = SelectedImage() == idx;
  fFrames.MoveImage(idx, Destination);
  fInfo.resize(size_t(fFrames.Count()));
  const TFrameInfo moved = fInfo[size_t(idx)];
  fInfo.erase(fInfo.begin() + idx);
  fInfo.insert(fInfo.begin() + Destination, moved);
  Rebuild();
  if (wasSelected) SetSelectedImage(Destination);
}

void TVazuzAdMView::SetImageTopText(int32_t idx, const String& Value) {
  if (!ValidIndex(idx)) return;
  fInfo.resize(size_t(fFrames.Count()));
  fInfo[size_t(idx)].Top = Value;
  RefreshItem(idx);
}

void TVazuzAdMView::SetImageInfoText(int32_t idx, const String& Value) {
  if (!ValidIndex(idx)) return;
  fInfo.resize(size_t(fFrames.Count()));
  fInfo[size_t(idx)].Info = Value;
  RefreshItem(idx);
}

void TVazuzAdMView::SetImageBottomText(int32_t idx, const String& Value) {
  if (!ValidIndex(idx)) return;
  fInfo.resize(size_t(fFrames.Count()));
  fInfo[size_t(idx)].Bottom = Value;
  RefreshItem(idx);
}

TVazuzAdMView::TFrameInfo* TVazuzAdMView::FrameInfo(int32_t idx) {
  if (!ValidIndex(idx)) return nullptr;
  fInfo.resize(size_t(fFrames.Count()));
  return &fInfo[size_t(idx)];
}

const TVazuzAdMView::TFrameInfo* TVazuzAdMView::FrameInfo(int32_t idx) const {
  return idx >= 0 && size_t(idx) < fInfo.size() ? &fInfo[size_t(idx)] : nullptr;
}

void TVazuzAdMView::SetImageFileName(int32_t idx, const String& Value) {
  if (TFrameInfo* f = FrameInfo(idx)) f->FileName = Value;
}
void TVazuzAdMView::SetImageFileSize(int32_t idx, int64_t Value) {
  if (TFrameInfo* f = FrameInfo(idx)) f->FileSize = Value;
}
void TVazuzAdMView::SetImageCreateDate(int32_t idx, TDateTime Value) {
  if (TFrameInfo* f = FrameInfo(idx)) f->CreateDate = Value;
}
void TVazuzAdMView::SetImageEditDate(int32_t idx, TDateTime Value) {
  if (TFrameInfo* f = FrameInfo(idx)) f->EditDate = Value;
}
void TVazuzAdMView::SetImageTag(int32_t idx, int32_t Value) {
  if (TFrameInfo* f = FrameInfo(idx)) f->Tagged = true, f->Tag = Value;
}

String TVazuzAdMView::ImageFileName(int32_t idx) const {
  const TFrameInfo* f = FrameInfo(idx);
  return f ? f->FileName : String();
}
int64_t TVazuzAdMView::ImageFileSize(int32_t idx) const {
  const TFrameInfo* f = FrameInfo(idx);
  return f ? f->FileSize : 0;
}
TDateTime TVazuzAdMView::ImageCreateDate(int32_t idx) const {
  const TFrameInfo* f = FrameInfo(idx);
  return f ? f->CreateDate : 0;
}
TDateTime TVazuzAdMView::ImageEditDate(int32_t idx) const {
  const TFrameInfo* f = FrameInfo(idx);
  return f ? f->EditDate : 0;
}
int32_t TVazuzAdMView::ImageTag(int32_t idx) const {
  const TFrameInfo* f = FrameInfo(idx);
  return f && f->Tagged ? f->Tag : idx;
}

String TVazuzAdMView::ImageTopText(int32_t idx) const {
  return idx >= 0 && size_t(idx) < fInfo.size() ? fInfo[size_t(idx)].Top : String();
}
String TVazuzAdMView::ImageInfoText(int32_t idx) const {
  return idx >= 0 && size_t(idx) < fInfo.size() ? fInfo[size_t(idx)].Info : String();
}
String TVazuzAdMView::ImageBottomText(int32_t idx) const {
  return idx >= 0 && size_t(idx) < fInfo.size() ? fInfo[size_t(idx)].Bottom : String();
}

int32_t TVazuzAdMView::SelectedImage() const {
  const int row = currentRow();
  return row >= 0 && row < fFrames.Count() && currentItem() != nullptr && currentItem()->isSelected() ? row : -1;
}

void TVazuzAdMView::SetSelectedImage(int32_t idx) {
  if (!ValidIndex(idx)) return;
  if (currentRow() == idx && SelectedImage() == idx) {
    // Selecting the selected frame again shows it again.
    if (OnImageSelect) OnImageSelect(this, idx);
    return;
  }
  setCurrentRow(idx, QItemSelectionModel::ClearAndSelect);
  scrollToItem(item(idx));
}

void TVazuzAdMView::SeekBy(int32_t Delta) {
  const int32_t count = fFrames.Count();
  if (count == 0) return;
  const int32_t from = SelectedImage();
  const int32_t to = from < 0 ? 0 : std::clamp(from + Delta, 0, count - 1);
  SetSelectedImage(to);
}

void TVazuzAdMView::SetThumbWidth(int32_t Value) {
  fThumbWidth = std::clamp(Value, 1, 4096);
  ApplyGrid();
  Rebuild();
}

void TVazuzAdMView::SetThumbHeight(int32_t Value) {
  fThumbHeight = std::clamp(Value, 1, 4096);
  ApplyGrid();
  Rebuild();
}

void TVazuzAdMView::SetGridWidth(int32_t Value) {
  fGridWidth = Value <= 0 ? -1 : Value;
  ApplyGrid();
}

bool TVazuzAdMView::Playing() const { return fPlayTimer->isActive(); }

void TVazuzAdMView::SetPlaying(bool Value) {
  if (!Value) {
    fPlayTimer->stop();
    return;
  }
  if (fFrames.Count() < 2) return;
  if (SelectedImage() < 0) SetSelectedImage(0);
  fPlayTimer->start(ImageDelayTime(SelectedImage()));
}

void TVazuzAdMView::PlayStep() {
  const int32_t count = fFrames.Count();
  if (count < 2) return;
  const int32_t next = (std::max(0, SelectedImage()) + 1) % count;
  SetSelectedImage(next);
  fPlayTimer->start(ImageDelayTime(next));
}

int32_t TVazuzAdMView::MultiSelectedImagesCount() const { return SelectedImage() >= 0 ? 1 : 0; }
int32_t TVazuzAdMView::MultiSelectedImages(int32_t i) const { return i == 0 ? SelectedImage() : -1; }

void TVazuzAdMView::InsertImageEx(int32_t idx, bool) {
  if (idx < 0 || idx > fFrames.Count()) idx = fFrames.Count();
  fFrames.InsertImage(idx);
  if (size_t(idx) <= fInfo.size()) fInfo.insert(fInfo.begin() + idx, TFrameInfo{});
  if (fLock == 0) Rebuild();
}

void TVazuzAdMView::DeleteImage(int32_t idx) { DeleteFrame(idx); }

void TVazuzAdMView::SetIEBitmapEx(int32_t idx, TIEBitmap* Bitmap) {
  if (!ValidIndex(idx) || Bitmap == nullptr) return;
  fFrames.SetImage(idx, Bitmap);
  if (fLock == 0) RefreshItem(idx);
}

void TVazuzAdMView::CopyToIEBitmap(int32_t idx, TIEBitmap* Bitmap) {
  if (ValidIndex(idx) && Bitmap != nullptr) fFrames.CopyToIEBitmap(idx, Bitmap);
}

TIEBitmap* TVazuzAdMView::GetTIEBitmap(int32_t idx, bool) { return ImageBitmap(idx); }

void TVazuzAdMView::ReleaseBitmap(int32_t idx, bool SaveChanges) {
  if (!ValidIndex(idx)) return;
  fFrames.ReleaseBitmap(idx, SaveChanges);
  if (SaveChanges && fLock == 0) RefreshItem(idx);
}

bool TVazuzAdMView::SetImageFromFile(int32_t idx, const String& FileName, int32_t SourceIndex, TIOFileType FileType) {
  if (!ValidIndex(idx)) return false;
  const bool ok = fFrames.SetImage(idx, FileName, SourceIndex, FileType);
  if (fLock == 0) RefreshItem(idx);
  return ok;
}

bool TVazuzAdMView::SetImageFromStream(int32_t idx, TStream* Stream, int32_t SourceIndex, TIOFileType FileType) {
  if (!ValidIndex(idx)) return false;
  const bool ok = fFrames.SetImage(idx, Stream, SourceIndex, FileType);
  if (fLock == 0) RefreshItem(idx);
  return ok;
}

void TVazuzAdMView::UnlockPaint() {
  if (fLock > 0 && --fLock == 0) Rebuild();
}

void TVazuzAdMView::AddBitmapChangeHandler(TVazuzAdMIO* MIO) {
  if (MIO != nullptr && std::find(fHandlers.begin(), fHandlers.end(), MIO) == fHandlers.end()) fHandlers.push_back(MIO);
}

void TVazuzAdMView::RemoveBitmapChangeHandler(TVazuzAdMIO* MIO) { std::erase(fHandlers, MIO); }

void TVazuzAdMView::resizeEvent(QResizeEvent* Event) {
  QListWidget::resizeEvent(Event);
  ApplyGrid();
}

void TVazuzAdMView::paintEvent(QPaintEvent* Event) {
  QListWidget::paintEvent(Event);
  // What came in sight (a scroll, a resize, the first showing) is drawn
  // after this paint: changing items while the view paints them is not safe.
  if (fDrawQueued || std::find(fThumbWaiting.begin(), fThumbWaiting.end(), true) == fThumbWaiting.end()) return;
  fDrawQueued = true;
  QTimer::singleShot(0, this, [this] {
    fDrawQueued = false;
    DrawThumbnailsInSight();
  });
}

void TVazuzAdMView::DrawThumbnailsInSight() {
  if (fLock > 0 || !isVisible()) return;
  const QRect sight = viewport()->rect();
  for (int32_t i = 0; i < int32_t(fThumbWaiting.size()) && i < count(); ++i)
    if (fThumbWaiting[size_t(i)] && visualItemRect(item(i)).intersects(sight)) RefreshItem(i, true);
}

void TVazuzAdMView::ApplyGrid() {
  const int textHeight = fontMetrics().lineSpacing() * kTextLines;
  setIconSize(QSize(fThumbWidth, fThumbHeight));
  const int cellW = fThumbWidth + 12;
  setGridSize(QSize(cellW, fThumbHeight + textHeight + 12));
  if (fGridWidth > 0) {
    // A fixed number of columns: the view is as wide as they are, or
    // scrolls sideways when it is narrower.
    const int width = fGridWidth * cellW + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    setMinimumWidth(std::min(width, 4000));
  } else {
    setMinimumWidth(0);
  }
}

void TVazuzAdMView::RefreshItem(int32_t idx, bool Draw) {
  QListWidgetItem* it = item(idx);
  if (it == nullptr || !ValidIndex(idx)) return;
  fInfo.resize(size_t(fFrames.Count()));
  fThumbWaiting.resize(size_t(fFrames.Count()));
  const TFrameInfo& t = fInfo[size_t(idx)];
  QStringList lines;
  for (const String& s : {t.Top, t.Info, t.Bottom})
    if (!s.isEmpty()) lines << s;
  it->setText(lines.join(u'\n'));
  // Drawing every page of a document of hundreds at load took seconds and
  // the pages' pixels; a page read on demand is drawn once it is in sight.
  fThumbWaiting[size_t(idx)] = FrameInFile(idx) && !Draw;
  QImage thumb;
  if (!fThumbWaiting[size_t(idx)]) {
    try {
      TIEBitmap* bmp = fFrames.GetTIEBitmap(idx);
      if (bmp != nullptr && bmp->Width() > 0 && bmp->Height() > 0) {
        TBitmap frame;
        bmp->CopyToTBitmap(&frame, false);
        thumb = frame.AsQImage().scaled(fThumbWidth, fThumbHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      }
      fFrames.ReleaseBitmap(idx, false);
    } catch (const std::exception&) {
      thumb = QImage();
    }
  }
  if (thumb.isNull()) {
    // A frame that cannot be drawn, or is not drawn yet, shows an empty box.
    thumb = QImage(std::max(1, fThumbWidth), std::max(1, fThumbHeight), QImage::Format_RGB32);
    thumb.fill(Qt::lightGray);
  }
  it->setIcon(QIcon(QPixmap::fromImage(thumb)));
}

void TVazuzAdMView::Rebuild() {
  if (fLock > 0) return;
  fRebuilding = true;
  const int32_t selected = currentRow();
  clear();
  fInfo.resize(size_t(fFrames.Count()));
  fThumbWaiting.assign(size_t(fFrames.Count()), false);
  for (int32_t i = 0; i < fFrames.Count(); ++i) {
    auto* it = new QListWidgetItem(this);
    it->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    RefreshItem(i);
  }
  if (selected >= 0 && selected < fFrames.Count()) setCurrentRow(selected, QItemSelectionModel::ClearAndSelect);
  fRebuilding = false;
}
