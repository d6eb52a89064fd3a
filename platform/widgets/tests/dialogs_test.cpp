// The dialog hook: a test handler answers, and without one the offscreen
// platform gets the cancelling answer at once.
#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A handler with one kind of answer set (designated initialisers would
// name every member).
template <class F>
TDialogHandler With(std::function<F> TDialogHandler::*Member, std::function<F> Answer) {
  TDialogHandler h;
  h.*Member = std::move(Answer);
  return h;
}

TEST(Dialogs, AHandlerAnswersMessageBoxesAndSeesTheRequest) {
  std::vector<TMessageRequest> asked;
  TScopedDialogHandler scope(With<TModalResult(const TMessageRequest&)>(&TDialogHandler::Message, [&](const TMessageRequest& r) {
    asked.push_back(r);
    return mrYes;
  }));
  EXPECT_EQ(MessageDlg(QStringLiteral("\n\rAre you sure?"), mtConfirmation, mbYesNo), mrYes);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, QStringLiteral("\n\rAre you sure?"));
  EXPECT_EQ(asked[0].Caption, QStringLiteral("Confirm"));
  EXPECT_EQ(asked[0].Type, mtConfirmation);
  EXPECT_EQ(asked[0].Buttons, mbYesNo);
  EXPECT_FALSE(asked[0].DefaultButton.has_value());
  MessageDlg(QStringLiteral("x"), mtWarning, mbOKCancel, 0, mbCancel);
  EXPECT_EQ(asked[1].Caption, QStringLiteral("Warning"));
  EXPECT_EQ(asked[1].DefaultButton, mbCancel);
  ShowMessage(QStringLiteral("done"));
  EXPECT_EQ(asked[2].Buttons, (TMsgDlgButtons{mbOK}));
}

struct BoxCase {
  uint32_t Flags;
  TMsgDlgButtons Buttons;
  std::optional<TMsgDlgBtn> Default;
  TMsgDlgType Type;
  int32_t Unanswered;  // what the offscreen platform answers without a handler
};

class DialogsMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(DialogsMessageBox, FlagsBecomeButtonsTypeAndDefault) {
  const BoxCase& c = GetParam();
  TMessageRequest seen;
  {
    TScopedDialogHandler scope(With<TModalResult(const TMessageRequest&)>(&TDialogHandler::Message, [&](const TMessageRequest& r) {
      seen = r;
      return mrRetry;
    }));
    EXPECT_EQ(MessageBox(QStringLiteral("text"), QStringLiteral("Caption"), c.Flags), IDRETRY);
  }
  EXPECT_EQ(seen.Caption, QStringLiteral("Caption"));
  EXPECT_EQ(seen.Buttons, c.Buttons);
  EXPECT_EQ(seen.DefaultButton, c.Default);
  EXPECT_EQ(seen.Type, c.Type);
  // No handler: nobody can answer here, so the box does not wait.
  EXPECT_EQ(MessageBox(QStringLiteral("text"), QStringLiteral("Caption"), c.Flags), c.Unanswered);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DialogsMessageBox,
    ::testing::Values(BoxCase{MB_OK, TMsgDlgButtons{mbOK}, mbOK, mtCustom, IDOK},
                      BoxCase{MB_OKCANCEL | MB_ICONWARNING, mbOKCancel, mbOK, mtWarning, IDCANCEL},
                      BoxCase{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, mbYesNo, mbNo, mtConfirmation, IDNO},
                      BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, mbYesNoCancel, mbCancel, mtCustom, IDCANCEL},
                      BoxCase{MB_ABORTRETRYIGNORE | MB_ICONERROR, mbAbortRetryIgnore, mbAbort, mtError, IDABORT},
                      BoxCase{MB_RETRYCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3, TMsgDlgButtons{mbRetry, mbCancel},
                              std::nullopt, mtInformation, IDCANCEL}));

