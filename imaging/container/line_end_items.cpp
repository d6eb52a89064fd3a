// Line-end picker items and the preparation of picker combo boxes.
#include "imaging/container/line_end_items.h"

#include "imaging/pixel/ie_types.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/ie_language_words.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/ie_canvas.h"

#include <QFontMetrics>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The thickness of a window border: the part of an owner-drawn item's
// height beyond the text, on each side.
constexpr int32_t kBorderHeight = 1;
// More items than any picker lists: a count beyond it is a slip that
// would otherwise keep the GUI thread adding items for minutes.
constexpr int32_t kMaxComboItems = 65536;

}  // namespace

String LineEndCaption(TIELineEndShape LineEnd) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  switch (LineEnd) {
    case ieesNone: return settings->GetLanguageWord(IEMsg_None);
    case ieesArrow: return settings->GetLanguageWord(IEMsg_Arrow);
    case ieesCircle: return settings->GetLanguageWord(IEMsg_Circle);
    case ieesDiamond: return settings->GetLanguageWord(IEMsg_Diamond);
    case ieesArrow2: return settings->GetLanguageWord(IEMsg_Arrow) + QStringLiteral(" 2");
    case ieesReverseArrow: return settings->GetLanguageWord(IEMsg_ReverseArrow);
    case ieesBar: return settings->GetLanguageWord(IEMsg_Bar);
    case ieesDot: return settings->GetLanguageWord(IEMsg_Dot);
    case ieesArrowBar: return settings->GetLanguageWord(IEMsg_ArrowAndBar);
    case ieesDecorative: return settings->GetLanguageWord(IEMsg_Decorative);
  }
  return String();
}

TIELineEndItemLayout LineEndListItemLayout(const TRect& Rect, TIELineEndShape LineEnd, bool ShowText, bool AtEnd,
                                           int32_t TextHeight) {
  const int32_t w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
  const int32_t m = std::min(2 * h, w - 10);
  TIELineEndItemLayout l;
  l.Start = Rect.Left + 6;
  l.End = ShowText ? Rect.Left + m - 4 : Rect.Right - 6;
  // Ends drawn around their point (circle, diamond) or reaching ahead of it
  // (decorative) start further in, so they fit where an arrow's tip would be.
  const bool centred = LineEnd == ieesCircle || LineEnd == ieesDiamond;
  if (AtEnd) {
    if (LineEnd == ieesDecorative) l.End = int32_t(std::lround(l.End - m / 2.5));
    if (centred) l.End -= m / 4;
  } else {
    std::swap(l.Start, l.End);
    if (LineEnd == ieesDecorative) l.End = int32_t(std::lround(l.End + m / 2.5));
    if (centred) l.End += m / 4;
  }
  l.Y = Rect.Top + h / 2;
  l.Size = m / 2 - 2;
  l.Caption = TPoint(Rect.Left + m + 4, Rect.Top + (h - TextHeight) / 2);
  return l;
}

void DrawLineEnd(TCanvas* Canvas, TIELineEndShape LineEnd, double FromX, double X, double Y, int32_t Size) {
  if (!Canvas || Size <= 0 || LineEnd == ieesNone) return;
  TIECanvas c(Canvas, true);
  const double d = X < FromX ? -1.0 : 1.0;  // the direction the line runs in
  const double s = Size, half = Size / 2.0;
  auto pt = [&](double along, double across) {
    return TPoint(int32_t(std::lround(X + d * along)), int32_t(std::lround(Y + across)));
  };
  auto arrow = [&] { c.Polygon({pt(0, 0), pt(-s, -half), pt(-s, half)}); };
  auto bar = [&] { c.DrawLine(X, Y - half, X, Y + half); };
  switch (LineEnd) {
    case ieesNone: break;
    case ieesArrow: arrow(); break;
    case ieesCircle: c.Ellipse(X - half, Y - half, X + half, Y + half); break;
    case ieesDiamond: c.Polygon({pt(half, 0), pt(0, -half), pt(-half, 0), pt(0, half)}); break;
    case ieesArrow2:
      c.DrawLine(X, Y, X - d * s, Y - half);
      c.DrawLine(X, Y, X - d * s, Y + half);
      break;
    case ieesReverseArrow: c.Polygon({pt(-s, 0), pt(0, -half), pt(0, half)}); break;
    case ieesBar: bar(); break;
    case ieesDot: c.Ellipse(X - half / 2, Y - half / 2, X + half / 2, Y + half / 2); break;
    case ieesArrowBar:
      arrow();
      bar();
      break;
    case ieesDecorative:
      // A barbed head whose notch sits on the line's end and whose tip
      // reaches ahead of it.
      c.Polygon({pt(s, 0), pt(0, -half), pt(s / 3, 0), pt(0, half)});
      break;
  }
}

void DrawLineEndListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TIELineEndShape LineEnd,
                         TColor LineColor, TColor FillColor, bool ShowText, bool AtEnd) {
  if (!Canvas) return;
  const String caption = LineEndCaption(LineEnd);
  const TIELineEndItemLayout l =
      LineEndListItemLayout(Rect, LineEnd, ShowText, AtEnd, Canvas->TextHeight(caption.isEmpty() ? "Wg" : caption));
  Canvas->FillRect(Rect);
  if (!Enabled) {
    Canvas->Font()->Color = clGrayText;
    FillColor = clGrayText;
  }
  if (ShowText) Canvas->TextOut(l.Caption.X, l.Caption.Y, caption);
  Canvas->Pen()->Color = LineColor;
  Canvas->Brush()->Color = FillColor;
  {
    TIECanvas c(Canvas, true);
    c.DrawLine(l.Start, l.Y, l.End, l.Y);
  }
  DrawLineEnd(Canvas, LineEnd, l.Start, l.End, l.Y, l.Size);
}

void InitOwnerDrawCombo(TComboBox* ComboBox, int32_t Count) {
  if (!ComboBox) return;
  // A picker that cannot be prepared stays as it is: it is only a look.
  try {
    if (ComboBox->Style() == csOwnerDrawFixed) {
      const int32_t height = QFontMetrics(ComboBox->font()).height() + 2 * kBorderHeight;
      if (ComboBox->ItemHeight() < height) ComboBox->SetItemHeight(height);
    }
    if (Count > kMaxComboItems) throw EIEException(QStringLiteral("Too many combo box items"));
    if (Count > 0) {
      QStringList items;
      for (int32_t i = 1; i <= Count; ++i) items << String::number(i);
      ComboBox->SetItems(items);
    }
  } catch (const std::exception&) {
  }
}

void EnsureComboItemCount(TComboBox* ComboBox, int32_t Count) {
  if (!ComboBox || ComboBox->count() >= Count) return;
  if (Count > kMaxComboItems) throw EIEException(QStringLiteral("Too many combo box items"));
  const QSignalBlocker block(ComboBox);
  while (ComboBox->count() < Count) ComboBox->addItem(String());
}
