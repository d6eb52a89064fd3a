// Scanning through SANE: the devices SANE knows and the pages one of them
// delivers, as images. SANE is started by the first session and stays
// started until the process ends; one session at a time holds it, a second
// one waits.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QImage>
#include <memory>
#include <mutex>
#include <vector>

// A device setting by its SANE name and value as text ("mode" "Color",
// "resolution" "150", "source" "Automatic Document Feeder"); yes/no for
// switches.
struct TScanOption {
  String Name, Value;
};

struct TScanDevice {
  String Name;  // what Scan takes, e.g. "test:0"
  String Vendor, Model, Type;
};

class TSaneSession {
 public:
  TSaneSession();
  ~TSaneSession();
  TSaneSession(const TSaneSession&) = delete;
  TSaneSession& operator=(const TSaneSession&) = delete;

  bool Available() const { return fStarted; }
  const String& Error() const { return fError; }

  // The devices attached now; empty, with Error, when SANE cannot list them.
  std::vector<TScanDevice> Devices();
  // Scans up to MaxPages pages from Device into Pages (Format_Grayscale8 or
  // Format_RGB888; 1-bit and 16-bit samples become 8-bit). The scan ends
  // early when the feeder runs out of paper or the device fails or goes
  // away: the pages received until then stay, the unfinished one is
  // dropped. Options are set first; one the device lacks or refuses stops
  // the scan before it starts. False, with Error, when not one page came.
  bool Scan(const String& Device, int MaxPages, std::vector<QImage>& Pages,
            const std::vector<TScanOption>& Options = {});
  // Whether Device takes its sheets from a document feeder now (its
  // "source" setting names a feeder), so that a scan may run until the
  // feeder is empty; false for a flatbed or a device that cannot be opened.
  bool Feeds(const String& Device);

 private:
  std::unique_lock<std::mutex> fLock;
  bool fStarted = false;
  String fError;
};