TEST(Dialogs, WithoutAHandlerOffscreenDialogsCancel) {
  EXPECT_EQ(MessageDlg(QStringLiteral("Sure?"), mtConfirmation, mbYesNo), mrNo);
  TColor color = clRed;
  String custom = QStringLiteral("ColorA=FFFFFF");
  EXPECT_FALSE(ExecuteColorDialog(color, custom));
  EXPECT_EQ(color, clRed);
  EXPECT_EQ(custom, QStringLiteral("ColorA=FFFFFF"));
  TFont font;
  EXPECT_FALSE(ExecuteFontDialog(font));
  TFileDialogOptions options;
  QStringList files{QStringLiteral("stale")};
  EXPECT_FALSE(ExecuteOpenDialog(options, files));
  EXPECT_TRUE(files.isEmpty());
  EXPECT_FALSE(ExecuteSaveDialog(options));
  String folder = QStringLiteral("/tmp");
  EXPECT_FALSE(ExecuteFolderDialog(folder, QStringLiteral("Pick")));
  EXPECT_EQ(folder, QStringLiteral("/tmp"));
}

TEST(Dialogs, AHandlerAnswersTheColourDialog) {
  TScopedDialogHandler scope(With<bool(TColor&, String&)>(&TDialogHandler::Color, [](TColor& c, String& custom) {
    EXPECT_EQ(c, clBlue);
    EXPECT_TRUE(custom.startsWith(QStringLiteral("ColorA=")));
    c = 0x00FF80;
    custom = QStringLiteral("ColorA=80FF00");
    return true;
  }));
  TColor color = clBlue;
  String custom = QStringLiteral("ColorA=D670DA\r\nColorB=8B3D48");
  EXPECT_TRUE(ExecuteColorDialog(color, custom, TPoint(100, -50)));
  EXPECT_EQ(color, 0x00FF80);
  EXPECT_EQ(custom, QStringLiteral("ColorA=80FF00"));
}

