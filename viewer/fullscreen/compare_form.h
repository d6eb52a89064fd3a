// TCompareForm1, the Viewer's compare window: two images side by side, how
// much they differ (peak signal to noise ratio, mean squared error, its
// root, peak and mean absolute error, whether they match and how alike they
// look), their histograms, one zoom for both, rotation of both, and copy,
// move or delete of either file.
//
// The opener loads both files (LoadImages) and shows the window; each
// showing measures again and fits both images. The window is modal: it
// blocks its opener while it shows, without blocking the caller.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QScrollBar;
class QStackedWidget;
class QToolBar;
class QToolButton;
class TFullScreenHost;
class THistogramBox;
class TShellFileOperations;
class TStatusBar;
class TVazuzAdView;
struct TFileOpResult;

class TCompareForm1 : public QDialog {
  Q_OBJECT
 public:
  explicit TCompareForm1(TFullScreenHost* Host, QWidget* Parent = nullptr);
  ~TCompareForm1() override;

  // Loads File1 into the left view and File2 into the right one and names
  // them in the status bar. False, with "Cannot show NAME: why" in Error,
  // when either holds no image that can be shown; the views then keep
  // nothing of a half-done opening.
  bool LoadImages(const String& File1, const String& File2, String& Error);
  const String& CompareFile1() const { return fFile1; }
  const String& CompareFile2() const { return fFile2; }

  // Measures the right image against the left one, resampling the right
  // one to the left one's size first when they differ.
  void Button1Click();
  void GaugeBar1Change();
  void SetZoomPreset(int Percent);
  void RotateCWButtonClick();
  void RotateCCWButtonClick();
  void ViewImage1Click();
  void ViewImage2Click();
  void ViewBothImagesClick();
  void ViewHistogramsClick();
  void CopyImage(int Side);
  void MoveImage(int Side);
  void DeleteImage(int Side);
  // True while a copy, move or delete is running.
  bool Busy() const;

  QToolBar* ToolBar1 = nullptr;
  QAction* RotateCWButton = nullptr;
  QAction* RotateCCWButton = nullptr;
  QScrollBar* GaugeBar1 = nullptr;
  QMenu* ZoomPopupMenu1 = nullptr;
  QAction* ViewImage1 = nullptr;
  QAction* ViewImage2 = nullptr;
  QAction* ViewBothImages = nullptr;
  QAction* ViewHistograms = nullptr;
  QAction* CloseButton = nullptr;
  QToolButton* CopyMoveDeleteButton1 = nullptr;
  QToolButton* CopyMoveDeleteButton2 = nullptr;
  QMenu* Image1PopupMenu = nullptr;
  QMenu* Image2PopupMenu = nullptr;
  TVazuzAdView* VazuzAdView1 = nullptr;
  TVazuzAdView* VazuzAdView2 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  THistogramBox* HistogramBox1 = nullptr;
  THistogramBox* HistogramBox2 = nullptr;
  QMenu* HistogramPopupMenu1 = nullptr;
  QAction* ChannelRGBGray1 = nullptr;
  QAction* ChannelRed1 = nullptr;
  QAction* ChannelGreen1 = nullptr;
  QAction* ChannelBlue1 = nullptr;
  QAction* ChannelAll1 = nullptr;
  QAction* StyleBars1 = nullptr;
  QAction* StyleLines1 = nullptr;
  // The value labels: ratio, squared error, its root, peak and mean
  // absolute error, match and equality.
  QLabel* Label4 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label14 = nullptr;
  QLabel* Label16 = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void BuildWindow();
  QMenu* MakeFileMenu(int Side);
  void WriteStatus(int Side, double Zoom);
  // Turns both images (counter-clockwise degrees); the files stay as they are.
  void RotateBoth(double Angle);
  void ShowHistogramBoxes();
  void SetChannel(QAction* Chosen);
  void SetStyle(QAction* Chosen);
  void StartFileOperation(int Side, int Kind, const String& Folder);
  void FileOperationFinished(const TFileOpResult& Result);
  TVazuzAdView* View(int Side) const { return Side == 1 ? VazuzAdView1 : VazuzAdView2; }
  const String& File(int Side) const { return Side == 1 ? fFile1 : fFile2; }

  TFullScreenHost* fHost;
  TShellFileOperations* fFileOps = nullptr;
  QStackedWidget* fPanel4 = nullptr;
  QWidget* fToolBar3 = nullptr;
  String fFile1;
  String fFile2;
  // 1, 2 or 0 (both): which image the layout shows.
  int fShown = 0;
};
