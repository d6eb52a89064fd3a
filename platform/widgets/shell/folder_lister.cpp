#include "platform/widgets/shell/folder_lister.h"

#include <QMetaObject>

TFolderLister::TFolderLister(QObject* Parent) : QObject(Parent) {}

TFolderLister::~TFolderLister() { StopWorker(); }

void TFolderLister::StopWorker() {
  if (fCancel) fCancel->store(true);
  // The worker checks the flag between entries, so this wait is short.
  if (fWorker.joinable()) fWorker.join();
  fCancel.reset();
}

void TFolderLister::Cancel() {
  StopWorker();
  ++fGeneration;
  fBusy = false;
}

void TFolderLister::Start(const String& Folder, TShellEnumKinds Kinds) {
  Cancel();
  fCancel = std::make_shared<std::atomic<bool>>(false);
  fBusy = true;
  const uint64_t generation = fGeneration;
  const size_t batchSize = BatchSize ? BatchSize : 1;
  fWorker = std::thread([this, Folder, Kinds, generation, batchSize, cancel = fCancel] {
    String error;
    const bool ok = EnumerateShellFolder(Folder, Kinds, *cancel, batchSize,
                                         [&](std::vector<TShellEntry>&& Batch) {
                                           auto shared = std::make_shared<std::vector<TShellEntry>>(std::move(Batch));
                                           QMetaObject::invokeMethod(
                                               this,
                                               [this, generation, shared] {
                                                 if (generation == fGeneration && OnBatch) OnBatch(*shared);
                                               },
                                               Qt::QueuedConnection);
                                         },
                                         error);
    if (cancel->load()) return;
    QMetaObject::invokeMethod(
        this,
        [this, generation, ok, error] {
          if (generation != fGeneration) return;
          fBusy = false;
          if (OnFinished) OnFinished(ok, error);
        },
        Qt::QueuedConnection);
  });
}
