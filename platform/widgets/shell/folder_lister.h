// Reads one folder at a time on a worker thread and hands the entries to the
// GUI thread in batches, through queued calls on the lister itself. A new
// Start cancels the reading before it, and batches of a cancelled reading
// never arrive: each carries the number of its reading, and only the latest
// one's are delivered. Destroying the lister cancels and waits for the worker.
#pragma once

#include "platform/widgets/shell/shell_entry.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TFolderLister : public QObject {
 public:
  using TBatchEvent = std::function<void(std::vector<TShellEntry>& Entries)>;
  // Ok is false when the folder could not be read; Error then says why.
  using TFinishedEvent = std::function<void(bool Ok, const String& Error)>;

  explicit TFolderLister(QObject* Parent = nullptr);
  ~TFolderLister() override;

  void Start(const String& Folder, TShellEnumKinds Kinds);
  void Cancel();
  bool Busy() const { return fBusy; }

  TBatchEvent OnBatch;
  TFinishedEvent OnFinished;
  // Entries per batch; more per batch means fewer model updates.
  size_t BatchSize = 2000;

 private:
  void StopWorker();

  std::thread fWorker;
  std::shared_ptr<std::atomic<bool>> fCancel;
  uint64_t fGeneration = 0;
  bool fBusy = false;
};
