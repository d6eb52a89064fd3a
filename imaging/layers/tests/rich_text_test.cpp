// Formatted text: RTF read into runs, hostile RTF, what we write read back
// by unrtf, the box layout, and a formatted text layer drawn on a bitmap.
#include "imaging/layers/rich_text.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/text_layer.h"
#include "imaging/pixel/ie_types.h"
#include "platform/graphics/ie_canvas.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TIERichTextRun MakeRun(const char* Text, double Size = 12, bool B = false, bool I = false, bool U = false,
                   TColor C = clBlack, TIEAlignment A = iejLeft, const char* Font = "DejaVu Sans") {
  TIERichTextRun r;
  r.Text = QString::fromUtf8(Text), r.PointSize = Size, r.Bold = B, r.Italic = I, r.Underline = U;
  r.Color = C, r.Alignment = A, r.FontName = QString::fromUtf8(Font);
  return r;
}

std::string Describe(const TIERichTextRuns& Runs) {
  std::string s;
  for (const auto& r : Runs)
    s += "[" + r.Text.toStdString() + "|" + r.FontName.toStdString() + " " + std::to_string(r.PointSize) +
         (r.Bold ? " b" : "") + (r.Italic ? " i" : "") + (r.Underline ? " u" : "") + " c" +
         std::to_string(r.Color) + " a" + std::to_string(int(r.Alignment)) + "]";
  return s;
}

constexpr const char* kHead = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1\fnil Courier New;}})"
                              R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})";

