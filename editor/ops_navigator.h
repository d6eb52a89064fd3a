// The navigator: a small window that always stays on top and shows the
// whole image of the active document with the part its window shows framed
// in red and yellow; a click or drag in it scrolls the document there.
#pragma once

#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/rtl_types.h"

#include <QPointer>
#include <QWidget>

class TMainForm;

class Tfnav : public QWidget {
  Q_OBJECT
  // The framed part in image pixels: "x,y,width,height" ("" unattached).
  Q_PROPERTY(QString Frame READ FrameText)
 public:
  Tfnav(TMainForm& Main);
  TVazuzAdView* VazuzAdView1 = nullptr;
  // Shows Source's image; null detaches.
  void Attach(TVazuzAdView* Source);
  TVazuzAdView* Source() const { return fSource; }
  // The part of the source image its window shows.
  TRect VisibleArea() const;
  String FrameText() const;
  // The first and second colour of the frame.
  TColor SelectionColor1 = clRed, SelectionColor2 = clYellow;

  // Tools > Navigator: shown and attached, or closed when showing.
  static void Navigator1Click(TMainForm& Main);
  // The menu item checked while the navigator shows, with its shortcut.
  static void SetUpMenuItem(TMainForm& Main);

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  // Copies the source image again when it changed since the last copy.
  void Refresh();
  void ScrollSourceTo(int32_t X, int32_t Y);
  TMainForm& fMain;
  QPointer<TVazuzAdView> fSource;
  String fCopied;
  TRect fShownArea{};
};
