// The view's in-place editor of text layers, opened by the layer: typing
// and applying with Ctrl+Enter or by leaving the editor, dropping with
// Escape, formatted text kept formatted, the font at the zoom, and the
// layers it does not open on.
#include "imaging/layers/rich_text.h"
#include "imaging/layers/text_layer.h"
#include "imaging/view/vazuzad_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

struct TEditorFixture {
  std::unique_ptr<TVazuzAdView> View = std::make_unique<TVazuzAdView>();
  TIETextLayer* Layer = nullptr;
  int32_t Index = -1;

  TEditorFixture() {
    View->resize(300, 200);
    View->IEBitmap()->Allocate(200, 100, clWhite, 255);
    View->Update();
    Index = View->LayersAdd(ielkText, 10, 20, 120, 40);
    Layer = static_cast<TIETextLayer*>(View->GetLayer(Index));
    Layer->SetText(QStringLiteral("Hi"));
    View->show();
  }
  // Lets the queued close run.
  static void Settle() { QApplication::processEvents(); }
};

TEST(ViewTextEditor, TypingAndApplying) {
  struct TCase {
    const char* What;
    std::function<void(QWidget*)> Finish;
    const char* Expected;
  };
  const TCase cases[] = {
      {"Ctrl+Enter applies", [](QWidget* e) { QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier); },
       "Hello there"},
      {"leaving the editor applies",
       [](QWidget* e) {
         QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
         QApplication::sendEvent(e, &out);
       },
       "Hello there"},
      {"Escape drops the edit", [](QWidget* e) { QTest::keyClick(e, Qt::Key_Escape); }, "Hi"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TEditorFixture f;
    f.Layer->ActivateEditor();
    auto* editor = qobject_cast<QPlainTextEdit*>(f.View->TextEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(f.View->TextEditingLayer(), f.Index);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi"));
    const TRect box = f.Layer->ClientAreaBox();
    EXPECT_EQ(editor->geometry(), QRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Hello there"));
    c.Finish(editor);
    TEditorFixture::Settle();
    EXPECT_EQ(f.View->TextEditor(), nullptr);
    EXPECT_EQ(f.View->TextEditingLayer(), -1);
    EXPECT_EQ(f.Layer->Text(), QString::fromLatin1(c.Expected));
  }
}

TEST(ViewTextEditor, FormattedTextStaysFormatted) {
  TEditorFixture f;
  TIERichTextRun bold;
  bold.Text = QStringLiteral("Bold");
  bold.FontName = QStringLiteral("DejaVu Sans");
  bold.Bold = true;
  f.Layer->SetEnableFormatting(true);
  f.Layer->SetRichText(IEWriteRtf({bold}));
  ASSERT_TRUE(f.Layer->IsFormatted());
  f.Layer->ActivateEditor();
  auto* editor = qobject_cast<QTextEdit*>(f.View->TextEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("Bold"));
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, QStringLiteral(" face"));
  f.View->LayersDeactivateTextEditor(true);
  EXPECT_EQ(f.Layer->Text(), QStringLiteral("Bold face"));
  TIERichTextRuns runs;
  ASSERT_TRUE(IEReadRtf(f.Layer->RichText(), runs));
  ASSERT_FALSE(runs.empty());
  for (const TIERichTextRun& r : runs) EXPECT_TRUE(r.Bold) << r.Text.toStdString();
}

TEST(ViewTextEditor, PlainTextShowsAtTheZoom) {
  TEditorFixture f;
  f.Layer->Font()->SetHeight(-20);
  f.View->SetZoom(200);
  f.Layer->ActivateEditor();
  auto* editor = f.View->TextEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->font().pixelSize(), 40);
  // Another editor applies the open one first.
  const int32_t other = f.View->LayersAdd(ielkText, 50, 60, 40, 20);
  QTest::keyClicks(editor, QStringLiteral("!"));
  static_cast<TIETextLayer*>(f.View->GetLayer(other))->ActivateEditor();
  EXPECT_EQ(f.View->TextEditingLayer(), other);
  EXPECT_TRUE(f.Layer->Text().contains(u'!')) << f.Layer->Text().toStdString();
  f.View->LayersDeactivateTextEditor(false);
}

TEST(ViewTextEditor, OpensOnlyOnEditableTextLayers) {
  TEditorFixture f;
  const int32_t shape = f.View->LayersAdd(ielkShape, 5, 5, 20, 20);
  for (const int32_t index : {0, shape, 99, -1}) {
    f.View->LayersActivateTextEditor(index);
    EXPECT_EQ(f.View->TextEditor(), nullptr) << index;
  }
  f.Layer->SetReadOnly(true);
  f.Layer->ActivateEditor();
  EXPECT_EQ(f.View->TextEditor(), nullptr);
  // A layer of no view asks no one.
  TIETextLayer lone(nullptr);
  lone.ActivateEditor();
  // The layer going while it is edited: closing forgets it.
  f.Layer->SetReadOnly(false);
  f.Layer->ActivateEditor();
  ASSERT_NE(f.View->TextEditor(), nullptr);
  f.View->LayersRemove(f.Index);
  f.View->LayersDeactivateTextEditor(true);
  EXPECT_EQ(f.View->TextEditor(), nullptr);
}

}  // namespace
