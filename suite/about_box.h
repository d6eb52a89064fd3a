// The About box every program shows, and the commands every main window
// offers: help, the update check, the maker's pages and starting Quobbin.
// Addresses are opened in the user's browser; nothing is downloaded or run.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

inline const String SuiteVersion = QStringLiteral("6.19");
inline const String MakerHomePage = QStringLiteral("https://www.orlenta.com/");
inline const String MakerHelpPage = QStringLiteral("https://www.orlenta.com/help/");
inline const String MakerUpdatePage = QStringLiteral("https://www.orlenta.com/update/");
inline const String MakerFacebookPage = QStringLiteral("https://www.facebook.com/orlenta");
inline const String MakerTwitterPage = QStringLiteral("https://twitter.com/orlenta");
inline const String MakerEmail = QStringLiteral("support@orlenta.com");

class TSuiteAboutBox : public QDialog {
  Q_OBJECT
  // The readme that a double click on the product label opens.
  Q_PROPERTY(QString Readme READ Readme)
 public:
  String Readme() const { return fReadme; }
  // ProductName: "Orlenta Quobbin 6.19"; Readme: "Readme_Quobbin.txt".
  TSuiteAboutBox(const String& ProductName, const String& Readme, QWidget* Parent = nullptr);

  QLabel* wholeversionnumber = nullptr;
  QLabel* ProductNameVersion = nullptr;
  QLabel* Copyright = nullptr;
  QLabel* WebsiteLink = nullptr;
  QLabel* EmailLink = nullptr;
  QPushButton* OKButton = nullptr;

  void ProductNameVersionDblClick();
  void WebsiteLinkDblClick();
  void EmailLinkDblClick();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  String fReadme;
};

// Opens what the desktop opens for this address or file; every opening of
// the commands below goes through here, so that a test can watch them.
void OpenDocumentOrUrl(const String& FileOrUrl);
// Replaces the opener (tests); an empty function restores the desktop's.
void SetDocumentOpener(std::function<void(const String&)> Opener);

// "Viewer.chm" beside the executable when it is there, else the online help.
void ViewerHelp1Click();
// F1 anywhere in Window runs ViewerHelp1Click (the dialogs' help key).
void AddHelpKey(QWidget* Window);
// The update page with "?v=" and the version text.
void CheckforUpdates1Click(const String& Version);
void FollowusonFacebook1Click();
void FollowusonTwitter1Click();
// Asks "Start Quobbin and close <HostName>?"; on Yes starts Quobbin from the
// program folder and runs Exit (the host's exit command). A Quobbin that is
// not there says so and the host stays.
void Quobbin1Click(const String& HostName, const std::function<void()>& Exit);
