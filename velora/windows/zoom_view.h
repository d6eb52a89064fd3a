// The zoom view: a borderless window with the image on screen at 1:1,
// scrolled by dragging, zoomed by "+" and "-".
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

class TVazuzAdView;
class TVeloraWindowHost;

class TZoomViewForm : public QDialog {
  Q_OBJECT
 public:
  explicit TZoomViewForm(TVeloraWindowHost& Host, QWidget* Parent = nullptr);

  TVazuzAdView* VazuzAdView1 = nullptr;
  // The image last loaded into the view.
  String ZoomImageName;

  // Loads FileName at 100 % unless it is the image loaded last (which
  // keeps its zoom and scroll position). False, after telling the user
  // why, when it cannot be read.
  bool LoadImage(const String& FileName);

 protected:
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // True when Event closes the window or zooms; it is then handled.
  bool HandleKey(QKeyEvent* Event);

  TVeloraWindowHost& fHost;
};

// The main window's "Zoom View": stops the show, loads the image on screen
// when it is not loaded yet and places the window over the main window's
// monitor. True when the window should be shown modally.
bool PrepareZoomView(TVeloraWindowHost& Host, TZoomViewForm& Form);

// The one zoom view, created on first use as a window owned by Owner.
TZoomViewForm* GetZoomViewForm(TVeloraWindowHost& Host, QWidget* Owner);
