// The open and save dialogs with the library's preview.
#include "imaging/view/image_file_dialogs.h"

#include "imaging/metadata/io_params.h"
#include "imaging/view/hidden_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/widgets/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

// A preview decodes no more than this: a huge picture is described, not shown.
constexpr int64_t kMaxPreviewPixels = 64LL * 1000 * 1000;
constexpr int32_t kPreviewEdge = 200;

TIEImageFileDialogs gDialogs;

TFileDialogOptions OptionsOf(const TIEFileDialogRequest& Request) {
  TFileDialogOptions options;
  options.Title = Request.Title;
  options.Filter = Request.Filter;
  options.FilterIndex = Request.FilterIndex;
  options.InitialDir = Request.InitialDir;
  options.FileName = Request.FileName;
  options.AllowMultiSelect = Request.MultiSelect;
  options.OverwritePrompt = Request.OverwritePrompt;
  return options;
}

// Adds the preview pane to Qt's own dialog; the frame the user picks goes to Frame.
void AddPreviewPane(QFileDialog& Dialog, const std::shared_ptr<int32_t>& Frame) {
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* layout = qobject_cast<QGridLayout*>(Dialog.layout());
  if (layout == nullptr) return;
  auto* pane = new QWidget(&Dialog);
  auto* column = new QVBoxLayout(pane);
  auto* picture = new QLabel(pane);
  picture->setObjectName(QStringLiteral("Preview"));
  picture->setFixedSize(kPreviewEdge, kPreviewEdge);
  picture->setAlignment(Qt::AlignCenter);
  picture->setFrameShape(QFrame::StyledPanel);
  auto* text = new QLabel(pane);
  text->setObjectName(QStringLiteral("PreviewText"));
  text->setWordWrap(true);
  auto* frame = new QSpinBox(pane);
  frame->setObjectName(QStringLiteral("Frame"));
  frame->setPrefix(QStringLiteral("Frame "));
  frame->setEnabled(false);
  column->addWidget(picture);
  column->addWidget(text);
  column->addWidget(frame);
  column->addStretch();
  layout->addWidget(pane, 0, layout->columnCount(), layout->rowCount(), 1);
  QObject::connect(frame, qOverload<int>(&QSpinBox::valueChanged), pane, [Frame](int Value) { *Frame = Value; });
  QObject::connect(&Dialog, &QFileDialog::currentChanged, pane, [picture, text, frame](const QString& Path) {
    const TIEDialogPreview preview = QFileInfo(Path).isFile() ? IEDialogPreview(Path, kPreviewEdge) : TIEDialogPreview();
    picture->setPixmap(preview.Picture.isNull() ? QPixmap() : QPixmap::fromImage(preview.Picture));
    text->setText(preview.Text);
    frame->setValue(0);
    frame->setRange(0, std::max(0, preview.Frames - 1));
    frame->setEnabled(preview.Frames > 1);
  });
}

}  // namespace

TIEDialogPreview IEDialogPreview(const String& FileName, int32_t Edge) {
  TIEDialogPreview preview;
  TIEHiddenView view;
  TVazuzAdIO* io = view.IO();
  try {
    if (!io->ParamsFromFile(FileName)) {
      preview.Text = QStringLiteral("No preview: not an image the library reads");
      return preview;
    }
    const TIOParams* params = io->GetParams();
    const int64_t width = params->Width(), height = params->Height();
    preview.Frames = std::max<int32_t>(1, params->ImageCount());
    preview.Text = String::number(width) + QStringLiteral(" x ") + String::number(height);
    if (preview.Frames > 1) preview.Text += QStringLiteral(", ") + String::number(preview.Frames) + QStringLiteral(" frames");
    if (width <= 0 || height <= 0 || width * height > kMaxPreviewPixels) {
      preview.Text += QStringLiteral(" (too large to preview)");
      return preview;
    }
    if (!io->LoadFromFile(FileName) || view.IsEmpty()) {
      preview.Text = QStringLiteral("No preview: ") + io->LastError();
      return preview;
    }
  } catch (const std::exception& e) {
    preview.Text = QStringLiteral("No preview: ") + String::fromUtf8(e.what());
    return preview;
  }
  TBitmap bitmap;
  view.IEBitmap()->CopyToTBitmap(&bitmap, false);
  preview.Picture = bitmap.AsQImage().scaled(Edge, Edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return preview;
}

bool TIEImageFileDialogs::Execute(const TIEFileDialogRequest& Request, TIEFileDialogAnswer& Answer) {
  TFileDialogOptions options = OptionsOf(Request);
  if (Request.Save) {
    if (!ExecuteSaveDialog(options) || options.FileName.isEmpty()) return false;
    Answer.FileNames = {options.FileName};
    Answer.FilterIndex = options.FilterIndex;
    return true;
  }
  auto frame = std::make_shared<int32_t>(0);
  QStringList files;
  if (!ExecuteOpenDialog(options, files, [frame](QFileDialog& Dialog) { AddPreviewPane(Dialog, frame); }) ||
      files.isEmpty())
    return false;
  Answer.FileNames = files;
  Answer.FilterIndex = options.FilterIndex;
  Answer.SelectedFrame = *frame;
  return true;
}

void IEViewInitialization() { IESetFileDialogs(&gDialogs); }

void IEViewFinalization() { IESetFileDialogs(nullptr); }
