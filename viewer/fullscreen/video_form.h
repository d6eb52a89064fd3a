// TVideoForm, the Viewer's video window: plays one video file with its
// sound (Play, Pause, Stop, Close). Play after Pause goes on from where it
// stopped; Play after Stop, or after the end of the video, opens the main
// window's selected file anew from its start. A video that cannot be played
// says why in the window.
//
// The frames come through a video sink and are painted by the window itself,
// so that it shows the same on every platform plugin (X11, or none in the
// tests).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QImage>
#include <QSize>
#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QTimer;
class QToolButton;
class QVideoFrame;
class QVideoSink;
class TCompanionWindows;

// Paints the latest frame, fitted into the widget with its aspect kept.
class TVideoCanvas : public QWidget {
 public:
  explicit TVideoCanvas(QWidget* Parent = nullptr);
  void SetFrame(const QImage& Frame);
  const QImage& Frame() const { return fFrame; }
  void Clear();

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QImage fFrame;
};

class TVideoForm : public QWidget {
  Q_OBJECT
 public:
  explicit TVideoForm(TCompanionWindows* Windows, QWidget* Parent = nullptr);
  ~TVideoForm() override;

  // Shows the window (modally) and plays FileName.
  void ShowFor(const String& FileName);

  void PlayButtonClick();
  void PauseButtonClick();
  void StopButtonClick();

  // A file is open in the player (playing or paused).
  bool Connected() const;
  bool IsPlaying() const;
  // The file open, or opened last.
  const String& FileName() const { return fFileName; }
  // The video's own size, known once its first frame arrived (empty before).
  QSize NativeSize() const { return fNativeSize; }
  // Length and position in milliseconds, as the player reports them.
  qint64 Duration() const;
  qint64 Position() const;
  // Why the video could not be played; empty while nothing failed.
  String ErrorText() const;

  QToolButton* PlayButton = nullptr;
  QToolButton* PauseButton = nullptr;
  QToolButton* StopButton = nullptr;
  QToolButton* CloseButton = nullptr;
  TVideoCanvas* Image1 = nullptr;
  QLabel* ErrorLabel = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FrameArrived(const QVideoFrame& Frame);
  void Failed(const String& Why);
  void NewPlayer();

  TCompanionWindows* fWindows;
  QMediaPlayer* fPlayer = nullptr;
  QAudioOutput* fAudio = nullptr;
  QVideoSink* fSink = nullptr;
  QTimer* fStartTimer = nullptr;
  String fFileName;
  String fRequested;
  QSize fNativeSize;
  bool fSized = false;
  bool fPlayOnShow = false;
  bool fFailed = false;
};
