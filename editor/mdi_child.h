// One Editor document window: the image view, and for multi-page files the
// page strip with its pages panel. It keeps its caption (document_caption.h),
// knows whether the document has unsaved changes and asks before they are
// lost.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TMainForm;
class TOptionsForm;
class TVazuzAdMView;
class TVazuzAdView;

class TMDIChild : public QWidget {
  Q_OBJECT
  // The page strip's pages in order, each its top and info text, joined by
  // "|".
  Q_PROPERTY(QString Pages READ PageTexts)
 public:
  TMDIChild(TMainForm* Main, const TOptionsForm& Options, QWidget* Parent = nullptr);
  ~TMDIChild() override;

  TVazuzAdView* VazuzAdView1 = nullptr;
  TVazuzAdMView* VazuzAdMView1 = nullptr;
  QScrollArea* RightPanel = nullptr;
  QSpinBox* FrameDelayEdit = nullptr;
  QPushButton *PlayButton = nullptr, *PreviousFrameButton = nullptr, *NextFrameButton = nullptr;
  QPushButton *UpdatePageButton = nullptr, *AddPageButton = nullptr, *DeletePageButton = nullptr,
              *CopyPageButton = nullptr, *PastePageButton = nullptr, *MoveUpButton = nullptr, *MoveDownButton = nullptr;

  // The document has changes that are not saved.
  bool Changed = false;
  // The EXIF orientation its file was stored with (the picture is shown
  // turned upright by it); 0 when the file named none.
  int32_t StoredOrientation = 0;
  // The selected page's delay as it was when the page was selected.
  String CurrentFrameDelay;

  bool PagesShown() const;
  void SetPagesShown(bool Shown);
  // The document's name read back from the caption.
  String DocumentName() const;
  // Rebuilds the caption with the view's size and zoom.
  void UpdateDocumentCaption();
  // Shows page Index of the strip in the view.
  void VazuzAdMView1ImageSelect(int32_t Index);
  // Labels every page "Image " and its number, with its size.
  void RelabelPages();
  // The pages panel's commands.
  void AddPageButtonClick();
  void DeletePageButtonClick();
  void UpdatePageButtonClick();
  // The view's whole image to the clipboard; a pasteable clipboard image
  // into the view, then into the selected page.
  void CopyPageButtonClick();
  void PastePageButtonClick();
  void MovePage(int32_t Delta);
  String PageTexts() const;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ApplyOptions(const TOptionsForm& Options);
  // The wheel zooms (inverted) or scrolls vertically.
  void SetWheelZooms(bool Zooms);
  void FrameDelayEditChange(int Value);
  bool MakeActive();
  TMainForm* fMain;
  bool fSelectingPage = false;
};
