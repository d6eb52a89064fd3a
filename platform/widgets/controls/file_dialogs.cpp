#include "platform/widgets/controls/file_dialogs.h"

#include "platform/widgets/dialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>

bool TBrowseForFolderDialog::Execute() {
  String folder = Directory;
  if (!ExecuteFolderDialog(folder, Title)) return false;
  Directory = folder;
  return true;
}

String TOpenImageDialog::DefaultImageFilter() {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  return QStringLiteral("All images|") + patterns.join(u';') + QStringLiteral("|All files|*.*");
}

bool TOpenImageDialog::Execute() {
  TFileDialogOptions options;
  options.Title = Title;
  options.Filter = AutoSetFilter ? DefaultImageFilter() : Filter.isEmpty() ? QStringLiteral("All files|*.*") : Filter;
  options.FilterIndex = FilterIndex;
  options.InitialDir = InitialDir;
  options.FileName = FileName;
  options.AllowMultiSelect = MultiSelect;
  fFiles.clear();
  const int32_t previewSize = PreviewSize;
  const bool preview = ShowPreview;
  const bool chosen = ExecuteOpenDialog(options, fFiles, [preview, previewSize](QFileDialog& dialog) {
    if (!preview) return;
    // Qt's own dialog is the one that can take a preview pane.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* layout = qobject_cast<QGridLayout*>(dialog.layout());
    if (layout == nullptr) return;
    auto* label = new QLabel(&dialog);
    label->setObjectName(QStringLiteral("Preview"));
    label->setFixedSize(previewSize, previewSize);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(label, 1, layout->columnCount(), layout->rowCount() - 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, label, [label, previewSize](const QString& path) {
      QImageReader reader(path);
      reader.setAutoTransform(true);
      const QSize size = reader.size();
      // Read only as much as the preview shows.
      if (size.isValid()) reader.setScaledSize(size.scaled(previewSize, previewSize, Qt::KeepAspectRatio));
      const QImage image = reader.read();
      if (image.isNull()) {
        label->setPixmap(QPixmap());
        label->setText(path.isEmpty() ? QString() : QStringLiteral("No preview"));
      } else {
        label->setPixmap(QPixmap::fromImage(image));
      }
    });
  });
  FilterIndex = options.FilterIndex;
  if (chosen) FileName = options.FileName;
  return chosen;
}
