// Image window n (1 to 5): one view showing the entry selected in the main
// window's list, on a monitor of its own.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class TTesselineMain;
class TVazuzAdView;

class TScreenForm : public QWidget {
  Q_OBJECT
 public:
  TScreenForm(int32_t N, TTesselineMain* Main);
  ~TScreenForm() override;

  int32_t Number() const { return fN; }
  TVazuzAdView* Image1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* ImageWindowstoFullScreen1 = nullptr;
  // Says why the last load failed; hidden while an image shows.
  QLabel* LoadErrorLabel = nullptr;

  // Blanks the view, loads FileName sized to the view and shows the window.
  // False when the load failed; the label then holds the load's reason.
  bool ShowFile(const String& FileName);
  // The bounds the main window stores for this window.
  QRect Bounds() const;
  // Called by the main window's end before the windows go.
  void StorePlacement();

  void Image1Click();
  void ImageWindowstoFullScreen1Click();

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Loads fFileName sized to the view as it is now.
  bool LoadShown();
  bool HandleKeyDown(int Key, Qt::KeyboardModifiers Shift);
  bool HandleKeyUp(int Key);
  int32_t fN;
  TTesselineMain* fMain;
  bool fPlaced = false;
  String fFileName;   // the file shown
  QSize fLoadedFor;   // the view's size its load was sized for
};
