#include "velora/velora_multimedia.h"

#include "velora/named_widget.h"

#include "suite/grid_file.h"
#include "suite/suite_folders.h"
#include "velora/core/velora_commands.h"
#include "velora/windows/media_programs_chooser.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TVeloraMultimedia::TVeloraMultimedia() {
  fPage = new QWidget;
  auto* row = new QHBoxLayout(fPage);
  MultimediaPanel = Named(new QWidget, "MultimediaPanel");
  auto* panel = new QHBoxLayout(MultimediaPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  MediaFile = Named(new QLineEdit, "MediaFile");
  MediaFile->setReadOnly(true);
  BrowseMultimedia = Named(new QPushButton(QStringLiteral("Browse")), "BrowseMultimedia");
  auto* choose = Named(new QPushButton(QStringLiteral("Choose Programs")), "ChoosePrograms");
  panel->addWidget(new QLabel(QStringLiteral("Media File:")));
  panel->addWidget(MediaFile, 1);
  panel->addWidget(BrowseMultimedia);
  panel->addWidget(choose);
  MultimediaPanel->setVisible(false);
  SetMultimedia = Named(new QCheckBox(QStringLiteral("Enable")), "SetMultimedia");
  row->addWidget(MultimediaPanel, 1);
  row->addWidget(SetMultimedia, 0, Qt::AlignRight | Qt::AlignTop);
  QObject::connect(SetMultimedia, &QCheckBox::toggled, MultimediaPanel, &QWidget::setVisible);
  QObject::connect(BrowseMultimedia, &QPushButton::clicked, fPage, [this] { BrowseMultimediaClick(); });
  QObject::connect(choose, &QPushButton::clicked, fPage, [this] {
    if (OnChoosePrograms) OnChoosePrograms();
  });
}

void TVeloraMultimedia::BrowseMultimediaClick() {
  // The filter as the program shows it, in Qt's "Name (patterns)" form.
  String filter = QString::fromLatin1(MediaFileFilter);
  const qsizetype bar = filter.indexOf(u'|');
  filter = filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1).replace(u';', u' ') + u')';
  const String file = QFileDialog::getOpenFileName(fPage->window(), QStringLiteral("Media File"), String(), filter);
  if (!file.isEmpty()) MediaFile->setText(file);
}

void TVeloraMultimedia::LaunchMediaFile() {
  if (!SetMultimedia->isChecked() || fLaunched) return;
  TGridText programs;
  QFile file(SettingsFolder() + u'/' + VeloraProgramConfigsFileName);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    String error;
    if (!ParseGridText(std::vector<uint8_t>(bytes.begin(), bytes.end()), programs, &error) && OnProblem)
      OnProblem(VeloraProgramConfigsFileName + QStringLiteral(" cannot be read: ") + error);
  }
  const TVeloraLaunch launch = ::LaunchMediaFile(true, fLaunched, MediaFile->text(), programs);
  if (!launch.Started && !launch.Error.isEmpty() && OnProblem) OnProblem(launch.Error);
}
