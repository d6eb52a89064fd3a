#include "platform/widgets/scan_source_dialog.h"

#include "platform/widgets/controls/buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TScanSourceForm::TScanSourceForm(const std::vector<TScanDevice>& Devices, const String& Current, QWidget* Parent)
    : QDialog(Parent), fDevices(Devices) {
  setObjectName(QStringLiteral("ScanSourceForm"));
  setWindowTitle(QStringLiteral("Select Scanner"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Scanners:"), this));
  DeviceList = new QListWidget(this);
  DeviceList->setObjectName(QStringLiteral("DeviceList"));
  for (const TScanDevice& d : fDevices) {
    String line = QStringList({d.Vendor, d.Model}).join(u' ').trimmed();
    if (!d.Type.isEmpty()) line += QStringLiteral(" (") + d.Type + u')';
    DeviceList->addItem(line.isEmpty() ? d.Name : line + QStringLiteral(" - ") + d.Name);
  }
  layout->addWidget(DeviceList);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = AddOkCancelButtons(this, buttons, QStringLiteral("OK"), QStringLiteral("Cancel"), "OKButton").Ok;
  layout->addLayout(buttons);
  connect(DeviceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(DeviceList, &QListWidget::currentRowChanged, this, [ok](int Row) { ok->setEnabled(Row >= 0); });
  int current = fDevices.empty() ? -1 : 0;
  for (size_t i = 0; i < fDevices.size(); ++i)
    if (fDevices[i].Name == Current) current = int(i);
  DeviceList->setCurrentRow(current);
  ok->setEnabled(current >= 0);
}

String TScanSourceForm::Chosen() const {
  const int row = DeviceList->currentRow();
  return row >= 0 && size_t(row) < fDevices.size() ? fDevices[size_t(row)].Name : String();
}

bool ExecuteScanSourceDialog(const std::vector<TScanDevice>& Devices, String& Chosen) {
  TScanSourceForm form(Devices, Chosen);
  if (form.exec() != QDialog::Accepted || form.Chosen().isEmpty()) return false;
  Chosen = form.Chosen();
  return true;
}
