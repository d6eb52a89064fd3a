// The desktop cover: black borderless windows over every monitor but the
// one that shows the show, so only the show is seen ("Hide" of the desktop
// menu). One window per monitor, since window managers place a window that
// spans monitors as they please.
#pragma once

#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

class QScreen;

class TVeloraDesktop : public QObject {
  Q_OBJECT
 public:
  explicit TVeloraDesktop(QObject* Parent = nullptr);
  ~TVeloraDesktop() override;

  // Covers every screen but Shown (null: all of them); a second call
  // follows the screens as they are now.
  void ShowCover(QScreen* Shown);
  void CloseCover();
  bool Showing() const { return !fWindows.empty(); }
  // The cover windows now showing.
  std::vector<QWidget*> Windows() const;

 private:
  std::vector<std::unique_ptr<QWidget>> fWindows;
};

// The one desktop cover, created on first use and owned by Owner.
TVeloraDesktop* GetVeloraDesktop(QObject* Owner);
