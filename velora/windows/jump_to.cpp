#include "velora/windows/jump_to.h"

#include "platform/rtl/sysutils.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/list_box.h"
#include "platform/widgets/dialogs.h"
#include "velora/windows/velora_window_host.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

int32_t FindJumpEntry(const QStringList& Entries, const String& Text, int32_t Start) {
  const String wanted = LowerCase(Text);
  for (int32_t i = std::max(Start, 0); i < Entries.size(); ++i) {
    const String& entry = Entries[i];
    // An empty entry has no position to start from, so nothing matches it.
    if (!entry.isEmpty() && LowerCase(entry).contains(wanted)) return i;
  }
  return -1;
}

int32_t JumpPreselection(int32_t Index, int32_t Count, const String& Direction) {
  int32_t row = -1;
  if (Direction.isEmpty()) {
    row = Index - 1;
  } else if (Direction == u"Down") {
    row = Index == 0 ? Count - 1 : Index - 1;
  } else if (Direction == u"Up") {
    if (Index == Count - 1) row = 0;
    else if (Index >= 0 && Index < Count - 1) row = Index + 1;
  }
  return row >= 0 && row < Count ? row : -1;
}

TJumpToForm::TJumpToForm(TVeloraWindowHost& Host, QWidget* Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowCloseButtonHint), fHost(Host) {
  setObjectName(QStringLiteral("JumpToForm"));
  setWindowTitle(QStringLiteral("Jump To Specific Image"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  SearchLabel = new QLabel(QStringLiteral("  Search:"), this);
  GoButton = new QToolButton(this);
  GoButton->setObjectName(QStringLiteral("GoButton"));
  GoButton->setText(QStringLiteral("&Go"));
  GoButton->setAutoRaise(true);
  top->addWidget(SearchLabel, 1);
  top->addWidget(GoButton);
  layout->addLayout(top);
  SearchEdit1 = new TEdit(this);
  SearchEdit1->setObjectName(QStringLiteral("SearchEdit1"));
  layout->addWidget(SearchEdit1);
  PicturesListBox = new TListBox(this);
  PicturesListBox->setObjectName(QStringLiteral("PicturesListBox"));
  layout->addWidget(PicturesListBox, 1);
  resize(520, 420);

  connect(SearchEdit1, &QLineEdit::textChanged, this, [this] { SearchChange(); });
  connect(GoButton, &QToolButton::clicked, this, [this] { Jump(); });
  PicturesListBox->OnDblClick = [this](TObject*) { Jump(); };
  PicturesListBox->OnKeyDown = [this](TObject*, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      Key = 0;
      Jump();
    }
  };
  SearchEdit1->installEventFilter(this);
}

bool TJumpToForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == SearchEdit1 && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Jump();
      return true;
    }
    if (key == Qt::Key_F3) {
      FindNext();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TJumpToForm::keyPressEvent(QKeyEvent* Event) {
  // Enter is the jump, never the dialog's default button; Esc closes.
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(Event);
}

void TJumpToForm::SelectAtTop(int32_t Row) {
  PicturesListBox->SetItemIndex(Row);
  PicturesListBox->SetTopIndex(Row);
}

void TJumpToForm::SearchChange() {
  const int32_t row = FindJumpEntry(PicturesListBox->ItemsList(), SearchEdit1->Text());
  if (row >= 0) SelectAtTop(row);
}

void TJumpToForm::FindNext() {
  const int32_t row = FindJumpEntry(PicturesListBox->ItemsList(), SearchEdit1->Text(), PicturesListBox->ItemIndex() + 1);
  if (row >= 0) SelectAtTop(row);
}

void TJumpToForm::Jump() {
  const int32_t p = PicturesListBox->ItemIndex();
  if (p < 0) return;
  const String direction = fHost.ChangeDirection();
  if (direction == u"Up") fHost.SetIndex(p + 1);
  else fHost.SetIndex(p - 1);
  if (!fHost.AutoStartShow() && fHost.TransitionIsEmpty()) {
    fHost.TransitionViewClick();
    fHost.SetIndex(p - 1);
  }
  fHost.TransitionViewClick();
  fHost.TransitionViewClick();
  close();
}

bool PrepareJumpTo(TVeloraWindowHost& Host, TJumpToForm& Form) {
  const QStringList pictures = Host.Pictures();
  if (pictures.isEmpty()) {
    MessageDlg(NoImagesFoundMessage, mtInformation, {mbOK});
    return false;
  }
  Host.StopShow();
  Form.PicturesListBox->BeginUpdate();
  Form.PicturesListBox->SetItemsList(pictures);
  Form.PicturesListBox->EndUpdate();
  const int32_t row = JumpPreselection(Host.Index(), int32_t(pictures.size()), Host.ChangeDirection());
  if (row < 0) {
    Form.PicturesListBox->ClearSelection();
    Form.PicturesListBox->SetItemIndex(-1);
    return false;
  }
  Form.PicturesListBox->SetItemIndex(row);
  return true;
}

TJumpToForm* GetJumpToForm(TVeloraWindowHost& Host, QWidget* Owner) {
  static QPointer<TJumpToForm> form;
  if (!form) form = new TJumpToForm(Host, Owner);
  return form;
}
