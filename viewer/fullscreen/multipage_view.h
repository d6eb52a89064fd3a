// TMultipageviewForm1, the multi-page view: the frames of one multi-page or
// animated file as thumbnails, the frame chosen shown large (in the
// full-screen window while it shows, else in the main window's preview),
// the frames played as an animation, and the thumbnail size and the grid's
// columns set by the user. It stays on top of the other windows.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
class TCompanionWindows;
class TVazuzAdMView;

class TMultipageviewForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TMultipageviewForm1(TCompanionWindows* Windows, QWidget* Parent = nullptr);
  ~TMultipageviewForm1() override;

  // Every frame of FileName, each with its texts ("Image " and the index
  // from 0 above, width " x " height in it, the file name below). False,
  // with the reason told to the user, when the file holds no frame that
  // reads.
  bool LoadFrames(const String& FileName);
  // Moves the selection Delta frames on and shows the frame it reaches.
  void SeekFrame(int Delta);
  // Shows frame Index where it goes (see the class comment).
  void VazuzAdMView1ImageSelect(int Index);
  void PlayButtonClick();
  void AutoCheckBoxClick();

  TVazuzAdMView* VazuzAdMView1 = nullptr;
  QLineEdit* ColumnsEdit = nullptr;
  QCheckBox* AutoCheckBox = nullptr;
  QToolButton* PlayButton = nullptr;
  QSpinBox* ThumbWidthEdit = nullptr;
  QSpinBox* ThumbHeightEdit = nullptr;
  QToolButton* PreviousFrameButton = nullptr;
  QToolButton* NextFrameButton = nullptr;
  QToolButton* CloseButton = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TCompanionWindows* fWindows;
  String fFileName;
};