TEST(Dialogs, AHandlerAnswersTheFontDialog) {
  TScopedDialogHandler scope(With<bool(TFont&)>(&TDialogHandler::Font, [](TFont& f) {
    f.Name = QStringLiteral("DejaVu Serif");
    f.SetSize(14);
    return true;
  }));
  TFont font;
  font.Color = clRed;
  EXPECT_TRUE(ExecuteFontDialog(font));
  EXPECT_EQ(font.Name, QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(font.Size(), 14);
  EXPECT_EQ(font.Color, clRed);
}

TEST(Dialogs, FileDialogsReturnTheChosenPaths) {
  TDialogHandler handler;
  handler.OpenFile = [](TFileDialogOptions& o, QStringList& names) {
    names = {QStringLiteral("/a/one.jpg"), QStringLiteral("/a/two.jpg")};
    o.FilterIndex = 2;
    return true;
  };
  handler.SaveFile = [](TFileDialogOptions& o) {
    o.FileName = QStringLiteral("/out/picture");
    return true;
  };
  TScopedDialogHandler scope(std::move(handler));
  TFileDialogOptions open;
  open.AllowMultiSelect = true;
  QStringList names;
  ASSERT_TRUE(ExecuteOpenDialog(open, names));
  EXPECT_EQ(names.size(), 2);
  EXPECT_EQ(open.FileName, QStringLiteral("/a/one.jpg"));
  EXPECT_EQ(open.FilterIndex, 2);
  open.AllowMultiSelect = false;
  ASSERT_TRUE(ExecuteOpenDialog(open, names));
  EXPECT_EQ(names, QStringList{QStringLiteral("/a/one.jpg")});

  TFileDialogOptions save;
  save.DefaultExt = QStringLiteral("png");
  ASSERT_TRUE(ExecuteSaveDialog(save));
  EXPECT_EQ(save.FileName, QStringLiteral("/out/picture.png"));
  // Forms give the extension as a pattern too ("*.VFL").
  for (const char* ext : {"*.VFL", ".VFL", "VFL"}) {
    TFileDialogOptions favourites;
    favourites.DefaultExt = QString::fromLatin1(ext);
    ASSERT_TRUE(ExecuteSaveDialog(favourites));
    EXPECT_EQ(favourites.FileName, QStringLiteral("/out/picture.VFL")) << ext;
  }
}

TEST(Dialogs, ScopedHandlersPutThePreviousOneBack) {
  TScopedDialogHandler outer(
      With<TModalResult(const TMessageRequest&)>(&TDialogHandler::Message, [](const TMessageRequest&) { return mrOk; }));
  {
    TScopedDialogHandler inner(With<TModalResult(const TMessageRequest&)>(&TDialogHandler::Message,
                                                                          [](const TMessageRequest&) { return mrAbort; }));
    EXPECT_EQ(MessageDlg(QStringLiteral("x"), mtError, mbAbortRetryIgnore), mrAbort);
  }
  EXPECT_EQ(MessageDlg(QStringLiteral("x"), mtError, mbOKCancel), mrOk);
}

struct FilterCase {
  const char* Filter;
  QStringList Expected;
};

class DialogsFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DialogsFilter, PlatformFiltersBecomeQtNameFilters) {
  EXPECT_EQ(FilterToNameFilters(QString::fromUtf8(GetParam().Filter)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DialogsFilter,
    ::testing::Values(FilterCase{"Images|*.jpg;*.png|All files|*.*",
                                 {QStringLiteral("Images (*.jpg *.png)"), QStringLiteral("All files (*)")}},
                      // A description naming its own patterns shows them once.
                      FilterCase{"JPEG (*.jpg)|*.jpg", {QStringLiteral("JPEG (*.jpg)")}},
                      FilterCase{"JPEG (*.jpg;*.jpeg;*.jpe;*.jif)|*.jpg;*.jpeg;*.jpe;*.jif",
                                 {QStringLiteral("JPEG (*.jpg *.jpeg *.jpe *.jif)")}},
                      // One that names fewer, or others, keeps its text.
                      FilterCase{"Camera RAW (*.crw;*.cr2..)|*.crw;*.cr2;*.dng",
                                 {QStringLiteral("Camera RAW (*.crw;*.cr2..) (*.crw *.cr2 *.dng)")}},
                      FilterCase{"All (*.*)|*.*", {QStringLiteral("All (*)")}},
                      FilterCase{"|*.bmp", {QStringLiteral("*.bmp (*.bmp)")}},
                      FilterCase{"Nothing|", {}}, FilterCase{"Dangling", {}}, FilterCase{"", {}}));

}  // namespace

namespace {

TEST(Dialogs, InputQueryGoesThroughTheHandler) {
  std::vector<QString> prompts;
  TDialogHandler h;
  h.Input = [&](const String& Caption, const String& Prompt, String& Value) {
    prompts.push_back(Caption + u'|' + Prompt + u'|' + Value);
    Value = QStringLiteral("typed");
    return Value != QStringLiteral("never");
  };
  {
    TScopedDialogHandler scope(h);
    String value = QStringLiteral("start");
    EXPECT_TRUE(InputQuery(QStringLiteral("Custom Zoom"), QStringLiteral("Zoom:"), value));
    EXPECT_EQ(value, QStringLiteral("typed"));
    EXPECT_EQ(InputBox(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("d")), QStringLiteral("typed"));
  }
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], QStringLiteral("Custom Zoom|Zoom:|start"));
  // Without a handler the offscreen platform cancels: the value stays.
  String value = QStringLiteral("kept");
  EXPECT_FALSE(InputQuery(QStringLiteral("C"), QStringLiteral("P"), value));
  EXPECT_EQ(value, QStringLiteral("kept"));
  EXPECT_EQ(InputBox(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("default")), QStringLiteral("default"));
}

}  // namespace
