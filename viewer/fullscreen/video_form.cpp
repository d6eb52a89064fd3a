// The video window.
#include "viewer/fullscreen/video_form.h"

#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/full_screen_host.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

// The room the window keeps around the video for its bars and frame.
constexpr int kVideoMargin = 70;
// A file whose first frame has not come by then is given up, with a
// message: the media framework can stay loading a damaged file for ever.
constexpr int kStartTimeoutMs = 10000;

TVideoCanvas::TVideoCanvas(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(32, 32);
}

void TVideoCanvas::SetFrame(const QImage& Frame) {
  fFrame = Frame;
  update();
}

void TVideoCanvas::Clear() {
  fFrame = QImage();
  update();
}

void TVideoCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (fFrame.isNull()) return;
  QSize fitted = fFrame.size().scaled(size(), Qt::KeepAspectRatio);
  if (fFrame.width() <= width() && fFrame.height() <= height()) fitted = fFrame.size();
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, fFrame);
}

TVideoForm::TVideoForm(TCompanionWindows* Windows, QWidget* Parent) : QWidget(Parent, Qt::Window), fWindows(Windows) {
  setObjectName(QStringLiteral("VideoForm"));
  setWindowTitle(QStringLiteral("Video"));
  setWindowModality(Qt::ApplicationModal);
  resize(617, 312);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;
  auto button = [this, bar](const char* Name, const String& Caption) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(Caption);
    bar->addWidget(b);
    return b;
  };
  PlayButton = button("PlayButton", QStringLiteral("P&lay"));
  PauseButton = button("PauseButton", QStringLiteral("&Pause"));
  StopButton = button("StopButton", QStringLiteral("&Stop"));
  bar->addSpacing(8);
  CloseButton = button("CloseButton", QStringLiteral("Clos&e"));
  bar->addStretch(1);
  layout->addLayout(bar);
  Image1 = new TVideoCanvas(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  layout->addWidget(Image1, 1);
  ErrorLabel = new QLabel(this);
  ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
  ErrorLabel->setWordWrap(true);
  ErrorLabel->hide();
  layout->addWidget(ErrorLabel);

  NewPlayer();
  fStartTimer = new QTimer(this);
  fStartTimer->setSingleShot(true);
  connect(fStartTimer, &QTimer::timeout, this, [this] {
    if (Connected() && !fSized && fPlayer->playbackState() == QMediaPlayer::PlayingState)
      Failed(QStringLiteral("the video did not start within %1 seconds").arg(kStartTimeoutMs / 1000));
  });
  connect(PlayButton, &QToolButton::clicked, this, [this] { PlayButtonClick(); });
  connect(PauseButton, &QToolButton::clicked, this, [this] { PauseButtonClick(); });
  connect(StopButton, &QToolButton::clicked, this, [this] { StopButtonClick(); });
  connect(CloseButton, &QToolButton::clicked, this, [this] { close(); });
}

void TVideoForm::NewPlayer() {
  // A player for each file opened: one that played a file to its end can
  // stay loading the next one for ever.
  if (fPlayer != nullptr) {
    fPlayer->disconnect(this);
    fSink->disconnect(this);
    fPlayer->stop();
    fPlayer->deleteLater();
    fAudio->deleteLater();
    fSink->deleteLater();
  }
  fPlayer = new QMediaPlayer(this);
  fAudio = new QAudioOutput(this);
  fPlayer->setAudioOutput(fAudio);
  fSink = new QVideoSink(this);
  fPlayer->setVideoSink(fSink);
  connect(fSink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& Frame) { FrameArrived(Frame); });
  connect(fPlayer, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& Why) {
    Failed(Why.isEmpty() ? QStringLiteral("the video cannot be played") : Why);
  });
  connect(fPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus Status) {
    if (Status == QMediaPlayer::EndOfMedia) StopButtonClick();
    else if (Status == QMediaPlayer::InvalidMedia) Failed(QStringLiteral("the file holds no video that can be played"));
  });
}

TVideoForm::~TVideoForm() {
  fPlayer->stop();
  fPlayer->setSource(QUrl());
}

void TVideoForm::ShowFor(const String& FileName) {
  fRequested = FileName;
  fPlayOnShow = true;
  if (isVisible()) {
    StopButtonClick();
    PlayButtonClick();
    return;
  }
  show();
  raise();
  activateWindow();
}

void TVideoForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  setWindowTitle(QStringLiteral("Video"));
  if (fPlayOnShow) {
    fPlayOnShow = false;
    PlayButtonClick();
  }
}

bool TVideoForm::Connected() const { return !fPlayer->source().isEmpty(); }
bool TVideoForm::IsPlaying() const { return fPlayer->playbackState() == QMediaPlayer::PlayingState; }
qint64 TVideoForm::Duration() const { return fPlayer->duration(); }
qint64 TVideoForm::Position() const { return fPlayer->position(); }
String TVideoForm::ErrorText() const { return ErrorLabel->isVisible() || !ErrorLabel->text().isEmpty() ? ErrorLabel->text() : String(); }

void TVideoForm::PlayButtonClick() {
  if (Connected()) {
    fPlayer->play();
    return;
  }
  // The main window's selection, as it is now.
  String path = fRequested;
  const QStringList selected = fWindows->Host()->SelectedPaths();
  if (!selected.isEmpty()) path = selected.first();
  if (path.isEmpty()) return;
  fFileName = path;
  fFailed = false;
  ErrorLabel->clear();
  ErrorLabel->hide();
  Image1->Clear();
  fNativeSize = QSize();
  fSized = false;
  setWindowTitle(QStringLiteral("Playing: ") + QFileInfo(path).fileName());
  if (!QFileInfo(path).isFile()) {
    Failed(QStringLiteral("the file cannot be opened"));
    return;
  }
  NewPlayer();
  fPlayer->setSource(QUrl::fromLocalFile(path));
  fPlayer->setPosition(0);
  fPlayer->play();
  fStartTimer->start(kStartTimeoutMs);
}

void TVideoForm::PauseButtonClick() {
  if (Connected()) fPlayer->pause();
}

void TVideoForm::StopButtonClick() {
  fStartTimer->stop();
  fPlayer->stop();
  fPlayer->setPosition(0);
  // Closed, so that the next Play opens the selected file anew.
  fPlayer->setSource(QUrl());
}

void TVideoForm::FrameArrived(const QVideoFrame& Frame) {
  if (!Frame.isValid()) return;
  const QImage image = Frame.toImage();
  if (image.isNull()) return;
  if (!fSized) {
    fSized = true;
    fNativeSize = image.size();
    if (!isMaximized() && !isFullScreen())
      resize(image.width() + kVideoMargin, image.height() + kVideoMargin);
  }
  Image1->SetFrame(image);
}

void TVideoForm::Failed(const String& Why) {
  // The first reason stands: the player's later notices follow from it.
  if (fFailed) return;
  fFailed = true;
  ErrorLabel->setText(QStringLiteral("Cannot play ") + QFileInfo(fFileName).fileName() + QStringLiteral(": ") + Why);
  ErrorLabel->show();
  fPlayer->stop();
  fPlayer->setSource(QUrl());
}

void TVideoForm::closeEvent(QCloseEvent* Event) {
  StopButtonClick();
  QWidget::closeEvent(Event);
}
