// The scanner chooser: the devices SANE lists, one a line with its maker,
// model and kind, the current one selected. A double click or OK chooses.
#pragma once

#include "platform/graphics/sane_scanner.h"

#include <QDialog>

#include <vector>

class QListWidget;

class TScanSourceForm : public QDialog {
 public:
  TScanSourceForm(const std::vector<TScanDevice>& Devices, const String& Current, QWidget* Parent = nullptr);

  QListWidget* DeviceList = nullptr;

  // The device of the selected line; empty when none is selected.
  String Chosen() const;

 private:
  std::vector<TScanDevice> fDevices;
};

// Shows the chooser modally; on OK Chosen takes the device's name and the
// result is true.
bool ExecuteScanSourceDialog(const std::vector<TScanDevice>& Devices, String& Chosen);
