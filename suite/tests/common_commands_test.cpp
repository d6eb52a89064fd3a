#include "suite/about_box.h"
#include "suite/suite_folders.h"

#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

namespace {

class CommonCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDocumentOpener([this](const String& What) { fOpened << What; });
    TDialogHandler answers;
    answers.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return fAnswer;
    };
    fPrevious = SetDialogHandler(answers);
  }
  void TearDown() override {
    SetDocumentOpener(nullptr);
    SetDialogHandler(fPrevious);
  }
  QStringList fOpened, fMessages;
  TModalResult fAnswer = mrNo;
  TDialogHandler fPrevious;
};

TEST_F(CommonCommands, UpdateCheckAndPagesOnlyOpenAddresses) {
  CheckforUpdates1Click(SuiteVersion);
  CheckforUpdates1Click(QStringLiteral("7.0 beta"));
  FollowusonFacebook1Click();
  EXPECT_EQ(fOpened, (QStringList{MakerUpdatePage + QStringLiteral("?v=6.19"), MakerUpdatePage + QStringLiteral("?v=7.0%20beta"),
                                  MakerFacebookPage}));
}

TEST_F(CommonCommands, HelpOpensTheHelpFileBesideTheProgramElseTheOnlinePage) {
  const QString help = ProgramFolder() + QStringLiteral("/Viewer.chm");
  QFile::remove(help);
  ViewerHelp1Click();
  QFile file(help);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ViewerHelp1Click();
  QFile::remove(help);
  EXPECT_EQ(fOpened, (QStringList{MakerHelpPage, help}));
}

TEST_F(CommonCommands, QuobbinIsStartedOnlyOnYesAndAMissingOneSaysSo) {
  int exits = 0;
  fAnswer = mrNo;
  Quobbin1Click(QStringLiteral("Viewer"), [&] { ++exits; });
  EXPECT_EQ(fMessages, QStringList{QStringLiteral("Start Quobbin and close Viewer?")});
  EXPECT_EQ(exits, 0);
  fMessages.clear();
  fAnswer = mrYes;  // the test folder holds no Quobbin
  Quobbin1Click(QStringLiteral("Tesseline Viewer"), [&] { ++exits; });
  ASSERT_EQ(fMessages.size(), 2);
  EXPECT_EQ(fMessages[0], QStringLiteral("Start Quobbin and close Tesseline Viewer?"));
  EXPECT_TRUE(fMessages[1].contains(QStringLiteral("does not exist"))) << fMessages[1].toStdString();
  EXPECT_EQ(exits, 0);
}

TEST_F(CommonCommands, AboutBoxLinks) {
  TSuiteAboutBox about(QStringLiteral("Orlenta Quobbin 6.19"), QStringLiteral("Readme_Quobbin.txt"));
  EXPECT_EQ(about.wholeversionnumber->text(), QStringLiteral("6.19"));
  about.ProductNameVersionDblClick();
  about.EmailLinkDblClick();
  EXPECT_EQ(fOpened, (QStringList{ProgramFolder() + QStringLiteral("/Readme_Quobbin.txt"), QStringLiteral("mailto:") + MakerEmail}));
}

}  // namespace
