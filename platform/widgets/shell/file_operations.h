// The file operations of the shell views: copy, move, delete and trash on a
// worker thread, and rename and new folder at once.
//
// Nothing is ever overwritten without the user's word: a name that is taken
// in the target folder asks the collision question through the dialog hook
// (Yes, Yes to All, No, No to All, Cancel), on the GUI thread, while the
// worker waits. A copied file is written under a temporary name beside its
// target, flushed to the disk and only then given its name, so a failed or
// cancelled copy leaves no half file. A move within one file system is a
// rename; across file systems it is a copy, flushed, after which the source
// is removed, and only when its whole copy succeeded.
//
// Every object that could not be handled gets a message naming it and the
// reason; the result lists exactly the sources that were handled, so a view
// drops from its rows only what really went.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/widgets/dialogs.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

enum class TFileOpKind { Copy, Move, Delete, Trash };

struct TFileOpResult {
  TFileOpKind Kind = TFileOpKind::Copy;
  QStringList Done;     // sources handled completely
  QStringList Created;  // the new objects (copy and move)
  QStringList Errors;   // one readable message per failure
  bool Cancelled = false;
};

class TShellFileOperations : public QObject {
 public:
  using TProgressEvent = std::function<void(int Done, int Total, const String& Current)>;
  using TFinishedEvent = std::function<void(const TFileOpResult& Result)>;

  explicit TShellFileOperations(QObject* Parent = nullptr);
  ~TShellFileOperations() override;

  // Starts an operation on Sources (absolute paths); TargetFolder is for
  // copy and move. False when one is already running.
  bool Start(TFileOpKind Kind, const QStringList& Sources, const String& TargetFolder = {});
  bool Busy() const { return fBusy; }
  // Stops after the object in hand; what is done stays done.
  void Cancel();

  // Both reach the GUI thread through queued calls.
  TProgressEvent OnProgress;
  TFinishedEvent OnFinished;

 struct TJob;  // one operation's state, shared with its worker

 private:
  void Run(TJob& Job);
  TModalResult Ask(TJob& Job, const String& Question);

  std::thread fWorker;
  std::shared_ptr<TJob> fJob;
  bool fBusy = false;
};

// Renames Path within its folder to NewName. Refused, with a message in
// Error, when NewName is empty, "." or "..", holds a "/", or is the name of
// an object already there (nothing is overwritten). NewPath gets the new path.
bool RenameShellObject(const String& Path, const String& NewName, String& Error, String* NewPath = nullptr);
// Creates a folder in Parent named "New Folder", or "New Folder (2)" and so
// on when that is taken; its path, or empty with a message in Error.
String CreateNewFolder(const String& Parent, String& Error);
// The first of Name, "Name (2)", "Name (3)" ... (the number before the
// extension of a file) that is free in Folder.
String FreeNameIn(const String& Folder, const String& Name, bool IsFolder);
