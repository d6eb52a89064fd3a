#include "suite/about_box.h"

#include "platform/widgets/dialogs.h"
#include "suite/program_start.h"
#include "suite/suite_folders.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QUrl>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::function<void(const String&)>& Opener() {
  static std::function<void(const String&)> opener;
  return opener;
}

void SetUnderline(QLabel* Label, bool On) {
  QFont font = Label->font();
  font.setUnderline(On);
  Label->setFont(font);
}

void SayNothingOpened(const String& FileOrUrl) {
  const bool web = FileOrUrl.startsWith(QStringLiteral("http://")) || FileOrUrl.startsWith(QStringLiteral("https://"));
  MessageDlg(QStringLiteral("\n\rSorry, ") +
                 (web ? QStringLiteral("no web browser could be started to open ")
                      : QStringLiteral("no program could be started to open ")) +
                 FileOrUrl + u'.',
             mtWarning, {mbOK});
}

// The desktop's opener, watched to its end: xdg-open ends with 3 when the
// desktop has nothing that opens the address (no browser installed), which
// the user would otherwise never learn but from a terminal. The opened
// program inherits our output, not a pipe, so it outlives us unharmed.
void OpenWithDesktopOrSay(const String& FileOrUrl) {
  const QUrl url = QFileInfo(FileOrUrl).isAbsolute() ? QUrl::fromLocalFile(FileOrUrl) : QUrl(FileOrUrl);
  auto* opener = new QProcess(qApp);
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  opener->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, FileOrUrl](QProcess::ProcessError Error) {
    if (Error != QProcess::FailedToStart) return;
    opener->deleteLater();
    // No xdg-open: Qt's own search for a browser is the last try.
    if (!OpenWithDesktop(FileOrUrl)) SayNothingOpened(FileOrUrl);
  });
  QObject::connect(opener, &QProcess::finished, opener, [opener, FileOrUrl](int Code, QProcess::ExitStatus Status) {
    opener->deleteLater();
    if (Status == QProcess::NormalExit && Code == 3) SayNothingOpened(FileOrUrl);
  });
  opener->start(QStringLiteral("xdg-open"), {url.toString()});
}

}  // namespace

void OpenDocumentOrUrl(const String& FileOrUrl) {
  if (Opener()) Opener()(FileOrUrl);
  else OpenWithDesktopOrSay(FileOrUrl);
}

void SetDocumentOpener(std::function<void(const String&)> Opener_) { Opener() = std::move(Opener_); }

TSuiteAboutBox::TSuiteAboutBox(const String& ProductName, const String& Readme, QWidget* Parent)
    : QDialog(Parent), fReadme(Readme) {
  setWindowTitle(QStringLiteral("About"));
  auto* layout = new QVBoxLayout(this);
  wholeversionnumber = new QLabel(SuiteVersion, this);
  wholeversionnumber->setObjectName(QStringLiteral("wholeversionnumber"));
  wholeversionnumber->hide();
  ProductNameVersion = new QLabel(ProductName, this);
  ProductNameVersion->setObjectName(QStringLiteral("ProductNameVersion"));
  ProductNameVersion->setToolTip(QStringLiteral("Change Log"));
  QFont big = ProductNameVersion->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  ProductNameVersion->setFont(big);
  Copyright = new QLabel(QStringLiteral("Copyright \u00A9 Orlenta. All rights reserved."), this);
  auto* comments = new QLabel(QStringLiteral("Support:"), this);
  EmailLink = new QLabel(MakerEmail, this);
  EmailLink->setObjectName(QStringLiteral("EmailLink"));
  auto* label1 = new QLabel(QStringLiteral("Check for new versions:"), this);
  WebsiteLink = new QLabel(MakerHomePage, this);
  WebsiteLink->setObjectName(QStringLiteral("WebsiteLink"));
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  for (QWidget* w : {static_cast<QWidget*>(ProductNameVersion), static_cast<QWidget*>(Copyright),
                     static_cast<QWidget*>(comments), static_cast<QWidget*>(EmailLink), static_cast<QWidget*>(label1),
                     static_cast<QWidget*>(WebsiteLink)})
    layout->addWidget(w, 0, Qt::AlignHCenter);
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);
  for (QLabel* link : {ProductNameVersion, WebsiteLink, EmailLink}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

bool TSuiteAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
  auto* label = qobject_cast<QLabel*>(Watched);
  if (label) {
    if (Event->type() == QEvent::Enter) SetUnderline(label, true);
    else if (Event->type() == QEvent::Leave) SetUnderline(label, false);
    else if (Event->type() == QEvent::MouseButtonDblClick) {
      if (label == ProductNameVersion) ProductNameVersionDblClick();
      else if (label == WebsiteLink) WebsiteLinkDblClick();
      else if (label == EmailLink) EmailLinkDblClick();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TSuiteAboutBox::ProductNameVersionDblClick() { OpenDocumentOrUrl(ProgramFolder() + u'/' + fReadme); }
void TSuiteAboutBox::WebsiteLinkDblClick() { OpenDocumentOrUrl(MakerHomePage); }
void TSuiteAboutBox::EmailLinkDblClick() { OpenDocumentOrUrl(QStringLiteral("mailto:") + MakerEmail); }

void ViewerHelp1Click() {
  const String help = ProgramFolder() + QStringLiteral("/Viewer.chm");
  OpenDocumentOrUrl(QFileInfo::exists(help) ? help : MakerHelpPage);
}

void AddHelpKey(QWidget* Window) {
  auto* help = new QAction(QStringLiteral("Help"), Window);
  help->setObjectName(QStringLiteral("Help1"));
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(help, &QAction::triggered, Window, [] { ViewerHelp1Click(); });
  Window->addAction(help);
}

void CheckforUpdates1Click(const String& Version) {
  OpenDocumentOrUrl(MakerUpdatePage + QStringLiteral("?v=") + QString::fromLatin1(QUrl::toPercentEncoding(Version)));
}

void FollowusonFacebook1Click() { OpenDocumentOrUrl(MakerFacebookPage); }
void FollowusonTwitter1Click() { OpenDocumentOrUrl(MakerTwitterPage); }

void Quobbin1Click(const String& HostName, const std::function<void()>& Exit) {
  if (MessageDlg(QStringLiteral("Start Quobbin and close ") + HostName + u'?', mtConfirmation, mbYesNo) != mrYes) return;
  String error;
  if (!StartSuiteProgram(QStringLiteral("Quobbin"), {}, &error)) {
    MessageDlg(error, mtWarning, {mbOK});
    return;
  }
  if (Exit) Exit();
}
