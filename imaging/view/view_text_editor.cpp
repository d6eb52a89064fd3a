// The in-place text editor of the image view: an edit box over a text
// layer's box, in which the user types its text. The layer is not drawn
// while it is edited, so that only the editor's text shows.
#include "imaging/view/vazuzad_view.h"

#include "imaging/layers/rich_text.h"
#include "imaging/layers/text_layer.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/font.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// Ctrl+Enter and leaving the editor apply the text, Escape drops it. The
// view closes the editor later, outside the editor's own event.
class TTextEditorKeys : public QObject {
 public:
  TTextEditorKeys(TVazuzAdView* View, QWidget* Editor) : QObject(Editor), fView(View), fEditor(Editor) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (key->key() == Qt::Key_Escape) return Close(false);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & Qt::ControlModifier))
        return Close(true);
    } else if (Event->type() == QEvent::FocusOut) {
      // A context menu of the editor's own takes the focus for a while.
      if (static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason) Close(true);
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  bool Close(bool Apply) {
    QPointer<TVazuzAdView> view(fView);
    QPointer<QWidget> editor(fEditor);
    QMetaObject::invokeMethod(
        fView,
        [view, editor, Apply] {
          if (view && editor && view->TextEditor() == editor) view->LayersDeactivateTextEditor(Apply);
        },
        Qt::QueuedConnection);
    return true;
  }

  TVazuzAdView* fView;
  QWidget* fEditor;
};

}  // namespace

void TVazuzAdView::LayersActivateTextEditor(int32_t Index) {
  auto* layer = dynamic_cast<TIETextLayer*>(GetLayer(Index));
  if (!layer || Index < 1 || layer->ReadOnly()) return;
  if (fTextEditor) LayersDeactivateTextEditor(true);
  const TRect box = layer->ClientAreaBox();
  QWidget* editor = nullptr;
  if (layer->IsFormatted()) {
    auto* rich = new QTextEdit(this);
    TIERichEdit text;
    text.SetRtf(layer->RichText());
    rich->setDocument(text.Document()->clone(rich));
    editor = rich;
  } else {
    auto* plain = new QPlainTextEdit(this);
    plain->setPlainText(layer->Text());
    if (layer->HasFont()) {
      TFont font = *layer->Font();
      // The text shows at the view's zoom, as the layer draws it.
      if (!(layer->ScaleLocking() & ieslFont))
        font.SetHeight(int32_t(std::nearbyint(font.Height() * ZoomY() / 100)));
      plain->setFont(font.ToQFont());
      QPalette palette = plain->palette();
      palette.setColor(QPalette::Text, TColorToQColor(layer->Font()->Color));
      plain->setPalette(palette);
    }
    editor = plain;
  }
  editor->setObjectName(QStringLiteral("LayerTextEditor"));
  editor->setGeometry(box.Left, box.Top, std::max(box.Right - box.Left, 20), std::max(box.Bottom - box.Top, 20));
  editor->installEventFilter(new TTextEditorKeys(this, editor));
  fTextEditor = editor;
  fTextEditorLayer = layer;
  fTextEditingLayer = Index;
  // The layer is not drawn while its editor shows.
  SetLayersChanged();
  Update();
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
}

void TVazuzAdView::LayersDeactivateTextEditor(bool Apply) {
  if (!fTextEditor) return;
  QWidget* editor = fTextEditor;
  // Forgotten first: the focus leaving the editor as it goes must not close it twice.
  fTextEditor = nullptr;
  TIELayer* layer = fTextEditorLayer;
  fTextEditorLayer = nullptr;
  fTextEditingLayer = -1;
  // The layer may have gone while it was edited.
  auto* text = IndexOfLayer(layer) >= 0 ? dynamic_cast<TIETextLayer*>(layer) : nullptr;
  if (Apply && text) {
    if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
      TIERichEdit out;
      QTextCursor(out.Document()).insertFragment(QTextDocumentFragment(rich->document()));
      text->SetRichText(out.Rtf());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
      text->SetText(plain->toPlainText());
    }
    SetModified(true);
  }
  editor->hide();
  editor->deleteLater();
  SetLayersChanged();
  Update();
  setFocus(Qt::OtherFocusReason);
}
