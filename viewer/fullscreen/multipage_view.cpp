// The multi-page view.
#include "viewer/fullscreen/multipage_view.h"

#include "imaging/view/multi_view.h"
#include "platform/widgets/base/cursors.h"
#include "platform/widgets/dialogs.h"
#include "viewer/fullscreen/big_picture.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/full_screen_host.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// A whole number typed into an edit; 0 when the text is none.
int TextNumber(const String& Text) {
  bool ok = false;
  const int value = Text.trimmed().toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

TMultipageviewForm1::TMultipageviewForm1(TCompanionWindows* Windows, QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), fWindows(Windows) {
  setObjectName(QStringLiteral("MultipageviewForm1"));
  setWindowTitle(QStringLiteral("Multipage View"));
  resize(327, 548);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout;
  outer->addLayout(top, 1);
  VazuzAdMView1 = new TVazuzAdMView(this);
  VazuzAdMView1->setObjectName(QStringLiteral("VazuzAdMView1"));
  VazuzAdMView1->SetThumbWidth(140);
  VazuzAdMView1->SetThumbHeight(140);
  VazuzAdMView1->SetGridWidth(-1);
  top->addWidget(VazuzAdMView1, 1);

  auto* right = new QWidget(this);
  right->setObjectName(QStringLiteral("RightPanel"));
  right->setFixedWidth(157);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  top->addWidget(right);

  auto* display = new QGroupBox(QStringLiteral(" Display "), right);
  display->setObjectName(QStringLiteral("DisplayGroupBox"));
  auto* displayLayout = new QVBoxLayout(display);
  auto* columnsRow = new QHBoxLayout;
  columnsRow->addWidget(new QLabel(QStringLiteral("Grid Columns:"), display));
  ColumnsEdit = new QLineEdit(QStringLiteral("1"), display);
  ColumnsEdit->setObjectName(QStringLiteral("ColumnsEdit"));
  ColumnsEdit->setToolTip(QStringLiteral("Choose Grid Column Count"));
  ColumnsEdit->setEnabled(false);
  columnsRow->addWidget(ColumnsEdit);
  displayLayout->addLayout(columnsRow);
  AutoCheckBox = new QCheckBox(QStringLiteral("Auto"), display);
  AutoCheckBox->setObjectName(QStringLiteral("AutoCheckBox"));
  AutoCheckBox->setToolTip(QStringLiteral("Choose Automatically Grid Column Count"));
  AutoCheckBox->setChecked(true);
  displayLayout->addWidget(AutoCheckBox);
  PlayButton = new QToolButton(display);
  PlayButton->setObjectName(QStringLiteral("PlayButton"));
  PlayButton->setText(QStringLiteral("Play"));
  PlayButton->setToolTip(QStringLiteral("Plays Animation"));
  PlayButton->setCheckable(true);
  displayLayout->addWidget(PlayButton);
  rightLayout->addWidget(display);

  auto* options = new QGroupBox(QStringLiteral(" Options "), right);
  options->setObjectName(QStringLiteral("OptionsGroupBox"));
  auto* optionsLayout = new QVBoxLayout(options);
  auto spin = [options, optionsLayout](const char* Name, const String& Caption) {
    optionsLayout->addWidget(new QLabel(Caption, options));
    auto* s = new QSpinBox(options);
    s->setObjectName(QString::fromLatin1(Name));
    s->setRange(100, 2400);
    s->setSingleStep(10);
    optionsLayout->addWidget(s);
    return s;
  };
  ThumbWidthEdit = spin("ThumbWidthEdit", QStringLiteral("Thumb Width"));
  ThumbHeightEdit = spin("ThumbHeightEdit", QStringLiteral("Thumb Height"));
  ThumbWidthEdit->setValue(VazuzAdMView1->ThumbWidth());
  ThumbHeightEdit->setValue(VazuzAdMView1->ThumbHeight());
  rightLayout->addWidget(options);

  auto* visible = new QGroupBox(QStringLiteral("Visible Frame"), right);
  visible->setObjectName(QStringLiteral("VisibleFrameGroupBox"));
  auto* visibleLayout = new QHBoxLayout(visible);
  PreviousFrameButton = new QToolButton(visible);
  PreviousFrameButton->setObjectName(QStringLiteral("PreviousFrameButton"));
  PreviousFrameButton->setArrowType(Qt::LeftArrow);
  PreviousFrameButton->setToolTip(QStringLiteral("Previous Frame"));
  NextFrameButton = new QToolButton(visible);
  NextFrameButton->setObjectName(QStringLiteral("NextFrameButton"));
  NextFrameButton->setArrowType(Qt::RightArrow);
  NextFrameButton->setToolTip(QStringLiteral("Next Frame"));
  visibleLayout->addWidget(PreviousFrameButton);
  visibleLayout->addWidget(NextFrameButton);
  rightLayout->addWidget(visible);
  rightLayout->addStretch(1);

  CloseButton = new QToolButton(this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setText(QStringLiteral("&Close"));
  CloseButton->setToolTip(QStringLiteral("Close Multipage View Window"));
  outer->addWidget(CloseButton, 0, Qt::AlignRight);

  VazuzAdMView1->OnImageSelect = [this](TVazuzAdMView*, int32_t idx) { VazuzAdMView1ImageSelect(idx); };
  connect(PlayButton, &QToolButton::clicked, this, [this] { PlayButtonClick(); });
  connect(AutoCheckBox, &QCheckBox::clicked, this, [this] { AutoCheckBoxClick(); });
  connect(ColumnsEdit, &QLineEdit::textChanged, this, [this](const QString& Text) {
    if (!AutoCheckBox->isChecked()) VazuzAdMView1->SetGridWidth(TextNumber(Text));
  });
  connect(ThumbWidthEdit, &QSpinBox::valueChanged, this, [this](int Value) { VazuzAdMView1->SetThumbWidth(Value); });
  connect(ThumbHeightEdit, &QSpinBox::valueChanged, this, [this](int Value) { VazuzAdMView1->SetThumbHeight(Value); });
  connect(PreviousFrameButton, &QToolButton::clicked, this, [this] { SeekFrame(-1); });
  connect(NextFrameButton, &QToolButton::clicked, this, [this] { SeekFrame(1); });
  connect(CloseButton, &QToolButton::clicked, this, [this] { close(); });
  VazuzAdMView1->installEventFilter(this);
  // "+" and "-" in the thumbnails make them larger and smaller.
  VazuzAdMView1->setFocusPolicy(Qt::StrongFocus);
}

TMultipageviewForm1::~TMultipageviewForm1() = default;

bool TMultipageviewForm1::LoadFrames(const String& FileName) {
  TCursorGuard busy;
  fFileName = FileName;
  if (!VazuzAdMView1->LoadFromFile(FileName)) {
    MessageDlg(QStringLiteral("\n\rSorry, cannot show the pages of ") + QFileInfo(FileName).fileName() +
                   QStringLiteral(": ") + VazuzAdMView1->LastError(),
               mtWarning, {mbOK});
    return false;
  }
  const String name = QFileInfo(FileName).fileName();
  for (int i = 0; i < VazuzAdMView1->ImageCount(); ++i) {
    VazuzAdMView1->SetImageTopText(i, QStringLiteral("Image ") + QString::number(i));
    VazuzAdMView1->SetImageInfoText(
        i, QString::number(VazuzAdMView1->ImageOriginalWidth(i)) + QStringLiteral(" x ") +
               QString::number(VazuzAdMView1->ImageOriginalHeight(i)));
    VazuzAdMView1->SetImageBottomText(i, name);
  }
  return true;
}

void TMultipageviewForm1::SeekFrame(int Delta) { VazuzAdMView1->SeekBy(Delta); }

void TMultipageviewForm1::VazuzAdMView1ImageSelect(int Index) {
  if (Index < 0 || Index >= VazuzAdMView1->ImageCount()) return;
  TCursorGuard busy;
  try {
    TIEBitmap* frame = VazuzAdMView1->ImageBitmap(Index);
    const int w = VazuzAdMView1->ImageWidth(Index), h = VazuzAdMView1->ImageHeight(Index);
    if (fWindows->BigPictureShowing()) {
      fWindows->GetBigPicture()->ShowFrame(frame, w, h);
    } else if (fWindows->Host()->ActiveTab() == 0) {
      fWindows->Host()->PreviewFrame(frame, w, h);
    }
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("\n\rSorry, cannot show the frame: ") + QString::fromLocal8Bit(e.what()), mtWarning, {mbOK});
  }
}

void TMultipageviewForm1::PlayButtonClick() {
  if (VazuzAdMView1->Playing()) {
    VazuzAdMView1->SetPlaying(false);
    PlayButton->setChecked(false);
    return;
  }
  VazuzAdMView1->SetPlaying(PlayButton->isChecked());
  // A single frame cannot play.
  if (!VazuzAdMView1->Playing()) PlayButton->setChecked(false);
}

void TMultipageviewForm1::AutoCheckBoxClick() {
  if (AutoCheckBox->isChecked()) {
    ColumnsEdit->setEnabled(false);
    VazuzAdMView1->SetGridWidth(-1);
  } else {
    ColumnsEdit->setEnabled(true);
    VazuzAdMView1->SetGridWidth(TextNumber(ColumnsEdit->text()));
  }
}

void TMultipageviewForm1::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  PlayButton->setChecked(false);
  VazuzAdMView1->SetPlaying(false);
  if (VazuzAdMView1->ImageCount() > 0) VazuzAdMView1->SetSelectedImage(0);
  VazuzAdMView1->setFocus();
}

void TMultipageviewForm1::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (Event->spontaneous()) return;
  VazuzAdMView1->Clear();
  if (fWindows->BigPictureShowing()) fWindows->GetBigPicture()->MultipageViewClosed();
  fWindows->Host()->MultipageViewClosed();
}

bool TMultipageviewForm1::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == VazuzAdMView1 && Event->type() == QEvent::KeyPress) {
    const String text = static_cast<QKeyEvent*>(Event)->text();
    const int step = text == QStringLiteral("+") ? 10 : text == QStringLiteral("-") ? -10 : 0;
    if (step != 0) {
      // The spin boxes keep their range, and the view follows them.
      ThumbWidthEdit->setValue(ThumbWidthEdit->value() + step);
      ThumbHeightEdit->setValue(ThumbHeightEdit->value() + step);
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}