TEST(RichText, RtfReadsIntoRuns) {
  const TColor red = 0x0000FF, blue = 0xFF0000;
  struct TCase {
    const char* Name;
    std::string Rtf;
    TIERichTextRuns Want;
  };
  const std::string h = kHead;
  const TCase cases[] = {
      {"plain", h + R"(\f0\fs24 Hello})", {MakeRun("Hello", 12, false, false, false, clBlack, iejLeft, "Arial")}},
      {"bold word", h + R"(\f0\fs20 a \b bold\b0  c})",
       {MakeRun("a ", 10, false, false, false, clBlack, iejLeft, "Arial"),
        MakeRun("bold", 10, true, false, false, clBlack, iejLeft, "Arial"),
        MakeRun(" c", 10, false, false, false, clBlack, iejLeft, "Arial")}},
      {"group restores", h + R"(\f0 x{\i\ul y}z})",
       {MakeRun("x", 12, false, false, false, clBlack, iejLeft, "Arial"),
        MakeRun("y", 12, false, true, true, clBlack, iejLeft, "Arial"),
        MakeRun("z", 12, false, false, false, clBlack, iejLeft, "Arial")}},
      {"font and colour", h + R"(\f1\fs36\cf1 R\cf2 B\ulnone})",
       {MakeRun("R", 18, false, false, false, red, iejLeft, "Courier New"),
        MakeRun("B", 18, false, false, false, blue, iejLeft, "Courier New")}},
      {"alignment per paragraph", h + R"(\pard\qc\f0 mid\par\pard\qr right\par})",
       {MakeRun("mid\n", 12, false, false, false, clBlack, iejCenter, "Arial"),
        MakeRun("right", 12, false, false, false, clBlack, iejRight, "Arial")}},
      {"unicode with fallback", h + R"(\f0 \u8364?\uc2\u-4064 xyz\'e9})",
       {MakeRun("\xe2\x82\xac\xef\x80\xa0z\xc3\xa9", 12, false, false, false, clBlack, iejLeft, "Arial")}},
      {"escapes", h + R"(\f0 a\\b\{c\}\tab d})",
       {MakeRun("a\\b{c}\td", 12, false, false, false, clBlack, iejLeft, "Arial")}},
      {"skipped destinations",
       h + R"({\*\generator Foo;}{\info{\title T}}{\pict\pngblip 89504e47}{\*\unknown zz}\f0 shown})",
       {MakeRun("shown", 12, false, false, false, clBlack, iejLeft, "Arial")}},
      {"unknown words keep text", h + R"(\f0\zzfoo12 kept\expndtw-5  too})",
       {MakeRun("kept too", 12, false, false, false, clBlack, iejLeft, "Arial")}},
      {"not rtf", "just text {with} \\braces", {MakeRun("just text {with} \\braces")}},
      {"cut short", h + R"(\f0\b Half{\i way)",
       {MakeRun("Half", 12, true, false, false, clBlack, iejLeft, "Arial"),
        MakeRun("way", 12, true, true, false, clBlack, iejLeft, "Arial")}},
      {"huge numbers", h + R"(\f0\fs99999999999999999999\cf4294967297 big\b-99999999999999 \u99999999999 x})",
       {MakeRun("big", 1638, false, false, false, clBlack, iejLeft, "Arial"),
        MakeRun("\xef\xbf\xbf", 1638, true, false, false, clBlack, iejLeft, "Arial")}},
      {"text after the document's end", h + R"(\f0 a}}}b})",
       {MakeRun("a", 12, false, false, false, clBlack, iejLeft, "Arial")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIERichTextRuns got;
    IEReadRtf(QString::fromStdString(c.Rtf), got);
    EXPECT_EQ(Describe(got), Describe(c.Want));
  }
}

TEST(RichText, HostileNestingIsBounded) {
  // A million open groups: read with the deepest attributes kept, no crash,
  // no stack or memory growth per level beyond the bound.
  std::string deep = kHead;
  deep += "\\f0 ";
  for (int i = 0; i < 1000000; ++i) deep += "{\\b";
  deep += " core";
  TIERichTextRuns got;
  EXPECT_TRUE(IEReadRtf(QString::fromStdString(deep), got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Text, QStringLiteral("core"));
  EXPECT_TRUE(got[0].Bold);
  // Cut inside a control word and a hex escape.
  for (const char* tail : {"\\", "\\'", "\\'4", "\\u", "\\u-", "\\fs"}) {
    SCOPED_TRACE(tail);
    const std::string s = std::string(kHead) + "\\f0 ok" + tail;
    EXPECT_TRUE(IEReadRtf(QString::fromStdString(s), got));
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got[0].Text.startsWith(QStringLiteral("ok")));
  }
}

TEST(RichText, WrittenRtfReadsBackTheSameRuns) {
  const TIERichTextRuns runs = {
      MakeRun("Title {x}\n", 20, true, false, false, 0x0000FF, iejCenter, "DejaVu Serif"),
      MakeRun("body \\ text ", 11, false, true, false, clBlack, iejJustify),
      MakeRun("und \xc3\xbc\xe2\x82\xac", 11, false, false, true, 0x00FF00, iejJustify),
  };
  TIERichTextRuns back;
  ASSERT_TRUE(IEReadRtf(IEWriteRtf(runs), back));
  EXPECT_EQ(Describe(back), Describe(runs));
  // Through the editor and out again.
  TIERichEdit e;
  e.SetRtf(IEWriteRtf(runs));
  EXPECT_EQ(e.PlainText(), QString::fromUtf8("Title {x}\nbody \\ text und \xc3\xbc\xe2\x82\xac"));
  ASSERT_TRUE(IEReadRtf(e.Rtf(), back));
  EXPECT_EQ(Describe(back), Describe(runs));
}

// A run that starts with a paragraph break: the break ends the paragraph
// before, but in the run's own font, and an empty paragraph keeps its own
// alignment. Text that ends with a break keeps its empty last line.
TEST(RichText, BreaksAtTheEdgesOfRunsReadBackTheSame) {
  const std::vector<TIERichTextRuns> cases = {
      {MakeRun("bold", 12, true), MakeRun("\nplain")},
      {MakeRun("Right, in Courier\n", 12, false, false, false, clBlack, iejRight, "Courier New"),
       MakeRun("\nUnicode: caf\xc3\xa9")},
      {MakeRun("centred\n", 16, false, true, false, 0x0000FF, iejCenter), MakeRun("\n\nafter two", 9)},
      {MakeRun("// tab\n", 12, false, true)},
      {MakeRun("x"), MakeRun("\n", 12, true)},
  };
  for (const TIERichTextRuns& runs : cases) {
    SCOPED_TRACE(Describe(runs));
    TIERichTextRuns back;
    ASSERT_TRUE(IEReadRtf(IEWriteRtf(runs), back));
    EXPECT_EQ(Describe(back), Describe(runs));
  }
}

TEST(RichText, UnrtfReadsWhatWeWrite) {
  const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
  if (unrtf.isEmpty()) GTEST_SKIP() << "unrtf is not installed; the outside check is skipped";
  const TIERichTextRuns runs = {MakeRun("First line\n", 14, true), MakeRun("second {part} ", 12, false, true),
                                MakeRun("end", 12, false, false, true, 0x0000FF, iejRight)};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile f(dir.filePath(QStringLiteral("t.rtf")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(IEWriteRtf(runs).toLatin1());
  f.close();
  QProcess p;
  p.start(unrtf, {QStringLiteral("--text"), f.fileName()});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("First line"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("second {part} end"))) << out.toStdString();
}

TEST(RichText, BoxLayout) {
  TIERichEdit e;
  e.SetRtf(QString::fromLatin1(kHead) + QStringLiteral("\\f0\\fs24 Wide enough text}"));
  const int32_t tw = e.TextWidth(), th = e.TextHeight(0);
  ASSERT_GT(tw, 10);
  struct TCase {
    const char* Name;
    TIEAlignment Align;
    TIELayout Layout;
    TColor Border;
    int32_t Purpose;
    double Margin;
    TIEShape Shape;
    TRect WantText;
    TSize WantSize;
  };
  // Box at (10, 20) - (310, 220); border 2 gives an inset of 5 at scale 1.
  const TCase cases[] = {
      {"left top, no frame: no margin", iejLeft, ielTop, clNone, 0, 0.1, iesRectangle, {10, 20, 310, 220 + th},
       {311, 221}},
      {"left top with border and margin", iejLeft, ielTop, clBlack, 0, 0.1, iesRectangle,
       {10 + 5 + 30, 20 + 5 + 20, 310, 220 + th}, {311, 221}},
      {"right bottom", iejRight, ielBottom, clBlack, 0, 0, iesRectangle,
       {10 + (300 - (tw + 4)) - 5, 20 + (200 - th) - 5, 310, 220 + th}, {311, 221}},
      {"centred", iejCenter, ielCenter, clNone, 0, 0, iesRectangle,
       {10 + (300 - tw) / 2, 20 + (200 - th) / 2, 310, 220 + th}, {311, 221}},
      {"measure rectangle", iejLeft, ielTop, clNone, 2, 0, iesRectangle,
       {10, 20, 10 + tw + 4, 20 + th + th}, {10 + tw + 4 + 1, 20 + th + 1}},
  };
  TIEBitmap bmp;
  bmp.Allocate(400, 300, clWhite, 255);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIERichTextBoxParams p;
    p.Box = p.TextRect = TRect(10, 20, 310, 220);
    p.Alignment = c.Align, p.Layout = c.Layout, p.BorderColor = c.Border, p.BorderWidth = 2;
    p.Purpose = c.Purpose, p.HorzMargin = p.VertMargin = c.Margin, p.BorderShape = c.Shape;
    p.AutoSize = true, p.Paint = false;
    TRect t;
    const TSize sz = IEDrawRichTextBox(bmp.IECanvas(), p, e, t);
    EXPECT_EQ(t, c.WantText);
    EXPECT_EQ(sz, c.WantSize);
  }
  // Measuring an ellipse box adds the size of one "W"; a rectangle does not.
  TIERichTextBoxParams p;
  p.Box = p.TextRect = TRect(0, 0, 100, 100);
  p.Purpose = 2;
  TRect t;
  const TSize rect = IEDrawRichTextBox(bmp.IECanvas(), p, e, t);
  p.BorderShape = iesEllipse;
  const TSize ell = IEDrawRichTextBox(bmp.IECanvas(), p, e, t);
  const TSize w = bmp.IECanvas()->MeasureText(QStringLiteral("W"));
  EXPECT_EQ(ell, TSize(rect.cx + w.cx, rect.cy + w.cy));
}

// Dark opaque pixels of a drawing.
int Inked(TIEBitmap& Out) {
  int n = 0;
  for (int32_t y = 0; y < Out.Height(); ++y)
    for (int32_t x = 0; x < Out.Width(); ++x) {
      const TRGB p = Out.GetPixels_ie24RGB(x, y);
      if (p.r < 128 && p.g < 128 && p.b < 128) ++n;
    }
  return n;
}

TEST(RichText, FormattedLayerDrawsBoldWhereThePlainOneDoesNot) {
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  t->SetWidth(300), t->SetHeight(60);
  t->SetEnableFormatting(true);
  t->SetRichText(QString::fromLatin1(kHead) + QStringLiteral("\\f0\\fs28 thin \\b BOLD\\b0  thin}"));
  EXPECT_EQ(t->Text(), QStringLiteral("thin BOLD thin"));
  ASSERT_TRUE(t->IsFormatted());
  TIEBitmap bold, plain;
  t->CopyToBitmap(bold, 0, 0, false, false);
  t->SetRichText(QString::fromLatin1(kHead) + QStringLiteral("\\f0\\fs28 thin BOLD thin}"));
  t->CopyToBitmap(plain, 0, 0, false, false);
  ASSERT_EQ(bold.Width(), 300);
  ASSERT_EQ(plain.Width(), 300);
  EXPECT_GT(Inked(plain), 50);
  // The bold word inks more; the leading "thin " is drawn the same.
  EXPECT_GT(Inked(bold), Inked(plain) + 20);
  int diffLeft = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 20; ++x)
      {
        const TRGB a = bold.GetPixels_ie24RGB(x, y), b = plain.GetPixels_ie24RGB(x, y);
        if (a.r != b.r || a.g != b.g || a.b != b.b) ++diffLeft;
      }
  EXPECT_EQ(diffLeft, 0);
  // A new plain text drops the formatting.
  t->SetText(QStringLiteral("other"));
  EXPECT_TRUE(t->RichText().isEmpty());
  EXPECT_FALSE(t->IsFormatted());
}

TEST(RichText, SettersSendANoticeOnlyForAChange) {
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  const QString rtf = QString::fromLatin1(kHead) + QStringLiteral("\\f0 x}");
  t->SetText(QStringLiteral("a"));
  t->SetRichText(rtf);
  t->SetEnableFormatting(true);
  struct TCase {
    const char* Name;
    std::function<void()> Set;
    bool Notice;
  };
  const TCase cases[] = {
      {"same text", [&] { t->SetText(t->Text()); }, false},
      {"same rich text", [&] { t->SetRichText(rtf); }, false},
      {"same formatting switch", [&] { t->SetEnableFormatting(true); }, false},
      {"other formatting switch", [&] { t->SetEnableFormatting(false); }, true},
      {"other rich text", [&] { t->SetRichText(rtf + QStringLiteral(" ")); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t before = o.ChangedCount;
    c.Set();
    EXPECT_EQ(o.ChangedCount != before, c.Notice);
  }
  EXPECT_FALSE(t->RichText().isEmpty());
}

TEST(RichText, LoadTextFromFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto write = [&](const char* Name, const QByteArray& Bytes) {
    QFile f(dir.filePath(QString::fromLatin1(Name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    return f.fileName();
  };
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  t->SetText(QStringLiteral("before"));
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    const char* Error;  // prefix of the message, or null
  };
  const TCase bad[] = {{"w.DOCX", "PK", "Cannot load Word document: "},
                       {"w.doc", "x", "Cannot load Word document: "},
                       {"empty.txt", "", "Cannot load text file: "},
                       {"empty.rtf", "", "Cannot load text file: "}};
  for (const TCase& c : bad) {
    SCOPED_TRACE(c.Name);
    const QString fn = write(c.Name, c.Bytes);
    try {
      t->LoadTextFromFile(fn);
      ADD_FAILURE() << "no error";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Error) + fn);
    }
    EXPECT_EQ(t->Text(), QStringLiteral("before"));
  }
  t->LoadTextFromFile(write("a.rtf", QByteArray(kHead) + "\\f0 Gr\\'fc\\b \\'df}"));
  EXPECT_TRUE(t->EnableFormatting());
  EXPECT_EQ(t->Text(), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"));
  TIERichTextRuns runs;
  ASSERT_TRUE(IEReadRtf(t->RichText(), runs));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[1].Bold);
  t->LoadTextFromFile(write("a.txt", "line one\nzw\xc3\xb6lf"));
  EXPECT_EQ(t->Text(), QString::fromUtf8("line one\nzw\xc3\xb6lf"));
  EXPECT_TRUE(t->RichText().isEmpty());
}

}  // namespace
